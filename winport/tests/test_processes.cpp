/*
 * Checks the port's path, library, process, memory-probe and message-box calls against the running
 * system. Tests that start the helper program pass it a mode word and, after that, the file it
 * writes to. Starting does not wait for the helper, so WaitForLines polls that file until the
 * expected number of lines is there. The work folder and the message-box hook belong to the whole
 * process, so the tests that change them put them back at the end.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "clock.h"
#include "message_box.h"
#include "messages.h"
#include "paths.h"
#include "process.h"
#include "sync.h"
#include "temp_folder.h"

namespace {

TEST(Paths, SafeJoinKeepsOutsideNamesInTheirFolder) {
  EXPECT_EQ(wp::SafeJoin("/data/f10", "600000.txt"), "/data/f10/600000.txt");
  EXPECT_EQ(wp::SafeJoin("/data/f10/", "a b.dat"), "/data/f10/a b.dat");
  // Backslashes and drive prefixes are refused as well, because such names may be written the
  // Windows way.
  const char* refused[] = {"", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd", "C:evil", "\\\\host\\s"};
  for (const char* name : refused) EXPECT_FALSE(wp::SafeJoin("/data", name)) << name;
  EXPECT_FALSE(wp::SafeJoin("/data", std::string("a\0b", 3)));
  EXPECT_TRUE(wp::SafeJoin("/data", "..."));  // just a name
}

TEST(Paths, ProgramAndWorkFolders) {
  std::string program = wp::ProgramFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '/');
  EXPECT_EQ(access((program + "winport_tests").c_str(), X_OK), 0);
  char path[512];
  DWORD n = GetModuleFileName(nullptr, path, sizeof path);
  EXPECT_EQ(std::string(path, n), program + "winport_tests");
  // Four bytes hold three characters and the terminator, and the result counts the three.
  EXPECT_EQ(GetModuleFileName(nullptr, path, 4), 3u);

  std::string before = wp::WorkFolder();
  TempFolder dir;
  ASSERT_TRUE(SetCurrentDirectory(dir.path().c_str()));
  char cwd[512];
  EXPECT_EQ(GetCurrentDirectory(sizeof cwd, cwd), dir.path().size());
  EXPECT_EQ(wp::WorkFolder(), dir.path() + "/");
  // When the buffer is too small the result is the size needed, terminator included: for a path of
  // 10 characters 11 here, but 10 from the successful call above.
  EXPECT_EQ(GetCurrentDirectory(2, cwd), dir.path().size() + 1);
  wp::SetWorkFolder(before);
}

TEST(Libraries, LoadsALibraryAndFindsItsExport) {
  std::string path = std::string(QUILL_TEST_MODULE);
  HMODULE module = LoadLibrary(path.c_str());
  ASSERT_NE(module, nullptr);
  using Export = int (*)(int, int);
  // The cast must match the export exactly, as nothing checks it. For version 31 the library
  // returns the object number plus 1, hence 101 for 100.
  auto fn = reinterpret_cast<Export>(GetProcAddress(module, "QuillGetDllObject"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(100, 31), 101);
  EXPECT_EQ(GetProcAddress(module, "DllGetPluginObject"), nullptr);
  char name[512];
  DWORD n = GetModuleFileName(module, name, sizeof name);
  EXPECT_EQ(std::string(name, n), path);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(LoadLibrary("/no/such/library.so"), nullptr);
  EXPECT_EQ(wp::LibraryFileName("linklayer"), "liblinklayer.so");
}

TEST(Libraries, AnAddressTellsItsModule) {
  HMODULE module = LoadLibrary(QUILL_TEST_MODULE);
  ASSERT_NE(module, nullptr);
  void* fn = GetProcAddress(module, "QuillGetDllObject");
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(wp::ModuleOfAddress(fn), module);
  // Static, so its address lies in the program's own image and not on the stack.
  static const int inTheProgram = 0;
  EXPECT_EQ(wp::ModuleOfAddress(&inTheProgram), wp::ProgramModuleHandle());
  EXPECT_EQ(wp::ModuleOfAddress(nullptr), nullptr);
  char exe[512], program[512];
  DWORD n = GetModuleFileName(nullptr, exe, sizeof exe);
  EXPECT_EQ(GetModuleFileName(wp::ProgramModuleHandle(), program, sizeof program), n);
  EXPECT_EQ(std::string(program, n), std::string(exe, n));
  EXPECT_TRUE(FreeLibrary(module));
}

// The lines of a file that a started program writes, once it has written
// count of them (or what is there after five seconds).
std::vector<std::string> WaitForLines(const std::string& path, size_t count) {
  DWORD start = GetTickCount();
  std::vector<std::string> lines;
  while (GetTickCount() - start < 5000) {
    std::ifstream in(path);
    // The file is read from the start on each pass, so the lines of the pass before must go.
    lines.clear();
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // An exact match: surplus lines keep the loop going to the deadline and are then returned, so
    // the comparison in the test fails.
    if (lines.size() == count) break;
    Sleep(10);
  }
  return lines;
}

TEST(Processes, StartsAProgramWithItsArgumentsVerbatim) {
  TempFolder dir;
  std::string out = dir / "args.txt";
  // The helper uses up the first two; the other three come back one per line. A shell on the way
  // would split the one with spaces and run the touch, which would leave the file pwned in the
  // start folder.
  std::vector<std::string> args = {"args", out, "/model=1 /slient=1", "$(touch pwned); echo", "中文"};
  int64_t pid = wp::StartProgram(QUILL_IPC_PEER, args, dir.path());
  ASSERT_NE(pid, 0);
  EXPECT_EQ(WaitForLines(out, 3), (std::vector<std::string>{"/model=1 /slient=1", "$(touch pwned); echo", "中文"}));
  EXPECT_NE(access((dir / "pwned").c_str(), F_OK), 0);
  EXPECT_EQ(wp::StartProgram("/no/such/program", {}), 0);
  EXPECT_FALSE(wp::OpenWithDesktop("--help"));
}

TEST(Processes, ANamedMutexIsSeenByAnotherProcessUntilItIsClosed) {
  // The single-instance test of a program: a second process finds the
  // mutex while the first holds it open, and a successor started after it
  // was closed does not.
  TempFolder dir;
  std::string name = "quill-test-instance-" + std::to_string(GetCurrentProcessId());
  // Each call names its own file, so an answer from the call before cannot be read again. A failed
  // start gives an empty list, which matches neither expectation.
  auto peerSees = [&](const char* file) {
    std::string out = dir / file;
    if (wp::StartProgram(QUILL_IPC_PEER, {"mutex", out, name}) == 0) return std::vector<std::string>{};
    return WaitForLines(out, 1);
  };
  HANDLE mutex = CreateMutex(nullptr, FALSE, name.c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(peerSees("held"), std::vector<std::string>{"exists"});
  CloseHandle(mutex);
  EXPECT_EQ(peerSees("closed"), std::vector<std::string>{"new"});
}

TEST(Processes, ImageNameOfARunningProcess) {
  EXPECT_EQ(wp::ProcessImageName(GetCurrentProcessId()), wp::ProgramFolder() + "winport_tests");
  EXPECT_TRUE(wp::IsProcessAlive(GetCurrentProcessId()));
  EXPECT_EQ(wp::ProcessImageName(0x7FFFFFF0), "");
  // 0 names no single process; for the POSIX kill call it means the caller's group, so it has to
  // be refused by itself.
  EXPECT_FALSE(wp::IsProcessAlive(0));
}

TEST(Processes, CommandLinesSplitAndQuoteByTheOriginalRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"/model=1 /pwnd=123  /startmain=0", {"/model=1", "/pwnd=123", "/startmain=0"}},
      {"  \t", {}},
      {"\"C:\\Program Files\\x.exe\" a", {"C:\\Program Files\\x.exe", "a"}},
      {"a\\\\b c\\", {"a\\\\b", "c\\"}},        // backslashes alone stay
      {"\"a\\\"b\"", {"a\"b"}},                    // 2n+1 before a quote: literal quote
      {"\"a\\\\\" b", {"a\\", "b"}},                // 2n before a quote: it closes
      {"x\"y z\"w", {"xy zw"}},                       // quotes group inside a word
      {"\"\"", {""}},                                  // an empty argument
  };
  for (const auto& c : cases) EXPECT_EQ(wp::SplitCommandLine(c.line), c.args) << c.line;

  // Quoting gives every argument back unchanged.
  const std::vector<std::string> awkward = {"plain", "", "two words", "q\"uote", "end\\", "dir\\ x\\", "\\\"", "中文 名"};
  std::string line;
  // Joins the quoted arguments with spaces, so an argument whose quoting is wrong would split or
  // merge with its neighbour.
  for (const auto& a : awkward) line += (line.empty() ? "" : " ") + wp::QuoteArgument(a);
  EXPECT_EQ(wp::SplitCommandLine(line), awkward) << line;

  // The process's own command line starts with the program.
  std::vector<std::string> own = wp::SplitCommandLine(GetCommandLine());
  ASSERT_FALSE(own.empty());
  EXPECT_NE(own[0].find("winport_tests"), std::string::npos);
}

TEST(Processes, StartsAProgramFromACommandLine) {
  TempFolder dir;
  std::string out = dir / "args.txt";
  // Holds the arguments alone, without the program name. The folder may contain spaces, so the
  // path is quoted; the last argument stays whole as /pwnd=7 x.
  std::string line = "args " + wp::QuoteArgument(out) + " /model=2 \"/pwnd=7 x\"";
  ASSERT_NE(wp::StartProgramWithCommandLine(QUILL_IPC_PEER, line, dir.path()), 0);
  EXPECT_EQ(WaitForLines(out, 2), (std::vector<std::string>{"/model=2", "/pwnd=7 x"}));
}

TEST(Processes, HandsOverASecretOnlyToTheStartedProgram) {
  TempFolder dir;
  const std::string secret = "pässwörd 123";
  struct Case {
    const char* name;
    std::string handOver;
    const char* expectFirst;
  } cases[] = {
      {"a password", secret, "pässwörd 123"},
      {"nothing to hand over", "", ""},
  };
  for (const auto& c : cases) {
    std::string out = dir / "handover.txt";
    // Removes the output of the case before, which WaitForLines would otherwise take for the new
    // answer.
    std::remove(out.c_str());
    int64_t pid = wp::StartProgramWithHandOver(QUILL_IPC_PEER, {"handover", out}, dir.path(), c.handOver);
    ASSERT_GT(pid, 0) << c.name;
    std::vector<std::string> lines = WaitForLines(out, 4);
    ASSERT_EQ(lines.size(), 4u) << c.name;
    EXPECT_EQ(lines[0], c.expectFirst) << c.name;
    EXPECT_EQ(lines[1], "once") << c.name;
    // Neither the command line nor the environment carries it.
    if (!c.handOver.empty()) {
      EXPECT_EQ(lines[2].find(secret), std::string::npos);
      EXPECT_EQ(lines[3].find(secret), std::string::npos);
    }
  }
  // A program started without a hand-over has none to take.
  EXPECT_FALSE(wp::TakeHandOver().has_value());
  EXPECT_EQ(wp::StartProgramWithHandOver("/no/such/program", {}, "", secret), 0);
  EXPECT_EQ(wp::StartProgramWithHandOver(QUILL_IPC_PEER, {"args", dir / "x"}, "/no/such/folder", secret), 0);
  EXPECT_EQ(wp::StartProgramWithHandOver(QUILL_IPC_PEER, {}, "", std::string(wp::kMaxHandOver + 1, 'x')), 0);
}

// A program that ends before it takes the hand-over leaves a pipe without
// a reader: the starter reports it, and lives on.
TEST(Processes, AProgramThatEndsAtOnceDoesNotEndItsStarter) {
  // Repeated because it is a race whether the program ends before or after the text is written to
  // it.
  for (int i = 0; i < 20; ++i) {
    int64_t pid = wp::StartProgramWithHandOver("/bin/true", {}, "", "secret");
    // 0 is allowed, since the write may find the pipe without a reader. By default that raises
    // SIGPIPE, which would end this process.
    EXPECT_GE(pid, 0);
  }
}

TEST(Memory, ProbesReadabilityWithoutFaulting) {
  const long page = sysconf(_SC_PAGESIZE);
  void* block = mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  auto* bytes = static_cast<uint8_t*>(block);
  // Makes the second page unreadable, so the border lies exactly at bytes + page: four bytes from
  // page - 4 end before it, eight reach four bytes into it.
  ASSERT_EQ(mprotect(bytes + page, size_t(page), PROT_NONE), 0);
  const int onStack = 5;
  struct Case {
    const char* name;
    const void* address;
    size_t length;
    bool readable;
  } cases[] = {
      {"a stack object", &onStack, sizeof onStack, true},
      {"a whole readable page", bytes, size_t(page), true},
      {"the last bytes before the guard", bytes + page - 4, 4, true},
      {"across into the guard page", bytes + page - 4, 8, false},
      {"inside the guard page", bytes + page, 4, false},
      {"null", nullptr, 4, false},
      {"a low address", reinterpret_cast<const void*>(uintptr_t(0x1000)), 4, false},
  };
  for (const auto& c : cases) EXPECT_EQ(wp::IsReadableMemory(c.address, c.length), c.readable) << c.name;
  munmap(block, size_t(page) * 2);
}

// The hook captures nothing, so it counts its calls here.
int g_hookCalls = 0;

TEST(MessageBoxStandIn, LogsAndAnswersTheDefaultUntilAWindowLayerHooksIn) {
  // With no hook the answer is the default button: the first one, or the second with
  // MB_DEFBUTTON2, such as IDNO for MB_YESNO.
  EXPECT_EQ(MessageBox(0, "初始化插件系统失败", "MeriKorvane", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(MessageBox(0, "?", nullptr, MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(0, "?", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(0, "?", nullptr, MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
  // Answers IDCANCEL only for the expected caption, so the AfxMessageBox call below also proves
  // that the application name is used as its caption.
  wp::SetMessageBoxHook([](HWND, const char*, const char* caption, UINT) -> int {
    ++g_hookCalls;
    return std::string(caption) == "MeriKorvane" ? IDCANCEL : IDABORT;
  });
  wp::SetApplicationName("MeriKorvane");
  EXPECT_EQ(AfxMessageBox("x", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(g_hookCalls, 1);
  // Null brings the built-in answer back, so the same call now gives IDOK.
  wp::SetMessageBoxHook(nullptr);
  EXPECT_EQ(AfxMessageBox("x", MB_OKCANCEL), IDOK);
}

}  // namespace
