// Qt controls hosted in windows (the text fields of edits and combo boxes,
// lists, trees and the web view): they fill the client area, their focus is
// the window's focus, their mouse input is also posted as messages, and
// their keys go through the window's messages first (so a subclass can eat
// them) and are handed back to the Qt control by the class's default.
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <deque>

#include "control_util.h"
#include "host_private.h"
#include "wnd_private.h"

namespace wp::ui {
namespace {

// Lets a Qt widget fill a window's client area while its keys pass through the window's messages
// first. A filter on the widget and its children stops each native key event and has it posted;
// NoteHostedKey queues the Qt details, and when the message reaches the class default, ReplayKey
// finds the matching entry and sends a rebuilt key event to the widget. This flag is set during
// that send so that the filter lets the event pass instead of posting it again. Mouse events are
// posted too but still reach the widget directly.
bool g_replaying = false;

// One queued message, matched later by message and wParam. Character entries carry their text and
// a key of 0; key-down and key-up entries carry the key and an empty text.
struct PendingKey {
  UINT message;
  WPARAM wParam;
  int key;
  Qt::KeyboardModifiers mods;
  QString text;
  bool autoRepeat;
  quint32 scanCode;
};

struct HostState {
  QWidget* widget = nullptr;
  std::deque<PendingKey> keys;
};

// The map is never freed, so a widget destroyed late in program exit can still remove its entry.
std::map<HWND, HostState>& Hosts() {
  static auto* hosts = new std::map<HWND, HostState>;
  return *hosts;
}

// Owned by the hosted widget through its QObject parent. It keeps the window's handle and looks
// the window up for each event, since the window may be gone by then.
class HostFilter : public QObject {
 public:
  HostFilter(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}

  bool eventFilter(QObject* o, QEvent* e) override {
    WindowImpl* w = WindowImpl::From(hwnd_);
    if (!w || !w->widget) return false;
    auto* widget = qobject_cast<QWidget*>(o);
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        if (g_replaying) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        bool down = e->type() == QEvent::KeyPress;
        // Releases made by auto-repeat are swallowed unposted, so a held key gives repeated downs
        // and a single up.
        if (!down && ke->isAutoRepeat()) return true;
        PostKey(*w, ke, down);
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        UINT m = 0;
        bool dbl = e->type() == QEvent::MouseButtonDblClick;
        if (e->type() == QEvent::MouseMove) m = WM_MOUSEMOVE;
        else if (e->type() == QEvent::MouseButtonRelease)
          m = me->button() == Qt::LeftButton ? UINT(WM_LBUTTONUP) : me->button() == Qt::RightButton ? UINT(WM_RBUTTONUP) : 0u;
        else
          m = me->button() == Qt::LeftButton ? UINT(dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN)
              : me->button() == Qt::RightButton ? UINT(dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN)
                                                : 0u;
        if (m && widget) {
          QPoint global = me->globalPosition().toPoint();
          // The event's own position is relative to whichever inner widget received it, so it is
          // converted through global coordinates to the window's widget.
          QPoint local = w->widget->mapFromGlobal(global);
          PostMouse(*w, m, local, global, me->buttons(), me->modifiers());
        }
        return false;
      }
      case QEvent::FocusIn:
        // Skipped when the window already has the focus, as when WM_SETFOCUS moved it into the
        // view; otherwise the two would trigger each other.
        if (Input().focus != hwnd_) SetFocusTo(hwnd_);
        return false;
      case QEvent::ContextMenu: return true;
      case QEvent::ChildAdded: {
        // Views that make their inner widgets late (the web view's page
        // widget) bring them under the same rules.
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child());
        if (child && child->isWidgetType()) {
          child->removeEventFilter(this);
          child->installEventFilter(this);
        }
        return false;
      }
      default: return false;
    }
  }

 private:
  HWND hwnd_;
};

// Covers the descendants that exist now; ones added later are picked up by the ChildAdded case.
void InstallFilter(HWND hwnd, QWidget* widget) {
  auto* filter = new HostFilter(hwnd, widget);
  widget->installEventFilter(filter);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(filter);
}

}  // namespace

bool ReplayingKeys() { return g_replaying; }

void NoteHostedKey(HWND hwnd, UINT message, WPARAM vk, int qtKey, Qt::KeyboardModifiers mods, const QString& text,
                   bool autoRepeat, quint32 scanCode) {
  auto it = Hosts().find(hwnd);
  if (it == Hosts().end() || !it->second.widget) return;
  HostState& host = it->second;
  host.keys.push_back({message, vk, qtKey, mods, QString(), autoRepeat, scanCode});
  // Pressing A queues its key-down, then a WM_CHAR entry for "a". Beyond 64 entries the oldest are
  // dropped, which bounds the queue when messages never reach the class default.
  for (QChar c : text) host.keys.push_back({WM_CHAR, WPARAM(c.unicode()), 0, mods, QString(c), false, 0});
  while (host.keys.size() > 64) host.keys.pop_front();
}

void DropHostedKey(HWND hwnd, UINT message, WPARAM wParam) {
  auto it = Hosts().find(hwnd);
  if (it == Hosts().end()) return;
  auto& keys = it->second.keys;
  auto k = std::find_if(keys.begin(), keys.end(),
                        [&](const PendingKey& p) { return p.message == message && p.wParam == wParam; });
  if (k == keys.end()) return;
  // The characters directly behind the key belong to it and go as well; a following key-up stays.
  // A leftover entry would be matched first by a later press of the same key.
  auto end = std::next(k);
  while (end != keys.end() && end->message == WM_CHAR) ++end;
  keys.erase(k, end);
}

void HostWidget(HWND hwnd, QWidget* widget) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w || !w->widget || !widget) return;
  widget->setParent(w->widget);
  w->widget->hosted = widget;
  widget->setGeometry(w->ClientInWidget());
  widget->setContextMenuPolicy(Qt::PreventContextMenu);
  // Needed after setParent, which leaves a widget hidden.
  widget->show();
  Hosts()[hwnd].widget = widget;
  InstallFilter(hwnd, widget);
  QObject::connect(widget, &QObject::destroyed, [hwnd] { Hosts().erase(hwnd); });
}

// Entries ahead of the match are discarded, because their messages were consumed before reaching
// the default. With down, character and up queued and the character eaten by a subclass, the up
// message drops the character entry and replays the up. Without a match the queue ends empty.
bool ReplayKey(HWND hwnd, UINT message, WPARAM wParam) {
  auto it = Hosts().find(hwnd);
  if (it == Hosts().end() || !it->second.widget) return false;
  HostState& host = it->second;
  while (!host.keys.empty()) {
    PendingKey k = host.keys.front();
    host.keys.pop_front();
    if (k.message != message || k.wParam != wParam) continue;
    QWidget* target = host.widget->focusWidget() ? host.widget->focusWidget() : host.widget;
    g_replaying = true;
    if (message == WM_CHAR) {
      // Control characters are consumed without a send, since the key-down replay already
      // delivered keys such as Backspace.
      if (k.text.isEmpty() || !k.text[0].isPrint()) {
        g_replaying = false;
        return true;
      }
      QKeyEvent ev(QEvent::KeyPress, 0, k.mods & ~Qt::ControlModifier, k.text);
      QCoreApplication::sendEvent(target, &ev);
    } else {
      bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      // The text is left empty because WM_CHAR delivers it; sending it here too would insert the
      // character twice.
      QKeyEvent ev(down ? QEvent::KeyPress : QEvent::KeyRelease, k.key, k.mods, k.scanCode, 0, 0, QString(),
                   k.autoRepeat);
      QCoreApplication::sendEvent(target, &ev);
    }
    g_replaying = false;
    return true;
  }
  return false;
}

LRESULT HostedDefault(WindowImpl& w, QWidget* view, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND h = w.Handle();
  switch (message) {
    case WM_SETFONT:
      w.font = reinterpret_cast<HFONT>(wParam);
      if (view) view->setFont(QtFontOf(ControlFont(w)));
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: ReplayKey(h, message, wParam); return 0;
    case WM_SETFOCUS:
      if (view && !view->hasFocus()) view->setFocus();
      return 0;
    // The view paints itself, so the paint is begun here with nothing drawn.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      CDC dc;
      BeginPaintInto(dc, h, ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return ::DefWindowProc(h, message, wParam, lParam);
  }
}

LRESULT HostedWindowProc(HWND hwnd, QWidget* view, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowImpl* w = WindowImpl::From(hwnd);
  return w ? HostedDefault(*w, view, message, wParam, lParam) : ::DefWindowProc(hwnd, message, wParam, lParam);
}

// Buttons other than the right one are reported with the left-button codes.
UINT ClickCodeOf(const QMouseEvent& e) {
  bool right = e.button() == Qt::RightButton;
  if (e.type() == QEvent::MouseButtonDblClick) return right ? NM_RDBLCLK : NM_DBLCLK;
  return right ? NM_RCLICK : NM_CLICK;
}

}  // namespace wp::ui
