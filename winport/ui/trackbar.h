// The slider (class "msctls_trackbar32"), horizontal: a range of integer
// positions, a thumb the user drags or moves by a click on the channel
// (a page) and by the arrow, page, Home and End keys (a line, a page, the
// ends). Each move is told to the parent as WM_HSCROLL (TB_ codes, the
// slider as lParam); the end of a mouse capture (a drag or a click) as
// WM_NOTIFY NM_RELEASEDCAPTURE.
#pragma once

#include "controls.h"

inline constexpr DWORD TBS_HORZ = 0x0;
inline constexpr DWORD TBS_AUTOTICKS = 0x1;
inline constexpr DWORD TBS_BOTTOM = 0x0;
inline constexpr DWORD TBS_TOP = 0x4;
inline constexpr DWORD TBS_BOTH = 0x8;
inline constexpr DWORD TBS_NOTICKS = 0x10;

inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
inline constexpr UINT TBM_GETLINESIZE = WM_USER + 24;

inline constexpr UINT TB_LINEUP = 0;
inline constexpr UINT TB_LINEDOWN = 1;
inline constexpr UINT TB_PAGEUP = 2;
inline constexpr UINT TB_PAGEDOWN = 3;
inline constexpr UINT TB_THUMBPOSITION = 4;
inline constexpr UINT TB_THUMBTRACK = 5;
inline constexpr UINT TB_TOP = 6;
inline constexpr UINT TB_BOTTOM = 7;
inline constexpr UINT TB_ENDTRACK = 8;

inline constexpr UINT NM_RELEASEDCAPTURE = 0u - 16u;

class WINPORT_UI_API CSliderCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetPos() const;
  void SetPos(int pos);
  void SetRange(int lower, int upper, BOOL redraw = FALSE);
  void GetRange(int& lower, int& upper) const;
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetTicFreq(int frequency);
  int SetPageSize(int size);
  int SetLineSize(int size);
};
