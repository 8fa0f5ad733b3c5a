// The indicator sheets and dialogs the chart opens through kline_dialogs.h:
// what it hands each sheet (the ticks of its pages, the start page, the
// first position) and what it does with the answer.

#include <algorithm>

#include "kline_dialogs.h"
#include "kline_graph_base.h"
#include "kline_helpers.h"
#include "profile.h"
#include "resources.h"
#include "tech_indicator.h"

namespace {

// Runs the chart's indicator sheets through replaceable dialog functions. The two selection sheets
// fill a state record from the profile and the engine's members, hand it to the function in
// KLineDialogs(), and on IDOK carry the changed ticks back to the profile before rebuilding,
// laying out and repainting. A sheet function that is not set counts as a cancel there. The
// parameter dialog differs: its follow-up runs whatever the user did.
constexpr UINT kKLineSettingsCaption = 129;
constexpr UINT kTechSelectCaption = 61205;
constexpr UINT kVolumeCaption = 61206;
// Its tick on the special page stands for the three m_bShowValuation flags rather than for the
// stored list alone.
constexpr int kValuationTech = 70;
// Shown on the base page too, whatever their group.
constexpr int kBaseTechs[] = {9, 10, 15, 24};

// A text already registered under the id wins; the fallback is registered only when there is none,
// so later lookups find it too.
const char* CaptionOf(UINT id, const char* fallback) {
  if (!wp::ui::FindString(id)) wp::ui::RegisterString(nullptr, id, fallback);
  const char* s = wp::ui::FindString(id);
  return s ? s : fallback;
}

bool IsBaseTech(unsigned id) { return std::find(std::begin(kBaseTechs), std::end(kBaseTechs), int(id)) != std::end(kBaseTechs); }

// The page of an indicator group: 1 trend, 2 volume, 3 swing, 4 L1, 5
// proprietary.
int PageOfGroup(int group) {
  // Groups without a page give -1, which must be tested before it is used to index the pages.
  switch (group) {
    case 1: return TechSelectSheetState::kTrend;
    case 2: return TechSelectSheetState::kVolume;
    case 3: return TechSelectSheetState::kSwing;
    case 4: return TechSelectSheetState::kSpecial;
    case 5: return TechSelectSheetState::kOstrel;
    default: return -1;
  }
}

KLineChartDialogs& Dialogs() {
  static KLineChartDialogs dialogs;
  return dialogs;
}

}  // namespace

// ---- the sheets' records ----

void TechChoicePage::SetChecked(unsigned id, BOOL checked) {
  // An id the page does not offer is ignored, so a caller that needs the tick to stick has to call
  // AddItem first.
  for (TechChoice& c : items)
    if (c.id == id) c.checked = checked;
}

BOOL TechChoicePage::IsChecked(unsigned id) const {
  for (const TechChoice& c : items)
    if (c.id == id) return c.checked;
  return FALSE;
}

BOOL TechChoicePage::Offers(unsigned id) const {
  return std::any_of(items.begin(), items.end(), [id](const TechChoice& c) { return c.id == id; });
}

void TechChoicePage::AddItem(unsigned id) {
  // A repeated id is dropped and the existing entry keeps its tick.
  if (!Offers(id)) items.push_back(TechChoice{id, FALSE});
}

// Keeps the order of the items, which ShowTechSelectSheet carries over into the stored list.
std::vector<unsigned> TechChoicePage::CheckedIds() const {
  std::vector<unsigned> out;
  for (const TechChoice& c : items)
    if (c.checked) out.push_back(c.id);
  return out;
}

// Each page offers the indicators of its group; the base page the four
// every user knows.
TechSelectSheetState::TechSelectSheetState() {
  // An indicator of the base set that also has a group gets an entry on both pages, each with its
  // own tick.
  for (unsigned id = 1; id <= 85; ++id) {
    const int page = PageOfGroup(GetTechGroup(int(id)));
    if (page >= 0) pages[page].AddItem(id);
  }
  for (int id : kBaseTechs) pages[kBase].AddItem(unsigned(id));
}

KLineSettingsSheetState::KLineSettingsSheetState() {
  for (unsigned id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 83u, 84u, 85u}) overlays.AddItem(id);
}

KLineChartDialogs& KLineDialogs() { return Dialogs(); }
// Assigns into the same static object, so references obtained from KLineDialogs() stay valid. The
// hooks of KLineHooks() are untouched.
void ResetKLineChartDialogs() { Dialogs() = KLineChartDialogs(); }

KLineProgramHooks& KLineHooks() {
  static KLineProgramHooks hooks;
  return hooks;
}

// ---- the engine's sheets ----

void CKLineGraphBase::ShowKLineSettingsSheet() {
  KLineSettingsSheetState sheet;
  sheet.caption = CaptionOf(kKLineSettingsCaption, "快捷选择");
  // Shapes count from 1, the sheet from 0: shape 3 becomes index 2 and returns as 3, which changes
  // nothing. A shape outside 1 to 6 is clamped, so OK then sets the nearest one.
  sheet.shapeIndex = std::clamp(m_nShape - 1, 0, 5);
  CSPDWordArray& main = AfxGetProfile().GetGraphTechsKLine(m_strTechList.c_str(), 0);
  for (int i = 0; i < main.GetSize(); ++i) {
    // Stored overlays beyond the fixed choices are added first, since SetChecked would otherwise
    // skip them.
    sheet.overlays.AddItem(main[i]);
    sheet.overlays.SetChecked(main[i], TRUE);
  }
  sheet.initialRect = RECT{m_rcBars.right - 100, m_rcBars.top + 100, m_rcBars.right + 50, m_rcBars.top + 300};
  if (!KLineDialogs().klineSettingsSheet || KLineDialogs().klineSettingsSheet(m_pOwner, sheet) != IDOK) return;
  if (sheet.shapeIndex + 1 != m_nShape) SetShape(sheet.shapeIndex + 1);
  // The profile call flips an entry, so it may run only where the tick and the list differ; an
  // unchanged overlay would otherwise be switched off. The bool casts make any two nonzero BOOL
  // values equal.
  for (const TechChoice& c : sheet.overlays.items)
    if (bool(c.checked) != bool(IsTechInList(int(c.id), 1)))
      AfxGetProfile().ToggleGraphViewTech(c.id, m_strTechList.c_str(), 0);
  RebuildMainTechs();
  InvalidateOwner(&m_rcMain);
}

void CKLineGraphBase::ShowTechSelectSheet() {
  TechSelectSheetState sheet;
  sheet.caption = CaptionOf(kTechSelectCaption, "选择指标");
  // A reference, not a copy: the RemoveAll and Add calls after OK rewrite this very array.
  CSPDWordArray& shown = AfxGetProfile().GetGraphTechsShow(m_strTechList.c_str(), 0);
  for (int i = 0; i < shown.GetSize(); ++i) {
    const unsigned id = shown[i];
    const int page = PageOfGroup(GetTechGroup(int(id)));
    if (page >= 0) sheet.pages[page].SetChecked(id, TRUE);
    if (IsBaseTech(id)) sheet.pages[TechSelectSheetState::kBase].SetChecked(id, TRUE);
  }
  if (m_nCurTech != -1) {
    if (IsBaseTech(unsigned(m_nCurTech)))
      sheet.startPage = TechSelectSheetState::kBase;
    else
      sheet.startPage = PageOfGroup(GetTechGroup(m_nCurTech));
  }
  TechChoicePage& special = sheet.pages[TechSelectSheetState::kSpecial];
  if (special.Offers(kValuationTech))
    special.SetChecked(kValuationTech, m_bShowValuation[0] || m_bShowValuation[1] || m_bShowValuation[2]);
  sheet.initialRect = RECT{m_rcBars.right - 160, m_rcBars.top + 200, m_rcBars.right - 10, m_rcBars.top + 300};
  if (!KLineDialogs().techSelectSheet || KLineDialogs().techSelectSheet(m_pOwner, sheet) != IDOK) return;

  // A tick on either page is enough. Group pages come first, in page order, then base ticks not
  // yet listed, so 9 ticked on both appears once.
  std::vector<unsigned> list;
  for (int page : {TechSelectSheetState::kTrend, TechSelectSheetState::kVolume, TechSelectSheetState::kSwing,
                   TechSelectSheetState::kSpecial, TechSelectSheetState::kOstrel})
    for (unsigned id : sheet.pages[page].CheckedIds()) list.push_back(id);
  for (unsigned id : sheet.pages[TechSelectSheetState::kBase].CheckedIds())
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  shown.RemoveAll();
  for (unsigned id : list) shown.Add(id);
  const BOOL valuation = special.IsChecked(kValuationTech);
  for (BOOL& v : m_bShowValuation) v = valuation;

  // Taken before the rebuild to compare with the result. If panes existed and still do, laying out
  // their area is enough. Otherwise, as when the first pane appears or the last one goes, the main
  // share returns to half and the whole chart is laid out.
  const bool hadPanes = !m_arrTechPanes.empty();
  RebuildTechPanes();
  if (hadPanes && !m_arrTechPanes.empty()) {
    Layout(m_rcPanes, 1);
    InvalidateOwner(&m_rcPanes);
  } else {
    m_fMainShare = 0.5f;
    Layout(m_rcChart, 0);
    InvalidateOwner(&m_rcChart);
  }
  SendOwnerMessage(kUpdateTechBarStateMessage, 0, 0);
}

// A mode of -1 asks the user, starting from the profile's value; cancelling leaves member and
// profile as they were. Other values are stored without a range check, and both places are set
// together so they agree.
void CKLineGraphBase::SetVolMode(int mode) {
  MarkLayersStale();
  if (mode == -1) {
    int measure = AfxGetProfile().GetVolSetPara();
    if (!KLineDialogs().volumeSheet ||
        KLineDialogs().volumeSheet(m_pOwner, CaptionOf(kVolumeCaption, "参数设置"), measure) != IDOK)
      return;
    mode = measure;
  }
  m_nVolSetPara = mode;
  AfxGetProfile().SetVolSetPara(mode);
  InvalidateOwner(&m_rcVolume);
}

void CKLineGraphBase::ShowTechNote(int id) {
  if (!KLineDialogs().indicatorNote) return;
  // Stays null when there is no map, or no special indicator with this id; the note function is
  // called all the same and must accept that.
  const char* text = nullptr;
  if (m_pTechMap)
    if (CTechIndicator* special = m_pTechMap->Find(id)) text = special->GetHelpText();
  KLineDialogs().indicatorNote(id, 1, text);
}

void CKLineGraphBase::ShowTechParamDialog() {
  if (m_nCurTech == -1) return;
  int initial = m_nCurTech;
  // Ids 67 to 69 open the tree at 66, so a current 68 starts there.
  if (initial >= 67 && initial <= 69) initial = 66;
  if (KLineDialogs().techParamTree) KLineDialogs().techParamTree(m_pOwner, initial);
  // The hook replaces the engine's own reload, so whoever sets it takes over refreshing this
  // chart.
  if (KLineHooks().techParametersChanged)
    KLineHooks().techParametersChanged(this);
  else
    ReloadParameters();
}

// Works on the current indicator, with -1 meaning none. The list and panes change even without a
// window; layout, repaint and the toolbar message need one.
void CKLineGraphBase::HideCurTech() {
  if (m_nCurTech == -1) return;
  AfxGetProfile().ToggleGraphViewTech(DWORD(m_nCurTech), m_strTechList.c_str(), 0);
  // The pane goes at once, as it does by its title's close box.
  RebuildTechPanes();
  if (HasOwnerWindow()) {
    Layout(m_rcChart, 0);
    InvalidateOwner(nullptr);
    SendOwnerMessage(kUpdateTechBarStateMessage, 0, 0);
  }
}

COLORREF CKLineGraphBase::InfoColour(int index) { return AfxGetProfile().GetColor(index); }
