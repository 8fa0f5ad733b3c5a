// The base of the system's own indicators and the chart's map of them. An
// indicator is not a window: the chart hands it a pane rectangle and its
// device context, and it draws the pane, keeps its value range, answers
// the buttons of its title bar and may ask for data of its own.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "kline_records.h"

class CDC;
class CWnd;
class IStockHolder;
struct ISubscriptionCollector;
struct RcvDataPacket;

class CTechIndicator {
 public:
  CTechIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id, BOOL compact);
  CTechIndicator(const CTechIndicator&) = delete;
  CTechIndicator& operator=(const CTechIndicator&) = delete;

  // The COM-style slots count nothing.
  virtual HRESULT QueryInterface(REFIID, void**) { return 0; }
  virtual ULONG AddRef() { return 0; }
  virtual ULONG Release() { return 0; }
  virtual int SaveState(BYTE* buffer, int size);
  virtual BOOL LoadState(const BYTE* data, int size, BOOL apply);
  virtual ~CTechIndicator();
  // Title-bar button under the point: 3 select box, 2 close, 1 maximise, 0
  // help, -1 none.
  virtual int HitTest(int x, int y);
  virtual void SetRect(int left, int top, int right, int bottom);
  virtual const char* GetHelpText() { return nullptr; }
  virtual int OnStockChanged();
  virtual void SubscribeData(ISubscriptionCollector*, int) {}
  virtual void OnDataArrived(int, RcvDataPacket*) {}
  virtual BOOL IsPendingRequest(unsigned requestId);
  virtual void DrawLegend(CDC*) {}
  virtual void SyncParameters() {}
  virtual BOOL OnTitleClick(int, int) { return 0; }
  virtual void Draw(CDC* dc);
  virtual void DrawAxisLabels(CDC* dc);
  virtual BOOL CalcRange() { return 0; }
  virtual void CancelRequests();

  void SetRect(const RECT& r) { SetRect(r.left, r.top, r.right, r.bottom); }
  // Draws the whole pane at its rectangle.
  void DrawLegendBar(CDC* dc);
  // The range over the chart's visible bars, computed again when they
  // changed; FALSE when it cannot be computed.
  BOOL GetRange(int ignored, float* min, float* max);
  int ValueToY(float value);
  float YToValue(int y);

  int GetId() const { return id_; }
  const RECT& GetPaneRect() const { return pane_; }
  const RECT& GetBodyRect() const { return body_; }
  const RECT& GetAxisRect() const { return axis_; }

 protected:
  // The title bar's boxes, from the right end leftwards.
  RECT SelectBox() const;
  RECT CloseBox() const;
  RECT MaxBox() const;
  RECT HelpBox() const;
  bool RangeUnset() const;
  // Whether the holder's stock is another than the one in *stkId (or
  // *marketCode); stores it and forgets the cached visible bars.
  bool TakeNewStock(DWORD* stkId);
  bool TakeNewStock(std::string* marketCode);

  DrawContext* context_;
  CWnd* owner_;
  IStockHolder* holder_;
  RECT body_{}, title_{}, pane_{}, axis_{};
  BOOL compact_;
  float max_, min_;
  int id_;
  int cachedFirst_ = -1, cachedLast_ = -1;
  int selectBox_[4] = {100, 0, 0, 18};
  int helpBox_[4] = {14, 2, 28, 16};
  int closeBox_[4] = {14, 2, 28, 16};
  int maxBox_[4] = {14, 2, 28, 16};
  int titleHeight_ = 20;
  std::unordered_set<unsigned> pending_;
};

class CTechIndicatorMap {
 public:
  CTechIndicatorMap(CWnd* owner, IStockHolder* holder, DrawContext* context);
  ~CTechIndicatorMap();
  CTechIndicatorMap(const CTechIndicatorMap&) = delete;
  CTechIndicatorMap& operator=(const CTechIndicatorMap&) = delete;

  // One object per id that has a class of the system's own indicators:
  // the chip panes, the valuation lines, the leader panes, the cost lines
  // and the long/short marks.
  void CreateAll();
  CTechIndicator* Find(int id) const;
  void DeleteAll();
  int GetCount() const { return int(items_.size()); }
  // Takes an indicator over (a class made elsewhere, a test's).
  void Insert(int id, std::unique_ptr<CTechIndicator> indicator);

 private:
  CWnd* owner_;
  IStockHolder* holder_;
  DrawContext* context_;
  std::unordered_map<unsigned, std::unique_ptr<CTechIndicator>> items_;
};
