// The skinned combo box: the standard entries and messages, the end-of-edit
// notification (512) after its list closes or it loses the focus, and what
// its field shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "gui_combo_box_ext.h"
#include "skin_test_util.h"
#include "ui_test_util.h"

using skintest::CountNear;
using skintest::Q;
using uitest::Grab;
using uitest::Pump;

namespace {

constexpr UINT kEndEdit = CGuiComboBoxExt::kEndEditCode;

// Gives the position of the first matching WM_COMMAND notice, or -1. Two positions compared tell
// which notice came first.
int IndexOf(const uitest::Host& host, UINT id, UINT code) {
  for (size_t i = 0; i < host.notices.size(); ++i) {
    const uitest::Notice& n = host.notices[i];
    if (n.message == WM_COMMAND && n.id == id && n.code == code) return int(i);
  }
  return -1;
}

int CountOf(const uitest::Host& host, UINT id, UINT code) {
  return int(std::count_if(host.notices.begin(), host.notices.end(), [&](const uitest::Notice& n) {
    return n.message == WM_COMMAND && n.id == id && n.code == code;
  }));
}

TEST(GuiComboBoxExt, AddStringGivesTheIndexAndTheStandardMessagesHold) {
  uitest::Host host;
  ASSERT_TRUE(host.Make());
  // The sorted list goes by text, not by number: "5日" enters at 0, "3日" goes before it at 0, and
  // "10日" before both at 0, as '1' comes before '3'.
  struct Case {
    const char* name;
    DWORD style;
    std::vector<int> indexes;  // of "5日", "3日", "10日" as added
    const char* first;
  } cases[] = {
      {"unsorted", 0, {0, 1, 2}, "5日"},
      {"sorted", CBS_SORT, {0, 0, 0}, "10日"},
  };
  for (const Case& c : cases) {
    CGuiComboBoxExt combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | c.style, CRect(0, 0, 120, 150),
                             &host, 100))
        << c.name;
    std::vector<int> got;
    for (const char* s : {"5日", "3日", "10日"}) got.push_back(combo.AddString(s));
    EXPECT_EQ(got, c.indexes) << c.name;
    EXPECT_EQ(combo.GetCount(), 3) << c.name;
    CString first;
    combo.GetLBText(0, first);
    EXPECT_EQ(first, CString(c.first)) << c.name;
    // Starting after -1 searches from the first entry. In both lists "3日" ends up at index 1,
    // between the other two.
    EXPECT_EQ(combo.SelectString(-1, "3日"), combo.FindStringExact(-1, "3日")) << c.name;
    EXPECT_EQ(combo.GetCurSel(), combo.FindStringExact(-1, "3日")) << c.name;
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0) << c.name;
    combo.DestroyWindow();
  }
}

TEST(GuiComboBoxExt, ClosingTheListOrLosingTheFocusEndsTheEdit) {
  uitest::Host host;
  ASSERT_TRUE(host.Make());
  CWnd other;
  ASSERT_TRUE(other.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(150, 0, 200, 20), &host, 7));
  CGuiComboBoxExt combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 120, 150), &host, 100));
  // Added unsorted, so the entry of day d has the index d - 1; "5日" is at 4.
  for (int d = 1; d <= 30; ++d) combo.AddString((std::to_string(d) + "日").c_str());
  combo.SetFocus();
  combo.SelectString(-1, "5日");
  Pump();
  // Drops the notices of the focus and selection set up above, so that the counts below concern
  // the list alone.
  host.notices.clear();

  // The list opens and the keys queued for it move down one entry and take it.
  combo.PostMessage(WM_KEYDOWN, VK_DOWN, 0);
  combo.PostMessage(WM_KEYDOWN, VK_RETURN, 0);
  // The keys have to be queued before this call: it returns with the list already closed. Down
  // moves from index 4 to 5 and Return takes it.
  combo.ShowDropDown(TRUE);
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ(combo.GetCurSel(), 5);
  EXPECT_EQ(CountOf(host, 100, kEndEdit), 0) << "posted, after the standard notices";
  Pump();
  int closeUp = IndexOf(host, 100, CBN_CLOSEUP);
  // The end-of-edit notice is delivered by the pump, so its position is looked up only now.
  int endEdit = IndexOf(host, 100, kEndEdit);
  ASSERT_GE(closeUp, 0);
  ASSERT_GE(endEdit, 0);
  EXPECT_LT(closeUp, endEdit);
  EXPECT_LT(IndexOf(host, 100, CBN_SELENDOK), closeUp);

  // A dismissed list ends the edit as well.
  host.notices.clear();
  combo.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  combo.ShowDropDown(TRUE);
  Pump();
  EXPECT_TRUE(host.Saw(WM_COMMAND, 100, CBN_SELENDCANCEL));
  EXPECT_EQ(CountOf(host, 100, kEndEdit), 1);
  // Escape leaves the choice made before the list opened.
  EXPECT_EQ(combo.GetCurSel(), 5);

  host.notices.clear();
  // The list is closed here, so the one end-of-edit notice can come only from the lost focus.
  other.SetFocus();
  Pump();
  EXPECT_TRUE(host.Saw(WM_COMMAND, 100, CBN_KILLFOCUS));
  EXPECT_EQ(CountOf(host, 100, kEndEdit), 1);
  // Changing the selection by keys ends nothing.
  host.notices.clear();
  combo.SetFocus();
  // Sent with the list closed: the selection changes at once, and the focus stays where it is.
  combo.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  Pump();
  EXPECT_TRUE(host.Saw(WM_COMMAND, 100, CBN_SELCHANGE));
  EXPECT_EQ(CountOf(host, 100, kEndEdit), 0);
}

TEST(GuiComboBoxExt, TheFieldIsDarkFramedShowsTheChoiceAndLightsWithTheFocus) {
  uitest::Host host;
  ASSERT_TRUE(host.Make());
  CWnd other;
  ASSERT_TRUE(other.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(150, 0, 200, 20), &host, 7));
  CGuiComboBoxExt combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 140, 150), &host, 1232));
  combo.AddString("经典黑");
  combo.AddString("雅致白");
  // The focus is put elsewhere first, as the frame takes another colour while the combo box has
  // it.
  other.SetFocus();
  QImage empty = Grab(combo);
  // Four pixels in is past the one-pixel column tested as the border below, at half the height.
  const QPoint field(4, empty.height() / 2);
  EXPECT_EQ(empty.pixelColor(field), Q(uiskin::kInputBack));
  EXPECT_EQ(empty.pixelColor(0, empty.height() / 2), Q(uiskin::kBorder));
  // The rightmost 24 pixels stay out of the count, so that nothing drawn at that end passes for
  // text of the field.
  EXPECT_EQ(CountNear(empty, QRect(0, 0, empty.width() - 24, empty.height()), uiskin::kText, 40), 0);

  combo.SetCurSel(0);
  QImage chosen = Grab(combo);
  EXPECT_GT(CountNear(chosen, QRect(0, 0, chosen.width() - 24, chosen.height()), uiskin::kText, 40), 0);

  combo.SetFocus();
  EXPECT_EQ(Grab(combo).pixelColor(0, chosen.height() / 2), Q(uiskin::kAccent));
  // The dropped list is dark too.
  QColor listBack;
  // The timer fires while ShowDropDown is still waiting on the open list. It looks for a visible
  // top-level widget other than the host's, takes a pixel near its bottom edge, and then posts
  // Escape so that the call can return.
  QTimer::singleShot(20, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top != uitest::WidgetOf(host)) {
        QImage list = top->grab().toImage();
        listBack = list.pixelColor(list.width() / 2, list.height() - 3);
      }
    combo.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  });
  combo.ShowDropDown(TRUE);
  EXPECT_EQ(listBack, Q(uiskin::kInputBack));
  combo.EnableWindow(FALSE);
  QImage disabled = Grab(combo);
  EXPECT_EQ(disabled.pixelColor(0, disabled.height() / 2), Q(uiskin::kBorderDisabled));
  // The field point is the same as for the empty box, so the two grounds can be compared directly.
  EXPECT_EQ(disabled.pixelColor(field), Q(uiskin::kFaceDisabled));
}

}  // namespace
