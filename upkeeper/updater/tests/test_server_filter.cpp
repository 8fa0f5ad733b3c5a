// The choice among offered servers: test servers when switched on, the
// stored province and its region and network group, and the random pick
// with its fixed value when the random source fails.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "random_source.h"
#include "region_groups.h"
#include "registry.h"
#include "server_filter.h"
#include "temp_folder.h"
#include "text_codec.h"
#include "update_server_dlg.h"
#include "updater_test_util.h"
#include "user_folders.h"

namespace {

// Stores switches and a province in a registry folder of its own, runs FilterServerList many times
// over a small list and compares the set of indexes it returned, because the pick among several
// candidates is random. Server builds each record from a 32-bit province and a 50-byte GBK name.
// SetDword and SetString write the settings that the filter reads, so a test calls them before
// collecting results. The remaining tests check the region tables, the province names and the
// counting of provinces.
ServerListRecord Server(uint32_t province, const char* name) {
  ServerListRecord r{};
  quill::StoreU32LE(r.bytes, province);
  wp::CopyToField(reinterpret_cast<char*>(r.bytes + 4), 50, wp::ToCodePage(name, CP_GBK), CP_GBK);
  return r;
}

void SetDword(const char* path, const char* name, DWORD value) {
  HKEY key = nullptr;
  // A failed ASSERT leaves only this helper, before the null key is used; the calling test runs on
  // with the failure recorded.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

void SetString(const char* path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  // REG_SZ data is counted with its terminator, hence the size plus one.
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
}

constexpr const char* kProfile = "Software\\Pellune\\Calvore";
constexpr const char* kSubServers = "Software\\Pellune\\Calvore\\SubServers";

class ServerFilter : public ::testing::Test {
 protected:
  void SetUp() override { wp::SetUserConfigFolder(folder_.path()); }
  // Runs after a failed assertion too, so neither the failing random source nor the test's folder
  // carries over to the next test. The folder still exists here, since the fixture's members are
  // destroyed after TearDown.
  void TearDown() override {
    quill::SetRandomSourceFailing(false);
    wp::SetUserConfigFolder(saved_);
  }
  // The indexes the filter gives over many runs.
  std::set<int> Results(const std::vector<ServerListRecord>& servers, BOOL mustAsk, int runs = 60) {
    std::set<int> seen;
    // Many runs make it practically certain that every candidate turns up: with two even choices,
    // 60 runs miss one with a chance of 2 / 2^60.
    for (int i = 0; i < runs; ++i) seen.insert(FilterServerList(51000, int(servers.size()), servers.data(), mustAsk));
    return seen;
  }
  // Read while the fixture is constructed, and so before SetUp redirects the folder.
  std::string saved_ = wp::UserConfigFolder();
  TempFolder folder_;
};

TEST_F(ServerFilter, WithBothTestSwitchesTheOneTestServerAlwaysWins) {
  const std::vector<ServerListRecord> servers = {Server(2, "上海电信"), Server(8, "广东测试服务器"),
                                                 Server(2, "上海联通")};
  SetDword(kSubServers, "ManuSelProvince", 2);
  EXPECT_EQ(Results(servers, TRUE), (std::set<int>{0, 2})) << "switches off: the province decides";
  SetDword(kProfile, "IncludeTestServer", 1);
  EXPECT_EQ(Results(servers, TRUE), (std::set<int>{0, 2})) << "one switch is not enough";
  SetDword(kProfile, "EnableIncludeTestServer", 1);
  // Index 1 lies in province 8 although 2 is stored: with both switches on, the test server goes
  // before the province.
  EXPECT_EQ(Results(servers, TRUE), (std::set<int>{1}));
}

TEST_F(ServerFilter, WithoutAStoredProvinceTheUserIsAskedOrARandomServerTaken) {
  const std::vector<ServerListRecord> servers = {Server(1, "北京"), Server(2, "上海"), Server(8, "广州")};
  // With several servers, no stored province and mustAsk set, the filter picks nothing, and -1
  // tells the caller so.
  EXPECT_EQ(Results(servers, TRUE), (std::set<int>{-1}));
  std::set<int> picked = Results(servers, FALSE, 200);
  EXPECT_EQ(picked, (std::set<int>{0, 1, 2}));
  // A count of 0 or below leaves no index to pick, so the answer is -1 even when the user need not
  // be asked.
  EXPECT_EQ(FilterServerList(51000, 0, servers.data(), FALSE), -1);
  EXPECT_EQ(FilterServerList(51000, -3, servers.data(), FALSE), -1);
}

TEST_F(ServerFilter, AProvinceWithoutServersTakesOneOfItsRegionAndNetworkOnly) {
  // 湖北 (15) has none: 湖南 (16) shares its region and network; 河南 (13)
  // its region only; 上海 (2) neither.
  const std::vector<ServerListRecord> servers = {Server(13, "河南"), Server(16, "湖南一"), Server(2, "上海"),
                                                 Server(16, "湖南二")};
  SetDword(kSubServers, "ManuSelProvince", 15);
  // By the tables in the RegionGroups test, 15 and 16 are both region 5, network 1, while 13 is
  // region 5, network 2, and 2 is region 3, network 1. Indexes 1 and 3 alone match in both.
  EXPECT_EQ(Results(servers, TRUE, 100), (std::set<int>{1, 3}));
  SetDword(kSubServers, "ManuSelProvince", 13);
  EXPECT_EQ(Results(servers, TRUE), (std::set<int>{0})) << "its own servers first";
  SetDword(kSubServers, "ManuSelProvince", 14);  // 黑龙江: nothing of its group
  // Province 14 is region 1, network 2, which no server here shares. The filter then gives -1 and
  // does not fall back to a server from elsewhere.
  EXPECT_EQ(Results(servers, TRUE), (std::set<int>{-1}));
}

TEST_F(ServerFilter, BeijingTakesThePreferredInternalServerWhenAWordIsSet) {
  const std::vector<ServerListRecord> servers = {Server(1, "北京电信"), Server(1, "北京电信内部"),
                                                 Server(1, "北京内部")};
  SetDword(kSubServers, "ManuSelProvince", 1);
  EXPECT_EQ(Results(servers, TRUE), (std::set<int>{0, 1, 2})) << "no word set: any of the province";
  SetString(kSubServers, "PreferredServerWord", "电信");
  // Index 0 has 电信 without 内部 and index 2 has 内部 without 电信; index 1 carries both and is taken in
  // every run.
  EXPECT_EQ(Results(servers, TRUE), (std::set<int>{1}));
}

TEST_F(ServerFilter, AFailingRandomSourceUsesTheFixedValue) {
  const std::vector<ServerListRecord> servers = {Server(1, "一"), Server(1, "二"), Server(1, "三"),
                                                 Server(1, "四"), Server(1, "五")};
  quill::SetRandomSourceFailing(true);
  // The fixed value modulo the number of servers is the index: 0x7EEECFCF % 5 = 3, so every run
  // takes 四.
  EXPECT_EQ(Results(servers, FALSE, 5), (std::set<int>{int(0x7EEECFCFu % 5)}));
}

TEST_F(ServerFilter, ANameIsReadWithinItsField) {
  // A name that fills its 50 bytes without a terminator, with "测试" right
  // after it in the address field: not a test server.
  ServerListRecord unterminated = Server(2, "");
  std::memset(unterminated.bytes + 4, 'A', 50);
  const std::string test = wp::ToCodePage("测试", CP_GBK);
  std::memcpy(unterminated.bytes + 54, test.data(), test.size());
  EXPECT_EQ(ServerName(unterminated), std::string(50, 'A'));
  SetDword(kProfile, "IncludeTestServer", 1);
  SetDword(kProfile, "EnableIncludeTestServer", 1);
  const std::vector<ServerListRecord> servers = {unterminated, Server(8, "广州")};
  // No province is stored and mustAsk is set, so -1 shows that neither record passed for a test
  // server. A name read on into offset 54 would have given index 0.
  EXPECT_EQ(Results(servers, TRUE), (std::set<int>{-1}));
}

TEST(RegionGroups, EveryProvinceHasItsRegionAndNetwork) {
  // Region groups of the codes 0..31, then the networks.
  const int groups[32] = {0, 2, 3, 2, 6, 3, 3, 7, 4, 6, 6, 4, 2, 5, 1, 5,
                          5, 1, 3, 3, 1, 2, 7, 7, 3, 2, 7, 6, 7, 6, 6, 3};
  const int networks[32] = {2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1,
                            1, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1};
  for (int code = 0; code < 32; ++code) {
    EXPECT_EQ(GetRegionGroup(code), groups[code]) << code;
    EXPECT_EQ(GetRegionNetwork(code), networks[code]) << code;
  }
  // Codes outside 0 to 31, negative ones included, answer like code 0: region 0 and network 2.
  for (int code : {32, 99, -1}) {
    EXPECT_EQ(GetRegionGroup(code), 0) << code;
    EXPECT_EQ(GetRegionNetwork(code), 2) << code;
  }
}

TEST(RegionGroups, ProvinceNamesComeFromTheStringTable) {
  ResourceService service;
  const bool traditional = service->IsTraditional();
  EXPECT_EQ(GetRegionName(1), "北京");
  EXPECT_EQ(GetRegionName(14), traditional ? "黑龍江" : "黑龙江");
  EXPECT_EQ(GetRegionName(31), "浙江");
  EXPECT_EQ(GetRegionName(0), traditional ? "系統未定義區域" : "系统未定义区域");
  EXPECT_EQ(GetRegionName(32), GetRegionName(0));
}

TEST_F(ServerFilter, ProvincesAreCountedInTheOrderTheyFirstOccur) {
  const std::vector<ServerListRecord> servers = {Server(8, "a"), Server(1, "b"), Server(8, "c"), Server(31, "d"),
                                                 Server(1, "e"), Server(8, "f")};
  // A province gets its entry at its first server and later ones raise the count: 8, 1, 8, 31, 1,
  // 8 gives 8 three times, 1 twice and 31 once, sorted neither by code nor by count.
  auto pairs = CUpdateServerDlg::CountProvinces(servers.data(), int(servers.size()));
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].province, 8u);
  EXPECT_EQ(pairs[0].count, 3u);
  EXPECT_EQ(pairs[1].province, 1u);
  EXPECT_EQ(pairs[1].count, 2u);
  EXPECT_EQ(pairs[2].province, 31u);
  EXPECT_EQ(pairs[2].count, 1u);
}

}  // namespace
