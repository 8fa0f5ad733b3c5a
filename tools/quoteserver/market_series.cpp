/*
 * Presents two exchange indices as securities of their own and turns their daily bars into
 * records. MarketSeriesOf assigns the ids and finds the indices; MarketSeriesRecords takes one of
 * its entries and reads the bars through the index pointer, which belongs to the market, so the
 * entry must not outlive it.
 */
#include "market_series.h"

#include <cstring>

namespace quill::quoteserver {

std::vector<MarketSeries> MarketSeriesOf(const market::CMarket& market) {
  struct Row {
    uint32_t exchange;
    const char* index;
    const char* code;
    const char* name;
  };
  static const Row kRows[] = {{market::kShanghai, "000001", "DAPAN2", "上证大盘"},
                              {market::kShenzhen, "399001", "GRPS", "深证大盘"}};
  std::vector<MarketSeries> out;
  uint32_t id = market.LastStkId();
  for (const Row& r : kRows) {
    // Counted before the lookup, so a missing first index does not shift the second one's id.
    ++id;
    const market::Security* index = market.ByCode(r.exchange, r.index);
    if (index) out.push_back({id, r.code, r.name, index});
  }
  return out;
}

std::vector<SimuKlineRecord> MarketSeriesRecords(const market::CMarket& market, const MarketSeries& series,
                                                 int fromDate, int toDate) {
  std::vector<SimuKlineRecord> out;
  // The tradable shares are the divisor for turnover below.
  if (!series.index || series.index->tradableShares <= 0) return out;
  const double base = double(series.index->tradableShares);
  for (const market::DailyBar& b : market.Days(*series.index, fromDate, toDate)) {
    SimuKlineRecord r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.m_header.m_dwStockId = series.stkId;
    r.m_header.m_dwDate = uint32_t(b.date);
    r.m_header.m_wPriceWord = 4;
    r.m_fValues[0] = float(b.open / 1000.0);
    r.m_fValues[1] = float(b.high / 1000.0);
    r.m_fValues[2] = float(b.low / 1000.0);
    r.m_fValues[3] = float(b.close / 1000.0);
    r.m_fValues[4] = float(double(b.volume) / 100.0);
    // A volume of 2000000 on a base of 100000000 gives 2.0 percent.
    r.m_fValues[5] = float(double(b.volume) / base * 100.0);
    out.push_back(r);
  }
  return out;
}

}  // namespace quill::quoteserver
