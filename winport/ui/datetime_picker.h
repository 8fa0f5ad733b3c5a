// The date-time picker (class "SysDateTimePick32") in its time form
// (DTS_TIMEFORMAT: "HH:mm:ss") and its date forms (short "yyyy-MM-dd",
// long "yyyy年M月d日"): the fields are chosen by a click or Left/Right,
// changed by Up/Down, the arrows or typed digits, and each change is told
// to the parent as DTN_DATETIMECHANGE. The time travels as SYSTEMTIME.
#pragma once

#include "controls.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;  // 0 Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0;
inline constexpr DWORD DTS_UPDOWN = 0x1;
inline constexpr DWORD DTS_SHOWNONE = 0x2;
inline constexpr DWORD DTS_LONGDATEFORMAT = 0x4;
inline constexpr DWORD DTS_TIMEFORMAT = 0x9;

inline constexpr UINT DTM_FIRST = 0x1000;
inline constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
inline constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
inline constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;
inline constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;

inline constexpr LRESULT GDT_ERROR = -1;
inline constexpr WPARAM GDT_VALID = 0;
inline constexpr WPARAM GDT_NONE = 1;
inline constexpr WPARAM GDTR_MIN = 1;
inline constexpr WPARAM GDTR_MAX = 2;

inline constexpr UINT DTN_DATETIMECHANGE = 0u - 759u;

struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;  // GDT_VALID
  SYSTEMTIME st;
};

class WINPORT_UI_API CDateTimeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // GDT_VALID with the time, else GDT_NONE or GDT_ERROR.
  DWORD GetTime(SYSTEMTIME* time) const;
  BOOL SetTime(const SYSTEMTIME* time);
  // The allowed dates (GDTR_MIN and/or GDTR_MAX in flags, two times).
  BOOL SetRange(const SYSTEMTIME* minTime, const SYSTEMTIME* maxTime);
};
