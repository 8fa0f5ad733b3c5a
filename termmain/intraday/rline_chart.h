// The intraday chart engine and its host. CRlineChart owns the stock shown
// (its reports, minutes and trades), the modes and the chart name, and
// loads a stock's day from the local database and the store.
// CRlineMineChart adds the information-mine markers; CRlineChartHost is the
// object the views create: it shows the chart through its CMinuteCharWnd and
// forwards modes, data, subscriptions, cursor moves, paging and state to it.
#pragma once

#include <cstdint>
#include <vector>

#include "mine_index.h"
#include "plugin_api.h"
#include "rect_holder.h"
#include "series.h"
#include "stock.h"
#include "stock_holder.h"
#include "ui_types.h"
#include "win_string.h"

class CDC;
class CMinuteCharWnd;
class CWnd;
class IMineTipWnd;
struct ISubscriptionCollector;
struct RcvDataPacket;

class CRlineChart : public IStockHolder {
 public:
  CRlineChart();
  ~CRlineChart() override;
  CRlineChart(const CRlineChart&) = delete;
  CRlineChart& operator=(const CRlineChart&) = delete;

  CStock* GetStock() override { return &m_stock; }
  const char* GetChartName() override { return m_strName.GetString(); }
  BOOL IsHistoryMode() override { return m_bHistoryMode; }
  virtual BOOL IsInGrid() { return m_bInGrid; }
  virtual void SetInGrid(BOOL inGrid) { m_bInGrid = inGrid; }
  virtual BOOL SetStock(CStockInfo* info);
  virtual BOOL SetStockByCode(const char* code);
  virtual BOOL SetStockByMarketCode(const char* marketCode);
  virtual void SetViewMode(int mode, int subPane, int sidePanel);
  virtual int OnData(int kind, RcvDataPacket* packet) { return 0; }
  virtual void SubscribeData(ISubscriptionCollector* collector, int param) {}
  virtual void Paint(CDC* dc, RECT area) {}
  virtual void DrawSidePanel(CDC* dc);
  virtual void ReloadTechs() {}
  virtual void Show(BOOL show) {}
  virtual void PageUp(int);
  virtual void PageDown(int);
  virtual void SelectMinute(int index, BOOL extend, BOOL single);
  virtual void MoveCursor(int delta, BOOL extend, BOOL single);
  virtual void ListPageUp() {}
  virtual void ListPageDown() {}
  virtual int CalcLayout(RECT area, BOOL panesOnly);
  virtual int DrawQuotePanel(CDC* dc, int x, int y, int width);
  virtual int DrawStockQuote(CDC* dc, int x, int y, int width);
  virtual int DrawIndexQuote(CDC* dc, int x, int y, int width);
  virtual void OnMineData(int n) {}
  virtual BOOL LoadMines() { return TRUE; }
  virtual void OnMineClick(int flags, int x, int y) {}
  virtual void SetSimpleMode(BOOL simple);
  virtual void SetHistoryMode(BOOL history) { m_bHistoryMode = history; }

  void SetMetrics(int title, int leftAxis, int rightAxis, int timeAxis, int rowHeight, int sideWidth);
  void SetParentWndPlain(CWnd* parent) { m_pParentWnd = parent; }
  BOOL ReloadFromDB();
  int GetViewMode() const { return m_nViewMode; }
  int GetSubPane() const { return m_nSubPane; }
  int GetSidePanel() const { return m_nSidePanel; }
  BOOL IsSimpleMode() const { return m_bSimpleMode; }
  void SetName(const CString& name) { m_strName = name; }
  void SetCursor(int index) { m_nCursor = index; }
  int GetCursor() const { return m_nCursor; }
  void ClearStock() { m_stock.Clear(); }
  // The trading minute (0..239) of the minute record at the index, -1
  // outside the series.
  int MinuteOfIndex(int index);
  // The trading minute of the stock's last minute record, -1 without one.
  int LastMinute();
  void AddToMyStocks(int x, int y, BOOL checkPoint);
  void AddToPlate(int plate);
  BOOL HasDynCornerPage();
  BOOL HasSzSidePage();
  BOOL HasIndexSidePage();

  // ---- layout and hit tests ----
  // The x of the trading second t over the price pane.
  int TimeToX(DWORD t) const;
  BOOL AddSelMinute(int index);
  const std::vector<UINT>& GetSelMinutes() const { return m_arSelMinutes; }
  // The minute index whose hit band holds the point, -1 for none.
  int HitMinute(int x, int y);
  void OnLButtonDown(UINT flags, int x, int y, BOOL extend, BOOL single);
  void OnLButtonDblClk(UINT flags, int x, int y);
  const RECT& GetArea() const { return m_rcArea; }
  const RECT& GetPriceRect() const { return m_rcPrice; }
  const RECT& GetVolumeRect() const { return m_rcVolume; }
  const RECT& GetSidePanelRect() const { return m_rcSidePanel; }
  const std::vector<RECT>& GetPaneRects() const { return m_arPaneRects; }

  // ---- indicator panes ----
  // The title buttons of a pane: the enlarge button is empty with one pane.
  struct PaneButtons {
    RECT select, close, enlarge, help;
  };
  PaneButtons PaneButtonsOf(const RECT& pane) const;
  BOOL OnPaneClick(int x, int y);
  void HitPane(int x, int y);
  BOOL ClosePane();
  BOOL ToggleEnlargePane();
  void ShowPaneHelp(int id);
  void SelectPaneIndicators();
  int GetCurPaneId() const { return m_nCurPaneId; }
  BOOL IsPaneEnlarged() const { return m_bPaneEnlarged; }
  int GetEnlargedPaneId() const { return m_nEnlargedPaneId; }

  // ---- side lists and panel ----
  void DrawMinuteColumn(CDC* dc, CStockInfo* info, CMinute* minutes, int start, int rows, RECT column);
  void DrawBigOrderColumn(CDC* dc, CReport* orders, int start, int rows, RECT column);
  BOOL RefreshBigOrders();
  void DrawStockTitle(CDC* dc, int x, int y, CStockInfo* info, COLORREF colour);
  const CReport& GetBigOrders() const { return m_bigOrders; }
  int GetListTop() const { return m_nListTop; }
  int GetListPageRows() const { return m_nListPageRows; }
  int GetListSel() const { return m_nListSel; }
  void SetListPosition(int top, int pageRows, int sel) {
    m_nListTop = top;
    m_nListPageRows = pageRows;
    m_nListSel = sel;
  }

 protected:
  // The series the side list of the kind pages over, null for none.
  int SideListCount() const;
  // The side panel's background: history, replay or live.
  COLORREF SideBackground() const;
  void DrawDealStatistics(CDC* dc);
  void DrawSideMinutes(CDC* dc);
  void DrawLimitPrices(CDC* dc);
  void DrawPriceVolume(CDC* dc);
  void DrawSideBigOrders(CDC* dc);
  // The parent's client rectangle, empty without a live parent.
  RECT ParentClient() const;
  void InvalidateParent();
  // Underlines a large-order row (colour 16) or erases its mark (15).
  void MarkBigOrderRow(CDC* dc, const RECT& column, int rowInColumn, BOOL mark);

  int m_nTitleHeight = 19;
  int m_nLeftAxisWidth = 60;
  int m_nRightAxisWidth = 45;
  int m_nTimeAxisHeight = 19;
  int m_nRowHeight = 18;
  int m_nSidePanelWidth = 268;
  CWnd* m_pParentWnd = nullptr;
  CStock m_stock;
  RECT m_rcArea{};
  int m_nViewMode = 1;
  CRectHolder m_quotePainter;
  RECT m_rcPrice{};
  RECT m_rcVolume{};
  RECT m_rcVolRatioPane{};
  RECT m_rcStrengthPane{};
  RECT m_rcSidePanel{};
  int m_nCursor = -1;
  std::vector<UINT> m_arSelMinutes;
  int m_nSubPane = 0;
  int m_nSidePanel = 1;
  CReport m_bigOrders;
  int m_nListTop = -1, m_nListPageRows = -1, m_nListSel = -1;
  // The scale of the last paint of the engine's own price pane, which the
  // host's window draws instead: both stay 0.
  double m_dScaleHigh = 0, m_dScaleLow = 0;
  BOOL m_bInGrid = FALSE;
  std::vector<RECT> m_arPaneRects;
  int m_nPaneTitleHeight = 20;
  BOOL m_bPaneEnlarged = FALSE;
  int m_nEnlargedPaneId = -1;
  int m_nCurPaneId = -1;
  struct {
    int width = 100, top = 0, right = 0, height = 18;
  } m_selButton;
  RECT m_rcCloseButton{14, 2, 28, 16};
  RECT m_rcHelpButton{14, 2, 28, 16};
  RECT m_rcEnlargeButton{14, 2, 28, 16};
  BOOL m_bSimpleMode = FALSE;
  CString m_strName;
  BOOL m_bHistoryMode = FALSE;
};

// The intraday chart with its information-mine markers: the stock's
// intraday mine index, and marker entries whose rectangles a click opens
// the mine tip window for. The markers are the engine's own, which paints
// nothing here, so a click finds none.
class CRlineMineChart : public CRlineChart {
 public:
  struct MineItem {
    int id = -1;
    RECT rect{};
  };
  CRlineMineChart() = default;
  ~CRlineMineChart() override;
  void OnMineData(int n) override;
  BOOL LoadMines() override;
  void OnMineClick(int flags, int x, int y) override;
  std::vector<MineItem>& MineItems() { return m_arMineItems; }
  CRlineMineIndex& MineIndex() { return m_mineIndex; }
  IMineTipWnd* MineWnd() const { return m_pMineWnd; }

 protected:
  // Made on the first click on a marker; owned.
  IMineTipWnd* m_pMineWnd = nullptr;
  CRlineMineIndex m_mineIndex;
  std::vector<MineItem> m_arMineItems;
};

class CRlineChartHost : public CRlineMineChart, public IPersistState {
 public:
  static constexpr UINT kWindowId = 1090;

  CRlineChartHost();
  ~CRlineChartHost() override;

  BOOL SetStock(CStockInfo* info) override;
  void SetViewMode(int mode, int subPane, int sidePanel) override;
  int OnData(int kind, RcvDataPacket* packet) override;
  void SubscribeData(ISubscriptionCollector* collector, int param) override;
  void Paint(CDC* dc, RECT area) override;
  void ReloadTechs() override;
  void Show(BOOL show) override;
  void PageUp(int n) override;
  void PageDown(int n) override;
  void SelectMinute(int index, BOOL extend, BOOL single) override;
  void MoveCursor(int delta, BOOL extend, BOOL single) override;
  void ListPageUp() override;
  void ListPageDown() override;
  void SetSimpleMode(BOOL simple) override;
  void SetHistoryMode(BOOL history) override;
  virtual uint8_t* SaveBlob(int* outSize);
  virtual void LoadBlob(const void* blob, int size);

  int SetParentWnd(CWnd* parent);
  void EnsureWindow();
  RECT GetWndRect() const { return m_rcWnd; }
  void SetViewState(int mode, int first, int second);
  void SetLinkMode(int day);
  CMinuteCharWnd* Window() const { return m_pMinuteWnd; }
  // Draws what the window shows into the cell of a printed page, leaving
  // the window where it is.
  void PrintTo(CDC* dc, const RECT& cell);

  // IPersistState
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* buffer, int size, BOOL apply) override;

 private:
  bool HasWindow() const;
  // Creates the window when it is missing; the panes follow when asked.
  void EnsureCreated(const RECT& area, bool reloadTechs);

  CMinuteCharWnd* m_pMinuteWnd;
  RECT m_rcWnd{};
};
