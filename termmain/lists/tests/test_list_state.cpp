// The quote list's saved state: its records byte for byte, the size rule
// of the writer, and what the reader refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_io.h"
#include "list_state.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A record is the tag, a two-byte payload length with the low byte first, then the payload. An I32
// payload therefore makes a record of 7 bytes. The nested levels use the same form, so a list's
// payload is itself a run of records.
void Rec(Bytes& out, uint8_t tag, const Bytes& payload) {
  out.push_back(tag);
  out.push_back(uint8_t(payload.size()));
  out.push_back(uint8_t(payload.size() >> 8));
  out.insert(out.end(), payload.begin(), payload.end());
}
// Negative values go through the unsigned cast as two's complement: -1 becomes FF FF FF FF.
Bytes I32(int32_t v) {
  Bytes b(4);
  quill::StoreU32LE(b.data(), uint32_t(v));
  return b;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The first column has no days and the other two have them, so both forms of a column entry
// appear.
SListViewState Sample() {
  SListViewState s;
  s.listType = 4;
  s.domainId = -1;
  s.topRow = 17;
  s.leftColumn = 5;
  s.domainName = "\xD2\xF8\xD0\xD0";  // 银行 in code page 936
  s.sortColumn = 3;
  s.sortOrder = 1;
  s.columns = {{1, false, 0}, {3, true, 5}, {11, true, 10}};
  return s;
}

// The same state as the records are specified.
Bytes SampleBytes() {
  // Built by hand rather than with the encoder, so an error shared by writer and reader can't pass
  // unnoticed.
  Bytes out;
  Rec(out, 0xFF, I32(4));
  Rec(out, 0xFE, I32(-1));
  Rec(out, 0xFD, I32(17));
  Rec(out, 0xFC, I32(5));
  Rec(out, 0xFB, Text("\xD2\xF8\xD0\xD0"));
  Rec(out, 0xFA, I32(3));
  Rec(out, 0xF9, {1});
  Bytes columns;
  // Tags start again at 0xFF inside the list: here 0xFF is the count and 0xFE an entry, and inside
  // an entry they are the variant and the days flag.
  Rec(columns, 0xFF, I32(3));
  Bytes plain;
  Rec(plain, 0xFF, I32(1));
  Rec(columns, 0xFE, plain);
  // A column with days has three 7-byte records, 21 bytes, and 24 with its own header. The plain
  // entry above takes 7 + 3 = 10.
  for (auto [variant, days] : {std::pair{3, 5}, std::pair{11, 10}}) {
    Bytes entry;
    Rec(entry, 0xFF, I32(variant));
    Rec(entry, 0xFE, I32(1));
    Rec(entry, 0xFD, I32(days));
    Rec(columns, 0xFE, entry);
  }
  Rec(out, 0xF8, columns);
  return out;
}

TEST(ListState, TheRecordsAreWrittenInTheirOrderAndRoomIsNeededToSpare) {
  const Bytes want = SampleBytes();
  // 45 + name (4) + column list (7 + 10 + 24 + 24).
  ASSERT_EQ(want.size(), 45u + 4 + 65);
  // One byte more than the records need. The comparison below leaves that spare byte out.
  Bytes buffer(want.size() + 1, 0xEE);
  ASSERT_EQ(EncodeSListViewState(Sample(), buffer.data(), int(buffer.size())), int(want.size()));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.end() - 1), want);
  // A buffer of exactly the bytes needed is too small, and so is less.
  Bytes exact(want.size());
  EXPECT_EQ(EncodeSListViewState(Sample(), exact.data(), int(exact.size())), -1);
  EXPECT_EQ(EncodeSListViewState(Sample(), exact.data(), 20), -1);

  SListViewState unnamed = Sample();
  unnamed.domainName.clear();
  Bytes b(200);
  const int n = EncodeSListViewState(unnamed, b.data(), int(b.size()));
  ASSERT_EQ(n, 45 + 65);
  // Four 7-byte records come first, so the name's tag is at offset 28 and its length at 29.
  EXPECT_EQ(b[28], 0xFB);
  EXPECT_EQ(quill::LoadU16LE(&b[29]), 0) << "an empty name is a record of length 0";
}

TEST(ListState, AWrittenStateReadsBackWithEveryRecord) {
  const Bytes bytes = SampleBytes();
  SListViewState s;
  ASSERT_TRUE(DecodeSListViewState(bytes.data(), int(bytes.size()), &s));
  EXPECT_EQ(s.listType, 4);
  EXPECT_EQ(s.domainId, -1);
  EXPECT_EQ(s.topRow, 17);
  EXPECT_EQ(s.leftColumn, 5);
  EXPECT_EQ(s.domainName, "\xD2\xF8\xD0\xD0");
  EXPECT_EQ(s.sortColumn, 3);
  EXPECT_EQ(s.sortOrder, 1);
  ASSERT_EQ(s.columns.size(), 3u);
  EXPECT_EQ(s.columns[0].variant, 1u);
  EXPECT_FALSE(s.columns[0].hasDays);
  EXPECT_EQ(s.columns[2].variant, 11u);
  EXPECT_TRUE(s.columns[2].hasDays);
  EXPECT_EQ(s.columns[2].days, 10);
  EXPECT_TRUE(s.hasListType && s.hasDomainId && s.hasTopRow && s.hasLeftColumn && s.hasDomainName && s.hasSortColumn &&
              s.hasSortOrder && s.hasColumns);

  // Only what is there counts; unknown records are passed over.
  Bytes some;
  // This record takes 3 + 8 bytes. The reader must step over it by its length to find the sort
  // column behind it.
  Rec(some, 0x10, Text("whatever"));
  Rec(some, 0xFA, I32(-1));
  SListViewState t;
  ASSERT_TRUE(DecodeSListViewState(some.data(), int(some.size()), &t));
  // The flag reports that the record was present, whatever its value, so a stored -1 still sets
  // it.
  EXPECT_TRUE(t.hasSortColumn);
  EXPECT_FALSE(t.hasListType || t.hasColumns || t.hasDomainName);
  EXPECT_TRUE(DecodeSListViewState(some.data(), 0, &t)) << "no records is a state without records";
}

TEST(ListState, ALongNameIsCutTo255BytesOnACharacterBoundary) {
  // Bytes 255 and 256 are the two halves of one character. A plain cut at 255 would keep a lone
  // lead byte, so the name ends at 254.
  std::string name(254, 'a');
  name += "\xD2\xF8\xD0\xD0";  // a double-byte character straddles byte 255
  Bytes bytes;
  Rec(bytes, 0xFB, Text(name));
  SListViewState s;
  ASSERT_TRUE(DecodeSListViewState(bytes.data(), int(bytes.size()), &s));
  EXPECT_EQ(s.domainName, std::string(254, 'a'));
  Bytes longer;
  // With single-byte text nothing straddles the limit, and the full 255 bytes stay.
  Rec(longer, 0xFB, Text(std::string(300, 'b')));
  ASSERT_TRUE(DecodeSListViewState(longer.data(), int(longer.size()), &s));
  EXPECT_EQ(s.domainName.size(), 255u);
}

TEST(ListState, MalformedStatesAreRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  auto with = [](uint8_t tag, const Bytes& payload) {
    Bytes b;
    Rec(b, tag, payload);
    return b;
  };
  cases.push_back({"list type of 3 bytes", with(0xFF, {1, 2, 3})});
  cases.push_back({"top row of 5 bytes", with(0xFD, {1, 2, 3, 4, 5})});
  cases.push_back({"sort order of 4 bytes", with(0xF9, I32(1))});
  cases.push_back({"sort column of 0 bytes", with(0xFA, {})});
  // The column list's length now claims one byte more than is left, though all the records before
  // it are whole.
  Bytes cut = SampleBytes();
  cut.pop_back();
  cases.push_back({"last record runs past the end", cut});
  cases.push_back({"a lone tag", Bytes{0xFF}});
  // A column list of count columns with the given entries, each entry of
  // (tag, value) records.
  auto columnList = [&](int count, const std::vector<std::vector<std::pair<uint8_t, int32_t>>>& entries) {
    // The count is written as given, independent of the number of entries, so the two can be made
    // to disagree.
    Bytes list;
    Rec(list, 0xFF, I32(count));
    for (const auto& fields : entries) {
      Bytes entry;
      for (auto [tag, value] : fields) Rec(entry, tag, I32(value));
      Rec(list, 0xFE, entry);
    }
    return with(0xF8, list);
  };
  cases.push_back({"fewer columns than counted", columnList(2, {{{0xFF, 4}}})});
  cases.push_back({"variant 0", columnList(1, {{{0xFF, 0}}})});
  cases.push_back({"variant 31", columnList(1, {{{0xFF, 31}}})});
  // A variant and a flag of 1 with no days record: 14 bytes, between the valid 7 and 21.
  cases.push_back({"an entry of 14 bytes", columnList(1, {{{0xFF, 5}, {0xFE, 1}}})});
  // The length of 21 is right here, so just the third tag, 0xFC in place of 0xFD, can give it
  // away.
  cases.push_back({"days under the wrong tag", columnList(1, {{{0xFF, 5}, {0xFE, 1}, {0xFC, 3}}})});
  for (const Case& c : cases) {
    SListViewState s;
    // A marker value. In the case cut short the list type record is intact and holds 4, so a
    // reader that stored fields as it went would overwrite the 99 before failing.
    s.listType = 99;
    EXPECT_FALSE(DecodeSListViewState(c.bytes.data(), int(c.bytes.size()), &s)) << c.name;
    EXPECT_EQ(s.listType, 99) << c.name << ": nothing is taken over";
  }
}

}  // namespace
