// The records of the fund ranking page: one per ranked stock with its
// day, speed and per-trade values, the store the page's lists share (the
// records, their index by code and the order of the price-change ranking),
// the scope filters of the page's tabs, the security types of market keys
// and the ordering of a list's rows by a column.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A change below this is unset.
inline constexpr float kRankUnsetChange = -1e38f;

struct RankRecord {
  std::string code;  // "SHHQ600000"
  std::string name;  // code page of the stock data; filled on first use when empty
  float change = kRankUnsetChange;  // percent, live
  float day1 = 0, day3 = 0, day5 = 0, day10 = 0;  // per mille
  float speed = 0;
  float avgNet = 0;  // 10,000 yuan
  std::string shownName;  // the name as shown (UTF-8), once made
  int stockIndex = -1;    // where the stock container held the stock last
};

// Column kinds of the ranking lists.
enum RankColumnKind {
  kRankCode = 0,
  kRankName = 1,
  kRankChange = 2,
  kRankDay1 = 3,
  kRankDay3 = 4,
  kRankDay5 = 5,
  kRankDay10 = 6,
  kRankSpeed = 7,
  kRankAvgNet = 8,
  kRankRowNumber = 9,
};

class RankRecordStore {
 public:
  // Adds the record, or replaces the one of its code; its index.
  int Put(const RankRecord& record);
  int IndexOf(const std::string& code) const;
  int GetSize() const { return int(records_.size()); }
  RankRecord& At(int i) { return records_[size_t(i)]; }
  const RankRecord& At(int i) const { return records_[size_t(i)]; }
  // The codes in the order of the price-change ranking, largest first.
  std::vector<std::string>& OrderedCodes() { return ordered_; }
  const std::vector<std::string>& OrderedCodes() const { return ordered_; }
  void Clear();

 private:
  std::vector<RankRecord> records_;
  std::unordered_map<std::string, int> index_;
  std::vector<std::string> ordered_;
};

class RankScopeFilter {
 public:
  virtual ~RankScopeFilter() = default;
  virtual bool Accept(const char* code) const = 0;
};

// Shanghai and Shenzhen A shares (types 301 and 501).
class RankAShareFilter : public RankScopeFilter {
 public:
  bool Accept(const char* code) const override;
};

// The codes of a set (a sector, a plate, the favourites).
class RankCodeSetFilter : public RankScopeFilter {
 public:
  bool Accept(const char* code) const override { return code && codes_.count(code) > 0; }
  void Clear() { codes_.clear(); }
  void Add(const std::string& code) { codes_.insert(code); }
  size_t GetSize() const { return codes_.size(); }

 private:
  std::unordered_set<std::string> codes_;
};

struct SWav2CjData;

// What the values take of a day's fund flow (kind 33): the buying of all
// classes, and the large orders' (classes 0 and 1) amounts and counts.
struct RankFlowDay {
  uint32_t date = 0, time = 0;
  double bought = 0;
  double largeBought = 0, largeSold = 0;
  double largeBuys = 0, largeSells = 0;
};
RankFlowDay RankFlowDayOf(const SWav2CjData& day);

// A stock's ranking values from its day fund flows, oldest first, the
// latest last. dayN is the large orders' net amount over the last N days
// per mille of the buying of all classes; avgNet the latest day's large
// buy amount per buy less the large sell amount per sell, in 10,000 yuan;
// speed the latest day's large net amount per minute traded (plus one), in
// 10,000 yuan, the minutes given or, at -1, those of the record's time. A
// zero divisor gives 0. Code, name and change are left as they are.
void FillRankValues(RankRecord& record, const std::vector<RankFlowDay>& days, int minutesTraded = -1);
void FillRankValues(RankRecord& record, const SWav2CjData* days, int count, int minutesTraded = -1);

// The minutes a day's fund-flow record was traded over: those of its time;
// for a record without one, a whole session before the trade date and on
// it those up to the stock's last quote (HHMMSS, -1 for none).
int FlowRecordMinutes(const RankFlowDay& day, uint32_t tradeDate, int quoteClock);

// The security type of a market key (a four-character market tag and a
// code), 0 for none.
int ClassifySecurityCode(const char* key);

// The name as the rows show it (UTF-8): the record's, or the stock
// container's when it has none; made once.
const std::string& RankShownName(RankRecord& record);

// The record's live change from the stock container (kept in the record;
// left unset for a stock the container does not know).
float RefreshRankChange(RankRecord& record);
// The value a column of the kind sorts by (the live change for kind 2, 0
// for the kinds without a value).
float RankValue(RankRecord& record, int kind);

// The record indexes of a list's rows in display order: by the ordered
// codes for the change (front to back descending, back to front
// ascending), else by the column's values, greatest first when descending;
// equal values keep the store's order. Only codes the filter accepts (the
// A-share rule without one).
std::vector<unsigned> SortRankRows(RankRecordStore& store, int kind, bool descending, const RankScopeFilter* filter);
