// The byte forms of the drawing lines: the tool-name field, the files'
// names and the F2 sub-record's walk and writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw_line_records.h"
#include "text_codec.h"

namespace {

using namespace drawlines;

TEST(DrawLineRecords, ToolNamesFitTheirFieldOnWholeCharacters) {
  struct Case {
    const char* name;
    const char* stored;  // read back
    const char* why;
  } cases[] = {
      {"直线段", "直线段", "code page 936 in 6 bytes"},
      {"时间黄金分割线时间黄金分割线", "时间黄金分割线时间", "14 characters cut to 9 (18 bytes), not a half one"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrs", "19 bytes and the zero"},
      {"", "", "empty"},
  };
  for (const Case& c : cases) {
    uint8_t field[kNameField];
    std::memset(field, 0xAA, sizeof field);
    PutToolName(field, c.name);
    EXPECT_EQ(field[kNameField - 1], 0) << c.why;
    EXPECT_EQ(ToolNameOf(field, kNameField), c.stored) << c.why;
  }
  // A field without its zero ends at 20 bytes, however long the buffer.
  uint8_t full[40];
  std::memset(full, 'x', sizeof full);
  EXPECT_EQ(ToolNameOf(full, sizeof full), std::string(20, 'x'));
  EXPECT_EQ(ToolNameOf(full, 3), "xxx");
  EXPECT_EQ(ToolNameOf(nullptr, 20), "");
}

TEST(DrawLineRecords, OnlyCodesOfLettersAndDigitsNameAFile) {
  EXPECT_EQ(LineFileName("SHHQ600000", 6, 3).value_or("-"), "SHHQ600000.63t");
  EXPECT_EQ(LineFileName("SZHQ000001", 2, 1).value_or("-"), "SZHQ000001.21t");
  for (const char* code : {"", "../x", "SHHQ/600000", "SH HQ", "SHHQ600000.", "SHHQ\\1"})
    EXPECT_FALSE(LineFileName(code, 6, 3)) << code;
}

std::vector<uint8_t> Record(uint8_t tag, const std::string& payload) {
  std::vector<uint8_t> r{tag, uint8_t(payload.size() & 0xFF), uint8_t(payload.size() >> 8)};
  r.insert(r.end(), payload.begin(), payload.end());
  return r;
}

std::string Walk(const std::vector<uint8_t>& blob) {
  std::string seen;
  WalkLineBlob(
      blob.data(), int(blob.size()), [&](const std::string& name) { seen += "[" + name + "]"; },
      [&](const uint8_t* p, int n) { seen += "(" + std::string(reinterpret_cast<const char*>(p), size_t(n)) + ")"; });
  return seen;
}

TEST(DrawLineRecords, TheWalkSkipsOtherTagsAndStopsAtARecordPastTheEnd) {
  std::string name(20, '\0');
  name.replace(0, 2, "ab");
  std::vector<uint8_t> blob;
  for (auto part : {Record(0xFE, "early"), Record(0xFF, name), Record(0x01, "skip"), Record(0xFE, "one")})
    blob.insert(blob.end(), part.begin(), part.end());
  EXPECT_EQ(Walk(blob), "(early)[ab](one)");

  // A length past the data ends the walk there; so does a cut head.
  std::vector<uint8_t> cut = blob;
  auto tail = Record(0xFE, "long");
  tail[1] = 200;
  cut.insert(cut.end(), tail.begin(), tail.end());
  EXPECT_EQ(Walk(cut), "(early)[ab](one)");
  cut = blob;
  cut.push_back(0xFE);
  cut.push_back(1);
  EXPECT_EQ(Walk(cut), "(early)[ab](one)");
  // A name record longer than its field uses 20 bytes of it.
  EXPECT_EQ(Walk(Record(0xFF, std::string(30, 'n'))), "[" + std::string(20, 'n') + "]");
}

TEST(DrawLineRecords, TheWriterRefusesWhatDoesNotFit) {
  auto three = [](uint8_t* p, int room) {
    if (room < 3) return -1;
    std::memcpy(p, "abc", 3);
    return 3;
  };
  std::vector<uint8_t> buffer(60, 0);
  int at = 0;
  EXPECT_EQ(PutLineRecords(buffer.data(), int(buffer.size()), &at, "直线段", three), 29);
  EXPECT_EQ(at, 29);
  EXPECT_EQ(Walk(std::vector<uint8_t>(buffer.begin(), buffer.begin() + at)), "[直线段](abc)");
  // 28 bytes left: the name and the head fit, the data's three do not.
  EXPECT_EQ(PutLineRecords(buffer.data(), int(buffer.size()) - 3, &at, "x", three), -1);
  EXPECT_EQ(at, 29);
  // Too little for the name, or for the head after it.
  int none = 0;
  EXPECT_EQ(PutLineRecords(buffer.data(), 22, &none, "x", three), -1);
  EXPECT_EQ(PutLineRecords(buffer.data(), 25, &none, "x", three), -1);
  EXPECT_EQ(none, 0);
  // A writer that claims more than its room is refused.
  EXPECT_EQ(PutLineRecords(buffer.data(), 30, &none, "x", [](uint8_t*, int room) { return room + 1; }), -1);
  EXPECT_EQ(PutLineRecords(buffer.data(), 30, &none, "x", [](uint8_t*, int) { return 0; }), 26);
}

}  // namespace
