/*
 * Keeps the drawing tools handed to RegisterTool and turns them into command items. One map finds
 * a tool by name and owns it, a list holds the display order, and another map gives each tool its
 * command id; the three are filled together. The order comes from weights in a registry key that
 * the constructor opens and the destructor closes. AddToolCommands walks the list to build the
 * items, and ToolOfCommandId leads from an item's id back to its tool.
 */
#include "draw_tool_registry.h"

#include <algorithm>
#include <cstring>

#include "host_services.h"
#include "string_value.h"
#include "text_codec.h"

namespace {

CommandItemInfo BaseInfo() {
  CommandItemInfo info{};
  info.mask = COMMANDINFO_MASK_ALL;
  info.image = 32;
  return info;
}

// Longer text is cut to the caption size less one, so the closing zero has room in any case.
void SetCaption(CommandItemInfo& info, const char* utf8) {
  const std::u16string text = wp::Utf16FromUtf8(utf8);
  const size_t n = std::min(text.size(), std::size(info.caption) - 1);
  std::copy_n(text.begin(), n, info.caption);
  info.caption[n] = 0;
}

}  // namespace

// Without a host or a root path key_ stays null; each weight is then 0, tools keep their
// registration order and the tool bar counts as shown.
CDrawToolRegistry::CDrawToolRegistry(IHostServices* host) : host_(host) {
  std::string root;
  if (host_) {
    IString* path = CreateStringValue(nullptr);
    void* hive = nullptr;
    host_->GetRegistryRoot(&hive, path);
    // Copied before Release, because the characters belong to the string object.
    if (const char* s = path->GetString()) root = s;
    path->Release();
  }
  if (!root.empty()) {
    const std::string sub = root + "\\cData\\DrawTools";
    if (RegCreateKeyEx(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS)
      key_ = nullptr;
  }
}

// Only byName_ is used to destroy the tools, since it holds each of them once; display_ and ids_
// merely borrow the same pointers.
CDrawToolRegistry::~CDrawToolRegistry() {
  if (key_) RegCloseKey(key_);
  display_.clear();
  for (auto& [name, tool] : byName_) tool->Destroy();
  byName_.clear();
}

HRESULT CDrawToolRegistry::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IDrawToolRegistry || iid == IID_IUnknown) {
    *out = static_cast<IDrawToolRegistry*>(this);
  } else if (iid == IID_ICommandHandler) {
    *out = static_cast<ICommandHandler*>(&handler_);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The handler forwards its reference calls to this object, so both interfaces share one count.
  AddRef();
  return S_OK;
}

ULONG CDrawToolRegistry::AddRef() { return refs_.AddRef(); }

ULONG CDrawToolRegistry::Release() {
  const ULONG n = refs_.Release();
  if (n == 0) delete this;
  return n;
}

DWORD CDrawToolRegistry::Weight(const char* name) const {
  if (!key_ || !name) return 0;
  DWORD value = 0, type = 0, size = sizeof value;
  // A missing value, one of another type or one too large for four bytes counts as weight 0.
  if (RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return 0;
  return value;
}

// Takes over the tool: when the result is 1 (name taken by another tool) or 2 (Initialize failed)
// it has been destroyed and the caller must not touch it. A null tool also gives 2.
int CDrawToolRegistry::RegisterTool(IDrawTool* tool) {
  if (!tool) return 2;
  const char* name = tool->GetName();
  const std::string key = name ? name : "";
  if (auto it = byName_.find(key); it != byName_.end()) {
    // The same object again is no error and must not be destroyed, as the lists still point to it.
    if (it->second == tool) return 0;
    tool->Destroy();
    return 1;
  }
  if (!tool->Initialize(host_)) {
    tool->Destroy();
    return 2;
  }
  byName_.emplace(key, tool);
  // Ids start at 1, so ToolCommandId can return 0 for an unknown tool.
  ids_.emplace(tool, nextId_++);
  const DWORD weight = Weight(key.c_str());
  // Stops at the first tool with a strictly smaller weight. With 5, 3, 3 listed, a new 4 goes
  // after the 5 and a new 3 goes last, so ties keep registration order.
  auto at = std::find_if(display_.begin(), display_.end(),
                         [&](IDrawTool* listed) { return Weight(listed->GetName()) < weight; });
  display_.insert(at, tool);
  return 0;
}

IDrawTool* CDrawToolRegistry::FindTool(const char* name) {
  auto it = byName_.find(name ? name : "");
  return it == byName_.end() ? nullptr : it->second;
}

// Positions are one past the index, so that 0 stays "none".
DrawToolPosition CDrawToolRegistry::GetHeadPosition() {
  return display_.empty() ? nullptr : reinterpret_cast<DrawToolPosition>(uintptr_t(1));
}

// With two tools the position runs 1, 2, null: it moves on before the tool is returned and is null
// once the last one is given.
IDrawTool* CDrawToolRegistry::GetNextTool(DrawToolPosition* position) {
  if (!position || !*position) return nullptr;
  const size_t at = size_t(reinterpret_cast<uintptr_t>(*position)) - 1;
  if (at >= display_.size()) {
    *position = nullptr;
    return nullptr;
  }
  *position = at + 1 < display_.size() ? reinterpret_cast<DrawToolPosition>(uintptr_t(at + 2)) : nullptr;
  return display_[at];
}

IDrawTool* CDrawToolRegistry::GetToolAt(int index) {
  return index >= 0 && size_t(index) < display_.size() ? display_[size_t(index)] : nullptr;
}

int CDrawToolRegistry::ToolCommandId(IDrawTool* tool) const {
  auto it = ids_.find(tool);
  return it == ids_.end() ? 0 : it->second;
}

IDrawTool* CDrawToolRegistry::ToolOfCommandId(int id) const {
  for (const auto& [tool, toolId] : ids_)
    if (toolId == id) return tool;
  return nullptr;
}

BOOL CDrawToolRegistry::IsToolBarShown() {
  if (!key_) return TRUE;
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueEx(key_, "KlineToolBar", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD)
    return TRUE;
  return value != 0;
}

// Expects a parent that is not null; AddToolCommands has checked it.
void CDrawToolRegistry::AddSettingsCommands(ICommandItem* parent, ICommandHandler* handler, BOOL asMenu,
                                            ICommandHandler* extraHandler) {
  CommandItemInfo separator = BaseInfo();
  separator.flags = 136;
  separator.type = 5;
  separator.code = -1;
  parent->AddChild(separator, handler);

  CommandItemInfo settings = BaseInfo();
  settings.flags = 72;
  settings.image = 0;
  settings.commandId = 0;
  settings.type = asMenu ? 4 : 0;
  settings.x = asMenu ? 4 : 0;
  SetCaption(settings, asMenu ? "画线工具设置" : "设置");
  parent->AddChild(settings, extraHandler ? extraHandler : &handler_);
}

void CDrawToolRegistry::AddToolCommands(ICommandItem* parent, ICommandHandler* handler, BOOL asMenu, int groupSize,
                                        ICommandHandler* extraHandler) {
  if (!parent) return;
  if (!asMenu) groupSize = 0;
  // Counts down so that a change at the current child does not shift the ones still to be visited.
  for (int i = parent->GetChildCount() - 1; i >= 0; --i) {
    ICommandItem* child = parent->GetChild(i);
    if (!child) continue;
    ICommandHandler* h = child->GetHandler();
    if (h == handler || h == &handler_) child->Reserved9();
  }
  CommandItemInfo info = BaseInfo();
  info.type = asMenu ? 4 : 0;
  info.flags = asMenu ? 200 : 136;
  bool settingsAdded = false;
  int count = 0;
  for (IDrawTool* tool : display_) {
    ++count;
    CommandItemInfo item = info;
    SetCaption(item, tool->GetName() ? tool->GetName() : "");
    item.commandId = ToolCommandId(tool);
    int code = 0;
    if (tool->GetCommandCode(&code)) {
      item.code = code;
      // A tool with a command code gets image 32 + 256 = 288.
      item.image += 0x100;
    }
    parent->AddChild(item, handler);
    // With groupSize 3 and seven tools, a group item follows tools 3 and 6, and the settings
    // commands go in once, before the first group item.
    if (groupSize != 0 && count % groupSize == 0) {
      if (!settingsAdded) {
        AddSettingsCommands(parent, handler, asMenu, extraHandler);
        settingsAdded = true;
      }
      CommandItemInfo group = BaseInfo();
      group.type = 10;
      group.flags = info.flags;
      parent->AddChild(group, &handler_);
      info.type = 4;
    }
  }
  // Reached without settings when there is no grouping or there are fewer tools than groupSize.
  if (!settingsAdded) AddSettingsCommands(parent, handler, asMenu, extraHandler);
}

void CDrawToolRegistry::Handler::ExecCommand(ICommandItem* item) {
  // The settings command opens nothing in this system.
  if (item && item->GetCommandId() == 0) owner_.Reserved7();
}
