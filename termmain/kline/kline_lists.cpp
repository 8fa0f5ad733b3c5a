// The two indicator lists of the chart (main-pane overlays and indicator
// panes) as the profile keeps them by chart name, the pane title boxes and
// their hits, and the showing and hiding of indicators. No window header.
#include <algorithm>

#include "kline_graph_base.h"
#include "profile.h"
#include "tech_indicator.h"

namespace {

constexpr int kValuationGroup = 70;

void RemoveId(CSPDWordArray& list, DWORD id) {
  for (int i = list.GetSize() - 1; i >= 0; --i)
    if (list[i] == id) list.RemoveAt(i);
}

}  // namespace

// ---- the lists ----

void CKLineGraphBase::RebuildMainTechs() {
  m_arrMainTechs.clear();
  if (!m_pTechMap) return;
  const CSPDWordArray& ids = AfxGetProfile().GetGraphTechsKLine(m_strTechList.c_str(), m_bUseProfileList);
  for (DWORD id : ids) {
    TechPane p;
    p.id = int(id);
    p.special = m_pTechMap->Find(int(id));
    if (p.special) p.special->OnStockChanged();
    m_arrMainTechs.push_back(p);
  }
  DataChanged();
}

int CKLineGraphBase::RebuildTechPanes() {
  m_arrTechPanes.clear();
  DataChanged();
  if (!m_pTechMap) return 0;
  CSPDWordArray& ids = AfxGetProfile().GetGraphTechsShow(m_strTechList.c_str(), m_bUseProfileList);
  for (DWORD never : {62u, 66u, 67u}) RemoveId(ids, never);
  if (ids.IsEmpty()) return 0;
  bool valuation = false;
  for (DWORD id : ids) {
    if (int(id) == kValuationGroup) {
      valuation = true;
      continue;
    }
    TechPane p;
    p.id = int(id);
    p.special = m_pTechMap->Find(int(id));
    if (p.special) p.special->OnStockChanged();
    m_arrTechPanes.push_back(p);
  }
  bool applies[3] = {false, false, false};
  if (valuation) {
    const CStockInfo& info = m_stock.GetStockInfo();
    applies[0] = !info.IsIndex();
    applies[1] = std::string(info.GetStockMarketCode()) != "SHHQ000001";
    applies[2] = true;
  }
  m_arrTechPanes.erase(std::remove_if(m_arrTechPanes.begin(), m_arrTechPanes.end(),
                                      [](const TechPane& p) { return p.id >= 59 && p.id <= 61; }),
                       m_arrTechPanes.end());
  for (int k = 0; k < 3; ++k) {
    if (!applies[k] || !m_bShowValuation[k]) continue;
    TechPane p;
    p.id = 59 + k;
    p.special = m_pTechMap->Find(p.id);
    if (p.special) p.special->OnStockChanged();
    m_arrTechPanes.push_back(p);
  }
  for (size_t i = 0; i < m_arrTechPanes.size(); ++i)
    if (m_bPaneEnlarged && m_arrTechPanes[i].id == m_nEnlargedTech) return int(i);
  m_bPaneEnlarged = 0;
  m_nEnlargedTech = 0;
  return 0;
}

void CKLineGraphBase::ReloadTechPanes(BOOL main) {
  if (main)
    RebuildMainTechs();
  else
    RebuildTechPanes();
}

void CKLineGraphBase::PanesChanged(bool hadPanes, const RECT* invalidRect) {
  if (hadPanes && !m_arrTechPanes.empty()) {
    Layout(m_rcPanes, 1);
    InvalidateOwner(invalidRect ? invalidRect : &m_rcPanes);
  } else {
    m_fMainShare = 0.5f;
    Layout(m_rcChart, 0);
    InvalidateOwner(&m_rcChart);
  }
}

int CKLineGraphBase::AddTech(int id, BOOL replace) {
  const bool main = CStProfile::IsMainPaneTech(DWORD(id));
  CStProfile& profile = AfxGetProfile();
  CSPDWordArray& list = main ? profile.GetGraphTechsKLine(m_strTechList.c_str(), m_bUseProfileList)
                             : profile.GetGraphTechsShow(m_strTechList.c_str(), m_bUseProfileList);
  if (replace) list.RemoveAll();
  list.AddUnique(DWORD(id));
  if (main) {
    RebuildMainTechs();
    InvalidateOwner(&m_rcChart);
  } else {
    const bool had = !m_arrTechPanes.empty();
    RebuildTechPanes();
    PanesChanged(had, nullptr);
  }
  const LRESULT result = SendOwnerMessage(kUpdateTechBarStateMessage, 0, 0);
  m_nCurTech = id;
  return int(result);
}

void CKLineGraphBase::SetTechShown(int id, BOOL show) {
  MarkLayersStale();
  const bool main = CStProfile::IsMainPaneTech(DWORD(id));
  CStProfile& profile = AfxGetProfile();
  CSPDWordArray& list = main ? profile.GetGraphTechsKLine(m_strTechList.c_str(), m_bUseProfileList)
                             : profile.GetGraphTechsShow(m_strTechList.c_str(), m_bUseProfileList);
  if (id == kValuationGroup)
    for (BOOL& flag : m_bShowValuation) flag = show ? 1 : 0;
  const bool present = list.Find(DWORD(id)) >= 0;
  if (show == present) return;
  if (show)
    list.Add(DWORD(id));
  else
    RemoveId(list, DWORD(id));
  if (main) {
    RebuildMainTechs();
    InvalidateOwner(&m_rcChart);
    return;
  }
  const bool had = !m_arrTechPanes.empty();
  RebuildTechPanes();
  const RECT column{m_rcChart.left, m_rcPanes.top, m_rcPanes.right, m_rcPanes.bottom};
  PanesChanged(had, &column);
}

BOOL CKLineGraphBase::IsTechShown(int id) {
  const bool main = CStProfile::IsMainPaneTech(DWORD(id));
  CStProfile& profile = AfxGetProfile();
  CSPDWordArray& list = main ? profile.GetGraphTechsKLine(m_strTechList.c_str(), m_bUseProfileList)
                             : profile.GetGraphTechsShow(m_strTechList.c_str(), m_bUseProfileList);
  if (list.Find(DWORD(id)) < 0) return 0;
  if (id == kValuationGroup && !m_bShowValuation[0] && !m_bShowValuation[1] && !m_bShowValuation[2]) {
    RemoveId(list, DWORD(id));
    return 0;
  }
  return 1;
}

BOOL CKLineGraphBase::IsTechInList(int id, BOOL main) {
  CStProfile& profile = AfxGetProfile();
  const CSPDWordArray& list =
      main ? profile.GetGraphTechsKLine(m_strTechList.c_str(), 0) : profile.GetGraphTechsShow(m_strTechList.c_str(), 0);
  return list.Find(DWORD(id)) >= 0;
}

void CKLineGraphBase::SetTechListMode(BOOL mode) {
  MarkLayersStale();
  m_bUseProfileList = mode;
  if (mode) return;
  AfxGetProfile().GetGraphTechsShow(m_strTechList.c_str(), 0).RemoveAll();
  RebuildTechPanes();
  m_fMainShare = 0.5f;
  Layout(m_rcChart, 0);
  SendOwnerMessage(kUpdateTechBarStateMessage, 0, 0);
}

// The percentage-line option belongs to a special indicator of the
// indicator extensions; without it there is nothing to pass on.
void CKLineGraphBase::SetPercentLineCategory(int) {}

int CKLineGraphBase::ToggleEnlarge(int id) {
  MarkLayersStale();
  if (m_bPaneEnlarged && m_nEnlargedTech == id) {
    m_bPaneEnlarged = 0;
    m_nEnlargedTech = 0;
  } else {
    m_bPaneEnlarged = 1;
    m_nEnlargedTech = id;
  }
  Layout(m_rcPanes, 1);
  InvalidateOwner(nullptr);
  return 1;
}

void CKLineGraphBase::ReloadParameters() {
  MarkLayersStale();
  AttachParameters();
  for (const auto* list : {&m_arrMainTechs, &m_arrTechPanes})
    for (const TechPane& p : *list)
      if (p.special) p.special->SyncParameters();
}

BOOL CKLineGraphBase::ToggleTech(int id) {
  MarkLayersStale();
  if (!HasOwnerWindow()) return FALSE;
  if (id == -1) return TRUE;
  CStProfile& profile = AfxGetProfile();
  profile.ToggleGraphViewTech(DWORD(id), m_strTechList.c_str(), 0);
  if (CStProfile::IsMainPaneTech(DWORD(id))) {
    RebuildMainTechs();
    return TRUE;
  }
  if (id >= 59 && id <= 61) m_bShowValuation[id - 59] = 0;
  if (!m_bShowValuation[0] && !m_bShowValuation[1] && !m_bShowValuation[2])
    profile.ToggleGraphViewTech(kValuationGroup, m_strTechList.c_str(), 0);
  RebuildTechPanes();
  if (m_arrTechPanes.empty()) m_fMainShare = 0.5f;
  Layout(m_rcChart, 0);
  InvalidateOwner(&m_rcChart);
  SendOwnerMessage(kUpdateTechBarStateMessage, 0, 0);
  return TRUE;
}

// ---- title boxes ----

RECT CKLineGraphBase::CloseBoxRect(const RECT& pane) const {
  const int w = m_boxName[0], r = pane.right, t = pane.top;
  const int left = r + m_boxClose[0] - m_boxClose[2] - w - 5;
  return RECT{left, t + m_boxClose[1], left + m_boxClose[2] - m_boxClose[0], t + m_boxClose[3] - m_boxClose[1]};
}

RECT CKLineGraphBase::NoteBoxRect(const RECT& pane) const {
  const int w = m_boxName[0], r = pane.right, t = pane.top;
  const int left = m_boxHelp[0] + r + m_boxMax[0] + m_boxClose[0] - w - m_boxMax[2] - m_boxClose[2] - m_boxHelp[2] - 15;
  return RECT{left, t + m_boxHelp[1], left + m_boxHelp[2] - m_boxHelp[0], t + m_boxHelp[3] - m_boxHelp[1]};
}

RECT CKLineGraphBase::MaxBoxRect(const RECT& pane) const {
  const int w = m_boxName[0], r = pane.right, t = pane.top;
  const int left = m_boxClose[0] + r + m_boxMax[0] - w - m_boxMax[2] - m_boxClose[2] - 10;
  return RECT{left, t + m_boxMax[1], left + m_boxMax[2] - m_boxMax[0], t + m_boxMax[3]};
}

RECT CKLineGraphBase::NameBoxRect(const RECT& pane) const {
  return RECT{pane.right - m_boxName[0], pane.top, pane.right, pane.top + m_boxName[3]};
}

RECT CKLineGraphBase::VolumeBoxRect(const RECT& pane, int i) const {
  const int w = m_nVolBoxWidth, left = pane.right - 8 * w + 2 * w * i;
  return RECT{left, pane.top, left + w, pane.top + m_nTitleHeight};
}

BOOL CKLineGraphBase::HitCloseBox(const RECT& pane, int x, int y) const { return RectHolds(CloseBoxRect(pane), x, y); }
BOOL CKLineGraphBase::HitNoteBox(const RECT& pane, int x, int y) const { return RectHolds(NoteBoxRect(pane), x, y); }
BOOL CKLineGraphBase::HitMaxBox(const RECT& pane, int x, int y) const { return RectHolds(MaxBoxRect(pane), x, y); }

BOOL CKLineGraphBase::HitTitleBox(const RECT& pane, int x, int y, BOOL volumeBoxes, int* index) const {
  if (!volumeBoxes) return RectHolds(NameBoxRect(pane), x, y);
  const int i = VolumeBoxAt(pane, x, y);
  if (i < 0) return FALSE;
  if (index) *index = i + 1;
  return TRUE;
}

int CKLineGraphBase::VolumeBoxAt(const RECT& pane, int x, int y) const {
  for (int i = 0; i < 4; ++i)
    if (RectHolds(VolumeBoxRect(pane, i), x, y)) return i;
  return -1;
}

int CKLineGraphBase::TitleHitTest(RECT pane, int x, int y) {
  if (HitTitleBox(pane, x, y, FALSE, nullptr)) return 3;
  if (HitCloseBox(pane, x, y)) return 2;
  if (HitMaxBox(pane, x, y)) return 1;
  if (HitNoteBox(pane, x, y)) return 0;
  return -1;
}

BOOL CKLineGraphBase::OnTitleClick(int x, int y) {
  if (HitTitleBox(m_rcMain, x, y, FALSE, nullptr)) {
    ShowKLineSettingsSheet();
    return 1;
  }
  int box = 0;
  if (HitTitleBox(m_rcVolume, x, y, TRUE, &box)) {
    SetVolMode(box);
    return 1;
  }
  for (size_t i = 0; i < m_arrTechPanes.size(); ++i) {
    const TechPane p = m_arrTechPanes[i];
    const int code = p.special ? p.special->HitTest(x, y) : TitleHitTest(p.rect, x, y);
    switch (code) {
      case 0: ShowTechNote(p.id); return 1;
      case 1: ToggleEnlarge(p.id); return 1;
      case 2: ToggleTech(p.id); return 1;
      case 3: ShowTechSelectSheet(); return 1;
      default:
        if (p.special && p.special->OnTitleClick(x, y)) return 1;
        break;
    }
  }
  for (const TechPane& p : m_arrMainTechs)
    if (p.special && (p.special->HitTest(x, y) != -1 || p.special->OnTitleClick(x, y))) return 1;
  return 0;
}

BOOL CKLineGraphBase::OnTitleHover(int x, int y) {
  bool hit = HitTitleBox(m_rcMain, x, y, FALSE, nullptr) || HitTitleBox(m_rcVolume, x, y, TRUE, nullptr);
  for (const TechPane& p : m_arrTechPanes) {
    if (hit) break;
    hit = (p.special ? p.special->HitTest(x, y) : TitleHitTest(p.rect, x, y)) != -1;
  }
  for (const TechPane& p : m_arrMainTechs) {
    if (hit) break;
    hit = p.special && p.special->HitTest(x, y) != -1;
  }
  if (!hit) return FALSE;
  SetOwnerCursor(319);
  return TRUE;
}
