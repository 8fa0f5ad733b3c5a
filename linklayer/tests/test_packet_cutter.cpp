/*
 * Tests how a byte stream is cut into packets with two header forms: a short one with a one-byte
 * length, and a long one that opens with a letter and carries 32-bit lengths. Reads are imitated
 * by filling the space from BeginRead, reporting the count to EndRead and calling Cut, which hands
 * complete packets to a callback and keeps the remainder. The tests vary where reads end, which
 * lengths are stated and when the callback stops, and they watch how much storage the cutter
 * holds.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "byte_io.h"
#include "packet_cutter.h"

using quill::link::CPacketCutter;
using Bytes = std::vector<uint8_t>;

namespace {

// The stated length includes the two header bytes, so Small(2, 2) is a header without a body.
// Length 0 still yields two bytes, to give the cutter a header to refuse.
Bytes Small(uint8_t id, uint8_t len) {
  Bytes p(len ? len : 2, 0);
  p[0] = id;
  p[1] = len;
  for (size_t i = 2; i < p.size(); ++i) p[i] = uint8_t(i);
  return p;
}

// total counts the 10-byte header and is written at offsets 2 and 6. Below 10 the packet still has
// 10 bytes but states the smaller number: Large('E', 9) is a full header claiming 9.
Bytes Large(char id, uint32_t total) {
  Bytes p(total < 10 ? 10 : total, 0);
  p[0] = uint8_t(id);
  quill::StoreU32LE(p.data() + 2, total);
  quill::StoreU32LE(p.data() + 6, total);
  for (size_t i = 10; i < p.size(); ++i) p[i] = uint8_t(i * 7);
  return p;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Feeds the stream in reads of the given sizes (the last size repeats) and
// collects what the cutter delivers after each read.
struct CutRun {
  std::vector<Bytes> packets;
  std::vector<size_t> deliveredPerRead;
  bool ok = true;
  int64_t badLength = 0;
};

// reads needs at least one entry, and none may be 0, or the loop would not advance. Feeding stops
// at the first refusal, so ok and badLength describe the last Cut.
CutRun Feed(const Bytes& stream, std::vector<size_t> reads) {
  CPacketCutter cutter;
  CutRun run;
  size_t pos = 0, r = 0;
  while (pos < stream.size() && run.ok) {
    size_t n = std::min(reads[std::min(r++, reads.size() - 1)], stream.size() - pos);
    // Keeps a single copy within kReadChunk, however large a step the test asks for.
    n = std::min(n, CPacketCutter::kReadChunk);
    uint8_t* at = cutter.BeginRead();
    std::copy(stream.begin() + long(pos), stream.begin() + long(pos + n), at);
    cutter.EndRead(n);
    pos += n;
    auto result = cutter.Cut([&](const uint8_t* p, size_t len) {
      // Copied at once, because the cutter may release its storage after delivery.
      run.packets.emplace_back(p, p + len);
      return true;
    });
    run.deliveredPerRead.push_back(result.delivered);
    run.ok = result.ok;
    run.badLength = result.badLength;
  }
  return run;
}

}  // namespace

TEST(PacketCutter, DeliversPacketsWhateverTheReadBoundaries) {
  Bytes a = Large('E', 40000), b = Small(1, 12), c = Large('B', 10), d = Small(2, 2);
  Bytes stream = Concat({a, b, c, d, b});
  // Steps 9 and 10 fall on either side of the long header's size: the first read leaves it one
  // byte short or just complete. With 16384 the 40036 bytes take three reads, and the last one
  // completes all five packets.
  for (size_t step : {size_t(1), size_t(3), size_t(9), size_t(10), size_t(4096), size_t(16384)}) {
    CutRun run = Feed(stream, {step});
    ASSERT_TRUE(run.ok) << step;
    ASSERT_EQ(run.packets.size(), 5u) << step;
    EXPECT_EQ(run.packets[0], a);
    EXPECT_EQ(run.packets[1], b);
    EXPECT_EQ(run.packets[2], c);
    EXPECT_EQ(run.packets[3], d);
    EXPECT_EQ(run.packets[4], b);
  }
}

TEST(PacketCutter, LargePacketInSeveralReadsIsDeliveredOnceAfterTheLastPiece) {
  // Split into 16384 and 13616 bytes.
  CutRun run = Feed(Large('E', 30000), {16384});
  ASSERT_EQ(run.deliveredPerRead.size(), 2u);
  EXPECT_EQ(run.deliveredPerRead[0], 0u);
  EXPECT_EQ(run.deliveredPerRead[1], 1u);
}

TEST(PacketCutter, SeveralPacketsInOneReadAreDeliveredInOrderWithinIt) {
  CutRun run = Feed(Concat({Small(1, 5), Large('C', 20), Small(2, 3)}), {16384});
  ASSERT_EQ(run.deliveredPerRead, std::vector<size_t>{3});
  EXPECT_EQ(run.packets[1][0], 'C');
}

TEST(PacketCutter, IncompleteHeaderOrBodyWaits) {
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"small header", {1}},
      {"small body", Bytes{1, 20, 0, 0}},
      {"large header", Bytes{'E', 0, 50, 0, 0}},
      {"large body", Bytes{'E', 0, 50, 0, 0, 0, 50, 0, 0, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    CutRun run = Feed(c.bytes, {16384});
    // Waiting must not look like refusal: ok stays true although nothing is delivered.
    EXPECT_TRUE(run.ok) << c.name;
    EXPECT_TRUE(run.packets.empty()) << c.name;
  }
}

TEST(PacketCutter, StatedLengthThatCannotBeAPacketIsRefused) {
  Bytes negative = Large('E', 10);
  // Read as a signed 32-bit number this is -16, the value the case expects to be reported.
  quill::StoreU32LE(negative.data() + 2, 0xFFFFFFF0u);
  struct Case {
    const char* name;
    Bytes bytes;
    int64_t stated;
  } cases[] = {
      {"small length 0", {1, 0, 9, 9}, 0},
      {"small length 1", {2, 1, 9, 9}, 1},
      {"large length 0", Large('E', 0), 0},
      {"large length below header", Large('E', 9), 9},
      {"large length negative", negative, -16},
      {"large length above the maximum", Large('E', 10), int64_t(quill::kMaxPacketLength) + 1},
  };
  // Only the stated length is raised; the packet keeps its 10 bytes, so refusal has to come from
  // the header alone. The index 5 ties this line to the order of the rows above.
  quill::StoreU32LE(cases[5].bytes.data() + 2, quill::kMaxPacketLength + 1);
  for (const Case& c : cases) {
    // A good packet first: it is still delivered.
    CutRun run = Feed(Concat({Small(1, 4), c.bytes}), {16384});
    EXPECT_FALSE(run.ok) << c.name;
    EXPECT_EQ(run.badLength, c.stated) << c.name;
    EXPECT_EQ(run.packets.size(), 1u) << c.name;
  }
}

TEST(PacketCutter, PacketOfTheMaximumLengthIsAccepted) {
  // The accepted side of the limit; one more is refused in the test above.
  CutRun run = Feed(Large('E', quill::kMaxPacketLength), {16384});
  ASSERT_TRUE(run.ok);
  ASSERT_EQ(run.packets.size(), 1u);
  EXPECT_EQ(run.packets[0].size(), quill::kMaxPacketLength);
}

TEST(PacketCutter, BufferGrowsGeometricallyAndIsReleasedWhenLarge) {
  Bytes big = Large('E', 8u << 20);
  CPacketCutter cutter;
  std::set<size_t> capacities;
  size_t pos = 0, delivered = 0;
  while (pos < big.size()) {
    size_t n = std::min(CPacketCutter::kReadChunk, big.size() - pos);
    std::copy(big.begin() + long(pos), big.begin() + long(pos + n), cutter.BeginRead());
    cutter.EndRead(n);
    pos += n;
    // Taken before Cut, since the Cut that delivers the packet also gives the storage back.
    // Doubling from 16 KiB to 8 MiB would take 9 steps, while growing by one read at a time would
    // show hundreds of sizes.
    capacities.insert(cutter.Capacity());
    delivered += cutter.Cut([](const uint8_t*, size_t) { return true; }).delivered;
  }
  EXPECT_EQ(delivered, 1u);
  // 512 reads, but only a logarithmic number of reallocations.
  EXPECT_LT(capacities.size(), 20u);
  // Emptied after a large packet: the storage is given back.
  EXPECT_EQ(cutter.Capacity(), 0u);

  CPacketCutter small;
  Bytes p = Small(1, 10);
  std::copy(p.begin(), p.end(), small.BeginRead());
  small.EndRead(p.size());
  small.Cut([](const uint8_t*, size_t) { return true; });
  EXPECT_EQ(small.Pending(), 0u);
  EXPECT_GT(small.Capacity(), 0u);  // small storage is kept for the next read
}

TEST(PacketCutter, StoppingLeavesTheRestForLater) {
  CPacketCutter cutter;
  Bytes stream = Concat({Small(1, 4), Small(1, 5), Small(1, 6)});
  cutter.Feed(stream.data(), stream.size());
  int calls = 0;
  // The callback returns true for the first packet and false for the second. The second still
  // counts as delivered and is removed, so 15 - 4 - 5 = 6 bytes remain, and the next Cut delivers
  // them without a new read.
  auto r = cutter.Cut([&](const uint8_t*, size_t) { return ++calls < 2; });
  EXPECT_EQ(r.delivered, 2u);
  EXPECT_EQ(cutter.Pending(), 6u);
  std::vector<size_t> lengths;
  cutter.Cut([&](const uint8_t*, size_t n) {
    lengths.push_back(n);
    return true;
  });
  EXPECT_EQ(lengths, std::vector<size_t>{6});
}

TEST(PacketCutter, FailedReadLeavesNothingBehind) {
  CPacketCutter cutter;
  cutter.BeginRead();
  // Space handed out by BeginRead must not count as pending when no bytes arrived.
  cutter.EndRead(0);
  EXPECT_EQ(cutter.Pending(), 0u);
}
