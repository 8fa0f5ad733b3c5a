// The code signature of the programs and libraries the updater installs or
// runs: a detached Ed25519 signature in a trailer appended to the file.
//
//   trailer, 104 bytes at the end: magic "QSIGNED1" | public key[32] |
//   signature[64] of every byte before the trailer
//
// A file counts as signed by a publisher when its trailer holds that
// publisher's key and the signature verifies with it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr size_t kSignatureTrailerSize = 104;
using PublisherKey = std::array<uint8_t, 32>;

// The key of the file's trailer when the signature verifies; nothing for an
// unsigned file, a bad signature or a file that cannot be read.
std::optional<PublisherKey> VerifiedPublisher(const std::vector<uint8_t>& bytes);
std::optional<PublisherKey> VerifiedPublisherOfFile(const std::string& path);

// True when the bytes (or file) are signed by the same publisher as the
// running updater's own file: an unsigned updater trusts nothing.
bool SignedBySamePublisher(const std::vector<uint8_t>& bytes, const std::string& runningUpdater);
bool FileSignedBySamePublisher(const std::string& path, const std::string& runningUpdater);

// The signer's side (tools/signfile and tests): a new key pair (public 32
// then secret 64 bytes), and the bytes with their trailer appended.
std::vector<uint8_t> MakeSigningKey();
std::vector<uint8_t> SignBytes(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& key);
