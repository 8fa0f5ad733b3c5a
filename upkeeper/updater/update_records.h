// The bodies of the update service 51000 and the records of its update
// list, and the head of a package file in the temp folder. Integers are
// 32-bit little-endian; texts are zero-terminated code-page strings in
// fixed fields, kept here as their code-page bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using UpdateBytes = std::vector<uint8_t>;

constexpr size_t kListHeadSize = 298;
constexpr size_t kProductRecordSize = 673;
constexpr size_t kModuleRecordSize = 382;
constexpr size_t kFileRecordSize = 815;
constexpr size_t kCleanupRecordSize = 517;
constexpr size_t kShortcutRecordSize = 790;
constexpr size_t kListBlockSize = 262;
constexpr size_t kPackageReplyHeadSize = 25;
constexpr size_t kUdpFileHeadSize = 292;
// The installer takes no file of this size or more (nor an empty one).
constexpr uint32_t kMaxUpdateFileSize = 20971520;

enum UpdateReplyKind : uint32_t {
  kReplyError = 0,
  kReplyList = 1,
  kReplyPackage = 2,
  kReplyPermission = 120,
};

// Version flags of a file record.
constexpr uint32_t kFileUnlessTestVersion = 1;
constexpr uint32_t kFileOnlyTestVersion = 2;
constexpr uint32_t kFileVersionSpare = 4;

struct UpdateProductRecord {
  uint32_t product = 0;        // 3 the terminal, 999 a product in a folder of its own
  std::string registryName;    // value under "software\ostrel\install" naming a 999's folder
  std::string displayName;
  std::string installFolder;   // filled in by the product tree
};

struct UpdateModuleRecord {
  uint32_t product = 0;
  uint32_t module = 0;
  std::string name;
  std::string level;           // three characters per tree level
  uint32_t mandatory = 0;
  uint32_t option = 0;
  uint32_t defaultOn = 0;
};

struct UpdateFileRecord {
  uint32_t module = 0;
  uint32_t fileId = 0;
  uint32_t package = 0;        // names the package file "%08d.udp"
  std::string folder;          // with macros
  std::string name;
  uint32_t registerFlag = 0;
  uint32_t versionFlags = 0;
  uint32_t fileSize = 0;
  uint32_t downloadSize = 0;
  uint8_t md5[16] = {};
  uint32_t checkFlag = 0;
  uint8_t downloadNeeded = 0;
};

struct UpdateCleanupRecord {
  uint32_t product = 0;
  std::string folder;          // with macros
};

struct UpdateShortcutRecord {
  uint32_t targetFileId = 0;
  uint32_t iconFileId = 0;
  std::string folder;          // with macros
  std::string name;            // the link is name + ".lnk"
  uint32_t option = 0;
};

struct UpdateList {
  uint32_t userNumber = 0;
  uint32_t listOption = 0;     // nonzero: the test version is the default
  uint8_t listBlock[kListBlockSize] = {};
  std::vector<UpdateProductRecord> products;
  std::vector<UpdateModuleRecord> modules;
  std::vector<UpdateFileRecord> files;
  std::vector<UpdateCleanupRecord> cleanups;
  std::vector<UpdateShortcutRecord> shortcuts;
};

// Requests, each its own length at +4.
UpdateBytes BuildUpdateListRequest(uint32_t languageId);
UpdateBytes BuildUpdatePermissionRequest();
UpdateBytes BuildUpdatePackageRequest(uint32_t fileId, uint32_t package);

// Kind of a reply or request body (its first word); false below 8 bytes.
bool ReadBodyKind(const uint8_t* data, size_t size, uint32_t* kind);

// A list reply: its length exactly the head and the records its counts
// announce, every text field holding its terminating zero. On failure
// `reason` says what was wrong and `list` is unchanged.
bool ParseUpdateList(const uint8_t* data, size_t size, UpdateList& list, std::string* reason);
// The reply body of a list (the server's side, and tests).
UpdateBytes BuildUpdateList(const UpdateList& list);

// +4 length above 11, +8 allowed.
bool ReadPermissionReply(const uint8_t* data, size_t size, bool* allowed);
UpdateBytes BuildPermissionReply(bool allowed);

// The error code at +17 of an error reply (0 when the reply is too short),
// and the id of its text.
int ReadErrorCode(const uint8_t* data, size_t size);
UpdateBytes BuildErrorReply(int code);
unsigned ErrorTextId(int code);

struct UpdatePackageReply {
  uint8_t method = 0;          // 0 stored, 1 LZO, 2 gzip, 3 zlib
  uint32_t unpackedLength = 0;
  uint32_t packedLength = 0;
  const uint8_t* payload = nullptr;
};
// At least the head, and exactly the head and the packed length.
bool ParsePackageReply(const uint8_t* data, size_t size, UpdatePackageReply& reply);
UpdateBytes BuildPackageReply(uint8_t method, uint32_t unpackedLength, const UpdateBytes& packed);

struct UdpFileHead {
  uint32_t fileId = 0;
  uint32_t package = 0;
  uint8_t md5[16] = {};
  std::string target;          // folder and name, macros expanded
  uint32_t lengthA = 0;
  uint32_t lengthB = 0;
  uint32_t registerFlag = 0;
};
UpdateBytes WriteUdpFileHead(const UdpFileHead& head);
bool ReadUdpFileHead(const uint8_t* data, size_t size, UdpFileHead& head);
