/*
 * Packs window message requests and replies into flat little-endian records and unpacks them with
 * checks. A receiver reads the fixed header first, learns the whole length from RequestLength,
 * then reads the rest and hands the full record to DecodeRequest, which checks the header again.
 * Encoder and decoder must agree on order and offsets, since the records carry no field tags.
 */
#include "ipc_wire.h"

#include "byte_io.h"

namespace wp::ipc {

// The length limits are enforced on the reading side, in RequestLength, not here. A 5-byte name
// with 10 bytes of data gives 44 + 5 + 10 = 59 bytes.
std::vector<uint8_t> EncodeRequest(const Request& r) {
  std::vector<uint8_t> out(kRequestHeader + r.name.size() + r.data.size());
  uint8_t* p = out.data();
  quill::StoreU32LE(p, kRequestMagic);
  p[4] = uint8_t(r.kind);
  p[5] = 0;
  quill::StoreU16LE(p + 6, uint16_t(r.name.size()));
  quill::StoreU32LE(p + 8, r.hwnd);
  quill::StoreU32LE(p + 12, r.message);
  quill::StoreU64LE(p + 16, r.wParam);
  quill::StoreU64LE(p + 24, r.lParam);
  quill::StoreU64LE(p + 32, r.copyDataTag);
  quill::StoreU32LE(p + 40, uint32_t(r.data.size()));
  std::copy(r.name.begin(), r.name.end(), p + kRequestHeader);
  std::copy(r.data.begin(), r.data.end(), p + kRequestHeader + r.name.size());
  return out;
}

size_t RequestLength(const uint8_t* header, size_t size) {
  uint32_t magic, dataLength;
  uint16_t nameLength;
  uint8_t kind;
  if (!quill::ReadU32LE(header, size, 0, magic) || magic != kRequestMagic) return 0;
  if (!quill::ReadU8(header, size, 4, kind) || kind < 1 || kind > 4) return 0;
  if (!quill::ReadU16LE(header, size, 6, nameLength) || nameLength > kMaxName) return 0;
  if (!quill::ReadU32LE(header, size, 40, dataLength) || dataLength > kMaxData) return 0;
  // Both lengths are capped by now, so a header can claim at most 44 + 255 + 16777216 = 16777515
  // bytes, which bounds what a receiver allocates.
  return kRequestHeader + nameLength + dataLength;
}

bool DecodeRequest(const uint8_t* bytes, size_t size, Request& out) {
  size_t total = RequestLength(bytes, size);
  // The match must be exact: trailing bytes are refused as well as missing ones.
  if (total == 0 || total != size) return false;
  quill::ByteReader in(bytes, size);
  in.skip(4);
  // RequestLength let only 1 to 4 through, so the cast gives a named Kind.
  out.kind = Kind(in.u8());
  in.skip(1);
  uint16_t nameLength = in.u16();
  out.hwnd = in.u32();
  out.message = in.u32();
  out.wParam = in.u64();
  out.lParam = in.u64();
  out.copyDataTag = in.u64();
  uint32_t dataLength = in.u32();
  out.name.assign(reinterpret_cast<const char*>(in.cursor()), nameLength);
  in.skip(nameLength);
  out.data.assign(in.cursor(), in.cursor() + dataLength);
  in.skip(dataLength);
  if (!in.ok()) return false;
  // The receiver passes the name on as a C string, where an inner zero would cut it short. On this
  // and later refusals out is already filled and must not be used.
  for (char c : out.name)
    if (c == '\0') return false;
  if (out.kind != Kind::CopyData && !out.data.empty()) return false;
  return true;
}

std::vector<uint8_t> EncodeReply(const Reply& r) {
  // The zero fill supplies bytes 5 to 7, which no store below writes.
  std::vector<uint8_t> out(kReplySize, 0);
  uint8_t* p = out.data();
  quill::StoreU32LE(p, kReplyMagic);
  p[4] = uint8_t(r.status);
  quill::StoreU64LE(p + 8, uint64_t(r.result));
  quill::StoreU32LE(p + 16, r.processId);
  quill::StoreU32LE(p + 20, r.threadId);
  quill::StoreU32LE(p + 24, r.style);
  return out;
}

bool DecodeReply(const uint8_t* bytes, size_t size, Reply& out) {
  if (size != kReplySize) return false;
  quill::ByteReader in(bytes, size);
  if (in.u32() != kReplyMagic) return false;
  uint8_t status = in.u8();
  // Checked before the cast, so that Status holds one of its named values.
  if (status > 2) return false;
  out.status = Status(status);
  in.skip(3);
  out.result = in.i64();
  out.processId = in.u32();
  out.threadId = in.u32();
  out.style = in.u32();
  return in.ok();
}

}  // namespace wp::ipc
