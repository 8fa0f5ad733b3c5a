// The market-replay dialog (423) the intraday view shows above its charts:
// the user picks a past trading day, an interval of it and a speed, and
// plays the day or steps through it by second or by trade in the dialog's
// own intraday chart. The engine does the moves; the dialog asks for the
// day's records, takes the replies, runs the play timer and keeps the
// slider and the time label with the cursor. Its window can be destroyed
// and made again while the object, its store and its state live on.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "button_st.h"
#include "datetime_picker.h"
#include "dialog.h"
#include "plugin_api.h"
#include "replay_engine.h"
#include "rline_chart.h"
#include "trackbar.h"
#include "win_string.h"

struct RcvDataPacket;

class CReplayDlg : public CDialog, public IPersistState {
 public:
  static constexpr UINT IDD = 423;
  enum : UINT {
    IDC_START = 1500,
    IDC_END = 1150,
    IDC_SPEED_NORMAL = 1139,  // 1139..1145: 正常 2倍 4倍 8倍 1/2 1/4 1/8
    IDC_SPEED_LAST = 1145,
    IDC_SPEED_CUSTOM = 1146,
    IDC_PREV_TRADE = 1403,
    IDC_NEXT_TRADE = 1404,
    IDC_PREV_SECOND = 1405,
    IDC_NEXT_SECOND = 1406,
    IDC_PAUSE = 1502,
    IDC_PLAY = 1503,
    IDC_SLIDER = 1504,
    IDC_CHART_ANCHOR = 1505,
    IDC_STRIP_ANCHOR = 1506,
    IDC_TIME = 1509,
    IDC_DATE = 1499,
    IDC_GO = 1533,
  };
  static constexpr UINT_PTR kPlayTimer = 1001;
  // The first day that can be replayed.
  static constexpr uint32_t kFirstDate = 20110101;

  CReplayDlg();
  ~CReplayDlg() override;

  // Makes the window (modeless, owned by the parent's top-level window);
  // the flag is cleared when the user closes it.
  BOOL CreateModeless(int* shownFlag, CWnd* parent = nullptr);
  CWnd* Window() { return this; }

  void StartReplay(const char* marketCode, int date);
  void EnableControls(BOOL enable);
  // Plays from the cursor; from the pickers, the interval is read (and
  // corrected) first.
  void StartPlay(BOOL fromPickers);
  void Pause();
  // The chart shows the stock as the cursor left it, at once.
  void Redraw();
  LRESULT OnReceiverData(int kind, RcvDataPacket* packet);

  CRlineChartHost& Chart() { return chart_; }
  CReplayEngine& Engine() { return engine_; }
  BOOL IsPlaying() const { return playing_; }
  int Speed() const { return speed_; }
  int SelectedSpeedButton() const { return speedButton_; }
  uint32_t ReplayDate() const { return date_; }
  const CString& Code() const { return code_; }
  unsigned IntervalStart() const { return start_; }
  unsigned IntervalEnd() const { return end_; }
  size_t PendingCount() const { return pending_.size(); }

  // IPersistState: the 63-byte record of the speed, the cursor, the
  // interval, the date and the stock.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* buffer, int size, BOOL apply) override;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  // Enter plays nothing; Escape closes as the caption's button does.
  void OnOK() override {}
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  void OnClose() override;
  void OnDestroy() override;

 private:
  void RequestReplayData();
  void CancelPending();
  void SelectSpeedButton(int id);
  void OnSpeedButton(int id);
  void OnCustomSpeed();
  // A new speed while playing restarts the timer with its period.
  void RestartIfPlaying();
  void OnGoButton();
  void OnPageKey(bool next);
  void OnSecondButton(bool next);
  // The slider and the time label at the clock time.
  void ShowClock(unsigned clock);
  void ShowSliderTime();
  void SetPickerClock(UINT id, unsigned clock);
  unsigned PickerClock(UINT id) const;
  void Layout();

  CRlineChartHost chart_;
  CReplayEngine engine_;  // the store and the cursor
  std::unordered_set<unsigned> pending_;
  HBRUSH brush_ = nullptr;
  int* shownFlag_ = nullptr;
  RECT chartArea_{}, strip_{};
  int speedButton_ = -1;
  int speed_ = 1;
  BOOL playing_ = FALSE;
  unsigned end_ = 0, start_ = 0;
  BOOL loaded_ = TRUE;
  uint32_t date_ = 0;
  CString code_;
  CButtonST speedButtons_[8];  // 1139..1146
  CDateTimeCtrl startPicker_, endPicker_, datePicker_;
  CSliderCtrl slider_;
};

// The custom replay speed (424 "重放速率设置"): any integer but 0.
class CReplaySpeedDlg : public CDialog {
 public:
  static constexpr UINT IDD = 424;
  static constexpr UINT IDC_SPEED = 1507;

  explicit CReplaySpeedDlg(CWnd* parent = nullptr);
  int m_nSpeed = 1;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
};

// The speed of a speed button (1139..1145), 0 for another id.
int ReplayButtonSpeed(int id);
// The text of the custom button for a speed: "3倍", or "1/3" below 1.
CString ReplayCustomSpeedText(int speed);
// The weekday shown in the title, 日 一 ... 六 for YYYYMMDD; and the
// weekday itself (0 Sunday).
int ReplayWeekday(uint32_t date);
// The previous or next weekday of a date (Saturdays and Sundays skipped).
uint32_t ReplayNextWeekday(uint32_t date, bool next);
