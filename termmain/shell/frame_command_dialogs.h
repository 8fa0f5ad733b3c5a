// The dialogs and outside programs that the main frame's commands open, each
// behind a replaceable function. The domain chooser, the indicator
// parameters, the list columns, the colour scheme and the download manager
// come with the modules of the quote lists, the indicators and the
// downloads; until one is plugged in here, its command does what it can
// without it. Tests replace them to answer for the user.
#pragma once

#include <functional>
#include <string>

#include "wnd.h"

struct FrameCommandDialogs {
  // The domain chooser, modal: mode 1 boards, 2 user groups. TRUE with the
  // chosen name (UTF-8); FALSE when cancelled or nothing was chosen.
  std::function<BOOL(CWnd* parent, int mode, std::string& name)> chooseDomain;
  // The indicator parameter dialog, modal: its DoModal result.
  std::function<INT_PTR(CWnd* parent)> techParameters;
  // The list-column dialog, modal: IDOK when the columns changed.
  std::function<INT_PTR(CWnd* parent)> listColumns;
  // The colour-scheme dialog, modeless, deleting itself when closed.
  std::function<void(CWnd* frame)> colourScheme;
  // The download dialog, created modeless with the frame as parent (not
  // shown yet); null when it could not be made.
  std::function<CWnd*(CWnd* frame)> downloadDialog;
  // Documents and programs opened by the desktop.
  std::function<HINSTANCE(HWND owner, const char* verb, const char* file, const char* parameters,
                          const char* folder, int show)>
      shellExecute;
};

// The functions in use; ResetCommandDialogs puts back the defaults.
FrameCommandDialogs& CommandDialogs();
void ResetCommandDialogs();
