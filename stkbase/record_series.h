// A series of fixed-size records of one security kept in order of a time
// key. The sorted insert puts a record at its place; a record whose key
// equals one already held replaces it, so replies that arrive in parts, out
// of order or twice still build one ordered series without duplicates.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sp_types.h"

template <class Record, class KeyOf>
class CRecordSeries {
 public:
  using RecordType = Record;

  int GetSize() const { return int(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  Record& ElementAt(int i) { return items_[size_t(i)]; }
  const Record& ElementAt(int i) const { return items_[size_t(i)]; }
  Record GetAt(int i) const { return items_[size_t(i)]; }
  Record* GetData() { return items_.empty() ? nullptr : items_.data(); }
  const Record* GetData() const { return items_.empty() ? nullptr : items_.data(); }
  void RemoveAll() { std::vector<Record>().swap(items_); }
  void SetSize(int n) { items_.resize(size_t(std::max(n, 0)), Record{}); }
  int Add(const Record& r) {
    items_.push_back(r);
    return GetSize() - 1;
  }
  void InsertAt(int i, const Record& r) { items_.insert(items_.begin() + i, r); }
  void RemoveAt(int i, int count = 1) {
    if (i < 0 || count <= 0 || i >= GetSize()) return;
    count = std::min(count, GetSize() - i);
    items_.erase(items_.begin() + i, items_.begin() + i + count);
  }
  // Keeps the first n records.
  void Truncate(int n) {
    if (n >= 0 && n < GetSize()) items_.resize(size_t(n));
  }
  void Reserve(int n) { items_.reserve(size_t(std::max(n, 0))); }

  // Replaces the series by count packed records. Records in strictly rising
  // key order, as the database hands them out, are taken in one copy; any
  // others go through the sorted insert one by one, with its rules.
  void AssignPacked(const uint8_t* bytes, size_t count) {
    items_.resize(count);
    if (count) std::memcpy(static_cast<void*>(items_.data()), bytes, count * sizeof(Record));
    uint64_t previous = 0;
    bool ordered = true;
    for (const Record& r : items_) {
      const uint64_t k = KeyOf::Key(r);
      if (k <= previous) {
        ordered = false;
        break;
      }
      previous = k;
    }
    if (ordered) return;
    std::vector<Record> packed;
    packed.swap(items_);
    for (const Record& r : packed) InsertSort(r);
  }

  // Returns the record's index, or -1 when the record has no valid key.
  int InsertSort(const Record& r) {
    const uint64_t k = KeyOf::Key(r);
    if (k == 0) return -1;
    if (items_.empty() || KeyOf::Key(items_.back()) < k) {
      items_.push_back(r);
      return GetSize() - 1;
    }
    auto it = std::lower_bound(items_.begin(), items_.end(), k,
                               [](const Record& a, uint64_t key) { return KeyOf::Key(a) < key; });
    if (it != items_.end() && KeyOf::Key(*it) == k)
      *it = r;
    else
      it = items_.insert(it, r);
    return int(it - items_.begin());
  }
  int InsertSort(const Record* r) { return r ? InsertSort(*r) : -1; }

  // Orders records added out of order (stable; later duplicates kept).
  void Sort() {
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Record& a, const Record& b) { return KeyOf::Key(a) < KeyOf::Key(b); });
  }
  // Index of the last record whose key is at or before k, or -1.
  int IndexAtOrBefore(uint64_t k) const {
    auto it = std::upper_bound(items_.begin(), items_.end(), k,
                               [](uint64_t key, const Record& a) { return key < KeyOf::Key(a); });
    return int(it - items_.begin()) - 1;
  }
  static uint64_t KeyOfRecord(const Record& r) { return KeyOf::Key(r); }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 protected:
  std::vector<Record> items_;
};

// Keys of the series records: a positive time, or a date and time pair.
struct TimeKeyOfRecord {
  template <class R>
  static uint64_t Key(const R& r) {
    return r.m_time > 0 ? uint64_t(uint32_t(r.m_time)) : 0;
  }
};
struct DateTimeKeyOfRecord {
  template <class R>
  static uint64_t Key(const R& r) {
    return r.m_dwDate ? (uint64_t(r.m_dwDate) << 32) | r.m_dwTime : 0;
  }
};
