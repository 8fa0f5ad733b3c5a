// The updater's start before the wizard and its exit: the password handed
// over, the hidden run that has none, the single instance, the folders and
// the program's own MD5, and the copy of a self-update put in place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <QByteArray>
#include <QtGlobal>

#include "md5.h"
#include "paths.h"
#include "temp_folder.h"
#include "update_app.h"
#include "updater_message_box.h"

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test process its own single-instance mutex: the updater's name is
// one per machine, and tests run side by side.
class TestIdentity : public CProductIdentity {
 public:
  TestIdentity() { mutexName_ += "_TEST_" + std::to_string(getpid()); }
};

class TestApp : public CUpdateApp {
 public:
  TestApp() { identity = std::make_unique<TestIdentity>(); }
};

class UpdateApp : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = folder / "upkeeper";
    Write(exe, "the installed updater");
  }
  void TearDown() override { SetQuietModeSource(0, 0); }
  TempFolder folder;
  std::string exe;
};

TEST_F(UpdateApp, AHiddenDownloadWithoutAPasswordEndsAtOnce) {
  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    TestApp app;
    EXPECT_EQ(app.Start({"/model=1", "/slient=1", "/pid=10001"}, exe, none), -1);
    EXPECT_FALSE(DirectoryExists((folder / "__upkeeper_temp").c_str()));
  }
  // The mutex went with it: the next run starts.
  TestApp next;
  EXPECT_EQ(next.Start({"/model=1", "/slient=1", "/pid=10001"}, exe, std::string("secret")), std::nullopt);
}

TEST_F(UpdateApp, StartTakesThePasswordSetsUpTheFoldersAndHoldsTheMutex) {
  TestApp app;
  ASSERT_EQ(app.Start({"/model=1", "/slient=1", "/pwnd=42", "/alias=fox"}, exe, std::string("secret")),
            std::nullopt);
  EXPECT_EQ(app.switches.credential, "secret");
  EXPECT_EQ(app.switches.loginType, kLoginAlias);
  EXPECT_EQ(app.switches.notifyWindow, 42u);
  EXPECT_TRUE(app.IsQuiet());
  EXPECT_EQ(app.exeFileName, "upkeeper");
  EXPECT_EQ(app.installRoot, folder.path() + "/");
  EXPECT_EQ(app.tempFolder, folder.path() + "/__upkeeper_temp/");
  EXPECT_TRUE(DirectoryExists(app.tempFolder.c_str()));
  EXPECT_EQ(app.installInfoPath, app.tempFolder + "setupinfo.kf");
  std::string bytes = Read(exe);
  uint8_t digest[16];
  Md5Digest(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), digest);
  EXPECT_EQ(std::memcmp(app.selfMd5, digest, 16), 0);

  // The shortcut folders follow the user's data folder.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(folder / "data"));
  UpdatePathContext paths = app.PathContext();
  EXPECT_EQ(paths.installRoot, app.installRoot);
  EXPECT_EQ(paths.programs, folder / "data/applications");
  EXPECT_FALSE(paths.desktop.empty());
  qunsetenv("XDG_DATA_HOME");

  // A second updater meanwhile ends, quietly in quiet mode.
  TestApp second;
  EXPECT_EQ(second.Start({"/model=2", "/slient=1"}, exe, std::nullopt), -1);

  // A broker account keeps its account number as the credential.
  app.Exit(0);
  TestApp broker;
  ASSERT_EQ(broker.Start({"/model=0", "/brokeralias=8888/123456"}, exe, std::string("secret")), std::nullopt);
  EXPECT_EQ(broker.switches.credential, "123456");
}

TEST_F(UpdateApp, TheSelfUpdateCopyReplacesTheInstalledUpdaterAndStartsIt) {
  std::string temp = folder / "__upkeeper_temp";
  ASSERT_TRUE(EnsureDirectory(temp.c_str()));
  std::string marker = folder / "started.txt", password = folder / "password.txt";
  // The newer updater: it notes its arguments and the password handed over.
  std::string newer = "#!/bin/sh\ncat <&\"$QUILL_HANDOVER_FD\" > '" + password + "'\necho \"$@\" > '" + marker + "'\n";
  Write(temp + "/upkeeper", newer);
  chmod((temp + "/upkeeper").c_str(), 0755);

  TestApp copy;
  ASSERT_EQ(copy.Start({"/model=1", "/slient=1", "/selfupdate=127.0.0.9", "/pid=10001"}, temp + "/upkeeper",
                       std::string("secret")),
            std::nullopt);
  EXPECT_TRUE(copy.switches.runningAsCopy);
  EXPECT_EQ(copy.tempFolder, temp + "/");
  EXPECT_EQ(copy.installRoot, folder.path() + "/");
  EXPECT_TRUE(copy.installInfoPath.empty());
  EXPECT_EQ(copy.Exit(0), 0);
  EXPECT_EQ(Read(exe), newer);
  struct stat st {};
  ASSERT_EQ(stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The new program writes the marker from a process of its own.
  for (int i = 0; i < 1000 && Read(marker).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Read(marker), "/model=1 /pwnd=0 /startmain=0 /slient=1 /md5=1 /autostart=127.0.0.9 /pid=10001\n");
  EXPECT_EQ(Read(password), "secret");
}

}  // namespace
