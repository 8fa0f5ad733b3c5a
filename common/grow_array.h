// A growable array of plain values with the sizing rules of the classic
// framework arrays: an optional grow step, and without one a step of an
// eighth of the count clamped to 4..1024. Used for the 4-byte arrays that
// states and parameters keep (and by stkbase's typed arrays).
#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quill {

template <class T>
class CGrowArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  CGrowArray() = default;
  CGrowArray(std::initializer_list<T> init) : items_(init) {}

  int GetSize() const { return int(items_.size()); }
  int GetCount() const { return GetSize(); }
  bool IsEmpty() const { return items_.empty(); }
  int GetUpperBound() const { return GetSize() - 1; }
  int GetCapacity() const { return int(items_.capacity()); }
  int GetGrowBy() const { return growBy_; }

  T* GetData() { return items_.empty() ? nullptr : items_.data(); }
  const T* GetData() const { return items_.empty() ? nullptr : items_.data(); }
  T& operator[](int i) { return items_[size_t(i)]; }
  const T& operator[](int i) const { return items_[size_t(i)]; }
  T GetAt(int i) const { return items_[size_t(i)]; }
  void SetAt(int i, T v) { items_[size_t(i)] = v; }

  // n == 0 empties the array and frees its storage; new places are zeroed.
  // growBy < 0 keeps the current step.
  void SetSize(int n, int growBy = -1) {
    if (growBy >= 0) growBy_ = growBy;
    if (n <= 0) {
      std::vector<T>().swap(items_);
      return;
    }
    if (size_t(n) > items_.capacity()) {
      int step = growBy_;
      if (step == 0) step = std::clamp(GetSize() / 8, 4, 1024);
      size_t want = std::max(size_t(n), items_.capacity() + size_t(step));
      items_.reserve(want);
    }
    items_.resize(size_t(n), T{});
  }
  void RemoveAll() { SetSize(0); }
  int Add(T v) {
    SetSize(GetSize() + 1);
    items_.back() = v;
    return GetSize() - 1;
  }
  void InsertAt(int i, T v) { items_.insert(items_.begin() + i, v); }
  void RemoveAt(int i, int count = 1) {
    items_.erase(items_.begin() + i, items_.begin() + i + count);
  }
  void Copy(const CGrowArray& other) { items_ = other.items_; }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  bool operator==(const CGrowArray& o) const { return items_ == o.items_; }

 private:
  std::vector<T> items_;
  int growBy_ = 0;
};

}  // namespace quill
