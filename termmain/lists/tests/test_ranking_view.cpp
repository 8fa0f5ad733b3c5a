// The fund ranking page in its frame: the layout of its strip and three
// lists, the rows of the store that the scope accepts in the header's
// order, the hover, the scopes of the tabs with their menus, the double
// click on the tick count and the row's menu through the frame.
#include <gtest/gtest.h>

#include "app_fonts.h"
#include "canvas.h"
#include "clock.h"
#include "cut_text_check.h"
#include "domain.h"
#include "list_fixture.h"
#include "market_time.h"
#include "messages.h"
#include "packet_builder.h"
#include "stock_container.h"
#include "profile.h"
#include "ranking_view.h"
#include "text_codec.h"
#include "ui_qt.h"
#include "ui_test_util.h"
#include "view_messages.h"

using namespace listtest;

namespace {

// Runs the page in a real window and drives it by messages, as the user and the frame would. SetUp
// puts records straight into the view's store; the three lists share that store, and each keeps
// its own sorted row numbers into it. Tests that add records must therefore refresh the view and
// sort again before they read rows. Tabs change the scope, the hovered row decides what a click
// acts on, and the results are read from the lists, from drawn pictures, or from what the shell
// and the frame recorded.
class RankingPage : public ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    FeedMarket(SmallMarket(10, 6));
    view = dynamic_cast<CRankingView*>(OpenView(RUNTIME_CLASS(CRankingView)));
    ASSERT_NE(view, nullptr);
    view->MoveWindow(0, 0, 800, 600);
    RECT client{};
    view->GetClientRect(&client);
    // The first size is the outer one, so what the frame takes is added back. A client width of
    // 780 would give 1600 - 780 = 820 outside and so 800 inside, which the layout figures below
    // count on.
    view->MoveWindow(0, 0, 1600 - client.right, 1200 - client.bottom);
    Pump();
    // Five Shanghai A shares with rising day values, a B share and a
    // Shenzhen small-cap share that the A-share scope leaves out.
    for (const auto& [code, day1] : std::vector<std::pair<const char*, float>>{
             {"SHHQ600000", 1}, {"SHHQ600001", 5}, {"SHHQ600002", -3}, {"SHHQ600003", 2}, {"SHHQ600004", 4},
             {"SHHQ900901", 9}, {"SZHQ002001", 8}}) {
      RankRecord r;
      r.code = code;
      r.day1 = day1;
      r.speed = day1 * 2;
      // The opposite sign makes the third list run against the first, so a list that sorted by the
      // wrong column would show.
      r.avgNet = -day1;
      view->Store().Put(r);
    }
    view->Refresh();
    // Sorted explicitly, so that each test starts from a known order whatever the refresh did.
    for (int i = 0; i < 3; ++i) view->GetList(i)->Sort();
  }
  std::vector<std::string> Codes(CRankingWnd* list) {
    std::vector<std::string> codes;
    // Rows holds places in the store, not codes, so each one is looked up.
    for (unsigned i : list->Rows()) codes.push_back(view->Store().At(int(i)).code);
    return codes;
  }
  // A click on the strip's tab: its selection and its notice.
  void ShowTab(int tab) {
    view->Strip().SetCurSel(tab);
    // Selecting the tab is followed by the notice, sent by hand. The notice is a local variable,
    // so it must be sent and not posted: the view has to be done with it before this returns.
    NMHDR notice{view->Strip().m_hWnd, CRankingView::kStripId, UINT(TCN_SELCHANGE)};
    view->SendMessage(WM_NOTIFY, CRankingView::kStripId, LPARAM(&notice));
    Pump();
  }
  void MoveTo(CRankingWnd* list, int row) {
    const RECT rows = list->RowsRect();
    // Rows are 22 pixels high and the point lies 10 below a row's top: with the rows starting at
    // 50, row 2 is hit at y = 50 + 44 + 10 = 104.
    list->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rows.left + 40, rows.top + 22 * row + 10));
  }
  CRankingView* view = nullptr;
};

TEST_F(RankingPage, TheStripAndTheThreeListsStandInTheirRectangles) {
  EXPECT_EQ(RectIn(&view->Strip(), view).bottom, 20);
  const RECT upper = RectIn(view->GetList(0), view), left = RectIn(view->GetList(1), view),
             right = RectIn(view->GetList(2), view);
  EXPECT_EQ(upper.top, 20);
  // The 580 pixels under the strip are halved, 290 for the upper list and 290 for the lower pair.
  EXPECT_EQ(upper.bottom, 310);
  EXPECT_EQ(upper.right, 800);
  EXPECT_EQ(left.top, 310);
  EXPECT_EQ(left.right, 400);
  EXPECT_EQ(right.left, 400);
  EXPECT_EQ(right.bottom, 600);
  EXPECT_STREQ(view->GetList(0)->GetTitle().GetString(), "大户净买排行");
  EXPECT_STREQ(view->GetList(2)->GetTitle().GetString(), "大户笔均额排行（差值）");
  const RECT rows = view->GetList(0)->RowsRect();
  EXPECT_EQ(rows.top, 28 + 22);
  EXPECT_EQ(rows.right, 800 - 17) << "beside the arrow strip";
}

TEST_F(RankingPage, ListsShowTheAcceptedRecordsInTheirSortColumnsOrderAndAHeaderClickTurnsIt) {
  // Day values 5, 4, 2, 1, -3. The B share with 9 and the small-cap share with 8 would lead if the
  // scope let them in.
  EXPECT_EQ(Codes(view->GetList(0)),
            (std::vector<std::string>{"SHHQ600001", "SHHQ600004", "SHHQ600003", "SHHQ600000", "SHHQ600002"}));
  EXPECT_EQ(Codes(view->GetList(2)),
            (std::vector<std::string>{"SHHQ600002", "SHHQ600000", "SHHQ600003", "SHHQ600004", "SHHQ600001"}))
      << "the per-trade amounts fall as the day values rise";
  CHeaderWnd& header = view->GetList(0)->Header();
  const RECT& sortColumn = header.GetColumnRects()[4];
  const LPARAM at = MAKELPARAM(sortColumn.left + 5, 10);
  header.SendMessage(WM_MOUSEMOVE, 0, at);
  // The header gets a move and then a release, with no press between. The column was already
  // sorted downwards, so the click turns it and -3 comes first.
  header.SendMessage(WM_LBUTTONUP, 0, at);
  EXPECT_EQ(Codes(view->GetList(0)).front(), "SHHQ600002") << "ascending";
  view->GetList(0)->UpdateWindow();
  Pump();
  EXPECT_EQ(view->GetList(0)->GetDrawnRows(), 5) << "rows bounded by the list, not the store";
  std::vector<unsigned> visible;
  view->GetList(0)->GetVisibleRecordIndexes(visible);
  // The list is 290 pixels high and its rows start at 50, which leaves room for ten, so all five
  // accepted records are visible.
  EXPECT_EQ(visible, view->GetList(0)->Rows());
}

// A data message paints again only the rows whose texts changed; what it
// leaves is the picture a whole repaint makes.
TEST_F(RankingPage, ADataMessagePaintsTheRowOfTheMovedStockAndLeavesTheRest) {
  CRankingWnd* list = view->GetList(0);
  // Pending painting is finished before the first picture, or it would later count as a change
  // made by the quote.
  list->RedrawNow(0);
  Pump();
  const QImage before = uitest::Grab(*list);
  // 600004 is the second row of the first list: its quote comes in.
  ASSERT_EQ(view->Store().At(int(list->Rows()[1])).code, "SHHQ600004");
  report_t quote = Report("SHHQ600004", int32_t(quill::mkt::TimeFromCstDateHms(20240301, 100000)), 10.5f);
  // The quote goes into the stock container first. The message after it carries no data, only the
  // kind, so the list has to find the new price there.
  ASSERT_TRUE(UpdateStockContainerByREPORT(AfxGetStockContainer(), &quote, FALSE));
  view->SendMessage(RegisterWindowMessage(kStkReceiverDataMessage), DATAKIND_REPORT, 0);
  Pump();
  const QImage after = uitest::Grab(*list);
  ASSERT_EQ(after.size(), before.size());
  const RECT rows = list->RowsRect();
  // The second row alone: with the rows starting at 50, the band runs from 72 up to but not
  // including 94.
  const int bandTop = rows.top + 22, bandBottom = rows.top + 44;
  int inside = 0, outside = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (after.pixel(x, y) != before.pixel(x, y)) ++(y >= bandTop && y < bandBottom ? inside : outside);
  EXPECT_GT(inside, 0) << "the row shows its change";
  EXPECT_EQ(outside, 0);
  // A whole repaint changes nothing more.
  list->Invalidate(FALSE);
  list->UpdateWindow();
  Pump();
  // Equal pictures show that the partial painting left nothing stale behind, such as a cell it
  // should have redrawn.
  EXPECT_EQ(uitest::Grab(*list), after);
}

TEST_F(RankingPage, TheHoveredRowIsLitAcrossTheList) {
  CRankingWnd* list = view->GetList(1);
  MoveTo(list, 2);
  EXPECT_EQ(list->GetHotRow(), 2);
  // Drawn into a picture of its own: the offscreen pointer is never over
  // the list, so a grab may come after the mouse-leave notice.
  RECT client{};
  list->GetClientRect(&client);
  Canvas canvas(client.right, client.bottom);
  list->Draw(&canvas.dc);
  const QImage image = canvas.Image();
  const RECT rows = list->RowsRect();
  // One pixel below the row's top and five from its left, meant to meet the background and not a
  // character. Row 3 is the unlit comparison.
  const QColor lit = image.pixelColor(rows.left + 5, rows.top + 22 * 2 + 1);
  const QColor plain = image.pixelColor(rows.left + 5, rows.top + 22 * 3 + 1);
  const COLORREF back = AfxGetProfile().GetColor(15);
  EXPECT_EQ(RGB(lit.red(), lit.green(), lit.blue()), RankHoverColour(back));
  EXPECT_EQ(RGB(plain.red(), plain.green(), plain.blue()), back);
  list->SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(list->GetHotRow(), -1);
}

// A figure wider than its column keeps its start and ends in "…" inside
// its column, rather than running over the column on its left.
TEST_F(RankingPage, AFigureWiderThanItsColumnKeepsItsStartAndEndsInAnEllipsis) {
  RankRecord wide;
  // The code has to be an A share, or the scope would drop the record. Its huge speed brings it to
  // the top, so row 0 is the one examined.
  wide.code = "SHHQ600005";
  wide.speed = 1.5e15f;
  view->Store().Put(wide);
  view->Refresh();
  CRankingWnd* list = view->GetList(1);
  list->Sort();
  ASSERT_EQ(Codes(list).front(), "SHHQ600005");
  const std::vector<RankColumn>& columns = list->Header().GetColumns();
  const int speed = int(columns.size()) - 1;
  ASSERT_EQ(columns[size_t(speed)].kind, kRankSpeed);
  char text[64] = {};
  COLORREF colour = 0;
  // The text and colour come from the list itself, so the comparison follows its number format and
  // not a copy of it.
  list->CellText(kRankSpeed, view->Store().At(int(list->Rows()[0])), text, sizeof text, &colour);
  RECT client{};
  list->GetClientRect(&client);
  Canvas canvas(client.right, client.bottom);
  list->Draw(&canvas.dc);
  const QImage image = canvas.Image();
  // The font the rows are drawn in.
  CFont* old = SelectSimSunFont(&canvas.dc, 14);
  CFont& font = *canvas.dc.GetCurrentFont();
  const CSize extent = canvas.dc.GetTextExtent(CString(text));
  const RECT column = list->Header().GetColumnRects()[speed];
  const RECT rows = list->RowsRect();
  // The area the figure may use: 4 pixels below the row's top and 3 short of the column's right
  // edge.
  const RECT cell{column.left, rows.top + 4, column.right - 3, rows.top + 4 + extent.cy};
  // Without this the test could pass on a figure that fits and is never cut.
  ASSERT_GT(extent.cx, cell.right - cell.left) << text << ": it fits";
  const uitest::CutText seen =
      uitest::LookAtCutText(image, cell, AfxGetProfile().GetColor(15), text, 3, font, colour);
  // With no pixels compared, the zero differences expected next would mean nothing.
  ASSERT_GT(seen.compared, 0);
  EXPECT_EQ(seen.differing, 0) << "of " << seen.compared << " pixels of \"" << text << "\"'s start";
  EXPECT_LE(seen.lastInk, 3) << "\"" << text << "\" ends in a character, not in \"…\"";
  // The font in use is referred to until here, so the old one goes back only after the comparison.
  canvas.dc.SelectObject(old);
}

TEST_F(RankingPage, TheSectorTabListsTheTradeDomainsAndACancelledMenuLeavesTheAShares) {
  CDomainContainer& trade = AfxGetTradeDomainContainer();
  // The container is shared by the whole process, so it is emptied before and after; a leftover
  // domain would turn up in another test's menu.
  trade.RemoveAll();
  CDomain bank(wp::ToCodePage("银行").c_str(), CDomain::typeTrade);
  bank.AddStock("SHHQ600003");
  bank.AddStock("SZHQ002001");
  trade.AddDomain(bank);
  trade.AddDomain(CDomain(wp::ToCodePage("地产").c_str(), CDomain::typeTrade));
  std::vector<QString> shown;
  // The answer is arranged before the tab is shown, because the menu opens while ShowTab runs.
  ChooseInNextMenu("银行", &shown);
  ShowTab(CRankingView::kSector);
  EXPECT_EQ(shown, (std::vector<QString>{"银行", "地产"}));
  // The small-cap share appears although the A-share scope refuses it: the domain's codes replace
  // that filter. Its 8 stands before the 2.
  EXPECT_EQ(Codes(view->GetList(0)), (std::vector<std::string>{"SZHQ002001", "SHHQ600003"}));

  // No entry has this text, so the menu closes without a choice.
  ChooseInNextMenu("none");
  view->ChangeScope(CRankingView::kSector);
  Pump();
  EXPECT_EQ(Codes(view->GetList(0)).size(), 5u) << "the A shares again";
  trade.RemoveAll();
}

TEST_F(RankingPage, TheFavouritesTabListsTheGroupAndTakesItsChangesAtTheNextActivation) {
  CDomainContainer& groups = AfxGetGroupContainer();
  groups.RemoveAll();
  CDomain mine(wp::ToCodePage("自选股").c_str(), CDomain::typeUser);
  mine.AddStock("SHHQ600001");
  mine.AddStock("SHHQ900901");
  groups.AddDomain(mine);
  ShowTab(CRankingView::kFavourites);
  EXPECT_EQ(Codes(view->GetList(0)), (std::vector<std::string>{"SHHQ900901", "SHHQ600001"}))
      << "the group's codes, whatever their kind";

  // Added elsewhere while the page is behind another view: the next
  // activation shows it.
  groups.ElementAt(groups.IndexOf(wp::ToCodePage("自选股").c_str())).AddStock("SHHQ600004");
  // The scope works on the codes taken when the tab was chosen, so the added stock does not show
  // yet.
  EXPECT_EQ(Codes(view->GetList(0)).size(), 2u);
  CView* page = view;  // as the frame calls it
  page->OnActivateView(FALSE, nullptr, view);
  page->OnActivateView(TRUE, view, nullptr);
  Pump();
  // After the activation the group is read again, and 600004 with its 4 falls in behind 9 and 5.
  EXPECT_EQ(Codes(view->GetList(0)), (std::vector<std::string>{"SHHQ900901", "SHHQ600001", "SHHQ600004"}));
  groups.RemoveAll();
}

TEST_F(RankingPage, TwoClicksOnARowWithin300msOpenItsStockWithTheRowsAsTheBrowsingList) {
  wp::VirtualClock clock;
  wp::SetClock(&clock);
  CRankingWnd* list = view->GetList(0);
  MoveTo(list, 1);
  // The click carries position 0, so the row is the one hovered last, which is why MoveTo comes
  // first.
  list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  // Exactly 300 ms is already too late. The third click comes 299 ms after the second but on row
  // 2, so it only starts a new pair; the fourth follows it by 100 ms on the same row and opens the
  // stock.
  clock.Advance(300);
  list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(shell.intradayShown, 0) << "300 ms apart";
  clock.Advance(299);
  MoveTo(list, 2);
  list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(shell.intradayShown, 0) << "another row";
  clock.Advance(100);
  list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  // The clock is a local variable. It is taken out before the first ASSERT, which could leave the
  // test and let others use a clock that is gone.
  wp::SetClock(nullptr);
  ASSERT_EQ(shell.intradayShown, 1);
  ASSERT_EQ(shell.history.size(), 1u);
  EXPECT_EQ(shell.history[0], RUNTIME_CLASS(CRankingView));
  CStockInfo current;
  ASSERT_TRUE(AfxGetProfile().GetCurrentStock(&current));
  // Row 2 of the descending list, the stock with day value 2.
  EXPECT_STREQ(current.GetStockMarketCode(), "SHHQ600003");
  EXPECT_EQ(AfxGetProfile().GetCurrentStockListKind(), 2);
  EXPECT_EQ(AfxGetProfile().GetRealTimeChartCount(), 1);
}

TEST_F(RankingPage, TheRowsMenuAddsItsStockToTheFavouritesThroughTheFrame) {
  CRankingWnd* list = view->GetList(0);
  MoveTo(list, 0);
  std::vector<QString> shown;
  // The entries are built with the name of the stock clicked: row 0 is 600001, which the test
  // market calls 沪股1.
  ChooseInNextMenu("\"沪股1\" 加入自选股", &shown);
  const RECT rows = list->RowsRect();
  list->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(rows.left + 40, rows.top + 10));
  Pump();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], QString("\"沪股1\" 添加到分组"));
  // The list changes no group itself; it passes the code to the frame in a message, and the
  // frame's record of it is what is checked.
  ASSERT_EQ(frame->requests.size(), 1u);
  EXPECT_EQ(frame->requests[0].message, WM_ADD_MY_STOCK);
  EXPECT_EQ(frame->requests[0].code, "SHHQ600001");
}

}  // namespace
