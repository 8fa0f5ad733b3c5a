// The minute line control: one stock's price and average lines and its
// volume bars over the trading day with their grids, a cross-hair, a value
// tag and a tip; in the list modes the day's ticks or minutes as pages of
// columns, and the large orders of both markets in mode 4. Its stock is
// the owner's. It asks for the day's series on every stock change and
// follows the pushes the frame's round subscribes.
#pragma once

#include "intraday_services.h"
#include "kline_records.h"
#include "stock_wnd.h"

class CMinuteLineCtrl : public CStockWnd {
 public:
  static constexpr UINT kCursorMessage = WM_USER + 510;

  explicit CMinuteLineCtrl(IStockHolder* owner);
  ~CMinuteLineCtrl() override;

  void SubscribeData(ISubscriptionCollector* collector, int cookie) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnStockChanged(BOOL force) override;
  void OnMinuteCursor(int minute) override;
  void CalcLayout(const RECT& client, CRectArray& out) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CMinuteLineCtrl"; }
  virtual const char* GetTipFormat() { return "时间 %s 价格 %.2f 量(手) %.0f 额(元) %s"; }

  void SetSimpleMode(BOOL simple) { simple_ = simple; }
  BOOL IsSimpleMode() const { return simple_; }
  void SetHistoryDate(int yyyymmdd);
  int GetHistoryDate() const { return historyDate_; }
  void SetViewState(int mode, int first, int second);
  void ListPageUp();
  void ListPageDown();

  int GetCursorMinute() const { return cursorMinute_; }
  int GetPendingRequest() const { return pending_; }
  const RECT& GetPriceRect() const { return priceRect_; }
  const MinuteStatContext& GetStatContext() const { return stat_; }
  // The list page of the client: columns times rows.
  int ListPage() const;
  // The x of the trading second t in the price pane (the painting's mapping).
  static int SecondToX(const RECT& price, double t, double daySeconds);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  int CurrentMode() const;
  void CancelPending();
  void NotifyCursor();
  double HistoryReference();
  void DrawSelectionBand(CDC* dc, const RECT& client, const RECT& price);
  void DrawMinuteLines(CDC* dc, const RECT& client, const RECT& title, const RECT& price, const RECT& volume);
  void DrawGrid(CDC* dc, const RECT& price, const RECT& volume, double ref, double bottom, double top,
                double volMax, int digits);
  void DrawValueTag(CDC* dc, const RECT& client, const RECT& r, double low, double high, int digits, int y);
  void DrawCrossHair(CDC* dc, const RECT& title, const RECT& price, const RECT& volume);
  void DrawList(CDC* dc, const RECT& client, int mode);
  void DrawBigOrders(CDC* dc, const RECT& client);
  int ListCount(int mode);

  // What the statistics dialogs call to have the chart repaint: the one
  // sink interface of both charts' statistics.
  struct RedrawSink : IRedrawSink {
    CMinuteLineCtrl* ctrl;
    explicit RedrawSink(CMinuteLineCtrl* c) : ctrl(c) {}
    virtual ~RedrawSink() = default;
    void RequestRedraw() override;
  } sink_{this};
  int cursorMinute_ = -1;
  BOOL simple_ = FALSE;
  int cursorY_ = -1;
  int requestedMode_;
  int requestedStock_ = -2;
  int pending_ = 0;
  RECT priceRect_{};
  int historyDate_ = 0;
  float historyReference_ = -1;
  float historyOpen_ = -1;
  int ownListPosition_ = -1;
  MinuteStatContext stat_;
  // The interval drag: its start point while the button is down.
  bool dragging_ = false;
  POINT dragStart_{};
  RECT band_{};
};

// The fund-flow windows' variant: the tip shows the price only.
class CCompactMinuteLineCtrl : public CMinuteLineCtrl {
 public:
  explicit CCompactMinuteLineCtrl(IStockHolder* owner) : CMinuteLineCtrl(owner) {}
  const char* GetTipFormat() override { return "%.0s价格 %.2f"; }
};
