// The addresses of the web information view's pages: the site of each page
// kind (its root a setting of the program's ini file), the path and query
// of each kind, and the test of a common cover address that came without
// the signed query.
#pragma once

#include <cstdint>
#include <string>

class CStockInfo;

// Page kinds of the information view.
inline constexpr int kInfoKindFirst = 1;
inline constexpr int kInfoKindF10 = 3;
inline constexpr int kInfoKindCover = 18;
inline constexpr int kInfoKindLast = 18;

enum class InfoSite : int {
  Information,  // the system's information site: the F10 pages (kinds 1-3)
  StockStar,    // kind 4, an outside quote site
  Sohu,         // kinds 5 to 7, outside portals
  Sina,
  NetEase,
  ShanghaiExchange,  // kinds 8 to 13, exchanges
  ShenzhenExchange,
  HongKongExchange,
  LondonExchange,
  NewYorkExchange,
  Nasdaq,
  SecuritiesTimes,  // kinds 14 to 16, financial newspapers
  ShanghaiSecuritiesNews,
  ChinaSecuritiesJournal,
  News,   // kind 17
  Cover,  // kind 18, the maker's cover site
  Count
};

// The site whose pages a kind shows (kinds outside 1..18: the information
// site).
InfoSite InfoSiteOfKind(int kind);
// The key of the site's root in section "Web" of the program's ini file.
const char* InfoSiteKey(InfoSite site);
// The site's root without a trailing "/": the setting, or its default (the
// product's own sites follow the web service's base address).
std::string InfoSiteRoot(InfoSite site);
// Puts another root in force for this process (tests, the loopback
// demonstration); "" returns to the setting.
void SetInfoSiteRoot(InfoSite site, const std::string& root);

// "sz<code>" for a Shenzhen stock, "sh<code>" for a Shanghai stock,
// "sh000001" otherwise (and without a stock).
std::string InfoStockSymbol(const CStockInfo* stock);

// The address of a page kind (1..18) for the stock; "" for another kind.
// The cover page carries the product id and the signed web query.
std::string InfoPageAddress(int kind, const CStockInfo* stock, uint32_t productId, const std::string& webQuery);

// The maker's common cover address: the cover site's "/krv_common/?action=cover".
std::string CoverCommonAddress();
// True when the address opens the common cover page without the web query
// of now (compared with percent escapes decoded, as browsers report
// addresses in either form).
bool CoverAddressLacksQuery(const std::string& url, const std::string& webQuery);
