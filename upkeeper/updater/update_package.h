// The checks of a downloaded package before anything of it is kept: the
// reply's lengths against the file record before it is unpacked, the unpacked content's MD5 against the record, and a package
// file of an earlier run taken again only when its head and its content
// both match the record.
#pragma once

#include <cstdint>
#include <string>

#include "update_records.h"

// Text ids of the failures.
constexpr unsigned kTextBadFormat = 61258;
constexpr unsigned kTextUnpackFailed = 61260;
// Why a file to register is refused, before its download is kept and at
// the install.
inline constexpr char kUnsignedRefusal[] = "需要注册的文件没有本升级工具发布者的有效签名";

// 0 when the reply is well formed (25 bytes of head and exactly its packed
// length) and announces the record's file size, which may be 0; else 61258.
unsigned CheckPackageReply(const uint8_t* data, size_t size, const UpdateFileRecord& record,
                           UpdatePackageReply& reply);
// 0 when the unpacked content has the record's size and MD5; else 61258.
unsigned CheckPackageContent(const uint8_t* content, size_t size, const UpdateFileRecord& record);

// The package number of a temp-folder name "%08d.udp": eight digits with a
// nonzero value and exactly "udp" after the first "."; 0 for any other.
uint32_t PackageNumberOfName(const std::string& name);

// The bytes of a package file: a complete head for the record and target
// (compared without regard to case) followed by exactly the file's content,
// whose MD5 is the record's.
bool PackageFileMatches(const UpdateBytes& file, const UpdateFileRecord& record, const std::string& target);
