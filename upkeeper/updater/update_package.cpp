#include "update_package.h"

#include <strings.h>

#include <cstring>

#include "md5.h"

unsigned CheckPackageReply(const uint8_t* data, size_t size, const UpdateFileRecord& record,
                           UpdatePackageReply& reply) {
  if (!ParsePackageReply(data, size, reply)) return kTextBadFormat;
  // The unpacked length sizes the buffer: only the record's own size is
  // taken (the session's decoding has a ceiling of its own). Empty and
  // large files are the installer's to refuse, each on its own.
  if (reply.unpackedLength != record.fileSize) return kTextBadFormat;
  return 0;
}

unsigned CheckPackageContent(const uint8_t* content, size_t size, const UpdateFileRecord& record) {
  if (size != record.fileSize) return kTextBadFormat;
  uint8_t digest[16];
  Md5Digest(content, int(size), digest);
  return std::memcmp(digest, record.md5, 16) == 0 ? 0 : kTextBadFormat;
}

uint32_t PackageNumberOfName(const std::string& name) {
  size_t dot = name.find('.');
  if (dot != 8 || name.compare(dot + 1, std::string::npos, "udp") != 0) return 0;
  uint32_t n = 0;
  for (size_t i = 0; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + uint32_t(name[i] - '0');
  }
  return n;
}

bool PackageFileMatches(const UpdateBytes& file, const UpdateFileRecord& record, const std::string& target) {
  UdpFileHead h;
  if (!ReadUdpFileHead(file.data(), file.size(), h)) return false;
  if (h.fileId != record.fileId || h.package != record.package || std::memcmp(h.md5, record.md5, 16) != 0 ||
      h.lengthA != record.fileSize || h.lengthB != record.fileSize || h.registerFlag != record.registerFlag ||
      strcasecmp(h.target.c_str(), target.c_str()) != 0)
    return false;
  if (file.size() != kUdpFileHeadSize + uint64_t(h.lengthB)) return false;
  return CheckPackageContent(file.data() + kUdpFileHeadSize, h.lengthB, record) == 0;
}
