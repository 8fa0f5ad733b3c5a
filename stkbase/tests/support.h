// Helpers shared by the stkbase tests: a temporary work folder, records
// and packets of the data kinds, and a clean slate of the singletons.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "market_time.h"
#include "packet_records.h"
#include "profile.h"
#include "stock_container.h"

namespace stktest {

// Owns a folder under the system's temporary directory for the object's lifetime. Whatever a test
// keeps open in it, such as a database, has to be closed before the object goes.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "stkbase-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    // mkdtemp overwrites the X's in place and needs a terminated, writable buffer, hence the copy
    // with a 0 appended.
    buf.push_back(0);
    path_ = ::mkdtemp(buf.data());
  }
  ~TempDir() {
    // With the error code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline int32_t Cst(int yyyymmdd, int hhmmss) { return int32_t(quill::mkt::TimeFromCstDateHms(yyyymmdd, hhmmss)); }

// One price fills all four price fields, and the amount follows from it: 200 at 5.1 gives 1020.
inline report_t Report(const char* key, int32_t time, float price, float volume) {
  report_t r{};
  SetStockKey(r.m_szCode, key);
  r.m_time = time;
  r.m_fOpen = price;
  r.m_fHigh = price;
  r.m_fLow = price;
  r.m_fNew = price;
  r.m_fVolume = volume;
  r.m_fAmount = volume * price;
  return r;
}

// A close of 10 gives a high of 10.1 and a low of 9.9. The tests also pass 0 and packed minutes as
// the date; when IsValidDate refuses one, m_time stays 0.
inline kdata_t DayBar(const char* key, DWORD date, float close, float volume = 1000) {
  kdata_t b{};
  SetStockKey(b.m_szCode, key);
  b.m_date = date;
  b.m_time = quill::mkt::IsValidDate(int(date)) ? Cst(int(date), 150000) : 0;
  b.m_fOpen = close;
  b.m_fHigh = close + 0.1f;
  b.m_fLow = close - 0.1f;
  b.m_fClose = close;
  b.m_fVolume = volume;
  b.m_fAmount = volume * close;
  return b;
}

// The shares are in units of 10,000, so 20000 stands for 2e8 shares.
inline drdata_t Event(DWORD date, float shares10k, float factor) {
  drdata_t r{};
  SetStockKey(r.m_szCode, "SHHQ600000");
  r.m_date = date;
  r.m_fRatio1 = shares10k;
  r.m_fRatio2 = factor;
  return r;
}

// A packet of n records of the kind, owned by the returned buffer.
template <class Record>
RcvDataPacket* MakePacket(CPacketBuffer& buf, unsigned kind, const std::vector<Record>& records,
                          const char* headerKey = nullptr) {
  RcvDataPacket* p = buf.MakePacket(kind, unsigned(records.size()));
  if (headerKey) SetStockKey(p->m_szKey, headerKey);
  // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
  if (!records.empty()) std::memcpy(p->m_pRecords, records.data(), records.size() * sizeof(Record));
  return p;
}

inline CStockInfo Info(const char* marketCode, DWORD stkId, const char* name = "") {
  CStockInfo s;
  s.SetMarketStkCode(marketCode);
  s.ResolveTypeAndMarket();
  s.SetStkID(stkId);
  s.SetStockName(name);
  return s;
}

// What SQLite's integrity check says of a database file ("ok" when sound).
inline std::string IntegrityCheck(const std::string& path) {
  // Opening read-only makes a wrong path report "cannot open" instead of creating an empty
  // database there.
  sqlite3* check = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &check, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    result.clear();
    sqlite3_exec(
        check, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += values[0] ? values[0] : "";
          // A nonzero return would stop the query after this row.
          return 0;
        },
        &result, nullptr);
  }
  // SQLite can hand out a handle even when opening fails, so it is closed on both paths.
  sqlite3_close(check);
  return result;
}

// Empties the process-wide containers and points the profile at dir.
inline void ResetWorld(const std::string& dir) {
  AfxGetStockContainer().RemoveAll();
  AfxGetStockContainer().SetTradeDate(0);
  AfxGetSListStockContainer().RemoveAll();
  AfxGetProfile().SetWorkDirectory(dir.c_str());
  AfxGetProfile().SetDefaults();
}

}  // namespace stktest
