// The minutes traded in a day of 9:30-11:30 and 13:00-15:00 by a time of
// day (hhmmss): 0 before 9:31, 120 over the lunch break, 239 from 15:00.
#pragma once

#include <cstdint>

int TradedMinutesAt(uint32_t hhmmss);
