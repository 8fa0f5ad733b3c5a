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

// Installs the terminal's answers (null puts the framework's back).
void InstallQuoteListShell(bool install);
