/*
 * Computes the numbers the intraday windows draw from, holding no state. ComputeMinuteScale turns
 * a day's cumulative minute records into a price range around the reference and a largest volume,
 * and the label functions put such values into text. The remaining functions convert between
 * trading minutes, clock time, pixels and the cursor message. Trading minutes run without the
 * lunch break, which only MinuteTimeText puts back.
 */
#include "minute_scale.h"

#include <cmath>
#include <cstdio>

#include "minute_axis.h"

namespace {

bool Usable(double price) { return std::isfinite(price); }

}  // namespace

// Only the lower bound is checked; the caller keeps i below the number of records.
double MinuteVolumeAt(const minute_t* minutes, int i) {
  if (!minutes || i < 0) return 0;
  return i > 0 ? double(minutes[i].m_fVolume) - double(minutes[i - 1].m_fVolume) : double(minutes[0].m_fVolume);
}

MinuteScale ComputeMinuteScale(const MinuteScaleInput& in) {
  MinuteScale s;
  s.reference = Usable(in.reference) ? in.reference : 0;
  const double ref = s.reference;
  double low = ref, high = ref;
  // The quote's high and low replace the walk over the minutes only when both are finite.
  if (in.fromReport && Usable(in.reportHigh) && Usable(in.reportLow)) {
    low = in.reportLow;
    high = in.reportHigh;
  } else {
    bool first = true;
    for (int i = 0; i < in.count; ++i) {
      double price = in.minutes[i].m_fNew;
      if (!Usable(price)) continue;
      if (price < 0.0001) price = ref;
      if (first && low < 0.0001) low = price;
      first = false;
      if (price < low) low = price;
      if (price > high) high = price;
    }
  }
  // volumeMax starts at 10, so it stays above zero on a day without trades.
  for (int i = 0; i < in.count; ++i) {
    const double v = MinuteVolumeAt(in.minutes, i);
    if (Usable(v) && v > s.volumeMax) s.volumeMax = v;
  }

  // The nearer side mirrors the farther one.
  if (high - ref >= ref - low) {
    s.top = high;
    s.bottom = 2 * ref - high;
  } else {
    s.bottom = low;
    s.top = 2 * ref - low;
  }
  bool snap = true;
  if (in.limitThousandths > 0) {
    // The limits are rounded to whole hundredths: 100 thousandths on 10.03 give 11.03 and 9.03. A
    // range that reaches either one is left unsnapped.
    const double up = std::trunc((1 + in.limitThousandths * 0.001) * ref * 100 + 0.5) / 100;
    const double down = std::trunc((1 - in.limitThousandths * 0.001) * ref * 100 + 0.5) / 100;
    if (up <= s.top || down >= s.bottom) snap = false;
  }
  if (snap) {
    // The smallest whole number of steps that exceeds the distance, counted
    // in thousandths: prices carry no more, and the floats they came in as
    // would otherwise tip a distance of exactly two ticks either way.
    const long long thousandths = std::llround((s.top - ref) * 1000);
    const long long step = in.simple ? 10 : 50;
    // The added step always leaves some room: a distance of 0.30 becomes 7 steps of 0.05, so 10.00
    // gets 9.65 to 10.35, and a distance of 0 still gets one step.
    const long long k = (thousandths > 0 ? thousandths : 0) / step + 1;
    const double half = double(k * step) / 1000;
    s.top = ref + half;
    s.bottom = ref - half;
  }
  if (ref < 0.0001) s.reference = (s.top + s.bottom) / 2;
  return s;
}

std::string PriceLabelText(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  // With two decimals -0.004 would print as -0.00. The decimals are clamped first because this
  // threshold depends on them.
  if (value < 0 && value > -0.51 * std::pow(10.0, -decimals)) value = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string PercentLabelText(double value, double reference) {
  const double percent = reference > 0.0001 ? std::fabs(value - reference) * 100 / reference : 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%%", percent);
  return text;
}

std::string MinuteTimeText(int minute) {
  // 570 is 09:30 in minutes after midnight; past minute 120 another 90 are added for lunch, so 150
  // gives 810, or 13:30.
  const int t = minute <= 120 ? minute + 570 : minute + 660;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", t / 60, t % 60);
  return text;
}

RECT MinuteTagRect(const RECT& strip, int minute, int digitWidth) {
  if (minute == -1) return RECT{0, 0, 0, 0};
  const int width = strip.right - strip.left;
  const int x = strip.left + int(double(width) / kTradeMinutes * minute + 0.5);
  const int w = int(MinuteTimeText(minute).size()) * digitWidth + 4;
  RECT r{x - w / 2, strip.top, x + w / 2, strip.bottom};
  // A tag over the edge is shifted, not cut: minute 0 with a text 34 wide would begin 17 pixels
  // outside and is moved to the strip's left edge.
  if (r.left < strip.left) {
    r.left = strip.left;
    r.right = strip.left + w;
  } else if (r.right > strip.right) {
    r.left = strip.right - w;
    r.right = strip.right;
  }
  return r;
}

LPARAM MinuteCursorParam(int relative, int value) {
  if (relative == 0) {
    if (value < -1) value = -1;
    if (value > kTradeMinutes - 1) value = kTradeMinutes - 1;
  }
  // The high word marks a step: one step back is 0x1FFFF, while the absolute -1 is 0xFFFF.
  return LPARAM((uint32_t(relative) << 16) | (uint32_t(value) & 0xFFFF));
}

int MinuteFromCursorParam(LPARAM lParam, int current, int lastMinute, int firstMinute) {
  // The cast to 16 signed bits restores negative values, so 0x1FFFF with current minute 100 gives
  // 99. Only the upper end is capped; a step back can end below -1, and callers treat negatives as
  // no minute.
  int m = int(int16_t(uint16_t(lParam & 0xFFFF)));
  if (uint32_t(lParam) > 0xFFFF) {
    if (current >= 0)
      m += current;
    else
      m = m < 0 ? lastMinute : m > 0 ? firstMinute : -1;
  }
  return m < kTradeMinutes - 1 ? m : kTradeMinutes - 1;
}

int MinuteAtX(const RECT& area, int x) {
  // The right edge is exclusive, so adjoining areas do not both claim a pixel.
  if (x < area.left || x >= area.right) return -1;
  const int m = XToMinuteIndex(&area, x);
  return m < 0 ? -1 : m > kTradeMinutes - 1 ? kTradeMinutes - 1 : m;
}
