// The frame classes of uihelp: the text tool bar and the tab strip of the
// child frames.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "en_tab_ctrl.h"
#include "frame.h"
#include "text_toolbar.h"
#include "ui_test_util.h"

using uitest::Pump;

namespace {

constexpr UINT IDR_STOCK_BAR = 136;
constexpr UINT IDW_STOCK_BAR = 59636;
constexpr UINT ID_GROUPS = 34301, ID_BOARDS = 34300;

void RegisterResources() {
  static bool done = false;
  if (done) return;
  done = true;
  // The directory object is not deleted, so the picture stays on disk for the whole run; only its
  // path is registered.
  static auto* keep = new QTemporaryDir;
  // The text after the line break is the short one for the button. A string without a break, such
  // as 板块列表, is used whole.
  wp::ui::RegisterStrings(nullptr, {{ID_GROUPS, "显示分组列表\n分组列表"}, {ID_BOARDS, "板块列表"}});
  // The 0 is a separator and takes an index of its own, so the second command is button 2.
  wp::ui::RegisterToolBar(nullptr, IDR_STOCK_BAR, {24, 24, {ID_GROUPS, 0, ID_BOARDS}});
  // 48 pixels hold two 24-pixel images, one per command; the separator has none.
  QImage strip(48, 24, QImage::Format_RGB32);
  strip.fill(QColor(30, 30, 200));
  QString path = QDir(keep->path()).filePath("stock.png");
  strip.save(path);
  wp::ui::RegisterImage(nullptr, IDR_STOCK_BAR, path.toStdString());
}

class TextBarTest : public ::testing::Test {
 protected:
  CFrameWnd* frame = nullptr;
  void SetUp() override {
    RegisterResources();
    // Made with new because an MFC frame window deletes itself when its window is destroyed, so
    // TearDown only destroys the window.
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 400)));
    frame->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    if (::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    Pump();
  }
};

}  // namespace

TEST_F(TextBarTest, ButtonsCarryTheShortTextOfTheirCommands) {
  CTextToolBar bar;
  bar.SetBigIconShow(TRUE);
  ASSERT_TRUE(bar.CreateTextToolBar(frame, IDW_STOCK_BAR, IDR_STOCK_BAR, -1, -1, TEXTLABEL_RIGHT, 0x8C00, 0x504028B4));
  EXPECT_EQ(bar.GetDlgCtrlID(), int(IDW_STOCK_BAR));
  EXPECT_EQ(frame->GetControlBar(IDW_STOCK_BAR), &bar);
  EXPECT_EQ(bar.GetButtonText(0), CString("分组列表"));
  EXPECT_EQ(bar.GetButtonText(2), CString("板块列表"));
  EXPECT_TRUE(bar.IsTextLabelVisible());
  CSize right = bar.CalcFixedLayout(FALSE, TRUE);

  // Asking for the position already shown hides the labels; asking for a position while they are
  // hidden shows them there.
  bar.ToggleTextLabel(TEXTLABEL_RIGHT);
  EXPECT_FALSE(bar.IsTextLabelVisible());
  CSize bare = bar.CalcFixedLayout(FALSE, TRUE);
  EXPECT_LT(bare.cx, right.cx);

  bar.ToggleTextLabel(TEXTLABEL_BELOW);
  EXPECT_TRUE(bar.IsTextLabelVisible());
  CSize below = bar.CalcFixedLayout(FALSE, TRUE);
  EXPECT_GT(below.cy, bare.cy);

  // Small images make smaller buttons.
  bar.ToggleTextLabel(TEXTLABEL_BELOW);
  bar.SetBigIconShow(FALSE);
  // bare was measured with big images and no labels, and the labels are hidden again here, so only
  // the image size differs.
  EXPECT_LT(bar.CalcFixedLayout(FALSE, TRUE).cy, bare.cy);
  EXPECT_LT(bar.GetButtonSize().cx, 24 + 7);
}

TEST_F(TextBarTest, TheBackgroundPictureShowsBehindTheButtons) {
  CTextToolBar bar;
  ASSERT_TRUE(bar.CreateTextToolBar(frame, IDW_STOCK_BAR, IDR_STOCK_BAR));
  CBitmap back;
  // At 2 by 2 pixels the picture is far smaller than the bar, so it must be repeated or stretched
  // to pass the count below.
  ASSERT_TRUE(uitest::SolidBitmap(back, 2, 2, RGB(0, 150, 80)));
  bar.SetBackDraw(static_cast<HBITMAP>(back.m_hObject));
  QImage image = uitest::Grab(bar);
  int found = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (qRgb(0, 150, 80) & 0xFFFFFF)) ++found;
  // A quarter is enough, as the buttons with their images cover part of the background.
  EXPECT_GT(found, image.width() * image.height() / 4);
}

TEST(ChildFrameTabs, OneStripForTheProcessThatTellsItsParentOfTheChoice) {
  EXPECT_EQ(&TheChildFrameTabs(), &TheChildFrameTabs());
  uitest::Host host;
  ASSERT_TRUE(host.Make(400, 100));
  CEnTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 24), &host, 1000));
  for (auto [text, command] : {std::pair{"分时", 32784}, std::pair{"K线", 32786}}) {
    TCITEM item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    // pszText is not const because the same structure also serves for reading; inserting an item
    // only reads the text.
    item.pszText = const_cast<char*>(text);
    item.lParam = command;
    tabs.InsertItem(tabs.GetItemCount(), &item);
  }
  // Starts on the first tab, so that the click on the second is a real change of selection.
  tabs.SetCurSel(0);
  CRect second;
  ASSERT_TRUE(tabs.GetItemRect(1, &second));
  QWidget* w = uitest::WidgetOf(tabs);
  uitest::SendMouse(w, QEvent::MouseButtonPress, QPoint(second.CenterPoint().x, second.CenterPoint().y));
  uitest::SendMouse(w, QEvent::MouseButtonRelease, QPoint(second.CenterPoint().x, second.CenterPoint().y),
                    Qt::LeftButton, Qt::NoButton);
  Pump();
  EXPECT_TRUE(host.Saw(WM_NOTIFY, 1000, TCN_SELCHANGE));
  // The selection and the item are read by plain window messages, which must agree with the
  // class's own methods.
  int current = int(tabs.SendMessage(TCM_GETCURSEL));
  ASSERT_EQ(current, 1);
  TCITEM got{};
  got.mask = TCIF_PARAM;
  tabs.SendMessage(TCM_GETITEM, WPARAM(current), reinterpret_cast<LPARAM>(&got));
  // 32786 was stored with K线, the second tab, so the click leads to the right command.
  EXPECT_EQ(got.lParam, 32786);
  // The dark look: the chosen tab in its own colours.
  tabs.SetColors(RGB(0, 0, 0), RGB(200, 200, 200), RGB(0, 60, 120), RGB(255, 255, 0));
  QImage image = uitest::Grab(tabs);
  // Three pixels inside the tab's corner, clear of the edge and the text.
  EXPECT_EQ(image.pixel(second.left + 3, second.top + 3) & 0xFFFFFF, qRgb(0, 60, 120) & 0xFFFFFF);
}
