// Arbitrary sign-centre replies to the updater's sign-on (an empty
// password as a key of no bytes): at most one result, and sign data that
// the session library reads only as long as what arrived. The first byte's
// low bit picks the keyed exchange (1102 and its new key), its next bit
// the renewal (opened with a 1700 and old sign data).
#include <cstddef>
#include <cstdint>

#include "sign_data.h"
#include "sign_exchange.h"

namespace {

struct Sink : quill::sign::ISignExchangeSink {
  int results = 0;
  size_t received = 0;
  void SendRequest(quill::sign::Bytes) override {}
  void OnNotice(uint32_t) override {}
  void OnMessage(const std::string&) override {}
  void OnNewKey(const uint8_t*) override {
    if (++keys > 1) __builtin_trap();
  }
  int keys = 0;
  void OnResult(int kind, quill::sign::Bytes data) override {
    if (++results > 1) __builtin_trap();
    if (kind != quill::sign::kResultSignature) return;
    if (data.size() > received) __builtin_trap();
    quill::vantor::SignDataView v = quill::vantor::ReadSignData(data.data(), data.size());
    if (v.valid && v.grantLength > data.size()) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool keyed = data[0] & 1;
  bool renewal = data[0] & 2;
  ++data;
  --size;
  Sink sink;
  quill::sign::CSignExchange ex(sink);
  quill::sign::CSignExchange::Request req;
  req.loginCode = 0;
  req.account = "10001";
  req.serviceId = 51000;
  req.emptyKey = quill::sign::EmptyKey::kNoBytes;
  req.modeValue = keyed ? 3 : 0;
  if (renewal) {
    req.renewalBlock.assign(105, 0);
    req.renewalBlock[0] = 101;
    req.renewalBlock[101] = 4;
  }
  ex.Begin(req);
  uint8_t key[quill::sign::kRandomKeySize] = {};
  ex.OnConnected(93000, 20240101, key);
  sink.received = size;
  size_t pos = 0, step = 1;
  while (pos < size && ex.state() != quill::sign::CSignExchange::State::kFinished) {
    size_t n = step < size - pos ? step : size - pos;
    ex.OnBytes(data + pos, n);
    pos += n;
    step = step % 29 + 1;
  }
  return 0;
}
