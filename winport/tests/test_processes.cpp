#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "clock.h"
#include "message_box.h"
#include "messages.h"
#include "paths.h"
#include "process.h"
#include "temp_folder.h"

namespace {

TEST(Paths, SafeJoinKeepsOutsideNamesInTheirFolder) {
  EXPECT_EQ(wp::SafeJoin("/data/f10", "600000.txt"), "/data/f10/600000.txt");
  EXPECT_EQ(wp::SafeJoin("/data/f10/", "a b.dat"), "/data/f10/a b.dat");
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
  EXPECT_EQ(GetModuleFileName(nullptr, path, 4), 3u);

  std::string before = wp::WorkFolder();
  TempFolder dir;
  ASSERT_TRUE(SetCurrentDirectory(dir.path().c_str()));
  char cwd[512];
  EXPECT_EQ(GetCurrentDirectory(sizeof cwd, cwd), dir.path().size());
  EXPECT_EQ(wp::WorkFolder(), dir.path() + "/");
  EXPECT_EQ(GetCurrentDirectory(2, cwd), dir.path().size() + 1);
  wp::SetWorkFolder(before);
}

TEST(Libraries, LoadsALibraryAndFindsItsExport) {
  std::string path = std::string(QUILL_TEST_MODULE);
  HMODULE module = LoadLibrary(path.c_str());
  ASSERT_NE(module, nullptr);
  using Export = int (*)(int, int);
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

TEST(Processes, StartsAProgramWithItsArgumentsVerbatim) {
  TempFolder dir;
  std::string out = dir / "args.txt";
  std::vector<std::string> args = {"args", out, "/model=1 /slient=1", "$(touch pwned); echo", "中文"};
  int64_t pid = wp::StartProgram(QUILL_IPC_PEER, args, dir.path());
  ASSERT_NE(pid, 0);
  DWORD start = GetTickCount();
  std::vector<std::string> lines;
  while (GetTickCount() - start < 5000) {
    std::ifstream in(out);
    lines.clear();
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() == 3) break;
    Sleep(10);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"/model=1 /slient=1", "$(touch pwned); echo", "中文"}));
  EXPECT_NE(access((dir / "pwned").c_str(), F_OK), 0);
  EXPECT_EQ(wp::StartProgram("/no/such/program", {}), 0);
  EXPECT_FALSE(wp::OpenWithDesktop("--help"));
}

TEST(Processes, ImageNameOfARunningProcess) {
  EXPECT_EQ(wp::ProcessImageName(GetCurrentProcessId()), wp::ProgramFolder() + "winport_tests");
  EXPECT_TRUE(wp::IsProcessAlive(GetCurrentProcessId()));
  EXPECT_EQ(wp::ProcessImageName(0x7FFFFFF0), "");
  EXPECT_FALSE(wp::IsProcessAlive(0));
}

int g_hookCalls = 0;

TEST(MessageBoxStandIn, LogsAndAnswersTheDefaultUntilAWindowLayerHooksIn) {
  EXPECT_EQ(MessageBox(0, "初始化插件系统失败", "MeriKorvane", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(MessageBox(0, "?", nullptr, MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(0, "?", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(0, "?", nullptr, MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
  wp::SetMessageBoxHook([](HWND, const char*, const char* caption, UINT) -> int {
    ++g_hookCalls;
    return std::string(caption) == "MeriKorvane" ? IDCANCEL : IDABORT;
  });
  wp::SetApplicationName("MeriKorvane");
  EXPECT_EQ(AfxMessageBox("x", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(g_hookCalls, 1);
  wp::SetMessageBoxHook(nullptr);
  EXPECT_EQ(AfxMessageBox("x", MB_OKCANCEL), IDOK);
}

}  // namespace
