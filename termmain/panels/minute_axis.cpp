#include "minute_axis.h"

#include <algorithm>
#include <cstring>

#include "clock.h"
#include "market_time.h"
#include "stock.h"

int TradeMinuteIndex(int hour, int minute) {
  // Compared as unsigned numbers: a negative hour counts as late.
  const unsigned h = unsigned(hour);
  const unsigned m = h * 60u + unsigned(minute);
  if (h < 9) return 0;
  if (h >= 15) return 239;
  if (m <= 9 * 60 + 30) return 0;
  if (m <= 11 * 60 + 30) return int(m - 570);
  if (m < 13 * 60) return 120;
  return int(m - 660);
}

int XToMinuteIndex(const RECT* area, int x) {
  const double width = double(area->right - area->left);
  if (width <= 0) return -1;
  const double index = double(x - area->left) / (width * (1.0 / kTradeMinutes));
  if (index < 0 || index >= kTradeMinutes) return -1;
  return int(index);
}

float LinearInterpolate(float x1, float x2, float x, float y1, float y2, BOOL forward) {
  if (x1 == x2) return (y1 + y2) * 0.5f;
  const float t = (x - x1) * (y2 - y1) / (x2 - x1);
  return forward ? y1 + t : y2 - t;
}

OrderQueue::OrderQueue() : time(int32_t(wp::CurrentClock().UnixSeconds())), price(0), volumes{}, count(0) {}

namespace {
void CopyHalf(const top50bs_t& half, OrderQueue* out) {
  if (!out) return;
  out->time = half.m_time;
  out->price = half.m_fPrice;
  out->count = std::min<int>(half.m_nListed, 50);
  for (int i = 0; i < out->count; ++i) out->volumes[i] = half.m_dwVolumes[i] / 100;
}
}  // namespace

void CopyOrderQueues(const CTop50BS& queues, OrderQueue* first, OrderQueue* second) {
  CopyHalf(queues.GetBuy(), first);
  CopyHalf(queues.GetSell(), second);
}

void BuildVolumeRatio(const CStock& stock, std::vector<float>& ratio) {
  const double base = double(stock.GetStockInfo().m_fVolumeAverage) * (1.0 / kTradeMinutes);
  const CMinute& minutes = const_cast<CStock&>(stock).GetMinute();
  ratio.clear();
  // Without a reference volume there is no ratio to give.
  if (base <= 0 || minutes.GetSize() == 0) return;
  // The day's minute records come one a minute, and a record's volume is
  // averaged over the minutes counted up to it. Pushed quotes add records
  // within the minute being traded: a minute counts once however many
  // records it has, and the last of them gives its value.
  const auto minuteOf = [](const minute_t& m) { return uint32_t(m.m_time) / 60; };
  int counted = 0;
  for (int i = 0; i < minutes.GetSize(); ++i)
    if (i == 0 || minuteOf(minutes.ElementAt(i)) != minuteOf(minutes.ElementAt(i - 1))) ++counted;
  // As many places as minutes counted, by trading minute: a record whose
  // minute lies past them is left out, a minute without a record stays 0.
  ratio.assign(size_t(counted), 0.0f);
  int elapsed = 0;
  for (int i = 0; i < minutes.GetSize(); ++i) {
    const minute_t& m = minutes.ElementAt(i);
    if (i == 0 || minuteOf(m) != minuteOf(minutes.ElementAt(i - 1))) ++elapsed;
    const quill::mkt::CivilTime t = quill::mkt::CstFromTime(m.m_time);
    const int index = TradeMinuteIndex(t.hour, t.minute);
    if (index >= 0 && index < int(ratio.size()))
      ratio[size_t(index)] = float((double(m.m_fVolume) / elapsed) / base);
  }
}
