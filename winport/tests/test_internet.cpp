/*
 * Checks reading the start of a page over HTTP, against a local PageServer, and the masking of md5
 * values in addresses meant for the log. The server answers the paths it was given, counts the
 * requests and needs no outside network.
 */
#include <gtest/gtest.h>

#include "internet.h"
#include "page_server.h"

namespace {

TEST(ReadUrl, TheFirstBytesOfAPage) {
  PageServer server({{"/page", QByteArray(5000, 'x')}, {"/short", "hello"}});
  ASSERT_TRUE(server.Listening());
  std::string body;
  ASSERT_TRUE(wp::ReadUrl(server.Url("/short"), 1024, body));
  EXPECT_EQ(body, "hello");
  ASSERT_TRUE(wp::ReadUrl(server.Url("/page"), 1024, body));
  EXPECT_EQ(body, std::string(1024, 'x'));
  // The page of 5000 bytes is cut at 1024, and a single request was enough for that.
  EXPECT_EQ(server.Requests("/page"), 1);
}

TEST(ReadUrl, FailuresLeaveNothing) {
  PageServer server({});
  ASSERT_TRUE(server.Listening());
  // Filled beforehand, so that an empty body proves the failed read cleared it.
  std::string body = "stale";
  EXPECT_FALSE(wp::ReadUrl(server.Url("/missing"), 1024, body)) << "an error status";
  EXPECT_TRUE(body.empty());
  EXPECT_FALSE(wp::ReadUrl("ftp://127.0.0.1/x", 1024, body));
  EXPECT_FALSE(wp::ReadUrl("not an address", 1024, body));
  // Nothing listens on port 1 of the loopback address.
  EXPECT_FALSE(wp::ReadUrl("http://127.0.0.1:1/", 1024, body, 5000));
}

}  // namespace

namespace {

// The value ends at "&", "#", a quote or the end of the text, and what follows is kept. An empty
// value gets the star as well.
TEST(AddressForLog, LeavesOutOnlyTheValueOfAnMd5Parameter) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/krvfree/index.php?action=video&user=demo&personid=10001&md5=0123456789abcdef0123456789abcdef&ts=1"
       "&ver=9",
       "http://h/krvfree/index.php?action=video&user=demo&personid=10001&md5=*&ts=1&ver=9"},
      {"https://h/p?md5=ABCDEF", "https://h/p?md5=*"},
      {"/p?a=1&MD5=ff#top", "/p?a=1&MD5=*#top"},
      {"/p?a=1&md5=", "/p?a=1&md5=*"},
      // A page's console text that quotes an address.
      {"Uncaught Error at \"http://h/x?md5=abc\" line 2", "Uncaught Error at \"http://h/x?md5=*\" line 2"},
      // Names that only end in md5, and md5 outside a query, stay.
      {"/p?filemd5=abc&xmd5=1", "/p?filemd5=abc&xmd5=1"},
      {"/md5=abc", "/md5=abc"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(wp::AddressForLog(in), out) << in;
}

}  // namespace
