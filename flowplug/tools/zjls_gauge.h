// The speed gauge of the 资金流速计 chart: for the focused stock a half dial
// with the 5-minute forecast grade on its outer band and the 15-minute
// forecast change on its inner band, and two text lines under it. The
// chart feeds it five numbers; it repaints only when they change.
#pragma once

#include <memory>
#include <string>

#include "wnd.h"

class CFont;

struct ZJLSGaugeValues {
  int32_t grade5 = 0;      // signed grade
  int32_t range = 100;     // full scale: 100 with L2 quotes, else 50
  int32_t forecast15 = 0;  // tenths of a percent
  int32_t limit = 100;     // the price limit, 100 = 10 %
  int32_t state = 0;       // 1 the forecast reaches the limit-up price, 2 limit-down
};
static_assert(sizeof(ZJLSGaugeValues) == 20);

// Draws the dial into rect with the dial's font (黑体 14, bold).
class CZJLSGaugePainter {
 public:
  CZJLSGaugePainter(CDC* dc, const RECT& rect, const ZJLSGaugeValues& values, COLORREF background, CFont* font);

  // The dial's centre and radii, as a paint of the rectangle places them.
  struct Geometry {
    int cx, cy, outer, inner;
  };
  static Geometry GeometryOf(const RECT& rect);
  // The angles of the two needles in radians from the zero line, upward.
  static double GradeAngle(const ZJLSGaugeValues& v);
  static double ForecastAngle(const ZJLSGaugeValues& v);
  // The text of the box beside the grade needle: 卖 or 买 and the tenth
  // rounded up, as a numeral; empty for grade 0.
  static std::string GradeBoxText(int grade);
};

class CZJLSGaugeWnd final : public CWnd {
 public:
  explicit CZJLSGaugeWnd(CWnd* owner);
  ~CZJLSGaugeWnd() override;

  // Stores the values and repaints, unless they are the stored ones.
  void SetValues(int grade5, int range, int forecast15, int limit, int state);
  const ZJLSGaugeValues& Values() const { return values_; }

 protected:
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;

 private:
  CFont* DialFont();

  CWnd* owner_;
  ZJLSGaugeValues values_;
  std::unique_ptr<CFont> dialFont_;
};
