// The indicator parameter blocks of the chart state: every block written
// from changed parameters reads back into a default set unchanged, and the
// three ways of reading take and refuse what the chart state expects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "byte_io.h"
#include "tech_param_blocks.h"

using namespace quill::tech;

namespace {

// A block built record by record: [tag][u16 length][payload].
class Block {
 public:
  Block& I32(uint8_t tag, int32_t v) {
    head(tag, 4);
    w_.i32(v);
    return *this;
  }
  Block& F64(double v) {
    head(0xFD, 8);
    w_.f64(v);
    return *this;
  }
  Block& Days(std::initializer_list<uint32_t> days) {
    head(0xFD, uint16_t(4 * days.size()));
    for (uint32_t d : days) w_.u32(d);
    return *this;
  }
  Block& Raw(uint8_t tag, std::vector<uint8_t> payload) {
    head(tag, uint16_t(payload.size()));
    w_.bytes(payload.data(), payload.size());
    return *this;
  }
  Block& Truncate(size_t n) {
    w_.bytes().resize(n);
    return *this;
  }
  const uint8_t* data() const { return w_.bytes().data(); }
  int size() const { return int(w_.size()); }

 private:
  void head(uint8_t tag, uint16_t len) {
    w_.u8(tag);
    w_.u16(len);
  }
  quill::ByteWriter w_;
};

// Gives every parameter of every block class a value that differs from
// its default.
void ChangeEverything(CTechParameters& p) {
  p.m_ma.m_nType = CMA::typeEXPMA;
  p.m_ma.m_itsLong = 9;
  p.m_ma.m_adwMADays.RemoveAll();
  p.m_ma.m_adwMADays.Add(7);
  p.m_ma.m_adwMADays.Add(21);
  p.m_bbi.m_nMA3Days = 13;
  p.m_bbi.m_itsDeadFork = 2;
  p.m_boll.m_dMultiUp = 2.5;
  p.m_boll.m_dMultiDown = 1.75;
  p.m_boll.m_nMADays = 26;
  p.m_sar.m_nInitDays = 10;
  p.m_sar.m_bFirstUp = 0;
  p.m_sar.m_dAFStep = 0.025;
  p.m_sar.m_dAFMax = 0.3;
  p.m_macd.m_nEMA2Days = 30;
  p.m_macd.m_nEMA1Days = 10;
  p.m_macd.m_nDIFDays = 7;
  p.m_mike.m_nDays = 15;
  p.m_psy.m_nDays = 20;
  p.m_volume.m_adwMADays.RemoveAll();
  p.m_volume.m_adwMADays.Add(20);
  p.m_vr.m_nDays = 30;
  p.m_vroc.m_nDays = 15;
  p.m_vroc.m_nMADays = 5;
  p.m_obv.m_itsGoldenFork = 3;
  p.m_vmacd.m_nEMA1Days = 6;
  p.m_wvad.m_nDays = 30;
  p.m_emv.m_nMADays = 7;
  p.m_vrsi.m_nDays = 9;
  p.m_kdj.m_nRSVDays = 14;
  p.m_kdj.m_nJMode = CKDJ::mode3D2K;
  p.m_r.m_nDays = 20;
  p.m_rsi.m_adwDays.RemoveAll();
  p.m_rsi.m_adwDays.Add(14);
  p.m_bias.m_nDays = 12;
  p.m_mtm.m_nMADays = 10;
  p.m_dmi.m_nDays = 21;
  p.m_roc.m_nDays = 18;
  p.m_cci.m_dQuotiety = 0.02;
  p.m_cci.m_nMADays = 9;
  p.m_cv.m_nCVDays = 12;
  p.m_arbr.m_nDays = 20;
}

const int kBlockIds[] = {1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                         24, 25, 26, 27, 28, 29, 30, 31, 32, 33};

std::vector<uint8_t> SlotBytes(CTechnique& t) {
  struct Dump : CTechParamVisitor {
    quill::ByteWriter w;
    void Int(int& v) override { w.i32(v); }
    void UInt(UINT& v) override { w.u32(v); }
    void Float(float& v) override { w.f32(v); }
    void Double(double& v) override { w.f64(v); }
    void Days(CSPDWordArray& d) override {
      w.u32(uint32_t(d.GetSize()));
      for (DWORD x : d) w.u32(x);
    }
  } dump;
  t.VisitParameters(dump);
  return dump.w.bytes();
}

TEST(TechParamBlocks, EveryBlockRoundTripsThroughADefaultSet) {
  CTechParameters saved;
  ChangeEverything(saved);
  for (int id : kBlockIds) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(HasTechParamBlock(id));
    uint8_t buf[512];
    int n = WriteTechParamBlock(id, saved, 3, buf, sizeof buf);
    ASSERT_GT(n, 7);
    // The id record first.
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(quill::LoadU16LE(buf + 1), 4);
    EXPECT_EQ(int32_t(quill::LoadU32LE(buf + 3)), id);
    CTechParameters loaded;
    int mode = 1;
    ASSERT_TRUE(ReadTechParamBlock(id, buf + 7, n - 7, loaded, &mode));
    EXPECT_EQ(SlotBytes(*loaded.GetTechnique(id)), SlotBytes(*saved.GetTechnique(id)));
    if (id == kIdVOLUME) {
      EXPECT_EQ(mode, 3);
    }
  }
}

TEST(TechParamBlocks, BlocksCarryTheFieldsTheChartStateNames) {
  CTechParameters p;
  struct Case {
    int id;
    int fields;
  } cases[] = {{1, 6}, {2, 6}, {3, 5}, {4, 0}, {5, 6}, {9, 7}, {10, 1}, {12, 6}, {16, 7},
               {19, 5}, {24, 6}, {26, 4}, {29, 1}, {31, 5}, {33, 5}};
  for (const Case& c : cases) {
    uint8_t buf[512];
    int n = WriteTechParamBlock(c.id, p, 1, buf, sizeof buf);
    ASSERT_GT(n, 0) << c.id;
    EXPECT_EQ(buf[7], 0xFE) << c.id;
    EXPECT_EQ(int32_t(quill::LoadU32LE(buf + 10)), c.fields) << c.id;
    int records = 0;
    for (int pos = 14; pos < n; pos += 3 + quill::LoadU16LE(buf + pos + 1)) ++records;
    EXPECT_EQ(records, c.fields) << c.id;
  }
  // BOLL: two doubles, then three integers.
  uint8_t buf[128];
  int n = WriteTechParamBlock(kIdBOLL, p, 0, buf, sizeof buf);
  EXPECT_EQ(n, 7 + 7 + 2 * 11 + 3 * 7);
  double up;
  std::memcpy(&up, buf + 17, 8);
  EXPECT_EQ(up, 2.0);
  // DMI: the day count alone; RSI: its days last, as an array field.
  n = WriteTechParamBlock(kIdDMI, p, 0, buf, sizeof buf);
  EXPECT_EQ(int32_t(quill::LoadU32LE(buf + 17)), 14);
  n = WriteTechParamBlock(kIdRSI, p, 0, buf, sizeof buf);
  EXPECT_EQ(quill::LoadU16LE(buf + n - 8 - 2), 8);
  EXPECT_EQ(quill::LoadU32LE(buf + n - 8), 6u);
  EXPECT_EQ(quill::LoadU32LE(buf + n - 4), 12u);
}

TEST(TechParamBlocks, WritingRefusesEverySizeThatCannotHoldTheBlock) {
  CTechParameters p;
  for (int id : kBlockIds) {
    uint8_t full[512];
    int n = WriteTechParamBlock(id, p, 2, full, sizeof full);
    ASSERT_GT(n, 0);
    for (int size = 0; size < n; ++size) {
      std::vector<uint8_t> buf(size_t(size) + 1, 0xAA);
      ASSERT_EQ(WriteTechParamBlock(id, p, 2, buf.data(), size), -1) << id << " " << size;
      EXPECT_EQ(buf[size_t(size)], 0xAA) << "wrote past the end: " << id << " " << size;
    }
  }
  EXPECT_EQ(WriteTechParamBlock(6, p, 0, nullptr, 0), 0);   // chips: no block
  EXPECT_EQ(WriteTechParamBlock(34, p, 0, nullptr, 0), 0);  // REI: no block
  EXPECT_FALSE(HasTechParamBlock(20));
}

TEST(TechParamBlocks, WalkReadersTakeTheFieldsThatAreThere) {
  // MA saying six fields but holding three: p1 to p3 are set, the rest keep
  // the defaults of the fresh object.
  Block b;
  b.I32(0xFE, 6).I32(0xFD, 2).I32(0xFD, 11).I32(0xFD, 12);
  CTechParameters p;
  p.m_ma.m_itsGoldenFork = 77;
  ASSERT_TRUE(ReadTechParamBlock(kIdMA, b.data(), b.size(), p));
  EXPECT_EQ(p.m_ma.m_nType, 2);
  EXPECT_EQ(p.m_ma.m_itsLong, 11);
  EXPECT_EQ(p.m_ma.m_itsShort, 12);
  EXPECT_EQ(p.m_ma.m_itsGoldenFork, 1);
  EXPECT_EQ(p.m_ma.m_adwMADays.GetSize(), 4);

  // Records of other tags are skipped; fields past the count are ignored.
  Block k;
  k.I32(0xFE, 1).Raw(0x10, {1, 2, 3}).I32(0xFD, 33).I32(0xFD, 44);
  ASSERT_TRUE(ReadTechParamBlock(kIdMIKE, k.data(), k.size(), p));
  EXPECT_EQ(p.m_mike.m_nDays, 33);

  // An empty array field empties the day list; a remainder of 1-3 bytes is dropped.
  Block r;
  r.I32(0xFE, 4).I32(0xFD, 1).I32(0xFD, 0).I32(0xFD, 6).Raw(0xFD, {9, 0, 0, 0, 1});
  ASSERT_TRUE(ReadTechParamBlock(kIdRSI, r.data(), r.size(), p));
  ASSERT_EQ(p.m_rsi.m_adwDays.GetSize(), 1);
  EXPECT_EQ(p.m_rsi.m_adwDays[0], 9u);
}

TEST(TechParamBlocks, ReadersRefuseMalformedBlocksAndChangeNothing) {
  struct Case {
    const char* name;
    int id;
    Block block;
  };
  Block boll4;  // BOLL whose second field is 4 bytes long
  boll4.I32(0xFE, 5).F64(2).I32(0xFD, 2).I32(0xFD, 20).I32(0xFD, 1).I32(0xFD, 5);
  Block pv1;  // PV must say 0 fields
  pv1.I32(0xFE, 1);
  Block bbi5;  // BBI with another count
  bbi5.I32(0xFE, 5).I32(0xFD, 3).I32(0xFD, 6).I32(0xFD, 12).I32(0xFD, 24).I32(0xFD, 1).I32(0xFD, 6);
  Block walkShortCount;  // count record of 2 bytes
  walkShortCount.Raw(0xFE, {6, 0});
  Block walkNoCount;  // a field first
  walkNoCount.I32(0xFD, 6);
  Block walkPastEnd;  // a field whose stated length runs past the block
  walkPastEnd.I32(0xFE, 3).I32(0xFD, 20).Truncate(7 + 5);
  Block walkShortField;  // an i32 field of 2 bytes
  walkShortField.I32(0xFE, 3).Raw(0xFD, {20, 0});
  Block walkHeaderCut;  // 2 bytes left for a header
  walkHeaderCut.I32(0xFE, 3).I32(0xFD, 20).Raw(0xFD, {}).Truncate(7 + 7 + 2);
  Block cciShortDouble;  // the CCI coefficient as 4 bytes
  cciShortDouble.I32(0xFE, 5).I32(0xFD, 14).I32(0xFD, 1);
  Block loop8;  // loop readers take 4-byte fields only
  loop8.I32(0xFE, 3).F64(26);
  Block loopShort;  // fewer fields than the count
  loopShort.I32(0xFE, 3).I32(0xFD, 26).I32(0xFD, 1);
  Block loopHuge;  // a count the block cannot hold
  loopHuge.I32(0xFE, 0x7fffffff).I32(0xFD, 26);
  Case cases[] = {
      {"BOLL field of 4 bytes", kIdBOLL, boll4},   {"PV with a count", kIdPV, pv1},
      {"BBI count 5", kIdBBI, bbi5},               {"walk count short", kIdPSY, walkShortCount},
      {"walk without count", kIdPSY, walkNoCount}, {"walk past end", kIdPSY, walkPastEnd},
      {"walk short field", kIdPSY, walkShortField}, {"walk header cut", kIdPSY, walkHeaderCut},
      {"CCI short double", kIdCCI, cciShortDouble}, {"loop 8-byte field", kIdVR, loop8},
      {"loop short", kIdVR, loopShort},           {"loop huge count", kIdVMACD, loopHuge},
  };
  for (Case& c : cases) {
    CTechParameters p;
    ChangeEverything(p);
    std::vector<uint8_t> before = SlotBytes(*p.GetTechnique(c.id));
    EXPECT_FALSE(ReadTechParamBlock(c.id, c.block.data(), c.block.size(), p)) << c.name;
    EXPECT_EQ(SlotBytes(*p.GetTechnique(c.id)), before) << c.name;
  }
}

TEST(TechParamBlocks, LooseReadersTakeWhatTheyAreOwed) {
  CTechParameters p;
  // VMACD with eight 4-byte fields: the eighth is ignored.
  Block v;
  v.I32(0xFE, 8);
  for (int32_t x : {31, 11, 8, 0, 6, 1, 5, 99}) v.I32(0xFD, x);
  ASSERT_TRUE(ReadTechParamBlock(kIdVMACD, v.data(), v.size(), p));
  EXPECT_EQ(p.m_vmacd.m_nEMA2Days, 31);
  EXPECT_EQ(p.m_vmacd.m_nDIFDays, 8);
  EXPECT_EQ(p.m_macd.m_nEMA2Days, 26);  // the price MACD is another slot
  // VRSI reads five fields whatever its count says.
  Block r;
  r.I32(0xFE, 2);
  for (int32_t x : {8, 0, 6, 1, 5}) r.I32(0xFD, x);
  ASSERT_TRUE(ReadTechParamBlock(kIdVRSI, r.data(), r.size(), p));
  EXPECT_EQ(p.m_vrsi.m_nDays, 8);
  // An empty block is accepted and changes nothing.
  p.m_kdj.m_nRSVDays = 5;
  EXPECT_TRUE(ReadTechParamBlock(kIdKDJ, nullptr, 0, p));
  EXPECT_EQ(p.m_kdj.m_nRSVDays, 5);
  // Ids without a block are refused.
  EXPECT_FALSE(ReadTechParamBlock(6, v.data(), v.size(), p));
  EXPECT_FALSE(ReadTechParamBlock(40, v.data(), v.size(), p));
}

TEST(TechParamBlocks, EveryCutOfAValidBlockIsReadSafely) {
  CTechParameters saved;
  ChangeEverything(saved);
  for (int id : kBlockIds) {
    uint8_t buf[512];
    int n = WriteTechParamBlock(id, saved, 4, buf, sizeof buf);
    for (int len = 0; len <= n - 7; ++len) {
      std::vector<uint8_t> cut(buf + 7, buf + 7 + len);  // exactly len bytes to read
      CTechParameters p;
      ReadTechParamBlock(id, cut.data(), len, p);  // accepted or refused, never past the end
      if (len == n - 7) {
        EXPECT_TRUE(ReadTechParamBlock(id, cut.data(), len, p));
      }
    }
  }
}

}  // namespace
