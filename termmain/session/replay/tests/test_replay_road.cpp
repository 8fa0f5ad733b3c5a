// The market replay on the road of the data, against the loopback sign
// centre and quote server open on Monday 2024-05-20: the intraday view's
// 分时重放 shows the dialog for its stock, the dialog asks for a past day,
// its controls wait for every reply, and the play timer (on a virtual
// clock) and the steps build the chart's stock up to the cursor from the
// records the server sent, while the live quote stays the trade date's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "clock.h"
#include "database.h"
#include "datetime_picker.h"
#include "l1_zj_cor_page.h"
#include "market_time.h"
#include "message_box_log.h"
#include "minute_char_wnd.h"
#include "quote_fixture.h"
#include "realtime_view.h"
#include "replay_clock.h"
#include "replay_dlg.h"
#include "replay_state.h"
#include "rline_corner_page.h"
#include "signed_on_road.h"
#include "stock_container.h"
#include "stock_object.h"
#include "support.h"
#include "tab_wnd.h"
#include "trackbar.h"
#include "ui_qt.h"
#include "zjlp_factory.h"
#include "zjlp_wnd.h"

using namespace quotetest;

namespace {

constexpr uint32_t kMonday = 20240520;  // the server's open date
// The trading day just before kMonday, with a weekend between them, so the day keys have two days
// to step over in both directions.
constexpr uint32_t kFriday = 20240517;

// Takes the date as well, unlike a clock alone, because these tests compare records of the trade
// date with those of the replayed day.
int32_t At(uint32_t date, unsigned clock) { return int32_t(quill::mkt::TimeFromCstDateHms(int(date), int(clock))); }

// The quotes and ticks of every reply by request id, as the service
// handed them to every receiver; the ids of the dialog's requests pick
// its replies from them.
struct ReplyLog : PacketListener {
  // Packets without a request id or without records are passed over, since nothing could tie them
  // to the dialog. The records are copied, so that the tests can read them after the callback has
  // returned. A second packet under the same id replaces the first.
  ReplyLog() {
    target = [this](int kind, RcvDataPacket* p) {
      if (!p || !p->m_nRequestId || !p->m_pRecords) return;
      const auto* bytes = static_cast<const uint8_t*>(p->m_pRecords);
      if (kind == DATAKIND_REPORT)
        reports[p->m_nRequestId].assign(reinterpret_cast<const report_t*>(bytes),
                                        reinterpret_cast<const report_t*>(bytes) + p->m_nCount);
      if (kind == DATAKIND_TICKS)
        ticks[p->m_nRequestId].assign(reinterpret_cast<const bsdetail_t*>(bytes),
                                      reinterpret_cast<const bsdetail_t*>(bytes) + p->m_nCount);
      if (kind == DATAKIND_FUNDFLOW_MIN)
        flows[p->m_nRequestId].assign(reinterpret_cast<const SWav2CjData*>(bytes),
                                      reinterpret_cast<const SWav2CjData*>(bytes) + p->m_nCount);
    };
  }
  // The latest fund-flow record the dialog was sent at or before the clock
  // time; all zero when none.
  SWav2CjData FlowAt(unsigned clock) const {
    // Looks through the noted replies alone and compares clocks, not dates, so the ids must belong
    // to requests for a single day. The zeroed start makes a time of 0 mean that nothing was sent
    // by then.
    SWav2CjData best{};
    for (const auto& [id, records] : flows)
      if (ids.count(id))
        for (const SWav2CjData& r : records)
          if (r.m_dwTime <= clock && r.m_dwTime >= best.m_dwTime) best = r;
    return best;
  }
  // Counts across all noted replies the records stamped at or before t. The bound is inclusive,
  // like the engine's windows, so the count can be compared directly with the size of the chart's
  // series.
  template <class Record>
  size_t UpTo(const std::map<uint32_t, std::vector<Record>>& replies, int32_t t) const {
    size_t n = 0;
    for (const auto& [id, records] : replies)
      if (ids.count(id))
        n += size_t(std::count_if(records.begin(), records.end(), [t](const Record& r) { return r.m_time <= t; }));
    return n;
  }
  size_t ReportsUpTo(int32_t t) const { return UpTo(reports, t); }
  size_t TicksUpTo(int32_t t) const { return UpTo(ticks, t); }
  // Filled by NoteRequests. Replies under other ids stay in the maps but do not count, which keeps
  // the first load of the trade date out of the sums for Friday.
  std::set<uint32_t> ids;
  std::map<uint32_t, std::vector<report_t>> reports;
  std::map<uint32_t, std::vector<bsdetail_t>> ticks;
  std::map<uint32_t, std::vector<SWav2CjData>> flows;
};

// Holds one signed-on session, a top window, the log of replies and the view that owns the dialog.
// A test calls StartRoad, then OpenReplay, picks a day, notes its requests and waits until it is
// loaded. The log then says what the chart's stock should contain at a cursor, so no expected
// market data is written into the tests.
class ReplayRoad : public SignedOnRoad {
 protected:
  // The order matters: the virtual clock ends first, the view goes while its parent window still
  // exists, the log is unregistered while it still has a handle, and the database is released
  // after signing off.
  void TearDown() override {
    clock.reset();
    SetZjlpFactory(nullptr);
    // A view that got its window is ended through DestroyWindow and is not deleted here as well.
    // One whose window was never created has to be deleted directly.
    if (view && ::IsWindow(view->m_hWnd))
      view->DestroyWindow();
    else
      delete view;
    view = nullptr;
    if (real && log) {
      const int all[] = {0};
      real->UnregisterReceiver(log->GetSafeHwnd(), all, 1);
    }
    log.reset();
    top.reset();
    SignOffRoad();
    AfxReleaseDB();
    WorkFolderTest::TearDown();
  }
  // The database is opened before signing on, and the date option is appended to the caller's
  // options so that the server opens on kMonday. The trade date is checked at once, since the
  // later expectations depend on it.
  void StartRoad(std::vector<std::string> options = {}) {
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDBAt((work.path() + "/data/road.db").c_str(), error, sizeof error)) << error;
    options.insert(options.end(), {"--date", std::to_string(kMonday)});
    ASSERT_NO_FATAL_FAILURE(SignOnRoad(options));
    ASSERT_EQ(AfxGetStockContainer().GetTradeDate(), kMonday);
    top = std::make_unique<TopWindow>(1200, 800);
    log = std::make_unique<ReplyLog>();
    // The single entry 0 covers the kinds the log reads: quotes, ticks and fund flows all arrive
    // through this one registration. TearDown gives the same list to unregister.
    const int all[] = {0};
    real->RegisterReceiver(log->GetSafeHwnd(), all, 1);
    // Takes the first Shanghai A share of the container instead of a fixed code, so the tests
    // follow whatever stocks the server lists.
    for (int i = 0; i < AfxGetStockContainer().GetSize() && code.empty(); ++i)
      if (AfxGetStockContainer().ElementAt(i).GetType() == CStockInfo::typeshA)
        code = AfxGetStockContainer().ElementAt(i).GetStockMarketCode();
    ASSERT_FALSE(code.empty());
  }
  // The intraday view of the stock, and its 分时重放.
  void OpenReplay() {
    // The current stock is set before the view is created, and the dialog later shows that stock.
    // A failed assertion in here ends just this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode(code.c_str(), 0));
    view = new CRealTimeView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 1200, 800}, &top->wnd, 100, nullptr));
    view->OnInitialUpdate();
    Pump();
    view->ToggleReplay(FALSE);
    ASSERT_TRUE(::IsWindow(Dialog().m_hWnd));
    ASSERT_TRUE(Dialog().IsWindowVisible());
  }
  CReplayDlg& Dialog() { return view->ReplayDialog(); }
  CStock& Stock() { return *Dialog().Chart().GetStock(); }
  bool Enabled(UINT id) { return Dialog().GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }
  // The ids the dialog asked for since the mark, into the log.
  void NoteRequests(size_t from) {
    // The log keeps replies of any id and filters when it is read, so the ids may be noted before
    // or after the replies arrive. The mark must be taken before the click that sends the
    // requests.
    for (size_t i = from; i < recorder->byId.size(); ++i) log->ids.insert(uint32_t(recorder->byId[i].id));
  }
  // Asks for both conditions: no reply outstanding, and the controls given back to the user. The
  // second would fail if the dialog counted its replies but left Play disabled.
  bool WaitLoaded() {
    return RunUntil([&] { return Dialog().PendingCount() == 0 && Enabled(CReplayDlg::IDC_PLAY); }, 20000);
  }
  // Presses the button through its Qt widget and not by a command message, so a disabled button
  // does nothing here, just as for a user.
  void Click(UINT id) {
    CWnd* button = Dialog().GetDlgItem(int(id));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(wp::ui::WidgetOf(button->m_hWnd), Qt::LeftButton);
    Pump(2);
  }
  // 20240517 splits into 2024, 5 and 17. This sets the picker alone; the tests press IDC_GO
  // afterwards to have the dialog take the date.
  void PickDate(uint32_t date) {
    SYSTEMTIME t{};
    t.wYear = WORD(date / 10000);
    t.wMonth = WORD(date / 100 % 100);
    t.wDay = WORD(date % 100);
    Dialog().SendDlgItemMessage(CReplayDlg::IDC_DATE, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&t));
  }
  // The picker needs a complete valid date even though the tests read back just the time. 94500
  // splits into 9, 45 and 0.
  void PickClock(UINT id, unsigned clock) {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 5;
    t.wDay = 17;
    t.wHour = WORD(clock / 10000);
    t.wMinute = WORD(clock / 100 % 100);
    t.wSecond = WORD(clock % 100);
    Dialog().SendDlgItemMessage(id, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&t));
  }
  unsigned PickerClock(UINT id) {
    SYSTEMTIME t{};
    Dialog().SendDlgItemMessage(id, DTM_GETSYSTEMTIME, 0, LPARAM(&t));
    return unsigned(t.wHour) * 10000 + unsigned(t.wMinute) * 100 + t.wSecond;
  }
  // Setting the position does not tell the dialog anything, so the release notification that a
  // user's drag ends with is sent after it. 09:45:00 is position 901, 900 seconds after the open.
  void ReleaseSliderAt(unsigned clock) {
    Dialog().SendDlgItemMessage(CReplayDlg::IDC_SLIDER, TBM_SETPOS, TRUE, replay::SliderPosition(clock));
    NMHDR released{Dialog().GetDlgItem(CReplayDlg::IDC_SLIDER)->m_hWnd, CReplayDlg::IDC_SLIDER, NM_RELEASEDCAPTURE};
    Dialog().SendMessage(WM_NOTIFY, CReplayDlg::IDC_SLIDER, LPARAM(&released));
  }
  CString Text(UINT id) {
    CString s;
    Dialog().GetDlgItemText(int(id), s);
    return s;
  }
  // The chart's stock holds the server's records up to the cursor, no more.
  void ExpectStockAtCursor(bool level2) {
    // The time is built on kFriday, so this holds just while the dialog replays that day and its
    // requests have been noted.
    const int32_t t = At(kFriday, Dialog().Engine().Cursor());
    EXPECT_EQ(size_t(Stock().GetReport().GetSize()), log->ReportsUpTo(t)) << "reports at " << Dialog().Engine().Cursor();
    if (level2)
      EXPECT_EQ(size_t(Stock().GetBSDetail().GetSize()), log->TicksUpTo(t)) << "ticks at " << Dialog().Engine().Cursor();
    else
      EXPECT_EQ(Stock().GetBSDetail().GetSize(), 0);
    // An empty stock is a valid result before the first trade. Otherwise the last report must not
    // lie after the cursor, and the quote has to carry its price: a rewind that removed records
    // but left the later quote would fail here.
    const int n = Stock().GetReport().GetSize();
    if (n > 0) {
      const report_t last = Stock().GetReport().ElementAt(n - 1);
      EXPECT_LE(last.m_time, t);
      EXPECT_EQ(Stock().GetStockInfo().m_fClose, last.m_fNew) << "the quote of the last report";
    }
  }

  std::unique_ptr<TopWindow> top;
  std::unique_ptr<ReplyLog> log;
  CRealTimeView* view = nullptr;
  std::string code;
  std::optional<wp::ScopedVirtualClock> clock;
};

TEST_F(ReplayRoad, APastDayPlaysIntoTheChartAsTheServerSentItAndLeavesTheLiveQuoteAlone) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  // The trade date's quote and minute in the local database: the replay
  // chart must not show them.
  {
    CPacketBuffer buf;
    const report_t r = stktest::Report(code.c_str(), At(kMonday, 94500), 12.5f, 1000);
    ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(stktest::MakePacket(buf, DATAKIND_REPORT, std::vector<report_t>{r})), 1);
    // The minute is derived from the same quote, so both stored records belong to 09:45:00 of the
    // trade date and either of them would show if the replay read the database.
    minute_t m{};
    ASSERT_TRUE(convert_REPORT_to_MINUTE(&r, &m));
    ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(stktest::MakePacket(buf, DATAKIND_MINUTE, std::vector<minute_t>{m})), 1);
  }
  size_t mark = recorder->byId.size();
  ASSERT_NO_FATAL_FAILURE(OpenReplay());
  EXPECT_EQ(Dialog().ReplayDate(), kMonday) << "the view's trade date";
  EXPECT_EQ(std::string(Dialog().Code().GetString()), code);
  EXPECT_FALSE(Enabled(CReplayDlg::IDC_PLAY)) << "disabled while replies are pending";
  EXPECT_FALSE(Enabled(CReplayDlg::IDC_SLIDER));
  EXPECT_EQ(Stock().GetReport().GetSize(), 0) << "nothing from the local database";
  EXPECT_EQ(Stock().GetMinute().GetSize(), 0);
  ASSERT_TRUE(WaitLoaded());

  // A Saturday through 确定 does nothing; a day before 2011 is refused
  // with the message.
  mark = recorder->byId.size();
  // 20240518 is the Saturday after kFriday. The dialog stays on its date and sends no request.
  PickDate(20240518);
  Click(CReplayDlg::IDC_GO);
  EXPECT_EQ(Dialog().ReplayDate(), kMonday);
  EXPECT_EQ(recorder->byId.size(), mark) << "nothing asked";
  {
    // Has to exist before the click, as it records the message box that the click brings up.
    MessageBoxLog boxes;
    // 2010-12-31 was a Friday, so the refusal comes from the limit of 2011 and not from the
    // weekend rule above.
    PickDate(20101231);
    Click(CReplayDlg::IDC_GO);
    EXPECT_EQ(boxes.Last(), "只能重放2011年1月1日以后到当前行情日的数据");
    EXPECT_EQ(Dialog().ReplayDate(), kMonday);
  }

  // Friday: every kind asked by id for that day, level 2 included.
  PickDate(kFriday);
  Click(CReplayDlg::IDC_GO);
  EXPECT_EQ(Dialog().ReplayDate(), kFriday);
  CString title;
  Dialog().GetWindowText(title);
  EXPECT_NE(std::string(title.GetString()).find("2024年5月17日 星期五 PageUp/PageDown 前后日"), std::string::npos)
      << title.GetString();
  // A multiset, so a request sent twice would not go unnoticed. Kind 15 is meant to appear twice,
  // under the sub keys 1 and 2.
  std::multiset<std::pair<int, int>> asked;
  for (size_t i = mark; i < recorder->byId.size(); ++i) {
    EXPECT_EQ(recorder->byId[i].date, int(kFriday));
    EXPECT_EQ(recorder->byId[i].stkId, Stock().GetStkID());
    asked.insert({recorder->byId[i].kind, recorder->byId[i].subKey});
  }
  EXPECT_EQ(asked, (std::multiset<std::pair<int, int>>{
                       {7, 0}, {8, 0}, {12, 0}, {50, 0}, {48, 0}, {55, 0}, {14, 0}, {15, 1}, {15, 2}, {32, 0}, {71, 0}}));
  NoteRequests(mark);
  ASSERT_TRUE(WaitLoaded());
  // Without enough records the later comparisons would hold for an empty chart against an empty
  // log and prove nothing.
  ASSERT_GT(log->ReportsUpTo(At(kFriday, replay::kClose)), 100u) << "the server's day";
  ASSERT_GT(log->TicksUpTo(At(kFriday, replay::kClose)), 100u);
  EXPECT_EQ(Stock().GetReport().GetSize(), 0) << "built up only by the moves";

  // Play at the normal speed: the interval starts at 09:30:00, then one
  // second a timer tick.
  clock.emplace();
  // The virtual clock is in place before the click, so the play timer it starts runs on that clock
  // and moves just when the test advances it.
  Click(CReplayDlg::IDC_PLAY);
  ASSERT_TRUE(Dialog().IsPlaying());
  EXPECT_FALSE(Enabled(CReplayDlg::IDC_PLAY));
  EXPECT_FALSE(Enabled(CReplayDlg::IDC_DATE));
  EXPECT_EQ(Dialog().Engine().Cursor(), replay::kOpen);
  ExpectStockAtCursor(true);
  // Starting to play at 09:30:00 merges the records up to the open. Releasing the slider at the
  // same time empties the day instead, as the engine's tests show.
  EXPECT_GT(Stock().GetReport().GetSize(), 0) << "the opening auction";
  (*clock)->Advance(20 * 1000);
  // Twenty timer ticks of 1000 ms at one second each. The slider counts the open as position 1, so
  // 20 seconds later it stands at 21.
  EXPECT_EQ(Dialog().Engine().Cursor(), 93020u);
  EXPECT_EQ(std::string(Text(CReplayDlg::IDC_TIME).GetString()), "09:30:20");
  EXPECT_EQ(Dialog().SendDlgItemMessage(CReplayDlg::IDC_SLIDER, TBM_GETPOS, 0, 0), 21);
  ExpectStockAtCursor(true);
  {
    // The live quote stays the trade date's.
    CStockInfo live;
    ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode(code.c_str(), &live));
    IStockObject* object = GetStkReceiver()->GetStockById(live.GetStkID());
    ASSERT_NE(object, nullptr);
    int count = 0;
    const auto* latest = static_cast<const report_t*>(object->GetLatestRecord(DATAKIND_REPORT, 260, &count));
    report_t r{};
    // Copied out before Release, because the pointer belongs to the stock object and may not
    // outlive the reference.
    if (latest && count > 0) std::memcpy(&r, latest, sizeof r);
    object->Release();
    ASSERT_TRUE(latest && count > 0);
    EXPECT_EQ(uint32_t(quill::mkt::CstDate(r.m_time)), kMonday);
  }

  // 4倍 while playing keeps playing: two seconds every 500 ms.
  Click(CReplayDlg::IDC_SPEED_NORMAL + 2);
  EXPECT_TRUE(Dialog().IsPlaying());
  EXPECT_EQ(Dialog().Speed(), 4);
  (*clock)->Advance(500);
  // One tick of 500 ms adds two seconds, from 09:30:20 to 09:30:22. The 2000 ms that follow are
  // four more ticks, eight seconds, up to 09:30:30.
  EXPECT_EQ(Dialog().Engine().Cursor(), 93022u);
  (*clock)->Advance(2000);
  EXPECT_EQ(Dialog().Engine().Cursor(), 93030u);
  ExpectStockAtCursor(true);
  Click(CReplayDlg::IDC_PAUSE);
  EXPECT_FALSE(Dialog().IsPlaying());
  EXPECT_TRUE(Enabled(CReplayDlg::IDC_PLAY));
  (*clock)->Advance(5000);
  EXPECT_EQ(Dialog().Engine().Cursor(), 93030u) << "paused";

  // The slider back to 09:30:05: the later records go.
  Dialog().SendDlgItemMessage(CReplayDlg::IDC_SLIDER, TBM_SETPOS, TRUE, replay::SliderPosition(93005));
  NMHDR released{Dialog().GetDlgItem(CReplayDlg::IDC_SLIDER)->m_hWnd, CReplayDlg::IDC_SLIDER, NM_RELEASEDCAPTURE};
  Dialog().SendMessage(WM_NOTIFY, CReplayDlg::IDC_SLIDER, LPARAM(&released));
  EXPECT_EQ(Dialog().Engine().Cursor(), 93005u);
  EXPECT_EQ(std::string(Text(CReplayDlg::IDC_TIME).GetString()), "09:30:05");
  ExpectStockAtCursor(true);
  // The second steps move the slider with the cursor.
  Click(CReplayDlg::IDC_NEXT_SECOND);
  EXPECT_EQ(Dialog().Engine().Cursor(), 93006u);
  EXPECT_EQ(std::string(Text(CReplayDlg::IDC_TIME).GetString()), "09:30:06");
  ExpectStockAtCursor(true);
  Click(CReplayDlg::IDC_PREV_SECOND);
  Click(CReplayDlg::IDC_PREV_SECOND);
  // Two steps back from 09:30:06. The stock is compared again because steps back remove records
  // while steps forward merge them.
  EXPECT_EQ(Dialog().Engine().Cursor(), 93004u);
  ExpectStockAtCursor(true);
  // A trade step adds one tick and leaves the slider.
  const int ticks = Stock().GetBSDetail().GetSize();
  Click(CReplayDlg::IDC_NEXT_TRADE);
  // The cursor may move with the trade, but the time shown stays at 09:30:04, since the trade
  // steps do not touch the slider or its label.
  EXPECT_EQ(Stock().GetBSDetail().GetSize(), ticks + 1);
  EXPECT_EQ(std::string(Text(CReplayDlg::IDC_TIME).GetString()), "09:30:04");

  // An end earlier than the start: the whole day in both pickers.
  PickClock(CReplayDlg::IDC_START, 100000);
  PickClock(CReplayDlg::IDC_END, 94500);
  Click(CReplayDlg::IDC_PLAY);
  EXPECT_TRUE(Dialog().IsPlaying());
  EXPECT_EQ(PickerClock(CReplayDlg::IDC_START), replay::kOpen);
  EXPECT_EQ(PickerClock(CReplayDlg::IDC_END), replay::kClose);
  EXPECT_EQ(Dialog().IntervalEnd(), replay::kClose);
  // An interval end stops the play there.
  Click(CReplayDlg::IDC_PAUSE);
  PickClock(CReplayDlg::IDC_START, 93000);
  PickClock(CReplayDlg::IDC_END, 93100);
  Click(CReplayDlg::IDC_PLAY);
  (*clock)->Advance(60 * 1000);
  // The speed is still 4, so the one minute of the interval is over after 15 of the 60 virtual
  // seconds. The remaining 45 show that the play does not go on past its end.
  EXPECT_FALSE(Dialog().IsPlaying());
  EXPECT_EQ(Dialog().Engine().Cursor(), 93100u);
  EXPECT_TRUE(Enabled(CReplayDlg::IDC_PLAY));
  ExpectStockAtCursor(true);
  // Loading the next day waits for the loopback server in real time, so the virtual clock has to
  // be gone before the key is pressed.
  clock.reset();

  // PageDown on a Friday: Monday, from a fresh start.
  mark = recorder->byId.size();
  MSG key{Dialog().m_hWnd, WM_KEYDOWN, VK_NEXT, 0};
  EXPECT_TRUE(Dialog().PreTranslateMessage(&key));
  EXPECT_EQ(Dialog().ReplayDate(), kMonday);
  // The new day drops the cursor and the records of the old one, although the dialog and its chart
  // stay the same objects.
  EXPECT_EQ(Dialog().Engine().Cursor(), replay::kStartCursor);
  EXPECT_GT(recorder->byId.size(), mark);
  EXPECT_EQ(Stock().GetReport().GetSize(), 0);
  ASSERT_TRUE(WaitLoaded());
  mark = recorder->byId.size();
  EXPECT_TRUE(Dialog().PreTranslateMessage(&key)) << "the key is taken";
  EXPECT_EQ(Dialog().ReplayDate(), kMonday) << "no day after the trade date";
  // At the trade date the key is still consumed but nothing is requested, so the day already
  // loaded is kept. PageUp then goes back over the weekend to Friday.
  EXPECT_EQ(recorder->byId.size(), mark);
  MSG back{Dialog().m_hWnd, WM_KEYDOWN, VK_PRIOR, 0};
  EXPECT_TRUE(Dialog().PreTranslateMessage(&back));
  EXPECT_EQ(Dialog().ReplayDate(), kFriday);
}

TEST_F(ReplayRoad, TheCornerFundPageShowsTheReplayedDayAtTheCursorAndNothingOfTheLiveDay) {
  // Set before the dialog makes its chart, so that the corner page gets a real fund window.
  // TearDown clears it again, as the factory outlives the test.
  SetZjlpFactory([](IStockHolder* owner) -> CBaseWnd* { return new CZJLPWnd(owner, nullptr); });
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  // The live store holds a fund-flow record of the trade date.
  CStockInfo info;
  ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode(code.c_str(), &info));
  {
    SWav2CjData today{};
    today.m_dwStockId = info.GetStkID();
    today.m_dwDate = kMonday;
    today.m_dwTime = 93100;
    // A conspicuous amount under the trade date: if the replay's fund page read the live store, it
    // would show up in the summary.
    today.m_groups[0].m_nAmount1 = 987654321;
    IStockObject* object = GetStkReceiver()->GetStockById(info.GetStkID());
    ASSERT_NE(object, nullptr);
    auto* live = dynamic_cast<CStockObject*>(object);
    ASSERT_NE(live, nullptr);
    live->SetLatestRecord(DATAKIND_FUNDFLOW_MIN, reinterpret_cast<const uint8_t*>(&today));
    int found = 0;
    const auto* latest = static_cast<const SWav2CjData*>(
        object->GetLatestRecord(DATAKIND_FUNDFLOW_MIN, int(sizeof(SWav2CjData)), &found));
    ASSERT_TRUE(latest && found > 0);
    // The newest record is the last of those found. This confirms that the live store really holds
    // the trade date's flow before the test claims that the replay ignores it.
    EXPECT_EQ(latest[found - 1].m_dwDate, kMonday);
    object->Release();
  }
  ASSERT_NO_FATAL_FAILURE(OpenReplay());
  ASSERT_TRUE(WaitLoaded());
  const size_t mark = recorder->byId.size();
  PickDate(kFriday);
  Click(CReplayDlg::IDC_GO);
  NoteRequests(mark);
  ASSERT_TRUE(WaitLoaded());
  // A time of 0 is the log's sign for no record, and without any the comparisons below could not
  // tell a right page from an empty one.
  ASSERT_NE(log->FlowAt(replay::kClose).m_dwTime, 0u) << "the server's fund flow of the day";

  // The fund tab of the replay chart's corner page.
  ASSERT_NE(Dialog().Chart().Window(), nullptr);
  CRlineCornerPage* corner = Dialog().Chart().Window()->CornerPage();
  ASSERT_NE(corner, nullptr);
  ASSERT_TRUE(corner->IsLevel2Stock());
  ASSERT_TRUE(corner->SelectPage(2));
  EXPECT_EQ(corner->GetCurPage(), 2);
  // The cast checks that the page in place 2 is the window made by the factory above, which gives
  // access to the data it draws.
  auto* fund = dynamic_cast<CZJLPWnd*>(corner->Level2Sheet()->GetChild(2));
  ASSERT_NE(fund, nullptr);
  ASSERT_NE(fund->Page(), nullptr);
  EXPECT_EQ(fund->Page()->BuildSummary().date, 0u) << "nothing of the day before the first move";

  // Forward to 09:45:00, then back to 09:35:00: the page shows the day's
  // record at the cursor each time.
  for (unsigned at : {94500u, 93500u}) {
    // The first move merges flow records up to 09:45:00 and the second has to remove those after
    // 09:35:00. A page that kept the newest record it had seen would pass the first round and fail
    // the second.
    ReleaseSliderAt(at);
    ASSERT_EQ(Dialog().Engine().Cursor(), at);
    const SWav2CjData expected = log->FlowAt(at);
    ASSERT_NE(expected.m_dwTime, 0u) << at;
    const SWav2CjData shown = fund->Page()->CurrentRecord();
    // Compares the whole record byte by byte, so a field altered or mixed up between the reply and
    // the page is noticed. The message names the date and time of both, which tells a wrong day
    // from a wrong cursor.
    EXPECT_EQ(std::memcmp(&shown, &expected, sizeof shown), 0)
        << "at " << at << ": shown " << shown.m_dwDate << " " << shown.m_dwTime << ", sent " << expected.m_dwDate
        << " " << expected.m_dwTime;
    const FundFlowSummary summary = fund->Page()->BuildSummary();
    EXPECT_EQ(summary.date, kFriday) << at;
    EXPECT_EQ(summary.time, expected.m_dwTime) << at;
    // The main figure is the sum of the first two groups, worked out here from the record the
    // server sent.
    EXPECT_EQ(summary.main.buyAmount, expected.m_groups[0].m_nAmount1 + expected.m_groups[1].m_nAmount1) << at;
  }
  // The replayed stock holds only the replayed day's fund flow.
  const CKDataWav2CJ& series = Stock().GetKDataWav2CJFenshi();
  // The loop would pass on an empty series, so the size is checked first.
  ASSERT_GT(series.GetSize(), 0);
  for (int i = 0; i < series.GetSize(); ++i) EXPECT_EQ(series.ElementAt(i).m_dwDate, kFriday) << i;
}

TEST_F(ReplayRoad, ALiveChartShowsTheTradeDatesStoredDayAndAReplayedChartNothingOfIt) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  const report_t r = stktest::Report(code.c_str(), At(kMonday, 94500), 12.5f, 1000);
  minute_t m{};
  // Made from the stored quote, so both checks of the live chart look for records of the same
  // moment.
  ASSERT_TRUE(convert_REPORT_to_MINUTE(&r, &m));
  {
    CPacketBuffer buf;
    ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(stktest::MakePacket(buf, DATAKIND_REPORT, std::vector<report_t>{r})), 1);
    ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(stktest::MakePacket(buf, DATAKIND_MINUTE, std::vector<minute_t>{m})), 1);
  }
  CStockInfo info;
  ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode(code.c_str(), &info));
  // Generic, as the quote and the minute series have the same access by index and both stamp their
  // records with m_time.
  auto holds = [](const auto& series, int32_t t) {
    for (int i = 0; i < series.GetSize(); ++i)
      if (series.ElementAt(i).m_time == t) return true;
    return false;
  };
  // A live chart taking the stock loads the stored quotes and minutes.
  CRlineChart live;
  live.SetStock(&info);
  EXPECT_TRUE(holds(live.GetStock()->GetReport(), r.m_time)) << "the stored quote";
  EXPECT_TRUE(holds(live.GetStock()->GetMinute(), m.m_time)) << "the stored minute";
  // A replayed chart keeps the database for its own loads, and holds none
  // of the trade date's records.
  CRlineChart replayed;
  // The mode is set before the stock, because taking the stock is what makes a live chart load the
  // stored day.
  replayed.SetHistoryMode(TRUE);
  replayed.SetStock(&info);
  EXPECT_EQ(replayed.GetStock()->GetReport().GetSize(), 0);
  EXPECT_EQ(replayed.GetStock()->GetMinute().GetSize(), 0);
  EXPECT_EQ(replayed.GetStock()->GetTrade().GetSize(), 0);
  // Its database is set: a load asked for finds the stored day.
  replayed.GetStock()->PrepareData(DATAKIND_MINUTE, 6, TRUE);
  EXPECT_TRUE(holds(replayed.GetStock()->GetMinute(), m.m_time));
}

TEST_F(ReplayRoad, AClosedDialogWithRepliesPendingLoadsTheDayAgainAndALoadedOneDoesNot) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  ASSERT_NO_FATAL_FAILURE(OpenReplay());
  // The test is about closing in the middle of a load, so it stops here if the replies have
  // already come.
  ASSERT_GT(Dialog().PendingCount(), 0u);
  std::set<unsigned> asked;
  for (const auto& r : recorder->byId) asked.insert(unsigned(r.id));
  // Emptied so that a cancel found below can come just from destroying the window.
  recorder->cancelled.clear();
  Dialog().DestroyWindow();
  EXPECT_EQ(Dialog().PendingCount(), 0u);
  for (unsigned id : asked) EXPECT_NE(std::find(recorder->cancelled.begin(), recorder->cancelled.end(), id),
                                      recorder->cancelled.end()) << "cancelled " << id;
  view->ToggleReplay(FALSE);  // the view's flag was still set: hidden
  size_t mark = recorder->byId.size();
  view->ToggleReplay(FALSE);
  ASSERT_TRUE(::IsWindow(Dialog().m_hWnd)) << "made again";
  // The cancelled requests left the day incomplete, so a remade dialog must ask again and may not
  // take the day as loaded.
  EXPECT_GT(recorder->byId.size(), mark) << "the day loads again";
  ASSERT_TRUE(WaitLoaded());

  // The chart fills the width from the anchor down to the strip of 30
  // pixels, also after a resize.
  Dialog().MoveWindow(0, 0, 1000, 700, TRUE);
  Pump();
  RECT client{}, anchor{}, chart{};
  Dialog().GetClientRect(&client);
  Dialog().GetDlgItem(CReplayDlg::IDC_CHART_ANCHOR)->GetWindowRect(&anchor);
  Dialog().ScreenToClient(&anchor);
  ASSERT_NE(Dialog().Chart().Window(), nullptr);
  // All rectangles are turned into the dialog's client coordinates before they are compared, since
  // GetWindowRect gives screen positions.
  Dialog().Chart().Window()->GetWindowRect(&chart);
  Dialog().ScreenToClient(&chart);
  EXPECT_EQ(chart.left, 0);
  EXPECT_EQ(chart.right, client.right);
  EXPECT_EQ(chart.top, anchor.top);
  EXPECT_EQ(chart.bottom, client.bottom - 31);
  EXPECT_FALSE(Dialog().GetDlgItem(CReplayDlg::IDC_CHART_ANCHOR)->IsWindowVisible()) << "the anchors stay hidden";

  // Loaded: hiding and showing again asks nothing.
  Dialog().SendMessage(WM_CLOSE);
  // Closing a loaded dialog hides it and resets the view's flag, while its window and data stay.
  // The next toggle therefore shows it with the controls enabled and no new request.
  EXPECT_FALSE(view->IsReplayShown());
  EXPECT_FALSE(Dialog().IsWindowVisible());
  mark = recorder->byId.size();
  view->ToggleReplay(FALSE);
  EXPECT_TRUE(Dialog().IsWindowVisible());
  EXPECT_EQ(recorder->byId.size(), mark);
  EXPECT_TRUE(Enabled(CReplayDlg::IDC_PLAY));
}

TEST_F(ReplayRoad, WithoutLevel2TheReplayAsksAndPlaysTheQuotesAlone) {
  ASSERT_NO_FATAL_FAILURE(StartRoad({"--datasets", kWithoutLevel2}));
  ASSERT_NO_FATAL_FAILURE(OpenReplay());
  ASSERT_TRUE(WaitLoaded());
  size_t mark = recorder->byId.size();
  PickDate(kFriday);
  Click(CReplayDlg::IDC_GO);
  std::set<int> kinds;
  for (size_t i = mark; i < recorder->byId.size(); ++i) kinds.insert(recorder->byId[i].kind);
  // Compared with the requests of a level 2 stock, the kinds 14, 15, 32 and 71 are missing. A
  // plain set is enough here, as the question is which kinds are asked.
  EXPECT_EQ(kinds, (std::set<int>{7, 8, 12, 48, 50, 55}));
  NoteRequests(mark);
  ASSERT_TRUE(WaitLoaded());
  ASSERT_GT(log->ReportsUpTo(At(kFriday, replay::kClose)), 100u);
  for (int i = 0; i < 15; ++i) Click(CReplayDlg::IDC_NEXT_SECOND);
  // The first click already leads from the start cursor past the open to 09:30:01, so fifteen
  // clicks end at 09:30:15.
  EXPECT_EQ(Dialog().Engine().Cursor(), 93015u);
  ExpectStockAtCursor(false);
  // A trade step adds the next quote.
  const int reports = Stock().GetReport().GetSize();
  // With no ticks to go by, a trade step moves from report to report, and the step back takes away
  // exactly the one just added.
  Click(CReplayDlg::IDC_NEXT_TRADE);
  EXPECT_EQ(Stock().GetReport().GetSize(), reports + 1);
  Click(CReplayDlg::IDC_PREV_TRADE);
  EXPECT_EQ(Stock().GetReport().GetSize(), reports);
}

TEST_F(ReplayRoad, ACustomSpeedOfZeroIsRefusedAndAnotherNamesItsButton) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  ASSERT_NO_FATAL_FAILURE(OpenReplay());
  ASSERT_TRUE(WaitLoaded());
  MessageBoxLog boxes;
  bool refusedStays = false, focused = false;
  // Queued before the command is sent, because the speed dialog is modal and the SendMessage below
  // returns after it closes. The timer fires inside the dialog's own message loop, and the
  // captured flags are still alive then.
  QTimer::singleShot(0, [&] {
    CWnd* speed = CWnd::FromHandle(::GetActiveWindow());
    CString caption;
    if (speed) speed->GetWindowText(caption);
    // If another window is active nothing is typed and both flags stay false, so the checks after
    // the dialog report it.
    if (!speed || caption != "重放速率设置") return;
    // Zero is no speed in either direction. The dialog stays open with the focus back in the
    // field, so that the user can type again.
    speed->SetDlgItemText(CReplaySpeedDlg::IDC_SPEED, "0");
    speed->SendMessage(WM_COMMAND, IDOK);
    refusedStays = ::IsWindow(speed->m_hWnd) && speed->IsWindowVisible();
    focused = ::GetFocus() == speed->GetDlgItem(CReplaySpeedDlg::IDC_SPEED)->m_hWnd;
    // A valid value closes the dialog. -3 runs one second in three, which the button then shows as
    // 1/3.
    speed->SetDlgItemText(CReplaySpeedDlg::IDC_SPEED, "-3");
    speed->SendMessage(WM_COMMAND, IDOK);
  });
  Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(CReplayDlg::IDC_SPEED_CUSTOM, BN_CLICKED));
  EXPECT_EQ(boxes.Last(), "不能输入值为0的参数，请重新输入！");
  EXPECT_TRUE(refusedStays);
  EXPECT_TRUE(focused);
  EXPECT_EQ(Dialog().Speed(), -3);
  EXPECT_EQ(Dialog().SelectedSpeedButton(), int(CReplayDlg::IDC_SPEED_CUSTOM));
  EXPECT_EQ(std::string(Text(CReplayDlg::IDC_SPEED_CUSTOM).GetString()), "1/3");

  // The state record holds the speed, its button, the day and the stock,
  // and a fresh dialog takes them.
  void* state = nullptr;
  ASSERT_EQ(Dialog().QueryInterface(IID_IPersistState, &state), S_OK);
  BYTE record[kReplayStateSize] = {};
  // One byte too few is answered with -1 and the buffer is not accepted, the same rule
  // SaveReplayState follows.
  EXPECT_EQ(static_cast<IPersistState*>(state)->SaveState(record, kReplayStateSize - 1), -1);
  ASSERT_EQ(static_cast<IPersistState*>(state)->SaveState(record, sizeof record), kReplayStateSize);
  CReplayDlg fresh;
  // With FALSE the record is just checked: the call succeeds, and the dialog keeps its speed of 1.
  EXPECT_TRUE(fresh.LoadState(record, sizeof record, FALSE));
  EXPECT_EQ(fresh.Speed(), 1) << "not applied";
  EXPECT_FALSE(fresh.LoadState(record, kReplayStateSize - 1, TRUE)) << "the code runs past the end";
  ASSERT_TRUE(fresh.LoadState(record, sizeof record, TRUE));
  EXPECT_EQ(fresh.Speed(), -3);
  EXPECT_EQ(fresh.SelectedSpeedButton(), int(CReplayDlg::IDC_SPEED_CUSTOM));
  EXPECT_EQ(fresh.ReplayDate(), kMonday);
  EXPECT_EQ(std::string(fresh.Code().GetString()), code);

  // A record that plays starts the play timer in a shown dialog.
  ReplayState playing;
  // The record just saved is read, changed and written again, so the stock and the date stay those
  // of the shown dialog and just the play, the speed and its button differ.
  ASSERT_TRUE(LoadReplayState(record, sizeof record, &playing));
  playing.playing = 1;
  playing.speed = 8;
  playing.speedButton = CReplayDlg::IDC_SPEED_NORMAL + 3;
  ASSERT_EQ(SaveReplayState(playing, record, sizeof record), kReplayStateSize);
  ASSERT_TRUE(Dialog().LoadState(record, sizeof record, TRUE));
  // The controls must follow as after a click on Play: Play disabled and the button of speed 8
  // selected. The pause then stops the timer again before the fixture is taken down.
  EXPECT_TRUE(Dialog().IsPlaying());
  EXPECT_FALSE(Enabled(CReplayDlg::IDC_PLAY));
  EXPECT_EQ(Dialog().SelectedSpeedButton(), int(CReplayDlg::IDC_SPEED_NORMAL + 3));
  Click(CReplayDlg::IDC_PAUSE);
  EXPECT_FALSE(Dialog().IsPlaying());
}

}  // namespace
