// The download manager against the loopback quote server, through the real
// market-data service: the seven tasks fill the local database with every
// kind for the stocks of their markets; an incremental run asks each stock
// from its last stored date only, and a full one from the start; 取消
// stops the running batch and nothing more arrives.
#include <gtest/gtest.h>

#include <set>

#include "database.h"
#include "download_fixture.h"
#include "host_object.h"
#include "loopback_peers.h"
#include "message_box_log.h"
#include "messages.h"
#include "qt_wait.h"
#include "store_fixture.h"
#include "user_folders.h"

namespace {

class DownloadRoad : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    wp::SetUserConfigFolder(work / "config");
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDB(error, sizeof error)) << error;
    db_ = AfxGetDB();
    // A market of early 2001: the boards are a year old, the indices ten,
    // so that every kind's whole history comes in a few seconds.
    ASSERT_TRUE(peers_.quote.StartServer({QUILL_BIN_DIR "/quoteserver", "--address", "127.0.0.1", "--port", "0",
                                          "--stocks", "12", "--date", "20010104", "--push-rate", "0", "--clock",
                                          "100000", "--speed", "0"},
                                         work.path() + "/quoteserver.log", &peers_.quotePort));
    peers_.signAddress = quill::tools::StartSignCentre(
        peers_.sign, QUILL_BIN_DIR "/signcentre",
        {"--user", "trader:secret", "--server", "127.0.0.1:" + std::to_string(peers_.quotePort) + ":loopback"},
        work.path());
    ASSERT_FALSE(peers_.signAddress.empty());
    ASSERT_TRUE(host_.InitializeAt(QUILL_BIN_DIR));
    ASSERT_TRUE(host_.GetNetAsyncRequest(&request_));
    std::string log;
    ASSERT_EQ(peers_.SignOn(request_, &log), 1) << log;
    ASSERT_TRUE(shown_.Open(request_));
    dlg_ = shown_.dlg;
  }
  void TearDown() override {
    shown_.Close();
    host_.Shutdown();
    peers_.Stop();
    AfxReleaseDB();
    AfxDelDB();
    wp::SetUserConfigFolder("");
    WorkFolderTest::TearDown();
  }

  void Press() { shown_.Press(IDOK); }
  void Incremental(bool on) {
    using O = CDownloadOptionsDlg;
    for (UINT id : {O::IDC_EXRIGHTS_INCREMENTAL, O::IDC_DAY_KLINE_INCREMENTAL, O::IDC_OWN_DATA_INCREMENTAL})
      dlg_->OptionsPage().CheckDlgButton(int(id), on ? BST_CHECKED : BST_UNCHECKED);
  }
  // Downloads everything and waits for the end.
  void Run() {
    Press();
    const bool ended = WaitFor([&] { return dlg_->GetState() == CDownloadDlg::kFinished; }, 90000);
    std::vector<std::string> states;
    for (int i = 0; i < dlg_->TaskListPage().List().GetItemCount(); ++i)
      states.push_back(dlg_->TaskListPage().List().GetItemText(i, 1).GetString());
    CString status;
    dlg_->GetDlgItem(int(CDownloadDlg::IDC_STATUS))->GetWindowText(status);
    ASSERT_TRUE(ended) << "the download did not end: " << status.GetString() << "; tasks "
                       << testing::PrintToString(states);
    EXPECT_EQ(states, std::vector<std::string>(7, "下载完成"));
    EXPECT_TRUE(::IsWindow(dlg_->FinishedBox()));
    Press();  // 返回
  }
  // The stocks of the markets; with sharesOnly the shares listed before
  // September 2000, which have a published quarter and a whole month.
  std::vector<std::string> Codes(std::initializer_list<const char*> markets, bool sharesOnly = false) {
    std::vector<std::string> out;
    for (int i = 0; i < AfxGetStockContainer().GetSize(); ++i) {
      const CStockInfo& s = AfxGetStockContainer().ElementAt(i);
      char m[5];
      AfxMarketToText(s.GetMarket(), m);
      bool in = false;
      for (const char* market : markets) in = in || std::string(m) == market;
      const LONG t = s.GetType();
      const bool share = t == CStockInfo::typeshA || t == CStockInfo::typeshB || t == CStockInfo::typeszA ||
                         t == CStockInfo::typeszB || t == CStockInfo::typeszSME || t == CStockInfo::typeszChiNext;
      if (in && (!sharesOnly || (share && s.GetStaticValue11(0) < 20000901))) out.push_back(s.GetStockMarketCode());
    }
    return out;
  }

  LoopbackPeers peers_;
  CHostServices host_;
  INetAsyncRequest* request_ = nullptr;
  CStDatabase* db_ = nullptr;
  ShownDownloadDialog shown_;
  CDownloadDlg* dlg_ = nullptr;
  MessageBoxLog boxes_;
};

TEST_F(DownloadRoad, TheSevenDownloadsFillTheDatabaseAndAnIncrementalRunAsksFromTheLastDate) {
  Incremental(false);
  ASSERT_NO_FATAL_FAILURE(Run());
  struct Expect {
    int kind;
    std::vector<std::string> codes;
  };
  const std::vector<std::string> all = Codes({"SHHQ", "SZHQ", "BARD"});
  const std::vector<std::string> shares = Codes({"SHHQ", "SZHQ"}, true);
  const std::vector<std::string> series = Codes({"Z_SA"});
  ASSERT_GT(shares.size(), 10u);
  ASSERT_EQ(series, (std::vector<std::string>{"Z_SADAPAN2", "Z_SAGRPS"}));
  const Expect expected[] = {{DATAKIND_KDATA, all},          {DATAKIND_KEYFINANCE, shares},
                             {DATAKIND_PAIDDATA, shares},     {DATAKIND_SIMUKLINE, series},
                             {DATAKIND_FUNDACTION_DAY, all},  {DATAKIND_FUNDFLOW_DAY, all}};
  for (const Expect& e : expected)
    for (const std::string& code : e.codes) EXPECT_GT(db_->CountRecords(e.kind, code.c_str()), 0) << e.kind << " " << code;
  EXPECT_GT(db_->CountRecords(DATAKIND_EXRIGHTS), 0);

  // A gap among a share's old bars, and its newest bar gone: an incremental
  // run asks from the last bar it keeps, so the newest comes back and the
  // gap stays; a full run fills both.
  const std::string code = shares.front();
  std::vector<uint8_t> bars;
  const int count = db_->LoadRecords(DATAKIND_KDATA, code.c_str(), bars);
  ASSERT_GT(count, 30);
  auto dateOf = [&](int i) {
    uint32_t d;
    std::memcpy(&d, bars.data() + size_t(i) * sizeof(kdata_t) + 11, 4);
    return d;
  };
  const uint32_t newest = dateOf(count - 1), keptLast = dateOf(count - 2);
  std::vector<uint8_t> keep;
  for (int i = 0; i < count - 1; ++i)
    if (i < 5 || i >= 15) keep.insert(keep.end(), bars.begin() + ptrdiff_t(i * sizeof(kdata_t)),
                                      bars.begin() + ptrdiff_t((i + 1) * sizeof(kdata_t)));
  ASSERT_TRUE(db_->ResetKind(DATAKIND_KDATA, code.c_str()));
  CPacketBuffer buffer;
  RcvDataPacket* p = buffer.MakePacket(DATAKIND_KDATA, uint32_t(keep.size() / sizeof(kdata_t)));
  std::memcpy(p->m_pRecords, keep.data(), keep.size());
  ASSERT_EQ(db_->StoreRcvDataPacket(p), count - 11);
  ASSERT_EQ(db_->GetLastDate(DATAKIND_KDATA, code.c_str()), keptLast);
  const int others = db_->CountRecords(DATAKIND_KDATA) - (count - 11);

  Incremental(true);
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_EQ(db_->GetLastDate(DATAKIND_KDATA, code.c_str()), newest);
  EXPECT_EQ(db_->CountRecords(DATAKIND_KDATA, code.c_str()), count - 10) << "the gap is not asked for";
  EXPECT_EQ(db_->CountRecords(DATAKIND_KDATA) - (count - 10), others) << "the others' bars were only refreshed";

  Incremental(false);
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_EQ(db_->CountRecords(DATAKIND_KDATA, code.c_str()), count);
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(DownloadRoad, CancellingStopsTheRunningBatchAndNothingMoreArrives) {
  Incremental(false);
  Press();
  // Once the first parts of the day K-lines are in, the user cancels.
  ASSERT_TRUE(WaitFor([&] { return db_->CountRecords(DATAKIND_KDATA) > 0; }, 60000));
  Press();
  EXPECT_EQ(dlg_->GetState(), CDownloadDlg::kIdle);
  EXPECT_TRUE(dlg_->OptionsPage().IsWindowVisible());
  const int stored = db_->CountRecords(DATAKIND_KDATA);
  // Time for what the server had queued to arrive, were it still asked for.
  WaitFor([] { return false; }, 1500);
  EXPECT_EQ(db_->CountRecords(DATAKIND_KDATA), stored);
  EXPECT_EQ(db_->CountRecords(DATAKIND_KEYFINANCE), 0) << "no later task started";
}

}  // namespace
