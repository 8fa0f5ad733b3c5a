#include "paid_data_set.h"

#include <algorithm>
#include <cstring>

namespace quill::quoteserver {

std::vector<PaidDataRecord> PaidDataRecords(const market::CMarket& market, const market::Security& s, int fromDate,
                                            int toDate) {
  std::vector<PaidDataRecord> out;
  if (s.kind != market::SecurityKind::kAShare && s.kind != market::SecurityKind::kBShare) return out;
  const std::vector<market::DailyBar> bars = market.Days(s, 0, toDate);
  uint32_t number = 0;
  for (size_t i = 0; i < bars.size();) {
    const int month = bars[i].date / 100;
    int64_t volume = 0;
    double closes = 0;
    size_t n = 0;
    for (; i < bars.size() && bars[i].date / 100 == month; ++i, ++n) {
      volume += bars[i].volume;
      closes += bars[i].close;
    }
    const int last = bars[i - 1].date;
    ++number;
    // The month under way is not a whole month yet.
    if (i == bars.size() && market.OpenDate() / 100 == month) break;
    if (last < fromDate) continue;
    PaidDataRecord r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.m_header.m_dwStockId = s.stkId;
    r.m_header.m_dwDate = uint32_t(last);
    r.m_header.m_wPriceWord = s.decimals >= 3 ? 5 : 4;
    r.m_header.m_dwTime = number;
    r.m_dwDate = uint32_t(last);
    r.m_nValue = int32_t(std::min<int64_t>(volume / 100, INT32_MAX));
    r.m_fValue = float(closes / double(n) / 1000.0);
    out.push_back(r);
  }
  return out;
}

}  // namespace quill::quoteserver
