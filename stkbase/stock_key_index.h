// A hash index from a security's text key (market code or bare code, ASCII
// case ignored) to its position in a list. Open addressing over one flat
// array of (hash, position) slots: a lookup touches that array and the
// item it finds, which the caller reads next anyway, so a push of reports
// for the whole market stays in cache. Keys are never removed one by one
// (the list only grows, replaces in place or is cleared), and a reorder of
// the list renumbers the slots without hashing again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

class CStockKeyIndex {
 public:
  // Hash of a key with ASCII letters upper-cased. Keys are short (a
  // market code is ten characters), so they are taken eight bytes at a
  // time; longer keys than any item holds hash by their first 24 bytes.
  static uint32_t HashOf(std::string_view key) {
    uint64_t w[3] = {0, 0, 0};
    std::memcpy(w, key.data(), std::min(key.size(), sizeof w));
    uint64_t h = key.size() * 0x9E3779B97F4A7C15ull;
    for (uint64_t x : w) h = (h ^ UpperWord(x)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    const uint32_t v = uint32_t(h);
    return v ? v : 1u;  // 0 marks an empty slot
  }
  static bool SameKey(std::string_view key, const char* itemKey) {
    size_t i = 0;
    for (; i < key.size(); ++i) {
      char a = key[i], b = itemKey[i];
      if (!b) return false;
      if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
      if (b >= 'a' && b <= 'z') b = char(b - 'a' + 'A');
      if (a != b) return false;
    }
    return itemKey[i] == 0;
  }

  void Clear() {
    slots_.assign(slots_.empty() ? 0 : kMinSlots, Slot{});
    used_ = 0;
  }
  void Reserve(size_t n) {
    if (n * 2 > slots_.size()) Rehash(n * 2);
  }
  size_t Size() const { return used_; }

  // The position stored for key, or -1; keyOf(position) gives the key of
  // an item.
  template <class KeyOf>
  int Find(std::string_view key, KeyOf&& keyOf) const {
    if (slots_.empty() || key.empty()) return -1;
    const uint32_t h = HashOf(key);
    const size_t mask = slots_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
      const Slot& slot = slots_[s];
      if (slot.hash == 0) return -1;
      if (slot.hash == h && SameKey(key, keyOf(slot.pos))) return slot.pos;
    }
  }

  // Stores pos under key: a key already present keeps its position unless
  // replace is set.
  template <class KeyOf>
  void Put(std::string_view key, int pos, bool replace, KeyOf&& keyOf) {
    if (key.empty()) return;
    if ((used_ + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(kMinSlots, slots_.size() * 2));
    const uint32_t h = HashOf(key);
    const size_t mask = slots_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.hash == 0) {
        slot = Slot{h, pos};
        ++used_;
        return;
      }
      if (slot.hash == h && SameKey(key, keyOf(slot.pos))) {
        if (replace) slot.pos = pos;
        return;
      }
    }
  }

  // After the list was reordered: the item at old position p is now at
  // newPos[p].
  void Renumber(const std::vector<int>& newPos) {
    for (Slot& slot : slots_)
      if (slot.hash) slot.pos = newPos[size_t(slot.pos)];
  }
  // Points the slot of key at pos when it holds a later position (keeps
  // the first item of a key in list order after a reorder).
  template <class KeyOf>
  void LowerTo(std::string_view key, int pos, KeyOf&& keyOf) {
    if (slots_.empty() || key.empty()) return;
    const uint32_t h = HashOf(key);
    const size_t mask = slots_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.hash == 0) return;
      if (slot.hash == h && SameKey(key, keyOf(slot.pos))) {
        if (slot.pos > pos) slot.pos = pos;
        return;
      }
    }
  }

 private:
  // The eight bytes with 'a'..'z' made upper case.
  static uint64_t UpperWord(uint64_t x) {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const uint64_t seven = x & ~highs;
    const uint64_t atLeastA = seven + (0x80 - 'a') * ones;
    const uint64_t aboveZ = seven + (0x80 - 'z' - 1) * ones;
    const uint64_t lower = (atLeastA ^ aboveZ) & ~x & highs;
    return x ^ (lower >> 2);
  }

  struct Slot {
    uint32_t hash = 0;
    int32_t pos = 0;
  };
  static constexpr size_t kMinSlots = 64;

  void Rehash(size_t want) {
    size_t n = kMinSlots;
    while (n < want) n *= 2;
    std::vector<Slot> old(n);
    old.swap(slots_);
    const size_t mask = n - 1;
    for (const Slot& slot : old) {
      if (!slot.hash) continue;
      size_t s = slot.hash & mask;
      while (slots_[s].hash) s = (s + 1) & mask;
      slots_[s] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};
