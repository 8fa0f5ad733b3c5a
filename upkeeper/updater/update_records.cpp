/*
 * Packs and unpacks the bodies exchanged with the update service, and the head of a package file
 * on disk. The Parse and Read functions check the buffer's length before they touch a field; the
 * Build and Write functions put the same fields at the same offsets into a zeroed buffer, so bytes
 * that no field covers go out as zero. ReadBodyKind tells which reader fits a reply. Offsets are
 * plain numbers on both sides, so a change to a layout has to be made in the reader and the writer
 * together.
 */
#include "update_records.h"

#include <cstring>

#include "byte_io.h"

using quill::LoadU32LE;
using quill::StoreU32LE;

namespace {

// Reads fields at fixed offsets without a bounds check of its own; the caller must have proved
// first that the buffer holds the whole record. It keeps the bare pointer, so the buffer has to
// stay alive.
class Reader {
 public:
  explicit Reader(const uint8_t* p) : p_(p) {}
  uint32_t U32(size_t at) const { return LoadU32LE(p_ + at); }
  // A text field of n bytes; false when it holds no terminating zero.
  bool Text(size_t at, size_t n, std::string& out) const {
    const void* end = std::memchr(p_ + at, 0, n);
    if (!end) return false;
    out.assign(reinterpret_cast<const char*>(p_ + at), static_cast<const char*>(end));
    return true;
  }

 private:
  const uint8_t* p_;
};

// Writes no terminator itself: the buffer comes zeroed, and at least the last byte of the field is
// left alone. In a field of 51, a text of 60 bytes is cut to 50.
void PutText(uint8_t* p, size_t n, const std::string& text) {
  size_t length = text.size() < n ? text.size() : n - 1;
  std::memcpy(p, text.data(), length);
}

UpdateBytes Head(uint32_t kind, size_t length) {
  UpdateBytes b(length);
  StoreU32LE(&b[0], kind);
  StoreU32LE(&b[4], uint32_t(length));
  return b;
}

}  // namespace

// These sums tie the record sizes to the offsets used below. In the product, module, file and
// shortcut records the last term is a tail that is neither read nor filled here: a module's fields
// end at 126, and 256 bytes follow.
static_assert(36 + kListBlockSize == kListHeadSize);
static_assert(4 + 51 + 105 + 257 + 256 == kProductRecordSize);
static_assert(126 + 256 == kModuleRecordSize);
static_assert(564 + 251 == kFileRecordSize);
static_assert(4 + 513 == kCleanupRecordSize);
static_assert(534 + 256 == kShortcutRecordSize);
static_assert(17 + 4 + 4 == kPackageReplyHeadSize);
static_assert(288 + 4 == kUdpFileHeadSize);

UpdateBytes BuildUpdateListRequest(uint32_t languageId) {
  UpdateBytes b = Head(1, 12);
  StoreU32LE(&b[8], languageId);
  return b;
}

UpdateBytes BuildUpdatePermissionRequest() { return Head(120, 8); }

UpdateBytes BuildUpdatePackageRequest(uint32_t fileId, uint32_t package) {
  UpdateBytes b = Head(2, 16);
  StoreU32LE(&b[8], fileId);
  StoreU32LE(&b[12], package);
  return b;
}

bool ReadBodyKind(const uint8_t* data, size_t size, uint32_t* kind) {
  if (!data || size < 8) return false;
  *kind = LoadU32LE(data);
  return true;
}

// Reply of kind 1:
//   +0 kind  +4 length  +8 user number  +12 list option
//   +16..+32 counts of products, modules, files, cleanups, shortcuts
//   +36 security block (262)
//   +298 the records, kind after kind
bool ParseUpdateList(const uint8_t* data, size_t size, UpdateList& out, std::string* reason) {
  auto fail = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  if (!data || size < kListHeadSize) return fail("list shorter than its head");
  Reader r(data);
  if (r.U32(0) != kReplyList) return fail("not a list");
  const uint64_t counts[5] = {r.U32(16), r.U32(20), r.U32(24), r.U32(28), r.U32(32)};
  const size_t sizes[5] = {kProductRecordSize, kModuleRecordSize, kFileRecordSize, kCleanupRecordSize,
                           kShortcutRecordSize};
  // Summed in 64 bits so that a count times a record size cannot wrap, whatever the reply
  // announces. One product and two files must give 298 + 673 + 2 * 815 = 2601 bytes. Once the
  // sizes agree, the reads in the loops below stay inside the buffer.
  uint64_t expected = kListHeadSize;
  for (int i = 0; i < 5; ++i) expected += counts[i] * sizes[i];
  if (expected != size) return fail("list length does not match its records");

  UpdateList list;
  list.userNumber = r.U32(8);
  list.listOption = r.U32(12);
  std::memcpy(list.listBlock, data + 36, kListBlockSize);
  // The offset runs on through all five loops, so their order is the order of the records in the
  // body.
  size_t at = kListHeadSize;
  for (uint64_t i = 0; i < counts[0]; ++i, at += kProductRecordSize) {
    UpdateProductRecord p;
    p.product = r.U32(at);
    if (!r.Text(at + 4, 51, p.registryName) || !r.Text(at + 55, 105, p.displayName) ||
        !r.Text(at + 160, 257, p.installFolder))
      return fail("product record field without its end");
    list.products.push_back(std::move(p));
  }
  for (uint64_t i = 0; i < counts[1]; ++i, at += kModuleRecordSize) {
    UpdateModuleRecord m;
    m.product = r.U32(at);
    m.module = r.U32(at + 4);
    if (!r.Text(at + 8, 55, m.name) || !r.Text(at + 63, 51, m.level))
      return fail("module record field without its end");
    m.mandatory = r.U32(at + 114);
    m.option = r.U32(at + 118);
    m.defaultOn = r.U32(at + 122);
    list.modules.push_back(std::move(m));
  }
  for (uint64_t i = 0; i < counts[2]; ++i, at += kFileRecordSize) {
    UpdateFileRecord f;
    f.module = r.U32(at);
    f.fileId = r.U32(at + 4);
    f.package = r.U32(at + 8);
    if (!r.Text(at + 12, 257, f.folder) || !r.Text(at + 269, 257, f.name))
      return fail("file record field without its end");
    f.registerFlag = r.U32(at + 526);
    f.versionFlags = r.U32(at + 530);
    // The byte at +534 belongs to no field, which is why the offset jumps from 530 to 535.
    f.fileSize = r.U32(at + 535);
    f.downloadSize = r.U32(at + 539);
    std::memcpy(f.md5, data + at + 543, 16);
    f.checkFlag = r.U32(at + 559);
    f.downloadNeeded = data[at + 563];
    list.files.push_back(std::move(f));
  }
  for (uint64_t i = 0; i < counts[3]; ++i, at += kCleanupRecordSize) {
    UpdateCleanupRecord c;
    c.product = r.U32(at);
    if (!r.Text(at + 4, 513, c.folder)) return fail("cleanup record field without its end");
    list.cleanups.push_back(std::move(c));
  }
  for (uint64_t i = 0; i < counts[4]; ++i, at += kShortcutRecordSize) {
    UpdateShortcutRecord s;
    // The word at +0 is not read, and BuildUpdateList leaves it zero.
    s.targetFileId = r.U32(at + 4);
    s.iconFileId = r.U32(at + 8);
    if (!r.Text(at + 12, 257, s.folder) || !r.Text(at + 269, 261, s.name))
      return fail("shortcut record field without its end");
    s.option = r.U32(at + 530);
    list.shortcuts.push_back(std::move(s));
  }
  out = std::move(list);
  return true;
}

// Mirror of ParseUpdateList. The whole size is computed first, so the buffer does not move while p
// points into it. A text too long for its field is cut by PutText, not refused.
UpdateBytes BuildUpdateList(const UpdateList& list) {
  size_t size = kListHeadSize + list.products.size() * kProductRecordSize + list.modules.size() * kModuleRecordSize +
                list.files.size() * kFileRecordSize + list.cleanups.size() * kCleanupRecordSize +
                list.shortcuts.size() * kShortcutRecordSize;
  UpdateBytes b = Head(kReplyList, size);
  uint8_t* p = b.data();
  StoreU32LE(p + 8, list.userNumber);
  StoreU32LE(p + 12, list.listOption);
  StoreU32LE(p + 16, uint32_t(list.products.size()));
  StoreU32LE(p + 20, uint32_t(list.modules.size()));
  StoreU32LE(p + 24, uint32_t(list.files.size()));
  StoreU32LE(p + 28, uint32_t(list.cleanups.size()));
  StoreU32LE(p + 32, uint32_t(list.shortcuts.size()));
  std::memcpy(p + 36, list.listBlock, kListBlockSize);
  size_t at = kListHeadSize;
  for (const UpdateProductRecord& r : list.products) {
    StoreU32LE(p + at, r.product);
    PutText(p + at + 4, 51, r.registryName);
    PutText(p + at + 55, 105, r.displayName);
    PutText(p + at + 160, 257, r.installFolder);
    at += kProductRecordSize;
  }
  for (const UpdateModuleRecord& r : list.modules) {
    StoreU32LE(p + at, r.product);
    StoreU32LE(p + at + 4, r.module);
    PutText(p + at + 8, 55, r.name);
    PutText(p + at + 63, 51, r.level);
    StoreU32LE(p + at + 114, r.mandatory);
    StoreU32LE(p + at + 118, r.option);
    StoreU32LE(p + at + 122, r.defaultOn);
    at += kModuleRecordSize;
  }
  for (const UpdateFileRecord& r : list.files) {
    StoreU32LE(p + at, r.module);
    StoreU32LE(p + at + 4, r.fileId);
    StoreU32LE(p + at + 8, r.package);
    PutText(p + at + 12, 257, r.folder);
    PutText(p + at + 269, 257, r.name);
    StoreU32LE(p + at + 526, r.registerFlag);
    StoreU32LE(p + at + 530, r.versionFlags);
    StoreU32LE(p + at + 535, r.fileSize);
    StoreU32LE(p + at + 539, r.downloadSize);
    std::memcpy(p + at + 543, r.md5, 16);
    StoreU32LE(p + at + 559, r.checkFlag);
    p[at + 563] = r.downloadNeeded;
    at += kFileRecordSize;
  }
  for (const UpdateCleanupRecord& r : list.cleanups) {
    StoreU32LE(p + at, r.product);
    PutText(p + at + 4, 513, r.folder);
    at += kCleanupRecordSize;
  }
  for (const UpdateShortcutRecord& r : list.shortcuts) {
    StoreU32LE(p + at + 4, r.targetFileId);
    StoreU32LE(p + at + 8, r.iconFileId);
    PutText(p + at + 12, 257, r.folder);
    PutText(p + at + 269, 261, r.name);
    StoreU32LE(p + at + 530, r.option);
    at += kShortcutRecordSize;
  }
  return b;
}

// Checks the length twice: the real size must reach past the flag at +8, and the length word
// written by the sender must be at least 12. On false, allowed is not touched.
bool ReadPermissionReply(const uint8_t* data, size_t size, bool* allowed) {
  if (!data || size < 12 || LoadU32LE(data) != kReplyPermission || LoadU32LE(data + 4) <= 11) return false;
  *allowed = LoadU32LE(data + 8) != 0;
  return true;
}

UpdateBytes BuildPermissionReply(bool allowed) {
  UpdateBytes b = Head(kReplyPermission, 12);
  StoreU32LE(&b[8], allowed ? 1 : 0);
  return b;
}

// Reply of kind 0: +17 the error code.
int ReadErrorCode(const uint8_t* data, size_t size) {
  // The code ends at +21, so a shorter reply yields 0, which ErrorTextId maps to its default text.
  if (!data || size < 21) return 0;
  return int(LoadU32LE(data + 17));
}

UpdateBytes BuildErrorReply(int code) {
  UpdateBytes b = Head(kReplyError, 21);
  StoreU32LE(&b[17], uint32_t(code));
  return b;
}

unsigned ErrorTextId(int code) {
  switch (code) {
    case 10: return 61277;
    case 11: return 61278;
    case 12: return 61279;
    case 101: return 61281;
    case 102: return 61282;
    default: return 61283;
  }
}

// Reply of kind 2:
//   +0 kind  +4 length  +8, +12 not read  +16 method (1 byte)
//   +17 unpacked length  +21 packed length  +25 the packed payload
bool ParsePackageReply(const uint8_t* data, size_t size, UpdatePackageReply& reply) {
  if (!data || size < kPackageReplyHeadSize || LoadU32LE(data) != kReplyPackage) return false;
  uint32_t packed = LoadU32LE(data + 21);
  // Added in 64 bits, because in 32 bits a packed length of 0xFFFFFFFF plus 25 would wrap to 24. A
  // reply of 125 bytes must announce exactly 100.
  if (uint64_t(kPackageReplyHeadSize) + packed != size) return false;
  reply.method = data[16];
  reply.unpackedLength = LoadU32LE(data + 17);
  reply.packedLength = packed;
  // Points into the caller's buffer, so the reply is usable only while that buffer lives. Judging
  // the method and the unpacked length is left to the caller.
  reply.payload = data + kPackageReplyHeadSize;
  return true;
}

UpdateBytes BuildPackageReply(uint8_t method, uint32_t unpackedLength, const UpdateBytes& packed) {
  UpdateBytes b = Head(kReplyPackage, kPackageReplyHeadSize + packed.size());
  b[16] = method;
  StoreU32LE(&b[17], unpackedLength);
  StoreU32LE(&b[21], uint32_t(packed.size()));
  // With an empty payload the vector ends at the head, so there is no element at that index to
  // take the address of.
  if (!packed.empty()) std::memcpy(&b[kPackageReplyHeadSize], packed.data(), packed.size());
  return b;
}

// Package file head:
//   +0 file id  +4 package number  +8 MD5 (16)  +24 target (256)
//   +280 length A  +284 length B  +288 register flag
UpdateBytes WriteUdpFileHead(const UdpFileHead& h) {
  UpdateBytes b(kUdpFileHeadSize);
  StoreU32LE(&b[0], h.fileId);
  StoreU32LE(&b[4], h.package);
  std::memcpy(&b[8], h.md5, 16);
  PutText(&b[24], 256, h.target);
  StoreU32LE(&b[280], h.lengthA);
  StoreU32LE(&b[284], h.lengthB);
  StoreU32LE(&b[288], h.registerFlag);
  return b;
}

// Accepts a whole package file or just its start, since bytes after the head are not looked at. h
// is assigned only once the target has proved to be terminated.
bool ReadUdpFileHead(const uint8_t* data, size_t size, UdpFileHead& h) {
  if (!data || size < kUdpFileHeadSize) return false;
  Reader r(data);
  UdpFileHead head;
  head.fileId = r.U32(0);
  head.package = r.U32(4);
  std::memcpy(head.md5, data + 8, 16);
  if (!r.Text(24, 256, head.target)) return false;
  head.lengthA = r.U32(280);
  head.lengthB = r.U32(284);
  head.registerFlag = r.U32(288);
  h = std::move(head);
  return true;
}
