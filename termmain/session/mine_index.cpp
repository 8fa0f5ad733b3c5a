/*
 * Finds, reads and groups the mine items of one stock. The ini section is read once into a
 * configuration that the index objects share for folders and suffix. A load builds the key from
 * market and code, passes the throttle and then reads the file; the count decides how many records
 * are visible to lookups and grouping. Grouping counts runs of neighbours, so it leans on the
 * order in which the records were read.
 */
#include "mine_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "clock.h"
#include "paths.h"
#include "profile_ini.h"
#include "stock_info.h"
#include "text_codec.h"

namespace {

constexpr const char* kSection = "Mine";
constexpr DWORD kValueSize = 260;
// A stock reloads at most this many times until another stock is loaded.
constexpr int kMaxReloads = 20;

std::string ReadValue(const char* key, const char* fallback, const char* iniFile) {
  char buffer[kValueSize] = {};
  GetPrivateProfileString(kSection, key, fallback, buffer, kValueSize, iniFile);
  return buffer;
}

std::string FolderOf(std::string value) {
  // Turns "data\shase\mine" into "data/shase/mine/", so that a file name can be appended directly.
  std::replace(value.begin(), value.end(), '\\', '/');
  if (value.empty() || value.back() != '/') value += '/';
  EnsureDirectory(value.c_str());
  return value;
}

std::string ProgramIniFile() {
  char path[4096] = {};
  GetModuleFileName(nullptr, path, sizeof path);
  std::string p = path;
  const size_t slash = p.rfind('/');
  const size_t dot = p.rfind('.');
  // Only a dot after the last slash begins an extension: "/opt/a.b/term" stays whole and gives
  // "/opt/a.b/term.ini".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
  return p + ".ini";
}

std::optional<MineConfig>& RunConfig() {
  static std::optional<MineConfig> config;
  return config;
}

// A code that is a plain file name: no separators, not "." or "..".
bool IsPlainCode(const char* code) {
  return code && *code && wp::SafeJoin("mine", code).has_value() && !std::strchr(code, '\\');
}

}  // namespace

MineConfig ReadMineConfig(const char* iniFile) {
  MineConfig c;
  c.shanghaiFolder = FolderOf(ReadValue("DIR_SH", "data\\shase\\mine\\", iniFile));
  c.shenzhenFolder = FolderOf(ReadValue("DIR_SZ", "data\\sznse\\mine\\", iniFile));
  c.suffix = ReadValue("SUFFIX", ".hid", iniFile);
  if (c.suffix.empty() || c.suffix.front() != '.') c.suffix.insert(c.suffix.begin(), '.');
  return c;
}

const MineConfig& LoadMineConfig() {
  std::optional<MineConfig>& config = RunConfig();
  if (!config) config = ReadMineConfig(ProgramIniFile().c_str());
  return *config;
}

void UseMineConfig(const MineConfig& config) { RunConfig() = config; }

std::string GetMineSuffix() { return LoadMineConfig().suffix; }

// ---- CMineIndex ---------------------------------------------------------------

bool CMineIndex::Throttled() {
  const quill::mkt::CivilTime now = wp::MarketNow();
  const int date = now.year * 10000 + now.month * 100 + now.day;
  const int time = now.hour * 10000 + now.minute * 100 + now.second;
  // Refused calls count as well. The first load of a key sets the count to 0, so reloads 1 to 20
  // can pass, if the second has changed since the last one that passed, and the 21st is refused.
  ++throttle_.loads;
  if (throttle_.key != key_) {
    throttle_.key = key_;
    throttle_.date = date;
    throttle_.time = time;
    throttle_.loads = 0;
    return false;
  }
  if ((date == throttle_.date && time == throttle_.time) || throttle_.loads > kMaxReloads) return true;
  throttle_.date = date;
  throttle_.time = time;
  return false;
}

BOOL CMineIndex::Load(DWORD market, const char* code) {
  // The order matters: the key is reset first because SetMarket puts its prefix before whatever is
  // there, and the throttle compares the prefixed key, so equal codes in SHHQ and SZHQ count as
  // different stocks.
  key_ = code ? code : "";
  SetMarket(market);
  if (Throttled()) return FALSE;
  // The key names the file: a code that could lead out of the folder loads
  // nothing, and neither does a market without a folder of its own.
  if (!IsPlainCode(code) || folder_.empty()) {
    count_ = 0;
    return FALSE;
  }
  if (folder_.back() != '/') folder_ += '/';
  // With the default settings, code 600000 in SHHQ gives "data/shase/mine/SHHQ600000.hid".
  path_ = folder_ + key_ + GetSuffix();
  if (ReadIndexFile(path_.c_str())) return TRUE;
  // The old records stay in memory, but a count of 0 hides them from GetRecord and the grouping.
  count_ = 0;
  return FALSE;
}

BOOL CMineIndex::ReadIndexFile(const char* path) {
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return FALSE;
  const bool ok = ReadMineIndex(file, records_);
  std::fclose(file);
  // A failed read leaves records and count as they were; it is Load that then sets the count to 0.
  if (ok) count_ = int(records_.size());
  return ok ? TRUE : FALSE;
}

int CMineIndex::CountSameDay(int index) const {
  if (index < 0 || index >= count_) return 0;
  const DWORD date = records_[size_t(index)].m_dwDate;
  int n = 0;
  while (index + n < count_ && records_[size_t(index + n)].m_dwDate == date) ++n;
  return n;
}

void CMineIndex::SetMarket(DWORD market) {
  const MineConfig& config = LoadMineConfig();
  if (market == AfxMarketFromText("SHHQ")) {
    folder_ = config.shanghaiFolder;
    key_ = "SHHQ" + key_;
  } else if (market == AfxMarketFromText("SZHQ")) {
    folder_ = config.shenzhenFolder;
    key_ = "SZHQ" + key_;
  }
}

std::string CMineIndex::GetSuffix() const { return LoadMineConfig().suffix; }

void CMineIndex::SetRequestedId(DWORD id) {
  if (id != 0) requestedId_ = id;
}

// ---- CRlineMineIndex ----------------------------------------------------------

namespace {
// Dropping the seconds gives 930 for both 93000 and 93059.
int MinuteOf(DWORD hhmmss) { return hhmmss == 0 || hhmmss > 999999 ? 0 : int(hhmmss / 100); }
}  // namespace

int CRlineMineIndex::CountSameMinute(int index) const {
  const MineRecord* first = GetRecord(index);
  if (!first) return 0;
  const int minute = MinuteOf(first->m_dwTime);
  int n = 1;
  // GetRecord returns null past the last item, which also ends the run.
  while (const MineRecord* r = GetRecord(index + n)) {
    if (MinuteOf(r->m_dwTime) != minute) break;
    ++n;
  }
  return n;
}

std::string MineTitleText(const MineRecord& record) {
  const std::string_view title = wp::FieldText(record.m_szTitle, kMineTitleSize);
  // A field cut by its writer may end in the first byte of a character.
  size_t whole = 0;
  while (whole < title.size()) {
    // A 201-byte field full of two-byte characters holds 100 of them and a lone lead byte: at 200
    // the next step would reach 202, so that byte is dropped.
    const size_t n = wp::IsLeadByte(uint8_t(title[whole])) ? 2 : 1;
    if (whole + n > title.size()) break;
    whole += n;
  }
  return wp::FromCodePage(title.substr(0, whole));
}
