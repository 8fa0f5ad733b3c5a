// Panels that own and lay out child panels: the abstract container, the
// plate whose rectangles come from an exchangeable layout rule, and the leaf
// panel that paints through an exchangeable painter.
#pragma once

#include <vector>

#include "base_wnd.h"

class CLayout;

class CContainerWnd : public CBaseWnd {
 public:
  CContainerWnd();
  ~CContainerWnd() override;

  // Children are appended constructed, before the container is created;
  // they are owned from then on. A null entry is skipped everywhere.
  void AddChild(CBaseWnd* child) { children_.push_back(child); }
  int GetChildCount() const { return int(children_.size()); }
  CBaseWnd* GetChild(int i) const { return i >= 0 && i < GetChildCount() ? children_[size_t(i)] : nullptr; }
  CBaseWnd* GetMaximizedChild() const { return maximized_; }

  void EnableMaximize() { maximizeEnabled_ = 1; }

  void CreateChildren(const CRectArray& rects) override;
  void RedrawNow(int hint) override;
  void RecalcLayout() override;

 protected:
  void OnPaint() override;
  LRESULT OnDBClickWindow(WPARAM wParam, LPARAM lParam);

  std::vector<CBaseWnd*> children_;
  CBaseWnd* maximized_ = nullptr;
  int maximizeEnabled_ = 0;
};

class CBaseWndPlate : public CContainerWnd {
 public:
  CBaseWndPlate();
  ~CBaseWndPlate() override;

  // The plate owns its rule; setting another deletes the old one.
  void SetLayout(CLayout* layout);
  CLayout* GetLayout() const { return layout_; }

  void CalcLayout(const RECT& client, CRectArray& out) override;
  void SubscribeData(ISubscriptionCollector* collector, int cookie) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnChartCursorChanged() override;
  void OnStockChanged(BOOL force) override;
  void OnMinuteCursor(int minute) override;
  const char* GetClassName() override { return "CBaseWndPlate"; }

 private:
  // Calls f on every child whose window is visible, in child order.
  template <class F>
  void ForVisibleChildren(F f);

  CLayout* layout_ = nullptr;
};

// Paints a rectangle for a leaf panel.
class CPanelPainter {
 public:
  virtual ~CPanelPainter() = default;
  virtual int Draw(CDC* dc, const RECT* rect) = 0;
  virtual void SetOwner(CWnd* owner) = 0;
};

class CStaticWnd : public CBaseWnd {
 public:
  CStaticWnd() = default;
  ~CStaticWnd() override;

  // Deletes the previous painter when the panel owns it.
  void SetPainter(CPanelPainter* painter);
  CPanelPainter* GetPainter() const { return painter_; }
  void SetOwnsPainter(BOOL owns) { ownsPainter_ = owns ? 1 : 0; }

  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CStaticWnd"; }

 private:
  BYTE ownsPainter_ = 1;
  CPanelPainter* painter_ = nullptr;
};
