// What the K-line information pop-up asks of its chart.
#pragma once

#include "win_types.h"

class CDC;
class CWnd;

// What the pop-up asks of its chart.
class IKlineInfoSource {
 public:
  virtual void DrawInfoBox(CDC* dc, RECT rect) = 0;
  // The chart's shown flag: whether the pop-up is wanted at all.
  virtual BOOL IsInfoFlagSet() const = 0;
  // The chart's colour of the index (15 background, 25 frame).
  virtual COLORREF InfoColour(int index) = 0;
  // The pop-up's object is going.
  virtual void InfoWndGone(CWnd* wnd) = 0;

 protected:
  ~IKlineInfoSource() = default;
};

