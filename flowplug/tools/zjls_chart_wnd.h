// The body of 资金流速计: the pool list on the left, an intraday pane over a
// K-line pane in the middle and the speed gauge on the right. It keeps a
// row per A-share in a live table that pushes keep current and a history
// table computed for a past day on a worker, and builds the list of the
// chosen tab (1 涨停预报, 2 跌停预报, 3 资金流速) from the active one.
#pragma once

#include <atomic>
#include <memory>
#include <unordered_set>
#include <vector>

#include "pattern_file.h"
#include "wnd.h"
#include "zjls_rows.h"

class CKLinePaneWnd;
class CZJLSGaugeWnd;
class CZJLSPoolList;
struct ISubscriptionCollector;

class CZJLSChartWnd final : public CWnd, private ZJLSRowSink {
 public:
  static constexpr UINT kListId = 1001;
  static constexpr UINT kKLineId = 1002;
  static constexpr UINT kIntradayId = 1003;
  static constexpr UINT kGaugeId = 1004;

  explicit CZJLSChartWnd(CWnd* owner);
  ~CZJLSChartWnd() override;

  // The view's date picker, 计算, 取消, progress bar, 隐藏K线 and check box.
  void SetControls(CWnd* picker, CWnd* compute, CWnd* cancel, CWnd* progress, CWnd* toggle, CWnd* check);
  // Loads the index thresholds for the date (nothing for the date loaded).
  void SetDate(uint32_t date);
  void SetPool(int pool);
  void RebuildList();
  // userAction: 1 from 计算, 0 from a state load.
  void Compute(int userAction);
  void ToggleCharts();
  void SetFavouritesOnly(int flag);
  void Cancel() { cancel_ = 1; }
  BOOL SubscribeData(ISubscriptionCollector* collector, int param);
  void OnReceiverData(int kind, const RcvDataPacket* packet);
  void RefreshColors();
  int SaveState(BYTE* buffer, int size);
  BOOL LoadState(const BYTE* data, int size, BOOL apply);
  void UpdateGauge();

  // The filter block of 参数设置.
  ZJLSParams& Filters() { return filters_; }
  CZJLSPoolList* List() const { return list_.get(); }
  CKLinePaneWnd* KLinePane() const { return kline_.get(); }
  CKLinePaneWnd* IntradayPane() const { return intraday_.get(); }
  CZJLSGaugeWnd* Gauge() const { return gauge_.get(); }
  CZJLSRows& Rows() { return rows_; }
  bool LiveMode() const { return live_; }
  bool Running() const { return running_.load() != 0; }
  bool ChartsHidden() const { return chartsHidden_; }
  float Split1() const { return split1_; }
  float Split2() const { return split2_; }
  uint32_t ThresholdDate() const { return thresholdDate_; }
  ForecastThresholds Thresholds() const { return ThresholdsFor(indexHigh_, indexLow_, indexPrice_); }
  const std::unordered_set<uint32_t>& Favourites() const { return favourites_; }
  // Waits for a running worker after asking it to stop.
  void StopWorker(bool closing);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnCaptureChanged(CWnd* wnd) override;

 private:
  // ZJLSRowSink.
  int ShownPool() override;
  IStockObject* FocusedStock() override;
  void RowChanged(const PoolRow& row) override;
  void GaugeChanged() override { UpdateGauge(); }
  void ForecastsChanged(const std::vector<uint32_t>& stkIds) override { MergeListed(stkIds); }
  void FirstPrices(const std::vector<uint32_t>& stkIds) override { MergeListed(stkIds); }
  void FieldChanged(int field) override;
  void IndexPrice(float price) override { indexPrice_ = price; }

  void Layout();
  void BuildFavourites();
  std::vector<PoolRow> FilteredRows(int pool) const;
  bool Keeps(const PoolRow& row, int pool, const ForecastThresholds& limits) const;
  // The rows of these stocks enter, stay in or leave the list by the
  // list's rule.
  void MergeListed(const std::vector<uint32_t>& stkIds);
  void ShowCurrent();
  void OnCalcDone(const std::vector<PoolRow>* rows);
  void Reset();
  uint32_t PickerDate() const;
  void Notify(UINT message, WPARAM wParam, LPARAM lParam, bool send);
  int DividerAt(int x) const;
  void DragTo(int x);

  CWnd* owner_;
  std::unique_ptr<CZJLSPoolList> list_;
  std::unique_ptr<CKLinePaneWnd> kline_;
  std::unique_ptr<CKLinePaneWnd> intraday_;
  std::unique_ptr<CZJLSGaugeWnd> gauge_;
  float split1_ = 0.5f;
  float split2_ = 0.75f;
  std::atomic<int> cancel_{0};
  bool workerStarted_ = false;
  std::atomic<int> running_{0};
  std::atomic<int> closing_{0};
  uint32_t thresholdDate_ = 0;
  uint32_t calculationDate_ = 0;
  CWnd* controls_[6] = {};
  CZJLSRows rows_;
  // The worker's copy of the live rows and its results.
  std::vector<PoolRow> work_;
  uint32_t workDate_ = 0;
  bool live_ = true;
  bool chartsHidden_ = false;
  // Not loaded: -1.0, a value the figures never take.
  float indexHigh_ = -1.0f;
  float indexLow_ = -1.0f;
  float indexPrice_ = -1.0f;
  int keepPosition_ = 1;
  int favouritesOnly_ = 0;
  std::unordered_set<uint32_t> favourites_;
  ZJLSParams filters_{};
  int dragging_ = 0;  // 1 or 2 while a divider moves
};
