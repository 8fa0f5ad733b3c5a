/*
 * Holds the quick-search entries, matches typed text against them and turns them into the
 * code-list file. Entries come in through CopyFrom, AddCommandEntries appends indicators and
 * shortcuts, and Search and FileText only read them. During a rebuild, TakeAliases moves a cursor
 * over the old entries, which both filling methods reset.
 */
#include "code_list.h"

#include <cstring>

#include "atomic_file.h"
#include "names.h"
#include "text_codec.h"

namespace {

// Indicator ids that the quick search does not offer.
bool IsHiddenIndicator(DWORD id) {
  switch (id) {
    case 57: case 58: case 59: case 60: case 61: case 62: case 66: case 67: case 68: case 69: case 70: case 81:
      return true;
    default:
      return false;
  }
}

CodeListEntry CommandEntry(const std::string& code, const std::string& name, const char* kind, DWORD tag) {
  CodeListEntry e;
  e.m_strKey = code.c_str();
  e.m_strCode = code.c_str();
  e.m_strName = name.c_str();
  e.m_strKind = kind;
  e.m_dwTag = tag;
  // An alias of four blanks, so a search for one to four blanks finds these entries.
  e.m_astrAliases.Add("    ");
  return e;
}

}  // namespace

BOOL IsCodeListMarket(const char* key) {
  if (!key || !*key) return FALSE;
  return std::strncmp(key, "SHHQ", 4) == 0 || std::strncmp(key, "SZHQ", 4) == 0 ||
         std::strncmp(key, "BARDH", 5) == 0;
}

void CCodeList::CopyFrom(const std::vector<CodeListEntry>& entries) {
  entries_ = entries;
  walk_ = 0;
}

std::string CCodeList::FileText() const {
  std::string text = kSignature;
  text += "\r\n";
  for (const CodeListEntry& e : entries_) {
    if (!IsCodeListMarket(e.m_strKey)) continue;
    text += e.m_strKey.str() + "," + e.m_strCode.str() + "," + e.m_strName.str() + "," + e.m_strKind.str();
    for (const CSPString& alias : e.m_astrAliases) text += "," + alias.str();
    text += "\r\n";
  }
  return text;
}

int CCodeList::WriteFile(const char* path) const {
  if (path && *path) stkfile::WriteFileAtomically(path, FileText());
  return 0;
}

void CCodeList::WriteFileSoon(const char* path) const {
  if (path && *path) stkfile::WriteFileSoon(path, FileText());
}

int CCodeList::AddCommandEntries() {
  for (DWORD id = 1; id <= 85; ++id) {
    if (IsHiddenIndicator(id)) continue;
    const std::string code = wp::ToCodePage(AfxGetSTTShortName(id).str());
    if (code.empty()) continue;
    // The tag joins a kind bit with the id: indicator 5 gets 0x80000005. Ids up to 85 never reach
    // the kind bits.
    entries_.push_back(CommandEntry(code, wp::ToCodePage(AfxGetSTTName(id).str()), "-2", CODELIST_TAG_INDICATOR + id));
  }
  for (int number = 37; number >= 1; --number) {
    const std::string text = wp::ToCodePage(AfxGetAccelerator(number, 8).str());
    const size_t space = text.find(' ');
    if (space == std::string::npos) continue;
    // Code ends at the first blank and the name starts at byte 8, the width asked for above; a
    // text of 8 bytes or less gets an empty name.
    entries_.push_back(CommandEntry(text.substr(0, space), text.size() > 8 ? text.substr(8) : std::string(), "-1",
                                    CODELIST_TAG_SHORTCUT + DWORD(number)));
  }
  walk_ = 0;
  return 1;
}

BOOL CCodeList::TakeAliases(CodeListEntry& entry) {
  if (entry.m_strCode.IsEmpty() || entry.m_strName.IsEmpty() || walk_ >= entries_.size()) return FALSE;
  const CodeListEntry& old = entries_[walk_];
  // The cursor moves only on a match. With old A, B and new A, X, B, X gets nothing and B still
  // finds its old entry.
  if (old.m_strName != entry.m_strName || old.m_strCode != entry.m_strCode) return FALSE;
  entry.m_astrAliases.Copy(old.m_astrAliases);
  ++walk_;
  return TRUE;
}

void CCodeList::Search(const char* text, CCodeListContainerEx& result) const {
  result.RemoveAll();
  if (!text || std::strlen(text) > size_t(kMaxSearchText)) return;
  for (const CodeListEntry& e : entries_) {
    // A code hit reports index 0 and skips the aliases, so an entry is added at most once. Empty
    // text matches every entry.
    if (std::strstr(e.m_strCode, text)) {
      result.Add(e, 0);
      continue;
    }
    for (int i = 0; i < e.m_astrAliases.GetSize(); ++i) {
      if (std::strstr(e.m_astrAliases[i], text)) {
        result.Add(e, i);
        break;
      }
    }
  }
}

CCodeList& GetCodeList() {
  static CCodeList list;
  return list;
}
