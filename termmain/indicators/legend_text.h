// The one-line legends of the indicators' title bars (宋体 12, transparent,
// centred in the title's height, each text a gap after the one before)
// and the lines of their curves.
#pragma once

#include <vector>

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

// A line through points given in order, drawn in one call by Finish (a
// chart's thousand segments cost the painter one set-up, not one each).
class LinePath {
 public:
  explicit LinePath(CDC* dc) : dc_(dc) {}
  ~LinePath();
  LinePath(const LinePath&) = delete;
  LinePath& operator=(const LinePath&) = delete;
  void To(int x, int y) { points_.push_back(POINT{x, y}); }
  // Draws what was given with the pen selected now.
  void Finish();

 private:
  CDC* dc_;
  std::vector<POINT> points_;
};

// "%.2f" and the like into a small buffer.
struct LegendFormat {
  char text[96];
  explicit LegendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  operator const char*() const { return text; }
};
