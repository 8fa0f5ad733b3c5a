// The quick-list menu view: the numbered full-window menu of the character-
// mode terminals, its pages and items from the quick-list menu container.
// Items open other pages, fill stock lists, list the plates of a family,
// show a stock or a list through the main frame or run its commands; the
// pages opened are kept in the document's history, so Esc goes back even
// across a new view.
#pragma once

#include <deque>

#include "doc_view.h"
#include "ql_menu_ctrl.h"
#include "quote_list_shell.h"

class CQLStyleMenuView : public CView {
  DECLARE_DYNCREATE(CQLStyleMenuView)

 public:
  static constexpr UINT IDD = 299;
  static constexpr UINT kMenuIcon = 300;
  static constexpr int kTopPage = -1;
  static constexpr int kCaptionSize = 100;

  CQLStyleMenuView();

  void ShowMenuPage(int page);
  // Shows page data (type 16) or runs an item of another type; with record
  // a page or list it shows joins the history.
  void ExecuteItem(int data, int type, int resource, const char* sparam, BOOL record);
  // The caption of a page into a buffer of kCaptionSize bytes (UTF-8).
  static int GetMenuCaption(int page, char* buffer);
  // Back to the page before the one shown.
  void GoBack();

  int GetShownPage() const { return page_; }
  int GetShownType() const { return type_; }
  CQLMenuCtrl& GetMenu() { return menu_; }

  BOOL PreTranslateMessage(MSG* msg) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* dc) override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;

 private:
  // The item dispatcher: FALSE when the item stopped early (an empty list,
  // no plate, a command 0).
  BOOL Dispatch(int data, int type, int resource, const char* sparam);
  BOOL ShowStockList(int data, int type, int listType, const char* name, int stockType);
  BOOL ShowPlates(int data, int type, int family);
  void ShowMultiStockList(int listType, const char* name);
  void ListPage(int page, BOOL withParams);
  // Records {data, type} and makes it the page shown.
  void Show(int data, int type);
  std::deque<QuickListPage>& History();
  void OnEnter();
  void RepaintAll();

  CQLMenuCtrl menu_;
  int type_ = 16;
  int page_ = kTopPage;
};
