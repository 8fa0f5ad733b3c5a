/*
 * Sends the updater's message boxes to the screen or, in a quiet run, to the log with a ready
 * answer. SetQuietModeSource stores the mode and the silent flag that IsQuietMode tests. Both
 * start at zero, so a box raised before that call is shown.
 */
#include "updater_message_box.h"

#include <atomic>
#include <string>

#include "ui_resource.h"
#include "update_switches.h"

Q_LOGGING_CATEGORY(lcUpdater, "upkeeper.updater")

namespace {
std::atomic<int> g_mode{0};
std::atomic<int> g_silent{0};

// What a quiet box would have said.
void LogQuiet(const char* caption, const char* text) {
  if (caption && *caption) qCWarning(lcUpdater).noquote() << caption << ":" << (text ? text : "");
  else qCWarning(lcUpdater).noquote() << (text ? text : "");
}
}  // namespace

void SetQuietModeSource(int mode, int silent) {
  g_mode = mode;
  g_silent = silent;
}

bool IsQuietMode() { return IsQuietRun(g_mode, g_silent); }

// The low four bits hold the button set, so icon flags play no part: MB_YESNO | MB_ICONQUESTION is
// 0x24, and 0x24 & 0xF is 4, which gives IDYES.
int QuietAnswer(UINT type) {
  switch (type & 0xF) {
    case MB_OK: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDYES;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return 0;
  }
}

int UpdaterMessageBox(const char* text, UINT type, UINT) {
  if (IsQuietMode()) {
    LogQuiet(nullptr, text);
    return QuietAnswer(type);
  }
  return AfxMessageBox(text ? text : "", type);
}

int UpdaterMessageBox(UINT textId, UINT type, UINT helpId) {
  std::string text;
  // Without a provider the text stays empty, yet the box or log line still follows.
  if (IUIResource* resources = GetUIResource()) resources->GetString(text, AfxGetInstanceHandle(), textId);
  return UpdaterMessageBox(text.c_str(), type, helpId);
}

int UpdaterSystemMessageBox(const char* text, const char* caption, UINT type) {
  return UpdaterSystemMessageBox(0, text, caption, type);
}

int UpdaterSystemMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  if (IsQuietMode()) {
    LogQuiet(caption, text);
    return QuietAnswer(type);
  }
  return ::MessageBox(owner, text ? text : "", caption, type);
}

int UpdaterEndingMessageBox(const char* text, const char* caption, UINT type) {
  if (IsQuietMode()) {
    LogQuiet(caption, text);
    // Only posts WM_QUIT: the caller still gets its answer and runs on until its message loop sees
    // it.
    PostQuitMessage(-1);
    return QuietAnswer(type);
  }
  return ::MessageBox(0, text ? text : "", caption, type);
}
