#include "info_view.h"

#include <cstring>

#include "info_pages.h"
#include "profile.h"
#include "stock_container.h"
#include "terminal_globals.h"
#include "text_codec.h"
#include "web_query.h"

namespace {

// Updates handled in this run, counted up to the first one that may open a
// page in a hidden view.
int g_handledUpdates = 0;
constexpr int kHiddenStartUpdates = 2;

std::function<std::string()>& QuerySource() {
  static std::function<std::string()> source;
  return source;
}

bool ShowsStockPage(int kind) { return kind >= 2 && kind <= 7; }

}  // namespace

IMPLEMENT_DYNCREATE(CInfoView, CHtmlView)

CInfoView::CInfoView() {
  MapCommand(kF10Command, [this] {
    SetPageKind(kInfoKindF10);
    Reload();
  });
  MapMessage(WM_VIEW_GETTITLE, [](WPARAM size, LPARAM buffer) -> LRESULT {
    if (!buffer || size == 0) return 0;
    wp::CopyToField(reinterpret_cast<char*>(buffer), size_t(size), kTitle, CP_UTF8);
    return LRESULT(std::strlen(reinterpret_cast<char*>(buffer)));
  });
  MapMessage(WM_VIEW_GETCOMMANDID, [](WPARAM, LPARAM out) -> LRESULT {
    if (out) *reinterpret_cast<int*>(out) = int(kCommandId);
    return 0;
  });
}

void CInfoView::SetWebQuerySource(std::function<std::string()> source) { QuerySource() = std::move(source); }

void CInfoView::ResetHandledUpdates() { g_handledUpdates = 0; }

std::string CInfoView::WebQuery() const { return QuerySource() ? QuerySource()() : CurrentWebQuery(); }

void CInfoView::SetPageKind(int kind) { pageKind_ = kind >= kInfoKindFirst && kind <= kInfoKindLast ? kind : 2; }

void CInfoView::Reload() { OnUpdate(nullptr, kReloadHint, nullptr); }

void CInfoView::ShowHomePage() {
  SetPageKind(kInfoKindCover);
  Reload();
}

void CInfoView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  CHtmlView::OnActivateView(activate, activated, deactivated);
  if (activate && activated == this) Reload();
}

void CInfoView::OnUpdate(CView*, LPARAM hint, CObject*) {
  // Without its window the view has no browser to show a page in.
  if (hint != kReloadHint || !m_hWnd) return;
  const bool visible = IsWindowVisible();
  if (visible) SetFocus();
  // While the program starts, the frame sends updates before the view is
  // shown: those must not open a page yet.
  if (g_handledUpdates <= kHiddenStartUpdates) ++g_handledUpdates;
  if (g_handledUpdates <= kHiddenStartUpdates && !visible) return;

  CStProfile& profile = AfxGetProfile();
  CStockInfo stock;
  if (!profile.GetCurrentStock(&stock)) {
    stock.Clear();
    if (AfxGetStockContainer().GetStockInfo("1A0001", &stock)) profile.SetCurrentStock("1A0001", FALSE);
  }
  if (pageKind_ == lastKind_) {
    if (stock.IsEqualTo(lastStock_.GetMarket(), lastStock_.GetStockCode())) return;
    if (!ShowsStockPage(pageKind_)) return;
  }
  Navigate(&stock);
}

void CInfoView::Navigate(const CStockInfo* stock) {
  const std::string address = InfoPageAddress(pageKind_, stock, ProductId(), WebQuery());
  CHtmlView::Navigate(address.c_str());
  if (stock)
    lastStock_ = *stock;
  else
    lastStock_.Clear();
  lastKind_ = pageKind_;
}

void CInfoView::Navigate(const char* url, DWORD flags, const char* targetFrame, const char* headers,
                         const void* postData, DWORD postDataLength) {
  lastKind_ = 0;
  CHtmlView::Navigate(url, flags, targetFrame, headers, postData, postDataLength);
}

void CInfoView::OnBeforeNavigate2(const char* url, BOOL* cancel) {
  if (pageKind_ == kInfoKindCover && CoverAddressLacksQuery(url, WebQuery())) {
    // The common cover page must see who is signed on: open it through the
    // cover address, which carries the query.
    *cancel = TRUE;
    Navigate(&lastStock_);
    return;
  }
  pageFlag_ = pageKind_ == kInfoKindF10 || pageKind_ == kInfoKindCover;
}
