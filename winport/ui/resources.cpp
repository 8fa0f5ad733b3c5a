#include "resources.h"

#include <cstring>
#include <map>
#include <mutex>

#include "ui_log.h"

namespace wp::ui {
namespace {

// The program's own module: any unique address will do.
char g_programModuleTag;

struct Tables {
  std::mutex mu;
  std::map<HINSTANCE, std::map<UINT, std::string>> strings;
  std::map<HINSTANCE, std::map<UINT, DialogTemplate>> dialogs;
  std::map<HINSTANCE, std::map<UINT, std::vector<MenuItemTemplate>>> menus;
  std::map<HINSTANCE, std::map<UINT, ToolBarTemplate>> toolBars;
  std::map<HINSTANCE, std::map<UINT, std::vector<ACCEL>>> accelerators;
  std::map<HINSTANCE, std::map<UINT, std::string>> images;
  HINSTANCE current = nullptr;
};

Tables& T() {
  static auto* t = new Tables;
  return *t;
}

template <class Value>
const Value* Find(std::map<HINSTANCE, std::map<UINT, Value>>& table, UINT id, HINSTANCE module) {
  // The lock is held by the caller: read the current module directly.
  HINSTANCE first = module ? module : (T().current ? T().current : ProgramModule());
  if (auto m = table.find(first); m != table.end())
    if (auto it = m->second.find(id); it != m->second.end()) return &it->second;
  if (module) return nullptr;
  for (auto& [mod, entries] : table)
    if (auto it = entries.find(id); it != entries.end()) return &it->second;
  return nullptr;
}

HINSTANCE Key(HINSTANCE module) { return module ? module : ProgramModule(); }

}  // namespace

HINSTANCE ProgramModule() { return reinterpret_cast<HINSTANCE>(&g_programModuleTag); }

void SetResourceModule(HINSTANCE module) {
  std::lock_guard lock(T().mu);
  T().current = module;
}

HINSTANCE ResourceModule() {
  std::lock_guard lock(T().mu);
  return T().current ? T().current : ProgramModule();
}

void RegisterStrings(HINSTANCE module, std::initializer_list<std::pair<UINT, const char*>> table) {
  std::lock_guard lock(T().mu);
  auto& m = T().strings[Key(module)];
  for (const auto& [id, text] : table) m[id] = text ? text : "";
}

void RegisterString(HINSTANCE module, UINT id, const std::string& text) {
  std::lock_guard lock(T().mu);
  T().strings[Key(module)][id] = text;
}

const char* FindString(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  const std::string* s = Find(T().strings, id, module);
  return s ? s->c_str() : nullptr;
}

void RegisterDialog(HINSTANCE module, UINT id, DialogTemplate layout) {
  std::lock_guard lock(T().mu);
  T().dialogs[Key(module)][id] = std::move(layout);
}

const DialogTemplate* FindDialog(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  return Find(T().dialogs, id, module);
}

void RegisterMenu(HINSTANCE module, UINT id, std::vector<MenuItemTemplate> items) {
  std::lock_guard lock(T().mu);
  T().menus[Key(module)][id] = std::move(items);
}

const std::vector<MenuItemTemplate>* FindMenu(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  return Find(T().menus, id, module);
}

void RegisterToolBar(HINSTANCE module, UINT id, ToolBarTemplate layout) {
  std::lock_guard lock(T().mu);
  T().toolBars[Key(module)][id] = std::move(layout);
}

const ToolBarTemplate* FindToolBar(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  return Find(T().toolBars, id, module);
}

void RegisterAccelerators(HINSTANCE module, UINT id, std::vector<ACCEL> table) {
  std::lock_guard lock(T().mu);
  T().accelerators[Key(module)][id] = std::move(table);
}

const std::vector<ACCEL>* FindAccelerators(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  return Find(T().accelerators, id, module);
}

void RegisterImage(HINSTANCE module, UINT id, const std::string& path) {
  std::lock_guard lock(T().mu);
  T().images[Key(module)][id] = path;
}

std::string FindImage(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  const std::string* s = Find(T().images, id, module);
  return s ? *s : std::string();
}

}  // namespace wp::ui

HINSTANCE AfxGetInstanceHandle() { return wp::ui::ProgramModule(); }
HINSTANCE AfxGetResourceHandle() { return wp::ui::ResourceModule(); }
void AfxSetResourceHandle(HINSTANCE module) { wp::ui::SetResourceModule(module); }

int LoadString(HINSTANCE module, UINT id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const char* s = wp::ui::FindString(id, module);
  if (!s) {
    buffer[0] = 0;
    return 0;
  }
  int n = int(std::strlen(s));
  if (n >= size) n = size - 1;
  std::memcpy(buffer, s, size_t(n));
  buffer[n] = 0;
  return n;
}
