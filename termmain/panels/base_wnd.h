// The root of every panel window: a child window whose class is named after
// the panel, painted only through a back buffer by the virtual Draw, laid
// out and populated by CalcLayout and CreateChildren when it is created, and
// driven by its owner through the virtual data entry points below.
#pragma once

#include "panel_rect.h"
#include "wnd.h"

class CDC;
struct ISubscriptionCollector;
struct RcvDataPacket;

// The registered message a panel sends its parent on a double click
// (wParam the panel, lParam 0); containers maximise the panel on it.
UINT DBClickWindowMessage();

// The process-wide panel id counter: the next id, one above the last one
// handed out (the first is 0x100000). Ids are never reused.
UINT NextPanelId();

class CBaseWnd : public CWnd {
 public:
  CBaseWnd();
  ~CBaseWnd() override;

  virtual void RedrawNow(int hint);
  virtual void SubscribeData(ISubscriptionCollector* collector, int cookie);
  virtual void OnData(int kind, RcvDataPacket* packet);
  virtual void OnChartCursorChanged();
  virtual void OnStockChanged(BOOL force);
  virtual void OnMinuteCursor(int minute);
  virtual void SetHistoryMode(int mode);
  virtual int SaveState(char* buffer, int size);
  virtual BOOL LoadState(const char* buffer, int size, BOOL apply);
  virtual void CreateChildren(const CRectArray& rects);
  virtual void CalcLayout(const RECT& client, CRectArray& out);
  virtual void Draw(CDC* dc);
  virtual void RecalcLayout();
  virtual BOOL CreateWnd(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                         CCreateContext* context);
  virtual BOOL CreateChild(const RECT& rect, CWnd* parent, UINT id, BOOL visible);
  virtual BOOL CreateAuto(CWnd* parent, BOOL visible);
  virtual const char* GetClassName() = 0;

  // Registers the panel's window class first (once per class name).
  BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              CCreateContext* context = nullptr) override;

  static void MoveAndShow(CBaseWnd* panel, const RECT& rect);
  static void PlaceChild(CBaseWnd* panel, const RECT& rect, CWnd* parent, UINT id);

  int GetHistoryFlag() const { return historyFlag_; }
  int GetLastStockId() const { return lastStockId_; }
  void SetLastStockId(int id) { lastStockId_ = id; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;

  // Draw into a fresh back buffer over the target, then copy it.
  void PaintThroughBackBuffer(CDC* target);

  int historyFlag_ = 0;
  int lastStockId_ = -1;
};
