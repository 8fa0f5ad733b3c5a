// Internal: the window behind a handle, its widget, window classes and the
// shared state of input (capture, focus, tracking, key state).
#pragma once

#include <cstdint>
#include <deque>

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gdi_private.h"
#include "messages.h"
#include "ui_qt.h"
#include "wnd.h"

class QTimer;

namespace wp::ui {

class WindowImpl;
class WindowWidget;

using ClassProc = LRESULT (*)(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam);

struct WindowClass {
  std::string name;
  WNDCLASS wc{};
  HINSTANCE module = nullptr;
  ClassProc builtin = nullptr;  // the behaviour of a built-in control class
  bool global = false;          // built-in classes answer every module
};

// Case-insensitive look-up; null when no such class.
const WindowClass* FindClass(const char* name, HINSTANCE module);
void RegisterBuiltinClass(const char* name, UINT style, ClassProc proc, HCURSOR cursor, int backgroundColor);
void EnsureBuiltinClasses();

// Class-specific state of a built-in control.
struct ControlData {
  virtual ~ControlData() = default;
};

struct ScrollBarState {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
  bool shown = false;
  bool enabled = true;
  HWND bar = 0;  // the internal bar window in the frame
};

// The extended style of MDI child windows, and the height of the caption
// they draw in their non-client area.
inline constexpr DWORD kExMdiChild = 0x00000040;
int MdiCaptionHeight();
// An MDI child's show state changed outside its client's own calls (a
// ShowWindow of the child): the client fits it in.
void MdiChildStateChanged(HWND child);
class WindowImpl;
// Maximising a top-level window, and the restore of one maximised at a
// place of its own.
void MaximiseTopLevel(WindowImpl& w);
void LeaveOwnMaximised(WindowImpl& w);
// A captioned top-level window without a sizing border is sized by the
// program alone: the window manager is told that its size is fixed, and so
// offers no sizing handle, grips or maximise box for it. Kept after every
// change of its size, style or state.
void KeepUserSizing(WindowImpl& w);
// Its geometry, set past that fixed size.
void SetTopLevelGeometry(WindowImpl& w, const QRect& g);
// What the desktop gives a top-level window (before WM_GETMINMAXINFO).
MINMAXINFO DefaultMinMaxInfo(const WindowImpl& w);
// The Qt flags of a top-level window of these styles; one that paints its
// own frame gets none from the window manager.
Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle, bool owned, bool ownFrame);
// The border code (HTLEFT ... HTBOTTOMRIGHT) of a point of a sizable
// top-level window that paints its own frame, else HTNOWHERE.
UINT SizingHitTest(const WindowImpl& w, QPoint widgetPos);
// A press at a screen point on a top-level window's caption (HTCAPTION) or
// border (HTLEFT ... HTBOTTOMRIGHT): the move or size the window system
// runs for its own windows, or our loop where it offers none. False when
// the window cannot be moved or sized that way (a maximised one, a border
// of a fixed frame).
bool BeginMoveSize(HWND hwnd, UINT hit, QPoint pressed);
// Moves (HTCAPTION) or sizes the window with the mouse under capture, from
// the press at a screen point until the button is released; Esc puts it
// back.
void TrackMoveSize(HWND hwnd, UINT hit, QPoint pressed);

class WindowImpl final : public CMessageWindow {
 public:
  // The window of a handle owned by the calling thread, else null.
  static WindowImpl* From(HWND hwnd);
  HWND Handle() const { return m_hWnd; }

  CWnd* object = nullptr;
  bool ownsObject = false;
  const WindowClass* cls = nullptr;
  DWORD exStyle = 0;
  UINT id = 0;
  HWND parent = 0;
  HWND owner = 0;
  // The window it owns (directly or through others) that was active last:
  // a modal dialog over it, which takes the activation it cannot have
  // while disabled.
  HWND lastActivePopup = 0;
  HMENU menu = nullptr;
  std::string text;
  HFONT font = nullptr;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  WindowWidget* widget = nullptr;
  std::shared_ptr<QImage> surface;
  QRegion invalid;  // client coordinates
  // Painted on the surface and not yet on the screen (widget coordinates);
  // the next frame shows it with what is invalid then.
  QRegion unshown;
  bool frameQueued = false;
  bool erase = false;
  bool ncDirty = true;
  bool painting = false;
  int redrawOff = 0;
  ScrollBarState bars[2];
  bool internalBar = false;  // a frame's own scroll bar (not a child)
  HWND barOwner = 0;
  std::unique_ptr<ControlData> data;
  LONG_PTR userData = 0;
  std::map<std::string, HANDLE> props;
  std::vector<HWND> children;  // z-order, top first
  bool creating = true;
  bool destroyed = false;
  bool settingGeometry = false;
  int showState = SW_SHOWNORMAL;
  // Maximised at the place and size the window asked for (WM_GETMINMAXINFO)
  // rather than by the desktop; the rectangle a restore gives back.
  bool ownMaximised = false;
  QRect normalRect;
  // The window sums and paints its non-client area itself: its answer to
  // WM_NCCALCSIZE did not come from the default (a top-level one then has
  // no frame of the window manager's), and the margins the answer left
  // around the client area. A window that leaves the sums to the default
  // keeps the frame of its styles.
  bool ownFrame = false;
  QMargins ownMargins;
  bool ncCalcDefaulted = false;  // the default saw the sum being asked
  bool trackLeave = false;
  bool trackHover = false;
  UINT hoverTime = 400;
  QTimer* hoverTimer = nullptr;
  WNDPROC subclassProc = nullptr;  // SetWindowLongPtr(GWLP_WNDPROC)
  // Nesting of WindowProc calls; the window's own record goes with the
  // outermost one when the window is destroyed inside its own handler.
  int callDepth = 0;
  bool deletePending = false;
  // While destroyed: the outermost dispatch under way for a window destroyed
  // with it (its object waits for that to return), SIZE_MAX for none.
  size_t holdUntil = SIZE_MAX;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The class behaviour (built-in control, registered procedure or the
  // general default).
  LRESULT ClassDefault(UINT message, WPARAM wParam, LPARAM lParam);

  DWORD Style() const { return GetStyle(); }
  bool IsChildWindow() const { return (Style() & WS_CHILD) != 0; }
  // Frame widths and scroll bars around the client area, in pixels: the
  // window's own sums, or what its styles give.
  QMargins NcMargins() const;
  QMargins StyleMargins() const;
  QRect ClientInWidget() const;
  QPoint ClientOrigin() const { return ClientInWidget().topLeft(); }
  QSize ClientSize() const { return ClientInWidget().size(); }
  // The rectangle of the window in its parent's client coordinates (or on
  // the screen for top-level windows).
  QRect WindowRectInParent() const;
  QPoint ScreenOfClient(QPoint client) const;
  QPoint ClientOfScreen(QPoint screen) const;

  void Invalidate(const QRegion& clientRegion, bool erase);
  // Sends WM_NCPAINT and WM_PAINT for what is invalid (inside paintEvent,
  // UpdateWindow and RedrawWindow); what they painted, in widget
  // coordinates.
  QRegion DeliverPaint();
  // The surface's area reaches the screen with the next frame.
  void ShowAtNextFrame(const QRegion& widgetRegion);
  void ResizeSurface();
  void LayoutScrollBars();
  void UpdateNcFrame();
  // Asks the window for its client area within its window rectangle
  // (WM_NCCALCSIZE, validRects as its wParam).
  void CalcNcSize(bool validRects);

 protected:
  void PostNcDestroy() override;
};

// The widget of a window: blits the window's surface (or hosts a Qt control
// that fills the client area) and turns Qt's events into the messages.
class WindowWidget : public QWidget {
 public:
  WindowWidget(WindowImpl* impl, QWidget* parent, Qt::WindowFlags flags);
  WindowImpl* impl;
  QWidget* hosted = nullptr;  // a Qt control filling the client area

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool event(QEvent* e) override;
  // Tab belongs to the window's messages (the dialog manager), not to Qt's
  // focus chain.
  bool focusNextPrevChild(bool) override { return false; }
};

// ---- shared input state ----
struct InputState {
  HWND capture = 0;
  HWND focus = 0;
  HWND active = 0;
  HWND lastMouse = 0;  // window under the mouse at the last mouse message
  QPointer<QWidget> cursorWidget;
  HCURSOR cursor = nullptr;
  QPoint lastScreenPos;
  DWORD lastMessagePos = 0;
  LONG lastMessageTime = 0;
  BYTE keys[256] = {};      // as the desktop's events left them (GetAsyncKeyState)
  BYTE readKeys[256] = {};  // as the input messages read so far left them (GetKeyState)
  CWnd* mainWnd = nullptr;
  // Each key message posted and not yet read, oldest first, with what Qt
  // said of the key: when read it goes to the focus window of that moment,
  // and a key-down with characters stays until TranslateMessage takes them
  // or a pre-translation consumes it.
  struct PendingKey {
    HWND origin;      // the window the key came to
    HWND target;      // where it went when read (0: not read yet)
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int qtKey;
    Qt::KeyboardModifiers mods;
    QString text;
    bool autoRepeat;
    quint32 scanCode;
  };
  std::deque<PendingKey> pendingKeys;
};
InputState& Input();

// Turns Qt's mouse and key events into posted messages (also used by the
// hosted Qt controls' event filter).
// A double click (doubleClick) that the class takes as a press stays one
// in the non-client area.
void PostMouse(WindowImpl& w, UINT message, QPoint widgetPos, QPoint globalPos, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods, short wheelDelta = 0, bool doubleClick = false);
bool PostKey(WindowImpl& w, QKeyEvent* e, bool down);
int VirtualKeyOf(const QKeyEvent* e);
void NoteModifiers(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);

// Our focus, kept apart from Qt's so that WM_SETFOCUS and WM_KILLFOCUS come
// in the original's order whether or not the window manager activates us.
HWND SetFocusTo(HWND hwnd);
// Our active window, with WM_NCACTIVATE and WM_ACTIVATE to the old and the
// new one (Qt's activation is asked for separately).
void NoteActivation(HWND hwnd);
// Offers a posted message to the pre-translation of its window and its
// ancestors up to the top-level window; TRUE when one consumed it.
WINPORT_UI_API BOOL WalkPreTranslateTree(MSG* msg);
// Mouse messages for the tool tips that have tools in the message's window.
void RelayToToolTips(const MSG& msg);
void ApplyCursor(HCURSOR cursor);
QCursor QtCursorOf(HCURSOR cursor);
// Sends WM_SETCURSOR for a mouse message at the window (the class cursor by
// default).
void SendSetCursor(WindowImpl& w, UINT hitTest, UINT mouseMessage);
UINT HitTest(WindowImpl& w, QPoint widgetPos);

// Creates a window; the object may be null (the library then makes a plain
// CWnd it owns).
HWND CreateWindowFor(CWnd* object, DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU idOrMenu, HINSTANCE module,
                     void* param);
// Internal scroll bar windows of a frame (WS_HSCROLL, WS_VSCROLL).
HWND CreateFrameScrollBar(WindowImpl& owner, int bar);

// The object attached to a window, making a plain one when none is.
CWnd* ObjectOf(WindowImpl& w);

// An object destroyed while its finish still waits for a dispatch to
// return is finished by nobody.
void ForgetPendingFinish(CWnd* o);
// True when a dispatch under way runs in an object inside the memory being
// deleted: the memory is then freed when that dispatch returns.
bool HoldFreedObject(void* memory, size_t size);

// Paint context set-up shared by CPaintDC and BeginPaint.
void BeginPaintInto(CDC& dc, HWND hwnd, PAINTSTRUCT& ps);
void BindWindowDc(CDC& dc, HWND hwnd, bool wholeWindow);

// Dialog-unit conversion: the base units of a font (average width of the
// Latin letters, character height).
QSize DialogBaseUnits(HFONT font);

}  // namespace wp::ui
