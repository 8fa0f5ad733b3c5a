/*
 * Keeps menus as in-memory item lists behind integer handles and shows them as Qt pop-ups. The
 * free functions that take a menu handle resolve it through Data, find an item with Locate where
 * needed, and change the item or the list; CMenu holds a handle and mostly forwards to them. Qt
 * objects live for one showing: TrackPopupMenu builds a QMenu from the lists, runs it and reports
 * the chosen id. A menu owns the sub-menus its items name, so destroying it destroys them too.
 * Process-wide tables hold the live menus, the command pictures and the windows' system menus.
 */
#include "menu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <map>
#include <unordered_set>

#include "handle_table.h"
#include "resources.h"
#include "ui_log.h"
#include "wnd_private.h"

namespace wp::ui {
namespace {

// The MF_ bits in flags decide which field counts: sub for MF_POPUP, id for a command, neither for
// a separator.
struct MenuItem {
  UINT flags = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  std::string text;
};

// Allocated by NewMenu and freed by Destroy, together with the wrapper that FromHandle makes on
// demand. defaultItem holds a command id, not a position; UINT(-1) stands for no default.
struct MenuData {
  std::vector<MenuItem> items;
  bool popup = false;
  CMenu* wrapper = nullptr;
  UINT defaultItem = UINT(-1);
  uintptr_t handle = 0;
};

// Built on first use and left allocated at exit, so static objects that own menus can still
// destroy them during shutdown.
HandleTable<MenuData>& LiveMenus() {
  static auto* live = new HandleTable<MenuData>(0x30000000);
  return *live;
}

// Gives null for a null handle, which lets callers use one test for "no menu". The pointer is good
// until the menu is destroyed.
MenuData* Data(HMENU menu) { return menu ? LiveMenus().Find(reinterpret_cast<uintptr_t>(menu)) : nullptr; }

HMENU NewMenu(bool popup) {
  auto* d = new MenuData;
  d->popup = popup;
  // The menu keeps its own handle so that Destroy, which gets just the pointer, can take it out of
  // the table.
  d->handle = LiveMenus().Add(d);
  return reinterpret_cast<HMENU>(d->handle);
}

// The item an operation names, by command (searching sub-menus too) or by
// position; the menu that holds it is returned through owner.
MenuItem* Locate(MenuData* d, UINT item, UINT flags, MenuData** owner = nullptr, size_t* index = nullptr) {
  if (!d) return nullptr;
  // A position counts within this menu alone; sub-menus are not entered.
  if (flags & MF_BYPOSITION) {
    if (item >= d->items.size()) return nullptr;
    if (owner) *owner = d;
    if (index) *index = item;
    return &d->items[item];
  }
  for (size_t i = 0; i < d->items.size(); ++i) {
    MenuItem& it = d->items[i];
    // Pop-ups and separators are passed over, since their id is not a command: a separator's 0
    // would otherwise match a search for command 0.
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      if (owner) *owner = d;
      if (index) *index = i;
      return &it;
    }
    // Depth first: a sub-menu is searched at its place in the list, so with duplicate ids the one
    // met first wins. The result points into an items vector and goes stale once that vector gains
    // or loses an item.
    if (it.flags & MF_POPUP)
      if (MenuItem* found = Locate(Data(it.sub), item, flags, owner, index)) return found;
  }
  return nullptr;
}

MenuItem MakeItem(UINT flags, UINT_PTR idOrPopup, const char* text) {
  MenuItem it;
  // The bits that tell an operation what to do are stripped, so that stored flags hold state and
  // kind alone.
  it.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
  if (flags & MF_POPUP) it.sub = reinterpret_cast<HMENU>(idOrPopup);
  else it.id = UINT(idOrPopup);
  if (text && !(flags & MF_SEPARATOR)) it.text = text;
  return it;
}

// Frees the menu and, first, its sub-menus. A sub-menu whose handle is no longer live resolves to
// null and is skipped. CMenu pointers obtained from FromHandle for these menus dangle afterwards.
void Destroy(MenuData* d) {
  if (!d) return;
  for (auto& it : d->items)
    if (it.flags & MF_POPUP) Destroy(Data(it.sub));
  LiveMenus().Remove(d->handle);
  if (d->wrapper) {
    // With m_hMenu cleared, the wrapper's destructor does not try to destroy the menu a second
    // time.
    d->wrapper->m_hMenu = nullptr;
    delete d->wrapper;
  }
  delete d;
}

// A menu text's accelerator part after a tab goes to Qt's shortcut column.
QString QtText(const std::string& text) {
  QString t = QString::fromUtf8(text);
  return t;
}

// Declared ahead because Populate and Fill call each other: a sub-menu about to show is filled
// again through Fill.
void Fill(QMenu* qm, HMENU menu, HWND owner, bool notify, int index, bool sysMenu);

// Rebuilds qm from the stored items, sub-menus included, without sending WM_INITMENUPOPUP. A
// handle that is no longer live leaves qm empty.
void Populate(QMenu* qm, HMENU menu, HWND owner, bool notify) {
  qm->clear();
  MenuData* d = Data(menu);
  if (!d) return;
  QActionGroup* radio = nullptr;
  for (size_t i = 0; i < d->items.size(); ++i) {
    const MenuItem& it = d->items[i];
    if (it.flags & MF_SEPARATOR) {
      qm->addSeparator();
      continue;
    }
    bool disabled = it.flags & (MF_GRAYED | MF_DISABLED);
    if (it.flags & MF_POPUP) {
      QMenu* sub = qm->addMenu(QtText(it.text));
      sub->setEnabled(!disabled);
      HMENU subHandle = it.sub;
      int index = int(i);
      // Handles are captured rather than MenuData or item pointers, because the owner may change
      // the menus between building and showing. index is the item's position in its parent, which
      // the owner receives with WM_INITMENUPOPUP.
      QObject::connect(sub, &QMenu::aboutToShow,
                       [sub, subHandle, owner, notify, index] { Fill(sub, subHandle, owner, notify, index, false); });
      // Qt shows a sub-menu only when it has actions: give it its items now.
      Populate(sub, subHandle, owner, notify);
      continue;
    }
    QAction* a = qm->addAction(QtText(it.text));
    // TrackPopupMenu reads the command id back from here once an action is chosen.
    a->setData(QVariant::fromValue(uint(it.id)));
    if (HICON image = MenuCommandImage(it.id)) a->setIcon(QIcon(QPixmap::fromImage(IconImage(image))));
    if (notify && owner) {
      // The owner shows the prompt of the item under the pointer.
      UINT id = it.id, flags = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
      QObject::connect(a, &QAction::hovered, [owner, id, flags, menu] {
        if (::IsWindow(owner))
          ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(WORD(id), WORD(flags)), reinterpret_cast<LPARAM>(menu));
      });
    }
    a->setEnabled(!disabled);
    if (it.flags & MF_CHECKED) {
      a->setCheckable(true);
      a->setChecked(true);
      // Qt draws a round mark for a checked action that belongs to an exclusive group, which a
      // QActionGroup is by default. One group serves the whole menu level.
      if (it.flags & MF_RADIOCHECK) {
        if (!radio) radio = new QActionGroup(qm);
        radio->addAction(a);
      }
    }
    // Separators and pop-ups have left the loop body by now, so bold applies to commands of this
    // level.
    if (d->defaultItem == it.id) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
  }
}

// The message is sent, not posted, and comes before Populate, so items the owner greys, checks or
// adds in its handler show in this very pop-up. Populate then looks the handle up afresh. The low
// word of lParam is the position and the high word the system-menu mark: index 2 of an ordinary
// menu gives 2.
void Fill(QMenu* qm, HMENU menu, HWND owner, bool notify, int index, bool sysMenu) {
  if (notify && owner)
    ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(WORD(index), sysMenu ? 1 : 0));
  Populate(qm, menu, owner, notify);
}

// Command id to icon handle. Like LiveMenus, it is left allocated at exit.
std::map<UINT, HICON>& CommandImages() {
  static auto* m = new std::map<UINT, HICON>;
  return *m;
}

// Window to the menu GetSystemMenu made for it. DestroyMenu drops the entry of a menu it destroys.
std::map<HWND, HMENU>& SystemMenus() {
  static auto* m = new std::map<HWND, HMENU>;
  return *m;
}

}  // namespace

// Takes effect when a menu is next populated; a null icon removes the entry.
void SetMenuCommandImage(UINT id, HICON icon) {
  if (icon) CommandImages()[id] = icon;
  else CommandImages().erase(id);
}

HICON MenuCommandImage(UINT id) {
  // find is used instead of operator[], which would add an empty entry for each id asked about.
  auto it = CommandImages().find(id);
  return it == CommandImages().end() ? nullptr : it->second;
}

// Children make an entry a pop-up even without MF_POPUP, and the function calls itself to fill it.
// An entry with neither text nor id becomes a separator. MF_SEPARATOR is cleared on pop-ups
// because Populate tests that bit first and would draw a line instead.
void AppendTemplate(HMENU menu, const std::vector<MenuItemTemplate>& items) {
  for (const auto& t : items) {
    if (!t.children.empty() || (t.flags & MF_POPUP)) {
      HMENU sub = ::CreatePopupMenu();
      AppendTemplate(sub, t.children);
      ::AppendMenu(menu, (t.flags | MF_POPUP) & ~MF_SEPARATOR, reinterpret_cast<UINT_PTR>(sub), t.text.c_str());
    } else if (t.text.empty() && t.id == 0) {
      ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      ::AppendMenu(menu, t.flags, t.id, t.text.c_str());
    }
  }
}

}  // namespace wp::ui

using namespace wp::ui;

// ---- CMenu ----

CMenu::~CMenu() {
  // Wrappers made by FromHandle have owned_ false, so deleting one leaves the menu alone.
  if (m_hMenu && owned_) DestroyMenu();
}

// The first call for a menu makes the wrapper and later calls return the same one. It is separate
// from a CMenu that created or attached the menu, and it is deleted when the menu is destroyed.
CMenu* CMenu::FromHandle(HMENU menu) {
  MenuData* d = Data(menu);
  if (!d) return nullptr;
  if (!d->wrapper) {
    d->wrapper = new CMenu;
    d->wrapper->m_hMenu = menu;
    d->wrapper->owned_ = false;
  }
  return d->wrapper;
}

// FALSE keeps the existing system menu with the changes made to it.
CMenu* CMenu::SystemMenuOf(HWND hwnd) { return FromHandle(::GetSystemMenu(hwnd, FALSE)); }

// Refuses while a menu is held, which would otherwise be lost. The :: is needed: without it the
// method would call itself.
BOOL CMenu::CreateMenu() {
  if (m_hMenu) return FALSE;
  m_hMenu = ::CreateMenu();
  owned_ = true;
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
  if (m_hMenu) return FALSE;
  m_hMenu = ::CreatePopupMenu();
  owned_ = true;
  return TRUE;
}

BOOL CMenu::LoadMenu(UINT id) {
  if (m_hMenu) return FALSE;
  m_hMenu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
  // Set even when loading failed, which does no harm, as the destructor looks at m_hMenu first.
  owned_ = true;
  return m_hMenu ? TRUE : FALSE;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  // If this object is the menu's own wrapper it is unhooked first; Destroy would otherwise delete
  // it while this method is still running.
  if (MenuData* d = Data(h); d && d->wrapper == this) d->wrapper = nullptr;
  return ::DestroyMenu(h);
}

// Takes over a live menu: from here on this object's destructor destroys it.
BOOL CMenu::Attach(HMENU menu) {
  if (m_hMenu || !Data(menu)) return FALSE;
  m_hMenu = menu;
  owned_ = true;
  return TRUE;
}

// Gives the menu up undestroyed; the caller must destroy it or attach it elsewhere.
HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

// With no menu held, the free functions find no data for the null handle and return their failure
// value, so the forwarding methods need no test.
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const char* text) {
  return ::AppendMenu(m_hMenu, flags, idOrPopup, text);
}
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const char* text) {
  return ::InsertMenu(m_hMenu, position, flags, idOrPopup, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const char* text) {
  return ::ModifyMenu(m_hMenu, position, flags, idOrPopup, text);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
UINT CMenu::EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
UINT CMenu::CheckMenuItem(UINT item, UINT flags) { return UINT(::CheckMenuItem(m_hMenu, item, flags)); }

// With first 10, last 12 and item 11, the marks of 10 and 12 are cleared and 11 gets the round
// mark. Ids without an item are skipped, and an item outside the range just leaves the range
// unmarked.
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags) {
  MenuData* d = Data(m_hMenu);
  if (!d) return FALSE;
  for (UINT i = first; i <= last; ++i) {
    MenuItem* it = Locate(d, i, flags);
    if (!it) continue;
    it->flags &= ~(MF_CHECKED | MF_RADIOCHECK);
    if (i == item) it->flags |= MF_CHECKED | MF_RADIOCHECK;
  }
  return TRUE;
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition) {
  MenuData* d = Data(m_hMenu);
  if (!d) return FALSE;
  if (byPosition) {
    if (item >= d->items.size()) return FALSE;
    // Turned into the command id, so the default stays with its item when others are inserted
    // before it.
    d->defaultItem = d->items[item].id;
  } else {
    d->defaultItem = item;
  }
  return TRUE;
}

int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
UINT CMenu::GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }

int CMenu::GetMenuString(UINT item, char* buffer, int size, UINT flags) const {
  MenuItem* it = Locate(Data(m_hMenu), item, flags);
  if (!it) return 0;
  // Without a buffer the full length is returned, so a caller can size one.
  if (!buffer || size <= 0) return int(it->text.size());
  // One byte is kept for the terminator: "Open" into a buffer of 3 gives n = 2 and "Op".
  int n = std::min(int(it->text.size()), size - 1);
  std::memcpy(buffer, it->text.data(), size_t(n));
  buffer[n] = 0;
  return n;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  MenuItem* it = Locate(Data(m_hMenu), item, flags);
  // A missing item empties text, and the length returned is then 0.
  text = it ? it->text.c_str() : "";
  return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* exclude) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : 0, exclude);
}

// ---- free functions ----

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

HMENU LoadMenu(HINSTANCE module, LPCSTR name) {
  // Menus are found by number alone: the pointer value itself carries the id, so a real string
  // name is turned down.
  if (!IS_INTRESOURCE(name)) return nullptr;
  const auto* items = FindMenu(UINT(uintptr_t(name)), module);
  if (!items) {
    qCWarning(lcUiRes) << "no menu resource" << uintptr_t(name);
    return nullptr;
  }
  return LoadMenuIndirect(*items);
}

HMENU LoadMenuIndirect(const std::vector<MenuItemTemplate>& items) {
  HMENU m = CreateMenu();
  AppendTemplate(m, items);
  return m;
}

BOOL DestroyMenu(HMENU menu) {
  MenuData* d = Data(menu);
  if (!d) return FALSE;
  // The entry goes before the menu does, or GetSystemMenu would hand out a dead handle. The loop
  // stops at once because erase has invalidated the iterator.
  for (auto it = SystemMenus().begin(); it != SystemMenus().end(); ++it)
    if (it->second == menu) {
      SystemMenus().erase(it);
      break;
    }
  Destroy(d);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return Data(menu) ? TRUE : FALSE; }

// A pop-up added here belongs to this menu and is destroyed with it, unless RemoveMenu takes it
// out first.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text) {
  MenuData* d = Data(menu);
  if (!d) return FALSE;
  d->items.push_back(MakeItem(flags, idOrPopup, text));
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text) {
  MenuData* d = Data(menu);
  if (!d) return FALSE;
  MenuItem item = MakeItem(flags, idOrPopup, text);
  if (flags & MF_BYPOSITION) {
    // UINT(-1) or a position past the end appends: position 7 in a menu of 3 gives at = 3.
    size_t at = position == UINT(-1) || position >= d->items.size() ? d->items.size() : position;
    d->items.insert(d->items.begin() + long(at), item);
    return TRUE;
  }
  MenuData* owner = nullptr;
  size_t index = 0;
  // By command, the new item goes before the one found, in whichever sub-menu holds it; an unknown
  // id appends to the top menu.
  if (!Locate(d, position, flags, &owner, &index)) {
    d->items.push_back(item);
    return TRUE;
  }
  owner->items.insert(owner->items.begin() + long(index), item);
  return TRUE;
}

// Replaces the item whole, so a check or grey state missing from flags is lost.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text) {
  MenuItem* it = Locate(Data(menu), position, flags);
  if (!it) return FALSE;
  *it = MakeItem(flags, idOrPopup, text);
  return TRUE;
}

// Takes the item out but leaves its sub-menu alive, for the caller to reuse or destroy. DeleteMenu
// destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  MenuData* owner = nullptr;
  size_t index = 0;
  if (!Locate(Data(menu), position, flags, &owner, &index)) return FALSE;
  owner->items.erase(owner->items.begin() + long(index));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  MenuData* owner = nullptr;
  size_t index = 0;
  MenuItem* it = Locate(Data(menu), position, flags, &owner, &index);
  if (!it) return FALSE;
  // Must come before the erase, after which it no longer points at this item.
  if (it->flags & MF_POPUP) Destroy(Data(it->sub));
  owner->items.erase(owner->items.begin() + long(index));
  return TRUE;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = Locate(Data(menu), item, flags);
  if (!it) return UINT(-1);
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so flags with neither of them enables the item.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = Locate(Data(menu), item, flags);
  if (!it) return DWORD(-1);
  DWORD old = it->flags & MF_CHECKED;
  // MF_RADIOCHECK is left as it is, so an item given a round mark earlier gets it again when
  // rechecked.
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

int GetMenuItemCount(HMENU menu) {
  MenuData* d = Data(menu);
  return d ? int(d->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuData* d = Data(menu);
  if (!d || position < 0 || size_t(position) >= d->items.size()) return UINT(-1);
  const MenuItem& it = d->items[size_t(position)];
  if (it.flags & MF_POPUP) return UINT(-1);
  if (it.flags & MF_SEPARATOR) return 0;
  return it.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = Locate(Data(menu), item, flags);
  if (!it) return UINT(-1);
  UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_RADIOCHECK |
                            MF_MENUBARBREAK | MF_MENUBREAK);
  // A pop-up reports its item count above the low byte: 5 items give 0x500 plus the low flag bits.
  if (it->flags & MF_POPUP) state = (UINT(GetMenuItemCount(it->sub)) << 8) | (state & 0xFF);
  return state;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuData* d = Data(menu);
  if (!d || position < 0 || size_t(position) >= d->items.size()) return nullptr;
  const MenuItem& it = d->items[size_t(position)];
  return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

HMENU GetMenu(HWND hwnd) {
  CWnd* w = CWnd::FromHandle(hwnd);
  CMenu* m = w ? w->GetMenu() : nullptr;
  return m ? m->m_hMenu : nullptr;
}

// Makes the menu on the first request and hands out the same one later, so changes last. With
// revert a changed menu is destroyed and a fresh default one returned.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!WindowImpl::From(hwnd)) return nullptr;
  auto& table = SystemMenus();
  auto it = table.find(hwnd);
  if (it != table.end() && revert) {
    ::DestroyMenu(it->second);
    // DestroyMenu has erased this entry, so the old iterator must not be used again.
    it = table.end();
  }
  if (it != table.end()) return it->second;
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, SC_RESTORE, "还原(&R)");
  AppendMenu(m, MF_STRING, SC_MINIMIZE, "最小化(&N)");
  AppendMenu(m, MF_STRING, SC_MAXIMIZE, "最大化(&X)");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
  table[hwnd] = m;
  return m;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!Data(menu)) return FALSE;
  EnsureApplication();
  // TPM_NONOTIFY silences WM_INITMENUPOPUP and WM_MENUSELECT; the command itself is still posted.
  bool notify = !(flags & TPM_NONOTIFY);
  QWidget* parent = nullptr;
  if (WindowImpl* o = WindowImpl::From(owner)) parent = o->widget;
  QMenu qm(parent);
  // Filling comes before measuring, as the size depends on the items the owner leaves in place.
  Fill(&qm, menu, owner, notify, 0, false);
  if (qm.isEmpty()) return FALSE;
  QSize size = qm.sizeHint();
  QPoint at(x, y);
  // With x = 500 and a width of 120, right alignment starts the menu at 380 and centring at 440.
  if (flags & TPM_RIGHTALIGN) at.rx() -= size.width();
  else if (flags & TPM_CENTERALIGN) at.rx() -= size.width() / 2;
  if (flags & TPM_BOTTOMALIGN) at.ry() -= size.height();
  else if (flags & TPM_VCENTERALIGN) at.ry() -= size.height() / 2;
  HWND capture = ::GetCapture();
  if (capture) ReleaseCapture();
  // Blocks in an event loop until the menu closes, during which the owner may be destroyed; hence
  // the IsWindow tests below. Dismissal gives null and so id 0, which makes 0 mean "nothing
  // chosen".
  QAction* chosen = qm.exec(at);
  UINT id = chosen ? chosen->data().toUInt() : 0;
  // The menu is closed: the owner goes back to its idle prompt.
  if (notify && owner && ::IsWindow(owner)) ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  if (flags & TPM_RETURNCMD) return BOOL(id);
  // Posted rather than sent, so the command's handler runs after this call has returned.
  if (id && owner && ::IsWindow(owner)) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
  return TRUE;
}
