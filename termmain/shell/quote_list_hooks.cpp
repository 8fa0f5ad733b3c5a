#include "quote_list_hooks.h"

#include "exit_dialogs.h"
#include "main_frame.h"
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
}
