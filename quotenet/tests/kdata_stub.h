// A base for test doubles of IKDataObject: every slot a double does not
// care about answers nothing (0, null, no change); a double overrides the
// bars and whatever its test reads.
#pragma once

#include "stock_objects.h"

class KDataObjectStub : public IKDataObject {
 public:
  double Reserved4(int) override { return 0; }
  int DateAt(int, int&, int&, int&, int&, int&) override { return 0; }
  int LatestDate(int&, int&, int&, int&, int&) override { return 0; }
  int GetMinMaxInfo(int, int, float*, float*) override { return 0; }
  int Reserved17() override { return 0; }
  void ChangeCurFormat(int, uint32_t, double) override {}
  void SetMaindataType(int) override {}
  float MaindataAt(int) override { return 0; }
  BOOL IsAdjacentDays(int, int) override { return 0; }
  int GetDiff(double*, uint32_t, int) override { return 0; }
  int GetDiffPercent(double*, uint32_t, int) override { return 0; }
  int GetScope(double*, uint32_t, int) override { return 0; }
  int GetVolumeSum(double*, uint32_t, int) override { return 0; }
  int GetRatioVolume(double*, uint32_t, int) override { return 0; }
  int GetRS(double*, uint32_t, int) override { return 0; }
  int GetMA(double*, int, int) override { return 0; }
  const CostDistribution* GetCostDistribution(int) override { return nullptr; }
  float GetTQ(int) override { return 0; }
  float GetDR(int) override { return 0; }
  float GetHCTQ(int) override { return 0; }
};
