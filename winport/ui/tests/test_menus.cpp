// Menus: items and their states, layouts from the resource tables, and
// pop-up menus that return the command or post it to their owner.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMenu>

#include "menu.h"
#include "ui_test_util.h"

using uitest::Pump;

namespace {

// Presses keys in the pop-up menu once it is open.
void PressInNextMenu(std::vector<Qt::Key> keys, std::vector<QString>* seen = nullptr) {
  // Only arms the helper and returns, so it has to be called before the menu is opened. The
  // capture by copy keeps the keys alive until then, but seen is copied as a bare pointer, so its
  // vector must outlive the menu.
  uitest::WhenNextMenuOpens([=](QMenu* menu) {
    // The labels are taken before any key is pressed, because a key such as Return or Escape
    // closes the menu. A separator is noted as "-" and a disabled item in parentheses.
    if (seen)
      for (QAction* a : menu->actions())
        seen->push_back(a->isSeparator() ? QString("-") : (a->isEnabled() ? a->text() : "(" + a->text() + ")"));
    for (Qt::Key k : keys) QTest::keyClick(menu, k);
  });
}

}  // namespace

TEST(Menus, ItemsKeepTheirIdsStatesAndSubMenus) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 34746, "脱机重连");
  menu.AppendMenu(MF_SEPARATOR);
  CMenu sub;
  sub.CreatePopupMenu();
  sub.AppendMenu(MF_STRING, 34308, "股票列表字体");
  // The sub-menu is passed as its handle in the id parameter. Detach takes the handle away from
  // sub, so that sub's destructor does not destroy a menu that now belongs to its parent.
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "字体");
  EXPECT_EQ(menu.GetMenuItemCount(), 3);
  EXPECT_EQ(menu.GetMenuItemID(0), 34746u);
  // A separator answers id 0, while an item that opens a sub-menu answers -1, so the two can be
  // told apart.
  EXPECT_EQ(menu.GetMenuItemID(1), 0u);
  EXPECT_EQ(menu.GetMenuItemID(2), UINT(-1));
  ASSERT_NE(menu.GetSubMenu(2), nullptr);
  // States by command reach into sub-menus; the previous state comes back.
  EXPECT_EQ(menu.EnableMenuItem(34308, MF_GRAYED), UINT(MF_ENABLED));
  EXPECT_EQ(menu.EnableMenuItem(34308, MF_ENABLED), UINT(MF_GRAYED));
  EXPECT_EQ(menu.CheckMenuItem(34746, MF_CHECKED), UINT(MF_UNCHECKED));
  EXPECT_TRUE(menu.GetMenuState(34746, MF_BYCOMMAND) & MF_CHECKED);
  // An unknown command gives -1 and not 0, since 0 is MF_ENABLED and would read as a valid
  // previous state.
  EXPECT_EQ(menu.EnableMenuItem(9999, MF_GRAYED), UINT(-1));
  CString text;
  menu.GetMenuString(34308, text, MF_BYCOMMAND);
  EXPECT_EQ(text, CString("股票列表字体"));
  // Position 2 is the item with the sub-menu; once it is gone, the next item appended takes
  // position 2 again.
  EXPECT_TRUE(menu.DeleteMenu(2, MF_BYPOSITION));
  EXPECT_EQ(menu.GetMenuItemCount(), 2);
  // An item that starts a new column says so.
  menu.AppendMenu(MF_STRING | MF_MENUBARBREAK, 34521, "自选股");
  EXPECT_EQ(menu.GetMenuState(2, MF_BYPOSITION), UINT(MF_MENUBARBREAK));
}

TEST(Menus, LayoutsOfTheResourceTablesLoadByTheirIds) {
  wp::ui::RegisterMenu(nullptr, 156,
                       {{"右键", 0, MF_POPUP, {{"加入自选股", 32801}, {"", 0}, {"删除", 32802, MF_GRAYED}}}});
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(156));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetMenuItemCount(), 3);
  EXPECT_EQ(popup->GetMenuItemID(0), 32801u);
  EXPECT_EQ(popup->GetMenuItemID(1), 0u);
  EXPECT_TRUE(popup->GetMenuState(32802, MF_BYCOMMAND) & MF_GRAYED);
  CMenu missing;
  EXPECT_FALSE(missing.LoadMenu(157));
}

TEST(Menus, APopupReturnsTheChosenCommandAfterTheOwnerPreparedIt) {
  uitest::Host owner;
  ASSERT_TRUE(owner.Make());
  int prepared = 0;
  // The message carries the handle of the opening menu in wParam, so the owner can change items by
  // command before they are shown.
  owner.MapMessage(WM_INITMENUPOPUP, [&](WPARAM wParam, LPARAM) -> LRESULT {
    ++prepared;
    // The owner greys the first command before the menu shows.
    EnableMenuItem(reinterpret_cast<HMENU>(wParam), 100, MF_GRAYED);
    return 0;
  });
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 100, "第一");
  menu.AppendMenu(MF_STRING, 200, "第二");
  menu.AppendMenu(MF_STRING, 300, "第三");
  std::vector<QString> shown;
  // One Down is enough to reach 200: the greyed first item is passed over and the second is
  // selected.
  PressInNextMenu({Qt::Key_Down, Qt::Key_Return}, &shown);
  BOOL chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 50, 50, &owner);
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(shown, (std::vector<QString>{"(第一)", "第二", "第三"}));
  EXPECT_EQ(chosen, 200);
  // Escape chooses nothing.
  PressInNextMenu({Qt::Key_Escape});
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 50, 50, &owner), 0);
}

TEST(Menus, WithoutReturnCmdTheCommandIsPostedToTheOwner) {
  uitest::Host owner;
  ASSERT_TRUE(owner.Make());
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 34585, "连接服务器");
  PressInNextMenu({Qt::Key_Down, Qt::Key_Return});
  // Without TPM_RETURNCMD the result only tells success, not the command.
  EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &owner));
  EXPECT_FALSE(owner.Saw(WM_COMMAND, 34585, 0));  // posted, not sent
  Pump();
  EXPECT_TRUE(owner.Saw(WM_COMMAND, 34585, 0));
}
