// 板块轮值表 as a user meets it: every board under 轮休板块 before 计算, the
// tabs showing their families without computing, 计算 sorting the boards
// into the three lists, a board's members under it, the layout of the
// three lists, and the view record.
#include <gtest/gtest.h>

#include "domain.h"
#include "kline_pane_wnd.h"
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
