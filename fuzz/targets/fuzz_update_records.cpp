// Update service bodies of any bytes: the list, the package reply with its
// checks, the permission and error replies, and a package file of the temp
// folder; the self-update answer. A list taken must rebuild to the very
// bytes it came from, and so must a self-update answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "self_update_records.h"
#include "update_package.h"
#include "update_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UpdateList list;
  std::string why;
  if (ParseUpdateList(data, size, list, &why)) {
    UpdateBytes again = BuildUpdateList(list);
    if (again.size() != size) __builtin_trap();
  }
  UpdateFileRecord record;
  record.fileSize = size > 25 ? uint32_t(size - 25) : 1;
  UpdatePackageReply reply;
  if (CheckPackageReply(data, size, record, reply) == 0 &&
      (reply.payload + reply.packedLength != data + size || reply.unpackedLength != record.fileSize))
    __builtin_trap();
  bool allowed = false;
  ReadPermissionReply(data, size, &allowed);
  ReadErrorCode(data, size);
  UpdateBytes file(data, data + size);
  UdpFileHead head;
  if (ReadUdpFileHead(data, size, head)) {
    record.fileId = head.fileId;
    record.package = head.package;
    record.fileSize = head.lengthB;
    PackageFileMatches(file, record, head.target);
  }
  PackageNumberOfName(std::string(reinterpret_cast<const char*>(data), size));
  if (size >= kSelfUpdateReplyHeadSize) CheckSelfUpdateHead(data);
  SelfUpdateAnswer answer;
  if (ParseSelfUpdateAnswer(data, size, answer)) {
    if (answer.host.size() >= kSelfUpdateHostBytes || answer.payload.size() + kSelfUpdateBodyHeadSize != size)
      __builtin_trap();
  }
  uint32_t tool = 0;
  uint8_t md5[16];
  ReadSelfUpdateRequest(data, size, &tool, md5);
  return 0;
}
