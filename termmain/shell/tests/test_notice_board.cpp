/*
 * Follows a notice from the service's reply to its place on the screen: parsing, expiry, the
 * choice of what to show, the memory of what was read, and the search for a free slot. Each stage
 * is tested without a window or a service, and the current time is passed in, so the results do
 * not depend on the machine's clock. A CReadNoticeIds is given its file with Load before ids are
 * marked, because that file carries them to the next start.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "cst_time.h"
#include "notice_board.h"
#include "temp_folder.h"
#include "text_codec.h"

namespace {

using quill::mkt::CivilTime;

// Title and content stay unset, since expiry and choice are tested on id, type and time. The
// default time equals the now of the choice tests, so such a notice is current.
PopNotice Notice(uint32_t id, int32_t type, CivilTime t = Cst(2026, 12, 17)) {
  PopNotice n;
  n.id = id;
  n.type = type;
  n.year = t.year;
  n.month = t.month;
  n.day = t.day;
  n.hour = t.hour;
  n.minute = t.minute;
  n.second = t.second;
  return n;
}

// A line needs four separators, and what follows the fourth is content, even another separator.
// The lines end in CR LF, a lone CR or nothing, and each ending has to be accepted.
TEST(NoticeReply, LinesAndFieldsAsTheServiceWritesThem) {
  std::string reply = wp::ToCodePage(
      "17|$|1001|$|2026-12-17 9:30:05|$|开盘提示|$|今日|$|行情\r\n"
      "18|$|1011|$|bad time|$|网页|$|内容\r"
      "19|$|1010|$|2026-1-2 3:4:5|$|only three\r\n"
      "20|$|1010|$|2026-1-2 3:4:5|$|末行|$|");
  auto notices = ParseNoticeReply(reply);
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].id, 17u);
  EXPECT_EQ(notices[0].type, 1001);
  EXPECT_EQ(notices[0].hour, 9);
  EXPECT_EQ(notices[0].second, 5);
  EXPECT_EQ(notices[0].title, "开盘提示");
  EXPECT_EQ(notices[0].content, "今日|$|行情") << "the content runs to the end of the line";
  EXPECT_EQ(notices[1].id, 18u);
  EXPECT_EQ(notices[1].year, 0) << "a time that does not parse is all zero";
  EXPECT_EQ(notices[2].id, 20u) << "the line with three separators is left out";
  EXPECT_EQ(notices[2].content, "");
  EXPECT_TRUE(ParseNoticeReply("").empty());
}

// The limit is strict: exactly 24 hours is still current. Comparing day or year numbers alone
// would fail here, as 31 December 13:00 to 1 January 12:00 is only 23 hours.
TEST(NoticeExpiry, MoreThanOneDayAcrossMonthAndYearEnds) {
  struct Case {
    CivilTime notice, now;
    bool expired;
    const char* name;
  } cases[] = {
      {Cst(2026, 12, 16, 11), Cst(2026, 12, 17, 12), true, "25 hours"},
      {Cst(2026, 12, 16, 13), Cst(2026, 12, 17, 12), false, "23 hours"},
      {Cst(2026, 12, 31, 13), Cst(2027, 1, 1, 12), false, "23 hours across the year end"},
      {Cst(2026, 12, 31, 11), Cst(2027, 1, 1, 12), true, "25 hours across the year end"},
      {Cst(2024, 2, 28, 13), Cst(2024, 2, 29, 12), false, "into a leap day"},
      {Cst(2026, 10, 17), Cst(2026, 12, 17), true, "two months"},
      {Cst(2027, 1, 5), Cst(2026, 12, 17), false, "in the future"},
      {Cst(2026, 12, 16, 12), Cst(2026, 12, 17, 12), false, "exactly one day"},
  };
  for (const Case& c : cases) {
    PopNotice n = Notice(1, NOTICE_DATED, c.notice);
    EXPECT_EQ(IsNoticeExpired(n, c.now), c.expired) << c.name;
  }
}

TEST(NoticeChoice, OneDatedOneSingleAndEveryWebNoticeThatIsUnread) {
  CivilTime now = Cst(2026, 12, 17);
  std::vector<PopNotice> notices = {
      Notice(1, NOTICE_DATED, Cst(2026, 12, 10)),  // expired
      Notice(2, NOTICE_DATED),                    // shown
      Notice(3, NOTICE_DATED),                    // a second current one: skipped
      Notice(4, NOTICE_SINGLE),                   // shown
      Notice(5, NOTICE_SINGLE),                   // skipped
      Notice(6, NOTICE_WEB),                      // read already
      Notice(7, NOTICE_WEB),                      // shown
      Notice(8, 999),                             // never shown
      Notice(9, NOTICE_WEB),                      // shown
  };
  TempFolder t;
  CReadNoticeIds read;
  read.Load(t / "idread.dat");
  read.MarkRead(6);
  auto shown = ChooseNoticesToShow(notices, read, now);
  // These are positions in the vector, not ids: 1, 3, 6 and 8 are the notices with ids 2, 4, 7 and
  // 9.
  EXPECT_EQ(shown, (std::vector<size_t>{1, 3, 6, 8}));
}

TEST(NoticeChoice, AReadDatedNoticeLetsTheNextOneShow) {
  std::vector<PopNotice> notices = {Notice(1, NOTICE_DATED), Notice(2, NOTICE_DATED)};
  TempFolder t;
  CReadNoticeIds read;
  read.Load(t / "idread.dat");
  read.MarkRead(1);
  EXPECT_EQ(ChooseNoticesToShow(notices, read, Cst(2026, 12, 17)), (std::vector<size_t>{1}));
}

TEST(ReadNoticeIds, IdsSurviveARestartAsLittleEndianWords) {
  TempFolder t;
  const std::string path = t / "idread.dat";
  {
    CReadNoticeIds read;
    read.Load(path);
    EXPECT_EQ(read.size(), 0u) << "a missing file is an empty set";
    EXPECT_TRUE(read.MarkRead(0x01020304));
    EXPECT_TRUE(read.MarkRead(7));
    EXPECT_FALSE(read.MarkRead(7));
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // 0x01020304 is stored lowest byte first. The length 8 is needed because of the zero bytes:
  // without it the string would end after the 07.
  EXPECT_EQ(bytes, std::string("\x04\x03\x02\x01\x07\x00\x00\x00", 8));
  // Streaming stops at the zero byte, so only 09 is added and the file is 9 bytes long. The
  // temporary stream closes with this statement, before Load reads the file.
  std::ofstream(path, std::ios::app | std::ios::binary) << "\x09\x00";  // a partial id
  CReadNoticeIds again;
  again.Load(path);
  EXPECT_EQ(again.size(), 2u);
  EXPECT_TRUE(again.Contains(7));
  EXPECT_TRUE(again.Contains(0x01020304));
}

// A slot is the window plus 10 each way. From x = 736, y = 224 the second slot is at y = 48; a
// third would be at -128, above the frame, so the next columns start at x = 477 and 218.
TEST(NoticePlacement, ColumnsFillUpwardsFromTheBottomRightThenMoveLeft) {
  // A frame with room for two slots in a column: slots are 259 x 176.
  RECT frame{0, 0, 1000, 400};
  std::vector<POINT> taken;
  std::vector<POINT> placed;
  for (int i = 0; i < 5; ++i) {
    POINT p = PlaceNoticeWindow(frame, 249, 166, taken);
    placed.push_back(p);
    taken.push_back(p);
  }
  const LONG x0 = 1000 - 259 - 5, y0 = 400 - 176;
  EXPECT_EQ(placed[0].x, x0);
  EXPECT_EQ(placed[0].y, y0);
  EXPECT_EQ(placed[1].x, x0);
  EXPECT_EQ(placed[1].y, y0 - 176);
  EXPECT_EQ(placed[2].x, x0 - 259) << "the column is full: one slot to the left";
  EXPECT_EQ(placed[2].y, y0);
  EXPECT_EQ(placed[3].x, x0 - 259);
  EXPECT_EQ(placed[4].x, x0 - 2 * 259);
  // Every slot taken: the first one again.
  std::vector<POINT> all;
  for (LONG x = x0; x >= 0; x -= 259)
    for (LONG y = y0; y >= 0; y -= 176) all.push_back({x, y});
  POINT p = PlaceNoticeWindow(frame, 249, 166, all);
  EXPECT_EQ(p.x, x0);
  EXPECT_EQ(p.y, y0);
}

}  // namespace
