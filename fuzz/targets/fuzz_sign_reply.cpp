// Arbitrary sign-centre replies to a client that has sent its sign-on
// request. The exchange must deliver at most one result, and a signature
// only as long as the two parts that arrived.
#include <cstddef>
#include <cstdint>

#include "sign_exchange.h"

namespace {

struct Sink : quill::sign::ISignExchangeSink {
  int results = 0;
  size_t received = 0;
  void SendRequest(quill::sign::Bytes) override {}
  void OnNotice(uint32_t) override {}
  void OnMessage(const std::string&) override {}
  void OnResult(int kind, quill::sign::Bytes data) override {
    if (++results > 1) __builtin_trap();
    if (kind == quill::sign::kResultSignature && data.size() > received) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sink sink;
  quill::sign::CSignExchange ex(sink);
  quill::sign::CSignExchange::Request req;
  req.loginCode = 0;
  req.account = "10001";
  req.serviceId = 5;
  req.cipherKey = {'p', 'w'};
  req.passwordChange = size > 0 && (data[0] & 1);
  req.newPassword = {'n'};
  ex.Begin(req);
  uint8_t key[quill::sign::kRandomKeySize] = {};
  ex.OnConnected(93000, 20240101, key);
  sink.received = size;
  // Reads of 1, 2, 3... bytes.
  size_t pos = 0, step = 1;
  while (pos < size) {
    size_t n = size - pos < step ? size - pos : step;
    ex.OnBytes(data + pos, n);
    pos += n;
    ++step;
  }
  return 0;
}
