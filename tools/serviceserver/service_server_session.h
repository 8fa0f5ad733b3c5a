// One link's session at the loopback service server: the server's side of
// the log-in dialogue (it checks the log-in fragment and its sign data,
// and answers from a script) and of the packet transport (it reassembles,
// deciphers and unpacks requests, and serves them by service number).
// Every step is written to the log function, so that tests can see what
// the client sent.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "loopback_server.h"
#include "vantor_login.h"

namespace quill::serviceserver {

using Bytes = std::vector<uint8_t>;

// What a service does with a request.
enum class ServiceKind {
  kEcho,        // the body back (LZO-packed when that is smaller)
  kEchoGzip,    // the body back as a gzip member
  kEchoCipher,  // the body back enciphered with the session key
  kMany,        // `size` bytes that do not pack, in many fragments
  kSilent,      // no answer
  kSilentFirst, // no answer to the first request, the echo to every later one
  kControl,     // a control fragment with `code` for the request
  kPush,        // a server request and a server notice, then the echo
  kPutOut,      // the put-out fragment
  kClose,       // closes the connection
  kReset,       // resets the connection
  kHandler,     // the script's handler answers the body
};

struct Service {
  ServiceKind kind = ServiceKind::kEcho;
  uint32_t size = 0;   // kMany
  uint16_t code = 0;   // kControl
};

// A server of a redirection from "HOST:PORT[:NAME[:PROVINCE]]", the name
// as given; false without a port.
bool ParseRedirect(const std::string& text, vantor::ServerEntry* entry);

struct Script {
  // The log-in answer: accepted with this length (88 is right), or an
  // error text (code-page bytes), or a redirection to these servers.
  size_t acceptLength = vantor::kLoginAcceptSize;
  std::string loginError;
  std::vector<vantor::ServerEntry> redirect;
  std::string serviceName = "update";
  // Asks for the client's details first, with this scheme (1 is right).
  bool askDetails = false;
  uint32_t detailsScheme = 1;
  // The largest fragment this server sends (and announces).
  uint16_t fragment = 4096;
  std::map<uint32_t, Service> services;
  // The answer body of a kHandler service (as the client packs it).
  std::function<Bytes(uint32_t service, const Bytes& body)> handler;
  // A kHandler request for which this is true gets the first half of its
  // answer's bytes, and the session then sends nothing more: a server
  // frozen in the middle of a reply.
  std::function<bool(const Bytes& body)> freezes;
  // A service not listed is answered with control code 2.
  std::function<void(const std::string& line)> log;
};

class CServiceServerSession {
 public:
  explicit CServiceServerSession(Script script);

  Bytes OnBytes(const uint8_t* data, size_t n);
  bool Finished() const { return finished_; }
  bool ResetWanted() const { return reset_; }

 private:
  enum class State { kAwaitLogin, kAwaitDetails, kLoggedIn, kFinished };

  bool OnFragment(const Bytes& fragment, Bytes& out);
  bool OnLogin(const Bytes& fragment, Bytes& out);
  bool OnPacket(const Bytes& packet, uint32_t id, Bytes& out);
  void Serve(uint32_t service, uint32_t id, const Bytes& body, Bytes& out);
  void SendPacket(uint32_t service, uint32_t id, const Bytes& body, uint8_t method, bool encipher, Bytes& out);
  void Finish(bool reset = false);
  void Log(const std::string& line) const;

  Script script_;
  State state_ = State::kAwaitLogin;
  bool finished_ = false;
  bool reset_ = false;
  Bytes pending_;  // bytes of a fragment not yet whole
  uint8_t key_[16] = {};
  uint32_t loginService_ = 0;
  struct Partial {
    uint16_t count = 0;
    uint16_t next = 0;
    Bytes bytes;
  };
  std::unordered_map<uint32_t, Partial> partial_;
  uint32_t nextServerId_ = 0x10001;
  bool firstServed_ = false;  // kSilentFirst
  bool frozen_ = false;       // Script::freezes
};

// One connection's session for the loopback server loop.
class CLoopbackServiceSession : public tools::ILoopbackSession {
 public:
  explicit CLoopbackServiceSession(const Script& s) : session_(s) {}
  std::vector<uint8_t> OnBytes(const uint8_t* d, size_t n) override { return session_.OnBytes(d, n); }
  bool Finished() const override { return session_.Finished(); }
  bool ResetWanted() const override { return session_.ResetWanted(); }

 private:
  CServiceServerSession session_;
};

}  // namespace quill::serviceserver
