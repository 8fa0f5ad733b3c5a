/*
 * Computes one numbered field for the securities of one market at a given second, as a table of
 * integer mantissas with scales. BuildMktDataTable checks the field against the sorted list from
 * MktDataFields, walks the listed securities beside their snapshots and has ValueOf work out the
 * numbers. MktDataDigest condenses a finished table into an MD5 value. A new field needs both an
 * entry in AllFields and a case in ValueOf: without the entry it is refused, and without the case
 * it yields zeros.
 */
#include "mktdata_tables.h"

#include <algorithm>
#include <cmath>

#include "byte_io.h"
#include "md5.h"
#include "noise.h"

namespace quill::quoteserver {

using market::CMarket;
using market::Security;
using market::SecurityKind;
using market::Snapshot;

namespace {

// The scale travels with the mantissa in the table entry, so a case in ValueOf must multiply by
// the factor that matches the scale it returns.
enum Scale : uint8_t {
  kUnits = 2,      // mantissa as it is
  kHundredths = 4, // percent with two decimals, ratios
  kMills = 5,      // prices in mills
  kFraction = 7,   // fractions in units of 1e-5
};

std::vector<uint16_t> AllFields() {
  std::vector<uint16_t> base = {120, 121, 122, 123, 124, 125, 126, 127, 128, 130, 131, 132, 134, 137, 138, 139,
                                140, 141, 142, 147, 148, 149, 150, 151, 152};
  std::vector<uint16_t> all = base;
  // Base fields have a twin 70 higher, from 190 for 120 to 222 for 152. The fields added after
  // this loop have none.
  for (uint16_t f : base) all.push_back(uint16_t(f + 70));
  for (uint16_t f : {129, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 185, 230}) all.push_back(f);
  // IsMktDataField uses a binary search, which needs this order.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

struct Value {
  int64_t mantissa = 0;
  uint8_t scale = kUnits;
};

int64_t Round(double v) { return int64_t(std::llround(v)); }

// What the security shows for the field at the snapshot.
Value ValueOf(const CMarket& market, const Security& s, const Snapshot& n, uint16_t field, int second) {
  // Folds a twin onto its base field, so 193 gives the same value as 123. Fields 185 and 230 lie
  // outside the range and keep their own cases.
  if (field >= 190 && field <= 222) field = uint16_t(field - 70);
  const int32_t ref = market.ReferencePrice(s);
  // Without a trade the price is 0, and the change with it; the market values in 140 and 142 fall
  // back on the reference price instead.
  const int32_t price = n.trades ? n.last : 0;
  const double change = ref && price ? double(price) / ref - 1.0 : 0.0;
  const auto& events = market.Events(s);
  const int open = market.OpenDate();
  const int64_t tradable = market::TradableSharesOn(s, events, open);
  const int64_t total = market::TotalSharesOn(s, events, open);
  const market::Book book = market::BookOf(s, n);
  int64_t bids = 0, asks = 0;
  for (size_t i = 0; i < 5; ++i) bids += book.bids[i].volume, asks += book.asks[i].volume;
  // A lambda, so the flow is worked out just for the fields that ask for it.
  auto behaviour = [&] {
    return market::BehaviourOf(market::FlowOf(n.volume, n.amount, change, market::Hash(s.key, uint64_t(open))), change);
  };
  switch (field) {
    case 120: case 124: return {n.volume, kUnits};
    case 121: return {book.bids[0].price, kMills};
    case 122: return {book.asks[0].price, kMills};
    case 123: return {price, kMills};
    case 125: return {n.high, kMills};
    case 126: return {price ? price - ref : 0, kMills};
    // A rise of 0.0123 becomes 123 hundredths, that is 1.23 percent.
    case 127: return {Round(change * 10000.0), kHundredths};
    case 128: return {ref && n.trades ? Round(double(n.high - n.low) / ref * 10000.0) : 0, kHundredths};
    // Turnover in percent: 2000000 of 100000000 shares gives 200, read as 2.00. Field 134 gives
    // the same turnover as a fraction, 2000 units of 1e-5.
    case 129: return {tradable ? Round(double(n.volume) / double(tradable) * 10000.0) : 0, kHundredths};
    case 130: {
      const std::vector<market::DailyBar> last = market.LastDays(s, open, 5);
      int64_t sum = 0;
      for (const market::DailyBar& b : last) sum += b.volume;
      // Volume against the average of the days found, which may be fewer than five. A volume of
      // 300 against five days totalling 1000 gives 150, read as 1.50.
      return {sum ? Round(double(n.volume) * double(last.size()) / double(sum) * 100.0) : 0, kHundredths};
    }
    // Yuan times 1000 over shares gives the average price in mills: 1234000 yuan for 100000 shares
    // is 12340.
    case 131: return {n.volume ? Round(double(n.amount) * 1000.0 / double(n.volume)) : 0, kMills};
    case 132: return {n.low, kMills};
    case 134: return {tradable ? Round(double(n.volume) / double(tradable) * 1e5) : 0, kFraction};
    case 137: return {bids - asks, kUnits};
    case 138: return {book.bids[0].volume, kUnits};
    // The order balance over five levels: 600 bid against 400 asked gives 200 / 1000, stored as
    // 2000 for 20.00 percent.
    case 139: return {bids + asks ? Round(double(bids - asks) / double(bids + asks) * 10000.0) : 0, kHundredths};
    case 140: return {Round(double(price ? price : ref) / 1000.0 * double(total)), kUnits};
    case 141: return {n.amount, kUnits};
    case 142: return {Round(double(price ? price : ref) / 1000.0 * double(tradable)), kUnits};
    case 147: return {n.volume - n.buyVolume, kUnits};
    case 148: return {book.asks[0].volume, kUnits};
    case 149: return {n.buyVolume, kUnits};
    case 150: return {tradable, kUnits};
    case 151: {
      // The change over the last five minutes, from the minute curve.
      if (!n.trades || second < 0) return {0, kHundredths};
      const int day = market::TradingCalendar::Get().IndexOf(open);
      const market::MinuteCurve curve(s, market::DailyBarAt(s, events, day), day);
      // At second 1800 the minute is 30 and the comparison is with minute 25; during the first
      // five minutes it is with minute 0.
      const int32_t before = curve.PriceAt(std::max(0, second / 60 - 5));
      return {before ? Round((double(price) / before - 1.0) * 10000.0) : 0, kHundredths};
    }
    case 152: return {total, kUnits};
    // The 5-minute grade (signed, over the whole scale of a level-2 gauge)
    // and the 15-minute move in tenths of a percent: the short forecast
    // that the fund-forecast records carry too.
    case 160:
    case 161: {
      if (!n.trades || second < 0) return {0, kUnits};
      const int day = market::TradingCalendar::Get().IndexOf(open);
      const market::MinuteCurve curve(s, market::DailyBarAt(s, events, day), day);
      const market::ShortForecast f = market::ShortForecastAt(s, curve, market::DayPath::MinuteOf(second), price);
      return {field == 160 ? f.grade5 : f.move15, kUnits};
    }
    // The leader figures of the leader records' days, in hundredths as
    // they are: the tools scale the value by 0.01 themselves. 164 and 165
    // are the same 化龙指数, for the tools' two tabs.
    case 162: case 163: case 164: case 165: {
      const CMarket::LeaderFigures f = market.LeaderFiguresOf(s, n.trades > 0, market::DayPath::MinuteOf(std::max(second, 0)));
      return {Round(field == 162 ? f.vsIndustry : field == 163 ? f.vsMarket : f.dragon), kUnits};
    }
    case 166: { const auto v = behaviour(); return {int64_t(v[0]) - v[1], kUnits}; }
    case 167: { const auto v = behaviour(); return {int64_t(v[2]) - v[3], kUnits}; }
    case 168: { const auto v = behaviour(); return {int64_t(v[4]) - v[5], kUnits}; }
    case 169: return {behaviour()[6], kUnits};
    case 185: return {behaviour()[7], kUnits};
    // The change in thousandths of a percent, so 0.0123 gives 1230.
    case 170: return {Round(change * 100000.0), kUnits};
    // Drawn from the key and the open date but not the second, so the value holds for the whole
    // day.
    case 230: return {market::Below(market::Hash(s.key, uint64_t(open), 230), 100) < 3
                          ? int64_t(1 + market::Below(market::Hash(s.key, uint64_t(open), 231), 5)) : 0, kUnits};
    default: return {};
  }
}

}  // namespace

const std::vector<uint16_t>& MktDataFields() {
  // Built at the first call and shared afterwards, so the reference returned stays valid.
  static const std::vector<uint16_t> fields = AllFields();
  return fields;
}

bool IsMktDataField(uint16_t field) {
  const auto& f = MktDataFields();
  return std::binary_search(f.begin(), f.end(), field);
}

// The output is emptied even when the field or market is refused. True with an empty table means
// that the request was valid but no security matched.
bool BuildMktDataTable(const CMarket& market, uint16_t field, uint32_t marketCode, int second,
                       std::vector<codec::MktDataEntry>& out) {
  out.clear();
  if (!IsMktDataField(field)) return false;
  if (marketCode != market::kShanghai && marketCode != market::kShenzhen && marketCode != market::kBoards) return false;
  const std::vector<Snapshot>& now = market.MarketAt(second);
  const auto& listed = market.Listed();
  // Minute-based fields see the start of the current minute, so second 754 becomes 720, while the
  // snapshot keeps the exact second. Before the open it stays -1, which ValueOf tests for.
  const int end = second < 0 ? -1 : second / 60 * 60;
  // Security and snapshot are paired by position, so both lists must keep the same order.
  for (size_t i = 0; i < listed.size() && i < now.size(); ++i) {
    const Security& s = *listed[i];
    // Indices stay out, but for the Shanghai composite's change of the day.
    if (s.market != marketCode) continue;
    if (s.kind == SecurityKind::kIndex && !(field == 170 && s.market == market::kShanghai && s.code == "000001"))
      continue;
    const Value v = ValueOf(market, s, now[i], field, end);
    out.push_back({s.stkId, v.scale, v.mantissa});
  }
  return true;
}

// Hashes 13 bytes an entry: four of id, one of scale and eight of value. The order of entries
// counts, so the same values in another order give another digest.
std::array<uint8_t, 16> MktDataDigest(const std::vector<codec::MktDataEntry>& entries) {
  ByteWriter w;
  for (const codec::MktDataEntry& e : entries) {
    w.u32(e.m_dwStockId);
    w.u8(e.m_nScale);
    w.i64(e.m_nValue);
  }
  std::array<uint8_t, 16> digest{};
  Md5Digest(w.bytes().data(), int(w.size()), digest.data());
  return digest;
}

}  // namespace quill::quoteserver
