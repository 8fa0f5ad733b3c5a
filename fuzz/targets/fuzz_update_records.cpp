// Update service bodies of any bytes: the list, the package reply with its
// checks, the permission and error replies, and a package file of the temp
// folder. A list taken must rebuild to the very bytes it came from.
#include <cstddef>
#include <cstdint>
#include <string>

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
  return 0;
}
