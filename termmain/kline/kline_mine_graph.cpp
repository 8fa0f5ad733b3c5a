// The information-mine markers of the K-line chart: the stock's mine index
// matched to its bars, the markers laid out as the bars are painted, and
// the list of a day's titles where the mouse meets one.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "dc.h"
#include "kline_graph_base.h"
#include "kline_helpers.h"
#include "mine_marker.h"
#include "mine_wnd.h"

namespace {
constexpr int kMineListId = 2001;
constexpr int kMarkerHeight = 16;
// The union of no rectangle: any real one is smaller on the left and top.
constexpr RECT kNoMines{666666, 666666, 0, 0};

bool Holds(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
}  // namespace

CKLineMineGraph::CKLineMineGraph() : m_mineWnd(std::make_unique<CMineWnd>(&m_mineIndex)), m_rcMines(kNoMines) {}

CKLineMineGraph::~CKLineMineGraph() {
  if (m_mineWnd && ::IsWindow(m_mineWnd->GetSafeHwnd())) m_mineWnd->DestroyWindow();
}

BOOL CKLineMineGraph::LoadMines() {
  const BOOL loaded = m_mineIndex.Load(m_stock.GetStockInfo().GetMarket(), m_stock.GetStockCode());
  // A reload the index refuses as too soon keeps the stock's own records,
  // and the bars may have changed since: they are matched again. Without
  // records no marker of an earlier stock or file stays.
  CKData& kdata = ShownKData();
  const int records = m_mineIndex.GetRecordCount();
  m_rcMines = kNoMines;
  if (records <= 0 || kdata.IsEmpty()) {
    m_arMineItems.clear();
    return FALSE;
  }
  // The first item of each date in the index's order: the newest.
  std::unordered_map<int, int> firstOfDay;
  for (int j = 0; j < records; ++j) firstOfDay.emplace(int(m_mineIndex.GetRecord(j)->m_dwDate), j);
  m_arMineItems.assign(size_t(kdata.GetSize()), MineItem{});
  for (int i = 0; i < kdata.GetSize(); ++i) {
    int date = int(kdata.GetDate(i));
    // Minute bars carry their time with the date.
    if (m_nPeriod >= CKData::ktypeMin1 && m_nPeriod <= CKData::ktypeMin60)
      SplitPackedDateTime(unsigned(date), &date, nullptr);
    if (const auto found = firstOfDay.find(date); found != firstOfDay.end()) m_arMineItems[size_t(i)].id = found->second;
  }
  return loaded;
}

void CKLineMineGraph::ResetMineLayout() {
  for (MineItem& item : m_arMineItems) item.rect = RECT{};
  m_rcMines = kNoMines;
}

void CKLineMineGraph::LayoutMine(CDC* dc, int index, RECT* body) {
  if (!dc || !body || index < 0 || size_t(index) >= m_arMineItems.size()) return;
  MineItem& item = m_arMineItems[size_t(index)];
  if (item.id == -1) return;
  item.anchor = RECT{body->left, m_rcPrice.top, body->right, m_rcPrice.top + kMarkerHeight};
  item.rect = DrawMineMarker(dc, CRect(item.anchor), FALSE);
  m_rcMines.left = std::min(m_rcMines.left, item.rect.left);
  m_rcMines.top = std::min(m_rcMines.top, item.rect.top);
  m_rcMines.right = std::max(m_rcMines.right, item.rect.right);
  m_rcMines.bottom = std::max(m_rcMines.bottom, item.rect.bottom);
}

int CKLineMineGraph::MineHitTest(int x, int y) {
  if (!Holds(m_rcMines, x, y)) return 0;
  const auto hit =
      std::find_if(m_arMineItems.begin(), m_arMineItems.end(), [&](const MineItem& i) { return Holds(i.rect, x, y); });
  if (hit == m_arMineItems.end()) return 0;
  if (!HasOwnerWindow()) return 0;
  {
    CClientDC dc(m_pOwner);
    DrawMineMarker(&dc, CRect(hit->anchor), TRUE);
  }
  m_mineWnd->SelectMine(hit->id);
  // The list is made before it is measured: its size comes from its own
  // context.
  if (!::IsWindow(m_mineWnd->GetSafeHwnd()))
    m_mineWnd->CreateChild(RECT{x, y, x + 1, y + 1}, m_pOwner, kMineListId, TRUE);
  if (!::IsWindow(m_mineWnd->GetSafeHwnd())) return 0;
  const SIZE size = m_mineWnd->CalcTipSize();
  m_mineWnd->MoveWindow(x, y, size.cx, size.cy, TRUE);
  m_mineWnd->ShowWindow(SW_SHOW);
  m_mineWnd->BringWindowToTop();
  m_mineWnd->SetActiveWindow();
  // The list opens with its corner under the mouse: it goes as soon as the
  // mouse leaves it, whether or not the mouse has moved over it yet.
  m_mineWnd->TrackLeave();
  return 1;
}

int CKLineMineGraph::OnMineData(int n, RcvDataPacket*) {
  if (n == 0) return 0;
  std::string text;
  if (m_mineIndex.TakePendingTip(&text)) m_mineWnd->SetTipText(text.c_str());
  return 0;
}
