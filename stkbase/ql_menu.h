// The pages and items of the quick-list menu (the numbered full-window
// menu in the manner of the character-mode terminals). An item belongs to
// a page and either opens another page, fills a stock list, lists the
// plates of a family or runs a command of the main frame; the view that
// shows the menu executes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sp_types.h"
#include "stkbase_export.h"

struct QLMenuItem {
  // Item types.
  enum Types {
    typePage = 16,              // opens the page m_nData
    typeListIntraday = 32,      // the stocks of list type m_dwResource, each opened intraday
    typeStockIntraday = 33,
    typePlateIntraday = 34,     // the stocks of a plate
    typeListKLine = 35,         // as 32, each opened in the K-line view
    typeStockKLine = 36,
    typePlateKLine = 37,
    typeCommand = 48,           // the main frame's command m_dwResource, when not 0
    typePlateFamily = 96,       // the plates of family m_dwResource, each sent to the main frame
    typePlateToFrame = 97,
    typeFamilyIntraday = 98,    // the plates of a family as items of type 34
    typeFamilyKLine = 99,       // ... of type 37
    typeFamilyMulti = 100,      // ... of type 113
    typePlateMulti = 113,       // a list shown in the multi-stock layout
    typeFrameCommand = 128,
  };
  // Plate families (the resource value of the family items).
  static constexpr DWORD kFamilyAddr = '!', kFamilyIndex = '"', kFamilyNotion = '#', kFamilyTrade = 4;

  int32_t m_nPage;      // the page the item is on, -1 for the top page
  int32_t m_nData;      // the page a page item opens; else the number of the page the item builds
  int32_t m_nID;        // unique in the container
  int32_t m_nNumber;    // shown before the name
  int32_t m_nType;
  char m_szName[244];   // also the list or plate name the item passes on
  DWORD m_dwResource;   // command id, list type or family character
  DWORD m_dwReserved;
};
static_assert(sizeof(QLMenuItem) == 272);
static_assert(offsetof(QLMenuItem, m_nType) == 16 && offsetof(QLMenuItem, m_szName) == 20 &&
              offsetof(QLMenuItem, m_dwResource) == 264);

class STKBASE_API CQLMenuItemContainer {
 public:
  // The built-in menu.
  CQLMenuItemContainer();
  void SetDefault();
  void RemoveAll() { items_.clear(); }
  // Appends an item (a longer name is cut at a whole character).
  int Add(int page, int type, int data, int number, const char* name, DWORD resource);

  int GetSize() const { return int(items_.size()); }
  const QLMenuItem& ElementAt(int i) const { return items_[size_t(i)]; }

  // The number of items on the page.
  int GetQLMenuCount(int page) const;
  // The caption of a page (the name of the item that opens it) into a
  // buffer of size bytes; 1 when the page has one, else 0 and "".
  int GetQLMenuCaption(int page, char* buffer, int size = 100) const;

 private:
  std::vector<QLMenuItem> items_;
};

STKBASE_API CQLMenuItemContainer& AfxGetQLMenuItemContainer();
