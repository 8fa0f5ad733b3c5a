/*
 * Builds and parses the single-fragment messages of the log-in dialogue, for the client and the
 * server end. Message lays down the common 14-byte head over a zeroed buffer and the builders
 * store their fields at fixed little-endian offsets, so places they skip go out as zero. The
 * readers test lengths before they touch a field. Nothing is kept between calls.
 */
#include "vantor_login.h"

#include <algorithm>
#include <cstring>

#include "byte_io.h"
#include "vantor_packets.h"

namespace quill::vantor {
namespace {

// The length must be at least 14, to hold the head, and at most 65535, as it is stored in 16 bits.
// A length of 82 gives 82 at offset 8 and 72 at offset 10.
Bytes Message(size_t length, uint8_t type) {
  Bytes m(length, 0);
  WriteFragmentHead(m.data(), {0, 1, 0, uint16_t(length)});
  StoreU16LE(&m[10], uint16_t(length - kFragmentHeadSize));
  m[12] = 1;
  m[13] = type;
  return m;
}

// Copies at most width - 1 bytes and relies on the zeroed buffer for the end mark: 300 bytes of
// text in a 256-byte field leave 255 and a zero.
void PutText(Bytes& m, size_t at, size_t width, const std::string& text) {
  std::memcpy(&m[at], text.data(), std::min(text.size(), width - 1));
}

// A field without a zero byte yields its full width. The caller must have checked that at + width
// lies within the message.
std::string TextAt(const Bytes& m, size_t at, size_t width) {
  size_t n = 0;
  while (n < width && m[at + n]) ++n;
  return std::string(reinterpret_cast<const char*>(&m[at]), n);
}

}  // namespace

Bytes BuildLoginRequest(const LoginRequest& r) {
  uint64_t length = kLoginHeadSize + uint64_t(r.signData.size());
  if (length > 0xFFFF) return {};
  Bytes m = Message(size_t(length), kLoginRequest);
  StoreU32LE(&m[14], 1);
  StoreU16LE(&m[18], 5120);
  StoreU32LE(&m[20], uint32_t(r.firstParam));
  StoreU32LE(&m[24], r.service);
  StoreU32LE(&m[28], r.param);
  StoreU32LE(&m[32], uint32_t(r.secondParam));
  // Without sign data the message ends at byte 84, so there is no element there to take the
  // address of.
  if (!r.signData.empty()) std::memcpy(&m[kLoginHeadSize], r.signData.data(), r.signData.size());
  return m;
}

// Leaves out untouched when it returns false; exactly 84 bytes are valid and give empty sign data.
bool ReadLoginRequest(const Bytes& f, LoginRequest& out) {
  if (f.size() < kLoginHeadSize) return false;
  FragmentHead h = ReadFragmentHead(f.data());
  if (h.id != 0 || h.count != 1 || h.index != 0 || h.length != f.size()) return false;
  if (LoadU16LE(&f[10]) + kFragmentHeadSize != f.size() || f[12] != 1 || f[13] != kLoginRequest) return false;
  if (LoadU32LE(&f[14]) != 1 || LoadU16LE(&f[18]) != 5120) return false;
  out.firstParam = int32_t(LoadU32LE(&f[20]));
  out.service = LoadU32LE(&f[24]);
  out.param = LoadU32LE(&f[28]);
  out.secondParam = int32_t(LoadU32LE(&f[32]));
  out.signData.assign(f.begin() + kLoginHeadSize, f.end());
  return true;
}

Bytes BuildDetailsAnswer(int32_t regionId, uint32_t service, int32_t testServers, bool extraLink) {
  Bytes m = Message(kDetailsSize, kDetailsAnswer);
  StoreU32LE(&m[14], uint32_t(regionId));
  StoreU32LE(&m[18], service);
  StoreU32LE(&m[26], uint32_t(testServers));
  StoreU32LE(&m[30], extraLink ? 0 : 1);
  return m;
}

bool ReadDetailsAnswer(const Bytes& f, DetailsAnswer& out) {
  if (f.size() != kDetailsSize || f[12] != 1 || f[13] != kDetailsAnswer) return false;
  if (LoadU16LE(&f[8]) != kDetailsSize || LoadU16LE(&f[10]) != kDetailsSize - kFragmentHeadSize) return false;
  out.region = LoadU32LE(&f[14]);
  out.service = LoadU32LE(&f[18]);
  out.testServers = LoadU32LE(&f[26]);
  out.mainLink = LoadU32LE(&f[30]);
  return true;
}

// The order of the tests matters. A put-out is a bare head with a non-zero id, so it is recognised
// before the id and 14-byte tests could reject it; the class is judged before the body length, so
// a message of another class is reported as kBadVersion whatever its length.
LoginAnswer ReadLoginAnswer(const Bytes& f) {
  LoginAnswer a;
  if (f.size() < kFragmentHeadSize) {
    a.kind = LoginAnswer::kBadData;
    return a;
  }
  FragmentHead h = ReadFragmentHead(f.data());
  if ((h.id & 0x3FFFFFFF) == kPutOutId) {
    a.kind = LoginAnswer::kPutOut;
    return a;
  }
  if (h.id != 0) {
    a.kind = LoginAnswer::kBadProtocol;
    return a;
  }
  if (f.size() < 14) {
    a.kind = LoginAnswer::kBadData;
    return a;
  }
  if (f[12] != 1) {
    a.kind = LoginAnswer::kBadVersion;
    return a;
  }
  if (f.size() != size_t(LoadU16LE(&f[10])) + kFragmentHeadSize) {
    a.kind = LoginAnswer::kBadData;
    return a;
  }
  // Preset for the switch: a return before kind is changed means the size does not fit the type.
  a.kind = LoginAnswer::kBadData;
  switch (f[13]) {
    case kLoginError:
      if (f.size() != kLoginErrorSize) return a;
      a.kind = LoginAnswer::kError;
      a.text = TextAt(f, 18, 256);
      return a;
    case kLoginAccepted:
      if (f.size() != kLoginAcceptSize) return a;
      a.kind = LoginAnswer::kAccepted;
      a.maxInbound = LoadU16LE(&f[14]);
      return a;
    case kDetailsAsked:
      if (f.size() != kDetailsSize) return a;
      a.kind = LoadU32LE(&f[14]) == 1 ? LoginAnswer::kDetails : LoginAnswer::kBadScheme;
      return a;
    case kServerList: {
      if (f.size() < kServerListHeadSize) return a;
      uint64_t n = LoadU32LE(&f[69]);
      // Worked in 64 bits so that a huge n cannot wrap. Two entries need 137 + 78 * 2 = 293 bytes
      // exactly, which also keeps the entry reads below in bounds.
      if (uint64_t(f.size()) != kServerListHeadSize + kServerEntrySize * n) return a;
      if (n == 0) {
        a.kind = LoginAnswer::kNoServers;
        return a;
      }
      a.kind = LoginAnswer::kServers;
      a.serviceName = TextAt(f, 14, 51);
      a.service = LoadU32LE(&f[65]);
      for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* e = &f[kServerListHeadSize + size_t(i) * kServerEntrySize];
        ServerEntry r;
        r.first = LoadU32LE(e);
        r.name = TextAt(f, kServerListHeadSize + size_t(i) * kServerEntrySize + 4, 50);
        r.address = TextAt(f, kServerListHeadSize + size_t(i) * kServerEntrySize + 54, 16);
        r.port = LoadU32LE(e + 70);
        r.last = LoadU32LE(e + 74);
        a.servers.push_back(r);
      }
      return a;
    }
    default:
      a.kind = LoginAnswer::kUnknown;
      return a;
  }
}

// At least 16 bytes, since maxInbound fills bytes 14 and 15. ReadLoginAnswer takes 88 and calls
// other lengths kBadData.
Bytes BuildLoginAccepted(uint16_t maxInbound, size_t length) {
  Bytes m = Message(std::max<size_t>(length, 16), kLoginAccepted);
  StoreU16LE(&m[14], maxInbound);
  return m;
}

Bytes BuildLoginError(const std::string& text) {
  Bytes m = Message(kLoginErrorSize, kLoginError);
  PutText(m, 18, 256, text);
  return m;
}

Bytes BuildDetailsQuestion(uint32_t scheme) {
  Bytes m = Message(kDetailsSize, kDetailsAsked);
  StoreU32LE(&m[14], scheme);
  return m;
}

// Entry 1 starts at 137 + 78 = 215. With no entries the result is the bare 137 bytes, which
// ReadLoginAnswer reports as kNoServers.
Bytes BuildServerList(const std::string& serviceName, uint32_t service, const std::vector<ServerEntry>& entries) {
  Bytes m = Message(kServerListHeadSize + kServerEntrySize * entries.size(), kServerList);
  PutText(m, 14, 51, serviceName);
  StoreU32LE(&m[65], service);
  StoreU32LE(&m[69], uint32_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    size_t at = kServerListHeadSize + i * kServerEntrySize;
    StoreU32LE(&m[at], entries[i].first);
    PutText(m, at + 4, 50, entries[i].name);
    PutText(m, at + 54, 16, entries[i].address);
    StoreU32LE(&m[at + 70], entries[i].port);
    StoreU32LE(&m[at + 74], entries[i].last);
  }
  return m;
}

// A bare fragment head without class or type, so FeedBytes passes it on as soon as its head is
// complete.
Bytes BuildPutOut() {
  Bytes m(kFragmentHeadSize);
  WriteFragmentHead(m.data(), {kPutOutId, 1, 0, uint16_t(kFragmentHeadSize)});
  return m;
}

}  // namespace quill::vantor
