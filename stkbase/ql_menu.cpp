/*
 * Builds and looks up a numbered menu kept as one flat list, where an item's page number says
 * where it appears and, for a page item, its data says which page it opens. The constructor calls
 * SetDefault, which empties the list and refills it from two static tables through Add. Counts and
 * captions are found by scanning that list, so there is no separate page record to keep in step.
 */
#include "ql_menu.h"

#include <algorithm>
#include <cstring>

#include "stock_container.h"

namespace {

// The pages the built-in menu opens.
enum Pages { kTop = -1, kMarket = 1, kQuotes = 2, kCharts = 3, kPlates = 4, kMulti = 7 };

// The pages an item builds (a stock list or a family's plates) are
// numbered apart from the menu pages; a family page numbers its plates
// from its own number on.
constexpr int kBuiltPages = 1000;

struct MenuRow {
  int page, type, data;
  const char* name;
  DWORD resource;
};

using T = QLMenuItem;

// Market lists of the quote pages, as (list type, name).
const struct {
  DWORD type;
  const char* name;
} kMarketLists[] = {
    {CStockContainer::typeA, "沪深A股"},        {CStockContainer::typeShA, "上证A股"},
    {CStockContainer::typeShB, "上证B股"},      {CStockContainer::typeSzA, "深证A股"},
    {CStockContainer::typeSzB, "深证B股"},      {CStockContainer::typeShBond, "上证债券"},
    {CStockContainer::typeSzBond, "深证债券"},  {CStockContainer::typeFund, "基金"},
    {CStockContainer::typeSzSME, "中小板"},     {CStockContainer::typeSzChiNext, "创业板"},
    {CStockContainer::typeShStar, "科创板"},    {CStockContainer::typeAll, "所有股票"},
};

// Order matters here: an item's number on its page comes from its position among the rows of that
// page. The quote and chart pages have no rows because SetDefault fills them from kMarketLists.
const MenuRow kRows[] = {
    {kTop, T::typePage, kMarket, "大盘分析", 0},
    {kTop, T::typePage, kQuotes, "分类报价", 0},
    {kTop, T::typePage, kCharts, "技术分析", 0},
    {kTop, T::typePage, kPlates, "板块分析", 0},
    {kTop, T::typeListIntraday, 0, "自选股", CStockContainer::typeGroup},
    {kTop, T::typeFrameCommand, 0, "综合排名", 32785},
    {kTop, T::typePage, kMulti, "多股同列", 0},
    {kTop, T::typeFrameCommand, 0, "基本资料", 32787},

    {kMarket, T::typeListIntraday, 0, "指数分时", CStockContainer::typeIndex},
    {kMarket, T::typeListKLine, 0, "指数K线", CStockContainer::typeIndex},
    {kMarket, T::typeFrameCommand, 0, "分时行情图", 32784},
    {kMarket, T::typeFrameCommand, 0, "技术分析图", 32786},

    {kPlates, T::typeFamilyIntraday, 0, "行业板块", T::kFamilyTrade},
    {kPlates, T::typeFamilyIntraday, 0, "概念板块", T::kFamilyNotion},
    {kPlates, T::typeFamilyIntraday, 0, "地域板块", T::kFamilyAddr},
    {kPlates, T::typeFamilyIntraday, 0, "指数板块", T::kFamilyIndex},
    {kPlates, T::typeFamilyKLine, 0, "行业板块K线", T::kFamilyTrade},
    {kPlates, T::typeFamilyKLine, 0, "概念板块K线", T::kFamilyNotion},

    {kMulti, T::typePlateMulti, 0, "上证A股", CStockContainer::typeShA},
    {kMulti, T::typePlateMulti, 0, "深证A股", CStockContainer::typeSzA},
    {kMulti, T::typePlateMulti, 0, "中小板", CStockContainer::typeSzSME},
    {kMulti, T::typePlateMulti, 0, "创业板", CStockContainer::typeSzChiNext},
    {kMulti, T::typePlateMulti, 0, "自选股", CStockContainer::typeGroup},
    {kMulti, T::typeFamilyMulti, 0, "行业板块", T::kFamilyTrade},
    {kMulti, T::typeFamilyMulti, 0, "概念板块", T::kFamilyNotion},
    {kMulti, T::typeFamilyMulti, 0, "地域板块", T::kFamilyAddr},
};

}  // namespace

CQLMenuItemContainer::CQLMenuItemContainer() { SetDefault(); }

int CQLMenuItemContainer::Add(int page, int type, int data, int number, const char* name, DWORD resource) {
  QLMenuItem item{};
  item.m_nPage = page;
  item.m_nType = type;
  item.m_nData = data;
  // Taken before the append, so the first item gets ID 1 and returns index 0. IDs stay unique
  // because items are only appended or all cleared.
  item.m_nID = GetSize() + 1;
  item.m_nNumber = number;
  item.m_dwResource = resource;
  size_t n = name ? std::strlen(name) : 0;
  // One byte is kept for the terminator, which the zeroed item supplies. For one ASCII letter and
  // 81 three-byte characters (244 bytes), n starts at 243, inside the last character, and steps
  // back to 241.
  if (n >= sizeof item.m_szName) {
    n = sizeof item.m_szName - 1;
    while (n > 0 && (uint8_t(name[n]) & 0xC0) == 0x80) --n;  // not inside a character
  }
  if (n) std::memcpy(item.m_szName, name, n);
  items_.push_back(item);
  return GetSize() - 1;
}

void CQLMenuItemContainer::SetDefault() {
  items_.clear();
  // Captured by reference, so the numbering runs on through all three loops: the first item that
  // is not a page gets 1000, the next 2000. Frame commands use up a number too.
  int built = kBuiltPages;
  auto add = [&](int page, int type, int data, const char* name, DWORD resource) {
    // A list or family item builds a page of its own number; a family
    // page numbers its plates from there, so leave room for them.
    if (type != QLMenuItem::typePage && !data) {
      data = built;
      built += 1000;
    }
    // The count is read before the append, so the first item on a page is numbered 1.
    Add(page, type, data, GetQLMenuCount(page) + 1, name, resource);
  };
  for (const MenuRow& r : kRows) add(r.page, r.type, r.data, r.name, r.resource);
  for (const auto& l : kMarketLists) add(kQuotes, QLMenuItem::typeListIntraday, 0, l.name, l.type);
  for (const auto& l : kMarketLists) add(kCharts, QLMenuItem::typeListKLine, 0, l.name, l.type);
}

int CQLMenuItemContainer::GetQLMenuCount(int page) const {
  int n = 0;
  for (const QLMenuItem& item : items_) n += item.m_nPage == page;
  return n;
}

int CQLMenuItemContainer::GetQLMenuCaption(int page, char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  for (const QLMenuItem& item : items_) {
    // The type test is needed because other items also hold a page number in m_nData. No built-in
    // item opens page -1, so the top page has no caption.
    if (item.m_nType != QLMenuItem::typePage || item.m_nData != page) continue;
    // With size 6 and three-byte characters, n starts at 5 and drops to 3, leaving one whole
    // character.
    size_t n = std::min(std::strlen(item.m_szName), size_t(size - 1));
    while (n > 0 && n < std::strlen(item.m_szName) && (uint8_t(item.m_szName[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, item.m_szName, n);
    buffer[n] = 0;
    return 1;
  }
  return 0;
}

CQLMenuItemContainer& AfxGetQLMenuItemContainer() {
  // Built on the first call and shared, so a change made through the reference is seen by every
  // later caller.
  static CQLMenuItemContainer menu;
  return menu;
}
