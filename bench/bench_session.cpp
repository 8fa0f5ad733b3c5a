// The session store's hot paths: rebuilding everything derived from the
// static data of 10,000 securities (when changed items arrive, and at a
// restart from the cache file), merging a market-wide push of 5,000 quote
// reports, and abbreviating 10,000 stock names.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code_list.h"
#include "profile.h"
#include "stock_container.h"
#include "static_data_builder.h"
#include "stk_receiver_store.h"
#include "text_codec.h"

namespace {

std::string SourceTable(const char* name) { return std::string(QUILL_SOURCE_DIR) + "/termmain/session/data/" + name; }

// A work folder with the parser's tables, for the life of the benchmark run.
struct WorkFolder {
  WorkFolder() {
    path = (std::filesystem::temp_directory_path() / ("bench-session-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(path + "/data");
    for (const char* t : {"hzk.txt", "hdyz.txt"})
      std::filesystem::copy_file(SourceTable(t), path + "/data/" + t, std::filesystem::copy_options::overwrite_existing);
    AfxGetProfile().SetWorkDirectory((path + "/").c_str());
  }
  ~WorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// Names of four GB2312 characters, different for each index.
std::string Name(int i) {
  std::string out;
  for (int k = 0; k < 4; ++k) {
    const int c = (i * 7 + k * 1021) % (87 * 94);
    out += char(0xB0 + c / 94 % 39);
    out += char(0xA1 + c % 94);
  }
  return out;
}

std::vector<SecurityRow> Securities(int n) {
  std::vector<SecurityRow> rows;
  for (int i = 0; i < n; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", 600000 + i);
    rows.push_back({uint32_t(i + 1), i % 2 ? "SZHQ" : "SHHQ", code, Name(i)});
  }
  return rows;
}

std::vector<uint8_t> MarketPacket(int n) {
  std::vector<std::vector<uint32_t>> values, members;
  for (int i = 0; i < n; ++i) {
    values.push_back({uint32_t(i + 1), 10000, 100000, 80000, 5000});
    members.push_back({uint32_t(n + 1 + i % 50), uint32_t(i + 1)});
  }
  return Packet({Item("SHHQ", 6, SecurityRecords(Securities(n)), 48),
                 Item("SHHQ", 5, WordRecords(values, 20), 20), Item("BARD", 10, WordRecords(members, 8), 8)});
}

void BM_StaticDataRebuild(benchmark::State& state) {
  WorkFolder work;
  CStkReceiver receiver;
  receiver.LoadStaticData();
  const auto packet = MarketPacket(int(state.range(0)));
  // The stocks are known: the rebuilds below follow changed items.
  receiver.OnStaticData(packet.data());
  uint8_t version = 1;
  for (auto _ : state) {
    auto p = packet;
    p[14 + 5] = ++version;  // a new version each time, so the items change
    receiver.OnStaticData(p.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StaticDataRebuild)->Arg(10000)->Unit(benchmark::kMillisecond);

// A restart: a new receiver comes up from the cache file of 10,000
// securities (with the name cache of the run before), making every stock
// object, the security list, the code list and the boards.
void BM_StaticDataRestart(benchmark::State& state) {
  WorkFolder work;
  {
    CStkReceiver first;
    first.LoadStaticData();
    const auto packet = MarketPacket(int(state.range(0)));
    first.OnStaticData(packet.data());
  }
  for (auto _ : state) {
    state.PauseTiming();
    AfxGetStockContainer().RemoveAll();
    GetCodeList().CopyFrom({});
    auto receiver = std::make_unique<CStkReceiver>();
    state.ResumeTiming();
    receiver->LoadStaticData();
    state.PauseTiming();
    if (receiver->GetStockObjectCount() < state.range(0)) state.SkipWithError("the cache did not load");
    receiver.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StaticDataRestart)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MarketWideReportPush(benchmark::State& state) {
  WorkFolder work;
  CStkReceiver receiver;
  receiver.LoadStaticData();
  const auto packet = MarketPacket(int(state.range(0)));
  receiver.OnStaticData(packet.data());
  const auto rows = Securities(int(state.range(0)));
  std::vector<uint8_t> bytes(kPacketHeaderSize + rows.size() * sizeof(report_t), 0);
  auto* p = reinterpret_cast<RcvDataPacket*>(bytes.data());
  p->m_nKind = DATAKIND_REPORT;
  p->m_nCount = uint32_t(rows.size());
  p->m_pRecords = bytes.data() + kPacketHeaderSize;
  auto* reports = reinterpret_cast<report_t*>(bytes.data() + kPacketHeaderSize);
  for (size_t i = 0; i < rows.size(); ++i) {
    report_t r{};
    SetStockKey(r.m_szCode, std::string(rows[i].market) + rows[i].code);
    r.m_fOpen = r.m_fHigh = r.m_fLow = r.m_fNew = 10;
    r.m_fVolume = 100;
    r.m_fAmount = 1000;
    std::memcpy(&reports[i], &r, sizeof r);
  }
  int32_t t = 1704159000;
  for (auto _ : state) {
    for (size_t i = 0; i < rows.size(); ++i) reports[i].m_time = t;
    ++t;
    receiver.OnHistoryData(p);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MarketWideReportPush)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_NameParser(benchmark::State& state) {
  CStkNameParser parser;
  parser.LoadInitialTable(SourceTable("hzk.txt").c_str());
  parser.LoadPolyphoneTable(SourceTable("hdyz.txt").c_str());
  std::vector<std::string> names;
  for (int i = 0; i < state.range(0); ++i) names.push_back(Name(i));
  for (auto _ : state) {
    size_t letters = 0;
    for (const std::string& n : names) letters += parser.ConvertName(n).size();
    benchmark::DoNotOptimize(letters);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NameParser)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
