/*
 * Gives callers one shell object to reach views and history through: the one set by
 * SetQuoteListShell, or a built-in default. The default finds views by itself, but its show and
 * menu calls do nothing.
 */
#include "quote_list_shell.h"

#include "dialog.h"

namespace {
IQuoteListShell g_default;
IQuoteListShell* g_shell = nullptr;
}  // namespace

// The document is ignored; a main window that is not a frame gives null.
CView* IQuoteListShell::GetActiveView(CDocument*) {
  auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  CFrameWnd* active = main ? main->GetActiveFrame() : nullptr;
  return active ? active->GetActiveView() : nullptr;
}

CView* IQuoteListShell::FindView(CDocument* doc, CRuntimeClass* viewClass) {
  if (!doc || !viewClass) return nullptr;
  // The first match wins, and a derived view class counts too.
  for (CView* v : doc->GetViews())
    if (v && v->IsKindOf(viewClass)) return v;
  return nullptr;
}

void IQuoteListShell::ShowView(CDocument*, CRuntimeClass*, BOOL) {}
void IQuoteListShell::AppendViewHistory(CDocument*, CRuntimeClass*) {}
void IQuoteListShell::ShowKLineView(CDocument*) {}
void IQuoteListShell::ShowIntradayMinuteChart(CDocument*) {}
void IQuoteListShell::ShowMultiStockView(int, BOOL) {}
void IQuoteListShell::FillDynamicMenu(CMenu*) {}

std::deque<QuickListPage>& IQuoteListShell::QuickListHistory(CDocument*) {
  // One history shared by all documents.
  static std::deque<QuickListPage> history;
  return history;
}
CString IQuoteListShell::GetCurrentGroupName() { return CString(); }
void IQuoteListShell::SetCurrentTradeDomain(int) {}
INT_PTR IQuoteListShell::RunDeleteGroupDialog(CWnd*) { return IDCANCEL; }

IQuoteListShell& QuoteListShell() { return g_shell ? *g_shell : g_default; }
// The pointer is only borrowed, so the shell must outlive its use; null restores the default.
void SetQuoteListShell(IQuoteListShell* shell) { g_shell = shell; }
