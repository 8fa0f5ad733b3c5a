// The stand-in of the system's per-user data protection: bytes sealed
// (libsodium secretbox) under a random key kept in the user's
// configuration folder, readable only by its owner. A blob sealed under
// another key, or altered, does not unseal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "winport_export.h"

namespace wp {

WINPORT_API std::optional<std::vector<uint8_t>> ProtectForUser(const void* data, size_t length);
WINPORT_API std::optional<std::vector<uint8_t>> UnprotectForUser(const void* blob, size_t length);

}  // namespace wp
