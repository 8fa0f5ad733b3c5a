/*
 * Builds a small MDI application around the quote list and records what its views send out. SetUp
 * registers the resources, then creates the application, host, main frame and document; TearDown
 * takes them down again with the frame first. Requests and commands from the views end in the main
 * frame's vectors, where a test reads them after pumping. A timer in the same frame hands the
 * active view to the test's collector, and FeedMarket sends securities through the host's receiver
 * as one packet.
 */
#include "list_fixture.h"

#include <QAction>

#include "exit_dialogs.h"
#include "messages.h"
#include "profile.h"
#include "static_data_builder.h"
#include "terminal_globals.h"
#include "text_codec.h"
#include "view_messages.h"

namespace listtest {

IMPLEMENT_DYNCREATE(CListDoc, CDocument)
IMPLEMENT_DYNCREATE(CListChildFrame, CMDIChildWnd)
IMPLEMENT_DYNCREATE(CListMainFrame, CMDIFrameWnd)

void RegisterTestResources() {
  // The initializer of a function-local static runs once per process, so each SetUp may call this
  // and the resources are still registered a single time.
  static bool done = [] {
    wp::ui::RegisterStrings(nullptr, {{IDR_LIST_MAIN, "测试终端"}, {IDR_LIST_CHILD, "股票列表"}, {0xE001, "就绪"}});
    wp::ui::RegisterMenu(nullptr, IDR_LIST_MAIN, {{"窗口(&W)", 0, MF_POPUP, {{"层叠", ID_WINDOW_CASCADE}}}});
    // The list's menus as the terminal's resources give them (the group
    // placeholders already filled with one group).
    wp::ui::RegisterMenu(nullptr, 156,
                         {{"SListView",
                           0,
                           MF_POPUP,
                           {{"加入到自选股", CSListView::ID_ADD_MY_STOCK},
                            {"从列表中删除", CSListView::ID_REMOVE_FROM_LIST},
                            {"添加到分组", 0, MF_POPUP, {{"我的分组", CSListView::ID_ADD_TO_GROUP_FIRST + 1}}},
                            {"", 0},
                            {"删除分组", CSListView::ID_DELETE_GROUP},
                            {"指标排序计算", ID_INDICATOR_SORT}}}});
    wp::ui::RegisterMenu(nullptr, CSListView::kClassMenu,
                         {{"分类股", 0, MF_POPUP, {{"所有股票", ID_CLASS_ALL}, {"上证A股", 32937}}}});
    wp::ui::RegisterMenu(nullptr, CSListView::kGroupMenu,
                         {{"分组", 0, MF_POPUP, {{"删除分组", CSListView::ID_DELETE_GROUP}}}});
    wp::ui::RegisterMenu(nullptr, CSListView::kPlateMenu, {{"板块", 0, MF_POPUP, {{"银行", 32947}}}});
    return true;
  }();
  (void)done;
}

// One round serves Qt's queue and then the thread's message queue. Several rounds let a handler in
// one queue post work to the other. Nothing here waits, so a timer that is not yet due stays
// pending.
void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
}

bool RunUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    Pump(1);
    // The short wait lets timers come due and keeps the loop from spinning.
    QTest::qWait(2);
  }
  // Asked once more, so a condition that came true in the last round counts even if the time is
  // up. done() must therefore bear repeated calls.
  return done();
}

// Call this before the step that opens the menu: it only schedules the choice and returns, and the
// choice then runs inside the menu's own loop. The vector behind shown must live until then.
void ChooseInNextMenu(const QString& text, std::vector<QString>* shown) {
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [=] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      QTimer::singleShot(5, *attempt);
      return;
    }
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      // Separators are kept as "-", so the recorded texts have the same positions as the menu's
      // entries. Submenus are not entered.
      if (shown) shown->push_back(a->isSeparator() ? QString("-") : a->text());
      if (a->text() == text) chosen = a;
    }
    if (!chosen) {
      // Without this the menu would stay open and its opener would not return.
      menu->close();
      return;
    }
    // Return triggers the active entry, so the command takes the path it takes for a user at the
    // keyboard.
    menu->setActiveAction(chosen);
    QTest::keyClick(menu, Qt::Key_Return);
  };
  QTimer::singleShot(0, *attempt);
}

// ---- the frames ----

BOOL CListChildFrame::PreTranslateMessage(MSG* msg) {
  // A right-button release over the list opens its menu for the main frame.
  if (msg->message == WM_RBUTTONUP) {
    CView* view = dynamic_cast<CView*>(CWnd::FromHandle(msg->hwnd));
    // The message may belong to a window that is no view; the frame's active view stands in then.
    if (!view) view = GetActiveView();
    CWnd* main = GetTopLevelFrame();
    if (view && main && view->IsKindOf(RUNTIME_CLASS(CSListView))) {
      // The position is relative to the window that got the message, while the menu wants screen
      // coordinates. The macros keep the sign, so points left of or above the window stay
      // negative.
      POINT p{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
      ::ClientToScreen(msg->hwnd, &p);
      CMenu menu;
      if (menu.LoadMenu(156))
        if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_RIGHTBUTTON, p.x, p.y, main);
      // TRUE ends the handling here: the release is not dispatched to the view, even if the menu
      // could not be loaded.
      return TRUE;
    }
  }
  return CMDIChildWnd::PreTranslateMessage(msg);
}

CListMainFrame::CListMainFrame() {
  for (UINT m : {WM_ADD_MY_STOCK, WM_REMOVE_MY_STOCK, WM_REMOVE_PLATE_STOCK, WM_ADD_PLATE_STOCK})
    MapMessage(m, [this, m](WPARAM w, LPARAM l) -> LRESULT {
      // As the terminal's frame reads it.
      const auto* code = reinterpret_cast<const CString*>(w);
      // The text is copied, since the sender's CString need only last for the call. A null pointer
      // is recorded as an empty code.
      requests.push_back({m, code ? code->GetString() : "", l});
      return 0;
    });
  for (UINT m : {WM_SHOW_STOCK, WM_QUICKLIST_KEY})
    MapMessage(m, [this, m](WPARAM w, LPARAM l) -> LRESULT {
      // Unlike the group messages above, these two carry a plain character pointer, not a CString.
      const auto* text = reinterpret_cast<const char*>(w);
      shown.push_back({m, text ? text : "", l});
      return 0;
    });
  MapCommand(ID_INDICATOR_SORT, [this] {
    commands.push_back(ID_INDICATOR_SORT);
    if (CSListView* list = ListView()) list->StartIndicatorSort();
  });
  // Each handler copies its id, because the loop variable is gone by the time a command arrives.
  for (UINT id : {ID_CLASS_ALL, UINT(32937), UINT(32947)}) MapCommand(id, [this, id] { commands.push_back(id); });
}

int CListMainFrame::OnCreate(LPCREATESTRUCT cs) {
  // The base goes first, as the status bar needs the frame's window to exist. Returning -1 makes
  // the creation fail, which SetUp sees from LoadFrame.
  if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
  static const UINT panes[] = {ID_SEPARATOR};
  if (!status.Create(this) || !status.SetIndicators(panes, 1)) return -1;
  SetTimer(kSubscriptionTimer, 100);
  return 0;
}

CSListView* CListMainFrame::ListView() {
  CFrameWnd* active = GetActiveFrame();
  return active ? dynamic_cast<CSListView*>(active->GetActiveView()) : nullptr;
}

// The main frame's pass: the active view's subscriptions, then the
// difference to the market-data service.
void CListMainFrame::RunSubscriptionPass() {
  if (!collector) return;
  ++passes;
  // Begin and Commit run even when the active view is missing or subscribes to nothing; the
  // collector then gets an empty pass.
  collector->Begin();
  CFrameWnd* active = GetActiveFrame();
  CView* view = active ? active->GetActiveView() : nullptr;
  if (auto* subscriber = dynamic_cast<IDataSubscription*>(view)) {
    void* face = nullptr;
    if (subscriber->QueryInterface(IID_IDataSubscription, &face) == S_OK)
      static_cast<IDataSubscription*>(face)->SubscribeData(collector, 0);
  }
  collector->Commit();
}

void CListMainFrame::OnTimer(UINT_PTR id) {
  if (id == kSubscriptionTimer) RunSubscriptionPass();
  else CMDIFrameWnd::OnTimer(id);
}

// ---- the shell ----

CView* TestShell::GetActiveView(CDocument* doc) {
  // A test's own function takes precedence over the base's answer.
  if (activeView) return activeView();
  return IQuoteListShell::GetActiveView(doc);
}

void TestShell::ShowView(CDocument*, CRuntimeClass* viewClass, BOOL) {
  if (viewClass == RUNTIME_CLASS(CSListView) && showListView) showListView();
}

// With no function set, the answer is that of a user who cancels.
INT_PTR TestShell::RunDeleteGroupDialog(CWnd* parent) { return deleteGroup ? deleteGroup(parent) : INT_PTR(IDCANCEL); }

// ---- the fixture ----

void ListWindowTest::SetUp() {
  WorkFolderTest::SetUp();
  RegisterTestResources();
  AfxGetProfile().SetDefaults();
  app = std::make_unique<CWinApp>("测试终端");
  host = std::make_unique<CHostServices>();
  SetHost(host.get());
  SetQuoteListShell(&shell);
  frame = new CListMainFrame;
  ASSERT_TRUE(frame->LoadFrame(IDR_LIST_MAIN));
  app->m_pMainWnd = frame;
  frame->MoveWindow(0, 0, 1000, 700);
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  doc = static_cast<CListDoc*>(RUNTIME_CLASS(CListDoc)->CreateObject());
  // The framework would otherwise delete the document when its last view closes; here TearDown
  // does that.
  doc->m_bAutoDelete = FALSE;
  shell.showListView = [this] { OpenList(); };
  Pump();
}

void ListWindowTest::TearDown() {
  if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
  // No delete here: a frame window frees itself when it is destroyed.
  frame = nullptr;
  Pump();
  delete doc;
  doc = nullptr;
  MSG m;
  // Destroying the main window may post WM_QUIT, which would end the message loop of the next test
  // in this process.
  while (::PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  app.reset();
  // The global pointers are cleared before the objects behind them go away.
  SetQuoteListShell(nullptr);
  SetNetRequest(nullptr);
  SetHost(nullptr);
  host.reset();
  WorkFolderTest::TearDown();
}

// Ids start at 1000, 2000 and 3000 for the three groups, so they stay distinct up to 1000 stocks
// per market. Shanghai stock 3, for example, is id 1003, code 600003, previous close 10300.
std::vector<Security> ListWindowTest::SmallMarket(int shanghai, int shenzhen) {
  std::vector<Security> out;
  char code[16];
  for (int i = 0; i < shanghai; ++i) {
    std::snprintf(code, sizeof code, "%06d", 600000 + i);
    out.push_back({uint32_t(1000 + i), "SHHQ", code, "沪股" + std::to_string(i), uint32_t(10000 + 100 * i)});
  }
  for (int i = 0; i < shenzhen; ++i) {
    std::snprintf(code, sizeof code, "%06d", 1 + i);
    out.push_back({uint32_t(2000 + i), "SZHQ", code, "深股" + std::to_string(i), uint32_t(8000 + 50 * i)});
  }
  // The code 000001 also belongs to the first Shenzhen stock; only the market tells the two apart.
  out.push_back({3000, "SHHQ", "000001", "上证指数", 3000000});
  out.push_back({3001, "SZHQ", "399001", "深证成指", 9000000});
  out.push_back({3002, "SHHQ", "900901", "沪B股", 500});
  return out;
}

void ListWindowTest::FeedMarket(const std::vector<Security>& securities) {
  ASSERT_TRUE(host->Receiver().LoadStaticData());
  std::vector<SecurityRow> sh, sz;
  std::vector<std::vector<uint32_t>> shStatic, szStatic;
  std::vector<uint32_t> shStocks, szStocks;
  for (const Security& s : securities) {
    const bool shanghai = std::string(s.market) == "SHHQ";
    (shanghai ? sh : sz).push_back({s.stkId, s.market, s.code, wp::ToCodePage(s.name)});
    (shanghai ? shStatic : szStatic).push_back({s.stkId, s.previousCloseMills, 100000, 50000, 20000});
    // The first digit keeps indices and the B share out of the boards: 000001 of Shanghai, 399001
    // and 900901 match neither test.
    if (s.code[0] == '6') shStocks.push_back(s.stkId);
    if (!shanghai && s.code[0] == '0') szStocks.push_back(s.stkId);
  }
  std::vector<std::vector<uint32_t>> members;
  // With the default market, board 90 gets ids 1000, 1001 and 2000, and board 91 gets 1000 to
  // 1039.
  for (size_t i = 0; i < shStocks.size() && i < 2; ++i) members.push_back({90, shStocks[i]});
  if (!szStocks.empty()) members.push_back({90, szStocks[0]});
  for (uint32_t id : shStocks) members.push_back({91, id});
  // Record sizes follow the rows built above: two 32-bit words make 8 bytes for a board member,
  // five make 20 for the static values. A changed row needs its size changed too.
  const auto packet = Packet({Item("SHHQ", 6, SecurityRecords(sh), 48), Item("SZHQ", 6, SecurityRecords(sz), 48),
                              Item("BARD", 6,
                                   SecurityRecords({{90, "BARD", "Z0101", wp::ToCodePage("银行")},
                                                    {91, "BARD", "Z0102", wp::ToCodePage("地产")}}),
                                   48),
                              Item("BARD", 10, WordRecords(members, 8), 8), Item("SHHQ", 5, WordRecords(shStatic, 20), 20),
                              Item("SZHQ", 5, WordRecords(szStatic, 20), 20)});
  host->Receiver().OnStaticData(packet.data());
}

CSListView* ListWindowTest::OpenList() { return dynamic_cast<CSListView*>(OpenView(RUNTIME_CLASS(CSListView))); }

// The frame creates the view from the context while it loads, so class and document must be set
// before. InitialUpdateFrame then gives the view its first update. All views share the fixture's
// one document.
CView* ListWindowTest::OpenView(CRuntimeClass* viewClass) {
  auto* child = static_cast<CListChildFrame*>(RUNTIME_CLASS(CListChildFrame)->CreateObject());
  CCreateContext context;
  context.m_pNewViewClass = viewClass;
  context.m_pCurrentDoc = doc;
  if (!child->LoadFrame(IDR_LIST_CHILD, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, frame, &context)) return nullptr;
  child->InitialUpdateFrame(doc, TRUE);
  frame->MDIMaximize(child);
  Pump();
  return child->GetActiveView();
}

CListChildFrame* ListWindowTest::FrameOf(CSListView* view) {
  return view ? dynamic_cast<CListChildFrame*>(view->GetParentFrame()) : nullptr;
}

}  // namespace listtest
