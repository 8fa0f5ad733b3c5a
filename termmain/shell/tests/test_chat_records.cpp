// The link records of the chat program and the view records inside them,
// as they come from the other process: what is taken and what is ignored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_io.h"
#include "chat_records.h"

namespace {

// The stated size and the real byte count are separate, so a test can make them disagree. A header
// field is written only when all four of its bytes fit; Record(9, 20, 0, 9) has size, type and one
// fill byte in place of the value.
std::vector<uint8_t> Record(uint32_t size, uint32_t type, uint32_t value, size_t bytes, uint8_t fill = 0xAB) {
  std::vector<uint8_t> r(bytes, fill);
  if (bytes >= 4) quill::StoreU32LE(r.data(), size);
  if (bytes >= 8) quill::StoreU32LE(r.data() + 4, type);
  if (bytes >= 12) quill::StoreU32LE(r.data() + 8, value);
  return r;
}

// A record with type 21 needs data after its twelve header bytes, and its value is the length of
// that data. In 17 bytes there is room for 5, so 6 is refused. 0xFFFFFFF8 plus 12 wraps to 4 in 32
// bits and would pass a check made on that sum. The nine-byte request reads as value 0, not as its
// stray fill byte.
TEST(LinkRecord, OnlyARecordWhoseSizeIsItsLengthIsTakenAndAViewMustLieInsideIt) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool taken;
    uint32_t type, value;
    size_t dataLength;
  } cases[] = {
      {"hello", Record(12, 1, 77, 12), true, 1, 77, 0},
      {"linked", Record(12, 2, 5, 12), true, 2, 5, 0},
      {"unlink", Record(12, 10, 5, 12), true, 10, 5, 0},
      {"a request of twelve bytes", Record(12, 20, 0, 12), true, 20, 0, 0},
      {"a request without its value", Record(9, 20, 0, 9), true, 20, 0, 0},
      {"eight bytes are nothing", Record(8, 20, 0, 8), false, 0, 0, 0},
      {"linked without its value", Record(11, 2, 0, 11), false, 0, 0, 0},
      {"a stated size above the bytes", Record(40, 2, 5, 12), false, 0, 0, 0},
      {"a stated size below the bytes", Record(12, 2, 5, 16), false, 0, 0, 0},
      {"a view of exactly twelve bytes", Record(12, 21, 0, 12), false, 0, 0, 0},
      {"a view with its data", Record(17, 21, 5, 17), true, 21, 5, 5},
      {"a view with less data than the record", Record(17, 21, 2, 17), true, 21, 2, 2},
      {"a view whose data runs past the record", Record(17, 21, 6, 17), false, 0, 0, 0},
      {"a view whose length wraps", Record(17, 21, 0xFFFFFFF8u, 17), false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    LinkRecord r;
    const bool taken = DecodeLinkRecord(c.bytes.data(), c.bytes.size(), r);
    EXPECT_EQ(taken, c.taken) << c.name;
    // After a refusal the fields of r mean nothing, so they are compared only when the record was
    // both expected and taken.
    if (!taken || !c.taken) continue;
    EXPECT_EQ(r.type, c.type) << c.name;
    EXPECT_EQ(r.value, c.value) << c.name;
    EXPECT_EQ(r.dataLength, c.dataLength) << c.name;
    // The data pointer leads into the input itself, so the bytes have to outlive the decoded
    // record.
    if (c.dataLength) EXPECT_EQ(r.data, c.bytes.data() + 12) << c.name;
  }
  LinkRecord r;
  // A null pointer is refused even though the length given would be enough for a header.
  EXPECT_FALSE(DecodeLinkRecord(nullptr, 12, r));
}

TEST(LinkRecord, AMadeRecordReadsBack) {
  const uint8_t view[] = {255, 2, 0, 7, 8};
  const std::vector<uint8_t> bytes = MakeLinkRecord(LINK_VIEW, sizeof view, view, sizeof view);
  // Twelve header bytes and the five of the view, 17 in all.
  ASSERT_EQ(bytes.size(), 12u + sizeof view);
  LinkRecord r;
  ASSERT_TRUE(DecodeLinkRecord(bytes.data(), bytes.size(), r));
  EXPECT_EQ(r.type, uint32_t(LINK_VIEW));
  EXPECT_EQ(std::vector<uint8_t>(r.data, r.data + r.dataLength), std::vector<uint8_t>(view, view + sizeof view));
}

// The records a walk visits, as "tag:length:first state byte" in order.
std::string Walk(const std::vector<uint8_t>& bytes, int stopAfter = -1) {
  // Reading state[0] relies on the walk passing over records of length 0, which have no such byte.
  std::string seen;
  int visited = 0;
  WalkViewRecords(bytes.data(), bytes.size(), [&](const ViewRecord& r) {
    seen += (seen.empty() ? "" : " ") + std::to_string(r.tag) + ":" + std::to_string(r.length) + ":" +
            std::to_string(r.state[0]);
    // The count is raised before the comparison, so stopAfter 1 ends the walk after the first
    // record, and the default of -1 is never reached.
    return ++visited != stopAfter;
  });
  return seen;
}

// A record is a tag byte, a two-byte length with the low byte first, then the state: {255, 2, 0,
// 1, 2} is tag 255 with the two state bytes 1 and 2. When a length runs past the end, the records
// before it have already been visited.
TEST(ViewRecords, AWalkSkipsEmptyRecordsAndEndsAtOneThatDoesNotFit) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string seen;
  } cases[] = {
      {"one record", {255, 2, 0, 1, 2}, "255:2:1"},
      {"two back to back", {255, 1, 0, 9, 246, 2, 0, 1, 2}, "255:1:9 246:2:1"},
      {"an empty record is skipped", {254, 0, 0, 246, 1, 0, 5}, "246:1:5"},
      {"a record running past the end is not read", {255, 1, 0, 9, 246, 5, 0, 1, 2}, "255:1:9"},
      {"half a header at the end", {255, 1, 0, 9, 246, 1}, "255:1:9"},
      {"one byte", {255}, ""},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.bytes), c.seen) << c.name;
  // The second record is whole, so only the visitor's false answer can keep it out.
  EXPECT_EQ(Walk({255, 1, 0, 9, 246, 2, 0, 1, 2}, 1), "255:1:9") << "the visitor ends the walk";
}

TEST(ViewRecords, AHeaderIsWrittenOnlyForAStateItsLengthHolds) {
  uint8_t out[3] = {};
  // The size given covers just the three header bytes, not the state: a length of 0xFFFF, the
  // largest two bytes hold, is accepted with a buffer of three.
  EXPECT_TRUE(PutViewRecordHeader(out, sizeof out, 246, 0xFFFF));
  EXPECT_EQ(out[0], 246);
  EXPECT_EQ(quill::LoadU16LE(out + 1), 0xFFFF);
  // Cut to 16 bits, 0x10000 would read as length 0, so it has to be refused, as are a buffer of
  // two bytes and a negative length.
  EXPECT_FALSE(PutViewRecordHeader(out, sizeof out, 255, 0x10000)) << "not wrapped to a short length";
  EXPECT_FALSE(PutViewRecordHeader(out, 2, 255, 1));
  EXPECT_FALSE(PutViewRecordHeader(out, sizeof out, 255, -1));
}

}  // namespace
