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
  // The close is a reset (RST) rather than an orderly end.
  virtual bool ResetWanted() const { return false; }

  // Timed output (pushes at a rate, announcements): the loop's monotonic
  // time in milliseconds at which OnTimer is wanted next, -1 for never.
  // `pending` is what is still waiting to be sent on the connection.
  virtual int64_t NextTimerMs() const { return -1; }
  virtual std::vector<uint8_t> OnTimer(int64_t nowMs, size_t pending) { return {}; }
  // Everything handed out so far has been sent; more may follow (a long
  // reply goes out piece by piece, so that the client can still cancel it).
  virtual std::vector<uint8_t> OnDrained() { return {}; }
};

using SessionFactory = std::function<std::unique_ptr<ILoopbackSession>()>;

// The loop's monotonic clock, in milliseconds.
int64_t LoopNowMs();

struct LoopOptions {
  // Writes of the answers are cut into pieces of at most this many bytes
  // (0: as they come), so that clients see data split across reads.
  size_t writeChunk = 0;
  // Called at every turn of the loop, also right after a signal woke it.
  std::function<void(int64_t nowMs)> onTurn;
  // Called once with the port listened on (the one taken for port 0),
  // before the first connection is accepted.
  std::function<void(uint16_t port)> onListening;
};

// Runs until SIGTERM or SIGINT. Once it listens it writes "listening on
// ADDRESS:PORT" to stderr (port 0 takes a free one and names it there).
// Returns the process exit code.
int RunLoopbackServer(const std::string& address, uint16_t port, const SessionFactory& factory,
                      const LoopOptions& options);
inline int RunLoopbackServer(const std::string& address, uint16_t port, const SessionFactory& factory,
                             size_t writeChunk = 0) {
  LoopOptions options;
  options.writeChunk = writeChunk;
  return RunLoopbackServer(address, port, factory, options);
}

// The value after "--name" in argv, or the fallback; every value of a
// repeated option.
std::string Option(int argc, char** argv, const std::string& name, const std::string& fallback = "");
std::vector<std::string> Options(int argc, char** argv, const std::string& name);

}  // namespace quill::tools
