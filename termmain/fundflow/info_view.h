// The web information view: an HTML view that shows one of 18 kinds of web
// page (the F10 page of the current stock on the information site, quote
// pages of outside sites, home pages of exchanges and newspapers, a news
// page and the cover page). The main frame's information menu chooses the
// kind and reloads; kinds 2 to 7 follow the profile's current stock.
#pragma once

#include "terminal_ids.h"

#include <functional>
#include <string>

#include "html_view.h"
#include "stock_info.h"

class CInfoView : public CHtmlView {
  DECLARE_DYNCREATE(CInfoView)

 public:
  static constexpr UINT kCommandId = 34282;   // 查看在线资讯
  static constexpr UINT kF10Command = 34588;  // F10资料
  static constexpr LPARAM kReloadHint = 9;
  // The view's title (string 45799).
  static constexpr const char* kTitle = "在线资讯";

  CInfoView();

  // Kinds 1 to 18; any other becomes 2.
  void SetPageKind(int kind);
  int GetPageKind() const { return pageKind_; }
  // The view's update with the reload hint.
  void Reload();
  // The cover page: kind 18, then reload.
  void ShowHomePage();
  // Opens the current kind's address for the stock.
  void Navigate(const CStockInfo* stock);
  // An address given from outside (the main frame's web commands): the page
  // shown then belongs to no kind, so the next kind chosen loads again.
  using CHtmlView::Navigate;
  void Navigate(const char* url, DWORD flags = 0, const char* targetFrame = nullptr, const char* headers = nullptr,
                const void* postData = nullptr, DWORD postDataLength = 0) override;
  // Set at first; afterwards true exactly while the page loaded is of kind
  // 3 or 18 (the main frame's quick search reads it).
  BOOL GetPageFlag() const { return pageFlag_; }

  // Where the signed web query of the cover page comes from
  // (CurrentWebQuery unless set; null restores it).
  static void SetWebQuerySource(std::function<std::string()> source);
  // The count of handled updates starts again (tests of start-up).
  static void ResetHandledUpdates();

  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

 protected:
  void OnBeforeNavigate2(const char* url, BOOL* cancel) override;

 private:
  std::string WebQuery() const;

  int pageKind_ = 18;
  int lastKind_ = 0;
  CStockInfo lastStock_;
  BOOL pageFlag_ = TRUE;
};
