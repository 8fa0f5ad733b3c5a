/*
 * Answers message boxes through an installed hook or, without one, logs the text and returns the
 * button the box would have as its default. The hook is an atomic pointer; the application name
 * that AfxMessageBox uses as caption is kept under a mutex.
 */
#include "message_box.h"

#include <atomic>
#include <mutex>

#include "winport_log.h"

namespace wp {
namespace {

std::atomic<MessageBoxHook> g_hook{nullptr};
std::mutex g_mu;
std::string g_appName;
const char* const* g_nameSlot = nullptr;

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { g_hook.store(hook); }

void SetApplicationName(const std::string& name) {
  std::lock_guard lock(g_mu);
  g_appName = name;
}

std::string ApplicationName() {
  std::lock_guard lock(g_mu);
  // A bound slot is read afresh on each call and wins over the set name unless its pointer is
  // null.
  if (g_nameSlot && *g_nameSlot) return *g_nameSlot;
  return g_appName;
}

void BindApplicationName(const char* const* slot) {
  std::lock_guard lock(g_mu);
  g_nameSlot = slot;
}

// The low four bits pick the row and bits 8 to 11 the column; values out of range fall back to 0.
// 0x104 gives row 4, column 1: IDNO. Shorter rows repeat their last button.
int DefaultButton(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},             {IDOK, IDCANCEL, IDCANCEL},  {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},        {IDYES, IDNO, IDNO},         {IDRETRY, IDCANCEL, IDCANCEL},
  };
  UINT kind = type & 0xF;
  if (kind > 5) kind = 0;
  UINT which = (type & 0xF00) >> 8;
  if (which > 2) which = 0;
  return kButtons[kind][which];
}

}  // namespace wp

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  if (MessageBoxHook hook = wp::g_hook.load()) return hook(owner, text, caption, type);
  qCInfo(lcMsgBox).noquote() << (caption ? caption : "") << ":" << (text ? text : "");
  return wp::DefaultButton(type);
}

int AfxMessageBox(const char* text, UINT type) {
  return MessageBox(0, text, wp::ApplicationName().c_str(), type);
}
