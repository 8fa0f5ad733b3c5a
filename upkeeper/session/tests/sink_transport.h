// A link over a stream that takes every write and has nothing to read, for
// the benchmarks and fuzz targets that drive the request layer by its
// bytes alone. Header-only: those build without the library's tree.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "vantor_packet_socket.h"

namespace quill::vantor::testing {

inline size_t g_sinkWritten = 0;

struct SinkSocket : link::IRawSocket {
  bool open = false;
  bool Create() override { return open = true; }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  bool ConnectName(const std::string&, uint16_t) override { return false; }
  bool ConnectAddress(uint32_t, uint16_t) override { return false; }
  int Send(const uint8_t*, int length) override {
    g_sinkWritten += size_t(length);
    return length;
  }
  int Receive(uint8_t*, int) override { return -1; }
  int LastError() const override { return 10035; }
  void SetLastError(int) override {}
  std::string ErrorText(int) const override { return {}; }
  bool Resolve(const std::string&, uint32_t& a) override {
    a = 0x7F000001;
    return true;
  }
  std::u16string Utf16FromCodePage(const std::string&) const override { return {}; }
};

// Logged in, with what it hears ignored; OnDeliver is the subclass's.
struct SinkLink : CVantorPacketSocket {
  SinkLink() : CVantorPacketSocket([](link::IRawSocketEvents&) { return std::make_unique<SinkSocket>(); }) {
    Create();
    ConnectHost("127.0.0.1", 1);
    SetLoggedIn(true);
  }
  void OnLinkClosed(int) override {}
  bool IsServiceSupported(uint32_t service) override { return service != 7; }
  void OnRequestFailed(uint32_t, uint32_t, uint16_t) override {}
  void OnPeerCancelled(uint32_t, uint32_t, uint16_t) override {}
  void OnFragmentSent(uint32_t, uint16_t, uint16_t, uint16_t) override {}
  void OnFragmentReceived(uint32_t, uint16_t, uint16_t, uint16_t) override {}
  void OnConnected(int, bool) override {}
  void OnClosed(int) override {}
  void OnProxyError(int, const std::string&) override {}
  void OnProxyConnected() override {}
  using CVantorPacketSocket::FeedBytes;
};

}  // namespace quill::vantor::testing
