// The popup text window as the session library makes it: from its run-time
// class by name, centred over its owner, fitted to its text about its
// centre, never activated by a click, and drawing its text on one line.
#include <gtest/gtest.h>

#include "dc.h"
#include "info_popup.h"
#include "info_wnd.h"
#include "object.h"
#include "ui_test_util.h"
#include "updater_test_util.h"

namespace {

// The window's font, measured as the window measures it.
struct MessageFontMetrics {
  // Width of "123456" in the message font, the unit of the popup's side margins: the text gets one
  // such width on each side.
  int w6 = 0;
  int height = 0;
  int Width(const char* text) const { return Measure(text).cx; }
  // Uses a memory DC with the system's message font, so the expected sizes follow the machine's
  // font settings instead of fixed pixel numbers.
  static CSize Measure(const char* text) {
    NONCLIENTMETRICS m{};
    m.cbSize = sizeof m;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    HFONT font = CreateFontIndirect(&m.lfMessageFont);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject(font);
    CSize s = dc.GetTextExtent(text, int(strlen(text)));
    // The font must be out of the DC before it is deleted, hence the old one is selected back
    // first.
    dc.SelectObject(old);
    DeleteObject(font);
    return s;
  }
  MessageFontMetrics() {
    CSize six = Measure("123456");
    w6 = six.cx;
    height = six.cy;
  }
};

// Null when no class is registered under the name or when its object is not an IInfoPopup, so
// callers must check before using it.
IInfoPopup* MakePopup() {
  const CRuntimeClass* cls = CRuntimeClass::FromName("CInfoWnd");
  if (!cls) return nullptr;
  return dynamic_cast<IInfoPopup*>(cls->CreateObject());
}

// Sets up an active owner window with the focus in a child edit, so that a popup stealing either
// one shows up in GetActiveWindow or GetFocus.
class InfoWnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner_.Make(400, 300));
    owner_.SetWindowPos(nullptr, 200, 150, 400, 300, SWP_NOZORDER);
    ASSERT_TRUE(edit_.CreateEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 30), &owner_, 7));
    owner_.SetActiveWindow();
    edit_.SetFocus();
    uitest::Pump();
  }
  void TearDown() override {
    // A test may stop before its popup has a window, so both the pointer and the window are
    // checked.
    if (popup_ && IsWindow(popup_->PopupWindow())) DestroyWindow(popup_->PopupWindow());
    uitest::Pump();
  }
  CRect PopupRect() const {
    CRect r;
    ::GetWindowRect(popup_->PopupWindow(), &r);
    return r;
  }
  ResourceService service_;
  uitest::Host owner_;
  CWnd edit_;
  IInfoPopup* popup_ = nullptr;
  MessageFontMetrics font_;
};

TEST_F(InfoWnd, TheSessionLibraryMakesItByNameOverItsOwnerWithoutActivatingIt) {
  EXPECT_EQ(CRuntimeClass::FromName("NoSuchWnd"), nullptr);
  popup_ = MakePopup();
  ASSERT_NE(popup_, nullptr);
  auto* window = dynamic_cast<CInfoWnd*>(popup_);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Text(), service_->IsTraditional() ? "正在等待服務器應答...請稍候" : "正在等待服务器应答...请稍候");
  ASSERT_TRUE(popup_->CreatePopup(owner_.m_hWnd));
  popup_->SetText(window->Text().c_str());
  uitest::Pump();
  EXPECT_TRUE(IsWindowVisible(popup_->PopupWindow()));
  // WS_CAPTION contains the WS_BORDER bit, so the masked value is compared whole: a border must be
  // there, but not the rest of a caption.
  EXPECT_EQ(wp::GetWindowStyle(popup_->PopupWindow()) & (WS_POPUP | WS_BORDER | WS_CAPTION), DWORD(WS_POPUP | WS_BORDER));
  EXPECT_EQ(GetActiveWindow(), owner_.m_hWnd);
  EXPECT_EQ(GetFocus(), edit_.m_hWnd);
  CRect ownerRect;
  owner_.GetWindowRect(&ownerRect);
  // One pixel of tolerance, because halving an odd width or height rounds.
  EXPECT_NEAR(PopupRect().CenterPoint().x, ownerRect.CenterPoint().x, 1);
  EXPECT_NEAR(PopupRect().CenterPoint().y, ownerRect.CenterPoint().y, 1);
}

// The popup is one text width plus two margins wide and three lines high, and SetText must resize
// it evenly on both sides so that the centre stays put.
TEST_F(InfoWnd, ALongerTextWidensItAboutAFixedCentre) {
  popup_ = MakePopup();
  ASSERT_TRUE(popup_->CreatePopup(owner_.m_hWnd));
  popup_->SetText("请稍候");
  CRect before = PopupRect();
  EXPECT_NEAR(before.Width(), font_.Width("请稍候") + 2 * font_.w6, 1);
  EXPECT_NEAR(before.Height(), 3 * font_.height, 1);
  const char* longer = "正在等待服务器应答...请稍候，这一行比较长";
  popup_->SetText(longer);
  CRect after = PopupRect();
  EXPECT_NEAR(after.Width(), font_.Width(longer) + 2 * font_.w6, 1);
  EXPECT_GT(after.Width(), before.Width());
  EXPECT_NEAR(after.CenterPoint().x, before.CenterPoint().x, 1);
  EXPECT_NEAR(after.CenterPoint().y, before.CenterPoint().y, 1);
}

TEST_F(InfoWnd, AnEmptyTextLeavesTwoW6ByThreeLineHeights) {
  popup_ = MakePopup();
  ASSERT_TRUE(popup_->CreatePopup(owner_.m_hWnd));
  popup_->SetText("");
  CRect r = PopupRect();
  // From an empty window each side moves by half, rounded toward zero.
  EXPECT_EQ(r.Width(), 2 * font_.w6);
  // Half the height is rounded before it is doubled: with a line height of 15, 45 / 2 gives 22 and
  // the window is 44 high, not 45. The width has no such loss, since half of 2 * w6 is exact.
  EXPECT_EQ(r.Height(), 2 * (3 * font_.height / 2));
  QImage shot = uitest::Grab(*dynamic_cast<CInfoWnd*>(popup_));
  ASSERT_FALSE(shot.isNull());
  const QRgb background = qRgb(255, 255, 225);
  int ink = 0;
  // The scan leaves out the outer two pixels on each side, so the border does not count as ink.
  for (int y = 2; y < shot.height() - 2; ++y)
    for (int x = 2; x < shot.width() - 2; ++x)
      if (shot.pixel(x, y) != background) ++ink;
  EXPECT_EQ(ink, 0) << "nothing drawn on the info background";
}

TEST_F(InfoWnd, AClickNeitherActivatesItNorTakesTheFocus) {
  popup_ = MakePopup();
  ASSERT_TRUE(popup_->CreatePopup(owner_.m_hWnd));
  popup_->SetText("请稍候");
  uitest::Pump();
  QWidget* w = wp::ui::WidgetOf(popup_->PopupWindow());
  ASSERT_NE(w, nullptr);
  // A real mouse event in the middle of the popup; the pump afterwards lets any activation it
  // caused take effect before the checks.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
  uitest::Pump();
  EXPECT_EQ(GetActiveWindow(), owner_.m_hWnd);
  EXPECT_EQ(GetFocus(), edit_.m_hWnd);
}

// Finds the topmost and bottommost rows with ink and judges the number of lines by the distance
// between them.
TEST_F(InfoWnd, ATextWithLineBreaksIsDrawnOnOneLine) {
  popup_ = MakePopup();
  ASSERT_TRUE(popup_->CreatePopup(owner_.m_hWnd));
  popup_->SetText("第一行\r\n第二行");
  QImage shot = uitest::Grab(*dynamic_cast<CInfoWnd*>(popup_));
  ASSERT_FALSE(shot.isNull());
  const QRgb background = qRgb(255, 255, 225);
  // Start values that cross: if no ink is found, top stays above bottom in value and the ASSERT_GE
  // below fails.
  int top = shot.height(), bottom = -1;
  for (int y = 2; y < shot.height() - 2; ++y)
    for (int x = 2; x < shot.width() - 2; ++x)
      if (shot.pixel(x, y) != background) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(bottom, top) << "the text is drawn";
  // Two lines would spread the ink over nearly two line heights, beyond the limit of one and a
  // half.
  EXPECT_LT(bottom - top + 1, font_.height * 3 / 2) << "one line of ink";
  // Centred: as much room above the ink as below it, give or take the
  // font's own spacing.
  EXPECT_NEAR(top, shot.height() - 1 - bottom, font_.height / 2);
}

}  // namespace
