// Qt's input events as the original's messages: mouse and keys are posted to
// the thread's queue (with capture, hit testing, cursor and activation
// first), focus and activation are sent. Also mouse tracking, key state and
// the pre-translation of posted input.
#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include "app.h"
#include "clock.h"
#include "host_private.h"
#include "ui_log.h"
#include "wnd_private.h"

namespace wp::ui {
namespace {

WindowImpl* CaptureImpl() { return WindowImpl::From(Input().capture); }

DWORD PackPoint(QPoint p) { return MAKELONG(WORD(p.x()), WORD(p.y())); }

// For a disabled top-level window, the shown and enabled window it owns
// that was active last; else 0.
HWND EnabledPopupOf(const WindowImpl& w) {
  if (!(w.Style() & WS_DISABLED)) return 0;
  HWND popup = w.lastActivePopup;
  WindowImpl* p = WindowImpl::From(popup);
  if (!p || p->destroyed || !p->widget || p->IsChildWindow() || !::IsWindowVisible(popup) ||
      !::IsWindowEnabled(popup))
    return 0;
  // Owners form a chain up from the popup (a modal dialog over a modal
  // dialog): the window must be on it.
  WindowImpl* o = WindowImpl::From(p->owner);
  for (int depth = 0; o && o != p && depth < 32; ++depth, o = WindowImpl::From(o->owner))
    if (o == &w) return popup;
  return 0;
}

bool TopLevelDisabled(const QWidget* widget) {
  const QWidget* top = widget ? widget->window() : nullptr;
  auto* ww = dynamic_cast<const WindowWidget*>(top);
  return ww && ww->impl && (ww->impl->Style() & WS_DISABLED);
}

// Input to a window whose top-level window is disabled (the owner of a
// modal dialog) goes nowhere, for our own widgets and hosted Qt controls
// alike.
class DisabledInputFilter : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (auto* w = qobject_cast<QWidget*>(o); w && TopLevelDisabled(w)) return true;
        break;
      default: break;
    }
    return false;
  }
};

void InstallDisabledInputFilter() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  qApp->installEventFilter(new DisabledInputFilter);
}

UINT NcMessageFor(UINT client) {
  switch (client) {
    case WM_MOUSEMOVE: return WM_NCMOUSEMOVE;
    case WM_LBUTTONDOWN: return WM_NCLBUTTONDOWN;
    case WM_LBUTTONUP: return WM_NCLBUTTONUP;
    case WM_LBUTTONDBLCLK: return WM_NCLBUTTONDBLCLK;
    case WM_RBUTTONDOWN: return WM_NCRBUTTONDOWN;
    case WM_RBUTTONUP: return WM_NCRBUTTONUP;
    default: return 0;
  }
}

bool IsButtonDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
         m == WM_RBUTTONDBLCLK;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { ::PostMessage(hwnd, message, wParam, lParam); }

void StartHoverTimer(WindowImpl& w) {
  if (!w.trackHover || !w.widget) return;
  if (!w.hoverTimer) {
    w.hoverTimer = new QTimer(w.widget);
    w.hoverTimer->setSingleShot(true);
    HWND h = w.Handle();
    QObject::connect(w.hoverTimer, &QTimer::timeout, [h] {
      WindowImpl* t = WindowImpl::From(h);
      if (!t || !t->trackHover) return;
      t->trackHover = false;
      QPoint c = t->ClientOfScreen(Input().lastScreenPos);
      UINT keys = 0;
      if (GetAsyncKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
      if (GetAsyncKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
      if (GetAsyncKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
      if (GetAsyncKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
      Post(h, WM_MOUSEHOVER, keys, MAKELPARAM(WORD(c.x()), WORD(c.y())));
    });
  }
  w.hoverTimer->start(int(std::max<UINT>(1, w.hoverTime)));
}

}  // namespace

void NoteModifiers(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  BYTE* k = Input().keys;
  auto set = [&](int vk, bool down) { k[vk] = BYTE(down ? (k[vk] | 0x80) : (k[vk] & ~0x80)); };
  set(VK_SHIFT, mods & Qt::ShiftModifier);
  set(VK_LSHIFT, mods & Qt::ShiftModifier);
  set(VK_CONTROL, mods & Qt::ControlModifier);
  set(VK_LCONTROL, mods & Qt::ControlModifier);
  set(VK_MENU, mods & Qt::AltModifier);
  set(VK_LMENU, mods & Qt::AltModifier);
  set(VK_LBUTTON, buttons & Qt::LeftButton);
  set(VK_RBUTTON, buttons & Qt::RightButton);
  set(VK_MBUTTON, buttons & Qt::MiddleButton);
}

UINT HitTest(WindowImpl& w, QPoint widgetPos) {
  QRect client = w.ClientInWidget();
  if (client.contains(widgetPos)) return HTCLIENT;
  if (UINT edge = SizingHitTest(w, widgetPos)) return edge;
  QMargins m = w.NcMargins();
  QSize s = w.widget ? w.widget->size() : QSize();
  if ((w.Style() & WS_VSCROLL) && widgetPos.x() >= s.width() - m.right() && widgetPos.y() < s.height() - m.bottom())
    return HTVSCROLL;
  if ((w.Style() & WS_HSCROLL) && widgetPos.y() >= s.height() - m.bottom()) return HTHSCROLL;
  if (QRect(QPoint(0, 0), s).contains(widgetPos)) return HTBORDER;
  return HTNOWHERE;
}

void SendSetCursor(WindowImpl& w, UINT hitTest, UINT mouseMessage) {
  ::SendMessage(w.Handle(), WM_SETCURSOR, WPARAM(w.Handle()), MAKELPARAM(WORD(hitTest), WORD(mouseMessage)));
}

void ApplyCursor(HCURSOR cursor) {
  QWidget* target = nullptr;
  if (WindowImpl* c = CaptureImpl()) target = c->widget;
  if (!target) target = Input().cursorWidget;
  if (!target) return;
  if (!cursor) target->setCursor(Qt::BlankCursor);
  else target->setCursor(QtCursorOf(cursor));
}

void PostMouse(WindowImpl& origin, UINT message, QPoint widgetPos, QPoint globalPos, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods, short wheelDelta, bool doubleClick) {
  InputState& in = Input();
  NoteModifiers(mods, buttons);
  in.lastScreenPos = globalPos;
  in.lastMessagePos = PackPoint(globalPos);
  in.lastMessageTime = LONG(GetTickCount());
  WindowImpl* target = CaptureImpl();
  bool captured = target != nullptr;
  if (!target) {
    target = &origin;
    // Qt keeps sending a drag to the widget it began in. Outside that
    // window, the events stay with it as they would under capture: the
    // press that will take the capture may still be waiting in the queue.
    if (origin.widget && !QRect(QPoint(0, 0), origin.widget->size()).contains(origin.widget->mapFromGlobal(globalPos)))
      captured = true;
  }
  if (!target->widget) return;
  HWND h = target->Handle();
  if (!captured) in.cursorWidget = origin.widget;
  UINT keys = 0;
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (mods & Qt::ControlModifier) keys |= MK_CONTROL;
  if (message == WM_MOUSEWHEEL) {
    // The wheel goes to the window under the pointer, in screen coordinates.
    Post(h, WM_MOUSEWHEEL, MAKEWPARAM(WORD(keys), WORD(wheelDelta)),
         MAKELPARAM(WORD(globalPos.x()), WORD(globalPos.y())));
    return;
  }
  UINT hit = HTCLIENT;
  if (!captured) {
    // A window that lets the mouse through (a static, a group box) hands
    // it to its parent.
    for (int depth = 0; depth < 16; ++depth) {
      hit = UINT(::SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(globalPos.x()), WORD(globalPos.y()))));
      if (!::IsWindow(h)) return;
      if (hit != UINT(HTTRANSPARENT)) break;
      WindowImpl* p = target->IsChildWindow() ? WindowImpl::From(target->parent) : nullptr;
      if (!p || !p->widget) return;
      target = p;
      h = p->Handle();
    }
    if (hit == UINT(HTTRANSPARENT) || hit == HTNOWHERE) return;
  }
  QPoint local = target->widget->mapFromGlobal(globalPos);
  if (IsButtonDown(message)) {
    // Activation first: a click on an inactive top-level window activates it.
    WindowImpl* top = target;
    while (top && top->IsChildWindow()) top = WindowImpl::From(top->parent);
    // A top-level window is asked too: it may refuse to be activated.
    LRESULT ma = MA_ACTIVATE;
    if (top)
      ma = ::SendMessage(h, WM_MOUSEACTIVATE, WPARAM(top->Handle()), MAKELPARAM(WORD(hit), WORD(message)));
    if (!::IsWindow(h)) return;
    if (top && in.active != top->Handle() && (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT))
      if (CWnd* t = CWnd::FromHandle(top->Handle())) t->SetActiveWindow();
    if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
  }
  if (!captured) {
    SendSetCursor(*target, hit, message);
    if (!::IsWindow(h)) return;
  }
  if (hit != HTCLIENT) {
    // The non-client area knows double clicks whatever the class's style.
    UINT nc = NcMessageFor(doubleClick && message == WM_LBUTTONDOWN ? UINT(WM_LBUTTONDBLCLK) : message);
    if (nc) Post(h, nc, hit, MAKELPARAM(WORD(globalPos.x()), WORD(globalPos.y())));
    return;
  }
  QPoint client = local - target->ClientOrigin();
  in.lastMouse = h;
  if (message == WM_MOUSEMOVE) StartHoverTimer(*target);
  Post(h, message, keys, MAKELPARAM(WORD(client.x()), WORD(client.y())));
}

int VirtualKeyOf(const QKeyEvent* e) {
  int k = e->key();
  bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (k - Qt::Key_0) : '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : '8';
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
  }
}

namespace {

// Keys go to the focus window of the moment they are read, as the
// original's keyboard queue gives them out: a key that came in while an
// earlier one was still queued follows the focus that earlier key moved
// (the quick search's pop-up, shown by the first digit, takes the rest).
// The focus counts when it is in the active window or in the window the
// key came to: the window manager may still be bringing a window we just
// activated to the front, and the keys typed meanwhile belong to it.
HWND KeyTarget(HWND origin) {
  InputState& in = Input();
  WindowImpl* f = WindowImpl::From(in.focus);
  if (!f || !f->widget || !::IsWindowVisible(in.focus)) return origin;
  const QWidget* top = f->widget->window();
  WindowImpl* o = WindowImpl::From(origin);
  if (!o || (o->widget && top == o->widget->window())) return in.focus;
  WindowImpl* active = WindowImpl::From(in.active);
  if (active && active->widget == top && ::IsWindowEnabled(in.active)) return in.focus;
  return origin;
}

using PendingKey = InputState::PendingKey;

bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }

// A key not read yet is found by the window it came to; one read by the
// window it went to. Two presses of one key look alike, so the two are
// never mixed: translating a key read must not take a later one's place.
std::deque<PendingKey>::iterator FindKey(const MSG& m, bool read) {
  auto& keys = Input().pendingKeys;
  return std::find_if(keys.begin(), keys.end(), [&](const PendingKey& k) {
    return (read ? k.target == m.hwnd : (!k.target && k.origin == m.hwnd)) && k.message == m.message &&
           k.wParam == m.wParam && k.lParam == m.lParam;
  });
}

bool IsModifierKey(WPARAM vk) {
  switch (vk) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
    case VK_MENU: case VK_LMENU: case VK_RMENU: return true;
    default: return false;
  }
}

void SetRead(int vk, bool down) {
  BYTE& k = Input().readKeys[vk & 0xFF];
  if (down) {
    if (!(k & 0x80)) k ^= 0x01;
    k |= 0x80;
  } else {
    k &= ~0x80;
  }
}

// GetKeyState answers for the input read so far, not for what the desktop
// has sent since: a key typed with Shift held is handled with Shift held,
// however far behind the queue is read. A key that is no modifier carries
// the modifiers of its moment, which also covers a modifier pressed while
// another program had the keyboard.
void NoteKeyRead(const MSG& msg, const Qt::KeyboardModifiers* mods) {
  const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  SetRead(int(msg.wParam), down);
  if (!mods || IsModifierKey(msg.wParam)) return;
  const bool shift = *mods & Qt::ShiftModifier, control = *mods & Qt::ControlModifier, alt = *mods & Qt::AltModifier;
  for (int vk : {VK_SHIFT, VK_LSHIFT}) SetRead(vk, shift);
  for (int vk : {VK_CONTROL, VK_LCONTROL}) SetRead(vk, control);
  for (int vk : {VK_MENU, VK_LMENU}) SetRead(vk, alt);
}

// A mouse message read tells the buttons and modifiers of its moment.
void NoteMouseRead(const MSG& msg) {
  const UINT keys = msg.message == WM_MOUSEWHEEL ? LOWORD(msg.wParam) : UINT(msg.wParam);
  SetRead(VK_LBUTTON, keys & MK_LBUTTON);
  SetRead(VK_RBUTTON, keys & MK_RBUTTON);
  SetRead(VK_MBUTTON, keys & MK_MBUTTON);
  for (int vk : {VK_SHIFT, VK_LSHIFT}) SetRead(vk, keys & MK_SHIFT);
  for (int vk : {VK_CONTROL, VK_LCONTROL}) SetRead(vk, keys & MK_CONTROL);
}

// A key read from the queue goes to its window now; the hosted control
// there keeps it for the replay. Only a key-down with characters stays
// pending, for TranslateMessage.
void RouteKey(MSG& msg) {
  auto it = FindKey(msg, false);
  if (it == Input().pendingKeys.end()) {
    NoteKeyRead(msg, nullptr);
    return;
  }
  NoteKeyRead(msg, &it->mods);
  const HWND target = KeyTarget(it->origin);
  it->target = target;
  msg.hwnd = target;
  NoteHostedKey(target, it->message, it->wParam, it->qtKey, it->mods, it->text, it->autoRepeat, it->scanCode);
  const bool down = it->message == WM_KEYDOWN || it->message == WM_SYSKEYDOWN;
  if (!down || it->text.isEmpty()) Input().pendingKeys.erase(it);
}

// The characters of a key-down, for TranslateMessage. Older key-downs
// already read were consumed or read without translation: they are gone.
size_t TranslateKey(const MSG* msg, char16_t* chars, size_t capacity) {
  auto& keys = Input().pendingKeys;
  auto it = FindKey(*msg, true);
  if (it == keys.end()) return 0;
  const QString text = it->text;
  keys.erase(std::remove_if(keys.begin(), it, [](const PendingKey& k) { return k.target != 0; }), std::next(it));
  size_t n = 0;
  for (QChar c : text) {
    if (c.unicode() == 0x7F || n >= capacity) continue;
    chars[n++] = char16_t(c.unicode());
  }
  return n;
}

void ForgetConsumedKey(const MSG& msg) {
  auto it = FindKey(msg, true);
  if (it != Input().pendingKeys.end()) Input().pendingKeys.erase(it);
  DropHostedKey(msg.hwnd, msg.message, msg.wParam);
}

}  // namespace

bool PostKey(WindowImpl& origin, QKeyEvent* e, bool down) {
  InputState& in = Input();
  NoteModifiers(e->modifiers(), QApplication::mouseButtons());
  int vk = VirtualKeyOf(e);
  QString text = e->text();
  if (!vk && text.isEmpty()) return false;
  BYTE& state = in.keys[vk & 0xFF];
  bool wasDown = state & 0x80;
  if (vk) {
    if (down) {
      if (!wasDown) state ^= 0x01;
      state |= 0x80;
    } else {
      state &= ~0x80;
    }
  }
  bool alt = e->modifiers() & Qt::AltModifier;
  LPARAM lp = LPARAM(1 | (DWORD(e->nativeScanCode() & 0xFF) << 16) | (alt ? (1u << 29) : 0) |
                     ((wasDown || !down) ? (1u << 30) : 0) | (!down ? (1u << 31) : 0));
  in.lastMessageTime = LONG(GetTickCount());
  if (vk) {
    // Where it goes is settled when it is read; its characters come when
    // the key-down is translated, unless a pre-translation takes it first.
    const UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    in.pendingKeys.push_back({origin.Handle(), 0, message, WPARAM(vk), lp, e->key(), e->modifiers(),
                              down ? text : QString(), e->isAutoRepeat(), quint32(e->nativeScanCode())});
    while (in.pendingKeys.size() > 128) in.pendingKeys.pop_front();
    Post(origin.Handle(), message, WPARAM(vk), lp);
    return true;
  }
  // A character without a key of its own (a composed or foreign one).
  const HWND h = KeyTarget(origin.Handle());
  if (down)
    for (QChar c : text)
      if (c.unicode() != 0x7F) Post(h, alt ? WM_SYSCHAR : WM_CHAR, WPARAM(c.unicode()), lp);
  return true;
}

HWND SetFocusTo(HWND hwnd) {
  InputState& in = Input();
  HWND old = in.focus;
  if (old == hwnd) return old;
  in.focus = hwnd;
  if (old && ::IsWindow(old)) ::SendMessage(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
  if (hwnd && in.focus == hwnd) {
    if (WindowImpl* w = WindowImpl::From(hwnd); w && w->widget) {
      QWidget* target = w->widget->hosted ? w->widget->hosted : w->widget;
      if (!target->hasFocus()) target->setFocus(Qt::OtherFocusReason);
    }
    ::SendMessage(hwnd, WM_SETFOCUS, WPARAM(old), 0);
  }
  return old;
}

BOOL WalkPreTranslateTree(MSG* msg) {
  if (!msg || !msg->hwnd) return FALSE;
  HWND h = msg->hwnd;
  while (h) {
    CWnd* w = CWnd::FromHandle(h);
    if (!w) break;
    if (w->PreTranslateMessage(msg)) return TRUE;
    if (!::IsWindow(msg->hwnd)) return TRUE;
    WindowImpl* impl = WindowImpl::From(h);
    if (!impl || !impl->IsChildWindow()) break;
    h = impl->parent;
  }
  return FALSE;
}

// Posted keys and clicks pass the pre-translation of their window and its
// ancestors first, as the original's message pump does; on a thread whose
// thread object is the application, the application's pre-translation
// (which walks the same windows, then offers the main window).
BOOL PreTranslateInput(MSG* msg) {
  if (!msg || !msg->hwnd) return FALSE;
  UINT m = msg->message;
  bool input = (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
               (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONUP);
  if (!input) return FALSE;
  if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) {
    NoteMouseRead(*msg);
    RelayToToolTips(*msg);
  }
  if (IsKeyMessage(m)) RouteKey(*msg);
  const MSG original = *msg;
  BOOL consumed;
  if (CWinThread* t = AfxGetThread(); t && t->IsKindOf(RUNTIME_CLASS(CWinApp))) consumed = t->PreTranslateMessage(msg);
  else consumed = WalkPreTranslateTree(msg);
  if (consumed && (m == WM_KEYDOWN || m == WM_SYSKEYDOWN)) ForgetConsumedKey(original);
  return consumed;
}

// ---- the widget ----

WindowWidget::WindowWidget(WindowImpl* i, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), impl(i) {
  InstallDisabledInputFilter();
  static bool hookInstalled = false;
  if (!hookInstalled) {
    hookInstalled = true;
    wp::SetPreTranslateHook(&PreTranslateInput);
    wp::SetTranslateHook(&TranslateKey);
  }
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_NoSystemBackground);
  if (!(impl->exStyle & WS_EX_TRANSPARENT)) setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void WindowWidget::paintEvent(QPaintEvent* e) {
  if (!impl) return;
  HWND h = impl->Handle();
  const QRegion painted = impl->DeliverPaint();
  WindowImpl* w = WindowImpl::From(h);
  if (!w || w != impl || !w->surface) return;
  QPainter p(this);
  EndPainterFor(w->surface.get());
  for (const QRect& r : e->region()) p.drawImage(r, *w->surface, r);
  // What the paint changed beyond this event's area waits for the frame.
  w->ShowAtNextFrame(painted.subtracted(e->region()));
}

void WindowWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!impl || impl->settingGeometry || impl->creating) return;
  // A size the window manager gave: as SetWindowPos would, minus the move.
  HWND h = impl->Handle();
  impl->CalcNcSize(true);
  if (WindowImpl::From(h) != impl) return;
  QSize oldClient = impl->surface ? impl->surface->size() : QSize();
  impl->ResizeSurface();
  impl->LayoutScrollBars();
  impl->ncDirty = true;
  impl->Invalidate(QRegion(QRect(QPoint(0, 0), impl->ClientSize())), true);
  (void)oldClient;
  // The window manager's word on a top-level window's state; a child's
  // state is ours alone (an MDI child is maximised by its client).
  if (!impl->IsChildWindow()) {
    if (isMaximized()) impl->showState = SW_SHOWMAXIMIZED;
    else if (isMinimized()) impl->showState = SW_SHOWMINIMIZED;
    else impl->showState = impl->ownMaximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  }
  QRect g = impl->WindowRectInParent();
  WINDOWPOS pos{h, 0, g.x(), g.y(), g.width(), g.height(), SWP_NOMOVE | SWP_NOZORDER};
  ::SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void WindowWidget::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  if (!impl || impl->settingGeometry || impl->creating || impl->IsChildWindow()) return;
  HWND h = impl->Handle();
  QRect g = impl->WindowRectInParent();
  WINDOWPOS pos{h, 0, g.x(), g.y(), g.width(), g.height(), SWP_NOSIZE | SWP_NOZORDER};
  ::SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

namespace {

UINT DownMessage(Qt::MouseButton b, bool dbl, UINT classStyle) {
  bool dblOk = dbl && (classStyle & CS_DBLCLKS);
  switch (b) {
    case Qt::LeftButton: return dblOk ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    case Qt::RightButton: return dblOk ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
    case Qt::MiddleButton: return dblOk ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
    default: return 0;
  }
}

UINT UpMessage(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return WM_LBUTTONUP;
    case Qt::RightButton: return WM_RBUTTONUP;
    case Qt::MiddleButton: return WM_MBUTTONUP;
    default: return 0;
  }
}

}  // namespace

void WindowWidget::mousePressEvent(QMouseEvent* e) {
  if (!impl) return;
  UINT m = DownMessage(e->button(), false, 0);
  if (m) PostMouse(*impl, m, e->position().toPoint(), e->globalPosition().toPoint(), e->buttons(), e->modifiers());
  e->accept();
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!impl) return;
  UINT m = DownMessage(e->button(), true, impl->cls ? impl->cls->wc.style : 0);
  if (m)
    PostMouse(*impl, m, e->position().toPoint(), e->globalPosition().toPoint(), e->buttons(), e->modifiers(), 0,
              true);
  e->accept();
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!impl) return;
  UINT m = UpMessage(e->button());
  if (m) PostMouse(*impl, m, e->position().toPoint(), e->globalPosition().toPoint(), e->buttons(), e->modifiers());
  e->accept();
}

void WindowWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!impl) return;
  PostMouse(*impl, WM_MOUSEMOVE, e->position().toPoint(), e->globalPosition().toPoint(), e->buttons(),
            e->modifiers());
  e->accept();
}

void WindowWidget::wheelEvent(QWheelEvent* e) {
  if (!impl) return;
  int delta = e->angleDelta().y();
  if (delta == 0) return;
  PostMouse(*impl, WM_MOUSEWHEEL, e->position().toPoint(), e->globalPosition().toPoint(), e->buttons(),
            e->modifiers(), short(delta));
  e->accept();
}

namespace {

// A hosted control hands a key it leaves to its window's widget, the web
// view long after the replay: the window had that key through its messages
// before the control got it, so it is no new key.
bool HandedBackByHosted(const WindowWidget* w, const QKeyEvent* e) { return w->hosted && !e->spontaneous(); }

}  // namespace

void WindowWidget::keyPressEvent(QKeyEvent* e) {
  if (!impl || ReplayingKeys()) {
    e->ignore();
    return;
  }
  if (HandedBackByHosted(this, e)) {
    e->accept();
    return;
  }
  if (PostKey(*impl, e, true)) e->accept();
  else e->ignore();
}

void WindowWidget::keyReleaseEvent(QKeyEvent* e) {
  if (!impl || ReplayingKeys()) {
    e->ignore();
    return;
  }
  if (HandedBackByHosted(this, e)) {
    e->accept();
    return;
  }
  if (e->isAutoRepeat()) return;
  if (PostKey(*impl, e, false)) e->accept();
  else e->ignore();
}

void WindowWidget::focusInEvent(QFocusEvent* e) { QWidget::focusInEvent(e); }
void WindowWidget::focusOutEvent(QFocusEvent* e) { QWidget::focusOutEvent(e); }

void WindowWidget::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (impl) Input().cursorWidget = this;
}

void WindowWidget::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (!impl) return;
  if (impl->trackLeave) {
    impl->trackLeave = false;
    impl->trackHover = false;
    if (impl->hoverTimer) impl->hoverTimer->stop();
    Post(impl->Handle(), WM_MOUSELEAVE, 0, 0);
  }
}

void WindowWidget::closeEvent(QCloseEvent* e) {
  // The window decides (WM_CLOSE destroys it by default).
  e->ignore();
  if (impl) ::PostMessage(impl->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void WindowWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (!impl || impl->IsChildWindow()) return;
  if (e->type() == QEvent::WindowStateChange) {
    // The style carries the minimised and maximised state, as callers
    // read it, whoever changed the state (our ShowWindow or the desktop).
    DWORD style = impl->Style() & ~DWORD(WS_MINIMIZE | WS_MAXIMIZE);
    if (isMinimized()) style |= WS_MINIMIZE;
    else if (isMaximized()) style |= WS_MAXIMIZE;
    impl->SetStyle(style);
    return;
  }
  if (e->type() != QEvent::ActivationChange) return;
  HWND h = impl->Handle();
  InputState& in = Input();
  if (isActiveWindow()) {
    // A disabled window is not activated: the desktop activating the owner
    // of a modal dialog (a click on it) activates the dialog, which keeps
    // the keyboard, as input to the owner goes nowhere meanwhile.
    if (HWND popup = EnabledPopupOf(*impl)) {
      WindowImpl* p = WindowImpl::From(popup);
      p->widget->raise();
      p->widget->activateWindow();
      if (in.active != popup) NoteActivation(popup);
      return;
    }
    if (in.active != h) NoteActivation(h);
  } else if (in.active == h) {
    in.active = 0;
    ::SendMessage(h, WM_NCACTIVATE, FALSE, 0);
    ::SendMessage(h, WM_ACTIVATE, WA_INACTIVE, 0);
  }
}

bool WindowWidget::event(QEvent* e) { return QWidget::event(e); }

bool CaptureLoop::Next(MSG& msg) {
  for (;;) {
    if (::GetCapture() != hwnd_) return false;
    BOOL r = ::GetMessage(&msg, 0, min_, max_);
    if (r == 0) {
      quit_ = true;
      RepostQuit(msg);
      return false;
    }
    if (r < 0) return false;
    if (::GetCapture() != hwnd_) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
      return false;
    }
    return true;
  }
}

void RepostQuit(const MSG& quit) { PostQuitMessage(int(quit.wParam)); }

}  // namespace wp::ui

using namespace wp::ui;

HWND SetFocus(HWND hwnd) {
  if (hwnd && !WindowImpl::From(hwnd)) return 0;
  return SetFocusTo(hwnd);
}

HWND GetFocus() { return Input().focus; }

HWND SetCapture(HWND hwnd) {
  InputState& in = Input();
  HWND old = in.capture;
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return old;
  in.capture = hwnd;
  if (old && old != hwnd) {
    if (WindowImpl* o = WindowImpl::From(old); o && o->widget && QWidget::mouseGrabber() == o->widget)
      o->widget->releaseMouse();
    ::SendMessage(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
  }
  // The offscreen platform has no pointer to grab; elsewhere the grab keeps
  // moves outside our windows coming.
  static const bool canGrab = QGuiApplication::platformName() != "offscreen";
  if (canGrab && w->widget && w->widget->isVisible()) w->widget->grabMouse();
  return old;
}

HWND GetCapture() { return Input().capture; }

BOOL ReleaseCapture() {
  InputState& in = Input();
  HWND old = in.capture;
  if (!old) return TRUE;
  in.capture = 0;
  WindowImpl* o = WindowImpl::From(old);
  if (o && o->widget && QWidget::mouseGrabber() == o->widget) o->widget->releaseMouse();
  if (o) {
    ::SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    // A loop of the old capture waiting in GetMessage wakes up and sees it
    // has lost the mouse.
    if (::IsWindow(old)) {
      QPoint c = o->ClientOfScreen(in.lastScreenPos);
      ::PostMessage(old, WM_MOUSEMOVE, 0, MAKELPARAM(WORD(c.x()), WORD(c.y())));
    }
  }
  return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track) return FALSE;
  WindowImpl* w = WindowImpl::From(track->hwndTrack);
  if (!w) return FALSE;
  if (track->dwFlags & TME_CANCEL) {
    if (track->dwFlags & TME_LEAVE) w->trackLeave = false;
    if (track->dwFlags & TME_HOVER) w->trackHover = false;
    return TRUE;
  }
  bool inside = w->widget && w->widget->isVisible() &&
                QRect(QPoint(0, 0), w->widget->size()).contains(w->widget->mapFromGlobal(Input().lastScreenPos));
  if (track->dwFlags & TME_LEAVE) {
    if (!inside) {
      // Outside already: the leave notice comes at once.
      ::PostMessage(w->Handle(), WM_MOUSELEAVE, 0, 0);
    } else {
      w->trackLeave = true;
    }
  }
  if (track->dwFlags & TME_HOVER) {
    w->trackHover = true;
    w->hoverTime = track->dwHoverTime == HOVER_DEFAULT ? 400 : track->dwHoverTime;
    StartHoverTimer(*w);
  }
  return TRUE;
}

BOOL _TrackMouseEvent(TRACKMOUSEEVENT* track) { return TrackMouseEvent(track); }

SHORT GetKeyState(int key) {
  BYTE s = Input().readKeys[key & 0xFF];
  return SHORT(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

SHORT GetAsyncKeyState(int key) { return SHORT((Input().keys[key & 0xFF] & 0x80) ? 0x8000 : 0); }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  QPoint p = Input().lastScreenPos.isNull() ? QCursor::pos() : Input().lastScreenPos;
  *point = POINT{p.x(), p.y()};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  QCursor::setPos(x, y);
  Input().lastScreenPos = QPoint(x, y);
  return TRUE;
}

DWORD GetMessagePos() { return Input().lastMessagePos; }
LONG GetMessageTime() { return Input().lastMessageTime; }
BOOL MessageBeep(UINT) {
  QApplication::beep();
  return TRUE;
}
UINT GetDoubleClickTime() { return UINT(QApplication::doubleClickInterval()); }

BOOL SystemParametersInfo(UINT action, UINT, void* out, UINT) {
  switch (action) {
    case SPI_GETWORKAREA: {
      if (!out) return FALSE;
      QRect r = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                 : QRect(0, 0, 1024, 768);
      *static_cast<RECT*>(out) = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
      return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: return FillNonClientMetrics(static_cast<NONCLIENTMETRICS*>(out));
    case SPI_GETWHEELSCROLLLINES:
      if (!out) return FALSE;
      *static_cast<UINT*>(out) = UINT(QApplication::wheelScrollLines());
      return TRUE;
    default: return FALSE;
  }
}

