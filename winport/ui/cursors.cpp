// Cursors and icons: the system shapes by their numbers, and pictures of the
// resource tables.
#include <QApplication>
#include <QPixmap>
#include <QStyle>
#include <map>
#include <mutex>
#include <unordered_set>

#include "cursor_private.h"
#include "handle_table.h"
#include "gdi_private.h"
#include "resources.h"
#include "ui_log.h"
#include "wnd_private.h"

namespace wp::ui {
namespace {

// Allocated once and never destroyed, so handles can still be looked up while other static objects
// are being torn down at exit.
HandleTable<CursorData>& LiveCursors() {
  static auto* live = new HandleTable<CursorData>(0x40000000);
  return *live;
}

struct ResourceCursor {
  std::string path;
  int hotX = 0, hotY = 0;
};

std::map<std::pair<HINSTANCE, UINT>, ResourceCursor>& ResourceCursors() {
  static auto* table = new std::map<std::pair<HINSTANCE, UINT>, ResourceCursor>;
  return *table;
}

// Handles already given out, by module and key. Cursors use their id as the key and icons 0x10000
// + id, so cursor 101 (0x65) and icon 101 (0x10065) do not collide.
std::map<std::pair<HINSTANCE, uintptr_t>, HCURSOR>& LoadedShared() {
  static auto* table = new std::map<std::pair<HINSTANCE, uintptr_t>, HCURSOR>;
  return *table;
}

// The arrow returned for an unknown id is only a filler; callers must look at known before using
// the shape.
Qt::CursorShape SystemShape(UINT id, bool& known) {
  known = true;
  switch (id) {
    case IDC_ARROW_ID: return Qt::ArrowCursor;
    case IDC_IBEAM_ID: return Qt::IBeamCursor;
    case IDC_WAIT_ID: return Qt::WaitCursor;
    case IDC_CROSS_ID: return Qt::CrossCursor;
    case IDC_UPARROW_ID: return Qt::UpArrowCursor;
    case IDC_SIZENWSE_ID: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW_ID: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE_ID: return Qt::SizeHorCursor;
    case IDC_SIZENS_ID: return Qt::SizeVerCursor;
    case IDC_SIZEALL_ID: return Qt::SizeAllCursor;
    case IDC_NO_ID: return Qt::ForbiddenCursor;
    case IDC_HAND_ID: return Qt::PointingHandCursor;
    case IDC_APPSTARTING_ID: return Qt::BusyCursor;
    case IDC_HELP_ID: return Qt::WhatsThisCursor;
    // The framework's split-bar cursors: the vertical bar's (rows split)
    // and the horizontal one's (columns split).
    case 30981: return Qt::SplitVCursor;
    case 0x7904: return Qt::SplitHCursor;
    default: known = false; return Qt::ArrowCursor;
  }
}

// Images for the system icon numbers (IDI_*), drawn by the style.
QImage SystemIcon(UINT id, bool& known) {
  known = true;
  QStyle::StandardPixmap sp;
  switch (id) {
    case 32512: sp = QStyle::SP_ComputerIcon; break;        // application
    case 32513: sp = QStyle::SP_MessageBoxCritical; break;  // hand / error
    case 32514: sp = QStyle::SP_MessageBoxQuestion; break;
    case 32515: sp = QStyle::SP_MessageBoxWarning; break;
    case 32516: sp = QStyle::SP_MessageBoxInformation; break;
    default: known = false; return QImage();
  }
  // The style and the pixmap below need an application object, so one is ensured first.
  EnsureApplication();
  return QApplication::style()->standardIcon(sp).pixmap(32, 32).toImage();
}

// Gives the same module and key the same handle each time: on a repeated load the data passed in
// is dropped and the first handle is returned. Entries made here are marked shared, which makes
// DestroyIcon refuse them.
HCURSOR Shared(HINSTANCE module, uintptr_t key, CursorData data) {
  auto& table = LoadedShared();
  auto it = table.find({module, key});
  if (it != table.end()) return it->second;
  data.shared = true;
  HCURSOR h = NewCursor(std::move(data));
  table[{module, key}] = h;
  return h;
}

}  // namespace

CursorData* LookupCursor(HCURSOR handle) {
  return handle ? LiveCursors().Find(reinterpret_cast<uintptr_t>(handle)) : nullptr;
}

// Moves the data to the heap and puts it in the live table, which assigns the handle. It
// overwrites any handle copied along with the data, as CopyIcon relies on.
HCURSOR NewCursor(CursorData data) {
  auto* d = new CursorData(std::move(data));
  d->handle = LiveCursors().Add(d);
  return reinterpret_cast<HCURSOR>(d->handle);
}

// The result may be a null image: an unknown handle gives one, and so does a cursor made from a
// system shape, which has neither a stored image nor a pixmap.
QImage IconImage(HICON icon) {
  CursorData* d = LookupCursor(icon);
  if (!d) return QImage();
  if (!d->image.isNull()) return d->image;
  return d->cursor.pixmap().toImage();
}

QCursor QtCursorOf(HCURSOR cursor) {
  CursorData* d = LookupCursor(cursor);
  return d ? d->cursor : QCursor(Qt::ArrowCursor);
}

// Only records the path and hot spot; the picture is read in LoadCursor. Registering an id again
// replaces the entry, but a handle already shared for it keeps its old picture.
void RegisterCursor(HINSTANCE module, UINT id, const std::string& path, int hotX, int hotY) {
  ResourceCursors()[{module, id}] = ResourceCursor{path, hotX, hotY};
}

void ForgetModuleCursors(HINSTANCE module) {
  std::erase_if(ResourceCursors(), [&](const auto& entry) { return entry.first.first == module; });
  // The handles stay valid for whoever holds them; a later load makes new ones.
  std::erase_if(LoadedShared(), [&](const auto& entry) { return entry.first.first == module; });
}

}  // namespace wp::ui

using namespace wp::ui;

// Resolves numeric names only. Without a module the system shapes win; with one, the module's own
// picture comes first and the system shape of the same number is the fallback.
HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    UINT id = UINT(uintptr_t(name));
    bool known;
    Qt::CursorShape shape = SystemShape(id, known);
    if (known && !module) return Shared(nullptr, id, CursorData{QCursor(shape), QImage(), true});
    auto& table = ResourceCursors();
    auto it = table.find({module ? module : ResourceModule(), id});
    // Without a module, an id missing from the resource module is taken from the first module in
    // map order that has it.
    if (it == table.end() && module == nullptr) {
      for (auto& [key, value] : table)
        if (key.second == id) {
          it = table.find(key);
          break;
        }
    }
    if (it == table.end()) {
      if (known) return Shared(nullptr, id, CursorData{QCursor(shape), QImage(), true});
      qCWarning(lcUiRes) << "no cursor resource" << id;
      return nullptr;
    }
    QPixmap pix(QString::fromStdString(it->second.path));
    if (pix.isNull()) {
      qCWarning(lcUiRes) << "cursor picture" << it->second.path.c_str() << "cannot be read";
      return nullptr;
    }
    // The image is stored beside the cursor so that IconImage can return it directly.
    return Shared(module, id, CursorData{QCursor(pix, it->second.hotX, it->second.hotY), pix.toImage(), true});
  }
  return nullptr;
}

HCURSOR AfxLoadCursor(UINT id) { return LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(id)); }

// Unlike LoadCursor, system numbers count only when no module is given; with a module, the id is
// looked up through FindImage alone.
HICON LoadIcon(HINSTANCE module, LPCSTR name) {
  if (!name || !IS_INTRESOURCE(name)) return nullptr;
  UINT id = UINT(uintptr_t(name));
  if (!module) {
    bool known;
    QImage img = SystemIcon(id, known);
    if (known) return Shared(nullptr, 0x10000 + id, CursorData{QCursor(), img, true});
  }
  std::string path = FindImage(id, module);
  if (path.empty()) return nullptr;
  QImage img(QString::fromStdString(path));
  if (img.isNull()) return nullptr;
  return Shared(module, 0x10000 + id, CursorData{QCursor(QPixmap::fromImage(img)), img, true});
}

// The size and flag arguments are ignored, so pictures come in their own size. A bitmap is
// detached and then belongs to the caller, whereas icons and cursors are shared handles.
HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int, int, UINT) {
  switch (type) {
    case 0: {  // IMAGE_BITMAP
      if (!name || !IS_INTRESOURCE(name)) return nullptr;
      std::string path = FindImage(UINT(uintptr_t(name)), module);
      CBitmap bitmap;
      if (path.empty() || !bitmap.LoadImageFile(path.c_str())) return nullptr;
      return bitmap.Detach();
    }
    case 1: return LoadIcon(module, name);    // IMAGE_ICON
    case 2: return LoadCursor(module, name);  // IMAGE_CURSOR
    default: return nullptr;
  }
}

// The copy gets its own handle and is not shared, so unlike a loaded icon it can, and should, be
// released with DestroyIcon.
HICON CopyIcon(HICON icon) {
  CursorData* d = LookupCursor(icon);
  if (!d) return nullptr;
  CursorData copy = *d;
  copy.shared = false;
  return NewCursor(std::move(copy));
}

BOOL DestroyIcon(HICON icon) {
  CursorData* d = LookupCursor(icon);
  if (!d || d->shared) return FALSE;
  // Taken out of the table before the delete, so that a later lookup of the old handle finds
  // nothing instead of freed memory.
  LiveCursors().Remove(d->handle);
  delete d;
  return TRUE;
}

// Icons and cursors live in the same table, so one function destroys both.
BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// Returns the previous handle, so a caller can show a wait cursor and then restore what was there.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = Input().cursor;
  Input().cursor = cursor;
  ApplyCursor(cursor);
  return old;
}

HCURSOR GetCursor() { return Input().cursor; }
