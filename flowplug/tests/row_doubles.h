// The stocks and the receiver of the decision-row tests: a stock with a
// price limit, a previous close, day bars, stored records and latest
// records by kind; a receiver over a set of them that hands out a
// reference with every look-up, as the host's does.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "byte_io.h"
#include "flow_stock_doubles.h"
#include "packet_records.h"
#include "session_services.h"

// Ex-rights records behind the record-list face; deletes itself on its last
// release, as the host's does.
class ExRightsList final : public IStockRecordList {
 public:
  explicit ExRightsList(std::vector<drdata_t> records) : records_(std::move(records)) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is read into a local first, because after delete this the member no longer exists
    // and could not be returned.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  int GetSize() override { return int(records_.size()); }
  // Copies the record out and answers 1. An index below 0 or past the end, or a null out, answers
  // 0 and leaves the caller's record untouched.
  int GetAt(int index, drdata_t* out) override {
    if (!ElementAt(index) || !out) return 0;
    *out = records_[size_t(index)];
    return 1;
  }
  // The pointer leads into records_, so it is good only until the list's last release.
  const drdata_t* ElementAt(int index) override {
    return index >= 0 && index < GetSize() ? &records_[size_t(index)] : nullptr;
  }
  const drdata_t* GetData() override { return records_.empty() ? nullptr : records_.data(); }

 private:
  std::vector<drdata_t> records_;
  // Starts at 1 for whoever created the list, so one Release without an AddRef already deletes it.
  ULONG refs_ = 1;
};

// A test sets the public fields directly and the getters read them at each call, so a change made
// between two calls is seen by the second.
class RowStock final : public StoredDaysStock {
 public:
  RowStock(std::string marketCode, uint32_t id) : StoredDaysStock(id, std::move(marketCode), "测试") {}
  // In thousandths of the previous close: 100 is 10%, so a previous close of 10 gives the limit
  // prices 11 and 9.
  int limit = 100;
  float previousClose = 0;
  std::map<int, std::string> latest;  // the latest pushed record, by kind
  std::vector<drdata_t> exRights;
  bool index = false;
  int GetZdfLimit() override { return limit; }
  float GetInfoNumber() override { return previousClose; }
  float GetLimitPrice(int up) override { return previousClose * (1 + (up ? 1 : -1) * limit / 1000.0f); }
  // Only period 6 has bars here; another period answers null. The pointer is handed out without
  // adding a reference, unlike the stocks of RowReceiver.
  IKDataObject* GetKData(int period) override { return period == 6 ? kdata.get() : nullptr; }
  // Each call builds a new list over a copy of exRights. The caller owns its single reference and
  // must release it, and later changes to exRights do not reach a list already handed out.
  IStockRecordList* GetExRightsList() override { return new ExRightsList(exRights); }
  BOOL IsIndex() override { return index; }
  // The count is that of whole records: 104 stored bytes read at a record size of 52 give 2, and a
  // remainder is dropped. No records, or a size of 0 or less, give a count of 0 and null. The data
  // stays in the stock's own string, so it is good only until the test changes that kind.
  const void* LoadData(int kind, int recordSize, int* count) override {
    const auto it = records.find(kind);
    *count = it == records.end() || recordSize <= 0 ? 0 : int(it->second.size() / size_t(recordSize));
    return *count ? it->second.data() : nullptr;
  }
  // The record size is ignored: found is 1 as soon as the kind has an entry, whatever its length,
  // so the test must store a record long enough for its reader.
  const void* GetLatestRecord(int kind, int, int* found) override {
    const auto it = latest.find(kind);
    *found = it != latest.end();
    return *found ? it->second.data() : nullptr;
  }
};

class RowReceiver final : public qn_test::ReceiverDouble {
 public:
  // Held by pointer so that what Add returns stays good while the vector grows.
  std::vector<std::unique_ptr<RowStock>> stocks;
  RowStock* Add(const std::string& marketCode, uint32_t id) {
    stocks.push_back(std::make_unique<RowStock>(marketCode, id));
    return stocks.back().get();
  }
  // Searches in the order of adding, so of two stocks with the same code the first is found. The
  // code is compared as a string and must not be null.
  IStockObject* GetStockByMarketCode(const char* code) override {
    for (auto& s : stocks)
      if (std::string(s->GetStockMarketCode()) == code) return Held(s.get());
    return nullptr;
  }
  IStockObject* GetStockById(uint32_t id) override {
    for (auto& s : stocks)
      if (s->GetStkID() == id) return Held(s.get());
    return nullptr;
  }

 private:
  // Adds the reference that the caller has to release, one for each successful look-up; a failed
  // look-up answers null and adds none.
  static IStockObject* Held(RowStock* s) {
    s->AddRef();
    return s;
  }
};

// A 52-byte fund-behaviour record: 拉升, 跟风, 抄底, 打压, 杀跌, 抛压.
inline std::string BehaviourRecord(uint32_t id, uint32_t date, std::array<int32_t, 6> v) {
  // The id is at byte 0, the date at 4 and the six values at 12, 16, 20, 24, 28 and 32. Bytes 8 to
  // 11 and 36 to 51 stay 0. Negative values keep their two's complement bits.
  std::string r(52, '\0');
  auto* p = reinterpret_cast<uint8_t*>(r.data());
  quill::StoreU32LE(p, id);
  quill::StoreU32LE(p + 4, date);
  for (size_t i = 0; i < 6; ++i) quill::StoreU32LE(p + 12 + 4 * i, uint32_t(v[i]));
  return r;
}

// A packet over records laid end to end; it points into its own buffer.
struct TestPacket {
  // m_pRecords leads into bytes of this same object, so a packet has to stay where it was built: a
  // copied header would still point into the first one's buffer.
  RcvDataPacket header{};
  std::string bytes;
  TestPacket(uint32_t kind, std::string records, size_t size) : bytes(std::move(records)) {
    std::memcpy(header.m_magic, "RVPK", 4);
    header.m_nKind = kind;
    // Divides by the record size, which must not be 0; bytes beyond the last whole record are not
    // counted.
    header.m_nCount = uint32_t(bytes.size() / size);
    header.m_pRecords = bytes.empty() ? nullptr : bytes.data();
  }
  const RcvDataPacket* get() const { return &header; }
};

// A kind-24 item: field, StkID, scale, mantissa.
inline std::string SortItem(uint16_t field, uint32_t id, uint8_t scale, int64_t mantissa) {
  // Packed without gaps: field at 0, four market letters at 2, id at 6, scale at 10, mantissa at
  // 11 to 18. The numbers after the scale are unaligned, hence the byte-wise stores. The market is
  // SHHQ whatever the id.
  std::string r(19, '\0');
  auto* p = reinterpret_cast<uint8_t*>(r.data());
  quill::StoreU16LE(p, field);
  std::memcpy(p + 2, "SHHQ", 4);
  quill::StoreU32LE(p + 6, id);
  p[10] = scale;
  quill::StoreU64LE(p + 11, uint64_t(mantissa));
  return r;
}

// The code list and the industry board of each code.
class BoardDouble final : public IBoardData {
 public:
  std::vector<std::string> codes;
  std::map<std::string, std::string> industries;  // code -> board name (code page)
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constant because the test owns the object; releasing it does not delete it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int GetBoardNames(char** out) override {
    *out = nullptr;
    return 0;
  }
  void FreeBuffer(void** buffer) override { FreeBuffer2(buffer); }
  int GetBoardStocks(const char*, char** out) override {
    *out = nullptr;
    return 0;
  }
  void FreeBuffer2(void** buffer) override {
    // Matches the new char[] of GetCodesOfTypes. The pointer is cleared afterwards, so freeing the
    // same variable twice does no harm.
    delete[] static_cast<char*>(*buffer);
    *buffer = nullptr;
  }
  BOOL GetBoardIndexByStockCode(const char*, char*) override { return 0; }
  BOOL GetBoardIndexByBoardName(const char*, char*) override { return 0; }
  int GetAShareCodes(char** out) override { return GetCodesOfTypes(out); }
  int GetCodesOfTypes(char** out) override {
    // Slots of 11 bytes, zero-filled, so a code cut to 10 bytes still ends in a 0. Two codes take
    // 23 bytes with the second at 11; the extra byte gives even an empty list a block to free.
    char* block = new char[codes.size() * 11 + 1]();
    for (size_t i = 0; i < codes.size(); ++i) std::memcpy(block + 11 * i, codes[i].data(), std::min<size_t>(10, codes[i].size()));
    *out = block;
    return int(codes.size());
  }
  // A null code is looked up as an empty one. An unknown code answers 0 and leaves out as it was;
  // a name longer than 255 bytes is cut to fit with its terminator.
  BOOL GetTradeBoardByStockCode(const char* code, char out[256]) override {
    const auto it = industries.find(code ? code : "");
    if (it == industries.end()) return 0;
    std::snprintf(out, 256, "%s", it->second.c_str());
    return 1;
  }
};

// The user's plates and favourites as 32-byte names and 11-byte codes.
class GroupsDouble final : public IStockGroups {
 public:
  std::map<std::string, std::vector<std::string>> plates;
  std::vector<std::string> favourites;
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  BOOL PlateExists(const char* name) override { return plates.count(name) != 0; }
  int AddPlate(const char*) override { return 0; }
  int RemovePlate(const char*) override { return 0; }
  int GetPlateNames(char** out) override {
    // The names come out in the map's byte order, not in the order of adding, each in a
    // zero-filled slot of 32 bytes and cut to 31.
    char* block = new char[plates.size() * 32 + 1]();
    size_t i = 0;
    for (const auto& [name, codes] : plates) std::memcpy(block + 32 * i++, name.data(), std::min<size_t>(31, name.size()));
    *out = block;
    return int(plates.size());
  }
  void FreeBuffer(void** buffer) override {
    delete[] static_cast<char*>(*buffer);
    *buffer = nullptr;
  }
  int AddStocksToPlate(const char*, IStockObject**, int) override { return 0; }
  int RemoveStocksFromPlate(const char*, IStockObject**, int) override { return 0; }
  int AddStocksToFavourites(IStockObject**, int) override { return 0; }
  int RemoveStocksFromFavourites(IStockObject**, int) override { return 0; }
  int SaveStocksAsPlate(HWND, IStockObject**, int) override { return 0; }
  int GetFavouriteStocks(char** out) override { return Codes(favourites, out); }
  void FreeBuffer2(void** buffer) override { FreeBuffer(buffer); }
  // An unknown or null name gives a count of 0 but still a block, which the caller frees like a
  // filled one.
  int GetPlateStocks(const char* name, char** out) override {
    const auto it = plates.find(name ? name : "");
    return Codes(it == plates.end() ? std::vector<std::string>{} : it->second, out);
  }

 private:
  static int Codes(const std::vector<std::string>& codes, char** out) {
    char* block = new char[codes.size() * 11 + 1]();
    for (size_t i = 0; i < codes.size(); ++i) std::memcpy(block + 11 * i, codes[i].data(), std::min<size_t>(10, codes[i].size()));
    *out = block;
    return int(codes.size());
  }
};
