#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "ql_menu.h"
#include "stock_container.h"

namespace {

bool IsListType(DWORD t) {
  return t == 1 || (t >= 3 && t <= 15) || (t >= 26 && t <= 38);
}

// The list types the multi-stock items may ask for.
bool IsMultiListType(DWORD t) { return (t >= 3 && t <= 5) || (t >= 9 && t <= 15) || (t >= 27 && t <= 37); }

bool IsFamily(DWORD r) {
  return r == QLMenuItem::kFamilyAddr || r == QLMenuItem::kFamilyIndex || r == QLMenuItem::kFamilyNotion ||
         r == QLMenuItem::kFamilyTrade;
}

}  // namespace

// Every item of the built-in menu can be executed as the menu view does:
// pages it opens exist, lists and families are ones the library fills,
// items are numbered 1, 2, ... on their page, and the pages items build
// clash neither with each other nor with a menu page.
TEST(QuickListMenu, TheBuiltInMenuHoldsTogether) {
  const CQLMenuItemContainer& menu = AfxGetQLMenuItemContainer();
  ASSERT_GT(menu.GetQLMenuCount(-1), 0);
  std::map<int, int> numbered;
  std::set<int> menuPages = {-1}, builtPages, ids;
  for (int i = 0; i < menu.GetSize(); ++i)
    if (menu.ElementAt(i).m_nType == QLMenuItem::typePage) menuPages.insert(menu.ElementAt(i).m_nData);
  for (int i = 0; i < menu.GetSize(); ++i) {
    const QLMenuItem& item = menu.ElementAt(i);
    SCOPED_TRACE(item.m_szName);
    EXPECT_TRUE(ids.insert(item.m_nID).second);
    EXPECT_TRUE(menuPages.count(item.m_nPage)) << "an item on a page nothing opens";
    EXPECT_EQ(item.m_nNumber, ++numbered[item.m_nPage]);
    EXPECT_GT(std::strlen(item.m_szName), 0u);
    switch (item.m_nType) {
      case QLMenuItem::typePage:
        EXPECT_GT(menu.GetQLMenuCount(item.m_nData), 0);
        break;
      case QLMenuItem::typeListIntraday:
      case QLMenuItem::typeListKLine:
        EXPECT_TRUE(IsListType(item.m_dwResource));
        break;
      case QLMenuItem::typePlateMulti:
        EXPECT_TRUE(IsMultiListType(item.m_dwResource));
        break;
      case QLMenuItem::typeFamilyIntraday:
      case QLMenuItem::typeFamilyKLine:
      case QLMenuItem::typeFamilyMulti:
      case QLMenuItem::typePlateFamily:
        EXPECT_TRUE(IsFamily(item.m_dwResource));
        break;
      case QLMenuItem::typeCommand:
      case QLMenuItem::typeFrameCommand:
        EXPECT_GE(item.m_dwResource, 32768u);
        break;
      default:
        ADD_FAILURE() << "type " << item.m_nType << " is made by the view, not kept in the menu";
    }
    if (item.m_nType != QLMenuItem::typePage) {
      EXPECT_FALSE(menuPages.count(item.m_nData));
      EXPECT_TRUE(builtPages.insert(item.m_nData).second);
    }
  }
  for (int page : menuPages) {
    if (page == -1) continue;
    char caption[100];
    EXPECT_EQ(menu.GetQLMenuCaption(page, caption), 1);
    EXPECT_GT(std::strlen(caption), 0u);
  }
  // The multi-stock layout command opens page 7.
  EXPECT_GT(menu.GetQLMenuCount(7), 0);
}

TEST(QuickListMenu, CaptionsFitTheBufferInWholeCharacters) {
  CQLMenuItemContainer menu;
  menu.RemoveAll();
  menu.Add(-1, QLMenuItem::typePage, 3, 1, "板块分析", 0);
  std::string longName(300, 'x');
  menu.Add(-1, QLMenuItem::typePage, 4, 2, longName.c_str(), 0);
  char buf[100];
  EXPECT_EQ(menu.GetQLMenuCaption(3, buf), 1);
  EXPECT_STREQ(buf, "板块分析");
  EXPECT_EQ(menu.GetQLMenuCaption(3, buf, 7), 1);  // two characters of three bytes
  EXPECT_STREQ(buf, "板块");
  EXPECT_EQ(menu.GetQLMenuCaption(4, buf), 1);
  EXPECT_EQ(std::strlen(buf), 99u);
  EXPECT_EQ(std::strlen(menu.ElementAt(1).m_szName), 243u);
  EXPECT_EQ(menu.GetQLMenuCaption(5, buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(menu.GetQLMenuCount(-1), 2);
  EXPECT_EQ(menu.GetQLMenuCount(3), 0);
}
