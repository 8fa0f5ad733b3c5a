// The quote list hosted as the terminal hosts it, for the window tests: an
// MDI main frame with a status bar that answers the views' stock-group
// messages and runs the 100 ms subscription pass, child frames that open
// the "SListView" menu on a right-button release over the list, a
// document, the shell's side of the list (active view, view history, the
// K-line view, the current group), and a market in the store.
#pragma once

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "list_checks.h"
#include "app.h"
#include "frame.h"
#include "host_object.h"
#include "profile.h"
#include "quote_list_shell.h"
#include "slist_view.h"
#include "stock_container.h"
#include "store_fixture.h"

namespace listtest {

constexpr UINT IDR_LIST_MAIN = 990;
constexpr UINT IDR_LIST_CHILD = 991;
constexpr UINT ID_INDICATOR_SORT = 34912;
constexpr UINT ID_CLASS_ALL = 32831;  // 所有股票, in menu 176
constexpr UINT_PTR kSubscriptionTimer = 6;

void RegisterTestResources();

inline CStockContainer& List() { return AfxGetSListStockContainer(); }

// A window's rectangle in another window's client coordinates.
inline RECT RectIn(CWnd* w, CWnd* in) {
  RECT r{};
  w->GetWindowRect(&r);
  in->ScreenToClient(&r);
  return r;
}

// Pumps the thread's messages and Qt's events.
void Pump(int rounds = 6);
// Runs the loop until done() or the time is up; done() afterwards.
bool RunUntil(const std::function<bool()>& done, int ms);

// Once the next pop-up menu is open, activates the item with the text (or
// closes the menu when there is none) and keeps the texts it showed.
void ChooseInNextMenu(const QString& text, std::vector<QString>* shown = nullptr);

class CListDoc : public CDocument {
  DECLARE_DYNCREATE(CListDoc)
};

class CListChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CListChildFrame)

 public:
  BOOL PreTranslateMessage(MSG* msg) override;
};

class CListMainFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CListMainFrame)

 public:
  struct Request {
    UINT message;
    std::string code;
    LPARAM group;
  };
  CListMainFrame();
  std::vector<Request> requests;
  std::vector<UINT> commands;  // commands that reached the frame itself
  // The stocks and plates the views asked the frame to show, and every
  // command sent to the frame (0 included).
  std::vector<Request> shown;
  std::vector<UINT> allCommands;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    allCommands.push_back(LOWORD(wParam));
    return CMDIFrameWnd::OnCommand(wParam, lParam);
  }
  CStatusBar status;
  // The collector of the subscription pass (null: none runs).
  ISubscriptionCollector* collector = nullptr;
  int passes = 0;

  CSListView* ListView();
  void RunSubscriptionPass();

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnTimer(UINT_PTR id) override;
};

// The shell's answers as the main frame and the document give them.
class TestShell : public IQuoteListShell {
 public:
  CView* GetActiveView(CDocument* doc) override;
  void ShowView(CDocument* doc, CRuntimeClass* viewClass, BOOL maximize) override;
  void AppendViewHistory(CDocument*, CRuntimeClass* viewClass) override { history.push_back(viewClass); }
  void ShowKLineView(CDocument*) override { ++klineShown; }
  void ShowIntradayMinuteChart(CDocument*) override { ++intradayShown; }
  void ShowMultiStockView(int count, BOOL toRealTime) override { multiStock.push_back({count, toRealTime}); }
  std::deque<QuickListPage>& QuickListHistory(CDocument*) override { return pages; }
  CString GetCurrentGroupName() override { return groupName; }
  void SetCurrentTradeDomain(int index) override { tradeDomain = index; }
  INT_PTR RunDeleteGroupDialog(CWnd* parent) override;

  std::function<CView*()> activeView;
  std::function<void()> showListView;
  std::vector<CRuntimeClass*> history;
  int klineShown = 0, intradayShown = 0;
  std::vector<std::pair<int, BOOL>> multiStock;
  std::deque<QuickListPage> pages;
  CString groupName;
  int tradeDomain = -2;
  // Runs the real dialog when set; it is answered by the test.
  std::function<INT_PTR(CWnd*)> deleteGroup;
};

// One security of the test market.
struct Security {
  uint32_t stkId;
  const char* market;
  std::string code;
  std::string name;  // UTF-8
  uint32_t previousCloseMills;
};

// A work folder, the store filled with a market, the host and the frame
// with its document.
class ListWindowTest : public WorkFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Fills the receiver and the security list; boards "银行" (the first two
  // Shanghai stocks and the first Shenzhen one) and "上海" (every Shanghai
  // stock).
  void FeedMarket(const std::vector<Security>& securities);
  // Shanghai A shares 600000 up, Shenzhen A shares 000001 up, the two
  // composite indices and a Shanghai B share.
  static std::vector<Security> SmallMarket(int shanghai = 40, int shenzhen = 30);
  // A child frame with a quote list, opened as the view switch does.
  CSListView* OpenList();
  // A child frame with a view of the class, opened the same way.
  CView* OpenView(CRuntimeClass* viewClass);
  CListChildFrame* FrameOf(CSListView* view);

  std::unique_ptr<CWinApp> app;
  std::unique_ptr<CHostServices> host;
  CListMainFrame* frame = nullptr;
  CListDoc* doc = nullptr;
  TestShell shell;
};

}  // namespace listtest
