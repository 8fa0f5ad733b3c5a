/*
 * Checks how a sign-on chooses a server. ServerCandidates narrows a fixed list of four records to
 * a list of positions, by a preferred address or by words found in the names, and PickCandidate
 * turns a random value into one place among those candidates. Names and words are converted to
 * code page 936 before the call.
 */
#include <gtest/gtest.h>

#include "server_choice.h"
#include "text_codec.h"

using namespace quill::link;
using quill::sign::ServerRecord;

namespace {

std::string Gbk(const char* utf8) { return wp::ToCodePage(utf8, CP_GBK); }

std::vector<ServerRecord> Servers() {
  return {{7701, "10.0.0.1", Gbk("电信行情A")},
          {7702, "10.0.0.2", Gbk("网通行情B")},
          {7703, "Quote.Example", Gbk("联通行情C")},
          {7704, "10.0.0.4", Gbk("电信资讯D")}};
}

// Returns positions in Servers(), so {0, 3} stands for ports 7701 and 7704.
std::vector<size_t> Candidates(const std::string& isp, const std::string& f2 = "", const std::string& f3 = "",
                               const std::string& host = "", int port = 0) {
  return ServerCandidates(Servers(), host, port, {isp.empty() ? "" : Gbk(isp.c_str()), f2.empty() ? "" : Gbk(f2.c_str()),
                                                   f3.empty() ? "" : Gbk(f3.c_str())});
}

}  // namespace

TEST(ServerChoice, Filters) {
  // A word that matches nothing is dropped instead of emptying the list: 电信 keeps 0 and 3, 期货 is
  // in neither name, so both stay.
  struct Case {
    const char* name;
    std::string isp, f2, f3;
    std::vector<size_t> expected;
  } cases[] = {
      {"no filter", "", "", "", {0, 1, 2, 3}},
      {"ISP word", "电信", "", "", {0, 3}},
      {"联通 takes 网通 too", "联通", "", "", {1, 2}},
      {"网通 takes 联通 too", "网通", "", "", {1, 2}},
      {"no name matches: all stay", "移动", "", "", {0, 1, 2, 3}},
      {"then the second word", "电信", "资讯", "", {3}},
      {"an unmatched second word keeps the ISP's", "电信", "期货", "", {0, 3}},
      {"third word", "", "行情", "C", {2}},
  };
  for (const Case& c : cases) EXPECT_EQ(Candidates(c.isp, c.f2, c.f3), c.expected) << c.name;
}

TEST(ServerChoice, PreferredServerWinsOverTheFilters) {
  // The record spells the host Quote.Example, so the match ignores case. Position 2 is returned
  // although its name lacks 电信.
  EXPECT_EQ(Candidates("电信", "", "", "quote.example", 7703), std::vector<size_t>{2});
  // Same host at another port: no preference, the filters apply.
  EXPECT_EQ(Candidates("电信", "", "", "quote.example", 9999), (std::vector<size_t>{0, 3}));
}

TEST(ServerChoice, PickFavoursTheLastOfFew) {
  // The expected values fit (count - 1) mod (value + 1): with two candidates only the value 0
  // gives the first one.
  EXPECT_EQ(PickCandidate(1, 12345), 0u);
  EXPECT_EQ(PickCandidate(2, 0), 0u);
  EXPECT_EQ(PickCandidate(2, 1), 1u);
  EXPECT_EQ(PickCandidate(2, 32767), 1u);
  EXPECT_EQ(PickCandidate(5, 2), 1u);  // 4 mod 3
  SeedServerChoice(7);
  int a = NextServerChoiceValue();
  SeedServerChoice(7);
  EXPECT_EQ(NextServerChoiceValue(), a);
  for (int i = 0; i < 1000; ++i) {
    int v = NextServerChoiceValue();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}
