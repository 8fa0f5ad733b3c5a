// A stock's stored daily records (fund flow 33, valuation 34, position 36,
// fund behaviour 49, leader 56) as the workers search them: each kind is
// copied under the stock's lock and ordered by date once, the first time
// it is asked for, and then searched as often as the run needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct IStockObject;

// Records of one kind ordered by their date (u32 yyyymmdd at byte 4,
// unsigned compare; equal dates keep their stored order).
class CDatedRecords {
 public:
  CDatedRecords() = default;
  CDatedRecords(const uint8_t* records, int count, size_t size);

  int Count() const { return count_; }
  size_t RecordSize() const { return size_; }
  const uint8_t* At(int index) const { return bytes_.data() + size_t(index) * size_; }
  uint32_t DateAt(int index) const;
  // The record of the date: true and its index, else false and the
  // insertion point.
  bool Find(uint32_t date, int* index) const;
  // The record of the date, else the one just before the insertion point;
  // -1 when the date precedes every record.
  int AtOrBefore(uint32_t date) const;
  // The record of the date, or null.
  const uint8_t* Exact(uint32_t date) const;

 private:
  std::vector<uint8_t> bytes_;
  int count_ = 0;
  size_t size_ = 0;
};

class CStockRecords {
 public:
  explicit CStockRecords(IStockObject* stock) : stock_(stock) {}

  IStockObject* Stock() const { return stock_; }
  // The kind's records (empty for a null stock, an unknown kind or a
  // stock without them).
  const CDatedRecords& Of(int kind);

  static size_t RecordSizeOf(int kind);

 private:
  IStockObject* stock_;
  // Kinds 33, 34, 36, 49, 56 in this order.
  CDatedRecords kinds_[5];
  bool loaded_[5] = {};
};
