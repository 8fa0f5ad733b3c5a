// The terminal's one document: it holds no file data and anchors every view
// of the program's own windows. Its view switch opens a view by run-time
// class, reusing the one child frame of that class or creating a new one.
#pragma once

#include <deque>

#include "doc_view.h"
#include "frame.h"
#include "quote_list_shell.h"

class CStaticDoc : public CDocument {
  DECLARE_DYNCREATE(CStaticDoc)

 public:
  static constexpr UINT kFrameResourceId = 129;
  static constexpr UINT kFirstPaneId = 0xE900;

  CStaticDoc();
  ~CStaticDoc() override;

  // The title is only stored; saving is never asked for and does nothing.
  void SetTitle(const char* title) override { m_strTitle = title ? title : ""; }
  BOOL SaveModified() override { return TRUE; }
  BOOL OnSaveDocument(const char*) override { return TRUE; }

  // The first view of the class (or derived from it), in view-list order.
  virtual CView* FindView(CRuntimeClass* viewClass);
  // The active view of the main frame's active child when that child is a
  // program frame and the view belongs to this document; else null.
  virtual CView* GetActiveView();
  virtual UINT GetFrameResourceId() { return kFrameResourceId; }

  // Brings the view of the class forward in its program frame, creating
  // frame and view when there is none; 0 only for a null class.
  BOOL ShowView(CRuntimeClass* viewClass, BOOL maximise);

  // The main frame's view history: the classes of views left by Esc's
  // "go back", and a second queue of 32-bit entries.
  std::deque<CRuntimeClass*>& ViewHistory() { return history_; }
  std::deque<uint32_t>& ViewHistoryFlags() { return flags_; }
  // The pages the quick-list menu opened, newest last.
  std::deque<QuickListPage>& QuickListHistory() { return quickList_; }

 private:
  std::deque<CRuntimeClass*> history_;
  std::deque<uint32_t> flags_;
  std::deque<QuickListPage> quickList_;
};

// Creates the document: with a path, opened from it (a shortcut resolved);
// without, a new one. Null on failure.
CStaticDoc* OpenStaticDocument(const char* path);

// The one document of the program (null before start-up and after exit).
CStaticDoc* GetStaticDoc();
void SetStaticDoc(CStaticDoc* doc);

// ShowView without maximising, then the focus to the view found.
int ShowViewAndFocus(CRuntimeClass* viewClass);
// ShowView without maximising; when the view exists afterwards and record
// is 1, its class joins the view history; the view gets the focus.
void ShowViewAndRecord(CRuntimeClass* viewClass, int record);
// The document's view of the class, typed.
template <class V>
V* FindViewOf(CRuntimeClass* viewClass) {
  CStaticDoc* doc = GetStaticDoc();
  return doc ? static_cast<V*>(doc->FindView(viewClass)) : nullptr;
}

void EndAppWaitCursor();
