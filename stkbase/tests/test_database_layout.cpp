// The database's blocks of records: reads of a range or of the newest days
// across blocks, a database of the first layout (one row a record) carried
// over whole at its first opening, and a file that stays sound when the
// process is killed while it carries a database over or while a download
// writes.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "database.h"
#include "record_keys.h"
#include "support.h"

using namespace stktest;

namespace {

// Trading days from a start, Monday to Friday.
std::vector<DWORD> Days(DWORD from, int count) {
  std::vector<DWORD> out;
  int y = int(from / 10000), m = int(from / 100 % 100), d = int(from % 100);
  while (int(out.size()) < count) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    std::mktime(&t);
    if (t.tm_wday != 0 && t.tm_wday != 6) out.push_back(DWORD((t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday));
    ++t.tm_mday;
    std::mktime(&t);
    y = t.tm_year + 1900;
    m = t.tm_mon + 1;
    d = t.tm_mday;
  }
  return out;
}

std::vector<kdata_t> Bars(const char* code, const std::vector<DWORD>& days, float base) {
  std::vector<kdata_t> bars;
  for (size_t i = 0; i < days.size(); ++i) bars.push_back(DayBar(code, days[i], base + 0.01f * float(i % 97)));
  return bars;
}

std::vector<uint8_t> BytesOf(const std::vector<kdata_t>& bars) {
  std::vector<uint8_t> out(bars.size() * sizeof(kdata_t));
  std::memcpy(out.data(), bars.data(), out.size());
  return out;
}

int UserVersion(const std::string& path) {
  sqlite3* db = nullptr;
  int version = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return version;
}

// A database of the first layout, as the terminal wrote it: one row a
// record under (kind, code, order key) and an index by date; the rows
// after `logged` stay in the write-ahead log.
class FirstLayout {
 public:
  explicit FirstLayout(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    sqlite3_exec(db_,
                 "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                 "CREATE TABLE records(kind INTEGER NOT NULL, code TEXT NOT NULL, sortkey INTEGER NOT NULL,"
                 " date INTEGER NOT NULL, rec BLOB NOT NULL, PRIMARY KEY(kind, code, sortkey)) WITHOUT ROWID;"
                 "CREATE INDEX records_by_date ON records(kind, code, date); PRAGMA user_version=1;",
                 nullptr, nullptr, nullptr);
  }
  ~FirstLayout() { Close(); }
  void Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }
  void Add(unsigned kind, const std::string& code, const uint8_t* rec, int bytes) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO records VALUES(?,?,?,?,?)", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, int(kind));
    sqlite3_bind_text(st, 2, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, sqlite3_int64(bytes == int(RecordSizeOfKind(kind)) ? stkrec::OrderKey(kind, rec) : 1));
    sqlite3_bind_int64(st, 4, bytes == int(RecordSizeOfKind(kind)) ? stkrec::DateOf(kind, rec) : 1);
    sqlite3_bind_blob(st, 5, rec, bytes, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
  }
  template <class Record>
  void AddAll(unsigned kind, const std::string& code, const std::vector<Record>& records) {
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    for (const Record& r : records) Add(kind, code, reinterpret_cast<const uint8_t*>(&r), int(sizeof r));
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  void Checkpoint() { sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

class Layout : public ::testing::Test {
 protected:
  void SetUp() override { ResetWorld(dir_.path()); }
  void TearDown() override {
    AfxReleaseDB();
    AfxGetStockContainer().RemoveAll();
  }
  std::string Path() const { return dir_.file("quill.db"); }
  bool Open() {
    char error[256] = {};
    const bool ok = AfxInitializeDBAt(Path().c_str(), error, sizeof error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  std::vector<uint8_t> Load(unsigned kind, const char* code, DWORD from = 0, DWORD to = 0xFFFFFFFFu) {
    std::vector<uint8_t> out;
    EXPECT_GE(AfxGetDB()->LoadRecords(int(kind), code, out, from, to), 0);
    return out;
  }
  TempDir dir_;
};

}  // namespace

// Reads of a range take the records of the blocks it touches, in order; a
// read of the newest days up to a date walks back over as many blocks as
// it needs.
TEST_F(Layout, RangesAndTheNewestDaysComeFromTheirBlocks) {
  ASSERT_TRUE(Open());
  const std::vector<DWORD> days = Days(20230103, 300);
  const std::vector<kdata_t> bars = Bars("SHHQ600000", days, 10);
  CPacketBuffer buf;
  // Two parts that meet inside a month, the later one repeating a day.
  std::vector<kdata_t> first(bars.begin(), bars.begin() + 150), second(bars.begin() + 149, bars.end());
  second.front().m_fClose = 99;
  ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(MakePacket(buf, DATAKIND_KDATA, first)), 150);
  ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(MakePacket(buf, DATAKIND_KDATA, second)), 151);
  std::vector<kdata_t> expected = bars;
  expected[149].m_fClose = 99;
  EXPECT_EQ(Load(DATAKIND_KDATA, "SHHQ600000"), BytesOf(expected));
  EXPECT_EQ(AfxGetDB()->CountRecords(DATAKIND_KDATA, "SHHQ600000"), 300);
  EXPECT_EQ(AfxGetDB()->GetLastDate(DATAKIND_KDATA, "shhq600000"), days.back());

  struct Case {
    DWORD from, to;
  } ranges[] = {{days[10], days[10]}, {days[17], days[80]}, {days[0] - 5, days[3]}, {days[299], days[299] + 40},
                {days[42] + 1, days[42] + 1}};
  for (const Case& c : ranges) {
    std::vector<kdata_t> want;
    for (const kdata_t& b : expected)
      if (b.m_date >= c.from && b.m_date <= c.to) want.push_back(b);
    EXPECT_EQ(Load(DATAKIND_KDATA, "SHHQ600000", c.from, c.to), BytesOf(want)) << c.from << "-" << c.to;
  }
  struct Last {
    DWORD to;
    int count;
  } lasts[] = {{days[299], 5}, {days[120], 60}, {days[120] + 1, 1}, {days[5], 100}, {days[0] - 1, 3}, {0xFFFFFFFFu, 300}};
  for (const Last& c : lasts) {
    std::vector<kdata_t> want;
    for (const kdata_t& b : expected)
      if (b.m_date <= c.to) want.push_back(b);
    if (int(want.size()) > c.count) want.erase(want.begin(), want.end() - c.count);
    std::vector<uint8_t> out = {7};
    EXPECT_EQ(AfxGetDB()->LoadLastRecords(DATAKIND_KDATA, "SHHQ600000", out, c.to, c.count), int(want.size()));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end()), BytesOf(want)) << c.to << " " << c.count;
  }
  std::vector<uint8_t> none;
  EXPECT_EQ(AfxGetDB()->LoadLastRecords(DATAKIND_KDATA, "SZHQ000001", none, days[299], 5), 0);
  EXPECT_EQ(AfxGetDB()->LoadRecords(DATAKIND_KDATA, "SZHQ000001", none), 0);
}

// The first opening of a database of the first layout carries every
// record over, those still in its log too, and leaves behind only rows
// this library never wrote; the file is then of the new layout and sound.
TEST_F(Layout, ADatabaseOfTheFirstLayoutIsCarriedOverWhole) {
  const std::vector<DWORD> days = Days(20200102, 700);
  const std::vector<kdata_t> a = Bars("SHHQ600000", days, 10), b = Bars("SZHQ000001", days, 20);
  std::vector<SQuillCjData> behaviour;
  for (DWORD d : days) behaviour.push_back({7, d, 150000, {int32_t(d % 1000), -3, 5, 0, 0, 0, 0, 0, 0, 0}});
  std::vector<drdata_t> events = {Event(20200605, 1000, 1.1f), Event(20210605, 1200, 1.05f)};
  {
    FirstLayout old(Path());
    old.AddAll(DATAKIND_KDATA, "SHHQ600000", a);
    old.AddAll(DATAKIND_FUNDACTION_DAY, "SZHQ000001", behaviour);
    old.AddAll(DATAKIND_EXRIGHTS, "SHHQ600000", events);
    old.Checkpoint();
    old.AddAll(DATAKIND_KDATA, "SZHQ000001", b);  // left in the log
    const uint8_t shortRow[3] = {1, 2, 3};
    old.Add(DATAKIND_KDATA, "SHHQ600001", shortRow, 3);
    old.Close();
  }
  ASSERT_EQ(UserVersion(Path()), 1);
  ASSERT_TRUE(Open());
  EXPECT_EQ(Load(DATAKIND_KDATA, "SHHQ600000"), BytesOf(a));
  EXPECT_EQ(Load(DATAKIND_KDATA, "SZHQ000001"), BytesOf(b));
  std::vector<uint8_t> cj(behaviour.size() * sizeof(SQuillCjData));
  std::memcpy(cj.data(), behaviour.data(), cj.size());
  EXPECT_EQ(Load(DATAKIND_FUNDACTION_DAY, "SZHQ000001"), cj);
  EXPECT_EQ(AfxGetDB()->CountRecords(DATAKIND_EXRIGHTS, "SHHQ600000"), 2);
  EXPECT_EQ(AfxGetDB()->CountRecords(DATAKIND_KDATA, "SHHQ600001"), 0) << "the row of another size stays behind";
  EXPECT_EQ(AfxGetDB()->GetLastDate(DATAKIND_KDATA, "SZHQ000001"), days.back());
  // New records go on as in any database of the new layout.
  CPacketBuffer buf;
  EXPECT_EQ(AfxGetDB()->StoreRcvDataPacket(MakePacket(buf, DATAKIND_KDATA, Bars("SHHQ600001", days, 5))), 700);
  AfxReleaseDB();
  EXPECT_EQ(UserVersion(Path()), 2);
  EXPECT_EQ(IntegrityCheck(Path()), "ok");
  EXPECT_FALSE(std::filesystem::exists(Path() + ".new"));
}

namespace {

// Runs body in a child process and kills it once ready(), polled every
// millisecond, holds, or when it ended; the child's exit status (or -1 when
// it was killed).
template <class Body, class Ready>
int KillWhen(Body body, Ready ready) {
  pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  for (int i = 0; i < 60000; ++i) {
    if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (ready()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
}

uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

}  // namespace

// A terminal killed while it carries a database over, at any point of the
// copy, leaves a sound database: the old one whole, which the next opening
// carries over, or the new one whole.
TEST_F(Layout, AKilledCarryOverLeavesASoundDatabase) {
  const std::vector<DWORD> days = Days(19950103, 3000);
  std::map<std::string, std::vector<kdata_t>> stocks;
  {
    FirstLayout old(Path());
    for (int s = 0; s < 30; ++s) {
      const std::string code = "SHHQ" + std::to_string(600000 + s);
      stocks[code] = Bars(code.c_str(), days, 5 + float(s));
      old.AddAll(DATAKIND_KDATA, code, stocks[code]);
    }
    old.Checkpoint();
  }
  const std::string original = dir_.file("original.db");
  std::filesystem::copy_file(Path(), original);
  const std::string next = Path() + ".new";
  auto restore = [&] {
    std::filesystem::copy_file(original, Path(), std::filesystem::copy_options::overwrite_existing);
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(Path() + suffix);
  };
  auto check = [&](const std::string& when) {
    EXPECT_EQ(IntegrityCheck(Path()), "ok") << when;
    const int version = UserVersion(Path());
    EXPECT_TRUE(version == 1 || version == 2) << when << ": " << version;
    ASSERT_TRUE(Open());
    for (const auto& [code, bars] : stocks) EXPECT_EQ(Load(DATAKIND_KDATA, code.c_str()), BytesOf(bars)) << code;
    AfxReleaseDB();
    EXPECT_EQ(IntegrityCheck(Path()), "ok") << when;
    EXPECT_FALSE(std::filesystem::exists(next)) << when;
  };
  auto migrate = [&] {
    char error[128];
    ::_exit(AfxInitializeDBAt(Path().c_str(), error, sizeof error) ? 0 : 3);
  };
  // Once to the end, for the size of the new file.
  restore();
  ASSERT_EQ(KillWhen(migrate, [] { return false; }), 0);
  const uint64_t whole = FileSize(Path());
  check("carried over");
  // Killed as the copy starts, at a fifth of it, at its half and at its
  // end.
  for (uint64_t at : {uint64_t(1), whole / 5, whole / 2, whole}) {
    restore();
    const int status =
        KillWhen(migrate, [&] { return std::filesystem::exists(next) && FileSize(next) >= at; });
    EXPECT_EQ(status, -1) << "not killed at " << at << " of " << whole;
    check("killed at " + std::to_string(at) + " of " + std::to_string(whole));
  }
}

// A download killed while it writes leaves a sound database that holds the
// parts it committed, each whole, and nothing of the part it was writing.
TEST_F(Layout, AKilledDownloadKeepsEveryPartItCommitted) {
  const std::vector<DWORD> days = Days(19950103, 4000);
  constexpr int kStocks = 40, kPart = 400;
  auto codeOf = [](int s) { return "SZHQ" + std::to_string(100000 + s).substr(1); };
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const int status = KillWhen(
      [&] {
        ::close(ready[0]);
        char error[128];
        if (!AfxInitializeDBAt(Path().c_str(), error, sizeof error)) ::_exit(3);
        std::set<std::string> replaced;
        CPacketBuffer buf;
        for (int s = 0; s < kStocks; ++s) {
          const std::vector<kdata_t> bars = Bars(codeOf(s).c_str(), days, float(s + 1));
          for (size_t at = 0; at < bars.size(); at += kPart) {
            std::vector<kdata_t> part(bars.begin() + long(at), bars.begin() + long(std::min(bars.size(), at + kPart)));
            if (AfxGetDB()->ReplaceRcvDataPacket(MakePacket(buf, DATAKIND_KDATA, part), replaced) != int(part.size()))
              ::_exit(4);
            const char one = 1;
            if (::write(ready[1], &one, 1) != 1) ::_exit(5);
          }
        }
        ::pause();
      },
      [&, parts = 0]() mutable {
        // Killed once a third of the parts are in, while it writes the next.
        pollfd p{ready[0], POLLIN, 0};
        char c;
        while (::poll(&p, 1, 0) == 1 && ::read(ready[0], &c, 1) == 1) ++parts;
        return parts >= kStocks * 10 / 3;
      });
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(IntegrityCheck(Path()), "ok");
  ASSERT_TRUE(Open());
  int full = 0;
  for (int s = 0; s < kStocks; ++s) {
    const std::vector<kdata_t> bars = Bars(codeOf(s).c_str(), days, float(s + 1));
    const std::vector<uint8_t> stored = Load(DATAKIND_KDATA, codeOf(s).c_str());
    const size_t n = stored.size() / sizeof(kdata_t);
    EXPECT_EQ(n % kPart, 0u) << codeOf(s) << ": whole parts only";
    EXPECT_EQ(stored, BytesOf(std::vector<kdata_t>(bars.begin(), bars.begin() + long(n)))) << codeOf(s);
    full += n == bars.size() ? 1 : 0;
  }
  EXPECT_GE(full, 3);
  EXPECT_LT(full, kStocks);
}
