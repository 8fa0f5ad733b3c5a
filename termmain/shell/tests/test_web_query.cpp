/*
 * Checks the query text appended to web service addresses, along with the escaping, the dialog
 * sizes and the two small files that supply version and product id. Times are passed in as
 * arguments, so the signed results are repeatable. The file tests work in temporary folders, whose
 * paths need a trailing slash because file names are simply appended.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "app_helpers.h"
#include "cst_time.h"
#include "temp_folder.h"
#include "web_query.h"

namespace {

TEST(WebQuery, TheServerClockIsUnixSecondsOfTheCstTimePlusTheOffset) {
  // 2026-12-17 08:00:00 CST is 2026-12-17 00:00:00 UTC.
  const uint32_t midnightUtc = 1797465600u;
  EXPECT_EQ(ServerTimestamp(Cst(2026, 12, 17, 8, 0, 0), 0), midnightUtc);
  EXPECT_EQ(ServerTimestamp(Cst(2026, 12, 17, 8, 0, 59), 0), midnightUtc + 59);
  // The offset counts days: 1.0 adds 86400 seconds and -0.5 takes off 43200.
  EXPECT_EQ(ServerTimestamp(Cst(2026, 12, 17, 8, 0, 0), 1.0), midnightUtc + 86400);
  EXPECT_EQ(ServerTimestamp(Cst(2026, 12, 17, 8, 0, 0), -0.5), midnightUtc - 43200);
}

TEST(WebQuery, SignedOnTheSuffixCarriesTheSignature) {
  WebQueryInput in;
  in.personId = 123;
  in.userName = "li&ming";
  in.storedPassword = "secret";
  in.versionText = "3.2.1";
  auto now = Cst(2026, 12, 17, 8, 0, 0);
  const uint32_t ts = ServerTimestamp(now, 0);
  // The hash covers the person id, the MD5 of the stored password and the time joined as text, so
  // the "ts" sent must be the very number that was hashed.
  const std::string h2 = Md5Hex("123" + Md5Hex("secret") + std::to_string(ts));
  EXPECT_EQ(BuildWebQueryParams(in, now),
            "&user=li%26ming&personid=123&md5=" + h2 + "&ts=" + std::to_string(ts) + "&ver=3.2.1");
}

TEST(WebQuery, OfflineOnlyTheVersion) {
  // No person id is set, so the name is dropped too.
  WebQueryInput in;
  in.userName = "ignored";
  in.versionText = "3.2.1";
  EXPECT_EQ(BuildWebQueryParams(in, Cst(2026, 1, 1, 0, 0, 0)), "&ver=3.2.1");
}

TEST(WebQuery, TheVersionFileIsReadEachTimeAndItsLastTextKept) {
  TempFolder t;
  const std::string folder = t.path() + "/";
  std::ofstream(folder + "verind.txt") << "3.4.5\r\nrest";
  EXPECT_EQ(ReadVersionText(folder), "3.4.5");
  std::remove((folder + "verind.txt").c_str());
  EXPECT_EQ(ReadVersionText(folder), "3.4.5") << "a missing file keeps the last text";
  std::ofstream(folder + "verind.txt") << std::string(300, '9');
  EXPECT_EQ(ReadVersionText(folder).size(), 255u);
}

TEST(WebQuery, ActionsAndTheirDialogs) {
  int w = 0, h = 0;
  WebActionDialogSize("video", w, h);
  EXPECT_EQ(w, 700);
  EXPECT_EQ(h, 450);
  WebActionDialogSize("invite", w, h);
  EXPECT_EQ(w, 650);
  EXPECT_EQ(h, 500);
  EXPECT_EQ(WebActionAddress("mymsg", "&ver=1"), WebServiceBase() + "/krvfree/index.php?action=mymsg&ver=1");
  EXPECT_EQ(PercentEncode("a b~中"), "a%20b~%E4%B8%AD");
  EXPECT_EQ(PercentDecode("a%20b~%E4%B8%AD"), "a b~中");
  // "%zz" and "%4%" lack two hex digits and stay, "%41" becomes "A", and the last "%" has nothing
  // after it.
  EXPECT_EQ(PercentDecode("%zz%4%41%"), "%zz%4A%") << "broken escapes stay";
}

TEST(WebQuery, TheProductIdComesFromTheOemSectionAndIsZeroWithoutTheFile) {
  TempFolder t;
  const std::string folder = t.path() + "/";
  EXPECT_EQ(ReadProductId(folder), 0u);
  // The folder has to exist first, since opening a file for writing does not create its
  // directories.
  ASSERT_TRUE(CreateDirectoryChain(folder + "Plugins"));
  std::ofstream(folder + "Plugins/ProductId.ini") << "[OEM]\r\nProductId=77\r\n";
  EXPECT_EQ(ReadProductId(folder), 77u);
}

}  // namespace
