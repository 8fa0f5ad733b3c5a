// What the lists need of the terminal's document and main frame, which the
// shell provides: the document's active view and its views by class, the
// view history and the quick-list page history, the K-line and intraday
// views, the multi-stock layout, the main frame's current group and trade
// domain and its dynamic menus. The shell installs its own; until then the
// framework's answers stand (the active view of the main frame's active
// child frame, the document's views, a page history of the process) and
// the rest does nothing.
#pragma once

#include <cstdint>
#include <deque>

#include "frame.h"

class CMenu;

// One page of the quick-list menu's history: the page's data and the type
// of the item that built it (16 for a menu page).
struct QuickListPage {
  int32_t data;
  int32_t type;
};

class IQuoteListShell {
 public:
  virtual ~IQuoteListShell() = default;
  // The document's active view, or null.
  virtual CView* GetActiveView(CDocument* doc);
  // The first view of the class, or null; ShowView shows it, creating its
  // child frame and view when there is none.
  virtual CView* FindView(CDocument* doc, CRuntimeClass* viewClass);
  virtual void ShowView(CDocument* doc, CRuntimeClass* viewClass, BOOL maximize);
  // Appends a view class to the document's view history (Esc goes back).
  virtual void AppendViewHistory(CDocument* doc, CRuntimeClass* viewClass);
  // Shows and focuses the K-line view with the current stock.
  virtual void ShowKLineView(CDocument* doc);
  // The intraday view on one chart in minute mode with the current stock:
  // an open one is set first, the document's views are told (hint 5) and it
  // is shown; a new one is shown first and then set. Focused.
  virtual void ShowIntradayMinuteChart(CDocument* doc);
  // The main frame's multi-stock layout of count charts.
  virtual void ShowMultiStockView(int count, BOOL toRealTime);
  // The main frame's expansion of a pop-up menu's placeholder items.
  virtual void FillDynamicMenu(CMenu* menu);
  // The document's quick-list page history, newest last; it outlives the
  // menu view.
  virtual std::deque<QuickListPage>& QuickListHistory(CDocument* doc);
  // The main frame's current group name (UTF-8), "" when none.
  virtual CString GetCurrentGroupName();
  // The main frame's current trade-domain index (-1: none).
  virtual void SetCurrentTradeDomain(int index);
  // Runs the delete-group dialog modally; IDOK when it closed with OK.
  virtual INT_PTR RunDeleteGroupDialog(CWnd* parent);
};

// The shell in use (never null); null restores the framework's answers.
IQuoteListShell& QuoteListShell();
void SetQuoteListShell(IQuoteListShell* shell);
