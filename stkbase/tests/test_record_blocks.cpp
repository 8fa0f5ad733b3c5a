// The stored blocks of records: every kind comes back byte for byte, a
// month of day bars takes a fraction of its raw bytes, and a block that is
// not whole is refused without touching what was read before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "byte_io.h"
#include "packet_records.h"
#include "record_blocks.h"
#include "record_keys.h"
#include "support.h"

using namespace stktest;

namespace {

std::vector<uint8_t> RoundTrip(unsigned kind, const std::vector<uint8_t>& records) {
  const size_t size = RecordSizeOfKind(kind);
  std::vector<uint8_t> block;
  stkrec::EncodeBlock(kind, records.data(), records.size() / size, block);
  std::vector<uint8_t> back = {0xAB};  // what the output held stays
  EXPECT_TRUE(stkrec::DecodeBlock(kind, block.data(), block.size(), back)) << kind;
  EXPECT_EQ(stkrec::BlockCount(block.data(), block.size()), long(records.size() / size));
  EXPECT_EQ(back.front(), 0xAB);
  return std::vector<uint8_t>(back.begin() + 1, back.end());
}

std::vector<uint8_t> Bytes(const std::vector<kdata_t>& bars) {
  std::vector<uint8_t> out(bars.size() * sizeof(kdata_t));
  if (!bars.empty()) std::memcpy(out.data(), bars.data(), out.size());
  return out;
}

// A month of a share's day bars as the servers send them: prices in cents,
// volumes in lots, amounts in yuan.
std::vector<kdata_t> MonthOfBars(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<kdata_t> bars;
  float close = 12.34f;
  for (DWORD day = 1; day <= 22; ++day) {
    const float open = std::round((close + float(int(random() % 41) - 20) / 100) * 100) / 100;
    close = std::round((open + float(int(random() % 61) - 30) / 100) * 100) / 100;
    const float volume = float(100 * (1000 + random() % 90000));
    kdata_t b = DayBar("SHHQ600000", 20240100 + day, close, volume);
    b.m_fOpen = open;
    b.m_fHigh = std::max(open, close) + 0.05f;
    b.m_fLow = std::min(open, close) - 0.07f;
    b.m_fAmount = std::round(volume * (open + close) / 2);
    bars.push_back(b);
  }
  return bars;
}

}  // namespace

// Every kind the database keeps, with values of every width and form:
// random bytes (no field keeps a form), steady and constant fields, floats
// that are no decimals (NaN, infinities, -0.0, the smallest), and integers
// at their limits.
TEST(RecordBlocks, EveryKindComesBackByteForByte) {
  std::mt19937 random(7);
  for (unsigned kind = 0; kind < 128; ++kind) {
    const size_t size = RecordSizeOfKind(kind);
    if (size == 0) continue;
    for (size_t count : {size_t(1), size_t(2), size_t(31), size_t(300)}) {
      std::vector<uint8_t> noise(count * size);
      for (uint8_t& b : noise) b = uint8_t(random());
      EXPECT_EQ(RoundTrip(kind, noise), noise) << "kind " << kind << ", " << count << " random records";
      // Fields that repeat or step, and words of the odd floats.
      std::vector<uint8_t> shaped(count * size, 0);
      const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -0.0f, std::numeric_limits<float>::denorm_min(), 1e30f, 12.34f};
      for (size_t i = 0; i < count; ++i) {
        uint8_t* r = shaped.data() + i * size;
        for (size_t at = 0; at + 4 <= size; at += 4) {
          const size_t word = at / 4;
          uint32_t v = word % 3 == 0 ? uint32_t(i * 7) : word % 3 == 1 ? 0x80000000u : 0;
          if (word % 5 == 4) std::memcpy(&v, &odd[(i + word) % 6], 4);
          quill::StoreU32LE(r + at, v);
        }
        if (size >= 8) quill::StoreU64LE(r + size - 8, i % 2 ? uint64_t(INT64_MIN) : uint64_t(INT64_MAX));
      }
      EXPECT_EQ(RoundTrip(kind, shaped), shaped) << "kind " << kind << ", " << count << " shaped records";
    }
  }
}

TEST(RecordBlocks, EveryStoredKindIsCodedFieldByField) {
  for (unsigned kind = 0; kind < 128; ++kind)
    if (RecordSizeOfKind(kind) > 0 && stkrec::IsSeriesKind(kind)) {
      EXPECT_TRUE(stkrec::HasFieldLayout(kind)) << kind;
    }
}

// A month of day bars keeps its prices as cents and its volumes as
// integers: under a third of the raw bytes. A fund-flow day of whole
// numbers the same.
TEST(RecordBlocks, AMonthOfDayBarsTakesAFractionOfItsBytes) {
  const std::vector<uint8_t> month = Bytes(MonthOfBars(1));
  std::vector<uint8_t> block;
  stkrec::EncodeBlock(DATAKIND_KDATA, month.data(), month.size() / sizeof(kdata_t), block);
  EXPECT_LT(block.size() * 3, month.size()) << block.size() << " bytes for " << month.size();
  EXPECT_EQ(RoundTrip(DATAKIND_KDATA, month), month);

  std::vector<SWav2CjData> flow(21);
  for (size_t i = 0; i < flow.size(); ++i) {
    flow[i].m_dwStockId = 77;
    flow[i].m_dwDate = 20240101 + DWORD(i);
    for (SFundFlowGroup& g : flow[i].m_groups) {
      g.m_nCount1 = int32_t(100 + i);
      g.m_nVolume1 = int64_t(100 * (5000 + 37 * i));
      g.m_nAmount1 = g.m_nVolume1 * 12;
    }
  }
  std::vector<uint8_t> raw(flow.size() * sizeof(SWav2CjData));
  std::memcpy(raw.data(), flow.data(), raw.size());
  block.clear();
  stkrec::EncodeBlock(DATAKIND_FUNDFLOW_DAY, raw.data(), flow.size(), block);
  EXPECT_LT(block.size() * 4, raw.size()) << block.size() << " bytes for " << raw.size();
  EXPECT_EQ(RoundTrip(DATAKIND_FUNDFLOW_DAY, raw), raw);
}

TEST(RecordBlocks, ABlockThatIsNotWholeIsRefused) {
  const std::vector<uint8_t> month = Bytes(MonthOfBars(2));
  std::vector<uint8_t> block;
  stkrec::EncodeBlock(DATAKIND_KDATA, month.data(), month.size() / sizeof(kdata_t), block);
  const std::vector<uint8_t> before = {1, 2, 3};
  auto refused = [&](const std::vector<uint8_t>& b, unsigned kind = DATAKIND_KDATA) {
    std::vector<uint8_t> out = before;
    const bool ok = stkrec::DecodeBlock(kind, b.data(), b.size(), out);
    EXPECT_EQ(out, before);
    return !ok;
  };
  for (size_t cut = 0; cut < block.size(); ++cut)
    EXPECT_TRUE(refused(std::vector<uint8_t>(block.begin(), block.begin() + long(cut)))) << "cut at " << cut;
  std::vector<uint8_t> longer = block;
  longer.push_back(0);
  EXPECT_TRUE(refused(longer)) << "a byte left over";
  std::vector<uint8_t> format = block;
  format[0] = 2;
  EXPECT_TRUE(refused(format)) << "another format";
  EXPECT_TRUE(refused(block, DATAKIND_FUNDFLOW_DAY)) << "another kind's block";
  // A count the block cannot hold, with every field constant.
  std::vector<uint8_t> huge = {1, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  EXPECT_TRUE(refused(huge));
  EXPECT_EQ(stkrec::BlockCount(huge.data(), huge.size()), -1);
  // Every byte of the block changed in turn: refused or read, never more
  // than the block's records.
  for (size_t at = 0; at < block.size(); ++at) {
    std::vector<uint8_t> bent = block;
    bent[at] ^= 0x5A;
    std::vector<uint8_t> out;
    if (stkrec::DecodeBlock(DATAKIND_KDATA, bent.data(), bent.size(), out)) {
      EXPECT_EQ(out.size() % sizeof(kdata_t), 0u);
    }
  }
}

// A month of fund flow days as the servers send them: groups 4, 5 and 6
// total groups 0+1, 2+3 and 4+5, and each group's amounts are its volumes
// at the day's price. The totals and amounts then take next to nothing:
// the block is under half of the same days with totals and amounts that
// follow from nothing, and both come back byte for byte.
TEST(RecordBlocks, FundFlowTotalsAndAmountsFollowFromTheirGroups) {
  std::mt19937 random(11);
  std::vector<SWav2CjData> flow(22), loose;
  double price = 12.3;
  for (size_t i = 0; i < flow.size(); ++i) {
    SWav2CjData& r = flow[i];
    r = {};
    r.m_dwStockId = 600000;
    r.m_dwDate = 20240101 + DWORD(i);
    price *= 1.0 + double(int(random() % 201) - 100) / 2000;
    for (int g = 0; g < 4; ++g) {
      SFundFlowGroup& f = r.m_groups[g];
      f.m_nVolume1 = int64_t(100 * (random() % 200000));
      f.m_nVolume2 = int64_t(100 * (random() % 200000));
      f.m_nAmount1 = int64_t(double(f.m_nVolume1) * price);
      f.m_nAmount2 = int64_t(double(f.m_nVolume2) * price);
      f.m_nCount1 = int32_t(f.m_nVolume1 / 3000);
      f.m_nCount2 = int32_t(f.m_nVolume2 / 3000);
    }
    auto total = [&](SFundFlowGroup& into, const SFundFlowGroup& a, const SFundFlowGroup& b) {
      into.m_nCount1 = a.m_nCount1 + b.m_nCount1;
      into.m_nVolume1 = a.m_nVolume1 + b.m_nVolume1;
      into.m_nAmount1 = a.m_nAmount1 + b.m_nAmount1;
      into.m_nCount2 = a.m_nCount2 + b.m_nCount2;
      into.m_nVolume2 = a.m_nVolume2 + b.m_nVolume2;
      into.m_nAmount2 = a.m_nAmount2 + b.m_nAmount2;
    };
    total(r.m_groups[4], r.m_groups[0], r.m_groups[1]);
    total(r.m_groups[5], r.m_groups[2], r.m_groups[3]);
    total(r.m_groups[6], r.m_groups[4], r.m_groups[5]);
    SWav2CjData l = r;
    for (int g = 0; g < 7; ++g) {
      l.m_groups[g].m_nAmount1 = int64_t(random()) * 1000 + int64_t(random() % 1000);
      l.m_groups[g].m_nAmount2 = int64_t(random()) * 1000 + int64_t(random() % 1000);
      if (g >= 4) l.m_groups[g].m_nVolume1 += int64_t(random() % 100000);
    }
    loose.push_back(l);
  }
  auto raw = [](const std::vector<SWav2CjData>& v) {
    std::vector<uint8_t> out(v.size() * sizeof(SWav2CjData));
    std::memcpy(out.data(), v.data(), out.size());
    return out;
  };
  const std::vector<uint8_t> tight = raw(flow), free = raw(loose);
  std::vector<uint8_t> tightBlock, freeBlock;
  stkrec::EncodeBlock(DATAKIND_FUNDFLOW_DAY, tight.data(), flow.size(), tightBlock);
  stkrec::EncodeBlock(DATAKIND_FUNDFLOW_DAY, free.data(), loose.size(), freeBlock);
  EXPECT_LT(tightBlock.size() * 2, freeBlock.size()) << tightBlock.size() << " against " << freeBlock.size();
  EXPECT_LT(tightBlock.size() * 5, tight.size()) << tightBlock.size() << " bytes for " << tight.size();
  EXPECT_EQ(RoundTrip(DATAKIND_FUNDFLOW_DAY, tight), tight);
  EXPECT_EQ(RoundTrip(DATAKIND_FUNDFLOW_DAY, free), free);
  EXPECT_EQ(RoundTrip(DATAKIND_FUNDFLOW_MIN, tight), tight);
}
