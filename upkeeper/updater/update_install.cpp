/*
 * Checks downloaded packages, stages their content beside the targets and swaps it in by renames,
 * after a backup that can be restored later. RunInstall asks about a running terminal, stages the
 * packages that pass, backs up, moves the deletions into a trash folder, replaces the targets,
 * registers, prunes old backups and writes the product files. Replaced files and deleted paths are
 * held aside until the outcome is known, so a failed step can be taken back. RestoreBackup follows
 * the same pattern with a stage folder of its own.
 */
#include "update_install.h"

#include <elf.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "code_signature.h"
#include "md5.h"
#include "messages.h"
#include "paths.h"
#include "process.h"
#include "text_codec.h"
#include "update_package.h"
#include "update_paths.h"
#include "updater_message_box.h"

namespace fs = std::filesystem;

namespace {

// Ends the name of a file staged beside its target; CopyFolderTree leaves out names with this
// ending, so a backup does not pick up half-installed files.
constexpr char kStagedMark[] = ".upkeeper-new";

bool EndsWithNoCase(const std::string& s, const std::string& end);

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::string& path, const void* data, size_t size, mode_t mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data), std::streamsize(size));
  // Closing flushes the buffer, so a full disk shows in the stream state before the file is taken
  // as written.
  out.close();
  if (!out) return false;
  chmod(path.c_str(), mode);
  return true;
}

// The slash has to go before a link test: with it, the system would resolve the link and report
// the folder behind it. A lone "/" is kept.
std::string NoSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsLink(const std::string& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

// The entry itself is looked at, not what it points to, so a dangling link counts as existing.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Copies one entry: a link as a link, a file with its mode.
bool CopyEntry(const std::string& from, const std::string& to) {
  std::error_code ec;
  // Removed first because a link cannot be created over an existing entry, and a file copy would
  // write through a link left at the target.
  fs::remove(to, ec);
  if (IsLink(from)) {
    fs::copy_symlink(from, to, ec);
    return !ec;
  }
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

// Tells a program from a shared library by its PT_INTERP segment, which names the dynamic loader.
// A header table reaching past the end of the data gives false, as does a file that is not 64-bit
// ELF.
bool IsElfProgram(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return false;
  if (bytes[EI_CLASS] != ELFCLASS64) return false;
  Elf64_Ehdr h;
  std::memcpy(&h, bytes.data(), sizeof h);
  for (int i = 0; i < h.e_phnum; ++i) {
    uint64_t at = h.e_phoff + uint64_t(i) * h.e_phentsize;
    if (at + sizeof(Elf64_Phdr) > bytes.size()) return false;
    Elf64_Phdr p;
    std::memcpy(&p, bytes.data() + at, sizeof p);
    if (p.p_type == PT_INTERP) return true;
  }
  return false;
}

bool EndsWithNoCase(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && strcasecmp(s.c_str() + s.size() - end.size(), end.c_str()) == 0;
}

std::string LocalStamp(int64_t unixSeconds) {
  time_t t = time_t(unixSeconds);
  struct tm tm {};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d.%H%M%S", &tm);
  return text;
}

// The entries a backup holds: the main program, the libraries beside it,
// "Plugins/" and "Dlls/".
std::vector<std::string> BackupEntries(const BackupSet& set) {
  std::vector<std::string> names = {set.mainProgram};
  std::error_code ec;
  for (fs::directory_iterator it(set.installRoot, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // "lib" and ".so" make six characters, so at least one must stand between them. "liba.so" is
    // taken; "lib.so" and "liba.so.1" are not.
    if (name.rfind("lib", 0) == 0 && name.size() > 6 && name.compare(name.size() - 3, 3, ".so") == 0 &&
        !fs::is_directory(it->symlink_status()))
      names.push_back(name);
  }
  return names;
}

}  // namespace

// ---- folders ----

bool DeleteFolderTree(const std::string& folder) {
  std::string path = NoSlash(folder);
  if (IsLink(path)) return ::unlink(path.c_str()) == 0;
  std::error_code ec;
  // A folder that is already gone counts as deleted; a plain file under this name is left alone
  // and gives false.
  if (!fs::is_directory(fs::symlink_status(path, ec))) return !Exists(path);
  bool all = true;
  // The entries are gathered before the first deletion, so that removing them cannot disturb the
  // directory iteration.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) return false;
  for (const fs::path& e : entries) {
    std::error_code sec;
    // The deletion stands before "&& all", so one failure does not keep the remaining entries from
    // being tried.
    if (fs::is_directory(fs::symlink_status(e, sec))) all = DeleteFolderTree(e.string()) && all;
    else all = (::unlink(e.c_str()) == 0) && all;
  }
  if (all) all = ::rmdir(path.c_str()) == 0;
  return all;
}

void RemoveFolderTree(const std::string& folder) {
  std::string path = NoSlash(folder);
  if (IsLink(path)) {
    ::unlink(path.c_str());
    return;
  }
  std::error_code ec;
  // An unreadable folder yields no entries here and the rmdir is still tried, whereas
  // DeleteFolderTree gives up at that point.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  for (const fs::path& e : entries) {
    std::error_code sec;
    if (fs::is_directory(fs::symlink_status(e, sec))) RemoveFolderTree(e.string());
    else ::unlink(e.c_str());
  }
  ::rmdir(path.c_str());
}

// Stops at the first failure that is not retried and leaves what was copied so far; the callers in
// this file remove the partial target themselves.
bool CopyFolderTree(const std::string& source, const std::string& target, const CopyQuestion& ask) {
  std::string from = NoSlash(source), to = NoSlash(target);
  while (!EnsureDirectory(to.c_str())) {
    char text[1024];
    std::snprintf(text, sizeof text, "创建目录\"%s\"时发生错误(%d)。", to.c_str(), errno);
    if (!ask || ask(text) != IDRETRY) return false;
  }
  std::error_code ec;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // A file staged by a running install is not part of the installation.
    if (EndsWithNoCase(name, kStagedMark)) continue;
    std::string a = from + "/" + name, b = to + "/" + name;
    std::error_code sec;
    // A link to a folder is not descended into; it falls through to CopyEntry and is copied as a
    // link.
    if (!IsLink(a) && fs::is_directory(fs::symlink_status(a, sec))) {
      if (!CopyFolderTree(a, b, ask)) return false;
      continue;
    }
    while (!CopyEntry(a, b)) {
      char text[2048];
      std::snprintf(text, sizeof text, "复制文件\"%s\"\r\n到\"%s\"\r\n时发生错误(%d)。", a.c_str(), b.c_str(), errno);
      if (!ask || ask(text) != IDRETRY) return false;
    }
  }
  // A folder listing that broke off counts as a failure, since entries may have been missed.
  return !ec;
}

std::string GetBackupRoot(const std::string& installRoot) { return installRoot + "Backup/"; }

// The length is tested first, which keeps the fixed positions in range: the serial at 0 to 7, the
// date at 9 to 16, the time at 18 to 23 and the ending from 24.
bool IsBackupFolderName(const std::string& n) {
  // 8 digits, "_", yyyymmdd.hhmmss, "_backup"
  if (n.size() != 8 + 1 + 15 + 7 || n.compare(24, 7, "_backup") != 0 || n[8] != '_' || n[17] != '.') return false;
  for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23})
    if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
  return true;
}

std::vector<std::string> ListBackupFolders(const std::string& installRoot) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(GetBackupRoot(installRoot), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!IsBackupFolderName(name) || !fs::is_directory(it->symlink_status())) continue;
    // Inserting before the first name that is not greater keeps the list descending. The serial is
    // padded with zeros, so text order is number order: "00000012_" comes before "00000009_".
    auto at = std::find_if(names.begin(), names.end(),
                           [&](const std::string& n) { return strcasecmp(n.c_str(), name.c_str()) <= 0; });
    if (at != names.end() && strcasecmp(at->c_str(), name.c_str()) == 0) continue;
    names.insert(at, name);
  }
  return names;
}

uint32_t GetBackupSerial(const std::string& name) {
  size_t at = name.find('_');
  if (at == std::string::npos || at == 0) return 0;
  return uint32_t(std::strtoul(name.substr(0, at).c_str(), nullptr, 10));
}

std::string MakeBackupFolderName(const std::string& installRoot, int64_t unixSeconds) {
  std::vector<std::string> names = ListBackupFolders(installRoot);
  // The list is newest first, so its front has the highest serial: after 12 comes "00000013_", and
  // an installation without backups starts at 1.
  uint32_t serial = names.empty() ? 1 : GetBackupSerial(names.front()) + 1;
  char text[64];
  std::snprintf(text, sizeof text, "%08u_%s_backup/", serial, LocalStamp(unixSeconds).c_str());
  return GetBackupRoot(installRoot) + text;
}

std::string FormatBackupDate(const std::string& name) {
  size_t first = name.find('_'), point = name.find('.'), last = name.rfind('_');
  if (first == std::string::npos || point == std::string::npos || last == std::string::npos || last == 0 ||
      point < first || last < point)
    return std::string();
  // The digits are read as one number and split by division: 20080131 / 10000 is 2008, 20080131 /
  // 100 % 100 is 1 and 20080131 % 100 is 31. The time 235959 is split the same way into 23, 59 and
  // 59.
  unsigned date = unsigned(std::strtoul(name.substr(first + 1, point - first - 1).c_str(), nullptr, 10));
  unsigned time = unsigned(std::strtoul(name.substr(point + 1, last - point - 1).c_str(), nullptr, 10));
  char text[128];
  std::snprintf(text, sizeof text, "%u年%02u月%02u日 %02u时%02u分%02u秒", date / 10000, date / 100 % 100, date % 100,
                time / 10000, time / 100 % 100, time % 100);
  return text;
}

int BackupInstallation(const BackupSet& set, int64_t unixSeconds, std::string* made) {
  // Zero is not an error: RunInstall asks only about negative results, so a first installation
  // without a main program goes on without a backup.
  if (!FileExists((set.installRoot + set.mainProgram).c_str())) return 0;
  std::string folder = MakeBackupFolderName(set.installRoot, unixSeconds);
  if (!EnsureDirectory(folder.c_str())) return -1;
  for (const std::string& name : BackupEntries(set))
    if (!CopyEntry(set.installRoot + name, folder + name)) {
      // A partial backup must not stay, as ListBackupFolders would list it by its name and
      // PruneBackups would count it among the newest.
      DeleteFolderTree(folder);
      return -2;
    }
  for (const char* sub : {"Plugins", "Dlls"}) {
    std::string from = ResolveExistingCase(set.installRoot + sub);
    if (!DirectoryExists(from.c_str())) continue;
    if (!CopyFolderTree(from, folder + sub)) {
      DeleteFolderTree(folder);
      return -3;
    }
  }
  if (made) *made = folder;
  return 1;
}

std::vector<std::string> PruneBackups(const std::string& installRoot) {
  std::vector<std::string> failed;
  std::vector<std::string> names = ListBackupFolders(installRoot);
  // Indices 0 to 2 are the three newest. RunInstall prunes after its own backup, so the new one is
  // already among them.
  for (size_t i = 3; i < names.size(); ++i) {
    std::string path = GetBackupRoot(installRoot) + names[i] + "/";
    if (!DeleteFolderTree(path)) failed.push_back(path);
  }
  return failed;
}

// The INI file holds a window handle as a decimal number. It may be stale and belong to another
// program by now, so the window's process must also run this installation's main program, compared
// by resolved path.
bool TerminalRunning(const BackupSet& set) {
  std::string ini = ResolveExistingCase(set.installRoot + "Plugins/instance.ini");
  FILE* f = std::fopen(ini.c_str(), "r");
  if (!f) return false;
  unsigned value = 0;
  if (std::fscanf(f, "%u", &value) != 1) value = 0;
  std::fclose(f);
  wp::WindowInfo info;
  if (!value || !wp::QueryWindow(HWND(uintptr_t(value)), info) || !info.processId) return false;
  std::error_code ec;
  std::string image = wp::ProcessImageName(info.processId);
  fs::path ours = fs::weakly_canonical(set.installRoot + set.mainProgram, ec);
  return !image.empty() && fs::weakly_canonical(image, ec) == ours;
}

// Copies the backup into a stage, moves the installed entries aside, then moves the staged ones
// in. Only names found in the backup are swapped, so a library that exists in the installation
// alone stays where it is.
bool RestoreBackup(const BackupSet& set, const std::string& backupFolder, bool* backupLeft) {
  if (backupLeft) *backupLeft = false;
  std::string backup = NoSlash(backupFolder) + "/";
  if (!DirectoryExists(backup.c_str())) return false;
  if (TerminalRunning(set)) return false;
  // What the backup holds: files beside the program and the two folders.
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(backup, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // A backup without the main program is refused before anything is touched.
  if (std::find(names.begin(), names.end(), set.mainProgram) == names.end()) return false;
  // Staged inside the installation, so that the swap is renames only.
  std::string stage = set.installRoot + ".upkeeper-restore/";
  RemoveFolderTree(stage);
  if (!EnsureDirectory((stage + "new").c_str()) || !EnsureDirectory((stage + "old").c_str())) return false;
  // The copies are finished before the first installed entry moves; a failure up to here only
  // costs the stage folder.
  for (const std::string& n : names) {
    std::error_code sec;
    bool folder = !IsLink(backup + n) && fs::is_directory(backup + n, sec);
    if (folder ? !CopyFolderTree(backup + n, stage + "new/" + n) : !CopyEntry(backup + n, stage + "new/" + n)) {
      RemoveFolderTree(stage);
      return false;
    }
  }
  // The installation's own entries of those names (in their real case).
  std::vector<std::pair<std::string, std::string>> moved;  // installed path, aside path
  bool ok = true;
  for (const std::string& n : names) {
    std::string installed = ResolveExistingCase(set.installRoot + n);
    // An entry the installation lacks has nothing to move aside; on a failure its restored copy is
    // simply deleted again.
    if (Exists(installed)) {
      std::string aside = stage + "old/" + n;
      if (::rename(installed.c_str(), aside.c_str()) != 0) {
        ok = false;
        break;
      }
      moved.emplace_back(installed, aside);
    }
  }
  std::vector<std::string> placed;
  if (ok)
    for (const std::string& n : names) {
      std::string installed = set.installRoot + n;
      // The entry returns under the installed spelling: if "plugins" was moved aside, the backup's
      // "Plugins" is placed as "plugins".
      for (const auto& [path, aside] : moved)
        if (strcasecmp(fs::path(path).filename().c_str(), n.c_str()) == 0) installed = path;
      if (::rename((stage + "new/" + n).c_str(), installed.c_str()) != 0) {
        ok = false;
        break;
      }
      placed.push_back(installed);
    }
  if (!ok) {
    // The placed entries go first, because a folder cannot be renamed back onto one that is not
    // empty.
    for (const std::string& p : placed) {
      if (fs::is_directory(fs::symlink_status(p, ec)) && !IsLink(p)) RemoveFolderTree(p);
      else ::unlink(p.c_str());
    }
    for (const auto& [path, aside] : moved) ::rename(aside.c_str(), path.c_str());
    RemoveFolderTree(stage);
    return false;
  }
  RemoveFolderTree(stage);
  // The restore has succeeded by now, so a backup that cannot be deleted is only flagged through
  // `backupLeft`.
  if (!DeleteFolderTree(backup) && backupLeft) *backupLeft = true;
  return true;
}

// ---- installing ----

namespace {

constexpr char kAsideMark[] = ".upkeeper-old";

// One package that passed the checks. `staged` holds its new content, `aside` stays empty when
// there was no old file to replace, and `placed` is set once the new file stands at the target.
struct StagedFile {
  std::string package;
  std::string target;
  std::string staged;
  std::string aside;   // the replaced file, kept until the run ends
  uint32_t fileId = 0;
  bool registerFile = false;
  bool program = false;
  bool placed = false;
};

// "/opt/t/a.so" with the staged mark gives "/opt/t/.a.so.upkeeper-new". Staying in the target's
// folder lets the later swap be a plain rename within one file system.
std::string StageName(const std::string& target, const char* mark) {
  fs::path p(target);
  return (p.parent_path() / ("." + p.filename().string() + mark)).string();
}

bool IsRealFolder(const std::string& path) {
  std::error_code ec;
  return !IsLink(path) && fs::is_directory(fs::symlink_status(path, ec));
}

// A run that was killed between moving a target aside and putting the new
// file in its place left the target missing: the old one comes back first.
void RecoverInterrupted(const std::string& target) {
  std::string aside = StageName(target, kAsideMark);
  // The old file returns only if the target is missing. When both exist the target wins, and the
  // leftover is overwritten the next time that target is moved aside.
  if (!Exists(target) && Exists(aside)) ::rename(aside.c_str(), target.c_str());
  ::unlink(StageName(target, kStagedMark).c_str());
}

}  // namespace

InstallResult RunInstall(InstallJob& job) {
  InstallResult result;
  // Without packages nothing else happens: the deletions, the pruning and the install info are
  // left untouched.
  if (job.packages.empty()) return result;
  result.ran = true;
  auto text = [&](UINT id) { return job.text ? job.text(id) : std::string(); };
  auto log = [&](const std::string& line) {
    if (job.log) job.log(line);
  };
  // A box of the run; a quiet run shows none: the text goes to the log and
  // the answer is the one given for it.
  auto ask = [&](const std::string& t, UINT type, int quietAnswer) {
    if (job.quiet) {
      log(t);
      return quietAnswer;
    }
    return job.box ? job.box(t, type) : quietAnswer;
  };
  const std::string& root = job.set.installRoot;
  std::vector<StagedFile> staged;
  // `error` only marks the result. `stop` ends the checking loop, yet packages staged before it
  // are still installed.
  bool error = false, stop = false;
  auto fail = [&](const std::string& what) {
    error = true;
    result.failed.push_back(what);
  };

  // A terminal of this installation that runs is asked about first.
  for (int tries = 1; TerminalRunning(job.set); ++tries) {
    std::string t = root + job.set.mainProgram + text(61267) + text(61268) + text(61269);
    // At most ten questions are asked, then the run aborts by itself. A quiet run aborts at once,
    // while Ignore goes on with the terminal still running.
    int answer = tries > 10 ? IDABORT : ask(t, MB_ABORTRETRYIGNORE | MB_ICONQUESTION, IDABORT);
    if (answer == IDRETRY) continue;
    if (answer == IDIGNORE) break;
    error = stop = true;
    break;
  }

  // Every package is checked and staged beside its target before anything
  // is replaced; one that does not pass is that record's failure alone.
  std::string temp = NoSlash(job.tempFolder);
  for (const std::string& path : job.packages) {
    if (stop) break;
    fs::path p(path);
    // A package outside the temp folder, or without a package number in its name, is passed over
    // without counting as a failure.
    if (NoSlash(p.parent_path().string()) != temp || PackageNumberOfName(p.filename().string()) == 0) continue;
    // Deleting the refused package also keeps it from counting, at the end of the run, as one that
    // is still there to try.
    auto refuse = [&](const std::string& shown, const std::string& what) {
      ask(shown, MB_OK | MB_ICONSTOP, IDOK);
      DeleteFile(path.c_str());
      fail(what);
    };
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
      refuse(path + text(kTextOpenFailed) + text(kTextDeleteTemp), path);
      continue;
    }
    UdpFileHead head;
    if (bytes.size() < kUdpFileHeadSize || !ReadUdpFileHead(bytes.data(), bytes.size(), head)) {
      // A head cut short ends the run: what follows is not installed.
      refuse(path + text(kTextBadHead) + text(kTextDeleteTemp), path);
      stop = true;
      break;
    }
    std::string target = ResolveExistingCase(wp::FromCodePage(head.target, CP_GBK));
    const std::string named = "\r\n文件：" + target;
    // Both lengths must agree and the file must be exactly the head plus the content, so a
    // truncated or padded download is refused before its MD5 is computed.
    if (head.lengthA != head.lengthB || head.lengthA == 0 || head.lengthA >= kMaxUpdateFileSize ||
        bytes.size() != uint64_t(head.lengthA) + kUdpFileHeadSize) {
      refuse(path + text(kTextBadHead) + text(kTextDeleteTemp) + named, target);
      continue;
    }
    const uint8_t* content = bytes.data() + kUdpFileHeadSize;
    uint8_t digest[16];
    Md5Digest(content, int(head.lengthA), digest);
    if (std::memcmp(digest, head.md5, 16) != 0) {
      refuse(path + text(kTextBadHead) + text(kTextDeleteTemp) + named, target);
      continue;
    }
    // An empty answer accepts the target. This stands before RecoverInterrupted and staging, the
    // first steps that touch the target's folder.
    if (std::string why = TargetRefusal(target, root); !why.empty()) {
      refuse(RefusalText(target, "目标" + why), target);
      continue;
    }
    StagedFile s;
    s.package = path;
    s.target = target;
    s.fileId = head.fileId;
    s.registerFile = head.registerFlag != 0;
    std::vector<uint8_t> body(content, content + head.lengthA);
    // A file to register is later started or loaded into this process, so its publisher is
    // compared with the running updater's before it is staged.
    if (s.registerFile && !SignedBySamePublisher(body, job.runningUpdater)) {
      refuse(RefusalText(target, kUnsignedRefusal), target);
      continue;
    }
    // This has to come before the mode is read below, so that an old file brought back here passes
    // its permissions on.
    RecoverInterrupted(target);
    s.program = IsElfProgram(body) || EndsWithNoCase(target, "exe");
    s.staged = StageName(target, kStagedMark);
    struct stat st {};
    // A replaced file keeps its permission bits; a new one gets 0755 as a program and 0644
    // otherwise.
    mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (s.program ? 0755 : 0644);
    bool skip = false;
    for (int tries = 1;; ++tries) {
      std::string folder = fs::path(target).parent_path().string();
      if (EnsureDirectory(folder.c_str()) && WriteFile(s.staged, body.data(), body.size(), mode)) break;
      ::unlink(s.staged.c_str());
      // A file id without a product falls back to product 0 for the name shown in the question.
      uint32_t product = job.productOfFile.count(head.fileId) ? job.productOfFile[head.fileId] : 0;
      std::string t = target + text(61267) + text(61268) + job.productNames[product] + text(61269);
      int answer = tries > 10 ? IDABORT : ask(t, MB_ABORTRETRYIGNORE | MB_ICONQUESTION, IDIGNORE);
      if (answer == IDRETRY) continue;
      fail(target);
      skip = true;
      // Ignore gives the package up and deletes it; Abort keeps it on disk and ends the checking.
      // Both count as a failure of this target.
      if (answer == IDIGNORE) DeleteFile(path.c_str());
      else stop = true;
      break;
    }
    if (!skip) staged.push_back(std::move(s));
  }

  // The deletions are tied to a staged file: when no package passed, nothing is backed up or
  // removed.
  if (!staged.empty()) {
    // Backed up, then the deletions and the replacements.
    int backup = BackupInstallation(job.set, job.unixSeconds);
    if (backup < 0) {
      log("the backup of the installation failed (" + std::to_string(backup) + ")");
      int answer = job.quietBox ? job.quietBox("备份旧版本失败，如果继续安装，将无法恢复到当前版本，\r\n继续安装吗？",
                                               MB_YESNO | MB_ICONEXCLAMATION)
                                : IDYES;
      if (answer != IDYES) {
        // Declining withdraws the staged files and returns early, so the packages and the install
        // info remain for another run.
        for (const StagedFile& f : staged) ::unlink(f.staged.c_str());
        result.ran = false;
        return result;
      }
    }
    std::string trash = job.tempFolder + ".deleted/";
    RemoveFolderTree(trash);
    EnsureDirectory(trash.c_str());
    std::vector<std::pair<std::string, std::string>> deleted;
    int n = 0;
    for (const std::string& d : job.deletePaths) {
      // Collected folders end in "/", which must go before the comparisons below and the rename.
      std::string path = ResolveExistingCase(NoSlash(d));
      if (!TargetRefusal(path, root).empty() || path == NoSlash(root) || path == NoSlash(job.runningUpdater) ||
          !Exists(path))
        continue;
      // Numbers serve as names in the trash, so files of the same name from different folders do
      // not collide.
      std::string aside = trash + std::to_string(n++);
      // A path that cannot be moved stays in place and is not reported as a failure.
      if (::rename(path.c_str(), aside.c_str()) == 0) deleted.emplace_back(path, aside);
    }
    // A target that cannot be replaced (no permission, a folder in its
    // place, a full disk) is that record's failure; what was replaced
    // before it stays replaced, and the backup keeps the old files.
    bool abort = false;
    for (StagedFile& s : staged) {
      if (abort) {
        ::unlink(s.staged.c_str());
        continue;
      }
      for (int tries = 1;; ++tries) {
        // Without this test a real folder at the target would be renamed aside whole, as if it
        // were the old file.
        bool ok = !IsRealFolder(s.target);
        if (ok && Exists(s.target)) {
          s.aside = StageName(s.target, kAsideMark);
          ok = ::rename(s.target.c_str(), s.aside.c_str()) == 0;
          if (!ok) s.aside.clear();
        }
        if (ok && ::rename(s.staged.c_str(), s.target.c_str()) == 0) {
          s.placed = true;
          break;
        }
        // The old file goes back before the question is asked, so the target is not missing while
        // the box waits, and a retry starts from the same state.
        if (!s.aside.empty()) {
          ::rename(s.aside.c_str(), s.target.c_str());
          s.aside.clear();
        }
        uint32_t product = job.productOfFile.count(s.fileId) ? job.productOfFile[s.fileId] : 0;
        std::string t = s.target + text(61267) + text(61268) + job.productNames[product] + text(61269);
        // The tenth failed attempt aborts without asking, so at most nine questions appear here. A
        // quiet run answers Ignore and goes on with the next file.
        int answer = tries >= 10 ? IDABORT : ask(t, MB_ABORTRETRYIGNORE | MB_ICONQUESTION, IDIGNORE);
        if (answer == IDRETRY) continue;
        fail(s.target);
        ::unlink(s.staged.c_str());
        // After Abort the package stays on disk, and the loop only clears away the staged files of
        // the remaining ones.
        if (answer == IDIGNORE) DeleteFile(s.package.c_str());
        else abort = true;
        break;
      }
    }
    result.installed = std::any_of(staged.begin(), staged.end(), [](const StagedFile& f) { return f.placed; });
    if (!result.installed) {
      // Nothing new is in: the deletions are taken back too.
      for (const auto& [path, aside] : deleted) ::rename(aside.c_str(), path.c_str());
    }
    // From here the deletions are final; until now they could still be renamed back.
    RemoveFolderTree(trash);
    for (StagedFile& s : staged) {
      if (!s.placed) continue;
      if (!s.aside.empty()) {
        std::error_code ec;
        fs::remove(s.aside, ec);
      }
      DeleteFile(s.package.c_str());
    }
    // Registration once all are in.
    for (const StagedFile& s : staged) {
      // Waiting until the swaps are done means a registering file finds its new neighbours.
      // Programs are started with "/regserver"; libraries are loaded for their DllRegisterServer
      // export, and one without it is just unloaded.
      if (!s.placed || !s.registerFile) continue;
      if (s.program) {
        wp::StartProgram(s.target, {"/regserver"}, fs::path(s.target).parent_path().string());
      } else if (HMODULE library = LoadLibrary(s.target.c_str())) {
        using Register = long (*)();
        if (auto reg = reinterpret_cast<Register>(GetProcAddress(library, "DllRegisterServer"))) reg();
        FreeLibrary(library);
      }
    }
  }

  // A run that installed nothing keeps the install info for the next one,
  // as long as one of its packages is still there to try.
  bool retry = !result.installed && std::any_of(job.packages.begin(), job.packages.end(), [](const std::string& p) {
    return FileExists(p.c_str());
  });
  // Once one file is in, the install info goes even if other packages failed.
  if (!retry) DeleteFile(job.installInfoPath.c_str());
  for (const std::string& path : PruneBackups(root)) {
    if (job.quietBox) job.quietBox("删除备份目录\"" + path + "\"失败，请稍后手工删除。", MB_OK | MB_ICONEXCLAMATION);
  }
  result.error = error;
  result.resultText = text(error ? kTextInstallFailed : kTextInstallDone);
  if (error && !result.failed.empty()) {
    result.resultText += "\n\n未能安装：";
    for (const std::string& f : result.failed) result.resultText += "\n" + f;
  }
  // After an error the temp folder stays, and with it any package kept for another try.
  if (!error) DeleteFolderTree(job.tempFolder);
  if (!result.installed) return result;
  // The block is written only if product 3 was chosen, has a known root, and at least one of the
  // block's first four bytes is not zero.
  if (std::find(job.chosenProducts.begin(), job.chosenProducts.end(), 3u) != job.chosenProducts.end() &&
      (job.listBlock[0] | job.listBlock[1] | job.listBlock[2] | job.listBlock[3]) && job.productRoots.count(3)) {
    std::string plugins = ResolveExistingCase(job.productRoots[3] + "/plugins");
    EnsureDirectory(plugins.c_str());
    WriteFile(plugins + "/SecuritId.dat", job.listBlock, kListBlockSize, 0644);
  }
  for (const auto& [product, entries] : job.checkLists) {
    if (!job.productRoots.count(product)) continue;
    std::string folder = job.productRoots[product];
    // The list is written anew as "checkv2.txt", and a "check.txt" in the same folder is dropped.
    DeleteFile(ResolveExistingCase(folder + "/check.txt").c_str());
    std::string lines;
    for (const InstallCheckEntry& e : entries) {
      char line[1024];
      // File 12 of package 3 with folder "sub/" and name "a.so" becomes "12:3:sub/a.so". Folder
      // and name are joined as they are, so the folder must bring its own separator.
      std::snprintf(line, sizeof line, "%d:%d:%s%s\r\n", int(e.fileId), int(e.package), e.folder.c_str(), e.name.c_str());
      lines += line;
    }
    WriteFile(ResolveExistingCase(folder + "/checkv2.txt"), lines.data(), lines.size(), 0644);
    std::string plugins = ResolveExistingCase(folder + "/plugins");
    EnsureDirectory(plugins.c_str());
    std::string lan = std::to_string(job.languageId);
    WriteFile(plugins + "/lan.dat", lan.data(), lan.size(), 0644);
    // The terminal rebuilds its tool-bar options after an update of that product.
    if (!job.toolbarProductName.empty() && job.productNames[product] == job.toolbarProductName)
      DeleteFile(ResolveExistingCase(folder + "/Settings/Toolbar.opt").c_str());
  }
  return result;
}
