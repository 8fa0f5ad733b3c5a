/*
 * Keeps one record per ranked stock, derives its ranking values from daily fund flows and puts the
 * rows of a list in order. Daily flows are first reduced to RankFlowDay sums, from which
 * FillRankValues computes the windows, the speed and the net per trade. The live price change
 * takes another way: it is read from the stock container on demand. SortRankRows therefore sorts
 * stored values itself but for the change follows the store's ordered codes, which the caller must
 * have filled beforehand.
 */
#include "rank_records.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <string_view>
#include <strings.h>

#include "packet_records.h"
#include "stock_container.h"
#include "text_codec.h"
#include "trading_minutes.h"

// Records are appended or replaced in place, so an index stays good until Clear; references into
// the vector do not survive an append. A replacement overwrites the whole record, computed values
// and cached name included, and the ordered codes are not touched.
int RankRecordStore::Put(const RankRecord& record) {
  if (auto it = index_.find(record.code); it != index_.end()) {
    records_[size_t(it->second)] = record;
    return it->second;
  }
  records_.push_back(record);
  const int i = int(records_.size()) - 1;
  index_.emplace(record.code, i);
  return i;
}

int RankRecordStore::IndexOf(const std::string& code) const {
  auto it = index_.find(code);
  return it == index_.end() ? -1 : it->second;
}

void RankRecordStore::Clear() {
  records_.clear();
  index_.clear();
  ordered_.clear();
}

bool RankAShareFilter::Accept(const char* code) const {
  const int type = ClassifySecurityCode(code);
  return type == 301 || type == 501;
}

namespace {

bool Prefix(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

int ShanghaiType(std::string_view raw) {
  if (raw.size() != 6) return 0;
  char upper[6];
  for (size_t i = 0; i < 6; ++i) upper[i] = char(std::toupper(static_cast<unsigned char>(raw[i])));
  const std::string_view code(upper, 6);
  // The two single codes must be tested before the range below 001000, which would otherwise claim
  // them as 200. With equal lengths, comparing strings orders digits as numbers.
  if (code == "000696" || code == "000896") return 304;
  if (code < "001000") {
    if (code == "000002") return 201;
    if (code == "000003") return 202;
    if (code == "000011") return 203;
    return 200;
  }
  if (code <= "299999") return 304;
  if (code[0] == '5') {
    if (code[1] == '8') return 305;
    if (code[1] == '1' && code[2] == '9') return 306;
    return 303;
  }
  if (Prefix(code, "600") || Prefix(code, "601")) return 301;
  if (Prefix(code, "900")) return 302;
  return 0;
}

int ShenzhenType(std::string_view code) {
  if (code.size() != 6) return 0;
  if (Prefix(code, "000") || Prefix(code, "001")) return 501;
  if (Prefix(code, "002")) return 550;
  if (Prefix(code, "03")) return 506;
  if (Prefix(code, "20")) return 502;
  // The bounds are two-character strings compared with six-character codes: "131810" lies between
  // them, while "140000" is greater than "14" and falls through.
  if (code >= "10" && code < "14") return 504;
  if (Prefix(code, "15") || Prefix(code, "16")) return 505;
  if (Prefix(code, "18")) return 503;
  if (Prefix(code, "30")) return 560;
  if (Prefix(code, "399") || Prefix(code, "395")) {
    if (code == "399002" || code == "399107") return 401;
    if (code == "399003" || code == "399108") return 402;
    if (code == "399305") return 403;
    return 400;
  }
  return 0;
}

}  // namespace

int ClassifySecurityCode(const char* key) {
  if (!key) return 0;
  // At most ten characters are read, four for the market and six for the code, so a longer key is
  // judged by its first ten. "SHHQ600000" splits into "SHHQ" and "600000" and gives 301.
  const std::string_view k(key, strnlen(key, 10));
  if (k.size() < 4) return 0;
  const std::string_view market = k.substr(0, 4), code = k.substr(4);
  if (market == "BARD") return 600;
  if (market == "KELT") return code == "000001" ? 50 : code == "399001" ? 51 : 0;
  if (strncasecmp(key, "SHHQ", 4) == 0) return ShanghaiType(code);
  if (market == "SZHQ") return ShenzhenType(code);
  if (market == "OST_") return code == "0" ? 100 : code == "0A01" ? 101 : 0;
  return 0;
}

// The converted name is cached, so a later change of name does not reach a record that has one.
// When the container does not know the stock, both names stay empty and the next call looks again.
// The reference points into the record.
const std::string& RankShownName(RankRecord& record) {
  if (!record.shownName.empty()) return record.shownName;
  if (record.name.empty()) {
    CStockContainer& stocks = AfxGetStockContainer();
    stocks.Lock();
    int at = -1;
    if (stocks.GetStockInfoByMarketStkCode(record.code.c_str(), nullptr, &at)) record.name = stocks.ElementAt(at).GetStockName();
    stocks.UnLock();
  }
  record.shownName = wp::FromCodePage(record.name);
  return record.shownName;
}

float RefreshRankChange(RankRecord& record) {
  CStockContainer& stocks = AfxGetStockContainer();
  stocks.Lock();
  // The place found last time holds while the container keeps its order.
  int index = record.stockIndex;
  // The remembered place is checked by code before use, which spares the search on repeated calls
  // yet survives a reordered container.
  if (index < 0 || index >= stocks.GetSize() ||
      std::strcmp(stocks.ElementAt(index).GetStockMarketCode(), record.code.c_str()) != 0)
    index = stocks.IndexOfMarketStkCode(record.code);
  record.stockIndex = index;
  if (index >= 0) {
    double value = 0;
    // If no percentage can be had, the record keeps the change it had before.
    if (stocks.ElementAt(index).GetDiffPercent(&value, 0, 1)) record.change = float(value);
  }
  stocks.UnLock();
  return record.change;
}

static float RankStoredValue(RankRecord& r, int kind) {
  switch (kind) {
    case kRankChange: return RefreshRankChange(r);
    case kRankDay1: return r.day1;
    case kRankDay3: return r.day3;
    case kRankDay5: return r.day5;
    case kRankDay10: return r.day10;
    case kRankSpeed: return r.speed;
    case kRankAvgNet: return r.avgNet;
    default: return 0;
  }
}

float RankValue(RankRecord& r, int kind) {
  const float v = RankStoredValue(r, kind);
  // A value that is no number sorts as unset, which keeps the order strict.
  return std::isnan(v) ? kRankUnsetChange : v;
}

std::vector<unsigned> SortRankRows(RankRecordStore& store, int kind, bool descending, const RankScopeFilter* filter) {
  static const RankAShareFilter aShares;
  const RankScopeFilter& accept = filter ? *filter : aShares;
  std::vector<unsigned> rows;
  if (kind == kRankChange) {
    const std::vector<std::string>& codes = store.OrderedCodes();
    auto take = [&](const std::string& code) {
      // Codes without a record are dropped, and an empty code order gives an empty list even when
      // the store has records.
      const int i = store.IndexOf(code);
      if (i >= 0 && accept.Accept(code.c_str())) rows.push_back(unsigned(i));
    };
    if (descending) std::for_each(codes.begin(), codes.end(), take);
    else std::for_each(codes.rbegin(), codes.rend(), take);
    return rows;
  }
  struct Pair {
    unsigned index;
    float value;
  };
  std::vector<Pair> pairs;
  pairs.reserve(size_t(store.GetSize()));
  for (int i = 0; i < store.GetSize(); ++i)
    if (accept.Accept(store.At(i).code.c_str())) pairs.push_back({unsigned(i), RankValue(store.At(i), kind)});
  // A strict order: equal values compare equal and keep the store's order.
  if (descending)
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.value > b.value; });
  else
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.value < b.value; });
  rows.reserve(pairs.size());
  for (const Pair& p : pairs) rows.push_back(p.index);
  return rows;
}

namespace {

constexpr int kLargeClasses = 2;

double Ratio(double a, double b) { return b != 0 ? a / b : 0; }

}  // namespace

// Example: a record of the trade date without a time and a last quote of 103000 counts the minutes
// up to 10:30. Without a quote it counts 0, which the speed formula bears because it adds one.
int FlowRecordMinutes(const RankFlowDay& day, uint32_t tradeDate, int quoteClock) {
  if (day.time != 0) return TradedMinutesAt(day.time);
  if (day.date < tradeDate) return TradedMinutesAt(150000);
  return quoteClock >= 0 ? TradedMinutesAt(uint32_t(quoteClock)) : 0;
}

RankFlowDay RankFlowDayOf(const SWav2CjData& day) {
  RankFlowDay d;
  d.date = day.m_dwDate;
  d.time = day.m_dwTime;
  for (int g = 0; g < 7; ++g) {
    const SFundFlowGroup& f = day.m_groups[g];
    d.bought += double(f.m_nAmount1);
    // The buying of all seven groups goes into the total before the small ones are skipped, so the
    // divisor covers more than the large orders.
    if (g >= kLargeClasses) continue;
    d.largeBought += double(f.m_nAmount1);
    d.largeSold += double(f.m_nAmount2);
    d.largeBuys += f.m_nCount1;
    d.largeSells += f.m_nCount2;
  }
  return d;
}

void FillRankValues(RankRecord& r, const SWav2CjData* days, int count, int minutesTraded) {
  std::vector<RankFlowDay> sums;
  // A null pointer gives an empty list, and the values then all become 0.
  for (int i = 0; days && i < count; ++i) sums.push_back(RankFlowDayOf(days[i]));
  FillRankValues(r, sums, minutesTraded);
}

void FillRankValues(RankRecord& r, const std::vector<RankFlowDay>& days, int minutesTraded) {
  r.day1 = r.day3 = r.day5 = r.day10 = r.speed = r.avgNet = 0;
  const int count = int(days.size());
  if (count == 0) return;
  // One pass from the latest day back: each window takes the sums as it
  // closes; a window longer than the days takes them all.
  float* windows[] = {&r.day1, &r.day3, &r.day5, &r.day10};
  constexpr int kLengths[] = {1, 3, 5, 10};
  double net = 0, bought = 0;
  int w = 0;
  for (int n = 1; n <= count && w < 4; ++n) {
    // With four days, n = 1 closes the first window and n = 3 the second; the five and ten day
    // windows are still open at the end and take the four-day sums. A net of 30 against 1000
    // bought gives 30 per mille.
    const RankFlowDay& day = days[count - n];
    bought += day.bought;
    net += day.largeBought - day.largeSold;
    for (; w < 4 && kLengths[w] == n; ++w) *windows[w] = float(Ratio(net, bought) * 1000);
  }
  for (; w < 4; ++w) *windows[w] = float(Ratio(net, bought) * 1000);
  const RankFlowDay& last = days[count - 1];
  // Large buys of 9,000,000 in 3 trades and sells of 2,000,000 in 1 give (3,000,000 - 2,000,000) *
  // 0.0001 = 100.
  r.avgNet = float((Ratio(last.largeBought, last.largeBuys) - Ratio(last.largeSold, last.largeSells)) * 0.0001);
  const int minutes = minutesTraded >= 0 ? minutesTraded : TradedMinutesAt(last.time);
  // The added minute keeps the divisor above zero at the open: a net of 2,410,000 after 240
  // minutes gives 2,410,000 / 241 * 0.0001 = 1.
  r.speed = float((last.largeBought - last.largeSold) / (minutes + 1) * 0.0001);
}
