// The blocks behind large series: 2 MB-aligned anonymous mappings advised
// for huge pages, and a small cache of freed blocks so that a computation
// repeated on data of the same length finds its pages already there.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "tech_kernels.h"

#if defined(__linux__)
#include <sys/mman.h>
#define QUILL_SERIES_MAPPINGS 1
#else
#define QUILL_SERIES_MAPPINGS 0
#endif

namespace quill::tech {

namespace {

constexpr size_t kBlock = kLargeSeriesBytes;

// Within a huge page, series that start on the same boundary meet in the
// same cache sets bar for bar (and a load waits on the store 4 KB away):
// a pass over five of them thrashes. Each series starts a few cache lines
// and 8 KB further into its block than the one before, sixteen colours
// spread over the first- and second-level caches' set indices.
constexpr size_t kColourStep = 8192 + 9 * 64;
constexpr size_t kColours = 16;
constexpr size_t kMaxColour = (kColours - 1) * kColourStep;
static_assert((kColours - 1) * 8192 + 4096 <= kMaxColour);
std::atomic<unsigned> nextColour{0};

size_t BlockBytes(size_t bytes) { return (bytes + kMaxColour + kBlock - 1) / kBlock * kBlock; }

// Set by SizedBeside for the allocation it makes: the offset within a page
// that the next large series of this thread starts at.
constexpr size_t kAnyOffset = ~size_t(0);
thread_local size_t placedOffset = kAnyOffset;

void* Coloured(void* block) {
  size_t c = nextColour.fetch_add(1, std::memory_order_relaxed) % kColours;
  // A placed series keeps the colour's 8 KB steps for the second-level
  // cache and takes its own offset within the page.
  if (placedOffset != kAnyOffset) return static_cast<char*>(block) + c * 8192 + placedOffset;
  return static_cast<char*>(block) + c * kColourStep;
}

// How long, in bytes of a series, a pass's stores may wait while its loads
// go on; loads within it of a waiting store's page offset would wait too.
constexpr size_t kStoreWindow = 512 + 64;
constexpr size_t kPage = 4096;

void* BlockOf(void* p) {
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) / kBlock * kBlock);
}

#if QUILL_SERIES_MAPPINGS

void* MapBlock(size_t size) {
  // Map one block more than asked and cut the ends off to land on a 2 MB
  // boundary, where the kernel can back the range with whole huge pages.
  size_t span = size + kBlock;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + kBlock - 1) / kBlock * kBlock;
  if (aligned > start) munmap(raw, aligned - start);
  uintptr_t end = start + span, blockEnd = aligned + size;
  if (end > blockEnd) munmap(reinterpret_cast<void*>(blockEnd), end - blockEnd);
  void* p = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  // Without transparent huge pages the advice fails and the block keeps
  // ordinary pages; it still works as a block.
  madvise(p, size, MADV_HUGEPAGE);
#endif
  return p;
}

void UnmapBlock(void* p, size_t size) noexcept { munmap(p, size); }

#else

void* MapBlock(size_t size) {
  void* p = std::aligned_alloc(kBlock, size);
  if (!p) throw std::bad_alloc();
  return p;
}

void UnmapBlock(void* p, size_t) noexcept { std::free(p); }

#endif

struct Cached {
  void* p;
  size_t size;
};

struct BlockCache {
  std::mutex lock;
  Cached blocks[kLargeSeriesCacheBlocks] = {};
  size_t count = 0;
  size_t bytes = 0;
};

constinit BlockCache cache;
// Set at exit: series with static storage freed after that are unmapped at
// once, without the cache.
constinit std::atomic<bool> closed{false};

// Takes out, oldest first, what must go for `room` more bytes to fit.
size_t EvictLocked(size_t room, Cached* out) {
  size_t k = 0;
  while (cache.count > 0 &&
         (cache.count == kLargeSeriesCacheBlocks || cache.bytes + room > kLargeSeriesCacheBytes)) {
    out[k++] = cache.blocks[0];
    cache.bytes -= cache.blocks[0].size;
    for (size_t i = 1; i < cache.count; ++i) cache.blocks[i - 1] = cache.blocks[i];
    --cache.count;
  }
  return k;
}

// At exit the cached blocks go back to the system; blocks freed later are
// unmapped at once.
struct Closer {
  ~Closer() {
    closed.store(true);
    TrimLargeSeriesCache();
  }
} closer;

}  // namespace

void* AllocateLargeSeries(size_t bytes) {
  size_t size = BlockBytes(bytes);
  {
    std::lock_guard<std::mutex> g(cache.lock);
    // Newest first: its pages are the likeliest still in the caches.
    for (size_t i = cache.count; i-- > 0;) {
      if (cache.blocks[i].size != size) continue;
      void* p = cache.blocks[i].p;
      cache.bytes -= size;
      for (size_t j = i + 1; j < cache.count; ++j) cache.blocks[j - 1] = cache.blocks[j];
      --cache.count;
      return Coloured(p);
    }
  }
  return Coloured(MapBlock(size));
}

void ReleaseLargeSeries(void* p, size_t bytes) noexcept {
  if (!p) return;
  p = BlockOf(p);
  size_t size = BlockBytes(bytes);
  Cached evicted[kLargeSeriesCacheBlocks];
  size_t gone = 0;
  bool kept = false;
  if (!closed.load() && size <= kLargeSeriesCacheBytes) {
    std::lock_guard<std::mutex> g(cache.lock);
    gone = EvictLocked(size, evicted);
    cache.blocks[cache.count++] = {p, size};
    cache.bytes += size;
    kept = true;
  }
  for (size_t i = 0; i < gone; ++i) UnmapBlock(evicted[i].p, evicted[i].size);
  if (!kept) UnmapBlock(p, size);
}

size_t OffsetBeside(size_t inputOffset, int lookback, int k, int count) {
  // On the circle of page offsets relative to the input: the loads of the
  // bars being computed reach [-64, window) (the line before for unaligned
  // loads), those of the bars looked back the same span from -8 (lookback
  // + 1). The outputs spread evenly over the longest stretch left free.
  bool busy[kPage / 64] = {};
  auto mark = [&](long from) {
    for (long b = from - 64; b < from + long(kStoreWindow); b += 64)
      busy[size_t((b % long(kPage) + long(kPage)) % long(kPage)) / 64] = true;
  };
  mark(0);
  if (lookback > 0) mark(-8 * (long(lookback) + 1));
  size_t bestStart = 0, bestLength = 0;
  for (size_t start = 0; start < kPage / 64; ++start) {
    if (busy[start] || !busy[(start + kPage / 64 - 1) % (kPage / 64)]) continue;
    size_t length = 0;
    while (length < kPage / 64 && !busy[(start + length) % (kPage / 64)]) ++length;
    if (length > bestLength) {
      bestStart = start;
      bestLength = length;
    }
  }
  const size_t step = bestLength / size_t(std::max(count, 1) + 1);
  const size_t slot =
      (bestStart + step * size_t(std::clamp(k, 0, std::max(count, 1) - 1) + 1)) % (kPage / 64);
  return (inputOffset / 64 * 64 + slot * 64) % kPage;
}

Series SizedBeside(int n, const Series& input, int lookback, int k, int count) {
  if (n <= 0 || size_t(n) < kLargeSeriesBytes / sizeof(double) || input.empty()) return Sized(n);
  struct Placing {
    explicit Placing(size_t offset) { placedOffset = offset; }
    ~Placing() { placedOffset = kAnyOffset; }
  } placing(OffsetBeside(reinterpret_cast<uintptr_t>(input.data()) % kPage, lookback, k, count));
  return Sized(n);
}

LargeSeriesCacheState LargeSeriesCache() {
  std::lock_guard<std::mutex> g(cache.lock);
  return {cache.count, cache.bytes};
}

void TrimLargeSeriesCache() {
  Cached all[kLargeSeriesCacheBlocks];
  size_t n;
  {
    std::lock_guard<std::mutex> g(cache.lock);
    n = cache.count;
    for (size_t i = 0; i < n; ++i) all[i] = cache.blocks[i];
    cache.count = 0;
    cache.bytes = 0;
  }
  for (size_t i = 0; i < n; ++i) UnmapBlock(all[i].p, all[i].size);
}

}  // namespace quill::tech
