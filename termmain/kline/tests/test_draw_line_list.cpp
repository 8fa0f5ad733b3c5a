// The line store of a K-line chart over a tool of points: starting,
// selecting and dragging lines, the current line's operations, the line
// files of each stock and period, and the chart state's F2 sub-record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "draw_line_list.h"
#include "draw_line_records.h"
#include "kline_graph_base.h"
#include "line_doubles.h"
#include "stock_object.h"
#include "temp_folder.h"
#include "user_folders.h"
#include "wnd.h"

using namespace linetest;

namespace {

// A file that cannot be opened gives an empty string, so the callers' size checks also catch a
// missing file. Binary mode keeps the bytes and their count as they are on disk.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds what the line store needs around it: a host with two registered tools, a real window, a
// stock, bar data and a chart. The store is built on the address of context, so a test can change
// the stock, the data or the armed tool between two calls and the next call sees it.
class DrawLines : public ::testing::Test {
 protected:
  void SetUp() override {
    wp::SetUserConfigFolder(dir.path());
    host.plugins = dir / "Plugins";
    // AddRef takes the fixture's own reference, which TearDown releases. A test may therefore
    // clear host.registry without losing the object. The tools are registered by address and are
    // members, so they outlive the registry's use of them.
    registry = new CDrawToolRegistry(&host);
    registry->AddRef();
    host.registry = registry;
    ASSERT_EQ(registry->RegisterTool(&straight), 0);
    ASSERT_EQ(registry->RegisterTool(&arrow), 0);
    // A popup without a border, so its client area is the full 300 by 200 pixels. The store reads
    // the real cursor position, which needs a real window to convert client points to screen
    // points.
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "lines", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200},
                               nullptr, 0));
    CStockInfo info;
    info.SetMarketStkCode("SHHQ600000");
    stock = new CStockObject(info);
    view.graph = &chart;
    context = DrawContext{stock, &kdata, &host, owner.GetSafeHwnd(), &view};
  }
  void TearDown() override {
    // The list goes first, while the registry, the stock and the window still exist. Left to the
    // fixture's destructor, it would be destroyed after all three were gone.
    list.reset();
    if (::IsWindow(owner.GetSafeHwnd())) owner.DestroyWindow();
    host.registry = nullptr;
    registry->Release();
    stock->Release();
    wp::SetUserConfigFolder("");
  }
  // Built on first use, so a test can still set up the context before the store exists.
  CDrawLineList& List() {
    if (!list) list = std::make_unique<CDrawLineList>(&context);
    return *list;
  }
  // The cast holds because both registered tools are point tools. An index past the end throws
  // from at() and fails the test.
  PointLine* Line(size_t i) { return static_cast<PointLine*>(List().GetLines().at(i)); }
  // The mouse over the owner's client point, as the store reads it.
  void PointAt(int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(owner.GetSafeHwnd(), &p);
    ::SetCursorPos(p.x, p.y);
  }
  std::string FilePath(const char* name) { return dir / ("Plugins/DrawLines/" + std::string(name)); }

  TempFolder dir;
  LineHost host;
  CDrawToolRegistry* registry = nullptr;
  PointTool straight{"直线段"}, arrow{"单向箭头"};
  CWnd owner;
  CStockObject* stock = nullptr;
  // The two numbers become the end of the file's name: 6 and 3 give SHHQ600000.63t.
  NamedKData kdata{6, 3};
  FixedChart chart;
  ChartViewState view;
  DrawContext context;
  std::unique_ptr<CDrawLineList> list;
};

// Follows the order of decisions for a press. Without Ctrl, a line under the point wins over the
// armed tool; with Ctrl, the tool wins. The second press is one pixel beside the first, so a hit
// does not need the exact point.
TEST_F(DrawLines, APressStartsSelectsOrDragsALineByTheToolAndCtrl) {
  CDrawLineList& l = List();
  EXPECT_FALSE(l.BeginLine(&context, 50, 50)) << "no tool, no line";

  view.armedTool = &straight;
  l.SetDefaultColour(RGB(255, 255, 0));
  l.SetDefaultWidth(2);
  ASSERT_TRUE(l.BeginLine(&context, 50, 50));
  ASSERT_EQ(l.GetLines().size(), 1u);
  EXPECT_EQ(Line(0)->colour, RGB(255, 255, 0)) << "a new line takes the palette's colour";
  EXPECT_EQ(Line(0)->width, 2);
  EXPECT_TRUE(l.IsModified());

  // Over the line without Ctrl: it is selected and dragged, nothing new.
  ASSERT_TRUE(l.BeginLine(&context, 51, 50));
  EXPECT_EQ(l.GetLines().size(), 1u);
  EXPECT_EQ(l.GetCurrentLine(), Line(0));
  EXPECT_TRUE(Line(0)->selected);
  EXPECT_EQ(Line(0)->drags, 1);

  {
    // With Ctrl a new line starts over the old one, in the tool's own look.
    CtrlHeld ctrl(owner.GetSafeHwnd());
    // Ctrl counts as held only until this block ends, so the later presses are plain ones again.
    ASSERT_TRUE(l.BeginLine(&context, 51, 50));
  }
  ASSERT_EQ(l.GetLines().size(), 2u);
  EXPECT_EQ(Line(1)->colour, RGB(0, 0, 255));
  EXPECT_EQ(Line(1)->width, 3);
  // Still 1 from the earlier press: the one with Ctrl did not drag the line it was over.
  EXPECT_EQ(Line(0)->drags, 1);

  // A miss with no tool unselects.
  view.armedTool = nullptr;
  EXPECT_FALSE(l.BeginLine(&context, 200, 150));
  EXPECT_EQ(l.GetCurrentLine(), nullptr);
  EXPECT_FALSE(Line(0)->selected);

  // A tool that wants the chart asked is refused by a chart that says no.
  view.armedTool = &arrow;
  arrow.check = TRUE;
  chart.canDraw = FALSE;
  // The refused press must leave nothing behind, so the count is 3 after the accepted one that
  // follows and not 4.
  EXPECT_FALSE(l.BeginLine(&context, 120, 120));
  chart.canDraw = TRUE;
  EXPECT_TRUE(l.BeginLine(&context, 120, 120));
  EXPECT_EQ(l.GetLines().size(), 3u);
  EXPECT_EQ(l.GetHost(), &chart);
}

TEST_F(DrawLines, TheMouseFindsTheLineAndItsHandleAndTheCurrentLineIsEdited) {
  CDrawLineList& l = List();
  view.armedTool = &straight;
  ASSERT_TRUE(l.BeginLine(&context, 40, 40));
  ASSERT_TRUE(l.BeginLine(&context, 100, 100));
  view.armedTool = nullptr;
  // Set to zero so that the counts below belong to the one search that follows and not to the
  // presses.
  Line(0)->hitTests = Line(1)->hitTests = 0;

  PointAt(101, 100);
  // Receives the cursor's screen position, x and then y. The argument is optional: other calls
  // here leave it out or pass nullptr.
  int screen[2] = {0, 0};
  EXPECT_EQ(l.LineAtCursor(screen), Line(1));
  POINT expected{101, 100};
  ::ClientToScreen(owner.GetSafeHwnd(), &expected);
  EXPECT_EQ(screen[0], expected.x);
  EXPECT_EQ(screen[1], expected.y);
  // One hit test a line at most: the first hit ends the search.
  EXPECT_EQ(Line(0)->hitTests, 1);
  EXPECT_EQ(Line(1)->hitTests, 1);
  PointAt(150, 150);
  EXPECT_EQ(l.LineAtCursor(), nullptr);
  EXPECT_FALSE(l.SelectLineAtCursor(nullptr));

  PointAt(40, 40);
  ASSERT_TRUE(l.SelectLineAtCursor(nullptr));
  EXPECT_EQ(l.GetCurrentLine(), Line(0));
  EXPECT_EQ(l.GetCurrentLineAttr(), Line(0)->colour);
  l.SetCurrentLineAttr(RGB(1, 2, 3));
  EXPECT_EQ(Line(0)->colour, RGB(1, 2, 3));

  PointAt(100, 100);
  ASSERT_TRUE(l.SelectLineAtCursor(nullptr));
  EXPECT_FALSE(Line(0)->selected) << "the old current line is unselected";
  l.DeleteCurrentLine();
  ASSERT_EQ(l.GetLines().size(), 1u);
  // The line is given back through the tool that made it, and the current line is cleared with it,
  // so no pointer to a freed line remains.
  EXPECT_EQ(straight.destroyed, 1);
  EXPECT_EQ(l.GetCurrentLine(), nullptr);
  // Without a current line the colour is 0, which is also the value of black. GetCurrentLine is
  // what tells the two apart.
  EXPECT_EQ(l.GetCurrentLineAttr(), 0u);
  l.DeleteCurrentLine();  // none: nothing
  EXPECT_EQ(l.GetLines().size(), 1u);
}

// Ending the edit works in two steps. The first call only finishes the current line, at x 100; the
// second finds nothing being drawn and removes the incomplete line at x 60. That leaves 20 and
// 100. RemoveLines(FALSE) then finds nothing to take and returns false, while TRUE takes both,
// which brings the destroyed count to 1 + 2 = 3.
TEST_F(DrawLines, RemovingKeepsCompleteLinesUnlessAllGo) {
  CDrawLineList& l = List();
  view.armedTool = &straight;
  // The points lie 40 pixels apart so that no press lands on an earlier line, which would drag it
  // and add nothing.
  for (int x : {20, 60, 100}) ASSERT_TRUE(l.BeginLine(&context, x, 50));
  Line(1)->complete = FALSE;
  Line(2)->drawing = TRUE;
  PointAt(100, 50);
  view.armedTool = nullptr;
  ASSERT_TRUE(l.SelectLineAtCursor(nullptr));
  l.EndLineEdit();  // still being drawn: it is finished, nothing goes
  EXPECT_FALSE(Line(2)->drawing);
  EXPECT_EQ(l.GetLines().size(), 3u);
  l.EndLineEdit();  // finished: the unfinished ones go
  ASSERT_EQ(l.GetLines().size(), 2u);
  EXPECT_EQ(Line(1)->x, 100);
  EXPECT_FALSE(l.RemoveLines(FALSE));
  EXPECT_TRUE(l.RemoveLines(TRUE));
  EXPECT_TRUE(l.GetLines().empty());
  EXPECT_EQ(straight.destroyed, 3);
}

// Of the four calls only the first has a stock, bar data and a device context together. The others
// lack one of them each, so the count stays at 1.
TEST_F(DrawLines, LinesArePaintedInTheirOrderOnlyWithTheChartsData) {
  CDrawLineList& l = List();
  view.armedTool = &straight;
  ASSERT_TRUE(l.BeginLine(&context, 30, 30));
  CClientDC dc(&owner);
  l.DrawLines(&dc);
  EXPECT_EQ(Line(0)->draws, 1);
  context.kdata = nullptr;
  l.DrawLines(&dc);
  context.kdata = &kdata;
  context.stock = nullptr;
  l.DrawLines(&dc);
  context.stock = stock;
  l.DrawLines(nullptr);
  EXPECT_EQ(Line(0)->draws, 1);
}

TEST_F(DrawLines, AStocksLinesAreWrittenWholeAndReadBackAndNoLinesRemoveTheFile) {
  CDrawLineList& l = List();
  l.LoadLines();
  view.armedTool = &straight;
  ASSERT_TRUE(l.BeginLine(&context, 30, 40));
  view.armedTool = &arrow;
  ASSERT_TRUE(l.BeginLine(&context, 90, 80));
  l.SaveLines();
  const std::string path = FilePath("SHHQ600000.63t");
  EXPECT_EQ(l.LineFilePath(), path);
  const std::string bytes = ReadFile(path);
  // A line in the file is a 20-byte name field and the tool's 16 bytes, with no length or count
  // stored. The second name therefore starts at byte 36.
  ASSERT_EQ(bytes.size(), 2u * (20 + 16));
  EXPECT_EQ(drawlines::ToolNameOf(reinterpret_cast<const uint8_t*>(bytes.data()), 20), "直线段");
  EXPECT_EQ(drawlines::ToolNameOf(reinterpret_cast<const uint8_t*>(bytes.data()) + 36, 20), "单向箭头");
  EXPECT_FALSE(l.IsModified());
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // Loading replaces the list and does not add to it: the two lines in memory and the two in the
  // file make 2, not 4.
  l.LoadLines();
  ASSERT_EQ(l.GetLines().size(), 2u);
  EXPECT_EQ(Line(0)->GetTool(), &straight);
  EXPECT_EQ(Line(1)->GetTool(), &arrow);
  EXPECT_EQ(Line(1)->x, 90);
  EXPECT_EQ(Line(1)->y, 80);

  // Another period reads another file: none yet.
  kdata.Set(7, 3);
  // The name now ends in .73t, and no such file was written. A missing file is an empty list, not
  // an error.
  l.LoadLines();
  EXPECT_TRUE(l.GetLines().empty());
  kdata.Set(6, 3);
  l.LoadLines();
  EXPECT_EQ(l.GetLines().size(), 2u);

  l.RemoveLines(TRUE);
  l.SaveLines();
  EXPECT_FALSE(std::filesystem::exists(path)) << "no lines: no file";
  EXPECT_FALSE(l.IsModified());
}

// Goes through a good save, a failed one and a repeat: 36 bytes, then the same 36, then 72 for
// both lines. The middle step compares the whole content, because a damaged file could have the
// same size.
TEST_F(DrawLines, AFailedWriteKeepsTheOldFileAndTheChangedFlag) {
  CDrawLineList& l = List();
  l.LoadLines();
  view.armedTool = &straight;
  ASSERT_TRUE(l.BeginLine(&context, 30, 40));
  l.SaveLines();
  const std::string path = FilePath("SHHQ600000.63t");
  const std::string before = ReadFile(path);
  ASSERT_EQ(before.size(), 36u);

  ASSERT_TRUE(l.BeginLine(&context, 90, 40));
  straight.breakFileAfterSave = TRUE;
  l.SaveLines();
  EXPECT_EQ(ReadFile(path), before) << "the old lines stay";
  EXPECT_TRUE(l.IsModified()) << "the next save tries again";
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  straight.breakFileAfterSave = FALSE;
  l.SaveLines();
  EXPECT_EQ(ReadFile(path).size(), 72u);
  EXPECT_FALSE(l.IsModified());
}

TEST_F(DrawLines, AFileEndsAtAShortNameAnUnknownToolOrANameWithoutItsZero) {
  CDrawLineList& l = List();
  l.LoadLines();  // makes the folder
  const std::string path = FilePath("SHHQ600000.63t");
  // Builds one line as the file stores it: the 20-byte name field and four 32-bit numbers, 36
  // bytes in all. Both strings are made with an explicit length, since the zeros inside would
  // otherwise cut them short.
  auto record = [](const char* name, int32_t x) {
    uint8_t field[20];
    drawlines::PutToolName(field, name);
    std::string r(reinterpret_cast<char*>(field), 20);
    const int32_t v[4] = {x, 5, 0, 1};
    return r + std::string(reinterpret_cast<const char*>(v), sizeof v);
  };
  // The second case has a readable line after the unknown one and still expects 1. The file stores
  // no length for a tool's data, so without the tool there is no telling where the next name
  // starts.
  struct Case {
    std::string bytes;
    size_t lines;
    const char* why;
  } cases[] = {
      {record("直线段", 1) + record("单向箭头", 2), 2, "two lines"},
      {record("直线段", 1) + record("没有的工具", 2) + record("直线段", 3), 1, "an unknown tool ends the file"},
      {record("直线段", 1) + std::string(12, 'x'), 1, "a short name ends it"},
      {record("直线段", 1) + std::string(20, 'x') + std::string(16, '\0'), 1, "a name of 20 bytes without its zero"},
  };
  for (const Case& c : cases) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before LoadLines opens it. Truncating removes the previous case.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    l.LoadLines();
    EXPECT_EQ(l.GetLines().size(), c.lines) << c.why;
  }
}

// The code holds dots and a slash, which in a path would lead out of the lines folder. No name is
// formed from it, and lines can still be drawn; they are just not written.
TEST_F(DrawLines, CodesThatAreNoPlainNameGetNoFile) {
  CStockInfo info;
  info.SetMarketStkCode("SHHQ../x");
  auto* odd = new CStockObject(info);
  context.stock = odd;
  CDrawLineList& l = List();
  l.LoadLines();
  view.armedTool = &straight;
  ASSERT_TRUE(l.BeginLine(&context, 30, 40));
  l.SaveLines();
  EXPECT_EQ(l.LineFilePath(), "");
  std::error_code ec;
  size_t files = 0;
  // With the error code, a folder that does not exist counts as no files and does not throw.
  for (const auto& e : std::filesystem::directory_iterator(dir / "Plugins/DrawLines", ec)) files += e.is_regular_file();
  EXPECT_EQ(files, 0u);
  // The list goes before the stock it was working with, and the context gets the fixture's stock
  // back before the odd one is released, so it never points to a freed object.
  list.reset();
  context.stock = stock;
  odd->Release();
}

TEST_F(DrawLines, WhileChatLinkedTheOldStocksLinesGoAndNoFileIsRead) {
  CDrawLineList& l = List();
  l.LoadLines();
  view.armedTool = &straight;
  ASSERT_TRUE(l.BeginLine(&context, 30, 40));
  l.SaveLines();
  // The query is set through a free function and is not part of the fixture. TearDown does not
  // reset it, so the test must do so itself or later tests would run as linked.
  SetKLineChatLinkQuery([]() -> BOOL { return TRUE; });
  l.LoadLines();
  EXPECT_TRUE(l.GetLines().empty());
  EXPECT_FALSE(l.IsModified());
  ASSERT_TRUE(l.BeginLine(&context, 50, 40));
  l.SaveLines();  // linked: nothing written, and no stock remembered
  SetKLineChatLinkQuery(nullptr);
  l.SaveLines();
  EXPECT_EQ(ReadFile(FilePath("SHHQ600000.63t")).size(), 36u);
}

// In the state a line is two records with three-byte heads: the name, 3 + 20 = 23 bytes, and the
// data, 3 + 16 = 19. Two lines make 84 bytes. Unlike the line file, each record carries its
// length, so a reader can step over what it does not know.
TEST_F(DrawLines, TheStateRecordCarriesTheLinesAndItsWalkSkipsWhatItCannotRead) {
  CDrawLineList& l = List();
  view.armedTool = &straight;
  ASSERT_TRUE(l.BeginLine(&context, 30, 40));
  view.armedTool = &arrow;
  ASSERT_TRUE(l.BeginLine(&context, 90, 80));
  BYTE buffer[200];
  // Two bytes do not hold even a record's head, and the answer is 0, not -1. The other sizes fail
  // at different places: 22 is one short of the first name record, 40 leaves 14 bytes for 16 of
  // data, and 50 leaves 8 after the first line's 42.
  EXPECT_EQ(l.SaveToBlob(buffer, 2), 0);
  EXPECT_EQ(l.SaveToBlob(buffer, 22), -1) << "no room for the first name";
  EXPECT_EQ(l.SaveToBlob(buffer, 50), -1) << "no room for the second line";
  EXPECT_EQ(l.SaveToBlob(buffer, 40), -1) << "the tool's data does not fit";
  const int n = l.SaveToBlob(buffer, sizeof buffer);
  ASSERT_EQ(n, 2 * (23 + 19));

  // A check reads without changing the list, and frees what it read.
  const int destroyed = straight.destroyed + arrow.destroyed;
  EXPECT_EQ(l.LoadFromBlob(buffer, n, FALSE), 1);
  EXPECT_EQ(l.GetLines().size(), 2u);
  EXPECT_EQ(straight.destroyed + arrow.destroyed, destroyed + 2);

  CDrawLineList other(&context);
  EXPECT_EQ(other.LoadFromBlob(buffer, n, TRUE), 1);
  ASSERT_EQ(other.GetLines().size(), 2u);
  EXPECT_EQ(static_cast<PointLine*>(other.GetLines()[1])->x, 90);

  // A line record before any name, or after an unknown one, is skipped.
  std::vector<BYTE> odd;
  // Appends one record: the tag, the length with its low byte first, then the payload.
  auto add = [&](BYTE tag, const BYTE* p, int len) {
    odd.push_back(tag);
    odd.push_back(BYTE(len));
    odd.push_back(BYTE(len >> 8));
    odd.insert(odd.end(), p, p + len);
  };
  uint8_t unknown[20];
  drawlines::PutToolName(unknown, "没有的工具");
  // Offset 26 is where the first line's data starts, after its 23-byte name record and a
  // three-byte head. These are good bytes, so the line is skipped only for want of a known tool
  // before it.
  add(0xFE, buffer + 26, 16);
  add(0xFF, unknown, 20);
  add(0xFE, buffer + 26, 16);
  odd.insert(odd.end(), buffer + 42, buffer + n);  // the arrow's two records
  // The skipped records do not make the load fail. The two lines loaded earlier are replaced by
  // the arrow alone.
  EXPECT_EQ(other.LoadFromBlob(odd.data(), int(odd.size()), TRUE), 1);
  ASSERT_EQ(other.GetLines().size(), 1u);
  EXPECT_EQ(other.GetLines()[0]->GetTool(), &arrow);

  // Without the registry nothing changes.
  host.registry = nullptr;
  // The result is 1 here as well, so it does not tell that lines were read; only the list shows
  // that.
  EXPECT_EQ(other.LoadFromBlob(buffer, n, TRUE), 1);
  EXPECT_EQ(other.GetLines().size(), 1u);
}

}  // namespace
