/*
 * Paints a title on black and keeps a log of what reaches the view: accepted commands go into
 * commands_, activations and some calls into events_. The derived constructors register their
 * command ranges through AcceptCommands, so a view takes those commands from the moment it exists.
 * Drawing and WM_VIEW_GETTITLE both get their text from PlaceholderTitle.
 */
#include "placeholder_views.h"

#include <algorithm>
#include <cstring>

#include "dc.h"
#include "main_frame.h"
#include "terminal_ids.h"

IMPLEMENT_DYNAMIC(CPlaceholderView, CView)
IMPLEMENT_DYNCREATE(CGraphView, CPlaceholderView)
IMPLEMENT_DYNCREATE(CRealTimeView, CPlaceholderView)

void CPlaceholderView::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(0, 0, 0));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(200, 200, 200));
  std::string text = std::string(PlaceholderTitle()) + "（本版本尚未提供此视图）";
  dc->DrawText(text.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CPlaceholderView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam is the buffer to fill and wParam its size, with 0 standing for 515. Without a buffer
  // the message goes on to CView.
  if (message == WM_VIEW_GETTITLE && lParam) {
    const size_t size = wParam ? size_t(wParam) : 515;
    std::strncpy(reinterpret_cast<char*>(lParam), PlaceholderTitle(), size - 1);
    return 1;
  }
  return CView::WindowProc(message, wParam, lParam);
}

void CPlaceholderView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  // Only gaining activation is noted; the view's own deactivation leaves no event.
  if (activate && activated == this) Note("activated");
  CView::OnActivateView(activate, activated, deactivated);
}

void CPlaceholderView::AcceptCommands(UINT first, UINT last) {
  MapCommandRange(first, last, [this](UINT id) { commands_.push_back(id); });
}

// ---- K-line view ----

CGraphView::CGraphView() {
  // The commands the K-line view handles when the frame forwards them.
  const std::pair<UINT, UINT> commands[] = {
      {32793, 32794}, {32801, 32802}, {32817, 32819}, {32826, 32828}, {32849, 32854}, {33252, 33255},
      {33272, 33274}, {33280, 34280}, {34296, 34296}, {34580, 34582}, {34641, 34644}, {34740, 34740},
      {34753, 34753}, {34898, 34900}, {34903, 34903}};
  for (auto [first, last] : commands) AcceptCommands(first, last);
  const std::pair<UINT, UINT> updates[] = {{32817, 32819}, {32826, 32826}, {32849, 32854}, {33272, 33274},
                                           {33280, 34280}, {34580, 34582}, {34641, 34644}, {34898, 34900},
                                           {34903, 34903}};
  // Accepting and enabling are separate tables: 32827 is accepted above but gets no update handler
  // here.
  for (auto [first, last] : updates) {
    MapUpdateCommandUIRange(first, last, [this](CCmdUI* ui) {
      askedUpdates_.push_back(ui->m_nID);
      ui->Enable(TRUE);
    });
  }
}

BOOL CGraphView::IsExtTechActive(int index) const {
  return std::find(activeExtTechs_.begin(), activeExtTechs_.end(), index) != activeExtTechs_.end();
}

void CGraphView::SetExtTechActive(int index, BOOL active) {
  // Removing first keeps an index in the list at most once: activating 3 twice leaves a single 3.
  activeExtTechs_.erase(std::remove(activeExtTechs_.begin(), activeExtTechs_.end(), index), activeExtTechs_.end());
  if (active) activeExtTechs_.push_back(index);
}

// ---- intraday view ----

CRealTimeView::CRealTimeView() { AcceptCommands(ID_RT_PREV_STOCK, ID_RT_END); }

void CRealTimeView::SetChartCount(int n) {
  // Noted before the check, so a refused count such as 5 still leaves an event while charts_ keeps
  // its value.
  Note("SetChartCount");
  if (n == 1 || n == 2 || n == 4 || n == 6 || n == 9) charts_ = n;
}
