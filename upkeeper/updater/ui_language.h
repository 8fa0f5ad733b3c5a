// The language state of the updater's text look-ups, process-wide: the
// user's language (2052 Simplified Chinese, 1028 Traditional Chinese, any
// other id "other"), the system's code page and the program folder in
// which language libraries are looked for. Set once at start-up, before
// the first look-up.
#pragma once

#include <string>

#include "win_types.h"

struct UiLanguageState {
  WORD userLanguage = 0;
  UINT ansiCodePage = 936;
  std::string programFolder;  // ends in "/"
};

// From the system: the locale's language, code page 936, the program's
// folder.
void InitUiLanguageState();
void SetUiLanguageState(const UiLanguageState& state);
const UiLanguageState& UiLanguage();
