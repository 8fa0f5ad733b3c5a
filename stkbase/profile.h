// The user profile: the work folder and the files in it, colour schemes,
// fonts, window placement, quote-list columns, indicator lists by chart
// name, the current stock and the stock list it is browsed in, chart
// settings and the plain flags of the session. Stored as a text file in
// the work folder, written whole and renamed into place.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sp_array.h"
#include "sp_string.h"
#include "sp_types.h"
#include "stock_info.h"
#include "stkbase_export.h"

// A colour scheme: a name and one colour per index.
class STKBASE_API CColorClass {
 public:
  static constexpr int kColors = 50;
  // The names of the built-in schemes.
  static const char* BlackSchemeName();
  static const char* LightSchemeName();

  CColorClass();
  // The colours of the black-background scheme.
  void SetColorDefault();
  // All colours from the built-in scheme of this scheme's name (a name
  // that is not built in keeps the colours it has).
  void SetColorAllOfOne();
  void SetName(const char* name) { name_ = name; }
  const CSPString& GetName() const { return name_; }
  COLORREF GetColor(int index) const;
  void SetColor(int index, COLORREF c);
  // A dark background colour (index 15).
  BOOL IsBlackGround() const;

 private:
  CSPString name_;
  COLORREF colors_[kColors];
};

class STKBASE_API CColorClassContainer {
 public:
  CColorClassContainer();
  int GetSize() const { return int(schemes_.size()); }
  const CColorClass& ElementAt(int i) const { return schemes_[size_t(i)]; }
  // Puts a scheme in (replacing the one of its name) and returns its index.
  int SetColorClass(const CColorClass& scheme);
  // FALSE when no scheme has the name.
  BOOL SelectColorClass(const char* name);
  int GetSelected() const { return selected_; }
  const CColorClass& GetSelectedClass() const { return schemes_[size_t(selected_)]; }
  int IndexOf(const char* name) const;
  void Reset();

 private:
  friend class CStProfile;
  std::vector<CColorClass> schemes_;
  int selected_ = 0;
};

class CTechParameters;

class STKBASE_API CStProfile {
 public:
  enum ReconnectStates {
    RECONNECT_IDLE = 0,
    RECONNECT_WAIT = 1,
    RECONNECT_BUSY = 2,
    RECONNECT_USER_OFF = 3,
    RECONNECT_FAILED = 4,
  };

  CStProfile();
  ~CStProfile();
  CStProfile(const CStProfile&) = delete;
  CStProfile& operator=(const CStProfile&) = delete;

  // Reads the profile file of the work folder (defaults where it has
  // none); FALSE when there was no readable file.
  BOOL LoadProfile();
  BOOL StoreProfile();
  // The defaults of every setting (the work folder stays).
  void SetDefaults();

  // The work folder ends in "/". By default the folder of the program, or
  // QUILL_WORK_DIR when that is set.
  CSPString GetWorkDirectory() const { return workDir_; }
  void SetWorkDirectory(const char* dir);
  CSPString GetProfileFile() const;
  CSPString GetDdsCacheDataFile() const;
  CSPString GetCodeListFile() const;
  CSPString GetParseStrHzk() const;
  CSPString GetParseStrHdyz() const;
  CSPString GetStkParseCache() const;
  CSPString GetTradeDomainFile() const;
  CSPString GetNotionDomainFile() const;
  CSPString GetAddrDomainFile() const;
  CSPString GetIndexDomainFile() const;
  CSPString GetGroupFile() const;
  CSPString GetStkPlateFile() const;
  CSPString GetViewSettingPath() const;
  CSPString GetWhatsnewFile() const;
  // -1 for no skinned look, else the number of the look (the first, 0,
  // unless the profile says otherwise).
  int NeedLoadInterface() const { return interfaceLook_; }
  void SetNeedLoadInterface(int look) { interfaceLook_ = look; }

  // Colours of the selected scheme.
  COLORREF GetColor(int index) const;
  BOOL IsBlackGround() const;
  CColorClassContainer& GetColorClassContainer() { return schemes_; }
  int GetSolidKLine() const { return solidKLine_; }
  void SetSolidKLine(int solid) { solidKLine_ = solid ? 1 : 0; }

  void GetFontSListView(LOGFONT* font) const;
  void SetFontSListView(const LOGFONT* font);
  void GetFontBaseView(LOGFONT* font) const;
  void SetFontBaseView(const LOGFONT* font);
  void GetFontKLineR(LOGFONT* font) const;
  void SetFontKLineR(const LOGFONT* font);

  // FALSE when no placement was stored.
  BOOL GetWindowPlacement(WINDOWPLACEMENT* wp) const;
  void SetWindowPlacement(const WINDOWPLACEMENT* wp);

  // Quote-list columns: the order of every variant and the shown subset.
  CSPDWordArray& GetSListColumnsOrder() { return columnsOrder_; }
  CSPDWordArray& GetSListColumnsShow() { return columnsShow_; }
  void SetSListColumnsDefault();
  // Day counts of the N-day columns (1 to 30; -1 sets the default).
  int GetDiffDays() const { return diffDays_; }
  void SetDiffDays(int days) { diffDays_ = ClampDays(days, 1); }
  int GetDiffPercentDays() const { return diffPercentDays_; }
  void SetDiffPercentDays(int days) { diffPercentDays_ = ClampDays(days, 1); }
  int GetScopeDays() const { return scopeDays_; }
  void SetScopeDays(int days) { scopeDays_ = ClampDays(days, 1); }
  int GetRatioVolumeDays() const { return ratioVolumeDays_; }
  void SetRatioVolumeDays(int days) { ratioVolumeDays_ = ClampDays(days, 5); }

  // The user's indicator parameters, one object per indicator class,
  // edited in place by the parameter dialogs and stored with the profile.
  CTechParameters& GetTechParameters() { return *techParams_; }

  // Indicator lists by chart name, edited in place by the callers. A chart
  // name met for the first time gets a new list: the default one when
  // withDefault is set, else an empty one.
  CSPDWordArray& GetGraphTechsKLine(const char* chartName, BOOL withDefault = TRUE);
  CSPDWordArray& GetGraphTechsShow(const char* chartName, BOOL withDefault = TRUE);
  CSPDWordArray& GetRealTimeTechsShow(const char* chartName, BOOL withDefault = TRUE);
  // Adds the id to the chart's list, or removes it when it is there; main
  // overlays (1 to 8, 83 to 85) go to the main-pane list. Returns whether
  // it is shown now.
  BOOL ToggleGraphViewTech(DWORD id, const char* chartName = "MainKline", BOOL withDefault = TRUE);
  BOOL ToggleRealTimeTech(DWORD id, const char* chartName = "MainRline");
  // Whether the id is in a list of the K-line chart "MainKline".
  BOOL IsGraphTechShow(DWORD id);
  static BOOL IsMainPaneTech(DWORD id) { return (id >= 1 && id <= 8) || (id >= 83 && id <= 85); }

  int GetGraphKFormat() const { return kFormat_; }
  void SetGraphKFormat(int f) { if (f >= 1 && f <= 3) kFormat_ = f; }
  int GetGraphMaindataType() const { return maindataType_; }
  void SetGraphMaindataType(int t) { if (t >= 1 && t <= 3) maindataType_ = t; }
  int GetVolSetPara() const { return volSetPara_; }
  void SetVolSetPara(int v) { if (v >= 1 && v <= 4) volSetPara_ = v; }
  int GetDrawLineWidth_Thick() const { return thickWidth_; }
  void SetDrawLineWidth_Thick(int w) { if (w >= 1 && w <= 20) thickWidth_ = w; }

  // The current stock and the list it is browsed in. Selected by code
  // ("600000" or "SHHQ600000"), by market code, by an index into the
  // security list, or with fromList by an index into the quote list (whose
  // stocks become the browsing list).
  BOOL GetCurrentStock(CStockInfo* out) const;
  BOOL SetCurrentStock(const char* code, BOOL keepList = FALSE);
  BOOL SetCurrentStock(int index, BOOL fromList);
  BOOL SetCurrentStockByMarketStkCode(const char* marketCode, BOOL keepList = FALSE);
  // Makes codes the browsing list, of the given kind, with pos current.
  BOOL SetCurrentStockList(const CSPStringArray& codes, int pos, int kind);
  int GetCurrentStockListKind() const { return browseKind_; }
  // Steps the current position back or on in the browsing list (the
  // security list when there is none) and fills out; FALSE at either end.
  BOOL GetPrevStock(CStockInfo* out);
  BOOL GetNextStock(CStockInfo* out);

  int GetReplayState() const { return replayState_; }
  void SetReplayState(int s) { replayState_ = s ? 1 : 0; }

  // The plain integers of the session and the views.
  int m_nOffline = 0;
  int m_nSignedOn = 0;
  int m_nReconnectState = RECONNECT_IDLE;
  int m_nRealTimeChartCount = 1;
  int m_nMultiSortMode = 0;
  int m_nKLineLock = 0;
  int m_nDrawToolBar = 0;
  int m_nShowHighLow = 0;
  int GetOffline() const { return m_nOffline; }
  void SetOffline(int v) { m_nOffline = v; }
  int GetSignedOn() const { return m_nSignedOn; }
  void SetSignedOn(int v) { m_nSignedOn = v; }
  int GetReconnectState() const { return m_nReconnectState; }
  void SetReconnectState(int v) { m_nReconnectState = v; }
  int GetRealTimeChartCount() const { return m_nRealTimeChartCount; }
  void SetRealTimeChartCount(int n);
  int GetMultiSortMode() const { return m_nMultiSortMode; }
  void SetMultiSortMode(int m) { m_nMultiSortMode = m; }
  int GetKLineLock() const { return m_nKLineLock; }
  void SetKLineLock(int v) { m_nKLineLock = v ? 1 : 0; }
  int GetDrawToolBar() const { return m_nDrawToolBar; }
  void SetDrawToolBar(int v) { m_nDrawToolBar = v ? 1 : 0; }
  int GetShowHighLow() const { return m_nShowHighLow; }
  void SetShowHighLow(int v) { m_nShowHighLow = v ? 1 : 0; }

  // The name the plate dialog left for its caller (not stored).
  CSPString GetPlateName() const { return plateName_; }
  void SetPlateName(const char* name) { plateName_ = name; }

  // Further named values that parts of the program keep in the profile
  // (the indicator parameters among them); stored with it.
  CSPString GetCustomValue(const char* key) const;
  void SetCustomValue(const char* key, const char* value);

 private:
  static int ClampDays(int days, int def) { return days < 1 || days > 30 ? def : days; }
  CSPDWordArray& TechList(std::map<std::string, CSPDWordArray>& lists, const char* name, BOOL withDefault,
                          const CSPDWordArray& defaults);
  BOOL SelectCurrent(const std::string& marketCode, bool keepList);
  BOOL Step(int delta, CStockInfo* out);
  std::string Serialize() const;
  void Parse(const std::string& text);
  void ParseTechParameters(const std::string& hex);

  CSPString workDir_;
  int interfaceLook_ = 0;
  CColorClassContainer schemes_;
  int solidKLine_ = 0;
  LOGFONT fontSList_, fontBase_, fontKLineR_;
  bool hasPlacement_ = false;
  WINDOWPLACEMENT placement_{};
  CSPDWordArray columnsOrder_, columnsShow_;
  int diffDays_ = 1, diffPercentDays_ = 1, scopeDays_ = 1, ratioVolumeDays_ = 5;
  std::map<std::string, CSPDWordArray> techsKLine_, techsShow_, techsRealTime_;
  int kFormat_ = 3, maindataType_ = 1, volSetPara_ = 1, thickWidth_ = 2;
  std::string currentStock_;
  std::vector<std::string> browseList_;
  int browsePos_ = -1;
  int browseKind_ = 0;
  int replayState_ = 0;
  CSPString plateName_;
  std::map<std::string, std::string> custom_;
  std::unique_ptr<CTechParameters> techParams_;
};

STKBASE_API CStProfile& AfxGetProfile();
