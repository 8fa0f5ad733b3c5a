// The one-line legends of the indicators' title bars (宋体 12, transparent,
// centred in the title's height, each text a gap after the one before)
// and the lines of their curves.
#pragma once

#include "dc.h"

class LegendWriter {
 public:
  LegendWriter(CDC* dc, const RECT& title);
  ~LegendWriter();
  LegendWriter(const LegendWriter&) = delete;
  LegendWriter& operator=(const LegendWriter&) = delete;

  // Draws text gap pixels after the end of the last one (the first at the
  // title's left + gap).
  void Text(int gap, const char* text, COLORREF colour);
  int End() const { return x_; }

 private:
  CDC* dc_;
  RECT title_;
  CFont* oldFont_;
  COLORREF oldColour_;
  int oldMode_;
  int x_;
};

// A line through points given in order: the first moves there, the others
// draw to it.
struct LinePath {
  CDC* dc;
  bool started = false;
  void To(int x, int y) {
    if (started) {
      dc->LineTo(x, y);
    } else {
      dc->MoveTo(x, y);
      started = true;
    }
  }
};

// "%.2f" and the like into a small buffer.
struct LegendFormat {
  char text[96];
  explicit LegendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  operator const char*() const { return text; }
};
