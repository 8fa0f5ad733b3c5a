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
  EXPECT_EQ(server.Requests("/page"), 1);
}

TEST(ReadUrl, FailuresLeaveNothing) {
  PageServer server({});
  ASSERT_TRUE(server.Listening());
  std::string body = "stale";
  EXPECT_FALSE(wp::ReadUrl(server.Url("/missing"), 1024, body)) << "an error status";
  EXPECT_TRUE(body.empty());
  EXPECT_FALSE(wp::ReadUrl("ftp://127.0.0.1/x", 1024, body));
  EXPECT_FALSE(wp::ReadUrl("not an address", 1024, body));
  // Nothing listens on port 1 of the loopback address.
  EXPECT_FALSE(wp::ReadUrl("http://127.0.0.1:1/", 1024, body, 5000));
}

}  // namespace
