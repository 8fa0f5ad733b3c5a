// The fund page of the chart corners: a pushed intraday fund-flow record
// through the composite window up to the page's invalidation (the push
// never paints by itself), the T+0 page painted at 300 x 400, and the
// behaviour panel beside a K-line chart painted over 2,500 daily and 240
// intraday records, the daily ones read from the local database once, on
// the stock change.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database.h"
#include "dc.h"
#include "fake_kdata.h"
#include "fund_parts.h"
#include "fund_records.h"
#include "host_object.h"
#include "kline_records.h"
#include "l1_zj_cor_page.h"
#include "luopan_zj_wnd.h"
#include "packet_builder.h"
#include "profile.h"
#include "qt_bench_main.h"
#include "static_data_builder.h"
#include "stock.h"
#include "stock_container.h"
#include "stock_holder.h"
#include "terminal_globals.h"
#include "zjlp_wnd.h"

using fundtest::Behaviour;
using fundtest::Canvas;
using fundtest::Flow;
using fundtest::Holder;

namespace {

constexpr uint32_t kStkId = 1;
constexpr uint32_t kToday = 20240301;

void Pump() {
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
}

// Six behaviour values in tenths that vary from record to record.
std::vector<int32_t> Six(int i) {
  std::vector<int32_t> six;
  for (int k = 0; k < 6; ++k) six.push_back(100 + (i * 37 + k * 53) % 900);
  return six;
}

// A work folder with the name parser's tables, a host whose store holds
// SHHQ600000, a local database and a top window, for one run of a
// benchmark (a run ends before the application does).
struct Market {
  Market() {
    path = (std::filesystem::temp_directory_path() / ("bench-fundflow-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(path + "/data");
    for (const char* t : {"hzk.txt", "hdyz.txt"})
      std::filesystem::copy_file(std::string(QUILL_SOURCE_DIR) + "/termmain/session/data/" + t,
                                 path + "/data/" + t, std::filesystem::copy_options::overwrite_existing);
    AfxGetProfile().SetWorkDirectory((path + "/").c_str());
    char error[256] = {};
    AfxInitializeDBAt((path + "/data/bench.db").c_str(), error, sizeof error);
    host = std::make_unique<CHostServices>();
    host->Receiver().LoadStaticData();
    const std::vector<SecurityRow> securities{{kStkId, "SHHQ", "600000", "\xC6\xD6\xB7\xA2"}};
    const std::vector<std::vector<uint32_t>> statics{{kStkId, 10000, 100000, 50000, 20000}};
    const auto packet =
        Packet({Item("SHHQ", 6, SecurityRecords(securities), 48), Item("SHHQ", 5, WordRecords(statics, 20), 20)});
    host->Receiver().OnStaticData(packet.data());
    host->Receiver().SetTradeDate(kToday);
    SetHost(host.get());
    parent.CreateEx(0, "AfxWnd", "bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 800), nullptr, 0);
  }
  ~Market() {
    parent.DestroyWindow();
    SetHost(nullptr);
    host.reset();
    AfxReleaseDB();
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  void Hold(Holder& holder) {
    CStockInfo info;
    AfxGetStockContainer().GetStockInfoByMarketStkCode("SHHQ600000", &info);
    holder.stock.SetStockInfo(&info);
  }
  std::string path;
  std::unique_ptr<CHostServices> host;
  CWnd parent;
};

// A push of kind 32 (request id 0) through the composite of the intraday
// corner: the filter, the page taking the later record and invalidating,
// the behaviour panel passing over a kind it does not show. The messages
// are served between batches so that the invalid region does not grow.
void BM_FundFlowPushToInvalidation(benchmark::State& state) {
  Market m;
  Holder holder;
  m.Hold(holder);
  CZJLPWnd zjlp(&holder, nullptr);
  zjlp.CreateChild(RECT{0, 0, 300, 800}, &m.parent, 0x4801, TRUE);
  zjlp.OnStockChanged(FALSE);
  Pump();
  std::vector<uint8_t> bytes = RecordPacket(DATAKIND_FUNDFLOW_MIN, std::vector<SWav2CjData>{Flow(kStkId, kToday, 93000, 10000)});
  RcvDataPacket* packet = AsPacket(bytes);
  auto* record = static_cast<SWav2CjData*>(packet->m_pRecords);
  int n = 0;
  for (auto _ : state) {
    ++record->m_dwTime;
    zjlp.OnData(DATAKIND_FUNDFLOW_MIN, packet);
    if (++n % 256 == 0) {
      state.PauseTiming();
      Pump();
      state.ResumeTiming();
    }
  }
  if (zjlp.Page()->CurrentRecord().m_dwTime != record->m_dwTime) state.SkipWithError("the page missed the pushes");
  zjlp.DestroyWindow();
  Pump();
}
BENCHMARK(BM_FundFlowPushToInvalidation);

// The T+0 page of the intraday corner at 300 x 400 with the day's record:
// title, date row, the four bars from their bitmaps and the table.
void BM_FundFlowPagePaint(benchmark::State& state) {
  Market m;
  Holder holder;
  m.Hold(holder);
  CL1ZJCorPage page(&holder, nullptr, TRUE);
  page.CreateChild(RECT{0, 0, 300, 400}, &m.parent, 0x4802, TRUE);
  page.OnStockChanged(FALSE);
  std::vector<uint8_t> bytes = RecordPacket(DATAKIND_FUNDFLOW_MIN, std::vector<SWav2CjData>{Flow(kStkId, kToday, 140500, 3000000)});
  page.OnData(DATAKIND_FUNDFLOW_MIN, AsPacket(bytes));
  Pump();
  Canvas canvas(300, 400);
  for (auto _ : state) page.Draw(&canvas.dc);
  page.DestroyWindow();
  Pump();
}
BENCHMARK(BM_FundFlowPagePaint)->Unit(benchmark::kMicrosecond);

// The behaviour panel beside a K-line chart of 2,500 days: the record set
// of the paint (the stored days and today's last minute), the day under
// the cursor found by halving, the wheel with its rays and needle.
void BM_BehaviourPanelPaintDayMode(benchmark::State& state) {
  Market m;
  Holder holder;
  m.Hold(holder);
  FakeKData bars;
  std::vector<SQuillCjData> days;
  uint32_t date = 20140101;
  for (int i = 0; i < 2500; ++i) {
    days.push_back(Behaviour(kStkId, date, 0, Six(i)));
    bars.Add(date, 10, 11, 9, 10, 1000);
    // One calendar day after another; the month ends at 28.
    date = date % 100 >= 28 ? (date / 100 % 100 == 12 ? (date / 10000 + 1) * 10000 + 101 : date / 100 * 100 + 101)
                            : date + 1;
  }
  std::vector<uint8_t> p = RecordPacket(DATAKIND_FUNDACTION_DAY, days, "SHHQ600000");
  AfxGetDB()->StoreRcvDataPacket(AsPacket(p));
  for (int i = 0; i < 240; ++i)
    holder.stock.GetQuillCjData().InsertSort(Behaviour(kStkId, kToday, uint32_t(MinuteIndexToTime(i)), Six(i)));
  IStockObject* object = GetStkReceiver()->GetStockById(kStkId);
  ChartViewState view;
  view.cursor = 1800;
  DrawContext link;
  link.stock = object;
  link.kdata = &bars;
  link.view = &view;
  CLuoPanZJWnd panel(&holder, &link, FALSE);
  panel.CreateChild(RECT{0, 0, 300, 400}, &m.parent, 0x4803, TRUE);
  panel.OnStockChanged(FALSE);
  panel.OnChartCursorChanged();
  Pump();
  panel.BuildRecordSet();
  if (panel.Records().size() != 2501) state.SkipWithError("the record set is not the stored days and today");
  Canvas canvas(300, 400);
  for (auto _ : state) panel.Draw(&canvas.dc);
  panel.DestroyWindow();
  Pump();
  if (object) object->Release();
}
BENCHMARK(BM_BehaviourPanelPaintDayMode)->Unit(benchmark::kMicrosecond);

}  // namespace
