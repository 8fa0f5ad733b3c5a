// The host of the outside indicators (GetExtTechList): which of them the
// chart shows, and their four entry points called from the painters. An
// index past the list's current end is skipped.

#include <algorithm>

#include "kline_graph_base.h"
#include "stock.h"
#include "stock_wnd.h"

namespace {

// Keeps the chart's active outside indicators as positions in the shared list and passes the
// painters' calls on to the objects found there. AddExtTech and RemoveExtTech edit m_arrExtTechs
// and ask for a repaint; the drawing and range methods walk it and look each position up again at
// the time of the call, so no object pointer is kept between paints. Panes and overlays are drawn
// in the order of adding.
CExtTechObject* ExtTechAt(int index) {
  const std::vector<CExtTechObject*>& list = GetExtTechList();
  return index >= 0 && index < int(list.size()) ? list[size_t(index)] : nullptr;
}

}  // namespace

BOOL CKLineGraph::IsExtTechActive(int index) const {
  return std::find(m_arrExtTechs.begin(), m_arrExtTechs.end(), index) != m_arrExtTechs.end();
}

void CKLineGraph::AddExtTech(int index) {
  // Each index is held once. With three indicators in the list, 0 to 2 are accepted, while -1, 3
  // or an active index changes nothing.
  if (index < 0 || index >= int(GetExtTechList().size()) || IsExtTechActive(index)) return;
  m_arrExtTechs.push_back(index);
  InvalidateOwner(nullptr);
}

void CKLineGraph::RemoveExtTech(int index) {
  m_arrExtTechs.erase(std::remove(m_arrExtTechs.begin(), m_arrExtTechs.end(), index), m_arrExtTechs.end());
  InvalidateOwner(nullptr);
}

int CKLineGraph::DrawExtTechPanes(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int index,
                                  double min, double max) {
  // Counts the indicators that drew, which can be fewer than the active ones.
  int drawn = 0;
  for (int i : m_arrExtTechs)
    if (CExtTechObject* t = ExtTechAt(i)) {
      t->DrawPanes(dc, pane, kdata, stock, first, m_nLastBar, m_nCursor, min, max, index);
      ++drawn;
    }
  return drawn;
}

void CKLineGraph::DrawExtTechMain(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int last,
                                  int cursor, double min, double max) {
  for (int i : m_arrExtTechs)
    if (CExtTechObject* t = ExtTechAt(i)) t->DrawMain(dc, pane, kdata, stock, first, last, cursor, min, max, 0, 0);
}

void CKLineGraph::DrawExtTechLast(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int last,
                                  int cursor, double min, double max) {
  // The newest indicator that still resolves draws the title alone: with {0, 2, 5} active and a
  // list of four, 5 is skipped and 2 draws.
  for (auto it = m_arrExtTechs.rbegin(); it != m_arrExtTechs.rend(); ++it)
    if (CExtTechObject* t = ExtTechAt(*it)) {
      t->DrawTitle(dc, pane, kdata, stock, first, last, cursor, min, max, 0, 0);
      return;
    }
}

void CKLineGraph::GetExtTechMinMax(RECT* pane, CKData* kdata, CStock* stock, int first, int last, double* min,
                                   double* max) {
  if (!kdata || !min || !max || first < 0 || first > last || last >= kdata->GetSize()) return;
  if (std::none_of(m_arrExtTechs.begin(), m_arrExtTechs.end(), [](int i) { return ExtTechAt(i) != nullptr; }))
    return;
  double lowest = 1e100, highest = 0;
  for (int k = first; k < last; ++k) {
    const kdata_t& bar = kdata->ElementAt(k);
    lowest = std::min(lowest, double(bar.m_fLow));
    highest = std::max(highest, double(bar.m_fHigh));
  }
  for (int i : m_arrExtTechs)
    if (CExtTechObject* t = ExtTechAt(i)) {
      // Each indicator starts from the bars' own range, and the caller's only grows: 10..12 met by
      // 9..11 becomes 9..12.
      double low = lowest, high = highest;
      t->ExtendRange(pane, kdata, stock, first, last, &low, &high);
      if (low < *min) *min = low;
      if (high > *max) *max = high;
    }
}
