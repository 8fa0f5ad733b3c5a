// What the quote list needs of the terminal's document and main frame,
// which the shell provides: the document's active view and its views by
// class, the view history, the K-line view, and the main frame's current
// group and trade domain. The shell installs its own; until then the
// framework's answers stand (the active view of the main frame's active
// child frame, the document's views) and the rest does nothing.
#pragma once

#include "frame.h"

class IQuoteListShell {
 public:
  virtual ~IQuoteListShell() = default;
  // The document's active view, or null.
  virtual CView* GetActiveView(CDocument* doc);
  // The first view of the class, or null; ShowView shows it, creating its
  // child frame and view when there is none.
  virtual CView* FindView(CDocument* doc, CRuntimeClass* viewClass);
  virtual void ShowView(CDocument* doc, CRuntimeClass* viewClass, BOOL maximize);
  // Appends a view class to the document's view history (Esc goes back).
  virtual void AppendViewHistory(CDocument* doc, CRuntimeClass* viewClass);
  // Shows and focuses the K-line view with the current stock.
  virtual void ShowKLineView(CDocument* doc);
  // The main frame's current group name (UTF-8), "" when none.
  virtual CString GetCurrentGroupName();
  // The main frame's current trade-domain index (-1: none).
  virtual void SetCurrentTradeDomain(int index);
  // Runs the delete-group dialog modally; IDOK when it closed with OK.
  virtual INT_PTR RunDeleteGroupDialog(CWnd* parent);
};

// The shell in use (never null); null restores the framework's answers.
IQuoteListShell& QuoteListShell();
void SetQuoteListShell(IQuoteListShell* shell);
