/*
 * Builds the static data once, in the constructor: the records of a market's securities are
 * gathered in one writer per type, and Add then lays them out as byte planes, derives the version
 * from that payload and stores head and payload as one finished item. Nothing changes the items
 * afterwards. List and Find only read them, so a version that List reports belongs to the very
 * bytes that Find returns.
 */
#include "static_data.h"

#include <cstring>

#include "byte_io.h"
#include "market_series.h"
#include "md5.h"
#include "text_codec.h"

namespace quill::quoteserver {

using market::CMarket;
using market::Security;
using market::SecurityKind;

namespace {

// Each size is the sum of the fields written per record, here 4 + 4 + 13 + 27 = 48. Add divides by
// it to get the record count, so a field added in the constructor must be added here too.
constexpr size_t kSecurityRecordSize = 48;
constexpr size_t kValuesRecordSize = 20;
constexpr size_t kMembersRecordSize = 8;
constexpr size_t kMoreValuesRecordSize = 48;

void PutField(ByteWriter& w, const std::string& gbk, size_t width) {
  std::vector<char> field(width, 0);
  wp::CopyToField(field.data(), width, gbk);
  w.bytes(field.data(), width);
}

// Saturates instead of wrapping: -1 gives 0, and 5,000,000,000 gives 4,294,967,295.
uint32_t Clamp32(int64_t v) { return v < 0 ? 0 : v > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(v); }

}  // namespace

std::vector<uint8_t> ToBytePlanes(const std::vector<uint8_t>& records, size_t recordSize) {
  // Starting from a copy keeps any tail in place, and a record size of 0 returns the input as it
  // is. Two records of 3 bytes, a0 a1 a2 b0 b1 b2, become a0 b0 a1 b1 a2 b2.
  std::vector<uint8_t> out(records);
  const size_t n = recordSize ? records.size() / recordSize : 0;
  for (size_t k = 0; k < n; ++k)
    for (size_t b = 0; b < recordSize; ++b) out[b * n + k] = records[k * recordSize + b];
  return out;
}

CStaticData::CStaticData(const CMarket& market) {
  const int open = market.OpenDate();
  for (uint32_t m : {market::kShanghai, market::kShenzhen, market::kBoards}) {
    const std::vector<const Security*> listed = market.ListedIn(m);
    ByteWriter securities, values, more, members;
    for (const Security* s : listed) {
      securities.u32(s->stkId);
      securities.u32(s->market);
      PutField(securities, s->code, 13);
      PutField(securities, wp::ToCodePage(s->name), 27);

      const std::vector<market::ExRights>& events = market.Events(*s);
      const std::vector<market::DailyBar> last = market.LastDays(*s, open, 5);
      int64_t volume = 0;
      for (const market::DailyBar& b : last) volume += b.volume;
      const std::optional<market::DailyBar> before = market.Day(*s, market.PreviousDate());
      values.u32(s->stkId);
      // 0 tells the client that the security has no daily bar for the previous date.
      values.u32(before ? uint32_t(before->close) : 0);
      values.u32(Clamp32(market::TotalSharesOn(*s, events, open) / 10000));
      values.u32(Clamp32(market::TradableSharesOn(*s, events, open) / 10000));
      // Divides by the days found, which may be fewer than five; the empty case must be tested
      // first, or this divides by zero. Five days with 1,234,500 shares in total give 246,900 a
      // day, or 2,469 lots.
      values.u32(Clamp32(last.empty() ? 0 : volume / int64_t(last.size()) / 100));

      if (s->kind == SecurityKind::kAShare || s->kind == SecurityKind::kBShare || s->kind == SecurityKind::kFund) {
        more.u32(s->stkId);
        more.u32(uint32_t(s->listDate));
        more.u32(0);
        more.u32(uint32_t(s->issuePrice));
        more.zeros(32);
      }
      for (uint32_t member : s->members) {
        // A member that the market cannot look up is left out, so each pair sent names a known
        // security.
        if (!market.ById(member)) continue;
        members.u32(s->stkId);
        members.u32(member);
      }
    }
    Add(m, kStaticSecurities, kSecurityRecordSize, securities.bytes());
    Add(m, kStaticValues, kValuesRecordSize, values.bytes());
    if (m == market::kBoards) Add(m, kStaticMembers, kMembersRecordSize, members.bytes());
    else Add(m, kStaticMoreValues, kMoreValuesRecordSize, more.bytes());
  }
  // The market-wide series have a security list and nothing more.
  ByteWriter series;
  for (const MarketSeries& m : MarketSeriesOf(market)) {
    series.u32(m.stkId);
    series.u32(kMarketWide);
    PutField(series, m.code, 13);
    PutField(series, wp::ToCodePage(m.name), 27);
  }
  Add(kMarketWide, kStaticSecurities, kSecurityRecordSize, series.bytes());
}

void CStaticData::Add(uint32_t market, uint8_t type, size_t recordSize, const std::vector<uint8_t>& records) {
  StaticItem item;
  item.market = market;
  item.type = type;
  const std::vector<uint8_t> payload = ToBytePlanes(records, recordSize);
  const uint32_t count = uint32_t(records.size() / recordSize);
  uint8_t digest[16];
  // The digest covers the byte planes, not the records in their original order.
  Md5Digest(payload.data(), int(payload.size()), digest);
  std::memcpy(item.version.data(), digest, 16);
  StoreU16LE(item.version.data() + 16, uint16_t(count));
  ByteWriter w;
  w.u32(market);
  w.u8(type);
  w.bytes(item.version.data(), item.version.size());
  w.u32(uint32_t(payload.size()));
  w.u32(count);
  w.u32(0);
  w.bytes(payload.data(), payload.size());
  item.bytes = std::move(w.bytes());
  items_.push_back(std::move(item));
}

std::vector<StaticDataListEntry> CStaticData::List() const {
  std::vector<StaticDataListEntry> out;
  for (const StaticItem& item : items_) {
    StaticDataListEntry e{};
    e.m_dwMarket = item.market;
    e.m_nType = item.type;
    // The size comes from the destination, so m_version must not be longer than the 18 bytes of
    // the item's version.
    std::memcpy(e.m_version, item.version.data(), sizeof e.m_version);
    out.push_back(e);
  }
  return out;
}

// The pointer refers into items_ and is good as long as this object lives; null means that no such
// item exists.
const StaticItem* CStaticData::Find(uint32_t market, uint8_t type) const {
  for (const StaticItem& item : items_)
    if (item.market == market && item.type == type) return &item;
  return nullptr;
}

}  // namespace quill::quoteserver
