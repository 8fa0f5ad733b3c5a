// 信息决策 as a user meets it: 计算 over information files lists the stocks
// with their event, the boxes choose the events, today's rows take the
// live quotes, and a state with another date or boxes computes again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "info_pool_view.h"
#include "kline_pane_wnd.h"
#include "messages.h"
#include "profile.h"
#include "result_lists.h"
#include "row_doubles.h"
#include "wait_pump.h"
#include "tlv.h"
#include "tool_fixture.h"
#include "ui_qt.h"

namespace {

namespace fs = std::filesystem;

// Drives the 信息决策 window from its buttons to its rows. SetUp builds an index that serves as the
// trading calendar, two stocks with the same bars, and one event file of each kind, so that each
// stock owes its row to a different box. A test then sets a date and presses 计算 through Compute,
// which pumps messages until the computation has ended, and reads the list. WriteEvents makes the
// files, and the view's store must point at their folder before the first computation.
void WriteEvents(const fs::path& path, size_t recordSize, const std::vector<std::pair<std::string, int32_t>>& events) {
  fs::create_directories(path.parent_path());
  std::string bytes(kInfoFileHeaderSize + recordSize * events.size(), '\0');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  quill::StoreU32LE(p, kInfoFileMagic);
  quill::StoreU32LE(p + 12, uint32_t(events.size()));
  for (size_t i = 0; i < events.size(); ++i) {
    // The code is copied whole and without a limit, so it must stay within the 16 bytes before the
    // date.
    std::memcpy(p + kInfoFileHeaderSize + i * recordSize, events[i].first.data(), events[i].first.size());
    quill::StoreU32LE(p + kInfoFileHeaderSize + i * recordSize + 16, uint32_t(events[i].second));
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class InfoPoolView : public FlowToolTest {
 protected:
  void SetUp() override {
    // Two trading days after the date the tests compute, which makes 20240108 a past day unless a
    // test changes this.
    receiver_.tradeDate = 20240110;
    RowStock* index = receiver_.Add("SHHQ000001", 1);
    std::vector<Bar> days;
    for (uint32_t d : {20240102u, 20240103u, 20240104u, 20240105u, 20240108u, 20240109u, 20240110u})
      days.push_back({d, 3000, 3010, 2990, 3000, 1e6});
    index->SetBars(days);
    for (int i = 0; i < 2; ++i) {
      RowStock* s = receiver_.Add("SHHQ60000" + std::to_string(i), uint32_t(11 + i));
      s->previousClose = 10;
      s->SetBars({{20240104, 10, 10, 10, 10, 100}, {20240105, 10, 11, 10, 10.5f, 200}, {20240108, 10.4f, 11, 10, 11, 300}});
      // The event of 0105 finds 500, a lift of 50. The record of 0108 gives the supply and demand
      // figure of 10.
      s->records[DATAKIND_FUNDACTION_DAY] = BehaviourRecord(11, 20240104, {0, 0, 0, 0, 0, 0}) +
                                            BehaviourRecord(11, 20240105, {500, 0, 0, 0, 0, 0}) +
                                            BehaviourRecord(11, 20240108, {100, 0, 0, 0, 0, 0});
      stocks_.push_back(s);
    }
    StartPlugin();
    view_ = new CInfoPoolView;
    ASSERT_EQ(view_->Create(frame_, 0), 1);
    view_->MoveWindow(0, 0, 1000, 600, TRUE);
    data_ = fs::path(folder_.path()) / "InfoDecision";
    // The files are looked for only when computing, so the folder can be set and filled after the
    // view exists.
    view_->Store().SetFolder(data_.string() + "/");
    // SHHQ600000, number 11, has only this year record and hangs on 分红转增; SHHQ600001, number 12,
    // has only the quarter record and hangs on 业绩预增.
    WriteEvents(data_ / "2" / "20202400.dat", kInfoYearRecordSize, {{"SHHQ600000", 20240105}});
    WriteEvents(data_ / "3" / "30202401.dat", kInfoQuarterRecordSize, {{"SHHQ600001", 20240108}});
    wp::PumpMessages();
  }
  // Sends the view the notice a clicked button would send; the button itself gets no mouse
  // message.
  void Click(UINT id) {
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(view_->Control(id)->m_hWnd));
  }
  void Compute(uint32_t date) {
    SYSTEMTIME st{};
    // Splits the decimal date: 20240108 gives year 2024, then 202401 % 100 = 1 and 108 % 100 = 8
    // by way of the last two digits.
    st.wYear = WORD(date / 10000), st.wMonth = WORD(date / 100 % 100), st.wDay = WORD(date % 100);
    static_cast<CDateTimeCtrl*>(view_->Control(4))->SetTime(&st);
    Click(2);
    // Waits for the button as well as the run, since the view enables it again only once it has
    // dealt with the end. A failed ASSERT leaves this helper but not the calling test.
    ASSERT_TRUE(PumpUntil([&] { return !view_->IsRunning() && view_->Control(2)->IsWindowEnabled(); }));
  }
  std::vector<uint32_t> Listed() const {
    std::vector<uint32_t> ids;
    for (const InfoResultRecord& r : view_->List()->Rows()) ids.push_back(r.stock->GetStkID());
    // Sorted, so the tests do not depend on the order of the rows.
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  fs::path data_;
  CInfoPoolView* view_ = nullptr;
  std::vector<RowStock*> stocks_;
};

TEST_F(InfoPoolView, ComputeListsTheStocksWithTheirInformation) {
  EXPECT_EQ(frame_->title, "信息决策");
  EXPECT_TRUE(view_->PanesHidden());
  RECT list{};
  ::GetWindowRect(view_->List()->m_hWnd, &list);
  // Ten pixels short of the full 1000 are allowed for, so an edge or border does not matter.
  EXPECT_GE(list.right - list.left, 990) << "the list over the full width";
  Compute(20240108);
  ASSERT_EQ(Listed(), (std::vector<uint32_t>{11, 12}));
  const auto& rows = view_->List()->Rows();
  // The check above leaves exactly two rows, so if the first is not this stock the second is.
  const InfoResultRecord& bonus = rows[0].stock == stocks_[0] ? rows[0] : rows[1];
  EXPECT_EQ(bonus.infoKind, InfoResultRecord::kBonus);
  EXPECT_EQ(bonus.infoDate, 20240105);
  EXPECT_FLOAT_EQ(bonus.price, 11);
  EXPECT_FLOAT_EQ(bonus.supplyDemand, 10) << "the day's own record";
  EXPECT_FALSE(view_->Control(3)->IsWindowEnabled()) << "取消 only while computing";
  EXPECT_TRUE(view_->Control(13)->IsWindowEnabled());

  Click(13);
  EXPECT_FALSE(view_->UseBonus());
  Compute(20240108);
  EXPECT_EQ(Listed(), std::vector<uint32_t>{12});
  // Box 13 is still cleared from before, so this click clears the last source of events.
  Click(14);
  Compute(20240108);
  EXPECT_TRUE(Listed().empty()) << "both boxes cleared";
}

TEST_F(InfoPoolView, TodaysRowsTakeTheLiveQuotes) {
  // Must come before Compute: the date computed has to be the trade date for the rows to count as
  // today's and take quotes.
  receiver_.tradeDate = 20240108;
  Compute(20240108);
  ASSERT_EQ(Listed().size(), 2u);
  // Two values for stock 11: the price comes in thousandths, 12340 for 12.34, while the lift of 77
  // is taken as it is.
  TestPacket p(DATAKIND_SERVERSORT, SortItem(123, 11, 5, 12340) + SortItem(166, 11, 2, 77), 19);
  view_->SendMessage(FlowMessages().receiverData, DATAKIND_SERVERSORT, reinterpret_cast<LPARAM>(&p.header));
  // Without this flag the loop would pass even if the stock had no row.
  bool seen = false;
  for (const InfoResultRecord& r : view_->List()->Rows())
    if (r.stock == stocks_[0]) {
      seen = true;
      EXPECT_FLOAT_EQ(r.price, 12.34f);
    }
  EXPECT_TRUE(seen);
  EXPECT_FLOAT_EQ(view_->Quotes().at(stocks_[0]).lift, 77);
  collector_.Clear();
  view_->SubscribeData(&collector_, 0);
  std::vector<uint32_t> fields;
  for (const auto& f : collector_.flagged) fields.push_back(f.field);
  // Two stocks are listed and each field comes twice. Only the first six entries are compared, so
  // what is subscribed after them is left open.
  EXPECT_EQ(std::vector<uint32_t>(fields.begin(), fields.begin() + 6), (std::vector<uint32_t>{185, 185, 166, 166, 167, 167}));
}

TEST_F(InfoPoolView, AStateWithAnotherDateOrBoxesComputesAgain) {
  Compute(20240108);
  std::vector<BYTE> state(4096);
  // The test panes' charts refuse every state: the record is made without
  // their items.
  int at = 0;
  const uint32_t date = 20240108;
  const float h = 0.6f, v = 0.5f;
  const int32_t panesHidden = 1, bonus = 1, forecast = 0;
  TlvPut(state.data(), 0xF8, 4, &forecast, int(state.size()), &at);  // any order
  TlvPut(state.data(), 0xFF, 4, &date, int(state.size()), &at);
  TlvPut(state.data(), 0xFE, 4, &h, int(state.size()), &at);
  TlvPut(state.data(), 0xFD, 4, &v, int(state.size()), &at);
  TlvPut(state.data(), 0xF7, 4, &panesHidden, int(state.size()), &at);
  TlvPut(state.data(), 0xF9, 4, &bonus, int(state.size()), &at);
  state.resize(size_t(at));
  std::vector<BYTE> same = state;
  // The first item put in is 业绩预增, with a tag byte and two length bytes before it, so its value
  // starts at byte 3.
  quill::StoreU32LE(same.data() + 3, 1);  // 业绩预增 as it is

  auto* probe = new CInfoPoolView;
  ASSERT_TRUE(probe->CreateHidden(frame_));
  // With 0 as the last argument the record is only checked and not applied.
  EXPECT_EQ(probe->LoadState(state.data(), int(state.size()), 0), 1);
  std::vector<BYTE> bad = state;
  // The last item takes 7 bytes, 3 of head and 4 of value, so this is the low byte of its length.
  // Changing 4 to 3 makes the size wrong for its tag, and the record is refused.
  bad[at - 7 + 1] = 3;
  EXPECT_EQ(probe->LoadState(bad.data(), int(bad.size()), 0), 0);
  // A hidden instance subscribes to nothing.
  EXPECT_EQ(probe->SubscribeData(&collector_, 0), 0);
  probe->Release();

  ASSERT_EQ(view_->LoadState(same.data(), int(same.size()), 1), 1);
  EXPECT_FALSE(view_->IsRunning()) << "the same values start nothing";
  // Differs from the view only in the cleared 业绩预增 box, which is enough to start a new
  // computation.
  ASSERT_EQ(view_->LoadState(state.data(), int(state.size()), 1), 1);
  EXPECT_FALSE(view_->UseForecast());
  ASSERT_TRUE(PumpUntil([&] { return !view_->IsRunning(); }));
  EXPECT_EQ(Listed(), std::vector<uint32_t>{11}) << "computed again with 分红转增 alone";

  std::vector<BYTE> saved(8192);
  // Twenty bytes cannot hold the record, and the answer is -1 rather than a shortened state.
  EXPECT_EQ(view_->SaveState(saved.data(), 20), -1);
}

// The header bar as the user reads it: the title, 盘后数据接收, 日期选择 and the
// picker, 类型选择 with its two boxes, then 计算, 取消, the panes button and the
// progress bar, side by side in one band, and the labels drawn between them.
TEST_F(InfoPoolView, TheHeaderBarSetsItsPartsInOrderAndDrawsItsLabels) {
  // Window rectangles come in screen coordinates; turned into the view's own, they can be compared
  // with fixed numbers wherever the frame stands.
  auto place = [&](UINT id) {
    RECT r{};
    ::GetWindowRect(view_->Control(id)->m_hWnd, &r);
    view_->ScreenToClient(&r);
    return r;
  };
  const RECT download = place(CInfoPoolView::kDownloadButton), picker = place(CInfoPoolView::kDatePicker);
  const RECT bonus = place(CInfoPoolView::kBonusBox), forecast = place(CInfoPoolView::kForecastBox);
  const RECT calc = place(CInfoPoolView::kCalcButton), cancel = place(CInfoPoolView::kCancelButton);
  const RECT panes = place(CInfoPoolView::kPanesButton), progress = place(CInfoPoolView::kProgress);
  for (const RECT& r : {download, picker, bonus, forecast, calc, cancel, panes}) {
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.bottom, 26);
  }
  EXPECT_EQ(progress.top, 8);
  EXPECT_EQ(progress.right - progress.left, 160);
  // Room for the title before the button and for the labels in the gaps.
  EXPECT_GT(download.left, 10 + 30);
  // A label starts 20 pixels after the control on its left, and at least 30 more are asked for its
  // text.
  EXPECT_GT(picker.left, download.right + 20 + 30);
  EXPECT_EQ(picker.right - picker.left, 100);
  EXPECT_GT(bonus.left, picker.right + 20 + 30);
  const RECT row[] = {bonus, forecast, calc, cancel, panes, progress};
  for (size_t i = 1; i < std::size(row); ++i) EXPECT_EQ(row[i].left, row[i - 1].right + 10) << i;

  view_->Invalidate(FALSE);
  // Forces the painting now, so the picture taken next shows the current header.
  view_->UpdateWindow();
  const QImage shown = wp::ui::GrabWindow(view_->m_hWnd);
  ASSERT_GE(shown.width(), 1000);
  const COLORREF back = AfxGetProfile().GetColor(15);
  // Counts the pixels that differ from the background in rows 4 to 24, which lie inside the band
  // of the buttons and above the line under the header.
  auto inked = [&](int left, int right) {
    int n = 0;
    for (int y = 4; y < 25; ++y)
      for (int x = left; x < right; ++x) n += shown.pixelColor(x, y) != QColor(GetRValue(back), GetGValue(back), GetBValue(back));
    return n;
  };
  EXPECT_GT(inked(10, int(download.left)), 20) << "信息决策";
  EXPECT_GT(inked(int(download.right) + 20, int(picker.left)), 20) << "日期选择";
  EXPECT_GT(inked(int(picker.right) + 20, int(bonus.left)), 20) << "类型选择：";
  // Covers the 18 columns between the button's edge and the start of the label, where a label set
  // too far left would show.
  EXPECT_EQ(inked(int(download.right) + 1, int(download.right) + 19), 0) << "nothing drawn in the gaps";
  // The line is the last pixel row of the header, looked at in the middle of the width.
  const RECT line{0, CInfoPoolView::kHeaderHeight - 1, 1000, CInfoPoolView::kHeaderHeight};
  const COLORREF rule = AfxGetProfile().GetColor(16);
  EXPECT_EQ(shown.pixelColor(500, line.top), QColor(GetRValue(rule), GetGValue(rule), GetBValue(rule)))
      << "the line under the header";
}

}  // namespace
