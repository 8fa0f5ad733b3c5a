/*
 * Paints a half dial with two needles and two text lines from five integers held by a window.
 * SetValues stores a changed set and invalidates; OnPaint later draws into a back buffer, writing
 * the lines and then building a temporary CZJLSGaugePainter whose constructor does all the dial's
 * drawing. The painter keeps no state: its static helpers turn the values into radii, angles and
 * text without a device context.
 */
#include "zjls_gauge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "back_buffer_dc.h"
#include "gauge_draw.h"
#include "gdi.h"
#include "pool_list_base.h"
#include "profile.h"
#include "string_printf.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr COLORREF kTableA[20] = {0x0D8302, 0x0F8012, 0x428004, 0x7F7908, 0x8F7D02, 0x8C6E00, 0x8D4002,
                                  0x8B3604, 0x951601, 0x8C0000, 0x0E8380, 0x0E8080, 0x11827F, 0x1C7485,
                                  0x116882, 0x045E7C, 0x0F487F, 0x0F307F, 0x0B1880, 0x0F017F};
constexpr COLORREF kTableB[10] = {0x102800, 0x214C01, 0x0F7F13, 0x685004, 0x6B0002,
                                  0x17504D, 0x135880, 0x0F2D7C, 0x140082, 0x220352};
constexpr COLORREF kRim = 0xBDB0B8;
constexpr COLORREF kSlicePen = 0x200001;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr const char* kNumerals[10] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }
COLORREF SignColour(int value) { return value > 0 ? Colour(17) : value < 0 ? Colour(18) : Colour(25); }

// Adds two pixels to each measured side; when measuring fails, the caller's size is returned
// unchanged, so the box still has an extent.
SIZE BoxSize(CDC* dc, CFont* font, const std::string& text, SIZE unmeasured) {
  SIZE s{};
  if (!MeasureText(dc, font, text.c_str(), int(text.size()), &s)) return unmeasured;
  return {s.cx + 2, s.cy + 2};
}

}  // namespace

// ---- the dial ----

CZJLSGaugePainter::Geometry CZJLSGaugePainter::GeometryOf(const RECT& r) {
  Geometry g{};
  g.cx = r.left + 16;
  g.cy = (r.top + r.bottom) / 2;
  // The dial opens to the right of its centre, so half the height and the width right of cx both
  // bound the radius. A 216 by 300 rectangle at the origin gives cx 16, cy 150, outer 150 and
  // inner 92.
  g.outer = std::min(int((r.bottom - r.top) / 2), int(r.right - g.cx));
  g.inner = int(g.outer * 0.618);
  return g;
}

// Linear scale: the full range is a quarter turn, so grade 25 with range 50 gives pi/4. A range of
// zero or less falls back to 100, which also keeps the division valid.
double CZJLSGaugePainter::GradeAngle(const ZJLSGaugeValues& v) {
  const int range = v.range > 0 ? v.range : 100;
  const int g = std::clamp(v.grade5, -range, range);
  return g * (kPi / 2) / range;
}

// Logarithmic scale that spreads out small changes and reaches log10(10) = 1, a quarter turn, at
// the limit. With limit 100, a forecast of 10 gives log10(1.9), about 0.28 of that turn, and 50
// gives about 0.74. State 1 or 2 forces the end stop only when the forecast has the matching sign.
double CZJLSGaugePainter::ForecastAngle(const ZJLSGaugeValues& v) {
  // An unknown limit (0) counts as 10 %, as the probability does.
  const double limit = v.limit != 0 ? v.limit : 100;
  const double f = v.forecast15;
  double angle = 0;
  if (f > 0)
    angle = v.state == 1 ? kPi / 2 : (kPi / 2) * std::log10(9 * f / limit + 1);
  else if (f < 0)
    angle = v.state == 2 ? -kPi / 2 : -(kPi / 2) * std::log10(1 - 9 * f / limit);
  // A negative limit can make the logarithm's argument zero or less. The NaN or infinity must be
  // replaced before the clamp, because std::clamp passes a NaN through.
  if (!std::isfinite(angle)) angle = f > 0 ? kPi / 2 : -kPi / 2;
  return std::clamp(angle, -kPi / 2, kPi / 2);
}

std::string CZJLSGaugePainter::GradeBoxText(int grade) {
  if (grade == 0) return {};
  // Adding 9 before dividing rounds up: 41 gives 5, while 40 gives 4. The clamp keeps n - 1 inside
  // kNumerals.
  const int n = std::clamp((std::abs(grade) + 9) / 10, 1, 10);
  return std::string(grade > 0 ? "卖" : "买") + kNumerals[n - 1];
}

CZJLSGaugePainter::CZJLSGaugePainter(CDC* dc, const RECT& rect, const ZJLSGaugeValues& v, COLORREF background,
                                     CFont* font) {
  if (!dc || rect.right <= rect.left || rect.bottom <= rect.top) return;
  const Geometry g = GeometryOf(rect);
  if (g.outer <= 16) return;
  const int cx = g.cx, cy = g.cy, R = g.outer, Ri = g.inner;

  // Ten grades fall to each colour at both usual scales: -50 to 50 over 10 entries, -100 to 100
  // over 20.
  if (v.range == 50)
    DrawPieChart(dc, cx, cy, R, R - 16, kTableB, 10, kRim, kSlicePen, background, FALSE);
  else
    DrawPieChart(dc, cx, cy, R, R - 16, kTableA, 20, kRim, kSlicePen, background, FALSE);
  if (Ri > 16) {
    if (v.limit == 100) {
      DrawPieChart(dc, cx, cy, Ri, Ri - 16, kTableA, 20, kRim, kSlicePen, background, TRUE);
    } else {
      COLORREF even[10];
      for (int i = 0; i < 10; ++i) even[i] = kTableA[2 * i];
      DrawPieChart(dc, cx, cy, Ri, Ri - 16, even, 10, kRim, kSlicePen, background, TRUE);
    }
  }
  DrawLine(dc, cx, cy, cx + R, cy, kRim, 1, PS_SOLID);

  CFont* oldFont = dc->SelectObject(font);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldText = dc->SetTextColor(kWhite);
  const std::string limitText = quill::StringPrintf("%d%%", v.limit * 100 / 1000);
  dc->TextOut(rect.left + 18, cy - (Ri - 16) + 4, ("+" + limitText).c_str(), -1);
  dc->TextOut(rect.left + 18, cy + Ri - 36, ("-" + limitText).c_str(), -1);

  const SIZE s15 = BoxSize(dc, font, "15分钟", {48, 16});
  const RECT box15{cx, cy - Ri - s15.cy, cx + s15.cx, cy - Ri};
  DrawLabelBox(dc, &box15, 0x84818A, 0x0005FC, kWhite, font, "15分钟", 1);
  const SIZE s5 = BoxSize(dc, font, " 5分钟", {48, 16});
  // The box rises above the dial only as far as the rectangle leaves room. With a box 18 high and
  // 6 pixels free, lift is 6 and the box overlaps the dial by 12.
  const int lift = std::min(int(s5.cy), std::max(0, int(cy - R - rect.top)));
  const RECT box5{cx, cy - R - lift, cx + s5.cx, cy - R - lift + s5.cy};
  DrawLabelBox(dc, &box5, 0x84818A, 0x0005FC, kWhite, font, " 5分钟", 1);
  const SIZE sp = BoxSize(dc, font, "现价", {32, 16});
  const RECT boxPrice{cx + R - sp.cx, cy - sp.cy, cx + R, cy};
  DrawLabelBox(dc, &boxPrice, 0x84818A, 0x0005FC, kWhite, font, "现价", 1);

  // The grade needle and its box beyond the outer band.
  const int range = v.range > 0 ? v.range : 100;
  const int grade = std::clamp(v.grade5, -range, range);
  const double a1 = GradeAngle(v);
  const COLORREF gradeColour = grade == 0 ? 0x06CBEB : grade > 0 ? 0xE64CFA : 0xFFFF00;
  DrawPolarLabel(dc, cx, cy, a1, R - 8, 2, 35, 10, 10, gradeColour, FALSE);
  if (grade != 0) {
    const std::string text = GradeBoxText(grade);
    const SIZE s = BoxSize(dc, font, text, {32, 16});
    const int tx = cx + int(std::lround((R + 4) * std::cos(a1)));
    // Screen y grows downward but the angles grow upward, hence the subtraction. A positive
    // grade's box stands on this point and a negative one's hangs from it, so both extend away
    // from the zero line.
    const int ty = cy - int(std::lround((R + 4) * std::sin(a1)));
    const RECT box = grade > 0 ? RECT{tx, ty - s.cy, tx + s.cx, ty} : RECT{tx, ty, tx + s.cx, ty + s.cy};
    DrawLabelBox(dc, &box, grade > 0 ? 0x490253 : 0x8F8000, 0x85817C, kWhite, font, text.c_str(), 1);
  }

  const double a2 = ForecastAngle(v);
  const int f = v.forecast15;
  const COLORREF forecastColour = f > 0 ? 0x0000FF : f < 0 ? 0x00FF00 : 0x0080FD;
  DrawPolarLabel(dc, cx, cy, a2, Ri - 8, 3, 55, 15, 20, forecastColour, FALSE);
  if (f != 0) {
    const std::string text = quill::StringPrintf("%.1f%%", f * 0.1);
    const SIZE s = BoxSize(dc, font, text, {40, 16});
    const int px = cx + int(std::lround((Ri + 2) * std::cos(a2)));
    const int py = cy - int(std::lround((Ri + 2) * std::sin(a2)));
    const RECT box = f > 0 ? RECT{px, py - s.cy, px + s.cx, py} : RECT{px, py, px + s.cx, py + s.cy};
    DrawLabelBox(dc, &box, f > 0 ? 0x0F0080 : 0x0F8000, 0x85817C, kWhite, font, text.c_str(), 1);
  }

  // Drawn after the needles so that the hub lies on top. The old pen and brush must be selected
  // back before these locals are destroyed, since GDI objects should not be deleted while
  // selected.
  CPen hubPen(PS_SOLID, 1, 0x00FFFF);
  CBrush hubBrush(0x00FFFF);
  CPen* oldPen = dc->SelectObject(&hubPen);
  CBrush* oldBrush = dc->SelectObject(&hubBrush);
  dc->Ellipse(cx - 7, cy - 7, cx + 7, cy + 7);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}

// ---- the window ----

CZJLSGaugeWnd::CZJLSGaugeWnd(CWnd* owner) : owner_(owner) {}
CZJLSGaugeWnd::~CZJLSGaugeWnd() = default;

void CZJLSGaugeWnd::SetValues(int grade5, int range, int forecast15, int limit, int state) {
  const ZJLSGaugeValues next{grade5, range, forecast15, limit, state};
  // Five int32_t leave no padding, so comparing bytes equals comparing fields. Without a window
  // the values are just stored for its first paint.
  if (std::memcmp(&next, &values_, sizeof next) == 0) return;
  values_ = next;
  if (m_hWnd) Invalidate(FALSE);
}

CFont* CZJLSGaugeWnd::DialFont() {
  if (!dialFont_) {
    dialFont_ = std::make_unique<CFont>();
    dialFont_->CreateFont(14, 0, 0, 0, 700, 0, 0, 0, GB2312_CHARSET, 0, 0, PROOF_QUALITY, 0, "黑体");
  }
  return dialFont_.get();
}

void CZJLSGaugeWnd::OnPaint() {
  CPaintDC paint(this);
  CBackBufferDC buffer(&paint);
  // CPaintDC has already validated the update region, so returning here does not cause endless
  // paint messages.
  if (!buffer.BeginForWindow()) return;
  CDC* dc = buffer.GetMemDC();
  RECT client{};
  GetClientRect(&client);
  dc->FillSolidRect(&client, Colour(15));
  RECT work = client;
  work.right -= 5;
  CFont* oldFont = dc->SelectObject(PoolListFont());
  const int lh = int(dc->GetTextExtent("中", -1).cy) + 10;
  // One line height stays free above the dial and three below, the upper two for the text lines.
  // With lh 24 and a client 400 high, the dial spans 24 to 328 and the lines start at 328 and 352.
  const RECT dial{work.left, work.top + lh, work.right, work.bottom - 3 * lh};
  dc->SetBkMode(TRANSPARENT);

  auto line = [&](int top, const char* label, const std::string& value, int sign) {
    RECT band{work.left + 16, top, work.right, top + lh};
    dc->SetTextColor(Colour(25));
    dc->DrawText(label, -1, &band, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    const int end = band.left + int(dc->GetTextExtent(label, -1).cx);
    if (end >= band.right) return;
    RECT rest{end, band.top, band.right, band.bottom};
    dc->SetTextColor(SignColour(sign));
    dc->DrawText(value.c_str(), -1, &rest, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  };
  line(dial.bottom, "15分钟资金流速预计涨幅：", quill::StringPrintf("%.2f%%", values_.forecast15 * 0.1),
       values_.forecast15);
  line(dial.bottom + lh, "5分钟资金流速预测档位：", FormatBuySellGrade(values_.grade5), values_.grade5);
  dc->SelectObject(oldFont);

  CZJLSGaugePainter(dc, dial, values_, Colour(15), DialFont());
  buffer.Flush();
}
