/*
 * Checks both length fields and the record count of sign data before copying anything out, so a
 * caller gets either a complete view or a default one with valid false. Text fields end at their
 * NUL or at their full width.
 */
#include "sign_data.h"

#include "byte_io.h"

namespace quill::vantor {
namespace {

std::string FieldText(const uint8_t* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

SignDataView ReadSignData(const uint8_t* data, size_t length) {
  SignDataView v;
  if (!data || length < kSignDataMinimum) return v;
  uint64_t h = LoadU32LE(data);
  if (h < kSignDataMinimum || uint64_t(length) < h + 4) return v;
  uint64_t t = LoadU32LE(data + h);
  uint16_t n = LoadU16LE(data + 99);
  // With n = 2 the grant part must hold at least 101 + 130 = 231 bytes.
  if (h + t != length || kSignDataMinimum + uint64_t(kSignServerRecordSize) * n > h) return v;
  v.valid = true;
  v.grantLength = uint32_t(h);
  v.userNumber = LoadU32LE(data + 12);
  v.user = FieldText(data + 16, 51);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* r = data + kSignDataMinimum + i * kSignServerRecordSize;
    SignServer s;
    s.key = LoadU16LE(r);
    s.port = LoadU32LE(r + 2);
    // The address ends at its NUL, within the record.
    s.address = FieldText(r + 6, kSignServerRecordSize - 6);
    v.servers.push_back(std::move(s));
  }
  return v;
}

}  // namespace quill::vantor
