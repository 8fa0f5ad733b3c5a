// The minute line window: from top to bottom the minute line control, up
// to two indicator panes, the time-axis strip with the cursor's red tag and
// the indicator tab strip. It routes data, subscriptions, stock changes and
// the minute cursor among them, and keeps which panes are shown in the
// profile (per chart name), in its state record and in its blob.
#pragma once

#include <cstdint>
#include <vector>

#include "container_wnd.h"
#include "minute_line_ctrl.h"
#include "tab_wnd.h"
#include "win_string.h"

class CTechLineWnd;

// The time axis under the chart: the five clock marks and the tag of the
// cursor minute.
class CTimeAxisPainter : public CPanelPainter {
 public:
  int Draw(CDC* dc, const RECT* rect) override;
  void SetOwner(CWnd* owner) override { owner_ = owner; }
  void SetMinute(int minute);
  int GetMinute() const { return minute_; }
  const RECT& LastTag() const { return lastTag_; }

 private:
  RECT lastTag_{};
  int minute_ = -1;
  CWnd* owner_ = nullptr;
  RECT lastRect_{};
  int digitWidth_ = 6;
};

class CMinuteLineWnd : public CStockWnd {
 public:
  static constexpr UINT kTabStripId = 220;
  static constexpr UINT kPaneClosedMessage = WM_USER + 511;

  CMinuteLineWnd(IStockHolder* owner, BOOL ownsPanes);
  ~CMinuteLineWnd() override;

  void AddTechPane(const char* name, CTechLineWnd* pane);

  void RedrawNow(int hint) override;
  void SubscribeData(ISubscriptionCollector* collector, int cookie) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnStockChanged(BOOL force) override;
  void SetHistoryMode(int mode) override;
  int SaveState(char* buffer, int size) override;
  BOOL LoadState(const char* buffer, int size, BOOL apply) override;
  void CreateChildren(const CRectArray& rects) override;
  void CalcLayout(const RECT& client, CRectArray& out) override;
  void Draw(CDC* dc) override;
  void RecalcLayout() override;
  const char* GetClassName() override { return "CMinuteLineWnd"; }

  virtual void ListPageUp() { line_.ListPageUp(); }
  virtual void ListPageDown() { line_.ListPageDown(); }
  virtual uint8_t* SaveBlob(int* outSize);
  virtual void LoadBlob(const void* blob, int size);

  void OnViewModeChanged() {
    line_.OnStockChanged(FALSE);
    Relayout();
  }
  void SetSimpleMode(BOOL simple);
  void SetHistoryDate(int yyyymmdd);
  void SetViewState(int mode, int first, int second) { line_.SetViewState(mode, first, second); }
  // The panes of those names become the shown ones, and the profile's list.
  void ReloadTechs(const std::vector<CString>& names);
  void SetShownPanes(const std::vector<UINT>& panes);

  CMinuteLineCtrl& Line() { return line_; }
  CTabWnd& Tabs() { return tabs_; }
  CStaticWnd& TimeAxis() { return timeAxis_; }
  CTimeAxisPainter* AxisPainter() { return painter_; }
  const std::vector<UINT>& ShownPanes() const { return shown_; }
  CTechLineWnd* Pane(int i) const { return i >= 0 && i < int(panes_.size()) ? panes_[size_t(i)] : nullptr; }
  int GetMaxShownPanes() const { return maxShown_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

 private:
  void OnTabSelected();
  void OnPaneClosed(UINT id, CTechLineWnd* pane);
  void OnCursor(WPARAM wParam, LPARAM lParam);
  void SaveShownToProfile();
  void LayoutPanes(const RECT& area);
  void PlaceChildren(const CRectArray& r);
  // Places the children again and repaints the window.
  void Relayout();

  CMinuteLineCtrl line_;
  CStaticWnd timeAxis_;
  CTabWnd tabs_{1};
  CTimeAxisPainter* painter_;
  BOOL simple_ = FALSE;
  int historyDate_ = 0;
  std::vector<CTechLineWnd*> panes_;
  std::vector<UINT> shown_;
  int maxShown_ = 2;
  BOOL ownsPanes_;
  std::vector<UINT> loadedIds_;
};
