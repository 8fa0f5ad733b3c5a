// The large-series blocks: alignment, reuse of freed blocks, the cache's
// bounds, and several threads taking and giving blocks at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "tech_kernels.h"

using namespace quill::tech;

namespace {

constexpr size_t kDoubles = kLargeSeriesBytes / sizeof(double);

class LargeSeries : public ::testing::Test {
 protected:
  void SetUp() override { TrimLargeSeriesCache(); }
  void TearDown() override { TrimLargeSeriesCache(); }
};

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
uintptr_t BlockOf(const void* p) { return Address(p) / kLargeSeriesBytes * kLargeSeriesBytes; }

TEST_F(LargeSeries, LargeSeriesStartOnCacheLinesStaggeredWithinTheirBlocks) {
  std::vector<Series> live;
  for (size_t n : {kDoubles, kDoubles + 1, 3 * kDoubles + 17, size_t(1000000), size_t(1000000),
                   size_t(1000000), size_t(1000000)}) {
    Series& s = live.emplace_back(n);
    EXPECT_EQ(Address(s.data()) % 64, 0u) << n;
    // Near the start of a block, and the whole length usable.
    EXPECT_LT(Address(s.data()) - BlockOf(s.data()), kLargeSeriesBytes / 8) << n;
    s.front() = 1;
    s.back() = 2;
    EXPECT_EQ(s.front() + s.back(), 3);
  }
  // Series computed side by side never meet at the same offset within a
  // 4 KB page, where their bars would share cache sets.
  std::set<uintptr_t> offsets;
  for (const Series& s : live) offsets.insert(Address(s.data()) % 4096);
  EXPECT_EQ(offsets.size(), live.size());
  // A chart's series (4,000 bars) and one just under a block never enter the cache.
  live.clear();
  TrimLargeSeriesCache();
  { Series chart(4000), under(kDoubles - 1); }
  EXPECT_EQ(LargeSeriesCache().blocks, 0u);
}

TEST_F(LargeSeries, FreedBlocksAreReusedForTheSameLength) {
  uintptr_t first;
  {
    Series s(1000000);
    first = BlockOf(s.data());
  }
  EXPECT_EQ(LargeSeriesCache().blocks, 1u);
  // 1,000,000 and 1,030,000 doubles both take four blocks: the same memory.
  Series again(1030000);
  EXPECT_EQ(BlockOf(again.data()), first);
  EXPECT_EQ(LargeSeriesCache().blocks, 0u);
  // A length of another block count maps a block of its own.
  Series other(2 * kDoubles);
  EXPECT_NE(BlockOf(other.data()), first);
  // A series that grows moves to a larger block and frees the small one.
  Series grow(kDoubles);
  for (size_t i = 0; i < grow.size(); ++i) grow[i] = double(i);
  grow.resize(3 * kDoubles);
  EXPECT_EQ(grow[kDoubles - 1], double(kDoubles - 1));
  EXPECT_EQ(LargeSeriesCache().blocks, 1u);
}

TEST_F(LargeSeries, TheCacheKeepsWithinItsBounds) {
  {
    // Twenty series of four blocks each: more than either bound allows.
    std::vector<Series> many;
    for (int i = 0; i < 20; ++i) many.emplace_back(3 * kDoubles + kDoubles / 2);
  }
  LargeSeriesCacheState st = LargeSeriesCache();
  EXPECT_LE(st.blocks, kLargeSeriesCacheBlocks);
  EXPECT_LE(st.bytes, kLargeSeriesCacheBytes);
  EXPECT_EQ(st.bytes, st.blocks * 4 * kLargeSeriesBytes);
  EXPECT_GT(st.blocks, 0u);
  {
    // Two-block series: the count bound holds.
    std::vector<Series> many;
    for (int i = 0; i < 20; ++i) many.emplace_back(kDoubles);
  }
  EXPECT_EQ(LargeSeriesCache().blocks, kLargeSeriesCacheBlocks);
  EXPECT_LE(LargeSeriesCache().bytes, kLargeSeriesCacheBytes);
  // A series larger than the whole cache goes straight back.
  { Series huge(kLargeSeriesCacheBytes / sizeof(double)); }
  EXPECT_LE(LargeSeriesCache().bytes, kLargeSeriesCacheBytes);
  TrimLargeSeriesCache();
  EXPECT_EQ(LargeSeriesCache().blocks, 0u);
  EXPECT_EQ(LargeSeriesCache().bytes, 0u);
}

TEST_F(LargeSeries, ThreadsNeverShareABlock) {
  // Each thread fills its series with its own number and checks it after
  // the others had time to write: a block handed out twice shows up as a
  // foreign value.
  constexpr int kThreads = 4, kRounds = 40;
  std::vector<int> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &faults] {
      for (int r = 0; r < kRounds; ++r) {
        Series s(size_t(1 + (r + t) % 3) * kDoubles);
        const double mine = t * 1000 + r;
        for (size_t i = 0; i < s.size(); i += 512) s[i] = mine;
        std::this_thread::yield();
        for (size_t i = 0; i < s.size(); i += 512) faults[size_t(t)] += s[i] != mine;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[size_t(t)], 0) << "thread " << t;
  LargeSeriesCacheState st = LargeSeriesCache();
  EXPECT_LE(st.blocks, kLargeSeriesCacheBlocks);
  EXPECT_LE(st.bytes, kLargeSeriesCacheBytes);
}

TEST_F(LargeSeries, OutputsPlacedBesideTheirInputKeepOutOfItsLoadsPageOffsets) {
  // Relative to the input, within a 4 KB page: the loads of the bars being
  // computed reach [-64, 576), those of the bars looked back the same span
  // from -8 (lookback + 1). Placed outputs start outside both, each at its
  // own offset, on cache lines.
  auto inZone = [](long rel, long at) {
    const long d = ((rel - at) % 4096 + 4096) % 4096;
    return d < 576 || d >= 4096 - 64;
  };
  for (size_t input : {size_t(0), size_t(64), size_t(1344), size_t(4032)})
    for (int lookback : {0, 1, 20, 26, 60, 300, 1000})
      for (int count : {1, 3, 4, 5}) {
        std::set<size_t> seen;
        for (int k = 0; k < count; ++k) {
          const size_t at = OffsetBeside(input, lookback, k, count);
          EXPECT_EQ(at % 64, 0u);
          EXPECT_LT(at, 4096u);
          const long rel = long(at) - long(input / 64 * 64);
          EXPECT_FALSE(inZone(rel, 0)) << input << " " << lookback << " " << k << "/" << count;
          if (lookback > 0) {
            EXPECT_FALSE(inZone(rel, -8 * (long(lookback) + 1)))
                << input << " " << lookback << " " << k << "/" << count;
          }
          seen.insert(at);
        }
        EXPECT_EQ(seen.size(), size_t(count)) << input << " " << lookback << " " << count;
      }

  // The series themselves: large ones where the offsets say, small ones as
  // Sized gives them.
  Series input(1000000);
  const size_t inputOffset = Address(input.data()) % 4096;
  std::vector<Series> outputs;
  for (int k = 0; k < 3; ++k) {
    outputs.push_back(SizedBeside(1000000, input, 20, k, 3));
    EXPECT_EQ(outputs.back().size(), 1000000u);
    EXPECT_EQ(Address(outputs.back().data()) % 4096, OffsetBeside(inputOffset, 20, k, 3)) << k;
    EXPECT_LT(Address(outputs.back().data()) - BlockOf(outputs.back().data()), kLargeSeriesBytes / 8);
  }
  // The series after them take the offsets of the colours, as before.
  std::set<uintptr_t> colours;
  {
    std::vector<Series> sixteen;
    for (int k = 0; k < 16; ++k) colours.insert(Address(sixteen.emplace_back(1000000).data()) % 4096);
  }
  for (int k = 0; k < 4; ++k) {
    Series plain(1000000);
    EXPECT_EQ(colours.count(Address(plain.data()) % 4096), 1u) << k;
  }
  Series small = SizedBeside(4000, input, 20, 0, 3);
  EXPECT_EQ(small.size(), 4000u);
  EXPECT_EQ(SizedBeside(0, input, 20, 0, 3).size(), 0u);
}

}  // namespace
