// 板块轮值表 as a user meets it: every board under 轮休板块 before 计算, the
// tabs showing their families without computing, 计算 sorting the boards
// into the three lists, a board's members under it, the layout of the
// three lists, and the view record.
#include <gtest/gtest.h>

#include "domain.h"
#include "kline_pane_wnd.h"
#include "profile.h"
#include "resources.h"
#include "ui_qt.h"
#include "plate_duty_view.h"
#include "tlv.h"
#include "tool_fixture.h"
#include "wait_pump.h"
#include "zj_stock_list.h"

namespace {

// 20 days of bars whose close moves by the day's step.
std::vector<Bar> Bars(const std::vector<float>& steps) {
  std::vector<Bar> bars;
  float close = 10;
  for (size_t i = 0; i < steps.size(); ++i) {
    close *= 1 + steps[i] * 0.01f;
    bars.push_back({20240101 + uint32_t(i), close, close, close, close, 1000});
  }
  return bars;
}

class PlateDutyView : public FlowToolTest {
 protected:
  void SetUp() override {
    RegisterFlowResources();
    receiver_.tradeDate = 20240120;
    std::vector<float> flat(20, 0.1f), rising(20, 3.0f), falling(20, -1.0f);
    receiver_.Add("SHHQ000001", 1)->SetBars(Bars(flat));
    rising_ = receiver_.Add("BARD880301", 2);
    rising_->SetBars(Bars(rising));
    falling_ = receiver_.Add("BARD880302", 3);
    falling_->SetBars(Bars(falling));
    concept_ = receiver_.Add("BARD880501", 4);
    member_ = receiver_.Add("SHHQ600000", 5);
    AfxGetTradeDomainContainer().AddDomain(CDomain(2, "BARD880301", "银行", CDomain::typeTrade));
    AfxGetTradeDomainContainer().AddDomain(CDomain(3, "BARD880302", "钢铁", CDomain::typeTrade));
    AfxGetTradeDomainContainer().AddDomainStock("银行", "SHHQ600000", FALSE);
    AfxGetNotionDomainContainer().AddDomain(CDomain(4, "BARD880501", "芯片", CDomain::typeNotion));
    StartPlugin();
    view_ = new CPlateDutyView;
    ASSERT_EQ(view_->Create(frame_, 0), 1);
    view_->MoveWindow(0, 0, 1000, 633, TRUE);
    wp::PumpMessages();
  }
  void TearDown() override {
    FlowToolTest::TearDown();
    for (CDomainContainer* c : {&AfxGetTradeDomainContainer(), &AfxGetNotionDomainContainer()}) c->RemoveAll();
  }
  size_t Rows(int list) const { return view_->List(list)->Rows().size(); }
  void Compute() {
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(CPlateDutyView::kCalcButton, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return !view_->IsRunning() && view_->Control(2)->IsWindowEnabled(); }));
  }
  CRect RectOf(CWnd* w) const {
    CRect r;
    w->GetWindowRect(&r);
    view_->ScreenToClient(&r);
    return r;
  }

  CPlateDutyView* view_ = nullptr;
  RowStock *rising_, *falling_, *concept_, *member_;
};

TEST_F(PlateDutyView, TheThreeListsLieUnderTheirBands) {
  EXPECT_EQ(RectOf(view_->List(1)), CRect(0, 56, 499, 230));
  EXPECT_EQ(RectOf(view_->List(2)), CRect(0, 254, 499, 428));
  EXPECT_EQ(RectOf(view_->List(3)), CRect(0, 452, 499, 633));
  EXPECT_FALSE(view_->Pane(0)->IsWindowVisible()) << "the index pane stays hidden";
  // Panes hidden: the stock list reaches the right border.
  view_->SendMessage(WM_COMMAND, MAKEWPARAM(CPlateDutyView::kPanesButton, BN_CLICKED), 0);
  EXPECT_TRUE(view_->PanesHidden());
  EXPECT_GE(RectOf(view_->List(4)).right, 1000);
  EXPECT_EQ(RectOf(view_->Pane(1)).Width(), 0);
}

// A press, a move and the release, as the mouse sends them: the press's
// drag loop takes the queued move and release. The moves that the last
// layout made the platform send (the pointer lies outside) go first.
void Drag(CWnd* wnd, CPoint press, CPoint to) {
  wp::PumpMessages();
  ::PostMessage(wnd->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(to.x), WORD(to.y)));
  ::PostMessage(wnd->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(WORD(to.x), WORD(to.y)));
  ::SendMessage(wnd->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(press.x), WORD(press.y)));
}

TEST_F(PlateDutyView, SplittersFollowTheMouseWithinTheirLimitsAndMakeRoom) {
  // At 1000 x 633 the body is 600 high from y 33: x1 500, x2 700, the
  // bands at 33, 231 and 429, the pane split at 333. Each drag starts
  // where the one before left the splitters.
  const struct {
    const char* what;
    CPoint press, to;
    float column1, column2, onDuty, overtime, rest, row;
  } drags[] = {
      {"column 1 past x2 moves column 2 half way to the edge", {500, 300}, {800, 300}, 0.8f, 0.9f, 0, 0.33f, 0.66f, 0.5f},
      {"column 2 left of x1 halves column 1", {900, 300}, {600, 300}, 0.3f, 0.6f, 0, 0.33f, 0.66f, 0.5f},
      {"column 1 stops 50 from the left", {300, 300}, {2, 300}, 0.05f, 0.6f, 0, 0.33f, 0.66f, 0.5f},
      {"column 1 stops 50 from the right", {50, 300}, {999, 300}, 0.95f, 0.975f, 0, 0.33f, 0.66f, 0.5f},
      {"column 1 back, short of x2", {950, 300}, {500, 300}, 0.5f, 0.975f, 0, 0.33f, 0.66f, 0.5f},
      {"column 2 back, right of x1", {975, 300}, {700, 300}, 0.5f, 0.7f, 0, 0.33f, 0.66f, 0.5f},
      {"the pane split stops 50 below the body top", {800, 333}, {800, 10}, 0.5f, 0.7f, 0, 0.33f, 0.66f, 50.0f / 600},
      {"the pane split stops 50 above the bottom", {800, 83}, {800, 632}, 0.5f, 0.7f, 0, 0.33f, 0.66f, 550.0f / 600},
      {"加班 below 轮休 - 23 halves the rest", {100, 231}, {100, 500}, 0.5f, 0.7f, 0, 467.0f / 600,
       467.0f / 600 + (1 - 467.0f / 600) * 0.5f, 550.0f / 600},
      {"轮休 above 加班 + 23 halves 加班", {100, 566}, {100, 100}, 0.5f, 0.7f, 0, 67.0f / 600 * 0.5f, 67.0f / 600,
       550.0f / 600},
      {"当值 below 加班 - 23 spreads both below it", {100, 33}, {100, 300}, 0.5f, 0.7f, 267.0f / 600,
       0.445f + 0.555f / 3, 0.445f + 0.555f * 2 / 3, 550.0f / 600},
      {"当值 stops one band below the body top, 加班 stays", {100, 300}, {100, 0}, 0.5f, 0.7f, 23.0f / 600,
       0.445f + 0.555f / 3, 0.445f + 0.555f * 2 / 3, 550.0f / 600},
      {"轮休 stops one band above the bottom", {100, 522}, {100, 632}, 0.5f, 0.7f, 23.0f / 600, 0.445f + 0.555f / 3,
       577.0f / 600, 550.0f / 600},
      {"a press away from every splitter moves nothing", {200, 300}, {400, 400}, 0.5f, 0.7f, 23.0f / 600,
       0.445f + 0.555f / 3, 577.0f / 600, 550.0f / 600},
  };
  for (const auto& d : drags) {
    Drag(view_, d.press, d.to);
    const PlateDutyState& s = view_->Splits();
    EXPECT_NEAR(s.columnSplit1, d.column1, 1e-4) << d.what;
    EXPECT_NEAR(s.columnSplit2, d.column2, 1e-4) << d.what;
    EXPECT_NEAR(s.onDutyTop, d.onDuty, 1e-4) << d.what;
    EXPECT_NEAR(s.overtimeTop, d.overtime, 1e-4) << d.what;
    EXPECT_NEAR(s.restTop, d.rest, 1e-4) << d.what;
    EXPECT_NEAR(s.rowSplit, d.row, 1e-4) << d.what;
  }
  // The lists follow: 当值 from y 56 + 23, 加班 from 33 + 378, 轮休 from 610.
  EXPECT_EQ(RectOf(view_->List(1)), CRect(0, 79, 499, 410));
  EXPECT_EQ(RectOf(view_->List(2)), CRect(0, 434, 499, 609));
  EXPECT_EQ(RectOf(view_->List(3)), CRect(0, 633, 499, 633));
  EXPECT_EQ(RectOf(view_->Pane(2)).top, 584) << "the stock pane below the pane split";
}

TEST_F(PlateDutyView, TheCursorShowsWhichWayASplitterMoves) {
  const struct {
    CPoint at;
    LPCTSTR cursor;
  } points[] = {
      {{100, 231}, IDC_SIZENS}, {{100, 428}, IDC_SIZENS}, {{501, 400}, IDC_SIZEWE}, {{699, 400}, IDC_SIZEWE},
      {{800, 334}, IDC_SIZENS}, {{300, 300}, IDC_ARROW},  {{600, 334}, IDC_ARROW},  {{501, 10}, IDC_ARROW},
  };
  for (const auto& p : points) {
    ::SendMessage(view_->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(WORD(p.at.x), WORD(p.at.y)));
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, p.cursor)) << p.at.x << "," << p.at.y;
  }
  // With the panes hidden nothing moves at x2 or the pane split.
  view_->SendMessage(WM_COMMAND, MAKEWPARAM(CPlateDutyView::kPanesButton, BN_CLICKED), 0);
  ::SendMessage(view_->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(800, 334));
  EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW));
}

COLORREF PixelOf(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return RGB(c.red(), c.green(), c.blue());
}

// Pixels near a colour (text is drawn smoothed) in a rectangle.
int CountNear(const QImage& image, const RECT& r, COLORREF colour) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF p = PixelOf(image, x, y);
      n += std::abs(GetRValue(p) - GetRValue(colour)) <= 40 && std::abs(GetGValue(p) - GetGValue(colour)) <= 40 &&
           std::abs(GetBValue(p) - GetBValue(colour)) <= 40;
    }
  return n;
}

TEST_F(PlateDutyView, EachBandShowsItsLegendPictureAndItsCountInTheGroupColour) {
  Compute();  // the rising board in 当值, so the count reads 1 there
  view_->Invalidate(FALSE);
  view_->UpdateWindow();
  const QImage shown = wp::ui::GrabWindow(view_->m_hWnd);
  ASSERT_GE(shown.width(), 1000);
  const COLORREF band = AfxGetProfile().GetColor(40);
  const struct {
    UINT bitmap;
    int top;  // the band's y at the default ratios
    COLORREF text;
  } bands[] = {
      {CPlateDutyView::kOnDutyBitmap, 33, RGB(205, 0, 0)},
      {CPlateDutyView::kOvertimeBitmap, 231, AfxGetProfile().IsBlackGround() ? RGB(255, 84, 255) : RGB(188, 0, 188)},
      {CPlateDutyView::kRestBitmap, 429, AfxGetProfile().IsBlackGround() ? RGB(0, 235, 0) : RGB(4, 123, 0)},
  };
  for (const auto& b : bands) {
    const QImage picture(QString::fromStdString(wp::ui::FindImage(b.bitmap, FlowModule())));
    ASSERT_EQ(picture.width(), 68) << b.bitmap << ": the picture fits the legend box unstretched";
    ASSERT_EQ(picture.height(), 21) << b.bitmap;
    int ink = 0, wrong = 0;
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 68; ++x) {
        const QColor c = picture.pixelColor(x, y);
        const COLORREF want = RGB(c.red(), c.green(), c.blue());
        const bool key = want == CPlateDutyView::kLegendKey;
        ink += !key;
        // The key colour lets the band through.
        wrong += PixelOf(shown, x, b.top + 1 + y) != (key ? band : want);
      }
    EXPECT_GT(ink, 100) << b.bitmap << ": the picture draws something";
    EXPECT_EQ(wrong, 0) << b.bitmap;
    // The band beside the picture, and its text in the group's colour.
    EXPECT_EQ(PixelOf(shown, 495, b.top + 2), band) << b.bitmap;
    EXPECT_GT(CountNear(shown, RECT{68, b.top, 499, b.top + 23}, b.text), 10) << b.bitmap;
  }
}

TEST_F(PlateDutyView, BoardsRestUntilComputedAndTabsNeverCompute) {
  EXPECT_EQ(Rows(3), 2u) << "both 行业 boards under 轮休板块";
  EXPECT_EQ(Rows(1) + Rows(2), 0u);
  EXPECT_EQ(Rows(0), 1u) << "the index row";
  view_->SelectFamily(1);
  EXPECT_FALSE(view_->IsRunning());
  EXPECT_EQ(Rows(3), 1u) << "概念's board";
  view_->SelectFamily(0);

  Compute();
  EXPECT_EQ(Rows(1), 1u) << "the rising board is 当值";
  EXPECT_EQ(view_->List(1)->Rows()[0].stock, rising_);
  EXPECT_EQ(Rows(3), 1u);
  EXPECT_EQ(view_->List(3)->Rows()[0].stock, falling_);
  EXPECT_EQ(view_->Groups().at(rising_), kDutyOn);
  // Not computed yet for 概念: its board rests there.
  view_->SelectFamily(1);
  EXPECT_EQ(Rows(3), 1u);
  EXPECT_EQ(view_->List(3)->Rows()[0].stock, concept_);
}

TEST_F(PlateDutyView, TheDataBlockHandsOutTheFamiliesDistributions) {
  Compute();
  void* block = nullptr;
  PlateDutyViewMakers().dataBlock(static_cast<IPluginWindow*>(view_), &block);
  ASSERT_NE(block, nullptr);
  const auto* maps = static_cast<const DutyDistributionMap* const*>(block);
  for (int f = 0; f < kDutyFamilies; ++f) EXPECT_EQ(maps[f], &view_->Calc().Distribution(f)) << f;
  // 行业 on the trade date: the rising board 当值, the falling one 轮休.
  const auto day = maps[0]->find(20240120);
  ASSERT_NE(day, maps[0]->end());
  EXPECT_EQ(day->second.onDuty, 1u);
  EXPECT_EQ(day->second.resting, 1u);
  EXPECT_FLOAT_EQ(day->second.onDutyShare, 0.5f);
  EXPECT_TRUE(maps[1]->empty()) << "概念 was not computed";
}

TEST_F(PlateDutyView, ChoosingABoardListsItsMembers) {
  static const UINT chosen = RegisterWindowMessage("WM_CURRENT_STOCK_CHANGED");
  view_->SendMessage(chosen, WPARAM(static_cast<IStockObject*>(rising_)), CZJStockList::kRestList);
  ASSERT_EQ(Rows(4), 1u);
  EXPECT_EQ(view_->List(4)->Rows()[0].stock, member_);
  // The same board again changes nothing.
  view_->List(4)->SetRows(20, 20, 0, nullptr, 0);
  view_->SendMessage(chosen, WPARAM(static_cast<IStockObject*>(rising_)), CZJStockList::kRestList);
  EXPECT_EQ(Rows(4), 0u);
}

TEST_F(PlateDutyView, TheViewRecordRestoresAndAnotherTabComputes) {
  std::vector<BYTE> buffer(65536);
  const int saved = view_->SaveState(buffer.data(), int(buffer.size()));
  ASSERT_GT(saved, 70);
  // The test host's panes refuse every record: keep the lists' items only.
  int n = 70;
  ASSERT_TRUE(TlvWalk(buffer.data() + 70, saved - 70, [&](uint8_t tag, const uint8_t*, int length) {
    if (tag >= 245) n += 3 + length;
    return true;
  }));
  EXPECT_EQ(view_->LoadState(buffer.data(), n, TRUE), 1);
  EXPECT_FALSE(view_->IsRunning()) << "an equal date and tab start nothing";
  EXPECT_EQ(view_->LoadState(buffer.data(), 60, TRUE), 0) << "a missing fixed item refuses";
  // The tab item (8th, bytes 49-55) set to 概念: the restore computes.
  const uint32_t notion = 32779;
  std::memcpy(buffer.data() + 7 * 7 + 3, &notion, 4);
  ASSERT_EQ(view_->LoadState(buffer.data(), n, TRUE), 1);
  EXPECT_EQ(view_->CurrentFamily(), 1);
  EXPECT_TRUE(PumpUntil([&] { return !view_->IsRunning() && view_->Control(2)->IsWindowEnabled(); }));
  EXPECT_EQ(view_->Calc().Distribution(1).size(), 0u) << "概念's board has no bars";
}

}  // namespace
