// The indicator pane painters and their shared line routines: legends with
// the values of the cursor bar, curves through the bars' centres, the
// volume bars with their averages, MACD, MIKE, CV, HSL, the float shares
// and the marks of the visible high and low.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app_fonts.h"
#include "chart_draw.h"
#include "chart_labels.h"
#include "kline_graph_base.h"
#include "kline_paint_cache.h"
#include "kline_resources.h"
#include "names.h"
#include "profile.h"

namespace {

// Every colour here is an index into the user's profile, so the numbers passed in must match the
// profile's table. The same index has to be used for a curve and for its legend entry, or the two
// no longer pair up.
COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

COLORREF GetTechLineColor(int line) { return Colour(26 + line % 6); }

// The attribute makes the compiler check the arguments against a literal format, which a plain
// variadic function would not get.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // The size limit cuts a longer text to 255 bytes and still ends it with a zero, so this is meant
  // for short legend texts only.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Volumes and amounts in the legends: 亿 from 100,000,000, 万 from 10,000.
std::string UnitText(const char* prefix, double v, const char* plain) {
  // The larger unit is tested first: 150000000 gives "1.50亿", 25000 gives "2.50万", and 9999 falls
  // through to the plain format. Negative values are below both limits, so they are written plain
  // whatever their size.
  if (v >= 100000000) return Printf("%s %.2lf亿", prefix, v * 1e-8);
  if (v >= 10000) return Printf("%s %.2lf万", prefix, v * 1e-4);
  // The format is a parameter here, so the compiler cannot check it. It must take a string and
  // then a double, as "%s %.2lf" does.
  return Printf(plain, prefix, v);
}

// Gives the RSI calculation, which needs a number of days, the signature DrawTechLegend expects.
// The cast is unchecked, so it may only be passed together with a CRSI object.
BOOL RsiValue(CTechnique* object, double* value, int index, int days, BOOL cont) {
  return static_cast<CRSI*>(object)->Calculate(value, index, days, cont);
}

// The values of a legend one after the other from x, 10 pixels apart, in
// the 12-pixel font; one that would pass right is left out, and the next
// still keeps its place.
void WriteLegendEntries(CDC* dc, int x, int y, int right, const std::vector<std::pair<std::string, COLORREF>>& entries) {
  // The call hands back the font that was selected before, or null, which is why the restoring at
  // the end is conditional.
  CFont* font = SelectSimSunFont(dc, 12);
  const int mode = dc->SetBkMode(TRANSPARENT);
  for (const auto& [text, colour] : entries) x += DrawTextClipped(dc, x, y, text.c_str(), colour, right) + 10;
  dc->SetBkMode(mode);
  if (font) dc->SelectObject(font);
}

// Picks the Calculate overload by the number of lines. Any count other than 1, 2 or 3 takes the
// branch that writes four values, so callers keep an array of four.
BOOL Values(CTechnique* t, double* v, int lines, int index, BOOL cont) {
  switch (lines) {
    case 1: return t->Calculate(&v[0], index, cont);
    case 2: return t->Calculate(&v[0], &v[1], index, cont);
    case 3: return t->Calculate(&v[0], &v[1], &v[2], index, cont);
    default: return t->Calculate(&v[0], &v[1], &v[2], &v[3], index, cont);
  }
}

}  // namespace

// A line pane: the indicator id (its object in the engine's set), whether
// the painter re-reads the parameters, the grid and the lines.
struct CKLineGraphBase::LinePaneSpec {
  int id;
  // When false, the object is taken from the engine's set as it stands, without going through
  // ReattachIfChanged.
  bool reattach;
  int rows;
  // Applies to the numbers of the grid only; the legend values have two decimals in every line
  // pane.
  int decimals;
  // From 1 to 4 it is the number of values Calculate gives for a bar. 0 stands for the RSI case,
  // where the number of curves comes from the object's list of periods.
  int lines;
  // May stay empty for a pane of one line, because its legend uses the indicator's short name
  // instead.
  const char* names[4];
};

// Maps a value to a pixel row: min falls on the pane's bottom and max right under the title strip.
// With top 100, bottom 220 and a title height of 20, h is 100, so 25 in a range of 0 to 50 gives
// 220 - 50 = 170. The division needs max above min, so callers must turn away a flat range first.
int CKLineGraphBase::PaneY(const RECT& pane, double v, double min, double max) const {
  const int h = pane.bottom - pane.top - m_nTitleHeight;
  return int(pane.bottom - h * (v - min) / (max - min));
}

void CKLineGraphBase::DrawLegendTitle(CDC* dc, RECT pane, const char* title, int* titleWidth) {
  // The strip stays a pixel inside the pane, so that clearing the old legend does not wipe the
  // pane's border. The measured width goes back to the caller, which starts its values to the
  // right of the title.
  const RECT strip{pane.left + 1, pane.top + 1, pane.right - 1, pane.top + m_nTitleHeight - 1};
  dc->FillSolidRect(&strip, Colour(40));
  *titleWidth = DrawTextMeasure(dc, pane.left + 5, pane.top + 1, title, TA_LEFT | TA_TOP, 14, 0, Colour(24));
}

// ---- the line routines ----

void CKLineGraphBase::DrawTechLegend(CDC* dc, RECT pane, BOOL legend, double min, double max, int id,
                                     CTechnique* object, CKData* kdata, const CSPDWordArray& periods,
                                     PeriodValueFn value) {
  // A negative first or last bar means that there is no visible range to sweep.
  if (!dc || !object || !kdata || m_nFirstBar < 0 || m_nLastBar < 0 || m_nFirstBar > m_nLastBar) return;
  const CSPString shortName = AfxGetSTTShortName(DWORD(id));
  if (legend) {
    int titleWidth = 0;
    DrawLegendTitle(dc, pane, shortName.c_str(), &titleWidth);
    // The legend follows the cursor; without one it shows the last bar of the data, even when the
    // chart is scrolled elsewhere.
    const int bar = m_nCursor >= 0 ? m_nCursor : kdata->GetSize() - 1;
    std::vector<std::pair<std::string, COLORREF>> entries;
    // The colour goes by the period's place in the list and not by the entries written so far, so
    // a period without a value does not shift the colours of those after it.
    for (int k = 0; k < periods.GetSize(); ++k) {
      double v = 0;
      if (value(object, &v, bar, int(periods[k]), 0))
        entries.emplace_back(Printf("%d%s: %.2f", int(periods[k]), shortName.c_str(), v), GetTechLineColor(k));
    }
    WriteLegendEntries(dc, pane.left + 15 + titleWidth, pane.top + 1, pane.right, entries);
    // One call draws either the legend or the curves, never both; the painter's pass decides
    // which.
    return;
  }
  // The lines lie under the title strip.
  if (max - min < 0.0001 || m_bLegendsOnly) return;
  const int top = pane.top, bottom = pane.bottom, band = top + m_nTitleHeight;
  // Two pixels less than PaneY uses, so the highest value stays just clear of the strip. With top
  // 100, bottom 222 and a title height of 20, h is 100 and max lands on row 122 while the band
  // starts at 120.
  const int h = bottom - m_nTitleHeight - top - 2;
  SegmentBatch& batch = PaintCache().batch;
  for (int k = 0; k < periods.GetSize(); ++k) {
    // The pen has to stay selected until the Flush at the end of this round, since the batch holds
    // only points and takes whatever pen the context has when it is drawn.
    KeptPen pen(dc, PaintCache(), PS_SOLID, 1, GetTechLineColor(k));
    bool started = false;
    int py = 0;
    for (int i = m_nFirstBar; i <= m_nLastBar; ++i) {
      int centre = 0;
      double v = 0;
      // The last argument is false until a bar of this sweep has given a value and true from then
      // on. It must start afresh for each period, because the object is shared by all of them.
      if (!GetBarRect(i, nullptr, nullptr, nullptr, &centre) || !value(object, &v, i, int(periods[k]), started))
        continue;
      const int y = int(bottom - h * (v - min) / (max - min));
      // The first value has no left neighbour, so it only sets the starting height for the next
      // segment.
      if (!started) {
        started = true;
        py = y;
        continue;
      }
      if (y < band || y > bottom || py < band || py > bottom) continue;
      // The left end is worked out from this bar's centre and the pitch, rounded to the nearest
      // pixel: centre 200 with pitch 7.4 gives int(193.1) = 193.
      batch.Add(int(centre - m_fBarPitch + 0.5f), py, centre, y);
      py = y;
    }
    // The batch belongs to the cache and is shared by the painters, so it must be empty again
    // before the next period or painter adds to it.
    batch.Flush(dc);
  }
}

// Draws the legend or the curves of an indicator that gives up to four values a bar. Style 1 joins
// the values by segments and style 2 marks them with small circles. The colours array needs an
// entry for each line, and names may be null only when there is one line.
void CKLineGraphBase::DrawTechLinesN(CDC* dc, RECT pane, BOOL legend, double min, double max, int id,
                                     CTechnique* object, CKData* kdata, int lines, const COLORREF* colours,
                                     const char* const* names, int style, BOOL shortTitle) {
  if (!dc || !object || !kdata || m_nFirstBar < 0 || m_nLastBar < 0 || m_nFirstBar > m_nLastBar) return;
  if (legend) {
    const CSPString title = shortTitle ? AfxGetSTTShortName(DWORD(id)) : AfxGetSTTName(DWORD(id));
    int titleWidth = 0;
    DrawLegendTitle(dc, pane, title.c_str(), &titleWidth);
    const int bar = m_nCursor >= 0 ? m_nCursor : kdata->GetSize() - 1;
    double v[4] = {};
    // Without values for the bar only the title stands, since the strip has already been cleared.
    if (!Values(object, v, lines, bar, 0)) return;
    const CSPString shortName = AfxGetSTTShortName(DWORD(id));
    std::vector<std::pair<std::string, COLORREF>> entries;
    for (int k = 0; k < lines; ++k)
      entries.emplace_back(Printf("%s: %.2f", lines == 1 ? shortName.c_str() : names[k], v[k]), colours[k]);
    WriteLegendEntries(dc, pane.left + 15 + titleWidth, pane.top + 1, pane.right, entries);
    return;
  }
  if (max - min < 0.0001 || m_bLegendsOnly) return;
  const int top = pane.top, bottom = pane.bottom, band = top + m_nTitleHeight;
  const int h = bottom - m_nTitleHeight - top - 2;
  // One sweep a line, each drawn in one call: the lines stay in their
  // order, one over the other.
  KLinePaintCache& cache = PaintCache();
  SegmentBatch& batch = cache.batch;
  // Selected once ahead of the loop only to get hold of the caller's pen. Inside the loop
  // SelectObject returns pens of the cache, which are of no use for restoring.
  CPen* oldPen = dc->SelectObject(cache.Pen(PS_SOLID, 1, colours[0]));
  CBrush* oldBrush = nullptr;
  for (int k = 0; k < lines; ++k) {
    dc->SelectObject(cache.Pen(PS_SOLID, 1, colours[k]));
    if (style == 2) {
      CBrush* brush = dc->SelectObject(cache.Brush(colours[k]));
      // Only the first brush handed back is the caller's; the later ones are the cache's own, so
      // they must not overwrite it.
      if (!oldBrush) oldBrush = brush;
    }
    bool started = false, anyPoint = false;
    int py = 0;
    for (int i = m_nFirstBar; i <= m_nLastBar; ++i) {
      int centre = 0;
      double v[4] = {};
      // Calculate gives all the values of a bar at once, so each sweep computes the full set and
      // uses only v[k]. The flag turns true with the first bar that succeeds.
      if (!GetBarRect(i, nullptr, nullptr, nullptr, &centre) || !Values(object, v, lines, i, anyPoint)) continue;
      anyPoint = true;
      const int y = int(bottom - h * (v[k] - min) / (max - min));
      if (!started) {
        started = true;
        py = y;
        continue;
      }
      if (y < band || y > bottom || py < band || py > bottom) continue;
      // Segments are gathered, but circles go straight to the context, so for style 2 the batch is
      // empty and its Flush does nothing.
      if (style == 1)
        batch.Add(int(centre - m_fBarPitch + 0.5f), py, centre, y);
      else if (style == 2)
        dc->Ellipse(centre - 2, y - 2, centre + 2, y + 2);
      py = y;
    }
    batch.Flush(dc);
  }
  // The caller's brush and pen must be back before the next BeginPaint, which destroys the cached
  // ones.
  if (oldBrush) dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void CKLineGraphBase::DrawTechLines1(CDC* dc, RECT pane, BOOL legend, double min, double max, int id,
                                     CTechnique* object, CKData* kdata, COLORREF colour, int style,
                                     BOOL shortTitle) {
  // The address of the parameter serves as an array of one colour, which is enough because the
  // callee does not keep it. The null names are not read when there is a single line.
  DrawTechLinesN(dc, pane, legend, min, max, id, object, kdata, 1, &colour, nullptr, style, shortTitle);
}

void CKLineGraphBase::DrawTechLines2(CDC* dc, RECT pane, BOOL legend, double min, double max, int id,
                                     CTechnique* object, CKData* kdata, const COLORREF* colours,
                                     const char* const* names, BOOL shortTitle) {
  // The fixed 1 selects joined segments, so the forms for two, three and four lines have no marked
  // variant.
  DrawTechLinesN(dc, pane, legend, min, max, id, object, kdata, 2, colours, names, 1, shortTitle);
}

void CKLineGraphBase::DrawTechLines3(CDC* dc, RECT pane, BOOL legend, double min, double max, int id,
                                     CTechnique* object, CKData* kdata, const COLORREF* colours,
                                     const char* const* names, BOOL shortTitle) {
  DrawTechLinesN(dc, pane, legend, min, max, id, object, kdata, 3, colours, names, 1, shortTitle);
}

void CKLineGraphBase::DrawTechLines4(CDC* dc, RECT pane, BOOL legend, double min, double max, int id,
                                     CTechnique* object, CKData* kdata, const COLORREF* colours,
                                     const char* const* names, BOOL shortTitle) {
  DrawTechLinesN(dc, pane, legend, min, max, id, object, kdata, 4, colours, names, 1, shortTitle);
}

// ---- the common pattern of the line panes ----

void CKLineGraphBase::DrawLinePane(CDC* dc, RECT pane, int pass, const LinePaneSpec& spec) {
  CKData& kdata = ShownKData();
  // Where parameters can change under the painter, the object is fetched through
  // ReattachIfChanged; the others are looked up by id directly. Either way a null object leaves
  // the pane untouched.
  CTechnique* object = spec.reattach ? ReattachIfChanged(spec.id) : m_techParams.GetTechnique(spec.id);
  if (!object) return;
  double min = 0, max = 0;
  // Grid, curves and legend share this one range. If the indicator has none for the visible bars,
  // not even the title is drawn.
  if (!object->GetMinMaxInfo(m_nFirstBar, m_nLastBar, &min, &max)) return;
  // Both passes in a row: the grid of the first one stands.
  if (!(pass == 1 && m_bPassesInARow))
    DrawScaleGrid(dc, pane.left, pane.top, pane.right, pane.bottom, m_nTitleHeight, spec.rows, min, max, 0, 1,
                  spec.decimals, 0);
  COLORREF colours[4];
  // All four are filled whatever the number of lines, and by the same rule as in DrawTechLegend,
  // so line k has one colour across the panes.
  for (int k = 0; k < 4; ++k) colours[k] = GetTechLineColor(k);
  if (spec.lines == 0) {
    // The cast holds because only the table entry with id 26 has a line count of 0. Another
    // indicator given 0 here would be read as a CRSI.
    auto* rsi = static_cast<CRSI*>(object);
    DrawTechLegend(dc, pane, pass, min, max, spec.id, object, &kdata, rsi->m_adwDays, RsiValue);
  } else {
    // The pass doubles as the legend flag: pass 0 draws the curves and pass 1 the title and
    // values.
    DrawTechLinesN(dc, pane, pass, min, max, spec.id, object, &kdata, spec.lines, colours, spec.names, 1, 1);
  }
}

// The rest of the arguments must be variadic, because braces do not protect commas from the
// preprocessor: {"K", "D", "J"} arrives as three arguments and is put together again by
// __VA_ARGS__. The static table is built once for each painter.
#define QUILL_LINE_PANE(Name, ...)                                     \
  void CKLineGraphBase::Name(CDC* dc, RECT pane, int pass) {           \
    static const LinePaneSpec spec = {__VA_ARGS__};                    \
    DrawLinePane(dc, pane, pass, spec);                                \
  }

// The values follow the order of LinePaneSpec. Here that is object 11, no re-reading, 5 grid rows,
// no decimals and one line, whose empty names are allowed because the legend takes the short name.
QUILL_LINE_PANE(DrawPSY, 11, false, 5, 0, 1, {})
QUILL_LINE_PANE(DrawVR, 13, false, 5, 0, 1, {})
QUILL_LINE_PANE(DrawVROC, 14, false, 5, 0, 2, {"VROC", "MA"})
QUILL_LINE_PANE(DrawOBV, 15, false, 3, 0, 1, {})
QUILL_LINE_PANE(DrawWVAD, 17, true, 3, 0, 1, {})
QUILL_LINE_PANE(DrawEMV, 18, true, 5, 2, 2, {"EMV", "MA"})
QUILL_LINE_PANE(DrawVRSI, 19, true, 5, 0, 1, {})
QUILL_LINE_PANE(DrawKDJ, 24, true, 5, 0, 3, {"K", "D", "J"})
QUILL_LINE_PANE(DrawR, 25, true, 5, 0, 1, {})
QUILL_LINE_PANE(DrawRSI, 26, true, 5, 0, 0, {})
QUILL_LINE_PANE(DrawBIAS, 27, true, 5, 2, 1, {})
QUILL_LINE_PANE(DrawMTM, 28, true, 5, 0, 2, {"MTM", "MA"})
QUILL_LINE_PANE(DrawDMI, 29, true, 5, 0, 4, {"+DI", "-DI", "ADX", "ADXR"})
QUILL_LINE_PANE(DrawROC, 30, true, 5, 0, 2, {"ROC", "MA"})
QUILL_LINE_PANE(DrawCCI, 31, true, 5, 0, 2, {"CCI", "MA"})
QUILL_LINE_PANE(DrawARBR, 33, true, 5, 0, 2, {"AR", "BR"})
QUILL_LINE_PANE(DrawREI, 34, true, 5, 2, 1, {})
QUILL_LINE_PANE(DrawDMKI, 35, true, 5, 2, 1, {})
QUILL_LINE_PANE(DrawPCNT, 36, true, 5, 2, 2, {"PCNT", "MA"})
QUILL_LINE_PANE(DrawHLC, 37, true, 5, 2, 2, {"HLC", "MA"})
QUILL_LINE_PANE(DrawCDP, 38, true, 5, 2, 4, {"AH", "NH", "AL", "NL"})
QUILL_LINE_PANE(DrawASI, 39, true, 5, 0, 1, {})
QUILL_LINE_PANE(DrawATR, 40, true, 5, 2, 1, {})
QUILL_LINE_PANE(DrawCYO, 41, true, 5, 0, 2, {"CYO", "MA"})
QUILL_LINE_PANE(DrawDCYO, 42, true, 5, 0, 2, {"DCYO", "MA"})
QUILL_LINE_PANE(DrawDPER, 44, true, 5, 0, 2, {"DPER", "MA"})

#undef QUILL_LINE_PANE

// ---- MACD and VMACD ----

void CKLineGraphBase::DrawVMACD(CDC* dc, RECT pane, int pass) {
  // If no object comes back for 16, DrawMACD falls back to the ordinary MACD and its title.
  DrawMACD(dc, pane, pass, 16, static_cast<CMACD*>(ReattachIfChanged(16)));
}

void CKLineGraphBase::DrawMACD(CDC* dc, RECT pane, int pass, int id, CMACD* object) {
  if (m_nFirstBar < 0 || m_nLastBar < 0) return;
  // The id is replaced along with the object, so that the title matches the values drawn.
  if (!object) {
    object = &m_techParams.m_macd;
    id = 9;
  }
  const int l = pane.left, t = pane.top, r = pane.right, b = pane.bottom;
  double min = 0, max = 1.0;
  if (!object->GetMinMaxInfo(m_nFirstBar, m_nLastBar, &min, &max)) return;
  // True when the legend pass follows directly on the first pass. The grid and curves are then
  // still there, and only the title and values are renewed.
  const bool again = pass == 1 && m_bPassesInARow;
  if (!again) DrawScaleGrid(dc, l, t, r, b, m_nTitleHeight, 5, min, max, 0, 1, 2, 0);
  if (pass == 1) {
    const RECT strip{l + 1, t + 1, r - 1, t + m_nTitleHeight - 1};
    dc->FillSolidRect(&strip, Colour(40));
    DrawTextAt(dc, l + 5, t + 1, AfxGetSTTShortName(DWORD(id)).c_str(), 0, 14, 0, Colour(24));
  }
  // The values are written from inside the sweep, so they appear only if this bar is among the
  // visible ones.
  const int legendBar = m_nCursor >= 0 ? m_nCursor : ShownKData().GetSize() - 1;
  // A flat range (no movement at all) has no scale to draw on.
  const bool body = max - min >= 0.0001 && !again && !m_bLegendsOnly;
  const int band = t + m_nTitleHeight;
  KLinePaintCache& cache = PaintCache();
  CPen* oldPen = dc->SelectObject(cache.Pen(PS_SOLID, 1, Colour(26)));
  // The sticks, then the DIF and DEA lines over them, each set in one call.
  SegmentBatch rising, falling, difLine, deaLine;
  bool calculated = false, havePrev = false;
  int prevDif = 0, prevDea = 0;
  for (int i = m_nFirstBar; i <= m_nLastBar; ++i) {
    int centre = 0;
    if (!GetBarRect(i, nullptr, nullptr, nullptr, &centre)) continue;
    // Without a body to draw, only the legend's bar is calculated, and it starts with the flag
    // false because no bar was worked out before it.
    if (!body && !(pass == 1 && i == legendBar)) continue;
    double ema1 = 0, ema2 = 0, dif = 0, dea = 0;
    if (!object->Calculate(&ema1, &ema2, &dif, &dea, i, calculated)) {
      // After a failure the next bar is calculated as a fresh start instead of as a continuation.
      calculated = false;
      continue;
    }
    calculated = true;
    if (body) {
      const int yDif = PaneY(pane, dif, min, max), yDea = PaneY(pane, dea, min, max);
      // The stick stands for twice the gap between the lines: DIF 1.50 and DEA 1.20 give a stick
      // from zero to 0.60. The legend shows the same doubled figure.
      const int yZero = PaneY(pane, 0, min, max), yMacd = PaneY(pane, 2 * dif - 2 * dea, min, max);
      if (havePrev) {
        (dif - dea > 0 ? rising : falling).Add(centre, yZero, centre, yMacd);
        auto inBand = [&](int y) { return y >= band && y <= b; };
        // All four ends must lie in the band, so a segment of DIF and the matching one of DEA are
        // drawn or dropped together.
        if (i != m_nFirstBar && inBand(prevDif) && inBand(prevDea) && inBand(yDif) && inBand(yDea)) {
          const int from = int(centre - m_fBarPitch + 0.5f);
          difLine.Add(from, prevDif, centre, yDif);
          deaLine.Add(from, prevDea, centre, yDea);
        }
      }
      havePrev = true;
      prevDif = yDif;
      prevDea = yDea;
    }
    // Below 300 pixels the fixed columns of the legend have no room, so a narrow pane shows just
    // the title.
    if (pass == 1 && i == legendBar && r >= l + 300) {
      CFont* font = SelectSimSunFont(dc, 12);
      const int mode = dc->SetBkMode(TRANSPARENT);
      const COLORREF colour = dc->GetTextColor();
      const std::string a = Printf("EMA(%d) EMA(%d) DIF %.2f ", object->m_nEMA1Days, object->m_nEMA2Days, dif);
      dc->SetTextColor(Colour(26));
      dc->TextOut(l + m_nLegendX, t + 1, a.c_str(), int(a.size()));
      const std::string d = Printf("DEA(%d) %.2f", object->m_nDIFDays, dea);
      dc->SetTextColor(Colour(27));
      // The EMA text takes up two columns, hence DEA starts at the third and MACD at the fourth.
      dc->TextOut(l + m_nLegendX + 2 * m_nLegendStep, t + 1, d.c_str(), int(d.size()));
      const double macd = 2 * (dif - dea);
      const std::string m = Printf("MACD %.2f", macd);
      // Values within 0.0001 of zero count as neither rising nor falling and get colour 20, so a
      // figure shown as 0.00 through rounding noise is not coloured either way.
      dc->SetTextColor(Colour(macd > 0.0001 ? 17 : macd < -0.0001 ? 18 : 20));
      dc->TextOut(l + m_nLegendX + 3 * m_nLegendStep, t + 1, m.c_str(), int(m.size()));
      dc->SetTextColor(colour);
      dc->SetBkMode(mode);
      if (font) dc->SelectObject(font);
    }
  }
  // One sweep fills four sets that need different pens, which the cache's single batch could not
  // keep apart. When only the legend was wanted the sets are empty and Flush returns at once.
  const std::pair<SegmentBatch*, int> sets[] = {{&rising, 17}, {&falling, 18}, {&difLine, 26}, {&deaLine, 27}};
  for (const auto& [set, colour] : sets) {
    dc->SelectObject(cache.Pen(PS_SOLID, 1, Colour(colour)));
    set->Flush(dc);
  }
  dc->SelectObject(oldPen);
}

// ---- MIKE ----

void CKLineGraphBase::DrawMIKE(CDC* dc, RECT pane, int pass) {
  if (m_nFirstBar < 0 || m_nLastBar < 0) return;
  const int l = pane.left, t = pane.top, r = pane.right, b = pane.bottom;
  if (pass == 1) {
    const RECT strip{l + 1, t + 1, r - 1, t + m_nTitleHeight - 1};
    dc->FillSolidRect(&strip, Colour(40));
    DrawTextAt(dc, l + 5, t + 1, AfxGetSTTShortName(10).c_str(), 0, 14, 0, Colour(24));
  }
  // The table from the first pass is still in place, so only the title strip above needed
  // renewing.
  if (pass == 1 && m_bPassesInARow) return;
  CKData& kdata = ShownKData();
  const int bar = m_nCursor >= 0 ? m_nCursor : kdata.GetSize() - 1;
  // An empty series gives -1 here, and the bar is used below to index the data.
  if (bar < 0 || bar >= kdata.GetSize()) return;
  CFont* font = SelectSimSunFont(dc, 14);
  const COLORREF background = dc->SetBkColor(Colour(15));
  double v[6] = {};
  if (m_techParams.m_mike.CalculateMIKE(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], bar)) {
    // The table starts one cell in from the left and the top. A pane of 600 by 200 gives cells of
    // 100 by 40, with four columns from 100 to 500 and three rows from 40 to 160. The minimum of
    // 35 by 18 can make it larger than a small pane, and the pane is therefore passed on with each
    // cell.
    const int h = std::max((b - t) / 5, 18), w = std::max((r - l) / 6, 35);
    const int x0 = l + w, y0 = t + h;
    const double close = kdata.ElementAt(bar).m_fClose;
    auto cell = [&](int c, int k) {
      // Each cell reaches one pixel into the next, so neighbouring frames fall on the same line
      // instead of standing side by side as a double one.
      return RECT{x0 + c * w, y0 + k * h, x0 + (c + 1) * w + 1, y0 + (k + 1) * h + 1};
    };
    static const unsigned kHeads[] = {IDS_MIKE_ITEM, IDS_MIKE_WEAK, IDS_MIKE_MEDIUM, IDS_MIKE_STRONG};
    for (int c = 0; c < 4; ++c) {
      const RECT r0 = cell(c, 0);
      DrawFramedText(dc, r0.left, r0.top, r0.right, r0.bottom, KLineString(kHeads[c]), Colour(16), Colour(24), 0,
                     &pane);
    }
    for (int k = 1; k <= 2; ++k) {
      const RECT head = cell(0, k);
      DrawFramedText(dc, head.left, head.top, head.right, head.bottom,
                     KLineString(k == 1 ? IDS_MIKE_RESISTANCE : IDS_MIKE_SUPPORT), Colour(16), Colour(24), 0, &pane);
      for (int c = 1; c <= 3; ++c) {
        // The first three values fill the resistance row and the last three the support row: k = 2
        // with c = 1 reads v[3]. A price equal to the close takes the lower colour, 18.
        const double price = v[(k - 1) * 3 + c - 1];
        const RECT box = cell(c, k);
        DrawFramedText(dc, box.left, box.top, box.right, box.bottom, Printf("%.2f", price).c_str(), Colour(16),
                       Colour(price > close ? 17 : 18), 0, &pane);
      }
    }
  }
  dc->SetBkColor(background);
  if (font) dc->SelectObject(font);
}

// ---- CV ----

void CKLineGraphBase::DrawCV(CDC* dc, RECT pane, int pass) {
  auto* cv = ReattachIfChanged(32);
  double min = 0, max = 0;
  if (!cv || !cv->GetMinMaxInfo(m_nFirstBar, m_nLastBar, &min, &max)) return;
  const int l = pane.left, t = pane.top, r = pane.right, b = pane.bottom;
  const bool again = pass == 1 && m_bPassesInARow;
  if (!again) DrawScaleGrid(dc, l, t, r, b, m_nTitleHeight, 5, min, max, 0, 1, 0, 0);
  if (pass == 1) {
    const CSPString name = AfxGetSTTShortName(32);
    // The measured width places the value 10 pixels after the title, whatever the length of the
    // name.
    const int width = DrawTextMeasure(dc, l + 5, t + 1, name.c_str(), TA_LEFT | TA_TOP, 14, 0, Colour(24));
    const int bar = m_nCursor >= 0 ? m_nCursor : ShownKData().GetSize() - 1;
    double v = 0;
    if (cv->Calculate(&v, bar, 0)) {
      CFont* font = SelectSimSunFont(dc, 12);
      const int mode = dc->SetBkMode(TRANSPARENT);
      DrawTextClipped(dc, l + 5 + width + 10, t + 1, Printf("%s: %.2f", name.c_str(), v).c_str(), Colour(26), r);
      dc->SetBkMode(mode);
      if (font) dc->SelectObject(font);
    }
  }
  // The grid and legend come before this test, so a flat range still shows both; only the sticks,
  // whose heights divide by the range, are left out.
  if (again || max - min < 0.0001) return;
  const int y0 = PaneY(pane, 0, min, max), band = t + m_nTitleHeight;
  KLinePaintCache& cache = PaintCache();
  CPen* oldPen = dc->SelectObject(cache.Pen(PS_SOLID, 1, Colour(17)));
  SegmentBatch rising, falling;
  bool calculated = false;
  for (int i = m_nFirstBar; i <= m_nLastBar; ++i) {
    int centre = 0;
    double v = 0;
    if (!GetBarRect(i, nullptr, nullptr, nullptr, &centre)) continue;
    if (!cv->Calculate(&v, i, calculated)) {
      calculated = false;
      continue;
    }
    // The first bar after a start or a gap yields no stick. It only marks that the next one
    // continues from it.
    const bool first = !calculated;
    calculated = true;
    const int y = PaneY(pane, v, min, max);
    // Rows grow downwards, so a y smaller than y0 is a value above zero and goes into the rising
    // set.
    if (first || y < band || y > b) continue;
    (y < y0 ? rising : falling).Add(centre, y0, centre, y);
  }
  dc->SelectObject(cache.Pen(PS_SOLID, 1, Colour(17)));
  rising.Flush(dc);
  dc->SelectObject(cache.Pen(PS_SOLID, 1, Colour(18)));
  falling.Flush(dc);
  dc->SelectObject(oldPen);
}

// ---- the volume painters and HSL ----

void CKLineGraphBase::DrawVolume(CDC* dc, RECT pane, int pass) { DrawVolumeKind(dc, pane, pass, VolumeMeasure::kVolume); }
void CKLineGraphBase::DrawVolumeAmount(CDC* dc, RECT pane, int pass) {
  DrawVolumeKind(dc, pane, pass, VolumeMeasure::kAmount);
}
void CKLineGraphBase::DrawVolumeHandRate(CDC* dc, RECT pane, int pass) {
  DrawVolumeKind(dc, pane, pass, VolumeMeasure::kHandRate);
}

void CKLineGraphBase::DrawVolumeKind(CDC* dc, RECT pane, int pass, VolumeMeasure measure) {
  if (m_nFirstBar < 0 || m_nLastBar < 0) return;
  CVOLUME& volume = m_techParams.m_volume;
  // Needed only for the turnover rate; the other two measures do not pass it on.
  const CDrTqData* dr = &m_stock.GetDrTqData();
  double min = 0, max = 1.0;
  BOOL ok = FALSE;
  switch (measure) {
    case VolumeMeasure::kVolume: ok = volume.GetMinMaxInfo(m_nFirstBar, m_nLastBar, &min, &max); break;
    case VolumeMeasure::kAmount: ok = volume.GetMinMaxInfoAmount(m_nFirstBar, m_nLastBar, &min, &max); break;
    case VolumeMeasure::kHandRate: ok = volume.GetMinMaxInfoHandRate(m_nFirstBar, m_nLastBar, &min, &max, dr); break;
  }
  if (!ok) return;
  const int l = pane.left, t = pane.top, r = pane.right, b = pane.bottom;
  const bool again = pass == 1 && m_bPassesInARow;
  if (!again && !m_bLegendsOnly) {
    // Volumes and amounts are labelled at a hundredth, so a range of 0 to 500000 reads 0 to 5000,
    // while a rate is shown as it is. Only the grid's labels are scaled: the bars below get the
    // unscaled min and max, which match their own values.
    if (measure == VolumeMeasure::kHandRate)
      DrawScaleGrid(dc, l, t, r, b, m_nTitleHeight, 3, min, max, 0, 1, 2, 1);
    else
      DrawScaleGrid(dc, l, t, r, b, m_nTitleHeight, 3, min * 0.01, max * 0.01, 0, 1,
                    measure == VolumeMeasure::kAmount ? 2 : 0, 1);
  }
  if (pass == 1) {
    CKData& kdata = ShownKData();
    const int bar = m_nCursor >= 0 ? m_nCursor : kdata.GetSize() - 1;
    if (bar >= 0 && bar < kdata.GetSize()) {
      const kdata_t k = kdata.ElementAt(bar);
      std::string title;
      if (measure == VolumeMeasure::kVolume) {
        title = UnitText(KLineString(IDS_VOLUME), k.m_fVolume, "%s %.2lf");
      } else if (measure == VolumeMeasure::kAmount) {
        title = UnitText(KLineString(IDS_AMOUNT), k.m_fAmount, "%s %.2lf");
      } else {
        double rate = 0;
        // A failed calculation is shown as 0.00% instead of leaving the title without a number.
        if (!volume.GetHandRate(&rate, bar, dr)) rate = 0;
        title = Printf("%s %.2lf%%", KLineString(IDS_HAND_RATE), rate);
      }
      const int width = DrawTextMeasure(dc, l + 5, t + 1, title.c_str(), TA_LEFT | TA_TOP, 14, 0, Colour(24));
      CFont* font = SelectSimSunFont(dc, 12);
      const int mode = dc->SetBkMode(TRANSPARENT);
      int x = l + 5 + width + 10;
      // The averages of the volume follow one another by their width, and one without a value
      // leaves no gap. Those of the amount and the rate have fixed columns, so there a missing one
      // leaves its column blank.
      for (int i = 0; i < volume.m_adwMADays.GetSize(); ++i) {
        const int days = int(volume.m_adwMADays[i]);
        double v = 0;
        std::string text;
        if (measure == VolumeMeasure::kVolume) {
          if (!volume.Calculate(&v, bar, days, 0)) continue;
          text = v >= 100000000 ? Printf("%d日: %.2f%s", days, v * 1e-8, "亿")
                 : v >= 10000   ? Printf("%d日: %.2f%s", days, v * 1e-4, "万")
                                : Printf("%d日: %.0f", days, v);
          x += DrawTextClipped(dc, x, t + 1, text.c_str(), GetTechLineColor(i), r) + 10;
          continue;
        }
        // Stops at the first column whose right edge passes the pane, as the later ones lie
        // further right. With a start of 100, a step of 80 and a pane 300 wide, the edges are 180,
        // 260 and 340, so two fit.
        if (l + m_nLegendX + (i + 1) * m_nLegendStep > r) break;
        if (measure == VolumeMeasure::kAmount) {
          if (!volume.CalculateAmount(&v, bar, days, 0)) continue;
          text = v >= 100000000 ? Printf("  %d日: %.2lf%s   ", days, v * 1e-8, "亿")
                 : v >= 10000   ? Printf("  %d日: %.2lf%s   ", days, v * 1e-4, "万")
                                : Printf("  %d日: %.2lf ", days, v);
        } else {
          if (!volume.CalculateHandRate(&v, bar, days, 0, dr)) continue;
          text = Printf("%d日: %.2f%%", days, v);
        }
        DrawTextClipped(dc, l + m_nLegendX + i * m_nLegendStep + 50, t + 1, text.c_str(), GetTechLineColor(i), r);
      }
      dc->SetBkMode(mode);
      if (font) dc->SelectObject(font);
    }
  }
  if (!again && !m_bLegendsOnly) DrawVolumeBars(dc, pane, min, max, measure, &volume, false, false);
}

// Draws the bars and their averages for the three volume panes and for HSL. The object must be a
// CHSL when hsl is set and a CVOLUME otherwise, because the casts are not checked. With hsl set
// the measure is not looked at.
void CKLineGraphBase::DrawVolumeBars(CDC* dc, RECT pane, double min, double max, VolumeMeasure measure,
                                     CTechnique* object, bool hsl, bool alwaysFramed) {
  // Zero volumes over the whole range leave no scale for the bars.
  if (max - min < 0.0001) return;
  CKData& kdata = ShownKData();
  const int b = pane.bottom, band = pane.top + m_nTitleHeight;
  const CDrTqData* dr = &m_stock.GetDrTqData();
  const CSPDWordArray& periods = m_techParams.m_volume.m_adwMADays;
  // Bars that must be framed override the user's choice of solid candles; only rising bars are
  // affected, since falling ones are filled in either case.
  const BOOL solid = AfxGetProfile().GetSolidKLine() && !alwaysFramed;
  const COLORREF up = Colour(17), down = Colour(19), simulated = Colour(21);
  KLinePaintCache& cache = PaintCache();
  CPen* oldPen = dc->SelectObject(cache.Pen(PS_SOLID, 1, GetTechLineColor(0)));
  dc->SetBkColor(Colour(15));
  // One of the two pointers is always null, which is why hsl has to be tested before the measure
  // in the branches below.
  auto* volume = hsl ? nullptr : static_cast<CVOLUME*>(object);
  auto* turnover = hsl ? static_cast<CHSL*>(object) : nullptr;
  for (int q = 0; q < periods.GetSize(); ++q) {
    const int days = int(periods[q]);
    bool started = false;
    int py = 0;
    for (int i = m_nFirstBar; i <= m_nLastBar && i < kdata.GetSize(); ++i) {
      int left = 0, right = 0, centre = 0;
      if (!GetBarRect(i, nullptr, &left, &right, &centre)) continue;
      // The bars are drawn in the first period's round only, so that later averages do not paint
      // them again over earlier curves.
      if (q == 0) {
        const kdata_t& k = kdata.ElementAt(i);
        double value = 0;
        if (hsl) {
          if (!turnover->Calculate(&value, i, 0)) value = 0;
        } else if (measure == VolumeMeasure::kVolume) {
          value = k.m_fVolume;
        } else if (measure == VolumeMeasure::kAmount) {
          value = k.m_fAmount;
        } else if (!volume->GetHandRate(&value, i, dr)) {
          value = 0;
        }
        // A simulated bar has its own colour whichever way it went, though its direction still
        // decides between frame and fill. An unchanged price counts as rising.
        const COLORREF colour = IsSimulated(k) ? simulated : k.m_fClose >= k.m_fOpen ? up : down;
        const RECT bar{left, PaneY(pane, value, min, max), right, b - 1};
        // A frame one pixel wide is the filled bar itself.
        if (k.m_fClose >= k.m_fOpen && !solid && bar.right - bar.left > 1)
          dc->Draw3dRect(&bar, colour, colour);
        else
          dc->FillSolidRect(&bar, colour);
      }
      double average = 0;
      BOOL ok;
      if (hsl)
        ok = turnover->Calculate(&average, i, days, started);
      else if (measure == VolumeMeasure::kVolume)
        ok = volume->Calculate(&average, i, days, started);
      else if (measure == VolumeMeasure::kAmount)
        ok = volume->CalculateAmount(&average, i, days, started);
      else
        ok = volume->CalculateHandRate(&average, i, days, started, dr);
      if (!ok) continue;
      const int y = PaneY(pane, average, min, max);
      // The height is remembered below even when it lies outside the band, so the curve resumes as
      // soon as two successive values are inside again.
      if (started && y >= band && y <= b && py >= band && py <= b)
        cache.batch.Add(int(centre - m_fBarPitch + 0.5f), py, centre, y);
      started = true;
      py = y;
    }
    // The bars of the first period stand under its average.
    dc->SelectObject(cache.Pen(PS_SOLID, 1, GetTechLineColor(q)));
    cache.batch.Flush(dc);
  }
  dc->SelectObject(oldPen);
}

void CKLineGraphBase::DrawHSL(CDC* dc, RECT pane, int pass) {
  auto* hsl = static_cast<CHSL*>(ReattachIfChanged(43));
  if (!hsl) return;
  // Handed over before the range is asked for, so that the range and the later values rest on the
  // same stock.
  hsl->SetStockInfo(&m_stock.GetStockInfo());
  ReattachIfChanged(12);
  double min = 0, max = 0;
  if (!hsl->GetMinMaxInfo(m_nFirstBar, m_nLastBar, &min, &max)) return;
  const int l = pane.left, t = pane.top, r = pane.right, b = pane.bottom;
  const bool again = pass == 1 && m_bPassesInARow;
  if (!again) DrawScaleGrid(dc, l, t, r, b, m_nTitleHeight, 5, min, max, 0, 1, 2, 0);
  if (pass == 1) {
    const int width = DrawTextMeasure(dc, l + 5, t + 1, AfxGetSTTShortName(43).c_str(), TA_LEFT | TA_TOP, 14, 0,
                                      Colour(24));
    const int bar = m_nCursor >= 0 ? m_nCursor : ShownKData().GetSize() - 1;
    CFont* font = SelectSimSunFont(dc, 12);
    const int mode = dc->SetBkMode(TRANSPARENT);
    int x = l + 5 + width + 10;
    // The periods are those of the volume indicator, the same list DrawVolumeBars goes through, so
    // the legend and curves agree in number and colour.
    const CSPDWordArray& periods = m_techParams.m_volume.m_adwMADays;
    for (int i = 0; i < periods.GetSize(); ++i) {
      double v = 0;
      if (!hsl->Calculate(&v, bar, int(periods[i]), 0)) continue;
      x += DrawTextClipped(dc, x, t + 1, Printf("%dMV %.2f", int(periods[i]), v).c_str(), GetTechLineColor(i), r);
    }
    dc->SetBkMode(mode);
    if (font) dc->SelectObject(font);
  }
  // The first flag selects the CHSL calculation and the second keeps rising bars framed regardless
  // of the profile.
  if (!again) DrawVolumeBars(dc, pane, min, max, VolumeMeasure::kHandRate, hsl, true, true);
}

// ---- float shares ----

void CKLineGraphBase::DrawFloatSharePane(CDC* dc, int left, int top, int right, int bottom, BOOL legend) {
  if (m_nFirstBar < 0 || m_nLastBar < 0) return;
  CKData& kdata = ShownKData();
  double min = 0, max = 0;
  bool found = false;
  for (int i = m_nFirstBar; i <= m_nLastBar && i < kdata.GetSize(); ++i)
    for (double v : {kdata.GetTQ(i) * 0.01, kdata.GetHCTQ(i, 0) * 0.01}) {
      // Both series share one scale, so their heights can be compared directly. The found flag
      // lets the first value set both ends, whatever its size.
      if (!found || v < min) min = v;
      if (!found || v > max) max = v;
      found = true;
    }
  if (!found) return;
  // A tenth of the span is added at each end: 1000 to 2000 becomes 900 to 2100. When that is less
  // than 1, a tenth of the maximum is used, so a constant 500 gets 450 to 550 and shows as a level
  // line.
  double o = (max - min) * 0.1;
  if (o < 1) o = max * 0.1;
  min -= o;
  max += o;
  const bool again = legend && m_bPassesInARow;
  if (!again) DrawScaleGrid(dc, left, top, right, bottom, m_nTitleHeight, 3, min, max, 0, 1, 2, 1);
  if (legend) {
    const int bar = m_nCursor >= 0 ? m_nCursor : kdata.GetSize() - 1;
    if (bar >= 0 && bar < kdata.GetSize()) {
      DrawTextAt(dc, left + 5, top + 1, ("流通盘: " + FormatVolumeValue(2, kdata.GetTQ(bar) * 0.01)).c_str(), 0, 14,
                 0, Colour(26));
      DrawTextAt(dc, left + 150, top + 1,
                 ("活筹流通盘: " + FormatVolumeValue(2, kdata.GetHCTQ(bar, 0) * 0.01)).c_str(), 0, 14, 0, Colour(27));
    }
  }
  // Shares that never change leave no span to spread a curve over.
  if (again || max - min < 0.0001) return;
  // The margin added to the range keeps the curves off the strip and the bottom, so no test
  // against the band is made here.
  const int h = bottom - m_nTitleHeight - top;
  KLinePaintCache& cache = PaintCache();
  CPen* oldPen = dc->SelectObject(cache.Pen(PS_SOLID, 1, Colour(26)));
  for (int series = 0; series < 2; ++series) {
    // Series 0 and 1 take colours 26 and 27, matching the two legend texts above.
    dc->SelectObject(cache.Pen(PS_SOLID, 1, Colour(26 + series)));
    bool started = false;
    for (int i = m_nFirstBar; i <= m_nLastBar && i < kdata.GetSize(); ++i) {
      int centre = 0;
      if (!GetBarRect(i, nullptr, nullptr, nullptr, &centre)) continue;
      const double v = series == 0 ? kdata.GetTQ(i) * 0.01 : kdata.GetHCTQ(i, 0) * 0.01;
      const int y = int(bottom - h * (v - min) / (max - min));
      // LineTo continues from the context's current position, so a bar without a place on the
      // chart is bridged by a straight line. The first point of each series must be a MoveTo, or
      // it would be joined to the end of the previous one.
      if (started)
        dc->LineTo(centre, y);
      else
        dc->MoveTo(centre, y);
      started = true;
    }
  }
  dc->SelectObject(oldPen);
}
