// The plug-in's saved states from arbitrary bytes: the pool lists' five-item
// and tolerant forms, the leader list's title and the decision tools' view
// record. A state that reads must write back into bytes that read the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "decision_quotes.h"
#include "pool_list_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const int n = int(size);

  FiveItemState five;
  if (ReadFiveItemState(data, n, 0xFF, &five)) {
    uint8_t out[64];
    const int w = WriteFiveItemState(out, sizeof out, 0xFF, five);
    FiveItemState again;
    if (w <= 0 || !ReadFiveItemState(out, w, 0xFF, &again) || again.topRow != five.topRow ||
        again.leftColumn != five.leftColumn || again.stockId != five.stockId ||
        again.sortColumn != five.sortColumn || again.sortOrder != five.sortOrder)
      __builtin_trap();
  }

  TaggedWords words;
  if (ReadTaggedWords(data, n, 0xF0, &words)) {
    uint8_t out[16 * 7];
    int at = 0;
    for (int tag = 0xF0; tag <= 0xFF; ++tag)
      if (words.Has(uint8_t(tag)) && !PutStateWord(out, sizeof out, &at, uint8_t(tag), words.Get(uint8_t(tag))))
        __builtin_trap();
    TaggedWords again;
    if (!ReadTaggedWords(out, at, 0xF0, &again)) __builtin_trap();
    for (int tag = 0xF0; tag <= 0xFF; ++tag)
      if (again.Has(uint8_t(tag)) != words.Has(uint8_t(tag)) || again.Get(uint8_t(tag)) != words.Get(uint8_t(tag)))
        __builtin_trap();
  }

  std::string title;
  if (ReadStateTitle(data, n, 0, &title) && title.size() > 255) __builtin_trap();

  DecisionViewRecord view;
  if (ReadDecisionViewRecord(data, n, &view)) {
    if (!std::isfinite(view.horizontalRatio) || view.horizontalRatio < 0 || view.horizontalRatio > 1 ||
        !std::isfinite(view.verticalRatio) || view.verticalRatio < 0 || view.verticalRatio > 1 ||
        view.nestedAt < 28 || view.nestedAt > n)
      __builtin_trap();
  }
  return 0;
}
