// The main pane: its title, the price scale, the bars in six shapes with
// their ex-rights colours, tower splits and turning marks, the overlays
// drawn over the prices, the drawing lines and the cursor cross.
#include <algorithm>
#include <cmath>

#include "app_fonts.h"
#include "chart_draw.h"
#include "kline_graph_base.h"
#include "kline_paint_cache.h"
#include "kline_resources.h"
#include "names.h"
#include "profile.h"
#include "tech_indicator.h"
#include "text_codec.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

constexpr COLORREF kExRightsDown = RGB(0, 235, 0);
constexpr COLORREF kExRightsUp = RGB(255, 84, 255);
constexpr COLORREF kTurnDown = RGB(255, 255, 0);

// The moving average of a period, the value accessor of the MA legend.
BOOL MaValue(CTechnique* object, double* value, int index, int days, BOOL cont) {
  return static_cast<CMA*>(object)->Calculate(value, index, days, cont);
}

}  // namespace

void CKLineGraphBase::DrawMainPane(CDC* dc) {
  CKData& kdata = ShownKData();
  // The title's colour stays set: the price scale writes its labels in it.
  dc->SetTextColor(Colour(24));
  int mode = dc->SetBkMode(TRANSPARENT);
  CFont* font = SelectSimSunFont(dc, 12);
  std::string title;
  if (m_bCompact) title = wp::FromCodePage(m_stock.GetStockInfo().GetStockName()) + "  ";
  title += AfxGetKTypeString(m_nPeriod).c_str();
  const int x = m_rcChart.left + 8, y = m_rcChart.top + 2;
  dc->TextOut(x, y, title.c_str(), int(title.size()));
  const int titleWidth = dc->GetTextExtent(title.c_str(), int(title.size())).cx;
  dc->TextOut(m_rcChart.left + titleWidth + 13, y, KLineString(IDS_KLINE_TITLE), -1);
  if (font) dc->SelectObject(font);
  dc->SetBkMode(mode);

  double min = 0, max = 0;
  if (!GetMainRange(m_nFirstBar, m_nLastBar, &min, &max)) return;
  RECT area = m_rcPrice;
  area.top -= m_nTitleHeight;
  GetExtTechMinMax(&area, &kdata, &m_stock, m_nFirstBar, m_nLastBar, &min, &max);
  DrawPriceScale(dc);

  for (TechPane& p : m_arrMainTechs) {
    if (p.id != 6) continue;
    if (p.special) {
      p.special->SetRect(area);
      p.special->DrawLegendBar(dc);
    } else {
      DispatchOverlay(dc, 6, area, 0, min, max);
    }
  }

  const BOOL solid = AfxGetProfile().GetSolidKLine();
  const bool index = m_stock.GetStockInfo().IsIndex();
  const CDrTqData& dr = m_stock.GetDrTqData();
  // A bar's lines lie outside its body and its neighbours: the lines of
  // all bars are drawn after the bodies, one call a colour.
  KLinePaintCache& cache = PaintCache();
  cache.gatherBarLines = true;
  // The bars lie under the title strip.
  for (int i = m_nFirstBar; i <= m_nLastBar && !m_bLegendsOnly; ++i) {
    const int prev = i > 0 ? i - 1 : i;
    BOOL exRights = 0;
    if (!index && prev != i && i < kdata.GetSize())
      exRights = dr.GetShareCurrency(kdata.GetDateDay(prev)) != dr.GetShareCurrency(kdata.GetDateDay(i));
    DrawBar(dc, i, &kdata, min, max, exRights, solid);
  }
  cache.gatherBarLines = false;
  for (auto& [colour, lines] : cache.barLines) {
    if (lines.Empty()) continue;
    KeptPen pen(dc, cache, PS_SOLID, 1, colour);
    lines.Flush(dc);
  }

  for (TechPane& p : m_arrMainTechs) {
    if (p.id == 6) continue;
    if (p.special) {
      p.special->SetRect(area);
      p.special->DrawLegendBar(dc);
    } else {
      DispatchOverlay(dc, p.id, area, 0, min, max);
    }
  }
  if (!m_arrMainTechs.empty()) {
    TechPane& first = m_arrMainTechs.front();
    if (first.special) {
      first.special->SetRect(area);
      first.special->DrawLegendBar(dc);
    } else {
      DispatchOverlay(dc, first.id, area, 1, min, max);
    }
  }

  DrawExtTechMain(dc, &area, &kdata, &m_stock, m_nFirstBar, m_nLastBar, m_nCursor, min, max);
  RECT band{area.left, area.top, area.right, area.top + m_nTitleHeight};
  DrawExtTechLast(dc, &band, &kdata, &m_stock, m_nFirstBar, m_nLastBar, m_nCursor, min, max);
  DrawLines(dc);
  // The cross goes over the finished layers (see Paint).
  m_bCursorDue = TRUE;
  // The overlays' legend fills the strip; without one it is the pane's.
  CoverTitleStrip(dc, m_rcMain, m_rcMain.right - MeasureNameBox(dc, "快捷选择") - 2, m_arrMainTechs.empty() ? 15 : 40);
  DrawNameBox(dc, m_rcMain, "快捷选择");
}

void CKLineGraphBase::DrawBar(CDC* dc, int index, CKData* kdata, double min, double max, BOOL exRights,
                              BOOL solid) {
  if (!dc || !kdata || index < m_nFirstBar || index > m_nLastBar || index < 0 || index >= kdata->GetSize() ||
      max - min < 0.0001)
    return;
  RECT slot;
  int L = 0, R = 0, C = 0;
  if (!GetBarRect(index, &slot, &L, &R, &C) || slot.right > m_rcPrice.right) return;
  const kdata_t bar = kdata->ElementAt(index);
  const int bottom = m_rcPrice.bottom, height = m_rcPrice.bottom - m_rcPrice.top;
  auto y = [&](double v) { return int(bottom - height * (v - min) / (max - min)); };
  const int yLow = y(bar.m_fLow), yHigh = y(bar.m_fHigh), yOpen = y(bar.m_fOpen), yClose = y(bar.m_fClose);
  RECT body{L, std::min(yOpen, yClose), R, std::max(yOpen, yClose) + 1};

  LayoutMine(dc, index, &body);
  RECT column{L, m_rcPrice.top, R, m_rcPrice.bottom};
  DrawExtTechPanes(dc, &column, kdata, &m_stock, 0, index, min, max);

  const COLORREF up = Colour(17), down = Colour(19), simulated = Colour(21), background = Colour(15);
  const bool isSim = IsSimulated(bar);
  const bool falling = bar.m_fClose < bar.m_fOpen;
  const COLORREF exColour = falling ? kExRightsDown : kExRightsUp;
  const bool hasPrev = index > 0;
  const kdata_t prev = hasPrev ? kdata->ElementAt(index - 1) : bar;
  KLinePaintCache& cache = PaintCache();

  auto drawBody = [&](COLORREF colour, bool fill) {
    // A frame one pixel wide is the filled body itself.
    if (fill || body.right - body.left == 1)
      dc->FillSolidRect(&body, colour);
    else
      dc->Draw3dRect(&body, colour, colour);
  };
  // Segments of the bar: gathered while the main pane draws all its bars.
  auto line = [&](COLORREF colour, int x1, int y1, int x2, int y2) {
    if (cache.gatherBarLines) {
      cache.barLines[colour].Add(x1, y1, x2, y2);
      return;
    }
    KeptPen pen(dc, cache, PS_SOLID, 1, colour);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
  };
  auto drawWick = [&](COLORREF colour) {
    line(colour, C, yHigh, C, body.top);
    line(colour, C, body.bottom, C, yLow);
  };

  switch (m_nShape) {
    case 2: {
      COLORREF colour = isSim ? simulated : up;
      if (exRights) {
        colour = exColour;
        dc->FillSolidRect(&body, colour);
      }
      dc->SetBkColor(background);
      line(colour, slot.left, yHigh, slot.left, yLow);
      line(colour, slot.left, yClose, slot.right, yClose);
      break;
    }
    case 3: {
      COLORREF colour = bar.m_fClose >= bar.m_fOpen ? up : down;
      if (isSim) colour = simulated;
      dc->SetBkColor(background);
      if (exRights)
        drawBody(exColour, true);
      else
        drawBody(colour, falling || solid);
      if (hasPrev) {
        const int y0 = y(prev.m_fOpen);
        if (prev.m_fClose > prev.m_fOpen && bar.m_fClose < bar.m_fOpen) {
          // The part still above the previous open stays drawn as rising.
          body.bottom = std::min(int(body.bottom), y0);
          if (body.bottom > body.top) {
            const COLORREF frame = isSim ? simulated : up;
            dc->FillSolidRect(&body, background);
            dc->Draw3dRect(&body, frame, frame);
          }
        } else if (prev.m_fClose < prev.m_fOpen && bar.m_fClose > bar.m_fOpen) {
          body.top = std::max(int(body.top), y0);
          if (body.bottom > body.top) dc->FillSolidRect(&body, isSim ? simulated : down);
        }
      }
      break;
    }
    case 4:
    case 5:
    case 6: {
      SWav2ZnData record{};
      FindSpriteRecord(bar.m_date, &record);
      const COLORREF colour = IsSpriteSignal(&record, (record.m_dwBits >> 20) & 7) ? up : down;
      drawBody(colour, falling || solid);
      drawWick(colour);
      break;
    }
    default: {
      COLORREF colour = falling ? down : up;
      if (std::fabs(bar.m_fClose - bar.m_fOpen) < 0.01f)
        colour = hasPrev && bar.m_fClose < prev.m_fClose ? down : up;
      if (isSim) colour = simulated;
      dc->SetBkColor(background);
      if (exRights) {
        colour = exColour;
        drawBody(colour, true);
      } else {
        drawBody(colour, falling || solid);
      }
      drawWick(colour);
      break;
    }
  }

  if (m_nPeriod >= CKData::ktypeDay3 && m_nPeriod <= CKData::ktypeDay13 && index - 2 >= 0) {
    const kdata_t& b2 = kdata->ElementAt(index - 2);
    const kdata_t& b1 = kdata->ElementAt(index - 1);
    if (b2.m_fHigh <= b1.m_fHigh && b1.m_fHigh > bar.m_fHigh)
      DrawTriangleMark(RECT{slot.left, yHigh - 7, slot.right, yHigh - 2}, TRUE, dc, kTurnDown);
    else if (b2.m_fLow >= b1.m_fLow && b1.m_fLow < bar.m_fLow)
      DrawTriangleMark(RECT{slot.left, yLow + 2, slot.right, yLow + 7}, FALSE, dc, up);
  }
}

void CKLineGraphBase::DrawTriangleMark(RECT box, BOOL pointDown, CDC* dc, COLORREF colour) {
  if (!dc) return;
  KLinePaintCache& cache = PaintCache();
  CPen* oldPen = dc->SelectObject(cache.Pen(PS_SOLID, 1, colour));
  CBrush* oldBrush = dc->SelectObject(cache.Brush(colour));
  const int y1 = pointDown ? box.top : box.bottom, y2 = pointDown ? box.bottom : box.top;
  const POINT points[3] = {{box.left, y1}, {box.right, y1}, {box.left + (box.right - box.left) / 2, y2}};
  dc->Polygon(points, 3);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void CKLineGraphBase::DispatchOverlay(CDC* dc, int id, RECT area, int pass, double min, double max) {
  switch (id) {
    case 1: DrawMA(dc, area, pass, min, max); break;
    case 2: DrawBBI(dc, area, pass, min, max); break;
    case 3: DrawBOLL(dc, area, pass, min, max); break;
    case 4: DrawPV(dc, area, pass, min, max); break;
    case 5: DrawSAR(dc, area, pass, min, max); break;
    case 6: DrawCW(dc, area, pass, min, max); break;
    default: break;
  }
}

void CKLineGraphBase::DrawMA(CDC* dc, RECT area, int pass, double min, double max) {
  auto* ma = static_cast<CMA*>(ReattachIfChanged(1));
  DrawTechLegend(dc, area, pass == 1, min, max, 1, ma, &ShownKData(), ma->m_adwMADays, MaValue);
}

void CKLineGraphBase::DrawBBI(CDC* dc, RECT area, int pass, double min, double max) {
  DrawTechLines1(dc, area, pass == 1, min, max, 2, ReattachIfChanged(2), &ShownKData(), Colour(26), 1, 1);
}

void CKLineGraphBase::DrawBOLL(CDC* dc, RECT area, int pass, double min, double max) {
  const COLORREF colours[] = {Colour(20), Colour(17), Colour(18)};
  static const char* const names[] = {"MB", "UP", "DOWN"};
  DrawTechLines3(dc, area, pass == 1, min, max, 3, ReattachIfChanged(3), &ShownKData(), colours, names, 1);
}

void CKLineGraphBase::DrawPV(CDC* dc, RECT area, int pass, double min, double max) {
  DrawTechLines1(dc, area, pass == 1, min, max, 4, ReattachIfChanged(4), &ShownKData(), Colour(26), 1, 1);
}

void CKLineGraphBase::DrawSAR(CDC* dc, RECT area, int pass, double min, double max) {
  DrawTechLines1(dc, area, pass == 1, min, max, 5, ReattachIfChanged(5), &ShownKData(), Colour(26), 2, 1);
}

void CKLineGraphBase::DrawCW(CDC* dc, RECT area, int pass, double min, double max) {
  if (m_nFirstBar < 0 || m_nLastBar < 0 || pass == 1) return;
  // A flat range has no price axis to spread the chips over.
  if (max - min < 0.0001) return;
  const COLORREF colour = Colour(22);
  auto* cw = static_cast<CCW*>(ReattachIfChanged(6));
  const double step = (max - min) * 0.003;
  CSPDWordArray prices, volumes;
  double sum = 0, largest = 0;
  if (!cw->CalculatePastCW(-1, 0, &m_stock.GetStockInfo(), step, prices, volumes, &sum, &largest, nullptr, nullptr) ||
      sum < 0 || largest < 0.0001)
    return;
  const int l = area.left, t = area.top, r = area.right, b = area.bottom;
  KeptPen pen(dc, PaintCache(), PS_SOLID, 3, colour);
  const int levels = std::min(prices.GetSize(), volumes.GetSize());
  for (int i = 0; i < levels; ++i) {
    const double price = prices[i] * 0.001;
    const int y = int(b - (b - m_nTitleHeight - t) * (price - min) / (max - min));
    if (!(t + m_nTitleHeight + 1 < y && y < b - 2)) continue;
    const int x = int(r - double(volumes[i]) * (r - l) / (largest * 3));
    dc->MoveTo(x, y);
    dc->LineTo(r - 1, y);
  }
}
