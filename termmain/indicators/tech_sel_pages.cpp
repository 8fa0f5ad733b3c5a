/*
 * Defines the indicator sheet's pages around one idea: m_mapChecked holds the ticks, and the
 * controls are filled from it and read back into it on OK. An indicator on two pages is kept in
 * step through the sheet: a click reaches PassOn or OnRowTicked, which finds the other page by its
 * fixed position and sets the tick there. Check-box pages update map and box at once, while list
 * pages take the map's ticks into their rows when activated. The single-choice pages hold a plain
 * number instead of a map. Page constructors register the templates first, so a page can be
 * created without other setup.
 */
#include "tech_sel_pages.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "names.h"
#include "resources.h"
#include "ui_qt.h"

namespace {

// The low two bits of a list view's style hold its view mode; both are cleared before LVS_LIST is
// set.
constexpr DWORD kListTypeMask = 0x3;

DialogTemplate PageTemplate(const char* caption, int cx, int cy) {
  DialogTemplate t;
  t.caption = caption;
  t.cx = cx;
  t.cy = cy;
  t.style = WS_CHILD;
  t.fontFace = "宋体";
  t.fontPointSize = 10;
  return t;
}

DialogTemplate BoxTemplate(const char* caption, int cx, int cy,
                           std::initializer_list<std::pair<int, const char*>> boxes) {
  DialogTemplate t = PageTemplate(caption, cx, cy);
  t.items.push_back(DialogItem("Button", "", -1, 7, 4, cx - 14, cy - 11, BS_GROUPBOX));
  // Boxes are stacked 15 units apart: four of them start at 16, 31, 46 and 61, so the last ends at
  // 72, inside a frame that ends at 86 when cy is 93.
  int y = 16;
  for (const auto& [id, text] : boxes) {
    t.items.push_back(DialogItem("Button", text, id, 16, y, cx - 32, 11, BS_AUTOCHECKBOX | WS_TABSTOP));
    y += 15;
  }
  return t;
}

DialogTemplate ListTemplate(const char* caption, int cx, int cy, int listId, DWORD style = 0) {
  DialogTemplate t = PageTemplate(caption, cx, cy);
  t.items.push_back(DialogItem("SysListView32", "", listId, 7, 7, cx - 14, cy - 14,
                               WS_BORDER | WS_TABSTOP | LVS_LIST | LVS_SHOWSELALWAYS | style));
  return t;
}

DialogTemplate RadioTemplate(const char* caption, int cx, int cy, bool frame,
                             std::initializer_list<std::pair<int, const char*>> radios) {
  DialogTemplate t = PageTemplate(caption, cx, cy);
  if (frame) t.items.push_back(DialogItem("Button", "", -1, 7, 4, cx - 14, cy - 11, BS_GROUPBOX));
  int y = 16;
  // Only the first radio gets WS_GROUP, which makes the whole list one group: checking one clears
  // the others, and DDX_Radio counts its index from there.
  bool first = true;
  for (const auto& [id, text] : radios) {
    t.items.push_back(
        DialogItem("Button", text, id, 18, y, cx - 36, 11, BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0)));
    first = false;
    y += 14;
  }
  return t;
}

}  // namespace

void RegisterTechSelResources() {
  static bool done = [] {
    using wp::ui::RegisterDialog;
    RegisterDialog(nullptr, CTechSelBasePage::IDD,
                   BoxTemplate("常用指标", 250, 93,
                               {{1325, "指数平滑异同移动平均线(MACD)"},
                                {1328, "随机指标(KDJ)"},
                                {1327, "能量潮指标(OBV)"},
                                {1329, "麦克指标(MIKE)"}}));
    RegisterDialog(nullptr, CTechSelTrendPage::IDD,
                   BoxTemplate("趋势指标", 241, 89,
                               {{1325, "指数平滑异同移动平均线(MACD)"}, {1329, "麦克指标(MIKE)"}, {1345, "心理线(PSY)"}}));
    RegisterDialog(nullptr, CTechSelVOLPage::IDD, ListTemplate("能量类指标", 259, 102, 1338));
    RegisterDialog(nullptr, CTechSelSwingPage::IDD, ListTemplate("摆动类指标", 258, 101, 1346));
    RegisterDialog(nullptr, CTechSelL1Page::IDD, ListTemplate("特色指标", 259, 102, 1427));
    RegisterDialog(nullptr, CTechSelOstrelPage::IDD, ListTemplate("Ostrel特色指标", 259, 102, 1427));
    RegisterDialog(nullptr, CTechSelKLinePage::IDD, ListTemplate("K线指标", 207, 87, 1535, LVS_SINGLESEL));
    DialogTemplate volume =
        RadioTemplate("参数设置", 183, 87, true, {{1339, "成交量"}, {1340, "成交额"}, {1341, "换手率"}, {1342, "流通盘"}});
    // The fourth radio stays in the template, hidden and disabled, so ids 1339 to 1342 remain one
    // unbroken range for CheckRadioButton.
    for (DialogItem& item : volume.items)
      if (item.id == 1342) {
        item.visible = false;
        item.style |= WS_DISABLED;
      }
    RegisterDialog(nullptr, CTechSelVolParaPage::IDD, volume);
    RegisterDialog(nullptr, CTechSelRadioPage::IDD,
                   RadioTemplate("K线形态", 207, 87, false,
                                 {{1491, "蜡烛K线"},
                                  {1522, "美国线"},
                                  {1523, "宝塔线"},
                                  {1524, "波段精灵"},
                                  {1525, "中线精灵"},
                                  {1526, "价值精灵"}}));
    wp::ui::RegisterStrings(nullptr, {{IDS_TECH_SELECT, "选择指标"}, {IDS_TECH_PARAM_SHEET, "参数设置"}});
    return true;
  }();
  (void)done;
}

// ---- the check-box pages ------------------------------------------------------

CTechSelBoxPage::CTechSelBoxPage(UINT templateId, std::initializer_list<std::pair<UINT, UINT>> boxes)
    : CPropertyPageEx(templateId) {
  RegisterTechSelResources();
  // The map is keyed by indicator id and remembers the box id, so {1325, 9} becomes entry 9 with
  // box 1325. The entries exist from construction on, which lets the sheet set ticks before the
  // page has a window.
  for (const auto& [box, id] : boxes) {
    m_mapChecked[id] = TechBoxTick{0, box};
    // box is copied into the lambda by value, because the handler runs long after the initializer
    // list is gone.
    MapCommand(box, [this, box = box] { OnBoxClicked(box); });
  }
}

BOOL CTechSelBoxPage::OnSetActive() {
  // Boxes are refilled on each activation, so ticks that were set in the map meanwhile show up.
  for (const auto& [id, tick] : m_mapChecked) CheckDlgButton(int(tick.box), tick.checked ? BST_CHECKED : BST_UNCHECKED);
  return CPropertyPageEx::OnSetActive();
}

void CTechSelBoxPage::StoreBoxes() {
  // A page that was never shown has no boxes to read; its map must keep the ticks the sheet gave
  // it.
  if (!m_hWnd) return;
  for (auto& [id, tick] : m_mapChecked) tick.checked = IsDlgButtonChecked(int(tick.box)) == BST_CHECKED ? 1 : 0;
}

void CTechSelBoxPage::OnOK() {
  StoreBoxes();
  CPropertyPageEx::OnOK();
}

void CTechSelBoxPage::OnBoxClicked(UINT box) {
  const BOOL ticked = IsDlgButtonChecked(int(box)) == BST_CHECKED;
  for (auto& [id, tick] : m_mapChecked)
    if (tick.box == box) {
      // PassOn reaches the other page's SetChecked or map, neither of which calls PassOn in turn,
      // so a tick can't bounce between the pages.
      PassOn(id, ticked);
      tick.checked = ticked ? 1 : 0;
    }
}

CTechSelBasePage::CTechSelBasePage() : CTechSelBoxPage(IDD, {{1325, 9}, {1328, 24}, {1327, 15}, {1329, 10}}) {}

void CTechSelBasePage::SetChecked(UINT id, BOOL ticked) {
  auto it = m_mapChecked.find(id);
  // An id the page doesn't have is ignored rather than added.
  if (it == m_mapChecked.end()) return;
  it->second.checked = ticked ? 1 : 0;
  if (m_hWnd) CheckDlgButton(int(it->second.box), ticked ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CTechSelBasePage::OnApply() {
  // Brings the map up to date on Apply too, before the base class handles it.
  StoreBoxes();
  return CTechSelBoxPage::OnApply();
}

void CTechSelBasePage::PassOn(UINT id, BOOL ticked) {
  CPropertySheet* sheet = GetSheet();
  if (!sheet) return;
  // MACD and MIKE go to another check-box page, where the box changes as well. KDJ and OBV go to
  // list pages, where only the map changes and the row follows at the next activation. If a
  // position holds another kind of page, the cast gives null and nothing is passed on.
  switch (id) {
    case 9:
    case 10:
      if (auto* trend = dynamic_cast<CTechSelTrendPage*>(sheet->GetPage(kTechSelTrendPos)))
        trend->SetChecked(id, ticked);
      break;
    case 24:
      SetTechSelPageChecked(dynamic_cast<CTechSelListPage*>(sheet->GetPage(kTechSelSwingPos)), id, ticked);
      break;
    case 15:
      SetTechSelPageChecked(dynamic_cast<CTechSelListPage*>(sheet->GetPage(kTechSelVolPos)), id, ticked);
      break;
    default: break;
  }
}

CTechSelTrendPage::CTechSelTrendPage() : CTechSelBoxPage(IDD, {{1325, 9}, {1329, 10}, {1345, 11}}) {}

void CTechSelTrendPage::SetChecked(UINT id, BOOL ticked) {
  auto it = m_mapChecked.find(id);
  if (it == m_mapChecked.end()) return;
  it->second.checked = ticked ? 1 : 0;
  // A page shown before stores its boxes on OK: the box must not keep the
  // old tick, or OK would take back the one passed here.
  if (m_hWnd) CheckDlgButton(int(it->second.box), ticked ? BST_CHECKED : BST_UNCHECKED);
}

void CTechSelTrendPage::PassOn(UINT id, BOOL ticked) {
  if (id != 9 && id != 10) return;  // PSY is stored on OK only
  if (CPropertySheet* sheet = GetSheet())
    if (auto* base = dynamic_cast<CTechSelBasePage*>(sheet->GetPage(kTechSelBasePos))) base->SetChecked(id, ticked);
}

// ---- the check-list pages -----------------------------------------------------

CTechSelListPage::CTechSelListPage(UINT templateId, UINT listId)
    : CPropertyPageEx(templateId), listId_(listId) {
  RegisterTechSelResources();
  MapNotify(listId_, int(NM_CLICK), [this](NMHDR* h, LRESULT* result) { OnClick(h, result); });
  MapNotify(listId_, int(LVN_ITEMCHANGED), [this](NMHDR* h, LRESULT* result) {
    OnItemChanged(h);
    *result = 0;
  });
}

CString CTechSelListPage::RowText(UINT id) const { return CString(AfxGetSTTFullName(id).c_str()); }

BOOL CTechSelListPage::OnInitDialog() {
  CPropertyPageEx::OnInitDialog();
  m_list.SubclassDlgItem(listId_, this);
  m_list.ModifyStyle(kListTypeMask, LVS_LIST);
  // Check boxes must be switched on before the rows are added, since SetRowTick below relies on
  // them.
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_CHECKBOXES);
  int row = 0;
  for (UINT id : RowIds()) {
    const int at = m_list.InsertItem(row, RowText(id));
    // A failed insert leaves row unchanged, so the next id takes that place and no gap arises.
    if (at < 0) continue;
    // The id travels with the row as item data; ApplyMapToRows and OnOK use it to find the map
    // entry.
    m_list.SetItemData(at, id);
    SetRowTick(at, m_mapChecked[id] != 0);
    ++row;
  }
  return TRUE;
}

void CTechSelListPage::SetRowTick(int row, BOOL ticked) {
  // SetCheck itself raises LVN_ITEMCHANGED; the flag keeps OnItemChanged from taking a tick set by
  // code for one made by the user.
  settingTick_ = true;
  m_list.SetCheck(row, ticked);
  settingTick_ = false;
}

void CTechSelListPage::ApplyMapToRows() {
  // Without a window there is nothing to refresh: OnInitDialog will read the map when it makes the
  // rows.
  if (!::IsWindow(m_list.m_hWnd)) return;
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    auto it = m_mapChecked.find(UINT(m_list.GetItemData(row)));
    if (it != m_mapChecked.end()) SetRowTick(row, it->second != 0);
  }
}

// The list ticks a row itself when its box is clicked; the click that
// follows must not tick it back.
void CTechSelListPage::OnItemChanged(NMHDR* header) {
  auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
  if (settingTick_ || !(nm->uChanged & LVIF_STATE)) return;
  // The check box is a state image, 1 for unticked and 2 for ticked, kept in bits 12 to 15.
  // Ticking goes from 0x1000 to 0x2000, which differ under the mask; a mere selection or focus
  // change leaves zero and is skipped.
  if (((nm->uNewState ^ nm->uOldState) & LVIS_STATEIMAGEMASK) == 0) return;
  toggledRow_ = nm->iItem;
  // The click in flight comes first; a tick by the keyboard has no click
  // and is forgotten before the next input.
  if (QWidget* list = wp::ui::WidgetOf(m_list.m_hWnd)) QTimer::singleShot(0, list, [this] { toggledRow_ = -1; });
}

void CTechSelListPage::OnClick(NMHDR* header, LRESULT* result) {
  auto* nm = reinterpret_cast<NMITEMACTIVATE*>(header);
  if (nm->iItem < 0) return;
  BOOL ticked = m_list.GetCheck(nm->iItem);
  // A click on the box arrives with the row already toggled and noted in toggledRow_, so its tick
  // is taken as it is. A click on the text finds no such note, and the row is toggled here. Either
  // way OnRowTicked gets the new state.
  if (toggledRow_ != nm->iItem) {
    ticked = !ticked;
    SetRowTick(nm->iItem, ticked);
  }
  toggledRow_ = -1;
  OnRowTicked(nm->iItem, ticked);
  *result = 1;
}

void CTechSelListPage::OnRowTicked(int, BOOL) {}

void CTechSelListPage::OnOK() {
  // A page whose list was never made keeps its map as the sheet set it.
  if (::IsWindow(m_list.m_hWnd))
    for (int row = 0; row < m_list.GetItemCount(); ++row)
      m_mapChecked[UINT(m_list.GetItemData(row))] = m_list.GetCheck(row) ? 1 : 0;
  CPropertyPageEx::OnOK();
}

void SetTechSelPageChecked(CTechSelListPage* page, UINT id, BOOL ticked) {
  if (!page) return;
  auto it = page->m_mapChecked.find(id);
  if (it != page->m_mapChecked.end()) it->second = ticked ? 1 : 0;
}

namespace {

// Fixed rows: a missing entry is made, unticked.
std::vector<UINT> FixedRows(TechTickMap& map, std::initializer_list<UINT> ids) {
  // try_emplace leaves an existing tick alone, so RowIds can run again in OnInitDialog without
  // losing what was set since construction.
  for (UINT id : ids) map.try_emplace(id, 0);
  return ids;
}

// The row 0 tick goes to 常用指标 and into the page's own map.
void ShareRowZero(CTechSelListPage* page, UINT id, BOOL ticked) {
  if (CPropertySheet* sheet = page->GetSheet())
    if (auto* base = dynamic_cast<CTechSelBasePage*>(sheet->GetPage(kTechSelBasePos))) base->SetChecked(id, ticked);
  // The page's own map must follow as well, or the next ApplyMapToRows would put row 0 back to its
  // earlier tick.
  SetTechSelPageChecked(page, id, ticked);
}

}  // namespace

// RowIds is called for its side effect: it creates the map entries, without which
// SetTechSelPageChecked would ignore these ids. In a constructor the call resolves to this class's
// own version.
CTechSelVOLPage::CTechSelVOLPage() : CTechSelListPage(IDD, 1338) { RowIds(); }

// 15 must stay first, because OnRowTicked takes row 0 to be that id.
std::vector<UINT> CTechSelVOLPage::RowIds() { return FixedRows(m_mapChecked, {15, 14, 13, 16, 17, 18, 19}); }

BOOL CTechSelVOLPage::OnSetActive() {
  ApplyMapToRows();
  return CTechSelListPage::OnSetActive();
}

void CTechSelVOLPage::OnRowTicked(int row, BOOL ticked) {
  if (row != 0) return;
  ShareRowZero(this, 15, ticked);
}

CTechSelSwingPage::CTechSelSwingPage() : CTechSelListPage(IDD, 1346) { RowIds(); }

// 24 must stay first, because OnRowTicked shares row 0 under that id.
std::vector<UINT> CTechSelSwingPage::RowIds() { return FixedRows(m_mapChecked, {24, 25, 26, 27, 29, 30, 33, 31}); }

BOOL CTechSelSwingPage::OnSetActive() {
  ApplyMapToRows();
  return CTechSelListPage::OnSetActive();
}

void CTechSelSwingPage::OnRowTicked(int row, BOOL ticked) {
  if (row != 0) return;
  ShareRowZero(this, 24, ticked);
}

CTechSelL1Page::CTechSelL1Page() : CTechSelListPage(IDD, 1427) { FillTechList(0); }

void CTechSelL1Page::FillTechList(int group) {
  // Ticks entered earlier are dropped, so the sheet has to choose the group before it enters its
  // own.
  m_mapChecked.clear();
  if (group == 0) {
    // Only the order is set here, not the map, so none of these ids gets a row until the sheet
    // adds an entry for it.
    for (UINT id : {62u, 66u, 67u, 68u, 69u, 70u, 57u, 58u}) m_order.push_back(id);
  } else if (group == 1) {
    m_mapChecked[1] = 0;
    for (UINT id : {1u, 3u, 5u, 9u, 12u, 11u, 10u}) m_order.push_back(id);
  }
  m_nListKind = UINT(group);
}

std::vector<UINT> CTechSelL1Page::RowIds() {
  std::vector<UINT> rows;
  for (UINT id : m_order)
    if (m_mapChecked.count(id) && std::find(rows.begin(), rows.end(), id) == rows.end()) rows.push_back(id);
  return rows;
}

CString CTechSelL1Page::RowText(UINT id) const {
  return CString((m_nListKind == 1 ? AfxGetRlineSTTName(id) : AfxGetSTTName(id)).c_str());
}

CTechSelOstrelPage::CTechSelOstrelPage() : CTechSelListPage(IDD, 1427) {
  for (UINT id = 71; id <= 80; ++id) m_mapChecked[id] = 0;
  m_nListKind = 0;
}

std::vector<UINT> CTechSelOstrelPage::RowIds() {
  // 79 down to 71, then 80; entries the sheet added come after them.
  std::vector<UINT> rows;
  for (UINT id : {79u, 78u, 77u, 76u, 75u, 74u, 73u, 72u, 71u, 80u})
    if (m_mapChecked.count(id)) rows.push_back(id);
  std::vector<UINT> others;
  for (const auto& [id, tick] : m_mapChecked)
    if (std::find(rows.begin(), rows.end(), id) == rows.end()) others.push_back(id);
  // An unordered_map has no defined order, so the extra ids are sorted to give the same rows each
  // time.
  std::sort(others.begin(), others.end());
  rows.insert(rows.end(), others.begin(), others.end());
  return rows;
}

CString CTechSelOstrelPage::RowText(UINT id) const { return CString(AfxGetSTTName(id).c_str()); }

CTechSelKLinePage::CTechSelKLinePage() : CTechSelListPage(IDD, 1535) { FillTechList(0); }

void CTechSelKLinePage::FillTechList(int group) {
  m_mapChecked.clear();
  if (group == 0) {
    for (UINT id : {1u, 3u, 4u, 5u, 2u, 7u, 8u, 83u, 84u, 85u}) m_mapChecked[id] = 0;
    // Assigned rather than appended, so repeated calls don't lengthen it. For another group
    // m_order stays, but the emptied map leaves RowIds with no rows.
    m_order = {84, 85, 83, 1, 3, 4, 5, 2, 7, 8};
  }
  m_nListKind = UINT(group);
}

std::vector<UINT> CTechSelKLinePage::RowIds() {
  std::vector<UINT> rows;
  for (UINT id : m_order)
    if (m_mapChecked.count(id)) rows.push_back(id);
  return rows;
}

// ---- the single-choice pages --------------------------------------------------

CTechSelVolParaPage::CTechSelVolParaPage() : CPropertyPageEx(IDD) {
  RegisterTechSelResources();
  if (m_nMeasure == 0) m_nMeasure = 1;
  const UINT radios[] = {1339, 1340, 1341, 1342};
  // The choice is stored at the click, so this page needs no OnOK: 1339 gives 1 and 1341 gives 3.
  for (UINT n = 0; n < 4; ++n) MapCommand(radios[n], [this, n] { m_nMeasure = n + 1; });
}

BOOL CTechSelVolParaPage::OnInitDialog() {
  CPropertyPageEx::OnInitDialog();
  // The reverse of the click mapping: measure 3 checks 1338 + 3 = 1341. A value outside 1 to 4
  // leaves the radios unchecked.
  if (m_nMeasure >= 1 && m_nMeasure <= 4) CheckRadioButton(1339, 1342, int(1338 + m_nMeasure));
  return TRUE;
}

CTechSelRadioPage::CTechSelRadioPage() : CPropertyPageEx(IDD) { RegisterTechSelResources(); }

void CTechSelRadioPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPageEx::DoDataExchange(dx);
  // The value is the position within the radio group, not an id: 1491 is 0 and 1522 is 1, so the
  // order in RadioTemplate fixes the meaning of m_nShape. -1 means none is checked.
  DDX_Radio(dx, 1491, m_nShape);
}

BOOL CTechSelRadioPage::OnInitDialog() {
  CPropertyPageEx::OnInitDialog();
  // Hidden, not removed: these three stay in the group as positions 3 to 5.
  for (int id : {1524, 1525, 1526})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  UpdateData(FALSE);
  return TRUE;
}

void CTechSelRadioPage::OnOK() {
  // Reads the checked radio into m_nShape before the base class completes the OK.
  UpdateData(TRUE);
  CPropertyPageEx::OnOK();
}
