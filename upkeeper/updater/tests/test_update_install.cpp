// The installation of downloaded packages: every package checked and
// staged before anything is written, a bad one or one whose target cannot
// be replaced the failure of that record alone, the backup first, three
// backups kept,
// registration of signed files only, the per-product files; and the
// rollback to a backup, undone when it cannot finish.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>

#include "code_signature.h"
#include "md5.h"
#include "message_box.h"
#include "temp_folder.h"
#include "update_install.h"
#include "update_paths.h"
#include "update_records.h"

namespace {

namespace fs = std::filesystem;

// Creates the parent folders, so a test can name a path several levels deep in one call. The
// stream is a temporary closed at the end of its statement, so the text is on disk before chmod
// runs. The chmod sets the exact mode whatever the umask is, and also resets it on a file that was
// there before.
void Write(const std::string& path, const std::string& text, mode_t mode = 0644) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), mode);
}
// A file that cannot be opened reads as an empty string. Comparing with non-empty text therefore
// also proves that the file exists, and a polling loop can treat empty as "not written yet".
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Signing works on byte vectors, the file helpers on strings. Both conversions copy byte for byte,
// so zero bytes inside a library or a package head survive.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// A local time's seconds (the backup names are local time).
int64_t Local(int y, int mo, int d, int h, int mi, int s) {
  struct tm tm {};
  // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // -1 lets mktime decide whether daylight saving applies; a fixed 0 would shift summer times by
  // an hour in some zones.
  tm.tm_isdst = -1;
  return int64_t(mktime(&tm));
}

// How a package differs from what its head should say. A length of -1 means the true content size;
// the fields are 64-bit and signed so that this stays distinct from an announced length of 0.
struct HeadChange {
  int64_t lengthA = -1, lengthB = -1;
  std::string extra;       // bytes after the content
  bool changeContent = false;
};

// Gives each test a small installation of its own in a temporary folder, with the message boxes
// replaced by recorded texts and prepared answers. Tests run once through RunJob, or take a Job,
// change its fields and pass it to RunInstall.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    root = folder.path() + "/";
    temp = root + "__upkeeper_temp/";
    fs::create_directories(temp);
    Write(root + "termmain", "terminal 1", 0755);
    Write(root + "Plugins/a.dat", "plugins 1");
    Write(root + "Dlls/libquote.so", "quote library 1");
    Write(root + "libshell.so", "shell library 1");
    // The key must exist before the updater is written: the updater is signed with it, and the
    // registration test signs its packages with the same key to count as the same publisher.
    publisher = MakeSigningKey();
    updater = root + "upkeeper";
    Write(updater, Text(SignBytes(Bytes("the running updater"), publisher)), 0755);
  }

  // A complete package file for the target, its head changed as asked.
  std::string Package(uint32_t number, const std::string& target, const std::string& content, uint32_t reg = 0,
                      const HeadChange& change = {}) {
    UdpFileHead head;
    head.fileId = number;
    head.package = number;
    // The digest is taken from the content as given, before any change to the body below. With
    // changeContent the lengths still agree and only the digest fails to match.
    Md5Digest(reinterpret_cast<const uint8_t*>(content.data()), int(content.size()), head.md5);
    head.target = target;
    // The two lengths are set independently, so a test can make them disagree with each other or,
    // when both are changed alike, with the file.
    head.lengthA = change.lengthA >= 0 ? uint32_t(change.lengthA) : uint32_t(content.size());
    head.lengthB = change.lengthB >= 0 ? uint32_t(change.lengthB) : uint32_t(content.size());
    head.registerFlag = reg;
    UpdateBytes bytes = WriteUdpFileHead(head);
    std::string body = content;
    // Flips the lowest bit of the first byte and keeps the size. Needs content that is not empty.
    if (change.changeContent) body[0] ^= 1;
    char name[16];
    // Eight digits with leading zeros: number 1 gives "00000001.udp", 12 characters and the
    // terminator. Even a ten-digit number would fit into the 16 bytes.
    std::snprintf(name, sizeof name, "%08u.udp", number);
    std::string path = temp + name;
    Write(path, Text(bytes) + body + change.extra);
    return path;
  }

  // A job with fixed time and language whose callbacks write into the fixture. They hold a pointer
  // to it, so a job must not outlive its test.
  InstallJob Job(std::vector<std::string> packages) {
    InstallJob job;
    job.set = {root, "termmain"};
    job.tempFolder = temp;
    job.installInfoPath = temp + "setupinfo.kf";
    job.runningUpdater = updater;
    job.packages = std::move(packages);
    job.languageId = 2052;
    job.unixSeconds = Local(2024, 3, 1, 10, 0, 0);
    // Each text becomes its number in angle brackets, so the expectations below check which texts
    // are joined and in what order, independent of their wording.
    job.text = [](UINT id) { return "<" + std::to_string(id) + ">"; };
    // Records the text, then takes the next prepared answer. With none left, a plain OK box gets
    // OK and a question gets Abort, so a question the test did not expect ends the run instead of
    // being repeated by an endless Retry.
    job.box = [this](const std::string& text, UINT type) {
      boxes.push_back(text);
      if (answers.empty()) return type == MB_OK ? int(IDOK) : int(IDABORT);
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    // The question about a failed backup comes through here and is kept apart from the boxes.
    // Without a prepared answer it is answered Yes, so the run goes on.
    job.quietBox = [this](const std::string& text, UINT) {
      questions.push_back(text);
      if (questionAnswers.empty()) return int(IDYES);
      int a = questionAnswers.front();
      questionAnswers.pop_front();
      return a;
    };
    return job;
  }

  // Folder names only, newest serial first; GetBackupRoot(root) has to be put in front to reach
  // the files.
  std::vector<std::string> Backups() { return ListBackupFolders(root); }
  InstallResult RunJob(std::vector<std::string> packages) {
    InstallJob job = Job(std::move(packages));
    return RunInstall(job);
  }

  TempFolder folder;
  std::string root, temp, updater;
  std::vector<uint8_t> publisher;
  // These lists grow over all runs of a test. A test that runs more than once and counts boxes
  // clears them in between.
  std::vector<std::string> boxes, questions;
  std::deque<int> answers, questionAnswers;
};

// The plain successful run: two targets replaced, one created together with its folder, one folder
// deleted.
TEST_F(Install, BacksUpThenReplacesEveryTargetAndCleansUp) {
  Write(root + "Help/old.txt", "an old page");
  InstallJob job = Job({Package(1, root + "termmain", "terminal 2"), Package(2, root + "Plugins/a.dat", "plugins 2"),
                        Package(3, root + "Plugins/new/b.dat", "new plugin")});
  job.deletePaths = {root + "Help/"};
  Write(job.installInfoPath, "info");
  InstallResult r = RunInstall(job);
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.resultText, "<61284>");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Read(root + "termmain"), "terminal 2");
  // A replaced program keeps its mode.
  struct stat st {};
  ASSERT_EQ(stat((root + "termmain").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(Read(root + "Plugins/new/b.dat"), "new plugin");
  EXPECT_FALSE(fs::exists(root + "Help"));
  // After a run without a failure the whole temp folder goes, with the packages and the install
  // info in it.
  EXPECT_FALSE(fs::exists(temp));
  ASSERT_EQ(Backups().size(), 1u);
  std::string b = GetBackupRoot(root) + Backups()[0] + "/";
  EXPECT_EQ(Backups()[0].substr(0, 9), "00000001_");
  EXPECT_EQ(Read(b + "termmain"), "terminal 1");
  EXPECT_EQ(Read(b + "Plugins/a.dat"), "plugins 1");
  // No package touched the two libraries, yet they are in the backup: it holds the program's files
  // as a set, not only the targets about to be replaced.
  EXPECT_EQ(Read(b + "Dlls/libquote.so"), "quote library 1");
  EXPECT_EQ(Read(b + "libshell.so"), "shell library 1");
  // Nothing staged is left beside the targets.
  for (const auto& e : fs::recursive_directory_iterator(root))
    EXPECT_EQ(e.path().filename().string().find(".upkeeper-"), std::string::npos) << e.path().string();
}

// Each head or content that does not hold is that record's failure alone:
// its package is deleted and reported by a box that names it, the good
// ones are installed after the backup, which keeps what they replaced.
TEST_F(Install, ABadPackageIsThatRecordsFailureAlone) {
  // The content "terminal 2" has 10 bytes. In the first row one length is therefore right and the
  // other one short; in the row with the added byte both lengths are right and the file is 11
  // bytes longer than its head. 20971520 is 20 * 1024 * 1024.
  struct Row {
    const char* what;
    HeadChange change;
  } rows[] = {
      {"lengths differ", {10, 9, "", false}},
      {"an empty file", {0, 0, "", false}},
      {"length at the ceiling", {20971520, 20971520, "", false}},
      {"a byte more than announced", {-1, -1, "x", false}},
      {"content changed after the download", {-1, -1, "", true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    boxes.clear();
    // All rows share one fixture, so the previous row's backup and installed files are undone
    // here. Without this the check for exactly one backup would fail from the second row on.
    fs::remove_all(root + "Backup");
    Write(root + "termmain", "terminal 1", 0755);
    Write(root + "Plugins/a.dat", "plugins 1");
    fs::create_directories(temp);
    std::string first = Package(1, root + "Plugins/a.dat", "plugins 2");
    // The bad package stands between two good ones, which shows that neither the record before it
    // nor the one after it is affected.
    std::string bad = Package(2, root + "termmain", "terminal 2", 0, row.change);
    std::string last = Package(3, root + "Plugins/new.dat", "a new plugin");
    InstallJob job = Job({first, bad, last});
    Write(job.installInfoPath, "info");
    InstallResult r = RunInstall(job);
    EXPECT_TRUE(r.error);
    EXPECT_TRUE(r.installed);
    // The failed list names the target, while the box below starts with the path of the package.
    EXPECT_EQ(r.failed, std::vector<std::string>{root + "termmain"});
    EXPECT_EQ(r.resultText, "<61273>\n\n未能安装：\n" + root + "termmain");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], bad + "<61275><61252>\r\n文件：" + root + "termmain");
    EXPECT_EQ(Read(root + "termmain"), "terminal 1");
    EXPECT_EQ(Read(root + "Plugins/a.dat"), "plugins 2");
    EXPECT_EQ(Read(root + "Plugins/new.dat"), "a new plugin");
    ASSERT_EQ(Backups().size(), 1u);
    std::string b = GetBackupRoot(root) + Backups()[0] + "/";
    // termmain is backed up although its own package was refused, because the backup does not
    // depend on which records passed.
    EXPECT_EQ(Read(b + "termmain"), "terminal 1");
    EXPECT_EQ(Read(b + "Plugins/a.dat"), "plugins 1");
    for (const std::string& p : {first, bad, last}) EXPECT_FALSE(fs::exists(p)) << p;
    // Something was installed: the install info has done its work; the
    // temp folder stays after a failure.
    EXPECT_FALSE(fs::exists(job.installInfoPath));
    EXPECT_TRUE(fs::exists(temp));
  }
}

// A head cut short ends the run there: what came before is installed,
// what follows is not (its package stays for a later run).
TEST_F(Install, AHeadCutShortStopsTheRecordsAfterIt) {
  std::string first = Package(1, root + "Plugins/a.dat", "plugins 2");
  // Five bytes cannot hold a head, so no target is known. That is why the box expected below has
  // only the package's path and lacks the line naming a file, unlike a package whose head can be
  // read.
  Write(temp + "00000002.udp", "short");
  std::string after = Package(3, root + "termmain", "terminal 2");
  InstallResult r = RunJob({first, temp + "00000002.udp", after});
  EXPECT_TRUE(r.error);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], temp + "00000002.udp<61275><61252>");
  EXPECT_EQ(Read(root + "Plugins/a.dat"), "plugins 2");
  EXPECT_EQ(Read(root + "termmain"), "terminal 1");
  EXPECT_TRUE(fs::exists(after));
  EXPECT_FALSE(fs::exists(temp + "00000002.udp"));
}

// Targets that cannot be replaced: a folder where the file goes, a file
// where its folder goes. Ignore passes that record over, Abort also those
// after it; the others stay installed and the backup keeps the old files.
TEST_F(Install, ATargetThatCannotBeReplacedIsThatRecordsFailure) {
  // The two obstacles show up at different stages. A new file can be staged beside the folder
  // b.dat and fails only when put in place; below the file "Help" no folder can be made, so that
  // record fails while staging. Package 3 is therefore reported before package 2.
  fs::create_directories(root + "Plugins/b.dat/inside");
  Write(root + "Help", "a file where a folder goes");
  std::string a = Package(1, root + "Plugins/a.dat", "plugins 2");
  std::string b = Package(2, root + "Plugins/b.dat", "b");
  std::string c = Package(3, root + "Help/index.html", "help");
  std::string d = Package(4, root + "termmain", "terminal 2");
  // Used in the order of the boxes: Retry and then Ignore for Help/index.html, Ignore for b.dat.
  // The obstacle is still there after Retry, so the same box appears twice.
  answers = {IDRETRY, IDIGNORE, IDIGNORE};
  InstallResult r = RunJob({a, b, c, d});
  EXPECT_TRUE(r.error);
  EXPECT_EQ(r.failed, (std::vector<std::string>{root + "Help/index.html", root + "Plugins/b.dat"}));
  ASSERT_EQ(boxes.size(), 3u) << "asked again after Retry";
  EXPECT_EQ(boxes[0], root + "Help/index.html<61267><61268><61269>");
  EXPECT_EQ(boxes[1], boxes[0]);
  EXPECT_EQ(boxes[2], root + "Plugins/b.dat<61267><61268><61269>");
  EXPECT_EQ(Read(root + "Plugins/a.dat"), "plugins 2");
  EXPECT_EQ(Read(root + "termmain"), "terminal 2");
  EXPECT_TRUE(fs::is_directory(root + "Plugins/b.dat/inside"));
  EXPECT_EQ(Read(root + "Help"), "a file where a folder goes");
  ASSERT_EQ(Backups().size(), 1u);
  EXPECT_EQ(Read(GetBackupRoot(root) + Backups()[0] + "/termmain"), "terminal 1");
  // Records passed over with Ignore lose their packages like the installed ones; only Abort, tried
  // below, keeps them.
  for (const std::string& p : {a, b, c, d}) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& e : fs::recursive_directory_iterator(root))
    EXPECT_EQ(e.path().filename().string().find(".upkeeper-"), std::string::npos) << e.path().string();

  // Abort at the folder: the records after it are left for a later run.
  fs::create_directories(temp);
  // Set back to the old text, so that an installation of package 6 despite the Abort would show.
  Write(root + "Plugins/a.dat", "plugins 1");
  std::string e = Package(5, root + "Plugins/b.dat", "b");
  std::string f = Package(6, root + "Plugins/a.dat", "plugins 3");
  boxes.clear();
  answers = {IDABORT};
  InstallJob job = Job({e, f});
  Write(job.installInfoPath, "info");
  r = RunInstall(job);
  EXPECT_TRUE(r.error);
  EXPECT_FALSE(r.installed);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Read(root + "Plugins/a.dat"), "plugins 1");
  // The aborted record keeps its package as well as the one after it, and the install info stays
  // with them, so a later run has all it needs.
  EXPECT_TRUE(fs::exists(e));
  EXPECT_TRUE(fs::exists(f));
  // Nothing was installed and its packages are there: the next run tries again.
  EXPECT_EQ(Read(job.installInfoPath), "info");
}

// The install at the terminal's exit has nobody to answer: no box, each
// text in the log, and a file that cannot be written is passed over.
TEST_F(Install, AQuietRunShowsNoBoxAndLogsWhatItWouldHaveShown) {
  fs::create_directories(root + "Plugins/b.dat");
  std::string bad = Package(1, root + "termmain", "terminal 2", 0, {-1, -1, "", true});
  std::string locked = Package(2, root + "Plugins/b.dat", "b");
  std::string good = Package(3, root + "Plugins/a.dat", "plugins 2");
  // The good package comes last: it is installed only if the run passes over both failures without
  // an answer. The fixture's box would have answered Abort at the second.
  InstallJob job = Job({bad, locked, good});
  job.quiet = true;
  std::vector<std::string> logged;
  job.log = [&](const std::string& line) { logged.push_back(line); };
  InstallResult r = RunInstall(job);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(r.error);
  EXPECT_EQ(Read(root + "Plugins/a.dat"), "plugins 2");
  EXPECT_EQ(Read(root + "termmain"), "terminal 1");
  // Exactly two lines, one for each failure and in that order; the installed file adds none.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], bad + "<61275><61252>\r\n文件：" + root + "termmain");
  EXPECT_EQ(logged[1], root + "Plugins/b.dat<61267><61268><61269>");
}

// Every package refused: nothing to try again, so the install info goes;
// the deletions of the run are not applied either.
TEST_F(Install, ARunThatInstalledNothingKeepsTheInstallInfoOnlyWhilePackagesRemain) {
  Write(root + "Help/old.txt", "an old page");
  // Both announced lengths are 0, so the only package is refused when its head is checked.
  InstallJob job = Job({Package(1, root + "termmain", "terminal 2", 0, {0, 0, "", false})});
  job.deletePaths = {root + "Help/"};
  Write(job.installInfoPath, "info");
  InstallResult r = RunInstall(job);
  EXPECT_TRUE(r.error);
  EXPECT_FALSE(r.installed);
  EXPECT_FALSE(fs::exists(job.installInfoPath));
  EXPECT_EQ(Read(root + "Help/old.txt"), "an old page");
  // With no package left to install, the run ends before a backup is made.
  EXPECT_TRUE(Backups().empty());

  // A target in place of which stands a folder: staged, backed up, then
  // refused; the deletions come back.
  fs::create_directories(root + "Plugins/b.dat");
  fs::create_directories(temp);
  // This one passes the checks and fails only at the replacement, after the deletions were already
  // prepared. Since nothing was installed, the old page must be back with its content.
  job = Job({Package(2, root + "Plugins/b.dat", "b")});
  job.deletePaths = {root + "Help/"};
  job.quiet = true;
  r = RunInstall(job);
  EXPECT_FALSE(r.installed);
  EXPECT_EQ(Read(root + "Help/old.txt"), "an old page");
}

// A run killed after it moved a target aside and before it put the new
// one in: the next run brings the old one back first.
TEST_F(Install, ATargetLeftAsideByAKilledRunComesBack) {
  // The names a run uses beside a target: ".<name>.upkeeper-old" for the file moved aside and
  // ".<name>.upkeeper-new" for the staged one. Here the target itself is missing, as after a kill
  // between the two renames.
  fs::rename(root + "Plugins/a.dat", root + "Plugins/.a.dat.upkeeper-old");
  Write(root + "Plugins/.a.dat.upkeeper-new", "half");
  // Two records for the same target: the first is refused for its changed content, the second is
  // installed all the same.
  InstallResult r = RunJob({Package(1, root + "Plugins/a.dat", "plugins 2", 0, {-1, -1, "", true}),
                            Package(2, root + "Plugins/a.dat", "plugins 2")});
  EXPECT_EQ(Read(root + "Plugins/a.dat"), "plugins 2");
  ASSERT_EQ(Backups().size(), 1u);
  // The backup holds "plugins 1", so the old file was back in its place before the backup was
  // taken, not merely before the replacement.
  EXPECT_EQ(Read(GetBackupRoot(root) + Backups()[0] + "/Plugins/a.dat"), "plugins 1");
  EXPECT_FALSE(fs::exists(root + "Plugins/.a.dat.upkeeper-old"));
  EXPECT_FALSE(fs::exists(root + "Plugins/.a.dat.upkeeper-new"));
}

TEST_F(Install, NamesThatAreNotPackagesArePassedOverWithoutAnError) {
  Write(temp + "1234567.udp", "seven digits");
  // The first name has seven digits instead of eight; the second has the right form but lies in
  // the installation folder, not in the temp folder. Neither counts as a failure, in contrast to a
  // well-named package with a broken head.
  InstallJob job = Job({temp + "1234567.udp", root + "00000009.udp", Package(1, root + "Plugins/a.dat", "plugins 2")});
  InstallResult r = RunInstall(job);
  EXPECT_FALSE(r.error);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Read(root + "Plugins/a.dat"), "plugins 2");
}

TEST_F(Install, ATargetOutsideTheInstallationOrInItsOwnFoldersIsRefused) {
  TempFolder outside;
  // The pair holds a target and the reason shown for it. "backup" in lower case is refused like
  // "Backup", because the own folders are recognized without regard to case.
  const std::pair<std::string, std::string> cases[] = {
      {outside / "evil", "不在安装目录内"},
      {root + "Backup/x", "在备份目录(Backup)内"},
      {root + "backup/x", "在备份目录(Backup)内"},
      {root + "__upkeeper_temp/00000009.udp", "在临时目录(__upkeeper_temp)内"},
  };
  for (const auto& [target, why] : cases) {
    boxes.clear();
    fs::create_directories(temp);
    InstallResult r = RunJob({Package(1, target, "x"), Package(2, root + "Plugins/a.dat", "plugins 2")});
    EXPECT_TRUE(r.error) << target;
    // The message shows the path after its case was matched to what exists on disk. Earlier rounds
    // have already made "Backup", so the expected text goes through the same function instead of
    // using the target as spelled.
    std::string shown = ResolveExistingCase(target);
    EXPECT_EQ(r.failed, std::vector<std::string>{shown});
    ASSERT_EQ(boxes.size(), 1u) << target;
    EXPECT_EQ(boxes[0], "拒绝“" + shown + "”：目标" + why);
    EXPECT_EQ(Read(root + "Plugins/a.dat"), "plugins 2") << "the others are installed";
    // Puts the old text back, so the next round again proves that its good package was installed.
    Write(root + "Plugins/a.dat", "plugins 1");
  }
  EXPECT_FALSE(fs::exists(outside / "evil"));
  EXPECT_FALSE(fs::exists(root + "Backup/x"));
  EXPECT_FALSE(fs::exists(root + "backup/x"));
}

TEST_F(Install, WithoutAMainProgramNothingIsBackedUpAndNothingAsked) {
  // Without termmain there is no installed version to keep. The backup is skipped silently, which
  // differs from a backup that was tried and failed: only the latter asks.
  fs::remove(root + "termmain");
  InstallJob job = Job({Package(1, root + "Plugins/a.dat", "plugins 2")});
  EXPECT_FALSE(RunInstall(job).error);
  EXPECT_TRUE(questions.empty());
  EXPECT_FALSE(fs::exists(root + "Backup"));
  EXPECT_EQ(Read(root + "Plugins/a.dat"), "plugins 2");
}

TEST_F(Install, ABackupThatCannotBeMadeAsksAndNoChangesNothing) {
  // A regular file under this name keeps the backup folder from being created.
  Write(root + "Backup", "a file where the backups go");
  questionAnswers = {IDNO};
  std::string package = Package(1, root + "termmain", "terminal 2");
  InstallResult r = RunJob({package});
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("备份旧版本失败"), std::string::npos);
  EXPECT_EQ(Read(root + "termmain"), "terminal 1");
  EXPECT_TRUE(fs::exists(package));
  // No ends the run before it counts as one, and the package stays in place; the second run below
  // uses that same file.
  EXPECT_FALSE(r.ran);
  // Yes (the quiet answer) installs without a backup.
  questionAnswers = {IDYES};
  std::vector<std::string> logged;
  InstallJob job = Job({package});
  job.log = [&](const std::string& line) { logged.push_back(line); };
  r = RunInstall(job);
  EXPECT_FALSE(r.error);
  EXPECT_EQ(Read(root + "termmain"), "terminal 2");
  EXPECT_EQ(Read(root + "Backup"), "a file where the backups go");
  ASSERT_FALSE(logged.empty());
}

// Run n makes backup n, which holds the text it replaced: backup 1 "terminal 1", backup 4
// "terminal 4", while termmain ends as "terminal 5". The fourth run removes backup 1.
TEST_F(Install, FourInstallsKeepTheThreeNewestBackups) {
  // Two in one second, then the clock going back.
  int64_t times[] = {Local(2024, 3, 1, 10, 0, 0), Local(2024, 3, 1, 10, 0, 0), Local(2023, 1, 1, 9, 0, 0),
                     Local(2024, 3, 2, 8, 0, 0)};
  for (int i = 0; i < 4; ++i) {
    InstallJob job = Job({Package(1, root + "termmain", "terminal " + std::to_string(i + 2))});
    job.unixSeconds = times[i];
    fs::create_directories(temp);
    ASSERT_FALSE(RunInstall(job).error);
  }
  std::vector<std::string> names = Backups();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(GetBackupSerial(names[0]), 4u);
  EXPECT_EQ(GetBackupSerial(names[1]), 3u);
  EXPECT_EQ(GetBackupSerial(names[2]), 2u);
  // Position 9 skips the eight digits and the underscore; the next 15 characters are date and
  // time. Backup 3 carries the oldest date and still ranks above backup 2, because the serial
  // decides the age.
  EXPECT_EQ(names[1].substr(9, 15), "20230101.090000");
  EXPECT_EQ(Read(GetBackupRoot(root) + names[0] + "/termmain"), "terminal 4");
}

TEST_F(Install, OnlyFilesOfTheUpdatersPublisherAreRegistered) {
  std::string marker = root + "registered.txt";
  // Tells the test library where to note the name of the function that was called. The variable
  // belongs to the whole process, so it is removed at the end of the test.
  setenv("UPKEEPER_REGISTER_MARKER", marker.c_str(), 1);
  std::string library = Read(QUILL_TEST_REGISTER_LIBRARY);
  // A program with an interpreter: a script started with "/regserver".
  std::string probe = "#!/bin/sh\necho \"$@\" > '" + root + "probe.args'\nexit 0\n";
  InstallJob job = Job({Package(1, root + "Dlls/libreg.so", Text(SignBytes(Bytes(library), publisher)), 1),
                        Package(2, root + "regprobe.exe", Text(SignBytes(Bytes(probe), publisher)), 1)});
  ASSERT_FALSE(RunInstall(job).error);
  // Read without waiting: the library's registration is finished when RunInstall returns. The
  // program below is only started, so its result has to be polled for, up to 1000 times 20 ms, or
  // 20 seconds.
  EXPECT_EQ(Read(marker), "DllRegisterServer");
  std::string args;
  // The probe runs as a process of its own: it may take a while on a loaded machine.
  for (int i = 0; i < 1000 && (args = Read(root + "probe.args")).empty(); ++i) usleep(20000);
  EXPECT_EQ(args, "/regserver\n");
  // An unsigned one (or another publisher's) installs nothing.
  fs::create_directories(temp);
  // The first run's marker has to go, or it would look as if the refused library had been
  // registered.
  fs::remove(marker);
  std::vector<uint8_t> other = MakeSigningKey();
  // First the library without a signature, then with a valid one made with a different key. Both
  // are refused as a whole: the file is not even put in place.
  for (const std::string& content : {library, Text(SignBytes(Bytes(library), other))}) {
    InstallResult r = RunJob({Package(3, root + "Dlls/libother.so", content, 1)});
    EXPECT_TRUE(r.error);
    EXPECT_FALSE(fs::exists(root + "Dlls/libother.so"));
    EXPECT_FALSE(fs::exists(marker));
  }
  unsetenv("UPKEEPER_REGISTER_MARKER");
}

TEST_F(Install, WritesTheCheckLanguageAndSecurityFilesOfTheChosenProducts) {
  InstallJob job = Job({Package(1, root + "Plugins/a.dat", "plugins 2")});
  job.chosenProducts = {3, 15};
  // Product 3 has a folder of its own below the root; product 15 sits in the root itself, given
  // here without the closing slash.
  job.productRoots = {{3, root + "main"}, {15, root.substr(0, root.size() - 1)}};
  job.productNames = {{3, "行情终端"}, {15, "工具栏指标"}};
  job.toolbarProductName = "工具栏指标";
  // One entry of the check list; its two numbers, folder and file name are joined with colons to
  // "11:101:$ROOT$\Plugins\a.dat" and a line end.
  job.checkLists[15] = {{11, 101, "$ROOT$\\Plugins\\", "a.dat"}};
  // Fills the block with 1, 2, 3 and so on, so it is not all zero and the first byte of the
  // written file can be recognized.
  for (size_t i = 0; i < kListBlockSize; ++i) job.listBlock[i] = uint8_t(i + 1);
  Write(root + "check.txt", "old");
  Write(root + "Settings/Toolbar.opt", "options");
  ASSERT_FALSE(RunInstall(job).error);
  std::string block = Read(root + "main/plugins/SecuritId.dat");
  ASSERT_EQ(block.size(), 262u);
  EXPECT_EQ(uint8_t(block[0]), 1);
  EXPECT_EQ(Read(root + "checkv2.txt"), "11:101:$ROOT$\\Plugins\\a.dat\r\n");
  EXPECT_FALSE(fs::exists(root + "check.txt"));
  // The job's languageId as decimal text, without a line end.
  EXPECT_EQ(Read(root + "Plugins/lan.dat"), "2052");
  EXPECT_FALSE(fs::exists(root + "Settings/Toolbar.opt"));
  // Without product 3 chosen (or with a zero block) no security file.
  EXPECT_FALSE(fs::exists(root + "plugins/SecuritId.dat"));
}

TEST(BackupNames, SerialsDatesAndOrder) {
  // The serial is the number before the first underscore. No digits or no underscore gives 0,
  // which a real backup does not use since numbering starts at 1.
  EXPECT_EQ(GetBackupSerial("00000012_20080131.235959_backup"), 12u);
  EXPECT_EQ(GetBackupSerial("_20080131.235959_backup"), 0u);
  EXPECT_EQ(GetBackupSerial("nounderscore"), 0u);
  // The date is cut out of the name and not checked against the folder's time. A name without the
  // separators or without the time part gives an empty text.
  EXPECT_EQ(FormatBackupDate("00000012_20080131.235959_backup"), "2008年01月31日 23时59分59秒");
  EXPECT_EQ(FormatBackupDate("00000012-20080131-235959"), "");
  EXPECT_EQ(FormatBackupDate("00000012_20080131_backup"), "");
  EXPECT_TRUE(IsBackupFolderName("00000012_20080131.235959_backup"));
  // One deviation each: parts too short, seven digits, a character after the suffix, a letter in
  // the serial. The check must be strict, since folders recognized as backups may be deleted when
  // old.
  for (const char* other : {"1_2.3_4", "0000001_20080131.235959_backup", "00000012_20080131.235959_backupx",
                            "0000001a_20080131.235959_backup"})
    EXPECT_FALSE(IsBackupFolderName(other)) << other;
  TempFolder folder;
  std::string root = folder.path() + "/";
  for (const char* name : {"00000002_20240101.000000_backup", "00000010_20200101.000000_backup",
                           "00000003_20250101.000000_backup", "x_y.z_w", "00000004_20240101.000000_backup.txt"})
    fs::create_directories(root + "Backup/" + name);
  // The two foreign names are dropped and the rest sorted by serial, descending: 10, 3, 2. By
  // date, number 3 from 2025 would come first.
  std::vector<std::string> names = ListBackupFolders(root);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "00000010_20200101.000000_backup");
  EXPECT_EQ(names[1], "00000003_20250101.000000_backup");
  EXPECT_EQ(names[2], "00000002_20240101.000000_backup");
  // The next serial is the newest + 1, whatever the time.
  EXPECT_EQ(MakeBackupFolderName(root, Local(2001, 2, 3, 4, 5, 6)), root + "Backup/00000011_20010203.040506_backup/");
  TempFolder empty;
  // Without a Backup folder the numbering begins at 1.
  EXPECT_EQ(MakeBackupFolderName(empty.path() + "/", Local(2001, 2, 3, 4, 5, 6)),
            empty.path() + "/Backup/00000001_20010203.040506_backup/");
}

TEST_F(Install, TheFolderWalksNeverFollowALinkOutOfTheInstallation) {
  TempFolder outside;
  Write(outside / "keep.txt", "outside");
  // The link leads from a folder that is backed up to one outside. Following it would copy foreign
  // files into the backup, and deleting that backup could then reach the originals.
  fs::create_directory_symlink(outside.path(), root + "Plugins/link");
  InstallJob job = Job({Package(1, root + "termmain", "terminal 2")});
  ASSERT_FALSE(RunInstall(job).error);
  std::string b = GetBackupRoot(root) + Backups()[0] + "/";
  // symlink_status looks at the entry itself; a check that follows links would see only the folder
  // behind it.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(b + "Plugins/link")));
  ASSERT_TRUE(DeleteFolderTree(b));
  EXPECT_EQ(Read(outside / "keep.txt"), "outside");
}

TEST_F(Install, ARestoreBringsBackWhatTheBackupHeldAndRemovesIt) {
  ASSERT_FALSE(RunJob({Package(1, root + "termmain", "terminal 2")}).error);
  // Changes made after the backup: one file altered, one added, one library replaced. The restore
  // has to undo all three, not only what the run itself installed.
  Write(root + "Plugins/a.dat", "plugins 2");
  Write(root + "Plugins/extra.dat", "added later");
  Write(root + "Dlls/libquote.so", "quote library 2");
  std::string backup = GetBackupRoot(root) + Backups()[0] + "/";
  // Starts as true, so the false expected below must have been set by the call.
  bool left = true;
  ASSERT_TRUE(RestoreBackup({root, "termmain"}, backup, &left));
  EXPECT_FALSE(left);
  EXPECT_EQ(Read(root + "termmain"), "terminal 1");
  EXPECT_EQ(Read(root + "Plugins/a.dat"), "plugins 1");
  // The backup did not hold this file, so it goes: the folder is brought back as it was, not
  // merged with what is there now.
  EXPECT_FALSE(fs::exists(root + "Plugins/extra.dat"));
  EXPECT_EQ(Read(root + "Dlls/libquote.so"), "quote library 1");
  // A finished restore uses up its backup. The same path then serves below as the backup that is
  // gone.
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_FALSE(fs::exists(root + ".upkeeper-restore"));
  // A backup that is gone changes nothing.
  EXPECT_FALSE(RestoreBackup({root, "termmain"}, backup, &left));
  EXPECT_EQ(Read(root + "termmain"), "terminal 1");
}

}  // namespace
