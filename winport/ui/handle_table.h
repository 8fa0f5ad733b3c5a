// Internal: handle values for library objects. A handle is a number that is
// never reused, so a stale handle finds nothing instead of a newer object
// that happens to live at the same address.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace wp::ui {

template <class T>
class HandleTable {
 public:
  explicit HandleTable(uintptr_t base) : next_(base) {}
  uintptr_t Add(T* object) {
    std::lock_guard lock(mu_);
    next_ += 4;
    map_[next_] = object;
    return next_;
  }
  T* Find(uintptr_t handle) const {
    std::lock_guard lock(mu_);
    auto it = map_.find(handle);
    return it == map_.end() ? nullptr : it->second;
  }
  void Remove(uintptr_t handle) {
    std::lock_guard lock(mu_);
    map_.erase(handle);
  }
  template <class F>
  void ForEach(F f) const {
    std::lock_guard lock(mu_);
    for (const auto& [h, o] : map_) f(o);
  }

 private:
  mutable std::mutex mu_;
  std::unordered_map<uintptr_t, T*> map_;
  uintptr_t next_;
};

}  // namespace wp::ui
