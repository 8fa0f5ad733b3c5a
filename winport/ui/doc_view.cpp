/*
 * Keeps the two-way link between a document and its views: the document's list and the view's back
 * pointer change together in AddView and RemoveView. A view joins while its window is being
 * created, if the creation context names a document, and leaves when the window is gone. Joining
 * and leaving end in OnChangedViewList, which closes an auto-deleting document without views or
 * else refreshes the frame titles. Commands run from a view on to its document.
 */
#include "doc_view.h"

#include <algorithm>

#include "app.h"
#include "dc.h"
#include "frame.h"

// ---- CDocument ----

IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)

CDocument::CDocument() = default;

// The pointers are cleared by hand because RemoveView would call OnChangedViewList and could start
// closing a document that is already being destroyed.
CDocument::~CDocument() {
  for (CView* v : views_) v->m_pDocument = nullptr;
  views_.clear();
}

void CDocument::SetTitle(const char* title) {
  m_strTitle = title ? title : "";
  UpdateFrameCounts();
}

// The title is what follows the last slash or backslash: "C:\docs\a.txt" gives "a.txt". A null
// path empties both path and title.
void CDocument::SetPathName(const char* path, BOOL addToRecent) {
  m_strPathName = path ? path : "";
  std::string p = m_strPathName.GetString();
  size_t slash = p.find_last_of("/\\");
  SetTitle((slash == std::string::npos ? p : p.substr(slash + 1)).c_str());
  if (addToRecent)
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
}

// A view has one document at most. Taking it from its former one may leave that one empty, and an
// auto-deleting document then deletes itself.
void CDocument::AddView(CView* view) {
  if (!view || std::find(views_.begin(), views_.end(), view) != views_.end()) return;
  if (view->m_pDocument && view->m_pDocument != this) view->m_pDocument->RemoveView(view);
  views_.push_back(view);
  view->m_pDocument = this;
  OnChangedViewList();
}

// The document may be deleted when this returns. The view's pointer is therefore cleared before
// OnChangedViewList runs.
void CDocument::RemoveView(CView* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  view->m_pDocument = nullptr;
  OnChangedViewList();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  // A view may close itself in its update: walk a copy.
  std::vector<CView*> views = views_;
  for (CView* v : views)
    if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end()) v->OnUpdate(sender, hint, hintObject);
}

void CDocument::OnChangedViewList() {
  if (m_bAutoDelete && views_.empty()) {
    OnCloseDocument();
    return;
  }
  UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts() {
  std::vector<CFrameWnd*> frames;
  for (CView* v : views_)
    if (CFrameWnd* f = v->GetParentFrame(); f && std::find(frames.begin(), frames.end(), f) == frames.end())
      frames.push_back(f);
  for (CFrameWnd* f : frames) f->DelayUpdateFrameTitle();
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Reads no file: the base only empties the document and accepts a non-empty path. The old contents
// are gone even when it returns FALSE.
BOOL CDocument::OnOpenDocument(const char* path) {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return path && *path ? TRUE : FALSE;
}

BOOL CDocument::OnSaveDocument(const char*) {
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  // The document must not delete itself while its frames close.
  BOOL autoDelete = m_bAutoDelete;
  // With the flag set, removing the last view would come back here through OnChangedViewList and
  // delete the document inside the loop.
  m_bAutoDelete = FALSE;
  while (!views_.empty()) {
    CView* v = views_.front();
    size_t before = views_.size();
    if (CFrameWnd* f = v->GetParentFrame()) {
      PreCloseFrame(f);
      f->DestroyWindow();
    } else {
      v->DestroyWindow();
    }
    // A view that did not leave with its window is let go here.
    if (views_.size() == before && !views_.empty() && views_.front() == v) RemoveView(v);
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  if (m_bAutoDelete) delete this;
}

// Yes gives the result of OnSaveDocument, so a failed save stops the closing. No returns TRUE and
// leaves the changes unsaved.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString prompt = "保存对“" + (m_strTitle.IsEmpty() ? CString("无标题") : m_strTitle) + "”的修改吗？";
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return OnSaveDocument(m_strPathName);
    default: return TRUE;
  }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame) {
  // Another frame still showing the document keeps it open: no question.
  for (CView* v : views_)
    if (v->GetParentFrame() != frame) return TRUE;
  return SaveModified();
}

BOOL CDocument::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
  return CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo);
}

// ---- CView ----

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::CView() = default;

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  // The framework's border becomes the sunken edge of a view.
  if (cs.style & WS_BORDER) {
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~LONG(WS_BORDER);
  }
  if (!cs.lpszClass) cs.lpszClass = "AfxFrameOrView";
  return TRUE;
}

// lpCreateParams is cast without a check: a view's creator may pass only a CCreateContext or null
// there.
int CView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr; context && context->m_pCurrentDoc)
    context->m_pCurrentDoc->AddView(this);
  return 0;
}

// The frame must not keep a pointer to a view whose window is going.
void CView::OnDestroy() {
  if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() == this) f->SetActiveView(nullptr);
  CWnd::OnDestroy();
}

void CView::PostNcDestroy() {
  if (m_pDocument) m_pDocument->RemoveView(this);
  delete this;
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

// The focus is taken only inside the active top-level window, so a view activated in the
// background does not pull it over.
void CView::OnActivateView(BOOL activate, CView*, CView*) {
  if (!activate || !m_hWnd) return;
  CWnd* top = GetTopLevelParent();
  if (top && top == CWnd::GetActiveWindow()) SetFocus();
}

int CView::OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message) {
  int r = CWnd::OnMouseActivate(topLevel, hitTest, message);
  if (r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT) return r;
  if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() != this) f->SetActiveView(this);
  return r;
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITIALUPDATE) {
    OnInitialUpdate();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
  if (CWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, handlerInfo);
}
