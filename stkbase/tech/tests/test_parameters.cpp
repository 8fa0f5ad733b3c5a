// The parameter set: its slot order, defaults, the values each indicator
// refuses, attaching one set to another and the profile's byte form.
#include <gtest/gtest.h>

#include <typeindex>
#include <vector>

#include "tech_parameters.h"

using namespace quill::tech;

namespace {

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
  std::vector<std::type_index> got;
  CTechParameters p;
  p.ForEachSlot([&](auto& obj) { got.push_back(typeid(obj)); });
  EXPECT_EQ(got, want);
}

TEST(TechParameters, DefaultsAreTheTerminalsCustomaryOnesAndValid) {
  CTechParameters p;
  EXPECT_EQ(p.ResetInvalidParameters(), 0);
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
  EXPECT_EQ(p.m_cyc.m_nDays4, 0u);
  for (float w : p.m_gqzj.m_afWeights) EXPECT_EQ(w, 1.0f);
}

TEST(TechParameters, IndicatorsRefuseValuesTheyCannotComputeWith) {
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
    ASSERT_TRUE(c.valid(p)) << c.name;
    c.change(p);
    EXPECT_FALSE(c.valid(p)) << c.name;
    EXPECT_EQ(p.ResetInvalidParameters(), 1) << c.name;
    EXPECT_TRUE(c.valid(p)) << c.name;
  }
  // An empty MA list (every line unticked) is a valid choice.
  CTechParameters p;
  p.m_ma.m_adwMADays.RemoveAll();
  EXPECT_TRUE(p.m_ma.IsValidParameters());
}

TEST(TechParameters, AttachingCopiesParametersBetweenSetsAndMatchingClassesOnly) {
  CTechParameters profile, chart;
  profile.m_kdj.m_nRSVDays = 21;
  profile.m_rsi.m_adwDays.RemoveAll();
  profile.m_rsi.m_adwDays.Add(24);
  profile.m_gqzj.m_afWeights[3] = 0.25f;
  profile.m_tvArgs[2].m_anDays[1] = 7;
  chart.AttachParameters(profile);
  EXPECT_EQ(chart.m_kdj.m_nRSVDays, 21);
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
  EXPECT_EQ(q.SaveToBytes(), bytes);
  EXPECT_EQ(q.m_boll.m_dMultiUp, 2.5);
  EXPECT_EQ(q.m_cyc.m_nDays4, 89u);
  EXPECT_EQ(q.m_ltzs.m_nDays, 9);

  // Any cut loads without harm: the slots read in full keep their values,
  // the rest come back as defaults.
  for (size_t n = 0; n < bytes.size(); n += 3) {
    CTechParameters r;
    EXPECT_FALSE(r.LoadFromBytes(bytes.data(), int(n)));
    EXPECT_EQ(r.ResetInvalidParameters(), 0);
  }
  // A stored value that is not acceptable comes back as the default.
  CTechParameters bad;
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

TEST(TechParameters, IdsReachTheirIndicators) {
  CTechParameters p;
  EXPECT_EQ(p.GetTechnique(kIdMACD), &p.m_macd);
  EXPECT_EQ(p.GetTechnique(kIdVMACD), &p.m_vmacd);
  EXPECT_EQ(p.GetTechnique(kIdVRSI), &p.m_vrsi);
  EXPECT_EQ(p.GetTechnique(kIdDPER), &p.m_dper);
  EXPECT_EQ(p.GetTechnique(kIdKST), &p.m_kst);
  for (int id : {0, 7, 8, 55, 57, 66, 86}) EXPECT_EQ(p.GetTechnique(id), nullptr) << id;
}

}  // namespace
