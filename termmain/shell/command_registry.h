// Command items: menu entries and tool-bar buttons that are not part of the
// program's own resources, mostly those of plug-ins. Every item carries its
// CommandItemInfo, the handler that updates and runs it, and a command id
// of the one registry of the process (46002 up), which the main frame
// routes to the registry.
#pragma once

#include <memory>
#include <vector>

#include "command_item.h"
#include "commctrl.h"
#include "menu.h"
#include "wnd.h"

class CCommandRegistry;
class CCommandToolBar;

enum : uint16_t {
  COMMANDTYPE_BUTTON = 0,
  COMMANDTYPE_MENU = 4,
  COMMANDTYPE_SEPARATOR = 5,
  COMMANDTYPE_TOOLBAR = 1,  // what a tool bar's own item answers
};
enum : uint16_t { COMMANDFLAG_DISABLED = 1, COMMANDFLAG_CHECKED = 4, COMMANDFLAG_VISIBLE = 8 };

class CCommandItem : public ICommandItem {
 public:
  // info null: a zeroed record.
  CCommandItem(const CommandItemInfo* info, ICommandItem* parent, ICommandHandler* handler);
  CCommandItem(const CCommandItem&) = delete;
  CCommandItem& operator=(const CCommandItem&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  ICommandItem* GetParent() override { return parent_; }
  int GetChildCount() override { return 0; }
  ICommandItem* GetChild(int) override { return nullptr; }
  int Reserved6(int, int) override { return 0; }
  int AddChild(CommandItemInfo, ICommandHandler*) override { return 0; }
  void Reserved8(int, int, int) override {}
  void Reserved9() override {}
  int GetType() override { return info_.type; }
  void SetCode(int code) override { info_.code = code; }
  int GetCode() override { return info_.code; }
  void SetCaption(IString* text) override;
  int GetImage() override { return info_.image; }
  void Enable(BOOL enable) override;
  void GetCaption(IString* out) override;
  void SetImage(int image) override { info_.image = image; }
  BOOL IsEnabled() override { return (info_.flags & COMMANDFLAG_DISABLED) == 0; }
  void SetChecked(BOOL checked) override;
  BOOL IsChecked() override { return (info_.flags & COMMANDFLAG_CHECKED) ? 1 : 0; }
  void GetTooltip(IString* out) override;
  void SetTooltip(IString* text) override;
  void GetPosition(short* x, short* y) override;
  int SetPosition(short x, short y) override;
  BOOL IsVisible() override { return (info_.flags & COMMANDFLAG_VISIBLE) ? 1 : 0; }
  void SetVisible(BOOL visible) override;
  void SetCommandId(int id) override { info_.commandId = id; }
  int GetCommandId() override { return info_.commandId; }
  ICommandHandler* GetHandler() override { return handler_; }
  int Reserved30(int) override { return 0; }
  int Reserved31() override { return 0; }
  void Reserved32(int) override {}
  void Reserved33() override {}
  void Destroy(int flags) override;

  const CommandItemInfo& Info() const { return info_; }
  // The id the registry gave the item (what menus and tool bars carry).
  int RegistryId() const { return registryId_; }
  void SetRegistryId(int id) { registryId_ = id; }
  virtual ~CCommandItem() = default;

 protected:
  volatile LONG refs_ = 0;
  CommandItemInfo info_;
  ICommandItem* parent_;
  ICommandHandler* handler_;
  int registryId_ = 0;
};

// A menu entry: its children are the registry's items of the entries of
// its menu. The registry's root item is one of these.
class CMenuCommandItem : public CCommandItem {
 public:
  using CCommandItem::CCommandItem;
  int GetChildCount() override;
  ICommandItem* GetChild(int index) override;
  // Adds a command under this item: type 4 with the type mask bit only.
  // Always returns 0; the item is found through the registry.
  int AddChild(CommandItemInfo info, ICommandHandler* handler) override;
  void SetMenu(HMENU menu) { menu_ = menu; }
  HMENU GetMenu() const { return menu_; }

 private:
  HMENU menu_ = nullptr;
};

// A button of a command tool bar.
class CToolButtonItem : public CCommandItem {
 public:
  CToolButtonItem(const CommandItemInfo* info, ICommandItem* parent, ICommandHandler* handler,
                  CCommandToolBar* toolBar)
      : CCommandItem(info, parent, handler), toolBar_(toolBar) {}
  CCommandToolBar* GetToolBar() const { return toolBar_; }

 private:
  CCommandToolBar* toolBar_;
};

class CCommandRegistry {
 public:
  static constexpr int kFirstCommandId = 46001;  // incremented before use
  static constexpr int kLastCommandId = 46999;

  CCommandRegistry();
  ~CCommandRegistry();
  CCommandRegistry(const CCommandRegistry&) = delete;
  CCommandRegistry& operator=(const CCommandRegistry&) = delete;

  int AddIcon(HICON icon);
  // Copies every image of the list; the index of the first, -1 when empty.
  int AddImageList(HIMAGELIST list);
  int AddBitmap(HBITMAP bitmap, COLORREF mask);
  CImageList& Images() { return images_; }

  int AllocateCommandId();
  // The root's interface with a reference added.
  ICommandItem* GetRootItem();
  CMenuCommandItem& Root() { return *root_; }
  CCommandItem* FindItem(int commandId) const;
  // The registry owns the item from then on.
  void AddItem(CCommandItem* item);
  int GetCount() const { return int(items_.size()); }
  CCommandItem* GetItemAt(int index) const;
  // The item's handler runs it; FALSE for an unknown id or no handler.
  BOOL ExecuteCommand(int commandId);
  // The handler updates the item, then the CCmdUI takes its check mark and
  // enabled state.
  void UpdateCommandUI(CCmdUI* cmdUI);
  // Every item released and destroyed.
  void RemoveAll();

 private:
  CImageList images_;
  CMenuCommandItem* root_;
  std::vector<CCommandItem*> items_;
  volatile LONG nextId_ = kFirstCommandId;
};

BOOL CreateCommandRegistry();
// Created on first use.
CCommandRegistry* GetCommandRegistry();
void DestroyCommandRegistry();
