// The information mines of one stock as a chart holds them: the index file
// of the stock (mine_records.h) read from the folder of its market, the
// items newest first, and the folders and suffix of the "Mine" section of
// the program's own ini file. The K-line chart groups the items by day, the
// intraday chart (CRlineMineIndex) by minute.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mine_records.h"
#include "win_types.h"

// The title as UTF-8, cut to its field on a whole character.
std::string MineTitleText(const MineRecord& record);

// The "Mine" section, as the index objects use it: folders with "/" as
// separator and a trailing one, the suffix beginning with ".".
struct MineConfig {
  std::string shanghaiFolder;  // DIR_SH, "data\shase\mine\" by default
  std::string shenzhenFolder;  // DIR_SZ, "data\sznse\mine\" by default
  std::string suffix;          // SUFFIX, ".hid" by default
};

// Reads the section from an ini file, each value into 260 characters; the
// folders are made when missing (relative ones in the current folder).
MineConfig ReadMineConfig(const char* iniFile);
// The configuration of this run: read from the program's own ini file (the
// program's path with the extension "ini") on first use and kept.
const MineConfig& LoadMineConfig();
// Puts a configuration in place of the one of the run (tests).
void UseMineConfig(const MineConfig& config);
std::string GetMineSuffix();

class CMineIndex {
 public:
  CMineIndex() = default;
  virtual ~CMineIndex() = default;
  CMineIndex(const CMineIndex&) = delete;
  CMineIndex& operator=(const CMineIndex&) = delete;

  // Reads the stock's index: TRUE with its records; FALSE, with none, when
  // the file is missing or not whole, and FALSE, keeping the records, when
  // the same stock was loaded in this second or more than 20 times since
  // another stock was.
  virtual BOOL Load(DWORD market, const char* code);
  // Consecutive records from the index on of the same date as the record at
  // the index; 0 for an index outside the records.
  virtual int CountSameDay(int index) const;
  // SHHQ and SZHQ take their folder and put their market code before the
  // key; other markets change nothing.
  virtual void SetMarket(DWORD market);
  virtual std::string GetSuffix() const;
  virtual BOOL IsAvailable() const { return TRUE; }

  BOOL ReadIndexFile(const char* path);
  // The item whose body the item list asked for; 0 leaves it as it is.
  void SetRequestedId(DWORD id);

  const std::string& GetKey() const { return key_; }
  int GetRecordCount() const { return count_; }
  const MineRecord* GetRecord(int index) const {
    return index >= 0 && index < count_ ? &records_[size_t(index)] : nullptr;
  }
  const std::string& GetFolder() const { return folder_; }
  const std::string& GetPath() const { return path_; }
  DWORD GetRequestedId() const { return requestedId_; }
  // The tip text waiting for the chart's tip window: the item body that
  // arrived for the requested item. Taking it clears it.
  void SetPendingTip(std::string text) {
    pendingTip_ = std::move(text);
    hasPendingTip_ = true;
  }
  bool TakePendingTip(std::string* text) {
    if (!hasPendingTip_) return false;
    *text = std::move(pendingTip_);
    pendingTip_.clear();
    hasPendingTip_ = false;
    return true;
  }

 private:
  // Each index keeps its own: two charts of one stock opened together both
  // get their records.
  bool Throttled();

  std::string key_;
  int count_ = 0;
  std::vector<MineRecord> records_;
  std::string folder_;
  std::string path_;
  DWORD requestedId_ = 0;
  std::string pendingTip_;
  bool hasPendingTip_ = false;
  struct {
    std::string key;
    int date = 0, time = 0;
    int loads = 0;
  } throttle_;
};

// The intraday chart's index: items grouped by the minute of their time.
class CRlineMineIndex : public CMineIndex {
 public:
  // Consecutive records from the index on of the same hour and minute as the
  // record at the index (a time of 0 or above 999999 counts as 00:00).
  int CountSameMinute(int index) const;
  int CountSameDay(int index) const override { return CountSameMinute(index); }
};
