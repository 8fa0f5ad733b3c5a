// How the terminal starts the updater: the program beside the terminal and
// its switches as separate arguments, so that nothing the user typed (the
// account's name) can add a switch of its own, and never the password.
#pragma once

#include <string>
#include <vector>

#include "win_types.h"

struct UpdaterLaunch {
  std::string program;
  std::vector<std::string> arguments;
};

// The updater of the program folder (which ends in "/").
std::string UpdaterPath(const std::string& programFolder);

// "/model=" 1 for a background download else 0, "/startmain=0", "/pwnd="
// the frame, "/md5=1", "/slient=" 1 when silent or background, then the
// identity switch of the account's log-in type (1 alias, 2 email,
// 3 mobile, else pid) with its user name.
UpdaterLaunch BuildUpdaterLaunch(const std::string& programFolder, bool silent, bool background, HWND frame,
                                 int loginType, const std::string& userName);

// At exit: install the downloaded update, then start the terminal again
// (exit mode 2) or not (mode 3).
UpdaterLaunch BuildInstallLaunch(const std::string& programFolder, bool startTerminal);

// The application's starter of the updater (silent, background), which
// the windows that may start it call; until the application sets it,
// nothing starts and FALSE is returned.
using UpdaterStarter = BOOL (*)(BOOL silent, BOOL background);
void SetUpdaterStarter(UpdaterStarter starter);
BOOL StartUpdater(BOOL silent, BOOL background);

// The about box's three version numbers: major up to the first ".", minor
// up to the second; without a second ".", minor is the next two characters
// and patch the rest; without any ".", only major.
void SplitVersionText(const std::string& text, long& major, long& minor, long& patch);
