/*
 * Stores market records in SQLite as encoded blocks, one per kind, stock and span of dates, and
 * holds the process's live and replay databases. A packet goes through Store, which finds each
 * record's stock, and StoreLocked, which sorts the records and has WriteRecords merge them into
 * their blocks in one transaction. Reads turn a market code into a stock number, fetch a range of
 * block keys and decode the blocks. The member mutex_ guards the connection, its kept statements
 * and the shared buffers, while countsMutex_ guards the change counters. Open converts a file of
 * the first layout before using it.
 */
#include "database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "diag.h"
#include "profile.h"
#include "record_blocks.h"
#include "record_keys.h"
#include "stock_container.h"

namespace {

// 1: one row a record (records, records_by_date); 2: blocks of records.
constexpr int kFirstLayout = 1;
// Kept in the file's user_version: a higher number is refused and a first layout is carried over.
constexpr int kSchemaVersion = 2;
constexpr uint32_t kMaxPacketRecords = 10000000;

// The key of a block: kind, stock number and block in one integer.
//   bits 47-53 kind | bits 27-46 stock number | bits 0-26 block (SpanOf)
constexpr int kStockShift = 27;
constexpr int kKindShift = 47;
// Twenty bits, so that a stock number cannot run into the kind bits above it.
constexpr uint32_t kMaxStockNumber = (1u << 20) - 1;
// With the kind on top and the span lowest, the blocks of one kind and stock are neighbours in
// date order, and one BETWEEN reaches them all. Kind 1, stock 1, span 0 gives 2^47 + 2^27 =
// 140737622573056. The kind is masked to 7 bits, so callers check its range first.
int64_t BlockKey(unsigned kind, uint32_t stock, uint32_t span) {
  return (int64_t(kind & 0x7F) << kKindShift) | (int64_t(stock) << kStockShift) | int64_t(span);
}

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

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

// Leaves a kept statement ready for its next use, whatever way the use ends.
class KeptUse {
 public:
  explicit KeptUse(sqlite3_stmt* st) : st_(st) {}
  ~KeptUse() {
    // The reset ends the statement's read or write. Clearing the bindings drops pointers bound as
    // SQLITE_STATIC, whose buffers may change or go away after this use.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  KeptUse(const KeptUse&) = delete;
  KeptUse& operator=(const KeptUse&) = delete;

 private:
  sqlite3_stmt* st_;
};

// Accepts 5 to 10 printable ASCII characters without blanks or quotes. Bytes from 0x80 up fail
// whether char is signed or not.
bool ValidMarketCode(const std::string& code) {
  if (code.size() < 5 || code.size() > 10) return false;
  for (char c : code)
    if (c <= ' ' || c > '~' || c == '\'' || c == '"') return false;
  return true;
}

// Changes ASCII letters alone, whatever the locale; a null pointer gives an empty string. Codes
// are looked up in this form, so lower-case input finds the same stock.
std::string Upper(const char* s) {
  std::string out;
  for (; s && *s; ++s) out += (*s >= 'a' && *s <= 'z') ? char(*s - 'a' + 'A') : *s;
  return out;
}

// Gives -1 when the version cannot be read. SQLite reports 0 for a file in which none was set.
int UserVersion(sqlite3* db) {
  Statement st(db, "PRAGMA user_version");
  return st.ok() && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : -1;
}

bool HasTable(sqlite3* db, const char* name) {
  Statement st(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
  if (!st.ok()) return false;
  sqlite3_bind_text(st.get(), 1, name, -1, SQLITE_STATIC);
  return sqlite3_step(st.get()) == SQLITE_ROW;
}

void RemoveFiles(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix, ec);
}

// Makes what was written to the file durable before it takes another's
// place.
bool SyncFile(const std::string& path, bool directory) {
  // A folder is synced as well, because a rename is an entry in the folder and not part of the
  // file's own data.
  const int fd = ::open(path.c_str(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// The kept statements of the connection, prepared on first use; used under
// the database's mutex only.
struct CStDatabase::Statements {
  explicit Statements(sqlite3* db) : db_(db) {}
  ~Statements() {
    for (sqlite3_stmt* s : {block, put, remove, forward, backward, last, count, code}) sqlite3_finalize(s);
  }
  // Prepares the statement at its first use and keeps it in slot. After a failure slot is null
  // again, so the caller gets null and a later call tries once more.
  sqlite3_stmt* Get(sqlite3_stmt*& slot, const char* sql) {
    if (!slot && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK) {
      Log(std::string(sql) + ": " + sqlite3_errmsg(db_));
      sqlite3_finalize(slot);
      slot = nullptr;
    }
    return slot;
  }
  sqlite3_stmt* Block() { return Get(block, "SELECT data FROM blocks WHERE key=?"); }
  sqlite3_stmt* Put() { return Get(put, "INSERT OR REPLACE INTO blocks(key, last, count, data) VALUES(?,?,?,?)"); }
  sqlite3_stmt* Remove() { return Get(remove, "DELETE FROM blocks WHERE key BETWEEN ? AND ?"); }
  sqlite3_stmt* Forward() { return Get(forward, "SELECT data FROM blocks WHERE key BETWEEN ? AND ? ORDER BY key"); }
  sqlite3_stmt* Backward() {
    return Get(backward, "SELECT data FROM blocks WHERE key BETWEEN ? AND ? ORDER BY key DESC");
  }
  sqlite3_stmt* Last() {
    // Walks the keys from the top and stops at the first, so the newest date is found without
    // decoding a block.
    return Get(last, "SELECT last FROM blocks WHERE key BETWEEN ? AND ? ORDER BY key DESC LIMIT 1");
  }
  sqlite3_stmt* Count() { return Get(count, "SELECT SUM(count) FROM blocks WHERE key BETWEEN ? AND ?"); }
  sqlite3_stmt* Code() { return Get(code, "INSERT INTO codes(id, code) VALUES(?,?)"); }

  sqlite3* db_;
  sqlite3_stmt *block = nullptr, *put = nullptr, *remove = nullptr, *forward = nullptr, *backward = nullptr,
               *last = nullptr, *count = nullptr, *code = nullptr;
};

// The stock numbers by market code, with those made in the open
// transaction, which a rollback takes back; and the buffers of a write.
struct CStDatabase::Pending {
  std::unordered_map<std::string, uint32_t> numbers;
  // The codes numbered since the transaction began, which is what a rollback must forget.
  std::vector<std::string> made;
  uint32_t next = 1;
  // Reused from call to call to spare allocations, hence to be touched under the database's mutex
  // only.
  std::vector<uint8_t> stored, merged, block;
};

CStDatabase::CStDatabase() : pending_(std::make_unique<Pending>()) {}

CStDatabase::~CStDatabase() {
  // The kept statements belong to the connection and are finalized before it is closed.
  st_.reset();
  if (db_) sqlite3_close_v2(db_);
}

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
  if (std::filesystem::exists(p, ec)) {
    // A database of the first layout is carried over first: into a file
    // beside it, which then takes its place in one step, so that a
    // terminal killed meanwhile finds the old database whole.
    sqlite3* probe = nullptr;
    int version = -1;
    bool first = false;
    if (sqlite3_open_v2(path, &probe, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(probe, 5000);
      version = UserVersion(probe);
      // A file without a version counts as the first layout if it has the records table; without
      // that table it is new and OpenFile sets it up.
      first = version == kFirstLayout || (version == 0 && HasTable(probe, "records"));
    }
    // SQLite wants the handle closed even when opening failed. The version is then still -1, and
    // OpenFile below meets and reports the error.
    sqlite3_close_v2(probe);
    if (version > kSchemaVersion) return fail("the database was written by a newer version");
    CSPString why;
    if (first && !MigrateFirstLayout(path, &why)) return fail(why.str());
  }
  return OpenFile(path, false, error);
}

std::unique_ptr<CStDatabase> CStDatabase::OpenFile(const char* path, bool bulk, CSPString* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<CStDatabase> {
    if (error) *error = CSPString(why);
    Log(why);
    return nullptr;
  };
  static std::atomic<uint64_t> opened{0};
  std::unique_ptr<CStDatabase> db(new CStDatabase);
  db->path_ = path;
  // Gives each database object of the process a number of its own, even when the same path is
  // opened again.
  db->serial_ = ++opened;
  // NOMUTEX turns off SQLite's own locking of the connection, so using it from several threads
  // relies on mutex_.
  if (sqlite3_open_v2(path, &db->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    std::string why = std::string("cannot open the database ") + path + ": " +
                      (db->db_ ? sqlite3_errmsg(db->db_) : "out of memory");
    return fail(why);
  }
  sqlite3_busy_timeout(db->db_, 5000);
  db->st_ = std::make_unique<Statements>(db->db_);
  // The write-ahead log keeps every committed transaction when the process
  // dies; NORMAL synchronisation is enough for that. A file being filled
  // for a carry-over is thrown away when anything goes wrong, so it needs
  // neither.
  const bool logged = bulk ? db->Exec("PRAGMA journal_mode=OFF") && db->Exec("PRAGMA synchronous=OFF")
                           : db->Exec("PRAGMA journal_mode=WAL") && db->Exec("PRAGMA synchronous=NORMAL");
  if (!logged) return fail(std::string("cannot set up the database log: ") + sqlite3_errmsg(db->db_));
  const int version = UserVersion(db->db_);
  // Tested again here because OpenFile also runs when the probe in Open could not read a version.
  if (version > kSchemaVersion) return fail("the database was written by a newer version");
  if (version == kFirstLayout) return fail("the database could not be carried over to the new layout");
  // Creating is harmless on an existing database. The number set in user_version has to change
  // together with kSchemaVersion, and LoadCodes needs the codes table to be there.
  if (!db->Exec("CREATE TABLE IF NOT EXISTS codes(id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE)") ||
      !db->Exec("CREATE TABLE IF NOT EXISTS blocks(key INTEGER PRIMARY KEY, last INTEGER NOT NULL,"
                " count INTEGER NOT NULL, data BLOB NOT NULL)") ||
      !db->Exec("PRAGMA user_version=2") || !db->LoadCodes())
    return fail(std::string("cannot create the database tables: ") + sqlite3_errmsg(db->db_));
  return db;
}

bool CStDatabase::Exec(const char* sql) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    Log(std::string(sql) + ": " + (msg ? msg : "failed"));
    // The message was allocated by SQLite and has to be freed by it.
    sqlite3_free(msg);
    return false;
  }
  return true;
}

bool CStDatabase::LoadCodes() {
  Statement st(db_, "SELECT id, code FROM codes");
  if (!st.ok()) return false;
  Pending& p = *pending_;
  p.numbers.clear();
  p.next = 1;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    const sqlite3_int64 id = sqlite3_column_int64(st.get(), 0);
    const char* code = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
    // A number outside 1 to kMaxStockNumber would not fit the block key, so such a row is passed
    // over.
    if (id <= 0 || id > kMaxStockNumber || !code) continue;
    p.numbers.emplace(code, uint32_t(id));
    // Numbering goes on after the highest one in use: with 1, 2 and 7 loaded the next is 8, and
    // gaps stay unused.
    p.next = std::max(p.next, uint32_t(id) + 1);
  }
  return rc == SQLITE_DONE;
}

// Returns 0 for no stock, which works because numbers start at 1. With make set, an unknown code
// gets a row in codes; this belongs inside a transaction, so that the number and the records that
// use it are kept or dropped together.
uint32_t CStDatabase::StockNumber(const std::string& code, bool make) {
  Pending& p = *pending_;
  auto it = p.numbers.find(code);
  if (it != p.numbers.end()) return it->second;
  if (!make || p.next > kMaxStockNumber) return 0;
  sqlite3_stmt* st = st_->Code();
  if (!st) return 0;
  KeptUse use(st);
  sqlite3_bind_int64(st, 1, p.next);
  sqlite3_bind_text(st, 2, code.c_str(), int(code.size()), SQLITE_STATIC);
  if (sqlite3_step(st) != SQLITE_DONE) {
    Log(std::string("numbering a stock failed: ") + sqlite3_errmsg(db_));
    return 0;
  }
  // Remembered after the insert succeeded, so the map does not hold a number that the table lacks.
  p.numbers.emplace(code, p.next);
  p.made.push_back(code);
  return p.next++;
}

bool CStDatabase::DeleteStock(unsigned kind, uint32_t stock) {
  sqlite3_stmt* st = st_->Remove();
  if (!st) return false;
  KeptUse use(st);
  sqlite3_bind_int64(st, 1, BlockKey(kind, stock, 0));
  // From the lowest to the highest span: all blocks of this kind and stock.
  sqlite3_bind_int64(st, 2, BlockKey(kind, stock, stkrec::kMaxSpan));
  return sqlite3_step(st) == SQLITE_DONE;
}

// Merges records of one stock into the blocks they fall in. They must come in ascending order of
// key without repeats, since both the grouping by span and the merge rely on it. On false some
// blocks may already be written, and the caller has to undo them.
bool CStDatabase::WriteRecords(unsigned kind, uint32_t stock, const std::vector<const uint8_t*>& records) {
  const size_t size = RecordSizeOfKind(kind);
  Pending& p = *pending_;
  sqlite3_stmt* get = st_->Block();
  sqlite3_stmt* put = st_->Put();
  if (!get || !put) return false;
  for (size_t at = 0; at < records.size();) {
    // Takes the longest run of records that share a span, so a block is read and rewritten once
    // for the whole run.
    const uint32_t span = stkrec::SpanOf(kind, stkrec::DateOf(kind, records[at]));
    size_t end = at + 1;
    while (end < records.size() && stkrec::SpanOf(kind, stkrec::DateOf(kind, records[end])) == span) ++end;
    const int64_t key = BlockKey(kind, stock, span);
    // What the block holds already.
    p.stored.clear();
    {
      // The inner scope resets the read before the same row is written below.
      KeptUse use(get);
      sqlite3_bind_int64(get, 1, key);
      const int rc = sqlite3_step(get);
      if (rc == SQLITE_ROW) {
        const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(get, 0));
        // A block this library cannot read is replaced by the new records.
        if (!stkrec::DecodeBlock(kind, blob, size_t(sqlite3_column_bytes(get, 0)), p.stored)) {
          Log("kind " + std::to_string(kind) + ": an unreadable block was replaced");
          p.stored.clear();
        }
      } else if (rc != SQLITE_DONE) {
        return false;
      }
    }
    // Both runs are in order: the new record of a key takes the old one's
    // place.
    p.merged.clear();
    const size_t held = p.stored.size() / size;
    size_t i = 0, j = at;
    // Merges two sorted runs: stored keys 1, 3, 5 and new keys 3, 4 give 1, the new 3, 4, 5. On
    // equal keys the old record is stepped over and the new one is taken.
    while (i < held || j < end) {
      const uint8_t* old = i < held ? p.stored.data() + i * size : nullptr;
      if (j == end || (old && stkrec::OrderKey(kind, old) < stkrec::OrderKey(kind, records[j]))) {
        p.merged.insert(p.merged.end(), old, old + size);
        ++i;
        continue;
      }
      if (old && stkrec::OrderKey(kind, old) == stkrec::OrderKey(kind, records[j])) ++i;
      p.merged.insert(p.merged.end(), records[j], records[j] + size);
      ++j;
    }
    const size_t count = p.merged.size() / size;
    p.block.clear();
    stkrec::EncodeBlock(kind, p.merged.data(), count, p.block);
    KeptUse use(put);
    sqlite3_bind_int64(put, 1, key);
    // Puts the date of the last record beside the block, where GetLastDate reads it without
    // decoding.
    sqlite3_bind_int64(put, 2, sqlite3_int64(stkrec::DateOf(kind, p.merged.data() + (count - 1) * size)));
    sqlite3_bind_int64(put, 3, sqlite3_int64(count));
    // Bound without a copy: p.block must stay unchanged until the step below has run.
    sqlite3_bind_blob(put, 4, p.block.data(), int(p.block.size()), SQLITE_STATIC);
    if (sqlite3_step(put) != SQLITE_DONE) return false;
    at = end;
  }
  return true;
}

int CStDatabase::StoreRcvDataPacket(const RcvDataPacket* p) { return Store(p, nullptr); }

int CStDatabase::ReplaceRcvDataPacket(const RcvDataPacket* p, std::set<std::string>& replaced) {
  return Store(p, &replaced);
}

// Returns -1 for a refused packet or a failed write, 0 for a kind that is not kept or a packet of
// no records, and otherwise the number of records accepted. With replaced given, a stock's old
// records are deleted before its first new ones go in.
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
  // Runs parallel to the records: codes[i] is the stock of record i, and stays empty if none is
  // found.
  std::vector<std::string> codes(p->m_nCount);
  CStockInfo info;
  DWORD lastId = 0;
  std::string lastCode;
  for (uint32_t i = 0; i < p->m_nCount; ++i) {
    const uint8_t* r = recs + size_t(i) * size;
    std::string& code = codes[i];
    code = stkrec::RecordStockKey(kind, r);
    // The header's key serves kinds whose records have no key field. A record that has the field
    // but left it empty is not given to the header's stock.
    if (code.empty() && stkrec::KeyOffsetOfKind(kind) < 0) code = headerKey;
    if (code.empty() && stkrec::KindStartsWithStockId(kind)) {
      DWORD id;
      // Copied rather than read through a pointer, because the record may not be aligned for a
      // DWORD.
      std::memcpy(&id, r, 4);
      // A part holds runs of one stock's records.
      if (id != lastId || lastCode.empty()) {
        lastId = id;
        // An unknown id leaves the code empty, and StoreLocked then skips the record.
        lastCode = AfxGetStockContainer().GetStockInfoByStkID(id, &info) ? Upper(info.GetStockMarketCode()) : "";
      }
      code = lastCode;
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
  // The records by stock and order key; of two with one key the later one
  // in the packet stands, as if they were stored one after the other.
  struct Entry {
    const std::string* code;
    uint64_t key;
    uint32_t index;
  };
  std::vector<Entry> entries;
  entries.reserve(p->m_nCount);
  int skipped = 0;
  for (uint32_t i = 0; i < p->m_nCount; ++i) {
    const uint8_t* r = recs + size_t(i) * size;
    const uint64_t key = stkrec::OrderKey(kind, r);
    // A bad code or a zero key skips that record alone; the rest of the packet is still stored.
    if (!ValidMarketCode(codes[i]) || key == 0) {
      ++skipped;
      continue;
    }
    entries.push_back({&codes[i], key, i});
  }
  // The sort must be stable: records with equal stock and key keep their packet order, which is
  // how the later one is found below.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int c = a.code->compare(*b.code);
    return c != 0 ? c < 0 : a.key < b.key;
  });
  // IMMEDIATE takes the write lock at the start, so waiting for another connection happens here
  // and not halfway through the writes.
  if (!Exec("BEGIN IMMEDIATE")) return -1;
  Pending& pending = *pending_;
  pending.made.clear();
  // Undoes the transaction in the file and in memory, and returns -1 so that callers can return
  // its result directly.
  auto rollback = [&] {
    Exec("ROLLBACK");
    for (const std::string& code : pending.made) pending.numbers.erase(code);
    // Numbers are handed out one after the other, so subtracting their count restores the old
    // value: 10 with two made is 12, and goes back to 10.
    pending.next -= uint32_t(pending.made.size());
    pending.made.clear();
    return -1;
  };
  // Stocks whose old records go in this transaction; they count as replaced
  // once it is committed.
  std::set<std::string> clearing;
  std::set<std::string> touched;  // the stocks of the records stored
  std::vector<const uint8_t*> run;
  for (size_t at = 0; at < entries.size();) {
    const std::string& code = *entries[at].code;
    run.clear();
    size_t end = at;
    for (; end < entries.size() && *entries[end].code == code; ++end) {
      const uint8_t* r = recs + size_t(entries[end].index) * size;
      // Passes over a record followed by one with the same key: of the keys 5, 5, 7 the second 5
      // and the 7 go into run, as WriteRecords needs it.
      if (end + 1 < entries.size() && *entries[end + 1].code == code && entries[end + 1].key == entries[end].key)
        continue;
      run.push_back(r);
    }
    const uint32_t stock = StockNumber(code, true);
    if (stock == 0) return rollback();
    // The order of the tests matters. A stock already in replaced was cleared by an earlier
    // packet, and deleting again would lose what that packet stored. Otherwise it enters clearing
    // and its old blocks go before the new records are written.
    if (replaced && !replaced->count(code) && clearing.insert(code).second && !DeleteStock(kind, stock)) {
      Log(std::string("clearing the records of a stock failed: ") + sqlite3_errmsg(db_));
      return rollback();
    }
    if (!WriteRecords(kind, stock, run)) {
      Log(std::string("storing records failed: ") + sqlite3_errmsg(db_));
      return rollback();
    }
    touched.insert(code);
    at = end;
  }
  if (!Exec("COMMIT")) return rollback();
  pending.made.clear();
  // Done after the commit, so a stock whose clearing was rolled back is cleared again on the next
  // try.
  if (replaced) replaced->insert(clearing.begin(), clearing.end());
  // Counted after the commit, so whoever sees the new count also finds the new records.
  if (!touched.empty()) CountChanges(int(kind), touched);
  if (skipped) Log("kind " + std::to_string(kind) + ": " + std::to_string(skipped) + " records without a stock or key");
  // Counts accepted records, repeated keys included: of five with one lacking a key and two
  // sharing one, this returns 4 although three are stored.
  return int(entries.size());
}

DWORD CStDatabase::GetLastDate(int kind, const char* marketCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint32_t stock = StockNumber(Upper(marketCode), false);
  sqlite3_stmt* st = stock ? st_->Last() : nullptr;
  if (!st) return 0;
  KeptUse use(st);
  sqlite3_bind_int64(st, 1, BlockKey(unsigned(kind), stock, 0));
  sqlite3_bind_int64(st, 2, BlockKey(unsigned(kind), stock, stkrec::kMaxSpan));
  // No block means 0, the same answer as for an unknown stock or a failed statement.
  if (sqlite3_step(st) != SQLITE_ROW) return 0;
  return DWORD(sqlite3_column_int64(st, 0));
}

BOOL CStDatabase::ResetKind(int kind, const char* marketCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  // BlockKey keeps 7 bits of the kind, so 129 would otherwise delete the records of kind 1.
  if (kind < 0 || kind > 0x7F) return FALSE;
  const bool all = !marketCode || !*marketCode;
  const uint32_t stock = all ? 0 : StockNumber(Upper(marketCode), false);
  if (!all && stock == 0) return TRUE;  // nothing stored
  sqlite3_stmt* st = st_->Remove();
  if (!st) return FALSE;
  KeptUse use(st);
  sqlite3_bind_int64(st, 1, BlockKey(unsigned(kind), all ? 0 : stock, 0));
  // Without a market code the range runs over all stock numbers of the kind, and one statement
  // deletes them together.
  sqlite3_bind_int64(st, 2, BlockKey(unsigned(kind), all ? kMaxStockNumber : stock, stkrec::kMaxSpan));
  if (sqlite3_step(st) != SQLITE_DONE) return FALSE;
  if (all) {
    CountChangeOfAll(kind);
  } else {
    CountChanges(kind, {Upper(marketCode)});
  }
  return TRUE;
}

namespace {
// Joins kind and code into one map key, such as "3:ABCDE".
std::string ChangeKey(int kind, const std::string& code) { return std::to_string(kind) + ':' + code; }
}  // namespace

void CStDatabase::CountChanges(int kind, const std::set<std::string>& codes) {
  std::lock_guard<std::mutex> lock(countsMutex_);
  for (const std::string& code : codes) ++changes_[ChangeKey(kind, code)];
}

void CStDatabase::CountChangeOfAll(int kind) {
  std::lock_guard<std::mutex> lock(countsMutex_);
  // A negative kind stands for all kinds, as ClearAll passes it.
  if (kind < 0) {
    ++allChanges_;
  } else {
    ++kindChanges_[kind];
  }
}

// Adds the counts for everything, for the kind and for this stock. None of them goes down, so an
// unequal result tells a caller that its records may have changed. It takes countsMutex_ alone and
// so does not wait for a running store.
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
  // The blocks are copied under the lock and decoded after it, so that
  // readers on other threads decode side by side.
  std::vector<uint8_t> blocks;
  std::vector<size_t> ends;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int read = ReadBlocksLocked(kind, marketCode, fromDate, toDate, blocks, ends);
    // Passes on -1 for an error and 0 for nothing stored; out is untouched in both cases.
    if (read <= 0) return read;
  }
  return DecodeBlocks(kind, marketCode, blocks, ends, out, fromDate, toDate);
}

int CStDatabase::ReadBlocksLocked(int kind, const char* marketCode, DWORD fromDate, DWORD toDate,
                                  std::vector<uint8_t>& blocks, std::vector<size_t>& ends) {
  const unsigned size = RecordSizeOfKind(unsigned(kind));
  if (size == 0 || kind > 0x7F) return -1;
  const uint32_t stock = StockNumber(Upper(marketCode), false);
  if (stock == 0 || fromDate > toDate) return 0;
  sqlite3_stmt* st = st_->Forward();
  if (!st) return -1;
  KeptUse use(st);
  // The limits are rounded to whole blocks, so the first and last may hold records outside the
  // dates; DecodeBlocks drops those.
  sqlite3_bind_int64(st, 1, BlockKey(unsigned(kind), stock, stkrec::SpanOf(unsigned(kind), fromDate)));
  sqlite3_bind_int64(st, 2, BlockKey(unsigned(kind), stock, stkrec::SpanOf(unsigned(kind), toDate)));
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
    blocks.insert(blocks.end(), blob, blob + sqlite3_column_bytes(st, 0));
    // Notes where each block ends in the joined bytes: blocks of 100 and 50 bytes give 100 and
    // 150.
    ends.push_back(blocks.size());
  }
  if (rc != SQLITE_DONE) return -1;
  return int(ends.size());
}

// Works on the caller's buffers and uses no connection, which is why it can run without mutex_.
// Records are appended to what out already holds, and the result counts just the added ones.
int CStDatabase::DecodeBlocks(int kind, const char* marketCode, const std::vector<uint8_t>& blocks,
                              const std::vector<size_t>& ends, std::vector<uint8_t>& out, DWORD fromDate,
                              DWORD toDate) {
  const unsigned size = RecordSizeOfKind(unsigned(kind));
  // Every stored date lies in the full range: its reads need no test of
  // the date.
  const bool all = fromDate == 0 && toDate == 0xFFFFFFFFu;
  const size_t start = out.size();
  size_t from = 0;
  for (const size_t end : ends) {
    const size_t at = out.size();
    const bool read = stkrec::DecodeBlock(unsigned(kind), blocks.data() + from, end - from, out);
    from = end;
    // A block this library cannot read is left out.
    if (!read) {
      Log("kind " + std::to_string(kind) + ": left out an unreadable block of " + marketCode);
      continue;
    }
    if (all) continue;
    // Closes the gaps in place: if the second of three records is out of range, the third moves
    // into its slot. The write position never passes the read position, so no unread record is
    // overwritten.
    size_t kept = at;
    for (size_t r = at; r < out.size(); r += size) {
      const DWORD d = stkrec::DateOf(unsigned(kind), out.data() + r);
      if (d < fromDate || d > toDate) continue;
      if (kept != r) std::memmove(out.data() + kept, out.data() + r, size);
      kept += size;
    }
    out.resize(kept);
  }
  return int((out.size() - start) / size);
}

// Appends the newest count records dated up to toDate, oldest first. It keeps the lock while
// decoding, since it borrows the shared buffer of the writes.
int CStDatabase::LoadLastRecords(int kind, const char* marketCode, std::vector<uint8_t>& out, DWORD toDate,
                                 int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  const unsigned size = RecordSizeOfKind(unsigned(kind));
  if (size == 0 || kind > 0x7F) return -1;
  const uint32_t stock = StockNumber(Upper(marketCode), false);
  if (stock == 0 || count <= 0) return 0;
  sqlite3_stmt* st = st_->Backward();
  if (!st) return -1;
  KeptUse use(st);
  sqlite3_bind_int64(st, 1, BlockKey(unsigned(kind), stock, 0));
  sqlite3_bind_int64(st, 2, BlockKey(unsigned(kind), stock, stkrec::SpanOf(unsigned(kind), toDate)));
  // The blocks come newest first; each is decoded after the ones already
  // taken and the runs are put in order at the end.
  std::vector<uint8_t>& runs = pending_->stored;
  runs.clear();
  std::vector<std::pair<size_t, size_t>> taken;  // offset and bytes of each block's records
  size_t have = 0;
  int rc = SQLITE_DONE;
  // Tests the count before stepping, so no older block is fetched once enough records are there.
  while (have < size_t(count) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
    const size_t at = runs.size();
    if (!stkrec::DecodeBlock(unsigned(kind), blob, size_t(sqlite3_column_bytes(st, 0)), runs)) {
      Log("kind " + std::to_string(kind) + ": left out an unreadable block of " + marketCode);
      continue;
    }
    size_t end = runs.size();
    while (end > at && stkrec::DateOf(unsigned(kind), runs.data() + end - size) > toDate) end -= size;
    // Cuts off the records after toDate, which sit at the end because a block is in date order.
    runs.resize(end);
    taken.emplace_back(at, end - at);
    have += (end - at) / size;
  }
  // SQLITE_ROW is no error here: the loop ended because it had enough records.
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return -1;
  // The surplus is dropped from the oldest end. For count 5, a newest block of 3 and the one
  // before it with 4 make 7, so 2 are skipped and 2 + 3 remain.
  size_t skip = have > size_t(count) ? (have - size_t(count)) * size : 0;
  const size_t start = out.size();
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    size_t from = it->first, bytes = it->second;
    const size_t drop = std::min(skip, bytes);
    skip -= drop;
    out.insert(out.end(), runs.data() + from + drop, runs.data() + from + bytes);
  }
  return int((out.size() - start) / size);
}

BOOL CStDatabase::ClearAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The codes table stays, so the numbers held in memory remain valid.
  if (!Exec("DELETE FROM blocks")) return FALSE;
  CountChangeOfAll(-1);
  return TRUE;
}

int CStDatabase::CountRecords(int kind, const char* marketCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (kind < 0 || kind > 0x7F) return -1;
  const bool all = !marketCode || !*marketCode;
  const uint32_t stock = all ? 0 : StockNumber(Upper(marketCode), false);
  if (!all && stock == 0) return 0;
  sqlite3_stmt* st = st_->Count();
  if (!st) return -1;
  KeptUse use(st);
  sqlite3_bind_int64(st, 1, BlockKey(unsigned(kind), all ? 0 : stock, 0));
  sqlite3_bind_int64(st, 2, BlockKey(unsigned(kind), all ? kMaxStockNumber : stock, stkrec::kMaxSpan));
  // Adds up the stored counts without decoding. With no blocks the SUM is NULL, which SQLite hands
  // back as 0.
  return sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
}

// ---- the carry-over of the first layout -----------------------------------------

bool CStDatabase::CopyFirstLayout(sqlite3* from) {
  // The old table's own order is (kind, code, order key): one stock's
  // records of a kind come together and in order.
  Statement rows(from, "SELECT kind, code, rec FROM records ORDER BY kind, code, sortkey");
  if (!rows.ok()) {
    Log(std::string("reading the old records failed: ") + sqlite3_errmsg(from));
    return false;
  }
  // Collects the records of one kind and stock until the next one begins.
  std::vector<uint8_t> held;
  std::vector<const uint8_t*> run;
  int kind = -1;
  std::string code;
  size_t inTransaction = 0;
  auto flush = [&]() {
    if (held.empty()) return true;
    const size_t size = RecordSizeOfKind(unsigned(kind));
    run.clear();
    // The pointers are taken here and not while collecting, because held may move in memory as it
    // grows.
    for (size_t at = 0; at < held.size(); at += size) run.push_back(held.data() + at);
    const uint32_t stock = StockNumber(code, true);
    const bool ok = stock != 0 && WriteRecords(unsigned(kind), stock, run);
    inTransaction += held.size();
    held.clear();
    // Commits now and then keep the cache of the bulk file small.
    if (ok && inTransaction > (64u << 20)) {
      // Reached after more than 64 MiB of records. Committing midway is acceptable since the
      // target is a separate file, deleted if anything fails.
      inTransaction = 0;
      return Exec("COMMIT") && Exec("BEGIN");
    }
    return ok;
  };
  if (!Exec("BEGIN")) return false;
  int rc;
  long copied = 0, dropped = 0;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    const int k = sqlite3_column_int(rows.get(), 0);
    const char* c = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1));
    const auto* rec = static_cast<const uint8_t*>(sqlite3_column_blob(rows.get(), 2));
    const int bytes = sqlite3_column_bytes(rows.get(), 2);
    const unsigned size = RecordSizeOfKind(unsigned(k));
    // Rows this library did not write are left behind, as its reads did.
    if (!c || !rec || size == 0 || bytes != int(size) || k > 0x7F || !ValidMarketCode(c) ||
        stkrec::OrderKey(unsigned(k), rec) == 0) {
      ++dropped;
      continue;
    }
    if (k != kind || code != c) {
      // Writes the finished group before its kind and code are overwritten, as flush uses both.
      if (!flush()) return false;
      kind = k;
      code = c;
    }
    // The old order key is the record's own: equal keys cannot repeat.
    held.insert(held.end(), rec, rec + size);
    ++copied;
  }
  // The last group has no successor to trigger its flush, so it is written here before the final
  // commit.
  if (rc != SQLITE_DONE || !flush() || !Exec("COMMIT")) {
    Log(std::string("carrying the records over failed: ") + sqlite3_errmsg(from));
    return false;
  }
  Log("carried " + std::to_string(copied) + " records over to the new layout" +
      (dropped ? ", left " + std::to_string(dropped) + " unreadable ones behind" : std::string()));
  return true;
}

bool CStDatabase::MigrateFirstLayout(const std::string& path, CSPString* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = CSPString(why);
    return false;
  };
  // Beside the old file, so that the rename stays within one file system.
  const std::string next = path + ".new";
  // Clears what an interrupted earlier attempt may have left, or its blocks would mix with the new
  // ones.
  RemoveFiles(next);
  sqlite3* old = nullptr;
  if (sqlite3_open_v2(path.c_str(), &old, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(old);
    return fail("cannot open the database " + path + " to carry it over");
  }
  sqlite3_busy_timeout(old, 5000);
  // Everything the log holds goes into the file first, so that the file
  // alone is the old database.
  bool ok = sqlite3_exec(old, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
  {
    CSPString why;
    // Lives in this inner scope so that the new database is closed before its file is synced and
    // renamed.
    std::unique_ptr<CStDatabase> fresh = ok ? OpenFile(next.c_str(), true, &why) : nullptr;
    ok = fresh && fresh->CopyFirstLayout(old) && fresh->Exec("PRAGMA journal_mode=WAL");
  }
  sqlite3_close_v2(old);
  // The old database is whole in its file until the new one takes its
  // place; its log and shared memory go first, since they belong to it.
  std::error_code ec;
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // The new content has to be on disk before it takes the old name.
  ok = ok && SyncFile(next, false);
  if (ok) {
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
    std::filesystem::rename(next, path, ec);
    // A bare file name has an empty folder part, and "." names the current folder instead.
    ok = !ec && SyncFile(folder.empty() ? "." : folder, true);
  }
  if (!ok) {
    RemoveFiles(next);
    return fail("cannot carry the database " + path + " over to the new layout");
  }
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(next + suffix, ec);
  return true;
}

// The process's databases.
namespace {

// The mutex guards the pointers and the mode; work inside a database is guarded by that database's
// own mutex.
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
  // Cuts a long message to the buffer and always ends it with a zero byte.
  std::snprintf(error, size_t(size), "%s", why.c_str());
}

std::string ReplayPathFor(const std::string& livePath) {
  std::filesystem::path p(livePath);
  // Puts the replay store in the live one's folder: data/quill.db gives data/replay.db.
  return (p.parent_path() / "replay.db").string();
}

void RemoveDatabaseFiles(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

}  // namespace

// Opens the new database before letting go of the old, so a failure leaves the current one in use.
// Success destroys the previous objects, and pointers obtained from AfxGetDB before then are no
// longer valid.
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

// The caller gets a pointer it does not own, null when no database is open. The lock covers the
// choice, not the later use, so the caller must be done with it before a release or a new
// initialisation.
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
  // Removes the replay store alone; the live database stays on disk.
  if (!d.replayPath.empty()) RemoveDatabaseFiles(d.replayPath);
}

// Compares addresses without looking into the object, so it can be asked about a database that has
// since been released.
BOOL AfxIsValidDB(const CStDatabase* db) {
  Databases& d = Dbs();
  std::lock_guard<std::mutex> lock(d.mutex);
  return db && (db == d.live.get() || db == d.replay.get());
}

// The first replay session deletes leftover files and opens the store; later ones keep the object
// and empty it. Asking for replay while it is already on leaves its records alone, and leaving
// replay empties them.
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
  // Called after the lock is released: std::mutex is not recursive, so a call back into AfxGetDB
  // from here must find it free.
  AfxGetProfile().SetReplayState(replay ? 1 : 0);
  return TRUE;
}
