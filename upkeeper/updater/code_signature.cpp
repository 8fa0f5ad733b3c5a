/*
 * Checks and makes the signature trailer at the end of a signed file. The checks go through
 * VerifiedPublisher, which takes the key from the trailer itself and verifies all earlier bytes
 * with it; that shows the file is intact, and the same-publisher tests then compare the key with
 * the running updater's own. The signer's side appends a trailer in the layout the check reads.
 * Whatever calls libsodium asks Ready first.
 */
#include "code_signature.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr char kMagic[8] = {'Q', 'S', 'I', 'G', 'N', 'E', 'D', '1'};

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool Ready() {
  // The static runs sodium_init once, even when threads arrive together; it returns 1 if the
  // library was already set up, hence >= 0.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<PublisherKey> VerifiedPublisher(const std::vector<uint8_t>& bytes) {
  if (!Ready() || bytes.size() < kSignatureTrailerSize) return std::nullopt;
  const uint8_t* trailer = bytes.data() + bytes.size() - kSignatureTrailerSize;
  if (std::memcmp(trailer, kMagic, sizeof kMagic) != 0) return std::nullopt;
  // Magic 8 bytes, key 32, signature 64: the key starts at 8, the signature at 8 + 32 = 40, and
  // the sum is 104.
  const uint8_t* key = trailer + 8;
  const uint8_t* signature = trailer + 40;
  if (crypto_sign_verify_detached(signature, bytes.data(), bytes.size() - kSignatureTrailerSize, key) != 0)
    return std::nullopt;
  PublisherKey k;
  std::memcpy(k.data(), key, k.size());
  return k;
}

std::optional<PublisherKey> VerifiedPublisherOfFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadAll(path, bytes)) return std::nullopt;
  return VerifiedPublisher(bytes);
}

bool SignedBySamePublisher(const std::vector<uint8_t>& bytes, const std::string& runningUpdater) {
  std::optional<PublisherKey> own = VerifiedPublisherOfFile(runningUpdater);
  if (!own) return false;
  std::optional<PublisherKey> theirs = VerifiedPublisher(bytes);
  return theirs && *theirs == *own;
}

bool FileSignedBySamePublisher(const std::string& path, const std::string& runningUpdater) {
  std::vector<uint8_t> bytes;
  return ReadAll(path, bytes) && SignedBySamePublisher(bytes, runningUpdater);
}

std::vector<uint8_t> MakeSigningKey() {
  if (!Ready()) return {};
  std::vector<uint8_t> key(crypto_sign_PUBLICKEYBYTES + crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(key.data(), key.data() + crypto_sign_PUBLICKEYBYTES);
  return key;
}

// An empty result means failure, as a success holds at least the 104 trailer bytes. Signing signed
// bytes adds a second trailer covering the first, and the check reads the last one.
std::vector<uint8_t> SignBytes(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& key) {
  if (!Ready() || key.size() != crypto_sign_PUBLICKEYBYTES + crypto_sign_SECRETKEYBYTES) return {};
  std::vector<uint8_t> out = bytes;
  uint8_t signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, bytes.data(), bytes.size(), key.data() + crypto_sign_PUBLICKEYBYTES);
  out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
  out.insert(out.end(), key.begin(), key.begin() + crypto_sign_PUBLICKEYBYTES);
  out.insert(out.end(), signature, signature + sizeof signature);
  return out;
}
