/*
 * Pins the exact argument lists built for the updater and the splitting of a version text into
 * three numbers. The launch tests compare whole lists or fixed positions, so a reordered, added or
 * dropped switch fails them. No process is started: the builders only return a path and strings.
 */
#include <gtest/gtest.h>

#include "updater_launch.h"

namespace {

using Args = std::vector<std::string>;

TEST(UpdaterLaunch, BackgroundDownloadWithTheAccountsIdentity) {
  struct Case {
    int loginType;
    const char* identity;
  } cases[] = {{1, "/alias=张三"}, {2, "/email=张三"}, {3, "/mobile=张三"}, {0, "/pid=张三"}, {7, "/pid=张三"}};
  for (const Case& c : cases) {
    UpdaterLaunch l = BuildUpdaterLaunch("/opt/quill/", true, true, 4242, c.loginType, "张三");
    EXPECT_EQ(l.program, "/opt/quill/upkeeper");
    EXPECT_EQ(l.arguments, (Args{"/model=1", "/startmain=0", "/pwnd=4242", "/md5=1", "/slient=1", c.identity}));
  }
}

TEST(UpdaterLaunch, InteractiveAndSilentSwitches) {
  // Background stays false in these two lines, so the silent flag alone decides the fifth
  // argument.
  EXPECT_EQ(BuildUpdaterLaunch("/p/", false, false, 1, 1, "a").arguments[4], "/slient=0");
  EXPECT_EQ(BuildUpdaterLaunch("/p/", true, false, 1, 1, "a").arguments[4], "/slient=1");
  EXPECT_EQ(BuildUpdaterLaunch("/p/", false, false, 1, 1, "a").arguments[0], "/model=0");
}

TEST(UpdaterLaunch, ANameThatLooksLikeSwitchesStaysOneArgument) {
  UpdaterLaunch l = BuildUpdaterLaunch("/p/", false, false, 1, 1, "x /model=2 /startmain=1");
  ASSERT_EQ(l.arguments.size(), 6u);
  EXPECT_EQ(l.arguments[5], "/alias=x /model=2 /startmain=1");
}

TEST(UpdaterLaunch, InstallAtExit) {
  EXPECT_EQ(BuildInstallLaunch("/p/", true).arguments, (Args{"/model=2", "/startmain=1", "/slient=1"}));
  EXPECT_EQ(BuildInstallLaunch("/p/", false).arguments, (Args{"/model=2", "/startmain=0", "/slient=1"}));
}

TEST(VersionText, SplitIntoThreeNumbers) {
  struct Case {
    const char* text;
    long major, minor, patch;
  } cases[] = {{"3.2.15", 3, 2, 15}, {"3.0215", 3, 2, 15}, {"3.02", 3, 2, 0}, {"7", 7, 0, 0}, {"", 0, 0, 0},
               {"2.1.0.9", 2, 1, 0}};
  for (const Case& c : cases) {
    long a, b, d;
    SplitVersionText(c.text, a, b, d);
    EXPECT_EQ(a, c.major) << c.text;
    EXPECT_EQ(b, c.minor) << c.text;
    EXPECT_EQ(d, c.patch) << c.text;
  }
}

}  // namespace
