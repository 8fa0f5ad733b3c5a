// The chart state record's layout: what a writer of fixed records and list
// blocks produces, the records a reader refuses or skips, the lists a load
// fills, and the room each indicator is offered within the 16-bit lengths.
#include <gtest/gtest.h>

#include <map>

#include "byte_io.h"
#include "chart_state_record.h"
#include "record_builder.h"

namespace {

using namespace chartstate;

// Ids with a block of n bytes after their id record; other ids write the
// id record alone. Records the room each call was offered.
class FakeWriter : public ChartStateWriter {
 public:
  // Extra bytes by id, written after the id record. An id that is not listed here gets none.
  std::map<int, int> sizes;
  std::vector<int> offered;
  // Notes the offered size before anything can fail, so refused calls are recorded too. The id
  // record takes 7 bytes here: the tag, a 16-bit length of 4 and the 32-bit id. With 50000 extra
  // bytes and a size of 20000 the extra part is dropped whole and only the id record is written.
  int WriteIndicator(int id, uint8_t* buffer, int size) override {
    offered.push_back(size);
    const int extra = sizes.count(id) ? sizes[id] : 0;
    // A recording indicator writes its series empty when they do not fit.
    const int n = kIdRecordSize + (kIdRecordSize + extra <= size ? extra : 0);
    // Leaves before the first store, so a buffer too small for the id record stays untouched.
    if (n > size) return -1;
    buffer[0] = kIdTag;
    quill::StoreU16LE(buffer + 1, 4);
    quill::StoreU32LE(buffer + 3, uint32_t(id));
    for (int i = kIdRecordSize; i < n; ++i) buffer[i] = 0xAB;
    return n;
  }
  int WriteLines(uint8_t*, int) override { return 0; }
};

// Accepts every stock and the ids in `refused` are refused.
class FakeReader : public ChartStateReader {
 public:
  // Filled by tag. Reading a tag that was never applied through operator[] gives 0, so the round
  // trip uses values other than 0.
  std::map<uint8_t, int32_t> values;
  std::vector<int> refused;
  std::vector<std::pair<int, int>> blocks;  // id, length
  std::string name;
  int32_t stock = 0;
  bool ApplyStock(int32_t id) override {
    stock = id;
    return true;
  }
  void ApplyValue(uint8_t tag, int32_t value) override { values[tag] = value; }
  void ApplyListName(const std::string& n) override { name = n; }
  // The call is recorded even when the id is then refused. The length leaves out the id record: an
  // entry with nothing after its id arrives as 0.
  bool ReadIndicator(int id, const uint8_t*, int length, bool) override {
    blocks.push_back({id, length});
    return std::find(refused.begin(), refused.end(), id) == refused.end();
  }
  bool ReadLines(const uint8_t*, int, bool) override { return true; }
};

// Turns a negative result into an empty vector, so callers test for failure with empty(). The
// default room of 1 << 20 bytes is far above what a 16-bit length can hold, so in the tests that
// use it the record's lengths are the limit and not the buffer.
std::vector<uint8_t> Encode(const ChartStateValues& v, FakeWriter& writer, int size = 1 << 20) {
  std::vector<uint8_t> out(static_cast<size_t>(size), 0);
  const int n = EncodeChartState(v, writer, out.data(), size);
  out.resize(n < 0 ? 0 : size_t(n));
  return out;
}

using klinetest::Join;
using klinetest::Tlv;
std::vector<uint8_t> Record(uint8_t tag, std::vector<uint8_t> payload) { return Tlv(tag, std::move(payload)); }
std::vector<uint8_t> I32(int32_t v) { return klinetest::Le32(v); }

// Nests two records: the outer one has the indicator tag, and its payload starts with the id
// record. Whatever is in rest follows as the indicator's own data.
std::vector<uint8_t> IndicatorEntry(int id, std::vector<uint8_t> rest = {}) {
  return Record(kIndicatorTag, Join({Record(kIdTag, I32(id)), rest}));
}

// Encodes once and decodes twice, first as a check and then for real. The pane ids are not in
// ascending order, so the comparison also shows that the order survives.
TEST(ChartStateRecord, ARoundTripKeepsTheValuesAndListsEveryIdWhereItBelongs) {
  ChartStateValues v;
  v.stkId = 600000;
  v.period = 7;
  v.shape = 2;
  v.format = 1;
  v.sampleType = 3;
  v.lockedBar = 12;
  v.firstBar = 10;
  v.lastBar = 90;
  v.cursorBar = 50;
  v.highLow = 1;
  v.listName = "MainKline";
  v.panes = {9, 34, 44, 24, 82};
  v.mainTechs = {1, 6, 83, 85};
  FakeWriter writer;
  const std::vector<uint8_t> bytes = Encode(v, writer);
  ASSERT_FALSE(bytes.empty());

  // The check has a reader of its own, but the same lists object goes on to the real load. Had the
  // check filled it, the ids could show up twice below.
  FakeReader check;
  ChartStateLists lists;
  ASSERT_TRUE(DecodeChartState(bytes.data(), int(bytes.size()), false, check, &lists));
  EXPECT_TRUE(check.values.empty()) << "a check applies nothing";
  EXPECT_TRUE(lists.panes.empty());

  FakeReader reader;
  ASSERT_TRUE(DecodeChartState(bytes.data(), int(bytes.size()), true, reader, &lists));
  EXPECT_EQ(reader.stock, 600000);
  EXPECT_EQ(reader.values[kPeriod], 7);
  EXPECT_EQ(reader.values[kShape], 2);
  EXPECT_EQ(reader.values[kFormat], 1);
  EXPECT_EQ(reader.values[kSampleType], 3);
  EXPECT_EQ(reader.values[kLockedBar], 12);
  EXPECT_EQ(reader.values[kFirstBar], 10);
  EXPECT_EQ(reader.values[kLastBar], 90);
  EXPECT_EQ(reader.values[kCursorBar], 50);
  EXPECT_EQ(reader.values[kHighLow], 1);
  EXPECT_EQ(reader.name, "MainKline");
  EXPECT_EQ(lists.panes, (std::vector<uint32_t>{9, 34, 44, 24, 82}));
  EXPECT_EQ(lists.mainTechs, (std::vector<uint32_t>{1, 6, 83, 85})) << "writer-less ids come back";
}

// Decodes each case with apply set and compares only the verdict. What a load puts into the lists
// is looked at separately after the loop.
TEST(ChartStateRecord, MalformedRecordsAreRefusedAndUnknownOnesSkipped) {
  const std::vector<uint8_t> count0 = Record(kPanes, Record(kCountTag, I32(0)));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  // The raw byte cases break one length each. {kPeriod, 4} stops inside the three-byte head;
  // {kPeriod, 4, 0, 6, 0} announces 4 bytes and has 2; {kIndicatorTag, 9, 0} announces 9 with none
  // left in the list. The entry without its id has 7 bytes, enough for an id record, but its
  // length bytes 2 and 3 read as 770 and not 4.
  const Case cases[] = {
      {"a period of length 2", Record(kPeriod, {6, 0}), false},
      {"a header past the end", {kPeriod, 4}, false},
      {"a payload past the end", {kPeriod, 4, 0, 6, 0}, false},
      {"an unknown tag is skipped", Join({Record(0x10, {1, 2}), Record(kPeriod, I32(6))}), true},
      {"a list of count 0", count0, true},
      {"a list without its count", Record(kPanes, Record(kIndicatorTag, {})), false},
      {"a count record shorter than 4", Record(kPanes, Record(kCountTag, {1, 0})), false},
      {"a positive count reads to the end",
       Record(kPanes, Join({Record(kCountTag, I32(1)), IndicatorEntry(9), IndicatorEntry(24)})), true},
      {"an entry past the list's end", Record(kPanes, Join({Record(kCountTag, I32(1)), {kIndicatorTag, 9, 0}})),
       false},
      {"an entry without its id record", Record(kPanes, Join({Record(kCountTag, I32(1)), Record(kIndicatorTag, {1, 2, 3, 4, 5, 6, 7})})),
       false},
      {"a list name of 255 bytes", Record(kListName, std::vector<uint8_t>(255, 'a')), true},
      {"a list name over 255 bytes", Record(kListName, std::vector<uint8_t>(256, 'a')), false},
      {"nothing at all", {}, true},
  };
  for (const Case& c : cases) {
    FakeReader reader;
    ChartStateLists lists;
    EXPECT_EQ(DecodeChartState(c.bytes.data(), int(c.bytes.size()), true, reader, &lists), c.ok) << c.name;
  }
  // The positive count is not a limit: both entries are read.
  FakeReader reader;
  ChartStateLists lists;
  const std::vector<uint8_t> two = Record(kPanes, Join({Record(kCountTag, I32(1)), IndicatorEntry(9), IndicatorEntry(24)}));
  ASSERT_TRUE(DecodeChartState(two.data(), int(two.size()), true, reader, &lists));
  EXPECT_EQ(lists.panes, (std::vector<uint32_t>{9, 24}));
}

// A refusal drops that id alone. Entry 24, which follows 70 in the same block, is still listed,
// and the decode returns true. Id 12 is accepted by the reader and still appears in neither list,
// because it stands under the volume tag.
TEST(ChartStateRecord, ARefusedIndicatorIsLeftOutOfTheListsAndTheLoadGoesOn) {
  const std::vector<uint8_t> bytes =
      Join({Record(kPanes, Join({Record(kCountTag, I32(2)), IndicatorEntry(70, {1, 2, 3}), IndicatorEntry(24)})),
              Record(kVolumeTech, Join({Record(kCountTag, I32(1)), IndicatorEntry(12)}))});
  FakeReader reader;
  reader.refused = {70};
  ChartStateLists lists;
  ASSERT_TRUE(DecodeChartState(bytes.data(), int(bytes.size()), true, reader, &lists));
  EXPECT_EQ(lists.panes, (std::vector<uint32_t>{24})) << "12 carries parameters only";
  EXPECT_TRUE(lists.mainTechs.empty());
}

// Each series fits a 16-bit length alone, but two do not fit in one list block: 2 * 50000 is above
// 65535. After the first, fewer than 16000 bytes are left, so the second writes only its id
// record. Id 9 must still find room after both.
TEST(ChartStateRecord, ARecordingIndicatorIsNeverOfferedRoomPastEitherSixteenBitLength) {
  ChartStateValues v;
  v.panes = {76, 77, 9};
  FakeWriter writer;
  writer.sizes[76] = 50000;  // chip series of a long history
  writer.sizes[77] = 50000;
  const std::vector<uint8_t> bytes = Encode(v, writer);
  ASSERT_FALSE(bytes.empty()) << "the state is saved whatever the series hold";
  // The 3 bytes are the tag and the 16-bit length that stand before a record's payload.
  for (int room : writer.offered) EXPECT_LE(room, kMaxLength - 3) << "within the indicator block's length";
  // The list block's own length holds all of it.
  FakeReader reader;
  ChartStateLists lists;
  ASSERT_TRUE(DecodeChartState(bytes.data(), int(bytes.size()), true, reader, &lists));
  EXPECT_EQ(lists.panes, (std::vector<uint32_t>{76, 77, 9}));
  int listed = 0;
  for (auto [id, length] : reader.blocks)
    if (id == 77) listed = length;
  EXPECT_EQ(listed, 0) << "the second had no room left and wrote its series empty";
}

// Tries every size from 0 to one byte less than the full record, so the cut falls once at each
// byte of the fixed records, the name and the list. Each try must fail with -1.
TEST(ChartStateRecord, AWriterNeverWritesPastTheBuffer) {
  ChartStateValues v;
  v.panes = {9, 24};
  v.listName = "MainKline";
  FakeWriter writer;
  const std::vector<uint8_t> whole = Encode(v, writer);
  ASSERT_FALSE(whole.empty());
  for (int size = 0; size < int(whole.size()); ++size) {
    // Eight guard bytes follow the room the encoder is told about. They belong to the vector, so a
    // small overrun changes a byte that can be checked and does not damage other memory.
    std::vector<uint8_t> buffer(size_t(size) + 8, 0xEE);
    FakeWriter w;
    EXPECT_EQ(EncodeChartState(v, w, buffer.data(), size), -1) << size;
    // Starts at size: the bytes before it may hold a partly written record after a failure and are
    // not compared.
    for (size_t i = size_t(size); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << size;
  }
}

}  // namespace
