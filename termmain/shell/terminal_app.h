// The terminal's application object: the start-up that turns an installed
// folder into a signed-on terminal with its main frame, libraries and
// plug-ins, and the exit that may restart the terminal or hand over to the
// updater.
#pragma once

#include <string>

#include "app.h"
#include "dialog.h"
#include "host_object.h"
#include "hyper_link.h"

class CStaticDoc;
class CMainFrame;

enum ExitModes : int {
  EXITMODE_NORMAL = 0,
  EXITMODE_RESTART = 1,
  EXITMODE_UPDATE_RESTART = 2,  // install the update, then start the terminal
  EXITMODE_UPDATE_ONLY = 3,
};

class CTerminalApp : public CWinApp {
 public:
  CTerminalApp();
  ~CTerminalApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL SaveAllModified() override { return TRUE; }

  // Starts the updater; a foreground start closes the terminal first.
  BOOL StartUpdater(BOOL silent, BOOL background);

  CHostServices m_host;
  CStaticDoc* m_pDocument = nullptr;
  BOOL m_bAskBeforeExit = FALSE;
  int m_nExitMode = EXITMODE_NORMAL;
  // The folder of the program, ending in "/".
  std::string m_strProgramFolder;

  // What an exit mode starts when the terminal has gone (for the tests):
  // the program and its arguments, or nothing.
  struct ExitLaunch {
    std::string program;
    std::vector<std::string> arguments;
  };
  ExitLaunch ExitModeLaunch() const;

 private:
  void OnAppAbout();
};

CTerminalApp* GetTerminalApp();

// The single-instance file Plugins/instance.ini: the main frame's handle
// as "%u" (0 when no terminal runs).
HWND ReadInstanceWindow();
void WriteInstanceWindow(HWND hwnd);
// TRUE when another terminal runs; it has been asked to come forward.
BOOL CheckSingleInstance();

// The loading the sign-on dialog runs while it connects; 1 when done.
int LoadDomainFilesCallback(HWND dialog, int from, int to);
int RunSignOnDialog(int (*callback)(HWND, int, int), int arg);

// The about box (dialog 100).
class CAboutDlg : public CDialog {
 public:
  static constexpr UINT IDD = 100;
  enum : UINT { IDC_VERSION = 1170, IDC_COMPANY = 1367, IDC_ICON = 1368, IDC_HOME = 1369 };
  CAboutDlg();

 protected:
  BOOL OnInitDialog() override;

 private:
  CHyperLink link_;
};
