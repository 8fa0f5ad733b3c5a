// A batch part of 400 day K-lines through the download task into the local
// database (one transaction; the progress once per part), for an
// incremental and for a full download, and an information-mine index of
// 2,000 items read from its file and sorted newest first.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database.h"
#include "download_task.h"
#include "mine_index.h"
#include "profile.h"
#include "recording_request.h"
#include "stock_container.h"

namespace {

struct Folder {
  Folder() {
    path = (std::filesystem::temp_directory_path() / ("bench-download-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

class Owner : public IDownloadOwner {
 public:
  HWND BatchWindow() const override { return 0; }
  INetAsyncRequest* GetNetRequest() override { return &request; }
  void SetTaskState(int, int) override {}
  void SetProgress(int, int high, int position, int) override { shown += high + position; }
  void SetStatusText(const char* text) override { shown += int(std::strlen(text)); }
  void ShowAsking(const char* label) override { shown += int(std::strlen(label)); }
  RecordingRequest request;
  int shown = 0;
};

// Parts of 400 bars, each of a stock of its own, into a database that
// grows with them as in a download; the full download clears each stock's
// records before its first part (there are none here).
void DayKLinePart(benchmark::State& state, BOOL incremental) {
  Folder folder;
  AfxGetProfile().SetWorkDirectory((folder.path + "/").c_str());
  char error[256];
  if (!AfxInitializeDB(error, sizeof error)) {
    state.SkipWithError(error);
    return;
  }
  constexpr int kStocks = 1024, kBars = 400;
  std::vector<CPacketBuffer> buffers(kStocks);
  std::vector<RcvDataPacket*> parts;
  for (int s = 0; s < kStocks; ++s) {
    const std::string code = "SHHQ" + std::to_string(600000 + s);
    RcvDataPacket* p = buffers[size_t(s)].MakePacket(DATAKIND_KDATA, kBars);
    p->m_nPartCount = uint16_t(kStocks);
    p->m_nPartIndex = uint16_t(s + 1);
    auto* bars = static_cast<kdata_t*>(p->m_pRecords);
    for (int i = 0; i < kBars; ++i) {
      SetStockKey(bars[i].m_szCode, code);
      bars[i].m_date = uint32_t((2000 + i / 240) * 10000 + 101 + (i % 240) / 20 * 100 + i % 20);
      bars[i].m_fOpen = bars[i].m_fHigh = bars[i].m_fLow = bars[i].m_fClose = 10.0f + float(i % 7);
      bars[i].m_fVolume = 1e6f;
      bars[i].m_fAmount = 1e7f;
    }
    parts.push_back(p);
    CStockInfo info;
    info.SetMarketStkCode(code.c_str());
    info.ResolveTypeAndMarket();
    info.SetStkID(DWORD(s + 1));
    AfxGetStockContainer().Add(info);
  }
  Owner owner;
  CMarketDownloadTask task(&owner, DATAKIND_KDATA, "日K线数据", incremental);
  task.AddMarket(AfxMarketFromText("SHHQ"), "沪市");
  if (!task.Start()) state.SkipWithError("the batch was not sent");
  size_t i = 0;
  for (auto _ : state) {
    // Never the last part: the group stays.
    task.OnData(parts[i++ % parts.size()], FALSE);
    benchmark::DoNotOptimize(owner.shown);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBars);
  AfxGetStockContainer().RemoveAll();
  AfxReleaseDB();
}

void BM_DayKLinePartIncremental(benchmark::State& state) { DayKLinePart(state, TRUE); }
void BM_DayKLinePartFull(benchmark::State& state) { DayKLinePart(state, FALSE); }
BENCHMARK(BM_DayKLinePartIncremental)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayKLinePartFull)->Unit(benchmark::kMicrosecond);

// 2,000 items over 400 days, in the order a writer appends them.
void BM_MineIndexReadAndSort(benchmark::State& state) {
  Folder folder;
  constexpr int kItems = 2000;
  std::vector<uint8_t> bytes(kMineIndexHeaderSize + kItems * kMineRecordSize, 0);
  bytes[14] = uint8_t(kItems & 0xFF);
  bytes[15] = uint8_t(kItems >> 8);
  for (int i = 0; i < kItems; ++i) {
    MineRecord r;
    r.m_dwId = uint32_t(i + 1);
    r.m_dwDate = uint32_t(20230101 + (i / 5) % 28 + (i / 140) * 100);
    r.m_dwSortKey = uint32_t((i * 7919) % 1000);
    r.m_dwTime = 93000 + uint32_t(i % 5) * 100;
    std::snprintf(r.m_szTitle, sizeof r.m_szTitle, "item %d of the index, a title of some length to copy", i);
    std::snprintf(r.m_szFileName, sizeof r.m_szFileName, "SHHQ600000.txt");
    r.m_dwBodyLength = 100;
    EncodeMineRecord(r, bytes.data() + kMineIndexHeaderSize + size_t(i) * kMineRecordSize);
  }
  const std::string path = folder.path + "/SHHQ600000.hid";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  CMineIndex index;
  for (auto _ : state) {
    if (!index.ReadIndexFile(path.c_str())) state.SkipWithError("the index did not read");
    benchmark::DoNotOptimize(index.GetRecord(0));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}
BENCHMARK(BM_MineIndexReadAndSort)->Unit(benchmark::kMicrosecond);

}  // namespace
