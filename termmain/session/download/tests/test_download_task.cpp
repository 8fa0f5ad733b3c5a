// The market download task over a recording request object: one batch
// request per market in the order the markets first occur in the security
// list, each sent after the last part of the one before; incremental and
// full from-dates; the parts stored as they come, and only those of the
// task's kind; a refused batch, a cancel and a market without stocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download_fixture.h"
#include "download_task.h"
#include "recording_request.h"

namespace {

// Stands in for the window that owns a download: it hands the task a recording request and appends
// each report to a list, so a test can check both the latest report and how many came.
class FakeOwner : public IDownloadOwner {
 public:
  // A fixed handle that is not null, so tests can tell that batches and cancels carry this very
  // window.
  HWND BatchWindow() const override { return HWND(uintptr_t(4242)); }
  // The pointer is to a member, so it stays the same when a test assigns a fresh FakeOwner to
  // owner_; only the recorded contents start again.
  INetAsyncRequest* GetNetRequest() override { return &request; }
  void SetTaskState(int row, int state) override { states.emplace_back(row, state); }
  void SetProgress(int low, int high, int position, int step) override {
    progress.push_back({low, high, position, step});
  }
  void SetStatusText(const char* text) override { texts.push_back(text); }
  void ShowAsking(const char* label) override { asked.push_back(label); }

  RecordingRequest request;
  std::vector<std::pair<int, int>> states;
  struct Progress {
    int low, high, position, step;
    // The defaulted comparison lets EXPECT_EQ check all four numbers of a report at once.
    bool operator==(const Progress&) const = default;
  };
  std::vector<Progress> progress;
  std::vector<std::string> texts;
  std::vector<std::string> asked;  // the labels of the batches asked for
};

class DownloadTask : public DownloadWorld {
 protected:
  // Builds a task that is not yet started. Row 3 is set here, which is why the expected state
  // pairs begin with 3. Markets are added in the order given, which need not be the order they are
  // asked in.
  std::unique_ptr<CMarketDownloadTask> Task(int kind, const char* name, BOOL incremental,
                                            std::vector<std::pair<const char*, const char*>> markets) {
    auto task = std::make_unique<CMarketDownloadTask>(&owner_, kind, name, incremental);
    task->m_nRow = 3;
    for (auto [market, label] : markets) task->AddMarket(Market(market), label);
    return task;
  }
  // Reduces a batch to its stock ids, in item order, so a test checks which stocks were asked and
  // in what sequence.
  static std::vector<DWORD> Ids(const RecordingRequest::Batch& b) {
    std::vector<DWORD> out;
    for (const BatchItem& i : b.items) out.push_back(i.stkId);
    return out;
  }
  FakeOwner owner_;
};

// The markets are added as SHHQ, SZHQ, BARD, but the groups must come out as SZHQ, SHHQ, BARD.
// OnData returns FALSE while a part or a market is still to come, and TRUE only for the last part
// of the last market.
TEST_F(DownloadTask, EachMarketIsOneBatchSentAfterTheLastPartOfTheOneBefore) {
  auto task = Task(DATAKIND_KDATA, "日K线数据", FALSE, {{"SHHQ", "沪市"}, {"SZHQ", "深市"}, {"BARD", "板块"}});
  ASSERT_TRUE(task->Start());
  ASSERT_EQ(task->Groups().size(), 3u);
  EXPECT_EQ(task->Groups()[0].label, "深市日K线数据") << "the security list has Shenzhen first";
  EXPECT_EQ(task->Groups()[1].label, "沪市日K线数据");
  EXPECT_EQ(task->Groups()[2].label, "板块日K线数据");
  // A reference to the live list, so the later size checks see batches as the task sends them.
  std::vector<RecordingRequest::Batch>& sent = owner_.request.batches;
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].market, Market("SZHQ"));
  EXPECT_EQ(Ids(sent[0]), (std::vector<DWORD>{11, 12}));
  EXPECT_EQ(owner_.states.back(), std::make_pair(3, int(DOWNLOADSTATE_RUNNING)));

  // Two parts of the first market, the second the last.
  EXPECT_FALSE(task->OnData(DayPart({stktest::DayBar("SZHQ000001", 20240102, 9)}, 1, 2), FALSE));
  EXPECT_EQ(sent.size(), 1u) << "nothing is sent before the last part";
  EXPECT_EQ(owner_.texts.back(), "下载 深市日K线数据... 1/2");
  // Part 1 of 2 is reported as the range 0 to 2, position 1 and step 1.
  EXPECT_EQ(owner_.progress.back(), (FakeOwner::Progress{0, 2, 1, 1}));
  EXPECT_FALSE(task->OnData(DayPart({stktest::DayBar("SZHQ000002", 20240102, 9)}, 2, 2), TRUE));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].market, Market("SHHQ"));
  EXPECT_EQ(Ids(sent[1]), (std::vector<DWORD>{21, 22}));
  // A last part without records still ends its batch.
  EXPECT_FALSE(task->OnData(nullptr, TRUE));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(Ids(sent[2]), std::vector<DWORD>{31});
  EXPECT_EQ(owner_.texts.size(), 2u) << "the status changes once a part with records";
  // The board market is the last group, so its single part 1 of 1 finishes the task and OnData
  // returns TRUE for the first time.
  EXPECT_TRUE(task->OnData(DayPart({stktest::DayBar("BARDZ01001", 20240102, 900)}, 1, 1), TRUE));
  EXPECT_EQ(owner_.states.back(), std::make_pair(3, int(DOWNLOADSTATE_DONE)));
  EXPECT_EQ(owner_.texts.back(), "下载 板块日K线数据... 1/1");
  EXPECT_EQ(owner_.asked, (std::vector<std::string>{"深市日K线数据", "沪市日K线数据", "板块日K线数据"}))
      << "each batch is shown asked for as it is sent";
  for (const auto& b : sent) {
    EXPECT_EQ(b.target, owner_.BatchWindow());
    EXPECT_EQ(b.kind, int(DATAKIND_KDATA));
    EXPECT_EQ(b.flag, 0);
  }
  // One bar each for the two Shenzhen stocks and the board stock; the Shanghai batch ended without
  // records.
  EXPECT_EQ(Stored("SZHQ000001") + Stored("SZHQ000002") + Stored("BARDZ01001"), 3);
}

TEST_F(DownloadTask, AnIncrementalTaskAsksFromEachStocksLastStoredDateAFullOneFromTheStart) {
  CPacketBuffer buf;
  // The last day bars are 20240105 for 600000 and 20231229 for 600001, which are the from-dates
  // expected of the incremental task.
  db_->StoreRcvDataPacket(stktest::MakePacket(
      buf, DATAKIND_KDATA,
      std::vector<kdata_t>{stktest::DayBar("SHHQ600000", 20240103, 9), stktest::DayBar("SHHQ600000", 20240105, 9),
                           stktest::DayBar("SHHQ600001", 20231229, 9)}));
  // This record of another kind is later than any day bar. If the last date were taken across
  // kinds, 600000 would be asked from 20240108 instead of 20240105.
  db_->StoreRcvDataPacket(stktest::MakePacket(
      buf, DATAKIND_EXRIGHTS, std::vector<kdata_t>{stktest::DayBar("SHHQ600000", 20240108, 9)}));
  struct Case {
    BOOL incremental;
    std::vector<uint32_t> from;
  };
  for (const Case& c : {Case{TRUE, {20240105, 20231229}}, Case{FALSE, {0, 0}}}) {
    SCOPED_TRACE(c.incremental ? "incremental" : "full");
    // The request outlives the tasks of both rounds, so the list is emptied for batches[0] to be
    // this round's batch.
    owner_.request.batches.clear();
    auto task = Task(DATAKIND_KDATA, "日K线数据", c.incremental, {{"SHHQ", "沪市"}});
    ASSERT_TRUE(task->Start());
    ASSERT_EQ(owner_.request.batches.size(), 1u);
    const auto& items = owner_.request.batches[0].items;
    ASSERT_EQ(items.size(), 2u);
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].fromDate, c.from[i]);
      // The end date is the largest 32-bit value in both modes; only the start date tells
      // incremental from full.
      EXPECT_EQ(items[i].toDate, 0xFFFFFFFFu);
    }
  }
  // A full task resets nothing before its records arrive.
  EXPECT_EQ(Stored("SHHQ600000"), 2);
}

TEST_F(DownloadTask, ABatchThatCannotBeSentFailsTheTask) {
  struct Case {
    const char* name;
    // The zero-based number of the send that is refused: 0 makes Start fail, 1 fails only once the
    // first batch has ended.
    size_t failingCall;
    BOOL started;
    size_t sent;
  };
  for (const Case& c : {Case{"the first", 0, FALSE, 1}, Case{"the second", 1, TRUE, 2}}) {
    SCOPED_TRACE(c.name);
    owner_ = FakeOwner();
    // Has to follow the new FakeOwner, which would otherwise wipe the setting.
    owner_.request.failing = {c.failingCall};
    auto task = Task(DATAKIND_EXRIGHTS, "除权数据", TRUE, {{"SHHQ", "沪市"}, {"SZHQ", "深市"}, {"BARD", "板块"}});
    EXPECT_EQ(task->Start(), c.started);
    if (c.started) EXPECT_TRUE(task->OnData(nullptr, TRUE)) << "finished, failed";
    // The recorder keeps a refused batch too, so refusing call 0 leaves 1 batch and refusing call
    // 1 leaves 2, out of three markets.
    EXPECT_EQ(owner_.request.batches.size(), c.sent) << "no later market is asked";
    EXPECT_EQ(owner_.states.back(), std::make_pair(3, int(DOWNLOADSTATE_FAILED)));
    EXPECT_TRUE(task->Groups().empty());
  }
}

TEST_F(DownloadTask, OnlyRecordsOfTheTasksKindAreStored) {
  auto task = Task(DATAKIND_KDATA, "日K线数据", TRUE, {{"SHHQ", "沪市"}});
  ASSERT_TRUE(task->Start());
  // An ex-rights part reaches a day-bar task. It must be stored neither under its own kind nor as
  // a day bar.
  EXPECT_FALSE(task->OnData(DayPart({stktest::DayBar("SHHQ600000", 20240102, 9)}, 1, 3, DATAKIND_EXRIGHTS), FALSE));
  RcvDataPacket* bare = DayPart({stktest::DayBar("SHHQ600000", 20240103, 9)}, 2, 3);
  // A packet of the right kind without a record array. It must be passed over without storing
  // anything, yet it still counts as progress, which is the one text expected below.
  bare->m_pRecords = nullptr;
  EXPECT_FALSE(task->OnData(bare, FALSE));
  EXPECT_EQ(Stored("SHHQ600000", DATAKIND_EXRIGHTS), 0);
  EXPECT_EQ(Stored("SHHQ600000"), 0);
  EXPECT_EQ(owner_.texts.size(), 1u) << "a part of another kind shows no progress";
  // The two parts without usable records do not spoil the batch: the last part is stored and ends
  // the task.
  EXPECT_TRUE(task->OnData(DayPart({stktest::DayBar("SHHQ600000", 20240104, 9)}, 3, 3), TRUE));
  EXPECT_EQ(Stored("SHHQ600000"), 1);
}

// A full download replaces a stock's records only with the first of its
// new ones: what arrives in later parts is kept too, and a stock that got
// nothing, or a download that is refused or cancelled, keeps the history.
TEST_F(DownloadTask, AFullDownloadReplacesEachStockOnlyWhenItsRecordsArrive) {
  CPacketBuffer buf;
  // Three stocks with two old bars each, six in all, which the refused and the cancelled download
  // must leave as they are.
  std::vector<kdata_t> old;
  for (const char* code : {"SZHQ000001", "SZHQ000002", "SHHQ600000"})
    for (DWORD date : {20200102u, 20200103u}) old.push_back(stktest::DayBar(code, date, 5));
  db_->StoreRcvDataPacket(stktest::MakePacket(buf, DATAKIND_KDATA, old));

  {
    SCOPED_TRACE("refused");
    owner_.request.failing = {0};
    auto task = Task(DATAKIND_KDATA, "日K线数据", FALSE, {{"SZHQ", "深市"}});
    EXPECT_FALSE(task->Start());
    // A task that cleared the histories before sending would leave 0 here.
    EXPECT_EQ(Stored("SZHQ000001"), 2);
  }
  {
    SCOPED_TRACE("cancelled");
    owner_ = FakeOwner();
    auto task = Task(DATAKIND_KDATA, "日K线数据", FALSE, {{"SZHQ", "深市"}, {"SHHQ", "沪市"}});
    ASSERT_TRUE(task->Start());
    task->Cancel();
    // The cancel has to name the id of the batch under way and the window it was sent for.
    ASSERT_EQ(owner_.request.cancelledBatches.size(), 1u);
    EXPECT_EQ(owner_.request.cancelledBatches[0],
              std::make_pair(unsigned(owner_.request.batches[0].id), owner_.BatchWindow()));
    EXPECT_TRUE(task->Groups().empty());
    EXPECT_EQ(Stored("SZHQ000001") + Stored("SZHQ000002") + Stored("SHHQ600000"), 6);
  }

  owner_ = FakeOwner();
  auto task = Task(DATAKIND_KDATA, "日K线数据", FALSE, {{"SZHQ", "深市"}, {"SHHQ", "沪市"}});
  ASSERT_TRUE(task->Start());
  // 000001's history comes in three parts; 000002 gets nothing.
  for (int part = 1; part <= 3; ++part) {
    std::vector<kdata_t> bars;
    // Part 1 covers 20240104 to 20240107, part 2 goes on to 20240111 and part 3 to 20240115:
    // twelve different dates, so no bar overwrites another.
    for (int d = 0; d < 4; ++d) bars.push_back(stktest::DayBar("SZHQ000001", DWORD(20240100 + part * 4 + d), 9));
    EXPECT_FALSE(task->OnData(DayPart(bars, part, 3), part == 3));
  }
  // Clearing the stock at each part would leave 4 bars, and never clearing it would leave 14.
  EXPECT_EQ(Stored("SZHQ000001"), 12) << "every part kept, the old bars gone";
  EXPECT_EQ(db_->GetLastDate(DATAKIND_KDATA, "SZHQ000001"), 20240115u);
  EXPECT_EQ(Stored("SZHQ000002"), 2) << "nothing arrived for it";
  // The Shanghai batch is cancelled halfway: what arrived replaced.
  EXPECT_FALSE(task->OnData(DayPart({stktest::DayBar("SHHQ600000", 20240110, 9)}, 1, 2), FALSE));
  task->Cancel();
  // The two old bars went when the first new one arrived, and the cancel does not bring them back.
  EXPECT_EQ(Stored("SHHQ600000"), 1);
}

// The security list has no stock in the first market, so there is no group, Start returns FALSE
// and no state is reported. The second task shows that a market with one stock is asked, also for
// another data kind, with the label made of market label and task name.
TEST_F(DownloadTask, MarketsWithoutStocksGiveNothingToAsk) {
  auto task = Task(DATAKIND_KDATA, "日K线数据", TRUE, {{"SZSB", "三板"}});
  EXPECT_FALSE(task->Start());
  EXPECT_TRUE(owner_.request.batches.empty());
  EXPECT_TRUE(owner_.states.empty()) << "the row stays waiting";

  auto wide = Task(DATAKIND_SIMUKLINE, "大盘相关数据", TRUE, {{"Z_SA", "Ostrel板块"}});
  ASSERT_TRUE(wide->Start());
  EXPECT_EQ(Ids(owner_.request.batches.at(0)), std::vector<DWORD>{41});
  EXPECT_EQ(wide->Groups()[0].label, "Ostrel板块大盘相关数据");
}

}  // namespace
