// The local database of market data: every record of the series kinds,
// per (kind, stock market code), in an SQLite file with a write-ahead log,
// so that what a terminal committed survives when it is killed. Replay
// data live in a database of their own that the mode switch opens.
//
// A stock's records of a kind are kept in blocks of a month of days (a day
// of the intraday kinds, the whole series of the rare kinds), one row each
// in a table keyed by one integer of kind, stock number and block
// (record_blocks.h gives their coding): a whole series is a range of rows,
// and a read of a few days touches only their blocks. A database of the
// first layout (one row a record) is carried over when it is opened.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "packet_records.h"
#include "sp_string.h"
#include "sp_types.h"
#include "stkbase_export.h"

struct sqlite3;
struct sqlite3_stmt;

class STKBASE_API CStDatabase {
 public:
  // Opens or creates the database file; null and the reason on failure.
  static std::unique_ptr<CStDatabase> Open(const char* path, CSPString* error);
  ~CStDatabase();
  CStDatabase(const CStDatabase&) = delete;
  CStDatabase& operator=(const CStDatabase&) = delete;

  const CSPString& GetPath() const { return path_; }
  // Tells this database apart from every other one opened in the process,
  // also from one opened later at the same address.
  uint64_t Serial() const { return serial_; }
  // How often the records of a kind were stored or deleted for the stock:
  // a count that only grows, by every committed store, replacement or
  // deletion that touched them (also one for every stock). A reader that
  // kept what it read with the count sees by the count whether it is
  // still what the database holds.
  uint64_t ChangeCount(int kind, const char* marketCode);

  // Stores every record of the packet in one transaction; a record with the
  // order key of a stored one replaces it. Returns the records stored, 0
  // for a kind that is not kept, -1 for a malformed packet or a failure.
  int StoreRcvDataPacket(const RcvDataPacket* packet);
  // The same for a download that replaces what is stored: the stored
  // records of the kind of each stock of the packet that `replaced` does not
  // hold yet are deleted first, in the same transaction, and the stock joins
  // it. So a stock loses its old records only once new ones arrived.
  int ReplaceRcvDataPacket(const RcvDataPacket* packet, std::set<std::string>& replaced);
  // The newest date stored for the kind and the stock (YYYYMMDD, the
  // packed minute form for kinds 66 and 67), 0 when none.
  DWORD GetLastDate(int kind, const char* marketCode);
  // Deletes the stored records of a kind for one stock, or for every stock
  // when marketCode is null or empty.
  BOOL ResetKind(int kind, const char* marketCode = nullptr);
  // Appends the records of a kind for a stock, in order, whose date lies in
  // [fromDate, toDate]; returns their number, -1 on failure.
  int LoadRecords(int kind, const char* marketCode, std::vector<uint8_t>& out, DWORD fromDate = 0,
                  DWORD toDate = 0xFFFFFFFFu);
  // Appends the newest `count` records of a kind for a stock dated on or
  // before toDate, in order; returns their number, -1 on failure.
  int LoadLastRecords(int kind, const char* marketCode, std::vector<uint8_t>& out, DWORD toDate, int count);
  int CountRecords(int kind, const char* marketCode = nullptr);
  // Deletes every stored record.
  BOOL ClearAll();

 private:
  struct Statements;
  struct Pending;
  CStDatabase();
  static std::unique_ptr<CStDatabase> OpenFile(const char* path, bool bulk, CSPString* error);
  bool Exec(const char* sql);
  bool LoadCodes();
  int Store(const RcvDataPacket* packet, std::set<std::string>* replaced);
  int StoreLocked(const RcvDataPacket* packet, const std::vector<std::string>& codes,
                  std::set<std::string>* replaced);
  // The number of a stock's market code, made (within the open
  // transaction) when asked to; 0 for none.
  uint32_t StockNumber(const std::string& code, bool make);
  // Writes records of one kind and stock, sorted by order key without
  // repeats, into their blocks, merged with what these hold; inside an open
  // transaction.
  bool WriteRecords(unsigned kind, uint32_t stock, const std::vector<const uint8_t*>& records);
  bool DeleteStock(unsigned kind, uint32_t stock);
  // Copies a database of the first layout into this one; false on failure.
  bool CopyFirstLayout(sqlite3* from);
  static bool MigrateFirstLayout(const std::string& path, CSPString* error);
  // The stored blocks of the stock's kind over the dates, one after the
  // other, with where each ends; their number, -1 on an error.
  int ReadBlocksLocked(int kind, const char* marketCode, DWORD fromDate, DWORD toDate, std::vector<uint8_t>& blocks,
                       std::vector<size_t>& ends);
  // The records of such blocks within the dates, appended to out.
  static int DecodeBlocks(int kind, const char* marketCode, const std::vector<uint8_t>& blocks,
                          const std::vector<size_t>& ends, std::vector<uint8_t>& out, DWORD fromDate, DWORD toDate);

  // The change counts, under a lock of their own so that a reader of them
  // never waits for a long store.
  void CountChanges(int kind, const std::set<std::string>& codes);
  void CountChangeOfAll(int kind);
  std::mutex countsMutex_;
  std::unordered_map<std::string, uint64_t> changes_;
  std::unordered_map<int, uint64_t> kindChanges_;
  uint64_t allChanges_ = 0;

  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> st_;
  std::unique_ptr<Pending> pending_;
  CSPString path_;
  uint64_t serial_ = 0;
  std::mutex mutex_;
};

// The database of the process. AfxInitializeDB opens it in the profile's
// work folder ("data/quill.db"); on failure the reason goes into the buffer.
STKBASE_API BOOL AfxInitializeDB(char* error, int errorSize);
STKBASE_API BOOL AfxInitializeDBAt(const char* path, char* error, int errorSize);
// The live database, or the replay one while replay mode is on; null
// before AfxInitializeDB and after AfxReleaseDB.
STKBASE_API CStDatabase* AfxGetDB();
// Closes the databases.
STKBASE_API void AfxReleaseDB();
// Removes the replay database files, which hold only the data of one
// session; after AfxReleaseDB.
STKBASE_API void AfxDelDB();
// TRUE for a database object of this process that is still open.
STKBASE_API BOOL AfxIsValidDB(const CStDatabase* db);
// Switches to the replay data (TRUE) or back to live data; 0 when the
// switch is refused (no database, or the replay database cannot open).
STKBASE_API BOOL AfxChangeHQMode(BOOL replay);
