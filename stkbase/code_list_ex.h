// Entries of the quick-search code list (stocks, indicators, shortcuts)
// and the result container of a search, which a longer typed text narrows.
#pragma once

#include <vector>

#include "sp_string.h"
#include "sp_types.h"
#include "stkbase_export.h"

struct STKBASE_API CCodeListEntry {
  CSPString m_strKey;   // market code, or the indicator's or shortcut's code
  CSPString m_strCode;
  CSPString m_strName;
  CSPString m_strKind;  // security type as text, "-2" indicator, "-1" shortcut
  DWORD m_dwTag = 0;
  CSPStringArray m_astrAliases;
};

class STKBASE_API CCodeListContainerEx {
 public:
  struct Item {
    CCodeListEntry entry;
    int matchIndex;  // the alias that matched; 0 when the code matched
  };
  int GetSize() const { return int(items_.size()); }
  const Item& ElementAt(int i) const { return items_[size_t(i)]; }
  void RemoveAll() { items_.clear(); }
  void Add(const CCodeListEntry& entry, int matchIndex) { items_.push_back({entry, matchIndex}); }

  // Keeps, in order, the entries of this result whose code or one of whose
  // aliases contains text (byte-wise): they go into out, which is emptied
  // first. Returns their number.
  int ostrelParseCodeList(const char* text, CCodeListContainerEx& out) const;

 private:
  std::vector<Item> items_;
};
