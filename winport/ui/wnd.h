// Windows: Qt widgets behind handles and messages. A window has a handle of
// winport's core (so SendMessage, PostMessage, timers and registered
// messages reach it like any other window), a class registered by name, a
// style, a parent or owner, a control id, and a C++ object (CWnd) whose
// WindowProc receives its messages. The object's handlers are virtual
// functions with the original's names and arguments; whatever a handler
// does not do itself it leaves to Default(), which runs the window class's
// own behaviour (the built-in controls' painting and input, or the general
// default of DefWindowProc).
//
// Mouse and key input is posted to the thread's queue as the original's
// messages (so the local loops of mouse drags read them with GetMessage);
// painting, sizing, focus and activation messages are sent.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cmd_target.h"
#include "geometry.h"
#include "win_string.h"
#include "winport_ui_export.h"

class CDC;
class CFont;
class CFrameWnd;
class CMenu;
class CScrollBar;
class CWnd;
struct CCreateContext;

namespace wp::ui {
class WindowImpl;
}

class WINPORT_UI_API CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)

 public:
  CWnd();
  // A window still alive is destroyed (its PostNcDestroy runs).
  ~CWnd() override;
  // An object deleted inside a message for its window (or for a window
  // whose object it holds) keeps its memory until that message returns.
  // The allocation forms are the global ones, declared here so that every
  // new of a window class pairs with this class's delete.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* memory, std::size_t size);
  // Frees the memory of a nothrow new whose constructor threw.
  static void operator delete(void* memory, const std::nothrow_t&) noexcept;

  HWND m_hWnd = 0;
  HWND GetSafeHwnd() const { return this ? m_hWnd : 0; }
  operator HWND() const { return m_hWnd; }

  // The object of a handle: the one attached to it, or null for a dead
  // handle or one of another thread.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd) { return FromHandle(hwnd); }

  // ---- creation and destruction ----
  // className null uses the framework's own class ("AfxWnd"). The context
  // reaches OnCreate as the creation parameter (views join its document).
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id, CCreateContext* context = nullptr);
  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parentOrOwner, UINT id, void* param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                int height, HWND parentOrOwner, HMENU idOrMenu, void* param = nullptr);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL DestroyWindow();
  // Attaches this object to an existing window of the calling thread: its
  // messages reach this object from then on, its class behaviour stays.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  BOOL Attach(HWND hwnd) { return SubclassWindow(hwnd); }
  HWND Detach() { return UnsubclassWindow(); }

  // ---- messages ----
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The class behaviour for the message being handled.
  LRESULT Default();
  const MSG* GetCurrentMessage() const;
  // Called for posted mouse and key messages of this window and of its
  // descendants before they are dispatched; TRUE consumes the message.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Handlers by message number or by notification, for the Parts' message
  // maps: checked before the virtual handlers. A message handler returns
  // its result. Commands (MapCommand, MapUpdateCommandUI) are the command
  // target's: a WM_COMMAND of the id and code runs the command handler.
  void MapMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler);
  void MapNotify(UINT id, int code, std::function<void(NMHDR*, LRESULT*)> handler);

  // ---- tree and identity ----
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* parent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner);
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT relation) const;
  CWnd* GetDlgItem(int id) const;
  HWND GetDlgItemHwnd(int id) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);
  CWnd* GetNextDlgTabItem(CWnd* from, BOOL previous = FALSE) const;
  CWnd* GetNextDlgGroupItem(CWnd* from, BOOL previous = FALSE) const;
  BOOL IsChild(const CWnd* wnd) const;
  static CWnd* GetActiveWindow();
  CWnd* SetActiveWindow();
  static CWnd* GetForegroundWindow();
  BOOL SetForegroundWindow();
  static CWnd* GetDesktopWindow();
  static CWnd* WindowFromPoint(POINT screenPoint);
  CWnd* ChildWindowFromPoint(POINT clientPoint) const;
  int GetClassName(char* buffer, int size) const;
  CString GetClassNameString() const;

  // ---- style ----
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
  LONG_PTR GetWindowLongPtr(int index) const;
  LONG_PTR SetWindowLongPtr(int index, LONG_PTR value);

  // ---- text and font ----
  void SetWindowText(const char* text);
  int GetWindowText(char* buffer, int size) const;
  void GetWindowText(CString& text) const;
  CString GetWindowTextString() const;
  int GetWindowTextLength() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  BOOL SetDlgItemText(int id, const char* text);
  UINT GetDlgItemText(int id, char* buffer, int size) const;
  int GetDlgItemText(int id, CString& text) const;
  BOOL SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  BOOL CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  BOOL CheckRadioButton(int first, int last, int check);
  int GetCheckedRadioButton(int first, int last) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  // ---- geometry (client coordinates exclude borders and scroll bars) ----
  void GetClientRect(RECT* rect) const;
  void GetWindowRect(RECT* rect) const;  // screen coordinates
  void ClientToScreen(POINT* point) const;
  void ClientToScreen(RECT* rect) const;
  void ScreenToClient(POINT* point) const;
  void ScreenToClient(RECT* rect) const;
  void MapWindowPoints(CWnd* to, POINT* points, UINT count) const;
  void MapWindowPoints(CWnd* to, RECT* rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
  void CenterWindow(CWnd* alternateOwner = nullptr);
  BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
  void BringWindowToTop();
  int SetWindowRgn(HRGN region, BOOL redraw);
  BOOL IsIconic() const;
  BOOL IsZoomed() const;

  // ---- showing and enabling ----
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }

  // ---- painting ----
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  void InvalidateRgn(HRGN region, BOOL erase = TRUE);
  void ValidateRect(const RECT* rect);
  void UpdateWindow();
  BOOL RedrawWindow(const RECT* rect = nullptr, HRGN region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  BOOL GetUpdateRect(RECT* rect, BOOL erase = FALSE) const;
  CDC* GetDC();
  CDC* GetWindowDC();
  int ReleaseDC(CDC* dc);
  BOOL LockWindowUpdate();
  void UnlockWindowUpdate();
  void SetRedraw(BOOL redraw = TRUE);
  // Moves the client picture (and the children) by (dx, dy).
  void ScrollWindow(int dx, int dy, const RECT* rect = nullptr, const RECT* clip = nullptr);

  // ---- focus, capture, timers ----
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);

  // ---- the window's own scroll bars (WS_HSCROLL, WS_VSCROLL) ----
  BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL);
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
  int GetScrollPos(int bar) const;
  void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
  void GetScrollRange(int bar, int* minPos, int* maxPos) const;
  int GetScrollLimit(int bar);
  void ShowScrollBar(UINT bar, BOOL show = TRUE);
  BOOL EnableScrollBar(int bar, UINT arrows = ESB_ENABLE_BOTH);
  // The control that plays the window's scroll bar (null: the window's own).
  virtual CScrollBar* GetScrollBarCtrl(int bar) const;

  // ---- menus ----
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* menu);
  void DrawMenuBar();
  CMenu* GetSystemMenu(BOOL revert) const;

  // ---- icons and properties ----
  HICON SetIcon(HICON icon, BOOL big);
  HICON GetIcon(BOOL big) const;
  BOOL SetProp(const char* name, HANDLE data);
  HANDLE GetProp(const char* name) const;
  HANDLE RemoveProp(const char* name);

  // ---- controls in windows ----
  // Creates a hosted control by its class id ("{...}") or prog id: the
  // web browser ({8856F961-340A-11D0-A96B-00C04FD705A2}) when the web
  // library is loaded.
  BOOL CreateControl(const char* classId, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                     UINT id);

  // ---- MFC-style routing ----
  BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
  virtual BOOL IsFrameWnd() const { return FALSE; }
  // The nearest ancestor that is a frame (null for none); the top-level
  // one walks on to the outermost frame.
  CFrameWnd* GetParentFrame() const;
  CFrameWnd* GetTopLevelFrame() const;
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Reflected notifications of the control itself, sent back by its parent.
  virtual BOOL OnReflectedCommand(UINT notifyCode);
  virtual BOOL OnReflectedNotify(NMHDR* header, LRESULT* result);
  virtual BOOL OnReflectedScroll(UINT message, UINT code, UINT pos);
  virtual BOOL OnReflectedDrawItem(LPDRAWITEMSTRUCT item);
  virtual BOOL OnReflectedMeasureItem(LPMEASUREITEMSTRUCT item);
  virtual HBRUSH CtlColor(CDC* dc, UINT ctlColor);
  virtual void PreSubclassWindow();
  virtual void PostNcDestroy();
  virtual void CalcWindowRect(RECT* clientRect, UINT adjust = 0);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int result);
  int RunModalLoop(DWORD flags = 0);

  // ---- the message handlers ----
  virtual int OnCreate(LPCREATESTRUCT cs);
  virtual BOOL OnNcCreate(LPCREATESTRUCT cs);
  virtual void OnDestroy();
  virtual void OnNcDestroy();
  virtual void OnClose();
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnMove(int x, int y);
  virtual void OnSizing(UINT side, RECT* rect);
  virtual void OnWindowPosChanging(WINDOWPOS* pos);
  virtual void OnWindowPosChanged(WINDOWPOS* pos);
  virtual void OnGetMinMaxInfo(MINMAXINFO* info);
  virtual void OnShowWindow(BOOL show, UINT status);
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual void OnNcPaint();
  virtual LRESULT OnNcHitTest(CPoint point);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnMouseMove(UINT flags, CPoint point);
  virtual void OnLButtonDown(UINT flags, CPoint point);
  virtual void OnLButtonUp(UINT flags, CPoint point);
  virtual void OnLButtonDblClk(UINT flags, CPoint point);
  virtual void OnRButtonDown(UINT flags, CPoint point);
  virtual void OnRButtonUp(UINT flags, CPoint point);
  virtual void OnRButtonDblClk(UINT flags, CPoint point);
  virtual void OnMButtonDown(UINT flags, CPoint point);
  virtual void OnMButtonUp(UINT flags, CPoint point);
  virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  virtual void OnMouseHover(UINT flags, CPoint point);
  virtual void OnMouseLeave();
  virtual int OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message);
  virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  virtual void OnCaptureChanged(CWnd* wnd);
  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
  virtual void OnChar(UINT ch, UINT repeat, UINT flags);
  virtual void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnSysKeyUp(UINT key, UINT repeat, UINT flags);
  virtual void OnSysChar(UINT ch, UINT repeat, UINT flags);
  virtual UINT OnGetDlgCode();
  virtual void OnSetFocus(CWnd* old);
  virtual void OnKillFocus(CWnd* next);
  virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
  virtual void OnEnable(BOOL enable);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
  virtual void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
  virtual void OnContextMenu(CWnd* wnd, CPoint screenPoint);
  virtual void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  virtual void OnSysCommand(UINT id, LPARAM lParam);
  virtual void OnSysColorChange();
  virtual void OnSetFont(CFont* font, BOOL redraw);
  virtual LRESULT OnSetText(const char* text);
  virtual void OnSettingChange(UINT flags, const char* section);
  virtual void OnDropFiles(void* drop);
  virtual BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
  virtual void OnParentNotify(UINT message, LPARAM lParam);
  virtual void OnCancelMode();
  virtual BOOL OnQueryNewPalette();
  virtual void OnPaletteChanged(CWnd* focusWnd);
  virtual void OnNcMouseMove(UINT hitTest, CPoint point);
  virtual void OnNcLButtonDown(UINT hitTest, CPoint point);
  virtual void OnNcLButtonUp(UINT hitTest, CPoint point);
  virtual void OnNcLButtonDblClk(UINT hitTest, CPoint point);
  virtual void OnNcRButtonDown(UINT hitTest, CPoint point);
  virtual void OnNcRButtonUp(UINT hitTest, CPoint point);
  virtual BOOL OnNcActivate(BOOL active);
  virtual void OnNcCalcSize(BOOL calcValidRects, void* params);

  wp::ui::WindowImpl* Impl() const;

 protected:
  // Dispatches a message to the virtual handlers; false when none took it.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // True inside a modal loop of this window.
  bool m_inModal = false;
  int m_modalResult = -1;

 private:
  friend class wp::ui::WindowImpl;
  struct Maps;
  std::unique_ptr<Maps> maps_;
  const MSG* current_ = nullptr;
};

// ---- window classes ----
WINPORT_UI_API ATOM RegisterClass(const WNDCLASS* wc);
WINPORT_UI_API BOOL UnregisterClass(LPCSTR name, HINSTANCE module);
WINPORT_UI_API BOOL GetClassInfo(HINSTANCE module, LPCSTR name, WNDCLASS* wc);
WINPORT_UI_API BOOL AfxRegisterClass(WNDCLASS* wc);
// A class named after its attributes, registered once (the name stays valid).
WINPORT_UI_API LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                          HICON icon = nullptr);
WINPORT_UI_API void AfxThrowResourceException();

// ---- the same calls on handles ----
WINPORT_UI_API LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WINPORT_UI_API LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WINPORT_UI_API HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                   int width, int height, HWND parent, HMENU idOrMenu, HINSTANCE module,
                                   void* param);
WINPORT_UI_API BOOL ShowWindow(HWND hwnd, int command);
WINPORT_UI_API BOOL IsWindowVisible(HWND hwnd);
WINPORT_UI_API BOOL IsWindowEnabled(HWND hwnd);
WINPORT_UI_API BOOL EnableWindow(HWND hwnd, BOOL enable);
WINPORT_UI_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
WINPORT_UI_API BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
WINPORT_UI_API BOOL GetClientRect(HWND hwnd, RECT* rect);
WINPORT_UI_API BOOL GetWindowRect(HWND hwnd, RECT* rect);
WINPORT_UI_API BOOL ClientToScreen(HWND hwnd, POINT* point);
WINPORT_UI_API BOOL ScreenToClient(HWND hwnd, POINT* point);
WINPORT_UI_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
WINPORT_UI_API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
WINPORT_UI_API BOOL ValidateRect(HWND hwnd, const RECT* rect);
WINPORT_UI_API BOOL UpdateWindow(HWND hwnd);
WINPORT_UI_API BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
WINPORT_UI_API HWND GetParent(HWND hwnd);
WINPORT_UI_API HWND GetWindow(HWND hwnd, UINT relation);
WINPORT_UI_API HWND GetDlgItem(HWND dialog, int id);
WINPORT_UI_API int GetDlgCtrlID(HWND hwnd);
WINPORT_UI_API HWND SetFocus(HWND hwnd);
WINPORT_UI_API HWND GetFocus();
WINPORT_UI_API HWND SetCapture(HWND hwnd);
WINPORT_UI_API HWND GetCapture();
WINPORT_UI_API BOOL ReleaseCapture();
WINPORT_UI_API HWND GetActiveWindow();
WINPORT_UI_API HWND GetForegroundWindow();
WINPORT_UI_API BOOL SetForegroundWindow(HWND hwnd);
WINPORT_UI_API HWND WindowFromPoint(POINT screenPoint);
WINPORT_UI_API BOOL IsChild(HWND parent, HWND hwnd);
WINPORT_UI_API int GetWindowText(HWND hwnd, char* buffer, int size);
WINPORT_UI_API BOOL SetWindowText(HWND hwnd, const char* text);
WINPORT_UI_API LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
WINPORT_UI_API LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
WINPORT_UI_API int GetClassName(HWND hwnd, char* buffer, int size);
WINPORT_UI_API BOOL EnumChildWindows(HWND parent, BOOL (*proc)(HWND, LPARAM), LPARAM lParam);
WINPORT_UI_API HWND FindWindow(LPCSTR className, LPCSTR windowName);
WINPORT_UI_API BOOL SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
WINPORT_UI_API BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
WINPORT_UI_API BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
WINPORT_UI_API BOOL IsDialogMessage(HWND dialog, MSG* msg);

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_ID = -12;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWL_WNDPROC = -4;

// ---- mouse, keys, cursors ----
WINPORT_UI_API BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
WINPORT_UI_API BOOL _TrackMouseEvent(TRACKMOUSEEVENT* track);
// Negative (high bit set) while the key is down; the low bit toggles.
WINPORT_UI_API SHORT GetKeyState(int key);
WINPORT_UI_API SHORT GetAsyncKeyState(int key);
WINPORT_UI_API BOOL GetCursorPos(POINT* point);
WINPORT_UI_API BOOL SetCursorPos(int x, int y);
WINPORT_UI_API HCURSOR LoadCursor(HINSTANCE module, LPCSTR name);
WINPORT_UI_API HCURSOR AfxLoadCursor(UINT id);
WINPORT_UI_API HCURSOR SetCursor(HCURSOR cursor);
WINPORT_UI_API HCURSOR GetCursor();
WINPORT_UI_API HICON LoadIcon(HINSTANCE module, LPCSTR name);
// A bitmap (IMAGE_BITMAP: an HBITMAP), icon or cursor of a module's tables
// at its own size; null when the module does not have it.
WINPORT_UI_API HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
WINPORT_UI_API HICON CopyIcon(HICON icon);
WINPORT_UI_API BOOL DestroyIcon(HICON icon);
WINPORT_UI_API BOOL DestroyCursor(HCURSOR cursor);
WINPORT_UI_API DWORD GetMessagePos();
WINPORT_UI_API LONG GetMessageTime();
WINPORT_UI_API BOOL MessageBeep(UINT type);
WINPORT_UI_API UINT GetDoubleClickTime();
WINPORT_UI_API BOOL SystemParametersInfo(UINT action, UINT param, void* out, UINT winIni);

// ---- monitors and frames ----
// The screen that holds the point (or overlaps the rectangle, or the
// window, most); outside every screen, as the flag says: none, the primary
// one or the nearest one.
WINPORT_UI_API HMONITOR MonitorFromPoint(POINT point, DWORD flags);
WINPORT_UI_API HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
WINPORT_UI_API HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
// The screen's rectangle and work area (without panels and docks).
WINPORT_UI_API BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
// Grows a client rectangle to the window rectangle of a window of these
// styles, by the frame and caption this library draws around the client.
// A top-level window's caption and frame are the desktop's, outside the
// window rectangle; a frame's menu is a bar inside its client area, so
// the menu flag adds nothing.
WINPORT_UI_API BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);

// ---- the shell ----
// Verb null, "open" or "explore". A program file starts with parameters as
// its command line, in folder when given (never through a shell);
// "Explorer.exe" shows the folder of "/select,PATH" with that file selected
// (wp::ShowInFileManager), or the folder its parameters name; anything else
// (a document, a folder, an address) opens with the desktop's handler.
// Returns a value above 32 on success, as the original does.
WINPORT_UI_API HINSTANCE ShellExecute(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                                      int show);

namespace wp {
// The file manager on the file's folder with the file selected, where the
// desktop offers that (the freedesktop FileManager1 service on the session
// bus); else the folder opened with the desktop's handler. The answer comes
// later: false only when nothing could be asked.
WINPORT_UI_API bool ShowInFileManager(const std::string& path);
}  // namespace wp

// The main window of the program (the frame), as AfxGetMainWnd gives it.
WINPORT_UI_API CWnd* AfxGetMainWnd();
WINPORT_UI_API void AfxSetMainWnd(CWnd* wnd);

namespace wp::ui {

// Makes sure a QApplication exists (tests and tools that have none yet).
WINPORT_UI_API void EnsureApplication();

// A local loop under mouse capture, in the Parts' shape:
//   while (loop.Next(msg)) { ... }
// Next reads messages of the thread (in the filter's range) while the
// window keeps the capture; a WM_QUIT ends the loop and is posted again for
// the outer loop.
class WINPORT_UI_API CaptureLoop {
 public:
  explicit CaptureLoop(HWND hwnd, UINT filterMin = 0, UINT filterMax = 0) : hwnd_(hwnd), min_(filterMin), max_(filterMax) {}
  bool Next(MSG& msg);
  bool QuitSeen() const { return quit_; }

 private:
  HWND hwnd_;
  UINT min_, max_;
  bool quit_ = false;
};

// Posts a quit seen inside a local loop again, so the outer loop ends too.
WINPORT_UI_API void RepostQuit(const MSG& quit);

}  // namespace wp::ui
