// The behaviour fund panel "行为资金分析（T+0）" of the fund-flow composite
// window: one record of the six behaviour classes drawn as the wheel. In
// the K-line corner (with a chart link) it shows the day under the chart's
// cursor from the daily records, in the intraday corner the minute under
// the intraday cursor from the day's records. Its 参 box opens the weights'
// parameter dialog.
#pragma once

#include <vector>

#include "gdi.h"
#include "packet_records.h"
#include "stock_wnd.h"

struct DrawContext;
struct IStockObject;

class CLuoPanZJWnd : public CStockWnd {
 public:
  CLuoPanZJWnd(IStockHolder* owner, DrawContext* chartLink, BOOL framed);
  ~CLuoPanZJWnd() override;

  void SubscribeData(ISubscriptionCollector* collector, int param) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnChartCursorChanged() override;
  void OnStockChanged(BOOL force) override;
  void OnMinuteCursor(int index) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CLuoPanZJWnd"; }

  // The records of the next paint, sorted by date and time; the one the
  // wheel shows of them (false for none).
  void BuildRecordSet();
  // The stock's daily records from the store, read again on a new stock
  // and on each daily reply rather than at every paint.
  void LoadDaily();
  bool ChooseRecord(SQuillCjData* out) const;
  const std::vector<SQuillCjData>& Records() const { return records_; }
  int TimeCursor() const { return timeCursor_; }
  int DateCursor() const { return dateCursor_; }
  bool IsDayMode() const { return chartLink_ != nullptr; }
  static constexpr RECT kClickBox{0, 20, 20, 40};

 protected:
  void OnLButtonUp(UINT flags, CPoint point) override;

 private:
  void SetStockObject(IStockObject* object);

  std::vector<SQuillCjData> records_;
  std::vector<SQuillCjData> daily_;
  BOOL framed_;
  IStockObject* stockObject_ = nullptr;
  DrawContext* chartLink_;
  int timeCursor_ = 235959;
  int dateCursor_ = 30001231;
  const float* weights_;
  CFont font_;
};

// The bar of a K-line chart the corner panels show: the locked bar, else
// the bar under the cursor, else the last bar (-1 without bars).
int ChartSelectedBar(const DrawContext* link);
