// The updater's switches: one argument each, in their order, and the
// arguments handed on along a self-update.
#include <gtest/gtest.h>

#include "product_identity.h"
#include "update_switches.h"

namespace {

// The switches are taken by value, so a profile passed in stays unchanged and can serve several
// calls. Both parsers write to the same copy, and whatever no argument sets keeps its starting
// value.
UpdateSwitches Parse(const std::vector<std::string>& args, UpdateSwitches s = {}) {
  ParseModeSwitches(args, s);
  ParseIdentitySwitches(args, s);
  return s;
}

// The part before the slash is the broker, empty when there is no slash. Of the rest, the first
// four characters are the branch and what remains is the account: "88/1234567" gives 88, 1234 and
// 567.
TEST(UpdateSwitches, BrokerAccountsSplitIntoBrokerBranchAndAccount) {
  struct Case {
    const char* value;
    const char* broker;
    const char* branch;
    const char* account;
    // The account as it is put together again. An empty broker drops its slash, so "/12345" comes
    // back as "12345", while "9/" keeps it.
    const char* text;
  } cases[] = {
      {"8888/1234", "8888", "1234", "", "8888/1234"},
      {"123456", "", "1234", "56", "123456"},
      {"88/1234567", "88", "1234", "567", "88/1234567"},
      {"/12345", "", "1234", "5", "12345"},
      {"9/", "9", "", "", "9/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    UpdateSwitches s = Parse({std::string("/brokeralias=") + c.value});
    EXPECT_EQ(s.loginType, kLoginBrokerAccount);
    EXPECT_TRUE(s.brokerMode);
    EXPECT_EQ(s.brokerId, c.broker);
    EXPECT_EQ(s.branchCode, c.branch);
    EXPECT_EQ(s.accountNo, c.account);
    // The credential is branch and account joined without the broker, here "1234567" for
    // "88/1234567".
    EXPECT_EQ(s.credential, std::string(c.branch) + c.account);
    EXPECT_EQ(FormatBrokerAccount(s), c.text);
  }
}

TEST(UpdateSwitches, NumbersReadTheirLeadingDigitsAndTheLaterIdentityWins) {
  UpdateSwitches s = Parse({"/model=2x", "/pwnd=4000000000", "/startmain=1", "/slient=1", "/md5=0"});
  EXPECT_EQ(s.mode, 2);
  // This value is above 2147483647, the largest signed 32-bit number, so a window handle must not
  // be read as a plain int.
  EXPECT_EQ(s.notifyWindow, 4000000000u);
  EXPECT_EQ(s.startMain, 1);
  EXPECT_EQ(s.silent, 1);
  EXPECT_EQ(s.verifyMd5, 0);
  EXPECT_TRUE(IsQuietMode(s));

  // Without a switch the MD5 check is on, so the "/md5=0" above had to change it.
  EXPECT_EQ(Parse({}).verifyMd5, 1);
  EXPECT_EQ(Parse({}).mode, kModeInteractive);

  // Search order, not argument order, decides.
  struct Case {
    std::vector<std::string> args;
    int type;
  } cases[] = {
      {{"/mobile=139", "/alias=fox"}, kLoginMobile},
      {{"/email=a@b", "/pid=7"}, kLoginEmail},
      {{"/brokeralias=8888/1234", "/mobile=139"}, kLoginBrokerAccount},
      {{"/pid=7"}, kLoginUserNumber},
  };
  // Only one identity can set the login type. In these pairs mobile beats alias, email beats the
  // user number and the broker account beats mobile; a user number counts when it stands alone.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.args).loginType, c.type) << c.args[0];
}

TEST(UpdateSwitches, APidOfZeroKeepsTheProfilesIdentity) {
  UpdateSwitches profile;
  profile.userNumber = 10001;
  profile.alias = "fox";
  profile.loginType = kLoginAlias;
  // Zero counts as no user number: neither the login type nor the number of the profile is
  // touched. The 42 below replaces both.
  UpdateSwitches s = Parse({"/pid=0"}, profile);
  EXPECT_EQ(s.loginType, kLoginAlias);
  EXPECT_EQ(s.userNumber, 10001u);
  s = Parse({"/pid=42"}, profile);
  EXPECT_EQ(s.loginType, kLoginUserNumber);
  EXPECT_EQ(s.userNumber, 42u);
}

TEST(UpdateSwitches, ASwitchCountsOnlyAtTheStartOfAnArgument) {
  // A user name that holds a switch of its own stays a user name.
  UpdateSwitches s = Parse({"/model=1", "/alias=x /selfupdate=h /model=2 /pid=9"});
  EXPECT_EQ(s.mode, 1);
  EXPECT_FALSE(s.runningAsCopy);
  EXPECT_TRUE(s.signCenterHost.empty());
  EXPECT_EQ(s.loginType, kLoginAlias);
  // The value runs to the end of its argument, spaces and slashes included. If switches were
  // searched for inside it, the mode would become 2 and the user number 9.
  EXPECT_EQ(s.alias, "x /selfupdate=h /model=2 /pid=9");
  EXPECT_EQ(s.userNumber, 0u);
  // Silent mode 3 is not quiet.
  EXPECT_FALSE(IsQuietMode(Parse({"/model=3", "/slient=1"})));
  // The mode alone is not enough: mode 1 without "/slient=1" still counts as not quiet.
  EXPECT_FALSE(IsQuietMode(Parse({"/model=1"})));
}

// The list has a fixed order, whatever the order of the input, and writes out values that were
// never given, such as "/startmain=0" and "/md5=1". Parsing it again must restore the same state.
TEST(UpdateSwitches, RestartArgumentsCarryTheStateToTheNextProcess) {
  UpdateSwitches s = Parse({"/model=1", "/pwnd=77", "/slient=1", "/alias=a b", "/autostart=sign.example"});
  EXPECT_TRUE(s.autoStart);
  s.credential = "secret";
  // The flag picks the switch that carries the sign centre's host: true gives "/selfupdate=",
  // which marks the next process as the copy, and false gives "/autostart=".
  std::vector<std::string> copy = BuildRestartArguments(s, true);
  EXPECT_EQ(copy, (std::vector<std::string>{"/model=1", "/pwnd=77", "/startmain=0", "/slient=1", "/md5=1",
                                            "/selfupdate=sign.example", "/alias=a b"}));
  UpdateSwitches back = Parse(copy);
  EXPECT_TRUE(back.runningAsCopy);
  EXPECT_EQ(back.signCenterHost, "sign.example");
  EXPECT_EQ(back.alias, "a b");
  EXPECT_EQ(back.notifyWindow, 77u);
  // The credential is set but must not appear in any argument, so the next process cannot learn it
  // from this list.
  for (const std::string& a : copy) EXPECT_EQ(a.find("secret"), std::string::npos);

  struct Case {
    int type;
    const char* identity;
  } cases[] = {{kLoginUserNumber, "/pid=4000000000"}, {kLoginEmail, "/email=e@x"}, {kLoginMobile, "/mobile=139"},
               {kLoginAlias, "/alias=a b"}, {kLoginBrokerAccount, "/brokeralias=88/123456"}, {4, nullptr}};
  // All identities are filled in at once, with the alias left from the parse above, so the login
  // type alone decides which is handed on. Type 4 hands on none, and the list ends with the host
  // at index 5.
  s.userNumber = 4000000000u;
  s.email = "e@x";
  s.mobile = "139";
  s.brokerId = "88";
  s.branchCode = "1234";
  s.accountNo = "56";
  for (const Case& c : cases) {
    s.loginType = c.type;
    std::vector<std::string> args = BuildRestartArguments(s, false);
    EXPECT_EQ(args[5], "/autostart=sign.example");
    if (c.identity) {
      ASSERT_EQ(args.size(), 7u);
      EXPECT_EQ(args[6], c.identity);
    } else {
      EXPECT_EQ(args.size(), 6u);
    }
  }
}

// The vectors are compared in order, so the sequence of pages counts as well as their choice. A
// mode outside 1 to 3 gets all five pages, with rollback last.
TEST(UpdateSwitches, EachModeHasItsPages) {
  using P = std::vector<UpdatePage>;
  EXPECT_EQ(PagesOfMode(1), (P{kPageLogin, kPageProductTree, kPageDownload, kPageFinish}));
  EXPECT_EQ(PagesOfMode(2), (P{kPageFinish}));
  EXPECT_EQ(PagesOfMode(3), (P{kPageRollback, kPageFinish}));
  for (int other : {0, 4, -1, 99})
    EXPECT_EQ(PagesOfMode(other), (P{kPageLogin, kPageProductTree, kPageDownload, kPageFinish, kPageRollback}));
}

TEST(ProductIdentity, NamesThisBuild) {
  CProductIdentity id;
  EXPECT_EQ(id.GetToolName(), "升级工具");
  EXPECT_EQ(id.GetToolId(), 15);
  EXPECT_EQ(id.GetMainProgramFile(), "termmain");
  EXPECT_EQ(id.GetDisplayBrand(), "MeriKorvane");
  EXPECT_EQ(id.GetShortBrand(), "Korvane");
  // Processes share a named mutex only when the name matches to the letter, so the whole string is
  // compared.
  EXPECT_EQ(id.GetMutexName(), "AFX_UPDATE_H__DC8403E7_E9F4_4F6F_9FAF_0BC7E2697365__INCLUDED__QUILL_UPDATE");
}

}  // namespace
