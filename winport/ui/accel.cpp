/*
 * Keeps accelerator tables behind opaque handles and turns matching key messages into WM_COMMAND.
 * Data() resolves the handle for each use, and its null result makes the callers answer 0, FALSE
 * or a fresh load.
 */
#include "accel.h"

#include <map>
#include <vector>

#include "handle_table.h"
#include "wnd.h"

namespace {

struct AccelData {
  std::vector<ACCEL> entries;
  uintptr_t handle = 0;
};

wp::ui::HandleTable<AccelData>& Tables() {
  static auto* t = new wp::ui::HandleTable<AccelData>(0x60000000);
  return *t;
}

AccelData* Data(HACCEL h) { return h ? Tables().Find(reinterpret_cast<uintptr_t>(h)) : nullptr; }

bool Down(int vk) { return GetKeyState(vk) < 0; }

// A virtual-key entry needs exactly its modifiers: Ctrl+S does not match while Shift is also down.
// A character entry compares only Alt, since Shift has already shaped the character.
bool Matches(const ACCEL& a, const MSG& msg) {
  bool alt = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR || Down(VK_MENU);
  if (a.fVirt & FVIRTKEY) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (WPARAM(a.key) != msg.wParam) return false;
    return bool(a.fVirt & FSHIFT) == Down(VK_SHIFT) && bool(a.fVirt & FCONTROL) == Down(VK_CONTROL) &&
           bool(a.fVirt & FALT) == alt;
  }
  if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return false;
  return WPARAM(a.key) == msg.wParam && bool(a.fVirt & FALT) == alt;
}

}  // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  auto* d = new AccelData;
  d->entries.assign(entries, entries + count);
  d->handle = Tables().Add(d);
  return reinterpret_cast<HACCEL>(d->handle);
}

HACCEL LoadAccelerators(HINSTANCE module, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  UINT id = UINT(uintptr_t(name));
  static auto* loaded = new std::map<std::pair<HINSTANCE, UINT>, HACCEL>;
  auto key = std::make_pair(module, id);
  // The cached handle counts only while its table lives, so a load after DestroyAcceleratorTable
  // builds a new one.
  if (auto it = loaded->find(key); it != loaded->end() && Data(it->second)) return it->second;
  const std::vector<ACCEL>* table = wp::ui::FindAccelerators(id, module);
  if (!table || table->empty()) return nullptr;
  HACCEL h = CreateAcceleratorTable(table->data(), int(table->size()));
  (*loaded)[key] = h;
  return h;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  AccelData* d = Data(table);
  if (!d) return FALSE;
  // The handle goes first, so no lookup can return the freed data.
  Tables().Remove(d->handle);
  delete d;
  return TRUE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count) {
  AccelData* d = Data(table);
  if (!d) return 0;
  if (!out) return int(d->entries.size());
  // A count of 10 on a table of 3 entries copies 3.
  int n = std::min(count, int(d->entries.size()));
  for (int i = 0; i < n; ++i) out[i] = d->entries[size_t(i)];
  return n;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
  AccelData* d = Data(table);
  if (!d || !msg || !::IsWindow(hwnd)) return 0;
  // The first matching entry wins. Nothing of the table is read after the send, because the
  // command's handler may destroy it.
  for (const ACCEL& a : d->entries) {
    if (!Matches(a, *msg)) continue;
    ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}
