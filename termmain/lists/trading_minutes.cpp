/*
 * Reduces hhmmss to whole minutes since midnight, then subtracts untraded time: 14:00 gives 840 -
 * 660 = 180.
 */
#include "trading_minutes.h"

int TradedMinutesAt(uint32_t hhmmss) {
  const int t = int(hhmmss / 10000) * 60 + int(hhmmss / 100 % 100);
  if (t < 9 * 60 + 31) return 0;
  if (t <= 11 * 60 + 30) return t - 570;
  if (t < 13 * 60) return 120;
  if (t < 15 * 60) return t - 660;
  return 239;
}
