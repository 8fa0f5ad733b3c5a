/*
 * Exercises the SQLite store through its public calls: packets built with the shared helpers are
 * stored, then read back as counts, newest dates, raw records or the prepared series of a CStock.
 * The fixture opens a new database in a folder of its own for each of its tests and releases it
 * afterwards. The crash test works without the fixture, because the database must first be opened
 * in a forked child, which is killed before the parent reopens the file.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "database.h"
#include "sp_time.h"
#include "stock.h"
#include "support.h"

using namespace stktest;

namespace {

// Shared setup of the tests on an open live database. dir_ is a member, so its folder is removed
// only after TearDown has closed the database inside it.
class Database : public ::testing::Test {
 protected:
  void SetUp() override {
    // This has to come before AfxInitializeDB, which places its file under the work directory of
    // the profile.
    ResetWorld(dir_.path());
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDB(error, sizeof error)) << error;
    db_ = AfxGetDB();
    ASSERT_NE(db_, nullptr);
  }
  void TearDown() override {
    // The containers are process-wide, so stocks and a trade date left behind would reach the next
    // test.
    AfxReleaseDB();
    AfxDelDB();
    AfxGetStockContainer().RemoveAll();
    AfxGetStockContainer().SetTradeDate(0);
  }
  // Returns what the store answers: the number of records kept, or -1 for a refused packet.
  int Store(unsigned kind, const std::vector<kdata_t>& bars) {
    CPacketBuffer buf;
    return db_->StoreRcvDataPacket(MakePacket(buf, kind, bars));
  }
  TempDir dir_;
  CStDatabase* db_ = nullptr;
};

// Such a record has no market code of its own, only a stock id, so the store must find the stock
// by other means.
SQuillCjData Cj(DWORD stkId, DWORD date, DWORD time) {
  SQuillCjData r{};
  r.m_dwStockId = stkId;
  r.m_dwDate = date;
  r.m_dwTime = time;
  return r;
}

}  // namespace

// Keys are matched without regard to case: the "shhq600000" bar counts for SHHQ600000 and makes
// 20240605 its newest date. A stock or kind with nothing stored answers 0.
TEST_F(Database, StoresAPacketAndAnswersTheNewestDate) {
  EXPECT_EQ(db_->GetPath(), CSPString(dir_.path() + "/data/quill.db"));
  std::vector<kdata_t> bars = {DayBar("SHHQ600000", 20240604, 10), DayBar("SHHQ600000", 20240603, 9),
                               DayBar("SZHQ000001", 20240605, 12), DayBar("shhq600000", 20240605, 11)};
  EXPECT_EQ(Store(DATAKIND_KDATA, bars), 4);
  EXPECT_EQ(db_->GetLastDate(DATAKIND_KDATA, "SHHQ600000"), 20240605u);
  EXPECT_EQ(db_->GetLastDate(DATAKIND_KDATA, "szhq000001"), 20240605u);
  EXPECT_EQ(db_->GetLastDate(DATAKIND_KDATA, "SZHQ000002"), 0u);
  EXPECT_EQ(db_->GetLastDate(DATAKIND_REPORT, "SHHQ600000"), 0u);
  // The same bars again replace, never duplicate.
  bars[0].m_fClose = 10.2f;
  // The return value counts the records handled, not rows added: it is 4 again, while the total
  // also stays at 4.
  EXPECT_EQ(Store(DATAKIND_KDATA, bars), 4);
  EXPECT_EQ(db_->CountRecords(DATAKIND_KDATA), 4);
  std::vector<uint8_t> out;
  ASSERT_EQ(db_->LoadRecords(DATAKIND_KDATA, "SHHQ600000", out), 3);
  kdata_t second;
  // Records come back as packed bytes in date order, although they were stored out of order. The
  // second of 20240603, 20240604 and 20240605 is the bar whose close was changed. Copying it out
  // avoids reading a kdata_t straight from a byte buffer.
  std::memcpy(&second, out.data() + sizeof(kdata_t), sizeof second);
  EXPECT_EQ(second.m_date, 20240604u);
  EXPECT_FLOAT_EQ(second.m_fClose, 10.2f);
  out.clear();
  // Both ends of the date range are included, so equal bounds select that one day.
  EXPECT_EQ(db_->LoadRecords(DATAKIND_KDATA, "SHHQ600000", out, 20240604, 20240604), 1);
}

TEST_F(Database, RecordsWithoutTheirOwnKeyTakeTheHeaderOrTheStockId) {
  AfxGetStockContainer().SetStock(Info("SZHQ000001", 77));
  CPacketBuffer buf;
  std::vector<SQuillCjData> recs = {Cj(5, 20240605, 93000), Cj(5, 20240605, 93100)};
  // The header key decides here: id 5 was never put in the container, yet both records are stored
  // under SHHQ600000. They share a date and differ only in time, and both count.
  EXPECT_EQ(db_->StoreRcvDataPacket(MakePacket(buf, DATAKIND_FUNDACTION_DAY, recs, "SHHQ600000")), 2);
  EXPECT_EQ(db_->GetLastDate(DATAKIND_FUNDACTION_DAY, "SHHQ600000"), 20240605u);
  std::vector<SQuillCjData> byId = {Cj(77, 20240604, 0), Cj(78, 20240604, 0)};  // 78 is unknown
  // Without a header key the id is looked up in the container. 77 leads to SZHQ000001 and 78 to
  // nothing, so one of the two records is stored.
  EXPECT_EQ(db_->StoreRcvDataPacket(MakePacket(buf, DATAKIND_FUNDACTION_DAY, byId)), 1);
  EXPECT_EQ(db_->GetLastDate(DATAKIND_FUNDACTION_DAY, "SZHQ000001"), 20240604u);
}

// Tells three outcomes apart: -1 for a packet that is refused as a whole, 0 for a well-formed
// packet of a kind that is not kept, and otherwise the number of usable records.
TEST_F(Database, RefusesMalformedPacketsAndKindsItDoesNotKeep) {
  CPacketBuffer buf;
  std::vector<kdata_t> bars = {DayBar("SHHQ600000", 20240604, 10)};
  RcvDataPacket* p = MakePacket(buf, DATAKIND_KDATA, bars);
  p->m_magic[0] = 'X';
  EXPECT_EQ(db_->StoreRcvDataPacket(p), -1);
  p->m_magic[0] = 'R';
  // Each fault is undone before the next one is tried, so a refusal has only one possible cause.
  void* keep = p->m_pRecords;
  p->m_pRecords = nullptr;
  EXPECT_EQ(db_->StoreRcvDataPacket(p), -1);
  p->m_pRecords = keep;
  EXPECT_EQ(db_->StoreRcvDataPacket(nullptr), -1);
  std::vector<uint8_t> sortItems(19 * 2, 1);
  RcvDataPacket* sp = buf.MakePacket(DATAKIND_SERVERSORT, 2);
  std::memcpy(sp->m_pRecords, sortItems.data(), sortItems.size());
  EXPECT_EQ(db_->StoreRcvDataPacket(sp), 0);
  // Records with a key that is no market code or without a date are left out.
  std::vector<kdata_t> odd = {DayBar("SH'Q60", 20240604, 10), DayBar("SHHQ600000", 0, 10),
                              DayBar("SHHQ600000", 20240606, 10)};
  // The quote in the first key and the date 0 of the second rule those bars out. The third is
  // still stored: a bad record does not sink its packet.
  EXPECT_EQ(Store(DATAKIND_KDATA, odd), 1);
}

TEST_F(Database, ResetsAKindForOneStockOrAll) {
  Store(DATAKIND_KDATA, {DayBar("SHHQ600000", 20240604, 10), DayBar("SZHQ000001", 20240604, 12)});
  // This packed minute is above 2147483647, so the date has to stay unsigned all the way through
  // the store to come back unchanged.
  Store(DATAKIND_KDATA_MIN_SHORT, {DayBar("SHHQ600000", 3406040931, 10)});
  EXPECT_TRUE(db_->ResetKind(DATAKIND_KDATA, "SHHQ600000"));
  EXPECT_EQ(db_->GetLastDate(DATAKIND_KDATA, "SHHQ600000"), 0u);
  EXPECT_EQ(db_->GetLastDate(DATAKIND_KDATA, "SZHQ000001"), 20240604u);
  EXPECT_EQ(db_->GetLastDate(DATAKIND_KDATA_MIN_SHORT, "SHHQ600000"), 3406040931u);
  EXPECT_TRUE(db_->ResetKind(DATAKIND_KDATA));
  EXPECT_EQ(db_->CountRecords(DATAKIND_KDATA), 0);
  EXPECT_EQ(db_->CountRecords(DATAKIND_KDATA_MIN_SHORT), 1);
}

// A download that replaces a kind clears each stock's old records only in
// the transaction that stores its first new ones: its later parts append,
// other kinds stay, and a stock that got nothing keeps what it had.
TEST_F(Database, AReplacingStoreClearsAStockOnlyWithItsFirstNewRecords) {
  Store(DATAKIND_KDATA, {DayBar("SHHQ600000", 20240601, 10), DayBar("SHHQ600000", 20240602, 10),
                         DayBar("SZHQ000001", 20240601, 12)});
  Store(DATAKIND_EXRIGHTS, {DayBar("SHHQ600000", 20240602, 1)});
  // The caller keeps this set for the whole download. It names the stocks already cleared, which
  // is how a later packet knows to append.
  std::set<std::string> replaced;
  CPacketBuffer buf;
  // Both spellings mean one stock, which must be cleared once: clearing again at the second bar
  // would lose the first.
  const std::vector<kdata_t> first = {DayBar("SHHQ600000", 20240603, 11), DayBar("shhq600000", 20240604, 11)};
  EXPECT_EQ(db_->ReplaceRcvDataPacket(MakePacket(buf, DATAKIND_KDATA, first), replaced), 2);
  EXPECT_EQ(replaced, (std::set<std::string>{"SHHQ600000"}));
  std::vector<uint8_t> out;
  ASSERT_EQ(db_->LoadRecords(DATAKIND_KDATA, "SHHQ600000", out), 2) << "the two old bars went";
  const std::vector<kdata_t> later = {DayBar("SHHQ600000", 20240605, 12)};
  EXPECT_EQ(db_->ReplaceRcvDataPacket(MakePacket(buf, DATAKIND_KDATA, later), replaced), 1);
  EXPECT_EQ(db_->CountRecords(DATAKIND_KDATA, "SHHQ600000"), 3) << "a later part appends";
  EXPECT_EQ(db_->CountRecords(DATAKIND_KDATA, "SZHQ000001"), 1) << "a stock without new records keeps its own";
  EXPECT_EQ(db_->CountRecords(DATAKIND_EXRIGHTS, "SHHQ600000"), 1) << "another kind stays";

  // A packet that is refused clears nothing.
  RcvDataPacket* bad = MakePacket(buf, DATAKIND_KDATA, std::vector<kdata_t>{DayBar("SZHQ000001", 20240606, 1)});
  bad->m_pRecords = nullptr;
  EXPECT_EQ(db_->ReplaceRcvDataPacket(bad, replaced), -1);
  EXPECT_EQ(db_->CountRecords(DATAKIND_KDATA, "SZHQ000001"), 1);
  // The stock must not be marked as replaced by a refused packet, or its next good one would be
  // appended to the old bars.
  EXPECT_EQ(replaced.count("SZHQ000001"), 0u);
}

TEST_F(Database, PreparesTheSeriesOfAStock) {
  std::vector<kdata_t> days;
  // These are Monday to Friday of one week and Monday to Wednesday of the next, hence the two
  // weekly bars expected below. The close drops from 10 to 5 on 20240612, the day of the ex-rights
  // event.
  for (DWORD d : {20240603u, 20240604u, 20240605u, 20240606u, 20240607u, 20240610u, 20240611u, 20240612u})
    days.push_back(DayBar("SHHQ600000", d, d >= 20240612u ? 5.0f : 10.0f));
  Store(DATAKIND_KDATA, days);
  CPacketBuffer buf;
  std::vector<drdata_t> ex = {Event(20240612, 20000, 2.0f)};
  ASSERT_EQ(db_->StoreRcvDataPacket(MakePacket(buf, DATAKIND_EXRIGHTS, ex)), 1);
  std::vector<report_t> reports = {Report("SHHQ600000", Cst(20240611, 100000), 10, 100),
                                   Report("SHHQ600000", Cst(20240612, 93000), 5, 100),
                                   Report("SHHQ600000", Cst(20240612, 93003), 5.1f, 200)};
  ASSERT_EQ(db_->StoreRcvDataPacket(MakePacket(buf, DATAKIND_REPORT, reports)), 3);

  CStock stock(db_);
  CStockInfo info = Info("SHHQ600000", 1);
  stock.SetStockInfo(&info);
  ASSERT_TRUE(stock.PrepareData(DATAKIND_KDATA, CKData::ktypeDay));
  EXPECT_EQ(stock.GetKData(CKData::ktypeDay).GetSize(), 8);
  ASSERT_TRUE(stock.PrepareData(DATAKIND_KDATA, CKData::ktypeWeek));
  EXPECT_EQ(stock.GetKData(CKData::ktypeWeek).GetSize(), 2);

  // Adjusted with the stored ex-rights records: the split halves the old bars.
  ASSERT_TRUE(AfxPrepareStockData(db_, &stock, CKData::ktypeDay, CKData::formatXDRdown, CKData::mdtypeClose, 0, 1));
  // A reference into the stock, not a copy: the bar inserted through it further down is the one
  // the reload has to keep.
  CKData& k = stock.GetKData(CKData::ktypeDay);
  EXPECT_EQ(stock.GetDrTqData().GetSize(), 1);
  // The factor 2 turns the old close of 10 into 5, while the last bar, on the event's own day,
  // keeps its 5.
  EXPECT_NEAR(k.ElementAt(0).m_fClose, 5.0, 1e-5);
  EXPECT_NEAR(k.ElementAt(7).m_fClose, 5.0, 1e-5);
  EXPECT_FLOAT_EQ(k.GetTQ(7), 2e8f);

  // A bar that only memory holds (built from today's quotes) survives a reload.
  kdata_t today = DayBar("SHHQ600000", 20240613, 5.2f);
  k.InsertKDataSort(today);
  ASSERT_TRUE(AfxPrepareStockData(db_, &stock, CKData::ktypeDay, CKData::formatXDRdown, CKData::mdtypeClose, 0, 1));
  // Eight stored bars and the one that was only inserted in memory.
  ASSERT_EQ(k.GetSize(), 9);
  EXPECT_NEAR(k.ElementAt(8).m_fClose, 5.2, 1e-5);

  // Only the reports of the trade date.
  AfxGetStockContainer().SetTradeDate(20240612);
  // Two of the three stored reports fall on 20240612; the one of the day before is left out.
  ASSERT_TRUE(stock.PrepareData(DATAKIND_REPORT));
  EXPECT_EQ(stock.GetReport().GetSize(), 2);
  AfxGetStockContainer().SetTradeDate(0);  // offline: the newest stored day
  ASSERT_TRUE(stock.PrepareData(DATAKIND_REPORT, CKData::ktypeDay, TRUE));
  EXPECT_EQ(stock.GetReport().GetSize(), 2);

  // A stock without a database, or with one that was released, loads nothing.
  CStock loose;
  // The stock is set as usual, so the failure can only come from the lack of a database.
  loose.SetStockInfo(&info);
  EXPECT_FALSE(loose.PrepareData(DATAKIND_KDATA));
}

TEST_F(Database, MinuteBarsOfTheLongerPeriodsComeFromTheStoredOnes) {
  std::vector<kdata_t> mins;
  // Ten one-minute bars, 09:31 to 09:40, with a volume of 10 each. They fill exactly two
  // five-minute bars of 5 * 10 = 50.
  for (int m = 31; m <= 40; ++m) mins.push_back(DayBar("SHHQ600000", sptime::PackMinute(20240605, 900 + m), 10, 10));
  Store(DATAKIND_KDATA_MIN_SHORT, mins);
  CStock stock(db_);
  CStockInfo info = Info("SHHQ600000", 1);
  stock.SetStockInfo(&info);
  ASSERT_TRUE(AfxPrepareStockData(db_, &stock, CKData::ktypeMin5, CKData::formatOriginal, 1, 0, 1));
  CKData& five = stock.GetKData(CKData::ktypeMin5);
  ASSERT_EQ(five.GetSize(), 2);
  EXPECT_FLOAT_EQ(five.ElementAt(1).m_fVolume, 50);
  // The one-minute series the longer bars were built from stays loaded in the stock.
  EXPECT_EQ(stock.GetKData(CKData::ktypeMin1).GetSize(), 10);
}

// Switching to replay makes AfxGetDB answer another database, and switching back restores the same
// live pointer. Both stay valid across the switches until AfxReleaseDB ends them.
TEST_F(Database, ReplayDataLiveInADatabaseOfTheirOwn) {
  CStDatabase* live = AfxGetDB();
  ASSERT_TRUE(AfxChangeHQMode(TRUE));
  EXPECT_EQ(AfxGetProfile().GetReplayState(), 1);
  CStDatabase* replay = AfxGetDB();
  ASSERT_NE(replay, live);
  EXPECT_TRUE(AfxIsValidDB(replay));
  CPacketBuffer buf;
  std::vector<kdata_t> bars = {DayBar("SHHQ600000", 20240604, 10)};
  EXPECT_EQ(replay->StoreRcvDataPacket(MakePacket(buf, DATAKIND_KDATA, bars)), 1);
  ASSERT_TRUE(AfxChangeHQMode(FALSE));
  EXPECT_EQ(AfxGetProfile().GetReplayState(), 0);
  EXPECT_EQ(AfxGetDB(), live);
  // The bar stored during replay must not have reached the live data.
  EXPECT_EQ(live->CountRecords(DATAKIND_KDATA), 0);
  EXPECT_EQ(replay->CountRecords(DATAKIND_KDATA), 0);  // emptied, still valid for stocks holding it
  AfxReleaseDB();
  EXPECT_FALSE(AfxIsValidDB(replay));
  // After the release there is no database to switch from, so the mode change is refused and opens
  // none. TearDown releases once more, which therefore has to be harmless.
  EXPECT_FALSE(AfxChangeHQMode(TRUE));
  EXPECT_EQ(AfxGetDB(), nullptr);
}

// A terminal killed after it stored a packet keeps the packet; what it had
// begun but not committed is gone, and the file is sound.
TEST(DatabaseCrash, CommittedDataSurviveAKilledProcess) {
  TempDir dir;
  const std::string path = dir.file("crash.db");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The fork comes before this test opens a database, since an SQLite connection must not be
  // carried across a fork.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    char error[128];
    // The child leaves with _exit, so it runs neither the destructor that would delete the shared
    // folder nor the test framework's exit code. The separate codes tell which step failed.
    if (!AfxInitializeDBAt(path.c_str(), error, sizeof error)) ::_exit(2);
    std::vector<kdata_t> bars;
    // The dates only have to be distinct; many, such as 20000001, are no calendar days. The last
    // is 20000500, the newest date expected after the reopening.
    for (DWORD d = 1; d <= 500; ++d) bars.push_back(DayBar("SHHQ600000", 20000000 + d, 10));
    CPacketBuffer buf;
    if (AfxGetDB()->StoreRcvDataPacket(MakePacket(buf, DATAKIND_KDATA, bars)) != 500) ::_exit(3);
    // A second writer begins a transaction it never commits.
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    // If this deletion survived the kill, the 500 bars would be missing afterwards.
    sqlite3_exec(raw, "BEGIN IMMEDIATE; DELETE FROM blocks;", nullptr, nullptr, nullptr);
    char one = 1;
    if (::write(ready[1], &one, 1) != 1) ::_exit(4);
    // The child waits with both connections open, because closing the last one normally would copy
    // the log into the database file and leave nothing to recover.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  pollfd pfd{ready[0], POLLIN, 0};
  ASSERT_EQ(::poll(&pfd, 1, 20000), 1) << "the child did not get ready";
  char byte = 0;
  // A child that exits early also wakes the poll, by closing its end of the pipe. The read then
  // returns 0 instead of 1 and the test stops here.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Confirms that the child was still running and died by the signal, not through one of its own
  // exits.
  ASSERT_TRUE(WIFSIGNALED(status));
  // The packet was committed to the log and not yet copied into the
  // database file: reopening has to recover it from there.
  std::error_code ec;
  EXPECT_GT(std::filesystem::file_size(path + "-wal", ec), 0u) << ec.message();

  char error[128] = {};
  // The child has been waited for, so its locks are gone and the parent can open the file and
  // recover the log.
  ASSERT_TRUE(AfxInitializeDBAt(path.c_str(), error, sizeof error)) << error;
  EXPECT_EQ(AfxGetDB()->CountRecords(DATAKIND_KDATA, "SHHQ600000"), 500);
  EXPECT_EQ(AfxGetDB()->GetLastDate(DATAKIND_KDATA, "SHHQ600000"), 20000500u);
  // Releases the test's own connection before the check opens the file separately.
  AfxReleaseDB();
  EXPECT_EQ(IntegrityCheck(path), "ok");
}
