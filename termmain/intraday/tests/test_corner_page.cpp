// The intraday corner page over a host without the network (no market
// offers level 2 there): its children and layout, the default pages, the
// index and basic sheets as the stock changes, the state record and the
// blob, what reaches the sheet on show, and the replaceable fund-flow panel.
#include <gtest/gtest.h>

#include "container_wnd.h"
#include "fake_collector.h"
#include "index_buy_sell_wnd.h"
#include "panel_feeds.h"
#include "panel_host_fixture.h"
#include "quote_board_wnd.h"
#include "rline_corner_page.h"
#include "tab_wnd.h"
#include "zjlp_factory.h"

using namespace quotetest;

namespace {

// Drives the corner page through its public calls and checks what its child sheets then show, save
// and subscribe. The fixture puts one stock in a holder, Open builds the page over that holder,
// and Show changes the stock in place and has the page choose its sheet again. The page therefore
// follows the holder and is not told the stock directly. Captions identify pages where possible,
// because the same index or saved code can mean different things on different sheets.
CString CurrentCaption(CTabSheet* sheet) {
  CString caption;
  sheet->GetCurPageName(caption);
  return caption;
}

class CornerPage : public PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    Hold(holder, kBankShare);
  }
  void TearDown() override {
    // The page goes first, while the host and request object it was built over are still set; the
    // base TearDown clears both.
    page.reset();
    PanelHostTest::TearDown();
  }
  // The page starts at 1 by 1 and is then moved to 400 by 600, so the places checked come from its
  // handling of a size change. An ASSERT failing here leaves only Open, not the test that called
  // it.
  void Open() {
    page = std::make_unique<CRlineCornerPage>(&holder);
    ASSERT_TRUE(CreateChildWnd(page.get(), RECT{0, 0, 1, 1}, &top.wnd, 2));
    page->MoveWindow(0, 0, 400, 600);
    page->ShowSheetForStock();
    Pump();
  }
  // The holder must get the new stock before ShowSheetForStock, since that call receives no stock
  // of its own.
  void Show(uint32_t stkId) {
    Hold(holder, stkId);
    page->ShowSheetForStock();
    Pump();
  }
  // GetWindowRect answers in screen coordinates; converting to the page's client area makes the
  // expected numbers independent of where the top window stands.
  RECT RectOf(CWnd* w) {
    RECT r{};
    w->GetWindowRect(&r);
    page->ScreenToClient(&r);
    return r;
  }

  TestHolder holder;
  TopWindow top;
  // Declared after holder and top, so even without TearDown it would be destroyed before the two
  // objects it refers to.
  std::unique_ptr<CRlineCornerPage> page;
};

TEST_F(CornerPage, ItsChildrenAndTheirPlacesAndTheDefaultPages) {
  Open();
  EXPECT_EQ(page->GetDlgCtrlID(), 2);
  EXPECT_EQ(page->GetStyle() & (WS_CHILD | WS_VISIBLE | WS_TABSTOP), DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
  EXPECT_EQ(page->NameHeader()->GetDlgCtrlID(), int(CRlineCornerPage::kNameHeaderId));
  EXPECT_EQ(page->BasicPlate()->GetDlgCtrlID(), int(CRlineCornerPage::kBasicPlateId));
  EXPECT_EQ(page->Level2Sheet()->GetDlgCtrlID(), int(CRlineCornerPage::kLevel2SheetId));
  EXPECT_EQ(page->IndexSheet()->GetDlgCtrlID(), int(CRlineCornerPage::kIndexSheetId));
  const RECT header = RectOf(page->NameHeader()), rest = RectOf(page->BasicPlate());
  EXPECT_EQ(std::vector<LONG>({header.left, header.top, header.right, header.bottom}),
            std::vector<LONG>({0, 0, 400, 25}));
  EXPECT_EQ(std::vector<LONG>({rest.left, rest.top, rest.right, rest.bottom}), std::vector<LONG>({0, 25, 400, 600}));
  // These two are hidden for the share held here but are laid out all the same, over the very
  // rectangle of the basic plate, so switching sheets needs no new layout.
  for (CWnd* other : {static_cast<CWnd*>(page->Level2Sheet()), static_cast<CWnd*>(page->IndexSheet())}) {
    const RECT r = RectOf(other);
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}), std::vector<LONG>({0, 25, 400, 600}));
  }
  // The pages shown first are the fund flows, not the first tabs.
  EXPECT_EQ(CurrentCaption(page->BasicSheet()), CString("金"));
  EXPECT_EQ(CurrentCaption(page->Level2Sheet()), CString("资金"));
  // The sheets' pages.
  EXPECT_EQ(page->BasicSheet()->GetChildCount(), 4);
  EXPECT_EQ(page->IndexSheet()->GetChildCount(), 3);
  EXPECT_EQ(page->Level2Sheet()->GetChildCount(), 3);
  // The first three children of both sheets are lists of kinds 1 to 3, child 0 having kind 1. The
  // basic sheet's fourth child is the fund-flow panel, which the index sheet lacks.
  for (int i = 0; i < 3; ++i) {
    auto* basic = dynamic_cast<CIndexBuySellWnd*>(page->BasicSheet()->GetChild(i));
    auto* index = dynamic_cast<CIndexBuySellWnd*>(page->IndexSheet()->GetChild(i));
    ASSERT_TRUE(basic && index) << i;
    EXPECT_EQ(basic->GetListKind(), i + 1);
    EXPECT_EQ(index->GetListKind(), i + 1);
  }
  // 逐笔: the quote board keeps 120 pixels over the trade list.
  auto* itemized = dynamic_cast<CBaseWndPlate*>(page->Level2Sheet()->GetChild(1));
  ASSERT_NE(itemized, nullptr);
  EXPECT_NE(dynamic_cast<CQuoteBoardWnd*>(itemized->GetChild(0)), nullptr);
  // The stock has no level 2, so the page leaves this sheet hidden; the test picks the page and
  // shows the sheet by hand before measuring.
  page->Level2Sheet()->SelectPage(1);
  page->Level2Sheet()->ShowWindow(SW_SHOW);
  Pump();
  RECT board{};
  itemized->GetChild(0)->GetClientRect(&board);
  EXPECT_EQ(board.bottom - board.top, 120);
}

TEST_F(CornerPage, AnIndexShowsItsSheetAndEachSheetKeepsItsPage) {
  Open();
  EXPECT_TRUE(page->BasicPlate()->IsWindowVisible());
  EXPECT_FALSE(page->IndexSheet()->IsWindowVisible());
  EXPECT_FALSE(page->Level2Sheet()->IsWindowVisible());
  EXPECT_FALSE(page->IsLevel2Stock()) << "no market offers level 2 without the network";
  Show(kShanghaiIndex);
  EXPECT_TRUE(page->IsIndexStock());
  EXPECT_TRUE(page->IndexSheet()->IsWindowVisible());
  EXPECT_FALSE(page->BasicPlate()->IsWindowVisible());
  EXPECT_FALSE(page->Level2Sheet()->IsWindowVisible());
  EXPECT_EQ(page->IndexSheet()->GetStrip().FindTab("金"), -1) << "笔/价/分 only";
  // SelectPage acts on the sheet on show, here the index one, so the basic sheet's own choice must
  // survive this call.
  EXPECT_TRUE(page->SelectPage(1));
  EXPECT_EQ(CurrentCaption(page->IndexSheet()), CString("价"));
  Show(kOtherShare);
  EXPECT_TRUE(page->BasicPlate()->IsWindowVisible());
  EXPECT_FALSE(page->IndexSheet()->IsWindowVisible());
  EXPECT_EQ(page->GetCurPage(), 3) << "金, as the basic sheet left it";
  Show(kShanghaiIndex);
  EXPECT_EQ(page->GetCurPage(), 1) << "价, as the index sheet left it";
}

TEST_F(CornerPage, TheStateRecordKeepsThePageByItsCode) {
  Open();
  page->SelectPage(1);  // 价
  uint8_t record[8] = {};
  // One byte short of the record's five: the call reports -1 and gives no partial length.
  EXPECT_EQ(page->SaveState(record, 4), -1);
  ASSERT_EQ(page->SaveState(record, sizeof record), 5);
  // The fourth byte is a page code, not a tab index: 价 is tab 1 yet saves as 3, because 2 stands
  // for 逐笔, which this sheet does not have.
  EXPECT_EQ(std::vector<uint8_t>(record, record + 5), (std::vector<uint8_t>{0xFF, 2, 0, 3, 0}));

  struct Case {
    std::vector<uint8_t> bytes;
    BOOL apply, result;
    const char* shown;  // afterwards, from 价
  } const cases[] = {
      {{0xFF, 2, 0, 4, 0}, TRUE, TRUE, "分"},
      {{0xFF, 2, 0, 5, 0}, FALSE, TRUE, "价"},  // checked only
      {{0xFF, 2, 0, 1, 0}, TRUE, TRUE, "笔"},
      {{0xFF, 2, 0, 2, 0}, TRUE, TRUE, "价"},  // 逐笔: not a page of this sheet
      {{0xFF, 2, 0, 9, 0}, TRUE, TRUE, "价"},
      {{0x01, 2, 0, 4, 0}, TRUE, TRUE, "价"},  // another first record: code 0
      {{0xFF, 2}, TRUE, FALSE, "价"},          // too short
      {{0xFF, 3, 0, 4, 0, 0}, TRUE, FALSE, "价"},
      {{0xFF, 2, 0, 4}, TRUE, FALSE, "价"},
  };
  // Going back to 价 before each case keeps one restore from hiding the next. The result tells
  // whether the record is well formed, not whether a page changed: code 9 returns TRUE and leaves
  // 价 in place.
  for (const Case& c : cases) {
    page->SelectPage(1);
    EXPECT_EQ(page->LoadState(c.bytes.data(), int(c.bytes.size()), c.apply), c.result) << int(c.bytes.size());
    // The failure message prints the code byte, or the first byte for the two-byte record, which
    // has no index 3.
    EXPECT_EQ(CurrentCaption(page->BasicSheet()), CString(c.shown)) << int(c.bytes[3 < c.bytes.size() ? 3 : 0]);
  }
  EXPECT_EQ(page->LoadState(nullptr, 5, TRUE), FALSE);

  // An index has no 金: code 5 restores nothing.
  Show(kShanghaiIndex);
  // Page 2 of the index sheet is 分, deliberately not the first tab, so a fallback to tab 0 would
  // be noticed.
  page->SelectPage(2);
  const uint8_t jin[] = {0xFF, 2, 0, 5, 0};
  EXPECT_TRUE(page->LoadState(jin, 5, TRUE));
  EXPECT_EQ(CurrentCaption(page->IndexSheet()), CString("分"));
  ASSERT_EQ(page->SaveState(record, sizeof record), 5);
  // 分 saves as code 4 from the index sheet as well, the same code that selected it on the basic
  // sheet above.
  EXPECT_EQ(record[3], 4);
}

TEST_F(CornerPage, TheBlobHoldsTheCurrentPageIndex) {
  Open();
  page->SelectPage(2);
  int size = 0;
  uint8_t* blob = page->SaveBlob(&size);
  ASSERT_EQ(size, 4);
  // The index 2 as a four-byte integer, low byte first. Unlike the state record this holds the
  // tab's position, not a page code.
  EXPECT_EQ(std::vector<uint8_t>(blob, blob + 4), (std::vector<uint8_t>{2, 0, 0, 0}));
  // Moves away from the saved page, so that the refused load and the accepted one give different
  // results: 0, then 2.
  page->SelectPage(0);
  page->LoadBlob(blob, 3);  // another size: ignored
  EXPECT_EQ(page->GetCurPage(), 0);
  page->LoadBlob(blob, 4);
  EXPECT_EQ(page->GetCurPage(), 2);
  // SaveBlob hands the array to its caller, who frees it with delete[].
  delete[] blob;
  // Deleting through the blob interface deletes the page.
  IRlineBlob* asBlob = page.release();
  // release() has already emptied the unique_ptr, so the reset in TearDown does not delete the
  // page a second time.
  delete asBlob;
}

TEST_F(CornerPage, OnlyTheSheetOnShowTakesSubscriptions) {
  Open();
  FakeCollector collector;
  page->SubscribeData(&collector, 0);
  EXPECT_TRUE(collector.stocks.empty()) << "金, the fund-flow panel, asks for nothing here";
  page->SelectPage(0);  // 笔
  page->SubscribeData(&collector, 0);
  // The list page asks for three subscriptions, each for the held share.
  ASSERT_EQ(collector.stocks.size(), 3u);
  for (const FakeCollector::Stock& s : collector.stocks) EXPECT_EQ(s.stkId, kBankShare);
  // The index sheet answers for an index; its own page, not the basic one.
  collector.Clear();
  Show(kShanghaiIndex);
  page->SelectPage(2);
  page->SubscribeData(&collector, 0);
  // The basic sheet still stands on 笔, so the stock id checked next shows that the request came
  // for the index and not for the earlier share.
  ASSERT_EQ(collector.stocks.size(), 3u);
  EXPECT_EQ(collector.stocks[0].stkId, kShanghaiIndex);
}

// Overwritten at each call of the factory and not an owner; with two panels made in Open, it ends
// up pointing at the second.
CBaseWnd* MadeFundFlow = nullptr;
// Returns a CNameCodeWnd because a dynamic_cast can tell it from the usual fund-flow panel.
CBaseWnd* MakeMarkedFundFlow(IStockHolder* owner) {
  MadeFundFlow = new CNameCodeWnd(owner);
  return MadeFundFlow;
}

TEST_F(CornerPage, TheFundFlowPanelComesFromItsFactory) {
  // Must be set before Open, where the panels are created. It is cleared straight afterwards, so a
  // later failing check cannot leave it in force for other tests; the panels already made stay.
  SetZjlpFactory(MakeMarkedFundFlow);
  Open();
  SetZjlpFactory(nullptr);
  EXPECT_EQ(page->BasicSheet()->GetChild(3), MadeFundFlow) << "the last one made is the basic sheet's";
  EXPECT_NE(dynamic_cast<CNameCodeWnd*>(page->Level2Sheet()->GetChild(2)), nullptr);
  // Back to the stand-in.
  std::unique_ptr<CBaseWnd> standIn(MakeZjlpWnd(&holder));
  // With the factory null again, MakeZjlpWnd builds its own default class, which proves that the
  // replacement did not stick.
  EXPECT_STREQ(standIn->GetClassName(), "CZJLPWnd");
}

}  // namespace
