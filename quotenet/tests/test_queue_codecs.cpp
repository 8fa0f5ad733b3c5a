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
