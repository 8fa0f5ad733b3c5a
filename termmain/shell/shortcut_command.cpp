/*
 * Posts the main-frame command for a quick-search code, telling ShortcutCommandId whether the
 * active view is a CGraphView; no document counts as no.
 */
#include "shortcut_command.h"

#include "app.h"
#include "app_helpers.h"
#include "shell_views.h"
#include "static_doc.h"

void PostShortcutCommand(int code) {
  CStaticDoc* doc = GetStaticDoc();
  CView* active = doc ? doc->GetActiveView() : nullptr;
  const UINT command = ShortcutCommandId(code, active && active->IsKindOf(RUNTIME_CLASS(CGraphView)));
  CWnd* frame = AfxGetMainWnd();
  if (command && frame && frame->m_hWnd) frame->PostMessage(WM_COMMAND, command, 0);
}
