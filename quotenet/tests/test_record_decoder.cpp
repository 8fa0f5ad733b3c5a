/*
 * Pins down the record codecs: which dynamic id has which codec, how large its decoded record is,
 * and what the decoder returns and reports on good and bad input. The table kRows is the reference
 * for the id lookups and supplies the ids for the broad decoder tests. Records come from a seeded
 * generator, go through the encoders and then through CRecordDecoder, and must come back byte for
 * byte. A list is decoded into a DecodedRecords, while a push is read from the decoder's own
 * buffer after the call. Reports collects what the decoder tells its reporter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bit_text.h"
#include "dynamic_ids.h"
#include "record_decoder.h"
#include "record_encoders.h"

using namespace quill::codec;
using namespace quill::encoders;

namespace {

// What the decoder reports, in order.
struct Reports : IDecodeReporter {
  // Appended in call order, so comparing the whole vector also catches a report that came twice or
  // out of turn.
  std::vector<std::string> messages;
  std::vector<std::pair<int, std::string>> unknown;
  void OnDecodeMessage(const std::string& text) override { messages.push_back(text); }
  void OnUnknownDynamicId(uint8_t dynId, const std::string& text) override {
    unknown.emplace_back(dynId, text);
  }
};

// One codec with the ids that share it. A null text states that the form does not exist, and the
// table test derives HasListCodec, HasPushCodec and the empty failure text from these two
// pointers. bytes is the decoded size of one record.
struct Row {
  std::vector<int> ids;
  uint32_t bytes;
  const char* listText;  // null: no list codec
  const char* pushText;  // null: no push codec
};

// The dynamic-id table with its failure texts.
const std::vector<Row> kRows = {
    {{11, 12, 94}, 58, "解码 K线 列表失败！", nullptr},
    {{13, 27}, 34, "解码 分钟线 列表失败！", "解码 分钟线 推送包失败！"},
    {{14, 43}, 46, "解码 期货分钟线 列表失败！", "解码 期货分钟线 推送包失败！"},
    {{15, 45}, 90, "解码 期货L1行情 列表失败！", "解码 期货L1行情 推送包失败！"},
    {{16, 118}, 122, "解码 IFtr2_L0 列表失败！", "解码 IFtr2_L0 推送包失败！"},
    {{17, 119}, 218, "解码 IFtr2_L1 列表失败！", "解码 IFtr2_L1 推送包失败！"},
    {{18, 19, 61}, 74, "解码 指数行情 列表失败！", "解码 指数行情 推送包失败！"},
    {{20, 28, 29}, 32, "解码 逐笔成交 列表失败！", "解码 逐笔成交 推送包失败！"},
    {{21, 22}, 426, "解码 委托队列 列表失败！", "解码 委托队列 推送包失败！"},
    {{23}, 102, "解码 除权 列表失败！", nullptr},
    {{24, 25}, 43, "解码 Report 列表失败！", "解码 Report 推送包失败！"},
    {{26, 39}, 51, "解码 期货分笔成交 列表失败！", "解码 期货分笔 推送包失败！"},
    {{30, 32, 56, 122, 123, 124}, 202, "解码 DDX Snap 列表失败！", "解码 Ddx_Snap 推送包失败！"},
    {{31}, 31, "解码 Dyn31 列表失败！", "解码 Dyn31 推送包失败！"},
    {{33, 47}, 138, "解码 上海黄金L1行情 列表失败！", "解码 黄金L1行情 推送包失败！"},
    {{34}, 38, "解码 Simu_Kline 列表失败！", nullptr},
    {{35, 36}, 78, nullptr, "解码 Sort 推送包失败！"},
    {{37, 38}, 6740, "解码 委托队列 列表失败！", "解码 L2 OQ Ex 推送包失败！"},
    {{44, 46}, 186, "解码 期货L2行情 列表失败！", "解码 期货L2行情 推送包失败！"},
    {{58}, 66, "解码 A+H个股行情 列表失败！", "解码 A+H个股行情 推送包失败！"},
    {{59, 60}, 186, "解码 IFtr_L1 列表失败！", "解码 IFtr_L1 推送包失败！"},
    {{62, 63}, 102, "解码 期货委托队列 列表失败！", "解码 期货委托队列 推送包失败！"},
    {{74}, 79, "解码 Wav_Trans 列表失败！", "解码 Wav_Trans 推送包失败！"},
    {{82, 85}, 326, "解码 L2个股行情 列表失败！", "解码 L2个股行情 推送包失败！"},
    {{83, 84, 86}, 182, "解码 Stk_L1 列表失败！", "解码 Stk_L1 推送包失败！"},
    {{90}, 26, "解码 Wav_GzPrice 列表失败！", "解码 Wav_GzPrice 推送包失败！"},
    {{99, 100}, 46, "解码 Wav_Close_Arg 列表失败！", "解码 Wav_Close_Arg 推送包失败！"},
    {{103, 104}, 294, "解码 Wav_2Cj 列表失败！", "解码 Wav_2Cj 推送包失败！"},
    {{109, 110}, 78, "解码 Wav_2ZN 列表失败！", "解码 Wav_2ZN 推送包失败！"},
    {{113}, 46, "解码 Stk_Snap 列表失败！", "解码 Stk_Snap 推送包失败！"},
    {{114}, 38, "解码 Currency 列表失败！", "解码 Currency 推送包失败！"},
    {{115, 116}, 50, "解码 Ex1Hq 列表失败！", "解码 Ex1Hq 推送包失败！"},
    {{120}, 34, nullptr, "解码 Stk_Weight 推送包失败！"},
    {{121}, 99, nullptr, "解码 Margin 推送包失败！"},
    {{125}, 178, "解码 重点财务数据 列表失败！", nullptr},
    {{128, 129}, 54, "解码 Quill Cj 列表失败！", "解码 Quill Cj 推送包失败！"},
    {{130, 134}, 42, "解码 Quill Forecast 列表失败！", "解码 Quill Forecast 推送包失败！"},
    {{131, 132}, 54, "解码 Quill Lt 列表失败！", "解码 Quill Lt 推送包失败！"},
    {{133}, 26, "解码 有偿数据 列表失败！", nullptr},
};

std::vector<int> IdsWithCodec() {
  std::vector<int> ids;
  for (const auto& row : kRows) ids.insert(ids.end(), row.ids.begin(), row.ids.end());
  return ids;
}

struct ListFixture {
  std::vector<uint8_t> records, stream;
  std::vector<bool> continuation;
};

// Keeps the plain records as the expected result next to their coded stream. The checks are EXPECT
// because ASSERT returns without a value and does not compile in a function that returns one; a
// failed step is recorded and the fixture is still returned.
ListFixture MakeList(uint8_t id, uint64_t seed, int count) {
  ListFixture f;
  Rng rng(seed);
  EXPECT_TRUE(GenerateListRecords(id, rng, count, f.records, f.continuation)) << int(id);
  EXPECT_TRUE(EncodeListRecords(id, f.records.data(), count, f.continuation, f.stream)) << int(id);
  return f;
}

}  // namespace

TEST(DynamicIds, TableOfCodecsFormsAndSizes) {
  std::set<int> withCodec;
  for (const auto& row : kRows)
    for (int id : row.ids) {
      // Collected for the second half, which checks that the rows and the ranges below split the
      // 256 ids between them.
      withCodec.insert(id);
      EXPECT_EQ(DecodedRecordSize(uint8_t(id)), row.bytes) << id;
      EXPECT_EQ(HasListCodec(uint8_t(id)), row.listText != nullptr) << id;
      EXPECT_EQ(HasPushCodec(uint8_t(id)), row.pushText != nullptr) << id;
      EXPECT_EQ(ListFailureText(uint8_t(id)), row.listText ? row.listText : "") << id;
      // A missing form must give an empty text: the row of id 11 has no push text, so
      // PushFailureText(11) has to equal "".
      EXPECT_EQ(PushFailureText(uint8_t(id)), row.pushText ? row.pushText : "") << id;
    }
  // Every other id has no codec: 0-10, 40-42, 48-55, 57, 64-73, 75-81,
  // 87-89, 91-93, 95-98, 101, 102, 105-108, 111, 112, 117, 126, 127, 135-255.
  std::set<int> without;
  // Both ends are included, so range(57, 57) adds the single id 57.
  auto range = [&](int a, int b) {
    for (int i = a; i <= b; ++i) without.insert(i);
  };
  range(0, 10), range(40, 42), range(48, 55), range(57, 57), range(64, 73), range(75, 81);
  range(87, 89), range(91, 93), range(95, 98), range(101, 102), range(105, 108), range(111, 112);
  range(117, 117), range(126, 127), range(135, 255);
  // The counter is an int; a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int id = 0; id < 256; ++id) {
    // A set's count is 0 or 1, so unequal counts mean that the id is in exactly one set. Id 57
    // gives 0 and 1 and passes; an id listed in both, or forgotten in both, fails. A new codec
    // therefore needs a row in kRows and a gap in these ranges.
    EXPECT_NE(withCodec.count(id), without.count(id)) << id;
    if (without.count(id)) {
      EXPECT_EQ(DecodedRecordSize(uint8_t(id)), 0u) << id;
      EXPECT_FALSE(HasListCodec(uint8_t(id)) || HasPushCodec(uint8_t(id))) << id;
    }
  }
}

TEST(DynamicIds, PacketKindsAndTheSetsThatAreDropped) {
  struct Case {
    int id;
    unsigned kind;
  } cases[] = {{11, 66}, {12, 2},   {94, 67},  {13, 8},   {27, 8},   {18, 7},   {61, 7},  {82, 7},
               {83, 7},  {20, 14},  {21, 15},  {38, 15},  {23, 3},   {25, 12},  {34, 65}, {35, 11},
               {74, 71}, {90, 34},  {99, 68},  {100, 69}, {103, 32}, {104, 33}, {109, 35}, {110, 36},
               {125, 57}, {128, 48}, {129, 49}, {130, 50}, {134, 70}, {131, 55}, {132, 56}, {133, 64},
               // decoded, then dropped
               {28, 0},  {29, 0},   {84, 0},   {85, 0},   {86, 0},   {14, 0},   {15, 0},  {16, 0},
               {30, 0},  {31, 0},   {33, 0},   {44, 0},   {58, 0},   {59, 0},   {62, 0},  {113, 0},
               {114, 0}, {115, 0},  {120, 0},  {121, 0},  {7, 0}};
  // Kind 0 covers two situations: ids such as 28 that have a codec but no packet kind, and id 7,
  // which has no codec at all. The kind alone does not tell them apart.
  for (const auto& c : cases) EXPECT_EQ(PacketKindOfDynamicId(uint8_t(c.id)), c.kind) << c.id;
}

TEST(RecordDecoder, EveryIdDecodesItsListsAndPushesInEveryForm) {
  Reports reports;
  // A single decoder serves all ids and forms in turn, so state left over from one call would show
  // up as a mismatch in a later one.
  CRecordDecoder decoder(&reports);
  uint64_t seed = 100;
  for (int id : IdsWithCodec()) {
    const auto dyn = uint8_t(id);
    const uint32_t size = DecodedRecordSize(dyn);
    if (HasListCodec(dyn)) {
      const ListFixture f = MakeList(dyn, ++seed, 12);
      // Records that stand alone and records that continue the one before
      // (the changed levels and the continuation fields) in every list.
      EXPECT_NE(std::count(f.continuation.begin() + 1, f.continuation.end(), true), 0) << id;
      EXPECT_NE(std::count(f.continuation.begin() + 1, f.continuation.end(), false), 0) << id;
      DecodedRecords out;
      ASSERT_EQ(decoder.DecodeListRecords(dyn, f.stream.data(), uint32_t(f.stream.size()), 12, &out), 1) << id;
      EXPECT_EQ(out.dynId, dyn);
      EXPECT_EQ(out.recordSize, size);
      EXPECT_EQ(out.count, 12);
      EXPECT_EQ(out.bytes, f.records) << id;
    }
    if (HasPushCodec(dyn)) {
      Rng rng(++seed);
      std::vector<uint8_t> prev, record, stream;
      // prev itself is not encoded. It plays the record that both sides already hold and is the
      // base for forms 1 and 2.
      ASSERT_TRUE(GeneratePushRecord(dyn, rng, nullptr, false, prev));
      // A full push, a delta that stands alone and a continuation.
      for (int form = 0; form < 3; ++form) {
        // Form 0 has no base, form 1 has the base but stands alone, form 2 has the base and the
        // continuation flag. Generator and encoder must get the same base and flag, or the stream
        // would not describe the record.
        const uint8_t* base = form ? prev.data() : nullptr;
        ASSERT_TRUE(GeneratePushRecord(dyn, rng, base, form == 2, record));
        ASSERT_TRUE(EncodePushRecord(dyn, record.data(), base, form == 2, stream));
        std::span<const uint8_t> before;
        // An empty span means that there is no previous record; forms 1 and 2 hand the decoder the
        // same prev that the encoder used.
        if (form) before = prev;
        // Success is the record size in bytes for a push, but 1 for a list.
        ASSERT_EQ(decoder.DecodePushRecord(dyn, stream.data(), uint32_t(stream.size()), before), int(size))
            << id << " form " << form;
        EXPECT_EQ(decoder.DecodeBuffer(), record) << id << " form " << form;
        uint32_t peeked = 0;
        // The peek gets only the coded bytes, so the stock id has to be readable without prev in
        // the delta forms too. The expected value is the first four bytes of the plain record.
        ASSERT_EQ(PeekRecordId(stream.data(), uint32_t(stream.size()), &peeked), 1);
        uint32_t stockId;
        std::memcpy(&stockId, record.data(), 4);
        EXPECT_EQ(peeked, stockId);
      }
    }
  }
  EXPECT_TRUE(reports.messages.empty());
  EXPECT_TRUE(reports.unknown.empty());
}

TEST(RecordDecoder, DroppedSetsDecodeLikeTheirSiblings) {
  CRecordDecoder decoder;
  const std::pair<int, int> siblings[] = {{20, 28}, {20, 29}, {82, 85}, {83, 84}, {83, 86}};
  for (const auto& [kept, dropped] : siblings) {
    // Encoded under the kept id and decoded under both, which works only if the two share one wire
    // format. The seed differs for each pair: 20 and 28 give 20028.
    const ListFixture f = MakeList(uint8_t(kept), uint64_t(kept * 1000 + dropped), 8);
    DecodedRecords a, b;
    ASSERT_EQ(decoder.DecodeListRecords(uint8_t(kept), f.stream.data(), uint32_t(f.stream.size()), 8, &a), 1);
    ASSERT_EQ(decoder.DecodeListRecords(uint8_t(dropped), f.stream.data(), uint32_t(f.stream.size()), 8, &b), 1);
    EXPECT_EQ(a.bytes, b.bytes) << dropped;
  }
}

TEST(RecordDecoder, IdsWithoutTheFormAskedForComeBackToTheCaller) {
  Reports reports;
  CRecordDecoder decoder(&reports);
  const uint8_t bytes[4] = {0, 0, 0, 0};
  DecodedRecords out;
  // 35 has only a push codec, 12 only a list codec and 200 neither, so the three calls cover each
  // way a form can be absent. The list call answers 0, the push calls kPushDecodeFailed, and the
  // reports go to OnUnknownDynamicId instead of the messages.
  EXPECT_EQ(decoder.DecodeListRecords(35, bytes, 4, 1, &out), 0);
  EXPECT_EQ(decoder.LastFailure(), DecodeFailure::kUnknownDynamicId);
  EXPECT_EQ(decoder.DecodePushRecord(12, bytes, 4), kPushDecodeFailed);
  EXPECT_EQ(decoder.DecodePushRecord(200, bytes, 4), kPushDecodeFailed);
  EXPECT_EQ(decoder.LastFailure(), DecodeFailure::kUnknownDynamicId);
  ASSERT_EQ(reports.unknown.size(), 3u);
  EXPECT_EQ(reports.unknown[0], (std::pair<int, std::string>{35, "无法识别的动态数据ID：35"}));
  EXPECT_EQ(reports.unknown[1], (std::pair<int, std::string>{12, "无法识别的动态数据ID：12"}));
  EXPECT_EQ(reports.unknown[2], (std::pair<int, std::string>{200, "无法识别的动态数据ID：200"}));
  EXPECT_TRUE(reports.messages.empty());
  // 35 as a push is the Sort record.
  Rng rng(5);
  std::vector<uint8_t> record, stream;
  ASSERT_TRUE(GeneratePushRecord(35, rng, nullptr, false, record));
  ASSERT_TRUE(EncodePushRecord(35, record.data(), nullptr, false, stream));
  EXPECT_EQ(decoder.DecodePushRecord(35, stream.data(), uint32_t(stream.size())), 78);
  // A success resets the failure left by the calls above, so LastFailure speaks of the latest
  // call.
  EXPECT_EQ(decoder.LastFailure(), DecodeFailure::kNone);
}

TEST(RecordDecoder, CountsOfZeroOrLessAndFailuresReportTheirTexts) {
  Reports reports;
  CRecordDecoder decoder(&reports);
  const ListFixture f = MakeList(83, 9, 3);
  DecodedRecords out;
  // The stream is good and only the count is wrong. Zero is refused like a negative count, with
  // its own failure code and a text that names no record type.
  EXPECT_EQ(decoder.DecodeListRecords(83, f.stream.data(), uint32_t(f.stream.size()), 0, &out), 0);
  EXPECT_EQ(decoder.LastFailure(), DecodeFailure::kBadCount);
  EXPECT_EQ(decoder.DecodeListRecords(83, f.stream.data(), uint32_t(f.stream.size()), -4, &out), 0);
  // One record more than the part holds: the bits run out, the array goes.
  EXPECT_EQ(decoder.DecodeListRecords(83, f.stream.data(), uint32_t(f.stream.size()), 4, &out), 0);
  EXPECT_EQ(decoder.LastFailure(), DecodeFailure::kCodecFailed);
  // out ends up empty although the stream holds three of the four records, so the caller gets the
  // whole list or nothing.
  EXPECT_TRUE(out.bytes.empty());
  EXPECT_EQ(out.count, 0);
  // A push whose first record continues a record it was not given.
  std::vector<uint8_t> cont = BytesFromBitText("1 1 1000 0000");
  EXPECT_EQ(decoder.DecodePushRecord(83, cont.data(), uint32_t(cont.size())), kPushDecodeFailed);
  EXPECT_EQ(decoder.LastFailure(), DecodeFailure::kCodecFailed);
  // A previous record of the wrong size is refused, not read past.
  const std::vector<uint8_t> shortPrev(10, 0);
  EXPECT_EQ(decoder.DecodePushRecord(83, cont.data(), uint32_t(cont.size()), shortPrev), kPushDecodeFailed);
  // One text for each failed call, in order: the counts 0 and -4, the list of four, the push
  // without a previous record and the push with one of 10 bytes instead of 182.
  EXPECT_EQ(reports.messages,
            (std::vector<std::string>{"解码动态数据时发现节点数量非法！", "解码动态数据时发现节点数量非法！",
                                      "解码 Stk_L1 列表失败！", "解码 Stk_L1 推送包失败！",
                                      "解码 Stk_L1 推送包失败！"}));
}

// A dense coding can ask for far more memory than it brings; the decoder
// refuses a part whose records would pass its limit before it allocates.
TEST(RecordDecoder, PartsThatWouldDecodePastTheLimitAreRefused) {
  Reports reports;
  CRecordDecoder decoder(&reports);
  const ListFixture f = MakeList(83, 11, 20);
  DecodedRecords out;
  // Twenty records of 182 bytes make 3640. A limit of 3639 refuses the part and 3640 accepts it,
  // so the limit itself is still allowed. The refusal counts as kCodecFailed and reports the list
  // text of the id.
  decoder.SetDecodedBytesLimit(20 * 182 - 1);
  EXPECT_EQ(decoder.DecodeListRecords(83, f.stream.data(), uint32_t(f.stream.size()), 20, &out), 0);
  EXPECT_EQ(decoder.LastFailure(), DecodeFailure::kCodecFailed);
  EXPECT_TRUE(out.bytes.empty());
  decoder.SetDecodedBytesLimit(20 * 182);
  ASSERT_EQ(decoder.DecodeListRecords(83, f.stream.data(), uint32_t(f.stream.size()), 20, &out), 1);
  EXPECT_EQ(out.bytes, f.records);
  EXPECT_EQ(reports.messages, std::vector<std::string>{"解码 Stk_L1 列表失败！"});
}

// Every codec (the first id of each row), fed its own fixture cut short, a
// count larger than its records, a count the bytes cannot hold, and a lone
// continuation bit.
TEST(RecordDecoder, MalformedInputsFailCleanly) {
  CRecordDecoder decoder;
  for (const Row& row : kRows) {
    const int id = row.ids.front();
    const auto dyn = uint8_t(id);
    if (HasListCodec(dyn)) {
      const int count = 6;
      const ListFixture f = MakeList(dyn, uint64_t(id), count);
      const std::vector<uint8_t>& stream = f.stream;
      DecodedRecords out;
      // Tries each length from 0 to one byte short while still asking for all six records. At
      // length 0 the copy is empty and its data() may be null, so the decoder has to cope with
      // that pointer.
      for (uint32_t len = 0; len < stream.size(); ++len) {
        // The cut bytes are copied so that a read past them is caught.
        std::vector<uint8_t> cut(stream.begin(), stream.begin() + len);
        ASSERT_EQ(decoder.DecodeListRecords(dyn, cut.data(), len, count, &out), 0) << id << " len " << len;
      }
      // One record more than the part holds: the padding bits of the last
      // byte do not make a record.
      EXPECT_EQ(decoder.DecodeListRecords(dyn, stream.data(), uint32_t(stream.size()), count + 1, &out), 0)
          << id;
      // 2147483647 records of even 26 bytes, the smallest size in the table, would take over 55
      // GB, and the product does not fit in 32 bits.
      EXPECT_EQ(decoder.DecodeListRecords(dyn, stream.data(), uint32_t(stream.size()), 0x7FFFFFFF, &out), 0)
          << id;
      EXPECT_TRUE(out.bytes.empty());
    }
    if (HasPushCodec(dyn)) {
      Rng rng(uint64_t(id) + 1);
      std::vector<uint8_t> record, push;
      ASSERT_TRUE(GeneratePushRecord(dyn, rng, nullptr, false, record));
      ASSERT_TRUE(EncodePushRecord(dyn, record.data(), nullptr, false, push));
      for (uint32_t len = 0; len < push.size(); ++len) {
        std::vector<uint8_t> cut(push.begin(), push.begin() + len);
        ASSERT_EQ(decoder.DecodePushRecord(dyn, cut.data(), len), kPushDecodeFailed) << id << " len " << len;
      }
      const uint8_t loneContinuation = 0x01;
      // record is passed as a previous record, so the failure has to come from the bits running
      // out after the flag and not from an absent base, as in the test with id 83.
      EXPECT_EQ(decoder.DecodePushRecord(dyn, &loneContinuation, 1, record), kPushDecodeFailed) << id;
    }
  }
}

TEST(PeekRecordId, ReadsTheFirstIdOrRefuses) {
  BitWriter w;
  w.WriteValue(1, 1);
  // The id is written as a delta from 0, which makes the delta the id itself.
  WriteDelta32(123456, 0, w, kLenMode3, true, false);
  uint32_t id = 0;
  ASSERT_EQ(PeekRecordId(w.Data(), w.Length(), &id), 1);
  EXPECT_EQ(id, 123456u);
  EXPECT_EQ(PeekRecordId(nullptr, 4, &id), 0);
  EXPECT_EQ(PeekRecordId(w.Data(), 0, &id), 0);
  // 123456 needs 17 bits, so one byte cannot hold it and the peek must refuse instead of returning
  // part of an id.
  EXPECT_EQ(PeekRecordId(w.Data(), 1, &id), 0);
}
