// Calendar arithmetic in China Standard Time (UTC+8, no daylight saving),
// the time of the Shanghai and Shenzhen markets whatever the machine's zone.
// Pure functions; the clock itself is read through winport.
#pragma once

#include <cstdint>

namespace quill::mkt {

constexpr int64_t kCstOffsetSeconds = 8 * 3600;

struct CivilTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int weekday = 4;  // 0 Sunday .. 6 Saturday
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

CivilTime CstFromTime(int64_t t);
int64_t TimeFromCst(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
int64_t TimeFromCst(const CivilTime& c);

// YYYYMMDD and HHMMSS integers of a calendar time, and back.
int CstDate(int64_t t);
int CstHms(int64_t t);
int64_t TimeFromCstDateHms(int yyyymmdd, int hhmmss);

// The calendar time of a market date and clock time, as the record packets
// carry it: the date is clamped to 19700102..20371230 and the time to at most
// 235959 (so the result fits 32 bits); a month or day outside its range
// carries over into the next, as the C library's mktime does.
int32_t MakeTimeClamped(uint32_t yyyymmdd, uint32_t hhmmss);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int yyyymmdd);

}  // namespace quill::mkt
