// Window classes by name, and the general default behaviour of a window.
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

#include "cursor_private.h"
#include "process.h"
#include "text_codec.h"
#include "resources.h"
#include "ui_log.h"
#include "wnd_private.h"

namespace wp::ui {
namespace {

// Entries are only ever appended, and a list never moves its nodes, so the pointer FindClass
// returns stays valid for windows that keep it. The list is allocated once and not freed, so it
// also outlives the destruction of statics at exit.
std::list<WindowClass>& Classes() {
  static auto* classes = new std::list<WindowClass>;
  return *classes;
}

bool SameName(const std::string& a, const char* b) { return wp::MbsICmp(a, b, CP_UTF8) == 0; }

// A name may be a small integer in a pointer's clothing; it must not be read as a string, so 32770
// becomes "#32770". Null gives an empty name.
std::string NameOf(LPCSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(uintptr_t(name));
  return name;
}

}  // namespace

// The first entry of that name wins if it is global, if its module matches, or if the caller gives
// no module. Otherwise the first one of the same name from another module is returned, and null
// only when the name is unknown.
const WindowClass* FindClass(const char* name, HINSTANCE module) {
  EnsureBuiltinClasses();
  std::string n = NameOf(name);
  const WindowClass* any = nullptr;
  for (const auto& c : Classes()) {
    if (!SameName(c.name, n.c_str())) continue;
    if (c.global || !module || c.module == module) return &c;
    if (!any) any = &c;
  }
  return any;
}

// Appends without looking for a duplicate. A negative backgroundColor means no brush; the test is
// >= 0 because colour index 0 is a valid one. A null proc leaves the class with DefWindowProc
// alone.
void RegisterBuiltinClass(const char* name, UINT style, ClassProc proc, HCURSOR cursor, int backgroundColor) {
  WindowClass c;
  c.name = name;
  c.wc.style = style;
  c.wc.lpfnWndProc = ::DefWindowProc;
  c.wc.hCursor = cursor;
  c.wc.hbrBackground = backgroundColor >= 0 ? GetSysColorBrush(backgroundColor) : nullptr;
  c.wc.lpszClassName = nullptr;
  c.builtin = proc;
  c.global = true;
  Classes().push_back(std::move(c));
}

void RegisterScrollBarClass();
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterComboBoxClass();
void RegisterListBoxClass();
void RegisterDialogClass();
void RegisterCommonControlClasses();
void RegisterListViewClass();
void RegisterTreeViewClass();
void RegisterMdiClientClass();
void RegisterRichEditClass();
void RegisterDateTimePickerClass();
void RegisterTrackbarClass();

void EnsureBuiltinClasses() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a nested call made during them returns at once instead of
  // registering everything twice.
  done = true;
  // The framework's own window class: double clicks, the arrow cursor, no
  // background.
  RegisterBuiltinClass("AfxWnd", CS_DBLCLKS, nullptr, LoadCursor(nullptr, IDC_ARROW), -1);
  RegisterBuiltinClass("AfxFrameOrView", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr, LoadCursor(nullptr, IDC_ARROW),
                       COLOR_WINDOW);
  RegisterScrollBarClass();
  RegisterButtonClass();
  RegisterStaticClass();
  RegisterEditClass();
  RegisterComboBoxClass();
  RegisterListBoxClass();
  RegisterDialogClass();
  RegisterCommonControlClasses();
  RegisterListViewClass();
  RegisterTreeViewClass();
  RegisterMdiClientClass();
  RegisterRichEditClass();
  RegisterDateTimePickerClass();
  RegisterTrackbarClass();
}

}  // namespace wp::ui

using namespace wp::ui;

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  EnsureBuiltinClasses();
  std::string n = NameOf(wc->lpszClassName);
  // A name clashes with a global class or with one of the same module; two different modules may
  // each register the same name.
  for (const auto& c : Classes())
    if (SameName(c.name, n.c_str()) && (c.global || c.module == wc->hInstance)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return 0;
    }
  WindowClass c;
  c.name = n;
  c.wc = *wc;
  // These strings belong to the caller and may go away after the call, so the entry doesn't keep
  // the pointers. The name lives on in c.name.
  c.wc.lpszClassName = nullptr;
  c.wc.lpszMenuName = nullptr;
  c.module = wc->hInstance;
  Classes().push_back(std::move(c));
  // The count just after the append serves as the atom. Unregistering keeps the entry, so the
  // count doesn't fall back to a number already given out.
  return ATOM(Classes().size());
}

// Global classes can't be removed. Once its name is cleared, a class no longer blocks
// RegisterClass from taking that name again for the same module.
BOOL UnregisterClass(LPCSTR name, HINSTANCE module) {
  std::string n = NameOf(name);
  auto& classes = Classes();
  for (auto it = classes.begin(); it != classes.end(); ++it)
    if (!it->global && SameName(it->name, n.c_str()) && it->module == module) {
      // Windows of the class keep a pointer to it: the entry stays, nameless.
      it->name.clear();
      return TRUE;
    }
  return FALSE;
}

// A null wc just asks whether the class exists, as AfxRegisterClass does.
BOOL GetClassInfo(HINSTANCE module, LPCSTR name, WNDCLASS* wc) {
  const WindowClass* c = FindClass(name, module);
  if (!c) return FALSE;
  if (wc) {
    *wc = c->wc;
    // The stored name pointer is null, so the caller gets its own pointer back, valid only as long
    // as the caller's string.
    wc->lpszClassName = name;
  }
  return TRUE;
}

// A class that can already be found counts as success, where RegisterClass would return 0 for the
// duplicate.
BOOL AfxRegisterClass(WNDCLASS* wc) {
  if (!wc) return FALSE;
  if (GetClassInfo(wc->hInstance, wc->lpszClassName, nullptr)) return TRUE;
  return RegisterClass(wc) != 0 ? TRUE : FALSE;
}

// The name is made from the four arguments, so equal arguments give the same class and the same
// pointer. The static list owns the strings, and its nodes don't move, so the returned pointer
// stays valid.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::list<std::string> names;
  char buf[96];
  std::snprintf(buf, sizeof buf, "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                static_cast<void*>(background), static_cast<void*>(icon));
  for (const auto& n : names)
    if (n == buf) return n.c_str();
  names.emplace_back(buf);
  // No module is set, so the class is stored under a null one. FindClass still finds it for a
  // caller that names a module, through its fallback.
  WNDCLASS wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = names.back().c_str();
  RegisterClass(&wc);
  return names.back().c_str();
}

void AfxThrowResourceException() { throw std::runtime_error("window class registration failed"); }

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

namespace {

// Sets the text and background colours on the DC and returns the matching brush: window colours
// for edits and list boxes, the button face for the rest.
HBRUSH DefaultCtlColor(HDC hdc, UINT message) {
  CDC* dc = CDC::FromHandle(hdc);
  bool editLike = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  if (dc) {
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc->SetBkColor(GetSysColor(editLike ? COLOR_WINDOW : COLOR_BTNFACE));
  }
  return GetSysColorBrush(editLike ? COLOR_WINDOW : COLOR_BTNFACE);
}

}  // namespace

// Where one message leads to another, the second is mostly sent to the window instead of being
// handled here, so that the window's own procedure can step in.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowImpl* w = WindowImpl::From(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_CREATE: return 0;
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (w->widget && !w->IsChildWindow()) w->widget->setWindowTitle(QString::fromStdString(w->text));
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam counts the terminator: with room for 5, "Window" is copied as "Wind" and 4 is
      // returned.
      size_t n = std::min(w->text.size(), size_t(wParam) - 1);
      std::memcpy(out, w->text.data(), n);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) w->Invalidate(QRegion(QRect(QPoint(0, 0), w->ClientSize())), true);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the pair marks the update region as painted; without it WM_PAINT
      // would keep coming back.
      HDC dc = BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      (void)dc;
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls ? w->cls->wc.hbrBackground : nullptr;
      CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
      if (!brush || !dc) return 0;
      RECT r{0, 0, w->ClientSize().width(), w->ClientSize().height()};
      dc->FillRect(&r, CBrush::FromHandle(brush));
      return 1;
    }
    case WM_NCPAINT: w->UpdateNcFrame(); return 0;
    case WM_NCHITTEST: {
      // The macros keep the sign, which matters on a screen left of or above the primary one.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (!w->widget) return HTNOWHERE;
      QPoint local = w->widget->mapFromGlobal(QPoint(p.x, p.y));
      return HitTest(*w, local);
    }
    // CalcNcSize clears ncCalcDefaulted before it sends this message. If the flag is still clear
    // afterwards, the window computed its own frame, and ownFrame is set.
    case WM_NCCALCSIZE: {
      // The frame of the styles around the client (the desktop's own frame
      // of a top-level window lies outside its rectangle).
      w->ncCalcDefaulted = true;
      // The cast also holds when lParam points to NCCALCSIZE_PARAMS, whose first member is
      // rgrc[0]. The max keeps a small window from turning inside out: from 0 to 3 with margins of
      // 2, left is 2 and right is max(2, 1) = 2, an empty client.
      if (auto* r = reinterpret_cast<RECT*>(lParam)) {
        const QMargins m = w->StyleMargins();
        *r = RECT{r->left + m.left(), r->top + m.top(), std::max(r->left + m.left(), r->right - m.right()),
                  std::max(r->top + m.top(), r->bottom - m.bottom())};
      }
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      // A top-level window moves by its caption and sizes by its border.
      if (!w->IsChildWindow()) BeginMoveSize(hwnd, UINT(wParam), QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (!w->IsChildWindow() && wParam == HTCAPTION && (w->Style() & WS_MAXIMIZEBOX)) {
        const bool zoomed = (w->widget && w->widget->isMaximized()) || w->showState == SW_SHOWMAXIMIZED;
        ::SendMessage(hwnd, WM_SYSCOMMAND, zoomed ? SC_RESTORE : SC_MAXIMIZE, lParam);
      }
      return 0;
    case WM_CLOSE: ::DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command: 0xF032, from a double click on the caption,
      // must match SC_MAXIMIZE, 0xF030.
      switch (wParam & 0xFFF0) {
        // Sent as WM_CLOSE, so a window can refuse by not passing that message on to the default.
        case SC_CLOSE: ::SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SETCURSOR: {
      // The parent may set the cursor for its children first.
      if (w->IsChildWindow() && w->parent &&
          ::SendMessage(w->parent, WM_SETCURSOR, wParam, lParam) != 0)
        return TRUE;
      if (LOWORD(lParam) == HTCLIENT && w->cls && w->cls->wc.hCursor) {
        SetCursor(w->cls->wc.hCursor);
        return TRUE;
      }
      if (LOWORD(lParam) != HTCLIENT) {
        // The arrows of the border that sizes the window.
        LPCSTR shape = IDC_ARROW;
        switch (short(LOWORD(lParam))) {
          case HTLEFT:
          case HTRIGHT: shape = IDC_SIZEWE; break;
          case HTTOP:
          case HTBOTTOM: shape = IDC_SIZENS; break;
          case HTTOPLEFT:
          case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
          case HTTOPRIGHT:
          case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
          default: break;
        }
        SetCursor(LoadCursor(nullptr, shape));
        // A plain arrow reports FALSE although it was set, so a child that asked its parent first
        // goes on to choose its own cursor.
        return shape != IDC_ARROW;
      }
      return FALSE;
    }
    case WM_MOUSEACTIVATE:
      // Each parent is asked in turn up the chain, and a nonzero answer from above decides;
      // MA_ACTIVATE is the answer when there is none.
      if (w->IsChildWindow() && w->parent) {
        LRESULT r = ::SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
      // An unhandled wheel goes up to the parent.
      if (w->IsChildWindow() && w->parent) return ::SendMessage(w->parent, message, wParam, lParam);
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The click comes in client coordinates, while WM_CONTEXTMENU carries screen ones.
      ClientToScreen(hwnd, &p);
      ::SendMessage(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), MAKELPARAM(WORD(p.x), WORD(p.y)));
      return 0;
    }
    case WM_CONTEXTMENU:
      // wParam goes up unchanged, so an ancestor can still tell which window was clicked.
      if (w->IsChildWindow() && w->parent) return ::SendMessage(w->parent, message, wParam, lParam);
      return 0;
    // A negative GetKeyState means the key is down. With Control held as well, F10 asks for
    // nothing.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The menu key and Shift+F10 ask for the context menu from the
      // keyboard: its point is (-1, -1), for the window to place it.
      if (wParam == VK_APPS || (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0))
        ::SendMessage(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), LPARAM(-1));
      return 0;
    // WM_MOVE and WM_SIZE arise here: a window that handles this message without passing it on
    // won't get them from this path. WORD wraps a negative position, -5 to 65531, and GET_X_LPARAM
    // reads it back as -5.
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!pos) return 0;
      if (!(pos->flags & SWP_NOMOVE)) {
        QPoint c = w->WindowRectInParent().topLeft();
        ::SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(c.x()), WORD(c.y())));
      }
      if (!(pos->flags & SWP_NOSIZE)) {
        QSize s = w->ClientSize();
        UINT type = w->showState == SW_SHOWMAXIMIZED ? SIZE_MAXIMIZED
                    : w->showState == SW_SHOWMINIMIZED ? SIZE_MINIMIZED
                                                       : SIZE_RESTORED;
        ::SendMessage(hwnd, WM_SIZE, type, MAKELPARAM(WORD(s.width()), WORD(s.height())));
      }
      return 0;
    }
    case WM_GETMINMAXINFO: return 0;
    case WM_GETDLGCODE: return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_QUERYNEWPALETTE: return 0;
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam ? w->bigIcon : w->smallIcon);
    case WM_SETICON: {
      // Read before the slot is overwritten, because the previous icon is the return value.
      HICON old = wParam ? w->bigIcon : w->smallIcon;
      if (wParam) w->bigIcon = reinterpret_cast<HICON>(lParam);
      else w->smallIcon = reinterpret_cast<HICON>(lParam);
      if (w->widget && !w->IsChildWindow() && lParam)
        w->widget->setWindowIcon(QIcon(QPixmap::fromImage(IconImage(reinterpret_cast<HICON>(lParam)))));
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETREDRAW:
      // A flag, not a count: one call with TRUE undoes several with FALSE.
      if (wParam) w->redrawOff = 0;
      else w->redrawOff = 1;
      if (w->widget) w->widget->setUpdatesEnabled(wParam != 0);
      return 0;
    case WM_PRINTCLIENT: return 0;
    default:
      if (IsCtlColorMessage(message))
        return reinterpret_cast<LRESULT>(DefaultCtlColor(reinterpret_cast<HDC>(wParam), message));
      return 0;
  }
}

