#include "placeholder_views.h"

#include <algorithm>
#include <cstring>

#include "dc.h"
#include "main_frame.h"
#include "terminal_ids.h"

IMPLEMENT_DYNAMIC(CPlaceholderView, CView)
IMPLEMENT_DYNCREATE(CMultiSortView, CPlaceholderView)
IMPLEMENT_DYNCREATE(CRankingView, CPlaceholderView)
IMPLEMENT_DYNCREATE(CTradeAnalysisView, CPlaceholderView)
IMPLEMENT_DYNCREATE(CQLStyleMenuView, CPlaceholderView)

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
  if (message == WM_VIEW_GETTITLE && lParam) {
    const size_t size = wParam ? size_t(wParam) : 515;
    std::strncpy(reinterpret_cast<char*>(lParam), PlaceholderTitle(), size - 1);
    return 1;
  }
  return CView::WindowProc(message, wParam, lParam);
}

void CPlaceholderView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  if (activate && activated == this) Note("activated");
  CView::OnActivateView(activate, activated, deactivated);
}

void CPlaceholderView::AcceptCommands(UINT first, UINT last) {
  MapCommandRange(first, last, [this](UINT id) { commands_.push_back(id); });
}
