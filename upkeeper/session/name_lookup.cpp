/*
 * Resolves host names on detached threads, so that a caller can stop waiting while the resolver is
 * still busy. LookUpName answers dotted text at once; otherwise it shares an Answer with a new
 * thread and waits on the one process-wide Gate until that answer is done or CancelLookUps raises
 * the flag, which stays up until AllowLookUps. Sockets from LookUpSocketFactory bring their named
 * connects and look-ups here.
 */
#include "name_lookup.h"

#include <arpa/inet.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "sign_center_list.h"
#include "winport_raw_socket.h"

namespace quill::vantor {
namespace {

constexpr int kNotFound = 10022;     // as winport's connect to a name it cannot find
constexpr int kInterrupted = 10004;  // WSAEINTR

std::atomic<LookUpFunction> g_function{nullptr};

// One look-up's answer, shared by the waiter and the look-up thread.
struct Answer {
  bool done = false;
  bool found = false;
  uint32_t ipv4 = 0;
};

// The waiters' lock and signal, and the cut-short flag. Never destroyed:
// a look-up thread may still be running when the program ends.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
};
Gate& TheGate() {
  static Gate* gate = new Gate;
  return *gate;
}

}  // namespace

void SetLookUpFunction(LookUpFunction function) { g_function = function; }

bool LookUpName(const std::string& host, uint32_t& ipv4, int* error) {
  auto fail = [&](int code) {
    if (error) *error = code;
    return false;
  };
  in_addr dotted{};
  if (inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
    ipv4 = ntohl(dotted.s_addr);
    return true;
  }
  if (host.empty()) return fail(kNotFound);
  Gate& gate = TheGate();
  auto answer = std::make_shared<Answer>();
  {
    std::lock_guard lock(gate.mu);
    if (gate.cancelled) return fail(kInterrupted);
  }
  LookUpFunction function = g_function.load();
  if (!function) function = &ResolveHostIPv4;
  try {
    // Everything is captured by value: after a cancelled wait the caller's locals are gone, and
    // the shared pointer keeps the Answer alive for the late write. The function runs outside the
    // lock, which is taken just to publish.
    std::thread([answer, host, function] {
      uint32_t found = 0;
      bool ok = function(host, found);
      Gate& g = TheGate();
      std::lock_guard lock(g.mu);
      answer->done = true;
      answer->found = ok;
      answer->ipv4 = found;
      g.cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the look-up runs here.
    if (function(host, ipv4)) return true;
    return fail(kNotFound);
  }
  std::unique_lock lock(gate.mu);
  // One condition variable serves all waiters, so a wake may belong to another look-up. The
  // predicate also catches a cancel that came before the wait began.
  gate.cv.wait(lock, [&] { return answer->done || gate.cancelled; });
  // done is tested first, so an answer that has arrived wins over a cancel.
  if (!answer->done) return fail(kInterrupted);
  if (!answer->found) return fail(kNotFound);
  ipv4 = answer->ipv4;
  return true;
}

void CancelLookUps() {
  Gate& gate = TheGate();
  std::lock_guard lock(gate.mu);
  gate.cancelled = true;
  gate.cv.notify_all();
}

void AllowLookUps() {
  Gate& gate = TheGate();
  std::lock_guard lock(gate.mu);
  gate.cancelled = false;
}

namespace {

class CLookUpRawSocket : public link::CWinportRawSocket {
 public:
  using CWinportRawSocket::CWinportRawSocket;
  bool ConnectName(const std::string& host, uint16_t port) override {
    uint32_t ipv4 = 0;
    int error = 0;
    if (!LookUpName(host, ipv4, &error)) {
      // LookUpName only hands its code back, so it is put in the last error here.
      SetLastError(error);
      return false;
    }
    return ConnectAddress(ipv4, port);
  }
  bool Resolve(const std::string& host, uint32_t& ipv4) override {
    int error = 0;
    if (LookUpName(host, ipv4, &error)) return true;
    SetLastError(error);
    return false;
  }
};

}  // namespace

link::RawSocketFactory LookUpSocketFactory() {
  return [](link::IRawSocketEvents& events) { return std::make_unique<CLookUpRawSocket>(events); };
}

}  // namespace quill::vantor
