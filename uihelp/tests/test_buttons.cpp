// The colour button (its six colours, the repaint flag, the standard click
// for subclasses that handle the mouse) and the hyperlink.
#include <gtest/gtest.h>

#include "button_st.h"
#include "hyper_link.h"
#include "skin_test_util.h"
#include "ui_test_util.h"

using skintest::CountNear;
using uitest::Grab;
using uitest::Pump;
using uitest::WidgetOf;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 200, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Samples three pixels in from the left edge at half height, where the tests expect background and
// neither border nor caption.
QColor Middle(const QImage& shot) { return shot.pixelColor(3, shot.height() / 2); }

TEST(ButtonST, ShowsTheColoursOfItsStateAndRepaintsWhenAsked) {
  uitest::Host host;
  ASSERT_TRUE(host.Make());
  CButtonST speed, other;
  ASSERT_TRUE(speed.Create("2倍", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 70, 34), &host, 1140));
  ASSERT_TRUE(other.Create("4倍", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, CRect(80, 10, 140, 34), &host, 1141));
  // Focus has its own colours, so it is parked on the other button to let speed paint its plain
  // state first.
  other.SetFocus();
  // Text colours of the three states, as the replay dialog marks its choice.
  for (BYTE i : {BYTE(CButtonST::BTNST_COLOR_FG_IN), BYTE(CButtonST::BTNST_COLOR_FG_OUT),
                 BYTE(CButtonST::BTNST_COLOR_FG_FOCUS)})
    EXPECT_EQ(speed.SetColor(i, kRed), DWORD(CButtonST::BTNST_OK));
  // The three backgrounds differ, so one sampled pixel tells which state was painted.
  speed.SetColor(CButtonST::BTNST_COLOR_BK_OUT, RGB(240, 240, 240));
  speed.SetColor(CButtonST::BTNST_COLOR_BK_IN, RGB(200, 220, 255));
  speed.SetColor(CButtonST::BTNST_COLOR_BK_FOCUS, RGB(255, 240, 200));
  // BTNST_MAX_COLORS is one past the last valid index and has to be refused.
  EXPECT_EQ(speed.SetColor(CButtonST::BTNST_MAX_COLORS, kRed), DWORD(CButtonST::BTNST_INVALIDINDEX));
  COLORREF got = 0;
  EXPECT_EQ(speed.GetColor(CButtonST::BTNST_COLOR_FG_OUT, &got), DWORD(CButtonST::BTNST_OK));
  EXPECT_EQ(got, kRed);

  QImage out = Grab(speed);
  EXPECT_EQ(Middle(out), QColor(240, 240, 240));
  // Counts pixels near red, since smoothed glyph edges are seldom the exact colour.
  EXPECT_GT(CountNear(out, kRed, 60), 0);
  skintest::MouseOver(speed, 4, 4);
  EXPECT_TRUE(speed.IsHot());
  EXPECT_EQ(Middle(Grab(speed)), QColor(200, 220, 255));
  // Hover is ended before the focus is given, so that the next picture shows the focus background
  // alone.
  speed.SendMessage(WM_MOUSELEAVE);
  speed.SetFocus();
  EXPECT_EQ(Middle(Grab(speed)), QColor(255, 240, 200));
  other.SetFocus();
  // The picture is dropped; the call is there to get the unfocused state with red text painted
  // before the colour changes.
  Grab(speed);

  // Without repaint the change waits for the next paint.
  speed.SetColor(CButtonST::BTNST_COLOR_FG_OUT, kGreen, FALSE);
  // Red must still be there and green absent. This relies on Grab showing what was last painted
  // without invalidating the button itself.
  QImage stale = Grab(speed);
  EXPECT_GT(CountNear(stale, kRed, 60), 0);
  EXPECT_EQ(CountNear(stale, kGreen, 60), 0);
  speed.Invalidate();
  QImage fresh = Grab(speed);
  EXPECT_EQ(CountNear(fresh, kRed, 60), 0);
  EXPECT_GT(CountNear(fresh, kGreen, 60), 0);

  // The defaults: the system's face and text.
  speed.SetDefaultColors();
  // No Invalidate comes before this grab, so SetDefaultColors has to ask for the repaint itself.
  EXPECT_EQ(Middle(Grab(speed)), skintest::Q(::GetSysColor(COLOR_BTNFACE)));
}

// A button that handles the press itself and hands it on, as the repeating
// buttons do.
class PressCounting : public CButtonST {
 public:
  int presses = 0;
  // The count rises only after the base handler returns. Seeing 1 before the release therefore
  // shows that the press does not block until the button comes up.
  void OnLButtonDown(UINT flags, CPoint point) override {
    CButtonST::OnLButtonDown(flags, point);
    ++presses;
  }
};

TEST(ButtonST, ASubclassHandingOnTheMouseGetsTheStandardClick) {
  uitest::Host host;
  ASSERT_TRUE(host.Make());
  PressCounting button;
  ASSERT_TRUE(button.Create(">", BS_PUSHBUTTON | WS_VISIBLE, CRect(10, 10, 40, 34), &host, 1404));
  Pump();
  QTest::mousePress(WidgetOf(button), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  Pump();
  EXPECT_EQ(button.presses, 1);
  EXPECT_TRUE(button.GetState() & BST_PUSHED);
  // The press alone must not notify the parent; BN_CLICKED is due on the release, when the pushed
  // state is also dropped.
  EXPECT_FALSE(host.Saw(WM_COMMAND, 1404, BN_CLICKED));
  QTest::mouseRelease(WidgetOf(button), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  Pump();
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1404, BN_CLICKED));
  EXPECT_FALSE(button.GetState() & BST_PUSHED);
}

// Replaces the opening step, so a click launches nothing: the address is recorded and answer
// decides whether the link counts as visited.
class RecordingLink : public CHyperLink {
 public:
  std::vector<std::string> opened;
  BOOL answer = TRUE;

 protected:
  BOOL OpenURL(const CString& url) override {
    opened.push_back(url.str());
    return answer;
  }
};

TEST(HyperLink, OpensItsAddressWhenClickedAndShowsItsColours) {
  uitest::Host host;
  // An unusual dark background lets a single pixel show whether the link painted one of its own.
  host.background = RGB(12, 12, 12);
  ASSERT_TRUE(host.Make());
  RecordingLink link, bare;
  // The checks below fix the argument order: plain blue, visited green, hover red.
  link.SetColours(kBlue, kGreen, kRed);
  ASSERT_TRUE(link.Create("", SS_LEFT | WS_VISIBLE, CRect(10, 10, 290, 30), &host, 1557));
  // The link was created with empty text, so SetURL has to supply the shown text as well as the
  // target.
  link.SetURL("http://127.0.0.1/help/index.html");
  ASSERT_TRUE(bare.Create("http://127.0.0.1/", SS_LEFT | WS_VISIBLE, CRect(10, 40, 290, 60), &host, 1558));
  Pump();
  EXPECT_EQ(link.GetWindowTextString(), CString("http://127.0.0.1/help/index.html")) << "no text: the address";
  LOGFONT lf{};
  link.GetFont()->GetLogFont(&lf);
  EXPECT_TRUE(lf.lfUnderline);

  QImage fresh = Grab(link);
  // The sample lies at the far right of a 280-pixel control, beyond the end of the address text.
  EXPECT_EQ(fresh.pixelColor(fresh.width() - 2, 2), QColor(12, 12, 12)) << "no background of its own";
  EXPECT_GT(CountNear(fresh, kBlue, 60), 0);
  EXPECT_EQ(CountNear(fresh, kGreen, 60), 0);

  skintest::MouseOver(link, 3, 3);
  QImage hot = Grab(link);
  EXPECT_GT(CountNear(hot, kRed, 60), 0);
  EXPECT_EQ(CountNear(hot, kBlue, 60), 0);
  // Hover is cleared first, otherwise red could hide the visited colour checked after the click.
  link.SendMessage(WM_MOUSELEAVE);

  QTest::mouseClick(WidgetOf(link), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
  Pump();
  EXPECT_EQ(link.opened, (std::vector<std::string>{"http://127.0.0.1/help/index.html"}));
  EXPECT_TRUE(link.GetVisited());
  QImage visited = Grab(link);
  EXPECT_GT(CountNear(visited, kGreen, 60), 0);
  EXPECT_EQ(CountNear(visited, kBlue, 60), 0);

  // Without an address the text is opened; a refused open is not a visit.
  bare.answer = FALSE;
  QTest::mouseClick(WidgetOf(bare), Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
  Pump();
  EXPECT_EQ(bare.opened, (std::vector<std::string>{"http://127.0.0.1/"}));
  EXPECT_FALSE(bare.GetVisited());
}

}  // namespace
