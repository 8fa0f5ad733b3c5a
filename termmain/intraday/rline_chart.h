// The intraday chart engine and its host. CRlineChart owns the stock shown
// (its reports, minutes and trades), the modes and the chart name, and
// loads a stock's day from the local database and the store.
// CRlineMineChart adds the information-mine markers; CRlineChartHost is the
// object the views create: it shows the chart through its CMinuteCharWnd and
// forwards modes, data, subscriptions, cursor moves, paging and state to it.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin_api.h"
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
  virtual void ReloadTechs() {}
  virtual void Show(BOOL show) {}
  virtual void PageUp(int) {}
  virtual void PageDown(int) {}
  virtual void SelectMinute(int index, BOOL extend, BOOL single);
  virtual void MoveCursor(int delta, BOOL extend, BOOL single);
  virtual void ListPageUp() {}
  virtual void ListPageDown() {}
  virtual void OnMineClick(int flags, int x, int y) {}
  virtual BOOL LoadMines() { return TRUE; }
  virtual void SetSimpleMode(BOOL simple);
  virtual void SetHistoryMode(BOOL history) { m_bHistoryMode = history; }

  void SetParentWndPlain(CWnd* parent) { m_pParentWnd = parent; }
  BOOL ReloadFromDB();
  int GetViewMode() const { return m_nViewMode; }
  int GetSubPane() const { return m_nSubPane; }
  int GetSidePanel() const { return m_nSidePanel; }
  BOOL IsSimpleMode() const { return m_bSimpleMode; }
  void SetName(const CString& name) { m_strName = name; }
  void SetCursor(int minute) { m_nCursor = minute; }
  int GetCursor() const { return m_nCursor; }
  void ClearStock() { m_stock.Clear(); }
  // The trading minute of the stock's last minute record, -1 without one.
  int LastMinute();
  void AddToMyStocks(int x, int y, BOOL checkPoint);
  void AddToPlate(int plate);
  BOOL HasDynCornerPage();
  BOOL HasSzSidePage();
  BOOL HasIndexSidePage();

 protected:
  CWnd* m_pParentWnd = nullptr;
  CStock m_stock;
  RECT m_rcArea{};
  int m_nViewMode = 1;
  int m_nCursor = -1;
  int m_nSubPane = 0;
  int m_nSidePanel = 1;
  int m_nListTop = -1, m_nListPageRows = -1, m_nListSel = -1;
  BOOL m_bInGrid = FALSE;
  BOOL m_bSimpleMode = FALSE;
  CString m_strName;
  BOOL m_bHistoryMode = FALSE;
};

// The intraday chart with its information-mine markers: a click on a
// marker opens the mine tip window with the item. Nothing of the system
// fills the markers, so a click finds none.
class CRlineMineChart : public CRlineChart {
 public:
  struct MineItem {
    int id = -1;
    RECT rect{};
  };
  ~CRlineMineChart() override;
  void OnMineClick(int flags, int x, int y) override;
  BOOL LoadMines() override;
  std::vector<MineItem>& MineItems() { return m_arMineItems; }

 protected:
  std::vector<MineItem> m_arMineItems;
  IMineTipWnd* m_pMineWnd = nullptr;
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
