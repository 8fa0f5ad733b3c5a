// The standard controls: their grabbed pictures change with their states,
// mouse and keys drive them as the original's controls, and they tell their
// parent with the original's notifications.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTextBlock>
#include <QTextEdit>

#include "controls.h"
#include "dc.h"
#include "richedit.h"
#include "ui_test_util.h"

using uitest::Grab;
using uitest::Host;
using uitest::Pump;
using uitest::WidgetOf;

namespace {

// One row of the button table. The style is combined with WS_VISIBLE at creation, apply runs on
// the button once its window exists, and the name only labels failures.
struct StateCase {
  const char* name;
  DWORD style;
  std::function<void(CButton&)> apply;
};

}  // namespace

// Photographs one button per table row and compares the pictures by row number, so a state that
// paints like another one fails.
TEST(Controls, EveryButtonStateShowsInItsPicture) {
  Host host;
  ASSERT_TRUE(host.Make());
  // The differ calls below address these rows by position: 0 to 3 are push buttons, 4 to 6 check
  // boxes, 7 and 8 radio buttons. A row inserted in the middle shifts the pairs without any
  // compile error.
  std::vector<StateCase> cases = {
      {"push", BS_PUSHBUTTON, [](CButton&) {}},
      {"push pressed", BS_PUSHBUTTON, [](CButton& b) { b.SetState(TRUE); }},
      {"push disabled", BS_PUSHBUTTON, [](CButton& b) { b.EnableWindow(FALSE); }},
      {"push default", BS_DEFPUSHBUTTON, [](CButton&) {}},
      {"check", BS_AUTOCHECKBOX, [](CButton&) {}},
      {"check checked", BS_AUTOCHECKBOX, [](CButton& b) { b.SetCheck(BST_CHECKED); }},
      {"check indeterminate", BS_AUTO3STATE, [](CButton& b) { b.SetCheck(BST_INDETERMINATE); }},
      {"radio", BS_AUTORADIOBUTTON, [](CButton&) {}},
      {"radio checked", BS_AUTORADIOBUTTON, [](CButton& b) { b.SetCheck(BST_CHECKED); }},
  };
  // Filled in step with cases, so shots[i] is the picture of cases[i]. The ASSERT in the loop ends
  // the test on a failed creation, which keeps the indices below in range.
  std::vector<QImage> shots;
  for (auto& c : cases) {
    CButton b;
    // Caption and rectangle are the same for each row, so a difference between two pictures can
    // come only from the style or the applied state.
    ASSERT_TRUE(b.Create("确定", c.style | WS_VISIBLE, CRect(10, 10, 110, 40), &host, 100)) << c.name;
    c.apply(b);
    shots.push_back(Grab(b));
    // The next button takes the same place and id under the same parent, so this one goes first.
    b.DestroyWindow();
  }
  // Each state differs from the plain state of the same kind.
  auto differ = [&](int a, int b) { EXPECT_NE(shots[size_t(a)], shots[size_t(b)]) << cases[size_t(a)].name << " vs " << cases[size_t(b)].name; };
  differ(0, 1);
  differ(0, 2);
  differ(0, 3);
  differ(4, 5);
  differ(4, 6);
  // Differing from the unchecked box is not enough for these two: checked and indeterminate must
  // also be told apart from each other.
  differ(5, 6);
  differ(7, 8);
  differ(0, 4);
}

// Drives real mouse and key events through the widgets and checks both results of a click: the
// button's own check state and the BN_CLICKED that the parent receives.
TEST(Controls, ClicksToggleAutoButtonsAndNotifyTheParent) {
  Host host;
  ASSERT_TRUE(host.Make());
  CButton check, r1, r2, r3;
  ASSERT_TRUE(check.Create("保存密码", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 150, 30), &host, 1522));
  // WS_GROUP starts a new group here. r2 and r3 lack the style and so join r1, while the check box
  // created earlier stays outside.
  ASSERT_TRUE(r1.Create("联通", BS_AUTORADIOBUTTON | WS_VISIBLE | WS_GROUP, CRect(10, 40, 90, 60), &host, 1491));
  ASSERT_TRUE(r2.Create("电信", BS_AUTORADIOBUTTON | WS_VISIBLE, CRect(100, 40, 180, 60), &host, 1519));
  ASSERT_TRUE(r3.Create("其它", BS_AUTORADIOBUTTON | WS_VISIBLE, CRect(190, 40, 270, 60), &host, 1520));
  Pump();
  QTest::mouseClick(WidgetOf(check), Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
  Pump();
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1522, BN_CLICKED));
  // The click must also move the focus, since the Space key further down is sent to the host's
  // widget and finds the check box only through the focus.
  EXPECT_EQ(CWnd::GetFocus(), &check);
  // Pressing, leaving and releasing outside does not click.
  host.notices.clear();
  // The box is 140 pixels wide, so x = 200 lies outside it. The notices were cleared just before,
  // otherwise the BN_CLICKED of the first click would still be found.
  uitest::SendMouse(WidgetOf(check), QEvent::MouseButtonPress, QPoint(5, 10));
  uitest::SendMouse(WidgetOf(check), QEvent::MouseMove, QPoint(200, 10), Qt::NoButton);
  uitest::SendMouse(WidgetOf(check), QEvent::MouseButtonRelease, QPoint(200, 10), Qt::LeftButton, Qt::NoButton);
  Pump();
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  EXPECT_FALSE(host.Saw(WM_COMMAND, 1522, BN_CLICKED));
  // Space clicks the focused button.
  QTest::keyClick(WidgetOf(host), Qt::Key_Space);
  Pump();
  // The box was still checked after the abandoned click, so one more click by key turns it off.
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  // An automatic radio button clears the others of its group.
  r1.SetCheck(BST_CHECKED);
  QTest::mouseClick(WidgetOf(r3), Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
  Pump();
  // r1 was checked by SetCheck and is cleared by the click on r3, with r2 between them: the
  // clearing spans the group, not just the neighbour.
  EXPECT_EQ(r1.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(r3.GetCheck(), BST_CHECKED);
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1520, BN_CLICKED));
}

// Checks that an owner-drawn button leaves its whole face to DrawItem and passes the pressed state
// in itemState.
TEST(Controls, OwnerDrawnButtonsPaintThroughDrawItemWithTheirState) {
  class Drawn : public CButton {
   public:
    std::vector<UINT> states;
    void DrawItem(LPDRAWITEMSTRUCT item) override {
      states.push_back(item->itemState);
      CDC* dc = CDC::FromHandle(item->hDC);
      // The fill colour encodes the state, so the centre pixel of a grabbed picture tells which
      // state DrawItem was given: blue for normal, red for pressed.
      dc->FillSolidRect(&item->rcItem, (item->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, 255));
    }
  };
  Host host;
  ASSERT_TRUE(host.Make());
  Drawn b;
  ASSERT_TRUE(b.Create("", BS_OWNERDRAW | WS_VISIBLE, CRect(0, 0, 40, 20), &host, 7));
  QImage normal = Grab(b);
  EXPECT_EQ(normal.pixelColor(20, 10), QColor(0, 0, 255));
  b.SetState(TRUE);
  QImage pressed = Grab(b);
  EXPECT_EQ(pressed.pixelColor(20, 10), QColor(255, 0, 0));
  ASSERT_FALSE(b.states.empty());
  EXPECT_TRUE(b.states.back() & ODS_SELECTED);
}

TEST(Controls, CustomDrawLetsTheParentPaintBackgroundAndText) {
  // A parent that paints the check box's background green in the erase
  // stage and skips its default text.
  class Parent : public Host {
   public:
    std::vector<DWORD> stages;
    // Returning TRUE marks the notification as answered and makes *result count; other codes
    // return FALSE and are left to default handling.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
      auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
      // Only the common header is read before this check, because lParam points to an NMCUSTOMDRAW
      // only when the code says so.
      if (cd->hdr.code != NM_CUSTOMDRAW) return FALSE;
      stages.push_back(cd->dwDrawStage);
      if (cd->dwDrawStage == CDDS_PREERASE) CDC::FromHandle(cd->hdc)->FillSolidRect(&cd->rc, RGB(0, 200, 0));
      *result = cd->dwDrawStage == CDDS_PREPAINT ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
      return TRUE;
    }
  };
  Parent host;
  ASSERT_TRUE(host.Make());
  CButton check;
  ASSERT_TRUE(check.Create("自动登陆", BS_AUTOCHECKBOX | WS_VISIBLE, CRect(0, 0, 120, 20), &host, 1528));
  QImage shot = Grab(check);
  // One grab must produce exactly these two stages in this order. A repeated erase or an extra
  // stage would fail the comparison.
  EXPECT_EQ(host.stages, (std::vector<DWORD>{CDDS_PREERASE, CDDS_PREPAINT}));
  // The box is there, the text is not: right of the box all is green.
  for (int x = 20; x < 120; x += 7) EXPECT_EQ(shot.pixelColor(x, 10), QColor(0, 200, 0)) << x;
  // x = 6 falls on the box itself, which the control still draws although the parent answered
  // CDRF_SKIPDEFAULT.
  EXPECT_NE(shot.pixelColor(6, 10), QColor(0, 200, 0));
}

// Covers two traits of statics: whether a click lands on them or on the parent, and what shows
// behind their text.
TEST(Controls, StaticsPassClicksOnUnlessTheyNotifyAndHollowOnesShowTheParent) {
  Host host;
  ASSERT_TRUE(host.Make());
  host.background = RGB(220, 30, 30);
  host.Invalidate();
  int parentClicks = 0;
  host.MapMessage(WM_LBUTTONDOWN, [&](WPARAM, LPARAM) -> LRESULT {
    ++parentClicks;
    return 0;
  });
  CStatic plain, notify;
  ASSERT_TRUE(plain.Create("用户名或ID：", SS_LEFT | WS_VISIBLE, CRect(10, 10, 110, 30), &host, 1521));
  ASSERT_TRUE(notify.Create("通迅设置", SS_LEFT | SS_NOTIFY | WS_VISIBLE, CRect(10, 40, 110, 60), &host, 1553));
  Pump();
  QTest::mouseClick(WidgetOf(plain), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  Pump();
  EXPECT_EQ(parentClicks, 1);
  QTest::mouseClick(WidgetOf(notify), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  Pump();
  // The count stays at 1 from the click on the plain static: with SS_NOTIFY the control keeps the
  // click and reports STN_CLICKED instead.
  EXPECT_EQ(parentClicks, 1);
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1553, STN_CLICKED));
  // With a hollow brush from the parent, the parent's picture shows behind
  // the text; with the default brush the static paints its own face.
  QImage own = Grab(plain);
  // The control is 100 by 20 pixels, so (99, 18) is in its lower right corner, clear of the
  // left-aligned text, and shows only background.
  EXPECT_NE(own.pixelColor(99, 18), QColor(220, 30, 30));
  host.ctlBrush = GetStockObject(NULL_BRUSH);
  host.UpdateWindow();
  plain.Invalidate();
  QImage hollow = Grab(plain);
  EXPECT_EQ(hollow.pixelColor(99, 18), QColor(220, 30, 30));
}

// Follows one edit through text set by code, typed text and the ES_NUMBER style, then a subclass
// that filters in OnChar. The steps build on each other's text, so their order matters.
TEST(Controls, EditsKeepTextAndTellTheParentAndASubclassCanFilterKeys) {
  Host host;
  ASSERT_TRUE(host.Make());
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(10, 10, 210, 34), &host, 1494));
  edit.SetWindowText("王老五");
  EXPECT_EQ(edit.GetWindowTextString(), CString("王老五"));
  // Text set by code sends EN_CHANGE but leaves the modified flag off; only the typing below turns
  // it on.
  EXPECT_FALSE(edit.GetModify());
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1494, EN_CHANGE));
  edit.SetFocus();
  // Selects everything, so the typed "ab" replaces the old text instead of being added to it.
  edit.SetSel(0, -1);
  host.notices.clear();
  // The keys go to the QLineEdit inside the control's widget, as that is the widget that does the
  // editing.
  auto* field = qobject_cast<QLineEdit*>(WidgetOf(edit)->findChild<QLineEdit*>());
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, "ab");
  Pump();
  EXPECT_EQ(edit.GetWindowTextString(), CString("ab"));
  EXPECT_TRUE(edit.GetModify());
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1494, EN_CHANGE));
  // Digits only, then not: the style bit can be removed after creation.
  edit.ModifyStyle(0, ES_NUMBER);
  QTest::keyClicks(field, "x9");
  Pump();
  // Of "x9" only the 9 passes the digit filter, turning "ab" into "ab9". The letters already there
  // are left alone.
  EXPECT_EQ(edit.GetWindowTextString(), CString("ab9"));
  // ModifyStyle takes the bits to remove first and the bits to add second, so this call undoes the
  // one above.
  edit.ModifyStyle(ES_NUMBER, 0);
  QTest::keyClicks(field, "y");
  Pump();
  EXPECT_EQ(edit.GetWindowTextString(), CString("ab9y"));

  class DigitsOnly : public CEdit {
   public:
    void OnChar(UINT ch, UINT, UINT) override {
      // Default() lets the edit insert the character. Returning without calling it drops the
      // character, which is the whole filter.
      if (ch >= '0' && ch <= '9') Default();
    }
  };
  DigitsOnly digits;
  ASSERT_TRUE(digits.Create(WS_VISIBLE | WS_BORDER, CRect(10, 40, 210, 64), &host, 1039));
  digits.SetFocus();
  auto* field2 = WidgetOf(digits)->findChild<QLineEdit*>();
  QTest::keyClicks(field2, "8a0b");
  Pump();
  EXPECT_EQ(digits.GetWindowTextString(), CString("80"));
  // Backspace is a key, not a character: it still edits.
  QTest::keyClick(field2, Qt::Key_Backspace);
  Pump();
  EXPECT_EQ(digits.GetWindowTextString(), CString("8"));
  digits.SetLimitText(3);
  QTest::keyClicks(field2, "12345");
  Pump();
  // "8" was left after the backspace, so a limit of 3 has room for 1 and 2, and the remaining 345
  // is refused.
  EXPECT_EQ(digits.GetWindowTextString(), CString("812"));
}

TEST(Controls, AnEditGetsNoCharacterOfAKeyItsWindowTakesBeforeIt) {
  // The window takes each digit and writes it into the edit itself, as a
  // search pop-up does; the edit must not insert it a second time.
  class Taker : public Host {
   public:
    CEdit edit;
    BOOL PreTranslateMessage(MSG* msg) override {
      // The key codes of the digit keys equal the characters '0' to '9', which is why wParam can
      // be compared with them here and appended as a char below.
      if (msg->message != WM_KEYDOWN || msg->wParam < '0' || msg->wParam > '9') return FALSE;
      CString text = edit.GetWindowTextString();
      text += char(msg->wParam);
      edit.SetWindowText(text);
      // Puts the caret behind the new text, so that keys the edit handles itself continue at the
      // end.
      edit.SetSel(text.GetLength(), text.GetLength());
      return TRUE;
    }
  };
  Taker host;
  ASSERT_TRUE(host.Make());
  ASSERT_TRUE(host.edit.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 210, 34), &host, 1370));
  host.edit.SetFocus();
  auto* field = WidgetOf(host.edit)->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, "600000");
  Pump();
  // If the edit also inserted the keys taken by the window, each digit would appear twice.
  EXPECT_EQ(host.edit.GetWindowTextString(), CString("600000"));
  // Keys it leaves alone still edit.
  QTest::keyClicks(field, "x");
  // The text is "600000x" at this point: the first backspace removes the x, the second a zero,
  // leaving "60000".
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClick(field, Qt::Key_Backspace);
  Pump();
  EXPECT_EQ(host.edit.GetWindowTextString(), CString("60000"));
}

TEST(Controls, TheParentsColoursPaintTheEdit) {
  Host host;
  ASSERT_TRUE(host.Make());
  CBrush yellow(RGB(255, 255, 0));
  host.ctlBrush = yellow;
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(0, 0, 200, 24), &host, 5));
  QImage shot = Grab(edit);
  // The edit is empty and has no border, so a pixel near its right end shows the parent's brush
  // alone.
  EXPECT_EQ(shot.pixelColor(190, 12), QColor(255, 255, 0));
}

// Takes one sorted drop-down list through filling, searching, sizing, choosing with the mouse and
// stepping with the keys. The later checks rely on the order HTTP, SOCKS4, SOCKS5.
TEST(Controls, ComboBoxesListSelectAndDropDown) {
  Host host;
  ASSERT_TRUE(host.Make(300, 300));
  CComboBox combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | CBS_SORT | WS_VISIBLE | WS_VSCROLL, CRect(10, 10, 160, 200), &host, 1030));
  // With CBS_SORT, AddString returns the sorted position: SOCKS5 gets 0, HTTP goes before it at 0,
  // and SOCKS4 goes between them at 1, which moves SOCKS5 to 2.
  EXPECT_EQ(combo.AddString("SOCKS5"), 0);
  EXPECT_EQ(combo.AddString("HTTP 1.0/1.1"), 0);
  EXPECT_EQ(combo.AddString("SOCKS4"), 1);
  combo.SetItemData(1, 1);
  EXPECT_EQ(combo.GetCount(), 3);
  // Searching from -1 starts at the first item. The exact search ignores case; the prefix search
  // below returns the first match, SOCKS4 at 1.
  EXPECT_EQ(combo.FindStringExact(-1, "socks5"), 2);
  EXPECT_EQ(combo.FindString(-1, "SOCK"), 1);
  // The field keeps its own height; the rest is the list's. Its scroll
  // style is the list's too: the field has no scroll bar of its own.
  CRect r;
  combo.GetWindowRect(&r);
  // The rectangle given to Create is 190 high and includes the dropped list, so the window itself
  // must come out much smaller.
  EXPECT_LT(r.Height(), 40);
  CRect client;
  combo.GetClientRect(&client);
  EXPECT_EQ(client.Width(), r.Width());
  QImage empty = Grab(combo);
  combo.SetCurSel(2);
  EXPECT_EQ(combo.GetWindowTextString(), CString("SOCKS5"));
  EXPECT_NE(Grab(combo), empty);
  // Dropping the list and clicking the first item chooses it.
  host.notices.clear();
  // Queued before the click that opens the list, because the lines after that click already expect
  // the choice made and the list closed.
  QTimer::singleShot(30, [&] {
    CWnd* list = nullptr;
    // The dropped list is a top-level widget of its own, recognised as the visible one that is not
    // the host.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top != WidgetOf(host)) {
        // the dropped list: click its first row
        QPoint p(5, 3);
        QTest::mouseMove(top, p);
        QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, p);
        (void)list;
        return;
      }
  });
  QTest::mouseClick(WidgetOf(combo), Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
  Pump();
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1030, CBN_DROPDOWN));
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1030, CBN_SELCHANGE));
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1030, CBN_CLOSEUP));
  EXPECT_FALSE(combo.GetDroppedState());
  // Arrow keys on a closed list step the selection.
  combo.SetFocus();
  host.notices.clear();
  QTest::keyClick(WidgetOf(host), Qt::Key_Down);
  Pump();
  // The mouse chose row 0, so one Down key gives row 1. The key is sent to the host's widget and
  // reaches the combo box through the focus.
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1030, CBN_SELCHANGE));
}

TEST(Controls, ADroppedListTakesItsColoursFromTheComboBoxOrItsParent) {
  // A combo box subclass colours its own list; a plain one's list asks the
  // combo box's parent.
  class Coloured : public CComboBox {
   public:
    CBrush brush{RGB(0, 0, 160)};
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) override {
      // MFC numbers the control types as offsets from WM_CTLCOLORMSGBOX, so the list box message,
      // two above it, arrives here as type 2.
      if (type == WM_CTLCOLORLISTBOX - WM_CTLCOLORMSGBOX) return brush;
      return CComboBox::OnCtlColor(dc, wnd, type);
    }
  };
  Host host;
  ASSERT_TRUE(host.Make(300, 300));
  CBrush parentBrush(RGB(0, 160, 0));
  host.ctlBrush = parentBrush;
  Coloured own;
  CComboBox plain;
  ASSERT_TRUE(own.Create(CBS_DROPDOWNLIST | WS_VISIBLE, CRect(10, 10, 140, 200), &host, 1));
  ASSERT_TRUE(plain.Create(CBS_DROPDOWNLIST | WS_VISIBLE, CRect(150, 10, 280, 200), &host, 2));
  // The cast gives both pointers one type, without which the braced list would have no element
  // type to deduce.
  for (CComboBox* c : {static_cast<CComboBox*>(&own), &plain}) {
    c->AddString("5日");
    c->AddString("10日");
  }
  // Opens the list and returns the colour of one pixel in it. The timer does the sampling while
  // ShowDropDown is still running, so seen is set by the time it is returned.
  auto listBackground = [&](CComboBox& combo) {
    QColor seen;
    QTimer::singleShot(20, [&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top != WidgetOf(host)) {
          QImage shot = top->grab().toImage();
          // Sampled in the middle column near the bottom edge, away from the short texts at the
          // left.
          seen = shot.pixelColor(shot.width() / 2, shot.height() - 3);
        }
      // Sent whether or not a list was found, since the list has to close for ShowDropDown to come
      // back.
      combo.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    });
    combo.ShowDropDown(TRUE);
    return seen;
  };
  EXPECT_EQ(listBackground(own), QColor(0, 0, 160));
  EXPECT_EQ(listBackground(plain), QColor(0, 160, 0));
}

TEST(Controls, OwnerDrawnCombosPaintTheirFieldThroughDrawItem) {
  class Flat : public CComboBox {
   public:
    std::vector<UINT> states;
    // Records the state and paints nothing, which is enough to show that the field was drawn
    // through this call.
    void DrawItem(LPDRAWITEMSTRUCT item) override { states.push_back(item->itemState); }
  };
  Host host;
  ASSERT_TRUE(host.Make());
  Flat combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VISIBLE, CRect(0, 0, 120, 100),
                           &host, 3));
  combo.AddString("全部");
  combo.SetCurSel(0);
  Grab(combo);
  ASSERT_FALSE(combo.states.empty());
  // ODS_COMBOBOXEDIT distinguishes drawing the closed field from drawing a row of the list.
  EXPECT_TRUE(combo.states.back() & ODS_COMBOBOXEDIT);
}

TEST(Controls, ListBoxesSelectByMouseAndKeysAndScroll) {
  Host host;
  ASSERT_TRUE(host.Make(300, 300));
  CListBox list;
  ASSERT_TRUE(list.Create(LBS_NOTIFY | WS_VISIBLE | WS_VSCROLL | WS_BORDER, CRect(10, 10, 150, 110), &host, 1499));
  for (int i = 0; i < 30; ++i) {
    CString s;
    s.Format("服务器%02d", i);
    list.AddString(s);
  }
  Pump();
  int h = list.GetItemHeight(0);
  ASSERT_GT(h, 0);
  QImage before = Grab(list);
  // One pixel for the border, two full rows, then half a row: the middle of row 2.
  QTest::mouseClick(WidgetOf(list), Qt::LeftButton, Qt::NoModifier, QPoint(20, 1 + h * 2 + h / 2));
  Pump();
  EXPECT_EQ(list.GetCurSel(), 2);
  EXPECT_TRUE(host.Saw(WM_COMMAND, 1499, LBN_SELCHANGE));
  EXPECT_NE(Grab(list), before);
  QTest::keyClick(WidgetOf(host), Qt::Key_Down);
  Pump();
  EXPECT_EQ(list.GetCurSel(), 3);
  QTest::keyClick(WidgetOf(host), Qt::Key_End);
  Pump();
  EXPECT_EQ(list.GetCurSel(), 29);
  EXPECT_GT(list.GetTopIndex(), 0);  // scrolled to show the last row
  // The scroll bar counts in rows, so its position equals the index of the top row.
  EXPECT_EQ(list.GetScrollPos(SB_VERT), list.GetTopIndex());
  CString text;
  list.GetText(29, text);
  EXPECT_EQ(text, CString("服务器29"));
  // A prefix search: the two-digit names make "服务器01" no match, so the first hit is row 10.
  EXPECT_EQ(list.FindString(-1, "服务器1"), 10);

  CListBox multi;
  ASSERT_TRUE(multi.Create(LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VISIBLE, CRect(160, 10, 290, 200), &host, 1500));
  for (const char* s : {"a", "b", "c", "d", "e"}) multi.AddString(s);
  int mh = multi.GetItemHeight(0);
  QTest::mouseClick(WidgetOf(multi), Qt::LeftButton, Qt::NoModifier, QPoint(5, mh / 2));
  // Shift extends the selection from the row clicked before, row 0, to row 3, which makes four.
  // This list has no border, so no extra pixel is added.
  QTest::mouseClick(WidgetOf(multi), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, mh * 3 + mh / 2));
  Pump();
  EXPECT_EQ(multi.GetSelCount(), 4);
  QTest::mouseClick(WidgetOf(multi), Qt::LeftButton, Qt::ControlModifier, QPoint(5, mh + mh / 2));
  Pump();
  // Ctrl toggles only row 1, leaving 0, 2 and 3 selected.
  EXPECT_EQ(multi.GetSelCount(), 3);
  EXPECT_EQ(multi.GetSel(1), 0);
}

// Paragraph spacing must reach text already in the control and also text set afterwards, so the
// format is applied between two SetWindowText calls.
TEST(Controls, TheRichEditShowsItsTextWithTheParagraphSpacingSetBeforeOrAfterIt) {
  Host host;
  ASSERT_TRUE(host.Make());
  EXPECT_TRUE(AfxInitRichEdit());
  EXPECT_EQ(wp::ui::TwipsToPixels(1440), wp::ui::TwipsToPixels(720) * 2);
  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, CRect(0, 0, 300, 200), &host, 1360));
  // The QTextEdit may be a child of the control's widget or that widget itself; both are accepted.
  auto* view = WidgetOf(edit)->findChild<QTextEdit*>();
  if (!view) view = qobject_cast<QTextEdit*>(WidgetOf(edit));
  ASSERT_NE(view, nullptr);
  // Reads the height and its type from the Qt document itself, so the checks do not depend on what
  // the control reports back.
  auto spacing = [&](int block) {
    QTextBlock b = view->document()->findBlockByNumber(block);
    return std::pair{int(b.blockFormat().lineHeight()), b.blockFormat().lineHeightType()};
  };
  edit.SetWindowText("第一行\r\n第二行");
  PARAFORMAT2 format;
  // The mask names the members that count; those outside it are not applied.
  format.dwMask = PFM_LINESPACING | PFM_SPACEAFTER;
  format.dyLineSpacing = 200;
  // Rule 4 makes dyLineSpacing an exact height in twips, so 200 is 10 points whatever the font.
  // That is why FixedHeight is expected below.
  format.bLineSpacingRule = 4;
  format.dySpaceAfter = 0;
  ASSERT_TRUE(edit.SetParaFormat(format));
  const int exact = wp::ui::TwipsToPixels(200);
  EXPECT_EQ(spacing(1), std::pair(exact, int(QTextBlockFormat::FixedHeight))) << "the text already there";
  edit.SetWindowText("甲$乙\r\n丙\r\n丁");
  EXPECT_EQ(edit.GetLineCount(), 3);
  EXPECT_EQ(spacing(2), std::pair(exact, int(QTextBlockFormat::FixedHeight))) << "a text set later";
  CString text;
  edit.GetWindowText(text);
  // The line ends come back as \r\n, although the Qt document holds the lines as separate blocks.
  EXPECT_EQ(std::string(text.GetString()), "甲$乙\r\n丙\r\n丁");
  EXPECT_TRUE(view->isReadOnly());
  PARAFORMAT2 back;
  EXPECT_EQ(edit.GetParaFormat(back), PFM_LINESPACING | PFM_SPACEAFTER);
  EXPECT_EQ(back.dyLineSpacing, 200);
}
