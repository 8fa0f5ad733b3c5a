// The background download as the terminal starts it after its sign-on: a
// hidden run signs in through the self-update answer's host, fetches the
// packages into its temp folder, leaves "setupinfo.kf" and tells the
// terminal's window once; and the faults of the server, each of which
// ends the run with -1 and writes nothing outside the temp folder.
#include "update_road.h"

#include "install_info_file.h"
#include "md5.h"
#include "peer_support.h"
#include "update_records.h"
#include "updater_launch.h"

namespace upkeeper_road {
namespace {

const char kTerminalScript[] =
    "#!/bin/sh\n"
    "# the new terminal: records how it was started\n"
    "echo \"$@\" > \"$(dirname \"$0\")/started.args\"\n";

class BackgroundDownload : public UpdateRoad {
 protected:
  void SetUp() override {
    UpdateRoad::SetUp();
    Write(inst + "/termmain", "the old terminal", true);
    Write(inst + "/Plugins/quotes.dat", "old quotes");
    Write(inst + "/Help/old.txt", "a page the list no longer names");
    Write(serverFolder + "/termmain.bin", kTerminalScript);
    std::string plugin;
    while (plugin.size() < 30000) plugin += "quote data " + std::to_string(plugin.size()) + "\n";
    Write(serverFolder + "/quotes.bin", plugin);
    Write(serverFolder + "/manifest.txt",
          "user\t10001\n"
          "product\t15\tCalvore\t行情终端\n"
          "module\t15\t1\t001\t1\t0\t1\t主程序\n"
          "module\t15\t2\t001001\t0\t0\t1\t行情插件\n"
          "file\t1\t10\t100\t$ROOT$\\\ttermmain\ttermmain.bin\t0\n"
          "file\t2\t11\t101\t$ROOT$\\Plugins\\\tquotes.dat\tquotes.bin\t1\n"
          "file\t1\t12\t102\t$ROOT$\\\tupkeeper\ttermmain.bin\t0\n"
          "cleanup\t15\t$ROOT$\\Help\\\n"
          "shortcut\t10\t10\t$DESKTOP$\t行情终端\t1\n");
  }

  int RunBackground(bool withPassword = true) {
    UpdaterLaunch launch = BuildUpdaterLaunch(inst + "/", true, true, window.m_hWnd, 0, "10001");
    EXPECT_EQ(launch.program, updater);
    return Run(launch.program, launch.arguments, "secret", withPassword);
  }

  // Nothing but the temp folder changed in the installation.
  void ExpectInstallationUntouched() {
    EXPECT_EQ(Read(inst + "/termmain"), "the old terminal");
    EXPECT_EQ(Read(inst + "/Plugins/quotes.dat"), "old quotes");
    EXPECT_EQ(Read(inst + "/Help/old.txt"), "a page the list no longer names");
    for (const auto& e : std::filesystem::directory_iterator(inst)) {
      std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "termmain" || name == "Plugins" || name == "Help" || name == "upkeeper" ||
                  name == "__upkeeper_temp" || name == "Media" || name == "upkeeper.ini")
          << name;
    }
    EXPECT_EQ(Read(updater), Read(QUILL_BIN_DIR "/upkeeper"));
  }

  NotifyWindow window{"WM_UPKEEPER_NOTIFY_DOWNLOAD_COMPLETE"};
};

TEST_F(BackgroundDownload, FetchesThePackagesLeavesTheInstallInfoAndTellsTheTerminalOnce) {
  StartPeers();
  ASSERT_EQ(RunBackground(), 0) << LastLog();
  EXPECT_EQ(window.count, 1);
  ExpectInstallationUntouched();
  std::string temp = inst + "/__upkeeper_temp/";
  CInstallInfoFile info;
  ASSERT_TRUE(info.Load(temp + "setupinfo.kf"));
  ASSERT_EQ(info.packages().size(), 2u);
  EXPECT_EQ(info.packages()[0], temp + "00000100.udp");
  EXPECT_EQ(info.packages()[1], temp + "00000101.udp");
  // The cleanup travels to the install: nothing is deleted now.
  ASSERT_EQ(info.deletePaths().size(), 1u);
  EXPECT_EQ(info.deletePaths()[0], inst + "/Help/old.txt");
  ASSERT_EQ(info.shortcuts().size(), 1u);
  EXPECT_EQ(info.shortcuts()[0].folder, Desktop());
  EXPECT_EQ(info.shortcuts()[0].target, inst + "/termmain");
  EXPECT_EQ(info.shortcuts()[0].option, 1u);
  // A complete package: the head for the record, then the content.
  std::string package = Read(temp + "00000101.udp");
  UdpFileHead head;
  ASSERT_TRUE(ReadUdpFileHead(reinterpret_cast<const uint8_t*>(package.data()), package.size(), head));
  EXPECT_EQ(head.fileId, 11u);
  EXPECT_EQ(head.target, inst + "/Plugins/quotes.dat");
  EXPECT_EQ(head.lengthA, head.lengthB);
  EXPECT_EQ(package.substr(kUdpFileHeadSize), Read(serverFolder + "/quotes.bin"));
  // The list's own updater is never fetched.
  EXPECT_FALSE(std::filesystem::exists(temp + "00000102.udp"));
  // The sign data stay sealed.
  std::string defs = Read(inst + "/Media/updatedefs.dat");
  EXPECT_FALSE(defs.empty());
  EXPECT_EQ(std::filesystem::status(inst + "/Media/updatedefs.dat").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(BackgroundDownload, WithoutAPasswordEndsAtOnce) {
  StartPeers();
  EXPECT_EQ(RunBackground(false), -1);
  EXPECT_EQ(window.count, 0);
  EXPECT_FALSE(std::filesystem::exists(inst + "/__upkeeper_temp"));
}

TEST_F(BackgroundDownload, PermissionRefusedEndsSilently) {
  StartPeers({"deny"});
  EXPECT_EQ(RunBackground(), -1);
  EXPECT_EQ(window.count, 0);
  EXPECT_FALSE(std::filesystem::exists(inst + "/__upkeeper_temp/setupinfo.kf"));
  ExpectInstallationUntouched();
}

// One run per fault of the update service: each ends with -1, keeps no
// complete package, leaves no install info and tells nobody.
class ServerFault : public BackgroundDownload, public ::testing::WithParamInterface<const char*> {};

TEST_P(ServerFault, EndsTheRunWritingNothingOutsideTheTempFolder) {
  StartPeers({GetParam()});
  EXPECT_EQ(RunBackground(), -1) << LastLog();
  EXPECT_EQ(window.count, 0);
  EXPECT_FALSE(std::filesystem::exists(inst + "/__upkeeper_temp/setupinfo.kf"));
  ExpectInstallationUntouched();
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerFault,
                         ::testing::Values("wrong-md5", "bad-payload", "long-list", "short-package", "dotdot-target",
                                           "outside-shortcut", "redirect-loop"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The self-update server's faults: the answer is refused and the run ends.
class SelfUpdateFault : public BackgroundDownload, public ::testing::WithParamInterface<const char*> {};

TEST_P(SelfUpdateFault, EndsTheRunBeforeAnySignIn) {
  StartPeers({}, {GetParam()});
  EXPECT_EQ(RunBackground(), -1) << LastLog();
  EXPECT_EQ(window.count, 0);
  EXPECT_FALSE(std::filesystem::exists(inst + "/Media/updatedefs.dat"));
  ExpectInstallationUntouched();
}

INSTANTIATE_TEST_SUITE_P(Faults, SelfUpdateFault, ::testing::Values("status-500", "total-5242880", "payload-length"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The self-update chain: a newer updater signed by the same publisher is
// written beside the old one, the copy counts down and replaces it, and
// the replaced updater starts again and downloads.
class SelfUpdate : public BackgroundDownload {
 protected:
  void SetUp() override {
    BackgroundDownload::SetUp();
    key = root / "publisher.key";
    ASSERT_EQ(Run(QUILL_BIN_DIR "/signfile", {"--new-key", key}, "", false), 0);
    // The installed updater carries the publisher's signature; without its
    // debugging sections it fits the exchange's ceiling of 5 MiB.
    std::string program = root / "upkeeper.stripped";
    ASSERT_EQ(Run("/usr/bin/strip", {"-o", program, QUILL_BIN_DIR "/upkeeper"}, "", false), 0);
    ASSERT_EQ(Run(QUILL_BIN_DIR "/signfile", {"--key", key, "--in", program, "--out", updater}, "", false), 0);
    std::filesystem::permissions(updater, std::filesystem::perms(0755));
    // A newer build: other bytes, the same program.
    Write(root / "newer.unsigned", Read(program) + "a newer build\n");
    newer = root / "newer";
    ASSERT_EQ(Run(QUILL_BIN_DIR "/signfile", {"--key", key, "--in", root / "newer.unsigned", "--out", newer}, "", false), 0);
  }

  // Waits for the chain's last process to tell the terminal.
  bool WaitForNotice(int ms = 40000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (window.count == 0 && std::chrono::steady_clock::now() < deadline) {
      wp::PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return window.count > 0;
  }

  void ExpectReplacedAndDownloaded() {
    ASSERT_TRUE(WaitForNotice()) << LastLog();
    std::string temp = inst + "/__upkeeper_temp/";
    // The notice comes after the install info is written.
    EXPECT_TRUE(std::filesystem::exists(temp + "setupinfo.kf"));
    EXPECT_EQ(Read(updater), Read(newer));
    EXPECT_FALSE(std::filesystem::exists(temp + "upkeeper"));
    EXPECT_EQ(std::filesystem::status(updater).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);
    EXPECT_EQ(window.count, 1);
  }

  std::string key, newer;
};

TEST_F(SelfUpdate, ANewerSignedUpdaterReplacesTheOldOneWhichThenDownloads) {
  StartPeers({}, {}, newer);
  ASSERT_EQ(RunBackground(), 0) << LastLog();
  // The run itself only wrote the newer updater and started its copy.
  EXPECT_EQ(window.count, 0);
  ExpectReplacedAndDownloaded();
}

TEST_F(SelfUpdate, TheChainRunsThroughASocksProxy) {
  quill::tools::CPeerProcess socks;
  uint16_t port = quill::link::testing::StartMicrosocks(socks, address, root.path());
  ASSERT_NE(port, 0) << "microsocks did not start";
  StartPeers({}, {}, newer);
  std::string saved = wp::UserConfigFolder();
  wp::SetUserConfigFolder(config + "/quill");
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Pellune\\Calvore\\ProxyInfo", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                 nullptr);
  DWORD type = 3, proxyPort = port;
  RegSetValueEx(key, "ProxyType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&type), sizeof type);
  RegSetValueEx(key, "ProxyHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(address.c_str()), DWORD(address.size() + 1));
  RegSetValueEx(key, "ProxyPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&proxyPort), sizeof proxyPort);
  RegCloseKey(key);
  wp::SetUserConfigFolder(saved);
  ASSERT_EQ(RunBackground(), 0) << LastLog();
  ExpectReplacedAndDownloaded();
  socks.Stop();
}

TEST_F(SelfUpdate, AnUnsignedNewerUpdaterIsDeletedAndTheRunGoesOn) {
  StartPeers({}, {}, root / "newer.unsigned");
  std::string installed = Read(updater);
  ASSERT_EQ(RunBackground(), 0) << LastLog();
  EXPECT_EQ(window.count, 1);
  EXPECT_EQ(Read(updater), installed);
  EXPECT_FALSE(std::filesystem::exists(inst + "/__upkeeper_temp/upkeeper"));
  EXPECT_TRUE(std::filesystem::exists(inst + "/__upkeeper_temp/setupinfo.kf"));
}

// The install at the terminal's exit, after the background download.
class InstallAtExit : public BackgroundDownload {};

TEST_F(InstallAtExit, BacksUpInstallsAndStartsTheTerminalWithItsLogInOnly) {
  StartPeers();
  ASSERT_EQ(RunBackground(), 0) << LastLog();
  std::string oldPlugins = Read(inst + "/Plugins/quotes.dat");
  UpdaterLaunch launch = BuildInstallLaunch(inst + "/", true);
  // A silent finish ends with -1 whatever the install did; the terminal,
  // gone by then, reads nothing of it.
  ASSERT_EQ(Run(launch.program, launch.arguments, "", false), -1) << LastLog();
  // The backup holds what was installed before.
  std::vector<std::string> backups;
  for (const auto& e : std::filesystem::directory_iterator(inst + "/Backup")) backups.push_back(e.path().filename());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].substr(0, 9), "00000001_");
  std::string backup = inst + "/Backup/" + backups[0] + "/";
  EXPECT_EQ(Read(backup + "termmain"), "the old terminal");
  EXPECT_EQ(Read(backup + "Plugins/quotes.dat"), oldPlugins);
  // The installed files are the server's; the cleanup applied after the backup.
  EXPECT_EQ(Read(inst + "/termmain"), kTerminalScript);
  EXPECT_EQ(Read(inst + "/Plugins/quotes.dat"), Read(serverFolder + "/quotes.bin"));
  EXPECT_FALSE(std::filesystem::exists(inst + "/Help/old.txt"));
  EXPECT_FALSE(std::filesystem::exists(inst + "/__upkeeper_temp"));
  // The desktop entry of the install info.
  std::string entry = Read(Desktop() + "/行情终端.desktop");
  EXPECT_NE(entry.find("Exec=\"" + inst + "/termmain\""), std::string::npos) << entry;
  // The terminal starts with the log-in type and the user only.
  std::string args;
  for (int i = 0; i < 200 && (args = Read(inst + "/started.args")).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(args, "/LoginType=0 /User=10001\n");
}

// Among good packages, an empty file and one of 21 MB: the list and the
// download take them, the install refuses each on its own and installs the
// rest after the backup, the log names the refused ones, the old files of
// those stay, and the terminal starts again.
TEST_F(InstallAtExit, PackagesTheInstallerCannotTakeFailAloneAndTheRestIsInstalled) {
  Write(inst + "/Plugins/empty.dat", "the old empty file");
  Write(inst + "/Plugins/big.dat", "the old big file");
  Write(serverFolder + "/empty.bin", "");
  Write(serverFolder + "/big.bin", std::string(21 << 20, 'b'));
  Write(serverFolder + "/manifest.txt",
        Read(serverFolder + "/manifest.txt") +
            "file\t2\t13\t103\t$ROOT$\\Plugins\\\tempty.dat\tempty.bin\t0\n"
            "file\t2\t14\t104\t$ROOT$\\Plugins\\\tbig.dat\tbig.bin\t3\n");
  StartPeers();
  ASSERT_EQ(RunBackground(), 0) << LastLog();
  std::string temp = inst + "/__upkeeper_temp/";
  CInstallInfoFile info;
  ASSERT_TRUE(info.Load(temp + "setupinfo.kf"));
  EXPECT_EQ(info.packages().size(), 4u);
  EXPECT_EQ(Read(temp + "00000103.udp").size(), kUdpFileHeadSize);
  EXPECT_EQ(Read(temp + "00000104.udp").size(), kUdpFileHeadSize + (21u << 20));
  std::string oldPlugins = Read(inst + "/Plugins/quotes.dat");
  UpdaterLaunch launch = BuildInstallLaunch(inst + "/", true);
  ASSERT_EQ(Run(launch.program, launch.arguments, "", false), -1) << LastLog();
  std::string log = LastLog();
  for (const char* name : {"empty.dat", "big.dat"}) {
    std::string refused = "文件头部信息不正确\r\n请删除临时目录(__upkeeper_temp)，重新启动升级工具\r\n文件：" + inst +
                          "/Plugins/" + name;
    EXPECT_NE(log.find(refused), std::string::npos) << log;
  }
  EXPECT_NE(log.find("您没有正确完成升级！\n\n谢谢使用升级工具！\n\n未能安装：\n" + inst + "/Plugins/empty.dat\n" + inst +
                     "/Plugins/big.dat"),
            std::string::npos)
      << log;
  // The good ones are installed, the refused ones' old files stay.
  EXPECT_EQ(Read(inst + "/termmain"), kTerminalScript);
  EXPECT_EQ(Read(inst + "/Plugins/quotes.dat"), Read(serverFolder + "/quotes.bin"));
  EXPECT_EQ(Read(inst + "/Plugins/empty.dat"), "the old empty file");
  EXPECT_EQ(Read(inst + "/Plugins/big.dat"), "the old big file");
  EXPECT_FALSE(std::filesystem::exists(inst + "/Help/old.txt"));
  // The backup is whole: it holds what the good ones replaced.
  std::vector<std::string> backups;
  for (const auto& e : std::filesystem::directory_iterator(inst + "/Backup")) backups.push_back(e.path().filename());
  ASSERT_EQ(backups.size(), 1u);
  std::string backup = inst + "/Backup/" + backups[0] + "/";
  EXPECT_EQ(Read(backup + "termmain"), "the old terminal");
  EXPECT_EQ(Read(backup + "Plugins/quotes.dat"), oldPlugins);
  // Nothing left to install: no install info, no package.
  EXPECT_FALSE(std::filesystem::exists(temp + "setupinfo.kf"));
  EXPECT_FALSE(std::filesystem::exists(temp + "00000103.udp"));
  std::string args;
  for (int i = 0; i < 200 && (args = Read(inst + "/started.args")).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(args, "/LoginType=0 /User=10001\n");
}

// Packages an interrupted run left: a complete one with a matching head is
// kept and not fetched again; a provisional head, a name of seven digits
// and one of eight that reads 0 are deleted.
TEST_F(BackgroundDownload, AnEarlierRunsCompletePackageIsKeptTheRestDeleted) {
  StartPeers();
  std::string temp = inst + "/__upkeeper_temp/";
  WritePackage(temp, 11, 101, inst + "/Plugins/quotes.dat", Read(serverFolder + "/quotes.bin"));
  WritePackage(temp, 10, 100, inst + "/termmain", kTerminalScript, true);
  Write(temp + "1234567.udp", "seven digits");
  Write(temp + "00000000.udp", "reads 0");
  Write(temp + "left/over.txt", "a folder of an earlier run");
  auto kept = std::filesystem::last_write_time(temp + "00000101.udp");
  ASSERT_EQ(RunBackground(), 0) << LastLog();
  EXPECT_EQ(std::filesystem::last_write_time(temp + "00000101.udp"), kept);
  EXPECT_EQ(Read(temp + "00000100.udp").substr(kUdpFileHeadSize), kTerminalScript);
  EXPECT_FALSE(std::filesystem::exists(temp + "1234567.udp"));
  EXPECT_FALSE(std::filesystem::exists(temp + "00000000.udp"));
  EXPECT_FALSE(std::filesystem::exists(temp + "left"));
  // The server was asked for one package only (a 16-byte request).
  std::string log = Read(root / "updateserver.log");
  size_t packages = 0;
  for (size_t at = 0; (at = log.find("service=51000", at)) != std::string::npos; ++at)
    if (log.compare(log.find("length=", at), 10, "length=16 ") == 0) ++packages;
  EXPECT_EQ(packages, 1u) << log;
  EXPECT_EQ(window.count, 1);
}

// An install from a fixture of the install info, as a mode-2 run reads it:
// a shortcut of product 3 removes an old "calvore.exe" entry of the desktop
// and keeps another; records that point elsewhere are passed over.
TEST_F(UpdateRoad, AnInstallFromTheInstallInfoMakesItsShortcutsAndDropsOldEntries) {
  Write(inst + "/termmain", "the old terminal", true);
  std::string temp = inst + "/__upkeeper_temp/";
  std::string content = "the new terminal";
  WritePackage(temp, 10, 100, inst + "/termmain", content);
  TempFolder outside;
  Write(outside / "keep.txt", "outside the installation");
  CInstallInfoFile info;
  info.AppendPackage(temp + "00000100.udp");
  info.AppendDeletePath(outside / "keep.txt");
  info.AppendShortcut({Desktop(), "行情终端", inst + "/termmain", inst, inst + "/termmain.png", 0, 3});
  info.AppendShortcut({outside.path(), "elsewhere", inst + "/termmain", inst, "", 0, 3});
  ASSERT_TRUE(info.Save(temp + "setupinfo.kf"));
  Write(Desktop() + "/old.desktop", "[Desktop Entry]\nType=Application\nName=old\nExec=\"C:\\\\Program Files\\\\Calvore.EXE\"\n");
  Write(Desktop() + "/other.desktop", "[Desktop Entry]\nType=Application\nName=other\nExec=/usr/bin/other %u\n");
  ASSERT_EQ(Run(updater, {"/model=2", "/startmain=0", "/slient=1"}, "", false), -1) << LastLog();
  EXPECT_EQ(Read(inst + "/termmain"), content);
  EXPECT_FALSE(std::filesystem::exists(Desktop() + "/old.desktop"));
  EXPECT_TRUE(std::filesystem::exists(Desktop() + "/other.desktop"));
  EXPECT_EQ(Read(Desktop() + "/行情终端.desktop"), "[Desktop Entry]\nType=Application\nName=行情终端\nExec=\"" + inst +
                                                     "/termmain\"\nPath=" + inst + "\nIcon=" + inst + "/termmain.png\n");
  EXPECT_FALSE(std::filesystem::exists(outside / "elsewhere.desktop"));
  EXPECT_EQ(Read(outside / "keep.txt"), "outside the installation");
  // Mode 2 writes no check, language or security file.
  EXPECT_FALSE(std::filesystem::exists(inst + "/checkv2.txt"));
  EXPECT_FALSE(std::filesystem::exists(inst + "/Plugins/lan.dat"));
}

// The terminal starts the install at every exit: with nothing downloaded
// there is nothing to do, and the silent finish ends as every silent
// finish does, with -1.
TEST_F(UpdateRoad, AnInstallWithNothingDownloadedChangesNothing) {
  Write(inst + "/termmain", "the terminal", true);
  ASSERT_EQ(Run(updater, {"/model=2", "/startmain=0", "/slient=1"}, "", false), -1) << LastLog();
  EXPECT_EQ(Read(inst + "/termmain"), "the terminal");
  EXPECT_FALSE(std::filesystem::exists(inst + "/Backup"));
}

}  // namespace
}  // namespace upkeeper_road
