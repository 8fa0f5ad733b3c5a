// The download dialog over a recording request object: the ticked options
// become the seven tasks in their order; the queue runs them one after the
// other as the batch parts come, with the progress of each part; a refused
// batch marks its task failed and the next one starts; cancelling stops
// the running batch only; the end is told by a box that leaves the dialog
// usable, and "返回" brings the options back.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <QTest>

#include "download_dlg.h"
#include "download_fixture.h"
#include "message_box_log.h"
#include "quotenet_api.h"
#include "recording_request.h"
#include "ui_qt.h"

namespace {

// The names in queue order, which is also the row order of the task list; tests index Column(1) by
// it, so row 0 is the ex-rights and row 1 the day K-lines.
const std::vector<std::string> kSevenTasks = {"除权数据",     "日K线数据",     "财务数据",    "有偿数据",
                                              "大盘相关数据", "分类成交数据", "资金流向数据"};

// A test plays the user through Press and Tick and the server through Deliver. Press and Deliver
// use SendMessage, which returns only after the dialog has handled the message, so texts, rows and
// recorded batches can be checked on the next line without waiting.
class DownloadDialog : public DownloadWorld {
 protected:
  void SetUp() override {
    DownloadWorld::SetUp();
    ASSERT_TRUE(shown_.Open(&request_));
    dlg_ = shown_.dlg;
    window_ = shown_.window;
  }
  // Reverse of SetUp: the dialog has to be gone before the base releases the database and empties
  // the stock list.
  void TearDown() override {
    shown_.Close();
    DownloadWorld::TearDown();
  }

  void Press(UINT id) { shown_.Press(id); }
  void Tick(UINT id, bool on) {
    dlg_->OptionsPage().CheckDlgButton(int(id), on ? BST_CHECKED : BST_UNCHECKED);
  }
  // One part of the newest batch, as quotenet delivers it.
  void Deliver(RcvDataPacket* packet, bool last) {
    ::SendMessage(window_, RegisterWindowMessage(kStkReceiverBatchDataMessage), WPARAM(packet), last ? 1 : 0);
  }
  // One record of the kind for the stock, dated 2 January 2024.
  static std::vector<uint8_t> RecordFor(int kind, DWORD stkId) {
    // Two layouts are written. K-lines and ex-rights start with the stock's text key and hold the
    // date at byte 11; the other kinds hold the numeric id at byte 0 and the date at byte 4, and
    // paid data takes the date at byte 14 as well. An id the container does not know gives a
    // record of zeros.
    std::vector<uint8_t> r(RecordSizeOfKind(unsigned(kind)), 0);
    CStockInfo info;
    if (!AfxGetStockContainer().GetStockInfoByStkID(stkId, &info)) return r;
    const DWORD date = 20240102;
    if (kind == DATAKIND_KDATA || kind == DATAKIND_EXRIGHTS) {
      SetStockKey(reinterpret_cast<char*>(r.data()), info.GetStockMarketCode());
      std::memcpy(r.data() + 11, &date, 4);
    } else {
      std::memcpy(r.data(), &stkId, 4);
      std::memcpy(r.data() + 4, &date, 4);
      if (kind == DATAKIND_PAIDDATA) std::memcpy(r.data() + 14, &date, 4);
    }
    return r;
  }
  // Ends every batch as it is sent, with one part of one record of its kind
  // for its first stock, until the queue is done.
  void AnswerEveryBatch() {
    // Answering a batch makes the dialog send the next one inside Deliver, so the vector grows
    // while the loop runs and its size is read again on each pass. Elements are indexed afresh for
    // the same reason: a reference held across Deliver could dangle after a reallocation.
    for (size_t answered = 0; answered < request_.batches.size() && dlg_->GetState() == CDownloadDlg::kDownloading;
         ++answered) {
      const int kind = request_.batches[answered].kind;
      const std::vector<uint8_t> record = RecordFor(kind, request_.batches[answered].items.at(0).stkId);
      RcvDataPacket* p = buffer_.MakePacket(unsigned(kind), 1);
      std::memcpy(p->m_pRecords, record.data(), record.size());
      p->m_nPartIndex = 1;
      p->m_nPartCount = 1;
      Deliver(p, true);
    }
  }
  std::string Cell(int row, int column) {
    return std::string(dlg_->TaskListPage().List().GetItemText(row, column).GetString());
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (int i = 0; i < dlg_->TaskListPage().List().GetItemCount(); ++i) out.push_back(Cell(i, column));
    return out;
  }
  std::string Text(UINT id) {
    CString t;
    dlg_->GetDlgItem(int(id))->GetWindowText(t);
    return t.GetString();
  }
  bool Shown(UINT id) { return dlg_->GetDlgItem(int(id))->IsWindowVisible(); }

  // Declared before shown_ and so destroyed after it: the dialog was given a pointer to this
  // object and must be closed first.
  RecordingRequest request_;
  ShownDownloadDialog shown_;
  CDownloadDlg* dlg_ = nullptr;
  HWND window_ = 0;
  MessageBoxLog boxes_;
};

TEST_F(DownloadDialog, StartsIdleWithEveryOptionTicked) {
  using O = CDownloadOptionsDlg;
  EXPECT_EQ(dlg_->GetState(), CDownloadDlg::kIdle);
  for (UINT id : {O::IDC_EXRIGHTS, O::IDC_EXRIGHTS_INCREMENTAL, O::IDC_DAY_KLINE, O::IDC_DAY_KLINE_INCREMENTAL,
                  O::IDC_OWN_DATA, O::IDC_OWN_DATA_INCREMENTAL, O::IDC_MIN1_KLINE, O::IDC_MIN1_KLINE_INCREMENTAL,
                  O::IDC_MIN15_KLINE, O::IDC_MIN15_KLINE_INCREMENTAL, O::IDC_STOCK_INFO, O::IDC_STOCK_INFO_INCREMENTAL})
    EXPECT_TRUE(dlg_->OptionsPage().IsTicked(id)) << id;
  // These two passed the tick check above although they are hidden, so a ticked option is not
  // necessarily one the user can see.
  EXPECT_FALSE(dlg_->OptionsPage().GetDlgItem(int(O::IDC_STOCK_INFO))->IsWindowVisible());
  EXPECT_FALSE(dlg_->OptionsPage().GetDlgItem(int(O::IDC_STOCK_INFO_INCREMENTAL))->IsWindowVisible());
  EXPECT_TRUE(dlg_->OptionsPage().GetDlgItem(int(O::IDC_MIN1_KLINE))->IsWindowVisible());
  EXPECT_EQ(Text(IDOK), "下载");
  EXPECT_EQ(Text(IDCANCEL), "关闭");
  EXPECT_FALSE(Shown(CDownloadDlg::IDC_STATUS));
  EXPECT_FALSE(Shown(CDownloadDlg::IDC_PROGRESS));
  EXPECT_TRUE(dlg_->OptionsPage().IsWindowVisible());
  EXPECT_FALSE(dlg_->TaskListPage().IsWindowVisible());
  EXPECT_EQ(Text(CDownloadDlg::IDC_PROVIDER), "*本数据由Ostrel公司提供");
  // Both pages lie where the placeholder is, the options 20 pixels taller.
  CRect place, options, tasks;
  dlg_->GetDlgItem(int(CDownloadDlg::IDC_PLACEHOLDER))->GetWindowRect(&place);
  dlg_->OptionsPage().GetWindowRect(&options);
  dlg_->TaskListPage().GetWindowRect(&tasks);
  EXPECT_EQ(tasks, place);
  EXPECT_EQ(options, CRect(place.left, place.top, place.right, place.bottom + 20));
  EXPECT_EQ(dlg_->TaskListPage().List().GetColumnWidth(0), 200);
  // The states take the rest of the list's width.
  CRect list;
  dlg_->TaskListPage().List().GetClientRect(&list);
  EXPECT_EQ(dlg_->TaskListPage().List().GetColumnWidth(1), list.Width() - 200);
}

TEST_F(DownloadDialog, TheTickedOptionsBecomeTheTasksInTheirOrder) {
  using O = CDownloadOptionsDlg;
  struct Case {
    const char* name;
    std::vector<UINT> off;
    std::vector<std::string> tasks;
    std::vector<BOOL> incremental;
  };
  // Each case lists the boxes to untick, starting from everything ticked. The own-data box stands
  // for five tasks: with ex-rights and day K-lines off, five remain, and its single incremental
  // box sets the flag of all five. The last case leaves the 1 and 15 minute boxes ticked and still
  // gets only the day K-line task.
  const Case cases[] = {
      {"everything", {}, kSevenTasks, {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE}},
      {"full ex-rights, the rest incremental",
       {O::IDC_EXRIGHTS_INCREMENTAL},
       kSevenTasks,
       {FALSE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE}},
      {"the system's own data in full", {O::IDC_EXRIGHTS, O::IDC_DAY_KLINE, O::IDC_OWN_DATA_INCREMENTAL},
       {"财务数据", "有偿数据", "大盘相关数据", "分类成交数据", "资金流向数据"}, {FALSE, FALSE, FALSE, FALSE, FALSE}},
      {"the minute K-lines are not fetched", {O::IDC_EXRIGHTS, O::IDC_OWN_DATA, O::IDC_DAY_KLINE_INCREMENTAL},
       {"日K线数据"}, {FALSE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (UINT id : c.off) Tick(id, false);
    Press(IDOK);
    EXPECT_EQ(Column(0), c.tasks);
    ASSERT_EQ(dlg_->Queue().size(), c.incremental.size());
    size_t i = 0;
    for (const auto& task : dlg_->Queue()) EXPECT_EQ(task->m_bIncremental, c.incremental[i++]) << task->m_strName;
    Press(IDOK);  // cancel
    EXPECT_EQ(dlg_->GetState(), CDownloadDlg::kIdle);
    // The next case and the check of the kinds below both start from everything ticked, so the
    // boxes are put back.
    for (UINT id : c.off) Tick(id, true);
  }
  // The kinds in the order of kSevenTasks. The batch requests carry these numbers, so a swapped
  // pair would fetch the wrong data under the right name.
  const std::vector<int> kinds = {3, 2, 57, 64, 65, 49, 33};
  Press(IDOK);
  std::vector<int> queued;
  for (const auto& task : dlg_->Queue()) queued.push_back(task->m_nKind);
  EXPECT_EQ(queued, kinds);

  // Nothing ticked: nothing to do.
  Press(IDOK);
  for (UINT id : {O::IDC_EXRIGHTS, O::IDC_DAY_KLINE, O::IDC_OWN_DATA}) Tick(id, false);
  // Earlier runs left their batches in the record; it is emptied so that an entry found after the
  // press can only come from the run with nothing ticked.
  request_.batches.clear();
  Press(IDOK);
  EXPECT_EQ(dlg_->GetState(), CDownloadDlg::kIdle);
  EXPECT_TRUE(request_.batches.empty());
  EXPECT_EQ(dlg_->TaskListPage().List().GetItemCount(), 0);
}

TEST_F(DownloadDialog, ARunShowsEachPartAndEndsWithTheBoxWhileTheDialogStaysUsable) {
  Press(IDOK);
  EXPECT_EQ(dlg_->GetState(), CDownloadDlg::kDownloading);
  EXPECT_EQ(Text(IDOK), "取消");
  EXPECT_FALSE(dlg_->GetDlgItem(IDCANCEL)->IsWindowEnabled());
  EXPECT_TRUE(Shown(CDownloadDlg::IDC_STATUS));
  EXPECT_TRUE(Shown(CDownloadDlg::IDC_PROGRESS));
  EXPECT_FALSE(dlg_->OptionsPage().IsWindowVisible());
  EXPECT_TRUE(dlg_->TaskListPage().IsWindowVisible());
  EXPECT_EQ(Column(1), (std::vector<std::string>{"下载中...", "等待中...", "等待中...", "等待中...", "等待中...",
                                                 "等待中...", "等待中..."}));
  // Seven tasks but one batch: the ex-rights of the first market. Nothing else is asked for until
  // its last part is delivered.
  ASSERT_EQ(request_.batches.size(), 1u);
  EXPECT_EQ(request_.batches[0].target, window_);
  EXPECT_EQ(request_.batches[0].kind, int(DATAKIND_EXRIGHTS));

  AnswerEveryBatch();
  EXPECT_EQ(dlg_->GetState(), CDownloadDlg::kFinished);
  // A task sends one batch for each of its markets that has stocks in the fixture's list: 2 for
  // the two exchanges, 3 with the boards added, 1 for the market-wide series alone.
  EXPECT_EQ(request_.batches.size(), 16u) << "2 + 3 + 2 + 2 + 1 + 3 + 3 batches";
  EXPECT_EQ(Column(1), std::vector<std::string>(7, "下载完成"));
  // The text can still be read although the control is hidden by now. It names the boards because
  // groups follow the first stock of each market in the list, which puts them after Shenzhen and
  // Shanghai.
  EXPECT_EQ(Text(CDownloadDlg::IDC_STATUS), "下载 板块资金流向数据... 1/1");
  EXPECT_EQ(Text(IDOK), "返回");
  EXPECT_TRUE(dlg_->GetDlgItem(IDCANCEL)->IsWindowEnabled());
  EXPECT_FALSE(Shown(CDownloadDlg::IDC_STATUS));
  EXPECT_FALSE(Shown(CDownloadDlg::IDC_PROGRESS));
  EXPECT_TRUE(dlg_->TaskListPage().IsWindowVisible());
  // Every batch brought one record, so a zero here would mean a kind whose parts were not stored
  // although its row says done.
  for (int kind : {3, 2, 57, 64, 65, 49, 33}) EXPECT_GT(db_->CountRecords(kind), 0) << kind;

  // The box is up and the dialog still takes the user's presses.
  const HWND boxWindow = dlg_->FinishedBox();
  ASSERT_TRUE(::IsWindow(boxWindow));
  EXPECT_TRUE(::IsWindowVisible(boxWindow));
  CWnd* box = CWnd::FromHandle(boxWindow);
  CString text;
  box->GetDlgItem(101)->GetWindowText(text);
  EXPECT_EQ(std::string(text.GetString()), "数据下载完成。");
  // Press sends WM_COMMAND straight to the window and would get through even if the dialog were
  // disabled, so its working proves little about modality; that is why the message box log and the
  // enabled state are checked on their own.
  EXPECT_TRUE(boxes_.Texts().empty()) << "not a modal box";
  EXPECT_TRUE(dlg_->IsWindowEnabled());
  Press(IDOK);
  EXPECT_EQ(dlg_->GetState(), CDownloadDlg::kIdle);
  EXPECT_EQ(Text(IDOK), "下载");
  EXPECT_TRUE(dlg_->OptionsPage().IsWindowVisible());
  EXPECT_EQ(dlg_->TaskListPage().List().GetItemCount(), 0) << "the list is emptied";
  // A click on its 确定, a member of the box, closes and deletes the box.
  QTest::mouseClick(wp::ui::WidgetOf(box->GetDlgItem(IDOK)->m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  wp::PumpMessages();
  EXPECT_FALSE(::IsWindow(boxWindow));
}

// 关闭 is a member of the dialog, which deletes itself once its window is
// gone: a click on it ends both.
TEST_F(DownloadDialog, ACloseClickEndsAndDeletesTheDialog) {
  CWnd* close = dlg_->GetDlgItem(IDCANCEL);
  ASSERT_TRUE(close->IsWindowEnabled());
  // A real click goes through the button's own widget, while Press would send the command directly
  // to the dialog. The difference matters because the button is destroyed together with the dialog
  // as a result of its own click. Messages are pumped afterwards so that anything still pending is
  // done before the checks.
  QTest::mouseClick(wp::ui::WidgetOf(close->m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  wp::PumpMessages();
  EXPECT_FALSE(::IsWindow(window_));
  // The dialog object is deleted, so dlg_ must not be used from here on. TearDown copes because
  // Close tests the window handle before it touches the dialog.
  EXPECT_EQ(CWnd::FromHandle(window_), nullptr);
}

TEST_F(DownloadDialog, TheProgressFollowsThePartsOfTheRunningBatch) {
  Press(IDOK);
  // Part 2 of 5 gives the range 0 to 5, the position 2 and the text 2/5. The records are built as
  // day bars; the kind passed here is what makes the task take them, since OnData stores and shows
  // only parts of the running group's kind.
  RcvDataPacket* p = DayPart({stktest::DayBar("SZHQ000001", 20240102, 9, 1)}, 2, 5, DATAKIND_EXRIGHTS);
  Deliver(p, false);
  EXPECT_EQ(Text(CDownloadDlg::IDC_STATUS), "下载 深市除权数据... 2/5");
  auto* bar = static_cast<CProgressCtrl*>(dlg_->GetDlgItem(int(CDownloadDlg::IDC_PROGRESS)));
  int low = -1, high = -1;
  bar->GetRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 5);
  EXPECT_EQ(bar->GetPos(), 2);
  // A last part is stored before the next batch goes out. This one ends Shenzhen and sends
  // Shanghai; the one after it ends Shanghai, which completes the first task and starts the second
  // with batch 3.
  Deliver(DayPart({stktest::DayBar("SZHQ000001", 20240103, 9, 1)}, 5, 5, DATAKIND_EXRIGHTS), true);
  ASSERT_EQ(request_.batches.size(), 2u);
  Deliver(DayPart({stktest::DayBar("SHHQ600000", 20240103, 9, 1)}, 1, 1, DATAKIND_EXRIGHTS), true);
  // The day K-lines begin.
  ASSERT_EQ(request_.batches.size(), 3u);
  Deliver(DayPart({stktest::DayBar("SZHQ000001", 20240103, 9)}, 1, 3), false);
  EXPECT_EQ(Text(CDownloadDlg::IDC_STATUS), "下载 深市日K线数据... 1/3");
  EXPECT_EQ(Column(1)[0], "下载完成");
  EXPECT_EQ(Column(1)[1], "下载中...");
  // Two Shenzhen records of different dates and one of Shanghai make 3; the day K-line delivered
  // last counts under its own kind.
  EXPECT_EQ(db_->CountRecords(DATAKIND_EXRIGHTS), 3);
}

TEST_F(DownloadDialog, UntilABatchsFirstPartComesTheTextSaysItIsAskedForAndTheBarStartsAgain) {
  Press(IDOK);
  auto* bar = static_cast<CProgressCtrl*>(dlg_->GetDlgItem(int(CDownloadDlg::IDC_PROGRESS)));
  ASSERT_EQ(request_.batches.size(), 1u);
  EXPECT_EQ(Text(CDownloadDlg::IDC_STATUS), "下载 深市除权数据... 请求中");
  EXPECT_EQ(bar->GetPos(), 0);
  // Part 5 of 5 first fills the bar; within the same call Shanghai's batch is sent, and ShowAsking
  // has to bring the bar back to 0.
  Deliver(DayPart({stktest::DayBar("SZHQ000001", 20240102, 9, 1)}, 5, 5, DATAKIND_EXRIGHTS), true);
  // The next market is asked for at once: its name, and an empty bar.
  ASSERT_EQ(request_.batches.size(), 2u);
  EXPECT_EQ(Text(CDownloadDlg::IDC_STATUS), "下载 沪市除权数据... 请求中");
  int low = -1, high = -1;
  bar->GetRange(low, high);
  EXPECT_EQ(bar->GetPos(), 0);
  // Position 0 alone does not prove an empty bar: with a range of 0 to 0 it would also be the end.
  EXPECT_LT(bar->GetPos(), high);
  Deliver(DayPart({stktest::DayBar("SHHQ600000", 20240102, 9, 1)}, 1, 4, DATAKIND_EXRIGHTS), false);
  EXPECT_EQ(Text(CDownloadDlg::IDC_STATUS), "下载 沪市除权数据... 1/4");
  EXPECT_EQ(bar->GetPos(), 1);
}

TEST_F(DownloadDialog, TheTaskListsColumnsFitItsWidth) {
  Press(IDOK);
  CListCtrl& list = dlg_->TaskListPage().List();
  ASSERT_EQ(list.GetItemCount(), 7);
  CRect client;
  list.GetClientRect(&client);
  EXPECT_EQ(list.GetColumnWidth(0), 200);
  EXPECT_EQ(list.GetColumnWidth(0) + list.GetColumnWidth(1), client.Width()) << "no horizontal scroll bar";
  EXPECT_GE(list.GetColumnWidth(1), 120) << "room for the states";
  // A wider page widens the states.
  dlg_->TaskListPage().MoveWindow(0, 0, client.Width() + 120, client.Height());
  list.GetClientRect(&client);
  EXPECT_EQ(list.GetColumnWidth(0), 200);
  EXPECT_EQ(list.GetColumnWidth(0) + list.GetColumnWidth(1), client.Width());
}

TEST_F(DownloadDialog, ARefusedBatchMarksItsTaskFailedAndTheNextOneStarts) {
  // Calls count from 0, so the second request is refused. The null last part ends Shenzhen's batch
  // without storing anything; OnData then tries Shanghai, gets 0, clears its groups and returns
  // TRUE, and the dialog moves on.
  request_.failing = {1};  // the Shanghai ex-rights
  Press(IDOK);
  Deliver(nullptr, true);
  EXPECT_EQ(Column(1)[0], "下载失败");
  EXPECT_EQ(Column(1)[1], "下载中...");
  // Refused calls are recorded too: index 0 is Shenzhen, 1 the refused Shanghai and 2 the first
  // batch of the day K-lines.
  ASSERT_EQ(request_.batches.size(), 3u);
  EXPECT_EQ(request_.batches[2].kind, int(DATAKIND_KDATA));
}

TEST_F(DownloadDialog, ATaskWithoutStocksStaysWaitingAndTheQueueMovesOn) {
  // The list may change after the dialog has opened, because a task reads it only when it starts.
  // With one Shanghai share left, the fifth task finds no stock of its market; Start returns FALSE
  // before setting a state, so the row still shows waiting while the run as a whole finishes.
  AfxGetStockContainer().RemoveAll();
  AfxGetStockContainer().Add(stktest::Info("SHHQ600000", 21));
  Press(IDOK);
  AnswerEveryBatch();
  EXPECT_EQ(dlg_->GetState(), CDownloadDlg::kFinished);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"下载完成", "下载完成", "下载完成", "下载完成", "等待中...",
                                                 "下载完成", "下载完成"}));
}

TEST_F(DownloadDialog, CancellingStopsTheRunningBatchOnlyAndReturnsToTheOptions) {
  Press(IDOK);
  Deliver(nullptr, true);  // Shenzhen's ex-rights done, Shanghai's sent
  ASSERT_EQ(request_.batches.size(), 2u);
  Press(IDOK);
  ASSERT_EQ(request_.cancelledBatches.size(), 1u);
  // Shenzhen's batch, id 500, had already ended, so the one in flight is Shanghai's with id 501.
  EXPECT_EQ(request_.cancelledBatches[0], std::make_pair(unsigned(request_.batches[1].id), window_));
  EXPECT_EQ(dlg_->GetState(), CDownloadDlg::kIdle);
  EXPECT_TRUE(dlg_->Queue().empty());
  EXPECT_TRUE(dlg_->OptionsPage().IsWindowVisible());
  EXPECT_EQ(dlg_->TaskListPage().List().GetItemCount(), 0);
  // A late part finds no task and sends nothing.
  Deliver(DayPart({stktest::DayBar("SHHQ600000", 20240103, 9, 1)}, 1, 1, DATAKIND_EXRIGHTS), true);
  EXPECT_EQ(request_.batches.size(), 2u);
  // Zero, because Shenzhen's batch ended with a null packet and the late part had no task left to
  // store it.
  EXPECT_EQ(db_->CountRecords(DATAKIND_EXRIGHTS), 0);
  EXPECT_FALSE(::IsWindow(dlg_->FinishedBox()));
}

// The message's lParam is compared with the tasks of the queue; anything
// else is ignored without being looked at. A waiting task is ended where it
// stands; the running one stops its request and the next one starts.
TEST_F(DownloadDialog, AFileNoticeEndsOnlyATaskOfTheQueue) {
  Press(IDOK);
  const UINT notice = RegisterWindowMessage("LittleFileReceived");
  // None of these is the address of a queued task. The small values and -1 could not be
  // dereferenced, and the last points to a live object of another type, so only a comparison of
  // addresses handles all four.
  for (LPARAM stranger : {LPARAM(0), LPARAM(0x10), LPARAM(-1), reinterpret_cast<LPARAM>(&request_)})
    ::SendMessage(window_, notice, 0, stranger);
  EXPECT_EQ(dlg_->Queue().size(), 7u);
  // Ending this waiting task takes it out of the queue but leaves its row in the list, so row 1
  // still belongs to the day K-lines afterwards.
  auto second = std::next(dlg_->Queue().begin());
  ::SendMessage(window_, notice, 0, reinterpret_cast<LPARAM>(second->get()));
  EXPECT_EQ(dlg_->Queue().size(), 6u);
  EXPECT_EQ(Column(1)[1], "下载完成");
  EXPECT_EQ(Column(1)[0], "下载中...");
  EXPECT_EQ(request_.batches.size(), 1u) << "the running task goes on, asked once";
  EXPECT_TRUE(request_.cancelledBatches.empty());

  ::SendMessage(window_, notice, 0, reinterpret_cast<LPARAM>(dlg_->Queue().front().get()));
  // The front task was the running one, so its request is cancelled by id. The day K-lines have
  // already left the queue, which makes the key finance task in row 2 the next to start.
  EXPECT_EQ(Column(1)[0], "下载完成");
  ASSERT_EQ(request_.cancelledBatches.size(), 1u);
  EXPECT_EQ(request_.cancelledBatches[0].first, unsigned(request_.batches[0].id));
  ASSERT_EQ(request_.batches.size(), 2u);
  EXPECT_EQ(request_.batches[1].kind, int(DATAKIND_KEYFINANCE)) << "the task after the one that went";
  EXPECT_EQ(Column(1)[2], "下载中...");
}

}  // namespace
