/*
 * Runs the Windows-style file calls against real files in a temporary folder and reads the results
 * back by other means. The small helpers write a file with a given mode, read it whole, and list a
 * folder, so a test does not rely on the calls it checks. The first group covers folders, listing,
 * deleting and copying, the second the handles from CreateFile. Failures are checked by return
 * value and in many places by GetLastError too.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "clock.h"
#include "file_handle.h"
#include "file_list.h"
#include "messages.h"
#include "paths.h"
#include "process.h"
#include "sync.h"
#include "temp_folder.h"

namespace {

// The mode is set after the writing, so a file can be made read-only with its content in place,
// and chmod is not narrowed by the umask.
void Write(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the permission bits and drops the file type; a path that cannot be examined gives 0.
mode_t Mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(Files, FolderChainsAndTheTests) {
  TempFolder dir;
  std::string chain = dir / "temp/a/b/";
  EXPECT_FALSE(DirectoryExists(chain.c_str()));
  EXPECT_EQ(EnsureDirectory(chain.c_str()), 1);
  EXPECT_TRUE(DirectoryExists(chain.c_str()));
  EXPECT_TRUE(DirectoryExists((dir / "temp/a/b").c_str()));
  EXPECT_EQ(EnsureDirectory((dir / "temp/a").c_str()), 1);  // already there
  EXPECT_FALSE(FileExists(chain.c_str()));

  // A file in the way of a chain: no folder, and the file stays a file.
  Write(dir / "setupinfo.kf", "x", 0644);
  // setupinfo.kf is a plain file, so no folder can be made below it or in its place.
  EXPECT_EQ(EnsureDirectory((dir / "setupinfo.kf/sub").c_str()), 0);
  EXPECT_EQ(EnsureDirectory((dir / "setupinfo.kf").c_str()), 0);
  EXPECT_TRUE(FileExists((dir / "setupinfo.kf").c_str()));
  EXPECT_FALSE(DirectoryExists((dir / "setupinfo.kf").c_str()));

  for (const char* nothing : {"", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(EnsureDirectory(nothing), 0);
    EXPECT_FALSE(FileExists(nothing));
    EXPECT_FALSE(DirectoryExists(nothing));
  }
  EXPECT_FALSE(FileExists((dir / "missing").c_str()));
  EXPECT_TRUE(DirectoryExists("/"));
}

TEST(Files, TheExtensionListingFindsPlainFilesInAnyCase) {
  TempFolder dir;
  for (const char* name : {"a.for", "X.FOR", "a.b.for", "b.Fo", "forx", ".for", "note.txt"}) Write(dir / name, "", 0644);
  std::filesystem::create_directory(dir / "folder.for");
  std::vector<std::string> names = wp::ListFilesWithExtension(dir.path(), ".for");
  // The listing's order is not relied on. Sorted by bytes, "." comes before "X" and "X" before
  // "a", and "a.b.for" comes before "a.for".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".for", "X.FOR", "a.b.for", "a.for"}));
  EXPECT_TRUE(wp::ListFilesWithExtension(dir / "missing", ".for").empty());
  EXPECT_TRUE(wp::ListFilesWithExtension("", ".for").empty());

  // An empty folder is a folder all the same.
  std::filesystem::create_directory(dir / "empty");
  EXPECT_TRUE(DirectoryExists((dir / "empty").c_str()));
  EXPECT_TRUE(wp::ListFilesWithExtension(dir / "empty", ".for").empty());
}

TEST(Files, DeleteFileRemovesFilesButNoFolders) {
  TempFolder dir;
  std::string cache = dir / "cs.dat";
  // Mode 0444 shows that a read-only file can be deleted too.
  Write(cache, "signed", 0444);
  EXPECT_TRUE(DeleteFile(cache.c_str()));
  EXPECT_FALSE(FileExists(cache.c_str()));
  // Cleared first, so that the code checked below must come from the failing call.
  SetLastError(0);
  EXPECT_FALSE(DeleteFile(cache.c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(EnsureDirectory((dir / "folder").c_str()), 1);
  EXPECT_FALSE(DeleteFile((dir / "folder").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DirectoryExists((dir / "folder").c_str()));
  EXPECT_FALSE(DeleteFile(nullptr));
}

TEST(Files, CopyReplacesTheTargetWholeWithTheSourcesPermissions) {
  TempFolder dir;
  std::string source = dir / "new-upkeeper";
  std::string target = dir / "upkeeper";
  Write(source, "new build", 0755);
  Write(target, "old", 0444);  // read-only, as an installed file may be

  // The cases share one target and run in order: the three failures must leave "old" in place, so
  // the successful copy has to come last.
  struct Case {
    const char* name;
    const char* from;
    BOOL failIfExists;
    bool ok;
    DWORD error;
    const char* after;
  } cases[] = {
      {"existing target kept", "new-upkeeper", TRUE, false, ERROR_FILE_EXISTS, "old"},
      {"missing source", "absent", FALSE, false, ERROR_FILE_NOT_FOUND, "old"},
      {"a folder is no source", ".", FALSE, false, ERROR_ACCESS_DENIED, "old"},
      {"replaced", "new-upkeeper", FALSE, true, 0, "new build"},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CopyFile((dir / c.from).c_str(), target.c_str(), c.failIfExists), c.ok ? TRUE : FALSE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    EXPECT_EQ(Read(target), c.after) << c.name;
  }
  // The target was 0444 before, so 0755 must have come from the source.
  EXPECT_EQ(Mode(target), 0755u);
  // The exact set of names shows that neither the failed copies nor the successful one left a
  // temporary file behind.
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"new-upkeeper", "upkeeper"}));

  // A new target, and failIfExists with no target.
  EXPECT_TRUE(CopyFile(source.c_str(), (dir / "copy").c_str(), TRUE));
  EXPECT_EQ(Read(dir / "copy"), "new build");
  // The missing parent folders are not created by a copy.
  EXPECT_FALSE(CopyFile(source.c_str(), (dir / "no/such/folder").c_str(), FALSE));
}

TEST(Files, CopyReplacesAProgramWhileItRuns) {
  // Writing into a running program's file fails on this system; the copy
  // takes the program's place instead, and the running one goes on.
  TempFolder dir;
  std::string program = dir / "sleeper";
  ASSERT_TRUE(CopyFile("/bin/sleep", program.c_str(), FALSE));
  int64_t pid = wp::StartProgram(program, {"30"});
  ASSERT_GT(pid, 0);
  // Just after the start the process may not yet show the new program as its image, so the test
  // polls for up to five seconds before going on.
  DWORD start = GetTickCount();
  while (wp::ProcessImageName(DWORD(pid)) != program && GetTickCount() - start < 5000) Sleep(10);
  ASSERT_EQ(wp::ProcessImageName(DWORD(pid)), program);

  Write(dir / "replacement", "#!/bin/sh\nexit 0\n", 0755);
  EXPECT_TRUE(CopyFile((dir / "replacement").c_str(), program.c_str(), FALSE));
  EXPECT_EQ(Read(program), "#!/bin/sh\nexit 0\n");
  EXPECT_TRUE(wp::IsProcessAlive(DWORD(pid)));
  // Ends the sleeper now instead of leaving it to run out its 30 seconds.
  kill(pid_t(pid), SIGTERM);
}

}  // namespace

TEST(FileHandles, WriteReadSeekAndCloseThroughOneHandleTable) {
  TempFolder dir;
  const std::string path = dir / "lines.63t";
  HANDLE out = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(out, "abcdef", 6, &n, nullptr));
  EXPECT_EQ(n, 6u);
  // Moving back to offset 2 makes the next write replace "cd", so "abcdef" becomes "abXYef" at the
  // same length.
  EXPECT_EQ(SetFilePointer(out, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_TRUE(WriteFile(out, "XY", 2, &n, nullptr));
  EXPECT_FALSE(wp::FileWriteFailed(out));
  // Reading through a handle opened for writing fails and is no write.
  char b[8] = {};
  EXPECT_FALSE(ReadFile(out, b, 2, &n, nullptr));
  EXPECT_FALSE(wp::FileWriteFailed(out));
  EXPECT_TRUE(CloseHandle(out));
  EXPECT_EQ(Read(path), "abXYef");
  // A closed handle is no file any more.
  EXPECT_FALSE(WriteFile(out, "z", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // A handle that is not in the table counts as failed, so a caller that asks too late is not told
  // that its writes succeeded.
  EXPECT_TRUE(wp::FileWriteFailed(out));

  HANDLE in = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(ReadFile(in, b, 4, &n, nullptr));
  EXPECT_EQ(std::string(b, n), "abXY");
  // The file has 6 bytes, so one before the end is offset 5. The next read asks for 4 bytes and
  // gets the single "f", and the one after it succeeds with 0 bytes, which is how the end shows.
  EXPECT_EQ(SetFilePointer(in, -1, nullptr, FILE_END), 5u);
  EXPECT_TRUE(ReadFile(in, b, 4, &n, nullptr));  // short at the end
  EXPECT_EQ(std::string(b, n), "f");
  EXPECT_TRUE(ReadFile(in, b, 4, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // A position before the beginning of the file is refused.
  EXPECT_EQ(SetFilePointer(in, -10, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  // A write through a read handle is remembered as failed.
  EXPECT_FALSE(WriteFile(in, "z", 1, &n, nullptr));
  EXPECT_TRUE(wp::FileWriteFailed(in));
  EXPECT_TRUE(CloseHandle(in));
  EXPECT_EQ(Read(path), "abXYef");

  EXPECT_EQ(CreateFile((dir / "missing").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // A folder cannot be opened as a file, even for reading.
  EXPECT_EQ(CreateFile(dir.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // CREATE_NEW fails because the file exists already.
  EXPECT_EQ(CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST(FileHandles, AWriteThatTheDeviceRefusesStaysRemembered) {
  // This Linux device refuses written data as if the disk were full, which gives a real write
  // error without filling one.
  HANDLE full = CreateFile("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (full == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no /dev/full";
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(full, "line", 4, &n, nullptr));
  EXPECT_TRUE(WriteFile(full, "", 0, &n, nullptr));  // nothing to write succeeds
  // The successful empty write in between must not wipe out the earlier failure.
  EXPECT_TRUE(wp::FileWriteFailed(full));
  EXPECT_TRUE(CloseHandle(full));
}
