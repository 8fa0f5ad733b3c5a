// What each cell of a grid showed when it was last painted whole, kept as a
// digest of everything its picture is made of (text, colours, font, state,
// rectangle). An owner whose data changed compares the digest of what a
// cell would show now with the one it shows, and invalidates only the cells
// that differ: a pushed quote repaints the figures it moved, not its row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

class CShownCells {
 public:
  // A 64-bit FNV-1a digest of the pieces a cell's picture depends on.
  class Digest {
   public:
    Digest& Add(const void* bytes, size_t size) {
      const auto* p = static_cast<const unsigned char*>(bytes);
      for (size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 1099511628211ull;
      return *this;
    }
    Digest& Add(std::string_view text) {
      Add(text.data(), text.size());
      return Add(uint64_t(text.size()));
    }
    Digest& Add(uint64_t number) { return Add(&number, sizeof number); }
    uint64_t Value() const { return value_; }

   private:
    uint64_t value_ = 1469598103934665603ull;
  };

  // The most cells remembered; past it the record starts afresh, which
  // costs one repaint of each cell and nothing else.
  static constexpr size_t kMaxCells = 32768;

  void Record(int row, int column, uint64_t digest);
  void Forget(int row, int column) { cells_.erase(Key(row, column)); }
  void Clear() { cells_.clear(); }
  // True only when the cell was last painted whole with this digest.
  bool Shows(int row, int column, uint64_t digest) const;
  size_t Size() const { return cells_.size(); }

 private:
  static uint64_t Key(int row, int column) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(column); }

  std::unordered_map<uint64_t, uint64_t> cells_;
};
