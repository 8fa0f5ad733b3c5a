// Arbitrary bytes from a service server to a logged-in link with requests
// outstanding: fragments are read, control fragments handled, packets
// reassembled, deciphered and unpacked. Whatever arrives, a delivered body
// is no larger than the ceiling and the bytes held in reassembly stay
// under it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "vantor_packet_socket.h"
#include "vantor_packing.h"

namespace {

using namespace quill;

struct NullSocket : link::IRawSocket {
  bool open = false;
  bool Create() override { return open = true; }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  bool ConnectName(const std::string&, uint16_t) override { return false; }
  bool ConnectAddress(uint32_t, uint16_t) override { return false; }
  int Send(const uint8_t*, int length) override { return length; }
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

struct Link : vantor::CVantorPacketSocket {
  Link() : CVantorPacketSocket([](link::IRawSocketEvents&) { return std::make_unique<NullSocket>(); }) {}
  bool OnDeliver(vantor::Bytes& body, uint32_t, uint32_t) override {
    if (body.empty() || body.size() > vantor::kMaxPacketBytes) __builtin_trap();
    return body.size() % 3 != 0;  // some refused, as a link may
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Link link;
  link.Create();
  link.ConnectHost("127.0.0.1", 1);
  link.SetLoggedIn(true);
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  link.SetSessionKey(key);
  const uint8_t body[4] = {1, 2, 3, 4};
  for (uint32_t id = 0x10001; id < 0x10005; ++id) link.SendRequest(body, 4, 51000, id, 2, false, false, false);
  // Pieces of 1, 2, 3... bytes, as reads come.
  size_t pos = 0, step = 1;
  while (pos < size) {
    size_t n = step < size - pos ? step : size - pos;
    if (!link.FeedBytes(data + pos, n)) break;
    if (link.BytesInReassembly() > vantor::kMaxPacketBytes) __builtin_trap();
    pos += n;
    step = step % 61 + 1;
  }
  return 0;
}
