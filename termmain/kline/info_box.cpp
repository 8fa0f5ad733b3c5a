/*
 * Reduces the marked K-line bars, or the cursor's bar when the marks can't be used, to one set of
 * prices, sums and ratios, and shortens large quantities to text. Both branches fill the same raw
 * fields, and the ratios below them are worked out from those alike.
 */
#include "info_box.h"

#include <algorithm>
#include <cstdio>

BOOL ComputeInfoBox(const CKData& kdata, const CSPDWordArray& marked, int cursor, double previousClose,
                    InfoBoxValues* out) {
  if (!out) return FALSE;
  *out = InfoBoxValues{};
  const int count = kdata.GetSize();
  InfoBoxValues& v = *out;
  // Only the first and last marks are tested; with 50 bars, a 50 in either place sends the whole
  // call to the cursor's bar.
  if (!marked.IsEmpty() && int(marked[0]) < count && int(marked[marked.GetSize() - 1]) < count) {
    int lowest = int(marked[0]), highest = int(marked[0]);
    // The low starts from a real bar because a start of 0 would win every minimum.
    v.low = kdata.ElementAt(lowest).m_fLow;
    v.high = 0;
    for (DWORD m : marked) {
      const int i = int(m);
      if (i >= count) break;
      const kdata_t& b = kdata.ElementAt(i);
      lowest = std::min(lowest, i);
      highest = std::max(highest, i);
      v.high = std::max(v.high, double(b.m_fHigh));
      v.low = std::min(v.low, double(b.m_fLow));
      v.volume += b.m_fVolume;
      v.amount += b.m_fAmount;
    }
    // The span's ends come from bar order, not mark order: marks 7, 5, 6 give bar 5's date and
    // open, bar 7's close and bar 4's close as reference.
    v.date = kdata.GetDate(lowest);
    v.open = kdata.ElementAt(lowest).m_fOpen;
    v.close = kdata.ElementAt(highest).m_fClose;
    v.reference = lowest > 0 ? kdata.ElementAt(lowest - 1).m_fClose : kdata.ElementAt(0).m_fOpen;
  } else {
    if (cursor < 0 || cursor >= count) return FALSE;
    const kdata_t& b = kdata.ElementAt(cursor);
    v.date = b.m_date;
    v.open = b.m_fOpen;
    v.high = b.m_fHigh;
    v.low = b.m_fLow;
    v.close = b.m_fClose;
    v.volume = b.m_fVolume;
    v.amount = b.m_fAmount;
    v.reference = cursor > 0 ? kdata.ElementAt(cursor - 1).m_fClose : b.m_fOpen;
  }
  v.average = v.volume >= 1 ? v.amount / v.volume : 0;
  const CDrTqData* dr = kdata.GetDRData();
  v.shares = dr ? dr->GetShareCurrency(CKData::DayOfDate(v.date, kdata.GetKType())) : 0;
  v.turnover = v.shares > 0 ? v.volume * 100 / v.shares : 0;
  const double base = count == 1 ? previousClose : v.reference;
  // A reference of 0 (no close before) gives no change rather than a
  // division by zero.
  v.change = base != 0 ? (v.close - base) / base * 100 : 0;
  return TRUE;
}

std::string FormatInfoQuantity(double value, const char* smallUnit) {
  char text[64];
  if (value >= 100000000)
    std::snprintf(text, sizeof text, "%.2f亿", value * 1e-8);
  else if (value >= 10000)
    std::snprintf(text, sizeof text, "%.2f万", value * 1e-4);
  else
    std::snprintf(text, sizeof text, "%.2f%s", value, smallUnit ? smallUnit : "");
  return text;
}
