// Installing the downloaded packages, the backups made before, and the
// rollback to one of them.
//
// Every package is checked first (its head, lengths and content's MD5, its
// target inside the installation and outside its backups and temp folder,
// the signature of a file to register) and its content staged beside its
// target. A package that does not pass, or whose target cannot be
// replaced, is that record's failure alone: the others are installed after
// the backup, each replacing its target by a rename, and the run reports
// the failed ones. Only a package head cut short ends the run there.
//
// Backups live in "Backup/" of the installation, named
// "%08u_%Y%m%d.%H%M%S_backup"; each holds the main program, the libraries
// beside it, "Plugins/" and "Dlls/". The three newest are kept.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "update_records.h"
#include "win_types.h"

class CUpdateSheet;

// ---- folders ----

// Deletes the folder's content and the folder; links are removed as links,
// never followed. True when everything went.
bool DeleteFolderTree(const std::string& folder);
// The same, without a result (every folder is tried).
void RemoveFolderTree(const std::string& folder);
// Copies a folder with its sub-folders (links copied as links), the target
// made with its parents. `ask` is asked (Retry/Cancel) on a failure when
// given; without it the copy fails at once.
using CopyQuestion = std::function<int(const std::string& text)>;
bool CopyFolderTree(const std::string& source, const std::string& target, const CopyQuestion& ask = {});

// "Backup/" of the installation (which ends in "/").
std::string GetBackupRoot(const std::string& installRoot);
// The updater's own backup names ("00000012_20080131.235959_backup"),
// newest first; names of any other form are not counted.
std::vector<std::string> ListBackupFolders(const std::string& installRoot);
bool IsBackupFolderName(const std::string& name);
// The serial before the first "_"; 0 without one.
uint32_t GetBackupSerial(const std::string& name);
// The next backup's folder: the newest serial + 1, the local time (of
// unixSeconds) as "%Y%m%d.%H%M%S"; ends in "/".
std::string MakeBackupFolderName(const std::string& installRoot, int64_t unixSeconds);
// "2008年01月31日 23时59分59秒"; empty for a name without its marks.
std::string FormatBackupDate(const std::string& name);

struct BackupSet {
  std::string installRoot;  // ends in "/"
  std::string mainProgram;  // file name of the terminal's program
};
// 1 done, 0 nothing to back up (no main program), -1 the folder could not
// be made, -2 the main program not copied, -3 the folders not copied.
int BackupInstallation(const BackupSet& set, int64_t unixSeconds, std::string* folder = nullptr);
// Deletes every backup from the fourth on; the paths that could not be
// deleted.
std::vector<std::string> PruneBackups(const std::string& installRoot);

// A terminal of this installation runs: the window its "Plugins/instance.ini"
// names is alive and its process runs the installation's main program.
bool TerminalRunning(const BackupSet& set);

// Puts the backup's main program, libraries, "Plugins/" and "Dlls/" in
// place of the installation's: staged inside the installation, swapped by
// renames, undone on a failure. The backup is deleted after a success
// (`backupLeft` true when that failed). False when nothing was changed.
bool RestoreBackup(const BackupSet& set, const std::string& backupFolder, bool* backupLeft);

// ---- installing ----

enum : UINT {
  kTextOpenFailed = 61272,
  kTextBadHead = 61275,
  kTextReadFailed = 61270,
  kTextDeleteTemp = 61252,
  kTextInstallFailed = 61273,
  kTextInstallDone = 61284,
};

struct InstallCheckEntry {
  uint32_t fileId = 0, package = 0;
  std::string folder, name;  // code-page bytes, the folder with its macros
};

struct InstallJob {
  BackupSet set;
  std::string tempFolder;       // ends in "/"
  std::string installInfoPath;
  std::string runningUpdater;   // the signature of registered files is checked against its publisher
  std::vector<std::string> packages;
  std::vector<std::string> deletePaths;
  int languageId = 0;
  int64_t unixSeconds = 0;      // the backup's time
  // Product roots (without a trailing "/"), check lists and the list's
  // security block, of the products chosen in this run.
  std::vector<uint32_t> chosenProducts;
  std::map<uint32_t, std::string> productRoots;
  std::map<uint32_t, std::vector<InstallCheckEntry>> checkLists;
  std::map<uint32_t, std::string> productNames;  // display names (UTF-8)
  std::map<uint32_t, uint32_t> productOfFile;
  std::string toolbarProductName;  // its check files also drop "Settings/Toolbar.opt"
  uint8_t listBlock[kListBlockSize] = {};
  // The sheet's boxes; in a quiet run none is shown: the text goes to the
  // log and each box takes its quiet answer (a file that cannot be written
  // is passed over). The backup question follows quiet mode on its own.
  bool quiet = false;
  std::function<int(const std::string& text, UINT type)> box;
  std::function<int(const std::string& text, UINT type)> quietBox;
  std::function<std::string(UINT id)> text;
  std::function<void(const std::string& line)> log;
};

struct InstallResult {
  bool ran = false;      // there were packages
  bool error = false;
  bool installed = false;  // at least one file was put in place
  std::vector<std::string> failed;  // targets (or package files) not installed
  std::string resultText;
};

InstallResult RunInstall(InstallJob& job);

// The sheet's installation: its lists and install-info records into a
// job, the result on the finish page.
void InstallPackages(CUpdateSheet& sheet);
