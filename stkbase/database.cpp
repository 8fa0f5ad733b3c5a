#include "database.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "diag.h"
#include "profile.h"
#include "record_keys.h"
#include "stock_container.h"

namespace {

constexpr int kSchemaVersion = 1;
constexpr uint32_t kMaxPacketRecords = 10000000;

void Log(const std::string& message) { quill::DiagLog("stkbase.db", message); }

// A statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() { return stmt_; }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

bool ValidMarketCode(const std::string& code) {
  if (code.size() < 5 || code.size() > 10) return false;
  for (char c : code)
    if (c <= ' ' || c > '~' || c == '\'' || c == '"') return false;
  return true;
}

std::string Upper(const char* s) {
  std::string out;
  for (; s && *s; ++s) out += (*s >= 'a' && *s <= 'z') ? char(*s - 'a' + 'A') : *s;
  return out;
}

}  // namespace

std::unique_ptr<CStDatabase> CStDatabase::Open(const char* path, CSPString* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<CStDatabase> {
    if (error) *error = CSPString(why);
    Log(why);
    return nullptr;
  };
  if (!path || !*path) return fail("no database path");
  std::error_code ec;
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  static std::atomic<uint64_t> opened{0};
  std::unique_ptr<CStDatabase> db(new CStDatabase);
  db->path_ = path;
  db->serial_ = ++opened;
  if (sqlite3_open_v2(path, &db->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    std::string why = std::string("cannot open the database ") + path + ": " +
                      (db->db_ ? sqlite3_errmsg(db->db_) : "out of memory");
    return fail(why);
  }
  sqlite3_busy_timeout(db->db_, 5000);
  // The write-ahead log keeps every committed transaction when the process
  // dies; NORMAL synchronisation is enough for that.
  if (!db->Exec("PRAGMA journal_mode=WAL") || !db->Exec("PRAGMA synchronous=NORMAL"))
    return fail(std::string("cannot set up the database log: ") + sqlite3_errmsg(db->db_));
  int version = 0;
  {
    Statement st(db->db_, "PRAGMA user_version");
    if (st.ok() && sqlite3_step(st.get()) == SQLITE_ROW) version = sqlite3_column_int(st.get(), 0);
  }
  if (version > kSchemaVersion) return fail("the database was written by a newer version");
  if (!db->Exec("CREATE TABLE IF NOT EXISTS records("
                " kind INTEGER NOT NULL, code TEXT NOT NULL, sortkey INTEGER NOT NULL,"
                " date INTEGER NOT NULL, rec BLOB NOT NULL,"
                " PRIMARY KEY(kind, code, sortkey)) WITHOUT ROWID") ||
      !db->Exec("CREATE INDEX IF NOT EXISTS records_by_date ON records(kind, code, date)") ||
      !db->Exec("PRAGMA user_version=1"))
    return fail(std::string("cannot create the database tables: ") + sqlite3_errmsg(db->db_));
  return db;
}

CStDatabase::~CStDatabase() {
  for (sqlite3_stmt* st : {loadAll_, loadRange_, lastDate_}) sqlite3_finalize(st);
  if (db_) sqlite3_close_v2(db_);
}

sqlite3_stmt* CStDatabase::Kept(sqlite3_stmt*& slot, const char* sql) {
  if (!slot && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK) {
    Log(std::string(sql) + ": " + sqlite3_errmsg(db_));
    sqlite3_finalize(slot);
    slot = nullptr;
  }
  return slot;
}

namespace {

// Leaves a kept statement ready for its next use, whatever way the use ends.
class KeptUse {
 public:
  explicit KeptUse(sqlite3_stmt* st) : st_(st) {}
  ~KeptUse() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  KeptUse(const KeptUse&) = delete;
  KeptUse& operator=(const KeptUse&) = delete;

 private:
  sqlite3_stmt* st_;
};

}  // namespace

bool CStDatabase::Exec(const char* sql) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    Log(std::string(sql) + ": " + (msg ? msg : "failed"));
    sqlite3_free(msg);
    return false;
  }
  return true;
}

int CStDatabase::StoreRcvDataPacket(const RcvDataPacket* p) { return Store(p, nullptr); }

int CStDatabase::ReplaceRcvDataPacket(const RcvDataPacket* p, std::set<std::string>& replaced) {
  return Store(p, &replaced);
}

int CStDatabase::Store(const RcvDataPacket* p, std::set<std::string>* replaced) {
  if (!p || std::memcmp(p->m_magic, "RVPK", 4) != 0) {
    Log("refused a packet without its magic");
    return -1;
  }
  const unsigned kind = p->m_nKind;
  const unsigned size = RecordSizeOfKind(kind);
  if (size == 0 || !stkrec::IsSeriesKind(kind)) return 0;
  if (p->m_nCount == 0) return 0;
  if (!p->m_pRecords || p->m_nCount > kMaxPacketRecords) {
    Log("refused a packet of kind " + std::to_string(kind) + " without records or with " +
        std::to_string(p->m_nCount) + " of them");
    return -1;
  }
  // The stock of each record, found before the database is locked: records
  // keyed by stock id are looked up in the security list, whose lock a
  // reader may hold while it waits for the database.
  const std::string headerKey = Upper(std::string(StockKeyView(p->m_szKey)).c_str());
  const uint8_t* recs = static_cast<const uint8_t*>(p->m_pRecords);
  std::vector<std::string> codes(p->m_nCount);
  for (uint32_t i = 0; i < p->m_nCount; ++i) {
    const uint8_t* r = recs + size_t(i) * size;
    std::string& code = codes[i];
    code = stkrec::RecordStockKey(kind, r);
    if (code.empty() && stkrec::KeyOffsetOfKind(kind) < 0) code = headerKey;
    if (code.empty() && stkrec::KindStartsWithStockId(kind)) {
      DWORD id;
      std::memcpy(&id, r, 4);
      CStockInfo info;
      if (AfxGetStockContainer().GetStockInfoByStkID(id, &info)) code = Upper(info.GetStockMarketCode());
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return StoreLocked(p, codes, replaced);
}

int CStDatabase::StoreLocked(const RcvDataPacket* p, const std::vector<std::string>& codes,
                             std::set<std::string>* replaced) {
  const unsigned kind = p->m_nKind;
  const unsigned size = RecordSizeOfKind(kind);
  const uint8_t* recs = static_cast<const uint8_t*>(p->m_pRecords);
  Statement ins(db_, "INSERT OR REPLACE INTO records(kind, code, sortkey, date, rec) VALUES(?,?,?,?,?)");
  Statement del(db_, "DELETE FROM records WHERE kind=? AND code=?");
  if (!ins.ok() || !del.ok() || !Exec("BEGIN IMMEDIATE")) return -1;
  // Stocks whose old records go in this transaction; they count as replaced
  // once it is committed.
  std::set<std::string> clearing;
  int stored = 0, skipped = 0;
  for (uint32_t i = 0; i < p->m_nCount; ++i) {
    const uint8_t* r = recs + size_t(i) * size;
    const std::string& code = codes[i];
    const uint64_t key = stkrec::OrderKey(kind, r);
    if (!ValidMarketCode(code) || key == 0) {
      ++skipped;
      continue;
    }
    if (replaced && !replaced->count(code) && clearing.insert(code).second) {
      sqlite3_bind_int(del.get(), 1, int(kind));
      sqlite3_bind_text(del.get(), 2, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(del.get()) != SQLITE_DONE) {
        Log(std::string("clearing the records of a stock failed: ") + sqlite3_errmsg(db_));
        Exec("ROLLBACK");
        return -1;
      }
      del.Reset();
    }
    sqlite3_bind_int(ins.get(), 1, int(kind));
    sqlite3_bind_text(ins.get(), 2, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins.get(), 3, sqlite3_int64(key));
    sqlite3_bind_int64(ins.get(), 4, sqlite3_int64(stkrec::DateOf(kind, r)));
    sqlite3_bind_blob(ins.get(), 5, r, int(size), SQLITE_STATIC);
    if (sqlite3_step(ins.get()) != SQLITE_DONE) {
      Log(std::string("storing a record failed: ") + sqlite3_errmsg(db_));
      Exec("ROLLBACK");
      return -1;
    }
    ins.Reset();
    ++stored;
  }
  if (!Exec("COMMIT")) {
    Exec("ROLLBACK");
    return -1;
  }
  if (replaced) replaced->insert(clearing.begin(), clearing.end());
  if (stored > 0 || !clearing.empty()) {
    std::set<std::string> touched(clearing.begin(), clearing.end());
    for (uint32_t i = 0; i < p->m_nCount; ++i)
      if (ValidMarketCode(codes[i])) touched.insert(codes[i]);
    CountChanges(int(kind), touched);
  }
  if (skipped) Log("kind " + std::to_string(kind) + ": " + std::to_string(skipped) + " records without a stock or key");
  return stored;
}

DWORD CStDatabase::GetLastDate(int kind, const char* marketCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  sqlite3_stmt* st = Kept(lastDate_, "SELECT MAX(date) FROM records WHERE kind=? AND code=?");
  if (!st) return 0;
  KeptUse use(st);
  std::string code = Upper(marketCode);
  sqlite3_bind_int(st, 1, kind);
  sqlite3_bind_text(st, 2, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_type(st, 0) == SQLITE_NULL) return 0;
  return DWORD(sqlite3_column_int64(st, 0));
}

BOOL CStDatabase::ResetKind(int kind, const char* marketCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool all = !marketCode || !*marketCode;
  Statement st(db_, all ? "DELETE FROM records WHERE kind=?" : "DELETE FROM records WHERE kind=? AND code=?");
  if (!st.ok()) return FALSE;
  std::string code = Upper(marketCode);
  sqlite3_bind_int(st.get(), 1, kind);
  if (!all) sqlite3_bind_text(st.get(), 2, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st.get()) != SQLITE_DONE) return FALSE;
  if (all) {
    CountChangeOfAll(kind);
  } else {
    CountChanges(kind, {code});
  }
  return TRUE;
}

namespace {
std::string ChangeKey(int kind, const std::string& code) { return std::to_string(kind) + ':' + code; }
}  // namespace

void CStDatabase::CountChanges(int kind, const std::set<std::string>& codes) {
  std::lock_guard<std::mutex> lock(countsMutex_);
  for (const std::string& code : codes) ++changes_[ChangeKey(kind, code)];
}

void CStDatabase::CountChangeOfAll(int kind) {
  std::lock_guard<std::mutex> lock(countsMutex_);
  if (kind < 0) {
    ++allChanges_;
  } else {
    ++kindChanges_[kind];
  }
}

uint64_t CStDatabase::ChangeCount(int kind, const char* marketCode) {
  const std::string key = ChangeKey(kind, Upper(marketCode));
  std::lock_guard<std::mutex> lock(countsMutex_);
  uint64_t n = allChanges_;
  if (auto it = kindChanges_.find(kind); it != kindChanges_.end()) n += it->second;
  if (auto it = changes_.find(key); it != changes_.end()) n += it->second;
  return n;
}

int CStDatabase::LoadRecords(int kind, const char* marketCode, std::vector<uint8_t>& out, DWORD fromDate,
                             DWORD toDate) {
  std::lock_guard<std::mutex> lock(mutex_);
  const unsigned size = RecordSizeOfKind(unsigned(kind));
  if (size == 0) return -1;
  // Every stored date lies in the full range: its reads need no test of
  // the date.
  const bool all = fromDate == 0 && toDate == 0xFFFFFFFFu;
  sqlite3_stmt* st =
      all ? Kept(loadAll_, "SELECT rec FROM records WHERE kind=? AND code=? ORDER BY sortkey")
          : Kept(loadRange_,
                 "SELECT rec FROM records WHERE kind=? AND code=? AND date BETWEEN ? AND ? ORDER BY sortkey");
  if (!st) return -1;
  KeptUse use(st);
  std::string code = Upper(marketCode);
  sqlite3_bind_int(st, 1, kind);
  sqlite3_bind_text(st, 2, code.c_str(), int(code.size()), SQLITE_STATIC);
  if (!all) {
    sqlite3_bind_int64(st, 3, sqlite3_int64(fromDate));
    sqlite3_bind_int64(st, 4, sqlite3_int64(toDate));
  }
  int n = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const void* blob = sqlite3_column_blob(st, 0);
    int bytes = sqlite3_column_bytes(st, 0);
    // A row of another size was not written by this library: leave it out.
    if (bytes != int(size) || !blob) continue;
    const uint8_t* b = static_cast<const uint8_t*>(blob);
    out.insert(out.end(), b, b + bytes);
    ++n;
  }
  return rc == SQLITE_DONE ? n : -1;
}

BOOL CStDatabase::ClearAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Exec("DELETE FROM records")) return FALSE;
  CountChangeOfAll(-1);
  return TRUE;
}

int CStDatabase::CountRecords(int kind, const char* marketCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool all = !marketCode || !*marketCode;
  Statement st(db_, all ? "SELECT COUNT(*) FROM records WHERE kind=?"
                        : "SELECT COUNT(*) FROM records WHERE kind=? AND code=?");
  if (!st.ok()) return -1;
  std::string code = Upper(marketCode);
  sqlite3_bind_int(st.get(), 1, kind);
  if (!all) sqlite3_bind_text(st.get(), 2, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
  return sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : -1;
}

// The process's databases.
namespace {

struct Databases {
  std::mutex mutex;
  std::unique_ptr<CStDatabase> live;
  std::unique_ptr<CStDatabase> replay;
  std::string replayPath;
  bool replayMode = false;
};

Databases& Dbs() {
  static Databases d;
  return d;
}

void CopyError(const CSPString& why, char* error, int size) {
  if (!error || size <= 0) return;
  std::snprintf(error, size_t(size), "%s", why.c_str());
}

std::string ReplayPathFor(const std::string& livePath) {
  std::filesystem::path p(livePath);
  return (p.parent_path() / "replay.db").string();
}

void RemoveDatabaseFiles(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

}  // namespace

BOOL AfxInitializeDBAt(const char* path, char* error, int errorSize) {
  Databases& d = Dbs();
  std::lock_guard<std::mutex> lock(d.mutex);
  CSPString why;
  auto db = CStDatabase::Open(path, &why);
  if (!db) {
    CopyError(why, error, errorSize);
    return FALSE;
  }
  d.live = std::move(db);
  d.replay.reset();
  d.replayPath = ReplayPathFor(path);
  d.replayMode = false;
  return TRUE;
}

BOOL AfxInitializeDB(char* error, int errorSize) {
  std::string path = std::string(AfxGetProfile().GetWorkDirectory().c_str()) + "data/quill.db";
  return AfxInitializeDBAt(path.c_str(), error, errorSize);
}

CStDatabase* AfxGetDB() {
  Databases& d = Dbs();
  std::lock_guard<std::mutex> lock(d.mutex);
  return d.replayMode && d.replay ? d.replay.get() : d.live.get();
}

void AfxReleaseDB() {
  Databases& d = Dbs();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.replay.reset();
  d.live.reset();
  d.replayMode = false;
}

void AfxDelDB() {
  Databases& d = Dbs();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (d.replay || d.live) return;  // still in use: released first
  if (!d.replayPath.empty()) RemoveDatabaseFiles(d.replayPath);
}

BOOL AfxIsValidDB(const CStDatabase* db) {
  Databases& d = Dbs();
  std::lock_guard<std::mutex> lock(d.mutex);
  return db && (db == d.live.get() || db == d.replay.get());
}

BOOL AfxChangeHQMode(BOOL replay) {
  Databases& d = Dbs();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.live) return FALSE;
    // Stocks keep the database they were given, so a database object lives
    // until AfxReleaseDB; a replay session starts from an emptied store.
    if (replay && !d.replay) {
      RemoveDatabaseFiles(d.replayPath);
      CSPString why;
      d.replay = CStDatabase::Open(d.replayPath.c_str(), &why);
      if (!d.replay) return FALSE;
    } else if (replay && !d.replayMode) {
      d.replay->ClearAll();
    }
    if (!replay && d.replay) d.replay->ClearAll();
    d.replayMode = replay != 0;
  }
  AfxGetProfile().SetReplayState(replay ? 1 : 0);
  return TRUE;
}
