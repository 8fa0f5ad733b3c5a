// The multi-sort board's view (综合排名): owns the board, subscribes the
// market-wide snapshot pushes of its market while it is the active view,
// builds the tables on a 300 ms timer, opens a double-clicked stock in the
// intraday view, prints the board and keeps its market in the saved state.
#pragma once

#include "doc_view.h"
#include "multi_sort_board.h"
#include "plugin_api.h"
#include "print.h"

class CMultiSortView : public CView, public IDataSubscription, public IPersistState, public wp::ui::PrintClient {
  DECLARE_DYNCREATE(CMultiSortView)

 public:
  static constexpr UINT kCommandId = 32785;  // 综合排名图
  static constexpr UINT_PTR kRefreshTimer = 1002;
  static constexpr UINT kRefreshMs = 300;
  static constexpr BYTE kStateTag = 0xFF;
  // The size the board is printed at.
  static constexpr int kPrintWidth = 1020, kPrintHeight = 586;

  CMultiSortView();
  ~CMultiSortView() override;

  CMultiSortBoard& GetBoard() { return board_; }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* buffer, int length, BOOL apply) override;

  void OnDraw(CDC* dc) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  CWnd* PrintOwner() override { return this; }
  CString PrintDocumentName() override { return "综合排名"; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  BOOL OnEraseBkgnd(CDC* dc) override;

 private:
  CMultiSortBoard board_;
  UINT dataMessage_;
  BOOL shanghai_ = FALSE, shenzhen_ = FALSE;
};
