#include "quote_session.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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
// Parts coded ahead of the one going out.
constexpr size_t kPartsAhead = 32;

// Codes reply parts on a few worker threads shared by every session, so that
// a long reply goes out while its later parts are still being coded.
class CPartCoder {
 public:
  static CPartCoder& Get() {
    static CPartCoder coder;
    return coder;
  }
  std::future<std::optional<std::vector<uint8_t>>> Submit(std::function<std::optional<std::vector<uint8_t>>()> job) {
    std::packaged_task<std::optional<std::vector<uint8_t>>()> task(std::move(job));
    auto done = task.get_future();
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (workers_.empty()) {
        const unsigned n = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
        for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
      }
      jobs_.push_back(std::move(task));
    }
    wake_.notify_one();
    return done;
  }
  ~CPartCoder() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

 private:
  void Work() {
    for (;;) {
      std::packaged_task<std::optional<std::vector<uint8_t>>()> task;
      {
        std::unique_lock<std::mutex> lock(mu_);
        wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        task = std::move(jobs_.front());
        jobs_.pop_front();
      }
      task();
    }
  }
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<std::optional<std::vector<uint8_t>>()>> jobs_;
  std::vector<std::thread> workers_;
  bool stop_ = false;
};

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
  Part part = std::move(parts_.front());
  parts_.pop_front();
  if (!part.reply) return std::move(part.bytes);
  Reply& r = *part.reply;
  CodeAhead(part.reply, part.chunk);
  std::optional<Bytes> coded = r.coded[part.chunk].get();
  Bytes out;
  const Reply::Chunk& c = r.chunks[part.chunk];
  proto::ReplyPartHeader h;
  h.id = r.partId;
  h.requestId = r.requestId;
  h.partCount = uint16_t(r.chunks.size());
  h.partIndex = uint16_t(part.chunk + 1);
  h.dynId = c.dynId;
  h.recordCount = coded ? c.count : 0;
  // Records the coding cannot carry are a fault of this server: say so
  // rather than send fewer quietly; the part still counts.
  if (!coded) Error("记录无法编码：动态数据ID " + std::to_string(c.dynId), out);
  const Bytes bytes = proto::BuildReplyPart(h, coded ? *coded : Bytes{});
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

void CQuoteSession::CodeAhead(const std::shared_ptr<Reply>& reply, size_t from) {
  Reply& r = *reply;
  const size_t until = std::min(r.chunks.size(), from + kPartsAhead);
  for (; r.launched < until; ++r.launched) {
    const size_t i = r.launched;
    // The job keeps the reply: a cancelled or closed session may drop it first.
    r.coded[i] = CPartCoder::Get().Submit([reply, i]() -> std::optional<Bytes> {
      const Reply::Chunk& c = reply->chunks[i];
      const size_t size = reply->series[c.series].records.recordSize;
      // The part's records, from one series or from several of one set in
      // a row, made now where they were planned.
      Bytes gathered;
      const uint8_t* records = nullptr;
      const Series& first = reply->series[c.series];
      if (!first.plan && c.at + c.count <= first.Count()) {
        records = first.records.bytes.data() + c.at * size;
      } else {
        gathered.reserve(size_t(c.count) * size);
        size_t s = c.series, at = c.at;
        while (gathered.size() < size_t(c.count) * size) {
          const Series& in = reply->series[s];
          const size_t take = std::min(in.Count() - at, c.count - gathered.size() / size);
          if (in.plan)
            CDataSets::MakeDays(*in.plan, at, take, gathered);
          else
            gathered.insert(gathered.end(), in.records.bytes.begin() + long(at * size),
                            in.records.bytes.begin() + long((at + take) * size));
          ++s;
          at = 0;
        }
        records = gathered.data();
      }
      // A record of the same stock continues the one before it where the
      // coding can carry that; each part stands on its own.
      std::vector<bool> continuation(c.count, false);
      for (size_t k = 1; k < c.count; ++k)
        continuation[k] = std::memcmp(records + k * size, records + (k - 1) * size, 4) == 0;
      Bytes coded;
      if (encoders::EncodeListRecords(c.dynId, records, int(c.count), continuation, coded) ||
          encoders::EncodeListRecords(c.dynId, records, int(c.count), {}, coded))
        return coded;
      return std::nullopt;
    });
  }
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
  const Bytes& packet = server_.StaticDataReply(keys);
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
  Series series{q.dynId, {}, nullptr};
  const market::Security* s = server_.market().ById(q.stkId);
  // The days of a day set are made when their parts go out.
  if (s && server_.Carries(s->market, q.dynId)) {
    if (std::optional<DayPlan> plan = server_.dataSets().PlanDays(q, second)) {
      series.records.recordSize = plan->recordSize;
      series.plan = std::make_shared<const DayPlan>(std::move(*plan));
      return series;
    }
  }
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
    series.push_back(Collect(q, second, out));
  }
  QueueReply(PKT_LIST, proto::UntagRequestId(coded.taggedId), std::move(series), out);
}

void CQuoteSession::QueueReply(uint8_t partId, uint32_t requestId, std::vector<Series> series, Bytes& out) {
  (void)out;
  const size_t perPart = size_t(std::max(1, server_.config().partRecords));
  auto reply = std::make_shared<Reply>();
  reply->partId = partId;
  reply->requestId = requestId;
  // Series of one data set in a row share their parts.
  for (size_t i = 0; i < series.size();) {
    const uint8_t dynId = series[i].dynId;
    const size_t size = series[i].records.recordSize;
    size_t end = i, total = 0;
    for (; end < series.size() && series[end].dynId == dynId && series[end].records.recordSize == size; ++end)
      total += series[end].Count();
    size_t s = i, at = 0;
    for (size_t done = 0; done < total;) {
      while (at >= series[s].Count()) {
        ++s;
        at = 0;
      }
      const size_t count = std::min(perPart, total - done);
      reply->chunks.push_back({dynId, s, at, uint32_t(count)});
      // Move past count records, over as many series as they span.
      for (size_t left = count; left > 0;) {
        const size_t take = std::min(left, series[s].Count() - at);
        left -= take;
        at += take;
        if (left > 0) {
          ++s;
          at = 0;
        }
      }
      done += count;
    }
    i = end;
  }
  if (reply->chunks.size() > 0xFFFF) reply->chunks.resize(0xFFFF);
  // Nothing found still ends the request: one part without records.
  if (reply->chunks.empty()) {
    Part part{requestId, {}, nullptr, 0};
    proto::ReplyPartHeader h;
    h.id = partId;
    h.requestId = requestId;
    h.partCount = 1;
    h.partIndex = 1;
    h.dynId = series.empty() ? uint8_t(0) : series.front().dynId;
    h.recordCount = 0;
    part.bytes = proto::BuildReplyPart(h, {});
    parts_.push_back(std::move(part));
    return;
  }
  reply->series = std::move(series);
  reply->coded.resize(reply->chunks.size());
  for (size_t i = 0; i < reply->chunks.size(); ++i) parts_.push_back({requestId, {}, reply, i});
  CodeAhead(reply, 0);
}

void CQuoteSession::OnCancel(const uint8_t* p, size_t n) {
  uint32_t requestId;
  if (!proto::ParseCancel(p, n, requestId)) return;
  std::erase_if(parts_, [&](const Part& part) { return part.requestId == requestId; });
}

}  // namespace quill::quoteserver
