/*
 * Checks the security list: lookups by market code, bare code and id, replacement and appending,
 * sorting, filtered lists, merging of quotes and bars, and reading while another thread sorts. The
 * fixture fills the shared container with six securities before each of its tests, and the tests
 * build on their order and prices. The recurring rule is that after a change of the list a lookup
 * must still return the entry's present position. The last test repeats this on a private list of
 * 3000 entries.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <thread>

#include "domain.h"
#include "stock_container.h"
#include "support.h"

using namespace stktest;

namespace {

// Insertion order fixes the starting indexes 0 to 5, which the tests use as literal numbers. The
// shared containers outlive a test, so they are emptied after each one.
class Container : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWorld(dir_.path());
    CStockContainer& c = AfxGetStockContainer();
    const struct {
      const char* code;
      DWORD id;
      // last is the reference price. The changes come to +5, -5, +1, none, +2 and +4 percent; a
      // price of 0 leaves the security without a report.
      float last, price;
    } stocks[] = {
        {"SHHQ600000", 1, 10.0f, 10.5f}, {"SZHQ000001", 2, 12.0f, 11.4f}, {"SHHQ000001", 3, 3000, 3030},
        {"SZHQ300750", 4, 200, 0},       {"SHHQ600519", 5, 1500, 1530},  {"SZHQ002594", 6, 250, 260},
    };
    for (const auto& s : stocks) {
      CStockInfo info = Info(s.code, s.id);
      info.m_fLast = s.last;
      if (s.price > 0) {
        // Volume grows with the id, which gives a sort by volume a different order from one by
        // change.
        report_t r = Report(s.code, Cst(20240605, 100000), s.price, 1000.0f * float(s.id));
        UpdateStockInfoByREPORT(info, &r);
      }
      c.SetStock(info);
    }
  }
  void TearDown() override {
    AfxGetStockContainer().RemoveAll();
    AfxGetTradeDomainContainer().RemoveAll();
    AfxGetGroupContainer().RemoveAll();
  }
  std::vector<std::string> Codes(const CStockContainer& c) {
    std::vector<std::string> v;
    for (int i = 0; i < c.GetSize(); ++i) v.push_back(c.ElementAt(i).GetStockMarketCode());
    return v;
  }
  TempDir dir_;
};

}  // namespace

TEST_F(Container, LookupsByCodeMarketCodeAndStockId) {
  CStockContainer& c = AfxGetStockContainer();
  ASSERT_EQ(c.GetSize(), 6);
  CStockInfo s;
  int i = -1;
  ASSERT_TRUE(c.GetStockInfoByMarketStkCode("SZHQ000001", &s, &i));
  EXPECT_EQ(i, 1);
  EXPECT_EQ(s.GetStkID(), 2u);
  EXPECT_TRUE(c.GetStockInfoByMarketStkCode("szhq000001"));  // without regard to case
  ASSERT_TRUE(c.GetStockInfoByStkID(5, &s, &i));
  EXPECT_STREQ(s.GetStockMarketCode(), "SHHQ600519");
  // A bare code finds its first entry in list order; a market code its own.
  ASSERT_TRUE(c.GetStockInfo("000001", &s, &i));
  // SZHQ000001 and SHHQ000001 share the bare code; the Shenzhen one stands first in the list.
  EXPECT_EQ(i, 1);
  ASSERT_TRUE(c.GetStockInfo("SHHQ000001", &s, &i));
  EXPECT_EQ(i, 2);
  EXPECT_FALSE(c.GetStockInfo("999999"));
  EXPECT_FALSE(c.GetStockInfoByStkID(77));
  EXPECT_FALSE(c.GetStockInfoByMarketStkCode(nullptr));
  std::string tooLong(64, 'S');
  EXPECT_FALSE(c.GetStockInfoByMarketStkCode(tooLong.c_str()));
}

TEST_F(Container, SetStockReplacesByMarketCodeAndAppendsOtherwise) {
  CStockContainer& c = AfxGetStockContainer();
  CStockInfo again = Info("SHHQ600000", 11, "new");
  EXPECT_EQ(c.SetStock(again), 0);
  EXPECT_EQ(c.GetSize(), 6);
  EXPECT_FALSE(c.GetStockInfoByStkID(1));  // the old id is gone
  EXPECT_TRUE(c.GetStockInfoByStkID(11));
  // A new market code goes to the end, so the returned index equals the old size.
  EXPECT_EQ(c.SetStock(Info("SZHQ000002", 12)), 6);
  // An entry without a code has nothing to be found by and is refused.
  EXPECT_EQ(c.SetStock(CStockInfo()), -1);
}

TEST_F(Container, SortByVariantKeepsTheIndexesRight) {
  CStockContainer& c = AfxGetStockContainer();
  ASSERT_TRUE(c.Sort(3, 0));  // percent change, largest first; no price last
  EXPECT_EQ(Codes(c), (std::vector<std::string>{"SHHQ600000", "SZHQ002594", "SHHQ600519", "SHHQ000001",
                                                "SZHQ000001", "SZHQ300750"}));
  // Flipping the direction reverses the priced entries only; SZHQ300750 has no change to compare
  // and stays last both ways.
  ASSERT_TRUE(c.Sort(3, 1));
  EXPECT_EQ(Codes(c), (std::vector<std::string>{"SZHQ000001", "SHHQ000001", "SHHQ600519", "SZHQ002594",
                                                "SHHQ600000", "SZHQ300750"}));
  int i;
  ASSERT_TRUE(c.GetStockInfoByMarketStkCode("SHHQ600000", nullptr, &i));
  // It stood at 0 before sorting, so an index that was not rebuilt would show up here.
  EXPECT_EQ(i, 4);
  ASSERT_TRUE(c.GetStockInfoByStkID(4, nullptr, &i));
  EXPECT_EQ(i, 5);
  ASSERT_TRUE(c.GetStockInfo("000001", nullptr, &i));
  EXPECT_STREQ(c.ElementAt(i).GetStockMarketCode(), "SZHQ000001");
  ASSERT_TRUE(c.Sort(1, 1));  // by code text
  EXPECT_STREQ(c.ElementAt(0).GetStockCode(), "000001");
  EXPECT_STREQ(c.ElementAt(5).GetStockCode(), "600519");
}

TEST_F(Container, ListsFromTheSecurityList) {
  CStockContainer list;
  // The new list draws from the shared container the fixture filled: 600000 and 600519 are the
  // Shanghai A shares, and the five of typeA are everything but the index.
  EXPECT_EQ(list.RetrieveFromStatic(CStockContainer::typeShA, "", -1, 0), 2);
  EXPECT_EQ(list.RetrieveFromStatic(CStockContainer::typeA, "", -1, 0), 5);
  EXPECT_EQ(list.RetrieveFromStatic(CStockContainer::typeIndex, "", -1, 0), 1);
  EXPECT_EQ(list.RetrieveFromStatic(CStockContainer::typeSzChiNext, "", -1, 0), 1);
  CSPString name;
  int id = 0;
  // The list remembers the type and id of its latest retrieval, here the ChiNext one with id -1.
  EXPECT_EQ(list.GetCurrentType(&name, &id), CStockContainer::typeSzChiNext);
  EXPECT_EQ(id, -1);

  CDomainContainer& trade = AfxGetTradeDomainContainer();
  trade.AddDomain(CDomain(90, "BARDZ01001", "银行", CDomain::typeTrade));
  trade.AddDomainStock("银行", "SHHQ600000", FALSE);
  trade.AddDomainStock("银行", "SZHQ000001", FALSE);
  trade.AddDomainStock("银行", "SZHQ999999", FALSE);  // not in the security list
  trade.AddDomain(CDomain(91, "BARDZ01002", "白酒", CDomain::typeTrade));
  trade.AddDomainStock("白酒", "SHHQ600519", FALSE);
  // The board has three members, but only the two found in the security list become rows.
  EXPECT_EQ(list.RetrieveFromStatic(CStockContainer::typeDomain, "银行", -1, 0), 2);
  EXPECT_EQ(list.RetrieveFromStatic(CStockContainer::typeDomain, "", -1, 0), 2);  // one row per board
  EXPECT_STREQ(list.ElementAt(0).GetStockName(), "银行");
  double pct;
  ASSERT_TRUE(list.ElementAt(0).GetDiffPercent(&pct));
  // A board's change is the plain average of its members' changes.
  EXPECT_NEAR(pct, (5.0 - 5.0) / 2, 1e-4);  // +5% and -5%
  EXPECT_EQ(list.RetrieveFromStatic(CStockContainer::typeGroup, "自选股", -1, 0), 0);
}

TEST_F(Container, ReportsMergeByTheirStockKey) {
  CStockContainer& c = AfxGetStockContainer();
  report_t r = Report("SZHQ000001", Cst(20240605, 110000), 12.6f, 9000);
  EXPECT_TRUE(UpdateStockContainerByREPORT(c, &r, FALSE));
  CStockInfo s;
  c.GetStockInfoByMarketStkCode("SZHQ000001", &s);
  EXPECT_FLOAT_EQ(s.m_fClose, 12.6f);
  report_t unknown = Report("SZHQ000063", Cst(20240605, 110000), 30.0f, 100);
  EXPECT_FALSE(UpdateStockContainerByREPORT(c, &unknown, FALSE));
  // The last argument decides what happens to an unknown code: FALSE turns the report away, TRUE
  // appends a new entry.
  EXPECT_TRUE(UpdateStockContainerByREPORT(c, &unknown, TRUE));
  EXPECT_TRUE(c.GetStockInfoByMarketStkCode("SZHQ000063"));

  CKData bars;
  bars.InsertKDataSort(DayBar("SHHQ600000", 20240604, 10.0f));
  bars.InsertKDataSort(DayBar("SHHQ600000", 20240605, 10.4f));
  // The result counts merged bars, not securities, as both bars belong to one stock.
  EXPECT_EQ(UpdateStockContainerByKData(c, bars.GetData(), bars), 2);
  c.GetStockInfoByMarketStkCode("SHHQ600000", &s);
  EXPECT_EQ(s.GetKData().GetSize(), 2);
}

TEST_F(Container, ReadersOnAnotherThreadHoldTheLock) {
  CStockContainer& c = AfxGetStockContainer();
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      // The lock has to span the whole pass. A sort between ElementAt and the index lookup would
      // move the entry, and the two positions would no longer agree.
      c.Lock();
      for (int i = 0; i < c.GetSize(); ++i)
        if (c.IndexOfMarketStkCode(c.ElementAt(i).GetStockMarketCode()) != i) ++torn;
      c.UnLock();
    }
  });
  // Sorts by change and by volume alternate, with the direction changing on its own rhythm, so the
  // order keeps moving under the reader.
  for (int k = 0; k < 200; ++k) c.Sort(k % 2 ? 3 : 8, k % 3 == 0);
  stop = true;
  // Joining first makes sure that no further increments can arrive before the counter is read.
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

// Thousands of securities, put in with codes of either case, several of
// them sharing a bare code: after every reorder each lookup still names
// the right entry (a bare code the first in list order).
TEST(ContainerIndexes, StayRightThroughGrowthAndReorders) {
  CStockContainer c;
  const char* markets[] = {"SHHQ", "szhq", "SZHQ", "BARD"};
  for (int i = 0; i < 3000; ++i) {
    char code[24];
    // Neighbouring entries share a number, so each bare code occurs twice: SHHQ000000 and
    // szhq000000, then SZHQ000001 and BARD000001. Even without regard to case, no market code
    // repeats, so every insert appends.
    std::snprintf(code, sizeof code, "%s%06d", markets[i % 4], i / 2);
    CStockInfo s = Info(code, DWORD(10000 + i));
    s.m_fLast = 10.0f;
    // The factor 37 scatters the prices over 101 steps, so 3000 entries include many equal
    // changes. The check therefore compares with the actual positions and expects no particular
    // order.
    report_t r = Report(code, Cst(20240605, 100000), 10.0f + float((i * 37) % 101) * 0.01f, float(i + 1));
    UpdateStockInfoByREPORT(s, &r);
    ASSERT_EQ(c.SetStock(s), i);
  }
  auto check = [&](const char* when) {
    for (int i = 0; i < c.GetSize(); ++i) {
      const CStockInfo& s = c.ElementAt(i);
      std::string upper = s.GetStockMarketCode();
      // The cast is needed because toupper is undefined for negative char values. Codes put in as
      // szhq must be found by their upper-case form.
      for (char& ch : upper) ch = char(std::toupper(uint8_t(ch)));
      ASSERT_EQ(c.IndexOfMarketStkCode(upper), i) << when << " " << upper;
      ASSERT_EQ(c.IndexOfStkID(s.GetStkID()), i) << when;
      // A plain scan from the front gives the reference answer. It ends at i at the latest, where
      // the entry matches itself.
      int first = 0;
      while (std::strcmp(c.ElementAt(first).GetStockCode(), s.GetStockCode()) != 0) ++first;
      int found = -1;
      ASSERT_TRUE(c.GetStockInfo(s.GetStockCode(), nullptr, &found)) << when;
      ASSERT_EQ(found, first) << when << " " << s.GetStockCode();
    }
  };
  check("as put in");
  c.Sort(3, 1);
  check("by change");
  c.Sort(8, 0);
  check("by volume");
  c.Sort(1, 0);
  check("by code");
  // A replaced entry keeps its place and its lookups.
  CStockInfo again = Info("SZHQ000001", 777);
  const int at = c.IndexOfMarketStkCode("SZHQ000001");
  EXPECT_EQ(c.SetStock(again), at);
  EXPECT_EQ(c.IndexOfStkID(777), at);
  check("after a replacement");
  // The numbers end at 1499, so this code was never put in.
  EXPECT_EQ(c.IndexOfMarketStkCode("SZHQ001500"), -1);
  EXPECT_EQ(c.IndexOfMarketStkCode(""), -1);
}
