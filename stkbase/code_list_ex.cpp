/*
 * Narrows a quick-search result to the entries whose code, or else an alias, contains the text.
 */
#include "code_list_ex.h"

int CCodeListContainerEx::ostrelParseCodeList(const char* text, CCodeListContainerEx& out) const {
  // Emptying out would erase the items being searched, so a copy is searched.
  if (&out == this) {
    CCodeListContainerEx copy = *this;
    return copy.ostrelParseCodeList(text, out);
  }
  out.RemoveAll();
  if (!text || !*text) return 0;
  for (const Item& it : items_) {
    if (it.entry.m_strCode.Find(text) >= 0) {
      out.Add(it.entry, 0);
      continue;
    }
    for (int a = 0; a < it.entry.m_astrAliases.GetSize(); ++a)
      if (it.entry.m_astrAliases[a].Find(text) >= 0) {
        out.Add(it.entry, a);
        break;
      }
  }
  return out.GetSize();
}
