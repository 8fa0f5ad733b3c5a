// The two kinds of window inside the terminal's MDI client: CChildFrame
// holds the program's own views (the document's view switch makes it), and
// CMDIChildFrame holds a window a plug-in made, to which it hands its
// IFrameWindow.
#pragma once

#include "frame.h"
#include "frame_window.h"

class CStaticDoc;

// Registered at program start: a plug-in frame's new title (lParam the
// narrow text) and whether a frame is the active child.
UINT SetChildFrameTitleMessage();  // "STK_WM_SETCHILDFRAME_TITLE"
UINT CheckFrameActiveMessage();    // "STK_WM_CHECKFRAME_ACTIVE"

// The context menu a view of the program opens on a right click: 156 the
// quote list, 158 (367 over a drawing line) the K-line chart, 219 the
// intraday chart, 220 the multi-sort board, 216 the F10 text; 0 none.
UINT ContextMenuForView(CView* view);

class CChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CChildFrame)

 public:
  CChildFrame();
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnUpdateFrameTitle(BOOL addToTitle) override;

 protected:
  void OnClose() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnContextMenu(CWnd* wnd, CPoint point) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The view's menu at a screen point, its commands going to the main
  // frame.
  void TrackViewMenu(UINT menuId, CPoint point);
};

// A frame of the view switch: loaded with the document's frame resource
// (129, titled "快捷选择"), the main frame as parent. Null on failure.
CChildFrame* CreateChildFrame(CStaticDoc* doc);

class CMDIChildFrame : public CMDIChildWnd, public IFrameWindow {
  DECLARE_DYNCREATE(CMDIChildFrame)

 public:
  CMDIChildFrame();
  ~CMDIChildFrame() override;

  // Creates the plug-in's window in this frame; FALSE (and the window
  // destroyed) when it cannot.
  BOOL AttachPluginWindow(IPluginWindow* window);

  // IFrameWindow.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  int Reserved3(int, int) override { return 0; }
  ICommandItem* AddToolBar(HINSTANCE, UINT, ICommandHandler*, int) override { return nullptr; }
  void Close() override;
  HWND GetHwnd() override { return m_hWnd; }
  void SetTitle(IString* title) override;
  int IsActive() override;
  void DisableClose(BOOL disable) override;
  void Reserved10(int, int, int) override {}
  void Reserved11(int) override {}
  int Reserved12() override { return 0; }
  void Reserved13() override {}
  IPluginWindow* GetView() override { return window_; }
  BOOL ForwardToView(MSG* msg) override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnSetFocus(CWnd* old) override;
  void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override;
  // In full screen a maximised plug-in frame reaches 2 pixels past the
  // right and bottom of the MDI client.
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CopyIcons(HWND from);

  volatile LONG refs_ = 0;
  IPluginWindow* window_ = nullptr;
};
