// The paint of the K-line chart: the back buffer and its layers, the date
// axis, the locked-bar line, the price scale, the picture of a stock
// without bars and the main pane's background with the selected interval.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app_fonts.h"
#include "chart_draw.h"
#include "chart_labels.h"
#include "kline_graph_base.h"
#include "kline_helpers.h"
#include "kline_paint_cache.h"
#include "kline_resources.h"
#include "names.h"
#include "profile.h"
#include "session_services.h"
#include "sp_time.h"
#include "tech_indicator.h"
#include "wnd.h"

namespace {

// Paints the chart in two levels: PaintLayers draws everything but the cursor cross into a back
// buffer held by KLinePaintCache, and Paint copies it to the target and draws the cross on the
// target alone. The buffer is reused while LayersKey, a snapshot of the state behind the picture,
// still matches and the layers are not marked stale. RepaintCursor does less still: it restores
// what lay under the old cross and, if asked, redraws the legend strips. It needs a completed
// Paint first. State that changes the picture must enter the key or mark the layers stale.
COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

}  // namespace

bool CKLineGraphBase::LayersKey::operator==(const LayersKey& o) const {
  // The last bar is compared byte by byte, so a push that changes it without adding a bar is
  // noticed. Panes, overlays and selected bars are held as counts only: replacing one by another
  // leaves the key equal, and such a change has to be signalled by marking the layers stale.
  return kdata == o.kdata && bars == o.bars && std::memcmp(&lastBar, &o.lastBar, sizeof lastBar) == 0 &&
         dataGeneration == o.dataGeneration && first == o.first && last == o.last && cursor == o.cursor &&
         locked == o.locked && period == o.period && format == o.format && dataType == o.dataType &&
         shape == o.shape && volMode == o.volMode && intervalFirst == o.intervalFirst &&
         intervalLast == o.intervalLast && solid == o.solid && profileVolume == o.profileVolume && compact == o.compact && enlarged == o.enlarged && barPitch == o.barPitch && RectEquals(chart, o.chart) && RectEquals(main, o.main) &&
         RectEquals(volume, o.volume) && panes == o.panes && overlays == o.overlays && selected == o.selected &&
         lockMode == o.lockMode && cursorShown == o.cursorShown && highLow == o.highLow && colours == o.colours;
}

CKLineGraphBase::LayersKey CKLineGraphBase::CurrentLayersKey() {
  LayersKey key;
  CKData& kdata = ShownKData();
  key.kdata = &kdata;
  key.bars = kdata.GetSize();
  if (key.bars > 0) key.lastBar = kdata.ElementAt(key.bars - 1);
  key.dataGeneration = m_nDataGeneration;
  key.first = m_nFirstBar;
  key.last = m_nLastBar;
  key.cursor = m_nCursor;
  key.locked = m_nLockedBar;
  key.period = m_nPeriod;
  key.format = m_nKFormat;
  key.dataType = m_nMainDataType;
  key.shape = m_nShape;
  key.volMode = m_nVolSetPara;
  key.intervalFirst = m_lineCtx.first;
  key.intervalLast = m_lineCtx.last;
  key.compact = m_bCompact;
  key.enlarged = m_bPaneEnlarged;
  key.barPitch = m_fBarPitch;
  key.chart = m_rcChart;
  key.main = m_rcMain;
  key.volume = m_rcVolume;
  key.panes = m_arrTechPanes.size();
  key.overlays = m_arrMainTechs.size();
  key.selected = size_t(m_arrSelBars.GetSize());
  key.lockMode = m_bLockMode;
  key.cursorShown = m_bCursorShown;
  key.highLow = m_bShowHighLow;
  key.solid = AfxGetProfile().GetSolidKLine();
  key.profileVolume = AfxGetProfile().GetVolSetPara();
  uint64_t h = 1469598103934665603ull;
  // The profile's colours are folded into one number by xor and multiply. Each step depends on the
  // one before, so two colours changing places normally alter the result too.
  for (int i = 0; i < CColorClass::kColors; ++i) h = (h ^ Colour(i)) * 1099511628211ull;
  key.colours = h;
  return key;
}

BOOL CKLineGraphBase::KeptLayersStand() {
  // The stale mark, a line tool at work and legends that cannot be redrawn each rule out reuse
  // before the key, the costlier test, is built.
  if (m_bLayersStale || m_bLinesTracking || !LegendsRedrawable()) return FALSE;
  for (IDrawLine* line : GetLines())
    if (line->IsDrawing()) return FALSE;
  return !ParametersMoved() && CurrentLayersKey() == m_layersKey;
}

void CKLineGraphBase::Paint(CDC* target) {
  const BOOL kept = m_bLayersKept;
  // Cleared before the first return, so a paint that gives up leaves nothing for RepaintCursor to
  // build on; it is set again only where the layers are known to be complete.
  m_bLayersKept = FALSE;
  if (!HasOwnerWindow() || !m_stock.GetStockInfo().IsValidStock()) return;
  const int width = m_rcChart.right - m_rcChart.left, height = m_rcChart.bottom - m_rcChart.top;
  if (width <= 0 || height <= 0) return;
  CKData& kdata = ShownKData();
  // A context on the window only when the paint is not given one.
  std::optional<CClientDC> client;
  // The optional holds the context until the function returns, which keeps target valid through
  // the last DrawCursor.
  if (!target) target = &client.emplace(m_pOwner);

  // Nothing changed since the layers were drawn (an uncovered window, a
  // paint asked by someone else): they are put back as they stand. Charts
  // with layers drawn from outside state are painted whole.
  if (kept && m_paint && m_paint->width == width && m_paint->height == height && KeptLayersStand()) {
    CDC* dc = &m_paint->memDC;
    // Moving the origin lets source and target share the chart's coordinates: with the chart's
    // left at 200, x 200 is column 0 of the bitmap. The context outlives the paint, so the origin
    // is set back after the copy.
    dc->SetWindowOrg(m_rcChart.left, m_rcChart.top);
    target->BitBlt(m_rcChart.left, m_rcChart.top, width, height, dc, m_rcChart.left, m_rcChart.top, SRCCOPY);
    dc->SetWindowOrg(0, 0);
    // The copy has just covered the old cross, so its marks are forgotten; otherwise RepaintCursor
    // would restore places where nothing is left to remove.
    m_nCursorMarks = 0;
    if (m_bCursorDue && m_bCursorShown) DrawCursor(target, &m_ptMouse);
    m_bLayersKept = TRUE;
    return;
  }

  KLinePaintCache& cache = PaintCache();
  if (!cache.ready) {
    cache.memDC.CreateCompatibleDC(target);
    cache.ready = true;
  }
  if (cache.width != width || cache.height != height) {
    // One bitmap while the size holds.
    if (cache.oldBitmap) cache.memDC.SelectObject(cache.oldBitmap);
    // GDI does not delete a bitmap that is still selected into a context, hence the original one
    // was selected back first. The SelectObject below returns it again for the next change of
    // size.
    cache.bitmap.DeleteObject();
    // Made compatible with the target, not with memDC: a new memory context holds a monochrome
    // bitmap, and one made from it would be monochrome too.
    cache.bitmap.CreateCompatibleBitmap(target, width, height);
    cache.oldBitmap = cache.memDC.SelectObject(&cache.bitmap);
    cache.width = width;
    cache.height = height;
  }
  cache.BeginPaint();
  // Clears the marker rectangles of the last paint, so that bars scrolled out of view are not hit
  // by the mouse at their old places.
  ResetMineLayout();
  CDC* dc = &cache.memDC;
  // The chart's own coordinates land in the bitmap.
  dc->SetWindowOrg(m_rcChart.left, m_rcChart.top);
  // Nothing else in this function sets the flag, so the cross is drawn below only if painting the
  // layers raises it.
  m_bCursorDue = FALSE;
  ++m_nLayerPaints;
  PaintLayers(dc, kdata);
  // What the layers show: the range fitted and the parameters taken on the
  // way count as painted.
  m_bLayersStale = FALSE;
  target->BitBlt(m_rcChart.left, m_rcChart.top, width, height, dc, m_rcChart.left, m_rcChart.top, SRCCOPY);
  dc->SetWindowOrg(0, 0);
  // The cursor cross and its labels lie over the layers on the target
  // alone: the back buffer keeps what is under them.
  m_nCursorMarks = 0;
  if (m_bCursorDue && m_bCursorShown) DrawCursor(target, &m_ptMouse);
  // Taken after the paint, which may have fitted the visible range.
  m_layersKey = CurrentLayersKey();
  m_bLayersKept = TRUE;
}

void CKLineGraphBase::PaintLayers(CDC* dc, CKData& kdata) {
  // The visible range first: fitting it draws nothing.
  const bool layers = !kdata.IsEmpty() && FixVisibleRange();
  // Panes of the stock library's indicators fill themselves first thing:
  // the background under them is left to them.
  bool panesFill = !m_arrTechPanes.empty() && (kdata.IsEmpty() || layers);
  // One special pane is enough to have the whole background filled.
  for (const TechPane& p : m_arrTechPanes) panesFill = panesFill && !p.special;
  const COLORREF background = Colour(15);
  if (panesFill) {
    const RECT& first = m_arrTechPanes.front().rect;
    const RECT& last = m_arrTechPanes.back().rect;
    // Four parts surround the block of panes: above, left, right and below. In a chart of 800 by
    // 600 with panes from x 60 to 740 and y 400 to 580, they are rows 0 to 400, columns 0 to 60
    // and 740 to 800 beside the panes, and rows 580 to 600. This takes the panes to be stacked
    // without gaps and equally wide.
    const RECT parts[] = {{m_rcChart.left, m_rcChart.top, m_rcChart.right, first.top},
                          {m_rcChart.left, first.top, first.left, last.bottom},
                          {first.right, first.top, m_rcChart.right, last.bottom},
                          {m_rcChart.left, last.bottom, m_rcChart.right, m_rcChart.bottom}};
    for (const RECT& part : parts)
      if (!RectIsEmpty(part)) dc->FillSolidRect(&part, background);
  } else {
    dc->FillSolidRect(&m_rcChart, background);
  }
  // Nothing stands on the chart's background yet: the date strip and the
  // main pane, which no earlier layer reaches, need not be filled again.
  m_bFreshBackground = TRUE;

  // Bars whose visible range cannot be fitted take neither branch and leave just background and
  // frame.
  if (kdata.IsEmpty()) {
    PaintNoData(dc);
  } else if (layers) {
    DrawDateAxis(dc);
    DrawVolumeBand(dc, m_rcVolume.left, m_rcVolume.top, m_rcVolume.right, m_rcVolume.bottom);
    DrawTechPanes(dc);
    // The order is the stacking: the main background with the interval's band lies under the bars,
    // the lock line and the high and low marks over them, and the frame goes on last.
    DrawMainBack(dc);
    DrawMainPane(dc);
    if (m_bLockMode) DrawLockLine(dc);
    if (m_bCursorShown) RefreshInfoWnd(dc, 0);
    if (m_bShowHighLow) DrawHighLowMarks(dc);
  }
  m_bFreshBackground = FALSE;
  DrawChartFrame(dc);
}

// Draws lines and fills nothing, so it can go over finished layers and, clipped, over a single
// legend strip.
void CKLineGraphBase::DrawChartFrame(CDC* dc) {
  KLinePaintCache& cache = PaintCache();
  {
    KeptPen pen(dc, cache, PS_SOLID, 1, Colour(16));
    dc->MoveTo(m_rcChart.right, m_rcChart.top);
    dc->LineTo(m_rcChart.right, m_rcChart.bottom);
    dc->LineTo(m_rcChart.left, m_rcChart.bottom);
    dc->LineTo(m_rcChart.left, m_rcChart.top);
    dc->MoveTo(m_rcMain.right, m_rcChart.top);
    dc->LineTo(m_rcMain.right, m_rcMain.top);
    dc->MoveTo(m_rcMain.left, m_rcMain.top);
    dc->LineTo(m_rcChart.left, m_rcMain.top);
    const int axisTop = m_rcChart.bottom - m_nBottomMargin - 1;
    dc->MoveTo(m_rcChart.left, axisTop);
    dc->LineTo(m_rcChart.right, axisTop);
    dc->MoveTo(m_rcMain.left, m_rcVolume.top);
    dc->LineTo(m_rcMain.left, m_rcChart.bottom - m_nBottomMargin);
  }
  {
    KeptPen pen(dc, cache, PS_SOLID, 1, Colour(38));
    dc->MoveTo(m_rcMain.left, m_rcMain.top);
    dc->LineTo(m_rcMain.left, m_rcMain.bottom);
  }
}

void CKLineGraphBase::DrawDateAxis(CDC* dc) {
  if (m_nFirstBar == -1 || m_nLastBar == -1 || m_nLastBar < m_nFirstBar) return;
  RECT strip = m_rcBars;
  strip.top = m_rcChart.bottom - m_nBottomMargin + 1;
  if (!m_bFreshBackground) dc->FillSolidRect(&strip, Colour(15));
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF colour = dc->SetTextColor(Colour(23));
  CFont* font = SelectSimSunFont(dc, 12);
  CKData& kdata = ShownKData();
  const BOOL days = CKData::IsDayOrMin(m_nPeriod);
  const int y = m_rcChart.bottom - m_nBottomMargin + 2;
  const int count = kdata.GetSize();
  int end = 0;
  // Each bar's time is read once: it is the next bar's previous one.
  const int from = std::max(m_nFirstBar, 1);
  CSPTime before;
  bool beforeOk = from - 1 < count && before.FromStockTime(kdata.GetDate(from - 1), days, DWORD(-1));
  for (int i = from; i <= m_nLastBar && i < count; ++i) {
    CSPTime now;
    const bool ok = now.FromStockTime(kdata.GetDate(i), days, DWORD(-1));
    const bool both = ok && beforeOk;
    const CSPTime last = before;
    before = now;
    beforeOk = ok;
    // A bar whose time cannot be read gets no label, and neither does the bar after it, which has
    // nothing to compare with.
    if (!both) continue;
    const char* format = nullptr;
    // A label marks the first bar of a new month on day bars, of a new year on week and month
    // bars, and of a new day on intraday bars: after a bar of 31 January, the bar of 1 February
    // carries the month.
    if (m_nPeriod == CKData::ktypeDay) {
      if (now.GetMonth() != last.GetMonth()) format = "%m";
    } else if (m_nPeriod == CKData::ktypeWeek || m_nPeriod == CKData::ktypeMonth) {
      if (now.GetYear() != last.GetYear()) format = "%y";
    } else if (!days) {
      if (now.GetDay() != last.GetDay()) format = "%d";
    }
    if (!format) continue;
    int x = 0;
    if (!GetBarRect(i, nullptr, &x, nullptr, nullptr) || x <= end) continue;
    const CSPString label = now.Format(format);
    dc->TextOut(x, y, label.c_str(), -1);
    // The right edge of the last label drawn. If one at x 100 is 20 wide, end is 120: a label due
    // at 118 is skipped and one at 121 is drawn.
    end = x + dc->GetTextExtent(label.c_str(), -1).cx;
  }
  if (font) dc->SelectObject(font);
  dc->SetTextColor(colour);
  dc->SetBkMode(mode);
}

void CKLineGraphBase::DrawLockLine(CDC* dc) {
  int x = 0;
  if (!GetBarRect(m_nLockedBar, nullptr, nullptr, nullptr, &x)) return;
  KeptPen pen(dc, PaintCache(), PS_DOT, 1, Colour(21));
  dc->MoveTo(x, m_rcMain.top + 40);
  dc->LineTo(x, m_rcMain.bottom - 20);
}

void CKLineGraphBase::DrawPriceScale(CDC* dc) {
  double min = 0, max = 0;
  if (!GetMainRange(m_nFirstBar, m_nLastBar, &min, &max)) return;
  CKData& kdata = ShownKData();
  if (m_nLastBar >= kdata.GetSize()) return;
  dc->Draw3dRect(&m_rcMain, Colour(16), Colour(16));
  CFont* font = SelectSimSunFont(dc, 12);
  const int mode = dc->SetBkMode(TRANSPARENT);
  double base = 0;
  bool found = false;
  // The scale is built round the last visible close above 0.001. Closes of 10.2, 10.5 and 0 give
  // 10.5, so a bar without a price at the end does not become the base. If no bar qualifies, no
  // levels are drawn.
  for (int i = m_nLastBar; i >= m_nFirstBar && i >= 0; --i)
    if (kdata.ElementAt(i).m_fClose > 0.001f) {
      base = kdata.ElementAt(i).m_fClose;
      found = true;
      break;
    }
  if (!found && m_nFirstBar >= 0) base = kdata.ElementAt(m_nFirstBar).m_fClose;
  if (found) {
    const UINT align = dc->SetTextAlign(TA_RIGHT);
    const COLORREF grid = Colour(16);
    const int digits = m_stock.GetStockInfo().DigitBit();
    for (double v : PriceScaleLevels(base, min, max, [this](double p) { return PriceToY(p); })) {
      const int y = PriceToY(v);
      DrawDotLine(dc, 1, grid, m_rcMain.left, y, m_rcMain.right, y);
      const std::string text = FormatDecimals(digits, v);
      // With TA_RIGHT the x given is where the text ends, two pixels left of the pane, whatever
      // its length; y - 6 centres the 12-pixel font on its grid line.
      dc->TextOut(m_rcMain.left - 2, y - 6, text.c_str(), int(text.size()));
    }
    dc->SetTextAlign(align);
  }
  // The scale leaves the context transparent, whatever it found.
  dc->SetBkMode(TRANSPARENT);
  (void)mode;
  if (font) dc->SelectObject(font);
}

void CKLineGraphBase::PaintNoData(CDC* dc) {
  RECT strip = m_rcBars;
  strip.top = m_rcChart.bottom - m_nBottomMargin + 1;
  dc->FillSolidRect(&strip, Colour(15));
  dc->FillSolidRect(&m_rcMain, Colour(15));
  dc->Draw3dRect(&m_rcMain, Colour(38), Colour(38));
  for (TechPane& p : m_arrTechPanes) {
    if (p.special) {
      p.special->SetRect(p.rect);
      p.special->DrawLegendBar(dc);
    } else {
      // Without bars the panes get pass 0 alone, while RedrawLegendStrips runs passes 0 and 1.
      DispatchPane(dc, p.id, p.rect, 0);
    }
  }
  const COLORREF colour = dc->SetTextColor(Colour(24));
  const RECT title{m_rcChart.left, m_rcChart.top + 2, m_rcMain.right, m_rcMain.top};
  dc->FillSolidRect(&title, Colour(39));
  const int mode = dc->SetBkMode(TRANSPARENT);
  CFont* font = SelectSimSunFont(dc, 12);
  const CSPString period = AfxGetKTypeString(m_nPeriod);
  dc->TextOut(m_rcChart.left + 8, m_rcChart.top + 2, period.c_str(), -1);
  dc->TextOut(m_rcMain.left + 1, m_rcChart.top + 2, KLineString(IDS_KLINE_TITLE), -1);
  if (font) dc->SelectObject(font);
  dc->SetBkMode(mode);
  dc->SetTextColor(colour);
}

void CKLineGraphBase::RefreshInfoWnd(CDC*, int) {
  if (m_nCursor < 0 || m_nCursor >= BarCount()) return;
  // Only invalidates the pop-up, which then paints itself through its own message, so this may be
  // called in the middle of a chart paint. Neither argument is used.
  if (m_pInfoWnd && ::IsWindow(m_pInfoWnd->GetSafeHwnd())) m_pInfoWnd->InvalidateRect(nullptr, TRUE);
}

void CKLineGraphBase::DrawMainBack(CDC* dc) {
  if (!m_bFreshBackground)
    dc->FillSolidRect(&m_rcMain, Colour(15));
  else
    dc->SetBkColor(Colour(15));  // what the fill leaves behind
  dc->Draw3dRect(&m_rcMain, Colour(16), Colour(16));
  if (m_lineCtx.first == -1 || m_lineCtx.last == -1) return;
  int x0 = m_rcPrice.left + int(float(m_lineCtx.first - m_nFirstBar) * m_fBarPitch + 0.5f);
  // The + 1 takes in the whole slot of the last bar. With the price area at 60, a pitch of 8,
  // first visible bar 100 and the interval 102 to 104, the band runs from 60 + 16 = 76 to 60 + 40
  // = 100.
  int x1 = m_rcPrice.left + int(float(m_lineCtx.last - m_nFirstBar + 1) * m_fBarPitch + 0.5f);
  // An interval partly scrolled out is cut at the price area; one wholly outside collapses to no
  // width and is not drawn.
  x0 = std::clamp(int(x0), int(m_rcPrice.left), int(m_rcPrice.right));
  x1 = std::clamp(int(x1), int(m_rcPrice.left), int(m_rcPrice.right));
  if (x1 <= x0) return;
  const RECT band{x0, m_rcPrice.top, x1, m_rcPrice.bottom};
  dc->FillSolidRect(&band, AfxGetProfile().IsBlackGround() ? COLORREF(0x606060) : COLORREF(0xF0C0C0));
}

BOOL CKLineGraphBase::LegendsRedrawable() const {
  // What draws its own legend, or over the whole chart, is painted whole.
  if (HasExtTechs() || m_nVolSetPara == 4) return FALSE;
  for (const auto* list : {&m_arrMainTechs, &m_arrTechPanes})
    for (const TechPane& p : *list)
      if (p.special) return FALSE;
  return TRUE;
}

int CKLineGraphBase::RedrawLegendStrips(CDC* dc, RECT* strips, int room) {
  int count = 0;
  // Each strip is cleared as the paint leaves it before its pane draws and
  // the frame goes over it last, all clipped to the strip.
  auto strip = [&](RECT r, auto&& draw) {
    // A strip beyond the caller's room is neither drawn nor reported, so the count returned
    // matches what changed in the buffer.
    if (RectIsEmpty(r) || count >= room) return;
    strips[count++] = r;
    // IntersectClipRect can only narrow the clip. Without the save and restore the next strip
    // would be clipped to its overlap with this one, usually nothing.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&r);
    dc->FillSolidRect(&r, Colour(15));
    draw();
    DrawChartFrame(dc);
    dc->RestoreDC(saved);
  };
  m_bLegendsOnly = TRUE;
  strip(RECT{m_rcVolume.left, m_rcVolume.top, m_rcVolume.right, m_rcVolume.top + m_nTitleHeight},
        [&] { DrawVolumeBand(dc, m_rcVolume.left, m_rcVolume.top, m_rcVolume.right, m_rcVolume.bottom); });
  for (TechPane& p : m_arrTechPanes)
    strip(RECT{p.rect.left, p.rect.top, p.rect.right, p.rect.top + m_nTitleHeight + 1}, [&] {
      m_bPassesInARow = TRUE;
      DispatchPane(dc, p.id, p.rect, 0);
      DispatchPane(dc, p.id, p.rect, 1);
      m_bPassesInARow = FALSE;
    });
  strip(RECT{m_rcMain.left, m_rcMain.top, m_rcMain.right, m_rcMain.top + m_nTitleHeight}, [&] {
    // The strip has just been filled, so DrawMainBack need not fill again; it still puts back the
    // interval's band before the bars are drawn.
    m_bFreshBackground = TRUE;
    DrawMainBack(dc);
    DrawMainPane(dc);
    m_bFreshBackground = FALSE;
    if (m_bLockMode) DrawLockLine(dc);
    if (m_bShowHighLow) DrawHighLowMarks(dc);
  });
  m_bLegendsOnly = FALSE;
  return count;
}

BOOL CKLineGraphBase::RepaintCursor(BOOL legends) {
  // Returns FALSE when the kept layers cannot serve, before anything has been drawn, and the
  // caller then has to ask for a full repaint. TRUE means the window is already up to date.
  if (!m_bLayersKept || !m_paint || !HasOwnerWindow()) return FALSE;
  KLinePaintCache& cache = *m_paint;
  const int width = m_rcChart.right - m_rcChart.left, height = m_rcChart.bottom - m_rcChart.top;
  if (width <= 0 || height <= 0 || cache.width != width || cache.height != height) return FALSE;
  // A paint on its way draws everything anyway, from layers made then.
  if (m_pOwner->GetUpdateRect(nullptr, FALSE)) return FALSE;
  if (ShownKData().IsEmpty() || m_nFirstBar == -1 || (legends && !LegendsRedrawable())) return FALSE;
  CDC* dc = &cache.memDC;
  dc->SetWindowOrg(m_rcChart.left, m_rcChart.top);
  RECT strips[16];
  const int count = legends ? RedrawLegendStrips(dc, strips, 16) : 0;
  // The strips now show the cursor's bar.
  if (legends) {
    // With the key following the cursor, the next Paint can still reuse the buffer. When the
    // legends were not redrawn the key keeps the old cursor, since the strips still show that bar.
    m_layersKey.cursor = m_nCursor;
    m_layersKey.cursorShown = m_bCursorShown;
  }
  CClientDC window(m_pOwner);
  auto restore = [&](RECT r) {
    // Marks of the cross may reach past the chart, where the bitmap has nothing to copy, so each
    // rectangle is cut to the chart first.
    r.left = std::max(r.left, m_rcChart.left);
    r.top = std::max(r.top, m_rcChart.top);
    r.right = std::min(r.right, m_rcChart.right);
    r.bottom = std::min(r.bottom, m_rcChart.bottom);
    if (r.right > r.left && r.bottom > r.top)
      window.BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, dc, r.left, r.top, SRCCOPY);
  };
  // The old cross goes before the new one is drawn; done the other way round, the restore would
  // wipe out parts of the new cross wherever the two overlap.
  for (int i = 0; i < m_nCursorMarks; ++i) restore(m_rcCursorMarks[i]);
  for (int i = 0; i < count; ++i) restore(strips[i]);
  dc->SetWindowOrg(0, 0);
  m_nCursorMarks = 0;
  if (m_bCursorDue && m_bCursorShown) {
    DrawCursor(&window, &m_ptMouse);
    // This path does not go through PaintLayers, which otherwise refreshes the pop-up, so it is
    // done here.
    RefreshInfoWnd(nullptr, 0);
  }
  return TRUE;
}
