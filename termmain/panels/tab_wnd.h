// A row of owner-drawn text tabs, and the container that shows one page at
// a time under such a row.
#pragma once

#include <memory>
#include <vector>

#include "container_wnd.h"
#include "win_string.h"

// One tab's place: the whole tab and its text.
struct TabRecord {
  RECT tab;
  RECT text;
};

// Tabs from the client's left edge, each its text's width plus a margin on
// both sides; the text is centred vertically. Not clipped to the client.
std::vector<TabRecord> LayoutTabs(const RECT& client, const std::vector<SIZE>& textExtents, int margin);

class CTabWnd : public CBaseWnd {
 public:
  explicit CTabWnd(int style = 1);

  void AddTab(const char* text);
  int GetTabCount() const { return int(texts_.size()); }
  BOOL IsTabShown(int index) const;
  virtual BOOL SetCurSel(int index);
  // The current tab, or -1.
  int GetCurSel() const;
  int GetPrevTab() const { return previousTab_; }
  BOOL GetCurTabText(CString& text) const;
  int FindTab(const CString& text) const;
  void CalcTabRects(std::vector<TabRecord>& out);

  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CTabWnd"; }

 protected:
  void OnLButtonUp(UINT flags, CPoint point) override;
  // The tab under the point, or -1.
  int TabAt(CPoint point);
  void NotifySelChange();

  std::vector<CString> texts_;
  std::vector<UINT> selection_;
  int currentPos_ = -1;
  int previousTab_ = -1;
  LOGFONT font_{};
  int textMargin_ = 5;
};

class CScrollBar;

// The stock list's tab strip: a horizontal scroll bar right of the last tab
// whose scrolling goes to another window (the list's grid).
class CScrollTabWnd : public CTabWnd {
 public:
  static constexpr UINT kBarId = 502;
  static constexpr UINT kSetRangeMessage = WM_USER + 1101;
  static constexpr UINT kSetPosMessage = WM_USER + 1102;

  CScrollTabWnd();
  ~CScrollTabWnd() override;

  virtual BOOL CreateStrip(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The strip positions this bar instead of making its own.
  void SetExternalScrollBar(CWnd* bar) { outsideBar_ = bar; }
  void SetScrollTarget(CWnd* target) { scrollTarget_ = target; }
  CScrollBar* GetOwnScrollBar() const;
  RECT GetTabScreenRect(int index);
  // Does not refuse the current tab.
  BOOL SelectTab(int index);

  void Draw(CDC* dc) override;

 protected:
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnLButtonDown(UINT flags, CPoint point) override {}
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnSize(UINT type, int cx, int cy) override;
  // From the last tab's right edge to the client's right edge, with the
  // first tab's top and bottom; FALSE without tabs.
  BOOL BarRect(RECT* rect);

 private:
  std::unique_ptr<CScrollBar> ownBar_;
  CWnd* outsideBar_ = nullptr;
  CWnd* scrollTarget_ = nullptr;
};

class CTabSheet : public CContainerWnd {
 public:
  static constexpr UINT kStripId = 200;
  static constexpr int kStripHeight = 18;

  explicit CTabSheet(BOOL ownsPages = TRUE);
  ~CTabSheet() override;

  void AddPage(const char* caption, CBaseWnd* page);
  BOOL SelectPage(int index);
  void SelectPageByName(const char* caption);
  BOOL ShowPage(const CString& caption);
  int GetCurPage() const;
  BOOL GetCurPageName(CString& name) const;
  CTabWnd& GetStrip() { return strip_; }

  void CalcLayout(const RECT& client, CRectArray& out) override;
  void CreateChildren(const CRectArray& rects) override;
  void RedrawNow(int hint) override;
  void SubscribeData(ISubscriptionCollector* collector, int cookie) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnChartCursorChanged() override;
  void OnStockChanged(BOOL force) override;
  void OnMinuteCursor(int minute) override;
  const char* GetClassName() override { return "CTabSheet"; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  BOOL SwitchPage();
  CBaseWnd* CurrentPage() const;

  CTabWnd strip_;
  BYTE ownsPages_;
};
