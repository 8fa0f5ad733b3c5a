// The quick-search code list: one list per process of searchable entries
// (stocks first, then indicators and keyboard shortcuts), its search, and
// the code-list file written from it. The static-data store refills it
// whenever the static data change; entries carry code page 936 text.
#pragma once

#include <string>
#include <vector>

#include "code_list_ex.h"

using CodeListEntry = CCodeListEntry;

enum : DWORD {
  CODELIST_TAG_INDICATOR = 0x80000000u,  // + indicator id
  CODELIST_TAG_SHORTCUT = 0x40000000u,   // + shortcut number
};

// Keys of "SHHQ" and "SZHQ" stocks and of "BARDH" boards go to the file.
BOOL IsCodeListMarket(const char* key);

class CCodeList {
 public:
  static constexpr const char kSignature[] = "slakf;jsa;lfdj";
  static constexpr int kMaxSearchText = 8;

  void CopyFrom(const std::vector<CodeListEntry>& entries);
  const std::vector<CodeListEntry>& GetEntries() const { return entries_; }
  // Writes the file whole (an empty path writes nothing); returns 0.
  int WriteFile(const char* path) const;
  // The same through the file writer's thread (stkfile::WriteFileSoon).
  void WriteFileSoon(const char* path) const;
  // Appends the indicators and shortcuts and starts the alias walk afresh.
  int AddCommandEntries();
  // While the store rebuilds the list, the old list is walked in step with
  // the new one: an entry of the same code and name lends its aliases.
  BOOL TakeAliases(CodeListEntry& entry);
  // Entries whose code or one of whose aliases contains the text.
  void Search(const char* text, CCodeListContainerEx& result) const;

 private:
  std::string FileText() const;

  std::vector<CodeListEntry> entries_;
  size_t walk_ = 0;
};

CCodeList& GetCodeList();
