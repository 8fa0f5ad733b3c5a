// The terminal's store of securities. The market-data service feeds it the
// market-open dates, the servers' list of static-data items, the items
// themselves and every reply or push; views and plug-ins read stocks from
// it as reference-counted stock objects. It keeps the static data in memory
// and in the cache file, builds the stkbase security list from them, and
// rebuilds the quick-search list, the code-list file and the board
// containers whenever they change.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain.h"
#include "session_services.h"
#include "static_data.h"
#include "stk_name_parser.h"
#include "stock_info.h"

class CStockObject;

class CStkReceiver final : public IStkReceiver {
 public:
  static constexpr size_t kStockBuckets = 10041;
  static constexpr size_t kMarketCodeKey = 16;

  CStkReceiver();
  ~CStkReceiver() override;
  CStkReceiver(const CStkReceiver&) = delete;
  CStkReceiver& operator=(const CStkReceiver&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int GetStockObjectCount() override {
    std::lock_guard lock(stocksMu_);
    return int(stocks_.size());
  }
  IStockObject* GetStockByIndex(int index) override;
  IStockObject* GetStockByCode(const char* code) override;
  IStockObject* GetStockByMarketCode(const char* marketCode) override;
  IStockObject* GetStockById(uint32_t stkId) override;
  int GetMarketStocks(int market, IStockObject*** out) override;
  void FreeStockArray(IStockObject** array) override;
  void SetTradeDate(uint32_t date) override;
  int OnStaticDataList(const StaticDataListEntry* entries, int count, BYTE** request, BOOL always) override;
  BOOL OnMarketOpen(const MarketOpenEntry* entries, int count) override;
  void OnStaticData(const BYTE* packet) override;
  void OnHistoryData(RcvDataPacket* packet) override;
  uint32_t GetTradeDate() override { return tradeDate_; }
  BYTE* BuildStaticDataListRequest() override;
  void* LookupHistoryKey(int fieldId, int key) override;
  void UpdateByReport(const report_t* report) override;
  int UpdateByKData(const kdata_t* records, int count) override;
  int Reserved21(int, int) override { return 1; }

  // Start-up: the name parser's tables and cache, then the cache file and
  // everything derived from it. False when the polyphone table is missing.
  BOOL LoadStaticData();
  // Writes the names' abbreviations learnt so far to the profile's name
  // cache file; at exit, while the profile still lives.
  BOOL SaveNameCache();
  // The static data as the decompressed 'K' packet of size bytes.
  void OnStaticData(const BYTE* packet, size_t size);
  unsigned SaveStaticDataCache(std::string* status);
  unsigned LoadStaticDataCache(std::string* status);
  void RebuildStockList();
  void RebuildCodeListAndDomains();

  const CStaticDataStore& Store() const { return store_; }
  CStkNameParser& NameParser() { return parser_; }
  CStockObject* FindObject(uint32_t stkId) const;
  CStockObject* FindObjectLocked(uint32_t stkId) const;  // with stocksMu_ held
  const std::vector<uint32_t>* BoardMembers(uint32_t boardId) const;
  uint32_t OpenDate(uint32_t market) const;

 private:
  // The first 16 characters of a market-code text, zero-padded.
  struct MarketKey {
    uint64_t a = 0, b = 0;
    static MarketKey Of(const char* text, size_t size);
    bool operator==(const MarketKey& o) const { return a == o.a && b == o.b; }
  };
  // The market-code index: open addressing over a power-of-two table, so
  // that a lookup of a market-wide push touches one slot and not a node.
  // The window thread fills it when static data arrive while the plug-in's
  // workers look stocks up: lookups share its lock, a fill holds it alone,
  // so that no lookup reads a table being grown.
  class MarketIndex {
   public:
    void Reserve(size_t n);
    CStockObject* Find(const MarketKey& k) const;
    void Put(const MarketKey& k, CStockObject* o);
    // For many lookups in a row (a market-wide push): the shared hold, and
    // the lookup made under it.
    std::shared_lock<std::shared_mutex> Share() const { return std::shared_lock(mu_); }
    CStockObject* FindShared(const MarketKey& k) const;

   private:
    void ReserveHeld(size_t n);
    void PutHeld(const MarketKey& k, CStockObject* o);

    struct Slot {
      MarketKey key;
      CStockObject* object = nullptr;
    };
    // Market codes differ only in a few digit bytes while their market
    // bytes are the same, so every bit of both words is mixed into the
    // low bits that pick the slot; a plain multiply left long probe runs.
    static size_t Hash(const MarketKey& k) {
      uint64_t h = k.a ^ (k.b * 0x9E3779B97F4A7C15ull);
      h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
      h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
      return size_t(h ^ (h >> 31));
    }
    mutable std::shared_mutex mu_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
  };
  struct SortKey {
    uint16_t field;
    uint32_t key;
    bool operator<(const SortKey& o) const { return field != o.field ? field < o.field : key < o.key; }
  };

  CStockObject* ObjectFor(const CStockInfo& info);
  IStockObject* Handed(CStockObject* object);
  void ApplyStaticItem(const std::vector<uint8_t>& item);
  void ApplySecurities(const uint8_t* records, size_t count);
  void BuildDomainContainer(CDomainContainer& container, const char* prefix, int type, const char* file);
  void KeepSortRuns(const RcvDataPacket* packet);
  void MergeReports(const uint8_t* records, uint32_t count);
  CStockObject* FindByMarketCode(const char* text, size_t size) const;
  // The same, with the index already shared (MarketIndex::Share).
  CStockObject* FindByMarketCodeShared(const char* text, size_t size) const;

  // The objects by StkID. Workers (the quote list's indicator sort) look
  // objects up while the window thread makes new ones.
  mutable std::mutex stocksMu_;
  std::unordered_map<uint32_t, CStockObject*> stocks_;
  MarketIndex byMarketCode_;
  std::unordered_map<uint32_t, uint32_t> openDates_;
  std::unordered_map<uint32_t, std::vector<uint32_t>> boards_;
  std::vector<uint32_t> boardOrder_;
  CStaticDataStore store_;
  CStkNameParser parser_;
  std::vector<uint8_t> decoded_;
  std::map<SortKey, std::vector<uint8_t>> sortPackets_;
  uint32_t tradeDate_ = 0;
};
