// Windows behind handles: creation, the tree, geometry, showing, destruction
// and the dispatch of messages to the C++ object's handlers.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <set>

#include "controls.h"
#include "menu.h"
#include "resources.h"
#include "ui_log.h"
#include "win_thread.h"
#include "wnd_private.h"

namespace wp::ui {
namespace {

// Holds the windows made by CreateWindowFor from the time they have a handle until
// WindowImpl::PostNcDestroy takes them out. FindWindow and the search for owned windows walk it,
// in order of address and not of creation. The set is allocated once and left allocated, so a
// window destroyed late, while static objects are being torn down, still finds it.
std::set<WindowImpl*>& AllWindows() {
  static auto* all = new std::set<WindowImpl*>;
  return *all;
}

// The smallest int, -2147483648, which is what CW_USEDEFAULT becomes when stored in a signed
// field. CreateWindowFor compares it with x and with the width; y and the height then follow
// along, whatever they hold.
constexpr int kUseDefault = int(0x80000000);

// Climbs the parent links until it meets a window that is not a child. If a parent handle no
// longer resolves, the last window reached is the answer; null gives null. Owner links are not
// followed, so an owned dialog is its own top level.
WindowImpl* TopLevelOf(WindowImpl* w) {
  while (w && w->IsChildWindow() && w->parent) {
    WindowImpl* p = WindowImpl::From(w->parent);
    if (!p) break;
    w = p;
  }
  return w;
}

// Changes the list and nothing else: the child's parent field and the widget tree are the caller's
// to update. A handle that is not in the list is no error.
void RemoveChild(WindowImpl& parent, HWND child) {
  auto& c = parent.children;
  c.erase(std::remove(c.begin(), c.end(), child), c.end());
}

}  // namespace

// Turns Win32 style bits into Qt window flags. A popup with a caption becomes a Dialog; one
// without a caption becomes a frameless Tool when it has an owner and a frameless Window when it
// has none. The extended styles are applied afterwards and may replace that type.
Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle, bool owned, bool ownFrame) {
  Qt::WindowFlags f;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so both must be present; a test
  // for non-zero would take a plain border for a caption.
  bool caption = (style & WS_CAPTION) == WS_CAPTION;
  if (style & WS_POPUP) {
    f = caption ? Qt::Dialog : (owned ? Qt::Tool : Qt::Window);
    if (!caption) f |= Qt::FramelessWindowHint;
  } else {
    f = Qt::Window;
  }
  // The window type is a value within WindowType_Mask and not a set of independent bits, so the
  // old type has to be cleared before another is put in. Of the two replacements here the later
  // one wins: a tool window that must not be activated ends up as a ToolTip.
  if (exStyle & WS_EX_TOOLWINDOW) f = (f & ~Qt::WindowType_Mask) | Qt::Tool;
  // The platforms activate a window they show unless it is of the tool-tip
  // kind; the window manager gives none the focus that asks for none.
  if (exStyle & WS_EX_NOACTIVATE) f = (f & ~Qt::WindowType_Mask) | Qt::ToolTip | Qt::WindowDoesNotAcceptFocus;
  // A hint lies outside the type mask, so it can be added to whichever type was chosen above.
  if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
  // A window that paints its own frame draws its caption and buttons too
  // (Qt would take a frame back for buttons asked of the window manager).
  if (ownFrame) return f | Qt::FramelessWindowHint;
  if (caption) {
    // CustomizeWindowHint switches off the hints Qt would add by itself, which leaves exactly the
    // buttons that the style bits below ask for.
    f |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // WS_MINIMIZEBOX and WS_MAXIMIZEBOX share their values with WS_GROUP and WS_TABSTOP, which is
    // what these bits mean on a child window; hence the test for WS_CHILD.
    if (style & WS_MINIMIZEBOX && !(style & WS_CHILD)) f |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX && !(style & WS_CHILD)) f |= Qt::WindowMaximizeButtonHint;
  }
  return f;
}

// The one record of focus, capture, activation, the window last under the mouse and the main
// window. WindowImpl::WindowProc clears a window's handle from it at WM_DESTROY, so the entries
// must be set through code that keeps to this object.
InputState& Input() {
  static InputState state;
  return state;
}

// Makes the Qt application if the host program has not made one, since no widget may be created
// before it exists. Calling it again costs one test.
void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  // QApplication keeps a reference to argc and the argv pointer for its whole life, so these have
  // to be static and not locals.
  static int argc = 1;
  static char name[] = "quill";
  static char* argv[] = {name, nullptr};
  // The web view shares its GL contexts; the flag must come first.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The pointer is not kept here: Qt itself hands the object out through instance(), and it lives
  // on until the process ends.
  new QApplication(argc, argv);
}

namespace {
// The window getting WM_NCDESTROY: its handle is already out of the core's
// table, yet its handlers and class default still reach it.
thread_local WindowImpl* t_finishing = nullptr;
}  // namespace

// Resolves a handle to the library's window, or null for 0, for an unknown handle and for a
// message window of the core that is not a WindowImpl, which the dynamic_cast sorts out. The
// window in WM_NCDESTROY is tested first because the table no longer knows it.
WindowImpl* WindowImpl::From(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (t_finishing && t_finishing->Handle() == hwnd) return t_finishing;
  return dynamic_cast<WindowImpl*>(CMessageWindow::FromHandlePermanent(hwnd));
}

namespace {

// The frame and caption a window of these styles draws around its client
// area while it is not maximised; scroll bars aside.
QMargins FrameMargins(DWORD style, DWORD exStyle) {
  // The thickness drawn on all four sides, summed from the edges the styles ask for. A bordered
  // child with WS_EX_CLIENTEDGE has 2 + 1 = 3 on each side.
  int b = 0;
  bool child = (style & WS_CHILD) != 0;
  // An MDI child draws its own caption.
  bool mdiChild = child && (exStyle & kExMdiChild);
  // The caption height is added to the top margin alone, and just for an MDI child; zero for the
  // rest.
  int caption = mdiChild && (style & WS_CAPTION) == WS_CAPTION ? MdiCaptionHeight() : 0;
  // Other top-level windows keep b at 0: their frame is drawn by the desktop outside the widget,
  // so the client area fills the whole widget.
  if (child || (style & WS_POPUP && (style & WS_CAPTION) != WS_CAPTION)) {
    if (exStyle & WS_EX_CLIENTEDGE) b += 2;
    if (exStyle & WS_EX_STATICEDGE) b += 1;
    // True when the dialog-frame bit stands without the border bit. A full WS_CAPTION has both and
    // so falls through to the border's single pixel unless WS_EX_DLGMODALFRAME is set. An MDI
    // child with WS_CAPTION and WS_THICKFRAME thus gets 1 + 3 = 4 on each side, plus its caption
    // on top.
    if ((style & WS_CAPTION) == WS_DLGFRAME || exStyle & WS_EX_DLGMODALFRAME) b += 3;
    else if (style & WS_BORDER) b += 1;
    if (style & WS_THICKFRAME && child) b += 3;
  }
  return QMargins(b, b + caption, b, b);
}

}  // namespace

// With ownFrame set, the stored ownMargins replace the sum from the styles entirely; nothing is
// added to them here. Both the painting area and the coordinate conversions rest on this choice.
QMargins WindowImpl::NcMargins() const { return ownFrame ? ownMargins : StyleMargins(); }

// The frame of the styles plus the strips for the window's own scroll bars. The strips are taken
// off whenever the style bit is set, so the bars lie in the margin at the right and bottom and not
// over the client area.
QMargins WindowImpl::StyleMargins() const {
  DWORD style = Style();
  int right = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  int bottom = (style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  // A maximised MDI child shows no frame at all and covers its client
  // window.
  if ((style & WS_CHILD) && (exStyle & kExMdiChild) && showState == SW_SHOWMAXIMIZED)
    return QMargins(0, 0, right, bottom);
  return FrameMargins(style, exStyle) + QMargins(0, 0, right, bottom);
}

// The client area in the widget's own coordinates: the widget's size less the margins.
QRect WindowImpl::ClientInWidget() const {
  if (!widget) return QRect();
  QRect r = QRect(QPoint(0, 0), widget->size()).marginsRemoved(NcMargins());
  // A widget smaller than its margins would give a negative size: 4 pixels wide with 3 on each
  // side leaves -2, which is raised to 0. An empty client area is therefore a normal case for
  // callers.
  if (r.width() < 0) r.setWidth(0);
  if (r.height() < 0) r.setHeight(0);
  return r;
}

// Gives the rectangle in the coordinates Win32 uses, which for a child count from the corner of
// the parent's client area, while Qt counts from the corner of the parent's widget. In a parent
// with margins of 3, a child widget at x 10 is reported at 7; SetWindowPos adds the 3 back. A
// top-level geometry is returned as it stands.
QRect WindowImpl::WindowRectInParent() const {
  if (!widget) return QRect();
  QRect g = widget->geometry();
  if (IsChildWindow()) {
    if (WindowImpl* p = From(parent)) g.translate(-p->ClientOrigin());
  }
  return g;
}

// Moves the point by the client origin inside the widget before Qt maps it to the screen. Without
// a widget the point comes back unchanged.
QPoint WindowImpl::ScreenOfClient(QPoint client) const {
  if (!widget) return client;
  return widget->mapToGlobal(client + ClientOrigin());
}

// The inverse of ScreenOfClient: the offset is taken off after the mapping, in the reverse order.
QPoint WindowImpl::ClientOfScreen(QPoint screen) const {
  if (!widget) return screen;
  return widget->mapFromGlobal(screen) - ClientOrigin();
}

// Gives a window without a C++ object a plain CWnd, so that callers have a pointer for any live
// window. ownsObject marks the object as the library's: it is deleted when the window ends or when
// SubclassWindow puts a program's object in its place.
CWnd* ObjectOf(WindowImpl& w) {
  if (!w.object) {
    w.object = new CWnd;
    w.object->m_hWnd = w.Handle();
    w.ownsObject = true;
  }
  return w.object;
}

// Where a message ends that the C++ object did not handle. The first that exists answers: the
// procedure set with GWLP_WNDPROC, the procedure of a built-in class, the one registered with the
// window class, and last DefWindowProc.
LRESULT WindowImpl::ClassDefault(UINT message, WPARAM wParam, LPARAM lParam) {
  if (subclassProc) {
    WNDPROC p = subclassProc;
    return p(Handle(), message, wParam, lParam);
  }
  // A built-in class sums its frame as its styles give it.
  if (message == WM_NCCALCSIZE && cls && cls->builtin) ncCalcDefaulted = true;
  if (cls && cls->builtin) return cls->builtin(*this, message, wParam, lParam);
  if (cls && cls->wc.lpfnWndProc && cls->wc.lpfnWndProc != ::DefWindowProc)
    return cls->wc.lpfnWndProc(Handle(), message, wParam, lParam);
  return ::DefWindowProc(Handle(), message, wParam, lParam);
}

namespace {

// Destroys the children first, then the window's own scroll bars, then the windows it owns. Called
// after the window's own WM_DESTROY handler has run, so that handler still finds its controls
// alive.
void DestroyOwnedAndChildren(WindowImpl& w) {
  // A copy, because each child takes itself out of the parent's list as it goes, which would upset
  // a loop over the list itself.
  std::vector<HWND> kids = w.children;
  for (HWND c : kids) ::DestroyWindow(c);
  for (HWND bar : {w.bars[0].bar, w.bars[1].bar})
    if (bar) ::DestroyWindow(bar);
  // The owned windows are collected as handles before the first is destroyed, since a destroyed
  // window also leaves the set being walked.
  std::vector<HWND> owned;
  for (WindowImpl* o : AllWindows())
    if (o->owner == w.Handle() && !o->destroyed) owned.push_back(o->Handle());
  for (HWND o : owned) ::DestroyWindow(o);
}

// A window's object outlives the window while a message for the window,
// or for a window destroyed with it, is still being handled on this thread:
// a dialog closed by its own button is finished, and deleted when it
// deletes itself, only once the button's click has returned, since the
// button's object may live inside the dialog's. The dispatches under way,
// outermost first; an object left to finish waits until the stack is back
// at its release depth (the index of the outermost dispatch that holds it).
struct Dispatch {
  // The window whose WindowProc is running; OutermostOuterDispatch searches by this field.
  WindowImpl* window;
  // The C++ object the message went to, null if the window had none. HoldFreedObject compares its
  // address with a block being freed.
  CWnd* object;
};
// An object whose window is gone but whose PostNcDestroy has yet to be called.
struct PendingFinish {
  CWnd* object;
  // The object is the library's own, to be deleted after PostNcDestroy.
  bool owned;
  // An index into t_dispatches. The entry is due once the stack is no longer than this, that is,
  // once the dispatch at that index has been taken off.
  size_t releaseAt;
};
// Raw memory whose destructor has already run; just the bytes are still kept.
struct PendingFree {
  void* memory;
  size_t releaseAt;
};
// The largest size_t, so that std::min of this and a real index yields the index.
constexpr size_t kNotHeld = SIZE_MAX;
// One stack for each thread, as messages are dispatched on the thread that handles them.
// WindowImpl::WindowProc pushes and pops in strict pairs, which is what gives the indices in the
// pending lists their meaning.
thread_local std::vector<Dispatch> t_dispatches;
thread_local std::vector<PendingFinish> t_pendingFinishes;
thread_local std::vector<PendingFree> t_pendingFrees;
// The windows whose children and owned windows are being destroyed.
thread_local std::vector<WindowImpl*> t_destroying;

// PostNcDestroy may delete the object, so o is not touched afterwards unless the library made it;
// such an object is a plain CWnd, whose PostNcDestroy does nothing.
void FinishObject(CWnd* o, bool owned) {
  o->PostNcDestroy();
  if (owned) delete o;
}

// The outermost dispatch for w other than the innermost one (the message
// being handled now), or kNotHeld.
size_t OutermostOuterDispatch(const WindowImpl* w) {
  // The bound leaves out the last entry, which is the message being handled. With dispatches for a
  // dialog, a button and again the dialog, the dialog is found at 0; with a single one for the
  // dialog the answer is kNotHeld.
  for (size_t i = 0; i + 1 < t_dispatches.size(); ++i)
    if (t_dispatches[i].window == w) return i;
  return kNotHeld;
}

// What waits for the stack to unwind to its depth, in the order it was left.
void ReleaseUnwound() {
  // Stays right for the whole function: dispatches started by the calls below are taken off again
  // before those calls return. With a depth of 1 an entry waiting on index 1 is due, while one
  // waiting on index 0 still waits.
  const size_t depth = t_dispatches.size();
  // The search starts afresh after each object, because its PostNcDestroy or destructor can add
  // entries or drop some through ForgetPendingFinish, and no iterator would outlast that.
  for (;;) {
    auto ready = std::find_if(t_pendingFinishes.begin(), t_pendingFinishes.end(),
                              [&](const PendingFinish& p) { return p.releaseAt >= depth; });
    if (ready == t_pendingFinishes.end()) break;
    // Copied and erased before it is finished, so that a nested ReleaseUnwound cannot finish the
    // same object a second time.
    PendingFinish p = *ready;
    t_pendingFinishes.erase(ready);
    FinishObject(p.object, p.owned);
  }
  // After an erase the index stays, since the next entry has moved into its place.
  for (size_t i = 0; i < t_pendingFrees.size();) {
    if (t_pendingFrees[i].releaseAt >= depth) {
      void* memory = t_pendingFrees[i].memory;
      t_pendingFrees.erase(t_pendingFrees.begin() + ptrdiff_t(i));
      ::operator delete(memory);
    } else {
      ++i;
    }
  }
}

}  // namespace

void ForgetPendingFinish(CWnd* o) {
  // Called from the CWnd destructor. An object deleted while it still waits must not be finished
  // later through a dangling pointer.
  std::erase_if(t_pendingFinishes, [&](const PendingFinish& p) { return p.object == o; });
}

// Memory of an object that a dispatch under way still runs in waits for
// that dispatch to return.
bool HoldFreedObject(void* memory, size_t size) {
  const auto* begin = static_cast<const char*>(memory);
  // Goes from the outermost dispatch inwards, so the index recorded is that of the dispatch that
  // returns last.
  for (size_t i = 0; i < t_dispatches.size(); ++i) {
    const auto* o = reinterpret_cast<const char*>(t_dispatches[i].object);
    // A range and not an equality, because the running object may be a member of the freed one,
    // such as a button inside its dialog. A block at 1000 of 200 bytes holds an object at 1150.
    if (o >= begin && o < begin + size) {
      t_pendingFrees.push_back({memory, i});
      return true;
    }
  }
  // No dispatch needs the block; the caller frees it at once.
  return false;
}

LRESULT WindowImpl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The core's own creation notice; the library sends the real one.
  if (creating && message == WM_CREATE && lParam == 0 && !object) return 0;
  // Counts the nested calls for this one window. WindowImpl::PostNcDestroy reads it to decide
  // whether the window can be deleted at once.
  ++callDepth;
  // Read once, so that the object recorded in the dispatch is the one called, even if a handler
  // attaches another meanwhile.
  CWnd* obj = object;
  t_dispatches.push_back({this, obj});
  // Saved and put back, because WM_NCDESTROY of one window can arrive while that of another is
  // still running.
  WindowImpl* outerFinishing = t_finishing;
  if (message == WM_NCDESTROY) t_finishing = this;
  // The object sees the message first and passes on what it does not want; a window without an
  // object goes straight to the class default. Everything below is the library's part, done after
  // the handlers.
  LRESULT r = obj ? obj->WindowProc(message, wParam, lParam) : ClassDefault(message, wParam, lParam);
  t_finishing = outerFinishing;
  // The handlers have had WM_DESTROY by now. The shared input state forgets the window, and then
  // the windows below and owned by it go.
  if (message == WM_DESTROY) {
    InputState& in = Input();
    if (in.capture == Handle()) ReleaseCapture();
    if (in.focus == Handle()) in.focus = 0;
    if (in.active == Handle()) in.active = 0;
    if (in.lastMouse == Handle()) in.lastMouse = 0;
    // While its children go, the window stands in this list, so that a child still held by a
    // running dispatch can pass that hold on to it.
    t_destroying.push_back(this);
    DestroyOwnedAndChildren(*this);
    t_destroying.pop_back();
  } else if (message == WM_NCDESTROY) {
    // Read again, since the handler may have changed it, and detached before anything else, so
    // that no further message reaches an object about to be finished.
    CWnd* o = object;
    bool owned = ownsObject;
    object = nullptr;
    ownsObject = false;
    // Held by a dispatch of its own or by one of a window destroyed with
    // it; what holds this window holds the windows it was destroyed with.
    const size_t held = std::min(OutermostOuterDispatch(this), holdUntil);
    // Passes the hold outwards. If a button's click at index 0 destroys its dialog, the button's
    // WM_NCDESTROY finds index 0 and lowers the dialog's holdUntil to it. The dialog's own
    // WM_NCDESTROY, which follows, then waits for index 0 as well, though no dispatch of its own
    // is under way.
    if (held != kNotHeld)
      for (WindowImpl* w : t_destroying) w->holdUntil = std::min(w->holdUntil, held);
    if (o) {
      // Cleared first, so that the CWnd destructor does not try to destroy the window again.
      o->m_hWnd = 0;
      if (held != kNotHeld) t_pendingFinishes.push_back({o, owned, held});
      else FinishObject(o, owned);
    }
  }
  // Taken off before ReleaseUnwound, which compares the release depths with the size of the stack.
  t_dispatches.pop_back();
  const bool last = --callDepth == 0;
  // Worked out before ReleaseUnwound runs the PostNcDestroy of other objects; after that just this
  // local copy is consulted, not the members.
  const bool del = last && deletePending;
  if (!t_pendingFinishes.empty() || !t_pendingFrees.empty()) ReleaseUnwound();
  // Nothing may use the window after this line; the result is a local.
  if (del) delete this;
  return r;
}

// The window's last step, not to be confused with CWnd::PostNcDestroy on the object. It takes the
// window out of the set and out of its parent's list, lets the widget go and deletes the window,
// or leaves that to the outermost WindowProc still running.
void WindowImpl::PostNcDestroy() {
  destroyed = true;
  AllWindows().erase(this);
  if (WindowImpl* p = From(parent)) RemoveChild(*p, Handle());
  if (widget) {
    // The widget outlives the window until the event loop deletes it, so its link back is cut
    // first; WindowFromPoint, for one, tests it. deleteLater is needed because this code may have
    // been called from one of the widget's own events.
    widget->impl = nullptr;
    widget->hide();
    widget->deleteLater();
    widget = nullptr;
  }
  if (hoverTimer) {
    hoverTimer->deleteLater();
    hoverTimer = nullptr;
  }
  // A WindowProc of this window is still on the stack and will read its members; it deletes the
  // window when its count returns to 0.
  if (callDepth > 0) {
    deletePending = true;
    return;
  }
  delete this;
}

// What the desktop gives a top-level window: its screen's work area when
// maximised, and any size from the smallest window to the whole desktop.
MINMAXINFO DefaultMinMaxInfo(const WindowImpl& w) {
  // The screen the widget is on, else the primary one. With no screen at all, a work area of 1024
  // by 768 stands in, so the sizes below are still usable.
  QScreen* s = w.widget && w.widget->screen() ? w.widget->screen() : QGuiApplication::primaryScreen();
  QRect work = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  // The size of the whole virtual desktop, so a window may be stretched over several screens even
  // though its maximised size is one work area.
  QSize desktop = s ? s->virtualSize() : work.size();
  MINMAXINFO m{};
  m.ptMaxSize = POINT{work.width(), work.height()};
  m.ptMaxPosition = POINT{work.left(), work.top()};
  m.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  m.ptMaxTrackSize = POINT{desktop.width(), desktop.height()};
  return m;
}

namespace {

// The maximised rectangle of an answer: its size kept between the tracking
// sizes, as the original keeps it.
QRect MaximisedRect(const MINMAXINFO& m) {
  // The lower limit is applied last and wins if the limits cross. With limits of 100 and 1920, a
  // width of 3000 becomes 1920 and one of 50 becomes 100.
  auto limit = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
  return QRect(m.ptMaxPosition.x, m.ptMaxPosition.y, limit(m.ptMaxSize.x, m.ptMinTrackSize.x, m.ptMaxTrackSize.x),
               limit(m.ptMaxSize.y, m.ptMinTrackSize.y, m.ptMaxTrackSize.y));
}

}  // namespace

namespace {

// True for a captioned top-level window without a sizing border, in its normal state. Maximised
// and minimised windows are left out, as a fixed size would stop the desktop from resizing them.
bool SizedByProgramOnly(WindowImpl& w) {
  const DWORD style = w.Style();
  return !w.IsChildWindow() && (style & WS_CAPTION) == WS_CAPTION && !(style & WS_THICKFRAME) &&
         w.showState == SW_SHOWNORMAL && !w.ownMaximised;
}

// Undoes setFixedSize, which works by making the smallest and the largest size equal; both have to
// be reset.
void ReleaseUserSizing(QWidget& widget) {
  widget.setMinimumSize(0, 0);
  widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace

// Brings the widget's size limits into line with the style: a window the user may not size is
// fixed at its present size, others are free. It has to run after each change of size, style or
// state that bears on this.
void KeepUserSizing(WindowImpl& w) {
  if (!w.widget || w.IsChildWindow()) return;
  if (SizedByProgramOnly(w)) w.widget->setFixedSize(w.widget->size());
  else ReleaseUserSizing(*w.widget);
}

// Qt keeps a new geometry within the size limits, so for a change of size they are lifted first
// and set again at the new size. A mere move leaves them alone.
void SetTopLevelGeometry(WindowImpl& w, const QRect& g) {
  if (!w.widget) return;
  if (g.size() != w.widget->size()) ReleaseUserSizing(*w.widget);
  w.widget->setGeometry(g);
  KeepUserSizing(w);
}

// Asks the window with WM_GETMINMAXINFO where it wants to be when maximised. If the answer comes
// to the default place, the desktop maximises the window; otherwise the window is put there by
// SetWindowPos as a normal one and ownMaximised records the state.
void MaximiseTopLevel(WindowImpl& w) {
  HWND h = w.Handle();
  const MINMAXINFO defaults = DefaultMinMaxInfo(w);
  MINMAXINFO asked = defaults;
  ::SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&asked));
  // The handler may have destroyed the window, and w would be gone with it; the handle is what can
  // still be asked.
  if (!::IsWindow(h) || !w.widget) return;
  const QRect own = MaximisedRect(asked);
  // Compares the rectangles after the limits are applied, so an answer that differs in its fields
  // but comes to the same place still counts as the default.
  if (own == MaximisedRect(defaults)) {
    // Puts the window back to its normal rectangle first, so that the desktop remembers that one
    // and not the window's own maximised place.
    if (w.ownMaximised) LeaveOwnMaximised(w);
    ReleaseUserSizing(*w.widget);
    w.widget->showMaximized();
    return;
  }
  // A place of its own, such as a full-screen frame's that reaches past the
  // screen's edges: to the desktop the window is a normal one there.
  if (!w.ownMaximised) {
    // Remembered just on the way in. On a second call the window already stands at its maximised
    // place, and storing that would lose the rectangle to return to.
    w.normalRect = w.widget->isMaximized() || w.widget->isMinimized() ? w.widget->normalGeometry()
                                                                       : w.WindowRectInParent();
    w.ownMaximised = true;
  }
  // A window the desktop holds maximised or minimised is made normal first, so that the rectangle
  // set below takes effect.
  if (w.widget->isMaximized() || w.widget->isMinimized()) w.widget->showNormal();
  w.widget->show();
  ::SetWindowPos(h, 0, own.x(), own.y(), own.width(), own.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void LeaveOwnMaximised(WindowImpl& w) {
  if (!w.ownMaximised) return;
  // Cleared before SetWindowPos, because the geometry code asks SizedByProgramOnly, which would
  // not fix the size again while the flag is set.
  w.ownMaximised = false;
  const QRect r = w.normalRect;
  ::SetWindowPos(w.Handle(), 0, r.x(), r.y(), r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The one path by which windows come into being, for CWnd::CreateEx and CreateWindowEx alike; the
// latter passes no object. It settles the parameters, makes the core's handle, the widget and the
// geometry, and then sends the creation messages. On failure it returns 0 and whatever had been
// made is destroyed.
HWND CreateWindowFor(CWnd* object, DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parentOrOwner, HMENU idOrMenu, HINSTANCE module,
                     void* param) {
  EnsureApplication();
  EnsureBuiltinClasses();
  // An object stands for one window at a time; one that still has a handle is refused.
  if (object && object->m_hWnd) return 0;
  CREATESTRUCT cs{};
  cs.lpCreateParams = param;
  cs.hInstance = module ? module : AfxGetInstanceHandle();
  cs.hMenu = idOrMenu;
  cs.hwndParent = parentOrOwner;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = LONG(style);
  cs.lpszName = windowName;
  cs.lpszClass = className ? className : "AfxWnd";
  cs.dwExStyle = exStyle;
  // The object may change any field or refuse. That is why the code below works from cs and reads
  // the styles back out of it.
  if (object && !object->PreCreateWindow(cs)) return 0;
  const WindowClass* cls = FindClass(cs.lpszClass, cs.hInstance);
  if (!cls) {
    // A class name may be a small integer packed into the pointer; printing that as text would
    // read from a meaningless address.
    qCWarning(lcUiWnd) << "no window class" << (IS_INTRESOURCE(cs.lpszClass) ? "#" : cs.lpszClass);
    SetLastError(1407);
    return 0;
  }
  style = DWORD(cs.style);
  exStyle = cs.dwExStyle;
  bool child = (style & WS_CHILD) != 0;
  WindowImpl* parentImpl = WindowImpl::From(cs.hwndParent);
  if (child && !parentImpl) {
    qCWarning(lcUiWnd) << "a child window needs a parent window of this thread";
    SetLastError(1406);
    return 0;
  }

  // A group box frames controls beneath it: it draws on a transparent
  // surface.
  if (cls->builtin && CString(cls->name.c_str()).CompareNoCase("Button") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX)
    exStyle |= WS_EX_TRANSPARENT;
  auto* w = new WindowImpl;
  w->cls = cls;
  w->exStyle = exStyle;
  // CreateMessageWindow sends a WM_CREATE of its own with lParam 0. With this flag set and no
  // object attached yet, WindowProc drops it.
  w->creating = true;
  // A name in the form of a resource number is not text, so it is taken as an empty title here and
  // for the widget below.
  if (!w->CreateMessageWindow(cs.lpszName && !IS_INTRESOURCE(cs.lpszName) ? cs.lpszName : "", style)) {
    delete w;
    return 0;
  }
  HWND h = w->Handle();
  AllWindows().insert(w);
  // Attached after the core's own notice has passed, so that the object gets just the real
  // WM_CREATE.
  if (object) {
    w->object = object;
    object->m_hWnd = h;
  }
  if (child) {
    w->parent = cs.hwndParent;
    // As in Win32, the menu parameter of a child carries its control id; for a top-level window it
    // is a menu.
    w->id = UINT(uintptr_t(cs.hMenu));
  } else {
    w->menu = cs.hMenu;
    // The caller may name a child as the owner; the owner recorded is the top-level window around
    // it.
    if (parentImpl) w->owner = TopLevelOf(parentImpl)->Handle();
  }

  QWidget* parentWidget = nullptr;
  Qt::WindowFlags flags = Qt::Widget;
  if (child) {
    parentWidget = parentImpl->widget;
  } else {
    flags = TopLevelFlags(style, exStyle, w->owner != 0, false);
    // The owner's widget becomes the Qt parent, although the window itself stays a top-level one
    // through its flags.
    if (WindowImpl* o = WindowImpl::From(w->owner)) parentWidget = o->widget;
  }
  w->widget = new WindowWidget(w, parentWidget, flags);
  // A child created without WS_VISIBLE stays hidden when its parent is
  // shown later; Qt would show every child not hidden explicitly.
  if (child) w->widget->hide();
  if (!child) {
    w->widget->setWindowTitle(QString::fromUtf8(cs.lpszName && !IS_INTRESOURCE(cs.lpszName) ? cs.lpszName : ""));
    // The widget belongs to its WindowImpl, which lets it go in PostNcDestroy; closing it must not
    // delete it behind the window's back.
    w->widget->setAttribute(Qt::WA_DeleteOnClose, false);
    if (exStyle & WS_EX_NOACTIVATE) w->widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
  }

  // Geometry: the default position and size of the original for top-level
  // windows asked with CW_USEDEFAULT.
  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                  : QRect(0, 0, 1024, 768);
  int gx = cs.x, gy = cs.y, gw = cs.cx, gh = cs.cy;
  // A default x sets y as well, and a default width the height. On a work area of 1920 by 1080 at
  // the origin this gives a window at (26, 26) of 1440 by 810; a child gets zeros.
  if (gx == kUseDefault) {
    gx = child ? 0 : screen.left() + 26;
    gy = child ? 0 : screen.top() + 26;
  }
  if (gw == kUseDefault) {
    gw = child ? 0 : screen.width() * 3 / 4;
    gh = child ? 0 : screen.height() * 3 / 4;
  }
  // Negative sizes count as empty.
  gw = std::max(gw, 0);
  gh = std::max(gh, 0);
  // Marks the change of geometry as one made by the library; SetWindowPos does the same around its
  // own.
  w->settingGeometry = true;
  QRect g(gx, gy, gw, gh);
  // The position given counts from the parent's client area, the widget's from the corner of the
  // parent's widget.
  if (child) g.translate(parentImpl->ClientOrigin());
  if (child) w->widget->setGeometry(g);
  else SetTopLevelGeometry(*w, g);
  w->settingGeometry = false;
  if (child) {
    // A new child window goes to the bottom of its siblings, as the
    // original places it: the order of creation is the order of tabbing.
    parentImpl->children.push_back(h);
    // The front of the children list is the top of the z-order, so push_back and lower() say the
    // same thing to the list and to Qt. The two orders must be changed together.
    w->widget->lower();
    // The parent's own scroll bars stay above its children.
    for (HWND bar : {parentImpl->bars[0].bar, parentImpl->bars[1].bar})
      if (QWidget* bw = WidgetOf(bar)) bw->raise();
  }
  w->ResizeSurface();
  // Just child widgets are disabled in Qt; for a top-level window WS_DISABLED lives in the style
  // alone, as in EnableWindow and StyleChanged.
  if (style & WS_DISABLED && child) w->widget->setEnabled(false);
  for (int bar : {SB_HORZ, SB_VERT})
    if (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) CreateFrameScrollBar(*w, bar);
  w->LayoutScrollBars();

  // The handlers are to see the parent or owner as it was settled, not as it was passed in.
  cs.hwndParent = child ? w->parent : w->owner;
  // Makes sure an object exists before the first creation message, so that windows made without
  // one are also served by a CWnd.
  CWnd* obj = ObjectOf(*w);
  // Top-level windows get WM_GETMINMAXINFO before WM_NCCREATE, the order Win32 programs know.
  if (!child) {
    MINMAXINFO mmi = DefaultMinMaxInfo(*w);
    ::SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  // Zero refuses the window; creating is reset before it is destroyed again.
  if (!::SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    w->creating = false;
    ::DestroyWindow(h);
    return 0;
  }
  // Settles the client area before WM_CREATE, so that OnCreate can lay out controls by it.
  // Handlers may run here and destroy the window, hence the question about the handle before w is
  // used again.
  w->CalcNcSize(false);
  if (!::IsWindow(h)) return 0;
  w->creating = false;
  // An answer of -1 cancels the creation; other values let it go on.
  if (::SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    ::DestroyWindow(h);
    return 0;
  }
  if (!::IsWindow(h)) return 0;
  (void)obj;
  if (child && !(exStyle & WS_EX_NOPARENTNOTIFY))
    ::SendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, WORD(w->id)), LPARAM(h));
  if (!::IsWindow(h)) return 0;
  // The geometry was set before the object got its messages, so the size and then the place are
  // reported now, when the controls made in OnCreate exist to be arranged.
  QSize client = w->ClientSize();
  ::SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(client.width()), WORD(client.height())));
  QPoint at = w->WindowRectInParent().topLeft();
  ::SendMessage(h, WM_MOVE, 0, MAKELPARAM(WORD(at.x()), WORD(at.y())));
  if (!::IsWindow(h)) return 0;
  // The style is read afresh, as the handlers may have changed it. The visible bit is taken off
  // because ShowWindow compares against it: with the bit set it would take the window for shown
  // already and leave out WM_SHOWWINDOW.
  if (wp::GetWindowStyle(h) & WS_VISIBLE) {
    w->SetStyle(wp::GetWindowStyle(h) & ~WS_VISIBLE);
    ::ShowWindow(h, style & WS_MAXIMIZE ? SW_SHOWMAXIMIZED : SW_SHOW);
  }
  return ::IsWindow(h) ? h : 0;
}

}  // namespace wp::ui

using namespace wp::ui;

// ---- CWnd: life ----

struct CWnd::Maps {
  // In the order of registration. The first entry for a message ends the search, so a second one
  // for the same message is not reached.
  std::vector<std::pair<UINT, std::function<LRESULT(WPARAM, LPARAM)>>> messages;
  struct Notify {
    // The control's id; an entry matches when both id and code agree.
    UINT id;
    int code;
    // Receives the notification and a place for the answer, which goes back to the sender of
    // WM_NOTIFY.
    std::function<void(NMHDR*, LRESULT*)> handler;
  };
  std::vector<Notify> notifies;
};

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

CWnd::CWnd() = default;

// Destroys the window if it still exists. The object is detached first: its derived parts are gone
// by now, so the messages of the destruction must go to the class default and not to it.
CWnd::~CWnd() {
  wp::ui::ForgetPendingFinish(this);
  if (m_hWnd) {
    HWND h = m_hWnd;
    if (WindowImpl* w = WindowImpl::From(h)) {
      if (w->object == this) w->object = nullptr;
    }
    m_hWnd = 0;
    ::DestroyWindow(h);
  }
}

// Uses the global allocator explicitly, since ReleaseUnwound and the deletes below give the memory
// back to the global operator delete.
void* CWnd::operator new(std::size_t size) { return ::operator new(size); }
void* CWnd::operator new(std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }

// Entered when the destructors are done, so just the bytes are at stake. If a dispatch still runs
// in an object within them, HoldFreedObject keeps them until it returns, and the rest of
// WindowProc can still write to its members. The size is needed for that range test.
void CWnd::operator delete(void* memory, std::size_t size) {
  if (!wp::ui::HoldFreedObject(memory, size)) ::operator delete(memory);
}
// The counterpart of the nothrow new: C++ calls it when a constructor throws within such an
// expression.
void CWnd::operator delete(void* memory, const std::nothrow_t&) noexcept { ::operator delete(memory); }

// Null for a handle that is unknown or whose window has been destroyed. Otherwise an object, made
// on the spot if need be; a pointer to such a library-made object must not be kept, as it dies
// with the window or when SubclassWindow replaces it.
CWnd* CWnd::FromHandle(HWND hwnd) {
  WindowImpl* w = WindowImpl::From(hwnd);
  return w && !w->destroyed ? ObjectOf(*w) : nullptr;
}

// The way from object to window. Null before creation and after destruction, which the methods
// below test before they use it.
wp::ui::WindowImpl* CWnd::Impl() const { return WindowImpl::From(m_hWnd); }

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
  // WS_CHILD is added whatever the caller passes; for a top-level window CreateEx has to be
  // called.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parentOrOwner, UINT id, void* param) {
  bool child = style & WS_CHILD;
  // A rectangle becomes a corner and a size: (10, 20, 110, 70) makes a window of 100 by 50 at (10,
  // 20). The id travels in the menu parameter for a child; a top-level window gets no menu this
  // way.
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parentOrOwner ? parentOrOwner->m_hWnd : 0,
                  child ? reinterpret_cast<HMENU>(uintptr_t(id)) : nullptr, param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parentOrOwner, HMENU idOrMenu, void* param) {
  return CreateWindowFor(this, exStyle, className, windowName, style, x, y, width, height, parentOrOwner,
                         idOrMenu, AfxGetInstanceHandle(), param) != 0
             ? TRUE
             : FALSE;
}

// Called before anything is made. An override may edit the structure, or return FALSE to call the
// creation off.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

// Puts this object in front of a window that already exists, so that its handlers see the messages
// first. Refused when the object has a window already or the other window is gone.
BOOL CWnd::SubclassWindow(HWND hwnd) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || m_hWnd || w->destroyed) return FALSE;
  if (w->object && w->ownsObject) {
    // The library's plain object has to go, with its handle cleared first; its destructor would
    // otherwise destroy the very window being taken over.
    CWnd* plain = w->object;
    plain->m_hWnd = 0;
    delete plain;
  } else if (w->object) {
    // A program's own object is merely detached; deleting it remains the program's business.
    w->object->m_hWnd = 0;
  }
  w->object = this;
  w->ownsObject = false;
  m_hWnd = hwnd;
  // Called with the handle in place, so that an override can already work with the window.
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  // FALSE when the parent has no control of that id.
  HWND h = parent->GetDlgItemHwnd(int(id));
  return h ? SubclassWindow(h) : FALSE;
}

// Lets go of the window without destroying it. Its messages go to the class default until ObjectOf
// gives it a plain object. Returns the handle, or 0 if there was no window.
HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  WindowImpl* w = WindowImpl::From(h);
  if (!w) return 0;
  if (w->object == this) w->object = nullptr;
  m_hWnd = 0;
  return h;
}

// ---- messages ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
  WindowImpl* w = Impl();
  if (!w) return;
  // Works on a copy, as a handler may create or destroy children meanwhile.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    ::SendMessage(c, message, wParam, lParam);
    // Looks the child up again after its message, since the message may have destroyed it.
    if (deep)
      if (CWnd* cw = FromHandle(c)) cw->SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}

// Valid just while a handler of this object runs; the MSG lives on the stack of CWnd::WindowProc.
const MSG* CWnd::GetCurrentMessage() const { return current_; }

// Hands the message being handled to the class default with its original parameters. A handler
// that wants other values passed on must call DefWindowProc itself. Outside a message it does
// nothing and returns 0.
LRESULT CWnd::Default() {
  if (!current_) return 0;
  return DefWindowProc(current_->message, current_->wParam, current_->lParam);
}

// Skips the object's handlers and goes on to ClassDefault; calling WindowProc here would come back
// to the same handler without end.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WindowImpl* w = Impl();
  return w ? w->ClassDefault(message, wParam, lParam) : 0;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Adds a handler that runs before OnWndMsg and takes its place. WM_COMMAND and WM_NOTIFY are not
// looked up in this list; notifications are registered with MapNotify.
void CWnd::MapMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler) {
  if (!maps_) maps_ = std::make_unique<Maps>();
  maps_->messages.emplace_back(message, std::move(handler));
}

void CWnd::MapNotify(UINT id, int code, std::function<void(NMHDR*, LRESULT*)> handler) {
  if (!maps_) maps_ = std::make_unique<Maps>();
  maps_->notifies.push_back(Maps::Notify{id, code, std::move(handler)});
}

BOOL CWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
  return CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo);
}

// The object's entry for a message: the registered handlers first, then the virtual ones through
// OnWndMsg, then the class default if neither took it.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{m_hWnd, message, wParam, lParam, 0, {}};
  // Handlers send messages that come back to the same object, so the outer message is kept and put
  // back; Default would otherwise replay the wrong one.
  const MSG* prev = current_;
  current_ = &m;
  LRESULT r = 0;
  bool done = false;
  if (maps_ && message != WM_COMMAND && message != WM_NOTIFY) {
    for (auto& [msg, h] : maps_->messages)
      if (msg == message) {
        // A copy, since the handler may register further ones, and the growing list would move the
        // function that is running.
        auto handler = h;
        r = handler(wParam, lParam);
        done = true;
        break;
      }
  }
  if (!done && !OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
  // This write also happens when a handler has deleted the object; HoldFreedObject keeps its
  // memory until the dispatch is over.
  current_ = prev;
  return r;
}

// Unpacks the two parameters and calls the virtual handler for the message. TRUE means handled,
// with the answer in result; FALSE makes WindowProc go on to the class default.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  // Built for each message alike, though it has a meaning just for those whose lParam is a
  // position.
  CPoint pt(lParam);
  switch (message) {
    case WM_CREATE: *result = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); return TRUE;
    case WM_NCCREATE: *result = OnNcCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); return TRUE;
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_NCDESTROY: OnNcDestroy(); return TRUE;
    case WM_CLOSE: OnClose(); return TRUE;
    case WM_SIZE: OnSize(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    // The words are read as signed, since a window can lie to the left of or above the origin: a
    // low word of 65526 is x = -10.
    case WM_MOVE: OnMove(short(LOWORD(lParam)), short(HIWORD(lParam))); return TRUE;
    case WM_SIZING: OnSizing(UINT(wParam), reinterpret_cast<RECT*>(lParam)); *result = TRUE; return TRUE;
    case WM_WINDOWPOSCHANGING: OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam)); return TRUE;
    case WM_WINDOWPOSCHANGED: OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam)); return TRUE;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return TRUE;
    case WM_SHOWWINDOW: OnShowWindow(BOOL(wParam), UINT(lParam)); return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_ERASEBKGND: *result = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); return TRUE;
    case WM_NCPAINT: OnNcPaint(); return TRUE;
    case WM_NCHITTEST: *result = OnNcHitTest(pt); return TRUE;
    case WM_TIMER: OnTimer(UINT_PTR(wParam)); return TRUE;
    case WM_MOUSEMOVE: OnMouseMove(UINT(wParam), pt); return TRUE;
    case WM_LBUTTONDOWN: OnLButtonDown(UINT(wParam), pt); return TRUE;
    case WM_LBUTTONUP: OnLButtonUp(UINT(wParam), pt); return TRUE;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(UINT(wParam), pt); return TRUE;
    case WM_RBUTTONDOWN: OnRButtonDown(UINT(wParam), pt); return TRUE;
    case WM_RBUTTONUP: OnRButtonUp(UINT(wParam), pt); return TRUE;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(UINT(wParam), pt); return TRUE;
    case WM_MBUTTONDOWN: OnMButtonDown(UINT(wParam), pt); return TRUE;
    case WM_MBUTTONUP: OnMButtonUp(UINT(wParam), pt); return TRUE;
    case WM_MOUSEWHEEL:
      *result = OnMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), pt);
      return TRUE;
    case WM_MOUSEHOVER: OnMouseHover(UINT(wParam), pt); return TRUE;
    case WM_MOUSELEAVE: OnMouseLeave(); return TRUE;
    case WM_MOUSEACTIVATE:
      *result = OnMouseActivate(FromHandle(HWND(wParam)), LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_SETCURSOR:
      *result = OnSetCursor(FromHandle(HWND(wParam)), LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(HWND(lParam))); return TRUE;
    case WM_KEYDOWN: OnKeyDown(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_KEYUP: OnKeyUp(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_CHAR: OnChar(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_SYSKEYDOWN: OnSysKeyDown(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_SYSKEYUP: OnSysKeyUp(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_SYSCHAR: OnSysChar(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_GETDLGCODE: *result = OnGetDlgCode(); return TRUE;
    case WM_SETFOCUS: OnSetFocus(FromHandle(HWND(wParam))); return TRUE;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(HWND(wParam))); return TRUE;
    case WM_ACTIVATE: OnActivate(LOWORD(wParam), FromHandle(HWND(lParam)), HIWORD(wParam)); return TRUE;
    case WM_ENABLE: OnEnable(BOOL(wParam)); return TRUE;
    case WM_NCACTIVATE: *result = OnNcActivate(BOOL(wParam)); return TRUE;
    // The control that sent the command is asked first, then the routing through OnCmdMsg, then
    // OnCommand. The first to accept ends it, and if none does the class default follows.
    case WM_COMMAND: {
      // Zero for commands from menus and accelerator keys, which have no control to ask.
      HWND ctl = HWND(lParam);
      if (ctl)
        if (CWnd* c = FromHandle(ctl); c && c != this && c->OnChildNotify(message, wParam, lParam, result))
          return TRUE;
      if (OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr)) return TRUE;
      if (OnCommand(wParam, lParam)) return TRUE;
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      if (!nm) return FALSE;
      // The control gets its own notification before the parent. The test against this keeps a
      // window that notifies itself from being asked twice.
      if (CWnd* c = FromHandle(nm->hwndFrom); c && c != this && c->OnChildNotify(message, wParam, lParam, result))
        return TRUE;
      if (maps_)
        for (auto& n : maps_->notifies)
          if (n.id == nm->idFrom && n.code == int(nm->code)) {
            // Copied for the same reason as in WindowProc: the handler may add to the list it came
            // from.
            auto handler = n.handler;
            handler(nm, result);
            return TRUE;
          }
      return OnNotify(wParam, lParam, result);
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // Zero when the scroll bar is part of the window's own frame; the handlers then get a null
      // pointer.
      HWND bar = HWND(lParam);
      if (bar)
        if (CWnd* c = FromHandle(bar); c && c != this && c->OnChildNotify(message, wParam, lParam, result))
          return TRUE;
      auto* sb = reinterpret_cast<CScrollBar*>(FromHandle(bar));
      // The position comes as an unsigned 16-bit word, so 65536 would arrive as 0; for longer
      // ranges a handler has to ask the bar itself.
      if (message == WM_HSCROLL) OnHScroll(LOWORD(wParam), HIWORD(wParam), bar ? sb : nullptr);
      else OnVScroll(LOWORD(wParam), HIWORD(wParam), bar ? sb : nullptr);
      return TRUE;
    }
    default:
      if (!IsCtlColorMessage(message)) return FALSE;
      {
      HWND ctl = HWND(lParam);
      if (CWnd* c = FromHandle(ctl); c && c != this && c->OnChildNotify(message, wParam, lParam, result))
        return TRUE;
      // WM_CTLCOLORMSGBOX is the first of the colour messages, so the difference is the control
      // type: 0 for a message box, 1 for an edit field, which comes next.
      UINT type = message - WM_CTLCOLORMSGBOX;
      *result = reinterpret_cast<LRESULT>(
          OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), FromHandle(ctl), type));
      return TRUE;
      }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      // Items of a menu have no control window behind them, so they go straight to OnDrawItem.
      if (dis && dis->CtlType != ODT_MENU)
        if (CWnd* c = FromHandle(dis->hwndItem); c && c != this && c->OnChildNotify(message, wParam, lParam, result))
          return TRUE;
      OnDrawItem(int(wParam), dis);
      *result = TRUE;
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
      if (mis && mis->CtlType != ODT_MENU)
        if (CWnd* c = GetDlgItem(int(mis->CtlID)); c && c->OnChildNotify(message, wParam, lParam, result))
          return TRUE;
      OnMeasureItem(int(wParam), mis);
      *result = TRUE;
      return TRUE;
    }
    case WM_CONTEXTMENU: OnContextMenu(FromHandle(HWND(wParam)), pt); return TRUE;
    case WM_INITMENUPOPUP:
      OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_SYSCOMMAND: OnSysCommand(UINT(wParam), lParam); return TRUE;
    case WM_SYSCOLORCHANGE: OnSysColorChange(); return TRUE;
    case WM_SETFONT: OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)), LOWORD(lParam)); return TRUE;
    case WM_SETTEXT: *result = OnSetText(reinterpret_cast<const char*>(lParam)); return TRUE;
    case WM_COPYDATA:
      *result = OnCopyData(FromHandle(HWND(wParam)), reinterpret_cast<COPYDATASTRUCT*>(lParam));
      return TRUE;
    case WM_PARENTNOTIFY: OnParentNotify(LOWORD(wParam), lParam); return TRUE;
    case WM_QUERYNEWPALETTE: *result = OnQueryNewPalette(); return TRUE;
    case WM_PALETTECHANGED: OnPaletteChanged(FromHandle(HWND(wParam))); return TRUE;
    case WM_NCMOUSEMOVE: OnNcMouseMove(UINT(wParam), pt); return TRUE;
    case WM_NCLBUTTONDOWN: OnNcLButtonDown(UINT(wParam), pt); return TRUE;
    case WM_NCLBUTTONUP: OnNcLButtonUp(UINT(wParam), pt); return TRUE;
    case WM_NCLBUTTONDBLCLK: OnNcLButtonDblClk(UINT(wParam), pt); return TRUE;
    case WM_NCRBUTTONDOWN: OnNcRButtonDown(UINT(wParam), pt); return TRUE;
    case WM_NCRBUTTONUP: OnNcRButtonUp(UINT(wParam), pt); return TRUE;
    case WM_NCCALCSIZE: OnNcCalcSize(BOOL(wParam), reinterpret_cast<void*>(lParam)); return TRUE;
  }
}

// Called on a control by its parent's OnWndMsg, so that the control can deal with its own
// notifications. TRUE means the parent is not asked any more; FALSE leaves the message to it.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_COMMAND:
      if (OnReflectedCommand(HIWORD(wParam))) {
        *result = 0;
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: return OnReflectedNotify(reinterpret_cast<NMHDR*>(lParam), result);
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (OnReflectedScroll(message, LOWORD(wParam), HIWORD(wParam))) {
        *result = 0;
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM:
      if (OnReflectedDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam))) {
        *result = TRUE;
        return TRUE;
      }
      return FALSE;
    case WM_MEASUREITEM:
      if (OnReflectedMeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam))) {
        *result = TRUE;
        return TRUE;
      }
      return FALSE;
    default:
      if (!IsCtlColorMessage(message)) return FALSE;
      // A null brush means the control has no colours of its own, and the parent's OnCtlColor
      // decides.
      if (HBRUSH b = CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), message - WM_CTLCOLORMSGBOX)) {
        *result = reinterpret_cast<LRESULT>(b);
        return TRUE;
      }
      return FALSE;
  }
}

// The base versions decline, so that the parent sees whatever a derived control does not override.
BOOL CWnd::OnReflectedCommand(UINT) { return FALSE; }
BOOL CWnd::OnReflectedNotify(NMHDR*, LRESULT*) { return FALSE; }
BOOL CWnd::OnReflectedScroll(UINT, UINT, UINT) { return FALSE; }
BOOL CWnd::OnReflectedDrawItem(LPDRAWITEMSTRUCT) { return FALSE; }
BOOL CWnd::OnReflectedMeasureItem(LPMEASUREITEMSTRUCT) { return FALSE; }
HBRUSH CWnd::CtlColor(CDC*, UINT) { return nullptr; }
void CWnd::PreSubclassWindow() {}
// Called by FinishObject when the handle is already cleared. A class whose objects live on the
// heap may delete itself here, since FinishObject deletes just the objects the library made.
void CWnd::PostNcDestroy() {}

// Grows a client rectangle to the window rectangle around it, using this window's actual margins:
// with 3 on each side, 100 by 50 becomes 106 by 56. Without a window the rectangle stays as it is.
void CWnd::CalcWindowRect(RECT* clientRect, UINT) {
  WindowImpl* w = Impl();
  if (!clientRect || !w) return;
  QMargins m = w->NcMargins();
  clientRect->left -= m.left();
  clientRect->top -= m.top();
  clientRect->right += m.right();
  clientRect->bottom += m.bottom();
}

BOOL CWnd::ContinueModal() { return m_inModal ? TRUE : FALSE; }

// Stores the result before lowering the flag. The loop may be asleep waiting for a message, so the
// thread is woken to look at ContinueModal again.
void CWnd::EndModalLoop(int result) {
  m_modalResult = result;
  m_inModal = false;
  if (m_hWnd) wp::WakeThread(GetCurrentThreadId());
}

int CWnd::RunModalLoop(DWORD) {
  m_inModal = true;
  // The answer if the loop ends without EndModalLoop, for example because the window was
  // destroyed.
  m_modalResult = -1;
  // The handle is copied because m_hWnd becomes 0 when the window goes. The condition asks for the
  // window first and calls ContinueModal just while it exists.
  HWND self = m_hWnd;
  bool quit = !wp::RunModalLoop([&] { return ::IsWindow(self) && ContinueModal(); });
  // The loop was left for a quit, not through EndModalLoop, so the flag is still up.
  if (quit) m_inModal = false;
  return m_modalResult;
}

// ---- default handlers: the class behaviour ----

int CWnd::OnCreate(LPCREATESTRUCT) { return int(Default()); }
// These base handlers ignore their parameters: Default replays the message stored in current_. A
// derived handler that changes its arguments and then calls the base therefore changes nothing for
// the class default.
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return BOOL(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSizing(UINT, RECT*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return BOOL(Default()); }
void CWnd::OnNcPaint() { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return BOOL(Default()); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return int(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return BOOL(Default()); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return UINT(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
// FALSE and not Default, because WindowProc goes on to the class default itself when OnWndMsg
// reports the command as not handled.
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
// Has already asked the class default, so it returns TRUE; otherwise WindowProc would send the
// notification there a second time.
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT* result) {
  *result = Default();
  return TRUE;
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSetFont(CFont*, BOOL) { Default(); }
LRESULT CWnd::OnSetText(const char*) { return Default(); }
void CWnd::OnSettingChange(UINT, const char*) { Default(); }
void CWnd::OnDropFiles(void*) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return BOOL(Default()); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }
void CWnd::OnCancelMode() { Default(); }
BOOL CWnd::OnQueryNewPalette() { return BOOL(Default()); }
void CWnd::OnPaletteChanged(CWnd*) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return BOOL(Default()); }
void CWnd::OnNcCalcSize(BOOL, void*) { Default(); }

// ---- tree and identity ----

CWnd* CWnd::GetParent() const {
  WindowImpl* w = Impl();
  if (!w) return nullptr;
  // For a top-level window this is the owner, as with the Win32 function of that name.
  return FromHandle(w->IsChildWindow() ? w->parent : w->owner);
}

// Moves a child into another window, or gives a top-level window another owner. Returns the former
// parent or owner; null also stands for a refusal.
CWnd* CWnd::SetParent(CWnd* parent) {
  WindowImpl* w = Impl();
  if (!w) return nullptr;
  CWnd* old = GetParent();
  WindowImpl* p = parent ? parent->Impl() : nullptr;
  if (w->IsChildWindow()) {
    // A child cannot be without a parent, so the call is refused and nothing changes.
    if (!p) return nullptr;
    // Taken before the links change. The same numbers are applied in the new parent, so the child
    // keeps its place relative to the client corner, not its place on the screen.
    QRect r = w->WindowRectInParent();
    if (WindowImpl* op = WindowImpl::From(w->parent)) RemoveChild(*op, w->Handle());
    w->parent = p->Handle();
    // The front is the top of the z-order.
    p->children.insert(p->children.begin(), w->Handle());
    // Asks whether the child itself is meant to be shown, even if the parent is hidden just now.
    // Qt hides a widget when it gets a new parent, so the answer is needed to restore it.
    bool visible = w->widget->isVisibleTo(w->widget->parentWidget());
    w->widget->setParent(p->widget);
    w->widget->setGeometry(r.translated(p->ClientOrigin()));
    w->widget->setVisible(visible);
  } else {
    w->owner = p ? TopLevelOf(p)->Handle() : 0;
  }
  return old;
}

CWnd* CWnd::GetOwner() const {
  WindowImpl* w = Impl();
  if (!w) return nullptr;
  // An owner set explicitly comes first; otherwise a child's owner is its parent, and a top-level
  // window without one gives null.
  return FromHandle(w->owner ? w->owner : (w->IsChildWindow() ? w->parent : 0));
}

void CWnd::SetOwner(CWnd* owner) {
  // Stores the handle as given, without climbing to its top-level window as SetParent does.
  if (WindowImpl* w = Impl()) w->owner = owner ? owner->m_hWnd : 0;
}

CWnd* CWnd::GetTopLevelParent() const {
  WindowImpl* w = Impl();
  return w ? FromHandle(TopLevelOf(w)->Handle()) : nullptr;
}

CWnd* CWnd::GetWindow(UINT relation) const { return FromHandle(::GetWindow(m_hWnd, relation)); }

HWND CWnd::GetDlgItemHwnd(int id) const { return ::GetDlgItem(m_hWnd, id); }

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(GetDlgItemHwnd(id)); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

int CWnd::SetDlgCtrlID(int id) {
  WindowImpl* w = Impl();
  if (!w) return 0;
  int old = int(w->id);
  w->id = UINT(id);
  return old;
}

namespace {

// Looks at the control's own bits; whether a window above it is hidden or disabled is not asked.
bool IsTabStop(HWND h) {
  DWORD s = wp::GetWindowStyle(h);
  return (s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// Children in creation (tab) order: the reverse of the z-order list for
// dialog-built windows keeps their template order.
std::vector<HWND> TabOrder(const WindowImpl& w) { return w.children; }

}  // namespace

// Walks once round the direct children from the given control. The control itself comes last, so a
// sole tab stop is its own successor; null means there is none.
CWnd* CWnd::GetNextDlgTabItem(CWnd* from, BOOL previous) const {
  WindowImpl* w = Impl();
  if (!w) return nullptr;
  std::vector<HWND> order = TabOrder(*w);
  if (order.empty()) return nullptr;
  int n = int(order.size());
  // Stays -1 when no control is given or it is not a direct child; the search then begins at the
  // first child, or at the last when going backwards.
  int start = -1;
  if (from)
    for (int i = 0; i < n; ++i)
      if (order[size_t(i)] == from->m_hWnd) start = i;
  for (int k = 1; k <= n; ++k) {
    // Adding n before the second remainder keeps the index positive. Going back from 0 among 5: -1
    // % 5 is -1, plus 5 is 4, the last one.
    int i = start < 0 ? (previous ? n - k : k - 1) : ((start + (previous ? -k : k)) % n + n) % n;
    if (IsTabStop(order[size_t(i)])) return FromHandle(order[size_t(i)]);
  }
  return nullptr;
}

// Moves among the controls of one group, as the arrow keys do among radio buttons, wrapping round
// within the group. Null if the given control is not a direct child.
CWnd* CWnd::GetNextDlgGroupItem(CWnd* from, BOOL previous) const {
  WindowImpl* w = Impl();
  if (!w || !from) return nullptr;
  std::vector<HWND> order = TabOrder(*w);
  int n = int(order.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (order[size_t(i)] == from->m_hWnd) at = i;
  if (at < 0) return nullptr;
  // The group runs from a WS_GROUP control to the control before the next.
  int first = at;
  while (first > 0 && !(wp::GetWindowStyle(order[size_t(first)]) & WS_GROUP)) --first;
  int last = at;
  while (last + 1 < n && !(wp::GetWindowStyle(order[size_t(last + 1)]) & WS_GROUP)) ++last;
  int size = last - first + 1;
  for (int k = 1; k <= size; ++k) {
    // Counts from the start of the group. In a group from 2 to 4, one step on from 4 gives (2 + 1)
    // % 3 = 0, that is control 2.
    int i = first + ((at - first + (previous ? -k : k)) % size + size) % size;
    DWORD s = wp::GetWindowStyle(order[size_t(i)]);
    if ((s & WS_VISIBLE) && !(s & WS_DISABLED)) return FromHandle(order[size_t(i)]);
  }
  // No control of the group can be used, so the position stays where it was.
  return from;
}

BOOL CWnd::IsChild(const CWnd* wnd) const { return wnd ? ::IsChild(m_hWnd, wnd->m_hWnd) : FALSE; }

CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }

namespace wp::ui {

// Records which window is active and tells both windows involved. A call for the window already
// active returns at once, so repeated notices send no messages.
void NoteActivation(HWND hwnd) {
  InputState& in = Input();
  HWND prev = in.active;
  if (prev == hwnd) return;
  // Set before any message goes out, so that the handlers find the new state.
  in.active = hwnd;
  if (WindowImpl* w = WindowImpl::From(hwnd); w && !w->IsChildWindow()) {
    // Up the chain of owners (a modal dialog over a modal dialog).
    WindowImpl* o = WindowImpl::From(w->owner);
    // With a main window that owns dialog A, which owns dialog B, activating B records B in both A
    // and the main window. The test against w and the limit of 32 steps end the walk if the owners
    // form a ring.
    for (int depth = 0; o && o != w && depth < 32; ++depth, o = WindowImpl::From(o->owner)) o->lastActivePopup = hwnd;
  }
  if (prev && ::IsWindow(prev)) {
    ::SendMessage(prev, WM_NCACTIVATE, FALSE, 0);
    ::SendMessage(prev, WM_ACTIVATE, WA_INACTIVE, LPARAM(hwnd));
  }
  // The handlers of the window left behind may have activated yet another one; this window is then
  // not told it is active, as it no longer is.
  if (hwnd && ::IsWindow(hwnd) && in.active == hwnd) {
    ::SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    ::SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, LPARAM(prev));
  }
}

}  // namespace wp::ui

CWnd* CWnd::SetActiveWindow() {
  CWnd* old = GetActiveWindow();
  WindowImpl* w = Impl();
  if (w && w->widget) {
    if (!w->widget->isActiveWindow()) w->widget->activateWindow();
    // Called directly, so that the state and the messages have changed by the time this returns,
    // without waiting for the desktop's own notice.
    NoteActivation(m_hWnd);
  }
  return old;
}

CWnd* CWnd::GetForegroundWindow() { return GetActiveWindow(); }
BOOL CWnd::SetForegroundWindow() {
  SetActiveWindow();
  return TRUE;
}
// There is no object for the desktop, so callers have to cope with null.
CWnd* CWnd::GetDesktopWindow() { return nullptr; }
CWnd* CWnd::WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }

CWnd* CWnd::ChildWindowFromPoint(POINT client) const {
  WindowImpl* w = Impl();
  if (!w) return nullptr;
  // The list runs from the top of the z-order down, so the first hit is the child seen at that
  // point. Hidden children are passed over, disabled ones are not.
  for (HWND c : w->children) {
    WindowImpl* cw = WindowImpl::From(c);
    if (cw && (cw->Style() & WS_VISIBLE) && cw->WindowRectInParent().contains(QPoint(client.x, client.y)))
      return FromHandle(c);
  }
  QRect all(QPoint(0, 0), w->ClientSize());
  // On no child but within the client area the answer is this window; outside it, null.
  return all.contains(QPoint(client.x, client.y)) ? const_cast<CWnd*>(this) : nullptr;
}

int CWnd::GetClassName(char* buffer, int size) const { return ::GetClassName(m_hWnd, buffer, size); }

CString CWnd::GetClassNameString() const {
  char buf[128];
  GetClassName(buf, sizeof buf);
  return CString(buf);
}

// ---- style ----

DWORD CWnd::GetStyle() const { return wp::GetWindowStyle(m_hWnd); }

DWORD CWnd::GetExStyle() const {
  WindowImpl* w = Impl();
  return w ? w->exStyle : 0;
}

namespace {

// Brings the widget and the scroll bars into line with a style that has already been stored.
// Callers pass the old value so that just what differs is acted on.
void StyleChanged(WindowImpl& w, DWORD oldStyle, DWORD newStyle) {
  DWORD changed = oldStyle ^ newStyle;
  if (changed & (WS_CAPTION | WS_THICKFRAME)) KeepUserSizing(w);
  if (changed & WS_DISABLED && w.IsChildWindow()) w.widget->setEnabled(!(newStyle & WS_DISABLED));
  for (int bar : {SB_HORZ, SB_VERT}) {
    DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    // A bar is made the first time its bit is switched on and reused from then on; switching the
    // bit off does not destroy it here.
    if ((changed & bit) && (newStyle & bit) && !w.bars[bar].bar) CreateFrameScrollBar(w, bar);
  }
  w.LayoutScrollBars();
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
  WindowImpl* w = Impl();
  if (!w) return FALSE;
  DWORD old = w->Style();
  // Removal comes first, so a bit named in both stays set: 0110 less 0010 plus 0001 gives 0101.
  DWORD now = (old & ~remove) | add;
  // Nothing to change: FALSE is returned and no message sent.
  if (now == old) return FALSE;
  w->SetStyle(now);
  StyleChanged(*w, old, now);
  STYLESTRUCT ss{old, now};
  ::SendMessage(m_hWnd, WM_STYLECHANGED, WPARAM(GWL_STYLE), reinterpret_cast<LPARAM>(&ss));
  // The caller's flags are meant for things like SWP_FRAMECHANGED; place, size and order are held
  // fixed, as the zeros passed are no real values.
  if (swpFlags) SetWindowPos(nullptr, 0, 0, 0, 0, swpFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
  WindowImpl* w = Impl();
  if (!w) return FALSE;
  DWORD now = (w->exStyle & ~remove) | add;
  if (now == w->exStyle) return FALSE;
  STYLESTRUCT ss{w->exStyle, now};
  w->exStyle = now;
  ::SendMessage(m_hWnd, WM_STYLECHANGED, WPARAM(GWL_EXSTYLE), reinterpret_cast<LPARAM>(&ss));
  // The extended style enters into the margins, so the frame has to be painted anew and the scroll
  // bars placed again.
  w->ncDirty = true;
  w->LayoutScrollBars();
  if (swpFlags) SetWindowPos(nullptr, 0, 0, 0, 0, swpFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

LONG_PTR CWnd::GetWindowLongPtr(int index) const { return ::GetWindowLongPtr(m_hWnd, index); }
LONG_PTR CWnd::SetWindowLongPtr(int index, LONG_PTR value) { return ::SetWindowLongPtr(m_hWnd, index, value); }

// ---- text and font ----

void CWnd::SetWindowText(const char* text) { ::SetWindowText(m_hWnd, text); }

int CWnd::GetWindowText(char* buffer, int size) const { return ::GetWindowText(m_hWnd, buffer, size); }

void CWnd::GetWindowText(CString& text) const { text = GetWindowTextString(); }

CString CWnd::GetWindowTextString() const {
  int n = GetWindowTextLength();
  CString s;
  // One byte more than the length, for the terminator that GetWindowText writes.
  char* buf = s.GetBufferSetLength(n + 1);
  int got = GetWindowText(buf, n + 1);
  // The length actually copied is used, as it may differ from the one announced before.
  s.ReleaseBuffer(got);
  return s;
}

int CWnd::GetWindowTextLength() const { return int(SendMessage(WM_GETTEXTLENGTH)); }

void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }

BOOL CWnd::SetDlgItemText(int id, const char* text) {
  HWND h = GetDlgItemHwnd(id);
  return h ? ::SetWindowText(h, text) : FALSE;
}

UINT CWnd::GetDlgItemText(int id, char* buffer, int size) const {
  HWND h = GetDlgItemHwnd(id);
  if (!h) {
    // A missing control leaves an empty string behind and not whatever the buffer held.
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return UINT(::GetWindowText(h, buffer, size));
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  CWnd* c = GetDlgItem(id);
  text = c ? c->GetWindowTextString() : CString();
  return text.GetLength();
}

BOOL CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  // The longest text, -2147483648, takes 11 characters and the terminator.
  char buf[32];
  if (isSigned) std::snprintf(buf, sizeof buf, "%d", int(value));
  else std::snprintf(buf, sizeof buf, "%u", value);
  return SetDlgItemText(id, buf);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  CString s;
  GetDlgItemText(id, s);
  s.Trim();
  // FALSE until the very end, so that a return of 0 for bad input can be told from a real 0.
  if (translated) *translated = FALSE;
  if (s.IsEmpty()) return 0;
  char* end = nullptr;
  // The conversion sets errno when it overflows but does not clear it, so an old value would look
  // like a failure.
  errno = 0;
  // Parsed in 64 bits and checked against 32 afterwards: 4294967295 passes as unsigned and
  // 4294967296 does not. In the unsigned reading a text of -1 wraps round, turns negative in v and
  // is refused by the range check.
  long long v = isSigned ? std::strtoll(s, &end, 10) : (long long)std::strtoull(s, &end, 10);
  // The text must be used up to its end, so 12a is refused; spaces around the number were trimmed
  // above.
  if (!end || *end || errno == ERANGE) return 0;
  if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX)) return 0;
  if (translated) *translated = TRUE;
  // A negative signed value comes back as its unsigned pattern, -5 as 4294967291; the caller casts
  // it to int.
  return UINT(v);
}

BOOL CWnd::CheckDlgButton(int id, UINT check) {
  // A missing control also answers 0 to the message, so its existence is asked for separately.
  return SendDlgItemMessage(id, BM_SETCHECK, check) >= 0 && GetDlgItemHwnd(id) ? TRUE : FALSE;
}

UINT CWnd::IsDlgButtonChecked(int id) const { return UINT(SendDlgItemMessage(id, BM_GETCHECK)); }

BOOL CWnd::CheckRadioButton(int first, int last, int check) {
  // Both ends belong to the range. Ids without a control are passed over, and a check outside the
  // range clears all the buttons in it.
  for (int id = first; id <= last; ++id) SendDlgItemMessage(id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id)
    if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
  // Zero means that none of them is checked.
  return 0;
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  HWND h = GetDlgItemHwnd(id);
  return h ? ::SendMessage(h, message, wParam, lParam) : 0;
}

// ---- geometry ----

void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ClientToScreen(RECT* rect) const {
  // A RECT is four numbers in the order left, top, right, bottom, so left and right each begin a
  // pair that can be read as a POINT.
  if (!rect) return;
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}
void CWnd::ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ScreenToClient(RECT* rect) const {
  if (!rect) return;
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}
void CWnd::MapWindowPoints(CWnd* to, POINT* points, UINT count) const {
  ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : 0, points, count);
}
void CWnd::MapWindowPoints(CWnd* to, RECT* rect) const {
  ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : 0, reinterpret_cast<POINT*>(rect), 2);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(const RECT* rect, BOOL repaint) {
  if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  HWND after = insertAfter ? insertAfter->m_hWnd : HWND_TOP;
  if (insertAfter == reinterpret_cast<const CWnd*>(&HWND_BOTTOM)) after = HWND_BOTTOM;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}
BOOL CWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}

// Centres a child in its parent's client area, whatever alternateOwner says, and a top-level
// window over alternateOwner, its owner or, lacking both, the primary screen's work area.
void CWnd::CenterWindow(CWnd* alternateOwner) {
  WindowImpl* w = Impl();
  if (!w) return;
  CRect mine;
  GetWindowRect(&mine);
  CRect area;
  CWnd* center = alternateOwner ? alternateOwner : GetOwner();
  if (w->IsChildWindow()) {
    if (CWnd* p = GetParent()) p->GetClientRect(&area);
    CPoint c = area.CenterPoint();
    MoveWindow(c.x - mine.Width() / 2, c.y - mine.Height() / 2, mine.Width(), mine.Height(), TRUE);
    return;
  }
  if (center && center->m_hWnd) center->GetWindowRect(&area);
  else {
    QRect s = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                               : QRect(0, 0, 1024, 768);
    // QRect's right and bottom are the last pixels inside, while RECT's lie one beyond.
    area.SetRect(s.left(), s.top(), s.right() + 1, s.bottom() + 1);
  }
  CPoint c = area.CenterPoint();
  // Half the window's size back from the centre: a window of 200 by 100 over an area of 1000 by
  // 800 goes to (400, 350).
  SetWindowPos(nullptr, c.x - mine.Width() / 2, c.y - mine.Height() / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
  WindowImpl* w = Impl();
  if (!w || !placement) return FALSE;
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  // A hidden window reports SW_HIDE, whatever state it would show in.
  placement->showCmd = (w->Style() & WS_VISIBLE) ? UINT(w->showState) : SW_HIDE;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // ownMaximised is asked first, since Qt takes such a window for a normal one and would report
  // its maximised place.
  QRect r = w->ownMaximised ? w->normalRect
             : w->widget->isMaximized() || w->widget->isMinimized() ? w->widget->normalGeometry()
                                                                     : w->WindowRectInParent();
  // Qt may have no normal geometry to give; the present rectangle is then the best answer.
  if (r.isNull()) r = w->WindowRectInParent();
  placement->rcNormalPosition = FromQRect(r);
  return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement) {
  if (!placement) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  // Moved before it is shown, so that a command to maximise finds this rectangle as the one to
  // return to. Of the structure, just rcNormalPosition and showCmd are used.
  MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  ShowWindow(int(placement->showCmd));
  return TRUE;
}

void CWnd::BringWindowToTop() { SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

int CWnd::SetWindowRgn(HRGN region, BOOL redraw) {
  WindowImpl* w = Impl();
  if (!w) return 0;
  GdiData* g = Lookup(region, GdiKind::Region);
  // The mask is set before the region is deleted below. A null or foreign handle takes the mask
  // off, which gives the window its full rectangle back.
  if (g) w->widget->setMask(g->region);
  else w->widget->clearMask();
  if (g) ::DeleteObject(region);  // the system owns the region from now on
  if (redraw) Invalidate();
  return 1;
}

BOOL CWnd::IsIconic() const {
  WindowImpl* w = Impl();
  return w && w->widget && w->widget->isMinimized() ? TRUE : FALSE;
}

BOOL CWnd::IsZoomed() const {
  WindowImpl* w = Impl();
  // Both have to be asked: a window at its own maximised place is a normal one to Qt, and the
  // desktop may have maximised a window without ShowWindow.
  return w && (w->showState == SW_SHOWMAXIMIZED || (w->widget && w->widget->isMaximized())) ? TRUE : FALSE;
}

// ---- showing and enabling ----

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

// ---- focus, capture, timers ----

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapseMs, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

// ---- menus ----

CMenu* CWnd::GetMenu() const {
  WindowImpl* w = Impl();
  // For a child the menu parameter was its id, so there is no menu to return.
  return w && !w->IsChildWindow() ? CMenu::FromHandle(w->menu) : nullptr;
}

BOOL CWnd::SetMenu(CMenu* menu) {
  WindowImpl* w = Impl();
  if (!w || w->IsChildWindow()) return FALSE;
  // Just the handle is recorded; the CMenu object remains the caller's.
  w->menu = menu ? menu->m_hMenu : nullptr;
  return TRUE;
}

CMenu* CWnd::GetSystemMenu(BOOL) const {
  WindowImpl* w = Impl();
  if (!w) return nullptr;
  return CMenu::SystemMenuOf(m_hWnd);
}

// ---- icons and properties ----

HICON CWnd::SetIcon(HICON icon, BOOL big) {
  // The answer to WM_SETICON is the icon set before, which the caller may need to free.
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? 1 : 0, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL big) const { return reinterpret_cast<HICON>(SendMessage(WM_GETICON, big ? 1 : 0)); }

BOOL CWnd::SetProp(const char* name, HANDLE data) {
  WindowImpl* w = Impl();
  if (!w || !name) return FALSE;
  // A second value under the same name replaces the first. What the handle refers to is not
  // managed here, which is why RemoveProp gives it back.
  w->props[name] = data;
  return TRUE;
}

HANDLE CWnd::GetProp(const char* name) const {
  WindowImpl* w = Impl();
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  // A name that was not set and one set to null look the same.
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE CWnd::RemoveProp(const char* name) {
  WindowImpl* w = Impl();
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

// ---- hosted controls ----

namespace {

// Made on first use, so factories can register from static initialisers in any order; the map is
// left allocated to the end of the process.
std::map<std::string, ControlFactory>& Factories() {
  static auto* f = new std::map<std::string, ControlFactory>;
  return *f;
}

// Gives the ids one spelling, so that registration and lookup agree whatever case the caller used.
// Other characters stay as they are, and the locale plays no part.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

void wp::ui::RegisterControlFactory(const char* classId, ControlFactory factory) {
  // A later registration for the same id replaces the earlier one.
  if (classId) Factories()[UpperAscii(classId)] = factory;
}

BOOL CWnd::CreateControl(const char* classId, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                         UINT id) {
  if (!classId) return FALSE;
  auto it = Factories().find(UpperAscii(classId));
  if (it == Factories().end()) {
    qCWarning(lcUiWnd) << "no hosted control for" << classId;
    return FALSE;
  }
  // The factory does the whole creation for this object; here it is just found by the id.
  return it->second(this, windowName, style, rect, parent, id);
}

// The main window of the current thread comes first; the shared record serves threads that have
// none.
CWnd* AfxGetMainWnd() {
  if (CWinThread* t = AfxGetThread(); t && t->m_pMainWnd) return t->m_pMainWnd;
  return Input().mainWnd;
}

void AfxSetMainWnd(CWnd* wnd) {
  Input().mainWnd = wnd;
  // A thread without a CWinThread object leaves its window in the shared record alone.
  if (CWinThread* t = AfxGetThread()) t->m_pMainWnd = wnd;
}

// ---- free functions on handles ----

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, HINSTANCE module, void* param) {
  return CreateWindowFor(nullptr, exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu,
                         module, param);
}

// Returns whether the window was visible before, not whether the call worked. It sends
// WM_SHOWWINDOW on a change, sets the style bit, moves the widget into the state asked for, and
// then repaints, activates and reports a change of state.
BOOL ShowWindow(HWND hwnd, int command) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !w->widget) return FALSE;
  DWORD style = w->Style();
  BOOL wasVisible = (style & WS_VISIBLE) ? TRUE : FALSE;
  bool show = command != SW_HIDE;
  if (show != bool(wasVisible)) ::SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (!::IsWindow(hwnd)) return wasVisible;
  w->SetStyle(show ? (style | WS_VISIBLE) : (style & ~WS_VISIBLE));
  if (!show) {
    // The focus must not stay on a window that is hidden or on anything below it, so it goes to
    // the parent or owner before the widget disappears.
    if (Input().focus && (Input().focus == hwnd || IsChild(hwnd, Input().focus))) {
      HWND parent = w->IsChildWindow() ? w->parent : w->owner;
      SetFocusTo(parent);
    }
    w->widget->hide();
    return wasVisible;
  }
  bool top = !w->IsChildWindow();
  int oldState = w->showState;
  switch (command) {
    case SW_SHOWMAXIMIZED:
      w->showState = SW_SHOWMAXIMIZED;
      // A child just records the state here; an MDI child gets its size from MdiChildStateChanged
      // below.
      if (top) MaximiseTopLevel(*w);
      else w->widget->show();
      // MaximiseTopLevel sends messages, and their handlers may have destroyed the window.
      if (!::IsWindow(hwnd)) return wasVisible;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      w->showState = SW_SHOWMINIMIZED;
      if (top) w->widget->showMinimized();
      else w->widget->show();
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      // SW_SHOWNORMAL on a window already normal needs just the show() below; SW_RESTORE goes the
      // whole way in any case.
      if (command == SW_RESTORE || w->showState != SW_SHOWNORMAL) {
        w->showState = SW_SHOWNORMAL;
        if (top) w->widget->showNormal();
        // After showNormal, so that the remembered rectangle is applied to a window the desktop
        // treats as normal.
        if (top) LeaveOwnMaximised(*w);
      }
      w->widget->show();
      break;
    // The remaining commands make the window visible and leave its state as it is.
    default: w->widget->show(); break;
  }
  if (!wasVisible || oldState != w->showState) {
    w->ncDirty = true;
    w->Invalidate(QRegion(QRect(QPoint(0, 0), w->ClientSize())), true);
  }
  // These three commands show a window without taking the activation from another.
  if (top && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE) {
    if (CWnd* o = CWnd::FromHandle(hwnd)) o->SetActiveWindow();
  }
  if (oldState != w->showState && ::IsWindow(hwnd)) {
    if (!top && (w->exStyle & kExMdiChild)) {
      // The client window gives a maximised child its whole area.
      MdiChildStateChanged(hwnd);
    } else {
      // Reports the change of state. The place and size fields hold zeros, so a handler has to ask
      // the window for its rectangle.
      WINDOWPOS pos{hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER};
      ::SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }
  }
  return wasVisible;
}

// A window counts as visible if it and the parents up to its top-level window have the style bit.
// Owners do not matter, and a broken chain of parents gives FALSE.
BOOL IsWindowVisible(HWND hwnd) {
  WindowImpl* w = WindowImpl::From(hwnd);
  while (w) {
    if (!(w->Style() & WS_VISIBLE)) return FALSE;
    if (!w->IsChildWindow()) return TRUE;
    w = WindowImpl::From(w->parent);
  }
  return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  WindowImpl* w = WindowImpl::From(hwnd);
  // Just the window's own bit; a disabled parent is not taken into account.
  return w && !(w->Style() & WS_DISABLED) ? TRUE : FALSE;
}

// Returns TRUE if the window was disabled before, as the Win32 function does; it does not tell
// whether the call worked.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return FALSE;
  DWORD style = w->Style();
  BOOL wasDisabled = (style & WS_DISABLED) ? TRUE : FALSE;
  // Already in the state asked for, so no message is sent and nothing is painted.
  if (bool(enable) == !wasDisabled) return wasDisabled;
  w->SetStyle(enable ? (style & ~WS_DISABLED) : (style | WS_DISABLED));
  if (w->IsChildWindow()) w->widget->setEnabled(enable != FALSE);
  // A disabled window can keep neither the focus, its own or that of a window inside it, nor the
  // mouse capture.
  if (!enable && Input().focus && (Input().focus == hwnd || IsChild(hwnd, Input().focus))) SetFocusTo(0);
  if (!enable && Input().capture == hwnd) ReleaseCapture();
  ::SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  if (::IsWindow(hwnd)) w->Invalidate(QRegion(QRect(QPoint(0, 0), w->ClientSize())), true);
  return wasDisabled;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Uses the same sums as living windows do, so a size worked out beforehand fits the window made
// later. Scroll bars are not counted, and for an ordinary captioned top-level window the margins
// are 0 and the rectangle stays as it is.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) return FALSE;
  const QMargins m = FrameMargins(style, exStyle);
  rect->left -= m.left();
  rect->top -= m.top();
  rect->right += m.right();
  rect->bottom += m.bottom();
  return TRUE;
}

// ---- monitors: the screens, by their place in the application's list plus one ----

namespace {

// One is added so that the first screen's handle is not null. The number is a place in Qt's list,
// so a handle should not be kept while screens come and go.
HMONITOR MonitorOf(QScreen* screen) {
  const int i = int(QGuiApplication::screens().indexOf(screen));
  return i < 0 ? nullptr : reinterpret_cast<HMONITOR>(intptr_t(i) + 1);
}

QScreen* ScreenOf(HMONITOR monitor) {
  const QList<QScreen*> all = QGuiApplication::screens();
  const intptr_t i = reinterpret_cast<intptr_t>(monitor) - 1;
  // A handle past the end of the present list gives null.
  return i >= 0 && i < all.size() ? all[qsizetype(i)] : nullptr;
}

// Outside every screen: none, the primary one, or the one whose edge is
// closest to the rectangle.
HMONITOR MonitorOutside(const QRect& r, DWORD flags) {
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  QScreen* best = QGuiApplication::primaryScreen();
  if (flags == MONITOR_DEFAULTTONEAREST) {
    long long bestDistance = -1;
    for (QScreen* s : QGuiApplication::screens()) {
      const QRect g = s->geometry();
      // The gap between the two in each direction, 0 where they overlap. For a screen ending at
      // 1919 and a rectangle starting at 2000 dx is 81.
      const long long dx = std::max({0, g.left() - r.right(), r.left() - g.right()});
      const long long dy = std::max({0, g.top() - r.bottom(), r.top() - g.bottom()});
      // Squares are enough to compare distances. They need 64 bits: 50000 squared no longer fits
      // an int.
      const long long d = dx * dx + dy * dy;
      // On a tie the screen listed first stays.
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = s;
      }
    }
  }
  return MonitorOf(best);
}

}  // namespace

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return nullptr;
  // RECT's right and bottom lie one beyond the last pixel, QRect's on it. An empty rectangle is
  // widened to one pixel, so it still falls on a screen.
  const QRect r(QPoint(rect->left, rect->top), QPoint(std::max(rect->left, rect->right - 1),
                                                      std::max(rect->top, rect->bottom - 1)));
  QScreen* most = nullptr;
  long long mostArea = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect common = s->geometry().intersected(r);
    const long long area = common.isEmpty() ? 0 : (long long)common.width() * common.height();
    // The screen that shares the largest area wins, and the first one on a tie. With no common
    // area at all, the flags decide in MonitorOutside.
    if (area > mostArea) {
      mostArea = area;
      most = s;
    }
  }
  return most ? MonitorOf(most) : MonitorOutside(r, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  // A point is a rectangle of one pixel.
  const RECT r{point.x, point.y, point.x + 1, point.y + 1};
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r{};
  // Without a window there is no place to measure from, so both other flags come down to the
  // primary screen.
  if (!::GetWindowRect(hwnd, &r))
    return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorOf(QGuiApplication::primaryScreen());
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  QScreen* s = ScreenOf(monitor);
  if (!s || !info) return FALSE;
  const QRect g = s->geometry(), work = s->availableGeometry();
  info->rcMonitor = FromQRect(g);
  info->rcWork = FromQRect(work);
  info->dwFlags = s == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

// Moves, sizes, stacks and shows a window in that order, and is the path the other geometry calls
// take. WM_WINDOWPOSCHANGING goes out before anything changes and WM_WINDOWPOSCHANGED after
// everything has, and just if place, size or frame did change.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !w->widget) return FALSE;
  WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
  ::SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!::IsWindow(hwnd)) return FALSE;
  // The handler may have edited the structure, so the flags, place and size are taken from it.
  flags = pos.flags;
  QRect cur = w->WindowRectInParent();
  QRect now = cur;
  if (!(flags & SWP_NOMOVE)) now.moveTo(pos.x, pos.y);
  if (!(flags & SWP_NOSIZE)) now.setSize(QSize(std::max(0, pos.cx), std::max(0, pos.cy)));
  bool moved = now.topLeft() != cur.topLeft();
  bool sized = now.size() != cur.size();
  // Kept for the repainting below, which depends on how the client area changed and not the
  // window.
  QSize oldClient = w->ClientSize();
  if (flags & SWP_FRAMECHANGED) w->ncDirty = true;
  if (moved || sized) {
    w->settingGeometry = true;
    QRect g = now;
    if (w->IsChildWindow()) {
      // The inverse of WindowRectInParent: from the parent's client coordinates to those of its
      // widget.
      if (WindowImpl* p = WindowImpl::From(w->parent)) g.translate(p->ClientOrigin());
      w->widget->setGeometry(g);
    } else {
      SetTopLevelGeometry(*w, g);
    }
    w->settingGeometry = false;
    w->ResizeSurface();
  }
  if (sized || (flags & SWP_FRAMECHANGED)) {
    // A new size or an announced change of frame can alter the margins, so the client area is
    // worked out again. Handlers may run, hence the check of the handle.
    w->CalcNcSize(true);
    if (!::IsWindow(hwnd)) return FALSE;
  }
  w->LayoutScrollBars();
  QSize newClient = w->ClientSize();
  bool clientSized = newClient != oldClient;
  // The children list and the widgets are reordered together; the front of the list is the top.
  if (!(flags & SWP_NOZORDER)) {
    WindowImpl* p = w->IsChildWindow() ? WindowImpl::From(w->parent) : nullptr;
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
      w->widget->raise();
      if (p) {
        RemoveChild(*p, hwnd);
        p->children.insert(p->children.begin(), hwnd);
      }
    } else if (insertAfter == HWND_BOTTOM) {
      w->widget->lower();
      if (p) {
        RemoveChild(*p, hwnd);
        p->children.push_back(hwnd);
      }
    } else if (WindowImpl* a = WindowImpl::From(insertAfter); a && p && a->parent == w->parent) {
      // Just between siblings: directly beneath the other widget, and directly after it in the
      // list.
      w->widget->stackUnder(a->widget);
      RemoveChild(*p, hwnd);
      // Searched for after the removal, which may have shifted the positions.
      auto it = std::find(p->children.begin(), p->children.end(), insertAfter);
      p->children.insert(it == p->children.end() ? it : it + 1, hwnd);
    }
    // Raising a child may have put it over the parent's own scroll bars, so these are lifted
    // again.
    if (p)
      for (HWND bar : {p->bars[0].bar, p->bars[1].bar})
        if (QWidget* bw = WidgetOf(bar)) bw->raise();
  }
  // After the geometry, so that the window appears in its new place at once.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (!::IsWindow(hwnd)) return TRUE;
  if (!(flags & SWP_NOREDRAW) && (clientSized || (flags & SWP_FRAMECHANGED))) {
    UINT cs = w->cls ? w->cls->wc.style : 0;
    QRect all(QPoint(0, 0), newClient);
    // A class that asks for it is repainted whole when its width or height changes, as is a window
    // with a changed frame. Others repaint just what came into view.
    if ((cs & CS_HREDRAW && newClient.width() != oldClient.width()) ||
        (cs & CS_VREDRAW && newClient.height() != oldClient.height()) || (flags & SWP_FRAMECHANGED)) {
      w->Invalidate(QRegion(all), true);
    } else {
      // Growing from 100 by 50 to 120 by 50 leaves a strip of 20 by 50 at the right; shrinking
      // leaves nothing.
      QRegion exposed = QRegion(all).subtracted(QRect(QPoint(0, 0), oldClient));
      if (!exposed.isEmpty()) w->Invalidate(exposed, true);
    }
    w->ncDirty = true;
    w->widget->update();
  }
  // Reports what really happened: a place or size that came out unchanged is marked as such, even
  // if the caller asked for a change.
  pos.flags = flags | (moved ? 0 : SWP_NOMOVE) | (clientSized || sized ? 0 : SWP_NOSIZE);
  pos.x = now.x();
  pos.y = now.y();
  pos.cx = now.width();
  pos.cy = now.height();
  if (moved || sized || clientSized || (flags & SWP_FRAMECHANGED))
    ::SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !rect) return FALSE;
  QSize s = w->ClientSize();
  *rect = RECT{0, 0, s.width(), s.height()};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !rect || !w->widget) return FALSE;
  // Measured from the widget, so a frame that the desktop draws around a top-level window is not
  // part of the rectangle.
  QPoint tl = w->widget->mapToGlobal(QPoint(0, 0));
  QSize s = w->widget->size();
  *rect = RECT{tl.x(), tl.y(), tl.x() + s.width(), tl.y() + s.height()};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !point) return FALSE;
  QPoint s = w->ScreenOfClient(QPoint(point->x, point->y));
  *point = POINT{s.x(), s.y()};
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !point) return FALSE;
  QPoint c = w->ClientOfScreen(QPoint(point->x, point->y));
  *point = POINT{c.x(), c.y()};
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  if (!points) return 0;
  // A handle of 0, or one that is unknown, keeps the origin at (0, 0) and so stands for the
  // screen.
  QPoint a(0, 0), b(0, 0);
  if (WindowImpl* f = WindowImpl::From(from)) a = f->ScreenOfClient(QPoint(0, 0));
  if (WindowImpl* t = WindowImpl::From(to)) b = t->ScreenOfClient(QPoint(0, 0));
  // One offset serves all the points. From a client corner at (100, 50) to one at (30, 20) each
  // point moves by (70, 30).
  QPoint d = a - b;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += d.x();
    points[i].y += d.y();
  }
  return MAKELONG(WORD(d.x()), WORD(d.y()));
}

HWND GetParent(HWND hwnd) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return 0;
  return w->IsChildWindow() ? w->parent : w->owner;
}

// Reads the z-order from the parent's list, front at the top: GW_CHILD is the topmost child and
// GW_HWNDNEXT the sibling just below. Top-level windows have no such list here, so the sibling
// relations give 0 for them.
HWND GetWindow(HWND hwnd, UINT relation) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return 0;
  if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (relation == GW_OWNER) return w->owner;
  WindowImpl* p = w->IsChildWindow() ? WindowImpl::From(w->parent) : nullptr;
  if (!p) return 0;
  auto& c = p->children;
  auto it = std::find(c.begin(), c.end(), hwnd);
  if (it == c.end()) return 0;
  switch (relation) {
    case GW_HWNDFIRST: return c.front();
    case GW_HWNDLAST: return c.back();
    case GW_HWNDNEXT: return it + 1 == c.end() ? 0 : *(it + 1);
    case GW_HWNDPREV: return it == c.begin() ? 0 : *(it - 1);
    default: return 0;
  }
}

// Looks at the direct children from the top down, so of two with the same id the upper one is
// found.
HWND GetDlgItem(HWND dialog, int id) {
  WindowImpl* w = WindowImpl::From(dialog);
  if (!w) return 0;
  for (HWND c : w->children)
    if (WindowImpl* cw = WindowImpl::From(c); cw && int(cw->id) == id) return c;
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  WindowImpl* w = WindowImpl::From(hwnd);
  return w ? int(w->id) : 0;
}

// True at any depth, but a window is not its own child. The walk ends at a top-level window, so an
// owned popup does not count as a child of its owner.
BOOL IsChild(HWND parent, HWND hwnd) {
  WindowImpl* w = WindowImpl::From(hwnd);
  while (w && w->IsChildWindow()) {
    if (w->parent == parent) return TRUE;
    w = WindowImpl::From(w->parent);
  }
  return FALSE;
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so that the buffer holds a valid string even if nothing answers the message.
  buffer[0] = 0;
  return int(::SendMessage(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  return ::SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return LONG_PTR(w->Style());
    case GWL_EXSTYLE: return LONG_PTR(w->exStyle);
    case GWLP_ID: return LONG_PTR(w->id);
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->subclassProc);
    default: return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return 0;
  // Read before the change, as it is the return value.
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWL_STYLE: {
      DWORD o = w->Style();
      w->SetStyle(DWORD(value));
      // The style is already stored; this makes the widget and the scroll bars follow before the
      // window hears of it.
      StyleChanged(*w, o, DWORD(value));
      STYLESTRUCT ss{o, DWORD(value)};
      ::SendMessage(hwnd, WM_STYLECHANGED, WPARAM(GWL_STYLE), reinterpret_cast<LPARAM>(&ss));
      break;
    }
    case GWL_EXSTYLE:
      w->exStyle = DWORD(value);
      w->ncDirty = true;
      w->LayoutScrollBars();
      break;
    case GWLP_ID: w->id = UINT(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    // The procedure stands behind the C++ object: the object's handlers see a message first, and
    // ClassDefault calls this one for what they pass on.
    case GWLP_WNDPROC: w->subclassProc = reinterpret_cast<WNDPROC>(value); break;
    default: return 0;
  }
  return old;
}

int GetClassName(HWND hwnd, char* buffer, int size) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !buffer || size <= 0 || !w->cls) return 0;
  // Cut to leave room for the terminator: a name of 10 characters in a buffer of 8 gives 7, and 7
  // is returned.
  int n = std::min(int(w->cls->name.size()), size - 1);
  std::memcpy(buffer, w->cls->name.data(), size_t(n));
  buffer[n] = 0;
  return n;
}

// Calls proc for each child and then for what lies below it, depth first. FALSE from proc ends the
// whole enumeration, through all the levels, and is returned.
BOOL EnumChildWindows(HWND parent, BOOL (*proc)(HWND, LPARAM), LPARAM lParam) {
  WindowImpl* w = WindowImpl::From(parent);
  if (!w || !proc) return FALSE;
  // A copy, since proc may create or destroy windows; those destroyed meanwhile are passed over
  // below.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (!::IsWindow(c)) continue;
    if (!proc(c, lParam)) return FALSE;
    if (!EnumChildWindows(c, proc, lParam)) return FALSE;
  }
  return TRUE;
}

// Searches the top-level windows. A null argument matches anything, class names are compared
// without case and titles exactly. With several matches the one returned depends on addresses and
// not on the z-order.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  for (WindowImpl* w : AllWindows()) {
    if (w->destroyed || w->IsChildWindow()) continue;
    if (className && (!w->cls || CString(w->cls->name.c_str()).CompareNoCase(className) != 0)) continue;
    if (windowName && w->text != windowName) continue;
    return w->Handle();
  }
  return 0;
}

HWND GetActiveWindow() { return Input().active; }
HWND GetForegroundWindow() { return Input().active; }
BOOL SetForegroundWindow(HWND hwnd) {
  CWnd* w = CWnd::FromHandle(hwnd);
  if (!w) return FALSE;
  w->SetActiveWindow();
  return TRUE;
}

HWND WindowFromPoint(POINT p) {
  QWidget* widget = QApplication::widgetAt(QPoint(p.x, p.y));
  // The widget found may be one that Qt placed inside a window, so the search climbs to the
  // nearest widget that still has a window behind it. A widget whose window was destroyed has no
  // impl and is passed over.
  while (widget) {
    if (auto* ww = dynamic_cast<WindowWidget*>(widget); ww && ww->impl) return ww->impl->Handle();
    widget = widget->parentWidget();
  }
  return 0;
}
