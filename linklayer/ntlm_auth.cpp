/*
 * Answers a proxy's NTLM challenge from explicit credentials, using NTLMv2. Respond drives the
 * work: it reads the credentials from the record, parses the challenge, and settles the client
 * challenge and the time. NtowfV2 turns the credentials into a key, ComputeV2 computes the
 * responses with it, and the packed message leaves as Base64. With all three environment functions
 * fixed, the same input gives the same token.
 */
#include "ntlm_auth.h"

#include <nettle/hmac.h>
#include <nettle/md4.h>

#include <chrono>
#include <cstring>

#include "base64_coder.h"
#include "byte_io.h"
#include "proxy_info.h"
#include "random_source.h"

namespace quill::ntlm {
namespace {

Digest16 HmacMd5(const uint8_t* key, size_t keyLength, const Bytes& message) {
  hmac_md5_ctx ctx;
  hmac_md5_set_key(&ctx, keyLength, key);
  hmac_md5_update(&ctx, message.size(), message.data());
  Digest16 d;
  hmac_md5_digest(&ctx, d.size(), d.data());
  return d;
}

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return out;
}


// 100 ns intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeEpoch = 116444736000000000ull;

uint64_t SystemFileTime() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  // Microseconds times ten are 100 ns units, so one second after the 1970 epoch adds 10,000,000 to
  // the offset.
  return kFileTimeEpoch + uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(since).count()) * 10;
}

}  // namespace

Digest16 NtowfV2(std::u16string_view password, std::u16string_view user,
                 std::u16string_view domain) {
  Bytes pw = Utf16Bytes(password);
  md4_ctx md4;
  md4_init(&md4);
  md4_update(&md4, pw.size(), pw.data());
  uint8_t ntHash[MD4_DIGEST_SIZE];
  md4_digest(&md4, sizeof ntHash, ntHash);
  // Only the user is put in upper case, before the domain is added, so the domain's case counts:
  // "bob" and "Corp" give "BOBCorp".
  std::u16string who = Upper(user);
  who.append(domain);
  return HmacMd5(ntHash, sizeof ntHash, Utf16Bytes(who));
}

V2Responses ComputeV2(const Digest16& ntowf, const uint8_t serverChallenge[8],
                      const uint8_t clientChallenge[8], uint64_t timestamp,
                      const Bytes& targetInfo) {
  // The client's blob: versions 1 and 1, six zero bytes, the time, the
  // client challenge, four zero bytes, the server's AV pairs, four zero bytes.
  ByteWriter blob;
  blob.u8(1);
  blob.u8(1);
  blob.zeros(6);
  blob.u64(timestamp);
  blob.bytes(clientChallenge, 8);
  blob.zeros(4);
  blob.bytes(targetInfo.data(), targetInfo.size());
  blob.zeros(4);

  V2Responses r;
  // The proof covers the server challenge and the whole blob, and the response repeats that same
  // blob so that the other side can recompute it. The blob is 32 bytes plus the target info: 100
  // bytes of target info make a blob of 132 and, with the 16-byte proof in front, a response of
  // 148.
  Bytes proofInput(serverChallenge, serverChallenge + 8);
  proofInput.insert(proofInput.end(), blob.bytes().begin(), blob.bytes().end());
  r.ntProof = HmacMd5(ntowf.data(), ntowf.size(), proofInput);
  r.ntResponse.assign(r.ntProof.begin(), r.ntProof.end());
  r.ntResponse.insert(r.ntResponse.end(), blob.bytes().begin(), blob.bytes().end());

  // This response leaves out the time and target info, and is 24 bytes long: a 16-byte digest and
  // the 8-byte client challenge.
  Bytes lmInput(serverChallenge, serverChallenge + 8);
  lmInput.insert(lmInput.end(), clientChallenge, clientChallenge + 8);
  Digest16 lm = HmacMd5(ntowf.data(), ntowf.size(), lmInput);
  r.lmResponse.assign(lm.begin(), lm.end());
  r.lmResponse.insert(r.lmResponse.end(), clientChallenge, clientChallenge + 8);

  Bytes proof(r.ntProof.begin(), r.ntProof.end());
  r.sessionBaseKey = HmacMd5(ntowf.data(), ntowf.size(), proof);
  return r;
}

std::u16string CNtlmContext::Wide(std::string_view text) const {
  if (env_.toUtf16) return env_.toUtf16(text);
  std::u16string out;
  // The step through uint8_t matters where char is signed: byte 0xE9 becomes U+00E9 and not
  // U+FFE9.
  for (char c : text) out.push_back(char16_t(uint8_t(c)));
  return out;
}

bool CNtlmContext::Respond(std::string_view value, const ProxyInfo* record, std::string& token) {
  token.clear();
  if (!record) return false;
  std::string user = ProxyText(record->user);
  // Only the user name is required; an empty password or domain still goes into the hash.
  if (user.empty()) return false;
  std::string password = ProxyText(record->password);
  std::string domain = ProxyText(record->domain);

  std::string base64;
  if (!ChallengeToken(value, base64)) return false;
  CBase64Coder coder;
  Bytes raw;
  if (!coder.Decode(base64, raw) || raw.empty()) return false;
  Challenge challenge;
  if (!ParseChallenge(raw.data(), raw.size(), challenge)) return false;

  uint8_t clientChallenge[8] = {};
  bool drawn = env_.clientChallenge ? env_.clientChallenge(clientChallenge)
                                    : RandomBytes(clientChallenge, sizeof clientChallenge);
  // Without a drawn client challenge no token is made.
  if (!drawn) return false;
  // A server that states its time wants the blob to carry it.
  uint64_t now = challenge.hasTimestamp ? challenge.timestamp
                                        : (env_.fileTimeNow ? env_.fileTimeNow() : SystemFileTime());

  std::u16string wUser = Wide(user), wDomain = Wide(domain);
  V2Responses v2 = ComputeV2(NtowfV2(Wide(password), wUser, wDomain), challenge.serverChallenge,
                             clientChallenge, now, challenge.targetInfo);

  AuthenticateFields f;
  bool unicode = (challenge.flags & kNegotiateUnicode) != 0;
  // We send neither a version nor an exchanged key, so we do not claim them.
  f.flags = challenge.flags & ~(kKeyExchange | kNegotiateVersion);
  f.lmResponse = std::move(v2.lmResponse);
  f.ntResponse = std::move(v2.ntResponse);
  // The names are sent in the encoding the challenge's flags ask for, while the hash above uses
  // the UTF-16 form in either case.
  f.user = unicode ? Utf16Bytes(wUser) : Bytes(user.begin(), user.end());
  f.domain = unicode ? Utf16Bytes(wDomain) : Bytes(domain.begin(), domain.end());
  Bytes message = BuildAuthenticate(f);
  Bytes text = coder.Encode(message);
  token.assign(text.begin(), text.end());
  return true;
}

}  // namespace quill::ntlm
