/*
 * Keeps a browser on the news page of the owner's current stock. A stock change and a theme
 * message both end in OnStockChanged, which compares the stock id and the background kind with the
 * last ones and navigates only when one differs or the call is forced. CreateChildren has to make
 * the browser first; without it there is nothing to navigate or lay out.
 */
#include "stk_info_wnd.h"

#include "info_pages.h"
#include "profile.h"
#include "quote_text.h"
#include "stock.h"
#include "web_query.h"

namespace {
// Sent when the user's colour theme changes; registered by name.
UINT ThemeChanged() {
  static const UINT id = ::RegisterWindowMessage("STKUI_NOTIFY_THEME_CHANGED");
  return id;
}
}  // namespace

CStkInfoWnd::CStkInfoWnd(IStockHolder* owner) : CStockWnd(owner) {
  MapMessage(ThemeChanged(), [this](WPARAM, LPARAM) -> LRESULT {
    // Not forced: a theme that keeps the same background kind does not reload the page.
    OnStockChanged(FALSE);
    return 0;
  });
}

CStkInfoWnd::~CStkInfoWnd() {
  if (::IsWindow(browser_.m_hWnd)) browser_.DestroyWindow();
}

std::string CStkInfoWnd::NewsAddress(const CStock& stock) {
  // "SHHQ600000" gives "SH600000": the exchange and the code. The code is
  // the server's, so it is escaped before it goes into the address.
  const std::string marketCode = stock.GetStockMarketCode();
  // Skips characters 2 and 3. The size test matters because substr(4) throws on a text of fewer
  // than four characters.
  const std::string key = marketCode.substr(0, 2) + (marketCode.size() > 4 ? marketCode.substr(4) : "");
  const CStProfile& profile = AfxGetProfile();
  const std::string label = ColourText(profile.GetColor(25));
  return InfoSiteRoot(InfoSite::Information) + "/stock/frames/frmNewsNotices.php?code=" + PercentEncode(key) +
         "&f=12&l=100&lh=18&bg=" + ColourText(profile.GetColor(15)) + "&fcd=" + label + "&fca=" + label + "&fcah=f00";
}

void CStkInfoWnd::OnStockChanged(BOOL force) {
  const int background = AfxGetProfile().IsBlackGround() ? 1 : 0;
  CStock* stock = GetStock();
  // No stock counts as id -1, so losing the stock is a change too.
  const int id = stock ? int(stock->GetStkID()) : -1;
  if (!force && id == GetLastStockId() && background == background_) return;
  background_ = background;
  SetLastStockId(id);
  if (!::IsWindow(browser_.m_hWnd) || !stock) return;
  browser_.Navigate(NewsAddress(*stock).c_str(), nullptr, nullptr, nullptr, nullptr);
}

void CStkInfoWnd::CreateChildren(const CRectArray&) {
  if (::IsWindow(browser_.m_hWnd)) return;
  browser_.CreateControl(kWebBrowserClassId, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, NextPanelId());
}

void CStkInfoWnd::Draw(CDC*) { browser_.Refresh(); }

void CStkInfoWnd::RecalcLayout() {
  if (!::IsWindow(browser_.m_hWnd)) return;
  RECT client{};
  GetClientRect(&client);
  browser_.MoveWindow(&client, TRUE);
}
