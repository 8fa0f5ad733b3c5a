// Every indicator line against the reference series that make_reference.py
// computes with pandas over the same fixture (400 daily bars, and an index
// for DJ to overlay). A value agrees when |ours - reference| <= 1e-8 x
// max(1, |reference|), and a bar has a value on one side exactly when it
// has one on the other, so the warm-up lengths are checked too. The chip
// distribution (CW) is checked after several bar ranges: the same price
// levels holding chips, each with the same number of lots, and the summary
// figures within the same tolerance.
//
// Where the Chinese terminals' definitions differ from the Western ones,
// these are the ones checked:
//  - KDJ: K = SMA(RSV,3,1), D = SMA(K,3,1) (the Chinese SMA(N,M), seeded
//    with 50), J = 3K - 2D; not the Western %K/%D simple means.
//  - RSI, VRSI: SMA(N,1) of the gains over SMA(N,1) of the moves, Wilder's
//    smoothing seeded with the first change (not an N-bar mean).
//  - MACD: the terminals' EMA (2/(N+1)) seeded with the first close,
//    values from the first bar on; BOLL with the sample STD (N - 1).
//  - DMI: N-bar sums of the moves and the true range, ADX a simple MA.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "tech_fixture.h"
#include "tech_parameters.h"

using namespace quill::tech;
using techtest::DataPath;
using techtest::SplitCsv;

namespace {

using Reader = std::function<double(CTechParameters&, int bar)>;

Reader Line(int id, int line) {
  return [id, line](CTechParameters& p, int bar) { return p.GetTechnique(id)->GetValue(line, bar); };
}

template <class F>
Reader Period(F f) {
  return [f](CTechParameters& p, int bar) {
    double v = kNoValue;
    return f(p, bar, &v) ? v : kNoValue;
  };
}

const std::map<std::string, Reader>& Readers() {
  static const std::map<std::string, Reader> readers = {
      {"MA5", Line(kIdMA, 0)}, {"MA10", Line(kIdMA, 1)}, {"MA30", Line(kIdMA, 2)},
      {"MA60", Line(kIdMA, 3)},
      {"EXPMA5", Period([](CTechParameters& p, int i, double* v) {
         CMA ema = p.m_ma;  // same K-data, exponential type
         ema.m_nType = CMA::typeEXPMA;
         return ema.Calculate(v, i, 5, FALSE);
       })},
      {"EXPMA10", Period([](CTechParameters& p, int i, double* v) {
         CMA ema = p.m_ma;
         ema.m_nType = CMA::typeEXPMA;
         return ema.Calculate(v, i, 10, FALSE);
       })},
      {"BBI", Line(kIdBBI, 0)},
      {"BOLL.MB", Line(kIdBOLL, 0)}, {"BOLL.UP", Line(kIdBOLL, 1)}, {"BOLL.DOWN", Line(kIdBOLL, 2)},
      {"PV", Line(kIdPV, 0)},
      {"SAR", Line(kIdSAR, 0)},
      {"MACD.EMA1", Line(kIdMACD, 0)}, {"MACD.EMA2", Line(kIdMACD, 1)},
      {"MACD.DIF", Line(kIdMACD, 2)}, {"MACD.DEA", Line(kIdMACD, 3)},
      {"VMACD.EMA1", Line(kIdVMACD, 0)}, {"VMACD.EMA2", Line(kIdVMACD, 1)},
      {"VMACD.DIF", Line(kIdVMACD, 2)}, {"VMACD.DEA", Line(kIdVMACD, 3)},
      {"MIKE.WR", Line(kIdMIKE, 0)}, {"MIKE.MR", Line(kIdMIKE, 1)}, {"MIKE.SR", Line(kIdMIKE, 2)},
      {"MIKE.WS", Line(kIdMIKE, 3)}, {"MIKE.MS", Line(kIdMIKE, 4)}, {"MIKE.SS", Line(kIdMIKE, 5)},
      {"PSY", Line(kIdPSY, 0)},
      {"VOL", Line(kIdVOLUME, 0)}, {"VOL.MA5", Line(kIdVOLUME, 1)}, {"VOL.MA10", Line(kIdVOLUME, 2)},
      {"AMOUNT.MA5", Period([](CTechParameters& p, int i, double* v) {
         return p.m_volume.CalculateAmount(v, i, 5, FALSE);
       })},
      {"AMOUNT.MA10", Period([](CTechParameters& p, int i, double* v) {
         return p.m_volume.CalculateAmount(v, i, 10, FALSE);
       })},
      {"HANDRATE.MA5", Period([](CTechParameters& p, int i, double* v) {
         return p.m_volume.CalculateHandRate(v, i, 5, FALSE, p.m_volume.GetKData()->GetDRData());
       })},
      {"VR", Line(kIdVR, 0)},
      {"VROC", Line(kIdVROC, 0)}, {"VROC.MA", Line(kIdVROC, 1)},
      {"OBV", Line(kIdOBV, 0)},
      {"WVAD", Line(kIdWVAD, 0)},
      {"EMV", Line(kIdEMV, 0)}, {"EMV.MA", Line(kIdEMV, 1)},
      {"VRSI", Line(kIdVRSI, 0)},
      {"NVI", Line(kIdNVI, 0)}, {"NVI.MA", Line(kIdNVI, 1)},
      {"PVI", Line(kIdPVI, 0)}, {"PVI.MA", Line(kIdPVI, 1)},
      {"MOBV.MA1", Line(kIdMOBV, 0)}, {"MOBV.MA2", Line(kIdMOBV, 1)},
      {"MFI", Line(kIdMFI, 0)},
      {"KDJ.K", Line(kIdKDJ, 0)}, {"KDJ.D", Line(kIdKDJ, 1)}, {"KDJ.J", Line(kIdKDJ, 2)},
      {"R", Line(kIdR, 0)},
      {"RSI6", Line(kIdRSI, 0)}, {"RSI12", Line(kIdRSI, 1)},
      {"BIAS", Line(kIdBIAS, 0)},
      {"MTM", Line(kIdMTM, 0)}, {"MTM.MA", Line(kIdMTM, 1)},
      {"DMI.PDI", Line(kIdDMI, 0)}, {"DMI.MDI", Line(kIdDMI, 1)},
      {"DMI.ADX", Line(kIdDMI, 2)}, {"DMI.ADXR", Line(kIdDMI, 3)},
      {"ROC", Line(kIdROC, 0)}, {"ROC.MA", Line(kIdROC, 1)},
      {"CCI", Line(kIdCCI, 0)}, {"CCI.MA", Line(kIdCCI, 1)},
      {"CV", Line(kIdCV, 0)},
      {"ARBR.AR", Line(kIdARBR, 0)}, {"ARBR.BR", Line(kIdARBR, 1)},
      {"AD", Line(kIdAD, 0)},
      {"CI", Line(kIdCI, 0)}, {"CI.MA", Line(kIdCI, 1)},
      {"CR", Line(kIdCR, 0)}, {"CR.MA1", Line(kIdCR, 1)}, {"CR.MA2", Line(kIdCR, 2)},
      {"CR.MA3", Line(kIdCR, 3)},
      {"OSC", Line(kIdOSC, 0)}, {"OSC.MA", Line(kIdOSC, 1)},
      {"UOS", Line(kIdUOS, 0)}, {"UOS.MA", Line(kIdUOS, 1)},
      {"MAOSC", Line(kIdMAOSC, 0)}, {"MAOSC.MA", Line(kIdMAOSC, 1)},
      {"36BIAS.B36", Line(kIdBIAS36, 0)}, {"36BIAS.B612", Line(kIdBIAS36, 1)},
      {"36BIAS.MA", Line(kIdBIAS36, 2)},
      {"DPO", Line(kIdDPO, 0)}, {"DPO.MA", Line(kIdDPO, 1)},
      {"KST", Line(kIdKST, 0)}, {"KST.MA", Line(kIdKST, 1)},
      {"REI", Line(kIdREI, 0)},
      {"DMKI", Line(kIdDMKI, 0)},
      {"PCNT", Line(kIdPCNT, 0)}, {"PCNT.MA", Line(kIdPCNT, 1)},
      {"HLC", Line(kIdHLC, 0)}, {"HLC.MA", Line(kIdHLC, 1)},
      {"CDP.AH", Line(kIdCDP, 0)}, {"CDP.NH", Line(kIdCDP, 1)}, {"CDP.AL", Line(kIdCDP, 2)},
      {"CDP.NL", Line(kIdCDP, 3)},
      {"ASI", Line(kIdASI, 0)},
      {"ATR", Line(kIdATR, 0)},
      {"CYO", Line(kIdCYO, 0)}, {"CYO.MA", Line(kIdCYO, 1)},
      {"DCYO", Line(kIdDCYO, 0)}, {"DCYO.MA", Line(kIdDCYO, 1)},
      {"HSL", Line(kIdHSL, 0)},
      {"HSL.MA5", Period([](CTechParameters& p, int i, double* v) {
         return p.m_hsl.Calculate(v, i, 5, FALSE);
       })},
      {"HSL.MA10", Period([](CTechParameters& p, int i, double* v) {
         return p.m_hsl.Calculate(v, i, 10, FALSE);
       })},
      {"DPER", Line(kIdDPER, 0)}, {"DPER.MA", Line(kIdDPER, 1)},
      {"DJ", Line(kIdDJ, 0)},
  };
  return readers;
}

struct Reference {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
};

Reference LoadReference() {
  Reference ref;
  std::ifstream in(DataPath("reference.csv"));
  std::string line;
  if (!std::getline(in, line)) return ref;
  ref.names = SplitCsv(line);
  while (std::getline(in, line)) ref.rows.push_back(SplitCsv(line));
  return ref;
}

class ReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(techtest::LoadFixture(kdata_));
    ASSERT_EQ(kdata_.GetSize(), 400);
    params_.SetKData(&kdata_, "SZHQ000001");
    ASSERT_TRUE(techtest::LoadIndexFixture(index_));
    params_.m_dj.SetOverlayKData(&index_);
    ref_ = LoadReference();
    ASSERT_EQ(ref_.rows.size(), 400u);
  }
  CKData kdata_{CKData::ktypeDay};
  CKData index_{CKData::ktypeDay};
  CTechParameters params_;
  Reference ref_;
};

TEST_F(ReferenceTest, EveryLineMatchesTheIndependentComputation) {
  int checkedColumns = 0;
  for (size_t col = 1; col < ref_.names.size(); ++col) {
    const std::string& name = ref_.names[col];
    auto it = Readers().find(name);
    ASSERT_NE(it, Readers().end()) << "reference line without a check: " << name;
    int mismatches = 0;
    for (size_t bar = 0; bar < ref_.rows.size(); ++bar) {
      const auto& row = ref_.rows[bar];
      std::string cell = col < row.size() ? row[col] : std::string();
      double ours = it->second(params_, int(bar));
      if (cell.empty()) {
        if (HasValue(ours) && mismatches++ < 3)
          ADD_FAILURE() << name << " bar " << bar << ": value " << ours << " where none is due";
        continue;
      }
      double want = std::stod(cell);
      if (!HasValue(ours)) {
        if (mismatches++ < 3) ADD_FAILURE() << name << " bar " << bar << ": no value, want " << want;
        continue;
      }
      if (std::fabs(ours - want) > 1e-8 * std::max(1.0, std::fabs(want)) && mismatches++ < 3)
        ADD_FAILURE() << name << " bar " << bar << ": " << ours << " want " << want;
    }
    EXPECT_EQ(mismatches, 0) << name;
    ++checkedColumns;
  }
  EXPECT_EQ(checkedColumns, int(Readers().size())) << "a check without a reference line";
}

bool Near(double ours, double want) { return std::fabs(ours - want) <= 1e-8 * std::max(1.0, std::fabs(want)); }

TEST_F(ReferenceTest, ChipsMatchTheIndependentComputation) {
  std::ifstream in(DataPath("chips.csv"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  int ranges = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> c = SplitCsv(line);
    ASSERT_EQ(c.size(), 8u) << line;
    const int first = std::stoi(c[0]), last = std::stoi(c[1]);
    const double step = std::stod(c[2]);
    SCOPED_TRACE(testing::Message() << "bars " << first << ".." << last << " step " << step);
    CSPDWordArray prices, lots;
    double sum = 0, top = 0, cost = 0, profit = 0;
    ASSERT_TRUE(params_.m_cw.CalculatePastCW(last, first, nullptr, step, prices, lots, &sum, &top, &cost,
                                             &profit));
    EXPECT_EQ(sum, std::stod(c[3]));
    EXPECT_EQ(top, std::stod(c[4]));
    EXPECT_TRUE(Near(cost, std::stod(c[5]))) << cost << " want " << c[5];
    EXPECT_TRUE(Near(profit, std::stod(c[6]))) << profit << " want " << c[6];
    std::vector<std::pair<DWORD, DWORD>> want, got;
    std::istringstream levels(c[7]);
    for (std::string pair; levels >> pair;) {
      size_t colon = pair.find(':');
      want.emplace_back(DWORD(std::stoul(pair.substr(0, colon))), DWORD(std::stoul(pair.substr(colon + 1))));
    }
    ASSERT_EQ(prices.GetSize(), lots.GetSize());
    for (int i = 0; i < prices.GetSize(); ++i) got.emplace_back(prices[i], lots[i]);
    EXPECT_EQ(got, want);
    ++ranges;
  }
  EXPECT_GT(ranges, 0);
}

}  // namespace
