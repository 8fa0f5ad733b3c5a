// What the notes and information-mine dialogs read: the notes file's lines
// and the note of an indicator id, and the mine items' dates, titles and
// bodies from the news files the index names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "indicator_notes.h"
#include "info_mine_items.h"
#include "mine_index.h"
#include "names.h"
#include "temp_folder.h"
#include "text_codec.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A notes file in code page 936 with CR LF line ends.
std::string NotesFile(const TempFolder& folder) {
  const char* lines[] = {
      "VOLUME 成交量的说明",
      "macd 指数平滑异同移动平均线$用于判断趋势",
      "MACD 第二条不用",
      "LBZB 量比指标",
      "没有空格的一行",
      "DPCW 底部筹码",
      "QJZHXFCM 区间综合筹码$第二行$第三行",
  };
  std::string bytes;
  for (const char* line : lines) bytes += wp::ToCodePage(line) + "\r\n";
  const std::string path = folder / "data/indnote.tb";
  WriteBytes(path, bytes);
  return path;
}

}  // namespace

TEST(IndicatorNotes, EachIdFindsTheFirstLineOfItsNameWithDollarsAsLineBreaks) {
  TempFolder folder;
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadIndicatorNoteLines(NotesFile(folder), &lines));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "VOLUME 成交量的说明") << "GBK read as UTF-8, without the CR";
  struct Case {
    int id;
    bool kline;
    const char* note;
  };
  const Case cases[] = {
      {9, true, "指数平滑异同移动平均线\r\n用于判断趋势"},  // "macd" in lower case, the first of two
      {12, true, ""},                                         // no name, though a VOLUME line is there
      {28, true, ""},
      {1, false, "量比指标"},
      {9, false, ""},  // no intraday note of that id
      {-11, true, "底部筹码"},
      {-25, true, "区间综合筹码\r\n第二行\r\n第三行"},
      {-14, true, ""},
      {24, true, ""},  // a name without a line
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindIndicatorNote(lines, IndicatorNoteName(c.id, c.kline)), c.note) << c.id << " " << c.kline;
}

TEST(IndicatorNotes, TheNameTablesAndAMissingFileOrAnEmptyName) {
  EXPECT_STREQ(IndicatorNoteName(33, true), "ARBR");
  EXPECT_STREQ(IndicatorNoteName(-21, true), "QJXTCM");
  EXPECT_STREQ(IndicatorNoteName(4, false), "PZYB");
  EXPECT_STREQ(IndicatorNoteName(32, true), "");
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadIndicatorNoteLines("/nonexistent/indnote.tb", &lines));
  EXPECT_TRUE(lines.empty());
  // A line without a space, or starting with one, has an empty name; an id
  // without a name still shows nothing.
  EXPECT_EQ(FindIndicatorNote({"整行文字", " 空名字"}, ""), "");
}

// The notes file the build puts beside the program: GB2312 text, one line
// per name, and a note for every indicator the terminal offers whose id has
// a name there, which tells of the terminal's own indicator of that id.
TEST(IndicatorNotes, TheShippedFileHoldsANoteForEveryIndicatorTheTerminalOffers) {
  const std::string path = QUILL_BIN_DIR "/data/indnote.tb";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) continue;
    ASSERT_LT(i + 1, bytes.size());
    const auto trail = static_cast<unsigned char>(bytes[i + 1]);
    ASSERT_TRUE(lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE)
        << "byte " << i << " is no GB2312 character";
    ++i;
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadIndicatorNoteLines(path, &lines));
  std::vector<std::string> wanted;
  int offered = 0;
  for (DWORD id = 1; id <= 85; ++id) {
    if (AfxGetSTTName(id).IsEmpty()) continue;
    ++offered;
    const std::string name = IndicatorNoteName(int(id), true);
    if (name.empty()) continue;
    wanted.push_back(name);
    const std::string note = FindIndicatorNote(lines, name);
    EXPECT_EQ(note.rfind(AfxGetSTTFullName(id).c_str(), 0), 0u) << id << " " << name << ": " << note;
    EXPECT_NE(note.find("\r\n"), std::string::npos) << name << ": what it is, then how it reads";
  }
  EXPECT_GT(offered, 60);
  for (DWORD id = 1; id <= 12; ++id) {
    const std::string name = IndicatorNoteName(int(id), false);
    if (AfxGetRlineSTTName(id).IsEmpty() || name.empty()) continue;
    wanted.push_back(name);
    const std::string note = FindIndicatorNote(lines, name);
    EXPECT_EQ(note.rfind(AfxGetRlineSTTName(id).c_str(), 0), 0u) << id << " " << name << ": " << note;
  }
  EXPECT_EQ(wanted.size(), 26u);
  // No line that no indicator reaches, and each name once.
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    names.push_back(line.substr(0, line.find(' ')));
  }
  std::sort(names.begin(), names.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(names, wanted);
}

TEST(InfoMineItems, OnlyValidDatesAreListedAndShownAsYearMonthDay) {
  struct Case {
    uint32_t date;
    bool listed;
  };
  for (Case c : {Case{0, false}, Case{19801230, false}, Case{19801231, true}, Case{20240305, true},
                 Case{99999999, true}, Case{100000000, false}, Case{0xFFFFFFFF, false}})
    EXPECT_EQ(IsListedMineDate(c.date), c.listed) << c.date;
  EXPECT_EQ(MineDateText(20240305), "2024年3月5日");
  EXPECT_EQ(MineDateText(19991231), "1999年12月31日");
}

TEST(InfoMineItems, TitlesAreCutToTheirFieldOnAWholeCharacter) {
  MineRecord r;
  // 200 ASCII bytes, then a double-byte character whose second byte would
  // be the 202nd: the field holds its first byte only.
  std::string title(200, 'a');
  title += wp::ToCodePage("公");
  std::memcpy(r.m_szTitle, title.data(), 201);
  r.m_szTitle[201] = 'x';  // past the field
  EXPECT_EQ(MineTitleText(r), std::string(200, 'a'));
  MineRecord short_;
  const std::string gbk = wp::ToCodePage("公司公告");
  std::memcpy(short_.m_szTitle, gbk.c_str(), gbk.size() + 1);
  EXPECT_EQ(MineTitleText(short_), "公司公告");
}

TEST(InfoMineItems, FileNamesStayInTheMineFolder) {
  struct Case {
    const char* name;
    const char* path;  // null: refused
  };
  const Case cases[] = {
      {"a.dat", "/mine/a.dat"},
      {"sub\\a.dat", "/mine/sub/a.dat"},
      {"sub/deep\\a.dat", "/mine/sub/deep/a.dat"},
      {"", nullptr},
      {"..\\a.dat", nullptr},
      {"sub\\..\\..\\a.dat", nullptr},
      {"/a.dat", nullptr},
      {"\\a.dat", nullptr},
      {"C:\\a.dat", nullptr},
      {"c:a.dat", nullptr},
      {"sub\\\\a.dat", nullptr},
      {".\\a.dat", nullptr},
      {"sub\\", nullptr},
  };
  for (const Case& c : cases) {
    char field[kMineFileNameSize + 1] = {};
    std::strncpy(field, c.name, kMineFileNameSize);
    const std::optional<std::string> path = MineBodyPath("/mine/", field);
    if (c.path)
      EXPECT_EQ(path.value_or("refused"), c.path) << c.name;
    else
      EXPECT_FALSE(path.has_value()) << c.name << " -> " << path.value_or("");
  }
  // A name that fills its field without a terminator is read to the field's end.
  char full[kMineFileNameSize + 1];
  std::memset(full, 'n', kMineFileNameSize);
  full[kMineFileNameSize] = 0;
  EXPECT_EQ(MineBodyPath("/mine", full).value_or("").size(), std::string("/mine/").size() + kMineFileNameSize);
}

TEST(InfoMineItems, TheBodyIsReadAtItsOffsetOnlyWhenItLiesWithinTheFile) {
  TempFolder folder;
  const std::string body = wp::ToCodePage("公告正文：本公司……");
  WriteBytes(folder / "sub/news.dat", std::string(10, 'x') + body + "tail");
  MineRecord r;
  std::strcpy(r.m_szFileName, "sub\\news.dat");
  r.m_dwBodyOffset = 10;
  r.m_dwBodyLength = uint32_t(body.size());
  EXPECT_EQ(ReadMineBody(folder.path(), r).value_or("none"), "公告正文：本公司……");

  struct Case {
    const char* name;
    uint32_t offset, length;
  };
  const uint32_t size = uint32_t(10 + body.size() + 4);
  const Case refused[] = {
      {"past the end", 10, size},
      {"offset past the end", size + 1, 1},
      {"a length near 4 GB", 10, 0xFFFFFFFFu},
      {"not cached", 10, 0},
  };
  for (const Case& c : refused) {
    MineRecord bad = r;
    bad.m_dwBodyOffset = c.offset;
    bad.m_dwBodyLength = c.length;
    EXPECT_FALSE(ReadMineBody(folder.path(), bad).has_value()) << c.name;
  }
  MineRecord whole = r;
  whole.m_dwBodyOffset = 0;
  whole.m_dwBodyLength = size;
  EXPECT_TRUE(ReadMineBody(folder.path(), whole).has_value()) << "the body may end at the file's end";
  MineRecord escaping = r;
  std::strcpy(escaping.m_szFileName, "..\\news.dat");
  WriteBytes(folder / "news.dat", std::string(100, 'y'));
  EXPECT_FALSE(ReadMineBody(folder / "sub", escaping).has_value()) << "the file is there, outside the folder";
  MineRecord missing = r;
  std::strcpy(missing.m_szFileName, "gone.dat");
  EXPECT_FALSE(ReadMineBody(folder.path(), missing).has_value());
}
