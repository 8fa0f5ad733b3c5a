// The pool lists' shared behaviour, seen through its members, and the
// fund-flow, leader and result lists, each in a test owner window over
// stock doubles and a recording host.
#include <QMenu>
#include <cfloat>

#include "cut_text_check.h"
#include "dragon_top_list.h"
#include "list_fixture.h"
#include "profile.h"
#include "result_lists.h"
#include "signal_list.h"
#include "temp_folder.h"
#include "pool_list_state.h"
#include "ui_test_util.h"
#include "zj_stock_list.h"

namespace flowtest {
namespace {

FundFlowRow FlowRow(IStockObject* stock, float change = 0, float mainFund = 0) {
  FundFlowRow r;
  r.stock = stock;
  // The price is the same in every row made here, so a sort by price alone would leave ties; tests
  // that need an order set other figures.
  r.price = 10;
  r.changePercent = change;
  r.mainFund1 = mainFund;
  return r;
}

// Supplies rows and plays the grid's part. The header and drag helpers call the grid's callback
// table directly with its user data, so a test reaches the list's handlers without finding pixel
// positions, while tests about real mouse input use CellCentre.
class PoolLists : public ListTest {
 protected:
  // n rows of stocks 1..n with falling changes (so a sort by change keeps
  // them in stock order descending).
  std::vector<FundFlowRow> FlowRows(int n) {
    std::vector<FundFlowRow> rows;
    // Change falls as the stock number rises, 99 for stock 1 and 95 for stock 5, while the main
    // fund grows by 1000 per stock. The two columns thus sort in opposite directions, which shows
    // which one the list used.
    for (int i = 1; i <= n; ++i) rows.push_back(FlowRow(Stock(i), float(100 - i), float(i) * 1000));
    return rows;
  }
  static void ClickHeader(CPoolListBase& list, int column) {
    list.Grid().m_callbacks.headerCellClicked(list.Grid().GetUserData(), 0, column);
  }
  static void DragColumn(CPoolListBase& list, int from, int to) {
    list.Grid().m_callbacks.columnMoved(list.Grid().GetUserData(), 0, from, to);
  }
  static QPoint CellCentre(CPoolListBase& list, int row, int column) {
    // The rectangle is in the grid's client coordinates, so the point suits messages sent to the
    // grid and not to the list around it.
    const RECT r = list.Grid().GetCellClientRect(row, column);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

// ---- the base, through its members ----

TEST_F(PoolLists, SingleAndMultipleSelectionSetTheirGridStyleBits) {
  // Compares the style bits of a list with single selection and one with multiple selection. Bit
  // 0x80000 is required of both; 0x400000 is checked on the single list and 0x100000 on the
  // multiple one, while the 0x18000 bits must be clear on both.
  CZJStockList single(&owner_, CZJStockList::kFlowStockList);
  CJLSignalList multi(&owner_, "波段池", 1);
  Create(single);
  Create(multi, CRect(0, 400, 700, 600));
  const DWORD s = single.Grid().GetGridStyle(), m = multi.Grid().GetGridStyle();
  EXPECT_EQ(s & 0x18001u, 0u);
  EXPECT_EQ(s & 0x480000u, 0x480000u);
  EXPECT_EQ(m & 0x18000u, 0u);
  EXPECT_EQ(m & 0x180000u, 0x180000u);
}

TEST_F(PoolLists, AnAmountBarEndsWhereItsUnitAndNumberSay) {
  // The member list's 主力资金 column draws bars; rows sort by code.
  CZJStockList list(&owner_, CZJStockList::kMemberList);
  Create(list);
  std::vector<FundFlowRow> rows = {FlowRow(Stock(1)), FlowRow(Stock(2), 1, 5e7f), FlowRow(Stock(3), 1, 1.23e8f),
                                   FlowRow(Stock(4), 1, 0)};
  list.SetRows(1, 1, 0, rows.data(), int(rows.size()));
  ASSERT_EQ(CellById(list, 2, 32776).text, "5000.00万");
  // The width goes by unit and number together: 5e7 reads 5000 万 and fills 1.5 thirds of the cell,
  // 1.23e8 reads 1.23 亿 and fills just over 2. The texts are asserted first because the expected
  // bar ends rest on them.
  ASSERT_EQ(CellById(list, 3, 32776).text, "1.23亿");
  ASSERT_EQ(CellById(list, 4, 32776).text, "0");
  const QImage image = GrabGrid(list);
  const COLORREF rise = PoolColour(kColourRise);
  const int column = list.ColumnIndexOf(32776);
  struct Case {
    int row;
    double units;
  };
  for (const Case c : {Case{2, 1.5}, Case{3, 2.0001}}) {
    const RECT cell = list.Grid().GetCellClientRect(c.row, column);
    // The bar starts 3 pixels inside the cell, and the rest is divided into thirds with
    // whole-number division, so the expected end has to be computed with the same rounding.
    const int left = cell.left + 3, w3 = (cell.right - left) / 3;
    const int end = left + int(c.units * w3);
    const int y = cell.top + (cell.bottom - cell.top) / 2;
    SCOPED_TRACE(c.row);
    EXPECT_EQ(Pixel(image, left, y), rise);
    // end is exclusive: the pixel before it is the last in the bar's colour and the one at it is
    // already free. The pair pins the length to one pixel.
    EXPECT_EQ(Pixel(image, end - 1, y), rise);
    EXPECT_NE(Pixel(image, end, y), rise);
  }
  // An amount of 0 draws no bar, not even a sliver, so the middle line is searched over the cell's
  // full width.
  const RECT zero = list.Grid().GetCellClientRect(4, column);
  for (int x = zero.left; x < zero.right; ++x)
    EXPECT_NE(Pixel(image, x, (zero.top + zero.bottom) / 2), rise) << x;
}

// Finds the icon by its ink: every pixel that differs from the cell's ground widens a bounding
// box, which must then lie around the cell's centre. The tip is tested against the same centre.
TEST_F(PoolLists, ATypeIconIsDrawnCentredAtItsSizeAndTipsOnlyInsideIt) {
  CJLSignalList list(&owner_, "波段池", 1);
  Create(list);
  InfoSignalRecord r;
  r.stock = Stock(1);
  r.signalFlags = 4;  // 翻红 of pool 1
  list.SetRows(&r, 1);
  const int column = list.ColumnIndexOf(47);
  ASSERT_EQ(CellOf(list, 1, column).code, CELL_ICON_TURN_RED);
  // The selection and the current row are cleared so that the cell has one plain ground; a marking
  // colour would otherwise disturb the comparison with the pixel taken near the corner.
  list.Grid().ClearSelection(FALSE);
  list.Grid().SetCurRow(-1, FALSE);
  const QImage image = GrabGrid(list);
  const RECT cell = list.Grid().GetCellClientRect(1, column);
  const COLORREF back = Pixel(image, cell.left + 3, cell.top + 3);
  // The box starts inside out, so any pixel found sets all four sides, and a left side still at
  // INT_MAX means nothing was drawn.
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  // The cell's outermost pixels are left out, where grid lines would count as ink.
  for (int y = cell.top + 2; y < cell.bottom - 1; ++y)
    for (int x = cell.left + 2; x < cell.right - 1; ++x)
      if (Pixel(image, x, y) != back) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  ASSERT_NE(left, INT_MAX) << "no icon drawn";
  EXPECT_GE(left, cx - 9);
  // From cx - 9 to cx + 8 is 18 pixels, the most the icon may cover. The width check further down
  // sets a lower limit, so a few stray pixels do not pass for an icon.
  EXPECT_LE(right, cx + 8);
  EXPECT_GE(top, cy - 9);
  EXPECT_LE(bottom, cy + 8);
  EXPECT_GE(right - left, 12);

  auto move = [&list](int row, int col, int x, int y) {
    list.Grid().m_callbacks.mouseMove(list.Grid().GetUserData(), 0, x, y, row, col, 0);
  };
  move(1, column, cell.left + 1, cell.top + 1);
  // The pointer is in the right cell but at its corner, outside the icon, so there is no tip.
  EXPECT_EQ(list.CellTip(), "");
  move(1, column, cx, cy);
  EXPECT_EQ(list.CellTip(), "翻红");
  // The same point is reported for another column, which shows that the tip depends on the cell as
  // well as on the position.
  move(1, list.ColumnIndexOf(6), cx, cy);
  EXPECT_EQ(list.CellTip(), "");
}

TEST_F(PoolLists, HeaderClicksSortFlipAndStartANewColumnDescending) {
  // The fund-flow lists ignore column 0; the signal list takes it.
  CZJStockList flow(&owner_, CZJStockList::kFlowStockList);
  Create(flow);
  std::vector<FundFlowRow> rows = FlowRows(5);
  flow.SetRows(1, 1, 0, rows.data(), 5);
  const int change = flow.ColumnIndexOf(3);
  ClickHeader(flow, change);
  // Order 0 is descending and 1 ascending. The first click on a column starts at 0, and a click on
  // the column already sorted flips it, which the two column read-outs confirm with the values
  // themselves.
  EXPECT_EQ(flow.GetSortColumn(), change);
  EXPECT_EQ(flow.GetSortOrder(), 0);
  EXPECT_EQ(Column(flow, 3, 5), (std::vector<std::string>{"99.00", "98.00", "97.00", "96.00", "95.00"}));
  ClickHeader(flow, change);
  EXPECT_EQ(flow.GetSortOrder(), 1);
  EXPECT_EQ(Column(flow, 3, 5), (std::vector<std::string>{"95.00", "96.00", "97.00", "98.00", "99.00"}));
  ClickHeader(flow, 0);
  // The click on column 0 is ignored whole: the earlier sort column stays in force.
  EXPECT_EQ(flow.GetSortColumn(), change);

  CJLSignalList signal(&owner_, "波段池", 1);
  Create(signal, CRect(0, 400, 700, 600));
  ClickHeader(signal, 0);
  EXPECT_EQ(signal.GetSortColumn(), 0);
}

// Drags the column that carries the sort, so one pass can check that the ids, the title, the width
// and the sort mark all move together. The drops that must be refused are expected to leave the
// starting order.
TEST_F(PoolLists, ADraggedColumnMovesWithItsTitleWidthAndSortMark) {
  struct Case {
    int from, to;
    std::vector<uint32_t> ids;
    int sortColumn;  // the sort was on the column dragged
  };
  // Flow stock list, span 1: 1 6 2 | 8 3 14 32785 32801 32810 (three frozen).
  const std::vector<uint32_t> start = {1, 6, 2, 8, 3, 14, 32785, 32801, 32810};
  // The target counts positions before the column is taken out. Dragging from 3 to 6 therefore
  // ends at 5, since the columns to its right move up by one, while dragging from 7 to 4 ends at
  // 4. A drop at 5 from 4 lands on the column's own edge and changes nothing.
  const Case cases[] = {
      {4, 1, start, 4},                                             // into a frozen column
      {4, 9, start, 4},                                             // a drop at the count
      {3, 6, {1, 6, 2, 3, 14, 8, 32785, 32801, 32810}, 5},          // to the right
      {7, 4, {1, 6, 2, 8, 32801, 3, 14, 32785, 32810}, 4},          // to the left
      {4, 5, start, 4},                                             // onto its own right edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 10 + c.to);
    CZJStockList list(&owner_, CZJStockList::kFlowStockList);
    Create(list);
    ASSERT_EQ(list.ColumnIds(), start);
    // Title and width are read before the drag and looked for afterwards at the position where the
    // column is expected.
    const CString title = list.ColumnTitle(c.from);
    const int width = list.Grid().GetColWidth(c.from);
    list.SortByColumn(c.from, TRUE);
    DragColumn(list, c.from, c.to);
    EXPECT_EQ(list.ColumnIds(), c.ids);
    EXPECT_EQ(list.GetSortColumn(), c.sortColumn);
    EXPECT_EQ(list.ColumnTitle(c.sortColumn), title);
    EXPECT_EQ(list.Grid().GetColWidth(c.sortColumn), width);
    list.DestroyWindow();
  }
}

// Rows 1 and 3 are selected. A right click on 3 falls inside that selection and only makes 3
// current; a click on 2 falls outside and replaces the selection, so that a menu command would act
// on the row under the pointer.
TEST_F(PoolLists, ARightClickKeepsASelectionItFallsInAndElseSelectsItsRow) {
  CJLSignalList list(&owner_, "波段池", 1);
  Create(list);
  std::vector<InfoSignalRecord> records(4);
  for (int i = 0; i < 4; ++i) {
    records[size_t(i)].stock = Stock(i + 1);
    records[size_t(i)].signalFlags = 4;
  }
  list.SetRows(records.data(), 4);
  CGridView& grid = list.Grid();
  grid.ClearSelection(FALSE);
  grid.SetRowSelected(1, true);
  grid.SetRowSelected(3, true);
  // Calls the grid's right-button callback with a row and a fixed column and point, so the test
  // depends on the row alone.
  auto rightClick = [&grid](int row) { grid.m_callbacks.rightButtonDown(grid.GetUserData(), row, 2, 5, 5); };
  rightClick(3);
  EXPECT_TRUE(grid.IsRowSelected(1));
  EXPECT_TRUE(grid.IsRowSelected(3));
  EXPECT_EQ(grid.GetCurRow(), 3);
  rightClick(2);
  EXPECT_FALSE(grid.IsRowSelected(1));
  EXPECT_FALSE(grid.IsRowSelected(3));
  EXPECT_TRUE(grid.IsRowSelected(2));
  EXPECT_EQ(list.ChosenStocks(), std::vector<IStockObject*>{Stock(2)});
}

TEST_F(PoolLists, PageKeysWalkTheRowsAndADoubleClickHandsTheListToTheNavigator) {
  auto list = std::make_unique<CZJStockList>(&owner_, CZJStockList::kFlowStockList);
  Create(*list);
  std::vector<FundFlowRow> rows = FlowRows(3);
  list->SetRows(1, 1, 0, rows.data(), 3);
  IStockSequence* sequence = nullptr;
  ASSERT_EQ(list->QueryInterface(IID_IStockSequence, reinterpret_cast<void**>(&sequence)), S_OK);
  // The default sort is by name, descending: 股票3, 股票2, 股票1.
  EXPECT_EQ(sequence->GetPrevStock(Stock(3)), Stock(3));
  // The sequence stops at its ends: the stock before the first and the one after the last are
  // those stocks themselves. A stock that is not in the list, such as number 9, is also handed
  // back unchanged.
  EXPECT_EQ(sequence->GetNextStock(Stock(3)), Stock(2));
  EXPECT_EQ(sequence->GetNextStock(Stock(1)), Stock(1));
  EXPECT_EQ(sequence->GetPrevStock(Stock(1)), Stock(2));
  EXPECT_EQ(sequence->GetNextStock(Stock(9)), Stock(9));

  CGridView& grid = list->Grid();
  const QPoint at = CellCentre(*list, 2, 2);
  const LPARAM xy = MAKELPARAM(at.x(), at.y());
  // A whole double click as the mouse sends it, press, release, second press and release, so the
  // grid goes through its normal click handling first.
  grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, xy);
  grid.SendMessage(WM_LBUTTONUP, 0, xy);
  GrabGrid(*list);
  grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, xy);
  grid.SendMessage(WM_LBUTTONUP, 0, xy);
  uitest::Pump();
  // Grid row 2 is the second data row, stock 2 under the descending sort by name, and it is both
  // selected in the host and reached through the activated sequence.
  EXPECT_EQ(host_.selected, std::vector<std::string>{"SHHQ600002"});
  EXPECT_EQ(navigator_.activated, std::vector<IStockSequence*>{sequence});

  // Once the list is gone, the page keys must not reach it.
  list->DestroyWindow();
  // The navigator keeps a raw pointer to the sequence, so destroying the window must take it out;
  // the comparison uses the pointer's value only.
  EXPECT_EQ(navigator_.removed, std::vector<IStockSequence*>{sequence});
}

// The state is loaded while the list is still empty, so the top row and the stock can take effect
// only once rows arrive. The window is 120 pixels high, too low for 20 rows, so that row 4 can
// stand at the top.
TEST_F(PoolLists, WithTheChatLinkNewRowsReturnToTheSavedTopRowAndStock) {
  CZJStockList list(&owner_, CZJStockList::kFlowStockList);
  Create(list, CRect(0, 0, 700, 120));
  // A state saved with row 4 at the top and stock 7 current.
  std::vector<uint8_t> state(64);
  // PutStateWord moves at forward past each item, which is why the one-byte item can be added at
  // the same index and the buffer then cut to the bytes really written.
  int at = 0;
  for (auto [tag, value] : {std::pair{255, 4u}, {254, 0u}, {253, 7u}, {252, 2u}})
    ASSERT_TRUE(PutStateWord(state.data(), int(state.size()), &at, uint8_t(tag), value));
  for (uint8_t b : {251, 1, 0, 0}) state[size_t(at++)] = b;  // the order flag, one byte
  state.resize(size_t(at));
  ASSERT_TRUE(list.LoadState(state.data(), int(state.size()), TRUE));
  // The link is switched on before SetRows, since that is where the saved position is used or
  // dropped. With the link off, the same call below goes to the first row and its stock.
  host_.chatLinked = 1;
  std::vector<FundFlowRow> rows = FlowRows(20);
  list.SetRows(1, 1, 0, rows.data(), 20);
  EXPECT_EQ(list.Grid().GetTopRow(), 4);
  EXPECT_EQ(list.GetCurrentStock(), Stock(7));

  host_.chatLinked = 0;
  list.SetRows(1, 1, 0, rows.data(), 20);
  EXPECT_EQ(list.Grid().GetTopRow(), 1);
  EXPECT_EQ(list.GetCurrentStock(), list.Rows()[0].stock);
}

// ---- 板块轮值表 and 资金流向 ----

TEST_F(PoolLists, FundFlowColumnsFollowTheKindAndTheDaySpan) {
  // Columns of one figure have a separate id per day span: in the flow lists spans 1, 3 and 5 use
  // 32785, 32789 and 32793 for the same place. A span of 2 has no such columns, so the fixed ones
  // remain. Board lists lack column 6, and the flow board list has two more at the end.
  struct Case {
    int kind, span;
    std::vector<uint32_t> ids;
  };
  const Case cases[] = {
      {CZJStockList::kIndexList, 1, {1, 2, 8, 3}},
      {CZJStockList::kMemberList, 3, {1, 6, 2, 8, 3, 32775, 32776}},
      {CZJStockList::kOnDutyList, 1, {1, 2, 8, 3, 32775, 32776, 32798}},
      {CZJStockList::kRestList, 5, {1, 2, 8, 3, 32775, 32776, 32800}},
      {CZJStockList::kFlowStockList, 1, {1, 6, 2, 8, 3, 14, 32785, 32801, 32810}},
      {CZJStockList::kFlowBoardList, 3, {1, 2, 8, 3, 14, 32789, 32802, 32811, 32797, 32804}},
      {CZJStockList::kFlowBoardList, 5, {1, 2, 8, 3, 14, 32793, 32803, 32812, 32797, 32804}},
      {CZJStockList::kFlowStockList, 2, {1, 6, 2, 8, 3, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.span);
    CZJStockList list(&owner_, c.kind);
    Create(list);
    list.SetMode(c.span);
    EXPECT_EQ(list.ColumnIds(), c.ids);
    EXPECT_EQ(list.Grid().GetColumnCount(), int(c.ids.size()));
    // The starting sort is checked just for kinds numbered above 1000: column 1, ascending.
    const bool named = c.kind > 1000;
    if (named) {
      EXPECT_EQ(list.GetSortColumn(), 1);
      EXPECT_EQ(list.GetSortOrder(), 1);
    }
    list.DestroyWindow();
  }
}

TEST_F(PoolLists, FundFlowHeadersNameTheFundTypeAndTheDayCounts) {
  CZJStockList list(&owner_, CZJStockList::kFlowBoardList);
  Create(list);
  list.SetMode(3);
  std::vector<FundFlowRow> rows = FlowRows(2);
  // 5 and 7 are the day counts of the two 翻红天数 columns and 1 is the fund type that names 拉升/打压.
  // The 3 in the first header comes from SetMode above, so the three numbers must not be mixed up.
  list.SetRows(5, 7, 1, rows.data(), 2);
  EXPECT_EQ(CellById(list, 0, 32789).text, "3日拉升&&打压");
  EXPECT_EQ(CellById(list, 0, 32797).text, "5日拉升&&打压翻红天数");
  EXPECT_EQ(CellById(list, 0, 32804).text, "7日主力资金翻红天数");
  EXPECT_EQ(CellById(list, 0, 8).text, "最新价");
  // Drawn with prefixes, "&&" shows as one "&".
  CClientDC dc(&list.Grid());
  // Both texts are measured in the list's own font; the old one is selected back before the device
  // context goes.
  CFont* old = dc.SelectObject(PoolListFont());
  RECT one{0, 0, 500, 30}, doubled{0, 0, 500, 30};
  // The plain text is measured with prefixes off and the doubled one with prefixes on. Equal
  // widths show that the second "&" is taken as an escape and not drawn.
  dc.DrawText("3日拉升&打压", -1, &one, DT_CALCRECT | DT_NOPREFIX);
  dc.DrawText("3日拉升&&打压", -1, &doubled, DT_CALCRECT);
  dc.SelectObject(old);
  EXPECT_EQ(one.right, doubled.right);
}

// Type 9 lies outside the valid 0 to 3 and has to fall back to 0, for the cell as well as for its
// header. 123456 divided by 10000 is 12.3456, shown as 12.35万, which can only come from fund1[0].
TEST_F(PoolLists, AFundTypeOutsideTheFourCountsAsTheFirst) {
  CZJStockList list(&owner_, CZJStockList::kFlowStockList);
  Create(list);
  FundFlowRow r = FlowRow(Stock(1));
  r.fund1[0] = 123456;
  r.shareBase = 0x7FFFFFFF;  // what an index past the four would read
  list.SetRows(1, 1, 9, &r, 1);
  EXPECT_EQ(list.GetFundType(), 0);
  EXPECT_EQ(CellById(list, 1, 32785).text, "12.35万");
  EXPECT_EQ(CellById(list, 0, 32785).text, "1日供求资金");
}

// A figure wider than its column (one the user made narrow) keeps its
// first digits and ends in "…"; cut at the left it would read as another
// number.
TEST_F(PoolLists, AFigureWiderThanItsColumnKeepsItsStartAndEndsInAnEllipsis) {
  CZJStockList list(&owner_, CZJStockList::kFlowStockList);
  Create(list);
  FundFlowRow r = FlowRow(Stock(1));
  // Large enough to need many digits even in 亿, at 9876 and some decimals, so that a column of 56
  // pixels cannot hold it.
  r.fund1[0] = 9.87654321e11f;
  list.SetRows(1, 1, 0, &r, 1);
  const Cell cell = CellById(list, 1, 32785);
  ASSERT_EQ(cell.isText, 1);
  const int column = list.ColumnIndexOf(32785);
  list.Grid().SetColWidth(column, 56);
  list.Grid().RecalcSizes();
  RECT rect = list.Grid().GetCellClientRect(1, column);
  // The text is drawn 5 pixels inside the cell on both sides, so the room for it is the cell's
  // width less 10.
  rect.left += 5;
  rect.right -= 5;
  {
    CClientDC dc(&list.Grid());
    CFont* old = dc.SelectObject(PoolListFont());
    // Without this the test would prove nothing: the text must be wider than its room before a cut
    // can be expected.
    ASSERT_GT(dc.GetTextExtent(CString(cell.text.c_str())).cx, rect.right - rect.left) << cell.text << ": it fits";
    dc.SelectObject(old);
  }
  const QImage image = GrabGrid(list);
  // The first row stands marked: its ground is the marking colour.
  const QRgb ground = image.pixel(rect.left, rect.top);
  const uitest::CutText seen = uitest::LookAtCutText(image, rect, RGB(qRed(ground), qGreen(ground), qBlue(ground)),
                                                     cell.text.c_str(), 3, *PoolListFont(), cell.colour);
  ASSERT_GT(seen.compared, 0);
  // Compares the start of the drawn text with the same text drawn uncut. If the left end had been
  // cut away, the first characters would differ.
  EXPECT_EQ(seen.differing, 0) << "of " << seen.compared << " pixels of \"" << cell.text << "\"'s start";
  EXPECT_LE(seen.lastInk, 3) << "\"" << cell.text << "\" ends in a character, not in \"…\"";
}

TEST_F(PoolLists, FundFlowCellsShowMissingPercentsAndColourBySign) {
  CZJStockList list(&owner_, CZJStockList::kMemberList);
  Create(list);
  std::vector<FundFlowRow> rows = {FlowRow(Stock(1), 0, 0), FlowRow(Stock(2), -1, 0)};
  list.SetRows(1, 1, 0, rows.data(), 2);
  // Even a change of exactly 0 takes the falling colour, but an amount percentage of 0 next to it
  // keeps the plain text colour, so the two columns follow different rules.
  EXPECT_EQ(CellById(list, 1, 3).colour, PoolColour(kColourFall));  // 0 counts as falling
  EXPECT_EQ(CellById(list, 1, 32775).colour, PoolColour(kColourText));

  CZJStockList flow(&owner_, CZJStockList::kFlowStockList);
  Create(flow, CRect(0, 400, 700, 600));
  std::vector<FundFlowRow> more = FlowRows(3);
  // FLT_MAX marks a percentage that is missing. It is shown as "--" but still sorts by its value,
  // so it comes last in ascending order.
  more[0].mainPercent1 = FLT_MAX;
  more[1].mainPercent1 = 2.5f;
  more[2].mainPercent1 = -1;
  flow.SetRows(1, 1, 0, more.data(), 3);
  const int column = flow.ColumnIndexOf(32810);
  // The first call starts the column descending; the second, with TRUE on the same column, flips
  // it to ascending.
  flow.SortByColumn(column, FALSE);
  flow.SortByColumn(column, TRUE);  // ascending
  ASSERT_EQ(flow.GetSortOrder(), 1);
  EXPECT_EQ(Column(flow, 32810, 3), (std::vector<std::string>{"-1.000%", "2.500%", "--"}));
}

// A name longer than four Chinese characters (an ST mark before four)
// shows whole: the name column grows to hold it between the cell's insets,
// and a list of short names keeps the column's own width.
TEST_F(PoolLists, LongNamesShowWholeInTheNameColumn) {
  CZJStockList shortNames(&owner_, CZJStockList::kFlowStockList);
  Create(shortNames);
  std::vector<FundFlowRow> rows = FlowRows(3);
  shortNames.SetRows(1, 1, 0, rows.data(), 3);
  const int column = shortNames.ColumnIndexOf(2);
  ASSERT_GE(column, 0);
  // 70 is the column's own width, which short names must not change. It is also the base from
  // which the longer names below have to widen it.
  EXPECT_EQ(shortNames.Grid().GetColWidth(column), 70);

  const char* names[] = {"*ST济南物流", "ST天宇有色", "天宇有色"};
  for (int i = 0; i < 3; ++i)
    receiver_.AddStock(uint32_t(201 + i), ("SHHQ60020" + std::to_string(i)).c_str(), wp::ToCodePage(names[i]));
  CZJStockList flow(&owner_, CZJStockList::kFlowStockList);
  Create(flow, CRect(0, 400, 900, 700));
  for (int i = 0; i < 3; ++i) {
    IStockObject* s = receiver_.GetStockById(uint32_t(201 + i));
    // The lookup hands out a reference, given back at once. The row keeps a plain pointer, which
    // relies on receiver_ holding the stock for the whole test.
    s->Release();
    rows[size_t(i)] = FlowRow(s, float(10 - i));
  }
  flow.SetRows(1, 1, 0, rows.data(), 3);
  uitest::Pump();
  const QImage image = GrabGrid(flow);
  const COLORREF background = PoolColour(kColourBackground), selection = PoolColour(kColourSelection);
  for (int row = 1; row <= 3; ++row) {
    const std::string name = CellById(flow, row, 2).text;
    SCOPED_TRACE(name);
    CClientDC dc(&flow.Grid());
    CFont* old = dc.SelectObject(PoolListFont());
    // The length is passed in bytes, and the width is measured in the list's font, the one the
    // cell is drawn with.
    const int width = dc.GetTextExtent(name.c_str(), int(name.size())).cx;
    dc.SelectObject(old);
    const RECT cell = flow.Grid().GetCellClientRect(row, column);
    // 10 is the sum of the two insets of 5 pixels, left and right.
    EXPECT_GE(cell.right - cell.left, width + 10) << "room for the name and both insets";
    // The name's ink spans its measured width: nothing of it cut.
    int left = cell.right, right = cell.left - 1;
    for (int y = cell.top + 2; y < cell.bottom - 2; ++y)
      for (int x = cell.left + 1; x < cell.right - 1; ++x) {
        const COLORREF c = Pixel(image, x, y);
        // Ink is whatever is neither of the two possible grounds, since the first row may stand
        // marked while the others do not.
        if (c != background && c != selection) left = std::min(left, x), right = std::max(right, x);
      }
    // A glyph does not quite fill its measured width, so 3 pixels are allowed. A lost character
    // would cost far more than that.
    EXPECT_GE(right - left + 1, width - 3);
    EXPECT_LE(right, cell.right - 5);
  }
}

// A value that rounds to zero reads as zero, without a minus sign; one just
// past the last digit keeps its sign.
TEST_F(PoolLists, ValuesThatRoundToZeroShowNoMinusSign) {
  CZJStockList flow(&owner_, CZJStockList::kFlowStockList);
  Create(flow);
  std::vector<FundFlowRow> rows = FlowRows(2);
  // Each figure has its own number of decimals, and the pairs lie on both sides of half the last
  // digit. With three decimals -0.0004 becomes 0.000 and -0.0006 becomes -0.001; with two, -0.004
  // and -0.006 part in the same way; with none, -0.3 and -0.6.
  rows[0].mainPercent1 = -0.0004f;
  rows[0].changePercent = -0.004f;
  rows[0].mainFund1 = -0.3f;
  rows[1].mainPercent1 = -0.0006f;
  rows[1].changePercent = -0.006f;
  rows[1].mainFund1 = -0.6f;
  flow.SetRows(1, 1, 0, rows.data(), 2);
  const int column = flow.ColumnIndexOf(32810);
  // -0.0004 is greater than -0.0006, so rows[0] comes first. The true values are compared, not the
  // rounded texts.
  flow.SortByColumn(column, FALSE);  // descending: the first row first
  ASSERT_EQ(CellById(flow, 1, 32810).text, "0.000%");
  EXPECT_EQ(CellById(flow, 1, 3).text, "0.00");
  EXPECT_EQ(CellById(flow, 1, 32801).text, "0");
  EXPECT_EQ(CellById(flow, 2, 32810).text, "-0.001%");
  EXPECT_EQ(CellById(flow, 2, 3).text, "-0.01");
  EXPECT_EQ(CellById(flow, 2, 32801).text, "-1");
}

TEST_F(PoolLists, EveryClickOfADataCellTellsTheOwner) {
  CZJStockList list(&owner_, CZJStockList::kFlowStockList);
  Create(list);
  std::vector<FundFlowRow> rows = FlowRows(3);
  list.SetRows(1, 1, 0, rows.data(), 3);
  uitest::Pump();
  // Filling the list may itself announce a current stock, so the record is emptied after the pump
  // and holds just the clicks from here on.
  owner_.heard.clear();
  QWidget* grid = uitest::WidgetOf(list.Grid());
  // The second click falls on the row that is already current. It must still be announced, because
  // the owner may be showing a stock chosen in another list.
  for (int i = 0; i < 2; ++i) {
    uitest::SendMouse(grid, QEvent::MouseButtonPress, CellCentre(list, 2, 4));
    uitest::SendMouse(grid, QEvent::MouseButtonRelease, CellCentre(list, 2, 4), Qt::LeftButton, Qt::NoButton);
    uitest::Pump();
  }
  const std::vector<Heard> heard = owner_.HeardOf("WM_CURRENT_STOCK_CHANGED");
  ASSERT_GE(heard.size(), 2u);
  for (const Heard& h : heard) {
    // The message carries the stock's pointer in wParam and the list's kind in lParam, so an owner
    // with several lists can tell them apart.
    EXPECT_EQ(reinterpret_cast<IStockObject*>(h.wParam), Stock(2));
    EXPECT_EQ(h.lParam, CZJStockList::kFlowStockList);
  }
}

TEST_F(PoolLists, FundFlowQuotesReachTheirRowsAndTheSortFollows) {
  CZJStockList list(&owner_, CZJStockList::kFlowStockList);
  Create(list);
  std::vector<FundFlowRow> rows = FlowRows(3);
  list.SetRows(1, 1, 0, rows.data(), 3);
  list.SortByColumn(list.ColumnIndexOf(3), TRUE);  // change, descending
  StockMap<FundFlowQuote> quotes;
  // Stock 3 starts last with a change of 97, below 99 and 98. A quote of 200 must bring it to the
  // top without another header click.
  quotes[Stock(3)].changePercent = 200;
  quotes[Stock(3)].price = 12.5f;
  quotes[Stock(3)].supplyDemand = 77;
  list.UpdateQuotes(quotes);
  EXPECT_EQ(list.Rows()[0].stock, Stock(3));
  EXPECT_EQ(CellById(list, 1, 8).text, "12.50");
  // supplyDemand goes into the first fund figure of the row; the check reads it from the sorted
  // rows and so also shows that the whole row moved.
  EXPECT_EQ(list.Rows()[0].fund1[0], 77);
  EXPECT_EQ(list.Rows()[1].changePercent, 99);  // untouched
}

TEST_F(PoolLists, FiveItemStatesRoundTripAndDamagedOnesChangeNothing) {
  CZJStockList list(&owner_, CZJStockList::kFlowStockList);
  Create(list, CRect(0, 0, 700, 120));
  std::vector<FundFlowRow> rows = FlowRows(20);
  list.SetRows(1, 1, 0, rows.data(), 20);
  list.SortByColumn(list.ColumnIndexOf(3), TRUE);
  // The second call flips the order to ascending. Order 1 differs from what a new list has, so the
  // restore below cannot pass by chance.
  list.SortByColumn(list.ColumnIndexOf(3), TRUE);
  list.Grid().SelectRow(5);
  list.Grid().SetTopRow(3);
  const std::vector<uint8_t> saved = SavedState(list);
  // Four items of 7 bytes, tag, two length bytes and a four-byte value, and a last one of 4 bytes
  // whose value is a single byte: 32 in all.
  ASSERT_EQ(saved.size(), 4u * 7 + 4);

  CZJStockList back(&owner_, CZJStockList::kFlowStockList);
  Create(back, CRect(0, 200, 700, 320));
  back.SetRows(1, 1, 0, rows.data(), 20);
  ASSERT_TRUE(back.LoadState(saved.data(), int(saved.size()), TRUE));
  EXPECT_EQ(back.GetSortColumn(), list.GetSortColumn());
  EXPECT_EQ(back.GetSortOrder(), 1);
  EXPECT_EQ(SavedState(back).size(), saved.size());
  // A null state of length 0 is accepted and is not treated as damaged.
  EXPECT_TRUE(back.LoadState(nullptr, 0, TRUE));

  // Two items swapped, a bad length, an item past the end.
  std::vector<uint8_t> swapped(saved);
  // Exchanges the first two 7-byte items whole. Both stay well formed, so a refusal can only come
  // from their order, which this list insists on.
  std::swap_ranges(swapped.begin(), swapped.begin() + 7, swapped.begin() + 7);
  std::vector<uint8_t> badLength(saved);
  // Byte 1 is the low length byte of the first item, which must say 4.
  badLength[1] = 3;
  std::vector<uint8_t> cut(saved.begin(), saved.end() - 1);
  CZJStockList fresh(&owner_, CZJStockList::kFlowStockList);
  Create(fresh, CRect(0, 400, 700, 520));
  fresh.SetRows(1, 1, 0, rows.data(), 20);
  // The three bad states go to the same list one after another. If one of them were applied in
  // part before the refusal, the sort or the top row would no longer be at its starting value.
  for (const auto* bad : {&swapped, &badLength, &cut}) {
    EXPECT_FALSE(fresh.LoadState(bad->data(), int(bad->size()), TRUE));
    EXPECT_EQ(fresh.GetSortColumn(), 2);
    EXPECT_EQ(fresh.GetSortOrder(), 0);
    EXPECT_EQ(fresh.Grid().GetTopRow(), 1);
  }
}

// ---- 行业龙头 ----

LeaderRecord Leader(IStockObject* stock, int group = 0) {
  LeaderRecord r;
  r.stock = stock;
  r.group = group;
  r.price = 10;
  return r;
}

// Gives both lists the same three values and expects different colours. 45.00 is still plain in
// the stock list and 45.01 is not, so the upper limit itself does not count as over; in the board
// list both lie between 40 and 50, and 50.5 is above.
TEST_F(PoolLists, LeaderIndexColoursUseEachListsThresholds) {
  CDragonTopList stocks(&owner_, CDragonTopList::kStockList, 1, 0);
  CDragonTopList boards(&owner_, CDragonTopList::kBoardList, 0, 0);
  Create(stocks);
  Create(boards, CRect(0, 400, 700, 600));
  // The stock list shows the index against the industry (30/45), the
  // board list the board's own (40/50).
  std::vector<LeaderRecord> rows = {Leader(Stock(1), 41), Leader(Stock(2), 41), Leader(Stock(3), 41)};
  const float values[] = {45.00f, 45.01f, 50.5f};
  // Both index fields get the same value, so a difference in colour comes from the thresholds and
  // not from the data.
  for (int i = 0; i < 3; ++i) rows[size_t(i)].leaderVsIndustry = rows[size_t(i)].leaderVsMarket = values[i];
  stocks.SetRows(rows.data(), 3);
  boards.SetRows(rows.data(), 3);
  // The board list shows one group at a time; the rows carry group 41 and would not be visible
  // under another tab.
  boards.SelectTab(41);
  auto colourOf = [](CDragonTopList& list, uint32_t id, IStockObject* stock) {
    const int at = list.FindStockRow(stock);
    // A stock that is not shown gives a made-up colour, so the comparison fails instead of reading
    // a wrong row. FindStockRow counts data rows from 0, and the header makes that one more in the
    // grid.
    return at < 0 ? COLORREF(1) : CellById(list, at + 1, id).colour;
  };
  EXPECT_EQ(colourOf(stocks, 32774, Stock(1)), PoolColour(kColourText));
  EXPECT_EQ(colourOf(stocks, 32774, Stock(2)), PoolColour(kColourRise));
  EXPECT_EQ(colourOf(boards, 16, Stock(1)), PoolColour(kColourHighlight));
  EXPECT_EQ(colourOf(boards, 16, Stock(2)), PoolColour(kColourHighlight));
  EXPECT_EQ(colourOf(boards, 16, Stock(3)), PoolColour(kColourRise));
}

// SelectTab filters the full set by group. Of the four rows two belong to 42, and the one with
// group 0 matches neither tab used here. The owner is then told the first row's stock.
TEST_F(PoolLists, AnotherTabRefillsItsGroupAndShowsItsFirstRow) {
  CDragonTopList boards(&owner_, CDragonTopList::kBoardList, 0, 0);
  Create(boards);
  std::vector<LeaderRecord> rows = {Leader(Stock(1), 41), Leader(Stock(2), 42), Leader(Stock(3), 42),
                                    Leader(Stock(4), 0)};
  boards.SetRows(rows.data(), 4);
  boards.SelectTab(42);
  ASSERT_EQ(boards.RowCount(), 2);
  for (const LeaderRecord& r : boards.Rows()) EXPECT_EQ(r.group, 42);
  ASSERT_FALSE(owner_.shown.empty());
  EXPECT_EQ(owner_.shown.back(), (Shown{boards.Rows()[0].stock, CDragonTopList::kBoardList}));
  const size_t heard = owner_.shown.size();
  // Choosing the tab already shown must not announce its stock again, so the record keeps its
  // length.
  boards.SelectTab(42);
  EXPECT_EQ(owner_.shown.size(), heard);

  // A quote refresh keeps the group.
  StockMap<LeaderRecord> table;
  // The quote carries group 0 on purpose: its price has to be taken over while the row's group
  // stays 42. If the group were copied, the board would drop out of its tab at the next refresh.
  table[Stock(2)] = Leader(Stock(2), 0);
  table[Stock(2)].price = 33;
  boards.UpdateQuotes(table);
  for (const LeaderRecord& r : boards.AllRows())
    if (r.stock == Stock(2)) {
      EXPECT_EQ(r.group, 42);
      EXPECT_EQ(r.price, 33);
    }
}

TEST_F(PoolLists, APatternFiltersTheStockListByItsInclusiveRanges) {
  struct Case {
    const char* what;
    int condition;
    float min, max;
    std::vector<int> stocks;  // shown, by number
  };
  // Stock n: price n, valuation price 2n (估值空间 100%) except stock 4
  // (none: 0 in the filter); stock 3 has a position flag.
  const Case cases[] = {
      {"none enabled", -1, 0, 0, {1, 2, 3, 4}},
      {"bounds inclusive", kPatternPrice, 2, 3, {2, 3}},
      {"valuation without a base is 0", kPatternValuation, -1, 1, {4}},
      {"position: any low bit, whatever the range", kPatternPosition, 5, 1, {3}},
      {"min above max", kPatternPrice, 3, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDragonTopList list(&owner_, CDragonTopList::kStockList, 1, 0);
    Create(list);
    std::vector<LeaderRecord> rows;
    for (int i = 1; i <= 4; ++i) {
      LeaderRecord r = Leader(Stock(i));
      r.price = float(i);
      r.valuationPrice = i == 4 ? 0 : float(2 * i);
      r.positionFlags = i == 3 ? 0x4 : 0x100;
      rows.push_back(r);
    }
    list.SetRows(rows.data(), 4);
    PatternRecord p;
    // The first member switches the condition on. With -1 none is set, and a pattern with nothing
    // enabled lets every row through.
    if (c.condition >= 0) p.conditions[c.condition] = {1, c.min, c.max};
    list.ApplyPattern(p);
    std::vector<int> shown;
    for (const LeaderRecord& r : list.Rows()) shown.push_back(int(r.stock->GetStkID()));
    // The filter is under test and not the display order, so the numbers are sorted before the
    // comparison.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, c.stocks);
    list.DestroyWindow();
  }
}

TEST_F(PoolLists, APatternFileThatIsMissingOrNoFileNameChangesNothing) {
  TempFolder folder;
  host_.pluginFolder = folder.path();
  CDragonTopList list(&owner_, CDragonTopList::kStockList, 1, 0);
  Create(list);
  std::vector<LeaderRecord> rows = {Leader(Stock(1)), Leader(Stock(2))};
  // Prices of 10 and 50 make the outcome readable: the range 0 to 20 of the pattern leaves one row
  // when it is applied, and two rows mean that nothing was loaded.
  rows[1].price = 50;
  list.SetRows(rows.data(), 2);
  list.LoadPattern("missing");
  EXPECT_EQ(list.RowCount(), 2);
  // A name with a path in it reaches no file, even one that is there.
  PatternRecord cheap;
  cheap.conditions[kPatternPrice] = {1, 0, 20};
  ASSERT_TRUE(WritePatternFile(folder / "cheap.for", cheap));
  list.LoadPattern("../cheap");
  EXPECT_EQ(list.RowCount(), 2);
  ASSERT_TRUE(MakeDirectoryChain(PatternFolderOf(folder.path())));
  ASSERT_TRUE(WritePatternFile(PatternPathOf(PatternFolderOf(folder.path()), "cheap"), cheap));
  list.LoadPattern("cheap");
  // The same pattern under a plain name in its proper folder does filter, which shows that the
  // refusals above were not due to a bad file.
  ASSERT_EQ(list.RowCount(), 1);
  EXPECT_EQ(list.Rows()[0].stock, Stock(1));
  EXPECT_EQ(CellById(list, 1, 19).text, "--");
}

// Offers 1000 plates and counts what the opened menu holds. Ids run on from kFirstPlate, so the
// 996th entry has the last one, 2000, and the four plates beyond it get no entry.
TEST_F(PoolLists, TheStockGroupMenuOffersAtMost996PlatesInBlocksOfTwenty) {
  CDragonTopList list(&owner_, CDragonTopList::kStockList, 1, 0);
  Create(list);
  std::vector<LeaderRecord> rows = {Leader(Stock(1)), Leader(Stock(2))};
  list.SetRows(rows.data(), 2);
  for (int i = 0; i < 1000; ++i) groups_.plates.push_back(wp::ToCodePage("板块" + std::to_string(i)));
  int separatorsBefore20 = -1, plates = 0;
  // The hook is set before the menu message is sent, because an open menu runs its own loop and
  // control would not return here until it closes.
  uitest::WhenNextMenuOpens([&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (!a->menu()) continue;
      const QList<QAction*> items = a->menu()->actions();
      for (int i = 0; i < items.size(); ++i) {
        // Separators and the entry for a new plate share the submenu, so they are kept out of the
        // count.
        if (!items[i]->isSeparator() && items[i]->text() != "新建板块") ++plates;
        // 板块20 is the twenty-first plate, counting from 0, so it begins the second block and has
        // the separator directly before it.
        if (items[i]->text() == "板块20") separatorsBefore20 = items[i - 1]->isSeparator();
      }
    }
    menu->close();
  });
  list.SendMessage(WM_CONTEXTMENU, WPARAM(list.m_hWnd), MAKELPARAM(20, 60));
  uitest::Pump();
  // The menu has been closed without a choice; the command is sent by id as if 板块20 had been
  // picked, which ties the id to the plate's index.
  list.SendMessage(WM_COMMAND, CStockGroupMenu::kFirstPlate + 20);
  EXPECT_EQ(plates, 996);
  EXPECT_EQ(separatorsBefore20, 1);
  EXPECT_EQ(list.Menu().Plates().back().id, 2000u);
  ASSERT_EQ(groups_.calls.size(), 1u);
  EXPECT_EQ(groups_.calls[0], "addPlate:板块20:" + std::string(list.GetCurrentStock()->GetStockCode()));
}

// The menu key on the list's grid opens the stock-group menu as a right
// click on the current row does, at that row, for its stock.
TEST_F(PoolLists, TheMenuKeyOpensTheGroupMenuAtTheCurrentRow) {
  CDragonTopList list(&owner_, CDragonTopList::kStockList, 1, 0);
  Create(list);
  std::vector<LeaderRecord> rows = {Leader(Stock(1)), Leader(Stock(2)), Leader(Stock(3))};
  list.SetRows(rows.data(), 3);
  CGridView& grid = list.Grid();
  grid.ClearSelection(FALSE);
  // The fixed rows come first, so this is the third data row, the one that Rows()[2] names in the
  // last check.
  grid.SelectRow(grid.GetFixedRowCount() + 2);
  RECT row = grid.GetRowsRect(grid.GetCurRow(), 1);
  // The menu's position is in screen coordinates, so the row's rectangle is converted before the
  // two are compared.
  grid.ClientToScreen(&row);
  QPoint at(-1, -1);
  bool offered = false;
  uitest::WhenNextMenuOpens([&](QMenu* menu) {
    at = menu->pos();
    for (QAction* a : menu->actions()) offered = offered || a->text() == "加入自选股";
    menu->close();
  });
  grid.SendMessage(WM_KEYDOWN, VK_APPS, 1);
  uitest::Pump();
  EXPECT_TRUE(offered);
  EXPECT_GT(at.y(), row.top) << "at the current row";
  EXPECT_LT(at.y(), row.bottom);
  // Picked from the keyboard's menu, a command runs on that row's stock.
  uitest::PickInNextMenu("加入自选股");
  // The first menu was only looked at and closed; this second key press opens a new one in which
  // the prepared choice is made.
  grid.SendMessage(WM_KEYDOWN, VK_APPS, 1);
  uitest::Pump();
  ASSERT_EQ(groups_.calls.size(), 1u);
  EXPECT_EQ(groups_.calls[0], "addFavourites::" + std::string(list.Rows()[2].stock->GetStockCode()));
}

// 新建板块 in the list's menu has the host save the row's stock as a new
// plate, the name asked over the list's window.
TEST_F(PoolLists, NewPlateInTheMenuSavesTheStockAsAPlateAskedOverTheList) {
  CDragonTopList list(&owner_, CDragonTopList::kStockList, 1, 0);
  Create(list);
  std::vector<LeaderRecord> rows = {Leader(Stock(1)), Leader(Stock(2))};
  list.SetRows(rows.data(), 2);
  groups_.plates.push_back(wp::ToCodePage("板块0"));
  // The entry sits in a submenu, so the submenu's title is given as well. As with the other menu
  // helper, it has to be set up before the menu opens.
  uitest::PickInNextMenu("新建板块", "加入自定义板块");
  list.SendMessage(WM_CONTEXTMENU, WPARAM(list.m_hWnd), MAKELPARAM(20, 60));
  uitest::Pump();
  ASSERT_EQ(groups_.calls.size(), 1u);
  EXPECT_EQ(groups_.calls[0], "newPlate::" + std::string(list.GetCurrentStock()->GetStockCode()));
  // The list's window is passed as the parent, so the question for the name is asked over the
  // list.
  EXPECT_EQ(groups_.plateParent, list.m_hWnd);
}

// Each 龙 takes 2 bytes in the code page and 3 in UTF-8. Of 400 bytes 254 are kept, which is 127
// whole characters, or 127 * 3 = 381 bytes of the UTF-8 title. A cut at an odd byte would leave
// half a character at the end.
TEST_F(PoolLists, TheLeaderStateKeepsItsTitleCutOnAWholeCharacter) {
  CDragonTopList list(&owner_, CDragonTopList::kStockList, 1, 0);
  Create(list);
  std::string title;
  for (int i = 0; i < 200; ++i) title += "龙";  // 400 code-page bytes
  list.SetTitle(title);
  std::vector<LeaderRecord> rows = {Leader(Stock(1)), Leader(Stock(2))};
  list.SetRows(rows.data(), 2);
  const std::vector<uint8_t> saved = SavedState(list);
  ASSERT_GT(saved.size(), 0u);

  CDragonTopList back(&owner_, CDragonTopList::kStockList, 1, 0);
  Create(back, CRect(0, 400, 700, 600));
  ASSERT_TRUE(back.LoadState(saved.data(), int(saved.size()), TRUE));
  EXPECT_EQ(wp::ToCodePage(back.GetTitle()).size(), 254u);
  EXPECT_EQ(back.GetTitle(), title.substr(0, 127 * 3));

  std::vector<uint8_t> cut(saved.begin(), saved.end() - 1);
  CDragonTopList fresh(&owner_, CDragonTopList::kStockList, 1, 0);
  Create(fresh, CRect(0, 400, 700, 600));
  fresh.SetTitle("原题");
  // The state is one byte short. It must be refused before the title is taken from it, so the
  // title set just before is still there.
  EXPECT_FALSE(fresh.LoadState(cut.data(), int(cut.size()), TRUE));
  EXPECT_EQ(fresh.GetTitle(), "原题");
}

// ---- the result lists ----

TEST_F(PoolLists, AnEmptyDecisionResultSaysSoAndTheInformationListOnlyAtFirst) {
  // The two lists differ in when they say that there is no signal. The decision list does so after
  // an empty result, with one extra row under the header; the information list does so before its
  // first result, and an empty result leaves its header alone.
  CDecisionResultList decision(&owner_, 1);
  CInfoResultList info(&owner_);
  Create(decision);
  Create(info, CRect(0, 400, 700, 600));
  decision.SetRows(nullptr, 0);
  EXPECT_EQ(decision.Grid().GetRowCount(), 2);
  const Cell cell = CellOf(decision, 1, 2);
  EXPECT_EQ(cell.code, CELL_NO_SIGNAL_ROW);
  EXPECT_EQ(cell.colour, PoolColour(kColourText));
  // Takes the marking off the row, so that the count below finds the message in plain text colour
  // on a plain ground.
  decision.Grid().SetCurRow(-1, FALSE);
  const QImage image = GrabGrid(decision);
  const RECT strip = decision.Grid().GetRowsRect(1, 1);
  EXPECT_GT(CountNear(image, strip, PoolColour(kColourText)), 20);

  EXPECT_EQ(CellOf(info, 1, 2).code, CELL_NO_SIGNAL_ROW);
  info.SetRows(nullptr, 0);
  EXPECT_EQ(info.Grid().GetRowCount(), 1);
  // With the row gone, the address lies outside the grid's content, which is reported by a code of
  // its own.
  EXPECT_EQ(CellOf(info, 1, 2).code, kCellOutside);
}

TEST_F(PoolLists, TheInformationKindShowsOnlyKnownLowBytes) {
  CInfoResultList info(&owner_);
  Create(info);
  std::vector<InfoResultRecord> rows(3);
  const int32_t kinds[] = {0x101, 3, 8};
  for (int i = 0; i < 3; ++i) {
    rows[size_t(i)].stock = Stock(i + 1);
    rows[size_t(i)].infoKind = kinds[i];
    // The changes fall from stock 1 to stock 3, opposite to the order by name, so a list that
    // sorted by change would show the texts the other way round.
    rows[size_t(i)].changePercent = float(10 - i);
  }
  // Sorted by name descending, the rows come as stocks 3, 2, 1, so the texts belong to kinds 8, 3
  // and 0x101 in that order. Of 0x101 only the low byte 1 counts, and 3 is a kind without a text.
  info.SetRows(rows.data(), 3);
  // Equal prices: by name, descending.
  EXPECT_EQ(Column(info, 32808, 3), (std::vector<std::string>{" 业绩预增", "", " 大宗交易"}));
}

// Unlike the fund-flow lists, this one takes its items in any order and passes over what it does
// not know. It still refuses an item of wrong size or one that runs past the end.
TEST_F(PoolLists, TheInformationStateIsReadInAnyOrderAndSkipsAVanishedSortColumn) {
  CInfoResultList info(&owner_);
  Create(info);
  std::vector<InfoResultRecord> rows(4);
  for (int i = 0; i < 4; ++i) {
    rows[size_t(i)].stock = Stock(i + 1);
    rows[size_t(i)].price = float(i + 1);
  }
  info.SetRows(rows.data(), 4);
  info.SortByColumn(info.ColumnIndexOf(8), TRUE);
  info.Grid().SelectRow(3);
  const std::vector<uint8_t> saved = SavedState(info);

  CInfoResultList back(&owner_);
  Create(back, CRect(0, 400, 700, 600));
  back.SetRows(rows.data(), 4);
  ASSERT_TRUE(back.LoadState(saved.data(), int(saved.size()), TRUE));
  EXPECT_EQ(back.GetSortColumn(), info.GetSortColumn());
  EXPECT_EQ(back.GetCurrentStock(), info.GetCurrentStock());

  // Reversed, with an empty item and a sort id no column has.
  std::vector<uint8_t> odd;
  // Writes one item as the saved states have it: the tag, the length 4 with its low byte first,
  // then the value from the lowest byte up.
  auto put = [&odd](uint8_t tag, uint32_t v) {
    odd.push_back(tag);
    odd.push_back(4);
    odd.push_back(0);
    for (int i = 0; i < 4; ++i) odd.push_back(uint8_t(v >> (8 * i)));
  };
  put(251, 1);
  // Tag 7 with length 0 is an item of three bytes without a value; the reader has to step over
  // exactly those three to find the next tag.
  odd.insert(odd.end(), {7, 0, 0});
  put(252, 99999);
  put(253, 2);
  CInfoResultList tolerant(&owner_);
  Create(tolerant, CRect(0, 200, 700, 400));
  tolerant.SetRows(rows.data(), 4);
  const int column = tolerant.GetSortColumn();
  ASSERT_TRUE(tolerant.LoadState(odd.data(), int(odd.size()), TRUE));
  // No column has the id 99999, so the sort column stays as it was, while the order and the stock
  // from the other items are still taken.
  EXPECT_EQ(tolerant.GetSortColumn(), column);
  EXPECT_EQ(tolerant.GetSortOrder(), 1);
  EXPECT_EQ(tolerant.GetCurrentStock(), Stock(2));

  std::vector<uint8_t> bad = odd;
  // Changes the low length byte of the first item, tag 251, from 4 to 2. An unknown tag may have
  // any length, but a known one must fit its value.
  bad[1] = 2;  // a known tag of two bytes
  EXPECT_FALSE(tolerant.LoadState(bad.data(), int(bad.size()), TRUE));
  // Leaves the last item announcing four bytes with two present.
  std::vector<uint8_t> past(odd.begin(), odd.end() - 2);
  EXPECT_FALSE(tolerant.LoadState(past.data(), int(past.size()), TRUE));
}

TEST_F(PoolLists, ADecisionListShowsItsStockInItsToolsPanes) {
  CDecisionResultList decision(&owner_, 0);
  Create(decision);
  std::vector<DecisionResultRecord> rows(2);
  rows[0].stock = Stock(1);
  rows[1].stock = Stock(2);
  decision.SetRows(rows.data(), 2);
  uitest::Pump();
  // Filling the list already announces a stock, so the record is emptied to see what the selection
  // below does by itself.
  owner_.shown.clear();
  // Grid row 2 is the second data row, since the header is row 0, and so matches Rows()[1].
  decision.Grid().SelectRow(2);
  GrabGrid(decision);
  ASSERT_FALSE(owner_.shown.empty());
  EXPECT_EQ(owner_.shown.back(), (Shown{decision.Rows()[1].stock, -1}));
  EXPECT_EQ(decision.GetToolFlag(), 0);

  StockMap<DecisionQuote> quotes;
  quotes[Stock(2)].price = 8.5f;
  decision.UpdateQuotes(quotes);
  // The row is looked up again after the quote, because the new price of 8.5 has moved stock 2 to
  // the top.
  EXPECT_EQ(CellById(decision, decision.FindStockRow(Stock(2)) + 1, 8).text, "8.50");
  EXPECT_EQ(decision.Rows()[0].stock, Stock(2));  // the sort by price follows
}

}  // namespace
}  // namespace flowtest
