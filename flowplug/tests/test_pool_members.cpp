// The fund-speed pool list, the 化龙池 lists and the signal lists of
// 操盘精灵监控, each in a test owner window.
#include <QMenu>

#include "fake_command_item.h"
#include "fv_self_stock_list.h"
#include "list_fixture.h"
#include "pool_list_state.h"
#include "profile.h"
#include "signal_list.h"
#include "ui_test_util.h"
#include "zjls_pool_list.h"

namespace flowtest {
namespace {

// Drives CZJLSPoolList, CFVSelfStockList and CJLSignalList inside the fixture's owner window and
// checks what they show, remember and send. A test creates a list, feeds it rows, records or a
// map, acts through a method or a window message, then reads back rows, grid cells or a grabbed
// image. Data rows count from 0 while grid row 0 is the header, so a found index needs 1 added
// before it goes to the grid. The colour scheme and the fixture's owner_, groups_ and host_ keep
// state outside the lists, so tests set, clear or restore what they touch there.
class PoolMembers : public ListTest {
 protected:
  static std::vector<int> Numbers(const CPoolListBase&, const std::vector<IStockObject*>& stocks) {
    std::vector<int> out;
    for (IStockObject* s : stocks) out.push_back(s ? int(s->GetStkID()) : 0);
    return out;
  }
  // Reduces the rows to their stock ids, so a whole order can be compared in one expectation.
  // Stock(n) has the id n, which makes {3, 1} read as Stock(3) before Stock(1). The stock pointer
  // of a row must not be null here.
  template <class Row>
  static std::vector<int> Order(const std::vector<Row>& rows) {
    std::vector<int> out;
    for (const Row& r : rows) out.push_back(int(r.stock->GetStkID()));
    return out;
  }
};

// ---- 资金流速计 ----

PoolRow Pooled(IStockObject* stock, float price, float change) {
  PoolRow r;
  r.stock = stock;
  // snprintf cuts the code to the size of the field and ends it with a NUL, whatever the length of
  // the stock code.
  std::snprintf(r.code, sizeof r.code, "%s", stock->GetStockCode());
  r.price = price;
  r.changePercent = change;
  return r;
}

// The expected texts fit the level divided by 10 with the remainder dropped: 35 gives 3 and -109
// gives -10. The sign picks the side, positive for 卖 and negative for 买. Quotients of 0, 1 and -1
// read "--", which is why 15 and -19 show no level, and 120 gives the bare number 12 because it
// lies above 十. Both formatters must agree on each case.
TEST_F(PoolMembers, BookLevelsNameTheSideAndTheNumeral) {
  struct Case {
    int level;
    const char* text;
  };
  for (const Case c : {Case{35, "卖三"}, {-20, "买二"}, {15, "--"}, {-19, "--"}, {100, "卖十"}, {120, "12"},
                       {-109, "买十"}, {0, "--"}}) {
    EXPECT_EQ(FormatBookLevel(c.level), c.text) << c.level;
    EXPECT_EQ(FormatBuySellGrade(c.level), c.text) << c.level;
  }
}

// The unpriced stocks have the large changes 9 and 8, so a plain sort would put them first in
// descending order. A price of 0.005 has to count as no price, just as 0 does.
TEST_F(PoolMembers, UnpricedRowsSortLastWhicheverTheOrder) {
  CZJLSPoolList list(&owner_);
  Create(list);
  // Stocks 2 and 4 have no price.
  std::vector<PoolRow> rows = {Pooled(Stock(1), 10, 1), Pooled(Stock(2), 0, 9), Pooled(Stock(3), 11, 3),
                               Pooled(Stock(4), 0.005f, 8)};
  list.SetRows(rows.data(), 4, TRUE);
  // SortByColumn takes a position in the grid, while the tests know columns by id, so the id 3 is
  // translated first.
  const int change = list.ColumnIndexOf(3);
  list.SortByColumn(change, TRUE);
  EXPECT_EQ(Order(list.Rows()), (std::vector<int>{3, 1, 2, 4}));
  // Sorting the same column again turns the order round. The priced stocks change from 3, 1 to 1,
  // 3, but the unpriced pair stays 2, 4, although ascending changes of 8 and 9 would make it 4, 2.
  list.SortByColumn(change, TRUE);
  EXPECT_EQ(Order(list.Rows()), (std::vector<int>{1, 3, 2, 4}));
}

TEST_F(PoolMembers, TheFallingPoolSwapsItsForecastColumnsAndFreezesNone) {
  CZJLSPoolList list(&owner_);
  Create(list);
  const std::vector<uint32_t> rising = {1, 6, 2, 9, 3, 36, 38, 23, 39, 80, 32775, 32776};
  EXPECT_EQ(list.ColumnIds(), rising);
  // SetPool answers 1 when the pool changes and 0 when it is already the current one. For pool 2
  // two ids differ from the rising set: 36 becomes 37 and 23 becomes 25, each in the same
  // position.
  EXPECT_EQ(list.SetPool(2), 1);
  EXPECT_EQ(list.ColumnIds(), (std::vector<uint32_t>{1, 6, 2, 9, 3, 37, 38, 25, 39, 80, 32775, 32776}));
  EXPECT_EQ(list.Grid().GetFixedColumnCount(), 0);
  EXPECT_EQ(list.SetPool(2), 0);
  // 资金流速 (3) is stored and answered, with the rising pool's columns.
  EXPECT_EQ(list.SetPool(3), 1);
  EXPECT_EQ(list.GetPool(), 3);
  EXPECT_EQ(list.ColumnIds(), rising);
}

TEST_F(PoolMembers, TheRiskNoticeTakesTheBottomInTheSchemesColour) {
  struct Case {
    const char* scheme;
    COLORREF colour;
  };
  // A COLORREF holds its bytes as 0x00BBGGRR, so 0x0000FFFF is yellow and 0x00FF8000 is a blue,
  // not an orange.
  for (const Case c : {Case{CColorClass::BlackSchemeName(), 0x0000FFFF}, {CColorClass::LightSchemeName(), 0x00FF8000}}) {
    SCOPED_TRACE(c.scheme);
    ASSERT_TRUE(AfxGetProfile().GetColorClassContainer().SelectColorClass(c.scheme));
    CZJLSPoolList list(&owner_);
    Create(list, CRect(0, 0, 500, 300));
    list.Invalidate(FALSE);
    list.UpdateWindow();
    const QImage image = wp::ui::GrabWindow(list.m_hWnd);
    RECT grid{};
    list.Grid().GetWindowRect(&grid);
    // The notice takes its height from the grid rather than covering it: the grid must end
    // kNoticeHeight above the bottom of the 300 pixel window, or the last rows would be hidden
    // behind the text.
    EXPECT_EQ(grid.bottom - grid.top, 300 - CZJLSPoolList::kNoticeHeight);
    EXPECT_GT(CountNear(image, RECT{0, 300 - CZJLSPoolList::kNoticeHeight, 500, 300}, c.colour), 30);
    // The same colour must be absent above the strip. Without this check a notice drawn too high,
    // or grid content in that colour, could satisfy the count before it.
    EXPECT_EQ(CountNear(image, RECT{0, 0, 500, 300 - CZJLSPoolList::kNoticeHeight}, c.colour, 0), 0);
    list.DestroyWindow();
  }
  // The selected scheme belongs to the profile that AfxGetProfile() returns, not to a list, so the
  // tests that follow would otherwise run in the light scheme.
  AfxGetProfile().GetColorClassContainer().SelectColorClass(CColorClass::BlackSchemeName());
}

TEST_F(PoolMembers, AnUpdatedRowIsFoundByItsStockAndRepaintedAlone) {
  CZJLSPoolList list(&owner_);
  Create(list);
  std::vector<PoolRow> rows;
  for (int i = 1; i <= 5; ++i) rows.push_back(Pooled(Stock(i), 10, float(i)));
  list.SetRows(rows.data(), 5, TRUE);
  // Painting the grid first empties its update region. What GetUpdateRect reports later then comes
  // from UpdateRow alone.
  GrabGrid(list);
  const int at = list.FindStockRow(Stock(3));
  PoolRow changed = Pooled(Stock(3), 12.34f, 3);
  list.UpdateRow(changed);
  EXPECT_EQ(CellById(list, at + 1, 9).text, "12.34");
  RECT dirty{};
  ASSERT_TRUE(list.Grid().GetUpdateRect(&dirty));
  // The update rectangle bounds everything invalidated, so a top and bottom equal to those of one
  // row prove that no other row is due for repainting.
  const RECT row = list.Grid().GetRowsRect(at + 1, 1);
  EXPECT_EQ(dirty.top, row.top);
  EXPECT_EQ(dirty.bottom, row.bottom);
  list.UpdateRow(Pooled(Stock(9), 1, 1));  // not listed: nothing
  EXPECT_EQ(list.RowCount(), 5);
}

TEST_F(PoolMembers, TheFundSpeedListsCommandsShowTheirBoxes) {
  CZJLSPoolList list(&owner_);
  Create(list);
  for (int id : {0, 1}) {
    FakeCommandItem item;
    item.commandId = id;
    std::string text;
    // The answer is arranged before the command runs, because the box is expected while
    // ExecCommand is still executing and its text is compared as soon as that returns.
    uitest::AnswerNextBox(&text);
    list.ExecCommand(&item);
    EXPECT_EQ(text, id == 0 ? "加入自选股" : "从自选股中删除");
  }
}

TEST_F(PoolMembers, TheFundSpeedStateRoundTrips) {
  CZJLSPoolList list(&owner_);
  Create(list, CRect(0, 0, 700, 150));
  std::vector<PoolRow> rows;
  for (int i = 1; i <= 20; ++i) rows.push_back(Pooled(Stock(i), 10, float(i)));
  list.SetRows(rows.data(), 20, TRUE);
  list.SortByColumn(list.ColumnIndexOf(3), TRUE);
  // The sort puts the largest change first, so the rows start 20, 19, 18, 17 and grid row 4 is
  // Stock(17). It is not the first row, so a restored list that merely fell back to its top row
  // would fail.
  list.Grid().SelectRow(4);
  const std::vector<uint8_t> saved = SavedState(list);
  ASSERT_FALSE(saved.empty());

  CZJLSPoolList back(&owner_);
  Create(back, CRect(0, 200, 700, 350));
  // The state arrives while the list is still empty. Sort and selection have to be held until
  // SetRows delivers the stocks, and that call must not reset them.
  ASSERT_TRUE(back.LoadState(saved.data(), int(saved.size()), TRUE));
  back.SetRows(rows.data(), 20, FALSE);
  EXPECT_EQ(back.GetSortColumn(), list.GetSortColumn());
  EXPECT_EQ(back.GetSortOrder(), list.GetSortOrder());
  EXPECT_EQ(back.GetCurrentStock(), list.GetCurrentStock());

  // One byte is missing from the end, so the last item runs past the buffer. The load must be
  // refused as a whole, leaving the sort column at its initial value of 1.
  std::vector<uint8_t> past(saved.begin(), saved.end() - 1);
  CZJLSPoolList fresh(&owner_);
  Create(fresh, CRect(0, 400, 700, 550));
  EXPECT_FALSE(fresh.LoadState(past.data(), int(past.size()), TRUE));
  EXPECT_EQ(fresh.GetSortColumn(), 1);
}

// ---- 化龙池 ----

FVStockRow Quote(IStockObject* stock, float change) {
  FVStockRow r;
  r.stock = stock;
  r.price = 10;
  r.changePercent = change;
  return r;
}

// The lists numbered 0 to 3 share one set of columns, and number 0 reports -1 as its sort column
// where the others report 1. They offer no hint when empty, while the group list has two more
// columns and asks the user to add stocks.
TEST_F(PoolMembers, TheSmallListsShowFourColumnsAndTheFirstNoSortMark) {
  for (int number = 0; number < 4; ++number) {
    CFVSelfStockList list(&owner_, number);
    Create(list);
    EXPECT_EQ(list.ColumnIds(), (std::vector<uint32_t>{1, 2, 8, 3})) << number;
    EXPECT_EQ(list.GetSortColumn(), number == 0 ? -1 : 1) << number;
    CString empty;
    EXPECT_FALSE(list.GetEmptyText(&empty));
    list.DestroyWindow();
  }
  CFVSelfStockList group(&owner_, CFVSelfStockList::kGroupList);
  Create(group);
  EXPECT_EQ(group.ColumnIds(), (std::vector<uint32_t>{1, 6, 2, 8, 3, 14}));
  group.SetRows(nullptr, 0);
  CString hint;
  ASSERT_TRUE(group.GetEmptyText(&hint));
  EXPECT_EQ(hint, "请添加自选股信息!");
  // Drawn across the first data row in colour 42 on colour 15.
  const QImage image = GrabGrid(group);
  const RECT strip = group.Grid().GetRowsRect(1, 1);
  const int text = CountNear(image, strip, PoolColour(kColourHighlight));
  EXPECT_GT(text, 20);
  // More background than text pixels shows that the strip holds lettering and is not simply filled
  // with the text colour.
  EXPECT_GT(CountNear(image, strip, PoolColour(kColourBackground), 0), text);
}

// The tab of the owner decides what removal means. On tab 0 the stock leaves the favourites and
// the recorded call has an empty board name; on tab 2 it leaves the named board. Both the menu
// text and the call recorded in groups_ have to follow the tab.
TEST_F(PoolMembers, TheGroupListOffersRemovalOnlyForASelection) {
  struct Case {
    int tab;
    const char* board;
    const char* call;
  };
  for (const Case c : {Case{0, "", "removeFavourites::"}, {2, "我的板块", "removePlate:我的板块:"}}) {
    SCOPED_TRACE(c.tab);
    owner_.currentTab = c.tab;
    owner_.boardName = c.board;
    groups_.calls.clear();
    CFVSelfStockList list(&owner_, CFVSelfStockList::kGroupList);
    Create(list);
    std::vector<FVStockRow> rows = {Quote(Stock(1), 1), Quote(Stock(2), 2)};
    list.SetRows(rows.data(), 2);
    list.Grid().ClearSelection(FALSE);
    bool opened = false;
    uitest::WhenNextMenuOpens([&opened](QMenu* menu) {
      opened = true;
      menu->close();
    });
    list.SendMessage(WM_CONTEXTMENU, WPARAM(list.m_hWnd), MAKELPARAM(10, 40));
    // Pumping the messages gives a menu that was opened with a delay its chance to appear. Without
    // it the check that nothing opened could pass too early.
    uitest::Pump();
    EXPECT_FALSE(opened);

    list.Grid().SelectRow(2);
    std::vector<std::string> items;
    uitest::WhenNextMenuOpens([&items](QMenu* menu) {
      for (QAction* a : menu->actions()) items.push_back(a->text().toStdString());
      menu->close();
    });
    list.SendMessage(WM_CONTEXTMENU, WPARAM(list.m_hWnd), MAKELPARAM(10, 40));
    uitest::Pump();
    EXPECT_EQ(items, std::vector<std::string>{c.tab == 0 ? "从自选股删除" : "从列表删除"});
    // The menu was closed without a choice, so the command is sent directly. The single recorded
    // call then also shows that opening the menu removed nothing by itself. Grid row 2 is
    // Rows()[1], and the expected code is read from there, so the test does not depend on the
    // order of the rows.
    list.SendMessage(WM_COMMAND, c.tab == 0 ? CFVSelfStockList::kRemoveFavourite : CFVSelfStockList::kRemoveFromPlate);
    ASSERT_EQ(groups_.calls.size(), 1u);
    EXPECT_EQ(groups_.calls[0], c.call + std::string(list.Rows()[1].stock->GetStockCode()));
    list.DestroyWindow();
  }
}

TEST_F(PoolMembers, TheGroupListRefreshesFromItsMapAndRestoresItsState) {
  CFVSelfStockList list(&owner_, CFVSelfStockList::kGroupList);
  Create(list);
  std::vector<FVStockRow> rows = {Quote(Stock(1), 1), Quote(Stock(2), 2), Quote(Stock(3), 3)};
  list.SetRows(rows.data(), 3);
  list.SortByColumn(list.ColumnIndexOf(3), TRUE);
  EXPECT_EQ(Order(list.Rows()), (std::vector<int>{3, 2, 1}));
  StockMap<FVStockRow> table;
  table[Stock(1)] = Quote(Stock(1), 9);
  // The map holds Stock(1) alone: its change rises from 1 to 9 and the others keep 3 and 2. The
  // list must sort itself again after the update, which moves Stock(1) from last to first.
  list.UpdateFromMap(table);
  EXPECT_EQ(Order(list.Rows()), (std::vector<int>{1, 3, 2}));
  list.Grid().SelectRow(3);
  const std::vector<uint8_t> saved = SavedState(list);

  CFVSelfStockList back(&owner_, CFVSelfStockList::kGroupList);
  Create(back, CRect(0, 400, 700, 600));
  back.SetRows(list.Rows().data(), 3);
  // Here the rows are present before the state is loaded, so the selection must return at once.
  // Grid row 3 held Stock(2), the last of 1, 3, 2.
  ASSERT_TRUE(back.LoadState(saved.data(), int(saved.size()), TRUE));
  EXPECT_EQ(back.GetSortColumn(), list.GetSortColumn());
  EXPECT_EQ(back.GetCurrentStock(), Stock(2));
  std::vector<uint8_t> wrongOrder(saved);
  // Items are 7 bytes long, and this exchanges the first two. The group list insists on its own
  // item order, unlike the signal list, whose state may come in any order.
  std::swap_ranges(wrongOrder.begin(), wrongOrder.begin() + 7, wrongOrder.begin() + 7);
  EXPECT_FALSE(back.LoadState(wrongOrder.data(), int(wrongOrder.size()), TRUE));
}

// ---- 操盘精灵监控 ----

InfoSignalRecord Signal(IStockObject* stock, uint32_t signalFlags, uint32_t holdingFlags = 0) {
  InfoSignalRecord r;
  r.stock = stock;
  r.signalFlags = signalFlags;
  r.holdingFlags = holdingFlags;
  return r;
}

// Each step builds on the one before, since all go into the same list. A record with both bits
// counts as 翻绿, and one with pool 1's bits 4 and 8 is dropped by pool 2. A second record for a
// stock replaces its kind, so the counters move from 1 and 1 to 2 and 0 while the row count stays
// 2.
TEST_F(PoolMembers, SignalsAreCountedAndShownByTheirPoolsBits) {
  struct Step {
    const char* what;
    int stock;
    uint32_t flags;
    int kind;  // of the stock's row afterwards, 0: none
    int red, green, shown;
  };
  // Pool 2: 翻红 bit 16, 翻绿 bit 32.
  const Step steps[] = {
      {"翻红", 1, 16, 2, 1, 0, 1},
      {"both bits: 翻绿", 2, 48, 3, 1, 1, 2},
      {"neither: ignored", 3, 4 | 8, 0, 1, 1, 2},
      {"翻绿 turns 翻红", 2, 16, 2, 2, 0, 2},
      {"翻红 turns 翻绿", 1, 32, 3, 1, 1, 2},
  };
  CJLSignalList list(&owner_, "中线池", 2);
  Create(list);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    list.UpsertSignal(Signal(Stock(s.stock), s.flags));
    const int at = list.FindStockRow(Stock(s.stock));
    EXPECT_EQ(at < 0 ? 0 : list.Rows()[size_t(at)].kind, s.kind);
    EXPECT_EQ(list.TurnRedCount(), s.red);
    EXPECT_EQ(list.TurnGreenCount(), s.green);
    EXPECT_EQ(list.RowCount(), s.shown);
    EXPECT_EQ(list.Grid().GetRowCount(), s.shown + 1);
  }
  // The dropped record of Stock(3) must be missing from the full set too, not merely hidden from
  // view.
  EXPECT_EQ(list.AllRecords().size(), 2u);
}

TEST_F(PoolMembers, APacketsSignalsJoinTogetherAndFindTheirRowsAfterwards) {
  CJLSignalList list(&owner_, "中线池", 2);
  Create(list);
  list.UpsertSignal(Signal(Stock(1), 16));
  // One new row between two added, an update, and one of no kind.
  const std::vector<InfoSignalRecord> packet = {Signal(Stock(2), 32), Signal(Stock(1), 32), Signal(Stock(3), 16),
                                                Signal(Stock(4), 4)};
  // Stock(1) moves from 翻红 to 翻绿, Stock(2) joins as 翻绿 and Stock(3) as 翻红, which leaves 1 red and
  // 2 green. Stock(4) has neither of pool 2's bits and is dropped.
  list.UpsertSignals(packet.data(), int(packet.size()));
  EXPECT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.Grid().GetRowCount(), 4);
  EXPECT_EQ(list.TurnRedCount(), 1);
  EXPECT_EQ(list.TurnGreenCount(), 2);
  for (int stock : {1, 2, 3}) {
    // Rows added together can shift positions, so each lookup is checked against the row it points
    // to. A stale index would still be 0 or more but would name another stock.
    const int at = list.FindStockRow(Stock(stock));
    ASSERT_GE(at, 0) << stock;
    EXPECT_EQ(list.Rows()[size_t(at)].stock, Stock(stock));
  }
  EXPECT_EQ(list.Rows()[size_t(list.FindStockRow(Stock(1)))].kind, InfoSignalRecord::kTurnGreen);
  EXPECT_LT(list.FindStockRow(Stock(4)), 0);
}

TEST_F(PoolMembers, TheCheckBoxesFilterAndTheCountersCountBothKinds) {
  CJLSignalList list(&owner_, "波段池", 1);
  Create(list);
  // SetRows accepts Stock(4) although it has no kind, whereas UpsertSignal drops such a record. It
  // shows when both boxes are ticked and disappears as soon as one is cleared.
  std::vector<InfoSignalRecord> records = {Signal(Stock(1), 4), Signal(Stock(2), 8), Signal(Stock(3), 4),
                                           Signal(Stock(4), 0)};
  list.SetRows(records.data(), 4);
  struct Step {
    UINT box;
    int filter, shown;
  };
  const Step steps[] = {
      {CJLSignalList::kTurnGreenBox, CJLSignalList::kShowTurnRed, 2},
      {CJLSignalList::kTurnRedBox, CJLSignalList::kShowNone, 0},
      {CJLSignalList::kTurnGreenBox, CJLSignalList::kShowTurnGreen, 1},
      {CJLSignalList::kTurnRedBox, CJLSignalList::kShowBoth, 4},  // the one without a kind too
  };
  for (const Step& s : steps) {
    // With the bare box id as wParam the notification code in the high word is 0, which is
    // BN_CLICKED. Each message flips one box, so the steps depend on their order.
    list.SendMessage(WM_COMMAND, s.box);
    EXPECT_EQ(list.GetFilter(), s.filter);
    EXPECT_EQ(list.RowCount(), s.shown);
    // The counters describe the whole set and not the visible rows: with one kind hidden they
    // still read 2 and 1. They drop to 0 when both boxes are cleared.
    EXPECT_EQ(list.TurnRedCount(), s.filter == CJLSignalList::kShowNone ? 0 : 2);
    EXPECT_EQ(list.TurnGreenCount(), s.filter == CJLSignalList::kShowNone ? 0 : 1);
  }
  // A signal of a hidden kind is still appended until the next rebuild.
  list.SendMessage(WM_COMMAND, CJLSignalList::kTurnGreenBox);
  ASSERT_EQ(list.RowCount(), 2);
  list.UpsertSignal(Signal(Stock(5), 8));
  EXPECT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.TurnGreenCount(), 2);
}

TEST_F(PoolMembers, TheStripsBoxesSitWhereTheMeasuredCharacterPutsThem) {
  CJLSignalList list(&owner_, "波段池", 1);
  Create(list, CRect(0, 0, 700, 300));
  CClientDC dc(&list);
  CFont* old = dc.SelectObject(PoolListFont());
  const int w = dc.GetTextExtent("中", -1).cx;
  dc.SelectObject(old);
  // For a character 12 pixels wide, x0 is 80, zoomLeft is 662 and c is (662 - 80 - 10) / 5 = 114
  // after integer division. The boxes then start at 194 and 422. The width has to be measured in
  // the list's own font, or all positions would be off.
  const int x0 = 10 + 5 * w + 10;
  const int zoomLeft = 700 - 2 * w - 14;
  const int c = (zoomLeft - x0 - 10) / 5;
  EXPECT_EQ(list.TurnRedBoxRect().left, x0 + c);
  EXPECT_EQ(list.TurnGreenBoxRect().left, x0 + 3 * c);
  EXPECT_EQ(list.ZoomRect().left, zoomLeft);
  RECT grid{};
  list.Grid().GetWindowRect(&grid);
  // GetWindowRect answers in screen coordinates, so the rectangle is converted before its top can
  // be compared with the strip height.
  list.ScreenToClient(&grid);
  EXPECT_EQ(grid.top, CJLSignalList::kStripHeight);

  // A click in a box flips its kind; the counters are drawn in 17 and 18.
  std::vector<InfoSignalRecord> records = {Signal(Stock(1), 4), Signal(Stock(2), 8)};
  list.SetRows(records.data(), 2);
  list.Invalidate(FALSE);
  list.UpdateWindow();
  const QImage image = wp::ui::GrabWindow(list.m_hWnd);
  auto count = [&image](const RECT& r, COLORREF colour) { return CountNear(image, r, colour); };
  const RECT red = list.TurnRedBoxRect(), green = list.TurnGreenBoxRect();
  // Each counter is looked for in the gap to the right of its own box, so exchanged colours or
  // places would fail.
  EXPECT_GT(count(RECT{red.right, 2, green.left, 32}, PoolColour(kColourRise)), 10);
  EXPECT_GT(count(RECT{green.right, 2, zoomLeft, 32}, PoolColour(kColourFall)), 10);
  const POINT inRed{(red.left + red.right) / 2, (red.top + red.bottom) / 2};
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inRed.x, inRed.y));
  EXPECT_FALSE(list.ShowsTurnRed());
  EXPECT_EQ(list.RowCount(), 1);
}

TEST_F(PoolMembers, TheZoomIconAsksTheParentToEnlargeThenRestore) {
  CJLSignalList list(&owner_, "价值池", 3);
  Create(list);
  const RECT zoom = list.ZoomRect();
  const LPARAM at = MAKELPARAM((zoom.left + zoom.right) / 2, (zoom.top + zoom.bottom) / 2);
  owner_.heard.clear();
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  // Releasing the button makes the second press a click of its own. The first must send the list's
  // window handle and the second 0, which asks for the old layout.
  list.SendMessage(WM_LBUTTONUP, 0, at);
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  const std::vector<Heard> heard = owner_.HeardOf("WM_CHILD_ZOOM");
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].wParam, 0u);
  EXPECT_EQ(heard[0].lParam, LPARAM(list.m_hWnd));
  EXPECT_EQ(heard[1].lParam, 0);
  EXPECT_FALSE(list.IsZoomed());
}

// The three selected stocks 2, 4 and 1 move to the top and are sorted ascending as 1, 2, 4. The
// other two are not sorted by the click: they keep their former order 5, 3. Selection has to
// follow the stocks to rows 1 to 3, and the current row becomes 1.
TEST_F(PoolMembers, AHeaderClickPutsTheSelectedRowsFirstSortedAmongThemselves) {
  CJLSignalList list(&owner_, "波段池", 1);
  Create(list);
  std::vector<InfoSignalRecord> records;
  for (int i = 1; i <= 5; ++i) {
    records.push_back(Signal(Stock(i), 4));
    records.back().changePercent = float(i);
  }
  list.SetRows(records.data(), 5);
  const int change = list.ColumnIndexOf(3);
  list.SortByColumn(change, FALSE);
  ASSERT_EQ(Order(list.Rows()), (std::vector<int>{5, 4, 3, 2, 1}));
  CGridView& grid = list.Grid();
  grid.ClearSelection(FALSE);
  for (int stock : {2, 4, 1}) grid.SetRowSelected(list.FindStockRow(Stock(stock)) + 1, true);
  list.Grid().m_callbacks.headerCellClicked(grid.GetUserData(), 0, change);  // now ascending
  EXPECT_EQ(Order(list.Rows()), (std::vector<int>{1, 2, 4, 5, 3}));
  for (int r = 1; r <= 3; ++r) EXPECT_TRUE(grid.IsRowSelected(r)) << r;
  EXPECT_FALSE(grid.IsRowSelected(4));
  EXPECT_EQ(grid.GetCurRow(), 1);
}

TEST_F(PoolMembers, InHoldingModeTheHoldingBitDecidesAndEveryRecordIsListed) {
  CJLSignalList list(&owner_, "波段池", 1);
  Create(list);
  list.SetMode(CJLSignalList::kHoldingMode);
  EXPECT_EQ(list.ColumnIds(), (std::vector<uint32_t>{1, 6, 2, 73, 9, 3, 53, 74, 54, 32775, 32776}));
  EXPECT_EQ(list.Grid().GetFixedColumnCount(), 0);
  // The second record lacks bit 2, the holding bit of pool 1, yet SetRows lists it. UpsertSignal
  // is stricter: it refuses holding flags of 4 even with a 翻红 signal, and accepts 2 with no signal
  // at all.
  std::vector<InfoSignalRecord> records = {Signal(Stock(1), 0, 2), Signal(Stock(2), 0, 4)};
  records[0].price = 11;
  records[0].turnRedPrice[0] = 10;
  records[0].turnRedDate[0] = 20240105;
  list.SetRows(records.data(), 2);
  EXPECT_EQ(list.RowCount(), 2);
  list.UpsertSignal(Signal(Stock(3), 4, 4));  // pool 2's holding
  EXPECT_EQ(list.RowCount(), 2);
  list.UpsertSignal(Signal(Stock(3), 0, 2));
  EXPECT_EQ(list.RowCount(), 3);
  const int at = list.FindStockRow(Stock(1)) + 1;
  EXPECT_EQ(CellById(list, at, 74).text, "10.00");
  EXPECT_EQ(CellById(list, at, 74).colour, PoolColour(kColourRise));
  EXPECT_EQ(CellById(list, at, 73).text, "20240105");
  // A stock without a turn date shows an empty cell, not a zero.
  EXPECT_EQ(CellById(list, list.FindStockRow(Stock(2)) + 1, 73).text, "");
}

TEST_F(PoolMembers, SignalQuotesReachBothSetsAndTheIndustry) {
  CJLSignalList list(&owner_, "波段池", 1);
  Create(list);
  InfoSignalRecord r = Signal(Stock(1), 4);
  // The industry is a stock of its own with no row in the list. Its quote must still reach the row
  // that refers to it.
  r.industry = Stock(50);
  r.industryTarget = 12;
  r.industryCurrent = 10;
  list.SetRows(&r, 1);
  EXPECT_EQ(CellById(list, 1, 53).text, "20.00");
  StockMap<float> prices;
  prices[Stock(1)] = 8.5f;
  prices[Stock(50)] = 8;
  list.UpdateQuotes(prices, 2);
  EXPECT_EQ(CellById(list, 1, 9).text, "8.50");
  // Column 53 is the distance to the target in percent. With target 12 it goes from (12 / 10 - 1)
  // x 100 = 20 to (12 / 8 - 1) x 100 = 50 once the industry is quoted at 8. A target of 0 must
  // give 0.00, where the same formula would give -100.
  EXPECT_EQ(CellById(list, 1, 53).text, "50.00");
  EXPECT_EQ(CellById(list, 1, 54).text, "股票50");
  EXPECT_EQ(list.AllRecords()[0].price, 8.5f);
  r.industryTarget = 0;
  list.SetRows(&r, 1);
  EXPECT_EQ(CellById(list, 1, 53).text, "0.00") << "an industry without a valuation";
}

TEST_F(PoolMembers, AnIndustryNameThatFillsItsFieldIsReadNoFurther) {
  // 64 bytes of two-byte characters with the last one cut, then the next
  // field: the text stops within the field on a whole character.
  InfoSignalRecord r;
  const std::string one = wp::ToCodePage("行");
  for (size_t i = 0; i < 62; i += 2) std::memcpy(r.industryName + i, one.data(), 2);
  r.industryName[62] = 'x';
  r.industryName[63] = one[0];
  // These bytes all read as 'A', so reading on past the name would put an 'A' into the text.
  r.group = 0x41414141;
  const std::string text = PoolFieldBytes(r.industryName, sizeof r.industryName);
  // 31 characters of two bytes and the 'x' make 63 bytes. The 64th is the first half of a
  // character and is left out.
  EXPECT_EQ(text.size(), 63u);
  EXPECT_EQ(wp::FromCodePage(text).find('A'), std::string::npos);

  CJLSignalList list(&owner_, "波段池", 1);
  Create(list);
  r.stock = Stock(1);
  r.signalFlags = 4;
  InfoSignalRecord s = Signal(Stock(2), 4);
  std::memcpy(s.industryName, one.data(), 2);
  std::vector<InfoSignalRecord> records = {r, s};
  list.SetRows(records.data(), 2);
  // Sorting compares the name that has no NUL in its 64 bytes with one of a single character, so
  // the comparison needs the same limit as the display. In descending order the longer name comes
  // first, as both start alike.
  list.SortByColumn(list.ColumnIndexOf(54), TRUE);
  EXPECT_EQ(Order(list.Rows()), (std::vector<int>{1, 2}));
}

TEST_F(PoolMembers, TheChildControlsBrushIsMadeOncePerColour) {
  CJLSignalList list(&owner_, "波段池", 1);
  Create(list);
  CButton box;
  ASSERT_TRUE(box.Create("翻红", WS_CHILD | BS_AUTOCHECKBOX, CRect(0, 0, 10, 10), &list, CJLSignalList::kTurnRedBox));
  CClientDC dc(&box);
  // A control asks its parent for colours with its device context in wParam and its window in
  // lParam. The reply is the background brush, and the text colour is set in the context itself. A
  // repeated request must return the same handle, since a new brush for each request would use up
  // GDI objects.
  auto ask = [&] { return HBRUSH(list.SendMessage(WM_CTLCOLORBTN, WPARAM(dc.GetSafeHdc()), LPARAM(box.m_hWnd))); };
  const HBRUSH first = ask();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ask(), first);
  LOGBRUSH lb{};
  ASSERT_TRUE(CBrush::FromHandle(first)->GetLogBrush(&lb));
  EXPECT_EQ(lb.lbColor, PoolColour(kColourBackground));
  EXPECT_EQ(dc.GetTextColor(), PoolColour(kColourText));
}

TEST_F(PoolMembers, TheSignalStateIsReadInAnyOrderAndDamageChangesNothing) {
  CJLSignalList list(&owner_, "波段池", 1);
  Create(list);
  std::vector<InfoSignalRecord> records = {Signal(Stock(1), 4), Signal(Stock(2), 8), Signal(Stock(3), 4)};
  list.SetRows(records.data(), 3);
  list.SendMessage(WM_COMMAND, CJLSignalList::kTurnGreenBox);
  list.SortByColumn(list.ColumnIndexOf(6), TRUE);
  list.Grid().SelectRow(2);
  const std::vector<uint8_t> saved = SavedState(list);
  // Seven items of 7 bytes each, 49 in all. The reversal below relies on this size.
  ASSERT_EQ(saved.size(), 7u * 7);

  CJLSignalList back(&owner_, "波段池", 1);
  Create(back, CRect(0, 400, 700, 600));
  back.SetRows(records.data(), 3);
  ASSERT_TRUE(back.LoadState(saved.data(), int(saved.size()), TRUE));
  EXPECT_FALSE(back.ShowsTurnGreen());
  EXPECT_EQ(back.RowCount(), 2);
  EXPECT_EQ(back.GetSortColumn(), list.GetSortColumn());
  EXPECT_EQ(back.GetCurrentStock(), list.GetCurrentStock());

  // Read in any order: the items reversed.
  std::vector<uint8_t> reversed;
  // i runs from 49 down to 7 and copies the bytes from i - 7 to i, so whole items change places
  // and their contents stay intact. At 0 the condition fails, before the unsigned counter could
  // wrap.
  for (size_t i = saved.size(); i >= 7; i -= 7) reversed.insert(reversed.end(), saved.begin() + long(i - 7), saved.begin() + long(i));
  CJLSignalList again(&owner_, "波段池", 1);
  Create(again, CRect(0, 200, 700, 400));
  again.SetRows(records.data(), 3);
  ASSERT_TRUE(again.LoadState(reversed.data(), int(reversed.size()), TRUE));
  EXPECT_FALSE(again.ShowsTurnGreen());

  // The saved stock and rows return with the next chat-linked rows.
  host_.chatLinked = 1;
  again.SetRows(records.data(), 3);
  EXPECT_EQ(again.GetCurrentStock(), list.GetCurrentStock());

  std::vector<uint8_t> badLength(saved);
  badLength[1] = 2;
  std::vector<uint8_t> past(saved.begin(), saved.end() - 3);
  CJLSignalList fresh(&owner_, "波段池", 1);
  Create(fresh, CRect(0, 200, 700, 400));
  fresh.SetRows(records.data(), 3);
  // One copy has a changed byte in its first item, the other ends three bytes early within its
  // last. Even the second, whose first six items are whole, must leave the box ticked and the sort
  // column at 1, so a state has to be checked to its end before any of it is applied.
  for (const auto* bad : {&badLength, &past}) {
    EXPECT_FALSE(fresh.LoadState(bad->data(), int(bad->size()), TRUE));
    EXPECT_TRUE(fresh.ShowsTurnGreen());
    EXPECT_EQ(fresh.GetSortColumn(), 1);
  }
}

}  // namespace
}  // namespace flowtest
