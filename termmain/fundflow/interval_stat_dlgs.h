// The statistics of an interval the user marked on a chart, in six modal
// dialogs: three over K-line bars (dates), three over the minutes of the
// trading day. 主力资金统计 splits the interval's fund flow between 主力 and
// 散户, 供求资金统计 shows its six behaviour classes weighted, 区域统计 sums
// up prices and volumes with the market index's change over the same time.
// The "<" and ">" buttons move the interval's bounds in the chart's own
// record and have the chart repaint, so its mark follows the dialog.
#pragma once

#include <string>
#include <vector>

#include "dialog.h"
#include "gdi.h"
#include "packet_records.h"
#include "stat_chart_wnds.h"

struct INetAsyncRequest;
struct KLineIntervalContext;
struct MinuteStatContext;
class CStock;

// Control ids of the dialog layouts.
enum : UINT {
  IDD_MAIN_FUND_STAT = 455,
  IDD_SUPPLY_DEMAND_STAT = 463,
  IDD_MAIN_FUND_MINUTE_STAT = 464,
  IDD_SUPPLY_DEMAND_MINUTE_STAT = 465,
  IDD_RANGE_STAT = 466,
  IDC_STAT_PLACEHOLDER = 1505,
  IDC_STAT_PIE_PLACEHOLDER = 1561,
  IDC_STAT_WHEEL_PLACEHOLDER = 1562,
  IDC_STAT_COUNT = 9004,
  IDC_STAT_FIRST_PRICE = 9005,
  IDC_STAT_HIGH = 9006,
  IDC_STAT_LOW = 9007,
  IDC_STAT_CLOSE = 9008,
  IDC_STAT_LABEL1 = 9009,  // 换 手 率 / 均价
  IDC_STAT_LABEL2 = 9010,  // 涨 跌 幅
  IDC_STAT_LABEL3 = 9011,  // 成 交 量
  IDC_STAT_START = 9012,
  IDC_STAT_END = 9013,
  IDC_STAT_FLOAT_SHARES = 9014,
  IDC_STAT_TURNOVER = 9015,
  IDC_STAT_AMOUNT = 9016,
  IDC_STAT_AMPLITUDE = 9017,
  IDC_STAT_BALANCE = 9018,
  IDC_STAT_INDEX = 9019,
  IDC_STAT_PERSONAL = 9020,
  IDC_STAT_INSTITUTIONAL = 9025,
  IDC_STAT_VOLUME = 9026,
  IDC_STAT_TURNOVER_VALUE = 9027,
  IDC_STAT_CHANGE = 9028,
  IDC_STAT_END_PREV = 9043,
  IDC_STAT_END_NEXT = 9044,
  IDC_STAT_START_PREV = 9045,
  IDC_STAT_START_NEXT = 9046,
  IDC_STAT_CHART = 999,
  IDC_STAT_WHEEL = 998,
};

enum class KLineStatDialog;

// The modal dialog of a marked interval: of K-line bars (区域统计,
// 主力资金统计, 供求资金统计), and of minutes by the intraday chart's
// command (1000 区域统计, 1001 主力资金统计, 1002 供求资金统计; others
// open nothing and give IDCANCEL).
INT_PTR RunKLineIntervalStat(KLineStatDialog which, KLineIntervalContext& interval, CWnd* parent);
INT_PTR RunMinuteIntervalStat(int command, MinuteStatContext& context, CWnd* parent);

// The market index of a stock's market: "SHHQ000001" for SHHQ,
// "SZHQ399001" for SZHQ, empty for others.
std::string IndexCodeOf(const char* marketCode);

// What the six dialogs share: the chart windows over their placeholders,
// the repeat buttons, the receiver registration and the pending requests.
class CIntervalStatDlg : public CDialog {
 public:
  CIntervalStatDlg(UINT templateId, CWnd* parent);
  ~CIntervalStatDlg() override;
  CIntervalStatDlg(const CIntervalStatDlg&) = delete;
  CIntervalStatDlg& operator=(const CIntervalStatDlg&) = delete;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CFundPieWnd* Pie() const { return pie_; }
  CFundActionBarWnd* Bars() const { return bars_; }
  CRangePieWnd* Wheel() const { return wheel_; }
  CRepeatButton& Button(UINT id);
  std::string ControlText(UINT id) const;
  // The requests waited for: their kind and id.
  struct Pending {
    int kind;
    unsigned id;
  };
  const std::vector<Pending>& PendingRequests() const { return pending_; }

 protected:
  enum class Charts { kPie, kBars, kPieAndWheel };

  // The layout's chart windows; made in OnInitDialog.
  virtual Charts ChartKind() const = 0;
  // The stock's market code, its StkID, and whether a repaint sink is
  // there (the bounds move only with one, but for start "<").
  virtual const char* MarketCode() const = 0;
  virtual uint32_t StockId() const = 0;
  virtual bool HasSink() const = 0;
  virtual void RequestRedraw() = 0;
  virtual int& StartBound() = 0;
  virtual int& EndBound() = 0;
  // Whether the end bound may move on beyond its value.
  virtual bool EndCanGrow() const = 0;
  // The first requests (and figures), and what a moved bound does.
  virtual void Start() = 0;
  virtual void BoundsMoved() = 0;
  virtual void OnStatData(int kind, RcvDataPacket* packet) = 0;
  // The plain layouts fill with the background and mark the chart's top;
  // 466 keeps the standard dialog.
  virtual bool PlainLayout() const { return true; }

  void OnPaint() override;
  void OnDestroy() override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

  void CancelPending();
  // Keeps a request of the kind whose id the service gave (-1 is none).
  void KeepRequest(int kind, int id);
  // Whether the reply is one waited for (the message's kind, the packet's
  // and the request's agree); it is waited for no more.
  bool TakeReply(int kind, const RcvDataPacket* packet);
  void SetText(UINT id, const std::string& text);
  // The 区域统计 texts both kinds of interval share, from 最高价 on.
  struct PriceFigures {
    double high, low, close, average, change, volume, shares, turnover, amount, amplitude;
  };
  void WritePriceFigures(const PriceFigures& f);
  INetAsyncRequest* Net() const;

 private:
  BOOL MakeCharts();
  void PlaceOver(CWnd* chart, UINT placeholder);
  void MoveBound(UINT button);

  CFundPieWnd* pie_ = nullptr;
  CFundActionBarWnd* bars_ = nullptr;
  CRangePieWnd* wheel_ = nullptr;
  CRepeatButton buttons_[4];  // 9043, 9044, 9045, 9046
  CBrush brush_;
  std::vector<Pending> pending_;
  bool registered_ = false;
};

// ---- the K-line bars' dialogs ----

class CDateStatDlg : public CIntervalStatDlg {
 public:
  CDateStatDlg(UINT templateId, KLineIntervalContext* context, CWnd* parent);

 protected:
  const char* MarketCode() const override;
  uint32_t StockId() const override;
  bool HasSink() const override;
  void RequestRedraw() override;
  int& StartBound() override;
  int& EndBound() override;
  bool EndCanGrow() const override;
  // The interval's first and last date; false without stock, bars or an
  // interval.
  bool IntervalDates(uint32_t* first, uint32_t* last, int* lo, int* hi) const;
  // Cancels what is pending and asks for each kind over the dates.
  void RequestDays(std::initializer_list<int> kinds);
  // The packet's records of the stock.
  template <class Record>
  std::vector<Record> StockRecords(const RcvDataPacket* packet) const;
  // 9012, 9013 and 9026 to 9028 over the bars of the two dates.
  void WriteDayPriceTexts(uint32_t firstDate, uint32_t lastDate);

  KLineIntervalContext* context_;
  int none_ = -1;
};

class CMainFundStatDlg : public CDateStatDlg {
 public:
  CMainFundStatDlg(KLineIntervalContext* context, CWnd* parent);

 protected:
  Charts ChartKind() const override { return Charts::kPie; }
  void Start() override { RequestDays({DATAKIND_FUNDFLOW_DAY}); }
  void BoundsMoved() override { RequestDays({DATAKIND_FUNDFLOW_DAY}); }
  void OnStatData(int kind, RcvDataPacket* packet) override;
};

class CSupplyDemandStatDlg : public CDateStatDlg {
 public:
  CSupplyDemandStatDlg(KLineIntervalContext* context, CWnd* parent);

 protected:
  Charts ChartKind() const override { return Charts::kBars; }
  void Start() override { RequestDays({DATAKIND_FUNDACTION_DAY}); }
  void BoundsMoved() override { RequestDays({DATAKIND_FUNDACTION_DAY}); }
  void OnStatData(int kind, RcvDataPacket* packet) override;
};

class CRangeStatDlg : public CDateStatDlg {
 public:
  CRangeStatDlg(KLineIntervalContext* context, CWnd* parent);

 protected:
  Charts ChartKind() const override { return Charts::kPieAndWheel; }
  bool PlainLayout() const override { return false; }
  void Start() override;
  void BoundsMoved() override { Start(); }
  void OnStatData(int kind, RcvDataPacket* packet) override;

 private:
  void ComputePrices();
  std::string IndexChangeText(int lo, int hi);
  // Asks for the market index's bars of the chart's period that the
  // terminal does not hold yet; their reply fills 同期大盘涨跌幅.
  void RequestIndexBars();

  bool indexMissing_ = false;
};

// ---- the minutes' dialogs ----

class CMinuteStatDlg : public CIntervalStatDlg {
 public:
  CMinuteStatDlg(UINT templateId, MinuteStatContext* context, CWnd* parent);

 protected:
  const char* MarketCode() const override;
  uint32_t StockId() const override;
  bool HasSink() const override;
  void RequestRedraw() override;
  int& StartBound() override;
  int& EndBound() override;
  bool EndCanGrow() const override;
  void BoundsMoved() override { Compute(); }
  virtual void Compute() = 0;
  // Merges an intraday reply into the chart's stock, then recomputes.
  void MergeAndCompute(int kind, RcvDataPacket* packet);
  CStock* Stock() const;
  // The interval's times and the minute scan over the stock's minutes.
  int T1() const;
  int T2() const;
  // The day's records of a series as (time) keys, for the interval scan.
  template <class Series>
  static std::vector<uint32_t> TimesOf(const Series& series);
  // 9012, 9013 and 9026 to 9028 of the interval's minutes.
  void WritePriceTexts();
  // The pie of the interval's fund flow: the end record less the base.
  void FillFundPie();

  MinuteStatContext* context_;
  int none_ = -1;
};

class CMainFundMinuteStatDlg : public CMinuteStatDlg {
 public:
  CMainFundMinuteStatDlg(MinuteStatContext* context, CWnd* parent);

 protected:
  Charts ChartKind() const override { return Charts::kPie; }
  void Start() override;
  void Compute() override;
  void OnStatData(int kind, RcvDataPacket* packet) override;
};

class CSupplyDemandMinuteStatDlg : public CMinuteStatDlg {
 public:
  CSupplyDemandMinuteStatDlg(MinuteStatContext* context, CWnd* parent);

 protected:
  Charts ChartKind() const override { return Charts::kBars; }
  void Start() override;
  void Compute() override;
  void OnStatData(int kind, RcvDataPacket* packet) override;
};

class CRangeMinuteStatDlg : public CMinuteStatDlg {
 public:
  CRangeMinuteStatDlg(MinuteStatContext* context, CWnd* parent);

  const std::vector<minute_t>& IndexMinutes() const { return indexMinutes_; }

 protected:
  Charts ChartKind() const override { return Charts::kPieAndWheel; }
  bool PlainLayout() const override { return false; }
  void Start() override;
  void Compute() override;
  void OnStatData(int kind, RcvDataPacket* packet) override;

 private:
  std::string IndexChangeText();

  std::vector<minute_t> indexMinutes_;
};
