/*
 * Keeps command items under ids of its own and passes commands on to their handlers. Code that
 * makes an item takes an id from AllocateCommandId, sets it on the item and hands the item to
 * AddItem; from then on FindItem leads from that id back to the item. ExecuteCommand and
 * UpdateCommandUI both rely on this lookup and do nothing for an unknown id or an item without a
 * handler. RemoveAll deletes the items whatever their reference counts, so a pointer from FindItem
 * must not be used after it.
 */
#include "command_registry.h"

#include <algorithm>
#include <cstring>

#include "string_value.h"
#include "text_codec.h"

namespace {

CCommandRegistry* g_registry = nullptr;

// At most `units` UTF-16 units of the string's wide text, terminated.
void CopyWide(char16_t* field, size_t units, IString* text) {
  // Clearing the whole field first supplies the terminator and removes the rest of a longer old
  // text: a 64-unit caption takes at most 63 units, and a null string empties it.
  std::memset(field, 0, units * sizeof(char16_t));
  if (!text) return;
  const char16_t* wide = text->GetWideString();
  for (size_t i = 0; wide && wide[i] && i + 1 < units; ++i) field[i] = wide[i];
}

void FillString(IString* out, const char16_t* field) {
  if (out) out->SetWideString(field);
}

}  // namespace

CCommandItem::CCommandItem(const CommandItemInfo* info, ICommandItem* parent, ICommandHandler* handler)
    : parent_(parent), handler_(handler) {
  if (info) {
    info_ = *info;
  } else {
    std::memset(&info_, 0, sizeof(info_));
  }
}

HRESULT CCommandItem::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_ICommandItem || iid == IID_IUnknown) {
    *out = static_cast<ICommandItem*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Reference counts never end an item's life: the registry deletes items.
ULONG CCommandItem::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }
ULONG CCommandItem::Release() { return ULONG(InterlockedDecrement(&refs_)); }

void CCommandItem::SetCaption(IString* text) { CopyWide(info_.caption, 64, text); }
void CCommandItem::GetCaption(IString* out) { FillString(out, info_.caption); }
void CCommandItem::GetTooltip(IString* out) { FillString(out, info_.tooltip); }
void CCommandItem::SetTooltip(IString* text) { CopyWide(info_.tooltip, 128, text); }

// The stored bit means disabled, so a zeroed record counts as enabled, though not as visible.
void CCommandItem::Enable(BOOL enable) {
  if (enable) info_.flags &= uint16_t(~COMMANDFLAG_DISABLED);
  else info_.flags |= COMMANDFLAG_DISABLED;
}

void CCommandItem::SetChecked(BOOL checked) {
  if (checked) info_.flags |= COMMANDFLAG_CHECKED;
  else info_.flags &= uint16_t(~COMMANDFLAG_CHECKED);
}

void CCommandItem::SetVisible(BOOL visible) {
  if (visible) info_.flags |= COMMANDFLAG_VISIBLE;
  else info_.flags &= uint16_t(~COMMANDFLAG_VISIBLE);
}

void CCommandItem::GetPosition(short* x, short* y) {
  if (x && y) {
    *x = info_.x;
    *y = info_.y;
  }
}

int CCommandItem::SetPosition(short x, short y) {
  info_.x = x;
  info_.y = y;
  return 0;
}

void CCommandItem::Destroy(int flags) {
  // Only the heap form exists here, so the object always goes; the flag
  // told the original whether to free the memory too.
  (void)flags;
  delete this;
}

int CMenuCommandItem::GetChildCount() { return menu_ ? ::GetMenuItemCount(menu_) : 0; }

ICommandItem* CMenuCommandItem::GetChild(int index) {
  // GetMenuItemCount answers -1 for an invalid menu handle, and the comparison then turns down
  // every index that is not negative.
  if (!menu_ || index < 0 || index >= ::GetMenuItemCount(menu_)) return nullptr;
  UINT id = ::GetMenuItemID(menu_, index);
  if (id == 0 || id == UINT(-1)) return nullptr;  // a separator or a pop-up
  CCommandItem* item = GetCommandRegistry()->FindItem(int(id));
  return item;
}

// The new item goes into the registry only, not into menu_: GetChild finds it once a menu entry
// carries its registry id. A record of another type, or without the type bit in its mask, is
// ignored with the same 0.
int CMenuCommandItem::AddChild(CommandItemInfo info, ICommandHandler* handler) {
  if ((info.mask & COMMANDINFO_MASK_TYPE) == 0 || info.type != COMMANDTYPE_MENU) return 0;
  CCommandRegistry* registry = GetCommandRegistry();
  auto* child = new CMenuCommandItem(&info, this, handler);
  child->SetRegistryId(registry->AllocateCommandId());
  registry->AddItem(child);
  return 0;
}

// The root is never passed to AddItem, so FindItem cannot return it and the destructor has to
// destroy it apart from RemoveAll.
CCommandRegistry::CCommandRegistry() : root_(new CMenuCommandItem(nullptr, nullptr, nullptr)) {
  images_.Create(32, 32, ILC_COLOR32 | ILC_MASK, 0, 1);
}

CCommandRegistry::~CCommandRegistry() {
  root_->Destroy(1);
  RemoveAll();
}

int CCommandRegistry::AddIcon(HICON icon) { return images_.Add(icon); }

int CCommandRegistry::AddImageList(HIMAGELIST list) {
  CImageList* from = CImageList::FromHandle(list);
  if (!from) return -1;
  int first = -1;
  for (int i = 0; i < from->GetImageCount(); ++i) {
    HICON icon = from->ExtractIcon(i);
    // The image list copies the icon, so the extracted one is destroyed right after. With 5 images
    // already held, a list of 3 lands at 5, 6 and 7 and the result is 5.
    int at = images_.Add(icon);
    ::DestroyIcon(icon);
    if (first < 0) first = at;
  }
  return first;
}

int CCommandRegistry::AddBitmap(HBITMAP bitmap, COLORREF mask) {
  return ImageList_AddMasked(images_.GetSafeHandle(), bitmap, mask);
}

int CCommandRegistry::AllocateCommandId() { return InterlockedIncrement(&nextId_); }

ICommandItem* CCommandRegistry::GetRootItem() {
  root_->AddRef();
  return root_;
}

CCommandItem* CCommandRegistry::FindItem(int commandId) const {
  for (CCommandItem* item : items_) {
    if (item->RegistryId() == commandId) return item;
  }
  return nullptr;
}

void CCommandRegistry::AddItem(CCommandItem* item) {
  if (item) items_.push_back(item);
}

CCommandItem* CCommandRegistry::GetItemAt(int index) const {
  return index >= 0 && index < int(items_.size()) ? items_[size_t(index)] : nullptr;
}

BOOL CCommandRegistry::ExecuteCommand(int commandId) {
  CCommandItem* item = FindItem(commandId);
  if (!item || !item->GetHandler()) return FALSE;
  item->GetHandler()->ExecCommand(item);
  return TRUE;
}

void CCommandRegistry::UpdateCommandUI(CCmdUI* cmdUI) {
  if (!cmdUI) return;
  CCommandItem* item = FindItem(int(cmdUI->m_nID));
  if (!item || !item->GetHandler()) return;
  // The handler has to run first: it may change the item's flags, which the two calls below copy
  // to the menu entry or button.
  item->GetHandler()->UpdateCommandUI(item);
  cmdUI->SetCheck(item->IsChecked());
  cmdUI->Enable(item->IsEnabled());
}

void CCommandRegistry::RemoveAll() {
  std::vector<CCommandItem*> items;
  // The member list is emptied before the first item is deleted, so a lookup made during the loop
  // cannot return a deleted item.
  items.swap(items_);
  for (CCommandItem* item : items) {
    item->Release();
    item->Destroy(1);
  }
}

BOOL CreateCommandRegistry() {
  if (!g_registry) g_registry = new CCommandRegistry;
  return TRUE;
}

CCommandRegistry* GetCommandRegistry() {
  CreateCommandRegistry();
  return g_registry;
}

void DestroyCommandRegistry() {
  // A later GetCommandRegistry builds a new, empty registry whose ids start again at 46002.
  delete g_registry;
  g_registry = nullptr;
}
