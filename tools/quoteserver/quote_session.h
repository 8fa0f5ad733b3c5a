// One client's connection to the loopback quote server.
//
//   kAwaitLogin --PKT_LOGIN, signature readable--> kServing
//        |             (refused as configured, or unreadable) --> kClosing
//        +--any other request--> PKT_ERROR (ends the connection) --> kClosing
//   kServing: static data, MktData tables, data and list requests (their
//   replies cut into parts that go out one at a time, so that a cancel
//   still stops the rest), subscriptions and their pushes at the server's
//   rate; F10 requests and their answers; a day change sends
//   PKT_MARKETINFO; a request the server cannot read ends the connection
//   with PKT_ERROR.
#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "loopback_server.h"
#include "packet_cutter.h"
#include "quote_server.h"

namespace quill::quoteserver {

class CQuoteSession : public tools::ILoopbackSession {
 public:
  explicit CQuoteSession(CQuoteServer& server);

  std::vector<uint8_t> OnBytes(const uint8_t* data, size_t n) override;
  bool Finished() const override { return state_ == State::kClosing; }
  int64_t NextTimerMs() const override;
  std::vector<uint8_t> OnTimer(int64_t nowMs, size_t pending) override;
  std::vector<uint8_t> OnDrained() override;

  enum class State { kAwaitLogin, kServing, kClosing };
  State state() const { return state_; }
  size_t subscriptionCount() const { return subs_.size(); }

  // A backlog above this makes the session skip pushes rather than queue
  // them (the server counts them as dropped).
  static constexpr size_t kPushBacklog = 256 * 1024;

 private:
  using Bytes = std::vector<uint8_t>;

  void Handle(const uint8_t* p, size_t n, Bytes& out);
  void OnLogin(const uint8_t* p, size_t n, Bytes& out);
  void OnStaticData(const uint8_t* p, size_t n, Bytes& out);
  void OnMktData(const uint8_t* p, size_t n, Bytes& out);
  void OnSubscribe(const uint8_t* p, size_t n, Bytes& out);
  void OnData(const uint8_t* p, size_t n, Bytes& out);
  void OnList(const uint8_t* p, size_t n, Bytes& out);
  void OnCancel(const uint8_t* p, size_t n);
  void OnF10(const uint8_t* p, size_t n, Bytes& out);
  // An error packet that ends the connection, and one that does not.
  void Fail(const std::string& utf8, Bytes& out);
  void Error(const std::string& utf8, Bytes& out);

  // Queues the reply parts of a request: records cut into parts of the
  // server's size, each part of one dynamic id.
  struct Series {
    uint8_t dynId;
    SeriesRecords records;  // their size alone when planned
    std::shared_ptr<const DayPlan> plan;
    size_t Count() const { return plan ? plan->Count() : records.Count(); }
  };
  void QueueReply(uint8_t partId, uint32_t requestId, std::vector<Series> series, Bytes& out);
  Series Collect(const SeriesQuery& q, int second, Bytes& out);
  // A reply whose parts are coded shortly before they go out.
  struct Reply {
    struct Chunk {
      uint8_t dynId;
      size_t series;  // where its records start
      size_t at;
      uint32_t count;
    };
    uint8_t partId = 0;
    uint32_t requestId = 0;
    std::vector<Series> series;
    std::vector<Chunk> chunks;
    std::vector<std::future<std::optional<Bytes>>> coded;  // by chunk, once started
    size_t launched = 0;
  };
  // Starts the coding of the reply's parts from `from` on, a few ahead.
  static void CodeAhead(const std::shared_ptr<Reply>& reply, size_t from);

  struct Subscription {
    uint32_t key = 0;  // StkID, or a market code for a market-wide set
    uint8_t dynId = 0;
    bool fresh = true;
    int nextEvent = 0;   // event streams: the next event to push
    size_t cursor = 0;   // market-wide sets: the next stock
    std::unordered_map<uint32_t, Bytes> prev;  // the last record pushed, by StkID
  };
  // The next push of the subscription; false when it has nothing new.
  bool PushOf(Subscription& sub, Bytes& out);
  bool PushStock(Subscription& sub, const market::Security& s, bool full, Bytes& out);
  void PushFresh(Bytes& out);
  void Announce(Bytes& out);

  CQuoteServer& server_;
  State state_ = State::kAwaitLogin;
  link::CPacketCutter cutter_;
  // A part as it goes out, or the reply that codes it.
  struct Part {
    uint32_t requestId;
    Bytes bytes;
    std::shared_ptr<Reply> reply;
    size_t chunk = 0;
  };
  std::deque<Part> parts_;
  std::vector<Subscription> subs_;
  size_t nextSub_ = 0;
  int64_t pushBaseMs_ = 0;
  int64_t pushesSinceBase_ = 0;
  // Without pushes to make, when the timer next looks for a day change or
  // a close.
  int64_t idleCheckMs_ = 0;
  uint32_t dayGeneration_;
  uint32_t closeGeneration_;
  uint32_t rateGeneration_;
};

}  // namespace quill::quoteserver
