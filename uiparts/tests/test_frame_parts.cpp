// The frame classes of uiparts as the terminal's main frame uses them: the
// menu bar of InitMenu, the tabs of the child frames, the command tool bar
// with its drop-downs, the menu images and the status bar of items.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

#include "ext_status_bar.h"
#include "gui_mdi_frame.h"
#include "gui_toolbar_wnd.h"
#include "skin_test_util.h"
#include "ui_test_util.h"

using uitest::Pump;

namespace {

constexpr UINT IDR_FRAME = 128;
constexpr UINT IDR_MENU = 455;
constexpr UINT IDR_CHILD = 129;
constexpr UINT IDR_TOOLS = 438;
constexpr UINT IDR_RANKING = 419;
constexpr UINT IDW_MAIN_BAR = 59633;
constexpr UINT ID_SETTINGS = 34291, ID_RANKING = 34881, ID_QUOTES = 32784;

// Registers the strings, menus and pictures once for the whole run, as every test's set-up calls
// it. The folder is allocated and never deleted, so the path of the tool-bar picture stays valid
// for later tests.
void RegisterResources() {
  static bool done = false;
  if (done) return;
  done = true;
  static auto* keep = new QTemporaryDir;
  wp::ui::RegisterStrings(nullptr, {{IDR_FRAME, "MeriKorvane"}, {IDR_CHILD, "快捷选择"}});
  wp::ui::RegisterMenu(nullptr, IDR_MENU,
                       {{"系统(&S)", 0, MF_POPUP, {{"分时行情图", ID_QUOTES}, {"综合排名", ID_RANKING}}},
                        {"视图(&V)", 0, MF_POPUP, {{"常用设置", ID_SETTINGS}}}});
  wp::ui::RegisterMenu(nullptr, IDR_RANKING, {{"排名", 0, MF_POPUP, {{"上证A股", 34525}, {"深证A股", 34528}}}});
  wp::ui::RegisterToolBar(nullptr, IDR_TOOLS, {16, 15, {ID_QUOTES, 0, ID_SETTINGS, ID_RANKING}});
  // Three commands of 16 x 15 pixels side by side make 48 x 15; the 0 in the layout is a separator
  // and takes no room in the strip.
  QImage strip(48, 15, QImage::Format_RGB32);
  strip.fill(QColor(200, 30, 30));
  QString path = QDir(keep->path()).filePath("tools.png");
  strip.save(path);
  // Registered under the id of the layout, because LoadToolbar finds layout and bitmap by the one
  // id.
  wp::ui::RegisterImage(nullptr, IDR_TOOLS, path.toStdString());
}

// A frame with the bars of uiparts that also keeps a record for the tests: how often it was asked
// to prepare a pop-up, and which buttons' arrows were passed on to it.
class CPartsFrame : public CGuiMDIFrame {
 public:
  CGuiToolBarWnd tools;
  CExtStatusBar status;
  int menuUpdates = 0;
  std::vector<UINT> dropDowns;
  CPartsFrame() {
    MapCommand(ID_QUOTES, [] {});
    MapCommand(ID_SETTINGS, [] {});
    // Notes the command of the button whose arrow was pressed. The result 0 is TBDDRET_DEFAULT,
    // meaning that the frame has dealt with it.
    MapNotify(IDW_MAIN_BAR, int(TBN_DROPDOWN), [this](NMHDR* nm, LRESULT* result) {
      dropDowns.push_back(UINT(reinterpret_cast<NMTOOLBAR*>(nm)->iItem));
      *result = 0;
    });
  }
  // The order counts: the base makes the frame's own windows first, and the menu bar comes before
  // the tool bar, which the tests expect directly below it. A -1 from any step makes the creation
  // of the frame fail.
  int OnCreate(LPCREATESTRUCT cs) override {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (InitMenu(IDR_MENU) == -1) return -1;
    if (!tools.CreateEx(this, TBSTYLE_FLAT, 0x50402834, CRect(0, 0, 0, 0), IDW_MAIN_BAR) ||
        !tools.LoadToolBar(IDR_TOOLS))
      return -1;
    // Four of the five panes share an id, so the tests address panes by index.
    static const UINT panes[] = {1, 1, 1, 1, 2};
    if (!status.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) || !status.SetIndicators(panes, 5))
      return -1;
    return 0;
  }
  // Tests compare the count before and after opening a menu, to see that the frame was asked to
  // prepare it.
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override {
    ++menuUpdates;
    CGuiMDIFrame::OnInitMenuPopup(popup, index, sysMenu);
  }
};

// Reads the items of the next pop-up once it is open, then closes it.
void ReadNextPopup(std::vector<QString>* items, std::vector<bool>* icons = nullptr) {
  // Has to be called before the menu is opened, as the test does not go on until the menu closes.
  // The lambda copies the two pointers, so the vectors must live until then.
  uitest::WhenNextMenuOpens([=](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      items->push_back(a->text());
      if (icons) icons->push_back(!a->icon().isNull());
    }
    QTest::keyClick(menu, Qt::Key_Escape);
  });
}

// Screen coordinates, so that windows with different parents can be compared edge to edge.
CRect WindowRectOf(HWND h) {
  CRect r;
  ::GetWindowRect(h, &r);
  return r;
}

// Pixels close to the colour (text edges are smoothed against the ground).
int CountColour(const QImage& image, const CRect& area, QRgb colour, int tolerance = 0) {
  int n = 0;
  // The area is clipped to the picture, and its right and bottom edges are left out as in any
  // CRect. A fully covered area of w x h therefore counts w * h.
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, image.height()); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, image.width()); ++x) {
      QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
          std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
        ++n;
    }
  return n;
}

// Every test starts with a shown frame of 900 x 600 that has its menu, tool bar and status bar but
// no child yet.
class FrameParts : public ::testing::Test {
 protected:
  CPartsFrame* frame = nullptr;
  void SetUp() override {
    RegisterResources();
    frame = new CPartsFrame;
    // Runs CPartsFrame::OnCreate, so a menu or bar that cannot be made already fails here.
    ASSERT_TRUE(frame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    frame->MoveWindow(0, 0, 900, 600);
    frame->ShowWindow(SW_SHOW);
    Pump();
  }
  void TearDown() override {
    // The frame is ended through its window and not by delete, since an MFC frame frees its own
    // object when its window is destroyed.
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    Pump();
  }
  // Opens a child, gives it its own title in place of the one from the resource string, and
  // activates it. The object belongs to its window, so tests must not delete it. Null when the
  // window cannot be made.
  CMDIChildWnd* OpenChild(const char* title) {
    auto* child = new CMDIChildWnd;
    if (!child->LoadFrame(IDR_CHILD, WS_OVERLAPPEDWINDOW, frame)) return nullptr;
    child->SetWindowText(title);
    child->InitialUpdateFrame(nullptr, TRUE);
    Pump();
    return child;
  }
};

}  // namespace

TEST_F(FrameParts, InitMenuShowsTheMenuInTheLibrarysBar) {
  // The frame already has its menu from OnCreate. A second call with an unknown id has to fail and
  // leave that menu in the bar, as the checks below show.
  EXPECT_EQ(frame->InitMenu(9999), -1);
  // The window itself carries no menu; the handle is kept in m_hMenuDefault and shown by the bar.
  EXPECT_EQ(::GetMenu(frame->m_hWnd), nullptr);
  ASSERT_NE(frame->m_hMenuDefault, nullptr);
  EXPECT_EQ(frame->m_wndMenuBar.GetMenu(), frame->m_hMenuDefault);
  EXPECT_EQ(frame->m_wndMenuBar.GetCount(), 2);
  EXPECT_EQ(frame->GetControlBar(AFX_IDW_MENUBAR), &frame->m_wndMenuBar);
  // The frame's own strip may be absent or just hidden; both will do.
  CControlBar* strip = frame->GetControlBar(AFX_IDW_MENU_STRIP);
  EXPECT_TRUE(!strip || !strip->IsVisible());
  CRect client;
  frame->GetClientRect(&client);
  // Brings the client area into the screen coordinates of the bars' rectangles.
  frame->ClientToScreen(&client);
  CRect bar = WindowRectOf(frame->m_wndMenuBar.m_hWnd), tools = WindowRectOf(frame->tools.m_hWnd);
  EXPECT_EQ(bar.top, client.top);
  EXPECT_EQ(tools.top, bar.bottom);
  // The bar can be hidden and shown as the View commands do.
  EXPECT_TRUE(frame->OnBarCheck(AFX_IDW_MENUBAR));
  EXPECT_FALSE(frame->m_wndMenuBar.IsVisible());
  // A hidden menu bar gives up its room, so the tool bar moves to the top of the client area.
  EXPECT_EQ(WindowRectOf(frame->tools.m_hWnd).top, client.top);
  frame->OnBarCheck(AFX_IDW_MENUBAR);
  EXPECT_TRUE(frame->m_wndMenuBar.IsVisible());

  // Alt with a title's letter opens its pop-up for the frame.
  std::vector<QString> items;
  ReadNextPopup(&items);
  int updates = frame->menuUpdates;
  // The S is the letter marked in "系统(&S)". The message goes through PreTranslateMessage, the way
  // a message loop would offer it.
  MSG alt{frame->m_hWnd, WM_SYSKEYDOWN, WPARAM('S'), 0, 0, {}};
  EXPECT_TRUE(frame->PreTranslateMessage(&alt));
  // The reader has closed the pop-up by the time PreTranslateMessage returns, so the items can be
  // compared without pumping.
  EXPECT_EQ(items, (std::vector<QString>{"分时行情图", "综合排名"}));
  EXPECT_GT(frame->menuUpdates, updates);
}

TEST_F(FrameParts, TheTabsFollowTheChildFrames) {
  CMDIChildWnd* a = OpenChild("分时");
  CMDIChildWnd* b = OpenChild("K线");
  ASSERT_TRUE(a && b);
  frame->m_MdiTabbed.UpdateWindows();
  ASSERT_EQ(frame->m_MdiTabbed.GetCount(), 2);
  EXPECT_EQ(frame->m_MdiTabbed.GetTabText(0), CString("分时"));
  EXPECT_EQ(frame->m_MdiTabbed.GetTabText(1), CString("K线"));
  // The child opened last is the active one, hence index 1.
  EXPECT_EQ(frame->m_MdiTabbed.GetActiveTab(), 1);
  // The row of tabs lies between the bars and the client.
  CRect tabs = WindowRectOf(frame->m_MdiTabbed.m_hWnd), client = WindowRectOf(frame->m_hWndMDIClient);
  EXPECT_TRUE(frame->m_MdiTabbed.IsWindowVisible());
  EXPECT_EQ(tabs.bottom, client.top);
  EXPECT_GE(tabs.top, WindowRectOf(frame->tools.m_hWnd).bottom);
  // A click on a tab activates its child.
  CRect first;
  frame->m_MdiTabbed.GetTabRect(0, &first);
  // Mouse events go to the widget of the tab row, whose own coordinates GetTabRect uses.
  QWidget* w = uitest::WidgetOf(frame->m_MdiTabbed);
  uitest::SendMouse(w, QEvent::MouseButtonPress, QPoint(first.CenterPoint().x, first.CenterPoint().y));
  uitest::SendMouse(w, QEvent::MouseButtonRelease, QPoint(first.CenterPoint().x, first.CenterPoint().y),
                    Qt::LeftButton, Qt::NoButton);
  Pump();
  EXPECT_EQ(frame->MDIGetActive(), a);
  EXPECT_EQ(frame->m_MdiTabbed.GetActiveTab(), 0);
  // A retitled child and a closed one show at the next update.
  a->SetWindowText("分时走势");
  // The second child goes while the first is active, so the remaining tab is the retitled one at
  // index 0.
  b->MDIDestroy();
  frame->m_MdiTabbed.UpdateWindows();
  ASSERT_EQ(frame->m_MdiTabbed.GetCount(), 1);
  EXPECT_EQ(frame->m_MdiTabbed.GetTabText(0), CString("分时走势"));
}

TEST_F(FrameParts, TheMenuBarPaintsItsPictureAndCaptionAndClosesAMaximisedChild) {
  frame->SetWindowText("MeriKorvane");
  CBitmap back;
  // With a single colour it does not matter at what size the picture is drawn, and its pixels can
  // simply be counted.
  ASSERT_TRUE(uitest::SolidBitmap(back, 4, 4, RGB(0, 160, 0)));
  frame->m_wndMenuBar.SetBackAndTitle(static_cast<HBITMAP>(back.m_hObject), TRUE);
  CRect caption = frame->m_wndMenuBar.CaptionRect();
  ASSERT_FALSE(caption.IsRectEmpty());
  QImage before = uitest::Grab(frame->m_wndMenuBar);
  // More than half, not all, because the caption's letters cover part of the picture.
  EXPECT_GT(CountColour(before, caption, qRgb(0, 160, 0)), caption.Width() * caption.Height() / 2);
  frame->SetWindowText("MeriKorvane 行情");
  frame->m_wndMenuBar.InvalidateCaption();
  // The caption's rectangle is the one taken before the change, so the same pixels are compared
  // and only the new text can tell them apart.
  QImage after = uitest::Grab(frame->m_wndMenuBar);
  QRect area(caption.left, caption.top, caption.Width(), caption.Height());
  EXPECT_NE(before.copy(area), after.copy(area));

  CMDIChildWnd* child = OpenChild("分时");
  ASSERT_NE(child, nullptr);
  // A child that is open but not maximised has no close box in the bar.
  EXPECT_TRUE(frame->m_wndMenuBar.ChildCloseRect().IsRectEmpty());
  frame->MDIMaximize(child);
  frame->m_wndMenuBar.Invalidate();
  CRect close = frame->m_wndMenuBar.ChildCloseRect();
  ASSERT_FALSE(close.IsRectEmpty());
  // Kept because the click destroys the child: afterwards only the handle may be asked about, not
  // the object.
  HWND h = child->m_hWnd;
  QWidget* w = uitest::WidgetOf(frame->m_wndMenuBar);
  uitest::SendMouse(w, QEvent::MouseButtonPress, QPoint(close.CenterPoint().x, close.CenterPoint().y));
  uitest::SendMouse(w, QEvent::MouseButtonRelease, QPoint(close.CenterPoint().x, close.CenterPoint().y),
                    Qt::LeftButton, Qt::NoButton);
  Pump();
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(frame->MDIGetActive(), nullptr);
}

// The close box of a maximised child follows the bar's right end: when the
// frame grows (its placement applied after the sign-on) or the child stops
// being maximised, no box stays painted where it stood, and the bar shows
// the box as soon as a child is maximised.
TEST_F(FrameParts, TheChildsCloseBoxIsPaintedOnlyWhereItIs) {
  CMDIChildWnd* child = OpenChild("分时");
  ASSERT_NE(child, nullptr);
  frame->MDIMaximize(child);
  Pump();
  const CRect first = frame->m_wndMenuBar.ChildCloseRect();
  ASSERT_FALSE(first.IsRectEmpty());
  // The cross of the box: the bar's text colour on its dark ground.
  auto cross = [](const QImage& image, const CRect& box) { return CountColour(image, box, qRgb(215, 215, 215), 8); };
  // The strokes are smoothed, so pixels within 8 of the text colour count, and a handful of them
  // is enough to prove the cross.
  EXPECT_GT(cross(uitest::Grab(frame->m_wndMenuBar), first), 6) << "the box of the maximised child";

  // The frame grows from 900 to 1300 pixels, which carries the box well clear of its old place.
  // Otherwise the two areas could overlap and the check for leftovers would mean nothing.
  frame->MoveWindow(0, 0, 1300, 600);
  Pump();
  const CRect moved = frame->m_wndMenuBar.ChildCloseRect();
  ASSERT_GT(moved.left, first.right);
  const QImage wider = uitest::Grab(frame->m_wndMenuBar);
  EXPECT_EQ(cross(wider, first), 0) << "no box left where the narrower bar had it";
  EXPECT_GT(cross(wider, moved), 6);

  frame->MDIRestore(child);
  Pump();
  EXPECT_TRUE(frame->m_wndMenuBar.ChildCloseRect().IsRectEmpty());
  // Looks where the box was last painted, as there is no current rectangle to ask for.
  EXPECT_EQ(cross(uitest::Grab(frame->m_wndMenuBar), moved), 0) << "no box without a maximised child";
}

TEST_F(FrameParts, TheCaptionButtonsSitAtTheRightEndLightUnderTheMouseAndFollowTheFramesWidth) {
  // Minimise, maximise, restore and close in a row of their own colours,
  // lit a shade brighter in the row below.
  const COLORREF shown[4] = {RGB(200, 0, 0), RGB(0, 0, 200), RGB(0, 200, 200), RGB(200, 200, 0)};
  const COLORREF lit[4] = {RGB(255, 80, 80), RGB(80, 80, 255), RGB(80, 255, 255), RGB(255, 255, 80)};
  CBitmap buttons;
  // Four buttons of 26 pixels make 104 across, and two rows of 20 make 40 down.
  ASSERT_TRUE(uitest::SolidBitmap(buttons, 104, 40, RGB(0, 0, 0)));
  {
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap* old = mem.SelectObject(&buttons);
    // Button b starts at x = b * 26, so at 0, 26, 52 and 78; its unlit picture is at y 0 and its
    // lit one at y 20.
    for (int b = 0; b < 4; ++b) {
      mem.FillSolidRect(b * 26, 0, 26, 20, shown[b]);
      mem.FillSolidRect(b * 26, 20, 26, 20, lit[b]);
    }
    // Takes the bitmap out of the context before the context goes and the bar is given the handle.
    mem.SelectObject(old);
  }
  CBitmap back;
  ASSERT_TRUE(uitest::SolidBitmap(back, 4, 4, RGB(0, 160, 0)));
  CMenuBar& bar = frame->m_wndMenuBar;
  bar.SetBackAndTitle(static_cast<HBITMAP>(back.m_hObject), TRUE);
  bar.SetCaptionButtons(static_cast<HBITMAP>(buttons.m_hObject), nullptr);

  CRect client;
  bar.GetClientRect(&client);
  const CRect close = bar.CaptionButtonRect(CMenuBar::kClose);
  // The row of buttons ends two pixels short of the bar's right edge.
  EXPECT_EQ(close.right, client.right - 2);
  EXPECT_EQ(close.Size(), CSize(26, 20));
  EXPECT_EQ(bar.CaptionButtonRect(CMenuBar::kMaximise).right, close.left);
  EXPECT_LT(bar.CaptionRect().right, bar.CaptionButtonRect(CMenuBar::kMinimise).left);
  ::SetCursorPos(0, 0);
  QImage strip = uitest::Grab(bar);
  // The picture holds four buttons but the bar shows three. The frame is not maximised, so the
  // middle place has the maximise picture, number 1; restore, number 2, is left out and close
  // takes number 3.
  const COLORREF expected[3] = {shown[0], shown[1], shown[3]};
  for (int b = 0; b < CMenuBar::kCaptionButtons; ++b) {
    const CRect r = bar.CaptionButtonRect(b);
    // The tolerance is 0, so all 26 * 20 = 520 pixels must have the button's colour.
    EXPECT_EQ(CountColour(strip, r, skintest::Q(expected[b]).rgb()), r.Width() * r.Height()) << "button " << b;
  }

  // Under the pointer the button shows its lit picture; moved on to the
  // caption (which the frame hears of, not the bar) it is unlit at the next
  // paint.
  QWidget* w = uitest::WidgetOf(bar);
  // A plain move with no mouse button held, so the lit picture comes from hovering and not from a
  // press.
  uitest::SendMouse(w, QEvent::MouseMove, QPoint(close.CenterPoint().x, close.CenterPoint().y), Qt::NoButton,
                    Qt::NoButton);
  Pump();
  strip = uitest::Grab(bar);
  EXPECT_EQ(CountColour(strip, close, skintest::Q(lit[3]).rgb()), close.Width() * close.Height());
  const CPoint onCaption = bar.CaptionRect().CenterPoint();
  uitest::SendMouse(w, QEvent::MouseMove, QPoint(onCaption.x, onCaption.y), Qt::NoButton, Qt::NoButton);
  Pump();
  bar.Invalidate();
  strip = uitest::Grab(bar);
  EXPECT_EQ(CountColour(strip, close, skintest::Q(shown[3]).rgb()), close.Width() * close.Height());

  // A wider frame takes the buttons along; nothing is left where they were.
  ::SetCursorPos(0, 0);
  // 100 pixels wider is more than the whole row of 3 * 26 = 78, so no moved button can cover the
  // old place of the close button and hide a leftover there.
  frame->MoveWindow(0, 0, 1000, 600);
  Pump();
  strip = uitest::Grab(bar);
  EXPECT_EQ(CountColour(strip, close, skintest::Q(shown[3]).rgb()), 0);
  const CRect moved = bar.CaptionButtonRect(CMenuBar::kClose);
  EXPECT_EQ(CountColour(strip, moved, skintest::Q(shown[3]).rgb()), moved.Width() * moved.Height());
}

TEST_F(FrameParts, DropDownButtonsOpenTheirMenuOrAskTheFrame) {
  CGuiToolBarWnd& bar = frame->tools;
  // No button has this command, so CommandToIndex gives a negative index and nothing is changed.
  EXPECT_FALSE(bar.SetButtonDropDown(12345, IDR_RANKING));
  ASSERT_TRUE(bar.SetButtonDropDown(ID_RANKING, IDR_RANKING));
  ASSERT_TRUE(bar.SetButtonDropDown(ID_SETTINGS));
  EXPECT_TRUE(bar.GetButtonStyle(bar.CommandToIndex(ID_RANKING)) & TBSTYLE_DROPDOWN);
  // Clicks three pixels from the button's right edge, where the arrow is. The rectangle is read
  // anew at each press, as the drop-down style can change the button's width.
  auto pressArrow = [&](UINT id) {
    CRect r;
    bar.GetItemRect(bar.CommandToIndex(id), &r);
    QPoint at(r.right - 3, r.CenterPoint().y);
    QWidget* w = uitest::WidgetOf(bar);
    uitest::SendMouse(w, QEvent::MouseButtonPress, at);
    uitest::SendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  };
  // The bar's own menu, prepared by the frame.
  std::vector<QString> items;
  // Set up before the click, as the click itself opens the menu.
  ReadNextPopup(&items);
  int updates = frame->menuUpdates;
  pressArrow(ID_RANKING);
  Pump();
  EXPECT_EQ(items, (std::vector<QString>{"上证A股", "深证A股"}));
  EXPECT_GT(frame->menuUpdates, updates);
  // A button with its own menu does not send TBN_DROPDOWN to the frame as well.
  EXPECT_TRUE(frame->dropDowns.empty());
  // Without a menu the frame is asked.
  pressArrow(ID_SETTINGS);
  Pump();
  EXPECT_EQ(frame->dropDowns, std::vector<UINT>{ID_SETTINGS});
}

TEST_F(FrameParts, TheBarsButtonTextsReadOnItsDarkFace) {
  CGuiToolBarWnd& bar = frame->tools;
  bar.SetLabelMode(2);
  const int index = bar.CommandToIndex(ID_SETTINGS);
  ASSERT_TRUE(bar.SetButtonText(index, "常用设置"));
  ASSERT_TRUE(bar.SetButtonDropDown(ID_SETTINGS, IDR_RANKING));
  // The text and the arrow alter the button's width, so the bars are laid out again before its
  // rectangle is read.
  frame->RecalcLayout();
  Pump();
  CRect r;
  bar.GetItemRect(index, &r);
  // The text right of the picture, the picture left out.
  const QImage shot = uitest::Grab(bar);
  // The picture is 16 pixels wide; leaving out 20 keeps it from being taken for the text's ink.
  const QRect text(r.left + 20, r.top, r.Width() - 20, r.Height());
  // The web's contrast guidelines ask for at least 4.5 to 1 for text of normal size.
  EXPECT_GE(skintest::TextContrast(shot, text), 4.5);
}

TEST_F(FrameParts, MenusTakeTheImagesOfToolBarButtons) {
  CCoolMenuManager manager;
  manager.Install(frame);
  // No layout is registered under this id, so the call ends before any icon is made.
  EXPECT_FALSE(manager.LoadToolbar(777));
  ASSERT_TRUE(manager.LoadToolbar(IDR_TOOLS));
  // The layout has four entries, one of them the separator.
  EXPECT_EQ(manager.GetImageCount(), 3);
  // This command comes last and takes image 2. Had the separator been counted it would ask for
  // image 3, past the end of the 48-pixel strip.
  EXPECT_NE(wp::ui::MenuCommandImage(ID_RANKING), nullptr);
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ID_QUOTES, "分时行情图");
  // No tool-bar button has this command, so its item must come up without an icon.
  menu.AppendMenu(MF_STRING, 34999, "没有图");
  std::vector<QString> items;
  std::vector<bool> icons;
  ReadNextPopup(&items, &icons);
  // Returns once the reader has closed the menu. The manager has to be alive until then, because
  // its destructor withdraws the images.
  menu.TrackPopupMenu(TPM_RETURNCMD, 100, 100, frame);
  EXPECT_EQ(icons, (std::vector<bool>{true, false}));
}

TEST_F(FrameParts, TheStatusBarLaysOutPanesOfItemsWithTheirColours) {
  CExtStatusBar& bar = frame->status;
  ASSERT_EQ(bar.GetCount(), 5);
  CRect window;
  frame->GetWindowRect(&window);
  // The pane widths are parts of the frame's full width, borders included.
  int w = window.Width();
  struct Pane {
    int items;
    UINT style;
    int width;
    BOOL last;
  };
  // For a frame of 900 pixels that is three panes of 225, one of 150 and a rest of 900 - 150 - 675
  // - 3 = 72, which the bar may widen, as this pane is marked as the last.
  const Pane panes[] = {{4, 1, w / 4, 0}, {4, 1, w / 4, 0}, {4, 1, w / 4, 0}, {2, 0, w / 6, 0},
                        {1, 2, w - w / 6 - w / 4 - w / 4 - w / 4 - 3, 1}};
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(bar.SetPaneInfo(i, panes[i].items, panes[i].style, nullptr, panes[i].width, panes[i].last));
  // Five panes have the indexes 0 to 4, so 5 is refused.
  EXPECT_FALSE(bar.SetPaneInfo(5, 1, 0, nullptr, 10, 0));
  CRect r0, r3, r4, client;
  bar.GetPaneRect(0, &r0);
  bar.GetPaneRect(3, &r3);
  bar.GetPaneRect(4, &r4);
  bar.GetClientRect(&client);
  EXPECT_EQ(r0.Width(), w / 4);
  EXPECT_EQ(r3.Width(), w / 6);
  EXPECT_LT(r3.right, r4.left);
  EXPECT_GE(r4.right, client.right - 2);  // the last pane takes the rest

  EXPECT_TRUE(bar.SetPaneItemInfo(0, 0, "上证", RGB(200, 200, 200)));
  EXPECT_TRUE(bar.SetPaneItemInfo(0, 1, "3000.00", RGB(255, 0, 0)));
  // Pane 3 was given two items, so item 2 is one too many.
  EXPECT_FALSE(bar.SetPaneItemInfo(3, 2, "x", 0));
  EXPECT_TRUE(bar.SetPaneItemInfo(4, 0, "脱机", RGB(255, 128, 0)));
  bar.SetBkColor(RGB(0, 0, 0));
  EXPECT_EQ(bar.GetPaneItemText(0, 1), CString("3000.00"));
  EXPECT_EQ(bar.GetPaneItemColor(4, 0), RGB(255, 128, 0));
  bar.Invalidate();
  QImage image = uitest::Grab(bar);
  // A tolerance of 60 lets in the smoothed edges of thin letters. Pane 3 serves as the
  // counter-check, as no red text was put there.
  EXPECT_GT(CountColour(image, r0, qRgb(255, 0, 0), 60), 0);
  EXPECT_GT(CountColour(image, r4, qRgb(255, 128, 0), 60), 0);
  EXPECT_EQ(CountColour(image, r3, qRgb(255, 0, 0), 60), 0);
}
