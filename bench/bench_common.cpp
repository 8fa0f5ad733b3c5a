// The shared helpers on the paths every packet takes: the gzip member of a
// compressed body, the MD5 of a MktData table, and tag-length records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gzip_member.h"
#include "md5.h"
#include "tlv.h"

namespace {

// Quote-like bytes: repetitive, as packet bodies are.
std::vector<uint8_t> Body(size_t n) {
  std::vector<uint8_t> v(n);
  // The 12-byte pattern repeats, and the amount added to it grows by one every 240 bytes and
  // returns to zero after 1,680. Byte 250, for example, is pattern byte 10, a zero, plus 1.
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t("SH600000\x10\x27\0\0"[i % 12] + (i / 240) % 7);
  return v;
}

void BM_GzipDecompress(benchmark::State& state) {
  const auto body = Body(size_t(state.range(0)));
  // The extra 1,024 bytes leave room for a member that comes out longer than a small body.
  // memberLength carries the capacity into GzipCompress and serves afterwards as the length given
  // to GzipDecompress.
  std::vector<uint8_t> member(body.size() + 1024);
  int memberLength = int(member.size());
  if (GzipCompress(body.data(), int(body.size()), member.data(), &memberLength) != 0) {
    state.SkipWithError("compress failed");
    return;
  }
  std::vector<uint8_t> out(body.size());
  for (auto _ : state) {
    // The length is set again each round because the call takes its address and may overwrite it
    // with the size it produced.
    int length = int(out.size());
    benchmark::DoNotOptimize(GzipDecompress(member.data(), memberLength, out.data(), &length));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_GzipDecompress)->Arg(1024)->Arg(64 * 1024);

void BM_GzipCompress(benchmark::State& state) {
  const auto body = Body(size_t(state.range(0)));
  std::vector<uint8_t> member(body.size() + 1024);
  for (auto _ : state) {
    int length = int(member.size());
    benchmark::DoNotOptimize(GzipCompress(body.data(), int(body.size()), member.data(), &length));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_GzipCompress)->Arg(1024)->Arg(64 * 1024);

void BM_Md5(benchmark::State& state) {
  const auto table = Body(size_t(state.range(0)));
  uint8_t digest[16];
  for (auto _ : state) benchmark::DoNotOptimize(Md5Digest(table.data(), int(table.size()), digest));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(table.size()));
}
BENCHMARK(BM_Md5)->Arg(64)->Arg(64 * 1024);

// A chart state of a few dozen records written and read back.
void BM_TlvStateRoundTrip(benchmark::State& state) {
  std::vector<uint8_t> buffer(4096);
  const uint32_t value = 0x01020304;
  for (auto _ : state) {
    int pos = 0;
    // Both loops move pos through the same 48 tags in the same order. The writer is bounded by the
    // buffer's size and the reader by end, where writing stopped, so pos has to go back to 0
    // between them.
    for (uint8_t tag = 1; tag <= 48; ++tag) TlvPut(buffer.data(), tag, 4, &value, int(buffer.size()), &pos);
    const int end = pos;
    pos = 0;
    uint32_t back = 0;
    for (uint8_t tag = 1; tag <= 48; ++tag) TlvGet(buffer.data(), tag, 4, &back, end, &pos);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_TlvStateRoundTrip);

}  // namespace
