// What the lists ask of the terminal, answered by the one document
// and the main frame.
#pragma once

#include "quote_list_shell.h"

class CTerminalQuoteListShell : public IQuoteListShell {
 public:
  CView* GetActiveView(CDocument* doc) override;
  CView* FindView(CDocument* doc, CRuntimeClass* viewClass) override;
  void ShowView(CDocument* doc, CRuntimeClass* viewClass, BOOL maximize) override;
  void AppendViewHistory(CDocument* doc, CRuntimeClass* viewClass) override;
  void ShowKLineView(CDocument* doc) override;
  void ShowIntradayMinuteChart(CDocument* doc) override;
  void ShowMultiStockView(int count, BOOL toRealTime) override;
  void FillDynamicMenu(CMenu* menu) override;
  std::deque<QuickListPage>& QuickListHistory(CDocument* doc) override;
  CString GetCurrentGroupName() override;
  void SetCurrentTradeDomain(int index) override;
  INT_PTR RunDeleteGroupDialog(CWnd* parent) override;
};

// Installs the terminal's answers (null puts the framework's back), those
// of the K-line view with them.
void InstallQuoteListShell(bool install);
void InstallKLineViewShell(bool install);
// The intraday windows' answers of the terminal (active view, K-line view,
// updates, the quick-search box); false takes them back. The dialogs of
// other subsystems are left as they are.
void InstallIntradayServices(bool install);
