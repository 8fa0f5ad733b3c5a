// The skinned buttons, check boxes, link button and static text: what each
// shows in its states, over what its parent shows, and the standard
// behaviour each keeps.
#include <gtest/gtest.h>

#include "check_box.h"
#include "control_skin.h"
#include "dialog.h"
#include "gui_button.h"
#include "gui_check_box.h"
#include "gui_link_button.h"
#include "skin_test_util.h"
#include "static_ex.h"
#include "ui_test_util.h"

using skintest::CountNear;
using skintest::Q;
using uitest::Grab;
using uitest::Pump;
using uitest::WidgetOf;

namespace {

// Parent colour for the tests below. Finding it inside a control's picture shows that the control
// left that pixel to its parent.
constexpr COLORREF kParentRed = RGB(200, 30, 30);

// A dialog whose 默认 and 确定 buttons are skinned buttons bound by data
// exchange; an edit before them takes the focus.
DialogTemplate BoundLayout() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.cx = 140;
  t.cy = 70;
  t.items = {
      {"Edit", "", 1000, 5, 5, 60, 14, WS_TABSTOP | WS_BORDER},
      {"Button", "默认", 1139, 5, 25, 60, 16, BS_PUSHBUTTON | WS_TABSTOP},
      {"Button", "确定", IDOK, 70, 25, 60, 16, BS_DEFPUSHBUTTON | WS_TABSTOP},
  };
  return t;
}

// The two members take over the template's windows when DoDataExchange runs, so they can be used
// once CreateIndirect has returned.
class BoundDialog : public CDialog {
 public:
  CGuiButton reset;
  CGuiButton ok;
  int resetClicks = 0;
  BoundDialog() { MapCommand(1139, [this] { ++resetClicks; }); }
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1139, reset);
    DDX_Control(dx, IDOK, ok);
  }
  // Does nothing, so an OK command cannot end the dialog in the middle of the test.
  void OnOK() override {}
};

// Both samples are taken at half height, clear of the corners: column 0 lies on the border, column
// 2 on the face just inside it.
QColor LeftEdge(const QImage& shot) { return shot.pixelColor(0, shot.height() / 2); }
QColor InsideLeft(const QImage& shot) { return shot.pixelColor(2, shot.height() / 2); }

TEST(SkinnedControls, GuiButtonBoundByDataExchangeShowsItsStates) {
  BoundDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(BoundLayout(), nullptr));
  Pump();
  // FromHandle gives back the member itself only if the exchange attached it to the window;
  // without that, the checks below would not be looking at the skinned buttons.
  ASSERT_EQ(CWnd::FromHandle(dlg.GetDlgItemHwnd(1139)), &dlg.reset);
  ASSERT_EQ(CWnd::FromHandle(dlg.GetDlgItemHwnd(IDOK)), &dlg.ok);

  QImage normal = Grab(dlg.reset);
  EXPECT_EQ(LeftEdge(normal), Q(uiskin::kBorder));
  EXPECT_NE(InsideLeft(normal), Q(uiskin::kFacePressed));
  EXPECT_GT(CountNear(normal, uiskin::kText, 40), 0) << "the caption";
  // The default button is marked without the mouse over it.
  EXPECT_EQ(LeftEdge(Grab(dlg.ok)), Q(uiskin::kAccent));

  skintest::MouseOver(dlg.reset, 5, 5);
  EXPECT_TRUE(dlg.reset.IsHot());
  EXPECT_EQ(LeftEdge(Grab(dlg.reset)), Q(uiskin::kAccent));
  // Sent by hand, so the hot state ends without a real pointer leaving the window.
  dlg.reset.SendMessage(WM_MOUSELEAVE);
  EXPECT_FALSE(dlg.reset.IsHot());
  EXPECT_EQ(LeftEdge(Grab(dlg.reset)), Q(uiskin::kBorder));

  // SetState changes only the pressed look and sends no click, which is why the click count at the
  // end can be exactly 1.
  dlg.reset.SetState(TRUE);
  EXPECT_EQ(InsideLeft(Grab(dlg.reset)), Q(uiskin::kFacePressed));
  dlg.reset.SetState(FALSE);

  dlg.reset.EnableWindow(FALSE);
  QImage disabled = Grab(dlg.reset);
  EXPECT_EQ(LeftEdge(disabled), Q(uiskin::kBorderDisabled));
  EXPECT_EQ(InsideLeft(disabled), Q(uiskin::kFaceDisabled));
  // The enabled ink must be absent, so it is matched more tightly (20) than an ink that must be
  // present (40); a merely similar shade then does not count.
  EXPECT_EQ(CountNear(disabled, uiskin::kText, 20), 0);
  EXPECT_GT(CountNear(disabled, uiskin::kTextDisabled, 40), 0);
  // A disabled window takes no mouse input, so the click below needs the button enabled again.
  dlg.reset.EnableWindow(TRUE);

  // The standard click reaches the dialog's command.
  QTest::mouseClick(WidgetOf(dlg.reset), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
  Pump();
  EXPECT_EQ(dlg.resetClicks, 1);
  // The window goes while the bound members still exist; as members of the derived class they are
  // destroyed before the CDialog base.
  dlg.DestroyWindow();
}

// The background is set before Make, so the window has it from the start. Tests declare the host
// ahead of their controls, so the controls are destroyed first.
struct RedHost : uitest::Host {
  RedHost() {
    background = kParentRed;
    Make(300, 120);
  }
};

TEST(SkinnedControls, GuiCheckBoxShowsItsMarkOverTheParentAndKeepsTheCheckMessages) {
  RedHost host;
  CGuiCheckBox check, radio;
  ASSERT_TRUE(check.Create("自动连接", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 160, 30), &host, 1029));
  ASSERT_TRUE(radio.Create("联通", BS_AUTORADIOBUTTON | WS_VISIBLE | WS_GROUP, CRect(10, 40, 160, 60), &host, 1491));
  Pump();
  CRect client;
  check.GetClientRect(&client);
  CRect box = CGuiCheckBox::BoxRect(client, check.GetStyle());
  QRect boxArea(box.left, box.top, box.Width(), box.Height());

  QImage unchecked = Grab(check);
  // At x = 148 of a 150 wide control, this is well to the right of the box.
  EXPECT_EQ(unchecked.pixelColor(client.right - 2, client.Height() / 2), Q(kParentRed)) << "no background of its own";
  EXPECT_EQ(unchecked.pixelColor(box.left, box.CenterPoint().y), Q(uiskin::kBorder));
  // No accent in the box yet; this is the baseline for the tick counted after the click.
  EXPECT_EQ(CountNear(unchecked, boxArea, uiskin::kAccent, 30), 0);
  EXPECT_GT(CountNear(unchecked, uiskin::kText, 40), 0) << "the caption";

  skintest::MouseOver(check, 2, 2);
  EXPECT_EQ(Grab(check).pixelColor(box.left, box.CenterPoint().y), Q(uiskin::kAccent)) << "under the mouse";
  check.SendMessage(WM_MOUSELEAVE);
  EXPECT_EQ(Grab(check).pixelColor(box.left, box.CenterPoint().y), Q(uiskin::kBorder));

  QTest::mouseClick(WidgetOf(check), Qt::LeftButton, Qt::NoModifier, QPoint(box.CenterPoint().x, box.CenterPoint().y));
  Pump();
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1029, BN_CLICKED));
  EXPECT_GT(CountNear(Grab(check), boxArea, uiskin::kAccent, 30), 4) << "the tick";

  // Set from code, because clicking a BS_AUTOCHECKBOX just switches between checked and unchecked.
  check.SetCheck(BST_INDETERMINATE);
  EXPECT_EQ(Grab(check).pixelColor(box.CenterPoint().x, box.CenterPoint().y), Q(uiskin::kAccent));


  radio.SetCheck(BST_CHECKED);
  QImage dot = Grab(radio);
  // The client rectangle of check serves for the radio button too, as both are created 150 by 20.
  // If one size changes, the radio button needs its own.
  CRect rbox = CGuiCheckBox::BoxRect(client, radio.GetStyle());
  EXPECT_EQ(dot.pixelColor(rbox.CenterPoint().x, rbox.CenterPoint().y), Q(uiskin::kAccent));
}

TEST(SkinnedControls, CheckBoxAndStaticExDrawTheirTextInTheirColourOverTheParent) {
  RedHost host;
  const COLORREF green = RGB(0, 220, 0);
  CCheckBox save;
  CStaticEx status;
  ASSERT_TRUE(save.Create("保存密码", BS_AUTOCHECKBOX | WS_VISIBLE, CRect(10, 10, 200, 30), &host, 1522));
  ASSERT_TRUE(status.Create("", SS_LEFT | WS_VISIBLE, CRect(10, 40, 200, 60), &host, 1271));
  save.SetTextColor(green);
  status.SetTextColor(green);
  status.SetText("正在连接服务器");
  Pump();
  EXPECT_EQ(status.GetWindowTextString(), CString("正在连接服务器"));
  // The casts give both pointers one type, which a braced list in a range-for needs.
  for (CWnd* w : {static_cast<CWnd*>(&save), static_cast<CWnd*>(&status)}) {
    QImage shot = Grab(*w);
    EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() / 2), Q(kParentRed));
    EXPECT_GT(CountNear(shot, green, 60), 0);
  }
  // The check box is the standard one.
  save.SendMessage(BM_CLICK);
  EXPECT_EQ(save.GetCheck(), BST_CHECKED);
  // Clearing the text leaves the parent's picture alone.
  status.SetText("");
  QImage cleared = Grab(status);
  EXPECT_EQ(CountNear(cleared, green, 60), 0);
  // With tolerance 0, the count must equal the whole area: in a 190 by 20 picture all 3800 pixels
  // are exactly the parent's red, with no trace of the old text.
  EXPECT_EQ(CountNear(cleared, kParentRed, 0), cleared.width() * cleared.height());
}

TEST(SkinnedControls, CheckBoxAndStaticExWithoutAColourOfTheirOwnReadOnTheirParent) {
  // A light picture like the sign-on dialog's, a white and a dark one.
  for (COLORREF back : {RGB(240, 222, 180), RGB(250, 250, 250), RGB(20, 22, 26), RGB(30, 33, 39)}) {
    uitest::Host host;
    host.background = back;
    ASSERT_TRUE(host.Make());
    // A hollow brush paints nothing and carries no colour, so a readable ink cannot be taken from
    // it.
    host.ctlBrush = HBRUSH(GetStockObject(NULL_BRUSH));
    CCheckBox save;
    CStaticEx label;
    ASSERT_TRUE(save.Create("保存密码", BS_AUTOCHECKBOX | WS_VISIBLE, CRect(10, 10, 200, 30), &host, 1522));
    ASSERT_TRUE(label.Create("用户名或ID：", SS_LEFT | WS_VISIBLE, CRect(10, 40, 200, 60), &host, 1521));
    // CLR_INVALID means that no colour was set, so the contrast measured below is that of an ink
    // the control found for itself.
    EXPECT_EQ(label.GetTextColor(), CLR_INVALID);
    Pump();
    for (CWnd* w : {static_cast<CWnd*>(&save), static_cast<CWnd*>(&label)}) {
      QImage shot = Grab(*w);
      EXPECT_GE(skintest::TextContrast(shot, shot.rect()), 4.5)
          << "over RGB(" << int(GetRValue(back)) << "," << int(GetGValue(back)) << "," << int(GetBValue(back)) << ")";
    }
    // A colour set is kept, whatever is behind.
    label.SetTextColor(RGB(0, 0, 235));
    // On the two dark backgrounds this blue reaches a contrast of only about 1.9 and 1.7, far
    // below 4.5, so finding it there shows that a set colour is not adjusted.
    EXPECT_GT(CountNear(Grab(label), RGB(0, 0, 235), 60), 0);
  }
}

TEST(SkinnedControls, GuiLinkButtonShowsItsColoursByTheMouseAndClicksAsAButton) {
  uitest::Host host;
  host.background = RGB(12, 12, 12);
  ASSERT_TRUE(host.Make());
  CGuiLinkButton link;
  ASSERT_TRUE(link.Create("三秒注册  终身免费使用", BS_PUSHBUTTON | WS_VISIBLE, CRect(10, 10, 250, 30), &host, 1525));
  link.SetColorNormal(RGB(255, 0, 0));
  link.SetColorSelect(RGB(0, 0, 192));
  Pump();
  QImage normal = Grab(link);
  // The corner pixel shows that the link paints no face or border over the parent.
  EXPECT_EQ(normal.pixelColor(0, 0), QColor(12, 12, 12));
  EXPECT_GT(CountNear(normal, RGB(255, 0, 0), 60), 0);
  EXPECT_EQ(CountNear(normal, RGB(0, 0, 192), 40), 0);

  skintest::MouseOver(link, 3, 3);
  QImage hot = Grab(link);
  // The two colours replace each other completely: no normal ink may be left while the mouse is
  // over the link.
  EXPECT_EQ(CountNear(hot, RGB(255, 0, 0), 60), 0);
  EXPECT_GT(CountNear(hot, RGB(0, 0, 192), 40), 0);
  link.SendMessage(WM_MOUSELEAVE);
  EXPECT_GT(CountNear(Grab(link), RGB(255, 0, 0), 60), 0);

  QTest::mouseClick(WidgetOf(link), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  Pump();
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1525, BN_CLICKED));
}

}  // namespace

// Inks on the light face and on the dark ground: one that reads already is
// kept; one that does not keeps its hue, deepened or lightened just until
// it reads.
TEST(SkinnedControls, AnInkThatDoesNotReadOnItsBackgroundKeepsItsHueAndReadsAfterwards) {
  // kept says whether InkLegibleOn has to return the ink unchanged.
  struct Case {
    COLORREF ink, back;
    bool kept;
  };
  const COLORREF face = RGB(212, 208, 200);
  // By relative luminance the face is about 0.63. Blue, about 0.07, gives 0.68 / 0.12 = 5.6 and is
  // kept; red, about 0.21, gives 0.68 / 0.26 = 2.6 and has to change.
  for (const Case& c : {Case{RGB(0, 0, 255), face, true}, Case{RGB(0, 0, 0), face, true},
                        Case{RGB(255, 128, 64), face, false}, Case{RGB(255, 0, 0), face, false},
                        Case{RGB(0, 128, 0), face, false}, Case{RGB(255, 255, 0), RGB(0, 0, 0), true},
                        Case{RGB(0, 0, 160), RGB(0, 0, 0), false}, Case{RGB(128, 128, 128), RGB(120, 120, 120), false}}) {
    const COLORREF got = uiskin::InkLegibleOn(c.ink, c.back);
    // Names the case in any failure. A COLORREF holds red in its low byte, so RGB(255, 128, 64)
    // prints as 4080ff.
    SCOPED_TRACE(testing::Message() << std::hex << c.ink << " on " << c.back << " gives " << got);
    const QColor ink(GetRValue(got), GetGValue(got), GetBValue(got));
    const QColor back(GetRValue(c.back), GetGValue(c.back), GetBValue(c.back));
    const double l = skintest::Luminance(ink), b = skintest::Luminance(back);
    // Lighter over darker, so the ratio works whichever of the two is the ink.
    EXPECT_GE((std::max(l, b) + 0.05) / (std::min(l, b) + 0.05), 4.5);
    EXPECT_EQ(got == c.ink, c.kept);
    if (c.kept) continue;
    // The same hue.
    const QColor was(GetRValue(c.ink), GetGValue(c.ink), GetBValue(c.ink));
    // Qt gives a grey the hue -1, so the grey case passes when its result is still a grey.
    EXPECT_NEAR(ink.hslHue(), was.hslHue(), 6);
    // Deepened on a light background, lightened on a dark one.
    const bool darker = ink.lightness() < was.lightness();
    // Black and white contrast equally with a background of luminance near 0.18, where (b + 0.05)
    // squared is 1.05 * 0.05. Grey 120, at about 0.188, is just above: black reaches about 4.8 on
    // it but white only 4.4, so its ink has to be deepened.
    EXPECT_EQ(darker, b > 0.18);
  }
}
