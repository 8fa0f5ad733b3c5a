// The parameter set: its slot order, defaults, the values each indicator
// refuses, attaching one set to another and the profile's byte form.
#include <gtest/gtest.h>

#include <functional>
#include <typeindex>
#include <variant>
#include <vector>

#include "tech_parameters.h"

using namespace quill::tech;

namespace {

// The whole sequence is compared at once, so a slot that is added, dropped or moved fails here.
// Classes that fill several slots, CVRSI twice and CTvArgGoup four times, look alike in this list:
// swapping two of their slots would not show.
TEST(TechParameters, SlotsFollowTheChartsAttachOrder) {
  std::vector<std::type_index> want = {
      typeid(CMA), typeid(CBBI), typeid(CBOLL), typeid(CPV), typeid(CSAR), typeid(CDJ),
      typeid(CCW), typeid(CCYCPara), typeid(CMACD), typeid(CMIKE), typeid(CPSY), typeid(CVOLUME),
      typeid(CNVI), typeid(CPVI), typeid(CVR), typeid(CVROC), typeid(COBV), typeid(CMOBV),
      typeid(CMFI),
      typeid(CVMACD),  // the second MACD slot
      typeid(CWVAD), typeid(CEMV), typeid(CVRSI), typeid(CVRSI), typeid(CAD), typeid(CCI),
      typeid(CKDJ), typeid(CR), typeid(CRSI), typeid(CBIAS), typeid(CMTM), typeid(CDMI),
      typeid(CROC), typeid(CCCI), typeid(CCV), typeid(CARBR), typeid(CCR), typeid(COSC),
      typeid(CUOS), typeid(CMAOSC), typeid(C36BIAS), typeid(CDPO), typeid(CKST), typeid(CREI),
      typeid(CDMKI), typeid(CPCNT), typeid(CHLC), typeid(CCDP), typeid(CASI), typeid(CATR),
      typeid(CCYO), typeid(CDCYO), typeid(CHSL), typeid(CDPER), typeid(CTvArgGoup),
      typeid(CTvArgGoup), typeid(CTvArgGoup), typeid(CTvArgGoup), typeid(CGQZJPara),
      typeid(CLTZSPara)};
  // std::type_info cannot be copied into a container, so each type is kept as a std::type_index,
  // which can also be compared.
  std::vector<std::type_index> got;
  CTechParameters p;
  p.ForEachSlot([&](auto& obj) { got.push_back(typeid(obj)); });
  EXPECT_EQ(got, want);
}

TEST(TechParameters, DefaultsAreTheTerminalsCustomaryOnesAndValid) {
  CTechParameters p;
  // The return value counts what had to be put back to defaults. Zero here means the defaults pass
  // every check that ResetInvalidParameters makes; the cases of the next test each expect 1.
  EXPECT_EQ(p.ResetInvalidParameters(), 0);
  // Both sides become std::vector so that the length and the order are compared together. The
  // parentheses around the expected list keep its commas from being read as further macro
  // arguments.
  EXPECT_EQ(std::vector<DWORD>(p.m_ma.m_adwMADays.begin(), p.m_ma.m_adwMADays.end()),
            (std::vector<DWORD>{5, 10, 30, 60}));
  EXPECT_EQ(p.m_ma.m_nType, CMA::typeMA);
  EXPECT_EQ(p.m_macd.m_nEMA1Days, 12);
  EXPECT_EQ(p.m_macd.m_nEMA2Days, 26);
  EXPECT_EQ(p.m_macd.m_nDIFDays, 9);
  EXPECT_EQ(p.m_kdj.m_nRSVDays, 9);
  EXPECT_EQ(p.m_kdj.m_nKDays, 3);
  EXPECT_EQ(p.m_kdj.m_nDDays, 3);
  EXPECT_EQ(p.m_boll.m_nMADays, 20);
  EXPECT_EQ(p.m_boll.m_dMultiUp, 2.0);
  EXPECT_EQ(p.m_psy.m_nDays, 12);
  EXPECT_EQ(p.m_rsi.m_adwDays.GetSize(), 2);
  EXPECT_EQ(p.m_cci.m_dQuotiety, 0.015);
  // The cost averages default to the values the dialog falls back to.
  EXPECT_EQ(p.m_cyc.m_nDays1, 5u);
  EXPECT_EQ(p.m_cyc.m_nDays2, 13u);
  EXPECT_EQ(p.m_cyc.m_nDays3, 34u);
  // Zero is allowed for the fourth average: the dialog test below saves 5, 13, 34, 0 and the
  // record is still valid.
  EXPECT_EQ(p.m_cyc.m_nDays4, 0u);
  for (float w : p.m_gqzj.m_afWeights) EXPECT_EQ(w, 1.0f);
}

TEST(TechParameters, IndicatorsRefuseValuesTheyCannotComputeWith) {
  // Each case breaks one field of a fresh default set and names the check that must notice it.
  // Some values sit right at a limit: the fast MACD of 26 days equals the default slow one, so
  // equality is refused as well as a slower value, and 1001 days for the fund average is one more
  // than the 1000 accepted in the dialog test.
  struct Case {
    const char* name;
    std::function<void(CTechParameters&)> change;
    std::function<BOOL(CTechParameters&)> valid;
  } cases[] = {
      {"MA type 3", [](auto& p) { p.m_ma.m_nType = 3; }, [](auto& p) { return p.m_ma.IsValidParameters(); }},
      {"MA day 0", [](auto& p) { p.m_ma.m_adwMADays[1] = 0; }, [](auto& p) { return p.m_ma.IsValidParameters(); }},
      {"MA day 1001", [](auto& p) { p.m_ma.m_adwMADays[0] = 1001; }, [](auto& p) { return p.m_ma.IsValidParameters(); }},
      {"BOLL days 1", [](auto& p) { p.m_boll.m_nMADays = 1; }, [](auto& p) { return p.m_boll.IsValidParameters(); }},
      {"BOLL width 0", [](auto& p) { p.m_boll.m_dMultiDown = 0; }, [](auto& p) { return p.m_boll.IsValidParameters(); }},
      {"BOLL width NaN", [](auto& p) { p.m_boll.m_dMultiUp = kNoValue; }, [](auto& p) { return p.m_boll.IsValidParameters(); }},
      {"SAR start 2", [](auto& p) { p.m_sar.m_bFirstUp = 2; }, [](auto& p) { return p.m_sar.IsValidParameters(); }},
      {"SAR top below step", [](auto& p) { p.m_sar.m_dAFMax = 0.01; }, [](auto& p) { return p.m_sar.IsValidParameters(); }},
      {"MACD fast not faster", [](auto& p) { p.m_macd.m_nEMA1Days = 26; }, [](auto& p) { return p.m_macd.IsValidParameters(); }},
      {"KDJ J mode 3", [](auto& p) { p.m_kdj.m_nJMode = 3; }, [](auto& p) { return p.m_kdj.IsValidParameters(); }},
      {"KDJ K days 0", [](auto& p) { p.m_kdj.m_nKDays = 0; }, [](auto& p) { return p.m_kdj.IsValidParameters(); }},
      {"RSI day 0", [](auto& p) { p.m_rsi.m_adwDays[0] = 0; }, [](auto& p) { return p.m_rsi.IsValidParameters(); }},
      {"CCI coefficient -1", [](auto& p) { p.m_cci.m_dQuotiety = -1; }, [](auto& p) { return p.m_cci.IsValidParameters(); }},
      {"DMI days -3", [](auto& p) { p.m_dmi.m_nDays = -3; }, [](auto& p) { return p.m_dmi.IsValidParameters(); }},
      {"CW turnover 0", [](auto& p) { p.m_cw.m_dChangeHand = 0; }, [](auto& p) { return p.m_cw.IsValidParameters(); }},
      {"fund weight 1.2", [](auto& p) { p.m_gqzj.m_afWeights[0] = 1.2f; }, [](auto& p) { return p.m_gqzj.IsValidParameters(); }},
      {"fund MA 1001", [](auto& p) { p.m_gqzj.m_nMADays = 1001; }, [](auto& p) { return p.m_gqzj.IsValidParameters(); }},
  };
  for (const Case& c : cases) {
    CTechParameters p;
    // Being valid beforehand ties the later refusal to the one changed field; without this a case
    // could pass because of a bad default.
    ASSERT_TRUE(c.valid(p)) << c.name;
    c.change(p);
    EXPECT_FALSE(c.valid(p)) << c.name;
    // A count of exactly 1 shows that the bad value costs its own indicator a reset and no other.
    // The line after it confirms that the reset really repaired the value.
    EXPECT_EQ(p.ResetInvalidParameters(), 1) << c.name;
    EXPECT_TRUE(c.valid(p)) << c.name;
  }
  // An empty MA list (every line unticked) is a valid choice.
  CTechParameters p;
  p.m_ma.m_adwMADays.RemoveAll();
  EXPECT_TRUE(p.m_ma.IsValidParameters());
}

// The changed fields cover different storage: a plain integer, a day list, a float array and one
// member of an array of slots.
TEST(TechParameters, AttachingCopiesParametersBetweenSetsAndMatchingClassesOnly) {
  CTechParameters profile, chart;
  profile.m_kdj.m_nRSVDays = 21;
  profile.m_rsi.m_adwDays.RemoveAll();
  profile.m_rsi.m_adwDays.Add(24);
  profile.m_gqzj.m_afWeights[3] = 0.25f;
  // Four slots share this class, so the value has to arrive at index 2 of the other set: matching
  // by class alone would not be enough.
  profile.m_tvArgs[2].m_anDays[1] = 7;
  chart.AttachParameters(profile);
  EXPECT_EQ(chart.m_kdj.m_nRSVDays, 21);
  // The default list has two entries, so a size of 1 proves that the list was replaced and not
  // appended to.
  ASSERT_EQ(chart.m_rsi.m_adwDays.GetSize(), 1);
  EXPECT_EQ(chart.m_rsi.m_adwDays[0], 24u);
  EXPECT_EQ(chart.m_gqzj.m_afWeights[3], 0.25f);
  EXPECT_EQ(chart.m_tvArgs[2].m_anDays[1], 7);

  // VMACD takes MACD parameters; another class's are refused.
  CMACD macd;
  macd.m_nDIFDays = 5;
  CVMACD vmacd;
  EXPECT_TRUE(vmacd.AttachParameters(macd));
  EXPECT_EQ(vmacd.m_nDIFDays, 5);
  CKDJ kdj;
  kdj.m_nRSVDays = 30;
  EXPECT_FALSE(vmacd.AttachParameters(kdj));
  // The refused attach must leave the target as it was: 26 is still the slow period, and nothing
  // of the KDJ object, such as its 30 days, has leaked in.
  EXPECT_EQ(vmacd.m_nEMA2Days, 26);

  profile.SetDefaultParametersAll();
  EXPECT_EQ(profile.m_kdj.m_nRSVDays, 9);
  EXPECT_EQ(profile.m_rsi.m_adwDays.GetSize(), 2);
  EXPECT_EQ(profile.m_gqzj.m_afWeights[3], 1.0f);
}

TEST(TechParameters, TheProfileFormRoundTripsAndSurvivesDamage) {
  CTechParameters p;
  p.m_ma.m_adwMADays.RemoveAll();
  p.m_ma.m_adwMADays.Add(20);
  p.m_boll.m_dMultiUp = 2.5;
  p.m_cyc.m_nDays4 = 89;
  p.m_gqzj.m_afWeights[5] = 0.5f;
  p.m_ltzs.m_nDays = 9;
  p.m_dmi.m_nADXDays = 10;
  std::vector<uint8_t> bytes = p.SaveToBytes();

  CTechParameters q;
  ASSERT_TRUE(q.LoadFromBytes(bytes.data(), int(bytes.size())));
  // Saving the loaded set again and comparing the bytes covers every field the form stores,
  // including those not checked by name below.
  EXPECT_EQ(q.SaveToBytes(), bytes);
  EXPECT_EQ(q.m_boll.m_dMultiUp, 2.5);
  EXPECT_EQ(q.m_cyc.m_nDays4, 89u);
  EXPECT_EQ(q.m_ltzs.m_nDays, 9);

  // Any cut loads without harm: the slots read in full keep their values,
  // the rest come back as defaults.
  for (size_t n = 0; n < bytes.size(); n += 3) {
    // A fresh set for every cut keeps values from a longer prefix out of the next round. The loop
    // stops short of the full length, so each prefix is incomplete and has to be answered with
    // FALSE.
    CTechParameters r;
    EXPECT_FALSE(r.LoadFromBytes(bytes.data(), int(n)));
    // Zero means the loader left nothing unacceptable behind, even where the cut fell in the
    // middle of a slot.
    EXPECT_EQ(r.ResetInvalidParameters(), 0);
  }
  // A stored value that is not acceptable comes back as the default.
  CTechParameters bad;
  // SaveToBytes stores the value without refusing it, which is how the bad mode gets into the
  // bytes. Loading then returns TRUE, since the form itself is complete: the result tells about
  // the form, not about each value in it.
  bad.m_kdj.m_nJMode = 9;
  std::vector<uint8_t> badBytes = bad.SaveToBytes();
  CTechParameters s;
  EXPECT_TRUE(s.LoadFromBytes(badBytes.data(), int(badBytes.size())));
  EXPECT_EQ(s.m_kdj.m_nJMode, CKDJ::mode3K2D);
  // Not our form at all.
  const uint8_t junk[] = "not a parameter set";
  EXPECT_FALSE(s.LoadFromBytes(junk, sizeof junk));
  EXPECT_EQ(s.m_kdj.m_nJMode, CKDJ::mode3K2D);
}

// What a parameter dialog writes on saving: its values and then its fixed
// values, into the object's fields in their order from field `first` on.
using DialogValue = std::variant<int, double, float, UINT, std::vector<DWORD>>;

// Stands in for a dialog: VisitParameters hands over the object's fields one after another and
// Take puts the next value into each. The counters are read afterwards to see whether the values
// and the fields matched in number and type.
class DialogSave : public CTechParamVisitor {
 public:
  DialogSave(int first, std::vector<DialogValue> values) : first_(first), values_(std::move(values)) {}
  void Int(int& v) override { Take(v); }
  void Double(double& v) override { Take(v); }
  void Float(float& v) override { Take(v); }
  void UInt(UINT& v) override { Take(v); }
  // A CSPDWordArray is not one of the DialogValue alternatives, so the days go through a vector.
  // The early return leaves the existing list alone when no value is due or its type is wrong; an
  // empty list, in contrast, clears it.
  void Days(CSPDWordArray& days) override {
    std::vector<DWORD> list;
    if (!Take(list)) return;
    days.RemoveAll();
    for (DWORD d : list) days.Add(d);
  }
  // Counts every visited field, also those before `first` and those left without a value, so a
  // list of values that is too short or too long shows up in the comparison.
  int fields = 0;         // fields the object has
  int mismatches = 0;     // values of another width than their field
  // Index of the next value to hand out. It also advances past a mismatch, so one wrong type does
  // not shift the values that follow.
  size_t written = 0;

 private:
  template <class T>
  bool Take(T& field) {
    // The position is taken before any test, because skipped fields count too. For DMI with first
    // = 3, positions 0 to 2 are passed over, position 3 receives 14, and `fields` ends at 4.
    const int at = fields++;
    if (at < first_ || written >= values_.size()) return false;
    // get_if converts nothing: it yields null unless the value holds exactly T. An int 2 meant for
    // a double field is therefore a mismatch, which is why the rows write 2.0 there.
    const T* v = std::get_if<T>(&values_[written++]);
    if (!v) return ++mismatches, false;
    field = *v;
    return true;
  }
  int first_;
  std::vector<DialogValue> values_;
};

// Every parameter dialog stores its edits and its fixed values into the
// profile's object, and the object takes them: the dialog's save answers
// with the object's verdict, and a refusal would show the error message on
// every save. The values are the dialogs' own examples where they give one.
TEST(TechParameters, EveryDialogsSaveIsAcceptedAndFillsExactlyItsFields) {
  using Days = std::vector<DWORD>;
  struct Row {
    int id;
    int first;  // field the dialog writes first (DMI: its fourth)
    std::vector<DialogValue> values;
  };
  const Row rows[] = {
      {kIdMA, 0, {2, 0, 6, 1, 5, Days{5, 20}}},  // lines 1 and 3 ticked
      {kIdBBI, 0, {3, 6, 12, 24, 1, 6}},
      {kIdBOLL, 0, {2.5, 2.0, 20, 1, 5}},
      {kIdPV, 0, {}},
      {kIdSAR, 0, {4, 1, 0.02, 0.2, 1, 5}},
      {kIdCW, 0, {1.5}},
      {kIdMACD, 0, {26, 12, 9, 0, 6, 1, 5}},  // slow, fast, DIF days
      {kIdMIKE, 0, {12}},
      {kIdPSY, 0, {12, 1, 5}},
      {kIdVOLUME, 0, {0, 6, 1, 5, Days{5, 10, 20}}},
      {kIdVR, 0, {26, 1, 5}},
      {kIdVROC, 0, {12, 6, 1, 5}},
      {kIdOBV, 0, {1, 5}},
      {kIdVMACD, 0, {30, 10, 7, 0, 6, 1, 5}},
      {kIdWVAD, 0, {24, 1, 5}},
      {kIdEMV, 0, {14, 9, 5, 3}},
      {kIdVRSI, 0, {6, 0, 6, 1, 5}},
      {kIdKDJ, 0, {9, 3, 3, 2, 1, 5}},  // J = 3D - 2K
      {kIdR, 0, {10}},
      {kIdRSI, 0, {1, 0, 6, Days{12}}},  // 计算天数1 = 0, 计算天数2 = 12
      {kIdBIAS, 0, {6, 1, 5}},
      {kIdDMI, 3, {14}},
      {kIdROC, 0, {12, 6, 1, 5}},
      {kIdCCI, 0, {14, 0.015, 6, 1, 5}},
      {kIdARBR, 0, {26, 0, 6, 1, 5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    CTechParameters p;
    CTechnique* t = p.GetTechnique(row.id);
    // The pointer is dereferenced below, so an id without an indicator has to end the test here.
    ASSERT_NE(t, nullptr);
    DialogSave save(row.first, row.values);
    t->VisitParameters(save);
    EXPECT_EQ(save.mismatches, 0);
    // With BOLL this is 0 + 5 and with DMI 3 + 1. PV has neither values nor fields, so 0 must
    // equal 0.
    EXPECT_EQ(save.fields, row.first + int(row.values.size())) << "the dialog fills every field";
    EXPECT_TRUE(t->IsValidParameters());
  }
  // The parameter records of the special dialogs.
  CTechParameters p;
  // The casts matter: these fields are visited as UINT, and a plain 5 would be stored as int and
  // counted as a mismatch.
  DialogSave cyc(0, {UINT(5), UINT(13), UINT(34), UINT(0)});
  p.m_cyc.VisitParameters(cyc);
  EXPECT_EQ(cyc.fields, 4);
  EXPECT_EQ(cyc.mismatches, 0);
  EXPECT_TRUE(p.m_cyc.IsValidParameters());
  // Six float weights and then the int day count. The weights include both 0 and 1, and 1000 days
  // is accepted, while the refusal test above has 1.2 and 1001 turned down.
  DialogSave gqzj(0, {0.0f, 1.0f, 0.5f, 0.25f, 1.0f, 0.0f, 1000});
  p.m_gqzj.VisitParameters(gqzj);
  EXPECT_EQ(gqzj.fields, 7);
  EXPECT_EQ(gqzj.mismatches, 0);
  EXPECT_TRUE(p.m_gqzj.IsValidParameters());
  EXPECT_EQ(p.m_gqzj.m_afWeights[3], 0.25f);
  EXPECT_EQ(p.m_gqzj.m_nMADays, 1000);
}

TEST(TechParameters, IdsReachTheirIndicators) {
  CTechParameters p;
  // Addresses are compared, not types or values, so an id that led to another slot of the same
  // class, or to a copy, would fail.
  EXPECT_EQ(p.GetTechnique(kIdMACD), &p.m_macd);
  EXPECT_EQ(p.GetTechnique(kIdVMACD), &p.m_vmacd);
  EXPECT_EQ(p.GetTechnique(kIdVRSI), &p.m_vrsi);
  EXPECT_EQ(p.GetTechnique(kIdDPER), &p.m_dper);
  EXPECT_EQ(p.GetTechnique(kIdKST), &p.m_kst);
  // Ids without an indicator, 0 among them, give a null pointer, so a caller with an unchecked id
  // has to test the result before using it.
  for (int id : {0, 7, 8, 55, 57, 66, 86}) EXPECT_EQ(p.GetTechnique(id), nullptr) << id;
}

}  // namespace
