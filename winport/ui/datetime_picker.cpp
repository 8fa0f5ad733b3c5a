// The date-time picker: three fields (hours, minutes, seconds or year,
// month, day) drawn as text with a pair of arrows at the right; the
// chosen field is highlighted while the control has the focus.
#include "datetime_picker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "clock.h"
#include "control_util.h"
#include "market_time.h"

namespace wp::ui {

namespace {

// State of one picker, kept in the window's data. Paint writes the field and arrow rectangles and
// Click reads them, so hits are judged by the last painted layout; before the first paint the
// rectangles are empty.
struct PickerData : ControlData {
  SYSTEMTIME time{};
  bool none = false;
  bool hasMin = false, hasMax = false;
  SYSTEMTIME min{}, max{};
  int field = 0;
  int typed = 0;  // digits typed into the field so far
  int typedValue = 0;
  int pressed = 0;  // +1 up arrow, -1 down arrow
  RECT fields[3]{};
  RECT arrows{};
};

// DTS_TIMEFORMAT has more than one bit and shares one with DTS_UPDOWN, so the whole mask is
// compared; a test for nonzero would take a date picker with arrows for a time picker.
bool TimeForm(WindowImpl& w) { return (w.Style() & DTS_TIMEFORMAT) == DTS_TIMEFORMAT; }
bool LongForm(WindowImpl& w) { return !TimeForm(w) && (w.Style() & DTS_LONGDATEFORMAT); }

void FillWeekday(SYSTEMTIME& t) {
  const int64_t days = quill::mkt::DaysFromCivil(t.wYear, t.wMonth, t.wDay);
  // Day 0 gives 11 % 7 = 4, Thursday with Sunday as 0. The remainder can be negative before 1970,
  // and adding 11 keeps the sum positive: day -1 gives 10 % 7 = 3, Wednesday.
  t.wDayOfWeek = WORD(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

SYSTEMTIME Now() {
  const quill::mkt::CivilTime c = wp::MarketNow();
  SYSTEMTIME t{};
  t.wYear = WORD(c.year);
  t.wMonth = WORD(c.month);
  t.wDay = WORD(c.day);
  t.wHour = WORD(c.hour);
  t.wMinute = WORD(c.minute);
  t.wSecond = WORD(c.second);
  FillWeekday(t);
  return t;
}

// Creates the state on first use, set to the current market time, so callers never meet a window
// without it. The cast relies on w.data holding nothing but PickerData for this class.
PickerData& PickerOf(WindowImpl& w) {
  if (!w.data) {
    auto d = std::make_unique<PickerData>();
    d->time = Now();
    w.data = std::move(d);
  }
  return static_cast<PickerData&>(*w.data);
}

bool Valid(const SYSTEMTIME& t) {
  // The month is checked before DaysInMonth is called, so that function only sees months from 1 to
  // 12.
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= quill::mkt::DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
         t.wMilliseconds < 1000;
}

// Orders dates as plain numbers, 29 February 2024 being 20240229. The time of day is left out, so
// range checks compare whole days.
long long DateKey(const SYSTEMTIME& t) { return t.wYear * 10000LL + t.wMonth * 100 + t.wDay; }

// The time as the field texts of the form.
void FieldTexts(WindowImpl& w, const SYSTEMTIME& t, char out[3][8], const char* seps[4]) {
  // Four separators surround three fields: seps[0] stands before the first and seps[3] after the
  // last. The long form drops the leading zero of month and day, so field widths vary with the
  // value.
  if (TimeForm(w)) {
    std::snprintf(out[0], 8, "%02d", t.wHour);
    std::snprintf(out[1], 8, "%02d", t.wMinute);
    std::snprintf(out[2], 8, "%02d", t.wSecond);
    seps[0] = "";
    seps[1] = seps[2] = ":";
    seps[3] = "";
    return;
  }
  std::snprintf(out[0], 8, "%04d", t.wYear);
  const bool lng = LongForm(w);
  std::snprintf(out[1], 8, lng ? "%d" : "%02d", t.wMonth);
  std::snprintf(out[2], 8, lng ? "%d" : "%02d", t.wDay);
  seps[0] = "";
  seps[1] = lng ? "年" : "-";
  seps[2] = lng ? "月" : "-";
  seps[3] = lng ? "日" : "";
}

void Notify(WindowImpl& w) {
  PickerData& d = PickerOf(w);
  NMDATETIMECHANGE nm{};
  nm.nmhdr.code = DTN_DATETIMECHANGE;
  // The flag tells the parent whether st counts; the time is sent along even when none is set.
  nm.dwFlags = d.none ? DWORD(GDT_NONE) : DWORD(GDT_VALID);
  nm.st = d.time;
  NotifyParent(w, nm.nmhdr);
}

// Field f of the time set to v: the arrows wrap round the field's range,
// typed values stop at its ends; days stay inside the month and dates
// inside the allowed range. Whether it changed.
int Fit(int v, int first, int last, bool clamp) {
  if (clamp) return std::clamp(v, first, last);
  const int n = last - first + 1;
  // The second addition of n handles steps below the range, where % yields a negative number. For
  // hours 0 to 23, 24 becomes 0 and -1 becomes 23; for months 1 to 12, 13 becomes 1 and 0 becomes
  // 12.
  return ((v - first) % n + n) % n + first;
}

bool SetField(WindowImpl& w, int f, int v, bool clamp) {
  PickerData& d = PickerOf(w);
  // Works on a copy, so a date outside the range leaves the stored time untouched.
  SYSTEMTIME t = d.time;
  if (TimeForm(w)) {
    (f == 0 ? t.wHour : f == 1 ? t.wMinute : t.wSecond) = WORD(Fit(v, 0, f == 0 ? 23 : 59, clamp));
  } else if (f == 0) {
    // Years stop at the ends in both modes; only the other fields wrap.
    t.wYear = WORD(std::clamp(v, 1601, 9999));
  } else if (f == 1) {
    t.wMonth = WORD(Fit(v, 1, 12, clamp));
  } else {
    t.wDay = WORD(Fit(v, 1, quill::mkt::DaysInMonth(t.wYear, t.wMonth), clamp));
  }
  // A new month or year can leave the day too large: from 31 January, one step up in the month
  // gives 28 or 29 February.
  t.wDay = WORD(std::min<int>(t.wDay, quill::mkt::DaysInMonth(t.wYear, t.wMonth)));
  // A date beyond a limit is refused, not moved to the limit, and the caller then neither repaints
  // nor notifies.
  if (d.hasMin && DateKey(t) < DateKey(d.min)) return false;
  if (d.hasMax && DateKey(t) > DateKey(d.max)) return false;
  FillWeekday(t);
  // The copy began as d.time, so members that were not set compare equal.
  const bool changed = std::memcmp(&t, &d.time, sizeof t) != 0;
  d.time = t;
  return changed;
}

int FieldValue(WindowImpl& w, int f) {
  const SYSTEMTIME& t = PickerOf(w).time;
  if (TimeForm(w)) return f == 0 ? t.wHour : f == 1 ? t.wMinute : t.wSecond;
  return f == 0 ? t.wYear : f == 1 ? t.wMonth : t.wDay;
}

// Repaints and notifies only when the value really changed. The notification is synchronous, so
// the parent may have destroyed the window by the time this returns.
void Change(WindowImpl& w, int f, int v, bool clamp = false) {
  if (!SetField(w, f, v, clamp)) return;
  Repaint(w);
  Notify(w);
}

void Paint(WindowImpl& w) {
  PickerData& d = PickerOf(w);
  ControlPaint paint(w);
  CDC& dc = paint.dc;
  CRect rc = ClientRect(w);
  const bool enabled = IsWindowEnabled(w.Handle());
  HBRUSH back = AskCtlColor(w, dc, WM_CTLCOLOREDIT);
  FillBackground(w, dc, back, rc);
  // Read after AskCtlColor, because the parent may have set the text colour on this context while
  // answering.
  const COLORREF text = enabled ? dc.GetTextColor() : GetSysColor(COLOR_GRAYTEXT);
  CRect frame(rc);
  dc.DrawEdge(&frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // The arrows take at most a third of the width, so a frame 30 wide leaves them 10. The inner max
  // covers a control too narrow for its border, where the width would be negative.
  const int arrowWidth = std::min(GetSystemMetrics(SM_CXVSCROLL), std::max(0, frame.Width() / 3));
  d.arrows = CRect(frame.right - arrowWidth, frame.top, frame.right, frame.bottom);
  char fields[3][8];
  const char* seps[4];
  FieldTexts(w, d.time, fields, seps);
  dc.SetBkMode(TRANSPARENT);
  int x = frame.left + 3;
  const bool focus = IsFocused(w);
  // Runs one step past the last field to draw the closing separator, then leaves before touching a
  // fourth field.
  for (int f = 0; f <= 3; ++f) {
    if (*seps[f]) {
      const CSize s = dc.GetTextExtent(seps[f], int(std::strlen(seps[f])));
      dc.SetTextColor(text);
      CRect r(x, frame.top, x + s.cx, frame.bottom);
      dc.DrawText(seps[f], -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
      x += s.cx;
    }
    if (f == 3) break;
    const CSize s = dc.GetTextExtent(fields[f], int(std::strlen(fields[f])));
    CRect r(x, frame.top + 1, x + s.cx, frame.bottom - 1);
    // Stored for Click, which finds the field under the mouse from it.
    d.fields[f] = r;
    if (focus && f == d.field && enabled) {
      dc.FillSolidRect(&r, GetSysColor(COLOR_HIGHLIGHT));
      dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      dc.SetTextColor(text);
    }
    dc.DrawText(fields[f], -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    x += s.cx;
  }
  const UINT off = enabled ? 0 : DFCS_INACTIVE;
  CRect up(d.arrows.left, d.arrows.top, d.arrows.right, d.arrows.top + (d.arrows.bottom - d.arrows.top) / 2);
  CRect down(d.arrows.left, up.bottom, d.arrows.right, d.arrows.bottom);
  dc.DrawFrameControl(&up, DFC_SCROLL, DFCS_SCROLLUP | off | (d.pressed == 1 ? DFCS_PUSHED : 0));
  dc.DrawFrameControl(&down, DFC_SCROLL, DFCS_SCROLLDOWN | off | (d.pressed == -1 ? DFCS_PUSHED : 0));
}

void Click(WindowImpl& w, CPoint at) {
  PickerData& d = PickerOf(w);
  HWND h = w.Handle();
  if (!IsFocused(w)) ::SetFocus(h);
  // Setting the focus runs other windows' handlers, which may destroy this one; d would then refer
  // to freed state.
  if (!::IsWindow(h)) return;
  // A click ends a half-typed number, so the next digit starts afresh.
  d.typed = 0;
  if (::PtInRect(&d.arrows, at)) {
    const int toward = at.y < (d.arrows.top + d.arrows.bottom) / 2 ? 1 : -1;
    d.pressed = toward;
    // Painted at once, so the arrow looks pressed before the notification below, which may take a
    // while.
    Repaint(w, true);
    // One press makes exactly one step; the loop below only waits for the release.
    Change(w, d.field, FieldValue(w, d.field) + toward);
    if (!::IsWindow(h)) return;
    ::SetCapture(h);
    CaptureLoop loop(h);
    MSG msg;
    // Waits for the button to come up while other messages are still dispatched, so timers and
    // painting go on. Mouse moves over the picker are dropped.
    while (loop.Next(msg)) {
      if (msg.hwnd == h && msg.message == WM_LBUTTONUP) break;
      if (msg.hwnd == h && msg.message == WM_MOUSEMOVE) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    if (!::IsWindow(h)) return;
    // A dispatched handler may have given the capture to another window, which must keep it.
    if (::GetCapture() == h) ::ReleaseCapture();
    d.pressed = 0;
    Repaint(w);
    return;
  }
  for (int f = 0; f < 3; ++f)
    if (at.x >= d.fields[f].left && at.x < d.fields[f].right + 4) {
      d.field = f;
      break;
    }
  Repaint(w);
}

void Key(WindowImpl& w, WPARAM vk) {
  PickerData& d = PickerOf(w);
  switch (vk) {
    // Adding 2 modulo 3 is a step to the left that stays positive: field 0 goes to 2, field 2 to
    // 1.
    case VK_LEFT: d.field = (d.field + 2) % 3; d.typed = 0; Repaint(w); break;
    case VK_RIGHT: d.field = (d.field + 1) % 3; d.typed = 0; Repaint(w); break;
    case VK_UP: d.typed = 0; Change(w, d.field, FieldValue(w, d.field) + 1); break;
    case VK_DOWN: d.typed = 0; Change(w, d.field, FieldValue(w, d.field) - 1); break;
    case VK_HOME: d.field = 0; d.typed = 0; Repaint(w); break;
    case VK_END: d.field = 2; d.typed = 0; Repaint(w); break;
    default: break;
  }
}

// Digits fill the field from the left: two for a time, a month or a day
// (shown as they come), four for a year; a full field moves to the next.
void Digit(WindowImpl& w, int digit) {
  PickerData& d = PickerOf(w);
  const int width = !TimeForm(w) && d.field == 0 ? 4 : 2;
  d.typedValue = d.typed ? d.typedValue * 10 + digit : digit;
  ++d.typed;
  // Two-digit fields change with every digit: 1 then 2 sets month 1, then 12, while 3 then 5 ends
  // at 12 by clamping. A leading 0 waits in a month or day, where it is no value, but counts at
  // once in a time.
  if (width == 2 && (TimeForm(w) || d.typedValue > 0)) Change(w, d.field, d.typedValue, true);
  if (d.typed >= width) {
    // A year is applied only at its fourth digit; 2, 20 and 202 on the way to 2024 would each be
    // clamped to 1601.
    if (width == 4) Change(w, 0, d.typedValue, true);
    d.typed = 0;
    if (d.field < 2) ++d.field;
    Repaint(w);
  }
}

LRESULT PickerProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  PickerData& d = PickerOf(w);
  switch (message) {
    case WM_PAINT: Paint(w); return 0;
    // Claims the erase as done, because Paint fills the whole client area itself; erasing first
    // would only add flicker.
    case WM_ERASEBKGND: return 1;
    // Without these flags a dialog would use the arrow keys to move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: Click(w, CPoint(lParam)); return 0;
    case WM_KEYDOWN: Key(w, wParam); return 0;
    case WM_CHAR:
      if (wParam >= '0' && wParam <= '9') Digit(w, int(wParam - '0'));
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // A number half typed when the focus changes is dropped; the repaint shows or removes the
      // highlight.
      d.typed = 0;
      Repaint(w);
      return 0;
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      // The caller's structure is left unwritten here, so it must check the result before reading
      // it.
      if (d.none) return LRESULT(GDT_NONE);
      *out = d.time;
      return LRESULT(GDT_VALID);
    }
    case DTM_SETSYSTEMTIME: {
      if (wParam == GDT_NONE) {
        if (!(w.Style() & DTS_SHOWNONE)) return 0;
        d.none = true;
        Repaint(w);
        return 1;
      }
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      // An invalid time is refused and the old one stays. An accepted one gets its weekday
      // recomputed, whatever the caller put there, and no notification is sent.
      if (wParam != GDT_VALID || !in || !Valid(*in)) return 0;
      d.none = false;
      d.time = *in;
      FillWeekday(d.time);
      d.typed = 0;
      Repaint(w);
      return 1;
    }
    case DTM_SETRANGE: {
      const auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
      // Each call replaces both limits: one whose flag is missing or whose date is invalid is
      // switched off. The current time is not moved into the new range.
      d.hasMin = (wParam & GDTR_MIN) && range && Valid(range[0]);
      d.hasMax = (wParam & GDTR_MAX) && range && Valid(range[1]);
      if (d.hasMin) d.min = range[0];
      if (d.hasMax) d.max = range[1];
      return 1;
    }
    case DTM_GETRANGE: {
      auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!range) return 0;
      if (d.hasMin) range[0] = d.min;
      if (d.hasMax) range[1] = d.max;
      return (d.hasMin ? GDTR_MIN : 0) | (d.hasMax ? GDTR_MAX : 0);
    }
    case WM_ENABLE:
    case WM_SETFONT: return RepaintingDefault(w, message, wParam, lParam);
    default: return ::DefWindowProc(w.Handle(), message, wParam, lParam);
  }
}

}  // namespace

void RegisterDateTimePickerClass() {
  // The name must match the one CDateTimeCtrl::Create passes, or no window of this class is
  // created.
  RegisterBuiltinClass("SysDateTimePick32", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, &PickerProc,
                       LoadCursor(nullptr, IDC_ARROW), -1);
}

}  // namespace wp::ui

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("SysDateTimePick32", "", style | WS_CHILD, rect, parent, id);
}
DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* time) const {
  return DWORD(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
}
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time) {
  // A null time asks for the empty state, which the picker accepts only with DTS_SHOWNONE;
  // otherwise the result is 0 and nothing changes.
  return BOOL(SendMessage(DTM_SETSYSTEMTIME, time ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(time)));
}
BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* minTime, const SYSTEMTIME* maxTime) {
  SYSTEMTIME range[2]{};
  if (minTime) range[0] = *minTime;
  if (maxTime) range[1] = *maxTime;
  // The flags tell which entries count, so the zeroed one is never read as a date. Two null
  // pointers give no flags and thereby remove both limits.
  return BOOL(SendMessage(DTM_SETRANGE, (minTime ? GDTR_MIN : 0) | (maxTime ? GDTR_MAX : 0),
                          reinterpret_cast<LPARAM>(range)));
}
