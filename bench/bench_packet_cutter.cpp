// Cutting a server stream of small pushes and large replies, as it arrives
// in reads of at most 16 KiB. The cutter must stay linear in the bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "byte_io.h"
#include "packet_cutter.h"

namespace {

// `count` groups of eight small pushes and one large reply of largeSize
// bytes (none when largeSize is 0).
std::vector<uint8_t> MakeStream(size_t largeSize, size_t count) {
  std::vector<uint8_t> s;
  for (size_t i = 0; i < count; ++i) {
    for (int k = 0; k < 8; ++k) {  // small pushes
      uint8_t len = uint8_t(12 + k);
      s.push_back(1);
      s.push_back(len);
      s.insert(s.end(), len - 2, uint8_t(k));
    }
    if (largeSize == 0) continue;
    size_t at = s.size();
    s.resize(at + largeSize, 0x33);
    s[at] = 'E';
    quill::StoreU32LE(&s[at + 2], uint32_t(largeSize));
    quill::StoreU32LE(&s[at + 6], uint32_t(largeSize));
  }
  return s;
}

// range(0): size of the large replies (0: small pushes only, about 124 KiB
// of them); range(1): bytes per read.
void CutStream(benchmark::State& state) {
  size_t largeSize = size_t(state.range(0));
  std::vector<uint8_t> stream = MakeStream(largeSize, largeSize ? 16 : 1024);
  size_t readSize = size_t(state.range(1));
  size_t packets = 0;
  for (auto _ : state) {
    quill::link::CPacketCutter cutter;
    for (size_t pos = 0; pos < stream.size();) {
      size_t n = std::min(readSize, stream.size() - pos);
      std::memcpy(cutter.BeginRead(), stream.data() + pos, n);
      cutter.EndRead(n);
      pos += n;
      packets += cutter.Cut([](const uint8_t* p, size_t len) {
        benchmark::DoNotOptimize(p[len - 1]);
        return true;
      }).delivered;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * stream.size()));
  state.counters["packets"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
}

}  // namespace

// Small pushes alone, and with large replies from 1 KiB to 4 MiB, in full
// reads and in reads of 1000 bytes that end inside packets: bytes per second
// should stay flat as the packets grow.
BENCHMARK(CutStream)->ArgsProduct({{0, 1 << 10, 32 << 10, 1 << 20, 4 << 20}, {16384, 1000}});
