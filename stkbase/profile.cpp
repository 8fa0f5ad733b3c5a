/*
 * Holds the user's settings, tracks the current stock and the list it is stepped through, and
 * stores the settings as escaped key=value lines. LoadProfile resets to defaults first and then
 * lets Parse overwrite what the file supplies, so a missing or unusable entry keeps its default.
 * Serialize and Parse share their key names and have to change together. The current stock is kept
 * as a market code and looked up in the stock container when needed; the browse list, if there is
 * one, decides what next and previous mean. Browse, replay and connection state is not saved.
 */
#include "profile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "atomic_file.h"
#include "diag.h"
#include "stock_container.h"
#include "tech_parameters.h"

namespace {

// Parse compares the first line with this text exactly, so changing it makes existing profiles
// load as defaults.
constexpr const char* kProfileHeader = "QUILL-PROFILE 1";

// Default colours. Indexes: 0 text, 1 titles, 11 view background, 12
// selection, 13 panel background, 14 tab and header labels, 15
// background, 16 frames and grid, 17 rising, 18 falling, 19 falling
// candles, 20 values, 21 what-if bars and lock line, 22 chip bars, 23
// axis text, 24 highlighted text, 25 labels, 26-37 indicator lines, 38
// note marks, 39 strips, 40 title bands, 42 current tab, 43 other tabs,
// 45 edge lines, 46 cursor cross, 47 second background, 48 replay
// background.
const COLORREF kBlack[CColorClass::kColors] = {
    RGB(255, 255, 255), RGB(255, 255, 0),   RGB(255, 255, 255), RGB(0, 255, 255),   RGB(128, 128, 128),
    RGB(255, 0, 255),   RGB(0, 255, 0),     RGB(192, 192, 192), RGB(255, 128, 0),   RGB(0, 128, 255),
    RGB(128, 0, 128),   RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(255, 60, 60),   RGB(0, 230, 0),     RGB(84, 255, 255),
    RGB(255, 255, 255), RGB(192, 192, 192), RGB(255, 128, 0),   RGB(192, 192, 192), RGB(255, 255, 0),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(255, 255, 0),   RGB(255, 0, 255),   RGB(0, 255, 0),
    RGB(0, 255, 255),   RGB(255, 128, 0),   RGB(128, 128, 255), RGB(255, 128, 128), RGB(128, 255, 128),
    RGB(192, 192, 0),   RGB(0, 192, 192),   RGB(192, 0, 192),   RGB(255, 255, 0),   RGB(16, 16, 16),
    RGB(32, 32, 48),    RGB(64, 64, 64),    RGB(255, 255, 0),   RGB(192, 192, 192), RGB(64, 64, 64),
    RGB(128, 0, 0),     RGB(255, 255, 255), RGB(0, 0, 32),      RGB(24, 24, 48),    RGB(128, 128, 128),
};
// Uses the same index layout as kBlack, since callers ask for a colour by index whichever scheme
// is selected. A new index needs an entry in both tables.
const COLORREF kLight[CColorClass::kColors] = {
    RGB(0, 0, 0),       RGB(0, 0, 160),     RGB(0, 0, 0),       RGB(0, 128, 128),   RGB(160, 160, 160),
    RGB(160, 0, 160),   RGB(0, 128, 0),     RGB(96, 96, 96),    RGB(192, 96, 0),    RGB(0, 96, 192),
    RGB(128, 0, 128),   RGB(255, 255, 255), RGB(200, 220, 255), RGB(255, 255, 255), RGB(64, 64, 64),
    RGB(255, 255, 255), RGB(176, 176, 176), RGB(220, 0, 0),     RGB(0, 150, 0),     RGB(0, 150, 0),
    RGB(0, 0, 0),       RGB(96, 96, 96),    RGB(192, 96, 0),    RGB(64, 64, 64),    RGB(0, 0, 192),
    RGB(64, 64, 64),    RGB(0, 0, 0),       RGB(192, 128, 0),   RGB(192, 0, 192),   RGB(0, 128, 0),
    RGB(0, 128, 192),   RGB(192, 96, 0),    RGB(64, 64, 192),   RGB(192, 64, 64),   RGB(64, 160, 64),
    RGB(128, 128, 0),   RGB(0, 128, 128),   RGB(128, 0, 128),   RGB(0, 0, 192),     RGB(240, 240, 240),
    RGB(224, 232, 248), RGB(208, 208, 208), RGB(0, 0, 192),     RGB(64, 64, 64),    RGB(208, 208, 208),
    RGB(176, 176, 176), RGB(0, 0, 0),       RGB(248, 248, 255), RGB(255, 250, 232), RGB(160, 160, 160),
};

// Makes a key or value fit on one line with a single raw '=': "a=b" becomes "a%3Db" and a line
// feed becomes "%0A". '%' is encoded too, so that Unescape can tell an escape from plain text.
// UTF-8 bytes from 0x80 up pass unchanged.
std::string Escape(const std::string& s) {
  std::string out;
  // The unsigned type matters: as a negative char, a Chinese text byte would pass the test for
  // control characters.
  for (unsigned char c : s) {
    if (c < 0x20 || c == '%' || c == '=' || c == 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses Escape. A '%' without two hex digits after it is copied as it stands, so a damaged or
// hand-edited value still yields text.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out += char(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Accepts a string only when strtoll consumes it to the end: "12" passes, "12x" and "" do not. A
// number beyond 64 bits is clamped by strtoll rather than refused, so callers with a narrower
// range test it themselves. out may be changed even when the result is false.
bool ToInt(const std::string& s, long long& out) {
  if (s.empty() || s.size() > 20) return false;
  char* end = nullptr;
  out = std::strtoll(s.c_str(), &end, 10);
  return end && *end == 0;
}

std::string JoinIds(const CSPDWordArray& a) {
  std::string out;
  for (int i = 0; i < a.GetSize(); ++i) {
    if (i) out += ',';
    out += std::to_string(a[i]);
  }
  return out;
}

// Replaces the list with the ids it can read and skips the others: "9,x,24" gives 9 and 24. An
// empty string gives an empty list. The cap of 4096 entries limits what a damaged line can
// allocate.
void SplitIds(const std::string& s, CSPDWordArray& out) {
  out.RemoveAll();
  size_t start = 0;
  while (start < s.size()) {
    size_t comma = s.find(',', start);
    std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    long long v;
    if (ToInt(item, v) && v >= 0 && v <= 0xFFFFFFFFll && out.GetSize() < 4096) out.Add(DWORD(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

LOGFONT DefaultFont(int height) {
  LOGFONT f{};
  // A negative lfHeight asks for the height of the characters, a positive one for the height of
  // the whole cell, as LOGFONT defines it.
  f.lfHeight = -height;
  f.lfWeight = 400;
  f.lfCharSet = 134;  // GB2312_CHARSET
  std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", "宋体");
  return f;
}

// The face name goes last, after 13 numbers that each end in a comma. ParseFont takes everything
// behind the 13th comma as the name, so the name itself may contain commas.
std::string FontText(const LOGFONT& f) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%d,%d,%d,%d,%d,%u,%u,%u,%u,%u,%u,%u,%u,", f.lfHeight, f.lfWidth, f.lfEscapement,
                f.lfOrientation, f.lfWeight, f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily);
  // strnlen stops at the end of the array in case the name fills it without a terminating zero.
  std::string face(f.lfFaceName, strnlen(f.lfFaceName, sizeof f.lfFaceName));
  return buf + face;
}

bool ParseFont(const std::string& s, LOGFONT& f) {
  LOGFONT out{};
  std::vector<long long> v;
  size_t start = 0;
  for (int i = 0; i < 13; ++i) {
    size_t comma = s.find(',', start);
    if (comma == std::string::npos) return false;
    long long x;
    if (!ToInt(s.substr(start, comma - start), x)) return false;
    v.push_back(x);
    start = comma + 1;
  }
  std::string face = s.substr(start);
  // A name as long as the array would leave no room for the terminating zero. Since out starts
  // zeroed, copying a shorter name leaves it terminated.
  if (face.size() >= sizeof out.lfFaceName) return false;
  out.lfHeight = LONG(v[0]);
  out.lfWidth = LONG(v[1]);
  out.lfEscapement = LONG(v[2]);
  out.lfOrientation = LONG(v[3]);
  out.lfWeight = LONG(v[4]);
  BYTE* bytes[] = {&out.lfItalic, &out.lfUnderline, &out.lfStrikeOut, &out.lfCharSet,
                   &out.lfOutPrecision, &out.lfClipPrecision, &out.lfQuality, &out.lfPitchAndFamily};
  for (int i = 0; i < 8; ++i) *bytes[i] = BYTE(v[size_t(5 + i)]);
  std::memcpy(out.lfFaceName, face.data(), face.size());
  // f is written only after the whole text has been accepted, so a bad font line leaves the
  // previous font in place.
  f = out;
  return true;
}

// The environment variable wins, then the directory of the running executable, read from the Linux
// link /proc/self/exe, and last the current directory. The error_code form of read_symlink reports
// failure without throwing.
std::string DefaultWorkDirectory() {
  const char* env = std::getenv("QUILL_WORK_DIR");
  if (env && *env) return env;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return exe.parent_path().string();
  return ".";
}

}  // namespace

const char* CColorClass::BlackSchemeName() { return "黑色经典"; }
const char* CColorClass::LightSchemeName() { return "白色明亮"; }

CColorClass::CColorClass() { SetColorDefault(); }

void CColorClass::SetColorDefault() { std::memcpy(colors_, kBlack, sizeof colors_); }

// Only the two built-in names have stock colours to return to; a scheme with another name keeps
// its colours.
void CColorClass::SetColorAllOfOne() {
  if (name_ == BlackSchemeName()) std::memcpy(colors_, kBlack, sizeof colors_);
  if (name_ == LightSchemeName()) std::memcpy(colors_, kLight, sizeof colors_);
}

// An index out of range gives colour 0, the text colour, so a wrong index draws something instead
// of reading past the array.
COLORREF CColorClass::GetColor(int i) const { return i >= 0 && i < kColors ? colors_[i] : colors_[0]; }

void CColorClass::SetColor(int i, COLORREF c) {
  if (i >= 0 && i < kColors) colors_[i] = c;
}

// Weighs the brightness of background colour 15, with red in the low byte of a COLORREF. Black
// gives 0 and white 255; a mid grey of 128 gives exactly 128 and counts as light.
BOOL CColorClass::IsBlackGround() const {
  COLORREF c = colors_[15];
  int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return (r * 299 + g * 587 + b * 114) / 1000 < 128;
}

CColorClassContainer::CColorClassContainer() { Reset(); }

// Restores the two built-in schemes and drops the others, with the black one selected. The list is
// never empty after this, which lets selected_ stay a valid index.
void CColorClassContainer::Reset() {
  schemes_.clear();
  for (const char* name : {CColorClass::BlackSchemeName(), CColorClass::LightSchemeName()}) {
    CColorClass c;
    c.SetName(name);
    c.SetColorAllOfOne();
    schemes_.push_back(c);
  }
  selected_ = 0;
}

int CColorClassContainer::IndexOf(const char* name) const {
  for (size_t i = 0; i < schemes_.size(); ++i)
    if (schemes_[i].GetName() == name) return int(i);
  return -1;
}

// A scheme of the same name is replaced in place and a new one goes to the end, so existing
// indexes, selected_ among them, keep their meaning.
int CColorClassContainer::SetColorClass(const CColorClass& scheme) {
  int i = IndexOf(scheme.GetName());
  if (i >= 0) {
    schemes_[size_t(i)] = scheme;
    return i;
  }
  schemes_.push_back(scheme);
  return GetSize() - 1;
}

BOOL CColorClassContainer::SelectColorClass(const char* name) {
  int i = IndexOf(name);
  if (i < 0) return FALSE;
  selected_ = i;
  return TRUE;
}

CStProfile::CStProfile() : techParams_(std::make_unique<CTechParameters>()) {
  SetWorkDirectory(DefaultWorkDirectory().c_str());
  SetDefaults();
}

// Defaulted in this file, where tech_parameters.h is included, because unique_ptr needs the
// complete type to delete it.
CStProfile::~CStProfile() = default;

// Leaves the work directory alone, so LoadProfile can reset first and still find its file. It also
// clears the indicator lists, so references handed out by GetGraphTechsKLine, GetGraphTechsShow
// and GetRealTimeTechsShow do not survive it.
void CStProfile::SetDefaults() {
  interfaceLook_ = 0;
  schemes_.Reset();
  solidKLine_ = 0;
  fontSList_ = DefaultFont(14);
  fontBase_ = DefaultFont(14);
  fontKLineR_ = DefaultFont(12);
  hasPlacement_ = false;
  placement_ = WINDOWPLACEMENT{};
  SetSListColumnsDefault();
  diffDays_ = diffPercentDays_ = scopeDays_ = 1;
  ratioVolumeDays_ = 5;
  techsKLine_.clear();
  techsShow_.clear();
  techsRealTime_.clear();
  // 3 is the value of CKData::formatXDRdown, and the 1 below that of CKData::mdtypeClose.
  kFormat_ = 3;
  maindataType_ = 1;
  volSetPara_ = 1;
  thickWidth_ = 2;
  currentStock_.clear();
  browseList_.clear();
  browsePos_ = -1;
  browseKind_ = 0;
  replayState_ = 0;
  m_nOffline = m_nSignedOn = 0;
  m_nReconnectState = RECONNECT_IDLE;
  m_nRealTimeChartCount = 1;
  m_nMultiSortMode = 0;
  m_nKLineLock = m_nDrawToolBar = m_nShowHighLow = 0;
  custom_.clear();
  techParams_->SetDefaultParametersAll();
}

// A null or empty directory becomes ".". The trailing slash is a rule the path getters depend on,
// because Under simply joins the two strings: "/srv/q" is stored as "/srv/q/".
void CStProfile::SetWorkDirectory(const char* dir) {
  std::string d = dir && *dir ? dir : ".";
  if (d.back() != '/') d += '/';
  workDir_ = d;
}

namespace {
CSPString Under(const CSPString& dir, const char* name) { return dir + name; }
}  // namespace

CSPString CStProfile::GetProfileFile() const { return Under(workDir_, "quill.profile"); }
CSPString CStProfile::GetDdsCacheDataFile() const { return Under(workDir_, "data/ddscache.dat"); }
CSPString CStProfile::GetCodeListFile() const { return Under(workDir_, "data/codelist.txt"); }
CSPString CStProfile::GetParseStrHzk() const { return Under(workDir_, "data/hzk.txt"); }
CSPString CStProfile::GetParseStrHdyz() const { return Under(workDir_, "data/hdyz.txt"); }
CSPString CStProfile::GetStkParseCache() const { return Under(workDir_, "data/namecache.dat"); }
CSPString CStProfile::GetTradeDomainFile() const { return Under(workDir_, "data/domain_trade.txt"); }
CSPString CStProfile::GetNotionDomainFile() const { return Under(workDir_, "data/domain_notion.txt"); }
CSPString CStProfile::GetAddrDomainFile() const { return Under(workDir_, "data/domain_addr.txt"); }
CSPString CStProfile::GetIndexDomainFile() const { return Under(workDir_, "data/domain_index.txt"); }
CSPString CStProfile::GetGroupFile() const { return Under(workDir_, "user/group.txt"); }
CSPString CStProfile::GetStkPlateFile() const { return Under(workDir_, "user/plate.txt"); }
CSPString CStProfile::GetViewSettingPath() const { return Under(workDir_, "ViewSet/"); }
CSPString CStProfile::GetWhatsnewFile() const { return Under(workDir_, "whatsnew.htm"); }

COLORREF CStProfile::GetColor(int index) const { return schemes_.GetSelectedClass().GetColor(index); }
BOOL CStProfile::IsBlackGround() const { return schemes_.GetSelectedClass().IsBlackGround(); }

void CStProfile::GetFontSListView(LOGFONT* f) const { if (f) *f = fontSList_; }
void CStProfile::SetFontSListView(const LOGFONT* f) { if (f) fontSList_ = *f; }
void CStProfile::GetFontBaseView(LOGFONT* f) const { if (f) *f = fontBase_; }
void CStProfile::SetFontBaseView(const LOGFONT* f) { if (f) fontBase_ = *f; }
void CStProfile::GetFontKLineR(LOGFONT* f) const { if (f) *f = fontKLineR_; }
void CStProfile::SetFontKLineR(const LOGFONT* f) { if (f) fontKLineR_ = *f; }

// FALSE until a placement has been set or loaded, and wp is then left untouched, so the caller's
// own default still holds.
BOOL CStProfile::GetWindowPlacement(WINDOWPLACEMENT* wp) const {
  if (!wp || !hasPlacement_) return FALSE;
  *wp = placement_;
  return TRUE;
}

void CStProfile::SetWindowPlacement(const WINDOWPLACEMENT* wp) {
  if (!wp) return;
  placement_ = *wp;
  // The length is set here rather than taken from the caller; Serialize does not write it either.
  placement_.length = sizeof(WINDOWPLACEMENT);
  hasPlacement_ = true;
}

// The first list holds every variant id from 1 to 30 once; the second names the 18 visible columns
// in display order, with 16 换手% and 30 量比 moved ahead of 11 振幅%.
void CStProfile::SetSListColumnsDefault() {
  columnsOrder_.RemoveAll();
  for (DWORD v = 1; v <= 30; ++v) columnsOrder_.Add(v);
  columnsShow_.RemoveAll();
  for (DWORD v : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 16u, 30u, 11u, 12u, 13u, 14u, 10u, 18u, 19u}) columnsShow_.Add(v);
}

// Finds a view's list or creates it on first request. withDefault counts only at that moment: a
// list the user has emptied stays empty, also after saving and loading. The reference remains
// valid while lists for other names are added, as std::map does not move its elements. A null name
// shares the list of "".
CSPDWordArray& CStProfile::TechList(std::map<std::string, CSPDWordArray>& lists, const char* name,
                                    BOOL withDefault, const CSPDWordArray& defaults) {
  std::string key = name ? name : "";
  auto it = lists.find(key);
  if (it == lists.end()) it = lists.emplace(key, withDefault ? defaults : CSPDWordArray()).first;
  return it->second;
}

CSPDWordArray& CStProfile::GetGraphTechsKLine(const char* name, BOOL withDefault) {
  // Indicator 1 is MA; the lower panes below start with 9 MACD and 24 KDJ.
  static const CSPDWordArray kDefault{1};
  return TechList(techsKLine_, name, withDefault, kDefault);
}

CSPDWordArray& CStProfile::GetGraphTechsShow(const char* name, BOOL withDefault) {
  static const CSPDWordArray kDefault{9, 24};
  return TechList(techsShow_, name, withDefault, kDefault);
}

CSPDWordArray& CStProfile::GetRealTimeTechsShow(const char* name, BOOL withDefault) {
  static const CSPDWordArray kDefault{1};
  return TechList(techsRealTime_, name, withDefault, kDefault);
}

namespace {
// Returns the new state: TRUE when the id was added at the end, FALSE when it was taken out.
// Toggling twice therefore moves an indicator to the last place.
BOOL Toggle(CSPDWordArray& list, DWORD id) {
  int i = list.Find(id);
  if (i >= 0) {
    list.RemoveAt(i);
    return FALSE;
  }
  list.Add(id);
  return TRUE;
}
}  // namespace

// An indicator lives in one of two lists, and IsMainPaneTech decides which, so the caller need not
// know the pane.
BOOL CStProfile::ToggleGraphViewTech(DWORD id, const char* name, BOOL withDefault) {
  return Toggle(IsMainPaneTech(id) ? GetGraphTechsKLine(name, withDefault) : GetGraphTechsShow(name, withDefault), id);
}

BOOL CStProfile::ToggleRealTimeTech(DWORD id, const char* name) { return Toggle(GetRealTimeTechsShow(name), id); }

// Not const, because asking for a list can create it.
BOOL CStProfile::IsGraphTechShow(DWORD id) {
  return GetGraphTechsKLine("MainKline").Find(id) >= 0 || GetGraphTechsShow("MainKline").Find(id) >= 0;
}

void CStProfile::SetRealTimeChartCount(int n) {
  // Other counts are ignored and the earlier one stays, which also covers a wrong number in the
  // profile file.
  if (n == 1 || n == 2 || n == 4 || n == 6 || n == 9) m_nRealTimeChartCount = n;
}

// Makes code current and settles what happens to the browse list. A code found in the list only
// moves the position. One that is not there drops the list, and stepping then runs over all
// stocks, unless keepList is set; in that case the old position stays and Step searches for it
// again. The result is always TRUE, so callers can return it directly.
BOOL CStProfile::SelectCurrent(const std::string& code, bool keepList) {
  currentStock_ = code;
  int pos = -1;
  for (size_t i = 0; i < browseList_.size(); ++i)
    if (browseList_[i] == code) {
      pos = int(i);
      break;
    }
  if (pos >= 0) {
    browsePos_ = pos;
  } else if (!keepList) {
    browseList_.clear();
    browsePos_ = -1;
    browseKind_ = 0;
  }
  return TRUE;
}

// The code is looked up first and the market code from the record is stored, so an unknown code
// leaves the current stock as it was.
BOOL CStProfile::SetCurrentStock(const char* code, BOOL keepList) {
  CStockInfo info;
  if (!code || !AfxGetStockContainer().GetStockInfo(code, &info)) return FALSE;
  return SelectCurrent(info.GetStockMarketCode(), keepList);
}

BOOL CStProfile::SetCurrentStockByMarketStkCode(const char* marketCode, BOOL keepList) {
  CStockInfo info;
  if (!marketCode || !AfxGetStockContainer().GetStockInfoByMarketStkCode(marketCode, &info)) return FALSE;
  return SelectCurrent(info.GetStockMarketCode(), keepList);
}

BOOL CStProfile::SetCurrentStock(int index, BOOL fromList) {
  if (fromList) {
    CStockContainer& list = AfxGetSListStockContainer();
    // The lock spans the range test and the copy, so the index and the copied codes belong to the
    // same state of the list.
    list.Lock();
    BOOL ok = index >= 0 && index < list.GetSize();
    if (ok) {
      browseList_.clear();
      // The whole list is copied as codes, so later sorting or refilling of the quote list does
      // not change the order of stepping.
      for (int i = 0; i < list.GetSize(); ++i) browseList_.push_back(list.ElementAt(i).GetStockMarketCode());
      browsePos_ = index;
      browseKind_ = 1;
      currentStock_ = browseList_[size_t(index)];
    }
    list.UnLock();
    return ok;
  }
  CStockContainer& all = AfxGetStockContainer();
  all.Lock();
  BOOL ok = index >= 0 && index < all.GetSize();
  // Only the code is taken under the lock; the selection itself works on the copy.
  std::string code = ok ? all.ElementAt(index).GetStockMarketCode() : "";
  all.UnLock();
  return ok && SelectCurrent(code, false);
}

// An empty list or a position outside it is refused before anything changes. The codes are not
// looked up here; Step passes over those the container does not know.
BOOL CStProfile::SetCurrentStockList(const CSPStringArray& codes, int pos, int kind) {
  if (pos < 0 || pos >= codes.GetSize()) return FALSE;
  browseList_.clear();
  for (const CSPString& c : codes) browseList_.push_back(c.str());
  browsePos_ = pos;
  browseKind_ = kind;
  currentStock_ = browseList_[size_t(pos)];
  return TRUE;
}

BOOL CStProfile::GetCurrentStock(CStockInfo* out) const {
  if (currentStock_.empty()) return FALSE;
  return AfxGetStockContainer().GetStockInfoByMarketStkCode(currentStock_.c_str(), out);
}

// Moves the current stock by delta within the browse list, or over all stocks when there is no
// list. It does not wrap: past either end it returns FALSE and the current stock stays. With the
// list A, B, C at A, and B unknown to the container, a step forward lands on C.
BOOL CStProfile::Step(int delta, CStockInfo* out) {
  CStockContainer& all = AfxGetStockContainer();
  if (!browseList_.empty()) {
    int pos = browsePos_;
    // The stored position may be stale, for example after a selection with keepList, so it is
    // trusted only if its entry is the current stock. Otherwise the code is searched for; if it is
    // not there, -1 makes a forward step begin at entry 0.
    if (pos < 0 || pos >= int(browseList_.size()) || browseList_[size_t(pos)] != currentStock_) {
      pos = -1;
      for (size_t i = 0; i < browseList_.size(); ++i)
        if (browseList_[i] == currentStock_) pos = int(i);
    }
    // Entries that the security list no longer knows are stepped over.
    for (int next = pos + delta; next >= 0 && next < int(browseList_.size()); next += delta) {
      CStockInfo info;
      if (!all.GetStockInfoByMarketStkCode(browseList_[size_t(next)].c_str(), &info)) continue;
      browsePos_ = next;
      currentStock_ = browseList_[size_t(next)];
      if (out) *out = info;
      return TRUE;
    }
    return FALSE;
  }
  // Held from the index lookup to the copy, because an index means nothing once the container is
  // reordered.
  all.Lock();
  int i = currentStock_.empty() ? -1 : all.IndexOfMarketStkCode(currentStock_);
  // With no current stock, or one that is not found, a forward step starts at the first stock and
  // a backward step at the last. In an empty container both results fail the range test below.
  int next = i < 0 ? (delta > 0 ? 0 : all.GetSize() - 1) : i + delta;
  BOOL ok = next >= 0 && next < all.GetSize();
  if (ok) {
    currentStock_ = all.ElementAt(next).GetStockMarketCode();
    if (out) *out = all.ElementAt(next);
  }
  all.UnLock();
  return ok;
}

BOOL CStProfile::GetPrevStock(CStockInfo* out) { return Step(-1, out); }
BOOL CStProfile::GetNextStock(CStockInfo* out) { return Step(+1, out); }

CSPString CStProfile::GetCustomValue(const char* key) const {
  auto it = custom_.find(key ? key : "");
  return it == custom_.end() ? CSPString() : CSPString(it->second);
}

// A null value deletes the key, while "" is stored. GetCustomValue returns an empty string in both
// cases, so readers cannot tell them apart.
void CStProfile::SetCustomValue(const char* key, const char* value) {
  if (!key || !*key) return;
  if (!value)
    custom_.erase(key);
  else
    custom_[key] = value;
}

// Writes the header and then one line per setting. Key and value are both escaped, so view names
// and custom keys may contain '=' or line breaks.
std::string CStProfile::Serialize() const {
  std::string out = std::string(kProfileHeader) + "\n";
  auto put = [&](const std::string& key, const std::string& value) { out += Escape(key) + "=" + Escape(value) + "\n"; };
  auto putInt = [&](const char* key, long long v) { put(key, std::to_string(v)); };
  putInt("interface", interfaceLook_);
  putInt("solid_kline", solidKLine_);
  for (int i = 0; i < schemes_.GetSize(); ++i) {
    const CColorClass& c = schemes_.ElementAt(i);
    std::string colors;
    for (int k = 0; k < CColorClass::kColors; ++k) {
      char buf[12];
      // Hex of the COLORREF as stored, blue first and red last: RGB(255, 60, 60) is written as
      // 3C3CFF.
      std::snprintf(buf, sizeof buf, "%s%06X", k ? "," : "", unsigned(c.GetColor(k)));
      colors += buf;
    }
    put("scheme." + std::to_string(i) + ".name", c.GetName().str());
    put("scheme." + std::to_string(i) + ".colors", colors);
  }
  putInt("scheme.selected", schemes_.GetSelected());
  put("font.slist", FontText(fontSList_));
  put("font.base", FontText(fontBase_));
  // The key is spelled the same way in Parse; changing it on one side would lose saved fonts.
  put("font.klinr", FontText(fontKLineR_));
  // Without this test a zeroed placement would be saved and later restored as if the user had
  // chosen it.
  if (hasPlacement_) {
    const WINDOWPLACEMENT& p = placement_;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, p.ptMinPosition.x,
                  p.ptMinPosition.y, p.ptMaxPosition.x, p.ptMaxPosition.y, p.rcNormalPosition.left,
                  p.rcNormalPosition.top, p.rcNormalPosition.right, p.rcNormalPosition.bottom);
    put("placement", buf);
  }
  put("columns.order", JoinIds(columnsOrder_));
  put("columns.show", JoinIds(columnsShow_));
  putInt("days.diff", diffDays_);
  putInt("days.diffpercent", diffPercentDays_);
  putInt("days.scope", scopeDays_);
  putInt("days.ratiovolume", ratioVolumeDays_);
  for (const auto& [name, ids] : techsKLine_) put("techs.kline." + name, JoinIds(ids));
  for (const auto& [name, ids] : techsShow_) put("techs.show." + name, JoinIds(ids));
  for (const auto& [name, ids] : techsRealTime_) put("techs.realtime." + name, JoinIds(ids));
  putInt("graph.kformat", kFormat_);
  putInt("graph.maindata", maindataType_);
  putInt("graph.volset", volSetPara_);
  putInt("graph.thickwidth", thickWidth_);
  put("current.stock", currentStock_);
  putInt("realtime.charts", m_nRealTimeChartCount);
  putInt("multisort.mode", m_nMultiSortMode);
  putInt("kline.lock", m_nKLineLock);
  putInt("drawtoolbar", m_nDrawToolBar);
  putInt("showhighlow", m_nShowHighLow);
  static const char kHex[] = "0123456789ABCDEF";
  std::string params;
  for (uint8_t b : techParams_->SaveToBytes()) {
    // Two digits per byte, high half first, the order in which ParseTechParameters reads them.
    params += kHex[b >> 4];
    params += kHex[b & 15];
  }
  put("tech.parameters", params);
  for (const auto& [key, value] : custom_) put("custom." + key, value);
  return out;
}

// Applies a profile text on top of the present values, so defaults must be set beforehand. Unknown
// keys and lines without '=' are passed over. Schemes and the selected index are collected first
// and installed after the loop, because the index can be checked only when all schemes are known.
void CStProfile::Parse(const std::string& text) {
  std::map<int, CColorClass> schemes;
  long long selected = 0;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() : eol + 1;
    // Accepts files whose lines end in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      first = false;
      if (line != kProfileHeader) {
        quill::DiagLog("stkbase.profile", "not a profile file; defaults kept");
        return;
      }
      continue;
    }
    // The first '=' is the separator, since Escape encodes those inside a key. The split must come
    // before Unescape, which can bring them back.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Unescape(line.substr(0, eq)), value = Unescape(line.substr(eq + 1));
    long long n = 0;
    const bool isInt = ToInt(value, n);
    auto starts = [&](const char* p) { return key.compare(0, std::strlen(p), p) == 0; };
    // The order of these tests matters: "scheme.selected" also begins with "scheme." and would be
    // skipped by that branch for lack of a second dot. A value that is not a whole number fails
    // the isInt tests and leaves its setting alone.
    if (key == "interface" && isInt) interfaceLook_ = int(n);
    else if (key == "solid_kline" && isInt) solidKLine_ = n ? 1 : 0;
    else if (key == "scheme.selected" && isInt) selected = n;
    else if (starts("scheme.")) {
      // 7 is the length of "scheme.". In "scheme.0.name" the next dot is at 8, which gives index 0
      // and the field ".name".
      size_t dot = key.find('.', 7);
      long long idx;
      if (dot == std::string::npos || !ToInt(key.substr(7, dot - 7), idx) || idx < 0 || idx > 64) continue;
      // The first line for an index creates the scheme with the black colours, so entries missing
      // from its colour list keep those. Name and colours may come in either order.
      CColorClass& c = schemes[int(idx)];
      if (key.compare(dot, std::string::npos, ".name") == 0) {
        c.SetName(value.c_str());
      } else if (key.compare(dot, std::string::npos, ".colors") == 0) {
        size_t start = 0;
        for (int k = 0; k < CColorClass::kColors && start <= value.size(); ++k) {
          size_t comma = value.find(',', start);
          std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
          char* end = nullptr;
          unsigned long rgb = std::strtoul(item.c_str(), &end, 16);
          // A bad item is skipped but still uses up its position, so the colours after it keep
          // their indexes.
          if (end && *end == 0 && !item.empty() && rgb <= 0xFFFFFF) c.SetColor(k, COLORREF(rgb));
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
      }
    } else if (key == "font.slist") ParseFont(value, fontSList_);
    else if (key == "font.base") ParseFont(value, fontBase_);
    else if (key == "font.klinr") ParseFont(value, fontKLineR_);
    else if (key == "placement") {
      WINDOWPLACEMENT p{};
      long long v[10];
      size_t start = 0;
      int got = 0;
      for (; got < 10; ++got) {
        size_t comma = value.find(',', start);
        if (!ToInt(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v[got])) break;
        // The tenth number has no comma after it, so it is counted here before leaving the loop.
        if (comma == std::string::npos) {
          ++got;
          break;
        }
        start = comma + 1;
      }
      // A placement with fewer than ten readable numbers is ignored as a whole rather than applied
      // in part.
      if (got == 10) {
        p.length = sizeof p;
        p.flags = UINT(v[0]);
        p.showCmd = UINT(v[1]);
        p.ptMinPosition = {LONG(v[2]), LONG(v[3])};
        p.ptMaxPosition = {LONG(v[4]), LONG(v[5])};
        p.rcNormalPosition = {LONG(v[6]), LONG(v[7]), LONG(v[8]), LONG(v[9])};
        SetWindowPlacement(&p);
      }
    } else if (key == "columns.order") SplitIds(value, columnsOrder_);
    else if (key == "columns.show") SplitIds(value, columnsShow_);
    else if (key == "days.diff" && isInt) SetDiffDays(int(n));
    else if (key == "days.diffpercent" && isInt) SetDiffPercentDays(int(n));
    else if (key == "days.scope" && isInt) SetScopeDays(int(n));
    else if (key == "days.ratiovolume" && isInt) SetRatioVolumeDays(int(n));
    else if (starts("techs.kline.")) SplitIds(value, techsKLine_[key.substr(12)]);
    else if (starts("techs.show.")) SplitIds(value, techsShow_[key.substr(11)]);
    else if (starts("techs.realtime.")) SplitIds(value, techsRealTime_[key.substr(15)]);
    else if (key == "graph.kformat" && isInt) SetGraphKFormat(int(n));
    else if (key == "graph.maindata" && isInt) SetGraphMaindataType(int(n));
    else if (key == "graph.volset" && isInt) SetVolSetPara(int(n));
    else if (key == "graph.thickwidth" && isInt) SetDrawLineWidth_Thick(int(n));
    else if (key == "current.stock") currentStock_ = value;
    else if (key == "realtime.charts" && isInt) SetRealTimeChartCount(int(n));
    else if (key == "multisort.mode" && isInt) m_nMultiSortMode = int(n);
    else if (key == "kline.lock" && isInt) SetKLineLock(int(n));
    else if (key == "drawtoolbar" && isInt) SetDrawToolBar(int(n));
    else if (key == "showhighlow" && isInt) SetShowHighLow(int(n));
    else if (key == "tech.parameters") ParseTechParameters(value);
    else if (starts("custom.") && key.size() > 7) custom_[key.substr(7)] = value;
  }
  if (!schemes.empty()) {
    std::vector<CColorClass> list;
    // The map hands the schemes over by rising index, whatever their order in the file. Those
    // without a name are left out, as schemes are found by name.
    for (auto& [idx, c] : schemes)
      if (!c.GetName().IsEmpty()) list.push_back(c);
    if (!list.empty()) {
      schemes_.schemes_ = std::move(list);
      // A selection outside the loaded list falls back to the first scheme: index 5 with two
      // schemes becomes 0.
      schemes_.selected_ = selected >= 0 && selected < schemes_.GetSize() ? int(selected) : 0;
    }
  }
}

// Decodes up to the first pair that is not hex and ignores an odd last digit, then hands over what
// it has.
void CStProfile::ParseTechParameters(const std::string& hex) {
  std::vector<uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = Hex(hex[i]), lo = Hex(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(uint8_t(hi * 16 + lo));
  }
  // Slots that cannot be read keep their defaults.
  if (!techParams_->LoadFromBytes(bytes.data(), int(bytes.size())))
    quill::DiagLog("stkbase.profile", "indicator parameters partly unreadable; defaults kept for those");
}

// Returns FALSE when the file cannot be read, with the defaults in place. TRUE means only that it
// was read: a file with a wrong header also gives TRUE and leaves the defaults. The last argument
// of the read is 8 MiB. Unsaved settings and the browse list are lost by loading.
BOOL CStProfile::LoadProfile() {
  std::string text;
  SetDefaults();
  if (!stkfile::ReadWholeFile(GetProfileFile().str(), text, 8u << 20)) return FALSE;
  Parse(text);
  return TRUE;
}

BOOL CStProfile::StoreProfile() {
  if (!stkfile::WriteFileAtomically(GetProfileFile().str(), Serialize())) {
    quill::DiagLog("stkbase.profile", "cannot write " + GetProfileFile().str());
    return FALSE;
  }
  return TRUE;
}

// Built on the first call, once even if several threads arrive together, and it lives until the
// program ends.
CStProfile& AfxGetProfile() {
  static CStProfile profile;
  return profile;
}
