// The window through which an intraday chart shows one stock: the minute
// line window, under it for a stock (not an index) a band with either the
// level-2 sheet (买卖队列, 逐笔成交, 个股新闻) or the news sheet, and the
// corner page at the right behind a draggable splitter. It draws only its
// background and the splitter line; it is the hub through which the chart's
// data, subscriptions, cursor and state reach the children.
#pragma once

#include <cstdint>

#include "plugin_api.h"
#include "wnd.h"

class CMinuteLineWnd;
class CRlineCornerPage;
class CTabSheet;
class IStockHolder;
struct ISubscriptionCollector;
struct RcvDataPacket;
class CString;

class CMinuteCharWnd : public CWnd, public IPersistState {
 public:
  static constexpr UINT kLineId = 1;
  static constexpr UINT kCornerId = 2;
  static constexpr UINT kLevel2Id = 3;
  static constexpr UINT kNewsId = 6;
  static constexpr int kBandHeight = 157;
  static constexpr int kSplitLimit = 100;
  static constexpr UINT kSplitCursor = 30980;

  explicit CMinuteCharWnd(IStockHolder* owner);
  ~CMinuteCharWnd() override;
  CMinuteCharWnd(const CMinuteCharWnd&) = delete;
  CMinuteCharWnd& operator=(const CMinuteCharWnd&) = delete;

  virtual void BroadcastMinuteCursor(int relative, int value);
  virtual void ListPageUp();
  virtual void ListPageDown();
  virtual uint8_t* SaveBlob(int* outSize);
  virtual void LoadBlob(const void* blob, int size);
  virtual const char* GetClassName() { return "CMinuteCharWnd"; }

  void RedrawNow(int hint);
  void UpdateLayout(BOOL force);
  void SubscribeData(ISubscriptionCollector* collector, int param);
  void OnData(int kind, RcvDataPacket* packet);
  void OnViewModeChanged();
  void ReloadTechs(const std::vector<CString>& names);
  void SetSimpleMode(BOOL simple);
  void SetHistoryMode(BOOL history);
  void SetViewState(int mode, int first, int second);
  int EnsureChildObjects(CWnd* parent);
  void SetHistoryDate(int yyyymmdd);
  void RecalcLayout();
  // The kind the window would lay out now: 0 line window only, 1 with the
  // corner page (index), 2 with the news band, 3 with the level-2 band.
  int ComputeLayoutKind();

  // IPersistState
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* buffer, int size, BOOL apply) override;

  CMinuteLineWnd* LineWnd() const { return line_; }
  CTabSheet* Level2Sheet() const { return level2_; }
  CTabSheet* NewsSheet() const { return news_; }
  CRlineCornerPage* CornerPage() const { return corner_; }
  float GetSplitRatio() const { return split_; }
  void SetSplitRatio(float ratio) { split_ = ratio; }
  int GetLayoutKind() const { return kind_; }
  BOOL IsSimple() const { return simple_; }
  // The splitter's x in client coordinates.
  int SplitX() const;
  // The ratio a drag to x gives, kept 100 pixels from both edges.
  static float DraggedRatio(int x, int left, int right);

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnCaptureChanged(CWnd* wnd) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL CreateChildren(BOOL createWindows);
  void DestroyChildren();
  bool IsIndexStock();
  bool IsLevel2Stock();
  bool HasChildren() const { return line_ && level2_ && news_ && corner_; }

  IStockHolder* owner_;
  CMinuteLineWnd* line_ = nullptr;
  CTabSheet* level2_ = nullptr;
  CTabSheet* news_ = nullptr;
  CRlineCornerPage* corner_ = nullptr;
  float split_ = 0.7f;
  int kind_ = -1;
  BOOL simple_ = FALSE;
  BOOL history_ = FALSE;
  int historyDate_ = 0;
  bool dragging_ = false;
};
