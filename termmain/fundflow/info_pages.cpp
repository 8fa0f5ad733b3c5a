/*
 * Builds web addresses by joining a site's root to a path chosen by page kind. The kind is first
 * mapped to a site, whose root is taken from this process's overrides, then from the settings,
 * then from a default. The overrides are the one mutable state here, shared by the whole process
 * and indexed in step with the site table.
 */
#include "info_pages.h"

#include <array>
#include <cstdio>

#include "stock_info.h"
#include "web_query.h"

namespace {

struct SiteRow {
  const char* key;
  // null: the product's own site, on the web service's host.
  const char* defaultRoot;
};

// Rows are indexed by InfoSite, so their order must match the enum. Count fixes the size: a row
// forgotten at the end would still compile and leave a null key.
constexpr std::array<SiteRow, size_t(InfoSite::Count)> kSites = {{
    {"InfoSite", nullptr},
    {"StockStarSite", "http://quote.stockstar.com"},
    {"SohuSite", "http://q.stock.sohu.com"},
    {"SinaSite", "http://finance.sina.com.cn"},
    {"NetEaseSite", "http://quotes.money.163.com"},
    {"ShanghaiExchangeSite", "http://www.sse.com.cn"},
    {"ShenzhenExchangeSite", "http://www.szse.cn"},
    {"HongKongExchangeSite", "http://www.hkex.com.hk"},
    {"LondonExchangeSite", "http://www.londonstockexchange.com"},
    {"NewYorkExchangeSite", "http://www.nyse.com"},
    {"NasdaqSite", "http://www.nasdaq.com"},
    {"SecuritiesTimesSite", "http://www.stcn.com"},
    {"ShanghaiSecuritiesNewsSite", "http://www.cnstock.com"},
    {"ChinaSecuritiesJournalSite", "http://www.cs.com.cn"},
    {"NewsSite", nullptr},
    {"CoverSite", nullptr},
}};

std::array<std::string, size_t(InfoSite::Count)>& Overrides() {
  static std::array<std::string, size_t(InfoSite::Count)> overrides;
  return overrides;
}

// A value outside the table falls back to row 0, the information site; a negative one turns huge
// as size_t and goes the same way.
size_t Index(InfoSite site) {
  const size_t i = size_t(site);
  return i < kSites.size() ? i : 0;
}

}  // namespace

InfoSite InfoSiteOfKind(int kind) {
  // From kind 4 on, one site per kind in the order of the sites.
  if (kind <= kInfoKindF10 || kind > kInfoKindLast) return InfoSite::Information;
  // Kind 4 gives 1, StockStar, and kind 18 gives 15, Cover; a site inserted into the enum shifts
  // the kinds after it.
  return InfoSite(kind - kInfoKindF10);
}

const char* InfoSiteKey(InfoSite site) { return kSites[Index(site)].key; }

std::string InfoSiteRoot(InfoSite site) {
  const size_t i = Index(site);
  if (!Overrides()[i].empty()) return Overrides()[i];
  const char* fallback = kSites[i].defaultRoot;
  return WebSetting(kSites[i].key, fallback ? std::string(fallback) : WebServiceBase());
}

void SetInfoSiteRoot(InfoSite site, const std::string& root) {
  std::string& slot = Overrides()[Index(site)];
  // Page paths begin with "/", so trailing slashes are dropped to avoid doubling them. A root of
  // "/" alone ends up empty and brings the setting back.
  slot = root;
  while (!slot.empty() && slot.back() == '/') slot.pop_back();
}

std::string InfoStockSymbol(const CStockInfo* stock) {
  if (stock && stock->IsShenZhen()) return "sz" + PercentEncode(stock->GetStockCode());
  if (stock && stock->IsShangHai()) return "sh" + PercentEncode(stock->GetStockCode());
  return "sh000001";
}

std::string InfoPageAddress(int kind, const CStockInfo* stock, uint32_t productId, const std::string& webQuery) {
  if (kind < kInfoKindFirst || kind > kInfoKindLast) return "";
  // Codes come from the market data: escaped, so that none can add fields.
  const std::string code = stock ? PercentEncode(stock->GetStockCode()) : std::string();
  std::string path;
  switch (kind) {
    case 1:
    case 2:
    case 3: path = "/stock/iF10.php?code=" + InfoStockSymbol(stock); break;
    case 4: path = "/stock/external_chart.asp?code=" + code; break;
    case 5: path = "/stock_image/fenshi.php?code=" + code; break;
    case 6:
      path = "/cgi-bin/stock/quote/minline.cgi?symbol=" + code +
             (stock && stock->IsShangHai() ? "&country=sh" : "&country=sz");
      break;
    case 7: path = "/stock/show_full.php?code=" + code; break;
    case 17: path = "/resource/news/270_3.htm"; break;
    case kInfoKindCover: {
      char head[48];
      std::snprintf(head, sizeof head, "/cover.php?pid=%u", productId);
      // The web query is joined as it stands, with no escaping and no separator added.
      path = std::string(head) + "&free=1" + webQuery;
      break;
    }
    default: path = "/"; break;  // the home pages of kinds 8 to 16
  }
  return InfoSiteRoot(InfoSiteOfKind(kind)) + path;
}

std::string CoverCommonAddress() { return InfoSiteRoot(InfoSite::Cover) + "/krv_common/?action=cover"; }

bool CoverAddressLacksQuery(const std::string& url, const std::string& webQuery) {
  const std::string address = PercentDecode(url);
  if (address.find(PercentDecode(CoverCommonAddress())) == std::string::npos) return false;
  // An empty query is found in any address, so the result is then false.
  return address.find(PercentDecode(webQuery)) == std::string::npos;
}
