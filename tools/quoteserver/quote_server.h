// What the sessions of one loopback quote server share: its settings, the
// synthetic market, the market clock, the static data of the open date and
// the signals that reach every connection (a day change, a close of all).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data_sets.h"
#include "f10_service.h"
#include "market.h"
#include "market_clock.h"
#include "reply_packets.h"
#include "static_data.h"

namespace quill::quoteserver {

enum class LoginOutcome {
  kAccept,   // the log-in reply with its tables
  kRefuse,   // the log-in reply with result 1 and the text
  kCode,     // the log-in reply with the result code
  kFail,     // a refusal packet ('g', 'i', 'j' or 'k') with the result and the text
  kSilent,   // no answer at all: the connection stays open and waits
};

struct ServerConfig {
  uint64_t seed = 1;
  int shareCount = 3000;
  int openDate = 20240102;
  int clockStart = 93000;  // HHMMSS of the market when the server (or a day) starts
  double speed = 0;        // market seconds per second
  double pushRate = 10;    // pushes per second and connection at the start; 0: only the first of each item
  int partRecords = 400;   // records per reply part
  uint8_t compression = 3; // of the compressible replies: 0 none, 2 gzip member, 3 zlib
  LoginOutcome login = LoginOutcome::kAccept;
  uint16_t loginResult = 1;
  uint8_t loginFailId = PKT_LOGINFAIL_G;
  std::string loginText = "用户无权访问本服务";  // UTF-8
  bool dynInfoAfterLogin = false;
  std::vector<uint8_t> dataSets;  // carried ids; empty: all
  std::string closeText = "服务器维护，连接关闭";  // UTF-8
  F10Options f10;
};

class CQuoteServer {
 public:
  CQuoteServer(const ServerConfig& config, std::function<int64_t()> nowMs);

  const ServerConfig& config() const { return config_; }
  market::CMarket& market() { return market_; }
  const CDataSets& dataSets() const { return dataSets_; }
  // Built for the open date on first use after each day change.
  const CStaticData& staticData();
  // The compressed reply to a static-data request for these items, in
  // their order. Made once for each request of the day: every log-in of a
  // terminal with the same cache asks for the same items.
  const std::vector<uint8_t>& StaticDataReply(const std::vector<proto::StaticDataKey>& keys);
  // The reply to a terminal that has none of the day's items yet, made at
  // the server's start so that the first log-in does not wait for it.
  void PrepareStaticDataReply();

  int64_t NowMs() const { return nowMs_(); }
  int Clock() const { return clock_.ClockAt(NowMs()); }
  int SessionSecond() const { return clock_.SessionSecondAt(NowMs()); }

  // The next trading day: the market moves, the clock starts the day again
  // and every session announces the new date.
  void NextDay();
  uint32_t DayGeneration() const { return market_.Generation(); }
  // Every session ends its connection with an error packet.
  void CloseAll() { ++closeGeneration_; }
  uint32_t CloseGeneration() const { return closeGeneration_; }

  // Pushes a second and connection, changed while the server runs: every
  // session goes on at the new rate from the moment of the change.
  double PushRate() const { return pushRate_; }
  void SetPushRate(double rate);
  uint32_t RateGeneration() const { return rateGeneration_; }
  // The timed pushes of all sessions: made, and skipped because a client
  // did not read them in time.
  void NotePushes(int64_t made, int64_t dropped) {
    pushesMade_ += made;
    pushesDropped_ += dropped;
  }
  int64_t PushesMade() const { return pushesMade_; }
  int64_t PushesDropped() const { return pushesDropped_; }

  bool Carries(uint32_t market, uint8_t dynId) const;
  std::vector<proto::DynDataNode> Nodes() const;
  std::vector<proto::KindMapEntry> Kinds() const;
  std::vector<MarketOpenEntry> Opens() const;

  // The packet with its body compressed as configured (left plain when
  // small or when compression does not pay).
  std::vector<uint8_t> Compress(std::vector<uint8_t> packet) const;
  // Code-page 936 bytes of a UTF-8 text.
  static std::string Wire(const std::string& utf8);

 private:
  ServerConfig config_;
  std::function<int64_t()> nowMs_;
  market::CMarket market_;
  CDataSets dataSets_;
  CMarketClock clock_;
  std::unique_ptr<CStaticData> static_;
  uint32_t staticGeneration_ = 0;
  // Replies of the current static data, by the request's items.
  std::map<std::vector<std::pair<uint32_t, uint8_t>>, std::vector<uint8_t>> staticReplies_;
  uint32_t closeGeneration_ = 0;
  double pushRate_;
  uint32_t rateGeneration_ = 0;
  int64_t pushesMade_ = 0;
  int64_t pushesDropped_ = 0;
};

}  // namespace quill::quoteserver
