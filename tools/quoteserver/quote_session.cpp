#include "quote_session.h"

#include <algorithm>
#include <cstring>

#include "dynamic_ids.h"
#include "mktdata_tables.h"
#include "record_encoders.h"
#include "server_items.h"
#include "sign_message.h"

namespace quill::quoteserver {

namespace {

// The most pushes one timer turn makes up for after a stall.
constexpr int64_t kMaxPushBurst = 2000;
// Items of one request, and records of one reply, the server serves.
constexpr uint32_t kMaxItems = 10000;

}  // namespace

CQuoteSession::CQuoteSession(CQuoteServer& server)
    : server_(server),
      dayGeneration_(server.DayGeneration()),
      closeGeneration_(server.CloseGeneration()),
      rateGeneration_(server.RateGeneration()) {}

std::vector<uint8_t> CQuoteSession::OnBytes(const uint8_t* data, size_t n) {
  Bytes out;
  if (state_ == State::kClosing) return out;
  cutter_.Feed(data, n);
  const auto cut = cutter_.Cut([&](const uint8_t* p, size_t len) {
    Handle(p, len, out);
    return state_ != State::kClosing;
  });
  if (!cut.ok && state_ != State::kClosing) Fail("请求包长度非法：" + std::to_string(cut.badLength), out);
  if (out.empty() && !parts_.empty()) return OnDrained();
  return out;
}

std::vector<uint8_t> CQuoteSession::OnDrained() {
  if (parts_.empty() || state_ == State::kClosing) return {};
  Bytes out = std::move(parts_.front().bytes);
  parts_.pop_front();
  return out;
}

void CQuoteSession::Fail(const std::string& utf8, Bytes& out) {
  const Bytes e = proto::BuildError(CQuoteServer::Wire(utf8), true);
  out.insert(out.end(), e.begin(), e.end());
  parts_.clear();
  state_ = State::kClosing;
}

void CQuoteSession::Handle(const uint8_t* p, size_t n, Bytes& out) {
  const uint8_t id = p[0];
  if (id < kSmallPacketIdLimit) return Fail("客户端不应发送小包", out);
  if (id == PKT_NOOP || id == PKT_HEARTBEAT) return;
  if (state_ == State::kAwaitLogin) {
    if (id == PKT_LOGIN) return OnLogin(p, n, out);
    return Fail("请先登录", out);
  }
  switch (id) {
    case PKT_STATICDATA: return OnStaticData(p, n, out);
    case PKT_MKTDATA: return OnMktData(p, n, out);
    case PKT_SUBSCRIBE: return OnSubscribe(p, n, out);
    case PKT_DATA: return OnData(p, n, out);
    case PKT_LIST: return OnList(p, n, out);
    case PKT_CANCEL: return OnCancel(p, n);
    case PKT_F10: return OnF10(p, n, out);
    case PKT_LOGIN: return Fail("重复登录", out);
    default: return Fail("无法识别的请求包：" + std::to_string(id), out);
  }
}

void CQuoteSession::OnLogin(const uint8_t* p, size_t n, Bytes& out) {
  const uint8_t* signature = nullptr;
  size_t length = 0;
  if (!proto::ParseLogin(p, n, signature, length)) return Fail("登录包格式错误", out);
  const ServerConfig& c = server_.config();
  // A server that took the connection and never answers the log-in.
  if (c.login == LoginOutcome::kSilent) return;
  auto refuse = [&](const Bytes& packet) {
    out.insert(out.end(), packet.begin(), packet.end());
    state_ = State::kClosing;
  };
  // The signature comes from the sign centre; one that does not even read
  // as a signature block is refused.
  if (!sign::ReadSignatureBlock(signature, length).consistent)
    return refuse(proto::BuildLoginFail(PKT_LOGINFAIL_G, 1, CQuoteServer::Wire("签名无效")));
  proto::LoginReply reply;
  switch (c.login) {
    case LoginOutcome::kRefuse:
      reply.result = 1;
      reply.reason = CQuoteServer::Wire(c.loginText);
      return refuse(proto::BuildLoginReply(reply));
    case LoginOutcome::kCode:
      reply.result = c.loginResult;
      return refuse(proto::BuildLoginReply(reply));
    case LoginOutcome::kFail:
      return refuse(proto::BuildLoginFail(c.loginFailId, c.loginResult, CQuoteServer::Wire(c.loginText)));
    case LoginOutcome::kAccept:
      break;
  }
  reply.staticList = server_.staticData().List();
  reply.nodes = server_.Nodes();
  reply.kinds = server_.Kinds();
  reply.opens = server_.Opens();
  const Bytes packet = server_.Compress(proto::BuildLoginReply(reply));
  out.insert(out.end(), packet.begin(), packet.end());
  if (c.dynInfoAfterLogin) {
    const Bytes info = server_.Compress(proto::BuildDynInfo(reply.nodes));
    out.insert(out.end(), info.begin(), info.end());
  }
  state_ = State::kServing;
  dayGeneration_ = server_.DayGeneration();
}

void CQuoteSession::OnStaticData(const uint8_t* p, size_t n, Bytes& out) {
  std::vector<proto::StaticDataKey> keys;
  if (!proto::ParseStaticDataRequest(p, n, keys)) return Fail("静态数据申请包格式错误", out);
  const CStaticData& data = server_.staticData();
  Bytes items;
  uint32_t count = 0;
  for (const proto::StaticDataKey& k : keys) {
    const StaticItem* item = data.Find(k.market, k.type);
    if (!item) continue;
    items.insert(items.end(), item->bytes.begin(), item->bytes.end());
    ++count;
  }
  const Bytes packet = server_.Compress(proto::BuildStaticDataReply(count, items));
  out.insert(out.end(), packet.begin(), packet.end());
}

void CQuoteSession::OnMktData(const uint8_t* p, size_t n, Bytes& out) {
  std::vector<proto::MktDataItem> items;
  if (!proto::ParseMktDataRequest(p, n, items) || items.size() > kMaxItems) return Fail("MktData申请包格式错误", out);
  std::vector<proto::MktDataBlock> blocks;
  const int second = server_.SessionSecond();
  for (const proto::MktDataItem& item : items) {
    proto::MktDataBlock block;
    block.kind = item.kind;
    block.market = item.market;
    std::vector<codec::MktDataEntry> entries;
    // A table the client already holds comes back empty.
    if (BuildMktDataTable(server_.market(), item.kind, item.market, second, entries) && !entries.empty()) {
      const auto digest = MktDataDigest(entries);
      if (digest != item.digest) {
        block.digest = digest;
        block.count = uint32_t(entries.size());
        block.coded = encoders::EncodeMktDataEntries(entries.data(), int(entries.size()));
      }
    }
    blocks.push_back(std::move(block));
  }
  const Bytes packet = server_.Compress(proto::BuildMktDataReply(blocks));
  out.insert(out.end(), packet.begin(), packet.end());
}

void CQuoteSession::OnSubscribe(const uint8_t* p, size_t n, Bytes& out) {
  proto::CodedItems coded;
  if (!proto::ParseSubscription(p, n, coded) || coded.count > kMaxItems) return Fail("订阅包格式错误", out);
  std::vector<codec::SubscribeItem> items;
  if (coded.count && !encoders::DecodeSubscribeItems(coded.coded, coded.codedLength, int(coded.count), items))
    return Fail("订阅包无法解码", out);
  // The set replaces the one before; an item it keeps that is not marked
  // new goes on where it was.
  auto keyOf = [](uint32_t key, uint8_t dynId) { return (uint64_t(key) << 8) | dynId; };
  std::unordered_map<uint64_t, size_t> before, taken;
  for (size_t i = 0; i < subs_.size(); ++i) before[keyOf(subs_[i].key, subs_[i].dynId)] = i;
  std::vector<Subscription> next;
  for (const codec::SubscribeItem& item : items) {
    if (!CDataSets::HasPush(item.m_nDynId)) continue;
    const bool wide = CDataSets::IsMarketWideKey(item.m_nDynId, item.m_dwStockId);
    const market::Security* s = wide ? nullptr : server_.market().ById(item.m_dwStockId);
    const uint32_t market = wide ? item.m_dwStockId : s ? s->market : 0;
    if (!market || !server_.Carries(market, item.m_nDynId)) continue;
    const uint64_t key = keyOf(item.m_dwStockId, item.m_nDynId);
    if (!taken.emplace(key, next.size()).second) continue;
    auto it = before.find(key);
    if (it != before.end() && !(item.m_nNew & 1)) {
      next.push_back(std::move(subs_[it->second]));
      continue;
    }
    Subscription sub;
    sub.key = item.m_dwStockId;
    sub.dynId = item.m_nDynId;
    next.push_back(std::move(sub));
  }
  subs_ = std::move(next);
  nextSub_ = 0;
  pushBaseMs_ = server_.NowMs();
  pushesSinceBase_ = 0;
  PushFresh(out);
}

void CQuoteSession::PushFresh(Bytes& out) {
  for (Subscription& sub : subs_) {
    if (!sub.fresh) continue;
    sub.fresh = false;
    if (CDataSets::IsMarketWideKey(sub.dynId, sub.key)) {
      // The sort sets rank stocks; the position and fund sets cover the
      // indexes and boards too.
      const bool indexes = !CDataSets::IsMarketWide(sub.dynId);
      for (const market::Security* s : server_.market().ListedIn(sub.key))
        if (indexes || s->kind != market::SecurityKind::kIndex) PushStock(sub, *s, true, out);
      continue;
    }
    const market::Security* s = server_.market().ById(sub.key);
    if (!s) continue;
    if (CDataSets::IsEventStream(sub.dynId)) {
      // A new subscriber gets the latest event; the stream goes on from it.
      const int events = server_.dataSets().EventsBy(sub.dynId, *s, server_.SessionSecond());
      sub.nextEvent = std::max(0, events - 1);
    }
    PushStock(sub, *s, true, out);
  }
}

bool CQuoteSession::PushStock(Subscription& sub, const market::Security& s, bool full, Bytes& out) {
  const int second = server_.SessionSecond();
  Bytes record;
  if (!server_.dataSets().Push(sub.dynId, s, second, server_.Clock(), record, sub.nextEvent)) return false;
  if (CDataSets::IsEventStream(sub.dynId)) ++sub.nextEvent;
  Bytes& prev = sub.prev[s.stkId];
  Bytes coded;
  bool delta = false;
  if (!full && prev.size() == record.size()) {
    // A record of the same day continues the one before; across a day
    // change, or where the continuation cannot carry it, it is coded
    // against it with signs.
    const bool sameDay = std::memcmp(prev.data() + 4, record.data() + 4, 4) == 0;
    delta = (sameDay && encoders::EncodePushRecord(sub.dynId, record.data(), prev.data(), true, coded)) ||
            encoders::EncodePushRecord(sub.dynId, record.data(), prev.data(), false, coded);
  }
  if (!delta && !encoders::EncodePushRecord(sub.dynId, record.data(), nullptr, false, coded)) return false;
  Bytes packet = proto::BuildSmallPush(delta ? PKT_SMALL_PUSH_DELTA : PKT_SMALL_PUSH, sub.dynId, coded);
  if (packet.empty()) packet = proto::BuildPush(delta ? PKT_PUSH_DELTA : PKT_PUSH, sub.dynId, coded);
  out.insert(out.end(), packet.begin(), packet.end());
  prev = std::move(record);
  return true;
}

bool CQuoteSession::PushOf(Subscription& sub, Bytes& out) {
  if (CDataSets::IsMarketWideKey(sub.dynId, sub.key)) {
    const std::vector<const market::Security*> listed = server_.market().ListedIn(sub.key);
    const bool indexes = !CDataSets::IsMarketWide(sub.dynId);
    for (size_t tries = 0; tries < listed.size(); ++tries) {
      const market::Security* s = listed[sub.cursor++ % listed.size()];
      if (indexes || s->kind != market::SecurityKind::kIndex) return PushStock(sub, *s, false, out);
    }
    return false;
  }
  const market::Security* s = server_.market().ById(sub.key);
  return s && PushStock(sub, *s, false, out);
}

int64_t CQuoteSession::NextTimerMs() const {
  if (state_ != State::kServing) return -1;
  if (server_.DayGeneration() != dayGeneration_ || server_.CloseGeneration() != closeGeneration_ ||
      server_.RateGeneration() != rateGeneration_)
    return 0;
  const double rate = server_.PushRate();
  if (subs_.empty() || rate <= 0) return idleCheckMs_;
  return pushBaseMs_ + int64_t(double(pushesSinceBase_ + 1) * 1000.0 / rate);
}

void CQuoteSession::Announce(Bytes& out) {
  const Bytes packet = server_.Compress(proto::BuildMarketInfo(server_.Opens()));
  out.insert(out.end(), packet.begin(), packet.end());
  // The client starts the day afresh; so do its pushes.
  for (Subscription& sub : subs_) {
    sub.fresh = true;
    sub.prev.clear();
  }
  dayGeneration_ = server_.DayGeneration();
  PushFresh(out);
}

std::vector<uint8_t> CQuoteSession::OnTimer(int64_t nowMs, size_t pending) {
  Bytes out;
  if (state_ != State::kServing) return out;
  if (server_.CloseGeneration() != closeGeneration_) {
    Fail(server_.config().closeText, out);
    return out;
  }
  if (server_.DayGeneration() != dayGeneration_) Announce(out);
  if (server_.RateGeneration() != rateGeneration_) {
    // The new rate counts from now, without a burst to make up for the old.
    rateGeneration_ = server_.RateGeneration();
    pushBaseMs_ = nowMs;
    pushesSinceBase_ = 0;
  }
  const double rate = server_.PushRate();
  if (subs_.empty() || rate <= 0) {
    // Looks for a day change or a close again in a second.
    idleCheckMs_ = nowMs + 1000;
    return out;
  }
  int64_t due = int64_t(double(nowMs - pushBaseMs_) * rate / 1000.0) - pushesSinceBase_;
  if (pending > kPushBacklog || due > kMaxPushBurst) {
    // A client that does not keep up loses pushes, not the connection.
    server_.NotePushes(0, std::max<int64_t>(due, 0));
    pushBaseMs_ = nowMs;
    pushesSinceBase_ = 0;
    return out;
  }
  int64_t made = 0;
  for (; due > 0; --due) {
    ++pushesSinceBase_;
    for (size_t tries = 0; tries < subs_.size(); ++tries) {
      Subscription& sub = subs_[nextSub_++ % subs_.size()];
      if (PushOf(sub, out)) {
        ++made;
        break;
      }
    }
  }
  server_.NotePushes(made, 0);
  return out;
}

CQuoteSession::Series CQuoteSession::Collect(const SeriesQuery& q, int second, Bytes& out) {
  Series series{q.dynId, {}};
  const market::Security* s = server_.market().ById(q.stkId);
  // A stock the server does not know has no records; a data set it does
  // not carry is refused, and the request still ends.
  if ((s && !server_.Carries(s->market, q.dynId)) || !server_.dataSets().List(q, second, series.records)) {
    Error("不支持的动态数据ID：" + std::to_string(q.dynId) + "，股票：" + std::to_string(q.stkId), out);
    series.records = {};
  }
  return series;
}

void CQuoteSession::Error(const std::string& utf8, Bytes& out) {
  const Bytes e = proto::BuildError(CQuoteServer::Wire(utf8), false);
  out.insert(out.end(), e.begin(), e.end());
}

void CQuoteSession::OnData(const uint8_t* p, size_t n, Bytes& out) {
  proto::DataRequest r;
  if (!proto::ParseDataRequest(p, n, r)) return Fail("数据申请包格式错误", out);
  SeriesQuery q;
  q.dynId = r.dynId;
  q.stkId = r.stkId;
  q.fromDate = r.range.fromDate;
  q.fromTime = r.range.fromTime;
  q.toDate = r.range.toDate;
  q.toTime = r.range.toTime;
  q.count = r.count;
  QueueReply(PKT_DATA, proto::UntagRequestId(r.taggedId), {Collect(q, server_.SessionSecond(), out)}, out);
}

void CQuoteSession::OnList(const uint8_t* p, size_t n, Bytes& out) {
  proto::CodedItems coded;
  if (!proto::ParseListRequest(p, n, coded) || coded.count > kMaxItems) return Fail("列表申请包格式错误", out);
  std::vector<codec::ListItem> items;
  if (!encoders::DecodeListItems(coded.coded, coded.codedLength, int(coded.count), items))
    return Fail("列表申请包无法解码", out);
  const int second = server_.SessionSecond();
  std::vector<Series> series;
  for (const codec::ListItem& item : items) {
    SeriesQuery q;
    q.dynId = item.m_nDynId;
    q.stkId = item.m_dwStockId;
    q.fromDate = item.m_dwFromDate;
    q.fromTime = item.m_dwFromTime;
    q.toDate = item.m_dwToDate;
    q.toTime = item.m_dwToTime;
    Series one = Collect(q, second, out);
    // Items of one data set in a row share their parts.
    if (!series.empty() && series.back().dynId == one.dynId && series.back().records.recordSize == one.records.recordSize) {
      auto& into = series.back().records.bytes;
      into.insert(into.end(), one.records.bytes.begin(), one.records.bytes.end());
    } else {
      series.push_back(std::move(one));
    }
  }
  QueueReply(PKT_LIST, proto::UntagRequestId(coded.taggedId), series, out);
}

void CQuoteSession::QueueReply(uint8_t partId, uint32_t requestId, const std::vector<Series>& series, Bytes& out) {
  const size_t perPart = size_t(std::max(1, server_.config().partRecords));
  struct Chunk {
    uint8_t dynId;
    Bytes coded;
    uint32_t count;
  };
  std::vector<Chunk> chunks;
  for (const Series& s : series) {
    const size_t n = s.records.Count(), size = s.records.recordSize;
    if (n == 0) continue;
    for (size_t at = 0; at < n; at += perPart) {
      const size_t count = std::min(perPart, n - at);
      const uint8_t* records = s.records.bytes.data() + at * size;
      // A record of the same stock continues the one before it where the
      // coding can carry that; each part stands on its own.
      std::vector<bool> continuation(count, false);
      for (size_t i = 1; i < count; ++i)
        continuation[i] = std::memcmp(records + i * size, records + (i - 1) * size, 4) == 0;
      Chunk chunk{s.dynId, {}, uint32_t(count)};
      if (!encoders::EncodeListRecords(s.dynId, records, int(count), continuation, chunk.coded) &&
          !encoders::EncodeListRecords(s.dynId, records, int(count), {}, chunk.coded)) {
        // Records the coding cannot carry are a fault of this server: say so
        // rather than send fewer quietly.
        Error("记录无法编码：动态数据ID " + std::to_string(s.dynId), out);
        continue;
      }
      chunks.push_back(std::move(chunk));
    }
  }
  // Nothing found still ends the request: one part without records.
  if (chunks.empty()) chunks.push_back({series.empty() ? uint8_t(0) : series.front().dynId, {}, 0});
  const uint16_t partCount = uint16_t(std::min<size_t>(chunks.size(), 0xFFFF));
  for (uint16_t i = 0; i < partCount; ++i) {
    proto::ReplyPartHeader h;
    h.id = partId;
    h.requestId = requestId;
    h.partCount = partCount;
    h.partIndex = uint16_t(i + 1);
    h.dynId = chunks[i].dynId;
    h.recordCount = chunks[i].count;
    parts_.push_back({requestId, proto::BuildReplyPart(h, chunks[i].coded)});
  }
}

void CQuoteSession::OnCancel(const uint8_t* p, size_t n) {
  uint32_t requestId;
  if (!proto::ParseCancel(p, n, requestId)) return;
  std::erase_if(parts_, [&](const Part& part) { return part.requestId == requestId; });
}

}  // namespace quill::quoteserver
