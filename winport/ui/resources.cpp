/*
 * Keeps strings, dialog layouts, menus, toolbars, accelerators, images and binary data in memory,
 * by module, id and language. The Register functions fill the tables; lookups without a language
 * go through Find, which falls back to other languages and modules, while those with one go
 * through FindIn, which takes only the exact entry. All of them share one set of tables under one
 * lock, along with the current module that is tried first when none is given. Returned pointers
 * lead into the tables, so registering an entry again changes what they show and forgetting its
 * module ends them.
 */
#include "resources.h"

#include <cstring>
#include <map>
#include <mutex>

#include "cursor_private.h"
#include "paths.h"
#include "text_codec.h"
#include "ui_log.h"

namespace wp::ui {
namespace {

// Per module, per id, the entries by language.
template <class Value>
using Table = std::map<HINSTANCE, std::map<UINT, std::map<WORD, Value>>>;

// One mutex guards every table, the current module and the clashes. It is not recursive, so code
// that holds it must not call a public function here that locks it again.
struct Tables {
  std::mutex mu;
  Table<std::string> strings;
  Table<DialogTemplate> dialogs;
  Table<DialogInitData> dialogInits;
  Table<std::vector<MenuItemTemplate>> menus;
  Table<ToolBarTemplate> toolBars;
  Table<std::vector<ACCEL>> accelerators;
  Table<std::string> images;
  Table<std::string> binaries;
  HINSTANCE current = nullptr;
  std::vector<StringClash> clashes;
};

// Created on first use and never deleted, so registrations from static initialisers work in any
// order and lookups during program exit still find the tables.
Tables& T() {
  static auto* t = new Tables;
  return *t;
}

WORD UserLanguage() {
  // Read once, so a change of the user's language while the program runs has no effect on lookups.
  static const WORD language = GetUserDefaultLangID();
  return language;
}

// Any language of an id: the neutral entry, the user's, else the lowest.
template <class Value>
const Value* AnyLanguage(const std::map<WORD, Value>& byLanguage) {
  // With entries for 0x0409 and 0x0804, no neutral one and a user language of 0x0407, the result
  // is 0x0409, the lowest key in the map.
  if (byLanguage.empty()) return nullptr;
  if (auto it = byLanguage.find(0); it != byLanguage.end()) return &it->second;
  if (auto it = byLanguage.find(UserLanguage()); it != byLanguage.end()) return &it->second;
  return &byLanguage.begin()->second;
}

// The module asked for comes first. Without one, that is the current module, or the program when
// none is set, and after it every other module in the order of the handles.
template <class Value>
const Value* Find(Table<Value>& table, UINT id, HINSTANCE module) {
  // The lock is held by the caller: read the current module directly.
  HINSTANCE first = module ? module : (T().current ? T().current : ProgramModule());
  if (auto m = table.find(first); m != table.end())
    if (auto it = m->second.find(id); it != m->second.end())
      if (const Value* v = AnyLanguage(it->second)) return v;
  // A caller that names a module gets that module's entry or nothing, never one with the same id
  // from elsewhere.
  if (module) return nullptr;
  for (auto& [mod, entries] : table)
    if (auto it = entries.find(id); it != entries.end())
      if (const Value* v = AnyLanguage(it->second)) return v;
  return nullptr;
}

// For registering and exact lookups a null module means the program itself, even while another
// module is current.
HINSTANCE Key(HINSTANCE module) { return module ? module : ProgramModule(); }

// The lock is held by the caller.
void PutString(HINSTANCE module, UINT id, WORD language, std::string text) {
  auto& byLanguage = T().strings[module][id];
  auto it = byLanguage.find(language);
  if (it == byLanguage.end()) {
    byLanguage.emplace(language, std::move(text));
    return;
  }
  // A second, different text for the same module, id and language is noted with both texts, and
  // the later one wins. Registering the same text again is not a clash.
  if (it->second != text) T().clashes.push_back({module, id, language, it->second, text});
  it->second = std::move(text);
}

// No fallback at all: a missing module, id or language gives null. It searches with find rather
// than operator[], so a failed lookup leaves no empty entries behind.
template <class Value>
const Value* FindIn(Table<Value>& table, HINSTANCE module, WORD language, UINT id) {
  auto m = table.find(Key(module));
  if (m == table.end()) return nullptr;
  auto it = m->second.find(id);
  if (it == m->second.end()) return nullptr;
  auto entry = it->second.find(language);
  return entry == it->second.end() ? nullptr : &entry->second;
}

}  // namespace

HINSTANCE ProgramModule() { return wp::ProgramModuleHandle(); }

// Null makes the program's own module current again.
void SetResourceModule(HINSTANCE module) {
  std::lock_guard lock(T().mu);
  T().current = module;
}

HINSTANCE ResourceModule() {
  std::lock_guard lock(T().mu);
  return T().current ? T().current : ProgramModule();
}

void RegisterStrings(HINSTANCE module, std::initializer_list<std::pair<UINT, const char*>> table) {
  RegisterStrings(module, 0, table);
}

void RegisterStrings(HINSTANCE module, WORD language, std::initializer_list<std::pair<UINT, const char*>> table) {
  std::lock_guard lock(T().mu);
  // A null text is stored as an empty string, so the id is found instead of counting as missing.
  for (const auto& [id, text] : table) PutString(Key(module), id, language, text ? text : "");
}

void RegisterString(HINSTANCE module, UINT id, const std::string& text, WORD language) {
  std::lock_guard lock(T().mu);
  PutString(Key(module), id, language, text);
}

std::vector<StringClash> StringClashes() {
  std::lock_guard lock(T().mu);
  return T().clashes;
}

const char* FindString(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  const std::string* s = Find(T().strings, id, module);
  return s ? s->c_str() : nullptr;
}

const char* FindStringIn(HINSTANCE module, WORD language, UINT id) {
  std::lock_guard lock(T().mu);
  const std::string* s = FindIn(T().strings, module, language, id);
  return s ? s->c_str() : nullptr;
}

// Registering the same module, id and language again replaces the layout without a record; only
// strings keep track of clashes.
void RegisterDialog(HINSTANCE module, UINT id, DialogTemplate layout, WORD language) {
  std::lock_guard lock(T().mu);
  T().dialogs[Key(module)][id][language] = std::move(layout);
}

const DialogTemplate* FindDialog(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  return Find(T().dialogs, id, module);
}

const DialogTemplate* FindDialogIn(HINSTANCE module, WORD language, UINT id) {
  std::lock_guard lock(T().mu);
  return FindIn(T().dialogs, module, language, id);
}

void RegisterDialogInit(HINSTANCE module, UINT id, DialogInitData entries, WORD language) {
  std::lock_guard lock(T().mu);
  T().dialogInits[Key(module)][id][language] = std::move(entries);
}

const DialogInitData* FindDialogInit(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  return Find(T().dialogInits, id, module);
}

const DialogInitData* FindDialogInitIn(HINSTANCE module, WORD language, UINT id) {
  std::lock_guard lock(T().mu);
  return FindIn(T().dialogInits, module, language, id);
}

void RegisterMenu(HINSTANCE module, UINT id, std::vector<MenuItemTemplate> items, WORD language) {
  std::lock_guard lock(T().mu);
  T().menus[Key(module)][id][language] = std::move(items);
}

const std::vector<MenuItemTemplate>* FindMenu(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  return Find(T().menus, id, module);
}

const std::vector<MenuItemTemplate>* FindMenuIn(HINSTANCE module, WORD language, UINT id) {
  std::lock_guard lock(T().mu);
  return FindIn(T().menus, module, language, id);
}

// Binary data, toolbars, accelerators and images have no language parameter and are filed under 0,
// the neutral entry that AnyLanguage tries first.
void RegisterBinary(HINSTANCE module, UINT id, std::string bytes) {
  std::lock_guard lock(T().mu);
  T().binaries[Key(module)][id][0] = std::move(bytes);
}

const std::string* FindBinary(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  return Find(T().binaries, id, module);
}

void RegisterToolBar(HINSTANCE module, UINT id, ToolBarTemplate layout) {
  std::lock_guard lock(T().mu);
  T().toolBars[Key(module)][id][0] = std::move(layout);
}

const ToolBarTemplate* FindToolBar(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  return Find(T().toolBars, id, module);
}

void RegisterAccelerators(HINSTANCE module, UINT id, std::vector<ACCEL> table) {
  std::lock_guard lock(T().mu);
  T().accelerators[Key(module)][id][0] = std::move(table);
}

const std::vector<ACCEL>* FindAccelerators(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  return Find(T().accelerators, id, module);
}

void RegisterImage(HINSTANCE module, UINT id, const std::string& path) {
  std::lock_guard lock(T().mu);
  T().images[Key(module)][id][0] = path;
}

// Returns a copy of the path, which stays valid whatever happens to the table later; an unknown id
// gives an empty string.
std::string FindImage(UINT id, HINSTANCE module) {
  std::lock_guard lock(T().mu);
  const std::string* s = Find(T().images, id, module);
  return s ? *s : std::string();
}

// Drops everything a module registered, for instance before it is unloaded. Null is ignored rather
// than taken as the program, so the program's own entries are not dropped by it. Recorded clashes
// stay.
void ForgetModule(HINSTANCE module) {
  if (!module) return;
  {
    std::lock_guard lock(T().mu);
    Tables& t = T();
    t.strings.erase(module);
    t.dialogs.erase(module);
    t.dialogInits.erase(module);
    t.menus.erase(module);
    t.toolBars.erase(module);
    t.accelerators.erase(module);
    t.images.erase(module);
    t.binaries.erase(module);
    // Otherwise lookups would go on trying a module that is gone; now they start from the program
    // again.
    if (t.current == module) t.current = nullptr;
  }
  // Called after the block above has released the lock, so the cursor code may use the resource
  // functions.
  ForgetModuleCursors(module);
}

}  // namespace wp::ui

// The instance handle is always the program's; only the resource handle follows
// AfxSetResourceHandle.
HINSTANCE AfxGetInstanceHandle() { return wp::ui::ProgramModule(); }
HINSTANCE AfxGetResourceHandle() { return wp::ui::ResourceModule(); }
void AfxSetResourceHandle(HINSTANCE module) { wp::ui::SetResourceModule(module); }

// The size counts the terminating zero: "toolbar" with a size of 5 gives "tool" and returns 4. An
// unknown id leaves an empty string and returns 0, the same result as for an entry with empty
// text.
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
