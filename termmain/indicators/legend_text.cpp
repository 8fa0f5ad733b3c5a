/*
 * Writes texts along a moving x position, formats them into a fixed buffer and draws collected
 * points as one polyline. LegendWriter changes the font, colour and background mode of the device
 * context and puts them back when destroyed, so the context must outlive it.
 */
#include "legend_text.h"

#include <cstdarg>
#include <cstdio>

#include "app_fonts.h"

LegendWriter::LegendWriter(CDC* dc, const RECT& title)
    : dc_(dc), title_(title), oldFont_(SelectSimSunFont(dc, 12)), oldColour_(dc->GetTextColor()),
      oldMode_(dc->SetBkMode(TRANSPARENT)), x_(title.left) {}

LegendWriter::~LegendWriter() {
  dc_->SetBkMode(oldMode_);
  dc_->SetTextColor(oldColour_);
  if (oldFont_) dc_->SelectObject(oldFont_);
}

void LegendWriter::Text(int gap, const char* text, COLORREF colour) {
  x_ += gap;
  dc_->SetTextColor(colour);
  RECT r{x_, title_.top, title_.right, title_.bottom};
  dc_->DrawText(text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  // The width is measured with the font still selected, so the next text starts where this one
  // ends.
  x_ += dc_->GetTextExtent(text, -1).cx;
}

LegendFormat::LegendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
}

LinePath::~LinePath() { Finish(); }

void LinePath::Finish() {
  if (points_.size() >= 2) dc_->Polyline(points_.data(), int(points_.size()));
  // Emptying the list keeps the destructor from drawing the same line twice after an explicit
  // Finish.
  points_.clear();
}
