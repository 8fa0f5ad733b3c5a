/*
 * Finds, opens and activates the child windows that show the document's views. Callers reach the
 * document through the pointer kept by SetStaticDoc, which does not own it. ShowView searches the
 * view list first and builds a frame only when the search fails. The helpers at the end wrap that
 * switch and then look the view up again to give it focus or record its class.
 */
#include "static_doc.h"

#include <climits>
#include <cstring>

#include "child_frames.h"

IMPLEMENT_DYNCREATE(CStaticDoc, CDocument)

namespace {

CStaticDoc* g_doc = nullptr;

CMDIFrameWnd* MainMdiFrame() { return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()); }

}  // namespace

CStaticDoc* GetStaticDoc() { return g_doc; }
void SetStaticDoc(CStaticDoc* doc) { g_doc = doc; }

CStaticDoc::CStaticDoc() {
  // The document outlives its views: it is closed at exit only.
  m_bAutoDelete = FALSE;
}

CStaticDoc::~CStaticDoc() {
  history_.clear();
  flags_.clear();
}

CView* CStaticDoc::FindView(CRuntimeClass* viewClass) {
  if (!viewClass) return nullptr;
  for (CView* v : GetViews()) {
    if (v->IsKindOf(viewClass)) return v;
  }
  return nullptr;
}

CView* CStaticDoc::GetActiveView() {
  CMDIFrameWnd* main = MainMdiFrame();
  if (!main) return nullptr;
  CMDIChildWnd* child = main->MDIGetActive();
  if (!child || !child->IsKindOf(RUNTIME_CLASS(CChildFrame))) return nullptr;
  CView* view = child->GetActiveView();
  return view && view->GetDocument() == this ? view : nullptr;
}

// TRUE says only that a class was given, so a caller that needs the view asks FindView afterwards.
BOOL CStaticDoc::ShowView(CRuntimeClass* viewClass, BOOL maximise) {
  if (!viewClass) return FALSE;
  CMDIFrameWnd* main = MainMdiFrame();
  CFrameWnd* frame = nullptr;
  for (CView* v : GetViews()) {
    if (!v->IsKindOf(viewClass)) continue;
    CFrameWnd* f = v->GetParentFrame();
    // A matching view in another kind of frame is passed over and the search goes on.
    if (f && f->IsKindOf(RUNTIME_CLASS(CChildFrame))) {
      frame = f;
      break;
    }
  }
  if (!frame) {
    // New frames start maximised unless a program frame already shows.
    CMDIChildWnd* before = main ? main->MDIGetActive() : nullptr;
    // Decided before CreateChildFrame, because the new frame may itself become the active child.
    const bool maximiseNew = !before || !before->IsKindOf(RUNTIME_CLASS(CChildFrame));
    CChildFrame* created = CreateChildFrame(this);
    if (!created) return TRUE;
    CCreateContext context;
    context.m_pNewViewClass = viewClass;
    context.m_pCurrentDoc = this;
    context.m_pCurrentFrame = created;
    CView* view = dynamic_cast<CView*>(created->CreateView(&context, kFirstPaneId));
    if (view) {
      created->SetActiveView(view);
      created->RecalcLayout();
      view->OnInitialUpdate();
    }
    if (main && maximiseNew) ::SendMessage(main->m_hWndMDIClient, WM_MDIMAXIMIZE, WPARAM(created->m_hWnd), 0);
    frame = created;
  }
  if (main) {
    ::SendMessage(main->m_hWndMDIClient, WM_MDIACTIVATE, WPARAM(frame->m_hWnd), 0);
    if (maximise) ::SendMessage(main->m_hWndMDIClient, WM_MDIMAXIMIZE, WPARAM(frame->m_hWnd), 0);
    else frame->ShowWindow(SW_SHOW);
  }
  return TRUE;
}

CStaticDoc* OpenStaticDocument(const char* path) {
  auto* doc = static_cast<CStaticDoc*>(RUNTIME_CLASS(CStaticDoc)->CreateObject());
  if (!doc) return nullptr;
  if (path && *path) {
    // Quoted command-line paths lose their quotes and anything after them.
    std::string p = path[0] == '"' ? path + 1 : path;
    if (p.size() > 259) p.resize(259);
    // The opening quote is already skipped, so "a.dat" /x, with its quotes, ends as a.dat; a path
    // without quotes stays whole.
    if (size_t q = p.rfind('"'); q != std::string::npos) p.resize(q);
    const BOOL wasModified = doc->IsModified();
    // Cleared first, so that a set flag after a failed open shows the open had already changed the
    // document.
    doc->SetModifiedFlag(FALSE);
    if (!doc->OnOpenDocument(p.c_str())) {
      if (doc->IsModified()) doc->OnNewDocument();
      else doc->SetModifiedFlag(wasModified);
      delete doc;
      return nullptr;
    }
    doc->SetPathName(p.c_str());
    return doc;
  }
  if (!doc->OnNewDocument()) {
    delete doc;
    return nullptr;
  }
  return doc;
}

int ShowViewAndFocus(CRuntimeClass* viewClass) {
  CStaticDoc* doc = GetStaticDoc();
  if (!doc) return 1;
  doc->ShowView(viewClass, FALSE);
  if (CView* v = doc->FindView(viewClass)) v->SetFocus();
  return 1;
}

void ShowViewAndRecord(CRuntimeClass* viewClass, int record) {
  CStaticDoc* doc = GetStaticDoc();
  if (!doc) return;
  doc->ShowView(viewClass, FALSE);
  CView* v = doc->FindView(viewClass);
  if (!v) return;
  // Reached only once the view is known to exist, so a failed switch leaves no history entry.
  if (record == 1) doc->ViewHistory().push_back(viewClass);
  v->SetFocus();
}

void EndAppWaitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); }
