// The application, document, view and frame architecture: an MDI frame
// with menu, tool bar and status bar; views of two classes created by
// class in child frames; command routing and command-UI updates; MDI
// activation and maximising; prompts, accelerators and the profile.
#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>

#include "app.h"
#include "frame.h"
#include "profile_ini.h"
#include "ui_test_util.h"

using uitest::Pump;

namespace {

// One id names the title string, the menu and the accelerator table, so a single
// LoadFrame(IDR_MAIN) finds the three of them.
constexpr UINT IDR_MAIN = 900;
constexpr UINT IDR_TOOLS = 901;
constexpr UINT IDR_CHILD = 902;
constexpr UINT ID_NEW_CHILD = 40001;  // the application's
constexpr UINT ID_REFRESH = 40010;    // the quote view's
constexpr UINT ID_BOLD = 40011;       // the document's
constexpr UINT ID_DROP = 40012;       // the main frame's
constexpr UINT ID_ORPHAN = 40013;     // nobody's
constexpr UINT ID_SHARED = 40014;     // both the views' and the frame's
constexpr UINT ID_TICKER = 40020;     // a status pane
// The framework's standard tool bar id, which lets the stock ID_VIEW_TOOLBAR command show and hide
// this bar without a handler here.
constexpr UINT IDW_TOOLS = AFX_IDW_TOOLBAR;

// Everything the handlers saw, in order.
std::vector<std::string>& Log() {
  // One list for the whole run, made on first use. Tests clear it before a step whose handlers
  // they check.
  static std::vector<std::string> log;
  return log;
}

// A document that handles ID_BOLD, and also ID_REFRESH, which it gets when the active view has no
// handler of its own. Its flags drive the state of the ID_BOLD item and button.
class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)

 public:
  // Counts live documents, so a test can tell that one deleted itself without touching it.
  static int alive;
  bool boldAllowed = true;
  bool bold = false;
  CTestDoc() {
    ++alive;
    MapCommand(ID_BOLD, [this] {
      bold = !bold;
      Log().push_back("doc:bold");
    });
    // The state set here also guards the command: while boldAllowed is false, ID_BOLD sent to the
    // frame does not reach the handler above.
    MapUpdateCommandUI(ID_BOLD, [this](CCmdUI* ui) {
      ui->Enable(boldAllowed);
      ui->SetCheck(bold);
    });
    MapCommand(ID_REFRESH, [] { Log().push_back("doc:refresh"); });
  }
  ~CTestDoc() override { --alive; }
};
// Supplies the class record through which CreateObject makes the document; it needs the default
// constructor.
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
int CTestDoc::alive = 0;

// The view with commands of its own. It handles ID_REFRESH ahead of the document and ID_SHARED
// ahead of the frame.
class CQuoteView : public CView {
  DECLARE_DYNCREATE(CQuoteView)

 public:
  int initialUpdates = 0;
  CQuoteView() {
    MapCommand(ID_REFRESH, [] { Log().push_back("quote:refresh"); });
    MapCommand(ID_SHARED, [] { Log().push_back("quote:shared"); });
  }
  void OnDraw(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(0, 0, 0));
  }
  void OnInitialUpdate() override {
    ++initialUpdates;
    CView::OnInitialUpdate();
  }
};
IMPLEMENT_DYNCREATE(CQuoteView, CView)

class CChartView : public CView {
  // This view maps no commands, so the same ids pass on to the document or the frame when it is
  // active.
  DECLARE_DYNCREATE(CChartView)

 public:
  void OnDraw(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(0, 0, 64));
  }
};
IMPLEMENT_DYNCREATE(CChartView, CView)

class CChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CChildFrame)

 public:
  // Tests compare these before and after a step, since opening a child already changes them.
  int activations = 0, deactivations = 0;
  void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override {
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    (activate ? activations : deactivations)++;
  }
};
IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

class CTestMainFrame : public CMDIFrameWnd {
  // The frame under test, with its bars as members. It answers some commands itself, fills the
  // ticker pane from an update handler, and records drop-down notices and menu preparations for
  // the tests.
  DECLARE_DYNCREATE(CTestMainFrame)

 public:
  CToolBar tools;
  CStatusBar status;
  std::vector<UINT> dropDowns;
  int menuUpdates = 0;
  CTestMainFrame() {
    MapCommand(ID_DROP, [] { Log().push_back("frame:drop"); });
    MapCommand(ID_SHARED, [] { Log().push_back("frame:shared"); });
    // The application maps this id too. The frame is asked first, so "app:new" does not show up in
    // the routing test.
    MapCommand(ID_NEW_CHILD, [] { Log().push_back("frame:new"); });
    // The text arrives with a command-UI update, so before the first idle pass the pane shows its
    // string from the table.
    MapUpdateCommandUI(ID_TICKER, [](CCmdUI* ui) { ui->SetText("上证 3000.00"); });
    MapNotify(IDW_TOOLS, int(TBN_DROPDOWN), [this](NMHDR* nm, LRESULT* result) {
      // NMHDR is the first member of NMTOOLBAR, which makes the cast valid for this notice. iItem
      // is the command id of the button, not its index.
      dropDowns.push_back(UINT(reinterpret_cast<NMTOOLBAR*>(nm)->iItem));
      *result = TBDDRET_DEFAULT;
    });
  }
  int OnCreate(LPCREATESTRUCT cs) override {
    // The base class goes first. A return of -1 here or below refuses the creation of the window,
    // and LoadFrame then fails.
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    if (!tools.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY,
                        CRect(0, 0, 0, 0), IDW_TOOLS) ||
        !tools.LoadToolBar(IDR_TOOLS))
      return -1;
    // The separator makes pane 0 the one for prompts; the ticker is pane 1.
    static const UINT panes[] = {ID_SEPARATOR, ID_TICKER};
    if (!status.Create(this) || !status.SetIndicators(panes, 2)) return -1;
    // Docking has to be allowed on both sides, by the frame here and by the bar in the next line,
    // for DockControlBar to move the bar.
    EnableDocking(CBRS_ALIGN_ANY);
    tools.EnableDocking(CBRS_ALIGN_ANY);
    return 0;
  }
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override {
    ++menuUpdates;
    CMDIFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
  }
};
IMPLEMENT_DYNCREATE(CTestMainFrame, CMDIFrameWnd)

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("测试终端") {
    MapCommand(ID_NEW_CHILD, [] { Log().push_back("app:new"); });
    // 40113, an id that no view, document or frame maps. ID_ORPHAN itself stays without a handler.
    MapCommand(ID_ORPHAN + 100, [] { Log().push_back("app:other"); });
  }
  // Lets a test supply the start-up step; left empty, the start succeeds.
  std::function<BOOL()> init;
  int exits = 0;
  BOOL InitInstance() override { return init ? init() : TRUE; }
  int ExitInstance() override {
    ++exits;
    // The added 7 marks the exit code: with 0 from the base class AfxWinMain must return 7, which
    // shows that the value passed through here.
    return CWinApp::ExitInstance() + 7;
  }
};

void RegisterTestResources() {
  // The tables outlast a single test, so they are filled once however many tests ask.
  static bool done = false;
  if (done) return;
  done = true;
  // The image stays for the whole run: the tables keep its path.
  static auto* keep = new QTemporaryDir;
  QString folder = keep->path();
  // A command's text is the prompt for the status bar, then a line break and the short tip. In the
  // frame's string the part before the break becomes its title.
  wp::ui::RegisterStrings(nullptr, {{IDR_MAIN, "测试终端\n终端"},
                                    {IDR_CHILD, "快捷选择"},
                                    {AFX_IDS_IDLEMESSAGE, "就绪"},
                                    {ID_REFRESH, "刷新行情\n刷新"},
                                    {ID_BOLD, "加粗显示\n加粗"},
                                    {ID_DROP, "综合排名\n排名"},
                                    {ID_ORPHAN, "无人处理"},
                                    {ID_TICKER, "行情"}});
  // The order counts: tests fetch the View menu as submenu 1 and expect its four items with 刷新
  // first and 无人 third.
  wp::ui::RegisterMenu(nullptr, IDR_MAIN,
                       {{"文件(&F)", 0, MF_POPUP, {{"新建(&N)\tCtrl+N", ID_NEW_CHILD}, {"", 0}, {"退出(&X)", ID_APP_EXIT}}},
                        {"视图(&V)",
                         0,
                         MF_POPUP,
                         {{"刷新", ID_REFRESH}, {"加粗", ID_BOLD}, {"无人", ID_ORPHAN}, {"工具栏", ID_VIEW_TOOLBAR}}},
                        {"窗口(&W)", 0, MF_POPUP, {{"层叠", ID_WINDOW_CASCADE}, {"平铺", ID_WINDOW_TILE_HORZ}}}});
  // The letter is entered as a virtual key with FCONTROL, so N without Ctrl does not match.
  wp::ui::RegisterAccelerators(nullptr, IDR_MAIN,
                               {{FVIRTKEY, WORD(VK_F5), WORD(ID_REFRESH)},
                                {FVIRTKEY | FCONTROL, WORD('N'), WORD(ID_NEW_CHILD)}});
  // The 0 is a separator. It takes an index but no image, so five entries need four images and
  // ID_ORPHAN, at index 4, uses the fourth.
  wp::ui::RegisterToolBar(nullptr, IDR_TOOLS, {16, 15, {ID_REFRESH, ID_BOLD, 0, ID_DROP, ID_ORPHAN}});
  // Four images of 16 by 15 side by side, 64 pixels wide. The loop below sets a red dot in the
  // middle of each, at x = 8, 24, 40 and 56.
  QImage strip(16 * 4, 15, QImage::Format_RGB32);
  strip.fill(QColor(192, 192, 192));
  for (int i = 0; i < 4; ++i) strip.setPixelColor(i * 16 + 8, 7, QColor(200, 0, 0));
  QString path = QDir(folder).filePath("tools.png");
  strip.save(path);
  wp::ui::RegisterImage(nullptr, IDR_TOOLS, path.toStdString());
}

// Screen coordinates let windows with different parents be compared.
CRect ScreenRectOf(const CWnd& w) {
  CRect r;
  w.GetWindowRect(&r);
  return r;
}

// A client rectangle starts at 0, 0 in its own window, so it is moved to the screen before it can
// be compared with the others.
CRect ClientScreenRectOf(const CWnd& w) {
  CRect r;
  w.GetClientRect(&r);
  w.ClientToScreen(&r);
  return r;
}

// A WM_QUIT still in the queue would end the next message loop as soon as it started. The filter
// covers that one message and leaves the others queued.
void DrainQuit() {
  MSG m;
  while (::PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// Gives a test a running application, a shown main frame of fixed size and a document without
// views. Tests open child frames through OpenView and send commands through Command.
class Frames : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<CTestApp> app;
  CTestMainFrame* frame = nullptr;
  CTestDoc* doc = nullptr;

  void SetUp() override {
    RegisterTestResources();
    Log().clear();
    // The application comes before the frame because it is the last stop of command routing and
    // supplies the idle pass the tests call.
    app = std::make_unique<CTestApp>();
    frame = new CTestMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAIN));
    app->m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 800, 600);
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    doc = static_cast<CTestDoc*>(RUNTIME_CLASS(CTestDoc)->CreateObject());
    // Without this the document would delete itself with its last view, and TearDown would delete
    // it again.
    doc->m_bAutoDelete = FALSE;
    doc->SetTitle("行情");
    Pump();
  }

  void TearDown() override {
    // A test may have closed the frame already. The window goes before the document, so the views
    // have left the document when it is deleted. The frame object is not deleted here, as MFC
    // frames free themselves once their window is destroyed.
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    frame = nullptr;
    Pump();
    delete doc;
    DrainQuit();
    // The application outlives the frame and the document; the queue is emptied on both sides of
    // its end so that no quit reaches the next test.
    app.reset();
    DrainQuit();
  }

  // A child frame with a view of the class, opened as the view switch does.
  CChildFrame* OpenView(CRuntimeClass* viewClass) {
    // Made from the class record on the heap. The child belongs to its window from then on, so
    // callers do not delete it.
    auto* child = static_cast<CChildFrame*>(RUNTIME_CLASS(CChildFrame)->CreateObject());
    CCreateContext context;
    // The context tells LoadFrame which view to create inside the child and which document to
    // attach it to.
    context.m_pNewViewClass = viewClass;
    context.m_pCurrentDoc = doc;
    if (!child->LoadFrame(IDR_CHILD, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, frame, &context)) return nullptr;
    // Must follow LoadFrame, which creates the view. It delivers OnInitialUpdate and, with TRUE,
    // shows the child.
    child->InitialUpdateFrame(doc, TRUE);
    Pump();
    return child;
  }

  // A zero high word and a zero lParam make this look like a menu choice. It is sent, not posted,
  // so the log can be read as soon as it returns.
  LRESULT Command(UINT id) { return frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0); }

  // The global ClientToScreen moves one POINT, so the rectangle is treated as two corners, left
  // and top, then right and bottom, and moved in two calls.
  CRect MdiClientScreenRect() const {
    CRect r;
    ::GetClientRect(frame->m_hWndMDIClient, &r);
    ::ClientToScreen(frame->m_hWndMDIClient, reinterpret_cast<POINT*>(&r.left));
    ::ClientToScreen(frame->m_hWndMDIClient, reinterpret_cast<POINT*>(&r.right));
    return r;
  }
};

}  // namespace

TEST(FrameClasses, WindowsAndDocumentsAreCreatedByTheirClassRecords) {
  EXPECT_TRUE(RUNTIME_CLASS(CChildFrame)->IsDerivedFrom(RUNTIME_CLASS(CMDIChildWnd)));
  EXPECT_TRUE(RUNTIME_CLASS(CMDIChildWnd)->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd)));
  EXPECT_TRUE(RUNTIME_CLASS(CQuoteView)->IsDerivedFrom(RUNTIME_CLASS(CView)));
  EXPECT_TRUE(RUNTIME_CLASS(CView)->IsDerivedFrom(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(RUNTIME_CLASS(CWinApp)->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_FALSE(RUNTIME_CLASS(CTestDoc)->IsDerivedFrom(RUNTIME_CLASS(CWnd)));
  // A view is abstract: no creation without a class of its own.
  EXPECT_EQ(RUNTIME_CLASS(CView)->CreateObject(), nullptr);
  // The object is made without a window, so a plain owning pointer can delete it.
  std::unique_ptr<CObject> view(RUNTIME_CLASS(CChartView)->CreateObject());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CView)));
  EXPECT_FALSE(view->IsKindOf(RUNTIME_CLASS(CQuoteView)));
  // Controls of the library answer as the windows they are.
  CToolBar bar;
  EXPECT_TRUE(bar.IsKindOf(RUNTIME_CLASS(CControlBar)));
  EXPECT_FALSE(bar.IsFrameWnd());
}

TEST_F(Frames, TheFrameLoadsItsResourcesAndLaysOutItsBarsAroundTheClient) {
  EXPECT_EQ(frame->GetTitle(), CString("测试终端"));
  EXPECT_NE(frame->m_hMenuDefault, nullptr);
  EXPECT_NE(frame->m_hAccelTable, nullptr);
  EXPECT_EQ(frame->GetControlBar(IDW_TOOLS), &frame->tools);
  EXPECT_EQ(frame->GetControlBar(AFX_IDW_STATUS_BAR), &frame->status);
  CControlBar* strip = frame->GetControlBar(AFX_IDW_MENU_STRIP);
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(::IsWindow(frame->m_hWndMDIClient));

  // These are copies taken now. Later steps read the client again through clientNow and compare it
  // with this starting layout.
  CRect menu = ScreenRectOf(*strip), tools = ScreenRectOf(frame->tools), status = ScreenRectOf(frame->status);
  CRect client = ScreenRectOf(*CWnd::FromHandle(frame->m_hWndMDIClient)), frameClient = ClientScreenRectOf(*frame);
  auto clientNow = [&] { return ScreenRectOf(*CWnd::FromHandle(frame->m_hWndMDIClient)); };
  // Menu strip, tool bar, client, status bar from the top down, each the
  // frame's width.
  EXPECT_EQ(menu.top, frameClient.top);
  EXPECT_EQ(tools.top, menu.bottom);
  // Not an exact match, as the dock area may leave a border below the bar.
  EXPECT_LE(tools.bottom, client.top);
  EXPECT_GE(status.top, client.bottom);
  EXPECT_EQ(status.bottom, frameClient.bottom);
  EXPECT_EQ(tools.Width(), frameClient.Width());
  // The bar must be taller than its 15 pixel images.
  EXPECT_GT(tools.Height(), 15);

  // A hidden bar gives its room to the client; the View item ticks it.
  int top = client.top;
  Command(ID_VIEW_TOOLBAR);
  EXPECT_FALSE(frame->tools.IsVisible());
  EXPECT_LT(clientNow().top, top);
  // An update run by hand, without a menu or a button: DoUpdate routes the id through the frame
  // and the answer stays in the object. checkSet tells that a handler spoke, and checked is 0
  // because the bar is hidden.
  CCmdUI ui;
  ui.m_nID = ID_VIEW_TOOLBAR;
  ui.DoUpdate(frame, TRUE);
  EXPECT_TRUE(ui.checkSet);
  EXPECT_EQ(ui.checked, 0);
  frame->ShowControlBar(&frame->tools, TRUE);
  // Showing the bar again must give back exactly the old layout, not one shifted by a few pixels.
  EXPECT_EQ(clientNow().top, top);

  // Docked at the left side the bar stands upright beside the client.
  frame->DockControlBar(&frame->tools, AFX_IDW_DOCKBAR_LEFT);
  tools = ScreenRectOf(frame->tools);
  EXPECT_GT(tools.Height(), tools.Width());
  EXPECT_EQ(tools.right, clientNow().left);
  // Floating, it leaves the frame for a tool window of its own.
  frame->DockControlBar(&frame->tools, AFX_IDW_DOCKBAR_FLOAT);
  EXPECT_TRUE(frame->tools.IsFloating());
  // Floating changes the bar's parent, so it is no longer a descendant of the frame until it is
  // docked again.
  EXPECT_FALSE(frame->IsChild(&frame->tools));
  EXPECT_EQ(clientNow().left, frameClient.left);
  frame->DockControlBar(&frame->tools, AFX_IDW_DOCKBAR_TOP);
  EXPECT_FALSE(frame->tools.IsFloating());
  EXPECT_TRUE(frame->IsChild(&frame->tools));
}

TEST_F(Frames, ViewsOfTwoClassesAreMadeInChildFramesAndJoinTheDocument) {
  CChildFrame* quotes = OpenView(RUNTIME_CLASS(CQuoteView));
  ASSERT_NE(quotes, nullptr);
  CChildFrame* charts = OpenView(RUNTIME_CLASS(CChartView));
  ASSERT_NE(charts, nullptr);
  // Real child windows of the client, each with its view as first pane.
  EXPECT_EQ(::GetParent(quotes->m_hWnd), frame->m_hWndMDIClient);
  EXPECT_EQ(::GetParent(charts->m_hWnd), frame->m_hWndMDIClient);
  ASSERT_EQ(doc->GetViewCount(), 2);
  CView* quoteView = quotes->GetActiveView();
  ASSERT_NE(quoteView, nullptr);
  EXPECT_TRUE(quoteView->IsKindOf(RUNTIME_CLASS(CQuoteView)));
  EXPECT_TRUE(charts->GetActiveView()->IsKindOf(RUNTIME_CLASS(CChartView)));
  EXPECT_EQ(quoteView->GetDocument(), doc);
  EXPECT_EQ(quoteView->GetParentFrame(), quotes);
  EXPECT_EQ(quotes->GetTopLevelFrame(), frame);
  // InitialUpdateFrame must reach the view once; a second update would mean that its creation sent
  // one too.
  EXPECT_EQ(static_cast<CQuoteView*>(quoteView)->initialUpdates, 1);
  // The view fills its frame's client area.
  EXPECT_EQ(ClientScreenRectOf(*quotes), ScreenRectOf(*quoteView));
  // The last one opened is active; the frame's title carries the document.
  EXPECT_EQ(frame->MDIGetActive(), charts);
  EXPECT_EQ(frame->GetActiveFrame(), charts);
  EXPECT_EQ(frame->GetActiveDocument(), doc);
  EXPECT_EQ(charts->GetWindowTextString(), CString("行情"));
  // The main frame's caption is brought up to date in the idle pass, so one is run by hand before
  // it is read.
  app->OnIdle(0);
  EXPECT_NE(frame->GetWindowTextString().Find("行情"), -1);
}

TEST_F(Frames, CommandsGoToTheActiveViewThenDocumentFrameAndApplication) {
  // The quote view is opened second so that it is the active one for the first table.
  CChildFrame* charts = OpenView(RUNTIME_CLASS(CChartView));
  CChildFrame* quotes = OpenView(RUNTIME_CLASS(CQuoteView));
  ASSERT_TRUE(charts && quotes);
  ASSERT_EQ(frame->MDIGetActive(), quotes);
  struct Case {
    UINT id;
    const char* handledBy;
  };
  // ID_REFRESH, ID_SHARED and ID_NEW_CHILD have further handlers down the route. Comparing the
  // whole log with a single entry shows that the first handler found ends the search.
  const Case withQuotes[] = {
      {ID_REFRESH, "quote:refresh"}, {ID_BOLD, "doc:bold"},     {ID_DROP, "frame:drop"},
      {ID_SHARED, "quote:shared"},   {ID_NEW_CHILD, "frame:new"}, {ID_ORPHAN + 100, "app:other"},
  };
  for (const Case& c : withQuotes) {
    Log().clear();
    Command(c.id);
    EXPECT_EQ(Log(), std::vector<std::string>{c.handledBy}) << c.id;
  }
  // The chart view has no refresh of its own: its document's runs.
  frame->MDIActivate(charts);
  const Case withCharts[] = {{ID_REFRESH, "doc:refresh"}, {ID_SHARED, "frame:shared"}};
  for (const Case& c : withCharts) {
    Log().clear();
    Command(c.id);
    EXPECT_EQ(Log(), std::vector<std::string>{c.handledBy}) << c.id;
  }
  // A command whose item is disabled does not run (an accelerator or a
  // menu item that went grey meanwhile).
  doc->boldAllowed = false;
  Log().clear();
  // The command is sent straight to the frame with no idle pass or menu in between, so the enabled
  // state must be asked for at the moment the command arrives.
  Command(ID_BOLD);
  EXPECT_TRUE(Log().empty());
}

TEST_F(Frames, IdleUpdatesEnableAndCheckToolBarButtonsAndFillPanes) {
  CChildFrame* quotes = OpenView(RUNTIME_CLASS(CQuoteView));
  ASSERT_NE(quotes, nullptr);
  CToolBar& bar = frame->tools;
  // These messages take a command id, whereas GetButtonStyle below takes an index and needs
  // CommandToIndex first.
  auto enabled = [&](UINT id) { return bar.SendMessage(TB_ISBUTTONENABLED, id) != 0; };
  auto checked = [&](UINT id) { return bar.SendMessage(TB_ISBUTTONCHECKED, id) != 0; };
  // Set directly, without the command. The button learns of it in the idle pass, where the
  // document's update handler runs.
  doc->bold = true;
  app->OnIdle(0);
  EXPECT_TRUE(enabled(ID_REFRESH));  // a handler exists
  EXPECT_TRUE(enabled(ID_BOLD));
  EXPECT_TRUE(checked(ID_BOLD));
  EXPECT_FALSE(enabled(ID_ORPHAN));  // no handler anywhere
  // The ticker's update handler has replaced the 行情 the pane started with.
  EXPECT_EQ(frame->status.GetPaneText(1), CString("上证 3000.00"));
  doc->boldAllowed = false;
  doc->bold = false;
  app->OnIdle(0);
  EXPECT_FALSE(enabled(ID_BOLD));
  EXPECT_FALSE(checked(ID_BOLD));
  EXPECT_TRUE(bar.GetButtonStyle(bar.CommandToIndex(ID_BOLD)) & TBBS_DISABLED);
  // With the last child closed the view's commands go too.
  quotes->SendMessage(WM_CLOSE);
  // Closing the child takes the document off the route as well, though the object lives on. Nobody
  // is left to handle ID_REFRESH, while ID_DROP belongs to the frame and stays enabled.
  Pump();
  app->OnIdle(0);
  EXPECT_FALSE(enabled(ID_REFRESH));
  EXPECT_TRUE(enabled(ID_DROP));
}

TEST_F(Frames, MenusAreUpdatedWhenTheirPopupOpens) {
  CChildFrame* quotes = OpenView(RUNTIME_CLASS(CQuoteView));
  ASSERT_NE(quotes, nullptr);
  doc->boldAllowed = false;
  doc->bold = true;
  // Submenu 1 is View; the position is sent again in the low word of lParam below. The zero high
  // word there says that it is not the system menu.
  CMenu* view = CMenu::FromHandle(frame->m_hMenuDefault)->GetSubMenu(1);
  ASSERT_NE(view, nullptr);
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view->m_hMenu), MAKELPARAM(1, 0));
  EXPECT_FALSE(view->GetMenuState(ID_REFRESH, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(view->GetMenuState(ID_BOLD, MF_BYCOMMAND) & MF_GRAYED);
  // Grey and ticked at once: the document's handler sets the two states independently.
  EXPECT_TRUE(view->GetMenuState(ID_BOLD, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(view->GetMenuState(ID_ORPHAN, MF_BYCOMMAND) & MF_GRAYED);
  // Ticked by the framework's own handler, since the tool bar is visible.
  EXPECT_TRUE(view->GetMenuState(ID_VIEW_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(Frames, MdiActivationMaximisingAndTheNextChild) {
  CChildFrame* a = OpenView(RUNTIME_CLASS(CQuoteView));
  ASSERT_NE(a, nullptr);
  // Starts as the opposite of what is expected, so the check fails if MDIGetActive leaves it
  // alone.
  BOOL maximised = TRUE;
  EXPECT_EQ(frame->MDIGetActive(&maximised), a);
  EXPECT_FALSE(maximised);

  // Maximised, the child covers the client exactly.
  frame->MDIMaximize(a);
  Pump();
  EXPECT_TRUE(a->IsZoomed());
  EXPECT_EQ(ScreenRectOf(*a), MdiClientScreenRect());
  EXPECT_EQ(frame->MDIGetActive(&maximised), a);
  EXPECT_TRUE(maximised);
  // With no caption or border left showing, the view fills the client just as its frame does.
  EXPECT_EQ(ScreenRectOf(*a->GetActiveView()), MdiClientScreenRect());

  // The next child opened while one is maximised is maximised too; the
  // first one is restored behind it.
  int aDeactivations = a->deactivations;
  CChildFrame* b = OpenView(RUNTIME_CLASS(CChartView));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(frame->MDIGetActive(&maximised), b);
  EXPECT_TRUE(maximised);
  EXPECT_TRUE(b->IsZoomed());
  EXPECT_FALSE(a->IsZoomed());
  EXPECT_EQ(ScreenRectOf(*b), MdiClientScreenRect());
  // Compared with the count before b was opened: a must lose the activation exactly once.
  EXPECT_EQ(a->deactivations, aDeactivations + 1);
  EXPECT_GE(b->activations, 1);

  // Restored, the child is smaller than the client and shows its caption.
  frame->MDIRestore(b);
  EXPECT_FALSE(b->IsZoomed());
  // The child is narrower than the client again, so it went back to a size of its own.
  EXPECT_LT(ScreenRectOf(*b).Width(), MdiClientScreenRect().Width());
  EXPECT_LT(ClientScreenRectOf(*b).top - ScreenRectOf(*b).top, ScreenRectOf(*b).Height());
  // More than 10 pixels lie between the top of the window and its client area, which leaves room
  // for a caption.
  EXPECT_GT(ClientScreenRectOf(*b).top, ScreenRectOf(*b).top + 10);

  // Activation brings a child forward (first in the client's z-order).
  int aActivations = a->activations;
  frame->MDIActivate(a);
  EXPECT_EQ(frame->MDIGetActive(), a);
  // GW_CHILD gives the child at the top of the z-order.
  EXPECT_EQ(::GetWindow(frame->m_hWndMDIClient, GW_CHILD), a->m_hWnd);
  EXPECT_EQ(a->activations, aActivations + 1);
  // The next child in line takes over.
  frame->MDINext();
  // With two children and a active, b is the one that follows.
  EXPECT_EQ(frame->MDIGetActive(), b);
  EXPECT_EQ(::GetWindow(frame->m_hWndMDIClient, GW_CHILD), b->m_hWnd);

  // Cascading places them apart.
  frame->MDICascade();
  EXPECT_NE(ScreenRectOf(*a).TopLeft(), ScreenRectOf(*b).TopLeft());
}

TEST_F(Frames, ClosingChildrenActivatesTheNextAndTheLastLeavesNone) {
  CChildFrame* a = OpenView(RUNTIME_CLASS(CQuoteView));
  CChildFrame* b = OpenView(RUNTIME_CLASS(CChartView));
  ASSERT_TRUE(a && b);
  frame->MDIMaximize(b);
  // The handles are kept because the child objects go away with their windows; IsWindow can still
  // be asked about a handle.
  HWND ah = a->m_hWnd, bh = b->m_hWnd;
  b->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_FALSE(::IsWindow(bh));
  // FALSE beforehand, so the TRUE expected below must come from the call.
  BOOL maximised = FALSE;
  EXPECT_EQ(frame->MDIGetActive(&maximised), a);
  EXPECT_TRUE(maximised);  // the maximised state goes on to the next child
  EXPECT_EQ(doc->GetViewCount(), 1);
  // The other way to close a child, with the same result as WM_CLOSE: its view leaves the
  // document.
  a->MDIDestroy();
  Pump();
  EXPECT_FALSE(::IsWindow(ah));
  EXPECT_EQ(frame->MDIGetActive(), nullptr);
  EXPECT_EQ(doc->GetViewCount(), 0);
  EXPECT_EQ(frame->GetActiveDocument(), nullptr);
  app->OnIdle(0);
  // With no document open the title drops its name, again at idle time.
  EXPECT_EQ(frame->GetWindowTextString().Find("行情"), -1);
}

TEST_F(Frames, AnAutoDeletingDocumentClosesWithItsLastFrame) {
  // Replaces the fixture's document by one whose m_bAutoDelete keeps its default of TRUE.
  delete doc;
  doc = static_cast<CTestDoc*>(RUNTIME_CLASS(CTestDoc)->CreateObject());
  // Counted with the new document included, so its end shows as one less.
  int alive = CTestDoc::alive;
  CChildFrame* a = OpenView(RUNTIME_CLASS(CQuoteView));
  ASSERT_NE(a, nullptr);
  CTestDoc* autoDoc = doc;
  // Cleared after OpenView, which needs it, and before the close, which deletes the document.
  // TearDown then deletes a null pointer, which does nothing.
  doc = nullptr;
  a->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_EQ(CTestDoc::alive, alive - 1);
  (void)autoDoc;
}

TEST_F(Frames, TheStatusBarShowsPanesAndThePromptsOfCommands) {
  CStatusBar& bar = frame->status;
  ASSERT_EQ(bar.GetCount(), 2);
  EXPECT_EQ(bar.GetItemID(1), ID_TICKER);
  // The string registered for the pane's id. Pump runs no idle pass, so the ticker's update
  // handler has not written to the pane yet.
  EXPECT_EQ(bar.GetPaneText(1), CString("行情"));
  Pump();
  EXPECT_EQ(bar.GetPaneText(0), CString("就绪"));
  // The menu item under the pointer, then back to idle when the menu closes.
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(WORD(ID_REFRESH), 0), 1);
  // The text up to the line break; the short tip after it is left out.
  EXPECT_EQ(bar.GetPaneText(0), CString("刷新行情"));
  // Flags of 0xFFFF with a null menu are how Windows reports that the menu has closed.
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(bar.GetPaneText(0), CString("就绪"));
  CString prompt;
  frame->GetMessageString(ID_BOLD, prompt);
  EXPECT_EQ(prompt, CString("加粗显示"));
  // Pane sizes and texts as the code sets them.
  bar.SetPaneInfo(1, ID_TICKER, SBPS_NORMAL, 120);
  bar.SetPaneText(1, "深证 10000.00");
  CRect first, second;
  bar.GetItemRect(0, &first);
  bar.GetItemRect(1, &second);
  // The pane must take up exactly the 120 pixels it was given, and the prompt pane must end before
  // it starts.
  EXPECT_EQ(second.Width(), 120);
  EXPECT_LT(first.right, second.left);
  EXPECT_EQ(bar.GetPaneText(1), CString("深证 10000.00"));
  EXPECT_EQ(bar.CommandToIndex(ID_TICKER), 1);
}

TEST_F(Frames, AcceleratorKeysReachTheirCommands) {
  CChildFrame* quotes = OpenView(RUNTIME_CLASS(CQuoteView));
  ASSERT_NE(quotes, nullptr);
  // The keys go to the view's widget, two windows below the frame whose accelerator table must
  // catch them.
  QWidget* view = uitest::WidgetOf(*quotes->GetActiveView());
  ASSERT_NE(view, nullptr);
  Log().clear();
  QTest::keyClick(view, Qt::Key_F5);
  Pump();
  EXPECT_EQ(Log(), std::vector<std::string>{"quote:refresh"});
  Log().clear();
  // Ctrl stays down while the key is handled, as under a user's hand.
  QTest::keyPress(view, Qt::Key_Control);
  QTest::keyPress(view, Qt::Key_N, Qt::ControlModifier);
  Pump();
  QTest::keyRelease(view, Qt::Key_N, Qt::ControlModifier);
  QTest::keyRelease(view, Qt::Key_Control);
  Pump();
  EXPECT_EQ(Log(), std::vector<std::string>{"frame:new"});
  // A plain key is no accelerator.
  Log().clear();
  QTest::keyClick(view, Qt::Key_N);
  Pump();
  EXPECT_TRUE(Log().empty());
}

TEST_F(Frames, ToolBarButtonsSendCommandsAndDropDownNotices) {
  CChildFrame* quotes = OpenView(RUNTIME_CLASS(CQuoteView));
  ASSERT_NE(quotes, nullptr);
  // Sets the enabled states first, so that the click on ID_ORPHAN below meets a disabled button.
  app->OnIdle(0);
  CToolBar& bar = frame->tools;
  ASSERT_EQ(bar.GetCount(), 5);
  EXPECT_EQ(bar.GetItemID(2), 0u);  // the separator
  QWidget* w = uitest::WidgetOf(bar);
  // A click 3 pixels from the right edge falls on the arrow part and one 4 pixels from the left on
  // the button part. Press and release are sent separately, and the release reports no button
  // still held down.
  auto click = [&](int index, bool arrow = false) {
    CRect r;
    bar.GetItemRect(index, &r);
    QPoint at(arrow ? r.right - 3 : r.left + 4, r.CenterPoint().y);
    uitest::SendMouse(w, QEvent::MouseButtonPress, at);
    uitest::SendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Pump();
  };
  Log().clear();
  click(bar.CommandToIndex(ID_REFRESH));
  EXPECT_EQ(Log(), std::vector<std::string>{"quote:refresh"});
  // A disabled button sends nothing.
  Log().clear();
  click(bar.CommandToIndex(ID_ORPHAN));
  EXPECT_TRUE(Log().empty());
  // With split arrows the arrow part asks the owner for the drop-down and
  // the button part is a plain command.
  bar.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
  int drop = bar.CommandToIndex(ID_DROP);
  // Adds the drop-down style and keeps the other style bits.
  bar.SetButtonStyle(drop, bar.GetButtonStyle(drop) | TBSTYLE_DROPDOWN);
  Log().clear();
  click(drop, true);
  // The notice carried the id of the button. The empty log checked next shows that the arrow did
  // not run the command as well.
  EXPECT_EQ(frame->dropDowns, std::vector<UINT>{ID_DROP});
  EXPECT_TRUE(Log().empty());
  click(drop, false);
  EXPECT_EQ(Log(), std::vector<std::string>{"frame:drop"});
  RECT byId{}, byIndex{};
  // TB_GETRECT finds the button by command id and GetItemRect by index; both must give the same
  // rectangle.
  EXPECT_TRUE(bar.SendMessage(TB_GETRECT, ID_DROP, reinterpret_cast<LPARAM>(&byId)));
  bar.GetItemRect(drop, &byIndex);
  EXPECT_EQ(CRect(byId), CRect(byIndex));
}

TEST_F(Frames, TheMenuStripOpensItsPopupsForTheFrame) {
  auto* strip = dynamic_cast<CFrameMenuBar*>(frame->GetControlBar(AFX_IDW_MENU_STRIP));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->GetCount(), 3);
  // The letter matches in either case: 'v' finds the &V of the second title.
  EXPECT_EQ(strip->FindMnemonic('v'), 1);
  EXPECT_EQ(strip->FindMnemonic('Q'), -1);
  // Just the ampersand goes; the letter and its brackets stay.
  EXPECT_EQ(wp::ui::StripMnemonic("视图(&V)"), "视图(V)");
  // Alt+V opens the View pop-up with the frame preparing its items; Enter
  // on its first item runs the command.
  OpenView(RUNTIME_CLASS(CQuoteView));
  std::vector<QString> seen;
  // Queued before the key is handled, because PreTranslateMessage does not return until the pop-up
  // has closed. The answer must come from inside the menu's own loop.
  QTimer::singleShot(0, [&] {
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [&, attempt] {
      // The strip selects the first item for the keyboard.
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->activeAction()) {
        // The pop-up is not ready yet, so look again in 5 ms.
        QTimer::singleShot(5, *attempt);
        return;
      }
      // Disabled items are noted in brackets, so one list records both text and state.
      for (QAction* a : menu->actions()) seen.push_back(a->isEnabled() ? a->text() : "(" + a->text() + ")");
      QTest::keyClick(menu, Qt::Key_Return);
    };
    (*attempt)();
  });
  int updates = frame->menuUpdates;
  Log().clear();
  // Alt+V as the message loop would pass it on; PreTranslateMessage answers TRUE when the key has
  // been used up.
  MSG alt{frame->m_hWnd, WM_SYSKEYDOWN, WPARAM('V'), 0, 0, {}};
  EXPECT_TRUE(frame->PreTranslateMessage(&alt));
  Pump();
  EXPECT_GT(frame->menuUpdates, updates);
  // An ASSERT, since the lines below index into the list.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], QString("刷新"));
  EXPECT_EQ(seen[2], QString("(无人)"));
  EXPECT_EQ(Log(), std::vector<std::string>{"quote:refresh"});
}

TEST(Application, RunsItsLoopUntilTheMainFrameClosesAndParsesItsCommandLine) {
  QTemporaryDir dir;
  RegisterTestResources();
  // A quit left behind by an earlier test would end this loop at once.
  DrainQuit();
  CTestApp app;
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_STREQ(AfxGetAppName(), "测试终端");
  CCommandLineInfo info;
  bool buttonsUpdated = false;
  app.init = [&] {
    app.ParseCommandLine(info);
    auto* f = new CTestMainFrame;
    if (!f->LoadFrame(IDR_MAIN)) return FALSE;
    // Marks the window whose end stops the application's loop.
    app.m_pMainWnd = f;
    f->ShowWindow(SW_SHOW);
    // Once the loop went idle the bar is updated; then the frame closes.
    // A busy machine may take a few ticks to get there.
    f->SetTimer(1, 30);
    // The tick count lives in the lambda, which must be mutable to change it. 200 ticks of 30 ms
    // bound the wait to about six seconds, after which the frame closes anyway and the check on
    // buttonsUpdated fails.
    f->MapMessage(WM_TIMER, [&, f, ticks = 0](WPARAM, LPARAM) mutable -> LRESULT {
      // ID_DROP enabled and ID_ORPHAN disabled together show that an update pass has run, for the
      // two can differ just by having a handler or not.
      buttonsUpdated = f->tools.SendMessage(TB_ISBUTTONENABLED, ID_DROP) && !f->tools.SendMessage(TB_ISBUTTONENABLED, ID_ORPHAN);
      if (!buttonsUpdated && ++ticks < 200) return 0;
      f->KillTimer(1);
      // Posted, so the frame is closed after this timer handler has returned and not from inside
      // it.
      f->PostMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_APP_EXIT), 0), 0);
      return 0;
    });
    return TRUE;
  };
  // Laid out as main receives it: the program first and a null pointer last, which the count of 3
  // leaves out.
  const char* argv[] = {"/opt/quill/termmain", "/Unregister", "-Embedding", nullptr};
  int code = AfxWinMain(3, const_cast<char**>(argv));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(app.exits, 1);
  EXPECT_TRUE(buttonsUpdated);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  // The name is the last part of the program's path.
  EXPECT_STREQ(app.m_pszExeName, "termmain");
  EXPECT_EQ(info.m_nShellCommand, int(CCommandLineInfo::AppUnregister));
  EXPECT_TRUE(info.m_bRunEmbedded);
  // Being started embedded turns the splash screen off.
  EXPECT_FALSE(info.m_bShowSplash);
  // The arguments are joined by a blank, without the program's own path.
  EXPECT_STREQ(app.m_lpCmdLine, "/Unregister -Embedding");

  // A failed start ends without a loop, through ExitInstance.
  app.init = [] { return FALSE; };
  const char* plain[] = {"termmain", "报表.dat", nullptr};
  // The same 7 as after a full run, because ExitInstance is called here too, for the second time
  // on this object.
  EXPECT_EQ(AfxWinMain(2, const_cast<char**>(plain)), 7);
  EXPECT_EQ(app.exits, 2);
  CCommandLineInfo open;
  app.ParseCommandLine(open);
  // An argument without a leading slash or dash is taken as the file to open.
  EXPECT_EQ(open.m_nShellCommand, int(CCommandLineInfo::FileOpen));
  EXPECT_EQ(open.m_strFileName, CString("报表.dat"));
  DrainQuit();
}

TEST(Application, SettingsGoToThePrivateProfileFileAndKeepTheRecentList) {
  QTemporaryDir dir;
  CTestApp app;
  std::string file = QDir(dir.path()).filePath("termmain.ini").toStdString();
  // Code replaces the name the way the framework's users do.
  free(const_cast<char*>(app.m_pszProfileName));
  // The old name was released with free, so the new one must come from strdup: the framework frees
  // it the same way in the end.
  app.m_pszProfileName = strdup(file.c_str());
  EXPECT_TRUE(app.WriteProfileInt("termmainBar", "MainBar", 1));
  EXPECT_TRUE(app.WriteProfileString("Settings", "Skin", "暗色"));
  EXPECT_EQ(app.GetProfileInt("termmainBar", "MainBar", 0), 1u);
  // The key was not written, so the given default comes back.
  EXPECT_EQ(app.GetProfileInt("termmainBar", "ViewBar", 5), 5u);
  EXPECT_EQ(app.GetProfileString("Settings", "Skin"), CString("暗色"));
  // Read again by file name, past the application object, to show that the value is in that file.
  EXPECT_EQ(GetPrivateProfileInt("termmainBar", "MainBar", 0, file.c_str()), 1u);

  app.LoadStdProfileSettings(3);
  // A new name goes to the front of a list of three: c, b, a after the first three. "A.DAT" equals
  // "a.dat" when case is ignored, so it replaces that entry and moves to the front: A.DAT, c.dat,
  // b.dat.
  for (const char* p : {"a.dat", "b.dat", "c.dat", "A.DAT"}) app.AddToRecentFileList(p);
  ASSERT_NE(app.m_pRecentFileList, nullptr);
  EXPECT_EQ(app.m_pRecentFileList->GetCount(), 3);
  EXPECT_EQ((*app.m_pRecentFileList)[0], CString("A.DAT"));
  EXPECT_EQ((*app.m_pRecentFileList)[2], CString("b.dat"));
  app.SaveStdProfileSettings();
  char buffer[64];
  // The keys in the file count from 1, so File2 is the entry at index 1.
  GetPrivateProfileString("Recent File List", "File2", "", buffer, sizeof buffer, file.c_str());
  EXPECT_STREQ(buffer, "c.dat");
  // Reads the list back from the file, which shows that saving and loading agree on the order.
  app.LoadStdProfileSettings(3);
  EXPECT_EQ((*app.m_pRecentFileList)[1], CString("c.dat"));

  // The application's name is the caption of its message boxes.
  free(const_cast<char*>(app.m_pszAppName));
  // Replaced by the same free and strdup rule as the profile name; ApplicationName must follow the
  // change and not keep the name given to the constructor.
  app.m_pszAppName = strdup("MeriKorvane");
  EXPECT_EQ(wp::ApplicationName(), "MeriKorvane");
}
