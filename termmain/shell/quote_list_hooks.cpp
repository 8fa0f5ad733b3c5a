#include "quote_list_hooks.h"

#include <new>

#include "exit_dialogs.h"
#include "fin_cor_page_wnd.h"
#include "graph_corner_page.h"
#include "kline_dialogs.h"
#include "kline_info_wnd.h"
#include "quick_search_dlg.h"
#include "intraday_services.h"
#include "l1_componse_wnd.h"
#include "main_frame.h"
#include "ostrel_cyq_wnd.h"
#include "quick_search_dlg.h"
#include "shell_views.h"
#include "static_doc.h"
#include "terminal_ids.h"

namespace {

CStaticDoc* Doc(CDocument* doc) {
  auto* ours = dynamic_cast<CStaticDoc*>(doc);
  return ours ? ours : GetStaticDoc();
}

}  // namespace

CView* CTerminalQuoteListShell::GetActiveView(CDocument* doc) {
  CStaticDoc* d = Doc(doc);
  return d ? d->GetActiveView() : IQuoteListShell::GetActiveView(doc);
}

CView* CTerminalQuoteListShell::FindView(CDocument* doc, CRuntimeClass* viewClass) {
  CStaticDoc* d = Doc(doc);
  return d ? d->FindView(viewClass) : IQuoteListShell::FindView(doc, viewClass);
}

void CTerminalQuoteListShell::ShowView(CDocument* doc, CRuntimeClass* viewClass, BOOL maximize) {
  if (CStaticDoc* d = Doc(doc)) d->ShowView(viewClass, maximize);
}

void CTerminalQuoteListShell::AppendViewHistory(CDocument* doc, CRuntimeClass* viewClass) {
  if (CStaticDoc* d = Doc(doc); d && viewClass) d->ViewHistory().push_back(viewClass);
}

void CTerminalQuoteListShell::ShowKLineView(CDocument*) { ShowViewAndFocus(RUNTIME_CLASS(CGraphView)); }

void CTerminalQuoteListShell::ShowIntradayMinuteChart(CDocument* doc) {
  CStaticDoc* d = Doc(doc);
  if (!d) return;
  auto oneMinuteChart = [](CRealTimeView* view) {
    view->SetViewMode(1);
    view->SetChartCount(1);
  };
  if (auto* view = static_cast<CRealTimeView*>(d->FindView(RUNTIME_CLASS(CRealTimeView)))) {
    oneMinuteChart(view);
    d->UpdateAllViews(nullptr, HINT_INTRADAY_LAYOUT);
    ShowViewAndFocus(RUNTIME_CLASS(CRealTimeView));
    return;
  }
  ShowViewAndFocus(RUNTIME_CLASS(CRealTimeView));
  if (auto* made = static_cast<CRealTimeView*>(d->FindView(RUNTIME_CLASS(CRealTimeView)))) oneMinuteChart(made);
}

void CTerminalQuoteListShell::ShowMultiStockView(int count, BOOL toRealTime) {
  if (CMainFrame* frame = GetMainFrame()) frame->ShowMultiStockView(count, toRealTime);
}

void CTerminalQuoteListShell::FillDynamicMenu(CMenu* menu) {
  if (CMainFrame* frame = GetMainFrame()) frame->FillDynamicMenu(menu);
}

std::deque<QuickListPage>& CTerminalQuoteListShell::QuickListHistory(CDocument* doc) {
  CStaticDoc* d = Doc(doc);
  return d ? d->QuickListHistory() : IQuoteListShell::QuickListHistory(doc);
}

CString CTerminalQuoteListShell::GetCurrentGroupName() {
  CMainFrame* frame = GetMainFrame();
  return frame ? CString(frame->CurrentGroupName().c_str()) : CString();
}

void CTerminalQuoteListShell::SetCurrentTradeDomain(int index) {
  if (CMainFrame* frame = GetMainFrame()) frame->SetCurrentBoardIndex(index);
}

INT_PTR CTerminalQuoteListShell::RunDeleteGroupDialog(CWnd* parent) {
  CMainFrame* frame = GetMainFrame();
  CDeleteGroupDlg dlg(parent, frame ? frame->m_hWnd : 0);
  return dlg.DoModal();
}

void InstallQuoteListShell(bool install) {
  static CTerminalQuoteListShell shell;
  SetQuoteListShell(install ? &shell : nullptr);
  InstallKLineViewShell(install);
}

namespace {

// Whether the K-line pop-up may show: the main frame not minimised with a
// K-line view active.
int KLineInfoShowRule() {
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CStaticDoc* doc = GetStaticDoc();
  CView* active = doc ? doc->GetActiveView() : nullptr;
  if (!frame || !active) return 0;
  if ((frame->GetStyle() & WS_MINIMIZE) || !active->IsKindOf(RUNTIME_CLASS(CGraphView))) return 1;
  return 2;
}

}  // namespace

void InstallKLineViewShell(bool install) {
  KLineViewShell& shell = KLineShell();
  if (!install) {
    shell = KLineViewShell();
    KLineHooks() = KLineProgramHooks();
    CKlineInfoWnd::SetShowRule(nullptr);
    ResetCornerPanels();
    return;
  }
  // The corner page's 财务, 筹码 and level-1 panels.
  KLineCornerPanels& corner = CornerPanels();
  corner.financial = [](IStockHolder* holder, DrawContext* context) -> CBaseWnd* {
    return new (std::nothrow) CFinCorPageWnd(holder, context);
  };
  corner.chips = [](IStockHolder* holder, DrawContext* context) -> CBaseWnd* {
    return new (std::nothrow) COstrelCyqWnd(holder, context);
  };
  corner.level1 = [](IStockHolder* holder, DrawContext* context, int mode) -> CBaseWnd* {
    return new (std::nothrow) CL1ComponseWnd(holder, context, mode);
  };
  // After the parameter tree the K-line view takes the parameters again
  // and every view hears of the current stock; a loaded chart state lays
  // the view out again.
  KLineHooks().techParametersChanged = [](CKLineGraphBase*) {
    CStaticDoc* doc = GetStaticDoc();
    if (!doc) return;
    if (auto* view = dynamic_cast<CGraphView*>(doc->FindView(RUNTIME_CLASS(CGraphView)))) view->ReloadTechParameters();
    doc->UpdateAllViews(nullptr, 7, nullptr);
  };
  KLineHooks().relayoutKLineView = [] {
    CStaticDoc* doc = GetStaticDoc();
    if (auto* view = doc ? dynamic_cast<CGraphView*>(doc->FindView(RUNTIME_CLASS(CGraphView))) : nullptr)
      view->RecalcLayout();
  };
  shell.activeView = []() -> CView* {
    CStaticDoc* doc = GetStaticDoc();
    return doc ? doc->GetActiveView() : nullptr;
  };
  shell.showRealTimeView = [] { ShowOneIntradayChart(); };
  shell.selectCurrentStock = [] {
    CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame && frame->QuickSearch()) frame->QuickSearch()->SelectCurrentStock();
  };
  CKlineInfoWnd::SetShowRule(&KLineInfoShowRule);
}

void InstallIntradayServices(bool install) {
  IntradayServices& s = GetIntradayServices();
  if (!install) {
    // The dialogs of other subsystems stay as they were filled in.
    s.showKLineView = nullptr;
    s.updateAllViews = nullptr;
    s.selectCurrentStock = nullptr;
    return;
  }
  s.activeView = []() -> CView* {
    CStaticDoc* doc = GetStaticDoc();
    return doc ? doc->GetActiveView() : nullptr;
  };
  s.showKLineView = []() -> BOOL {
    ShowViewAndFocus(RUNTIME_CLASS(CGraphView));
    CStaticDoc* doc = GetStaticDoc();
    return doc && doc->FindView(RUNTIME_CLASS(CGraphView)) ? TRUE : FALSE;
  };
  s.updateAllViews = [](LPARAM hint) {
    if (CStaticDoc* doc = GetStaticDoc()) doc->UpdateAllViews(nullptr, hint);
  };
  s.selectCurrentStock = [] {
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->QuickSearch()) frame->QuickSearch()->SelectCurrentStock();
  };
}
