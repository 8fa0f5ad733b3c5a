// Initial-letter abbreviations of stock names for the quick search: one
// letter per Chinese character (from a table that groups the characters of
// GB2312 by the initial of their usual reading), Latin letters and digits
// kept, and the extra abbreviations that characters with several readings
// allow (行 in 银行, 长 in 长城). Names and tables are code page 936 bytes.
// Results are cached by name, and the cache is kept in a file between runs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sp_string.h"
#include "sp_types.h"

class CStkNameParser {
 public:
  static constexpr int kAbbreviateMode = 11;
  static constexpr uint32_t kCacheSignature = 0x10011001u;
  static constexpr size_t kCacheHeadSize = 12;
  static constexpr size_t kCacheRecordSize = 70;
  static constexpr size_t kCacheNameSize = 50;
  static constexpr size_t kCacheAbbrSize = 20;

  CStkNameParser();

  BOOL LoadInitialTable(const char* path);
  BOOL LoadPolyphoneTable(const char* path);
  BOOL LoadNameCache(const char* path);
  BOOL SaveNameCache(const char* path) const;

  // The abbreviation of a name into the result; only mode 11 with the
  // convert flag is provided.
  BOOL Abbreviate(const char* name, int mode = kAbbreviateMode, BOOL convert = TRUE);
  CSPString GetResult() const { return result_; }
  // Adds the variants that the name's polyphones allow to the list, which
  // holds the name's abbreviation first.
  BOOL BuildAliasAbbreviations(const char* name, CSPStringArray& list) const;

  // The file contents as they are read and written, for callers that hold
  // the bytes already.
  void ParseInitialTable(std::string_view text);
  void ParsePolyphoneLine(std::string_view line);
  bool ParseNameCache(const uint8_t* data, size_t size);
  std::vector<uint8_t> SerializeNameCache() const;

  // The conversion without the cache.
  std::string ConvertName(std::string_view name) const;

  bool IsInitialTableLoaded() const { return initialLoaded_; }
  size_t PolyphoneCount() const { return polyphones_.size(); }
  const std::map<std::string, std::string>& NameCache() const { return cache_; }

 private:
  static constexpr int kTableLines = 25;
  static constexpr int kSearchedLines = 24;
  static constexpr uint8_t kNoLine = 0xFF;

  // Appends the output of one two-byte character; returns whether it gave any.
  bool ConvertWide(uint16_t c, std::string& out) const;
  void IndexTable();

  CSPString result_;
  bool initialLoaded_ = false;
  std::vector<std::string> lines_;
  // The line that first holds each two-byte character (lead << 8 | trail),
  // built once when the table is read.
  std::array<uint8_t, 65536> lineOf_;
  std::map<std::string, std::string> polyphones_;
  std::map<std::string, std::string> cache_;
};
