// The first read of the stocks' day series from the local database, as the
// decision tools make it after a full after-hours download: for each entry
// its ex-rights and day bars prepared with today's bar (PrepareData2), a
// copy of the bars taken under the stock's lock, then its stored fund-
// behaviour and fund-flow days (LoadData of kinds 49 and 33) copied out.
// The database holds 5,300 stocks with 250 days of each kind and two
// ex-rights records each, written once in the benchmark's own folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database.h"
#include "day_history.h"
#include "stock_object.h"

namespace {

struct Store {
  explicit Store(int stocks) {
    path = (std::filesystem::temp_directory_path() / ("bench-day-series-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(path);
    char error[256] = {};
    ok = AfxInitializeDBAt((path + "/day.db").c_str(), error, sizeof error) &&
         dayhistory::StoreHistory(AfxGetDB(), stocks, 250);
  }
  ~Store() {
    AfxReleaseDB();
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
  bool ok = false;
};

// What a tool's worker reads of one entry on its first use.
size_t ReadEntry(IStockObject* stock) {
  size_t bytes = 0;
  IKDataObject* k = nullptr;
  {
    CStockLockGuard hold(stock);
    stock->PrepareData2();
    k = hold.Lock()->CopyKData(CKData::ktypeDay);
  }
  bytes += size_t(k->GetSize()) * sizeof(kdata_t);
  k->Release();
  for (auto [kind, size] : {std::pair{DATAKIND_FUNDACTION_DAY, 52}, std::pair{DATAKIND_FUNDFLOW_DAY, 292}}) {
    CStockLockGuard hold(stock);
    int n = 0;
    const void* data = stock->LoadData(kind, size, &n);
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size_t(n) * size);
    bytes += copy.size();
  }
  return bytes;
}

void BM_FirstDaySeriesRead(benchmark::State& state) {
  const int stocks = int(state.range(0));
  Store store(stocks);
  if (!store.ok) {
    state.SkipWithError("the database could not be written");
    return;
  }
  const size_t expected = size_t(stocks) * 250 * (sizeof(kdata_t) + 52 + 292);
  for (auto _ : state) {
    state.PauseTiming();
    // Fresh objects: every entry is read from the database again.
    std::vector<CStockObject*> objects;
    for (int i = 0; i < stocks; ++i) objects.push_back(new CStockObject(dayhistory::InfoOf(i)));
    state.ResumeTiming();
    size_t bytes = 0;
    for (CStockObject* o : objects) bytes += ReadEntry(o);
    state.PauseTiming();
    for (CStockObject* o : objects) o->Release();
    if (bytes != expected) state.SkipWithError("an entry did not get all its days");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstDaySeriesRead)->Arg(5300)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
