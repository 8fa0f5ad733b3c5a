/*
 * Keeps named lists of member codes and saves them as text, one list per line. A list holds its
 * members twice, in an array for their order and in a set of capital-letter keys for lookup, and
 * the two must change together. The container finds a list by walking its vector and comparing
 * names. Saving turns the whole container into one string before any write, and loading parses
 * into a separate vector that replaces the contents only at the end.
 */
#include "domain.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "atomic_file.h"
#include "diag.h"

namespace {

constexpr const char* kHeader = "QUILL-DOMAINS 1";

// A text field of the file: separators and line breaks become spaces.
std::string Field(const CSPString& s) {
  std::string out = s.str();
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r' || c == ',') c = ' ';
  return out;
}

bool ParseNumber(const std::string& s, unsigned long& out) {
  // Ten digits are enough for 4294967295, the largest value kept. The digit test also refuses the
  // signs and leading spaces that strtoul would take.
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::strtoul(s.c_str(), nullptr, 10);
  return out <= 0xFFFFFFFFul;
}

// The key of a member code: its letters in capitals, as the list's own
// comparison without case sees them.
std::string MemberKey(const char* code) {
  CSPString key(code);
  key.MakeUpper();
  return key.str();
}

}  // namespace

CDomain::CDomain(const char* name, int type) : m_strName(name), m_nType(type) {}

CDomain::CDomain(DWORD boardStkID, const char* boardMarketCode, const char* name, int type)
    : m_strName(name), m_strMarketCode(boardMarketCode), m_dwStkID(boardStkID), m_nType(type) {}

BOOL CDomain::AddStock(const char* code) {
  // The set decides: insert reports false for a key already there, so the array grows only with a
  // new member. Null and empty codes return before the set is touched.
  if (!code || !*code || !members_.insert(MemberKey(code)).second) return FALSE;
  m_astrStocks.Add(code);
  return TRUE;
}

BOOL CDomain::RemoveStock(const char* code) {
  if (!code || members_.erase(MemberKey(code)) == 0) return FALSE;
  // The array keeps the spelling first added, which may differ in case from code, so this search
  // has to ignore case as the key does.
  m_astrStocks.RemoveAt(m_astrStocks.FindNoCase(code));
  return TRUE;
}

BOOL CDomain::HasStock(const char* code) const { return code && members_.count(MemberKey(code)) != 0; }

int CDomainContainer::IndexOf(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < domains_.size(); ++i)
    if (domains_[i].m_strName == name) return int(i);
  return -1;
}

int CDomainContainer::AddDomain(const CDomain& d) {
  // IndexOf stops at the first match, so a second domain of the same name could not be reached by
  // name.
  if (d.m_strName.IsEmpty() || IndexOf(d.m_strName) >= 0) return -1;
  domains_.push_back(d);
  return GetSize() - 1;
}

BOOL CDomainContainer::RemoveDomain(const char* name) {
  int i = IndexOf(name);
  if (i < 0) return FALSE;
  domains_.erase(domains_.begin() + i);
  return TRUE;
}

int CDomainContainer::AddDomainStock(const char* name, const char* code, BOOL create) {
  int i = IndexOf(name);
  if (i < 0 && create) i = AddDomain(name);
  // AddDomain refuses an empty name, so i can still be negative after create. A domain made here
  // stays even when AddStock then refuses the code and the result is 0.
  if (i < 0) return -1;
  return domains_[size_t(i)].AddStock(code) ? 1 : 0;
}

int CDomainContainer::AddDomainStock(const char* name, const CSPStringArray& codes, BOOL create) {
  int i = IndexOf(name);
  if (i < 0 && create) i = AddDomain(name);
  if (i < 0) return -1;
  int added = 0;
  for (const CSPString& c : codes) added += domains_[size_t(i)].AddStock(c) ? 1 : 0;
  return added;
}

BOOL CDomainContainer::RemoveDomainStock(const char* name, const char* code) {
  int i = IndexOf(name);
  return i >= 0 && domains_[size_t(i)].RemoveStock(code);
}

int CDomainContainer::GetDomains(CSPStringArray& names) const {
  names.RemoveAll();
  for (const CDomain& d : domains_) names.Add(d.m_strName);
  return names.GetSize();
}

int CDomainContainer::GetDomainStocks(const char* name, CSPStringArray& codes) const {
  codes.RemoveAll();
  int i = IndexOf(name);
  if (i >= 0) codes.Copy(domains_[size_t(i)].GetStocks());
  return codes.GetSize();
}

BOOL CDomainContainer::GetBoardIndexByStockCode(const char* code, CSPString& boardCode) const {
  // Domains without a market code are passed over, so such a list holding the stock does not hide
  // a board further on. On FALSE boardCode is left as it was.
  for (const CDomain& d : domains_)
    if (!d.m_strMarketCode.IsEmpty() && d.HasStock(code)) {
      boardCode = d.m_strMarketCode;
      return TRUE;
    }
  return FALSE;
}

BOOL CDomainContainer::GetBoardIndexByBoardName(const char* name, CSPString& boardCode) const {
  int i = IndexOf(name);
  if (i < 0 || domains_[size_t(i)].m_strMarketCode.IsEmpty()) return FALSE;
  boardCode = domains_[size_t(i)].m_strMarketCode;
  return TRUE;
}

BOOL CDomainContainer::GetTradeBoardByStockCode(const char* code, CSPString& boardName) const {
  for (const CDomain& d : domains_)
    if (d.HasStock(code)) {
      boardName = d.m_strName;
      return TRUE;
    }
  return FALSE;
}

std::string CDomainContainer::FileText() const {
  std::string out = std::string(kHeader) + "\n";
  for (const CDomain& d : domains_) {
    // Five fields parted by tabs: name, type, stock id, market code and the members joined by
    // commas. Load leaves out a line with another count, so the two must change together.
    out += Field(d.m_strName) + "\t" + std::to_string(d.m_nType) + "\t" + std::to_string(d.m_dwStkID) + "\t" +
           Field(d.m_strMarketCode) + "\t";
    for (int k = 0; k < d.GetSize(); ++k) {
      if (k) out += ",";
      out += Field(d.GetStocks()[k]);
    }
    out += "\n";
  }
  return out;
}

void CDomainContainer::StoreSoon(const char* path) const {
  // The text is made here, on the caller's thread, so later changes to the container don't reach
  // this write.
  if (path && *path) stkfile::WriteFileSoon(path, FileText());
}

BOOL CDomainContainer::Store(const char* path) const {
  if (!path || !*path) return FALSE;
  if (!stkfile::WriteFileAtomically(path, FileText())) {
    quill::DiagLog("stkbase.domain", std::string("cannot write ") + path);
    return FALSE;
  }
  return TRUE;
}

BOOL CDomainContainer::LoadDomainFile(const char* path, int type) {
  if (!Load(path)) return FALSE;
  for (CDomain& d : domains_) d.m_nType = type;
  return TRUE;
}

BOOL CDomainContainer::Load(const char* path) {
  std::string text;
  if (!path || !stkfile::ReadWholeFile(path, text)) return FALSE;
  size_t pos = text.find('\n');
  // Without a line break pos is npos and the whole text is taken as the header. A file with the
  // header alone loads as an empty container.
  std::string first = text.substr(0, pos);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (first != kHeader) {
    quill::DiagLog("stkbase.domain", std::string(path) + " is not a domain file");
    return FALSE;
  }
  std::vector<CDomain> loaded;
  int bad = 0;
  while (pos != std::string::npos && pos + 1 < text.size()) {
    size_t next = text.find('\n', pos + 1);
    std::string line = text.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    pos = next;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<CSPString> f = CSPString(line).Split('\t');
    unsigned long type = 0, id = 0;
    if (f.size() != 5 || f[0].IsEmpty() || !ParseNumber(f[1].str(), type) || !ParseNumber(f[2].str(), id)) {
      ++bad;
      continue;
    }
    CDomain d(DWORD(id), f[3], f[0], int(type));
    if (!f[4].IsEmpty())
      for (const CSPString& code : f[4].Split(',')) d.AddStock(code);
    bool dup = false;
    for (const CDomain& e : loaded) dup = dup || e.m_strName == d.m_strName;
    // The first domain of a name wins; later ones are dropped without being counted in bad.
    if (!dup) loaded.push_back(std::move(d));
  }
  if (bad) quill::DiagLog("stkbase.domain", std::string(path) + ": " + std::to_string(bad) + " lines left out");
  domains_ = std::move(loaded);
  return TRUE;
}

// Each function gets a container of its own, built at its first call and shared by its later
// callers.
#define STKBASE_DOMAIN_CONTAINER(fn) \
  CDomainContainer& fn() {           \
    static CDomainContainer c;       \
    return c;                        \
  }
STKBASE_DOMAIN_CONTAINER(AfxGetTradeDomainContainer)
STKBASE_DOMAIN_CONTAINER(AfxGetNotionDomainContainer)
STKBASE_DOMAIN_CONTAINER(AfxGetAddrDomainContainer)
STKBASE_DOMAIN_CONTAINER(AfxGetIndexDomainContainer)
STKBASE_DOMAIN_CONTAINER(AfxGetGroupContainer)
STKBASE_DOMAIN_CONTAINER(AfxGetPlateStockContainer)
#undef STKBASE_DOMAIN_CONTAINER
