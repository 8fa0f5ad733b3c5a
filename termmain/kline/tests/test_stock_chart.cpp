// The embeddable chart and its host window without a server: the requests
// each mode makes (written down by a request object that answers with ids
// of its own), the packets it takes or drops, the interface's answers, the
// keys, the saved state, and the host window's forwarding and size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host_frame_stub.h"
#include "kline_fixture.h"
#include "intraday_services.h"
#include "plugin_api.h"
#include "recording_request.h"
#include "road_fixture.h"
#include "stock_chart_host_wnd.h"
#include "stock_chart_wnd.h"
#include "stock_object.h"
#include "session_services.h"
#include "terminal_globals.h"

using namespace klinetest;

namespace {

// Every request written down with an id of its own.
class ChartRequests final : public RecordingRequest {
 public:
  // The field what is "data" or "item" and names the method that was called. RequestItem has no
  // count argument, so its calls carry 0 there. The id is the one handed back to the chart, so a
  // test can answer a recorded call by its id.
  struct Call {
    std::string what, code;
    int kind, from, to, count, flag, expected;
    int id;
  };
  std::vector<Call> calls;  // RequestData and RequestItem
  int unsubscribes = 0;
  std::vector<HWND> registered, unregistered;

  // The raised counter is both stored and returned, so the first request gets 5001 and the log
  // agrees with what the chart was told.
  int RequestData(const char* code, int kind, int from, int to, int count, int flag, int expected) override {
    calls.push_back({"data", code, kind, from, to, count, flag, expected, ++next_});
    return next_;
  }
  int RequestItem(const char* code, int kind, int from, int to, int flag, int expected) override {
    calls.push_back({"item", code, kind, from, to, 0, flag, expected, ++next_});
    return next_;
  }
  // The running total is the answer, so it is nonzero from the first call on. No test resets it;
  // they compare it with a value read earlier.
  int UnsubscribeAll() override { return ++unsubscribes; }
  void RegisterReceiver(HWND w, const int*, int) override { registered.push_back(w); }
  int UnregisterReceiver(HWND w, const int*, int) override {
    unregistered.push_back(w);
    return 1;
  }
  int Items() const {
    int n = 0;
    for (const Call& c : calls) n += c.what == "item";
    return n;
  }
  // Walks back from the newest call and skips items, so a follow-up RequestItem does not hide the
  // bar request before it. Null means no bar request is in the log.
  const Call* LastData() const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->what == "data") return &*it;
    return nullptr;
  }

 private:
  // Clearing the call log does not reset this counter, so an id is not reused within a test. The
  // chart keeps these ids and those of the history requests in one pending set, so the two series
  // must not meet.
  int next_ = 5000;  // the history requests count from 1000
};

// Makes n bars with rising dates, 28 to a month, which is not a trading calendar. Bar 30 from
// 20230102 falls on 20230102 + 100 + 2 = 20230204, and the last of 200 bars on 20230805. From a
// January start, bar 337 would get month 13. The base price runs from 8.0 to 10.0 and repeats
// after 11 bars.
std::vector<kdata_t> Days(const char* code, int n, DWORD first = 20230102) {
  std::vector<kdata_t> bars;
  for (int i = 0; i < n; ++i) {
    const float base = 8 + float(i % 11) * 0.2f;
    bars.push_back(Bar(code, first + DWORD(i / 28) * 100 + DWORD(i % 28), base, base + 0.4f, base - 0.3f, base + 0.1f));
  }
  return bars;
}

// Fields not set here are zero. The time is the same in each quote, so a test that needs a second,
// distinct record has to move m_time itself.
report_t Quote(const char* code) {
  report_t r{};
  SetStockKey(r.m_szCode, code);
  r.m_time = 1700000000;
  r.m_fNew = 9.5f;
  return r;
}

// Charts here talk to the recorder instead of a server, over a database with 200 day bars of the
// first stock and 120 of the second. A test makes its chart with Make, or a host window in host,
// and TearDown removes whichever is left.
class StockChart : public KLineTest {
 protected:
  void SetUp() override {
    KLineTest::SetUp();
    AddStock("SHHQ600000", 600000, "浦发银行");
    AddStock("SHHQ600004", 600004, "白云机场");
    StoreBars(Days("SHHQ600000", 200));
    StoreBars(Days("SHHQ600004", 120));
    ClearLists("FLOW_KLINE");
    ClearLists("HOSTED");
    // The recorder has to be in place before a chart is made, because the chart registers its
    // window as a receiver on creation.
    SetNetRequest(&net);
    for (const char* code : {"SHHQ600000", "SHHQ600004"}) {
      CStockInfo info;
      ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode(code, &info));
      // The fixture keeps the reference that comes with the new object and gives it back in
      // TearDown.
      stocks.push_back(new CStockObject(info));
    }
    parent = std::make_unique<Holder>();
    ASSERT_TRUE(parent->Open(800, 500));
  }
  // The order matters. The chart goes before its parent window, and both before the recorder is
  // taken away, since Destroy unregisters through it. The stocks are released last because a chart
  // may still point to them until then.
  void TearDown() override {
    if (chart) chart->Destroy();
    chart = nullptr;
    host.reset();
    parent.reset();
    Pump();
    SetNetRequest(nullptr);
    for (IStockObject* s : stocks) s->Release();
    ClearLists("FLOW_KLINE");
    ClearLists("HOSTED");
    KLineTest::TearDown();
  }
  // The fixture's pointer is overwritten, so a test that calls this twice must Destroy the earlier
  // chart first. After its own Destroy a test sets chart to null, or TearDown would destroy it
  // again.
  CStockChartWnd* Make(const char* name = "FLOW_KLINE") {
    chart = CStockChartWnd::CreateIn(name, parent->m_hWnd);
    return chart;
  }
  // A packet of the kind's records to the chart's window.
  template <class Record>
  void Deliver(unsigned kind, unsigned requestId, const std::vector<Record>& records, HWND to = 0) {
    // The packet may live in a local buffer because SendMessage returns after the window has
    // handled it. For the same reason a test can check the result on the next line.
    CPacketBuffer buffer;
    RcvDataPacket* p = buffer.MakePacket(kind, unsigned(records.size()));
    p->m_nRequestId = requestId;
    p->m_nFlag = 1;
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (!records.empty()) std::memcpy(p->m_pRecords, records.data(), records.size() * sizeof(Record));
    ::SendMessage(to ? to : chart->GetHwnd(), StockChartMessages().receiverData, kind, LPARAM(p));
  }
  std::string Describe() {
    std::string out = "pending";
    for (unsigned id : chart->PendingRequests()) out += " " + std::to_string(id);
    out += "; calls";
    for (const auto& c : net.calls) out += " " + c.what + std::to_string(c.kind) + "=" + std::to_string(c.id);
    out += "; history";
    for (const auto& c : net.requests) out += " " + std::to_string(c.kind) + "=" + std::to_string(c.id);
    return out;
  }
  void Paint() {
    ::InvalidateRect(chart->GetHwnd(), nullptr, TRUE);
    ::UpdateWindow(chart->GetHwnd());
    Pump();
  }
  // This is a difference of two bar indexes, and the last one is itself a bar the cursor can stand
  // on, so it is one less than the number of bars shown. The tests compare it just with itself.
  int VisibleBars() { return chart->Engine().GetLastBar() - chart->Engine().GetFirstBar(); }

  ChartRequests net;
  std::vector<IStockObject*> stocks;
  std::unique_ptr<Holder> parent;
  CStockChartWnd* chart = nullptr;
  std::unique_ptr<CStockChartHostWnd> host;
};

TEST_F(StockChart, IsAChildOfItsParentAnsweringItsThreeInterfacesOnly) {
  Make();
  ASSERT_TRUE(::IsWindow(chart->GetHwnd()));
  EXPECT_EQ(::GetParent(chart->GetHwnd()), parent->m_hWnd);
  EXPECT_EQ(::GetDlgCtrlID(chart->GetHwnd()), 9999);
  const DWORD style = DWORD(::GetWindowLongPtr(chart->GetHwnd(), GWL_STYLE));
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP), DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
  ASSERT_EQ(net.registered.size(), 1u);
  EXPECT_EQ(net.registered[0], chart->GetHwnd()) << "every packet reaches the window";

  IStockChart* face = chart;
  void* out = nullptr;
  // Each interface is a separate base of the chart, so its address can differ from the object's.
  // The static_cast gives the adjusted address that QueryInterface has to return.
  EXPECT_EQ(face->QueryInterface(IID_IStockChart, &out), S_OK);
  EXPECT_EQ(out, static_cast<IStockChart*>(chart));
  EXPECT_EQ(face->QueryInterface(IID_IDataSubscription, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDataSubscription*>(chart));
  EXPECT_EQ(face->QueryInterface(IID_IPersistState, &out), S_OK);
  EXPECT_EQ(out, static_cast<IPersistState*>(chart));
  EXPECT_EQ(static_cast<IPersistState*>(chart)->QueryInterface(IID_IStockChart, &out), S_OK) << "one table for all";
  EXPECT_EQ(face->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(face->QueryInterface(IID_IStockChart, nullptr), E_NOINTERFACE);
  // The chart is not reference counted: both calls answer 0 and its life ends with Destroy. A
  // caller that gets an interface from QueryInterface therefore has nothing to release.
  EXPECT_EQ(face->AddRef(), 0u);
  EXPECT_EQ(face->Release(), 0u);
  EXPECT_EQ(face->GetChartMode(), 0);

  // The handle is copied first, because the chart cannot be asked for it after Destroy.
  const HWND window = chart->GetHwnd();
  chart->Destroy();
  chart = nullptr;
  EXPECT_FALSE(::IsWindow(window));
  ASSERT_EQ(net.unregistered.size(), 1u);
  EXPECT_EQ(net.unregistered[0], window);
}

TEST_F(StockChart, ANewSizeRepaintsTheWholeChart) {
  Make();
  // The steps change the width alone, then the height alone, then shrink both. Shrinking is the
  // telling case, since Windows by itself uncovers no new area then and would leave nothing to
  // repaint.
  const struct {
    int right, bottom;
  } sizes[] = {{300, 200}, {420, 200}, {420, 260}, {360, 180}};
  for (const auto& s : sizes) {
    chart->SetRect(0, 0, s.right, s.bottom);
    RECT stale{};
    // The update region must be read before Pump, which lets the window paint and so empties it
    // for the next size.
    EXPECT_TRUE(CWnd::FromHandle(chart->GetHwnd())->GetUpdateRect(&stale, FALSE)) << s.right << "x" << s.bottom;
    EXPECT_EQ(CRect(stale), CRect(0, 0, s.right, s.bottom)) << "the panes were laid out again";
    Pump();
  }
}

TEST_F(StockChart, TheKLineModeAsksForThePeriodsNewestBarsAndTheExRights) {
  // The first request is of the period's own kind.
  struct Case {
    int period, kind;
  };
  // Periods that share a request kind come in pairs: 6 and 7 ask for kind 2, 1 and 2 for 66, 3 and
  // 5 for 67. The period is set before the stock because SetStock is what sends the request.
  for (const Case& c : {Case{6, 2}, Case{7, 2}, Case{1, 66}, Case{2, 66}, Case{3, 67}, Case{5, 67}}) {
    net.calls.clear();
    net.Clear();
    Make();
    chart->Engine().SetPeriod(c.period);
    chart->SetChartMode(1);
    EXPECT_TRUE(net.calls.empty() && net.requests.empty()) << "no stock, no request";
    const int unsubscribes = net.unsubscribes;
    chart->SetStock(stocks[0]);
    EXPECT_EQ(chart->GetStock(), stocks[0]);
    EXPECT_STREQ(chart->Engine().GetStock()->GetStockMarketCode(), "SHHQ600000");
    EXPECT_EQ(net.unsubscribes, unsubscribes + 1) << "the pushes of every window go, to be sent again whole";
    const ChartRequests::Call* first = net.LastData();
    ASSERT_NE(first, nullptr) << c.period;
    EXPECT_EQ(first->kind, c.kind) << c.period;
    EXPECT_EQ(first->code, "SHHQ600000");
    EXPECT_EQ(first->to, -1);
    EXPECT_EQ(first->count, -60);
    EXPECT_EQ(first->expected, 60);
    ASSERT_EQ(net.requests.size(), 1u);
    EXPECT_EQ(net.requests[0].kind, DATAKIND_EXRIGHTS);
    // One id is from the bar request in net.calls, the other from the ex-rights request in
    // net.requests.
    EXPECT_EQ(chart->PendingRequests().size(), 2u) << Describe();
    chart->Destroy();
    chart = nullptr;
  }
  // The day chart starts from the database's newest bar.
  Make();
  chart->SetChartMode(1);
  chart->SetStock(stocks[0]);
  // For the 200 bars stored in SetUp the newest date is 20230805, so the request starts at that
  // bar and not at the beginning of the history.
  EXPECT_EQ(net.LastData()->from, int(AfxGetDB()->GetLastDate(DATAKIND_KDATA, "SHHQ600000")));
  EXPECT_GT(net.LastData()->from, 0);
  EXPECT_EQ(chart->Engine().GetStock()->GetKData(6).GetSize(), 200) << "the database's bars at once";

  // The same stock again asks nothing; another cancels what is pending.
  const size_t calls = net.calls.size();
  chart->SetStock(stocks[0]);
  EXPECT_EQ(net.calls.size(), calls);
  // A copy is taken before the switch, because afterwards the chart's set holds the ids of the new
  // stock's requests.
  const std::set<unsigned> pending = chart->PendingRequests();
  net.Clear();
  chart->SetStock(stocks[1]);
  for (unsigned id : pending)
    EXPECT_NE(std::find(net.cancelled.begin(), net.cancelled.end(), id), net.cancelled.end()) << id;
  EXPECT_EQ(net.LastData()->code, "SHHQ600004");
  // A stock the security list does not know leaves the chart as it was.
  CStockInfo unknown;
  // The code has the same market prefix as the known stocks but was not added in SetUp, so it is
  // the lookup in the security list that fails.
  unknown.SetMarketStkCode("SHHQ699999");
  unknown.ResolveTypeAndMarket();
  IStockObject* stranger = new CStockObject(unknown);
  chart->SetStock(stranger);
  EXPECT_STREQ(chart->Engine().GetStock()->GetStockMarketCode(), "SHHQ600004");
  chart->SetStock(nullptr);
  EXPECT_EQ(chart->GetStock(), nullptr);
  stranger->Release();
}

TEST_F(StockChart, ExactlySixtyBarsAskForTheWholeHistoryOnce) {
  Make();
  chart->SetChartMode(1);
  // 60 comes last because the checks after the loop take the newest call as its follow-up. Setting
  // the stock already shown asks nothing, so each pass sets one stock and then the other to be
  // sure of a fresh request. For 61 that is stocks[1], still shown from the pass before, then
  // stocks[0].
  for (int count : {59, 61, 60}) {
    chart->SetStock(stocks[count == 61 ? 1 : 0]);
    chart->SetStock(stocks[count == 61 ? 0 : 1]);
    const ChartRequests::Call* first = net.LastData();
    ASSERT_NE(first, nullptr);
    const int items = net.Items();
    Deliver(DATAKIND_KDATA, unsigned(first->id), Days(first->code.c_str(), count, 20240102));
    // 60 is the number the first request expected. A full answer means older bars may exist; 59 or
    // 61 brings no second request.
    EXPECT_EQ(net.Items(), items + (count == 60 ? 1 : 0)) << count;
    EXPECT_EQ(chart->PendingRequests().count(unsigned(first->id)), 0u) << count;
  }
  const ChartRequests::Call& more = net.calls.back();
  EXPECT_EQ(more.what, "item");
  EXPECT_EQ(more.kind, DATAKIND_KDATA);
  EXPECT_EQ(more.from, 0);
  EXPECT_EQ(more.to, -1);
  EXPECT_EQ(more.expected, 1000000);
  EXPECT_EQ(chart->PendingRequests().count(unsigned(more.id)), 1u);
  // The answered id again, or one never asked for, is dropped.
  const int items = net.Items();
  const int bars = chart->Engine().GetStock()->GetKData(6).GetSize();
  // LastData skips the follow-up item and finds the bar request already answered. The 60 bars have
  // new dates in 2025, so if the packet were taken, both the bar count and the item count would
  // change. The id 77 lies below both id series and was not given out.
  Deliver(DATAKIND_KDATA, unsigned(net.LastData()->id), Days("SHHQ600004", 60, 20250102));
  Deliver(DATAKIND_KDATA, 77, Days("SHHQ600004", 60, 20250102));
  EXPECT_EQ(net.Items(), items);
  EXPECT_EQ(chart->Engine().GetStock()->GetKData(6).GetSize(), bars);
}

TEST_F(StockChart, AResetWithoutAPacketReachesTheChartShownAndOtherKindsWithoutOneNothing) {
  Make();
  chart->SetChartMode(1);
  chart->SetStock(stocks[0]);
  CReport& kline = chart->Engine().GetStock()->GetReport();
  CReport& intraday = chart->Intraday().GetStock()->GetReport();
  // The two charts hold separate stock objects for the same code, so each gets its own quote. That
  // shows which of them a reset reaches.
  kline.InsertReportSort(Quote("SHHQ600000"));
  intraday.InsertReportSort(Quote("SHHQ600000"));
  ::SendMessage(chart->GetHwnd(), StockChartMessages().receiverData, DATAKIND_REPORT, 0);
  EXPECT_EQ(kline.GetSize(), 1);
  ::SendMessage(chart->GetHwnd(), StockChartMessages().receiverData, DATAKIND_RESET, 0);
  EXPECT_EQ(kline.GetSize(), 0) << "the K-line chart's day is emptied";
  EXPECT_EQ(intraday.GetSize(), 1) << "the intraday chart is not the one shown";
}

TEST_F(StockChart, TheIntradayModeAsksForTheMinutesAndAPastDayTakesNoPushes) {
  Make();
  chart->SetChartMode(0);
  EXPECT_TRUE(net.requests.empty());
  chart->SetChartMode(1);
  chart->SetStock(stocks[0]);
  net.Clear();
  chart->SetChartMode(0);
  EXPECT_EQ(chart->GetChartMode(), 0);
  // The chart's own request is the last (the intraday window asks too).
  const auto minutes = std::find_if(net.requests.rbegin(), net.requests.rend(),
                                    [](const RecordingRequest::History& h) {
                                      // The cookie, count and flag together pick out the chart's
                                      // own minute request from those of the intraday window.
                                      return h.kind == DATAKIND_MINUTE && h.cookie == -1 && h.count == 0 && h.flag == 1;
                                    });
  ASSERT_NE(minutes, net.requests.rend()) << Describe();
  EXPECT_EQ(minutes->code, "SHHQ600000");
  EXPECT_EQ(minutes->cookie, -1);
  EXPECT_EQ(chart->PendingRequests().count(unsigned(minutes->id)), 1u) << Describe();
  const size_t asked = net.requests.size();
  EXPECT_STREQ(chart->Intraday().GetStock()->GetStockMarketCode(), "SHHQ600000")
      << "the stock set in the K-line mode is the intraday chart's too";
  chart->SetChartMode(0);
  EXPECT_EQ(net.requests.size(), asked) << "the same mode again does nothing";

  // Today's chart takes the pushes; a past day's none.
  CReport& reports = chart->Intraday().GetStock()->GetReport();
  const int before = reports.GetSize();
  report_t quote = Quote("SHHQ600000");
  // A push carries request id 0, which is not among the pending ids, and is still taken.
  Deliver(DATAKIND_REPORT, 0, std::vector<report_t>{quote});
  ASSERT_EQ(reports.GetSize(), before + 1);
  chart->SetMinuteOption(20240105);
  // The later time makes this a distinct record, so an unchanged count means the push was dropped
  // and not merged with the first quote.
  quote.m_time += 60;
  Deliver(DATAKIND_REPORT, 0, std::vector<report_t>{quote});
  EXPECT_EQ(reports.GetSize(), before + 1);

  // Keys are the K-line chart's only.
  chart->SetRect(0, 0, 600, 400);
  Paint();
  chart->HandleKey(VK_UP);
  chart->SetChartMode(1);
  // The bars are counted in the K-line mode both times. The key pressed in between goes to the
  // intraday mode, so the count must not move.
  const int visible = VisibleBars();
  chart->SetChartMode(0);
  chart->HandleKey(VK_UP);
  chart->SetChartMode(1);
  EXPECT_EQ(VisibleBars(), visible);
}

TEST_F(StockChart, KeysZoomAndMoveTheKLineChart) {
  Make();
  chart->SetChartMode(1);
  chart->SetStock(stocks[0]);
  chart->SetRect(10, 20, 610, 420);
  RECT r{};
  chart->GetRect(&r);
  EXPECT_EQ(r.right, 610);
  RECT window{};
  ::GetWindowRect(chart->GetHwnd(), &window);
  EXPECT_EQ(window.right - window.left, 600);
  EXPECT_EQ(window.bottom - window.top, 400);
  // Painting comes first so that the range of shown bars is settled before it is counted.
  Paint();
  const int before = VisibleBars();
  ASSERT_GT(before, 0);
  chart->HandleKey(VK_UP);
  EXPECT_LT(VisibleBars(), before) << "Up zooms in";
  chart->HandleKey(VK_DOWN);
  EXPECT_EQ(VisibleBars(), before);
  chart->HandleKey(VK_RETURN);
  EXPECT_EQ(VisibleBars(), before);
  // The cursor comes on the last bar, goes to the first shown and back.
  chart->HandleKey(VK_LEFT);
  EXPECT_EQ(chart->Engine().GetCursor(), chart->Engine().GetLastBar());
  chart->HandleKey(VK_HOME);
  EXPECT_EQ(chart->Engine().GetCursor(), chart->Engine().GetFirstBar());
  chart->HandleKey(VK_END);
  EXPECT_EQ(chart->Engine().GetCursor(), chart->Engine().GetLastBar());
  chart->HandleKey(VK_LEFT);
  EXPECT_EQ(chart->Engine().GetCursor(), chart->Engine().GetLastBar() - 1);
  // The window's own key presses do the same.
  ::SendMessage(chart->GetHwnd(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_LT(VisibleBars(), before);

  // Indicators go to the chart's own lists.
  EXPECT_EQ(chart->AddTech(9, 0), chart->Engine().AddTech(9, 0));
  EXPECT_TRUE(chart->Engine().IsTechShown(9));
}

TEST_F(StockChart, TheStateIsTheShownChartsAndComesBack) {
  Make();
  chart->SetChartMode(1);
  chart->SetStock(stocks[0]);
  chart->Engine().SetPeriod(7);
  uint8_t state[4096];
  const int n = chart->SaveState(state, sizeof state);
  ASSERT_GT(n, 0);
  uint8_t engine[4096];
  // The chart adds nothing of its own to the K-line state, so length and bytes must equal what the
  // engine saves directly.
  ASSERT_EQ(chart->Engine().SaveState(engine, sizeof engine), n);
  EXPECT_EQ(std::memcmp(state, engine, size_t(n)), 0);
  // Another period is set in between, so that the 7 afterwards can come from LoadState alone.
  chart->Engine().SetPeriod(6);
  EXPECT_TRUE(chart->LoadState(state, n, TRUE));
  EXPECT_EQ(chart->Engine().GetPeriod(), 7);

  chart->SetChartMode(0);
  const int m = chart->SaveState(state, sizeof state);
  ASSERT_GE(m, 7);
  EXPECT_EQ(state[0], 0xFF);
  // The stock number is stored in three bytes, lowest first: 600000 is 0x0927C0, so the bytes are
  // C0, 27, 09.
  EXPECT_EQ(state[3] | state[4] << 8 | state[5] << 16, 600000) << "the intraday chart's stock record";
  EXPECT_TRUE(chart->LoadState(state, m, FALSE));
}

TEST_F(StockChart, SubscribesTheQuotesAndMinutesOfItsStockInEitherMode) {
  // AddStock is the one method that records. The availability questions are answered with yes, so
  // the chart has no cause to leave a kind out.
  struct Recorder final : ISubscriptionCollector {
    std::vector<std::pair<std::string, uint32_t>> added;
    HRESULT QueryInterface(REFIID, void** out) override {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void Begin() override {}
    int Commit() override { return 0; }
    int AddKey(int, uint32_t, int, uint32_t, uint32_t) override { return 0; }
    int AddStock(int, IStockObject* stock, uint32_t kind, uint32_t) override {
      added.push_back({stock->GetStockMarketCode(), kind});
      return 0;
    }
    int AddFlagged(int, uint32_t, uint32_t, int) override { return 0; }
    void AddStocks(int, int, IStockObject**, uint32_t, uint32_t) override {}
    BOOL IsKindAvailable(const char*, int) override { return 1; }
    BOOL HasDynamicData(uint32_t, int) override { return 1; }
    BOOL HasRequestKind(uint32_t, int) override { return 1; }
    int Reserved12(int, int) override { return 0; }
  } collector;
  Make();
  EXPECT_FALSE(chart->SubscribeData(&collector, 0));
  chart->SetStock(stocks[1]);
  for (int mode : {0, 1}) {
    chart->SetChartMode(mode);
    collector.added.clear();
    EXPECT_TRUE(chart->SubscribeData(&collector, 0));
    // The vectors are compared in order, so the quotes must be subscribed before the minutes.
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"SHHQ600004", DATAKIND_REPORT},
                                                                     {"SHHQ600004", DATAKIND_MINUTE}};
    EXPECT_EQ(collector.added, expected) << mode;
  }
  EXPECT_FALSE(chart->SubscribeData(nullptr, 0));
}

TEST_F(StockChart, TheHostWindowKeepsItsChartFillingItAndForwardsUpDown) {
  // One indicator is put in the list beforehand, so that its emptying by the flag 0 can be seen.
  AfxGetProfile().GetGraphTechsShow("HOSTED", 0).Add(9);
  host = std::make_unique<CStockChartHostWnd>(parent.get(), "HOSTED", 0);
  ASSERT_TRUE(host->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, parent.get(), 0));
  CStockChartWnd* hosted = host->Chart();
  ASSERT_NE(hosted, nullptr);
  EXPECT_EQ(::GetParent(hosted->GetHwnd()), host->m_hWnd);
  EXPECT_EQ(::GetDlgCtrlID(hosted->GetHwnd()), 9999);
  host->MoveWindow(0, 0, 640, 360, TRUE);
  RECT r{};
  ::GetClientRect(hosted->GetHwnd(), &r);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 360);

  // The intraday mode leaves the indicator list alone; the K-line mode
  // applies the flag, and 0 empties the list.
  host->SetChartMode(0);
  EXPECT_EQ(AfxGetProfile().GetGraphTechsShow("HOSTED", 0).GetSize(), 1);
  host->SetStock(stocks[0]);
  host->SetChartMode(1);
  EXPECT_EQ(AfxGetProfile().GetGraphTechsShow("HOSTED", 0).GetSize(), 0);
  EXPECT_STREQ(hosted->Engine().GetStock()->GetStockMarketCode(), "SHHQ600000");

  ::UpdateWindow(hosted->GetHwnd());
  Pump();
  const int before = hosted->Engine().GetLastBar() - hosted->Engine().GetFirstBar();
  ASSERT_GT(before, 0);
  // The message carries the key in wParam and goes to the host, so a smaller range proves that it
  // was passed on to the chart.
  host->SendMessage(StockChartMessages().upDown, VK_UP, 0);
  EXPECT_LT(hosted->Engine().GetLastBar() - hosted->Engine().GetFirstBar(), before);

  host->SetMinuteOption(20240105);
  const HWND window = hosted->GetHwnd();
  host.reset();
  EXPECT_FALSE(::IsWindow(window)) << "the host destroys its chart";
}

TEST_F(StockChart, ThePopUpsChartIsAHostWindowMadeOnceAsked) {
  std::unique_ptr<IPopupChartWindow> popup(MakePopupChart(parent.get(), "POPUP_RLINE", 1));
  ASSERT_TRUE(popup->CreateChart(parent.get(), 999));
  auto* window = dynamic_cast<CStockChartHostWnd*>(popup->Window());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetDlgCtrlID(), 999);
  ASSERT_NE(window->Chart(), nullptr);
  // Mode and day are set while there is no stock yet. The stock set afterwards must still reach
  // the intraday chart.
  popup->SetChartMode(0);
  popup->SetMinuteOption(20240105);
  popup->SetStock(stocks[1]);
  EXPECT_EQ(window->Chart()->GetStock(), stocks[1]);
  EXPECT_STREQ(window->Chart()->Intraday().GetStock()->GetStockMarketCode(), "SHHQ600004");
}

// ---- the plug-in's road, on the loopback peers ----

// The frame's one service the chart needs: making it.
class ChartFrame final : public HostFrameStub {
 public:
  IStockChart* CreateKLineWindow(const char* name, HWND parent) override {
    return CreateStockChartWindow(name, parent);
  }
};

// Here the requests go to the loopback peers and not to a recorder, so answers arrive later and a
// test must wait for them with RunUntil.
class StockChartRoad : public KLinePeersTest<Holder> {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    StartPeers({}, {});
    // The host makes the chart through this frame, so it is set before a test asks for one.
    // TearDown takes it away once the chart is destroyed.
    host.SetFrame(&frame);
    window = std::make_unique<Holder>();
    ASSERT_TRUE(window->Open(800, 500));
  }
  void TearDown() override {
    if (chart) chart->Destroy();
    host.SetFrame(nullptr);
    KLinePeersTest<Holder>::TearDown();
  }
  ChartFrame frame;
  IStockChart* chart = nullptr;
};

TEST_F(StockChartRoad, ThePluginsChartLoadsTheNewestBarsThenTheHistoryAndZooms) {
  IHostServices* services = &host;
  chart = services->CreateKLineWindow("FLOW_KLINE", window->m_hWnd);
  ASSERT_NE(chart, nullptr);
  auto* wnd = static_cast<CStockChartWnd*>(chart);
  IStockObject* stock = host.Receiver().GetStockByMarketCode("SHHQ600000");
  ASSERT_NE(stock, nullptr);
  chart->SetChartMode(1);
  chart->SetStock(stock);
  EXPECT_EQ(chart->AddTech(9, 0), wnd->Engine().AddTech(9, 0));
  chart->SetRect(0, 0, 800, 500);
  CKData& bars = wnd->Engine().GetStock()->GetKData(CKData::ktypeDay);
  // The 60 newest bars, then the whole history they asked for.
  ASSERT_TRUE(RunUntil([&] { return bars.GetSize() > 60 && wnd->PendingRequests().empty(); }))
      << bars.GetSize() << " bars, " << wnd->PendingRequests().size() << " pending";
  EXPECT_TRUE(wnd->Engine().IsTechShown(9));
  ::UpdateWindow(chart->GetHwnd());
  Pump();
  const int shown = wnd->Engine().GetLastBar() - wnd->Engine().GetFirstBar();
  chart->HandleKey(VK_UP);
  EXPECT_LT(wnd->Engine().GetLastBar() - wnd->Engine().GetFirstBar(), shown);

  // The state goes through the plug-in's IPersistState and back.
  void* face = nullptr;
  ASSERT_EQ(chart->QueryInterface(IID_IPersistState, &face), S_OK);
  auto* state = static_cast<IPersistState*>(face);
  uint8_t buffer[4096];
  const int n = state->SaveState(buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  // The week period is set so that finding the day period again proves the saved state was
  // applied.
  wnd->Engine().SetPeriod(CKData::ktypeWeek);
  EXPECT_TRUE(state->LoadState(buffer, n, TRUE));
  EXPECT_EQ(wnd->Engine().GetPeriod(), CKData::ktypeDay);
  stock->Release();
}

}  // namespace
