// A China Standard Time of the calendar, for the shell's tests.
#pragma once

#include "market_time.h"

inline quill::mkt::CivilTime Cst(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
  quill::mkt::CivilTime c;
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  c.second = s;
  return c;
}
