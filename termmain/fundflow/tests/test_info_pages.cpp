/*
 * Checks how the address of a web information page is put together from a page kind, a stock, a
 * product number and a ready-made query tail. The fixture puts the sites on numbered hosts, so the
 * host in an expected address shows which site a kind was sent to. Site roots and the web service
 * base are process-wide settings, so the tests change them through their setters and the fixture
 * clears them afterwards. The later tests drop the numbered roots to see what the sites fall back
 * on, and check the rule by which a common cover address is found to lack the current query.
 */
#include <gtest/gtest.h>

#include "info_pages.h"
#include "stock_info.h"
#include "web_query.h"

namespace {

// The code has to be set first, because the type and market are worked out from it.
CStockInfo Stock(const char* marketCode) {
  CStockInfo s;
  s.SetMarketStkCode(marketCode);
  s.ResolveTypeAndMarket();
  return s;
}

// Every site on a host of its own, named by its place in the list.
class InfoPages : public ::testing::Test {
 protected:
  // The roots end in a slash and the paths begin with one, yet the expected addresses hold a
  // single slash at the join.
  void SetUp() override {
    for (int i = 0; i < int(InfoSite::Count); ++i)
      SetInfoSiteRoot(InfoSite(i), "http://s" + std::to_string(i) + ".test/");
  }
  // The settings outlive the test object; left in place, the numbered hosts would leak into later
  // tests of the same process.
  void TearDown() override {
    for (int i = 0; i < int(InfoSite::Count); ++i) SetInfoSiteRoot(InfoSite(i), "");
    SetWebServiceBase("");
  }
};

TEST_F(InfoPages, EveryKindOpensItsSitesPathForTheStock) {
  const CStockInfo sh = Stock("SHHQ600000"), sz = Stock("SZHQ000002"), board = Stock("BARD880301");
  struct Case {
    int kind;
    const CStockInfo* stock;
    const char* address;
  };
  // Kinds 1 to 3 share the first site, so from kind 4 on the host number is the kind minus 3: kind
  // 18 goes to s15. The board has no F10 page of its own and gets sh000001, but kind 6 keeps its
  // code and takes the country sz. The number 77 and the query tail turn up only in kind 18.
  const Case cases[] = {
      {1, &sh, "http://s0.test/stock/iF10.php?code=sh600000"},
      {2, &sz, "http://s0.test/stock/iF10.php?code=sz000002"},
      {3, &board, "http://s0.test/stock/iF10.php?code=sh000001"},
      {3, nullptr, "http://s0.test/stock/iF10.php?code=sh000001"},
      {4, &sh, "http://s1.test/stock/external_chart.asp?code=600000"},
      {5, &sz, "http://s2.test/stock_image/fenshi.php?code=000002"},
      {6, &sh, "http://s3.test/cgi-bin/stock/quote/minline.cgi?symbol=600000&country=sh"},
      {6, &sz, "http://s3.test/cgi-bin/stock/quote/minline.cgi?symbol=000002&country=sz"},
      {6, &board, "http://s3.test/cgi-bin/stock/quote/minline.cgi?symbol=880301&country=sz"},
      {7, &sz, "http://s4.test/stock/show_full.php?code=000002"},
      {8, &sh, "http://s5.test/"},
      {9, &sh, "http://s6.test/"},
      {10, &sh, "http://s7.test/"},
      {11, &sh, "http://s8.test/"},
      {12, &sh, "http://s9.test/"},
      {13, &sh, "http://s10.test/"},
      {14, &sh, "http://s11.test/"},
      {15, &sh, "http://s12.test/"},
      {16, &sh, "http://s13.test/"},
      {17, &sh, "http://s14.test/resource/news/270_3.htm"},
      {18, &sh, "http://s15.test/cover.php?pid=77&free=1&user=x&ver=9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InfoPageAddress(c.kind, c.stock, 77, "&user=x&ver=9"), c.address) << "kind " << c.kind;
  // The valid kinds are 1 to 18; the neighbours on both sides yield no address.
  EXPECT_EQ(InfoPageAddress(0, &sh, 77, ""), "");
  EXPECT_EQ(InfoPageAddress(19, &sh, 77, ""), "");
}

TEST_F(InfoPages, ACodeThatIsNoPlainCodeCannotAddFieldsToTheAddress) {
  // Unescaped, the "&x=1" would be read as a second query field. Escaped to %26 and %3D, it stays
  // inside the value of code.
  const CStockInfo odd = Stock("SZHQ00&x=1");
  EXPECT_EQ(InfoPageAddress(4, &odd, 0, ""), "http://s1.test/stock/external_chart.asp?code=00%26x%3D1");
  EXPECT_EQ(InfoStockSymbol(&odd), "sz00%26x%3D1");
}

TEST_F(InfoPages, TheProductsOwnSitesFollowTheWebServiceAndOutsideSitesKeepTheirHosts) {
  // The roots set by the fixture would win over the web service base, so they go first.
  for (int i = 0; i < int(InfoSite::Count); ++i) SetInfoSiteRoot(InfoSite(i), "");
  SetWebServiceBase("http://base.test");
  for (InfoSite own : {InfoSite::Information, InfoSite::News, InfoSite::Cover}) {
    EXPECT_EQ(InfoSiteRoot(own), "http://base.test") << InfoSiteKey(own);
  }
  // Walks the enumerators between the two names, so a site added in that range is checked too. The
  // roots come back without a final slash, ready for a path that starts with one.
  for (int i = int(InfoSite::StockStar); i <= int(InfoSite::ChinaSecuritiesJournal); ++i) {
    const std::string root = InfoSiteRoot(InfoSite(i));
    EXPECT_EQ(root.rfind("http://", 0), 0u) << InfoSiteKey(InfoSite(i));
    EXPECT_EQ(root.find("base.test"), std::string::npos) << InfoSiteKey(InfoSite(i));
    EXPECT_NE(root.back(), '/');
  }
  EXPECT_EQ(CoverCommonAddress(), "http://base.test/krv_common/?action=cover");
}

TEST_F(InfoPages, TheCommonCoverAddressMustCarryTheQueryOfNow) {
  const std::string query = "&user=%D5%C5&personid=7&md5=ab&ts=100&ver=1.0%20b";
  struct Case {
    std::string url;
    bool lacks;
  };
  // The time stamp alone can make an address out of date: ts=99 fails against ts=100. The escape
  // %20 and a plain blank count as equal.
  const Case cases[] = {
      {"http://s15.test/krv_common/?action=cover", true},
      {"http://s15.test/krv_common/?action=cover&user=%D5%C5&personid=7&md5=ab&ts=99&ver=1.0%20b", true},
      {"http://s15.test/krv_common/?action=cover" + query, false},
      // Browsers report some escapes decoded.
      {"http://s15.test/krv_common/?action=cover&user=%D5%C5&personid=7&md5=ab&ts=100&ver=1.0 b", false},
      // Other pages, the cover page itself and the common page of another
      // site are not its business.
      {"http://s15.test/cover.php?pid=1&free=1", false},
      {"http://s0.test/krv_common/?action=cover", false},
      {"http://s15.test/krv_common/?action=other", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CoverAddressLacksQuery(c.url, query), c.lacks) << c.url;
  EXPECT_FALSE(CoverAddressLacksQuery("http://s15.test/krv_common/?action=cover", ""));
}

}  // namespace
