// The row records of the plug-in's stock-pool lists and the live quote
// entries of the decision tools, as the tools fill them and the lists read
// them. They live only in memory: field order is kept, the stock (and the
// industry stock of a signal) is a pointer, every other field a 32-bit
// word or a fixed byte field. Rows are copied whole and start all zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>

struct IStockObject;

// A decision tool's hash map from the stock object to its live values.
template <class Value>
using StockMap = std::unordered_map<IStockObject*, Value>;

// One row of the fund-flow stock list: a stock's price and its fund-flow
// figures over one, three and five days. The four behaviour types, in
// order: 0 供求资金, 1 拉升&打压, 2 跟风&杀跌, 3 抄底&抛压.
struct FundFlowRow {
  IStockObject* stock = nullptr;
  float price = 0;
  float changePercent = 0;
  float turnover = 0;
  uint32_t shareBase = 0;  // the tool's; the list never reads it
  float fund1[4] = {};     // one-day values of the four types
  float mainFund1 = 0;     // 主力资金
  float mainPercent1 = 0;  // 主力增减仓, FLT_MAX when none
  float fund3[4] = {};
  float mainFund3 = 0;
  float mainPercent3 = 0;
  float fund5[4] = {};
  float mainFund5 = 0;
  float mainPercent5 = 0;
  int32_t turnRedDays[4] = {};  // 翻红 day counts of the four types
  int32_t mainTurnRedDays = 0;  // 主力资金翻红 day count
};

// The live quote entry of 板块轮值表 and 资金流向.
struct FundFlowQuote {
  float price = 0;
  float changePercent = 0;
  float unused2 = 0;
  float turnover = 0;      // server field 129
  float mainFund = 0;      // 185, or an intraday fund-flow record
  float supplyDemand = 0;  // 169, or a fund-behaviour push
  float lift = 0;          // 拉升&打压: 166, or a fund-behaviour push
  float follow = 0;        // 跟风&杀跌: 167
  float bottom = 0;        // 抄底&抛压: 168
  float unused9 = 0;
  float unused10 = 0;
};

// The day's pushed values over a row: price, change, turnover, 主力资金 and
// the four behaviour values of the day.
inline void LayQuoteOver(FundFlowRow& r, const FundFlowQuote& q) {
  r.price = q.price;
  r.changePercent = q.changePercent;
  r.turnover = q.turnover;
  r.mainFund1 = q.mainFund;
  r.fund1[0] = q.supplyDemand;
  r.fund1[1] = q.lift;
  r.fund1[2] = q.follow;
  r.fund1[3] = q.bottom;
}

// One row of the 行业龙头 computation, of its live table and of its lists:
// a board index or a stock.
struct LeaderRecord {
  IStockObject* stock = nullptr;
  float leaderVsIndustry = 0;  // 龙头指数（个股-行业）
  float leaderVsMarket = 0;    // 龙头指数（个股-大盘）; a board's own figure
  float dragonIndex = 0;       // 化龙指数
  float valuationPrice = 0;    // the base of 估值空间
  float price = 0;
  float changePercent = 0;
  float volume = 0;
  float mainFundNet = 0;  // 资金流向
  float turnover = 0;
  float amplitude = 0;
  float costDeviation = 0;
  int32_t group = 0;          // 41 龙头指数TOP5, 42 化龙指数TOP5, else 0
  uint32_t positionFlags = 0; // bit 1 波段, 2 中线, 3 价值
  float fundBehaviour = 0;    // 供求资金
  float fundFlowAmount = 0;   // 主力资金（成交资金）
  uint8_t fundBehaviourRecord[52] = {};
  uint8_t fundFlowRecord[292] = {};
};

// One row of the 化龙池 lists.
struct FVStockRow {
  IStockObject* stock = nullptr;
  float open = 0;
  float price = 0;
  float change = 0;  // price - previous close
  float changePercent = 0;
  float amplitude = 0;
  float turnover = 0;  // percent
  float high = 0;
  float low = 0;
  float previousClose = 0;
  float circulatingShares = 0;
  float fundBehaviour = 0;
  float fundFlowAmount = 0;
};
using BoardQuoteRow = FVStockRow;

// One row of the 资金流速计 pool list.
struct PoolRow {
  static constexpr int32_t kWaveFlag = 2;    // 波段
  static constexpr int32_t kMiddleFlag = 4;  // 中线
  static constexpr int32_t kValueFlag = 8;   // 价值
  char code[12] = {};
  IStockObject* stock = nullptr;
  float previousClose = 0;
  float price = 0;  // below 0.01: no price
  float changePercent = 0;
  int32_t forecast15 = 0;  // the predicted 15-minute change, in tenths of a percent
  int32_t grade5 = 0;      // the predicted 5-minute order-book level, times ten
  float probability15 = 0;
  char industry[20] = {};
  float leaderIndex = 0;
  int32_t l2 = 0;
  int32_t signalFlagsA = 0;
  int32_t signalFlagsB = 0;  // the pools that hold the stock
  int32_t reserved[6] = {};
  float supplyDemand = 0;
  float mainFunds = 0;
  uint8_t fundBehaviourRecord[52] = {};
  uint8_t fundFlowRecord[292] = {};
};

// One row of the 信息决策 result list.
struct InfoResultRecord {
  static constexpr uint8_t kBlockTrade = 1;      // 大宗交易
  static constexpr uint8_t kBonus = 2;           // 分红转增
  static constexpr uint8_t kLargeReduction = 4;  // 高额减持
  static constexpr uint8_t kProfitForecast = 8;  // 业绩预增
  IStockObject* stock = nullptr;
  uint32_t reserved1[3] = {};
  float price = 0;
  float changePercent = 0;
  float volume = 0;
  uint32_t reserved2 = 0;
  float mainFunds = 0;
  float supplyDemand = 0;
  uint32_t reserved3[5] = {};
  int32_t infoKind = 0;  // only its lowest byte counts
  int32_t infoDate = 0;  // yyyymmdd
};

// One row of the 操盘精灵监控 signal lists.
struct InfoSignalRecord {
  static constexpr int32_t kTurnRed = 2;
  static constexpr int32_t kTurnGreen = 3;
  IStockObject* stock = nullptr;
  IStockObject* industry = nullptr;  // a board index: itself
  int32_t kind = 0;                  // set by the list
  float price = 0;
  float changePercent = 0;
  float industryTarget = 0;   // the board's valuation price
  float industryCurrent = 0;  // the board's close or live price
  char industryName[64] = {};
  int32_t group = 0;  // 1 stock, 2 favourite, 4 index
  float supplyDemand = 0;
  float mainFunds = 0;
  uint32_t signalFlags = 0;   // pool p: 翻红 bit 4 << 2(p-1), 翻绿 bit 8 << 2(p-1)
  uint32_t holdingFlags = 0;  // pool p: bit 2 << (p-1)
  uint32_t turnRedDate[3] = {};
  float turnRedPrice[3] = {};  // the cost of each pool's holding
};

// One row of the 技术决策 and 资金决策 result list. Fields 1 to 16 are
// 32-bit words, numbered as the tools name them: floats, but field 4 holds
// two byte flags.
struct DecisionResultRecord {
  static constexpr uint32_t kLiftFlag = 0x1;      // 拉升, lowest byte
  static constexpr uint32_t kFollowFlag = 0x100;  // 跟风, second byte
  enum Field : int {
    kToolValue1 = 1,
    kToolValue2 = 2,
    kToolValue3 = 3,
    kFlags = 4,
    kPrice = 5,
    kChangePercent = 6,
    kVolume = 7,
    kMainFunds = 9,
    kSupplyDemand = 10,
  };
  IStockObject* stock = nullptr;
  uint32_t words[16] = {};
  float Float(int field) const {
    float v;
    std::memcpy(&v, &words[field - 1], sizeof v);
    return v;
  }
  void SetFloat(int field, float value) { std::memcpy(&words[field - 1], &value, sizeof value); }
  uint32_t Flags() const { return words[3]; }
};

// The live quote entry of 技术决策 and 资金决策 (and the quote map of
// 信息决策): an entry starts all zero and each update changes only its
// fields.
struct DecisionQuote {
  float price = 0;          // 123, or a report
  float changePercent = 0;  // 127, or computed from a report
  float volume = 0;         // 124, or a report
  float spare = 0;
  float mainFunds = 0;     // 185
  float supplyDemand = 0;  // lift + follow + bottom
  float lift = 0;          // weighted 拉升 - 打压
  float follow = 0;        // weighted 跟风 - 杀跌
  float bottom = 0;        // weighted 抄底 - 抛压
  int32_t decision = 0;    // 技术决策: server field 230
  float smoothedChange = 0;  // 资金决策: server field 170 x 0.001
};

// Lists sort and copy their rows as plain bytes.
static_assert(std::is_trivially_copyable_v<FundFlowRow> && offsetof(FundFlowRow, mainTurnRedDays) == 4 * 26 + sizeof(void*));
static_assert(sizeof(FundFlowQuote) == 11 * 4 && sizeof(DecisionQuote) == 11 * 4);
static_assert(std::is_trivially_copyable_v<LeaderRecord> && offsetof(LeaderRecord, fundFlowRecord) == 4 * 15 + sizeof(void*) + 52);
static_assert(std::is_trivially_copyable_v<FVStockRow> && offsetof(FVStockRow, fundFlowAmount) == 4 * 11 + sizeof(void*));
static_assert(std::is_trivially_copyable_v<PoolRow> && offsetof(PoolRow, stock) == 16 &&
              offsetof(PoolRow, fundFlowRecord) == 16 + sizeof(void*) + 4 * 23 + 52);
static_assert(std::is_trivially_copyable_v<InfoResultRecord> && offsetof(InfoResultRecord, infoDate) == 4 * 15 + sizeof(void*));
static_assert(std::is_trivially_copyable_v<InfoSignalRecord> &&
              offsetof(InfoSignalRecord, turnRedPrice) == 2 * sizeof(void*) + 4 * 5 + 64 + 4 * 8);
static_assert(std::is_trivially_copyable_v<DecisionResultRecord>);
