// What the pool tools' windows share beyond the tool framework: the date
// picker as a yyyymmdd date, the progress bar of the worker, the texts of
// their tabs and the frame of their paint (background, font, separator
// pen and the line under the header).
#pragma once

#include <cstdint>

#include "dc.h"
#include "wnd.h"
#include "commctrl.h"
#include "controls.h"
#include "datetime_picker.h"

// The picker's date as yyyymmdd; 0 without a window or a valid date.
uint32_t PickerDateOf(const CDateTimeCtrl& picker);
// A date of 0 changes nothing.
void SetPickerDateOf(CDateTimeCtrl& picker, uint32_t date);
// The date days later (earlier when negative); an invalid date is kept.
uint32_t AddDays(uint32_t date, int days);

void ShowToolProgress(CProgressCtrl& progress, int show, int upper);
void SetToolProgress(CProgressCtrl& progress, int position);

// A tab: its frame and its caption from the plug-in's string table, in
// the highlight colour when it is the current tab.
void DrawToolTab(CDC& dc, const RECT& rect, int id, bool current);

// Paints the tool's background with the list font and the separator pen
// selected and, with headerLine, the line under the 30-pixel header drawn;
// font and pen are put back at the end of the paint.
class CPoolToolPaint {
 public:
  explicit CPoolToolPaint(CWnd* wnd, bool headerLine = true);
  ~CPoolToolPaint();
  CPoolToolPaint(const CPoolToolPaint&) = delete;
  CPoolToolPaint& operator=(const CPoolToolPaint&) = delete;

  CPaintDC dc;
  CRect client;

 private:
  CPen pen_;
  CFont* oldFont_ = nullptr;
  CPen* oldPen_ = nullptr;
};
