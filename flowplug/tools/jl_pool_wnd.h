// The body of 操盘精灵监控: the pool lists 波段池, 中线池 and 价值池 stacked
// in a left column, an intraday pane above a K-line pane on the right,
// four splitters, the zoom of one list to the whole column, and the
// state of its layout and children.
#pragma once

#include <memory>
#include <vector>

#include "pool_list_owners.h"
#include "pool_records.h"
#include "wnd.h"

class CJLSignalList;
class CKLinePaneWnd;

class CJLPoolWnd final : public CWnd, public SignalListOwner {
 public:
  static constexpr UINT kWaveId = 1001;
  static constexpr UINT kMiddleId = 1002;
  static constexpr UINT kValueId = 1003;
  static constexpr UINT kKLineId = 1004;
  static constexpr UINT kIntradayId = 1005;

  CJLPoolWnd();
  ~CJLPoolWnd() override;

  void SetMode(int view);
  void SetRows(const std::vector<InfoSignalRecord>& wave, const std::vector<InfoSignalRecord>& middle,
               const std::vector<InfoSignalRecord>& value);
  void UpdateQuotes(const StockMap<float>& values, int type);
  void UpsertSignals(const std::vector<InfoSignalRecord>& records);
  void ShowStock(IStockObject* stock, int pool) override;
  void RefreshColors();
  int SaveState(BYTE* buffer, int size);
  BOOL LoadState(const BYTE* state, int length, BOOL apply);

  // Pool 1 波段, 2 中线, 3 价值.
  CJLSignalList* List(int pool) const;
  CKLinePaneWnd* KLinePane() const { return kline_.get(); }
  CKLinePaneWnd* IntradayPane() const { return intraday_.get(); }
  HWND ZoomedList() const { return zoomed_; }
  float Ratio(int which) const { return ratios_[which]; }  // 0 width, 1 pane, 2 first, 3 second

  // The splits in client coordinates, as the last layout made them.
  int SplitX() const;
  int PaneSplitY() const;
  int ListSplitY(int which) const;  // 0 first, 1 second

 protected:
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Layout();
  bool AllChildren() const;
  void DestroyChildren();
  void Drag(int zone);
  int ZoneAt(CPoint point) const;

  std::unique_ptr<CJLSignalList> lists_[3];
  std::unique_ptr<CKLinePaneWnd> kline_;
  std::unique_ptr<CKLinePaneWnd> intraday_;
  // Width share of the lists, height share of the intraday pane, bottoms
  // of 波段 and 中线.
  float ratios_[4] = {0.7f, 0.5f, 0.33f, 0.67f};
  HWND zoomed_ = 0;
};
