// The market-wide series of the loopback server: the "Z_SA" market lists
// one stock a series, "Z_SADAPAN2" for the Shanghai composite index
// (SHHQ000001) and "Z_SAGRPS" for the Shenzhen component index
// (SZHQ399001), numbered after every security of the seed. Their daily
// Simu_Kline records (dynamic id 34, kind 65) carry the index's open, high,
// low and close in yuan, its volume in lots, and at byte 34 the day's
// turnover in percent of the exchange's tradable A shares (the index's
// volume over the volume base the synthetic market gives its exchange).
#pragma once

#include <string>
#include <vector>

#include "market.h"
#include "packet_records.h"

namespace quill::quoteserver {

inline constexpr uint32_t kMarketWide = market::MarketCode("Z_SA");
inline constexpr uint8_t kSimuKlineSet = 34;

struct MarketSeries {
  uint32_t stkId = 0;
  std::string code;  // after the market code
  std::string name;  // UTF-8
  const market::Security* index = nullptr;
};

// The series whose index is listed.
std::vector<MarketSeries> MarketSeriesOf(const market::CMarket& market);

// The days of [fromDate, toDate] from the index's listing to the day
// before the open date, oldest first.
std::vector<SimuKlineRecord> MarketSeriesRecords(const market::CMarket& market, const MarketSeries& series,
                                                 int fromDate, int toDate);

}  // namespace quill::quoteserver
