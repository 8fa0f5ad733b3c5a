/*
 * Tests the link label from its gradient arithmetic up to opening a link. GradientBands is called
 * with plain rectangles, and the other tests place a label in a Parent that paints dark blue and
 * logs notices. They check background and text pixels, the size after fitting to the text, the
 * font record and the flashing phases. For links, DesktopHandler puts a script in place of the
 * desktop's opener and the test compares the list of targets the script wrote down.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include "dc.h"
#include "link_label.h"
#include "panel_fixture.h"
#include "ui_qt.h"

using namespace paneltest;

namespace {

// With 250 pixels in 100 steps a band is 2.5 wide, so the first ends at 2 after rounding down.
// Band 50 is halfway through the steps and has half of each channel: 200 gives 100, and 100 gives
// 50.
TEST(Gradient, BandsSplitTheWidthAndStepTheColours) {
  std::vector<GradientBand> bands = GradientBands(RECT{0, 0, 250, 10}, RGB(0, 0, 0), RGB(200, 100, 0), 100);
  ASSERT_EQ(bands.size(), 100u);
  EXPECT_EQ(bands[0].rect.left, 0);
  EXPECT_EQ(bands[0].rect.right, 2);
  EXPECT_EQ(bands[99].rect.right, 250);  // the last band ends at the edge
  EXPECT_EQ(bands[0].colour, RGB(0, 0, 0));
  EXPECT_EQ(bands[50].colour, RGB(100, 50, 0));
  // Narrower than the steps: one band per pixel.
  EXPECT_EQ(GradientBands(RECT{0, 0, 30, 10}, 0, 0xFFFFFF, 100).size(), 30u);
}

// Zero width, a right edge left of the left one, and zero steps must each give an empty list. The
// last would otherwise mean a division by zero.
TEST(Gradient, NoWidthNoBands) {
  EXPECT_TRUE(GradientBands(RECT{5, 0, 5, 10}, 0, 0xFFFFFF, 100).empty());
  EXPECT_TRUE(GradientBands(RECT{5, 0, 2, 10}, 0, 0xFFFFFF, 100).empty());
  EXPECT_TRUE(GradientBands(RECT{0, 0, 50, 10}, 0, 0xFFFFFF, 0).empty());
}

// A parent with a background of its own and a log of the label notices.
class Parent : public CWnd {
 public:
  std::vector<UINT> notices;
  Parent() { CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr, 0); }
  void OnPaint() override {
    CPaintDC dc(this);
    RECT r{};
    GetClientRect(&r);
    dc.FillSolidRect(&r, RGB(0, 0, 120));
  }
  // Claims the erase as done, so the blue from OnPaint is the parent's only background.
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
    notices.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
    return TRUE;
  }
};

struct Label {
  Parent parent;
  CLinkLabel label;
  // The label starts at 200 by 50. Tests that shrink it compare with this rectangle, whose left
  // edge is 10 and whose middle is 110.
  explicit Label(const char* text = "公司概况", DWORD style = 0) {
    label.Create(text, WS_CHILD | WS_VISIBLE | style, RECT{10, 10, 210, 60}, &parent, 9);
    Pump();
  }
  RECT Rect() {
    RECT r{};
    label.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
  }
};

TEST(LinkLabel, SolidAndGradientBackgrounds) {
  Label l;
  l.label.SetBkColour(RGB(0, 150, 0));
  QImage solid = wp::ui::GrabWindow(l.label.m_hWnd);
  // The samples lie near the lower right corner, away from the caption.
  EXPECT_EQ(solid.pixelColor(190, 45), QColor(0, 150, 0));
  l.label.SetBkColour(RGB(0, 0, 0), RGB(0, 0, 200), TRUE);
  QImage ramp = wp::ui::GrabWindow(l.label.m_hWnd);
  EXPECT_LT(ramp.pixelColor(1, 45).blue(), 10);
  // The blue channel climbs from 0 to 200 over 200 pixels, so column 198 should hold about 198.
  EXPECT_GT(ramp.pixelColor(198, 45).blue(), 190);
  EXPECT_EQ(ramp.pixelColor(198, 49).blue(), ramp.pixelColor(198, 45).blue());  // down to the last row
}

TEST(LinkLabel, TransparentLabelPaintsNoBackground) {
  Parent parent;
  CLinkLabel label;
  // The colour is set although the label is transparent, so green at the sample point would show
  // that the flag had been ignored. The caption is empty, which keeps text out of the picture.
  label.SetBkColour(RGB(0, 150, 0));
  label.SetTransparent(TRUE);
  label.CreateEx(WS_EX_TRANSPARENT, "STATIC", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 60}, &parent, 9);
  Pump();
  QImage image = wp::ui::GrabWindow(parent.m_hWnd);
  EXPECT_EQ(image.pixelColor(200, 55), QColor(0, 0, 120));  // the parent shows through
}

// The expected size is measured separately, with a font built from the label's own record, and
// must match exactly. The click at (2, 2) still falls inside the smaller label and gives one
// notice.
TEST(LinkLabel, NotifyLinkShrinksToItsTextAndTellsTheParent) {
  Label l;
  l.label.SetNotifyLink(3, RGB(255, 255, 0));
  EXPECT_EQ(l.label.GetItemIndex(), 3);
  const RECT r = l.Rect();
  CClientDC dc(&l.label);
  CFont font;
  font.CreateFontIndirect(&l.label.GetLogFontRecord());
  dc.SelectObject(&font);
  const CSize extent = dc.GetTextExtent(CString("公司概况"));
  EXPECT_EQ(r.right - r.left, extent.cx);
  EXPECT_EQ(r.bottom - r.top, extent.cy);
  EXPECT_EQ(r.left, 10);  // a left-aligned label keeps its left edge
  l.label.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  Pump();
  EXPECT_EQ(l.parent.notices, (std::vector<UINT>{CLinkLabel::kNotifyCode}));
}

TEST(LinkLabel, CentredLabelSizesAboutItsMiddle) {
  Label l("K", SS_CENTER);
  l.label.SetAutoSize(TRUE);
  const RECT r = l.Rect();
  // The middle may be off by one because halving an odd width drops a pixel.
  EXPECT_NEAR((r.left + r.right) / 2, 110, 1);
}

TEST(LinkLabel, FlashingTextBlinksWithTheTimer) {
  Label l;
  l.label.SetBkColour(RGB(0, 0, 0));
  l.label.SetTextColour(RGB(255, 255, 255));
  l.label.FlashText(TRUE);
  EXPECT_FALSE(l.label.IsFlashPhase());
  // Looks for any light pixel instead of pure white, since smoothed strokes may never reach full
  // brightness. The threshold of 160 is far above the black background.
  auto hasWhite = [&] {
    QImage image = wp::ui::GrabWindow(l.label.m_hWnd);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).lightness() > 160) return true;
    return false;
  };
  EXPECT_FALSE(hasWhite());  // phase 0: the text takes the background's colour
  // Sending the timer message by hand flips the phase at once, with no waiting for a real
  // interval.
  l.label.SendMessage(WM_TIMER, 1, 0);
  EXPECT_TRUE(l.label.IsFlashPhase());
  EXPECT_TRUE(hasWhite());
  l.label.FlashText(FALSE);
  EXPECT_TRUE(hasWhite());
}

// The setters return the label, so they can be chained. The rotation is given in degrees but the
// record holds tenths, so 90 becomes 900. A negative height means character height: 12 * 96 / 72 =
// 16.
TEST(LinkLabel, FontSettersChangeTheRecord) {
  Label l;
  l.label.SetFontBold(TRUE).SetFontUnderline(TRUE).SetFontRotation(90);
  EXPECT_EQ(l.label.GetLogFontRecord().lfWeight, 700);
  EXPECT_EQ(l.label.GetLogFontRecord().lfUnderline, 1);
  EXPECT_EQ(l.label.GetLogFontRecord().lfEscapement, 900);
  l.label.SetFontSize(12);
  EXPECT_EQ(l.label.GetLogFontRecord().lfHeight, -16);  // 12 points at 96 dots per inch
}

// The desktop's handler stood in for by a script first on the PATH, which
// writes down what it was asked to open.
class DesktopHandler {
 public:
  DesktopHandler() : path_(qgetenv("PATH")) {
    log_ = dir_.path() + "/opened.txt";
    QFile script(dir_.path() + "/xdg-open");
    script.open(QIODevice::WriteOnly);
    // The script appends its first argument as one line, so the file lists the targets in the
    // order they were opened.
    script.write(("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_ + "'\n").toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The folder goes in front of the old PATH, so this script is found first while the shell's
    // other commands can still be found.
    qputenv("PATH", dir_.path().toUtf8() + ":" + path_);
  }
  ~DesktopHandler() { qputenv("PATH", path_); }
  // The targets opened so far, once count of them have arrived.
  QStringList Opened(int count) {
    // The script runs as a separate process, so its lines arrive some time after the click. The
    // file is read every 10 ms for up to 5 seconds. On a timeout the lines found so far are
    // returned, and the caller's comparison fails instead of hanging.
    QElapsedTimer waited;
    waited.start();
    QStringList lines;
    do {
      QFile f(log_);
      if (f.open(QIODevice::ReadOnly)) lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
      if (lines.size() >= count) break;
      QThread::msleep(10);
    } while (waited.elapsed() < 5000);
    return lines;
  }

 private:
  QTemporaryDir dir_;
  QString log_;
  QByteArray path_;
};

// The log is never cleared, so the expected list grows with each case, and the third case waits
// for three lines. A target opened twice would therefore upset the comparison too.
TEST(LinkLabel, ClicksOpenTheAddressTheTextOrAMailMessage) {
  DesktopHandler desktop;
  struct Case {
    const char* name;
    const char* text;
    const char* url;
    bool mail;
    const char* opened;
  } cases[] = {
      {"no address: the text itself", "http://127.0.0.1:8/f10", "", false, "http://127.0.0.1:8/f10"},
      {"the address before the text", "公司概况", "http://127.0.0.1:8/gsgk", false, "http://127.0.0.1:8/gsgk"},
      {"a mail link", "help@example.com", "", true, "mailto:help@example.com"},
  };
  QStringList expected;
  for (const Case& c : cases) {
    Label l(c.text);
    if (c.mail)
      l.label.SetMailLink(TRUE, FALSE);
    else
      l.label.SetLink(TRUE, FALSE).SetLinkUrl(c.url);
    l.label.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    Pump();
    // A link opens its target without telling the parent, unlike the notify link.
    EXPECT_TRUE(l.parent.notices.empty()) << c.name;
    expected << QString::fromUtf8(c.opened);
    EXPECT_EQ(desktop.Opened(int(expected.size())), expected) << c.name;
  }
  // Neither a link nor a mail link: a click opens nothing.
  Label plain("http://127.0.0.1:8/none");
  plain.label.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  Pump();
  // Opened returns at once here because the earlier lines are already there, so the pause gives a
  // wrongly started script time to write its line.
  QThread::msleep(100);
  EXPECT_EQ(desktop.Opened(int(expected.size())), expected);
}

}  // namespace
