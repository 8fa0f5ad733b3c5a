/*
 * Runs the replay of one stock's past day in a modeless dialog. StartReplay puts a copy of the
 * stock in the chart, resets the engine and sends the requests, whose ids wait in pending_;
 * WindowProc hands each reply to OnReceiverData, and the last one enables the controls. From then
 * on the timer, the buttons and the slider ask the engine for moves, and the chart is redrawn when
 * a move reports a change. The object outlives its window, so speed, cursor, date and stock stay
 * in members, and code that can run without a window checks for one.
 */
#include "replay_dlg.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "control_skin.h"
#include "database.h"
#include "dc.h"
#include "gdi.h"
#include "message_box.h"
#include "minute_char_wnd.h"
#include "net_async_request.h"
#include "panel_feeds.h"
#include "profile.h"
#include "quotenet_api.h"
#include "replay_clock.h"
#include "replay_state.h"
#include "stock_container.h"
#include "stock_info.h"
#include "terminal_globals.h"
#include "text_codec.h"

namespace {

constexpr int kStripHeight = 30;
constexpr COLORREF kSelectedSpeed = RGB(255, 0, 0);
constexpr char kDateRangeText[] = "只能重放2011年1月1日以后到当前行情日的数据";
constexpr char kSpeedCaption[] = "重放速率设置";

// The controls EnableControls switches, in this order.
constexpr UINT kControls[] = {
    CReplayDlg::IDC_START,       CReplayDlg::IDC_END,         1139, 1140, 1141, 1142, 1143, 1144, 1145, 1146,
    CReplayDlg::IDC_PREV_TRADE,  CReplayDlg::IDC_NEXT_TRADE,  CReplayDlg::IDC_PREV_SECOND,
    CReplayDlg::IDC_NEXT_SECOND, CReplayDlg::IDC_PAUSE,       CReplayDlg::IDC_PLAY,
    CReplayDlg::IDC_SLIDER,      CReplayDlg::IDC_GO,          CReplayDlg::IDC_DATE};

// Indexed by the button id minus 1139, so the order must follow the ids: 1143 has index 4 and
// gives -2, half speed.
constexpr int kButtonSpeeds[] = {1, 2, 4, 8, -2, -4, -8};

// Division splits the number: 20110104 gives 2011, 1 and 4. Nothing here checks that such a day
// exists.
std::chrono::year_month_day DateOf(uint32_t date) {
  return std::chrono::year_month_day{std::chrono::year(int(date / 10000)), std::chrono::month(date / 100 % 100),
                                     std::chrono::day(date % 100)};
}

uint32_t DateNumber(std::chrono::sys_days day) {
  const std::chrono::year_month_day d{day};
  return uint32_t(int(d.year()) * 10000 + int(unsigned(d.month())) * 100 + int(unsigned(d.day())));
}

SYSTEMTIME SystemTimeOf(uint32_t date, unsigned clock) {
  SYSTEMTIME t{};
  t.wYear = WORD(date / 10000);
  t.wMonth = WORD(date / 100 % 100);
  t.wDay = WORD(date % 100);
  t.wDayOfWeek = WORD(ReplayWeekday(date));
  t.wHour = WORD(clock / 10000);
  t.wMinute = WORD(clock / 100 % 100);
  t.wSecond = WORD(clock % 100);
  return t;
}

CString ClockText(unsigned clock) {
  CString text;
  text.Format("%02u:%02u:%02u", clock / 10000, clock / 100 % 100, clock % 100);
  return text;
}

void RegisterReplayDialogs() {
  // The static's initialiser runs once, on the first call. Both dialog constructors call this
  // function, so the templates are registered before either window is made.
  static bool done = [] {
    using D = CReplayDlg;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    DialogTemplate t;
    // The real title comes with the stock and the day.
    t.caption = "浦发银行（600000） 2011年1月4日 星期二 PageUp/PageDown 前后日";
    t.cx = 600;
    t.cy = 420;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    t.items = {
        DialogItem("Static", "日期：", -1, 4, 6, 24, 10),
        DialogItem("SysDateTimePick32", "", D::IDC_DATE, 28, 4, 76, 13, DTS_LONGDATEFORMAT | WS_TABSTOP),
        DialogItem("Button", "确定", D::IDC_GO, 106, 4, 28, 13, kButton),
        DialogItem("Static", "播放区间", -1, 142, 6, 34, 10),
        DialogItem("SysDateTimePick32", "", D::IDC_START, 176, 4, 48, 13, DTS_TIMEFORMAT | WS_TABSTOP),
        DialogItem("Static", "至", -1, 227, 6, 10, 10),
        DialogItem("SysDateTimePick32", "", D::IDC_END, 238, 4, 48, 13, DTS_TIMEFORMAT | WS_TABSTOP),
        DialogItem("Static", "播放速度", -1, 294, 6, 34, 10),
        DialogItem("Button", "正常", 1139, 328, 4, 28, 13, kButton),
        DialogItem("Button", "2倍", 1140, 357, 4, 25, 13, kButton),
        DialogItem("Button", "4倍", 1141, 383, 4, 25, 13, kButton),
        DialogItem("Button", "8倍", 1142, 409, 4, 25, 13, kButton),
        DialogItem("Button", "1/2", 1143, 435, 4, 25, 13, kButton),
        DialogItem("Button", "1/4", 1144, 461, 4, 25, 13, kButton),
        DialogItem("Button", "1/8", 1145, 487, 4, 25, 13, kButton),
        DialogItem("Button", "自定义", 1146, 513, 4, 40, 13, kButton),
        DialogItem("Static", "手工播放", -1, 4, 23, 34, 10),
        DialogItem("Button", "前1笔", D::IDC_PREV_TRADE, 40, 21, 32, 13, kButton),
        DialogItem("Button", "后1笔", D::IDC_NEXT_TRADE, 74, 21, 32, 13, kButton),
        DialogItem("Button", "前1秒", D::IDC_PREV_SECOND, 108, 21, 32, 13, kButton),
        DialogItem("Button", "后一秒", D::IDC_NEXT_SECOND, 142, 21, 36, 13, kButton),
        DialogItem("Button", "暂停", D::IDC_PAUSE, 186, 21, 30, 13, kButton),
        DialogItem("Button", "开始", D::IDC_PLAY, 218, 21, 30, 13, kButton),
        DialogItem("msctls_trackbar32", "", D::IDC_SLIDER, 254, 21, 290, 14, TBS_HORZ | TBS_NOTICKS | WS_TABSTOP),
        DialogItem("Static", "9:30:00", D::IDC_TIME, 550, 23, 44, 10),
        // Where the chart begins and where the bottom strip lies.
        DialogItem("Static", "", D::IDC_CHART_ANCHOR, 0, 39, 600, 1, 0, 0, false),
        DialogItem("Static", "", D::IDC_STRIP_ANCHOR, 0, 404, 600, 16, 0, 0, false),
    };
    wp::ui::RegisterDialog(nullptr, D::IDD, t);

    DialogTemplate s;
    s.caption = kSpeedCaption;
    s.cx = 200;
    s.cy = 86;
    s.items = {
        DialogItem("Static", "请输入重放速率：", -1, 10, 12, 70, 10),
        DialogItem("Edit", "", CReplaySpeedDlg::IDC_SPEED, 82, 10, 60, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
        DialogItem("Static", "注：大于0为加速，小于0为减速。如2为正常速度", -1, 10, 32, 184, 10),
        DialogItem("Static", "的2倍；-2为正常速度的一半。", -1, 10, 44, 184, 10),
        DialogItem("Button", "确定", IDOK, 86, 66, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        DialogItem("Button", "取消", IDCANCEL, 142, 66, 50, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CReplaySpeedDlg::IDD, s);
    return true;
  }();
  (void)done;
}

}  // namespace

// None of the fixed speeds is 0, which lets OnCommand use the result as its test for a speed
// button. The custom button, 1146, also gives 0 and needs its own case there.
int ReplayButtonSpeed(int id) {
  return id >= int(CReplayDlg::IDC_SPEED_NORMAL) && id <= int(CReplayDlg::IDC_SPEED_LAST)
             ? kButtonSpeeds[id - int(CReplayDlg::IDC_SPEED_NORMAL)]
             : 0;
}

CString ReplayCustomSpeedText(int speed) {
  CString text;
  if (speed > 0) text.Format("%d倍", speed);
  else text.Format("1/%d", -speed);
  return text;
}

// The encoding counts from Sunday as 0, matching the weekday table of the title: 20110104 gives 2,
// a Tuesday.
int ReplayWeekday(uint32_t date) {
  return int(std::chrono::weekday{std::chrono::sys_days{DateOf(date)}}.c_encoding());
}

// Moves at least one day and then on over the weekend: from Friday 20110107 the next is Monday
// 20110110. Counting in sys_days carries over month and year ends. Holidays are not skipped.
uint32_t ReplayNextWeekday(uint32_t date, bool next) {
  std::chrono::sys_days day{DateOf(date)};
  do {
    day += std::chrono::days(next ? 1 : -1);
  } while (std::chrono::weekday{day} == std::chrono::Saturday || std::chrono::weekday{day} == std::chrono::Sunday);
  return DateNumber(day);
}

// ---- the replay dialog ----

CReplayDlg::CReplayDlg() : CDialog(IDD, nullptr), date_(uint32_t(wp::MarketDate())) { RegisterReplayDialogs(); }

CReplayDlg::~CReplayDlg() {
  // The window is the object's: its requests go with it before the chart
  // and the store do.
  if (::IsWindow(m_hWnd)) DestroyWindow();
  // The brush goes after the window, because OnCtlColor hands it out for as long as the window
  // lives.
  if (brush_) ::DeleteObject(brush_);
}

// The flag's address is kept and written when the user closes the window, so the int must outlive
// the window. A null flag is allowed.
BOOL CReplayDlg::CreateModeless(int* shownFlag, CWnd* parent) {
  shownFlag_ = shownFlag;
  CWnd* owner = parent ? parent->GetTopLevelParent() : nullptr;
  return Create(IDD, owner ? owner : parent);
}

HRESULT CReplayDlg::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // The pointer handed out holds no reference, as AddRef and Release do no counting; it is good
  // for as long as the dialog object lives.
  if (iid == IID_IPersistState) {
    *out = static_cast<IPersistState*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

int CReplayDlg::SaveState(BYTE* buffer, int size) {
  ReplayState state;
  // Before a window has selected a button this is -1. LoadState casts the number back to int, and
  // its range check then leaves the buttons alone.
  state.speedButton = uint32_t(speedButton_);
  state.speed = speed_;
  state.cursor = engine_.Cursor();
  state.playing = playing_ ? 1 : 0;
  state.start = start_;
  state.end = end_;
  state.date = date_;
  state.code = code_.GetString();
  return SaveReplayState(state, buffer, size);
}

BOOL CReplayDlg::LoadState(const BYTE* buffer, int size, BOOL apply) {
  ReplayState state;
  // A record that does not parse changes nothing. With apply FALSE the call just tells whether the
  // record is readable.
  if (!LoadReplayState(buffer, size, &state)) return FALSE;
  if (!apply) return TRUE;
  // The old timer is stopped before the fields change, so no tick runs with a mix of old and new
  // state.
  if (playing_) Pause();
  speedButton_ = int(state.speedButton);
  speed_ = state.speed;
  engine_.SetCursor(state.cursor);
  start_ = state.start;
  end_ = state.end;
  date_ = state.date;
  code_ = state.code.c_str();
  if (::IsWindow(m_hWnd)) {
    if (speedButton_ == int(IDC_SPEED_CUSTOM)) SetDlgItemText(IDC_SPEED_CUSTOM, ReplayCustomSpeedText(speed_));
    if (speedButton_ >= int(IDC_SPEED_NORMAL) && speedButton_ <= int(IDC_SPEED_CUSTOM)) SelectSpeedButton(speedButton_);
    // A play runs only with its timer.
    if (state.playing) StartPlay(FALSE);
  }
  return TRUE;
}

BOOL CReplayDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The brush is made once and kept when the window is destroyed, so a window made again reuses
  // it.
  if (!brush_) brush_ = ::CreateSolidBrush(AfxGetProfile().GetColor(15));
  datePicker_.SubclassDlgItem(IDC_DATE, this);
  startPicker_.SubclassDlgItem(IDC_START, this);
  endPicker_.SubclassDlgItem(IDC_END, this);
  slider_.SubclassDlgItem(IDC_SLIDER, this);
  // Eight buttons, 1139 to 1146, so the custom one is included and can be coloured like the rest.
  for (int i = 0; i < 8; ++i) speedButtons_[i].SubclassDlgItem(UINT(IDC_SPEED_NORMAL + i), this);
  slider_.SetRange(replay::kSliderFirst, replay::kSliderLast);
  slider_.SetTicFreq(1);
  slider_.SetPos(replay::kSliderFirst);
  chart_.SetParentWnd(this);
  chart_.SetHistoryMode(TRUE);
  Layout();
  // A window made again shows the speed the object kept.
  const int selected = speedButton_ >= int(IDC_SPEED_NORMAL) ? speedButton_ : int(IDC_SPEED_NORMAL);
  if (selected == int(IDC_SPEED_CUSTOM)) SetDlgItemText(IDC_SPEED_CUSTOM, ReplayCustomSpeedText(speed_));
  SelectSpeedButton(selected);
  SetPickerClock(IDC_START, replay::kOpen);
  SetPickerClock(IDC_END, replay::kClose);
  const SYSTEMTIME day = SystemTimeOf(date_, 0);
  datePicker_.SetTime(&day);
  // Registration goes by window handle, so each new window must register itself; OnDestroy undoes
  // it with the same key.
  if (INetAsyncRequest* request = GetNetRequest()) {
    const int key = 0;
    request->RegisterReceiver(m_hWnd, &key, 1);
  }
  return TRUE;
}

void CReplayDlg::OnCancel() {
  if (shownFlag_) *shownFlag_ = 0;
  CDialog::OnCancel();
}

void CReplayDlg::OnClose() {
  if (shownFlag_) *shownFlag_ = 0;
  CDialog::OnClose();
}

void CReplayDlg::OnDestroy() {
  KillTimer(kPlayTimer);
  playing_ = FALSE;
  // This must be decided before CancelPending empties the set. A day whose replies are still
  // outstanding counts as not loaded, so a later StartReplay for the same stock and day asks again
  // instead of returning early.
  loaded_ = pending_.empty() ? TRUE : FALSE;
  CancelPending();
  if (INetAsyncRequest* request = GetNetRequest()) {
    const int key = 0;
    request->UnregisterReceiver(m_hWnd, &key, 1);
  }
  CDialog::OnDestroy();
}

// Forgetting the ids matters as much as cancelling: a reply that still arrives for one of them is
// turned away by OnReceiverData with -2. The set is cleared even when there is no request object.
void CReplayDlg::CancelPending() {
  if (INetAsyncRequest* request = GetNetRequest())
    for (unsigned id : pending_) request->CancelRequest(id);
  pending_.clear();
}

void CReplayDlg::EnableControls(BOOL enable) {
  if (!::IsWindow(m_hWnd)) return;
  for (UINT id : kControls)
    if (CWnd* control = GetDlgItem(int(id))) control->EnableWindow(enable);
}

void CReplayDlg::StartReplay(const char* marketCode, int date) {
  if (!marketCode) return;
  const int tradeDate = int(AfxGetStockContainer().GetTradeDate());
  // Days after the current trade date or before 20110101 are dropped without a message; OnGoButton
  // checks the same range first so that it can tell the user.
  if (date > tradeDate || date < int(kFirstDate)) return;
  // The same stock and day is left as it stands once loaded, with its cursor. While replies are
  // still missing the call goes on and starts the day afresh.
  if (code_ == marketCode && date_ == uint32_t(date) && loaded_) return;
  // A new day stops the play.
  if (playing_) Pause();
  code_ = marketCode;
  date_ = uint32_t(date);
  CStockInfo info;
  if (!AfxGetStockContainer().GetStockInfoByMarketStkCode(marketCode, &info)) return;

  // A copy with its quote cleared: the day is built up by the moves, and
  // the live store keeps its own quote.
  report_t zero;
  std::memset(&zero, 0, sizeof zero);
  UpdateStockInfoByREPORT(info, &zero);
  chart_.ClearStock();
  chart_.SetStock(&info);
  CStock* stock = chart_.GetStock();
  stock->SetStockInfo(&info);
  stock->SetDatabase(AfxGetDB());
  stock->PrepareData(DATAKIND_EXRIGHTS, 6, FALSE);

  engine_.Store().Reset(marketCode, date_);
  engine_.Bind(stock, HasMarketDynInfo(&info) != FALSE);
  engine_.SetCursor(replay::kStartCursor);
  // Both lines must come before RequestReplayData, which sets loaded_ and enables the controls
  // itself when no request could be sent. The other way round the dialog would stay locked with
  // nothing to wait for.
  loaded_ = FALSE;
  EnableControls(FALSE);
  if (::IsWindow(m_hWnd)) {
    slider_.SetPos(replay::kSliderFirst);
    ShowSliderTime();
    static const char* const kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};
    CString title;
    title.Format("%s（%s） %04u年%u月%u日 星期%s PageUp/PageDown 前后日",
                 wp::FromCodePage(info.GetStockName()).c_str(), info.GetStockCode(), date_ / 10000,
                 date_ / 100 % 100, date_ % 100, kWeekdays[ReplayWeekday(date_)]);
    SetWindowText(title);
    const SYSTEMTIME day = SystemTimeOf(date_, 0);
    datePicker_.SetTime(&day);
  }
  RequestReplayData();
  Redraw();
}

void CReplayDlg::RequestReplayData() {
  // Requests of the previous day are dropped first, so that their replies cannot be mixed into the
  // store just reset for the new one.
  CancelPending();
  INetAsyncRequest* request = GetNetRequest();
  CStock* stock = chart_.GetStock();
  if (request && stock) {
    const unsigned stkId = stock->GetStkID();
    const int date = int(date_);
    const char* code = code_.GetString();
    // An id of -1 means the request was not sent; keeping it would leave pending_ waiting for a
    // reply that never comes.
    auto keep = [this](int id) {
      if (id != -1) pending_.insert(unsigned(id));
    };
    for (int kind : {DATAKIND_REPORT, DATAKIND_MINUTE, DATAKIND_TRADE, DATAKIND_FUNDFORECAST, DATAKIND_FUNDACTION,
                     DATAKIND_QUILLLT})
      keep(request->RequestById(kind, 0, stkId, date, 0, -1, 1));
    keep(request->RequestHistory(DATAKIND_EXRIGHTS, code, 0, 0, 1, 1000000));
    // These day K-lines do not go into the store: OnReceiverData passes them to the engine, which
    // takes the previous close from them.
    keep(request->RequestData(code, DATAKIND_KDATA, 0, date, -2, 1, -1));
    if (engine_.IsLevel2()) {
      // Each pair is a data kind and the second argument of RequestById; the order queue is asked
      // for twice, with 1 and with 2.
      static constexpr int kLevel2[][2] = {
          {DATAKIND_TICKS, 0}, {DATAKIND_ORDERQUEUE, 1}, {DATAKIND_ORDERQUEUE, 2},
          {DATAKIND_FUNDFLOW_MIN, 0}, {DATAKIND_QUILLTRANS, 0}};
      for (const auto& k : kLevel2) keep(request->RequestById(k[0], k[1], stkId, date, 0, -1, 1));
    }
  }
  // Requests that could not be sent are not waited for.
  if (pending_.empty()) {
    loaded_ = TRUE;
    EnableControls(TRUE);
  }
}

LRESULT CReplayDlg::OnReceiverData(int kind, RcvDataPacket* packet) {
  if (!packet) return -1;
  // The erase is both the test and the tick-off: an id not waited for, from a cancelled request or
  // a repeated reply, answers -2 and its packet is not used. A null packet answers -1, an accepted
  // one 0.
  if (pending_.erase(packet->m_nRequestId) == 0) return -2;
  if (kind == DATAKIND_KDATA) engine_.TakePreviousClose(packet);
  else engine_.Store().OnPacket(unsigned(kind), packet);
  if (pending_.empty()) {
    loaded_ = TRUE;
    EnableControls(TRUE);
    // The previous close came with the day K-lines.
    Redraw();
  }
  return 0;
}

void CReplayDlg::Redraw() {
  CMinuteCharWnd* chart = chart_.Window();
  if (chart && ::IsWindow(chart->m_hWnd)) chart->RedrawNow(0);
}

void CReplayDlg::StartPlay(BOOL fromPickers) {
  // A second start would read the pickers again in the middle of a play. RestartIfPlaying
  // therefore clears playing_ before it calls here.
  if (playing_) return;
  playing_ = TRUE;
  if (CWnd* play = GetDlgItem(IDC_PLAY)) play->EnableWindow(FALSE);
  if (fromPickers) {
    start_ = PickerClock(IDC_START);
    // A picker without a valid time reads as 0 and so ends up at 09:30:00 too.
    if (start_ < replay::kOpen) {
      start_ = replay::kOpen;
      SetPickerClock(IDC_START, start_);
    }
    end_ = PickerClock(IDC_END);
    // An end past the close or before the start discards the whole interval, not just the end:
    // 14:00:00 to 10:00:00 becomes 09:30:00 to 15:00:00.
    if (end_ > replay::kClose || end_ < start_) {
      start_ = replay::kOpen;
      end_ = replay::kClose;
      SetPickerClock(IDC_START, start_);
      SetPickerClock(IDC_END, end_);
    }
    // A start ahead of the cursor is reached by running the moves in between, so the chart holds
    // the day up to that time. A start at or behind the cursor changes nothing, and play goes on
    // from the cursor.
    if (start_ > engine_.Cursor()) {
      // A cursor not yet past 09:30:00 begins at 09:15:00, so the opening auction is merged: with
      // the cursor at 09:15:00 and a start of 10:00:00 the engine advances from 91500 to 100000.
      const unsigned from = engine_.Cursor() > replay::kOpen ? engine_.Cursor() : replay::kStartCursor;
      engine_.AdvanceTo(from, start_);
      engine_.SetCursor(start_);
      Redraw();
      ShowClock(start_);
    }
    for (UINT id : {UINT(IDC_START), UINT(IDC_END), UINT(IDC_DATE)})
      if (CWnd* control = GetDlgItem(int(id))) control->EnableWindow(FALSE);
  }
  SetTimer(kPlayTimer, UINT(replay::TimerPeriod(speed_)));
}

// Enables the play button and the pickers whatever their state was. StartReplay must therefore
// pause before it disables the controls for loading, or these four would be usable too early.
void CReplayDlg::Pause() {
  KillTimer(kPlayTimer);
  playing_ = FALSE;
  for (UINT id : {UINT(IDC_PLAY), UINT(IDC_START), UINT(IDC_END), UINT(IDC_DATE)})
    if (CWnd* control = GetDlgItem(int(id))) control->EnableWindow(TRUE);
}

// The timer is remade because its period depends on the speed. Pause is not used, as it would
// unlock the pickers during a play; passing FALSE keeps the current interval.
void CReplayDlg::RestartIfPlaying() {
  if (!playing_) return;
  KillTimer(kPlayTimer);
  playing_ = FALSE;
  StartPlay(FALSE);
}

void CReplayDlg::OnTimer(UINT_PTR id) {
  if (id != kPlayTimer) {
    CDialog::OnTimer(id);
    return;
  }
  // A tick already queued can still arrive after KillTimer; this drops it.
  if (!playing_) return;
  if (engine_.OnPlayTimer(speed_)) Redraw();
  // The end is tested after the move, so with a step of several seconds the cursor can stand
  // beyond end_ when play stops.
  if (engine_.Cursor() >= end_) Pause();
  ShowClock(engine_.Cursor());
}

// Changes the remembered button and the colours but not speed_, which the callers set themselves.
// All three foreground states are coloured, so the selected button stays red when hovered over or
// focused; a repaint is asked for only if the button has a window.
void CReplayDlg::SelectSpeedButton(int id) {
  speedButton_ = id;
  for (int i = 0; i < 8; ++i) {
    const COLORREF colour = int(IDC_SPEED_NORMAL) + i == id ? kSelectedSpeed : RGB(0, 0, 0);
    for (BYTE index : {BYTE(CButtonST::BTNST_COLOR_FG_IN), BYTE(CButtonST::BTNST_COLOR_FG_OUT),
                       BYTE(CButtonST::BTNST_COLOR_FG_FOCUS)})
      speedButtons_[i].SetColor(index, colour, ::IsWindow(speedButtons_[i].m_hWnd));
  }
}

void CReplayDlg::OnSpeedButton(int id) {
  SelectSpeedButton(id);
  speed_ = ReplayButtonSpeed(id);
  RestartIfPlaying();
}

void CReplayDlg::OnCustomSpeed() {
  CReplaySpeedDlg dialog(this);
  // The dialog edits its own copy, so cancelling leaves the speed and the selected button as they
  // were.
  dialog.m_nSpeed = speed_;
  if (dialog.DoModal() != IDOK) return;
  speed_ = dialog.m_nSpeed;
  SetDlgItemText(IDC_SPEED_CUSTOM, ReplayCustomSpeedText(speed_));
  SelectSpeedButton(IDC_SPEED_CUSTOM);
  RestartIfPlaying();
}

void CReplayDlg::OnGoButton() {
  SYSTEMTIME day{};
  if (datePicker_.GetTime(&day) != GDT_VALID) return;
  // The same YYYYMMDD form as date_: 2011, 1 and 4 give 20110104, so dates compare as plain
  // numbers.
  const int date = day.wYear * 10000 + day.wMonth * 100 + day.wDay;
  if (date > int(AfxGetStockContainer().GetTradeDate()) || date < int(kFirstDate)) {
    ::MessageBox(m_hWnd, kDateRangeText, wp::ApplicationName().c_str(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  const int weekday = ReplayWeekday(uint32_t(date));
  // A weekend day is ignored without a message, and the current replay continues.
  if (weekday == 0 || weekday == 6) return;
  StartReplay(code_.GetString(), date);
}

void CReplayDlg::OnPageKey(bool next) {
  const uint32_t from = date_ ? date_ : uint32_t(wp::MarketDate());
  if (playing_) Pause();
  // StartReplay does the range check: Page Up on Monday 20110103 gives 20101231, which is before
  // the first day and is dropped.
  StartReplay(code_.GetString(), int(ReplayNextWeekday(from, next)));
}

void CReplayDlg::OnSecondButton(bool next) {
  const int position = slider_.GetPos();
  // The slider stays within 1 to 14401 and moves by one position, while the engine makes its own
  // step below. The two are separate moves, and the chart is redrawn only when the engine reports
  // a change.
  if (next ? position <= replay::kSliderLast - 1 : position > replay::kSliderFirst)
    slider_.SetPos(position + (next ? 1 : -1));
  ShowSliderTime();
  if (next ? engine_.StepNextSecond() : engine_.StepPrevSecond()) Redraw();
}

// The label is taken from the slider, not from the clock, so it shows a trading time: 09:15:00 is
// clamped to position 1 and reads 09:30:00, and 12:00:00 reads 11:30:00.
void CReplayDlg::ShowClock(unsigned clock) {
  slider_.SetPos(replay::SliderPosition(clock));
  ShowSliderTime();
}

void CReplayDlg::ShowSliderTime() {
  SetDlgItemText(IDC_TIME, ClockText(replay::SliderClock(slider_.GetPos())));
}

void CReplayDlg::SetPickerClock(UINT id, unsigned clock) {
  const SYSTEMTIME t = SystemTimeOf(date_, clock);
  (id == IDC_START ? startPicker_ : endPicker_).SetTime(&t);
}

unsigned CReplayDlg::PickerClock(UINT id) const {
  SYSTEMTIME t{};
  // 0 lies before the open, so StartPlay's corrections catch a picker that has no valid time.
  if ((id == IDC_START ? startPicker_ : endPicker_).GetTime(&t) != GDT_VALID) return 0;
  return unsigned(t.wHour) * 10000 + unsigned(t.wMinute) * 100 + t.wSecond;
}

BOOL CReplayDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_PLAY: StartPlay(TRUE); return TRUE;
    case IDC_PAUSE: Pause(); return TRUE;
    case IDC_SPEED_CUSTOM: OnCustomSpeed(); return TRUE;
    case IDC_PREV_TRADE:
      if (engine_.StepPrevTrade()) Redraw();
      return TRUE;
    case IDC_NEXT_TRADE:
      if (engine_.StepNextTrade()) Redraw();
      return TRUE;
    case IDC_PREV_SECOND: OnSecondButton(false); return TRUE;
    case IDC_NEXT_SECOND: OnSecondButton(true); return TRUE;
    case IDC_GO: OnGoButton(); return TRUE;
    default:
      if (ReplayButtonSpeed(id)) {
        OnSpeedButton(id);
        return TRUE;
      }
      return CDialog::OnCommand(wParam, lParam);
  }
}

BOOL CReplayDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The engine moves when the user lets go of the thumb, not during the drag, so one drag costs
  // one jump.
  if (header && header->idFrom == IDC_SLIDER && header->code == NM_RELEASEDCAPTURE) {
    const unsigned clock = replay::SliderClock(slider_.GetPos());
    ShowSliderTime();
    if (engine_.OnSliderReleased(clock)) Redraw();
    if (result) *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CReplayDlg::PreTranslateMessage(MSG* msg) {
  // The keys are taken before the focused control gets them; otherwise the slider would use Page
  // Up and Page Down to move its own thumb.
  if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_PRIOR || msg->wParam == VK_NEXT)) {
    OnPageKey(msg->wParam == VK_NEXT);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

LRESULT CReplayDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The number of a registered message is known only at run time, so it is fetched once and
  // compared here instead of being a case label.
  static const UINT dataMessage = RegisterWindowMessage(kStkReceiverDataMessage);
  if (message == dataMessage) return OnReceiverData(int(wParam), reinterpret_cast<RcvDataPacket*>(lParam));
  return CDialog::WindowProc(message, wParam, lParam);
}

void CReplayDlg::Layout() {
  RECT client{};
  GetClientRect(&client);
  strip_ = RECT{0, client.bottom - kStripHeight, client.right, client.bottom};
  int top = 0;
  // The anchor's rectangle comes in screen coordinates and must be converted. If the anchor does
  // not exist yet, the chart starts at 0 until OnInitDialog calls Layout again.
  if (CWnd* anchor = GetDlgItem(IDC_CHART_ANCHOR)) {
    RECT r{};
    anchor->GetWindowRect(&r);
    ScreenToClient(&r);
    top = r.top;
  }
  // One pixel row is left free above the strip for the line OnPaint draws: in a client 600 high
  // the strip starts at 570 and the chart ends at 569. In a very low window max keeps the bottom
  // from rising above the top.
  chartArea_ = RECT{0, top, client.right, std::max(top, strip_.top - 1)};
}

void CReplayDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  Layout();
  InvalidateRect(nullptr, TRUE);
}

BOOL CReplayDlg::OnEraseBkgnd(CDC* dc) {
  // The chart paints its own area.
  RECT client{};
  GetClientRect(&client);
  dc->FillSolidRect(0, 0, client.right, chartArea_.top, AfxGetProfile().GetColor(15));
  // TRUE tells Windows the background is done, so the chart area is not filled first and does not
  // flicker.
  return TRUE;
}

void CReplayDlg::OnPaint() {
  // The paint DC is needed even if little is drawn: it validates the update region, without which
  // WM_PAINT would keep coming.
  CPaintDC dc(this);
  auto& profile = AfxGetProfile();
  dc.FillSolidRect(&strip_, profile.GetColor(15));
  dc.FillSolidRect(0, strip_.top - 1, strip_.right, 1, profile.GetColor(16));
  chart_.Paint(&dc, chartArea_);
}

HBRUSH CReplayDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (dc && brush_ && ctlColor == uiskin::kCtlColorStatic) {
    dc->SetTextColor(AfxGetProfile().GetColor(25));
    // Transparent text lets the brush show behind the letters, so labels blend into the dialog's
    // background.
    dc->SetBkMode(TRANSPARENT);
    return brush_;
  }
  if (brush_ && ctlColor == uiskin::kCtlColorDialog) return brush_;
  return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

// ---- the custom speed ----

CReplaySpeedDlg::CReplaySpeedDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterReplayDialogs(); }

BOOL CReplaySpeedDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* edit = GetDlgItem(IDC_SPEED)) {
    edit->SendMessage(EM_SETSEL, 0, -1);
    edit->SetFocus();
  }
  // The focus is set here.
  return FALSE;
}

// Runs both ways: it fills the edit box from m_nSpeed when the dialog opens and reads it back on
// UpdateData(TRUE).
void CReplaySpeedDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_SPEED, m_nSpeed); }

void CReplaySpeedDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // 0 is neither a multiple nor a fraction of normal speed, and its button text would be "1/0".
  // The dialog stays open with the text selected for retyping.
  if (m_nSpeed == 0) {
    ::MessageBox(m_hWnd, "不能输入值为0的参数，请重新输入！", kSpeedCaption, MB_OK | MB_ICONSTOP);
    if (CWnd* edit = GetDlgItem(IDC_SPEED)) {
      edit->SendMessage(EM_SETSEL, 0, -1);
      edit->SetFocus();
    }
    return;
  }
  EndDialog(IDOK);
}
