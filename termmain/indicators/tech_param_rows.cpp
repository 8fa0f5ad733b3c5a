/*
 * Builds the table that describes the standard parameter dialogs and turns it into dialog
 * templates. MakeRows lists the indicators with accessors that reach their members through a
 * CTechnique reference; TechParamRows builds that list on first use and FindTechParamRow searches
 * it. RegisterTechParamTemplates lays out one template per row, then adds the three dialogs that
 * have classes of their own. The dialog class reads the same rows, so control ids and field order
 * here decide both what is drawn and what is edited.
 */
#include "tech_param_rows.h"

#include "resources.h"
#include "tech_param_dlg.h"
#include "tech_parameters.h"

namespace {

// The lambdas capture nothing and so convert to plain function pointers. The static_cast is not
// checked at run time: Cls must be the class of the object that the same row's QUILL_MEMBER
// returns.
#define QUILL_WHOLE(Cls, m) [](CTechnique& t) -> int* { return &static_cast<Cls&>(t).m; }
#define QUILL_DECIMAL(Cls, m) [](CTechnique& t) -> double* { return &static_cast<Cls&>(t).m; }
#define QUILL_DAYS(Cls, m) [](CTechnique& t) -> CSPDWordArray* { return &static_cast<Cls&>(t).m; }
#define QUILL_MEMBER(m) [](CTechParameters& p) -> CTechnique& { return p.m; }

// The signal settings that every save writes, by the member names.
#define QUILL_SIGNALS_LSGD(Cls)                                    \
  [](CTechnique& t) {                                              \
    auto& o = static_cast<Cls&>(t);                                \
    o.m_itsLong = 0, o.m_itsShort = 6, o.m_itsGoldenFork = 1;      \
    o.m_itsDeadFork = 5;                                           \
  }
// golden and dead are pasted into a lambda without captures, so pass constants. The long and short
// settings keep their values, unlike with QUILL_SIGNALS_LSGD.
#define QUILL_SIGNALS_GD(Cls, golden, dead)                                   \
  [](CTechnique& t) {                                                         \
    auto& o = static_cast<Cls&>(t);                                           \
    o.m_itsGoldenFork = golden, o.m_itsDeadFork = dead;                       \
  }

// Sets just the accessor that fits the kind; the others stay null, and the dialog chooses which to
// call by kind.
TechParamField Whole(int control, const char* label, int* (*member)(CTechnique&)) {
  TechParamField f;
  f.kind = TechParamField::kWhole;
  f.control = control;
  f.label = label;
  f.whole = member;
  return f;
}

TechParamField Decimal(int control, const char* label, double* (*member)(CTechnique&)) {
  TechParamField f;
  f.kind = TechParamField::kDecimal;
  f.control = control;
  f.label = label;
  f.decimal = member;
  return f;
}

// chosenControl must be first or second. The pair is passed to CheckRadioButton as a range, so
// first must be the lower id, with no other radio button's id in between.
TechParamField Radio(int first, const char* firstLabel, int second, const char* secondLabel, const char* caption,
                     int* (*member)(CTechnique&), int chosenControl, int chosen, int otherwise,
                     bool nonzeroChooses = false) {
  TechParamField f;
  f.kind = TechParamField::kRadio;
  f.control = first;
  f.control2 = second;
  f.label = caption;
  f.label1 = firstLabel;
  f.label2 = secondLabel;
  f.whole = member;
  f.chosenControl = chosenControl;
  f.chosen = chosen;
  f.otherwise = otherwise;
  f.nonzeroChooses = nonzeroChooses;
  return f;
}

// No control id is taken, as the day lines use the shared id arrays. A row can therefore hold one
// day-list field, and its other fields must keep off those ids.
TechParamField DayLines(CSPDWordArray* (*member)(CTechnique&)) {
  TechParamField f;
  f.kind = TechParamField::kDayLines;
  f.days = member;
  return f;
}

TechParamField DayEdits(CSPDWordArray* (*member)(CTechnique&)) {
  TechParamField f;
  f.kind = TechParamField::kDayEdits;
  f.days = member;
  return f;
}

std::vector<TechParamRow> MakeRows() {
  std::vector<TechParamRow> rows;
  // Returns the stored row so that a title, note or format can be set in the same statement. The
  // reference must not be kept, since the next push_back may move the rows.
  auto add = [&rows](int id, UINT templ, CTechnique& (*member)(CTechParameters&),
                     std::vector<TechParamField> fields, void (*fixed)(CTechnique&)) -> TechParamRow& {
    TechParamRow r;
    r.id = id;
    r.templateId = templ;
    r.member = member;
    r.fields = std::move(fields);
    r.fixed = fixed;
    rows.push_back(std::move(r));
    return rows.back();
  };
  const char* kDays = "计算天数";
  const char* kMADays = "MA计算天数";

  // The second button, 1180, stands for typeEXPMA, and any other stored type loads as the first
  // button. Without a title, neither the template nor the data exchange has the title control.
  add(1, 198, QUILL_MEMBER(m_ma),
      {Radio(1179, "标准移动平均线", 1180, "指数平滑移动平均线", "计算方法", QUILL_WHOLE(CMA, m_nType), 1180,
             CMA::typeEXPMA, CMA::typeMA),
       DayLines(QUILL_DAYS(CMA, m_adwMADays))},
      QUILL_SIGNALS_LSGD(CMA))
      .title = false;
  add(2, 200, QUILL_MEMBER(m_bbi),
      {Whole(1182, "MA1计算天数", QUILL_WHOLE(CBBI, m_nMA1Days)), Whole(1184, "MA2计算天数", QUILL_WHOLE(CBBI, m_nMA2Days)),
       Whole(1186, "MA3计算天数", QUILL_WHOLE(CBBI, m_nMA3Days)), Whole(1188, "MA4计算天数", QUILL_WHOLE(CBBI, m_nMA4Days))},
      QUILL_SIGNALS_GD(CBBI, 1, 6));
  // Fields appear from top to bottom in the order listed here; the control ids need not ascend.
  add(3, 202, QUILL_MEMBER(m_boll),
      {Decimal(1196, "上轨数", QUILL_DECIMAL(CBOLL, m_dMultiUp)),
       Decimal(1197, "下轨数", QUILL_DECIMAL(CBOLL, m_dMultiDown)),
       Whole(1195, "BOLL计算天数", QUILL_WHOLE(CBOLL, m_nMADays))},
      QUILL_SIGNALS_GD(CBOLL, 1, 5));
  // With no fields and no signal values, a save only checks the object and puts defaults into an
  // invalid one.
  add(4, 204, QUILL_MEMBER(m_pv), {}, nullptr).note = "没有需要设置的参数。";
  // nonzeroChooses makes any nonzero m_bFirstUp select 1198, while a save writes exactly 1 or 0.
  add(5, 205, QUILL_MEMBER(m_sar),
      {Whole(1195, "SAR第一点及转折点计算天数", QUILL_WHOLE(CSAR, m_nInitDays)),
       Radio(1198, "近期最低价", 1199, "近期最高价", "第一极点取极值", QUILL_WHOLE(CSAR, m_bFirstUp), 1198, 1, 0, true),
       Decimal(1196, "调整系数AF步进值", QUILL_DECIMAL(CSAR, m_dAFStep)),
       Decimal(1197, "调整系数AF最高值", QUILL_DECIMAL(CSAR, m_dAFMax))},
      QUILL_SIGNALS_GD(CSAR, 1, 5));
  // 1199 is an edit here but a radio button in the SAR dialog: ids have to be unique within one
  // dialog only.
  add(6, 208, QUILL_MEMBER(m_cw), {Decimal(1199, "换手周期：", QUILL_DECIMAL(CCW, m_dChangeHand))}, nullptr);
  // Mind the numbering: the slow line edits m_nEMA2Days and the fast line m_nEMA1Days.
  add(9, 235, QUILL_MEMBER(m_macd),
      {Whole(1278, "慢速EMA天数", QUILL_WHOLE(CMACD, m_nEMA2Days)), Whole(1279, "快速EMA天数", QUILL_WHOLE(CMACD, m_nEMA1Days)),
       Whole(1280, "DIF天数", QUILL_WHOLE(CMACD, m_nDIFDays))},
      QUILL_SIGNALS_LSGD(CMACD));
  add(10, 236, QUILL_MEMBER(m_mike), {Whole(1195, kDays, QUILL_WHOLE(CMIKE, m_nDays))}, nullptr);
  add(11, 237, QUILL_MEMBER(m_psy), {Whole(1195, kDays, QUILL_WHOLE(CPSY, m_nDays))}, QUILL_SIGNALS_GD(CPSY, 1, 5));
  add(12, 238, QUILL_MEMBER(m_volume), {DayLines(QUILL_DAYS(CVOLUME, m_adwMADays))}, QUILL_SIGNALS_LSGD(CVOLUME));
  add(13, 241, QUILL_MEMBER(m_vr), {Whole(1195, kDays, QUILL_WHOLE(CVR, m_nDays))}, QUILL_SIGNALS_GD(CVR, 1, 5));
  add(14, 242, QUILL_MEMBER(m_vroc),
      {Whole(1195, kDays, QUILL_WHOLE(CVROC, m_nDays)), Whole(1287, kMADays, QUILL_WHOLE(CVROC, m_nMADays))},
      QUILL_SIGNALS_GD(CVROC, 1, 5));
  // Has nothing to edit, yet a save still writes the two signal values.
  add(15, 243, QUILL_MEMBER(m_obv), {}, QUILL_SIGNALS_GD(COBV, 1, 5)).note = "没有需要设置的参数";
  // Uses the accessors of CMACD on the separate member m_vmacd, so the two dialogs edit different
  // objects.
  add(16, 246, QUILL_MEMBER(m_vmacd),
      {Whole(1278, "慢速EMA天数", QUILL_WHOLE(CMACD, m_nEMA2Days)), Whole(1279, "快速EMA天数", QUILL_WHOLE(CMACD, m_nEMA1Days)),
       Whole(1280, "DIF天数", QUILL_WHOLE(CMACD, m_nDIFDays))},
      QUILL_SIGNALS_LSGD(CMACD));
  add(17, 247, QUILL_MEMBER(m_wvad), {Whole(1195, kDays, QUILL_WHOLE(CWVAD, m_nDays))}, QUILL_SIGNALS_GD(CWVAD, 1, 5));
  add(18, 248, QUILL_MEMBER(m_emv),
      {Whole(1195, kDays, QUILL_WHOLE(CEMV, m_nDays)), Whole(1287, kMADays, QUILL_WHOLE(CEMV, m_nMADays))},
      QUILL_SIGNALS_GD(CEMV, 5, 3));
  add(19, 249, QUILL_MEMBER(m_vrsi), {Whole(1195, kDays, QUILL_WHOLE(CVRSI, m_nDays))}, QUILL_SIGNALS_LSGD(CVRSI));
  add(24, 253, QUILL_MEMBER(m_kdj),
      {Whole(1290, "RSV天数", QUILL_WHOLE(CKDJ, m_nRSVDays)), Whole(1291, "K天数", QUILL_WHOLE(CKDJ, m_nKDays)),
       Whole(1292, "D天数", QUILL_WHOLE(CKDJ, m_nDDays)),
       Radio(1288, "J=3K-2D", 1289, "J=3D-2K", "J值计算方法", QUILL_WHOLE(CKDJ, m_nJMode), 1289, CKDJ::mode3D2K,
             CKDJ::mode3K2D)},
      QUILL_SIGNALS_GD(CKDJ, 1, 5));
  add(25, 254, QUILL_MEMBER(m_r), {Whole(1195, kDays, QUILL_WHOLE(CR, m_nDays))}, nullptr);
  // Written out because neither signal macro sets m_itsOversold.
  add(26, 255, QUILL_MEMBER(m_rsi), {DayEdits(QUILL_DAYS(CRSI, m_adwDays))}, [](CTechnique& t) {
    auto& o = static_cast<CRSI&>(t);
    o.m_itsOversold = 1, o.m_itsGoldenFork = 0, o.m_itsDeadFork = 6;
  });
  add(27, 256, QUILL_MEMBER(m_bias), {Whole(1195, kDays, QUILL_WHOLE(CBIAS, m_nDays))}, QUILL_SIGNALS_GD(CBIAS, 1, 5));
  add(29, 258, QUILL_MEMBER(m_dmi), {Whole(1195, kDays, QUILL_WHOLE(CDMI, m_nDays))}, nullptr);
  add(30, 259, QUILL_MEMBER(m_roc),
      {Whole(1195, kDays, QUILL_WHOLE(CROC, m_nDays)), Whole(1287, kMADays, QUILL_WHOLE(CROC, m_nMADays))},
      QUILL_SIGNALS_GD(CROC, 1, 5));
  // Three decimals keep a coefficient such as 0.015 intact; the default "%.2f" would round it as
  // soon as it is shown and saved.
  add(31, 260, QUILL_MEMBER(m_cci),
      {Whole(1195, kDays, QUILL_WHOLE(CCCI, m_nDays)), Decimal(1288, "系数", QUILL_DECIMAL(CCCI, m_dQuotiety)),
       Whole(1287, kMADays, QUILL_WHOLE(CCCI, m_nMADays))},
      QUILL_SIGNALS_GD(CCCI, 1, 5))
      .decimalFormat = "%.3f";
  add(33, 262, QUILL_MEMBER(m_arbr), {Whole(1195, kDays, QUILL_WHOLE(CARBR, m_nDays))}, QUILL_SIGNALS_LSGD(CARBR));
  return rows;
}

// ---- the templates ----------------------------------------------------------

constexpr int kChildWidth = 210, kChildHeight = 188;
// Labels end at 12 + 116 = 128, four units before the edits, which end at 192 inside the width of
// 210.
constexpr int kLabelX = 12, kLabelWidth = 116, kEditX = 132, kEditWidth = 60, kEditHeight = 13;
constexpr int kFirstLine = 30, kLineStep = 20;
// ES_NUMBER lets only digits be typed, so there is no sign or decimal point; the decimal style
// leaves it out for that reason.
constexpr DWORD kWholeEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER;
constexpr DWORD kDecimalEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

DialogTemplate ChildTemplate(int cx, int cy) {
  DialogTemplate t;
  t.cx = cx;
  t.cy = cy;
  t.style = WS_CHILD;  // shown by the tree dialog
  t.fontFace = "宋体";
  t.fontPointSize = 9;
  // Placed from the lower right corner: in a 210 by 188 dialog it sits at 150, 168, so field lines
  // have to end above 168.
  t.items.push_back(DialogItem("Button", "默认", IDC_TECH_DEFAULT, cx - 60, cy - 20, 50, 14, WS_TABSTOP));
  return t;
}

// Takes y by reference and moves it one line down, so successive calls stack. The label sits two
// units lower to line up with the text in the edit.
void EditLine(DialogTemplate& t, int& y, int control, const char* label, DWORD style) {
  t.items.push_back(DialogItem("Static", label, -1, kLabelX, y + 2, kLabelWidth, 10));
  t.items.push_back(DialogItem("Edit", "", control, kEditX, y, kEditWidth, kEditHeight, style));
  y += kLineStep;
}

DialogTemplate StandardTemplate(const TechParamRow& row) {
  DialogTemplate t = ChildTemplate(kChildWidth, kChildHeight);
  // Created empty; the dialog writes the indicator's full name into it when it loads the
  // parameters.
  if (row.title) t.items.push_back(DialogItem("Static", "", IDC_TECH_TITLE, kLabelX, 10, kChildWidth - 2 * kLabelX, 10));
  int y = kFirstLine;
  // The note does not advance y, so it shares the first line with any field; give notes to rows
  // without fields.
  if (row.note) t.items.push_back(DialogItem("Static", row.note, -1, kLabelX, y, kChildWidth - 2 * kLabelX, 10));
  for (const TechParamField& f : row.fields) {
    switch (f.kind) {
      case TechParamField::kWhole: EditLine(t, y, f.control, f.label, kWholeEdit); break;
      case TechParamField::kDecimal: EditLine(t, y, f.control, f.label, kDecimalEdit); break;
      case TechParamField::kRadio:
        t.items.push_back(DialogItem("Button", f.label, -1, kLabelX - 4, y, kChildWidth - 2 * kLabelX + 8, 42,
                                     BS_GROUPBOX));
        // WS_GROUP on the first button alone puts both in one group, so that selecting one clears
        // the other.
        t.items.push_back(DialogItem("Button", f.label1, f.control, kLabelX + 8, y + 13, 150, 10,
                                     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP));
        t.items.push_back(DialogItem("Button", f.label2, f.control2, kLabelX + 8, y + 27, 150, 10, BS_AUTORADIOBUTTON));
        // The frame is 42 high, which leaves 8 units before the next field.
        y += 50;
        break;
      case TechParamField::kDayLines:
        for (int n = 0; n < kDayLineCount; ++n) {
          CString label;
          label.Format("MA%d计算天数", n + 1);
          // The check box serves as the line's label, which is why EditLine is not used. WS_GROUP
          // on the first box ends the radio group that stands before it in the MA dialog.
          t.items.push_back(DialogItem("Button", label.GetString(), kDayLineChecks[n], kLabelX, y + 1, kLabelWidth, 11,
                                       BS_AUTOCHECKBOX | WS_TABSTOP | (n == 0 ? WS_GROUP : 0)));
          t.items.push_back(DialogItem("Edit", "", kDayLineEdits[n], kEditX, y, kEditWidth, kEditHeight, kWholeEdit));
          y += kLineStep;
        }
        break;
      case TechParamField::kDayEdits:
        for (int n = 0; n < kDayEditCount; ++n) {
          CString label;
          label.Format("计算天数%d", n + 1);
          // Uses the edit ids of the first two day lines, 1182 and 1184, as the dialog's exchange
          // does.
          EditLine(t, y, kDayLineEdits[n], label.GetString(), kWholeEdit);
        }
        break;
    }
  }
  return t;
}

// One style applies to every edit, so a dialog that mixes whole and decimal edits has to add the
// odd ones afterwards. Lines start at 14: four edits stand at 14, 34, 54 and 74.
DialogTemplate SpecialTemplate(int cx, int cy, std::initializer_list<std::pair<int, const char*>> edits,
                               DWORD style) {
  DialogTemplate t = ChildTemplate(cx, cy);
  int y = 14;
  for (const auto& [control, label] : edits) EditLine(t, y, control, label, style);
  return t;
}

}  // namespace

// Built once and constant afterwards, so pointers and references to its rows stay valid while
// dialogs use them.
const std::vector<TechParamRow>& TechParamRows() {
  static const std::vector<TechParamRow> rows = MakeRows();
  return rows;
}

const TechParamRow* FindTechParamRow(int id) {
  for (const TechParamRow& r : TechParamRows())
    if (r.id == id) return &r;
  return nullptr;
}

void RegisterTechParamTemplates() {
  // The initialiser of the static runs on the first call only, which lets each dialog constructor
  // call this function freely.
  static bool done = [] {
    for (const TechParamRow& r : TechParamRows()) wp::ui::RegisterDialog(nullptr, r.templateId, StandardTemplate(r));
    wp::ui::RegisterDialog(
        nullptr, CCYCParamDlg::IDD,
        SpecialTemplate(213, 157, {{1513, "参数一："}, {1514, "参数二："}, {1515, "参数三："}, {1516, "参数四："}},
                        kWholeEdit));
    // The weights take decimal edits, so the whole-number line for the MA days is added separately
    // below.
    DialogTemplate fund = SpecialTemplate(
        kChildWidth, kChildHeight,
        {{1513, "拉升："}, {1514, "跟风："}, {1515, "抄底："}, {1516, "打压："}, {1517, "杀跌："}, {1518, "抛压："}},
        kDecimalEdit);
    // Continues after the six weights: 14 + 6 * 20 = 134. Both the 14 and the 6 must follow
    // SpecialTemplate's start and the number of edits above, or the lines overlap.
    int y = 14 + 6 * kLineStep;
    EditLine(fund, y, 1519, "线型图MA计算天数：", kWholeEdit);
    wp::ui::RegisterDialog(nullptr, CGQZJParamDlg::IDD, fund);
    // The edit id must stay equal to kLeaderEdit, through which the leader dialog reads it.
    wp::ui::RegisterDialog(nullptr, CLTZSParamDlg::IDD,
                           SpecialTemplate(kChildWidth, kChildHeight, {{1195, "计算天数"}}, kWholeEdit));
    return true;
  }();
  (void)done;
}
