// Doubles of the decision tools' tests: a market of FlowStocks with kept
// server-sort packets (and look-ups that can be slowed), the code list of
// the board data, a collector that records what is subscribed, and packets
// made of records.
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "flow_stock_doubles.h"
#include "packet_records.h"
#include "session_services.h"

// A packet of one kind with its records, kept in one buffer.
class TestPacket {
 public:
  TestPacket() = default;
  // Header and records share one block, with m_pRecords pointing just behind the header. The
  // records are copied as raw bytes, so Record must be a plain data type.
  template <class Record>
  TestPacket(uint32_t kind, const std::vector<Record>& records) {
    // resize fills with zeros, so header fields that are not set below read as 0.
    bytes_.resize(kPacketHeaderSize + records.size() * sizeof(Record));
    if (!records.empty()) std::memcpy(bytes_.data() + kPacketHeaderSize, records.data(), records.size() * sizeof(Record));
    auto* p = Get();
    std::memcpy(p->m_magic, "RVPK", 4);
    p->m_nKind = kind;
    p->m_nCount = uint32_t(records.size());
    p->m_pRecords = records.empty() ? nullptr : bytes_.data() + kPacketHeaderSize;
  }
  TestPacket(const TestPacket&) = delete;
  // Moving the vector hands over its heap block, so m_pRecords still points into the right buffer.
  // A copy would keep pointing into the source's buffer, which is why copying is deleted.
  TestPacket& operator=(TestPacket&& o) noexcept {
    bytes_ = std::move(o.bytes_);
    return *this;
  }
  // The pointer holds only while this packet lives and is not assigned to.
  RcvDataPacket* Get() { return reinterpret_cast<RcvDataPacket*>(bytes_.data()); }

 private:
  std::vector<uint8_t> bytes_;
};

inline ServerSortRecord SortItem(uint16_t field, uint32_t stkId, int64_t raw, uint8_t scale = 2) {
  ServerSortRecord r{};
  r.m_wKind = field;
  r.m_dwStockId = stkId;
  r.m_nScale = scale;
  // Takes over the eight bytes of raw unchanged; the scale is only stored beside them and not
  // applied.
  std::memcpy(&r.m_nValue, &raw, sizeof raw);
  return r;
}

class MarketDouble final : public qn_test::ReceiverDouble {
 public:
  // Keeps bare pointers without adding a reference, so the stocks must outlive the market. A later
  // stock with the same code or id replaces the earlier one in that look-up.
  void Add(FlowStock* s) {
    byCode_[s->GetStockMarketCode()] = s;
    byId_[s->GetStkID()] = s;
  }
  // Look-ups from other threads than the creating one sleep this long.
  std::atomic<int> workerDelayMs{0};
  // Each request as (field, tag) in call order, those that found nothing included.
  std::vector<std::pair<int, uint32_t>> historyAsked;

  void KeepSortPacket(int field, uint32_t tag, const std::vector<ServerSortRecord>& records) {
    // A second packet under the same field and tag replaces the first, and pointers given out for
    // the first become invalid.
    history_[{field, tag}] = TestPacket(DATAKIND_SERVERSORT, records);
  }
  IStockObject* GetStockByMarketCode(const char* code) override {
    // Only this look-up is slowed, not the one by id, so a test can hold a worker in it while its
    // own thread goes on at full speed.
    if (std::this_thread::get_id() != owner_ && workerDelayMs.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(workerDelayMs.load()));
    // Reads at most 16 characters, so a code that fills its field without a terminating zero is
    // still bounded.
    const auto it = byCode_.find(std::string(code, strnlen(code, 16)));
    if (it == byCode_.end()) return nullptr;
    // The reference added here belongs to the caller, who has to release it.
    it->second->AddRef();
    return it->second;
  }
  IStockObject* GetStockById(uint32_t id) override {
    const auto it = byId_.find(id);
    if (it == byId_.end()) return nullptr;
    it->second->AddRef();
    return it->second;
  }
  void* LookupHistoryKey(int field, int key) override {
    historyAsked.emplace_back(field, uint32_t(key));
    // The key arrives signed but is stored unsigned; the cast lets tags with the top bit set
    // match.
    const auto it = history_.find({field, uint32_t(key)});
    return it == history_.end() ? nullptr : it->second.Get();
  }

 private:
  // Taken at construction, so the market must be made on the thread that is not to be delayed.
  std::thread::id owner_ = std::this_thread::get_id();
  std::map<std::string, FlowStock*> byCode_;
  std::unordered_map<uint32_t, FlowStock*> byId_;
  std::map<std::pair<int, uint32_t>, TestPacket> history_;
};

// The code list in 11-byte slots; nullList answers a null list.
class CodeListBoard final : public IBoardData {
 public:
  std::vector<std::string> codes;
  bool nullList = false;
  // Counts the buffers really given back, so a test can compare it with the number of lists handed
  // out.
  std::atomic<int> frees{0};

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int GetBoardNames(char**) override { return 0; }
  void FreeBuffer(void** b) override { FreeBuffer2(b); }
  int GetBoardStocks(const char*, char**) override { return 0; }
  void FreeBuffer2(void** b) override {
    // As the pointer is nulled after the free, a second call with the same variable neither frees
    // nor counts again.
    if (!b || !*b) return;
    std::free(*b);
    *b = nullptr;
    ++frees;
  }
  BOOL GetBoardIndexByStockCode(const char*, char*) override { return 0; }
  BOOL GetBoardIndexByBoardName(const char*, char*) override { return 0; }
  int GetAShareCodes(char**) override { return 0; }
  int GetCodesOfTypes(char** out) override {
    *out = nullptr;
    if (nullList) return 0;
    // The extra slot gives even an empty code list a buffer of its own, distinct from the null one
    // of nullList. calloc's zeros end each code: at most 10 characters are copied into a slot of
    // 11, and the second code starts at byte 11.
    auto* buffer = static_cast<char*>(std::calloc(codes.size() + 1, kCodeSlot));
    for (size_t i = 0; i < codes.size(); ++i)
      std::strncpy(buffer + i * kCodeSlot, codes[i].c_str(), kCodeSlot - 1);
    *out = buffer;
    return int(codes.size());
  }
  BOOL GetTradeBoardByStockCode(const char*, char*) override { return 0; }
};

// Records each item as text: "flag TAG field", "stock CODE kind",
// "stocks N kind".
class RecordingCollector final : public ISubscriptionCollector {
 public:
  std::vector<std::string> items;

  // Shows the four bytes in memory order, so on a little-endian machine 0x44434241 reads "ABCD".
  // The explicit length keeps zero bytes too.
  static std::string Tag(uint32_t t) { return std::string(reinterpret_cast<const char*>(&t), 4); }
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Begin() override {}
  int Commit() override { return 0; }
  // Subscriptions made this way leave no item; only the three methods below that push text are
  // recorded.
  int AddKey(int, uint32_t, int, uint32_t, uint32_t) override { return 0; }
  // Asks the stock for its code, so s must not be null.
  int AddStock(int, IStockObject* s, uint32_t kind, uint32_t) override {
    items.push_back("stock " + std::string(s->GetStockMarketCode()) + " " + std::to_string(kind));
    return 1;
  }
  int AddFlagged(int, uint32_t key, uint32_t kind, int) override {
    items.push_back("flag " + Tag(key) + " " + std::to_string(kind));
    return 1;
  }
  // Notes how many stocks were passed but not which, and doesn't touch the array.
  void AddStocks(int, int n, IStockObject**, uint32_t kind, uint32_t) override {
    items.push_back("stocks " + std::to_string(n) + " " + std::to_string(kind));
  }
  // The answers are fixed: every kind is available and can be requested, and none has dynamic
  // data.
  BOOL IsKindAvailable(const char*, int) override { return 1; }
  BOOL HasDynamicData(uint32_t, int) override { return 0; }
  BOOL HasRequestKind(uint32_t, int) override { return 1; }
  int Reserved12(int, int) override { return 0; }
};
