// The session library's transport on its hot paths: a 16 MiB reply that
// arrives in 4096-byte fragments, reassembled and unpacked, and a 16 MiB
// request packed and cut into fragments on its way out. Both must stay
// linear in the bytes, with no list walked per fragment.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "sink_transport.h"
#include "vantor_packet_socket.h"
#include "vantor_packing.h"

namespace {

using namespace quill;

constexpr size_t kSize = 16u << 20;

struct Link : vantor::testing::SinkLink {
  Link() { SetMaxFragment(2, 4096); }
  size_t delivered = 0;
  bool OnDeliver(vantor::Bytes& body, uint32_t, uint32_t) override {
    delivered += body.size();
    return true;
  }
};

// An update package's kind of content, as a program's file is: runs of
// words from a small vocabulary (code, tables, texts) between stretches
// that do not pack (compressed resources). LZO packs it to about half.
vantor::Bytes Package() {
  vantor::Bytes b;
  b.reserve(kSize);
  uint32_t x = 7;
  auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  std::vector<vantor::Bytes> words(512);
  for (vantor::Bytes& w : words) {
    w.resize(3 + next() % 10);
    for (uint8_t& c : w) c = uint8_t(next() >> 24);
  }
  while (b.size() < kSize) {
    if (next() % 8 == 0) {
      for (int i = 0; i < 48; ++i) b.push_back(uint8_t(next() >> 24));
    } else {
      const vantor::Bytes& w = words[(next() >> 8) % words.size()];
      b.insert(b.end(), w.begin(), w.end());
    }
  }
  b.resize(kSize);
  return b;
}

void BM_ReplyReassembledAndUnpacked(benchmark::State& state) {
  vantor::Bytes body = Package();
  vantor::Bytes packet;
  const uint32_t id = 0x10001;
  vantor::BuildPacket(body.data(), body.size(), 51000, id, nullptr, packet);
  // The server's fragments of 4096 bytes.
  vantor::Bytes wire;
  size_t p = 4096 - vantor::kFragmentHeadSize, count = (packet.size() - 1) / p + 1;
  for (size_t i = 0; i < count; ++i) {
    size_t at = i * p, n = std::min(p, packet.size() - at);
    uint8_t head[vantor::kFragmentHeadSize];
    vantor::WriteFragmentHead(head, {id, uint16_t(count), uint16_t(i), uint16_t(n + vantor::kFragmentHeadSize)});
    wire.insert(wire.end(), head, head + sizeof head);
    wire.insert(wire.end(), packet.begin() + long(at), packet.begin() + long(at + n));
  }
  const uint8_t one = 1;
  for (auto _ : state) {
    Link link;
    link.SendRequest(&one, 1, 51000, id, 2, false, false, false);
    // Reads of 64 KiB, as the socket makes them.
    for (size_t at = 0; at < wire.size(); at += 65536)
      link.FeedBytes(wire.data() + at, std::min<size_t>(65536, wire.size() - at));
    if (link.delivered != kSize) state.SkipWithError("reply not delivered");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
  state.counters["fragments"] = double(count);
  state.counters["packed_ratio"] = double(packet.size()) / double(kSize);
}
BENCHMARK(BM_ReplyReassembledAndUnpacked)->Unit(benchmark::kMillisecond);

void BM_RequestPackedAndCut(benchmark::State& state) {
  vantor::Bytes body = Package();
  for (auto _ : state) {
    vantor::testing::g_sinkWritten = 0;
    Link link;
    link.SendRequest(body.data(), int(body.size()), 51000, 0x10001, 2, false, false, false);
    if (vantor::testing::g_sinkWritten == 0) state.SkipWithError("nothing sent");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_RequestPackedAndCut)->Unit(benchmark::kMillisecond);

// What the packing alone costs of the two.
void BM_PackOnly(benchmark::State& state) {
  vantor::Bytes body = Package();
  vantor::Bytes out(2 * body.size());
  for (auto _ : state) {
    size_t n = 0;
    vantor::PackLzo(body.data(), body.size(), out.data(), out.size(), &n);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_PackOnly)->Unit(benchmark::kMillisecond);
void BM_UnpackOnly(benchmark::State& state) {
  vantor::Bytes body = Package();
  vantor::Bytes out(2 * body.size());
  size_t n = 0;
  vantor::PackLzo(body.data(), body.size(), out.data(), out.size(), &n);
  vantor::Bytes back(body.size());
  for (auto _ : state) {
    size_t got = 0;
    vantor::UnpackLzo(out.data(), n, back.data(), back.size(), &got);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_UnpackOnly)->Unit(benchmark::kMillisecond);
}  // namespace
