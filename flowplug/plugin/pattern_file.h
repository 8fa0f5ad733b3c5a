// 定式 patterns: the 96-byte record of a ".for" file in the HLPool folder
// of the plug-in folder, the folder routines of the pattern dialogs, and
// the check that keeps a typed pattern name a plain file name. No windows.
//
//   PatternRecord, 96 bytes, little-endian, no header:
//   +---------------------------+ x 8 conditions, 12 bytes each
//   | i32 enabled | f32 min | f32 max |
//   +---------------------------+
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PatternCondition {
  int32_t enabled = 0;
  float min = 0;
  float max = 0;
};

// The conditions in file order.
enum PatternConditionIndex : int {
  kPatternLeader = 0,    // 龙头指数（个股-行业）
  kPatternValuation,     // 估值空间
  kPatternPrice,         // 最新价
  kPatternChange,        // 涨幅
  kPatternTurnover,      // 换手率
  kPatternVolume,        // 成交量
  kPatternAmplitude,     // 振幅
  kPatternPosition,      // 持仓提示: only its enabled word counts
  kPatternConditionCount
};

struct PatternRecord {
  static constexpr size_t kSize = 96;
  PatternCondition conditions[kPatternConditionCount];
};

// The 参数设置 block of the 资金流速计 chart: 主力资金, 供求资金,
// 15分钟涨停概率, 现价, 涨跌幅.
struct ZJLSParams {
  static constexpr int kCount = 5;
  PatternCondition conditions[kCount];
};

// A record from the bytes of a file: a short file leaves the rest zero,
// bytes past 96 are not read.
PatternRecord DecodePatternRecord(const uint8_t* bytes, size_t size);
std::string EncodePatternRecord(const PatternRecord& record);

// A name that can stand as a pattern's file name: not empty, not "." or
// "..", without "/", "\\" or control characters (UTF-8).
bool IsValidPatternName(const std::string& name);
// The one message for a name that fails the check.
extern const char kBadPatternNameText[];

// The folder "<plug-in folder>/HLPool"; empty without a plug-in folder.
std::string PatternFolderOf(const std::string& pluginFolder);
// "<folder>/<name>.for"; empty for an empty folder or an invalid name.
std::string PatternPathOf(const std::string& folder, const std::string& name);
// The names of the ".for" files of the folder without their last four
// characters (any letter case), sorted byte-wise.
std::vector<std::string> ListPatternNames(const std::string& folder);
// Case-insensitive equality of two names, letter by letter (double-byte
// characters compare whole).
bool SamePatternName(const std::string& a, const std::string& b);

// False when the file does not open; else *record holds its first 96
// bytes (zeros past a short file).
bool ReadPatternFile(const std::string& path, PatternRecord* record);
// Written to a temporary file and renamed over the old one, so a failed
// write leaves the previous pattern as it was.
bool WritePatternFile(const std::string& path, const PatternRecord& record);

// True when the path is a folder (an empty one too); false for "".
bool FolderExists(const std::string& path);
// True when the folder exists afterwards, each missing level made in turn.
bool MakeDirectoryChain(const std::string& path);
