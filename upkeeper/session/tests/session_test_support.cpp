/*
 * Runs one connection of an in-process peer until the session finishes, the client closes, a send
 * fails or about a minute passes without data, then closes the descriptor it was given.
 */
#include "session_test_support.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quill::vantor::testing {

void ServeBytes(int fd, const std::function<std::vector<uint8_t>(const uint8_t*, size_t)>& onBytes,
                const std::function<bool()>& finished, const std::function<bool()>& reset) {
  uint8_t buf[65536];
  // Bounded: a peer the test forgot ends by itself.
  for (int idle = 0; idle < 600;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      ++idle;
      continue;
    }
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    idle = 0;
    std::vector<uint8_t> out = onBytes(buf, size_t(n));
    if (!link::testing::SendAllBytes(fd, std::string(out.begin(), out.end()))) break;
    if (finished()) break;
  }
  if (reset()) {
    // Lingering for zero seconds makes close() send a reset instead of an orderly end.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  close(fd);
}

}  // namespace quill::vantor::testing
