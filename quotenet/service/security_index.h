// What the quote services announced (which service carries which data set
// per market, which data set serves a data kind, the digests of the ranking
// tables last received), the rule that turns a stock and data kind into a
// dynamic id, and the lookups of stocks through the host's receiver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "stk_receiver.h"

namespace quill::qn {

// The 17-byte market-code record: four characters of market code, then the
// security code, NUL-terminated; or the market code and zeros.
constexpr size_t kMarketCodeRecordSize = 17;

class CSecurityIndex {
 public:
  void SetReceiver(IStkReceiver* receiver) { receiver_ = receiver; }
  IStkReceiver* Receiver() const { return receiver_; }

  // A later announcement of the same key wins.
  void AddNode(uint32_t market, uint8_t dynId, int serviceId);
  void AddKind(uint32_t market, uint16_t kind, uint8_t dynId);
  void SetMktDataDigest(uint32_t market, uint16_t kind, const uint8_t digest[16]);

  bool HasDynamicData(uint32_t market, unsigned dynId) const;
  bool HasRequestKind(uint32_t market, unsigned kind) const;
  bool FindServiceForDynamicId(uint32_t market, uint8_t dynId, int* serviceId) const;
  bool FindServiceForKind(uint32_t market, uint16_t kind, int* serviceId) const;
  bool GetMktDataDigest(uint32_t market, uint16_t kind, const uint8_t** digest) const;

  // The dynamic id that serves kind (and sub-key) for a market-code record.
  bool SelectDynamicId(const char* marketCodeRecord, int kind, int subKey, uint8_t* dynId) const;
  // The same for a stock the receiver knows, with its market code.
  bool SelectDynamicIdForStock(uint32_t stkId, int kind, int subKey, uint8_t* dynId, uint32_t* market) const;

  bool GetStkIdByMarketCode(const char* marketCodeText, uint32_t* stkId) const;
  // The stock's market-code text into out (17 bytes, zero-filled).
  bool GetMarketCodeText(uint32_t stkId, char out[kMarketCodeRecordSize]) const;

 private:
  static uint64_t Key(uint32_t market, unsigned n) { return (uint64_t(market) << 32) | n; }

  IStkReceiver* receiver_ = nullptr;
  std::unordered_map<uint64_t, int> nodes_;      // (market, dynamic id) -> service
  std::unordered_map<uint64_t, uint8_t> kinds_;  // (market, kind) -> dynamic id
  std::unordered_map<uint64_t, std::array<uint8_t, 16>> digests_;
};

// A stock object from the receiver, released when this goes away.
class StockRef {
 public:
  explicit StockRef(IStockObject* stock) : stock_(stock) {}
  ~StockRef() {
    if (stock_) stock_->Release();
  }
  StockRef(const StockRef&) = delete;
  StockRef& operator=(const StockRef&) = delete;
  IStockObject* operator->() const { return stock_; }
  explicit operator bool() const { return stock_ != nullptr; }

 private:
  IStockObject* stock_;
};

// Whether a security of the market is an index, for the report kind.
bool IsIndexCode(uint32_t market, const char* code);

}  // namespace quill::qn
