// The column of indicator panes: the choice of painter by indicator id,
// the pane's background, frame and title line, the title-bar boxes and the
// four volume-mode boxes.
#include "app_fonts.h"
#include "chart_draw.h"
#include "kline_graph_base.h"
#include "kline_paint_cache.h"
#include "kline_resources.h"
#include "profile.h"
#include "tech_indicator.h"

namespace {

// Paints the column of indicator panes. DrawTechPanes walks the pane records: a system indicator's
// object draws its own pane, while other ids go through DispatchPane twice, first for the ground
// and then for what lies above it. DispatchPane picks the painter from the id and the volume mode,
// then adds the separator and title boxes. Those boxes share m_boxName[0], the measured width of
// the name box, so measuring has to come before the boxes placed beside it. DrawVolumeBand takes a
// shorter path for a bare volume band, with the top pass and the mode boxes only.
COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// The painter of each stock library indicator id of the panes.
using PanePainter = void (CKLineGraphBase::*)(CDC*, RECT, int);
// Ids 9 and 12 in mode 4 are settled by DispatchPane before it asks here, since DrawFloatSharePane
// takes loose edges and a flag and does not fit the PanePainter signature. An unknown id gives
// null, and the pane then keeps just its ground, frame and title.
PanePainter PainterOf(int id, int volumeMode) {
  switch (id) {
    case 10: return &CKLineGraphBase::DrawMIKE;
    case 11: return &CKLineGraphBase::DrawPSY;
    case 12:
      switch (volumeMode) {
        case 2: return &CKLineGraphBase::DrawVolumeAmount;
        case 3: return &CKLineGraphBase::DrawVolumeHandRate;
        default: return &CKLineGraphBase::DrawVolume;
      }
    case 13: return &CKLineGraphBase::DrawVR;
    case 14: return &CKLineGraphBase::DrawVROC;
    case 15: return &CKLineGraphBase::DrawOBV;
    case 16: return &CKLineGraphBase::DrawVMACD;
    case 17: return &CKLineGraphBase::DrawWVAD;
    case 18: return &CKLineGraphBase::DrawEMV;
    case 19: return &CKLineGraphBase::DrawVRSI;
    case 24: return &CKLineGraphBase::DrawKDJ;
    case 25: return &CKLineGraphBase::DrawR;
    case 26: return &CKLineGraphBase::DrawRSI;
    case 27: return &CKLineGraphBase::DrawBIAS;
    case 28: return &CKLineGraphBase::DrawMTM;
    case 29: return &CKLineGraphBase::DrawDMI;
    case 30: return &CKLineGraphBase::DrawROC;
    case 31: return &CKLineGraphBase::DrawCCI;
    case 32: return &CKLineGraphBase::DrawCV;
    case 33: return &CKLineGraphBase::DrawARBR;
    case 34: return &CKLineGraphBase::DrawREI;
    case 35: return &CKLineGraphBase::DrawDMKI;
    case 36: return &CKLineGraphBase::DrawPCNT;
    case 37: return &CKLineGraphBase::DrawHLC;
    case 38: return &CKLineGraphBase::DrawCDP;
    case 39: return &CKLineGraphBase::DrawASI;
    case 40: return &CKLineGraphBase::DrawATR;
    case 41: return &CKLineGraphBase::DrawCYO;
    case 42: return &CKLineGraphBase::DrawDCYO;
    case 43: return &CKLineGraphBase::DrawHSL;
    case 44: return &CKLineGraphBase::DrawDPER;
    default: return nullptr;
  }
}

const char* const kVolumeModeTexts[] = {"量", "额", "率", "盘"};

}  // namespace

void CKLineGraphBase::DrawTechPanes(CDC* dc) {
  // The rectangle is handed over before each drawing, so a special indicator follows a changed
  // layout without being told separately.
  for (TechPane& p : m_arrTechPanes) {
    if (p.special) {
      p.special->SetRect(p.rect);
      p.special->DrawLegendBar(dc);
      continue;
    }
    // Both passes in a row: what the second one would draw again over the
    // first is drawn once.
    m_bPassesInARow = TRUE;
    DispatchPane(dc, p.id, p.rect, 0);
    DispatchPane(dc, p.id, p.rect, 1);
    m_bPassesInARow = FALSE;
  }
}

// Pass 0 lays the ground, pass 1 goes over it. The flag m_bPassesInARow tells whether pass 1
// follows at once; a pass 0 run by itself must still draw the title boxes, so the flag may not
// stay set after the pair.
void CKLineGraphBase::DispatchPane(CDC* dc, int id, RECT pane, int pass) {
  const int l = pane.left, t = pane.top, r = pane.right, b = pane.bottom;
  if (pass == 0) {
    dc->FillSolidRect(&pane, Colour(15));
    dc->Draw3dRect(&pane, Colour(16), Colour(16));
    // Goes over the left edge of the frame just drawn, so it has to follow Draw3dRect to be seen.
    KeptPen pen(dc, PaintCache(), PS_SOLID, 1, Colour(45));
    dc->MoveTo(l, t);
    dc->LineTo(l, b);
  }
  // The grid and the lines of the first pass lie under the title strip.
  if (pass == 0 && m_bLegendsOnly)
    ;
  else if (id == 9)
    DrawMACD(dc, pane, pass);
  else if (id == 12 && m_nVolSetPara == 4)
    DrawFloatSharePane(dc, l, t, r, b, pass == 1);
  else if (PanePainter painter = PainterOf(id, m_nVolSetPara))
    (this->*painter)(dc, pane, pass);
  // With both bar indexes at -1 the strip is filled here. It stays inside the frame: at top 100
  // and title height 18 it covers rows 101 to 116, above the separator on row 118.
  if (m_nFirstBar == -1 && m_nLastBar == -1) {
    const RECT strip{l + 1, t + 1, r - 1, t + m_nTitleHeight - 1};
    dc->FillSolidRect(&strip, Colour(40));
  }
  {
    KeptPen pen(dc, PaintCache(), PS_SOLID, 1, Colour(16));
    dc->MoveTo(l, t + m_nTitleHeight);
    dc->LineTo(r, t + m_nTitleHeight);
  }
  // The second pass fills the title strip again: the boxes go on it then.
  if (pass == 0 && m_bPassesInARow) return;
  if (id == 12) {
    DrawVolumeModeBoxes(dc, pane);
  } else {
    // Measuring stores the name width that DrawCloseBox reads. The cover then wipes the strip from
    // 2 pixels left of the note box to the right edge, so it must run before any of the four boxes
    // is drawn.
    MeasureNameBox(dc, "指标选择");
    CoverTitleStrip(dc, pane, NoteBoxRect(pane).left - 2, 40);
    DrawNameBox(dc, pane, "指标选择");
    DrawCloseBox(dc, pane);
    DrawMaxBox(dc, pane);
    DrawHelpBox(dc, pane);
  }
}

// Draws pass 1 directly, without the ground and frame DispatchPane would give. Modes other than 2,
// 3 and 4 fall back to plain volume, as in PainterOf.
void CKLineGraphBase::DrawVolumeBand(CDC* dc, int left, int top, int right, int bottom) {
  const RECT band{left, top, right, bottom};
  switch (m_nVolSetPara) {
    case 2: DrawVolumeAmount(dc, band, 1); break;
    case 3: DrawVolumeHandRate(dc, band, 1); break;
    case 4: DrawFloatSharePane(dc, left, top, right, bottom, 1); break;
    default: DrawVolume(dc, band, 1); break;
  }
  DrawVolumeModeBoxes(dc, band);
}

void CKLineGraphBase::DrawVolumeModeBoxes(CDC* dc, RECT owner) {
  if (!dc || RectIsEmpty(owner)) return;
  CFont* font = SelectSimSunFont(dc, 12);
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF colour = dc->GetTextColor();
  const int w = dc->GetTextExtent("中", -1).cx;
  // The width of one full-width character in the selected font, stored ahead of the VolumeBoxRect
  // calls below.
  m_nVolBoxWidth = w;
  CoverTitleStrip(dc, owner, VolumeBoxRect(owner, 0).left - 2, 15);
  // Modes count from 1, boxes and texts from 0: mode 3 lights box 2. A mode outside 1 to 4 leaves
  // all four in the unselected colour.
  for (int k = 1; k <= 4; ++k) {
    RECT box = VolumeBoxRect(owner, k - 1);
    dc->SetTextColor(Colour(k == m_nVolSetPara ? 42 : 43));
    dc->DrawText(kVolumeModeTexts[k - 1], -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  dc->SetTextColor(colour);
  dc->SetBkMode(mode);
  if (font) dc->SelectObject(font);
}

void CKLineGraphBase::DrawMaxBox(CDC* dc, RECT pane) {
  const int x0 = MaxBoxRect(pane).left;
  // Moves the outline down as the title grows: a title height of 18 gives (2 + 18 - 16) / 2 = 2,
  // so the outline runs from 4 to 12 pixels below the pane's top.
  const int offset = (2 + m_nTitleHeight - 16) / 2;
  KeptPen pen(dc, PaintCache(), PS_SOLID, 2, Colour(38));
  const int top = pane.top + 2 + offset, bottom = pane.top + 10 + offset;
  dc->MoveTo(x0 + 2, top);
  dc->LineTo(x0 + 12, top);
  dc->LineTo(x0 + 12, bottom);
  dc->LineTo(x0 + 2, bottom);
  dc->LineTo(x0 + 2, top);
  dc->MoveTo(x0 + 2, pane.top + 8);
  dc->LineTo(x0 + 12, pane.top + 8);
}

void CKLineGraphBase::DrawHelpBox(CDC* dc, RECT pane) {
  RECT box = NoteBoxRect(pane);
  const int mode = dc->SetBkMode(TRANSPARENT);
  CFont* font = SelectSimSunFont(dc, 13);
  const COLORREF colour = dc->SetTextColor(Colour(38));
  dc->DrawText("?", -1, &box, 13);
  dc->SetTextColor(colour);
  if (font) dc->SelectObject(font);
  dc->SetBkMode(mode);
}

// Has to measure with the same font and the same fallback text as DrawNameBox, or the frame would
// not match its text. The 2 extra pixels leave room for the frame: a text 56 wide gives 58. The
// caller's font is put back before returning.
int CKLineGraphBase::MeasureNameBox(CDC* dc, const char* text) {
  CFont* font = SelectSimSunFont(dc, 14);
  if (!text || !*text) text = KLineString(IDS_SELECT_TECH);
  m_boxName[0] = dc->GetTextExtent(text, -1).cx + 2;
  if (font) dc->SelectObject(font);
  return m_boxName[0];
}

// The left edge is held inside the frame: with a pane starting at 0, a requested -20 becomes 1. A
// pane too narrow to leave any width is skipped.
void CKLineGraphBase::CoverTitleStrip(CDC* dc, const RECT& pane, int left, int strip) {
  const RECT cover{std::max(left, int(pane.left) + 1), pane.top + 1, pane.right - 1, pane.top + m_nTitleHeight - 1};
  if (cover.right > cover.left) dc->FillSolidRect(&cover, Colour(strip));
}

void CKLineGraphBase::DrawNameBox(CDC* dc, RECT pane, const char* text) {
  m_boxName[1] = pane.top;
  m_boxName[2] = pane.right;
  m_boxName[3] = 18;
  if (!text || !*text) text = KLineString(IDS_SELECT_TECH);
  const int w = MeasureNameBox(dc, text);
  CFont* font = SelectSimSunFont(dc, 14);
  // Centres a box 2 pixels taller than the text: title height 18 and text height 14 give a gap of
  // 1, so the box is 16 high.
  const int g = (m_nTitleHeight - dc->GetTextExtent("中", -1).cy - 2) / 2;
  RECT box{pane.right - w, pane.top + g, pane.right, pane.top + m_nTitleHeight - g};
  dc->Draw3dRect(&box, Colour(16), Colour(16));
  const COLORREF colour = dc->SetTextColor(Colour(27));
  const int mode = dc->SetBkMode(TRANSPARENT);
  dc->DrawText(text, -1, &box, DT_CENTER | DT_VCENTER);
  dc->SetBkMode(mode);
  dc->SetTextColor(colour);
  if (font) dc->SelectObject(font);
}

// Two crossing strokes between the same two x positions with their heights swapped. The right end
// hangs on the name box: pane right 500 and name width 58 end them at x 434, so a stale
// m_boxName[0] would misplace the cross.
void CKLineGraphBase::DrawCloseBox(CDC* dc, RECT pane) {
  const RECT box = CloseBoxRect(pane);
  const int w = m_boxName[0], t = pane.top;
  KeptPen pen(dc, PaintCache(), PS_SOLID, 2, Colour(38));
  dc->MoveTo(box.left + 3, t + m_boxClose[1] + 2);
  dc->LineTo(pane.right - w - 8, t + m_boxClose[3] - m_boxClose[1] - 2);
  dc->MoveTo(box.left + 3, t + m_boxClose[3] - m_boxClose[1] - 2);
  dc->LineTo(pane.right - w - 8, t + m_boxClose[1] + 2);
}
