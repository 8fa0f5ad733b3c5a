// The view records of 操盘精灵监控, 行业龙头 and 化龙池 from arbitrary bytes:
// their fixed 4-byte items and the nested children after them, read as
// the tools read them. Every child lies inside the record, and the
// children written back walk to the same tags and bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tool_state.h"

namespace {

struct Child {
  uint8_t tag;
  const uint8_t* value;
  int length;
};

void WalkAndWriteBack(const uint8_t* data, int n, int pos, int depth) {
  std::vector<Child> children;
  const bool walked = WalkChildStates(data, n, pos, [&](uint8_t tag, const uint8_t* value, int length) {
    if (length < 0 || value < data || value + length > data + n) __builtin_trap();
    children.push_back({tag, value, length});
    return true;
  });
  if (!walked) return;
  std::vector<uint8_t> out(size_t(n - pos) + 3);
  int at = 0;
  for (const Child& c : children)
    if (!PutChildState(out.data(), int(out.size()), &at, c.tag, [&](uint8_t* b, int room) {
          if (room < c.length) return -1;
          std::memcpy(b, c.value, size_t(c.length));
          return c.length;
        }))
      __builtin_trap();
  size_t i = 0;
  const bool again = WalkChildStates(out.data(), at, 0, [&](uint8_t tag, const uint8_t* value, int length) {
    if (i >= children.size() || tag != children[i].tag || length != children[i].length ||
        std::memcmp(value, children[i].value, size_t(length)) != 0)
      __builtin_trap();
    ++i;
    return true;
  });
  if (!again || i != children.size()) __builtin_trap();
  // A nested child (a pane window's record) is read the same way.
  if (depth < 2)
    for (const Child& c : children) WalkAndWriteBack(c.value, c.length, 0, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const int n = int(size);
  // The fixed items from 0xFF down, in the orders of 操盘精灵监控, its pool
  // window, 行业龙头 and 化龙池: ratios and words.
  const uint8_t shapes[4][5] = {
      {'w', 'w', 'w', 0, 0}, {'r', 'r', 'r', 'r', 'w'}, {'w', 'w', 'r', 'r', 'w'}, {'r', 'r', 'r', 'w', 0}};
  for (const auto& shape : shapes) {
    int pos = 0;
    uint8_t tag = 0xFF;
    bool ok = true;
    for (uint8_t kind : shape) {
      if (!kind) break;
      if (kind == 'r') {
        float v = -1;
        ok = GetRatioItem(data, n, &pos, tag, &v);
        if (ok && !(v >= 0.0f && v <= 1.0f)) __builtin_trap();
      } else {
        int32_t w = 0;
        ok = GetInt32Item(data, n, &pos, tag, &w);
      }
      if (!ok) break;
      if (pos > n) __builtin_trap();
      --tag;
    }
    if (ok) WalkAndWriteBack(data, n, pos, 0);
  }
  WalkAndWriteBack(data, n, 0, 0);
  return 0;
}
