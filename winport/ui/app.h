// The application object: one per process, the program's main thread. A
// program's main() makes it and hands over to AfxWinMain, which runs
// InitInstance, the message loop (Run: idle-time command-UI updates of the
// main window's bars, the main window's pre-translation of keys and
// accelerators) and ExitInstance:
//
//   int main(int argc, char** argv) {
//     CTerminalApp app;
//     return AfxWinMain(argc, argv);
//   }
//
// Its settings go through the profile calls: the private profile file
// m_pszProfileName (an INI file) unless SetRegistryKey chose the registry.
// m_pszAppName and m_pszProfileName are C strings from malloc, so code may
// free() and replace them.
#pragma once

#include <string>
#include <vector>

#include "win_string.h"
#include "win_thread.h"
#include "wnd.h"

class CDocument;

class WINPORT_UI_API CCommandLineInfo {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

  virtual ~CCommandLineInfo() = default;
  // One argument: flag tells that it began with '/' or '-' (cut off);
  // last that it is the last argument.
  virtual void ParseParam(const char* param, BOOL flag, BOOL last);

  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  int m_nShellCommand = FileNew;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;

 protected:
  void ParseParamFlag(const char* param);
  void ParseParamNotFlag(const char* param);
  void ParseLast(BOOL last);
};

// The recently used files: newest first, at most the size given, kept in
// the profile section "Recent File List" as File1, File2, ...
class WINPORT_UI_API CRecentFileList {
 public:
  CRecentFileList(UINT start, const char* section, const char* entryFormat, int size);
  int GetSize() const { return size_; }
  int GetCount() const { return int(names_.size()); }
  CString operator[](int index) const;
  // Puts the path first (a path already listed, compared without regard to
  // case, moves up).
  void Add(const char* path);
  void Remove(int index);
  void ReadList();
  void WriteList();

 private:
  UINT start_;
  std::string section_;
  std::string format_;
  int size_;
  std::vector<std::string> names_;
};

class WINPORT_UI_API CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // name: the application name (null: the program's file name).
  explicit CWinApp(const char* name = nullptr);
  ~CWinApp() override;

  // ---- the run ----
  BOOL InitInstance() override;
  // The main thread's loop: as the thread's, with the application's idle
  // work and pre-translation.
  int Run() override;
  int ExitInstance() override;
  BOOL OnIdle(LONG count) override;
  // Offers a posted key or mouse message to the windows from its own up to
  // its top-level window, then to the main window when it belongs to
  // another top-level window (so the main frame's accelerators work over
  // modeless boxes). TRUE consumes the message.
  BOOL PreTranslateMessage(MSG* msg) override;
  virtual BOOL SaveAllModified() { return TRUE; }
  virtual void CloseAllDocuments(BOOL endSession) {}
  // ID_APP_EXIT: closes the main window.
  void OnAppExit();

  // ---- the command line ----
  void ParseCommandLine(CCommandLineInfo& info);
  // The arguments after the program name, as AfxWinMain received them.
  const std::vector<std::string>& Arguments() const { return args_; }

  // ---- settings ----
  void SetRegistryKey(const char* company);
  UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
  CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);
  // The recent-file list of maxRecent entries read from the profile (0:
  // none).
  void LoadStdProfileSettings(UINT maxRecent = 4);
  void SaveStdProfileSettings();
  virtual void AddToRecentFileList(const char* path);
  CRecentFileList* m_pRecentFileList = nullptr;
  void EnableShellOpen() {}

  // ---- resources ----
  HICON LoadIcon(UINT id) const;
  HCURSOR LoadStandardCursor(LPCSTR name) const;

  const char* m_pszAppName = nullptr;
  const char* m_pszExeName = nullptr;
  const char* m_pszProfileName = nullptr;
  const char* m_pszRegistryKey = nullptr;
  const char* m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  HINSTANCE m_hInstance = nullptr;
  // Set by the code that parsed the command line; an unregistering run
  // saves no settings at exit.
  CCommandLineInfo* m_pCmdInfo = nullptr;

 private:
  friend int AfxWinMain(int argc, char** argv);
  void SyncProfile();
  std::vector<std::string> args_;
  std::string cmdLine_;
};

// The application object (null before one is made and after it is gone).
WINPORT_UI_API CWinApp* AfxGetApp();
WINPORT_UI_API const char* AfxGetAppName();
// Runs the application object: InitInstance, then Run (which ends with
// ExitInstance); when InitInstance fails, its main window is destroyed and
// ExitInstance runs. Returns the exit code.
WINPORT_UI_API int AfxWinMain(int argc, char** argv);
// A message box with the string resource id as its text.
WINPORT_UI_API int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = UINT(-1));
