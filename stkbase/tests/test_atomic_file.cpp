#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "atomic_file.h"
#include "support.h"

using stktest::TempDir;

namespace {

// What is on disk, read past the file writer.
std::string OnDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return in ? out.str() : std::string("<none>");
}

std::string Read(const std::string& path, size_t limit = 64u << 20) {
  std::string out;
  return stkfile::ReadWholeFile(path, out, limit) ? out : std::string("<unread>");
}

// A file handed to the writer reads as its newest bytes from the moment it
// is handed, while the disk still holds the old file, and is on disk once
// the writes are finished.
TEST(FileWriter, AHandedFileReadsAsItsNewestBytesBeforeAndAfterItIsWritten) {
  TempDir dir;
  const std::string a = dir.file("sub/a.txt");
  const std::string b = dir.file("b.txt");
  ASSERT_TRUE(stkfile::WriteFileAtomically(b, "old b"));

  stkfile::HoldFileWrites(true);
  stkfile::WriteFileSoon(a, "first a");
  stkfile::WriteFileSoon(b, "new b");
  stkfile::WriteFileSoon(a, "second a");
  EXPECT_EQ(Read(a), "second a");
  EXPECT_EQ(Read(b), "new b");
  EXPECT_EQ(Read(b, 3), "<unread>");  // the limit holds for handed bytes too
  EXPECT_EQ(OnDisk(a), "<none>");
  EXPECT_EQ(OnDisk(b), "old b");

  stkfile::HoldFileWrites(false);
  EXPECT_TRUE(stkfile::FinishFileWrites());
  EXPECT_EQ(OnDisk(a), "second a");
  EXPECT_EQ(OnDisk(b), "new b");
  // Written and forgotten: the readers go to the disk again.
  ASSERT_TRUE(stkfile::WriteFileAtomically(b, "rewritten b"));
  EXPECT_EQ(Read(b), "rewritten b");
  EXPECT_EQ(Read(a), "second a");
}

// A write that fails leaves the old file, is reported by the next finish
// only, and does not keep its bytes readable in place of the disk's.
TEST(FileWriter, AFailedWriteKeepsTheOldFileAndIsReportedOnce) {
  TempDir dir;
  const std::string path = dir.file("kept.txt");
  ASSERT_TRUE(stkfile::WriteFileAtomically(path, "kept"));
  // The temporary file cannot be made where a folder stands.
  std::filesystem::create_directory(path + ".tmp" + std::to_string(::getpid()));
  stkfile::WriteFileSoon(path, "lost");
  EXPECT_FALSE(stkfile::FinishFileWrites());
  EXPECT_EQ(OnDisk(path), "kept");
  EXPECT_EQ(Read(path), "kept");
  EXPECT_TRUE(stkfile::FinishFileWrites());
}

// A terminal killed while its writer writes leaves the old file or the
// new one whole, never a part of either.
TEST(FileWriter, AKillDuringTheWritesLeavesAWholeFile) {
  TempDir dir;
  const std::string path = dir.file("cache.dat");
  const std::string before(1u << 20, 'o');
  ASSERT_TRUE(stkfile::WriteFileAtomically(path, before));
  for (int delayUs : {0, 2000, 20000}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      for (char c = 'a'; c <= 'z'; ++c) {
        stkfile::WriteFileSoon(path, std::string(8u << 20, c));
        if (c == 'a') {
          char one = 1;
          if (::write(ready[1], &one, 1) != 1) ::_exit(4);
        }
        ::usleep(1000);
      }
      for (;;) ::pause();
    }
    ::close(ready[1]);
    pollfd pfd{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 20000), 1) << "the child did not get ready";
    ::close(ready[0]);
    ::usleep(useconds_t(delayUs));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string after = OnDisk(path);
    if (after == before) continue;
    ASSERT_EQ(after.size(), 8u << 20) << "after " << delayUs << " µs";
    EXPECT_EQ(after.find_first_not_of(after[0]), std::string::npos) << "after " << delayUs << " µs";
  }
}

}  // namespace
