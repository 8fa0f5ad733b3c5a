// A small market for the pool tools' computations: stocks with day bars,
// stored daily records, ex-rights records, turnover by day and latest
// records; the receiver that finds them by id and market code; and board
// data over named boards with an index and members.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "byte_io.h"
#include "flow_stock_doubles.h"
#include "session_services.h"

namespace pool_test {

// The helpers above the classes write numbers into byte strings, from which PoolStock builds the
// records that LoadData later hands out as raw memory. A test adds stocks to PoolReceiver, which
// owns them, fills them with bars and records, and names them by market code in PoolBoards and
// PoolGroups. A computation can then go from a board or plate to its codes, from a code to a
// stock, and from the stock to its data. Buffers of codes and names must be freed through the
// object that gave them. The functions at the end build the reports, packets and sort records that
// a test passes in itself.
inline void PutU32(std::string& bytes, size_t at, uint32_t v) { quill::StoreU32LE(reinterpret_cast<uint8_t*>(&bytes[at]), v); }
// Copies the float in the machine's own byte order, which agrees with the little-endian helpers on
// a little-endian machine. As with those, the bytes must already exist in the string, since
// nothing here makes it longer.
inline void PutF32(std::string& bytes, size_t at, float v) { std::memcpy(&bytes[at], &v, 4); }
inline void PutI64(std::string& bytes, size_t at, int64_t v) {
  // The cast keeps the bit pattern, so a negative amount survives: -1 becomes eight bytes of 0xFF.
  quill::StoreU64LE(reinterpret_cast<uint8_t*>(&bytes[at]), uint64_t(v));
}

// Holds its own copy of the records, so later changes to the stock do not reach a list already
// handed out. AddRef counts nothing and the first Release deletes the object, so it has to come
// from new and be released exactly once.
class ExRightsList final : public IStockRecordList {
 public:
  explicit ExRightsList(std::vector<drdata_t> records) : records_(std::move(records)) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override {
    delete this;
    return 0;
  }
  int GetSize() override { return int(records_.size()); }
  int GetAt(int i, drdata_t* out) override {
    // An index out of range answers 0 and leaves the output untouched.
    if (!ElementAt(i)) return 0;
    *out = records_[size_t(i)];
    return 1;
  }
  // The pointer leads into the list's own vector and dies with the Release.
  const drdata_t* ElementAt(int i) override { return i >= 0 && i < GetSize() ? &records_[size_t(i)] : nullptr; }
  const drdata_t* GetData() override { return records_.empty() ? nullptr : records_.data(); }

 private:
  std::vector<drdata_t> records_;
};

// Stands for one stock whose data are set directly through the public members or through the Add
// methods. Bars and records stay owned by the stock, and callers get pointers into them; only the
// ex-rights list is a separate object.
class PoolStock final : public qn_test::StockDouble {
 public:
  // The base is initialised first and gets a copy of the code; only then is the string moved into
  // code_. Moving it into the base would leave code_ empty and the market tests below false.
  PoolStock(uint32_t id, std::string marketCode, std::string name = "股票")
      : StockDouble(id, marketCode, std::move(name)), code_(std::move(marketCode)) {}

  // Null until SetBars is called, and GetKData then answers null as well.
  std::unique_ptr<FlowKData> kdata;
  std::map<int, std::string> records;  // kind -> stored records
  // Kept apart from records: adding a daily record does not change what GetLatestRecord gives.
  std::map<int, std::string> latest;   // kind -> latest record
  std::vector<drdata_t> exRights;
  // False makes GetExRightsList answer null, while true with no records gives a list of size 0, so
  // a test can try both cases.
  bool hasExRights = true;
  std::map<uint32_t, double> turnover;  // percent by bar date
  float previousClose = 0;
  bool index = false;
  // Counts every LoadData call, including those for a kind the stock does not have.
  int loads = 0;
  std::function<void()> onLoad;  // runs in every LoadData

  // Replaces the whole object, so pointers obtained earlier from GetKData are no longer valid.
  void SetBars(const std::vector<Bar>& bars) { kdata = std::make_unique<FlowKData>(bars); }
  // Records stay in the order they are added, without sorting, and the fields not set here are
  // zero.
  void AddExRights(uint32_t date, float shares10k, float factor) {
    drdata_t r{};
    r.m_date = date;
    r.m_fRatio1 = shares10k;
    r.m_fRatio2 = factor;
    exRights.push_back(r);
  }
  // Appends a record of the kind's size, dated, with the given fields.
  std::string& Add(int kind, size_t size, uint32_t date) {
    // Indexing creates an empty string the first time a kind is used. All records of one kind must
    // have the same size, because LoadData finds their number by division.
    std::string& all = records[kind];
    std::string r(size, '\0');
    // The record starts with the stock's id and the date at byte 4; the rest stays zero until the
    // caller fills it.
    PutU32(r, 0, GetStkID());
    PutU32(r, 4, date);
    all += r;
    // Returns the whole series and not the new record, so callers find the new one by counting
    // back from the end.
    return all;
  }
  void AddLeader(uint32_t date, int32_t vsIndustry, int32_t vsMarket) {
    std::string& all = Add(56, 52, date);
    // Byte 12 of the last record: for the second one the series has 104 bytes, and 104 - 52 + 12 =
    // 64.
    PutU32(all, all.size() - 52 + 12, uint32_t(vsIndustry));
    PutU32(all, all.size() - 52 + 16, uint32_t(vsMarket));
  }
  void AddValuation(uint32_t date, float price) {
    std::string& all = Add(34, 24, date);
    // Byte 16 of the last 24-byte record: 16 for the first one, 48 - 24 + 16 = 40 for the second.
    PutF32(all, all.size() - 24 + 16, price);
  }
  void AddPosition(uint32_t date, uint32_t word) {
    std::string& all = Add(36, 76, date);
    PutU32(all, all.size() - 76 + 12, word);
  }

  // With a start position of 0, rfind can match at the beginning only, so this tests for a prefix.
  BOOL IsShangHai() override { return code_.rfind("SHHQ", 0) == 0; }
  BOOL IsShenZhen() override { return code_.rfind("SZHQ", 0) == 0; }
  BOOL IsIndex() override { return index; }
  float GetInfoNumber() override { return previousClose; }
  // Only period 6 has data, the type FlowKData reports for itself. The stock keeps ownership, and
  // a Release by the caller only raises a counter.
  IKDataObject* GetKData(int period) override { return period == 6 ? kdata.get() : nullptr; }
  const void* LoadData(int kind, int recordSize, int* count) override {
    ++loads;
    // Runs before the lookup, so a change it makes to the records is already seen by this same
    // load.
    if (onLoad) onLoad();
    const auto it = records.find(kind);
    if (it == records.end() || recordSize <= 0) {
      *count = 0;
      return nullptr;
    }
    *count = int(it->second.size() / size_t(recordSize));
    // Points into the stored string, so adding to or replacing this kind's records can invalidate
    // it. The count is of whole records: 104 bytes at size 52 give 2.
    return it->second.data();
  }
  const void* GetLatestRecord(int kind, int recordSize, int* found) override {
    // A stored record counts as found only when its size is exactly the one asked for; otherwise
    // the answer is null with found at 0.
    const auto it = latest.find(kind);
    *found = it != latest.end() && it->second.size() == size_t(recordSize);
    return *found ? it->second.data() : nullptr;
  }
  // Each call makes a new list from the present records, and the caller has to release it.
  IStockRecordList* GetExRightsList() override { return hasExRights ? new ExRightsList(exRights) : nullptr; }
  int GetRatioChangeHand(double* out, uint32_t date, int) override {
    // Only a bar with exactly this date matches; for other dates the output is left as it was.
    const auto it = turnover.find(date);
    if (it == turnover.end()) return 0;
    *out = it->second;
    return 1;
  }

 private:
  std::string code_;
};

// Owns its stocks and finds them by code or id. Both lookups take a reference for the caller,
// whereas Add and At hand out plain borrowed pointers.
class PoolReceiver final : public qn_test::ReceiverDouble {
 public:
  PoolStock* Add(std::string marketCode, std::string name = "股票") {
    // Ids start at 1 and follow the order of adding, so the stock with id n sits at index n - 1.
    // The lookup by id depends on this, and stocks are never removed.
    const uint32_t id = uint32_t(stocks_.size() + 1);
    auto s = std::make_unique<PoolStock>(id, marketCode, std::move(name));
    PoolStock* p = s.get();
    // A code added twice leads to the later stock here, while both can still be reached by their
    // ids. The raw pointer stays good when the vector grows, because the stocks live on the heap.
    byCode_[marketCode] = p;
    stocks_.push_back(std::move(s));
    return p;
  }
  PoolStock* At(size_t i) { return stocks_[i].get(); }
  size_t Count() const { return stocks_.size(); }
  IStockObject* GetStockByMarketCode(const char* code) override {
    // Only the first 16 characters are compared, so longer text still finds a stock whose code is
    // those 16. Null is looked up as empty text.
    const auto it = byCode_.find(code ? std::string(code).substr(0, 16) : std::string());
    if (it == byCode_.end()) return nullptr;
    it->second->AddRef();
    return it->second;
  }
  IStockObject* GetStockById(uint32_t id) override {
    // Rejects 0 before the subtraction below, which would otherwise wrap around.
    if (id == 0 || id > stocks_.size()) return nullptr;
    stocks_[id - 1]->AddRef();
    return stocks_[id - 1].get();
  }

 private:
  std::vector<std::unique_ptr<PoolStock>> stocks_;
  std::map<std::string, PoolStock*> byCode_;
};

// Hands out buffers of fixed-width slots and frees them.
class PoolBoards final : public IBoardData {
 public:
  // Names and codes are compared and copied as plain bytes, so they must be in the encoding the
  // caller asks with.
  struct Board {
    std::string name;
    std::string indexCode;
    std::vector<std::string> members;
  };
  std::vector<Board> boards;
  std::vector<std::string> aShares;
  std::vector<std::string> codesOfTypes;
  // Buffers given out and not yet freed; a test can expect 0 here once the computation is done.
  int outstanding = 0;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int GetBoardNames(char** out) override {
    std::vector<std::string> names;
    for (const Board& b : boards) names.push_back(b.name);
    return Give(names, kNameSlot, out);
  }
  void FreeBuffer(void** buffer) override { Free(buffer); }
  int GetBoardStocks(const char* board, char** out) override {
    // The first board of that name answers. An unknown name and a board without members look the
    // same to the caller: a null buffer and 0.
    for (const Board& b : boards)
      if (board && b.name == board) return Give(b.members, kCodeSlot, out);
    *out = nullptr;
    return 0;
  }
  void FreeBuffer2(void** buffer) override { Free(buffer); }
  BOOL GetBoardIndexByStockCode(const char*, char*) override { return FALSE; }
  BOOL GetBoardIndexByBoardName(const char* name, char out[kCodeSlot]) override {
    for (const Board& b : boards)
      if (name && b.name == name) {
        std::memset(out, 0, kCodeSlot);
        // Copying one byte less than the slot into zeroed memory always leaves a closing zero.
        std::memcpy(out, b.indexCode.data(), std::min(b.indexCode.size(), kCodeSlot - 1));
        return TRUE;
      }
    return FALSE;
  }
  int GetAShareCodes(char** out) override { return Give(aShares, kCodeSlot, out); }
  int GetCodesOfTypes(char** out) override { return Give(codesOfTypes, kCodeSlot, out); }
  BOOL GetTradeBoardByStockCode(const char* code, char out[256]) override {
    // A stock that belongs to several boards gets the one that comes first in boards.
    for (const Board& b : boards)
      for (const std::string& m : b.members)
        if (code && m == code) {
          std::memset(out, 0, 256);
          std::memcpy(out, b.name.data(), std::min<size_t>(b.name.size(), 255));
          return TRUE;
        }
    return FALSE;
  }

 private:
  int Give(const std::vector<std::string>& texts, size_t slot, char** out) {
    // Nothing is allocated for an empty list, so there is nothing to free and outstanding does not
    // change.
    if (texts.empty()) {
      *out = nullptr;
      return 0;
    }
    *out = new char[texts.size() * slot]();
    // Text i starts at byte i * slot and is cut to slot - 1 bytes, so each slot ends in a zero.
    for (size_t i = 0; i < texts.size(); ++i)
      std::memcpy(*out + i * slot, texts[i].data(), std::min(texts[i].size(), slot - 1));
    ++outstanding;
    return int(texts.size());
  }
  void Free(void** buffer) {
    // Accepts the null that an empty answer gives, without lowering the count for a buffer that
    // never existed.
    if (!buffer || !*buffer) return;
    delete[] static_cast<char*>(*buffer);
    *buffer = nullptr;
    --outstanding;
  }
};

// Favourites and plates of market codes.
class PoolGroups final : public IStockGroups {
 public:
  std::vector<std::string> favourites;
  std::vector<std::pair<std::string, std::vector<std::string>>> plates;  // name (code page), codes

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  BOOL PlateExists(const char* name) override { return Find(name) != nullptr; }
  int AddPlate(const char* name) override {
    // A null or already used name is refused with -1, which keeps plate names unique for Find.
    if (!name || Find(name)) return -1;
    plates.push_back({name, {}});
    return 1;
  }
  int RemovePlate(const char*) override { return 0; }
  int GetPlateNames(char** out) override {
    std::vector<std::string> names;
    for (const auto& p : plates) names.push_back(p.first);
    return Give(names, kNameSlot, out);
  }
  void FreeBuffer(void** buffer) override { Free(buffer); }
  int AddStocksToPlate(const char* name, IStockObject** s, int n) override {
    auto* p = Find(name);
    if (!p) return 0;
    // Stores the market code, the form GetPlateStocks hands back and the receiver looks up. A
    // stock already in the plate is added again.
    for (int i = 0; i < n; ++i) p->push_back(s[i]->GetStockMarketCode());
    return 1;
  }
  int RemoveStocksFromPlate(const char*, IStockObject**, int) override { return 0; }
  int AddStocksToFavourites(IStockObject**, int) override { return 0; }
  int RemoveStocksFromFavourites(IStockObject**, int) override { return 0; }
  int SaveStocksAsPlate(HWND, IStockObject**, int) override { return 0; }
  int GetFavouriteStocks(char** out) override { return Give(favourites, kCodeSlot, out); }
  void FreeBuffer2(void** buffer) override { Free(buffer); }
  int GetPlateStocks(const char* name, char** out) override {
    const auto* p = Find(name);
    if (!p) {
      *out = nullptr;
      return 0;
    }
    return Give(*p, kCodeSlot, out);
  }

 private:
  std::vector<std::string>* Find(const char* name) {
    // The pointer leads into plates, so adding a plate can invalidate it.
    for (auto& p : plates)
      if (name && p.first == name) return &p.second;
    return nullptr;
  }
  int Give(const std::vector<std::string>& texts, size_t slot, char** out) {
    *out = new char[texts.size() * slot + 1]();
    // Unlike PoolBoards, an empty list also gets a block here, of one byte and with a count of 0,
    // so the caller has a buffer to free in every case but an unknown plate.
    for (size_t i = 0; i < texts.size(); ++i)
      std::memcpy(*out + i * slot, texts[i].data(), std::min(texts[i].size(), slot - 1));
    return int(texts.size());
  }
  void Free(void** buffer) {
    if (!buffer || !*buffer) return;
    delete[] static_cast<char*>(*buffer);
    *buffer = nullptr;
  }
};

// Every subscription call, as text: "flag:TAG:field", "key:TAG:flag:kind",
// "stock:CODE:kind", "stocks:n:kind".
class RecordingCollector final : public ISubscriptionCollector {
 public:
  std::vector<std::string> calls;
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Begin() override {}
  int Commit() override { return 0; }
  int AddKey(int, uint32_t key, int flag, uint32_t kind, uint32_t) override {
    // The first and last arguments are left out of the text, so a test cannot tell calls that
    // differ only in them.
    calls.push_back("key:" + Tag(key) + ":" + std::to_string(flag) + ":" + std::to_string(kind));
    return 1;
  }
  int AddStock(int, IStockObject* stock, uint32_t kind, uint32_t) override {
    calls.push_back(std::string("stock:") + stock->GetStockMarketCode() + ":" + std::to_string(kind));
    return 1;
  }
  int AddFlagged(int, uint32_t key, uint32_t field, int) override {
    calls.push_back("flag:" + Tag(key) + ":" + std::to_string(field));
    return 1;
  }
  void AddStocks(int, int count, IStockObject**, uint32_t kind, uint32_t) override {
    // Logs how many stocks were passed, not which ones.
    calls.push_back("stocks:" + std::to_string(count) + ":" + std::to_string(kind));
  }
  // This and the next two answer yes to everything, so no subscription is held back for lack of a
  // kind.
  BOOL IsKindAvailable(const char*, int) override { return 1; }
  BOOL HasDynamicData(uint32_t, int) override { return 1; }
  BOOL HasRequestKind(uint32_t, int) override { return 1; }
  int Reserved12(int, int) override { return 0; }

 private:
  // Takes the key's four bytes in memory order as text: on a little-endian machine 0x44434241
  // reads "ABCD". The length is given because no zero follows them.
  static std::string Tag(uint32_t key) { return std::string(reinterpret_cast<const char*>(&key), 4); }
};

// A report of the day so far, opened at its price.
inline report_t Report(const char* code, float price, float high, float low, float volume) {
  // Clears the fields that are not set below, so they read as zero.
  report_t r{};
  SetStockKey(r.m_szCode, code);
  r.m_fNew = price;
  r.m_fHigh = high;
  r.m_fLow = low;
  r.m_fVolume = volume;
  r.m_fOpen = price;
  return r;
}

// A packet over records that the caller keeps.
inline RcvDataPacket PacketOf(uint32_t kind, const void* records, uint32_t count) {
  RcvDataPacket p{};
  // Copies just the four letters, without the closing zero of the literal.
  std::memcpy(p.m_magic, "RVPK", 4);
  p.m_nKind = kind;
  p.m_nCount = count;
  // The field is not const, hence the cast. Only the pointer is stored, so the records must stay
  // alive and in place as long as the packet is used.
  p.m_pRecords = const_cast<void*>(records);
  return p;
}

// Stores the raw value and its scale side by side without applying one to the other.
inline ServerSortRecord SortItem(uint16_t field, uint32_t stkId, int64_t raw, uint8_t scale = 2) {
  ServerSortRecord r{};
  r.m_wKind = field;
  r.m_dwStockId = stkId;
  r.m_nScale = scale;
  r.m_nValue = raw;
  return r;
}

}  // namespace pool_test
