/*
 * Converts between a date picker and yyyymmdd numbers, drives a progress bar and draws the tabs
 * and frame of a tool window. The free functions keep no state: each works on the control or
 * device context passed in, and those for controls do nothing while the control has no window. A
 * CPoolToolPaint must live as long as the drawing that relies on its font, pen and transparent
 * text mode.
 */
#include "pool_tool_parts.h"

#include <chrono>

#include "fund_flow_plugin.h"
#include "pool_list_base.h"
#include "resources.h"

uint32_t PickerDateOf(const CDateTimeCtrl& picker) {
  SYSTEMTIME t{};
  if (!picker.m_hWnd || picker.GetTime(&t) != GDT_VALID) return 0;
  return uint32_t(t.wYear) * 10000 + t.wMonth * 100u + t.wDay;
}

void SetPickerDateOf(CDateTimeCtrl& picker, uint32_t date) {
  if (!picker.m_hWnd || date == 0) return;
  SYSTEMTIME t{};
  t.wYear = WORD(date / 10000);
  // For 20240315 the remainder 315 gives month 3, and the last two digits give day 15.
  t.wMonth = WORD(date % 10000 / 100);
  t.wDay = WORD(date % 100);
  picker.SetTime(&t);
}

uint32_t AddDays(uint32_t date, int days) {
  using namespace std::chrono;
  const year_month_day ymd{year(int(date / 10000)), month(date % 10000 / 100), day(date % 100)};
  if (!ymd.ok()) return date;
  // Counting in sys_days carries over month and year ends: 20240228 plus 2 days gives 20240301.
  const year_month_day next{sys_days(ymd) + std::chrono::days(days)};
  return uint32_t(int(next.year()) * 10000 + unsigned(next.month()) * 100 + unsigned(next.day()));
}

void ShowToolProgress(CProgressCtrl& progress, int show, int upper) {
  if (!progress.m_hWnd) return;
  progress.SetRange32(0, upper);
  progress.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void SetToolProgress(CProgressCtrl& progress, int position) {
  if (!progress.m_hWnd) return;
  progress.SetPos(position);
  progress.Invalidate(FALSE);
}

void DrawToolTab(CDC& dc, const RECT& rect, int id, bool current) {
  char caption[64] = {};
  LoadString(FlowModule(), UINT(id), caption, sizeof caption);
  dc.Draw3dRect(&rect, PoolColour(kColourSeparator), PoolColour(kColourSeparator));
  dc.SetTextColor(PoolColour(current ? kColourHighlight : kColourTitle));
  RECT r = rect;
  dc.DrawText(caption, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

CPoolToolPaint::CPoolToolPaint(CWnd* wnd, bool headerLine) : dc(wnd) {
  wnd->GetClientRect(&client);
  dc.FillSolidRect(&client, PoolColour(kColourBackground));
  oldFont_ = dc.SelectObject(PoolListFont());
  pen_.CreatePen(PS_SOLID, 1, PoolColour(kColourSeparator));
  oldPen_ = dc.SelectObject(&pen_);
  dc.SetBkMode(TRANSPARENT);
  if (!headerLine) return;
  dc.MoveTo(client.left, client.top + 30);
  dc.LineTo(client.right, client.top + 30);
}

CPoolToolPaint::~CPoolToolPaint() {
  // Members are destroyed in reverse order, pen_ before dc, so the pen must be deselected here
  // first.
  dc.SelectObject(oldPen_);
  dc.SelectObject(oldFont_);
}
