// 资金流向 as a user meets it in the 资金行为分析 dialog: the lists over the
// full width with empty 行业 boards until 计算, 计算 filling them, a board's
// members in the stock list, the day span and 翻红天数 changing only what
// they show until the next 计算, the header layout, the subscriptions only
// while the dialog shows, the pushed quotes, and the view record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "domain.h"
#include "fund_behavior_dlg.h"
#include "fund_flow_view.h"
#include "index_domain_file.h"
#include "kline_pane_wnd.h"
#include "pattern_dlgs.h"
#include "profile.h"
#include "song_font.h"
#include "text_codec.h"
#include "picker_date.h"
#include "tlv.h"
#include "tool_fixture.h"
#include "ui_test_util.h"
#include "wait_pump.h"
#include "zj_stock_list.h"

namespace {

// Bars() and Behaviour() count forward from 20240101 by plain addition, so their twentieth entry,
// 20240101 + 19, falls exactly on this date. More than 31 entries would run past the end of
// January and give numbers that are no dates.
constexpr uint32_t kTradeDate = 20240120;

// 20 days of bars up to the trade date.
std::vector<Bar> Bars() {
  // The fifth value climbs by 0.1 a day, from 10.0 on the first bar to 11.9 on the trade date, so
  // the days can be told apart while the other prices stay flat.
  std::vector<Bar> bars;
  for (uint32_t i = 0; i < 20; ++i) bars.push_back({20240101 + i, 10, 11, 9, 10 + 0.1f * float(i), 1000, 5000});
  return bars;
}

// Daily fund-behaviour records up to the trade date: all 拉升 or all 打压.
std::string Behaviour(uint32_t id, bool up) {
  // Records are joined back to back, oldest first, dated like the bars. The 100 goes into slot 0
  // for a rising stock and slot 3 for a falling one; after a 计算 the tests expect a positive
  // fund1[0] from the first and a negative one from the second.
  std::string records;
  for (uint32_t i = 0; i < 20; ++i)
    records += BehaviourRecord(id, 20240101 + i, up ? std::array<int32_t, 6>{100, 0, 0, 0, 0, 0}
                                                    : std::array<int32_t, 6>{0, 0, 0, 100, 0, 0});
  return records;
}

// Fixture with six stocks, ids 1 to 6, and the dialog already open on them. The counts in the
// tests (two 行业 boards, one member, six rows) follow from the data laid down in SetUp, so adding a
// stock or domain there shifts the expected numbers of several tests.
class FundFlowView : public FlowToolTest {
 protected:
  // The data comes first and the dialog last, because the first test expects rows for all six
  // stocks as soon as the dialog is open. A failed ASSERT in here makes gtest skip the test body,
  // but TearDown still runs.
  void SetUp() override {
    receiver_.tradeDate = kTradeDate;
    index_ = receiver_.Add("SHHQ000001", 1);
    rising_ = receiver_.Add("BARD880301", 2);
    falling_ = receiver_.Add("BARD880302", 3);
    concept_ = receiver_.Add("BARD880501", 4);
    member_ = receiver_.Add("SHHQ600000", 5);
    other_ = receiver_.Add("SZHQ000002", 6);
    // concept_ is left out and so has neither bars nor records; other_ gets bars here but no
    // behaviour records below. Tests that need computed fund values therefore use rising_,
    // falling_ or member_.
    for (RowStock* s : {index_, rising_, falling_, member_, other_}) s->SetBars(Bars());
    rising_->records[DATAKIND_FUNDACTION_DAY] = Behaviour(2, true);
    falling_->records[DATAKIND_FUNDACTION_DAY] = Behaviour(3, false);
    member_->records[DATAKIND_FUNDACTION_DAY] = Behaviour(5, true);
    AfxGetTradeDomainContainer().AddDomain(CDomain(2, "BARD880301", "银行", CDomain::typeTrade));
    AfxGetTradeDomainContainer().AddDomain(CDomain(3, "BARD880302", "钢铁", CDomain::typeTrade));
    // The one membership in the data: 银行 holds member_, while 钢铁 stays without stocks. The tests
    // use the first board for a filled stock list and the second for an emptied one.
    AfxGetTradeDomainContainer().AddDomainStock("银行", "SHHQ600000", FALSE);
    AfxGetNotionDomainContainer().AddDomain(CDomain(4, "BARD880501", "芯片", CDomain::typeNotion));
    // The index family comes only from its file in the work folder.
    previousWork_ = AfxGetProfile().GetWorkDirectory().str();
    // The work directory belongs to the whole process, so the old one is kept in previousWork_
    // beforehand and put back in TearDown. The index file's path is asked for after this change,
    // and its data folder must exist before the file can be written.
    AfxGetProfile().SetWorkDirectory((folder_.path() + "/").c_str());
    std::filesystem::create_directories(folder_.path() + "/data");
    ASSERT_TRUE(WriteIndexDomainFile(AfxGetProfile().GetIndexDomainFile().str()));
    ASSERT_TRUE(AfxGetIndexDomainContainer().LoadDomainFile(AfxGetProfile().GetIndexDomainFile(), 34));
    board_.codes = {"SHHQ600000", "SZHQ000002"};
    host_.board = &board_;
    StartPlugin();
    // One favourite, other_, against two codes in the board double: tab 个股 then shows one row for
    // 自选股 and two for 全部股票, which lets a test see which radio is in force.
    groups_.favourites = {"SZHQ000002"};
    Flow().groups = &groups_;
    plugin_->ShowFundBehaviorDlg();
    dialog_ = plugin_->FundBehaviorDlg();
    ASSERT_NE(dialog_, nullptr);
    // The pixel positions in the tests are taken at this size. Pumping the messages at the end of
    // SetUp lets what was posted while the dialog opened be served before a test looks at the
    // view.
    dialog_->MoveWindow(0, 0, 1100, 700, TRUE);
    view_ = dynamic_cast<CFundFlowView*>(dialog_->View());
    ASSERT_NE(view_, nullptr);
    wp::PumpMessages();
  }
  void TearDown() override {
    // The domain containers and the work directory outlive the fixture. Without emptying and
    // restoring them, the boards of one test would still be there when the next SetUp adds its
    // own.
    FlowToolTest::TearDown();
    AfxGetProfile().SetWorkDirectory(previousWork_.c_str());
    for (CDomainContainer* c :
         {&AfxGetTradeDomainContainer(), &AfxGetNotionDomainContainer(), &AfxGetIndexDomainContainer()})
      c->RemoveAll();
  }
  void Click(UINT id) {
    // Sends just the command a button would send, so no check mark changes on the way. Tests that
    // switch radios must set both check states themselves before calling this. SendMessage returns
    // after the view has handled the command.
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(view_->Control(id)->m_hWnd));
  }
  void Compute() {
    // Starts a 计算 and pumps messages until the view has stopped running and control 2 is enabled
    // again. Blocking without pumping would not do, as the worker waits for this thread. The
    // ASSERT leaves just this helper on a timeout; the calling test goes on with its failure
    // recorded.
    Click(CFundFlowView::kCalcButton);
    ASSERT_TRUE(PumpUntil([&] { return !view_->IsRunning() && view_->Control(2)->IsWindowEnabled(); }));
  }
  void ChooseDays(int index) {
    auto* combo = static_cast<CComboBox*>(view_->Control(CFundFlowView::kDaysCombo));
    // SetCurSel changes the selection without notifying the parent, so CBN_SELCHANGE has to be
    // sent by hand. Indexes 0, 1 and 2 give spans of 1, 3 and 5 days.
    combo->SetCurSel(index);
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(CFundFlowView::kDaysCombo, CBN_SELCHANGE), LPARAM(combo->m_hWnd));
  }
  void Choose(IStockObject* stock, int mode) {
    // Windows gives the same message number to everyone who registers the same string, so this
    // reaches the view without a shared constant. The lists post this notice; sending it here
    // means its effect can be checked on the next line.
    static const UINT chosen = RegisterWindowMessage("WM_CURRENT_STOCK_CHANGED");
    view_->SendMessage(chosen, WPARAM(stock), mode);
  }
  CRect RectOf(CWnd* w) const {
    CRect r;
    w->GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates. Converting to the view's client area makes the
    // result independent of where the dialog stands on the screen and comparable with SplitX,
    // SplitY and LabelRect.
    view_->ScreenToClient(&r);
    return r;
  }
  std::string Caption(UINT id) {
    CString text;
    view_->Control(id)->GetWindowText(text);
    return text.GetString();
  }
  const FundFlowRow* RowOf(CZJStockList* list, IStockObject* stock) const {
    // Finds a row by the stock's identity, so tests don't depend on the list's sort order. Gives
    // null when the stock has no row; fetch it again after a 计算 or a push instead of keeping the
    // pointer.
    for (const FundFlowRow& r : list->Rows())
      if (r.stock == stock) return &r;
    return nullptr;
  }
  // The saved record without the panes' items, which the test host's
  // charts refuse.
  std::vector<BYTE> Saved() {
    // Takes the 70 fixed bytes as they are, then walks the nested records and writes 247 and 246
    // again with a head of tag, low length byte and high length byte. A value of 300 bytes, for
    // example, gets the length bytes 0x2C and 0x01.
    std::vector<BYTE> buffer(65536);
    const int saved = view_->SaveState(buffer.data(), int(buffer.size()));
    EXPECT_GT(saved, kFixedBytes);
    std::vector<BYTE> out(buffer.begin(), buffer.begin() + kFixedBytes);
    TlvWalk(buffer.data() + kFixedBytes, saved - kFixedBytes, [&](uint8_t tag, const uint8_t* value, int length) {
      if (tag == 247 || tag == 246) {
        out.insert(out.end(), {tag, BYTE(length & 0xFF), BYTE(length >> 8)});
        out.insert(out.end(), value, value + length);
      }
      return true;
    });
    return out;
  }
  static bool HasTag(const std::vector<BYTE>& record, uint8_t wanted) {
    // Starts behind the fixed items, so a tag found here is that of a nested record. The callback
    // returns true to keep the walk going, and an earlier match is kept through later items.
    bool found = false;
    TlvWalk(record.data() + kFixedBytes, int(record.size()) - kFixedBytes, [&](uint8_t tag, const uint8_t*, int) {
      found = found || tag == wanted;
      return true;
    });
    return found;
  }
  // Ten items of 7 bytes: a 3-byte head (tag and two length bytes) and a 4-byte value. Item i,
  // counted from 0, thus starts at byte i * 7 and its value at i * 7 + 3.
  static constexpr int kFixedBytes = 10 * 7;

  // Filled in SetUp before the switch to the temporary folder; TearDown needs it to undo that
  // switch.
  std::string previousWork_;
  BoardDouble board_;
  GroupsDouble groups_;
  CFundBehaviorDlg* dialog_ = nullptr;
  CFundFlowView* view_ = nullptr;
  RowStock *index_, *rising_, *falling_, *concept_, *member_, *other_;
};

TEST_F(FundFlowView, TheDialogOpensWithTheListsOverTheFullWidthAndEmptyIndustryBoards) {
  EXPECT_EQ(::GetParent(view_->m_hWnd), dialog_->m_hWnd);
  EXPECT_EQ(view_->GetDlgCtrlID(), CFundBehaviorDlg::kViewId);
  EXPECT_FALSE(view_->IsHiddenInstance());
  CRect client, dialogClient;
  view_->GetClientRect(&client);
  dialog_->GetClientRect(&dialogClient);
  EXPECT_EQ(client.Size(), dialogClient.Size()) << "the view fills its dialog";

  EXPECT_TRUE(view_->PanesHidden());
  EXPECT_EQ(Caption(CFundFlowView::kPanesButton), "显示K线");
  EXPECT_FALSE(view_->BoardPane()->IsWindowVisible());
  EXPECT_EQ(RectOf(view_->BoardList()).left, 0);
  EXPECT_GE(RectOf(view_->BoardList()).right, client.right) << "the lists over the full width";
  EXPECT_GE(RectOf(view_->StockList()).right, client.right);
  EXPECT_EQ(RectOf(view_->BoardList()).top, CFundFlowView::kBodyTop);

  EXPECT_EQ(view_->CurrentTab(), CFundFlowView::kBoardTab);
  // Two out of the three boards: rising_ and falling_ were added to the trade container, concept_
  // to the notion container, and the list opens on the trade family. Their values must still be
  // zero although bars and records are there.
  ASSERT_EQ(view_->BoardList()->Rows().size(), 2u) << "the two 行业 boards";
  for (const FundFlowRow& r : view_->BoardList()->Rows()) {
    EXPECT_TRUE(r.stock == rising_ || r.stock == falling_);
    EXPECT_EQ(r.price, 0.0f);
    EXPECT_EQ(r.fund1[0], 0.0f);
    EXPECT_EQ(r.turnRedDays[0], 0);
  }
  // Boards of the three families, the index family and the code list.
  EXPECT_EQ(view_->Rows().size(), 6u);
  // The six rows counted above are two trade boards, one notion board, the index stock and the two
  // codes from the board double.
  EXPECT_TRUE(view_->Rows().count(index_)) << "the index family's stock has a row";
  EXPECT_FALSE(view_->HasWorker()) << "nothing is computed on opening";
  EXPECT_EQ(view_->Control(CFundFlowView::kTurnRedButtonB)->IsWindowVisible(), FALSE) << "button B is never placed";
}

TEST_F(FundFlowView, ComputeFillsTheBoardsAndABoardsMembersFillTheStockList) {
  // Everything below relies on this run: computed rows are held per stock, so choosing a board
  // afterwards shows its member's values without another 计算.
  Compute();
  EXPECT_EQ(view_->EndDate(), kTradeDate);
  const FundFlowRow* up = RowOf(view_->BoardList(), rising_);
  const FundFlowRow* down = RowOf(view_->BoardList(), falling_);
  ASSERT_TRUE(up && down);
  EXPECT_GT(up->fund1[0], 0.0f);
  EXPECT_LT(down->fund1[0], 0.0f);
  EXPECT_GT(up->price, 0.0f) << "the end date's close";
  EXPECT_EQ(up->turnRedDays[0], 1) << "当日 counts the end date only";
  EXPECT_EQ(down->turnRedDays[0], 0);

  // Choosing a board acts on two places, the stock list, which takes the board's members, and the
  // board pane, which takes the board itself. Both are checked because the later null choice must
  // leave the pane as it was.
  Choose(rising_, CZJStockList::kFlowBoardList);
  ASSERT_EQ(view_->StockList()->Rows().size(), 1u);
  EXPECT_EQ(view_->StockList()->Rows()[0].stock, member_);
  EXPECT_GT(view_->StockList()->Rows()[0].fund1[0], 0.0f) << "the member's computed row";
  EXPECT_EQ(view_->BoardPane()->GetStock(), rising_);
  // A board without members empties the stock list; a null stock changes nothing.
  Choose(falling_, CZJStockList::kFlowBoardList);
  EXPECT_EQ(view_->StockList()->Rows().size(), 0u);
  Choose(nullptr, CZJStockList::kFlowBoardList);
  EXPECT_EQ(view_->BoardPane()->GetStock(), falling_);

  // Tab 个股: the favourites, then all stocks; a stock's pane pair.
  view_->SelectTab(CFundFlowView::kStockTab);
  EXPECT_FALSE(view_->BoardList()->IsWindowVisible());
  EXPECT_FALSE(view_->Control(CFundFlowView::kTradeRadio)->IsWindowVisible());
  ASSERT_EQ(view_->StockList()->Rows().size(), 1u);
  EXPECT_EQ(view_->StockList()->Rows()[0].stock, other_);
  // Click sends the command alone, so the old radio is cleared and the new one set by hand. With
  // both left checked the view could not tell which choice is meant.
  static_cast<CButton*>(view_->Control(CFundFlowView::kFavouriteRadio))->SetCheck(BST_UNCHECKED);
  static_cast<CButton*>(view_->Control(CFundFlowView::kAllStocksRadio))->SetCheck(BST_CHECKED);
  Click(CFundFlowView::kAllStocksRadio);
  EXPECT_EQ(view_->StockList()->Rows().size(), 2u);
  // The board list's notice is posted: one served after the tab changed keeps the stocks.
  Choose(rising_, CZJStockList::kFlowBoardList);
  EXPECT_EQ(view_->StockList()->Rows().size(), 2u) << "a board chosen off tab 板块 changes no stock list";
  Choose(other_, CZJStockList::kFlowStockList);
  EXPECT_EQ(view_->StockPane()->GetStock(), other_);
  Choose(member_, CZJStockList::kFlowStockList);
  EXPECT_EQ(view_->BoardPane()->GetStock(), index_) << "a Shanghai stock shows the Shanghai composite";
  // 自选股 again without any favourites: an empty list, not the rows held before.
  Flow().groups = nullptr;
  static_cast<CButton*>(view_->Control(CFundFlowView::kAllStocksRadio))->SetCheck(BST_UNCHECKED);
  static_cast<CButton*>(view_->Control(CFundFlowView::kFavouriteRadio))->SetCheck(BST_CHECKED);
  Click(CFundFlowView::kFavouriteRadio);
  EXPECT_EQ(view_->StockList()->Rows().size(), 0u);
}

// 资金行为分析 opens at the size of its layout (537 by 298 units of the
// system font, as its layout names no font), and 资金流向 inside it shows
// every control of its header within the dialog for each day span.
TEST_F(FundFlowView, TheDialogOpensAtItsLayoutsSizeWithEveryHeaderControlInside) {
  // A second dialog, made without a parent, because SetUp has already resized the fixture's own to
  // 1100 by 700 and its layout size can no longer be read from it.
  CFundBehaviorDlg dialog;
  ASSERT_TRUE(dialog.CreateFromModule(nullptr));
  CRect layout(0, 0, 537, 298);
  dialog.MapDialogRect(&layout);
  CRect client;
  dialog.GetClientRect(&client);
  EXPECT_EQ(client.Size(), layout.Size());
  // The units are those of a font of the system's size: 16 pixels high,
  // letters half as wide, measured.
  const LOGFONT system = SongFontRecord(-16, DEFAULT_CHARSET, 0);
  CFont font;
  font.CreateFontIndirect(&system);
  CClientDC dc(&dialog);
  CFont* old = dc.SelectObject(&font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  const CSize letters = dc.GetTextExtent(CString("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  dc.SelectObject(old);
  // The usual dialog unit arithmetic, with the + 2 and + 4 rounding to the nearest pixel. If the
  // 52 letters measure 416 pixels, the average is (16 + 1) / 2 = 8 and the width (4296 + 2) / 4 =
  // 1074; a font height of 16 gives (4768 + 4) / 8 = 596.
  EXPECT_EQ(layout.Width(), (537 * ((letters.cx / 26 + 1) / 2) + 2) / 4);
  EXPECT_EQ(layout.Height(), (298 * int(tm.tmHeight) + 4) / 8);

  auto* view = dynamic_cast<CFundFlowView*>(dialog.View());
  ASSERT_NE(view, nullptr);
  CRect inside;
  view->GetWindowRect(&inside);
  EXPECT_EQ(inside.Size(), client.Size()) << "the window fills the dialog";
  auto combo = static_cast<CComboBox*>(view->Control(CFundFlowView::kDaysCombo));
  // All three spans are tried because the header moves with them: the date controls stand 165
  // pixels further right for 3 and 5 days, which is where controls are most likely to run over the
  // right edge.
  for (int index : {0, 1, 2}) {
    combo->SetCurSel(index);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(CFundFlowView::kDaysCombo, CBN_SELCHANGE), LPARAM(combo->m_hWnd));
    // The progress bar shows while 计算 runs: it counts too.
    for (UINT id : {CFundFlowView::kReceiveButton, CFundFlowView::kCalcButton, CFundFlowView::kCancelButton,
                    CFundFlowView::kDatePicker, CFundFlowView::kProgress, CFundFlowView::kPanesButton,
                    CFundFlowView::kDaysCombo, CFundFlowView::kFundTypeCombo, CFundFlowView::kTurnRedButtonA,
                    CFundFlowView::kTradeRadio, CFundFlowView::kRegionRadio, CFundFlowView::kNotionRadio}) {
      CWnd* control = view->Control(id);
      ASSERT_NE(control, nullptr) << id;
      // At one day button A is hidden, so where its rectangle lies doesn't matter to the user.
      if (id == CFundFlowView::kTurnRedButtonA && view->Days() == 1) continue;  // hidden
      CRect r;
      control->GetWindowRect(&r);
      view->ScreenToClient(&r);
      EXPECT_TRUE(r.right <= client.right && r.bottom <= client.bottom && r.left >= 0 && r.top >= 0)
          << "control " << id << " at days " << view->Days() << ": " << r.left << ".." << r.right << " of "
          << client.right;
    }
    for (int i = 0; i < CFundFlowView::kLabels; ++i)
      EXPECT_LE(view->LabelRect(i).right, client.right) << "label " << i << " at days " << view->Days();
  }
}

TEST_F(FundFlowView, WithoutItsWindowTheDialogTakesAnyStateAndGivesAnEmptyRecord) {
  // Just the C++ object, with no window created. Loading reports success whether the record is
  // tried or applied, saving writes 0 bytes, the state tag is 0 and a subscription asks for
  // nothing.
  CFundBehaviorDlg bare;
  const BYTE state[8] = {0xF7, 1, 0, 1};
  EXPECT_EQ(bare.LoadState(state, int(sizeof state), FALSE), 1);
  EXPECT_EQ(bare.LoadState(state, int(sizeof state), TRUE), 1);
  BYTE buffer[64];
  EXPECT_EQ(bare.SaveState(buffer, int(sizeof buffer)), 0);
  EXPECT_EQ(bare.GetStateTag(), 0);
  EXPECT_EQ(bare.SubscribeData(&collector_, 0), 0);
}

TEST_F(FundFlowView, TheDaySpanAndTheHeaderLayout) {
  // 当日: the 翻红天数 label and button A hidden, the date controls 165 px left.
  const struct {
    // The spans run 1, 5, 3 and back to 1, so the header is checked going both ways. The picker's
    // left edge is 515 for one day and 680 otherwise; 计算 follows 105 to the right (620 or 785) and
    // label 4 starts 65 to the left (450 or 615).
    int index, days;
    bool buttonShown;
    int pickerLeft;
  } cases[] = {{0, 1, false, 445 + 70}, {2, 5, true, 610 + 70}, {1, 3, true, 610 + 70}, {0, 1, false, 445 + 70}};
  for (const auto& c : cases) {
    ChooseDays(c.index);
    EXPECT_EQ(view_->Days(), c.days);
    EXPECT_EQ(view_->BoardList()->GetMode(), c.days) << "the list's column set follows at once";
    EXPECT_EQ(view_->StockList()->GetMode(), c.days);
    EXPECT_EQ(view_->Control(CFundFlowView::kTurnRedButtonA)->IsWindowVisible() != 0, c.buttonShown) << c.days;
    EXPECT_EQ(CRect(view_->LabelRect(3)).IsRectEmpty(), !c.buttonShown) << c.days;
    EXPECT_EQ(RectOf(view_->Control(CFundFlowView::kDatePicker)).left, c.pickerLeft) << c.days;
    EXPECT_EQ(RectOf(view_->Control(CFundFlowView::kCalcButton)).left, c.pickerLeft + 105) << c.days;
    EXPECT_EQ(view_->LabelRect(4).left, c.pickerLeft - 65) << c.days;
  }
  EXPECT_FALSE(view_->HasWorker()) << "no day span recomputes";
  EXPECT_EQ(RectOf(view_->Control(CFundFlowView::kDaysCombo)).left, 240);
  EXPECT_EQ(RectOf(view_->Control(CFundFlowView::kNotionRadio)), CRect(175, 33, 255, 57));

  // The panes shown: lists left of the column split, the panes at its right.
  Click(CFundFlowView::kPanesButton);
  EXPECT_EQ(Caption(CFundFlowView::kPanesButton), "隐藏K线");
  const int x = view_->SplitX(), y = view_->SplitY();
  // The right and bottom edges of a rectangle are exclusive. With a split at x = 600 the list's
  // last column is 598 and the pane begins at 601, which leaves columns 599 and 600 as the bar to
  // grab.
  EXPECT_EQ(RectOf(view_->BoardList()), CRect(0, 60, x - 1, y - 1));
  EXPECT_EQ(RectOf(view_->BoardPane()).left, x + 1);
  EXPECT_EQ(RectOf(view_->StockPane()).top, y + 1);
  // Dragging the column split moves it; the drag keeps 50 px from the edge.
  CRect client;
  view_->GetClientRect(&client);
  // The move and the release are posted before the press is sent. The press handler reads them
  // from the queue while it tracks the drag and returns after the release; posted later, they
  // would come too late for a SendMessage that is still waiting for them.
  view_->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 300));
  view_->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 300));
  view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 300));
  // The mouse went to x = 5, but the split stops at 50. The split is kept as a share of the width,
  // so turning it back into pixels may be one off, hence the tolerance.
  EXPECT_NEAR(view_->SplitX(), 50, 1);
  EXPECT_FLOAT_EQ(view_->HorizontalRatio(), 50.0f / float(client.Width()));
}

TEST_F(FundFlowView, TabsAndTheRowSplitFollowTheMouse) {
  auto press = [&](CPoint p) { view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); };
  const CPoint stockTab = CRect(view_->TabRect(1)).CenterPoint();
  press(stockTab);
  EXPECT_EQ(view_->CurrentTab(), CFundFlowView::kStockTab);
  EXPECT_TRUE(view_->Control(CFundFlowView::kFavouriteRadio)->IsWindowVisible());
  press(stockTab);
  EXPECT_EQ(view_->CurrentTab(), CFundFlowView::kStockTab) << "the current tab again changes nothing";
  press(CRect(view_->TabRect(0)).CenterPoint());
  ASSERT_EQ(view_->CurrentTab(), CFundFlowView::kBoardTab);

  // On tab 板块 the row split drags anywhere across, down to 50 px above the bottom.
  CRect client;
  view_->GetClientRect(&client);
  const int y = view_->SplitY();
  // Same order as for the column split: queue the move and the release, then press. The target, 10
  // pixels above the bottom, lies past the limit, so the split ends 50 pixels above it.
  view_->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(100, client.bottom - 10));
  view_->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, client.bottom - 10));
  press(CPoint(100, y));
  EXPECT_NEAR(view_->SplitY(), client.bottom - 50, 1);
  EXPECT_EQ(RectOf(view_->BoardList()).bottom, view_->SplitY() - 1);
  EXPECT_EQ(RectOf(view_->StockList()).top, view_->SplitY() + 1);
  // A 计算 that runs refuses a tab change (its worker waits for this thread to hear it started).
  Click(CFundFlowView::kCalcButton);
  ASSERT_TRUE(view_->IsRunning());
  // The view is certain to be running still, since no message has been pumped since the click and
  // the worker cannot get past its start without this thread. Pumping first would make this check
  // depend on timing.
  view_->SelectTab(CFundFlowView::kStockTab);
  EXPECT_EQ(view_->CurrentTab(), CFundFlowView::kBoardTab);
  // Lets the run finish before the fixture is taken down.
  ASSERT_TRUE(PumpUntil([&] { return !view_->IsRunning(); }));
}

TEST_F(FundFlowView, ANewTurnRedNumberChangesOnlyTheButtonUntilCompute) {
  ChooseDays(1);
  // Set up before the click, because the click opens a modal dialog and doesn't return until that
  // closes. The callback gives false until the 翻红天数 dialog is active and visible, then types 35
  // and confirms.
  uitest::RetryUntil([] {
    auto* d = dynamic_cast<CDialog*>(CWnd::FromHandle(::GetActiveWindow()));
    if (!d || d->m_lpszTemplateName != CTurnRedDaysDlg::kTemplateId || !d->IsWindowVisible()) return false;
    d->SetDlgItemText(CTurnRedDaysDlg::kDaysEdit, "35");
    d->SendMessage(WM_COMMAND, IDOK, 0);
    return true;
  });
  Click(CFundFlowView::kTurnRedButtonA);
  // The button is the pending input and TurnRedA() the number last computed with. They differ
  // here, 35 against 20, until Compute() carries the button's number over to both A and B.
  EXPECT_EQ(Caption(CFundFlowView::kTurnRedButtonA), "35");
  EXPECT_EQ(view_->TurnRedA(), 20);
  EXPECT_FALSE(view_->HasWorker());
  Compute();
  EXPECT_EQ(view_->TurnRedA(), 35);
  EXPECT_EQ(view_->TurnRedB(), 35) << "B takes button A's number";
  EXPECT_EQ(view_->LastInputs().turnRedA, 35);
  EXPECT_EQ(view_->LastInputs().turnRedB, 35);
  EXPECT_EQ(view_->LastInputs().days, 3);
  // The number is 35, yet there are 20 records, so the count stops at what exists.
  EXPECT_EQ(RowOf(view_->BoardList(), rising_)->turnRedDays[0], 20) << "all 20 records up";
}

TEST_F(FundFlowView, SubscribesOnlyWhileTheDialogShows) {
  // The stock list sorted by 涨幅 asks for its field in both exchanges;
  // the board list keeps its sort by 最新价.
  view_->StockList()->SortByColumn(view_->StockList()->ColumnIndexOf(3), TRUE);
  collector_.Clear();
  EXPECT_EQ(plugin_->SubscribeData(&collector_, 0), 1);
  // Compared as a sequence, so the order of the requests counts too. Field 123 is asked for under
  // the board tag alone and 127 under the two exchange tags, matching the lists' different sort
  // columns.
  const std::vector<FakeCollector::Flagged> expected = {
      {kFlowTagBARD, 185}, {kFlowTagSHHQ, 185}, {kFlowTagSZHQ, 185}, {kFlowTagBARD, 129}, {kFlowTagSHHQ, 129},
      {kFlowTagSZHQ, 129}, {kFlowTagBARD, 123}, {kFlowTagSZHQ, 127}, {kFlowTagSHHQ, 127}};
  EXPECT_EQ(collector_.flagged, expected);
  // The boards, then the first board's member that the board list chose, each with three kinds.
  std::vector<std::pair<uint32_t, uint32_t>> stocks;
  for (const FakeCollector::Stock& s : collector_.stocks) stocks.emplace_back(s.stkId, s.kind);
  // Three stocks with three kinds each make nine entries: both boards for one kind after the
  // other, then member_ (id 5). The index, the notion board and other_ must not appear.
  const std::vector<std::pair<uint32_t, uint32_t>> wanted = {
      {2, DATAKIND_REPORT}, {3, DATAKIND_REPORT}, {2, DATAKIND_FUNDACTION}, {3, DATAKIND_FUNDACTION},
      {2, DATAKIND_FUNDFLOW_MIN}, {3, DATAKIND_FUNDFLOW_MIN}, {5, DATAKIND_REPORT}, {5, DATAKIND_FUNDACTION},
      {5, DATAKIND_FUNDFLOW_MIN}};
  EXPECT_EQ(stocks, wanted);

  // Cancel hides the dialog and keeps its window, so dialog_ can still be asked afterwards. The
  // collector is cleared again so that the empty check speaks for the second call alone.
  dialog_->SendMessage(WM_COMMAND, IDCANCEL, 0);
  ASSERT_FALSE(dialog_->IsWindowVisible());
  collector_.Clear();
  EXPECT_EQ(plugin_->SubscribeData(&collector_, 0), 0);
  EXPECT_TRUE(collector_.flagged.empty() && collector_.stocks.empty()) << "nothing while hidden";

  // The test instance of a restore never subscribes.
  IPluginWindow* probe = FlowToolMakerOf(kSlotFundFlow).makeHidden(frame_);
  ASSERT_NE(probe, nullptr);
  void* p = nullptr;
  ASSERT_EQ(probe->QueryInterface(IID_IDataSubscription, &p), S_OK);
  EXPECT_EQ(static_cast<IDataSubscription*>(p)->SubscribeData(&collector_, 0), 0);
  EXPECT_TRUE(collector_.flagged.empty());
  probe->Release();
}

TEST_F(FundFlowView, TheRadiosKeepOneBrushUntilTheThemeChanges) {
  CClientDC dc(view_);
  auto ask = [&](UINT id) {
    // Windows asks a control's parent for its background this way, and the answer is the brush.
    // Whoever returns it must keep it alive, so a new brush per call would pile up GDI objects
    // with each repaint.
    return HBRUSH(view_->SendMessage(WM_CTLCOLORBTN, WPARAM(dc.GetSafeHdc()), LPARAM(view_->Control(id)->m_hWnd)));
  };
  const HBRUSH first = ask(CFundFlowView::kTradeRadio);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ask(CFundFlowView::kAllStocksRadio), first) << "one brush, not one per call";
  EXPECT_EQ(dc.GetTextColor(), AfxGetProfile().GetColor(25));
  EXPECT_NE(ask(CFundFlowView::kCalcButton), first) << "other controls keep the default";
  static const UINT theme = RegisterWindowMessage("STKUI_NOTIFY_THEME_CHANGED");
  view_->SendMessage(theme, 0, 0);
  // Compared with another radio's answer and not with the first brush: once that one is deleted,
  // GDI may give the new brush the same handle value, so a difference between the two would prove
  // nothing.
  const HBRUSH again = ask(CFundFlowView::kTradeRadio);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(ask(CFundFlowView::kNotionRadio), again);
}

TEST_F(FundFlowView, PushesFillTheMapAndRefreshTheListsOnlyForTodaysCalculation) {
  // The first number of an item is the field, the second the stock's id and the last the value.
  // Here 185 sets rising_'s mainFund and 123 its price, 170 is passed over, and 300 for falling_
  // must not even create an entry in the map.
  const std::string items =
      SortItem(185, 2, 2, 500) + SortItem(123, 2, 2, 1234) + SortItem(170, 2, 2, 999) + SortItem(300, 3, 2, 7);
  const TestPacket packet(DATAKIND_SERVERSORT, items, 19);
  static const UINT data = RegisterWindowMessage("_QUILL_WM_APP_STKRECEIVER_DATA");
  // Before 计算 the end date is unset: the map fills, the lists stay.
  view_->SendMessage(data, DATAKIND_SERVERSORT, LPARAM(packet.get()));
  ASSERT_TRUE(view_->Quotes().count(rising_));
  EXPECT_FLOAT_EQ(view_->Quotes().at(rising_).mainFund, 500.0f);
  EXPECT_FLOAT_EQ(view_->Quotes().at(rising_).price, 1234.0f);
  EXPECT_EQ(view_->Quotes().at(rising_).changePercent, 0.0f) << "field 170 changes nothing here";
  EXPECT_FALSE(view_->Quotes().count(falling_)) << "an unknown field changes nothing";
  EXPECT_EQ(RowOf(view_->BoardList(), rising_)->mainFund1, 0.0f);

  // 计算 on the trade date lays the day's quotes over the rows, and later pushes refresh them.
  Compute();
  // The pushed price of 1234 replaces the close from the bars, which shows that the quotes
  // received before the 计算 were kept and are laid over the computed rows.
  EXPECT_FLOAT_EQ(RowOf(view_->BoardList(), rising_)->mainFund1, 500.0f);
  EXPECT_FLOAT_EQ(RowOf(view_->BoardList(), rising_)->price, 1234.0f);
  const TestPacket later(DATAKIND_SERVERSORT, SortItem(185, 3, 2, 800), 19);
  view_->SendMessage(data, DATAKIND_SERVERSORT, LPARAM(later.get()));
  EXPECT_FLOAT_EQ(RowOf(view_->BoardList(), falling_)->mainFund1, 800.0f);

  // A past end date: the map still fills, the lists keep their rows.
  SetPickerDateOf(static_cast<CDateTimeCtrl*>(view_->Control(CFundFlowView::kDatePicker)), 20240115);
  Compute();
  ASSERT_EQ(view_->EndDate(), 20240115u);
  // Read after the second 计算, since that run builds the rows anew. The push of 900 must then reach
  // the map and leave this number alone.
  const float before = RowOf(view_->BoardList(), falling_)->mainFund1;
  const TestPacket past(DATAKIND_SERVERSORT, SortItem(185, 3, 2, 900), 19);
  view_->SendMessage(data, DATAKIND_SERVERSORT, LPARAM(past.get()));
  EXPECT_FLOAT_EQ(view_->Quotes().at(falling_).mainFund, 900.0f);
  EXPECT_EQ(RowOf(view_->BoardList(), falling_)->mainFund1, before);
}

TEST_F(FundFlowView, TheViewRecordRestoresAndAlwaysComputesAgain) {
  std::vector<BYTE> record = Saved();
  EXPECT_TRUE(HasTag(record, 247)) << "tab 板块 keeps the board list";
  // The dialog hands out its window's record and tag.
  std::vector<BYTE> fromDialog(65536), fromView(65536);
  const int n = dialog_->SaveState(fromDialog.data(), int(fromDialog.size()));
  ASSERT_EQ(n, view_->SaveState(fromView.data(), int(fromView.size())));
  EXPECT_TRUE(std::equal(fromDialog.begin(), fromDialog.begin() + n, fromView.begin()));
  EXPECT_EQ(dialog_->GetStateTag(), 0xF7);
  std::vector<BYTE> fixedOnly(record.begin(), record.begin() + kFixedBytes);
  EXPECT_EQ(view_->LoadState(fixedOnly.data(), int(fixedOnly.size()), FALSE), 1) << "the ten fixed items load";
  // Cuts the record to 63 bytes, nine whole items, so the refusal comes from the missing tenth and
  // not from an item broken in the middle.
  EXPECT_EQ(view_->LoadState(record.data(), kFixedBytes - 7, FALSE), 0) << "one missing refuses";
  // One fixed item changed: its tag, or its value (4 bytes after the 3-byte head).
  auto changed = [&](int item, uint8_t tag, const void* value) {
    std::vector<BYTE> r = record;
    EXPECT_EQ(r[size_t(item) * 7], tag);
    if (value) {
      std::memcpy(r.data() + item * 7 + 3, value, 4);
    } else {
      r[size_t(item) * 7] = 240;
    }
    return r;
  };
  const float outside = 7.5f;
  const struct {
    const char* name;
    std::vector<BYTE> record;
  } refused[] = {{"no radio choice (tag 250)", changed(6, 250, nullptr)},
                 {"a column split outside the window", changed(7, 249, &outside)}};
  // These are loaded with TRUE, as a real restore would be. A refusal must come before anything is
  // applied: the split stays at 0.75 and no worker appears.
  for (const auto& c : refused) EXPECT_EQ(view_->LoadState(c.record.data(), int(c.record.size()), TRUE), 0) << c.name;
  EXPECT_FLOAT_EQ(view_->HorizontalRatio(), 0.75f);
  EXPECT_FALSE(view_->HasWorker()) << "a refused or only tried record starts nothing";

  // The days selection (item 6) set to 5日: shown at once and computed with five days.
  const uint32_t five = 2;
  const std::vector<BYTE> fiveDays = changed(5, 242, &five);
  ASSERT_EQ(view_->LoadState(fiveDays.data(), int(fiveDays.size()), TRUE), 1);
  EXPECT_EQ(view_->Days(), 5);
  EXPECT_EQ(view_->BoardList()->GetMode(), 5);
  EXPECT_TRUE(view_->HasWorker()) << "a restore always computes again";
  ASSERT_TRUE(PumpUntil([&] { return !view_->IsRunning(); }));
  EXPECT_EQ(view_->LastInputs().days, 5);
  EXPECT_EQ(view_->LastInputs().endDate, kTradeDate);

  // Saved on tab 个股 with 全部股票: no board list item; restored on a fresh tab.
  view_->SelectTab(CFundFlowView::kStockTab);
  // Set without Click, so the view isn't told and its list isn't filled anew here. The two rows at
  // the end therefore come from the restore.
  static_cast<CButton*>(view_->Control(CFundFlowView::kFavouriteRadio))->SetCheck(BST_UNCHECKED);
  static_cast<CButton*>(view_->Control(CFundFlowView::kAllStocksRadio))->SetCheck(BST_CHECKED);
  const std::vector<BYTE> stocks = Saved();
  EXPECT_FALSE(HasTag(stocks, 247));
  EXPECT_TRUE(HasTag(stocks, 246));
  // Moves away from the saved tab first; otherwise the check for tab 个股 after the load would pass
  // even if the restore ignored the tab.
  view_->SelectTab(CFundFlowView::kBoardTab);
  ASSERT_EQ(view_->LoadState(stocks.data(), int(stocks.size()), TRUE), 1);
  EXPECT_EQ(view_->CurrentTab(), CFundFlowView::kStockTab);
  EXPECT_FALSE(view_->BoardList()->IsWindowVisible());
  EXPECT_EQ(static_cast<CButton*>(view_->Control(CFundFlowView::kAllStocksRadio))->GetCheck(), BST_CHECKED);
  EXPECT_TRUE(PumpUntil([&] { return !view_->IsRunning(); }));
  EXPECT_EQ(view_->StockList()->Rows().size(), 2u) << "all stocks";
}

}  // namespace
