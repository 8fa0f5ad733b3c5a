#include "secrets.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "user_folders.h"
#include "winport_log.h"

namespace wp {
namespace {

// Layout of a sealed blob: 4-byte magic, the nonce, then the MAC and the
// ciphertext as secretbox makes them.
constexpr uint8_t kMagic[4] = {'Q', 'S', 'B', '1'};
constexpr size_t kHeader = sizeof kMagic + crypto_secretbox_NONCEBYTES;

std::mutex g_mu;

// The user's key: made once with mode 0600, refused when another user owns
// it or it has the wrong size; loosened permissions are tightened again.
bool LoadKey(uint8_t key[crypto_secretbox_KEYBYTES]) {
  if (sodium_init() < 0) return false;
  std::string path = UserConfigFolder() + "/secret.key";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // The key is written whole under a temporary name and linked into place,
    // so a process that starts at the same time reads this key or its own,
    // never a part of one.
    std::string tmp = path + ".XXXXXX";
    int out = mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
      qCWarning(lcSecret) << "cannot write the user key";
      return false;
    }
    uint8_t fresh[crypto_secretbox_KEYBYTES];
    randombytes_buf(fresh, sizeof fresh);
    bool written = fchmod(out, 0600) == 0 && write(out, fresh, sizeof fresh) == ssize_t(sizeof fresh) &&
                   fsync(out) == 0;
    written = close(out) == 0 && written;
    sodium_memzero(fresh, sizeof fresh);
    bool linked = written && (link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    unlink(tmp.c_str());
    if (!linked) {
      qCWarning(lcSecret) << "cannot write the user key";
      return false;
    }
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            st.st_size == off_t(crypto_secretbox_KEYBYTES);
  if (ok && (st.st_mode & 077) != 0) {
    qCWarning(lcSecret) << "user key was readable by others; access tightened";
    fchmod(fd, 0600);
  }
  ok = ok && read(fd, key, crypto_secretbox_KEYBYTES) == ssize_t(crypto_secretbox_KEYBYTES);
  close(fd);
  if (!ok) qCWarning(lcSecret) << "user key refused";
  return ok;
}

}  // namespace

std::optional<std::vector<uint8_t>> ProtectForUser(const void* data, size_t length) {
  if (!data && length) return std::nullopt;
  std::lock_guard lock(g_mu);
  uint8_t key[crypto_secretbox_KEYBYTES];
  if (!LoadKey(key)) return std::nullopt;
  std::vector<uint8_t> blob(kHeader + crypto_secretbox_MACBYTES + length);
  std::memcpy(blob.data(), kMagic, sizeof kMagic);
  uint8_t* nonce = blob.data() + sizeof kMagic;
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(blob.data() + kHeader, static_cast<const uint8_t*>(data), length, nonce, key);
  sodium_memzero(key, sizeof key);
  return blob;
}

std::optional<std::vector<uint8_t>> UnprotectForUser(const void* blob, size_t length) {
  if (!blob || length < kHeader + crypto_secretbox_MACBYTES) return std::nullopt;
  auto* in = static_cast<const uint8_t*>(blob);
  if (std::memcmp(in, kMagic, sizeof kMagic) != 0) return std::nullopt;
  std::lock_guard lock(g_mu);
  uint8_t key[crypto_secretbox_KEYBYTES];
  if (!LoadKey(key)) return std::nullopt;
  std::vector<uint8_t> out(length - kHeader - crypto_secretbox_MACBYTES);
  int r = crypto_secretbox_open_easy(out.data(), in + kHeader, length - kHeader, in + sizeof kMagic, key);
  sodium_memzero(key, sizeof key);
  if (r != 0) return std::nullopt;
  return out;
}

}  // namespace wp
