// The stock's news and announcements (个股新闻): the information site's news
// page for the current stock in a browser that fills the panel, in the
// colours of the user's theme.
#pragma once

#include <string>

#include "stock_wnd.h"
#include "web_browser.h"

class CStkInfoWnd : public CStockWnd {
 public:
  explicit CStkInfoWnd(IStockHolder* owner);
  ~CStkInfoWnd() override;

  void OnStockChanged(BOOL force) override;
  void CreateChildren(const CRectArray& rects) override;
  // The browser covers the panel: a paint refreshes the page.
  void Draw(CDC* dc) override;
  void RecalcLayout() override;
  const char* GetClassName() override { return "CStkInfoWnd"; }

  CWebBrowser2& Browser() { return browser_; }
  // The news page of the stock in the profile's colours now.
  static std::string NewsAddress(const CStock& stock);

 private:
  CWebBrowser2 browser_;
  int background_ = 1;  // the profile's background kind at the last navigation
};
