#include "quote_server.h"

#include <algorithm>

#include "link_compress.h"
#include "market_series.h"
#include "mktdata_tables.h"
#include "text_codec.h"

namespace quill::quoteserver {

namespace {

const uint32_t kMarkets[] = {market::kShanghai, market::kShenzhen, market::kBoards};

// Bodies below this are sent as they are.
constexpr size_t kCompressFrom = 256;

}  // namespace

CQuoteServer::CQuoteServer(const ServerConfig& config, std::function<int64_t()> nowMs)
    : config_(config),
      nowMs_(std::move(nowMs)),
      market_({config.seed, config.shareCount, config.openDate}),
      dataSets_(market_),
      clock_(config.clockStart, config.speed, nowMs_()),
      pushRate_(config.pushRate) {}

const CStaticData& CQuoteServer::staticData() {
  if (!static_ || staticGeneration_ != market_.Generation()) {
    static_ = std::make_unique<CStaticData>(market_);
    staticGeneration_ = market_.Generation();
    staticReplies_.clear();
  }
  return *static_;
}

const std::vector<uint8_t>& CQuoteServer::StaticDataReply(const std::vector<proto::StaticDataKey>& keys) {
  const CStaticData& data = staticData();
  std::vector<std::pair<uint32_t, uint8_t>> asked;
  asked.reserve(keys.size());
  for (const proto::StaticDataKey& k : keys) asked.emplace_back(k.market, k.type);
  // Terminals ask for a few different sets at most; a peer asking for
  // ever new ones does not make the server grow.
  if (staticReplies_.size() >= 16 && !staticReplies_.count(asked)) staticReplies_.clear();
  auto [it, added] = staticReplies_.try_emplace(std::move(asked));
  if (!added) return it->second;
  std::vector<uint8_t> items;
  uint32_t count = 0;
  for (const proto::StaticDataKey& k : keys) {
    const StaticItem* item = data.Find(k.market, k.type);
    if (!item) continue;
    items.insert(items.end(), item->bytes.begin(), item->bytes.end());
    ++count;
  }
  it->second = Compress(proto::BuildStaticDataReply(count, items));
  return it->second;
}

void CQuoteServer::PrepareStaticDataReply() {
  std::vector<proto::StaticDataKey> keys;
  for (const StaticDataListEntry& e : staticData().List()) keys.push_back({e.m_dwMarket, uint8_t(e.m_nType)});
  StaticDataReply(keys);
}

void CQuoteServer::NextDay() {
  market_.NextDay();
  clock_.Restart(NowMs());
}

void CQuoteServer::SetPushRate(double rate) {
  pushRate_ = rate > 0 ? rate : 0;
  ++rateGeneration_;
}

bool CQuoteServer::Carries(uint32_t market, uint8_t dynId) const {
  const std::vector<uint8_t>& carried = CDataSets::Carried(market);
  if (!std::binary_search(carried.begin(), carried.end(), dynId)) return false;
  return config_.dataSets.empty() ||
         std::find(config_.dataSets.begin(), config_.dataSets.end(), dynId) != config_.dataSets.end();
}

std::vector<proto::DynDataNode> CQuoteServer::Nodes() const {
  std::vector<proto::DynDataNode> out;
  for (uint32_t m : {market::kShanghai, market::kShenzhen, market::kBoards, kMarketWide})
    for (uint8_t id : CDataSets::Carried(m))
      if (Carries(m, id)) out.push_back({m, id});
  return out;
}

// Ranking tables are named by field; the kind map sends each to the quote
// set of its market (the level-2 twins to level 2 where it is carried).
std::vector<proto::KindMapEntry> CQuoteServer::Kinds() const {
  std::vector<proto::KindMapEntry> out;
  for (uint32_t m : kMarkets) {
    for (uint16_t field : MktDataFields()) {
      const bool twin = field >= 190 && field <= 222;
      const uint8_t dyn = twin && Carries(m, 82) ? 82 : Carries(m, 83) ? 83 : Carries(m, 82) ? 82 : 0;
      if (dyn) out.push_back({m, field, dyn});
    }
  }
  return out;
}

std::vector<MarketOpenEntry> CQuoteServer::Opens() const {
  std::vector<MarketOpenEntry> out;
  for (uint32_t m : kMarkets) out.push_back({m, uint32_t(market_.OpenDate())});
  return out;
}

std::vector<uint8_t> CQuoteServer::Compress(std::vector<uint8_t> packet) const {
  const size_t h = proto::CompressedHeaderLength(packet.empty() ? 0 : packet[0]);
  if (config_.compression == 0 || h == 0 || packet.size() < h + kCompressFrom) return packet;
  const int length = int(packet.size() - h);
  std::vector<uint8_t> body(size_t(length) + size_t(length) / 100 + 1024);
  int produced = int(body.size());
  if (link::LinkCompress(config_.compression, packet.data() + h, length, body.data(), &produced) != 0 ||
      produced >= length)
    return packet;
  body.resize(size_t(produced));
  return proto::WithCompressedBody(packet, config_.compression, body);
}

std::string CQuoteServer::Wire(const std::string& utf8) { return wp::ToCodePage(utf8); }

}  // namespace quill::quoteserver
