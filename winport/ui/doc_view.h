// Documents and their views. A document holds what the program shows and
// keeps the list of its views; a view is a child window of a frame that
// draws (part of) a document and is the first to see the frame's commands.
// Views are created by their run-time class through a creation context,
// which also makes them join the document.
#pragma once

#include <vector>

#include "win_string.h"
#include "wnd.h"

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CView;

// What a frame needs to create its view: the view's class, the document
// it joins and the frame it goes in.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class WINPORT_UI_API CDocument : public CCmdTarget {
  DECLARE_DYNCREATE(CDocument)

 public:
  CDocument();
  // Views still attached are let go (they outlive a document only while
  // their windows are being torn down).
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const char* title);
  const CString& GetPathName() const { return m_strPathName; }
  // Also adds the path to the application's recent-file list when asked.
  virtual void SetPathName(const char* path, BOOL addToRecent = TRUE);

  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

  // ---- views ----
  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& GetViews() const { return views_; }
  int GetViewCount() const { return int(views_.size()); }
  // hint and sender as the views' OnUpdate takes them; the sender is skipped.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
  // After a view joined or left: an auto-deleting document closes itself
  // with its last view.
  virtual void OnChangedViewList();
  // Retitles the frames of the views (and numbers them ":1", ":2" when a
  // document shows in several).
  virtual void UpdateFrameCounts();

  // ---- life ----
  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(const char* path);
  virtual BOOL OnSaveDocument(const char* path);
  // Destroys the frames of every view, then (auto-deleting) the document.
  virtual void OnCloseDocument();
  virtual void DeleteContents() {}
  // Asks the user about unsaved changes: TRUE when closing may go on.
  virtual BOOL SaveModified();
  virtual BOOL CanCloseFrame(CFrameWnd* frame);
  virtual void PreCloseFrame(CFrameWnd* frame) {}

  // Commands reach the document after its active view.
  BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

  BOOL m_bAutoDelete = TRUE;
  BOOL m_bEmbedded = FALSE;
  CString m_strTitle;
  CString m_strPathName;
  BOOL m_bModified = FALSE;

 private:
  std::vector<CView*> views_;
};

class WINPORT_UI_API CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  CView();
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  CFrameWnd* GetParentFrame() const { return CWnd::GetParentFrame(); }

  // Paints the view's part of the document (the view's WM_PAINT).
  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnPrepareDC(CDC* dc) {}
  // Once, after the view and its frame exist (WM_INITIALUPDATE).
  virtual void OnInitialUpdate();
  // The document changed: repaints by default.
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
  // The frame made this view (in)active; an activated view takes the focus
  // while its frame is active.
  virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
  virtual void OnActivateFrame(UINT state, CFrameWnd* frame) {}

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

  CDocument* m_pDocument = nullptr;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnPaint() override;
  int OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Views are made with new and die with their window.
  void PostNcDestroy() override;

 private:
  friend class CDocument;
};

// The style a frame gives the view it creates.
inline constexpr DWORD AFX_WS_DEFAULT_VIEW = WS_CHILD | WS_VISIBLE | WS_BORDER;
