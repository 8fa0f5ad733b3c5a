// A single-threaded TCP server loop for the loopback peers: it accepts on one
// address and port and hands each connection's bytes to a session object,
// sending back what the session answers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quill::tools {

class ILoopbackSession {
 public:
  virtual ~ILoopbackSession() = default;
  // Bytes to send when the connection is accepted.
  virtual std::vector<uint8_t> OnOpen() { return {}; }
  // Bytes received; the answer to send.
  virtual std::vector<uint8_t> OnBytes(const uint8_t* data, size_t n) = 0;
  // True once the session wants the connection closed (after its answer).
  virtual bool Finished() const { return false; }
};

using SessionFactory = std::function<std::unique_ptr<ILoopbackSession>()>;

// Runs until SIGTERM or SIGINT. Once it listens it writes "listening on
// ADDRESS:PORT" to stderr (port 0 takes a free one and names it there).
// Writes of the answers are cut into pieces of at most `writeChunk` bytes
// (0: as they come), so that clients see data split across reads. Returns
// the process exit code.
int RunLoopbackServer(const std::string& address, uint16_t port, const SessionFactory& factory,
                      size_t writeChunk = 0);

// The value after "--name" in argv, or the fallback; every value of a
// repeated option.
std::string Option(int argc, char** argv, const std::string& name, const std::string& fallback = "");
std::vector<std::string> Options(int argc, char** argv, const std::string& name);

}  // namespace quill::tools
