// The indicator parameter set: one object of every indicator class and
// parameter record, in the slot order the K-line chart attaches them by.
// The profile holds one set (the user's parameters, edited in place by the
// parameter dialogs); each K-line chart holds another, bound to its K-data
// and attached to the profile's before it computes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tech_base.h"
#include "tech_chip.h"
#include "tech_energy.h"
#include "tech_records.h"
#include "tech_swing.h"
#include "tech_trend.h"

namespace quill::tech {

// Indicator ids of the stock library's indicators and parameter records.
enum TechId : int {
  kIdMA = 1, kIdBBI = 2, kIdBOLL = 3, kIdPV = 4, kIdSAR = 5, kIdCW = 6,
  kIdCostMA = 7,
  kIdMACD = 9, kIdMIKE = 10, kIdPSY = 11, kIdVOLUME = 12, kIdVR = 13, kIdVROC = 14,
  kIdOBV = 15, kIdVMACD = 16, kIdWVAD = 17, kIdEMV = 18, kIdVRSI = 19,
  kIdNVI = 20, kIdPVI = 21, kIdMOBV = 22, kIdMFI = 23,
  kIdKDJ = 24, kIdR = 25, kIdRSI = 26, kIdBIAS = 27, kIdMTM = 28, kIdDMI = 29, kIdROC = 30,
  kIdCCI = 31, kIdCV = 32, kIdARBR = 33,
  kIdREI = 34, kIdDMKI = 35, kIdPCNT = 36, kIdHLC = 37, kIdCDP = 38, kIdASI = 39, kIdATR = 40,
  kIdCYO = 41, kIdDCYO = 42, kIdHSL = 43, kIdDPER = 44,
  kIdDJ = 45, kIdAD = 46, kIdCI = 47, kIdCR = 48, kIdOSC = 49, kIdUOS = 50, kIdMAOSC = 51,
  kIdBIAS36 = 52, kIdDPO = 53, kIdKST = 54,
  kIdLeader = 57, kIdLeaderAll = 58,
  kIdFundSupply = 66,
};

}  // namespace quill::tech

class STKBASE_API CTechParameters {
 public:
  CTechParameters();

  // Every object back to its defaults.
  void SetDefaultParametersAll();
  // Drops the K-data of every indicator and what they computed.
  void Clear();
  // Binds every indicator to the K-data of the stock with that market code.
  void SetKData(CKData* pKData, const char* szMarketCode);
  const std::string& GetMarketCode() const { return m_strMarketCode; }
  // Copies every object's parameters from another set.
  void AttachParameters(const CTechParameters& src);
  // Resets the objects whose parameters are not acceptable; returns how many.
  int ResetInvalidParameters();

  // The indicator object of an id (the second CMACD slot for VMACD, the
  // first CVRSI slot for VRSI); null for the ids of parameter records and
  // ids without a stock library indicator.
  CTechnique* GetTechnique(int id);

  // The whole set as bytes for the profile file, and back. Load takes each
  // slot it can read and keeps the defaults of the others; objects whose
  // values are not acceptable are reset.
  std::vector<uint8_t> SaveToBytes();
  BOOL LoadFromBytes(const uint8_t* data, int size);

  // Calls f on every slot in order.
  template <class F>
  void ForEachSlot(F&& f) {
    f(m_ma), f(m_bbi), f(m_boll), f(m_pv), f(m_sar), f(m_dj), f(m_cw), f(m_cyc), f(m_macd),
        f(m_mike), f(m_psy), f(m_volume), f(m_nvi), f(m_pvi), f(m_vr), f(m_vroc), f(m_obv),
        f(m_mobv), f(m_mfi), f(m_vmacd), f(m_wvad), f(m_emv), f(m_vrsi), f(m_vrsi2), f(m_ad),
        f(m_ci), f(m_kdj), f(m_r), f(m_rsi), f(m_bias), f(m_mtm), f(m_dmi), f(m_roc), f(m_cci),
        f(m_cv), f(m_arbr), f(m_cr), f(m_osc), f(m_uos), f(m_maosc), f(m_bias36), f(m_dpo),
        f(m_kst), f(m_rei), f(m_dmki), f(m_pcnt), f(m_hlc), f(m_cdp), f(m_asi), f(m_atr),
        f(m_cyo), f(m_dcyo), f(m_hsl), f(m_dper);
    for (CTvArgGoup& t : m_tvArgs) f(t);
    f(m_gqzj), f(m_ltzs);
  }

  CMA m_ma;
  CBBI m_bbi;
  CBOLL m_boll;
  CPV m_pv;
  CSAR m_sar;
  CDJ m_dj;
  CCW m_cw;
  CCYCPara m_cyc;
  CMACD m_macd;
  CMIKE m_mike;
  CPSY m_psy;
  CVOLUME m_volume;
  CNVI m_nvi;
  CPVI m_pvi;
  CVR m_vr;
  CVROC m_vroc;
  COBV m_obv;
  CMOBV m_mobv;
  CMFI m_mfi;
  CVMACD m_vmacd;  // the second MACD slot: MACD parameters, computed on the volume
  CWVAD m_wvad;
  CEMV m_emv;
  CVRSI m_vrsi;
  CVRSI m_vrsi2;
  CAD m_ad;
  CCI m_ci;
  CKDJ m_kdj;
  CR m_r;
  CRSI m_rsi;
  CBIAS m_bias;
  CMTM m_mtm;
  CDMI m_dmi;
  CROC m_roc;
  CCCI m_cci;
  CCV m_cv;
  CARBR m_arbr;
  CCR m_cr;
  COSC m_osc;
  CUOS m_uos;
  CMAOSC m_maosc;
  C36BIAS m_bias36;
  CDPO m_dpo;
  CKST m_kst;
  CREI m_rei;
  CDMKI m_dmki;
  CPCNT m_pcnt;
  CHLC m_hlc;
  CCDP m_cdp;
  CASI m_asi;
  CATR m_atr;
  CCYO m_cyo;
  CDCYO m_dcyo;
  CHSL m_hsl;
  CDPER m_dper;
  CTvArgGoup m_tvArgs[4];
  CGQZJPara m_gqzj;
  CLTZSPara m_ltzs;

 private:
  std::string m_strMarketCode;
};
