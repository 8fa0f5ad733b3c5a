#include <gtest/gtest.h>

#include "bit_text.h"
#include "codec_test_util.h"
#include "queue_codecs.h"

using namespace quill::codec;

template <class Codec>
class QueueCodecRoundTrip : public ::testing::Test {};

using QueueCodecs = ::testing::Types<OrderQueueCodec, FutOrderQueueCodec, OrderQueueExCodec>;
TYPED_TEST_SUITE(QueueCodecRoundTrip, QueueCodecs);

TYPED_TEST(QueueCodecRoundTrip, EveryFormComesBack) {
  codec_test::ExpectListRoundTrips<TypeParam>(31, 20, 20);
  codec_test::ExpectPushRoundTrips<TypeParam>(32, 150);
}

namespace {
const HeaderBits kHead{300001, 4, 20240105, 93000};
}

TEST(OrderQueueCodec, SixtyListedOrdersDecodeAsFifty) {
  OrderQueueRecord r{};
  r.m_header = {kHead.id, kHead.date, kHead.word, kHead.time};
  r.m_nPrice = 1234;
  r.m_nOrders = 61;
  r.m_nListed = 60;  // the server lists more than the record holds
  for (int j = 0; j < 50; ++j) r.m_nVolumes[j] = 100 + j;
  BitWriter w;
  ASSERT_TRUE(quill::encoders::EncodePushOf<OrderQueueCodec>(r, nullptr, false, w));
  OrderQueueRecord back;
  ASSERT_EQ(DecodeOrderQueuePush(w.Data(), w.Length(), &back, nullptr), 1);
  EXPECT_EQ(back.m_nListed, 50);
  EXPECT_EQ(back.m_nOrders, 61);
  EXPECT_EQ(back.m_nVolumes[49], 149);
}

// The listed count is capped before the volumes are read: a queue that
// lists more orders than the record holds brings only the record's number
// of volumes, and a negative count brings none. A second record follows in
// the same list, so reading one volume too many or too few shows in it.
TEST(OrderQueueCodecs, ListedCountsAreCappedBeforeTheVolumes) {
  struct Case {
    bool futures;
    int32_t listed, stored;
    int read;
  } cases[] = {{false, 60, 50, 50}, {false, 50, 50, 50}, {false, 7, 7, 7}, {false, -3, -3, 0},
               {true, 12, 10, 10},  {true, 10, 10, 10},  {true, 1, 1, 1},  {true, -1, -1, 0}};
  for (const auto& c : cases) {
    BitWriter w;
    for (int rec = 0; rec < 2; ++rec) {
      if (!c.futures) {
        WriteHeaderBits(w, kHead, rec ? &kHead : nullptr, false, true);
      } else if (rec == 0) {  // time mode 2: 09:30:00, counter absent (0)
        w.WriteValue(0, 1);
        WriteDelta32(int32_t(kHead.id), 0, w, kLenMode3, false, true);
        w.WriteValue(1, 1);
        w.WriteValue(kHead.word, 12);
        WriteDateDelta(kHead.date, 0, w, false, true);
        WriteTimeDelta(kHead.time, 0, w, false, true);
        w.WriteValue(0, 1);
      } else {  // id, price word, date, seconds and counter absent
        AppendBitText(w, "0 0 0 0 0 0");
      }
      WriteDelta32(rec ? 777 : 1234, rec ? 1234 : 0, w, kLenMode1, false, true);  // price
      if (!c.futures) WriteDelta32(99, rec ? 99 : 0, w, kLenMode2, false, true);  // orders
      WriteDelta32(rec ? 0 : c.listed, rec ? c.stored : 0, w, kLenMode2, false, true);
      for (int j = 0; rec == 0 && j < c.read; ++j) WriteDelta64Scaled(100 + j, 0, w, true, kLenMode2, false, true);
    }
    if (c.futures) {
      FutOrderQueueRecord r[2];
      ASSERT_EQ(DecodeFutOrderQueueList(w.Data(), w.Length(), r, 2), 1) << c.listed;
      EXPECT_EQ(r[0].m_nPrice, 1234);
      EXPECT_EQ(r[0].m_nListed, c.stored);
      for (int j = 0; j < 10; ++j) EXPECT_EQ(r[0].m_nVolumes[j], j < c.read ? 100 + j : 0) << c.listed << " " << j;
      EXPECT_EQ(r[1].m_header.m_dwTime, kHead.time * 100 + 1);
      EXPECT_EQ(r[1].m_nPrice, 777) << c.listed;
      EXPECT_EQ(r[1].m_nListed, 0) << c.listed;
    } else {
      OrderQueueRecord r[2];
      ASSERT_EQ(DecodeOrderQueueList(w.Data(), w.Length(), r, 2), 1) << c.listed;
      EXPECT_EQ(r[0].m_nOrders, 99);
      EXPECT_EQ(r[0].m_nListed, c.stored);
      for (int j = 0; j < 50; ++j) EXPECT_EQ(r[0].m_nVolumes[j], j < c.read ? 100 + j : 0) << c.listed << " " << j;
      EXPECT_EQ(r[1].m_nPrice, 777) << c.listed;
      EXPECT_EQ(r[1].m_nOrders, 99) << c.listed;
      EXPECT_EQ(r[1].m_nListed, 0) << c.listed;
    }
  }
}

TEST(OrderQueueExCodec, OperationsTypesResetAndSequence) {
  BitWriter w;
  WriteHeaderBits(w, kHead, nullptr, false, true);
  w.WriteValue(1, 1);                                    // reset
  WriteDelta32(4, 0, w, kLenMode2, true, false);         // four operations
  w.WriteValue(0, 1);                                    // sequence absent: 0 + 1
  AppendBitText(w, "1 100");                             // type 1
  WriteDelta32(1000, 0, w, kLenMode1, false, true);
  WriteDelta32(5, 0, w, kLenMode2, true, false);         // five orders
  AppendBitText(w, "1 010 0");                           // type 2, price as before
  WriteDelta64Scaled(300, 0, w, true, kLenMode2, true, false);
  AppendBitText(w, "0 0");                               // type 2 again: one bit
  WriteDelta64Scaled(401, 0, w, true, kLenMode2, true, false);
  AppendBitText(w, "0 0");
  WriteDelta64Scaled(503, 0, w, true, kLenMode2, true, false);
  // A continuation: no reset bit, no operations, the sequence follows on.
  WriteHeaderBits(w, kHead, &kHead, true, true);
  WriteDelta32(0, 0, w, kLenMode2, true, false);
  w.WriteValue(0, 1);
  OrderQueueExRecord out[2];
  ASSERT_EQ(DecodeOrderQueueExList(w.Data(), w.Length(), out, 2), 1);
  EXPECT_EQ(out[0].m_wFlags, 1 | 4 << 1);
  EXPECT_EQ(out[0].m_nSequence, 1);
  EXPECT_EQ(out[0].m_ops[0].m_dwWord, 1u | 5u << 12);
  EXPECT_EQ(out[0].m_ops[0].m_nPrice, 1000);
  EXPECT_EQ(out[0].m_ops[1].m_dwWord, 2u);
  EXPECT_EQ(out[0].m_ops[1].m_nPrice, 1000);
  EXPECT_EQ(out[0].m_ops[1].m_nVolume, 300);
  EXPECT_EQ(out[0].m_ops[3].m_dwWord, 2u);
  EXPECT_EQ(out[0].m_ops[3].m_nVolume, 503);
  EXPECT_EQ(out[1].m_wFlags, 0);
  EXPECT_EQ(out[1].m_nSequence, 2);
  // The encoder makes the same stream: a repeated type costs one bit.
  BitWriter again;
  ASSERT_TRUE(quill::encoders::EncodeListOf<OrderQueueExCodec>(out, 2, {false, true}, again));
  EXPECT_EQ(again.Bytes(), w.Bytes());
}

TEST(OrderQueueExCodec, MoreOperationsThanTheRecordHoldsAreRefused) {
  for (uint32_t count : {420u, 421u, 511u, 100000u}) {
    BitWriter w;
    WriteHeaderBits(w, kHead, nullptr, false, false);
    w.WriteValue(0, 1);
    WriteDelta32(int32_t(count), 0, w, kLenMode2, true, false);
    w.WriteValue(0, 1);
    for (uint32_t i = 0; i < count && i < 420; ++i) AppendBitText(w, "0 0");  // no-ops
    OrderQueueExRecord r;
    EXPECT_EQ(DecodeOrderQueueExPush(w.Data(), w.Length(), &r, nullptr), count <= 420 ? 1 : 0) << count;
  }
}
