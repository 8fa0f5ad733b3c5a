// The manager's choice of proxy record for a server host: the alternative
// record once it is set, the first one for numeric hosts inside a listed
// address range.
#include <gtest/gtest.h>

#include <cstring>

#include "vantor_session_manager.h"

namespace quill::vantor {
namespace {

class ProxyChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    first.type = 1;
    first.port = 1080;
    alternative.type = 2;
    alternative.port = 8080;
  }
  void TearDown() override {
    m.SetAltProxyInfo(nullptr);
    m.SetProxyInfo(nullptr);
  }
  int Chosen(const char* host) {
    std::lock_guard lock(m.Lock());
    return m.ChooseProxy(host).type;
  }
  CVantorSessionManager& m = CVantorSessionManager::Instance();
  ProxyInfo first{}, alternative{};
};

TEST_F(ProxyChoice, NumericHostsInsideARangeKeepTheFirstRecord) {
  m.SetProxyInfo(&first);
  EXPECT_EQ(Chosen("10.0.0.1"), 1) << "no alternative: always the first record";
  EXPECT_EQ(Chosen("quotes.example"), 1);
  m.SetAltProxyInfo(&alternative);
  EXPECT_EQ(Chosen("10.0.0.1"), 2) << "no ranges: the alternative";
  m.SetAddressRange(0x0A000000, 0xFF000000, 1);
  struct Case {
    const char* host;
    int type;
  } cases[] = {
      {"10.0.0.1", 1},      {"10.255.3.4", 1}, {"11.0.0.1", 2},     {"quotes.example", 2}, {"10.0.0", 2},
      {"10.0.0.1.5", 2},    {"10.00.0.1", 2},  {"10.x.0.1", 2},     {"0.0.0.0", 2},        {"", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(Chosen(c.host), c.type);
  }
}

TEST_F(ProxyChoice, ARangeIsListedOnceAndRemovedWhole) {
  m.SetProxyInfo(&first);
  m.SetAltProxyInfo(&alternative);
  m.SetAddressRange(0xC0A80000, 0xFFFF0000, 1);
  m.SetAddressRange(0xC0A80000, 0xFFFF0000, 1);
  EXPECT_EQ(Chosen("192.168.1.1"), 1);
  m.SetAddressRange(0xC0A80000, 0xFFFF0000, 0);
  EXPECT_EQ(Chosen("192.168.1.1"), 2) << "added twice, removed once: none left";
  // An alternative record counts as set by its server port alone.
  ProxyInfo portOnly{};
  portOnly.serverPort = 443;
  m.SetAltProxyInfo(&portOnly);
  EXPECT_EQ(Chosen("192.168.1.1"), 0);
  EXPECT_EQ(m.ChooseProxy("192.168.1.1").serverPort, 443);
}

}  // namespace
}  // namespace quill::vantor
