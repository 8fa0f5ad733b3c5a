// An asynchronous socket whose other end is the test: it records what is
// connected and written, serves queued bytes to reads, and the test raises
// its events.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "proxy_socket.h"
#include "scripted_bytes.h"

namespace quill::link::testing {

class ScriptedRawSocket : public IRawSocket {
 public:
  explicit ScriptedRawSocket(IRawSocketEvents& events) : events(events) {}

  IRawSocketEvents& events;
  bool open = false;
  std::vector<std::string> connects;  // "name:host:port" or "addr:a.b.c.d:port"
  std::map<std::string, int> refuse;  // target -> error of the connect call
  std::map<std::string, uint32_t> names;  // what Resolve knows besides dotted text
  ScriptedBytes bytes;
  std::string& written = bytes.written;
  std::string& incoming = bytes.incoming;
  int& writeLimit = bytes.writeLimit;
  int lastError = 0;
  int creates = 0;

  bool Create() override {
    ++creates;
    return open = true;
  }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  bool ConnectName(const std::string& host, uint16_t port) override {
    return Connect(host + ":" + std::to_string(port));
  }
  bool ConnectAddress(uint32_t ipv4, uint16_t port) override {
    return Connect(DottedAddress(ipv4) + ":" + std::to_string(port));
  }
  int Send(const uint8_t* data, int length) override { return bytes.Write(data, length, lastError); }
  int Receive(uint8_t* data, int length) override { return bytes.Read(data, length, lastError); }
  int LastError() const override { return lastError; }
  void SetLastError(int e) override { lastError = e; }
  std::string ErrorText(int e) const override { return "error " + std::to_string(e); }
  bool Resolve(const std::string& host, uint32_t& ipv4) override {
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4) {
      ipv4 = a << 24 | b << 16 | c << 8 | d;
      return true;
    }
    auto it = names.find(host);
    if (it == names.end()) return false;
    ipv4 = it->second;
    return true;
  }
  std::u16string Utf16FromCodePage(const std::string& t) const override {
    return std::u16string(t.begin(), t.end());
  }

  // The proxy or server answers.
  void Arrive(const std::string& bytes) {
    incoming += bytes;
    events.OnRawReceive(0);
  }

 private:
  bool Connect(const std::string& target) {
    connects.push_back(target);
    auto it = refuse.find(target);
    lastError = it == refuse.end() ? 10035 : it->second;
    return false;
  }
};

}  // namespace quill::link::testing
