/*
 * Keeps the language state in one unlocked global; UiLanguage returns a reference to it, so a
 * later set changes what holders see.
 */
#include "ui_language.h"

#include "paths.h"
#include "text_codec.h"

namespace {
UiLanguageState g_state;
}  // namespace

void InitUiLanguageState() {
  UiLanguageState s;
  s.userLanguage = GetUserDefaultLangID();
  s.ansiCodePage = GetACP();
  s.programFolder = wp::ProgramFolder();
  g_state = s;
}

void SetUiLanguageState(const UiLanguageState& state) { g_state = state; }

const UiLanguageState& UiLanguage() { return g_state; }
