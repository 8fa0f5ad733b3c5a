// The engine's layout, its mappings between bars, prices and pixels, the
// visible range, the cursor with marking, paging, zoom and the what-if
// bars. No window header: repaints and the pointer go through the owner
// hooks of kline_owner.cpp.
#include <algorithm>
#include <cmath>

#include "kline_graph_base.h"
#include "profile.h"
#include "sp_time.h"
#include "sprite_records.h"
#include "tech_indicator.h"

int BodyWidthOf(float pitch) {
  const int n = int(pitch + 0.5f);
  if (n <= 3) return 1;
  if (n == 4) return 3;
  if (n <= 7) return 4;
  return ((n - 4) / 2) * 2 + 1;
}

// ---- layout ----

void CKLineGraphBase::Layout(RECT chart, BOOL panesOnly) {
  MarkLayersStale();
  if (!panesOnly) {
    if (RectIsEmpty(chart)) return;
    m_rcChart = chart;
    const int m = m_nTopMargin, b = m_nBottomMargin, t = m_nTitleHeight;
    m_rcSideBlock = RECT{chart.left + 1, chart.top + 2 * m, chart.left + 61, chart.top + 2 * m + 377};
    int h = chart.bottom - chart.top - b - m;
    if (!m_arrTechPanes.empty()) h = int(float(h) * m_fMainShare);
    m_rcMain = RECT{chart.left + 62, chart.top + m, chart.right, chart.top + m + (7 * h) / 10};
    m_rcVolume = RECT{m_rcMain.left, m_rcMain.bottom, m_rcMain.right, chart.top + m + h};
    m_rcPrice = RECT{m_rcMain.left + 2, m_rcMain.top + t, m_rcMain.right - 2, m_rcMain.bottom - 2};
    if (!m_arrTechPanes.empty())
      m_rcPanes = RECT{m_rcMain.left, m_rcVolume.bottom, m_rcMain.right, chart.bottom - b};
    else
      m_rcPanes = RECT{};
    m_rcBars = RECT{m_rcMain.left, m_rcMain.top, m_rcMain.right, chart.bottom};
  }
  const int n = int(m_arrTechPanes.size());
  if (n < 1) return;
  const int height = m_rcPanes.bottom - m_rcPanes.top;
  const int equal = height / n;
  int y = m_rcPanes.top;
  for (TechPane& p : m_arrTechPanes) {
    int h = equal;
    if (m_bPaneEnlarged) h = p.id == m_nEnlargedTech ? height - (n - 1) * m_nTitleHeight : m_nTitleHeight;
    p.rect = RECT{m_rcPanes.left, y, m_rcPanes.right, y + h};
    y += h;
  }
  DataChanged();
}

void CKLineGraphBase::SetRange(int first, int last, int cursor) {
  MarkLayersStale();
  m_nCursor = cursor;
  m_nFirstBar = first;
  m_nLastBar = last;
  const int n = last - first + 1;
  if (n > 0 && first >= 0 && last >= 0) {
    const int width = m_rcPrice.right - m_rcPrice.left;
    // More bars than pixels: the integer quotient would be 0, the chart
    // would go blank and no zoom step could bring it back.
    const int whole = width / n;
    m_fBarPitch = whole > 0 ? float(whole) : float(width) / float(n);
  }
  SyncViewState();
  m_arrSelBars.RemoveAll();
  DataChanged();
}

// ---- mappings ----

int CKLineGraphBase::IndexToX(int index) {
  return m_rcPrice.left + int(float(index - m_nFirstBar) * m_fBarPitch + 0.5f);
}

int CKLineGraphBase::XToIndex(int x) {
  if (m_fBarPitch <= 0) return m_nFirstBar;
  return int(float(x - m_rcPrice.left) / m_fBarPitch + 0.5f) + m_nFirstBar;
}

int CKLineGraphBase::PriceToY(double price) {
  double min = 0, max = 0;
  if (!GetMainRange(m_nFirstBar, m_nLastBar, &min, &max)) return 0;
  const int top = m_rcPrice.top, bottom = m_rcPrice.bottom;
  // A flat range (a suspended stock) has no scale: its prices sit in the
  // middle of the price area.
  if (max - min < 0.0001) return (top + bottom) / 2;
  return int(bottom - (bottom - top) * (price - min) / (max - min));
}

double CKLineGraphBase::YToPrice(int y) {
  double min = 0, max = 0;
  if (!GetMainRange(m_nFirstBar, m_nLastBar, &min, &max)) return 0;
  const int top = m_rcPrice.top, bottom = m_rcPrice.bottom;
  if (bottom - top <= 0) return min;
  return min + (bottom - y) * (max - min) / (bottom - top);
}

BOOL CKLineGraphBase::GetBarRect(int index, RECT* out, int* left, int* right, int* center) {
  if (index == -1 || index < m_nFirstBar || index > m_nLastBar) return 0;
  const int x0 = m_rcPrice.left + int(float(index - m_nFirstBar) * m_fBarPitch + 0.5f);
  const int x1 = m_rcPrice.left + int(float(index - m_nFirstBar + 1) * m_fBarPitch + 0.5f);
  if (x1 - x0 <= 0 || m_rcBars.bottom - m_rcBars.top <= 0) return 0;
  if (out) *out = RECT{x0, m_rcBars.top, x1, m_rcBars.bottom};
  const int w = BodyWidthOf(m_fBarPitch);
  if (left) *left = x0;
  if (right) *right = x0 + w;
  if (center) *center = x0 + w / 2;
  return 1;
}

int CKLineGraphBase::BarAtPoint(int x, int y) {
  if (!RectHolds(m_rcBars, x, y)) return -1;
  if (m_nFirstBar < 0 || m_nLastBar < m_nFirstBar) return -1;
  // The slots are in x order: start near the point's slot.
  int guess = m_fBarPitch > 0 ? m_nFirstBar + int(float(x - m_rcPrice.left) / m_fBarPitch) : m_nFirstBar;
  guess = std::clamp(guess, m_nFirstBar, m_nLastBar);
  for (int i = std::max(m_nFirstBar, guess - 2); i <= std::min(m_nLastBar, guess + 2); ++i) {
    RECT r;
    if (GetBarRect(i, &r, nullptr, nullptr, nullptr) && RectHolds(r, x, y)) return i;
  }
  RECT r;
  if (GetBarRect(m_nFirstBar, &r, nullptr, nullptr, nullptr) && x <= r.left) return m_nFirstBar;
  if (GetBarRect(m_nLastBar, &r, nullptr, nullptr, nullptr) && x >= r.right) return m_nLastBar;
  return -1;
}

void CKLineGraphBase::PaneAtPoint(int x, int y) {
  if (RectHolds(m_rcVolume, x, y)) {
    m_nCurTech = 12;
    return;
  }
  m_nCurTech = -1;
  for (const TechPane& p : m_arrTechPanes)
    if (RectHolds(p.rect, x, y)) {
      m_nCurTech = p.id;
      return;
    }
}

// ---- the main pane's price range ----

namespace {

// Reads an indicator's parameter fields into a flat list, allocation-free
// for the sizes the indicators have.
class ParamFields : public CTechParamVisitor {
 public:
  void Int(int& v) override { Put(v); }
  void Double(double& v) override { Put(v); }
  void Float(float& v) override { Put(v); }
  void UInt(UINT& v) override { Put(v); }
  void Days(CSPDWordArray& d) override {
    Put(d.GetSize());
    for (DWORD x : d) Put(x);
  }
  bool SameAs(const ParamFields& o) const {
    return count_ == o.count_ && !overflow_ && !o.overflow_ && std::equal(values_, values_ + count_, o.values_);
  }

 private:
  void Put(double v) {
    if (count_ < kMax)
      values_[count_++] = v;
    else
      overflow_ = true;
  }
  static constexpr int kMax = 96;
  double values_[kMax];
  int count_ = 0;
  bool overflow_ = false;
};

}  // namespace

CTechnique* CKLineGraphBase::ReattachIfChanged(int id) {
  CTechnique* mine = m_techParams.GetTechnique(id);
  CTechnique* source = AfxGetProfile().GetTechParameters().GetTechnique(id);
  if (!mine || !source) return mine;
  ParamFields a, b;
  source->VisitParameters(a);
  mine->VisitParameters(b);
  if (!a.SameAs(b)) {
    mine->AttachParameters(*source);
    ++m_nParamAttaches;
    DataChanged();
  }
  return mine;
}

BOOL CKLineGraphBase::ParametersMoved() {
  CTechParameters& profile = AfxGetProfile().GetTechParameters();
  for (int id = 1; id <= kLastParameterId; ++id) {
    CTechnique* mine = m_techParams.GetTechnique(id);
    CTechnique* source = profile.GetTechnique(id);
    if (!mine || !source) continue;
    ParamFields a, b;
    source->VisitParameters(a);
    mine->VisitParameters(b);
    if (!a.SameAs(b)) return TRUE;
  }
  return FALSE;
}

BOOL CKLineGraphBase::GetMainRange(int first, int last, double* min, double* max) {
  if (first < 0 || last < 0) return 0;
  bool special = false;
  for (const TechPane& p : m_arrMainTechs) {
    if (p.special) special = true;
    if (p.id >= 1 && p.id <= 5) ReattachIfChanged(p.id);
  }
  MainRangeCache& c = m_mainRange;
  if (!special && c.valid && c.generation == m_nDataGeneration && c.first == first && c.last == last &&
      c.overlays == m_arrMainTechs.size()) {
    *min = c.min;
    *max = c.max;
    return 1;
  }
  double lo = 0, hi = 0;
  if (!m_kline.GetKData() || !m_kline.GetMinMaxInfo(first, last, &lo, &hi)) return 0;
  for (const TechPane& p : m_arrMainTechs) {
    double l = 0, h = 0;
    BOOL ok = FALSE;
    if (p.special) {
      float fl = 0, fh = 0;
      ok = p.special->GetRange(1, &fl, &fh);
      l = fl;
      h = fh;
    } else {
      // The overlays' own objects, with the user's parameters: the lines
      // drawn stay inside the scale.
      CTechnique* t = p.id >= 1 && p.id <= 5 ? m_techParams.GetTechnique(p.id) : nullptr;
      if (t) ok = t->GetMinMaxInfo(first, last, &l, &h);
    }
    if (ok) {
      if (h > hi) hi = h;
      if (l < lo) lo = l;
    }
  }
  m_pViewState->priceMin = float(lo);
  m_pViewState->priceMax = float(hi);
  c = MainRangeCache{!special, m_nDataGeneration, first, last, m_arrMainTechs.size(), lo, hi};
  *min = lo;
  *max = hi;
  return 1;
}

// ---- the visible range ----

BOOL CKLineGraphBase::FixVisibleRange() {
  const int width = m_rcPrice.right - m_rcPrice.left;
  if (!(m_fBarPitch > 0) || width <= 0) return 0;
  const int n = int(float(width) / m_fBarPitch);
  if (n <= 0) return 0;
  const int count = BarCount();
  const int oldFirst = m_nFirstBar, oldLast = m_nLastBar;
  if (count <= 0) {
    m_nFirstBar = m_nLastBar = m_nCursor = -1;
    SyncViewState();
    return 0;
  }
  int first = m_nFirstBar, last = m_nLastBar, cursor = m_nCursor;
  if (cursor != -1 && (cursor < first || cursor > last)) cursor = -1;
  if (first == -1 || last == -1) {
    last = count - 1;
  } else {
    const int d = last - first;
    // Keep the cursor bar at about the same place while zooming.
    if (d + 1 < n && cursor != -1 && d > 0)
      last += (n - 1 - d) * (last - cursor) / d;
    else if (d + 1 > n && cursor != -1 && d > 0)
      last -= (d + 1 - n) * (last - cursor) / d;
  }
  last = std::min(last, count - 1);
  first = last - n + 1;
  if (first < 0) {
    first = 0;
    last = n - 1;
  }
  last = std::min(last, count - 1);
  m_nFirstBar = first;
  m_nLastBar = last;
  m_nCursor = cursor;
  if (last < first) return 0;
  if (m_nCursor != -1 && (m_nCursor < first || m_nCursor > last)) m_nCursor = -1;
  SyncViewState();
  if (first != oldFirst || last != oldLast) DataChanged();
  return 1;
}

// ---- cursor and marking ----

BOOL CKLineGraphBase::AddSelBar(int index) {
  if (m_arrSelBars.Find(DWORD(index)) >= 0) return FALSE;
  m_arrSelBars.Add(DWORD(index));
  return TRUE;
}

void CKLineGraphBase::MoveCursorTo(int index, BOOL mark, BOOL keepMark) {
  const int first = m_nFirstBar, last = m_nLastBar;
  const bool marked = m_arrSelBars.GetSize() > 0;
  if (mark && index >= 0) {
    if (m_nCursor < 0) {
      AddSelBar(index);
    } else {
      const int step = index >= m_nCursor ? 1 : -1;
      for (int i = m_nCursor;; i += step) {
        AddSelBar(i);
        if (i == index) break;
      }
    }
  } else if (keepMark && index >= 0) {
    AddSelBar(index);
  } else {
    m_arrSelBars.RemoveAll();
  }
  if (index != -1) {
    const int length = m_nLastBar - m_nFirstBar;
    if (index < m_nFirstBar) {
      m_nFirstBar = index;
      m_nLastBar = index + length;
    } else if (index > m_nLastBar) {
      m_nLastBar = index;
      m_nFirstBar = index - length;
    }
  }
  m_nCursor = index;
  if (index != -1) m_bCursorShown = 1;
  SyncViewState();
  // Within the same bars and without marks the layers stand but for the
  // legends.
  const bool same = first == m_nFirstBar && last == m_nLastBar && !marked && m_arrSelBars.GetSize() == 0;
  if (!same || !RepaintCursor(TRUE)) {
    MarkLayersStale();
    Paint(nullptr);
  }
}

void CKLineGraphBase::MoveCursorBy(int delta, BOOL mark, BOOL keepMark) {
  int target;
  if (m_nCursor >= 0)
    target = m_nCursor + delta;
  else
    target = delta < 0 ? m_nLastBar : delta > 0 ? m_nFirstBar : 0;
  const int count = BarCount();
  target = count > 0 ? std::clamp(target, 0, count - 1) : -1;
  m_ptMouse.x = IndexToX(target);
  MovePointerTo(m_ptMouse);
  MoveCursorTo(target, mark, keepMark);
}

void CKLineGraphBase::CursorLeft(BOOL mark) { MoveCursorBy(-1, mark, 0); }

void CKLineGraphBase::CursorRight(BOOL mark) {
  const int count = BarCount();
  bool appended = false;
  if (mark && m_nCursor >= 0 && m_nCursor + 1 >= count) {
    AppendWhatIfBar();
    appended = true;
  }
  MoveCursorBy(1, appended ? 0 : mark, 0);
}

void CKLineGraphBase::PageLeft(BOOL mark) {
  const int d = m_nFirstBar - m_nLastBar + 5;
  MoveCursorBy(d < 0 ? d : -1, mark, 0);
}

void CKLineGraphBase::PageRight(BOOL mark) {
  const int d = m_nLastBar - m_nFirstBar - 5;
  MoveCursorBy(d > 0 ? d : 1, mark, 0);
}

void CKLineGraphBase::CursorHome(BOOL mark) {
  if (m_nCursor < 0) return;
  MoveCursorTo(m_nFirstBar, mark, 0);
}

void CKLineGraphBase::CursorEnd(BOOL mark) {
  if (m_nCursor < 0) return;
  MoveCursorTo(m_nLastBar != -1 ? m_nLastBar : BarCount() - 1, mark, 0);
}

void CKLineGraphBase::ScrollBy(int bars) {
  if (bars == 0) return;
  int target;
  if (bars < 0)
    target = std::max(m_nFirstBar + bars, 0);
  else
    target = std::min(m_nLastBar + bars, BarCount() - 1);
  if (target < m_nFirstBar || target > m_nLastBar) MoveCursorTo(target, 0, 0);
}

// ---- zoom and the what-if bars ----

float CKLineGraphBase::ZoomStep(float pitch, BOOL in) {
  if (in) return pitch >= 40 ? pitch : pitch * 1.5f;
  const int count = BarCount();
  if (pitch < 0.1f || count <= 0) return pitch;
  return std::max(pitch * 0.66f, 0.8f * float(m_rcBars.right - m_rcBars.left) / float(count));
}

BOOL CKLineGraphBase::IsSimulated(const kdata_t& bar) const {
  return m_nSimBaseDate != -1 && bar.m_date > DWORD(m_nSimBaseDate);
}

void CKLineGraphBase::ZoomIn(BOOL volumeFlag) { Zoom(TRUE, volumeFlag); }

void CKLineGraphBase::ZoomOut(BOOL volumeFlag) { Zoom(FALSE, volumeFlag); }

void CKLineGraphBase::Zoom(BOOL in, BOOL volumeFlag) {
  const int count = BarCount();
  // On a what-if bar the zoom keys raise and lower it instead.
  if (m_nCursor >= 0 && m_nCursor < count && IsSimulated(ShownKData().ElementAt(m_nCursor))) {
    EditSimulatedBar(in, volumeFlag);
    MarkLayersStale();
    Paint(nullptr);
    return;
  }
  const float pitch = ZoomStep(m_fBarPitch, in);
  const bool changed = pitch != m_fBarPitch;
  m_fBarPitch = pitch;
  SyncViewState();
  if (changed) {
    MarkLayersStale();
    Paint(nullptr);
  }
}

void CKLineGraphBase::AppendWhatIfBar() {
  CKData& shown = ShownKData();
  if (shown.IsEmpty())
    m_nSimBaseDate = 0;
  else if (m_nSimBaseDate == -1)
    m_nSimBaseDate = int(shown.GetDate(shown.GetSize() - 1));
  for (CStock* s : {&m_stock, &m_stockRaw}) {
    CKData& k = s->GetKData(m_nPeriod);
    kdata_t bar{};
    if (k.IsEmpty()) {
      bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = 1.0f;
    } else {
      bar = k.ElementAt(k.GetSize() - 1);
      bar.m_date = CSPTime::GetStockTimeNext(bar.m_date, m_nPeriod, DWORD(-1));
      CSPTime t;
      if (t.FromStockTime(bar.m_date, CKData::IsDayOrMin(m_nPeriod), DWORD(-1))) bar.m_time = int32_t(t.GetTime());
      bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose;
    }
    k.Add(bar);
  }
  DataChanged();
}

void CKLineGraphBase::EditSimulatedBar(BOOL up, BOOL volumeFlag) {
  for (CStock* s : {&m_stock, &m_stockRaw}) {
    CKData& k = s->GetKData(m_nPeriod);
    if (m_nCursor < 0 || m_nCursor >= k.GetSize()) continue;
    kdata_t& b = k.ElementAt(m_nCursor);
    if (volumeFlag) {
      const float step = std::max(b.m_fVolume * 0.1f, 100000.0f);
      if (up)
        b.m_fVolume += step;
      else if (b.m_fVolume > step)
        b.m_fVolume -= step;
      b.m_fAmount = b.m_fVolume * (b.m_fClose + b.m_fOpen) * 0.5f;
    } else {
      const float step = std::max(b.m_fClose * 0.002f, 0.001f);
      if (up) {
        b.m_fOpen += step;
        b.m_fHigh += step;
        b.m_fLow += step;
        b.m_fClose += step;
      } else if (step < b.m_fLow) {
        b.m_fOpen -= step;
        b.m_fHigh -= step;
        b.m_fLow -= step;
        b.m_fClose -= step;
      }
    }
  }
  DataChanged();
}

// ---- sprites ----

BOOL CKLineGraphBase::FindSpriteRecord(unsigned date, SWav2ZnData* out) const {
  return ::FindSpriteRecord(m_arrSprite, date, out);
}

BOOL CKLineGraphBase::IsSpriteSignal(const SWav2ZnData* record, BOOL otherwise) const {
  return ::IsSpriteSignal(m_nShape, record, otherwise);
}
