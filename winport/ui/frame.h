// Frames: the windows that hold views and control bars. A frame loads its
// menu, accelerators, icon and title by one resource id, lays its bars out
// around the client (the view, or the MDI client), shows command prompts
// in its status bar, and routes commands: active view, its document, the
// frame, then the application. The MDI frame routes through its active
// child frame first; its client window keeps the child frames (activation,
// maximising, tiling, the window menu).
#pragma once

#include <vector>

#include "accel.h"
#include "control_bar.h"
#include "doc_view.h"

class CMDIChildWnd;

inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
inline constexpr DWORD FWS_PREFIXTITLE = 0x00004000;
inline constexpr DWORD FWS_SNAPTOBARS = 0x00002000;
inline constexpr DWORD WS_EX_MDICHILD = 0x00000040;

// MDI client creation and child creation records.
struct CLIENTCREATESTRUCT {
  HMENU hWindowMenu;
  UINT idFirstChild;
};
struct MDICREATESTRUCT {
  LPCSTR szClass;
  LPCSTR szTitle;
  HINSTANCE hOwner;
  int x, y, cx, cy;
  DWORD style;
  LPARAM lParam;
};
inline constexpr UINT MDITILE_VERTICAL = 0x0;
inline constexpr UINT MDITILE_HORIZONTAL = 0x1;
inline constexpr UINT MDITILE_SKIPDISABLED = 0x2;
inline constexpr UINT WM_CHILDACTIVATE = 0x0022;
inline constexpr UINT SC_NEXTWINDOW = 0xF040;
inline constexpr UINT SC_PREVWINDOW = 0xF050;
inline constexpr int CW_USEDEFAULT = int(0x80000000);

// Framework command ids the frames and the application handle.
inline constexpr UINT ID_APP_ABOUT = 0xE140;
inline constexpr UINT ID_APP_EXIT = 0xE141;
inline constexpr UINT ID_WINDOW_NEW = 0xE130;
inline constexpr UINT ID_WINDOW_ARRANGE = 0xE131;
inline constexpr UINT ID_WINDOW_CASCADE = 0xE132;
inline constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;
inline constexpr UINT ID_WINDOW_TILE_VERT = 0xE134;
inline constexpr UINT ID_NEXT_PANE = 0xE150;
inline constexpr UINT ID_PREV_PANE = 0xE151;
inline constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;

class WINPORT_UI_API CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  static const CRect rectDefault;

  CFrameWnd();
  ~CFrameWnd() override;

  // Loads title (the resource string's text up to its first line break),
  // menu, accelerators and icon of one id, then creates the frame. FALSE
  // when the window cannot be created.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
              CWnd* parent = nullptr, LPCSTR menuName = nullptr, DWORD exStyle = 0, CCreateContext* context = nullptr);

  BOOL IsFrameWnd() const override { return TRUE; }

  // ---- views and documents ----
  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  virtual CDocument* GetActiveDocument();
  // The frame whose view is active: this frame (the MDI frame: its active
  // child, or itself without one).
  virtual CFrameWnd* GetActiveFrame() { return this; }
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  // Picks the first pane as active view when none is, sends the initial
  // update to the views and shows the frame.
  virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
  virtual void ActivateFrame(int show = -1);
  // The window text: the frame's title with the active document's title
  // when FWS_ADDTOTITLE is set and addToTitle is TRUE.
  virtual void OnUpdateFrameTitle(BOOL addToTitle);
  void UpdateFrameTitleForDocument(const char* docName);
  const CString& GetTitle() const { return m_strTitle; }
  void SetTitle(const char* title) { m_strTitle = title ? title : ""; }

  // ---- layout and bars ----
  // Places the visible control bars along their sides (in creation order)
  // and gives the rest of the client area to the first pane.
  virtual void RecalcLayout(BOOL notify = TRUE);
  virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
  CControlBar* GetControlBar(UINT id) const;
  const std::vector<CControlBar*>& GetControlBars() const { return bars_; }
  void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay = FALSE);
  virtual void EnableDocking(DWORD style) { m_dwDockStyle = style & CBRS_ALIGN_ANY; }
  // Docks at the side of a dock-bar id (0: the bar's own side); the
  // floating id makes a floating bar.
  void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
  void FloatControlBar(CControlBar* bar, CPoint screenPoint, DWORD style = CBRS_ALIGN_TOP);
  // Shows or hides the bar of a command id (the View menu's items).
  BOOL OnBarCheck(UINT id);
  void OnUpdateControlBarMenu(CCmdUI* cmdUI);
  void AddControlBar(CControlBar* bar);
  void RemoveControlBar(CControlBar* bar);

  // ---- prompts in the status bar ----
  // The prompt of a command: its string resource up to the first line break.
  virtual void GetMessageString(UINT id, CString& text) const;
  virtual CWnd* GetMessageBar();
  void SetMessageText(const char* text);
  void SetMessageText(UINT id);

  // ---- command UI ----
  // The update pass of the bars (and a pending title), as at idle.
  void OnIdleUpdateCmdUI();
  void DelayUpdateFrameTitle() { titlePending_ = true; }

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  virtual HACCEL GetDefaultAccelerator() { return m_hAccelTable; }
  BOOL LoadAccelTable(LPCSTR name);

  // Repaints the bar that shows the frame's menu (what the menu bar shows
  // beside the titles, such as a maximised child's close box, changed).
  void RedrawMenuBar();

  HMENU m_hMenuDefault = nullptr;
  HACCEL m_hAccelTable = nullptr;
  BOOL m_bAutoMenuEnable = TRUE;
  CString m_strTitle;
  UINT m_nIDHelp = 0;
  DWORD m_dwDockStyle = 0;
  CView* m_pViewActive = nullptr;

 protected:
  // The frame's own menu strip, made when the frame has a menu.
  CFrameMenuBar* MenuStrip() const { return strip_; }
  void SyncMenuStrip();
  // Menu keys: Alt with a title's letter, F10, for the bar that shows
  // the frame's menu (the frame's own strip unless a subclass has one).
  BOOL TranslateMenuKey(MSG* msg);
  virtual CFrameMenuBar* KeyboardMenuBar();

  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnClose() override;
  void OnDestroy() override;
  void OnNcDestroy() override;
  void OnSetFocus(CWnd* old) override;
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Frames are made with new and die with their window.
  void PostNcDestroy() override;
  int OnCreateHelper(LPCREATESTRUCT cs, CCreateContext* context);

  std::vector<CControlBar*> bars_;
  CFrameMenuBar* strip_ = nullptr;
  HMENU stripMenu_ = nullptr;
  UINT promptId_ = 0;
  bool titlePending_ = true;
  bool inLayout_ = false;
};

// A frame for palettes and small popups: no client edge, and a tool window
// that stays off the task bar.
class WINPORT_UI_API CMiniFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMiniFrameWnd)

 public:
  CMiniFrameWnd() = default;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
};

class WINPORT_UI_API CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(CMDIFrameWnd)

 public:
  CMDIFrameWnd();
  ~CMDIFrameWnd() override;

  BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                 CCreateContext* context = nullptr) override;
  // Makes the MDI client (first pane id, the window menu given).
  virtual BOOL CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu);
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;

  // The active child; maximised tells whether it fills the client.
  CMDIChildWnd* MDIGetActive(BOOL* maximised = nullptr) const;
  void MDIActivate(CWnd* child);
  void MDIMaximize(CWnd* child);
  void MDIRestore(CWnd* child);
  void MDINext();
  void MDIPrev();
  void MDITile(UINT how = MDITILE_VERTICAL);
  void MDICascade();
  CMenu* MDISetMenu(CMenu* frameMenu, CMenu* windowMenu);
  CFrameWnd* GetActiveFrame() override;
  CDocument* GetActiveDocument() override;
  // The window menu's pop-up of a frame menu (null: none).
  virtual HMENU GetWindowMenuPopup(HMENU menuBar);

  BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void RecalcLayout(BOOL notify = TRUE) override;
  void OnUpdateFrameTitle(BOOL addToTitle) override;

  HWND m_hWndMDIClient = 0;

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class WINPORT_UI_API CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)

 public:
  CMDIChildWnd();
  ~CMDIChildWnd() override;

  // Creates the child inside the MDI client of parent (the main window
  // when null).
  virtual BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CMDIFrameWnd* parent = nullptr,
                      CCreateContext* context = nullptr);
  BOOL LoadFrame(UINT resourceId, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
  CMDIFrameWnd* GetMDIFrame() const;

  void MDIDestroy();
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();

  BOOL DestroyWindow() override;
  void ActivateFrame(int show = -1) override;
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // WM_MDIACTIVATE as the client sends it: activate tells whether this
  // child became the active one.
  virtual void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);

  HMENU m_hMenuShared = nullptr;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  int OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The default behaviour of MDI child windows (caption, moving, the system
// commands through the client) and of MDI frames (the client's size, the
// window menu's commands).
WINPORT_UI_API LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WINPORT_UI_API LRESULT DefFrameProc(HWND hwnd, HWND mdiClient, UINT message, WPARAM wParam, LPARAM lParam);
WINPORT_UI_API BOOL TranslateMDISysAccel(HWND mdiClient, MSG* msg);

// Sets the window text only when it differs (no repaint otherwise).
WINPORT_UI_API void AfxSetWindowText(HWND hwnd, const char* text);
