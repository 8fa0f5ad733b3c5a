// The quick-list menu view over a small menu of its own: the numbered
// pages, every item type executed against a recording frame, the keys,
// the page history kept in the document and the way back through it.
#include <gtest/gtest.h>

#include "domain.h"
#include "list_fixture.h"
#include "profile.h"
#include "ql_menu.h"
#include "ql_style_menu_view.h"
#include "stock_container.h"
#include "text_codec.h"
#include "view_messages.h"

using namespace listtest;

namespace {

// Page ids of the menu below. No item has kEmptyPage as its parent, so opening that page finds
// nothing.
constexpr int kQuotes = 1, kEmptyPage = 9;

// Each test runs on a fixed menu, market and set of plates in the program's shared containers. The
// recording frame and shell from the base fixture collect what the view sends out.
class QLMenuView : public ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    FeedMarket(SmallMarket(10, 6));
    CQLMenuItemContainer& m = AfxGetQLMenuItemContainer();
    m.RemoveAll();
    // The arguments are the parent page (-1 for the top), the item type, the page it opens, its
    // number, its text and a value whose meaning depends on the type: a command id, a plate family
    // or a stock list. Type 16 opens a menu page, 48 and 128 send commands, 32 and 35 list stocks,
    // 96 to 100 list plates, and 113 fills the multi-stock layout.
    m.Add(-1, 16, kQuotes, 1, "分类报价", 0);
    m.Add(-1, 48, 0, 2, "命令", 34525);
    m.Add(-1, 48, 0, 3, "空命令", 0);
    m.Add(-1, 128, 0, 4, "框架命令", 0);
    m.Add(-1, 98, 5000, 5, "行业", QLMenuItem::kFamilyTrade);
    m.Add(-1, 96, 6000, 6, "地域", QLMenuItem::kFamilyAddr);
    m.Add(-1, 99, 7000, 7, "概念", QLMenuItem::kFamilyNotion);
    m.Add(-1, 100, 8000, 8, "多股", QLMenuItem::kFamilyTrade);
    m.Add(-1, 16, kEmptyPage, 9, "空页", 0);
    m.Add(-1, 128, 0, 10, "十", 34526);
    m.Add(kQuotes, 32, 2000, 1, "上证A股", 9);
    m.Add(kQuotes, 35, 3000, 2, "深证A股", 11);
    m.Add(kQuotes, 32, 4000, 3, "深证权证", 30);
    m.Add(kQuotes, 113, 0, 4, "多股上证A股", 9);

    CDomainContainer& trade = AfxGetTradeDomainContainer();
    trade.RemoveAll();
    CDomain bank(wp::ToCodePage("银行").c_str(), CDomain::typeTrade);
    bank.AddStock("SHHQ600001");
    bank.AddStock("SHHQ600002");
    trade.AddDomain(bank);
    trade.AddDomain(CDomain(wp::ToCodePage("地产").c_str(), CDomain::typeTrade));
    AfxGetAddrDomainContainer().RemoveAll();
    AfxGetAddrDomainContainer().AddDomain(CDomain(wp::ToCodePage("上海").c_str(), CDomain::typeAddr));
    // A plate of the trade type among the regions, which the region page must filter out.
    AfxGetAddrDomainContainer().AddDomain(CDomain(wp::ToCodePage("别的").c_str(), CDomain::typeTrade));
    // With no plates in it, this family gives the item for an empty family something to fail on.
    AfxGetNotionDomainContainer().RemoveAll();
    AfxGetProfile().SetRealTimeChartCount(4);

    // Opened last, because the view builds its top page from the containers filled above.
    view = dynamic_cast<CQLStyleMenuView*>(OpenView(RUNTIME_CLASS(CQLStyleMenuView)));
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    // The containers outlive the test, so the default menu is put back and the plates are removed
    // for whatever runs next.
    AfxGetQLMenuItemContainer().SetDefault();
    AfxGetTradeDomainContainer().RemoveAll();
    AfxGetAddrDomainContainer().RemoveAll();
    ListWindowTest::TearDown();
  }
  // Hands the key straight to PreTranslateMessage, without the message queue or the keyboard
  // focus, so the effect is complete on return.
  void Key(UINT vk) {
    MSG msg{};
    msg.hwnd = view->m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    view->PreTranslateMessage(&msg);
  }
  // Moves to the item with the text and presses Enter.
  void Choose(const char* text) {
    // The text must match in full, including the padded number. Cells fill column by column: with
    // 10 rows, item 12 is row 2 of column 1.
    CQLMenuCtrl& m = view->GetMenu();
    for (int i = 0; i < m.GetItemCount(); ++i)
      if (m.GetMenuItemText(i) == CString(text)) {
        const int rows = m.GetRows();
        ASSERT_TRUE(m.SetCurCell(i % rows, i / rows)) << text;
        Key(VK_RETURN);
        return;
      }
    FAIL() << "no item " << text;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int i = 0; i < view->GetMenu().GetItemCount(); ++i) out.push_back(view->GetMenu().GetMenuItemText(i).GetString());
    return out;
  }
  CQLStyleMenuView* view = nullptr;
};

TEST_F(QLMenuView, TheTopPageNumbersItsItemsInOneColumnAndEscOnItDoesNothing) {
  EXPECT_EQ(view->GetShownPage(), -1);
  EXPECT_STREQ(view->GetMenu().GetCaptionText().GetString(), "证券投资分析系统");
  const std::vector<std::string> top = Texts();
  ASSERT_EQ(top.size(), 10u);
  // Numbers are padded to two places, so the texts line up with the tenth item.
  EXPECT_EQ(top[0], " 1. 分类报价");
  EXPECT_EQ(top[8], " 9. 空页");
  EXPECT_EQ(top[9], "10. 十");
  Key(VK_ESCAPE);
  EXPECT_EQ(view->GetShownPage(), -1);
  EXPECT_EQ(Texts(), top);
  char title[32] = {};
  view->SendMessage(WM_VIEW_GETTITLE, sizeof title, LPARAM(title));
  EXPECT_STREQ(title, "快捷菜单") << "the frame's tab";
  char caption[CQLStyleMenuView::kCaptionSize];
  // The result says whether the page has an item to name it: 1 with its text, 0 for an unknown
  // page.
  EXPECT_EQ(CQLStyleMenuView::GetMenuCaption(kQuotes, caption), 1);
  EXPECT_STREQ(caption, "分类报价");
  EXPECT_EQ(CQLStyleMenuView::GetMenuCaption(kEmptyPage + 100, caption), 0);
}

TEST_F(QLMenuView, AListOfStocksOpensAStockThroughTheFrameAndEscGoesBackPageByPage) {
  Choose(" 1. 分类报价");
  EXPECT_EQ(view->GetShownPage(), kQuotes);
  EXPECT_STREQ(view->GetMenu().GetCaptionText().GetString(), "分类报价");
  Choose(" 1. 上证A股");
  EXPECT_EQ(view->GetShownPage(), 2000);
  EXPECT_EQ(view->GetShownType(), 32);
  ASSERT_EQ(view->GetMenu().GetItemCount(), 10) << "the Shanghai A shares";
  EXPECT_EQ(Texts()[0], "沪股0");
  // The list's own type sets the type of its stocks, and that decides the view they open in: list
  // 32 gives items 33 and the intraday view, list 35 gives items 36 and the K-line view.
  EXPECT_EQ(view->GetMenu().GetMenuItemType(0), 33);
  Choose("沪股1");
  ASSERT_EQ(frame->shown.size(), 1u);
  EXPECT_EQ(frame->shown[0].message, WM_SHOW_STOCK);
  EXPECT_EQ(frame->shown[0].code, "SHHQ600001");
  EXPECT_EQ(frame->shown[0].group, 0) << "the intraday view";
  EXPECT_EQ(view->GetShownPage(), 2000) << "the list stays";

  Key(VK_ESCAPE);
  EXPECT_EQ(view->GetShownPage(), kQuotes);
  Choose(" 2. 深证A股");
  EXPECT_EQ(view->GetMenu().GetMenuItemType(0), 36);
  Choose("深股0");
  ASSERT_EQ(frame->shown.size(), 2u);
  EXPECT_EQ(frame->shown[1].code, "SZHQ000001");
  EXPECT_EQ(frame->shown[1].group, 1) << "the K-line view";
  // The first Esc leaves the Shenzhen list for the quotes page, the second leaves that for the
  // top, and the history is then empty.
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_EQ(view->GetShownPage(), -1);
  EXPECT_TRUE(shell.pages.empty());

  // An empty list and an empty page leave the page shown.
  Choose(" 1. 分类报价");
  // The small market holds no warrants, so this list comes out empty.
  Choose(" 3. 深证权证");
  EXPECT_EQ(view->GetShownPage(), kQuotes);
  Key(VK_ESCAPE);
  Choose(" 9. 空页");
  EXPECT_EQ(view->GetShownPage(), -1);
}

TEST_F(QLMenuView, CommandsGoToTheFrameAndACommandOfZeroOnlyForTheFramesOwnType) {
  Choose(" 2. 命令");
  Choose(" 3. 空命令");
  Choose(" 4. 框架命令");
  Choose("10. 十");
  // Four items chosen, three commands received: type 48 with command 0 sends nothing, while type
  // 128 passes its 0 on.
  EXPECT_EQ(frame->allCommands, (std::vector<UINT>{34525, 0, 34526}));
  EXPECT_EQ(view->GetShownPage(), -1);
}

TEST_F(QLMenuView, PlateFamiliesListTheirPlatesNumberedOnlyForRegionsAndIndices) {
  Choose(" 6. 地域");
  EXPECT_EQ(view->GetShownPage(), 6000);
  EXPECT_EQ(Texts(), (std::vector<std::string>{" 1. 上海"})) << "only the plates of the family's type";
  EXPECT_EQ(view->GetMenu().GetMenuItemType(0), 97);
  // The family's page id plus the plate's number: 6000 + 1.
  EXPECT_EQ(view->GetMenu().GetMenuItemData(0), 6001);
  Choose(" 1. 上海");
  ASSERT_EQ(frame->shown.size(), 1u);
  // A region is handed to the frame by name as a quick-list key; a trade plate, further down,
  // opens its stocks in this view instead.
  EXPECT_EQ(frame->shown[0].message, WM_QUICKLIST_KEY);
  EXPECT_EQ(frame->shown[0].code, "上海");
  EXPECT_EQ(frame->shown[0].group, LPARAM('!'));
  Key(VK_ESCAPE);

  Choose(" 7. 概念");
  EXPECT_EQ(view->GetShownPage(), -1) << "a family without plates";

  Choose(" 5. 行业");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"银行", "地产"}));
  EXPECT_EQ(view->GetMenu().GetMenuItemType(1), 34);
  Choose("银行");
  // These are the two codes added to the plate in SetUp, shown by their names in the market.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"沪股1", "沪股2"}));
  // Back: the plate entry goes, the family entry runs again with family
  // 0, which finds no plate, so the page stays; the next Esc reaches the
  // menu page.
  Key(VK_ESCAPE);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"沪股1", "沪股2"}));
  Key(VK_ESCAPE);
  EXPECT_EQ(view->GetShownPage(), -1);
}

TEST_F(QLMenuView, AListForTheMultiStockLayoutShowsItWithTheProfilesChartCount) {
  Choose(" 1. 分类报价");
  Choose(" 4. 多股上证A股");
  ASSERT_EQ(shell.multiStock.size(), 1u);
  // The 4 is the chart count that SetUp stored in the profile.
  EXPECT_EQ(shell.multiStock[0].first, 4);
  EXPECT_TRUE(shell.multiStock[0].second);
  EXPECT_EQ(List().GetSize(), 10);
  CStockInfo current;
  ASSERT_TRUE(AfxGetProfile().GetCurrentStock(&current));
  // The ten Shanghai A shares become the current list, and its first stock becomes the current
  // one.
  EXPECT_STREQ(current.GetStockMarketCode(), "SHHQ600000");

  // A single Esc gets from the quotes page to the top, so showing the layout added no page to the
  // history.
  Key(VK_ESCAPE);
  Choose(" 8. 多股");
  EXPECT_EQ(view->GetMenu().GetMenuItemType(0), 113);
}

TEST_F(QLMenuView, TheHistoryOutlivesTheViewWhichStartsOneStepBack) {
  Choose(" 1. 分类报价");
  Choose(" 1. 上证A股");
  // One entry for the quotes page and one for the stock list.
  ASSERT_EQ(shell.pages.size(), 2u);
  // The view goes with its frame, so the pointer is stale until it is assigned again below. The
  // history is kept by the shell and remains.
  view->GetParentFrame()->DestroyWindow();
  Pump();
  view = dynamic_cast<CQLStyleMenuView*>(OpenView(RUNTIME_CLASS(CQLStyleMenuView)));
  ASSERT_NE(view, nullptr);
  // Opening takes the last entry, the stock list, off the history and shows the page before it,
  // which leaves one of the two.
  EXPECT_EQ(view->GetShownPage(), kQuotes);
  EXPECT_STREQ(view->GetMenu().GetCaptionText().GetString(), "分类报价");
  EXPECT_EQ(shell.pages.size(), 1u);
}

}  // namespace
