// The settings and chart dialogs: the drawing-line width and colour, the
// indicator notes, the information-mine reader, and through the main frame
// the quote-list columns, the domain and group chooser and the colour
// schemes spread to every open view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTreeWidget>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "color_scheme_dlg.h"
#include "domain.h"
#include "domain_choose_dlg.h"
#include "draw_tool_dlgs.h"
#include "frame_test_setting.h"
#include "indicator_note_dlg.h"
#include "info_mine_dlg.h"
#include "mine_index.h"
#include "names.h"
#include "profile.h"
#include "quote_list_shell.h"
#include "slist_columns_dlg.h"
#include "slist_view.h"
#include "static_doc.h"
#include "stock_container.h"
#include "temp_folder.h"
#include "terminal_ids.h"
#include "text_codec.h"
#include "ui_test_util.h"
#include "view_messages.h"

namespace {

namespace fs = std::filesystem;

// Four rounds serve ordinary updates. Steps that drive real mouse clicks or repaint the frame's
// views ask for eight.
void Pump(int rounds = 4) { uitest::Pump(rounds); }

// Message boxes answered from a queue (then with their default button),
// their texts kept.
class Boxes {
 public:
  // The log and the answer queue are function statics shared by all instances, so a new object
  // starts by emptying both. Keep one instance alive at a time: the destructor takes the hook away
  // whichever object set it.
  Boxes() {
    Log().clear();
    Answers().clear();
    wp::SetMessageBoxHook(&Answer);
  }
  ~Boxes() { wp::SetMessageBoxHook(nullptr); }
  void Then(int answer) { Answers().push_back(answer); }
  const std::vector<std::string>& Texts() const { return Log(); }
  // Forgets the texts but keeps the queued answers, so a test can drop earlier boxes from the log
  // without upsetting what it has lined up.
  void Clear() { Log().clear(); }

 private:
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static std::deque<int>& Answers() {
    static std::deque<int> answers;
    return answers;
  }
  // Installed as a plain function pointer, hence static and working on the static log and queue.
  // Answers are used in the order they were queued, one for each box; a null text is logged as an
  // empty string so that the box still counts.
  static int Answer(HWND, const char* text, const char*, UINT type) {
    Log().push_back(text ? text : "");
    if (Answers().empty()) return wp::DefaultButton(type);
    const int a = Answers().front();
    Answers().pop_front();
    return a;
  }
};

// Runs the dialog modally; step runs once its window is up, inside the
// modal loop, and ends it (or leaves that to the dialog).
INT_PTR RunModal(CDialog& dlg, std::function<void()> step) {
  // Has to be queued before DoModal, which does not return until the dialog ends. The poll answers
  // false until the window exists and is visible, then runs step once and answers true to stop.
  // step is copied into the poll while dlg is held by reference, which holds good because the
  // dialog outlives its own modal loop.
  uitest::RetryUntil([&dlg, step] {
    if (!::IsWindow(dlg.m_hWnd) || !dlg.IsWindowVisible()) return false;
    step();
    return true;
  });
  return dlg.DoModal();
}

// Sent, not posted: the button's handler has finished when this returns, so the next line of a
// test can read the outcome. If the handler opens a modal dialog, Press returns after that one has
// closed.
void Press(CWnd& dlg, UINT id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

std::string ItemText(CWnd& dlg, UINT id) {
  CString text;
  dlg.GetDlgItemText(int(id), text);
  return text.GetString();
}

}  // namespace

// ---- drawing tools ---------------------------------------------------------------

TEST(DrawToolDialogs, OnlyWidthsFromTwoToTenCloseTheWidthDialog) {
  // The member receives the typed number even when it is refused: starting from 5, typing 11
  // leaves 11 and "abc" or an empty field leaves 0. A caller therefore has to go by the dialog's
  // result before using the width.
  struct Case {
    const char* typed;
    bool accepted;
    UINT width;  // the member afterwards
  };
  const Case cases[] = {
      {"2", true, 2}, {"10", true, 10}, {"1", false, 1}, {"11", false, 11}, {"abc", false, 0}, {"", false, 0},
  };
  for (const Case& c : cases) {
    // Made afresh for each case, which empties the log, so the count of one box below belongs to
    // this case alone.
    Boxes boxes;
    CDrawToolSetDlg dlg;
    dlg.m_nThickWidth = 5;
    std::string shown;
    bool open = false, focused = false;
    int low = 0, high = 0;
    const INT_PTR result = RunModal(dlg, [&] {
      shown = ItemText(dlg, CDrawToolSetDlg::IDC_WIDTH);
      auto* spin = static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(CDrawToolSetDlg::IDC_SPIN));
      if (spin) spin->GetRange(low, high);
      dlg.SetDlgItemText(CDrawToolSetDlg::IDC_WIDTH, c.typed);
      Press(dlg, IDOK);
      // The dialog counts as open when its window exists, is visible and has no modal result yet;
      // the result stays negative until the dialog is ended.
      open = ::IsWindow(dlg.m_hWnd) && dlg.IsWindowVisible() && dlg.m_nModalResult < 0;
      CWnd* focus = CWnd::GetFocus();
      focused = focus && focus->m_hWnd == dlg.GetDlgItem(CDrawToolSetDlg::IDC_WIDTH)->m_hWnd;
      // A refused width leaves the modal loop running, so the step has to end it or DoModal would
      // never return. Posting lets the step finish first.
      if (open) dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(shown, "5") << c.typed;
    EXPECT_EQ(low, 2) << c.typed;
    EXPECT_EQ(high, 10) << c.typed;
    EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL) << c.typed;
    EXPECT_EQ(open, !c.accepted) << c.typed;
    EXPECT_EQ(dlg.m_nThickWidth, c.width) << c.typed;
    if (c.accepted) {
      EXPECT_TRUE(boxes.Texts().empty()) << c.typed;
    } else {
      // Asserted, not merely expected, because the next line indexes the first text.
      ASSERT_EQ(boxes.Texts().size(), 1u) << c.typed;
      EXPECT_EQ(boxes.Texts()[0], "粗线宽度值超出范围，请重新输入！     ");
      EXPECT_TRUE(focused) << c.typed << ": the width field takes the focus";
    }
  }
}

TEST(DrawToolDialogs, DefaultPutsTwoInTheFieldAndCancelChangesNothingForTheCaller) {
  CDrawToolSetDlg dlg;
  // 7 differs from both the default of 2 and the typed widths, so finding it again after Cancel
  // shows that Default touched the field and not the member.
  dlg.m_nThickWidth = 7;
  std::string after;
  bool open = false;
  EXPECT_EQ(RunModal(dlg,
                     [&] {
                       Press(dlg, CDrawToolSetDlg::IDC_DEFAULT);
                       after = ItemText(dlg, CDrawToolSetDlg::IDC_WIDTH);
                       open = dlg.IsWindowVisible();
                       dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
                     }),
            IDCANCEL);
  EXPECT_EQ(after, "2");
  EXPECT_TRUE(open);
  EXPECT_EQ(dlg.m_nThickWidth, 7u);

  // The picker holds a working colour of its own. It starts from SetColor, and GetColor takes it
  // over on OK but not on Cancel, which this dialog and the next one show in turn.
  CDrawLineColorDlg colour;
  colour.SetColor(RGB(10, 20, 30));
  COLORREF shown = 0;
  EXPECT_EQ(RunModal(colour,
                     [&] {
                       shown = colour.Picker().GetColour();
                       colour.Picker().SetColour(RGB(200, 0, 0));
                       colour.PostMessage(WM_COMMAND, IDCANCEL, 0);
                     }),
            IDCANCEL);
  EXPECT_EQ(shown, RGB(10, 20, 30));
  EXPECT_EQ(colour.GetColor(), RGB(10, 20, 30)) << "a cancelled pick is not the caller's";

  CDrawLineColorDlg picked;
  picked.SetColor(RGB(10, 20, 30));
  EXPECT_EQ(RunModal(picked,
                     [&] {
                       picked.Picker().SetColour(RGB(0, 128, 255));
                       picked.PostMessage(WM_COMMAND, IDOK, 0);
                     }),
            IDOK);
  EXPECT_EQ(picked.GetColor(), RGB(0, 128, 255));

  // Enter typed with the focus on the colour box presses 确定, the default
  // button, as it does anywhere else in the dialog; the box's own key is the
  // down arrow, which drops its palette.
  CDrawLineColorDlg typed;
  typed.SetColor(RGB(10, 20, 30));
  HWND focused = 0, box = 0;
  bool dropped = false;
  EXPECT_EQ(RunModal(typed,
                     [&] {
                       // The keys go to the dialog's top widget and not to the picker, so they
                       // take the dialog's own routing to whatever has the focus. Down must reach
                       // the box, Escape the open palette, and Return the default button.
                       CColourPicker& picker = typed.Picker();
                       box = picker.m_hWnd;
                       picker.SetFocus();
                       QWidget* top = uitest::WidgetOf(typed);
                       QTest::keyClick(top, Qt::Key_Down);
                       Pump();
                       dropped = picker.GetPopup() != nullptr;
                       QTest::keyClick(top, Qt::Key_Escape);  // closes the palette, not the dialog
                       Pump();
                       // Read after Escape and a pump, when the palette is gone, and before Return
                       // ends the dialog.
                       focused = ::GetFocus();
                       // Set in code once the palette is closed, so Return has a colour to confirm
                       // that differs from the starting one.
                       picker.SetColour(RGB(0, 200, 0));
                       QTest::keyClick(top, Qt::Key_Return);
                     }),
            IDOK);
  EXPECT_EQ(focused, box) << "the closed palette gives the box its focus back";
  EXPECT_TRUE(dropped);
  EXPECT_EQ(typed.GetColor(), RGB(0, 200, 0));
}

// ---- indicator notes -------------------------------------------------------------

TEST(IndicatorNoteDialog, ShowsTheFilesNoteOrTheTextItWasHanded) {
  TempFolder work;
  // The profile is shared by the whole process, so its work directory is kept here and put back at
  // the end; otherwise later tests would look into a folder that has been removed.
  const std::string old = AfxGetProfile().GetWorkDirectory().c_str();
  AfxGetProfile().SetWorkDirectory((work.path() + "/").c_str());
  struct Case {
    UINT id;
    BOOL kline;
    const char* handed;  // null: none
    bool withFile;
    const char* shown;
  };
  // With the file present, id 9 in k-line mode finds the MACD line and its $ becomes a line break,
  // id 12 finds no note and shows nothing, id 1 outside k-line mode finds LBZB, and the negative
  // id, carried as a large unsigned number, finds HYCW. Without the file the handed text is shown,
  // or nothing when that is null.
  const Case cases[] = {
      {9, TRUE, nullptr, true, "平滑异同\r\n第二行"},
      {12, TRUE, nullptr, true, ""},
      {1, FALSE, nullptr, true, "量比"},
      {UINT(-12), TRUE, nullptr, true, "行业筹码"},
      {9, TRUE, "自带的说明", false, "自带的说明"},
      {9, TRUE, nullptr, false, ""},
  };
  for (const Case& c : cases) {
    // Removed for each case, so that those without a file do not read the one a previous case
    // wrote.
    fs::remove_all(work / "data");
    if (c.withFile) {
      fs::create_directories(work / "data");
      // The stream is a temporary: it is flushed and closed at the end of this statement, before
      // the dialog looks for the file. The text is converted because the file holds code page
      // bytes, not UTF-8.
      std::ofstream(work / "data/indnote.tb", std::ios::binary)
          << wp::ToCodePage("VOLUME 成交量\r\nMACD 平滑异同$第二行\r\nLBZB 量比\r\nHYCW 行业筹码\r\n");
    }
    CIndicatorNoteDlg dlg(c.id, c.kline);
    dlg.SetNoteText(c.handed);
    std::string shown, button;
    CString caption;
    EXPECT_EQ(RunModal(dlg,
                       [&] {
                         shown = ItemText(dlg, CIndicatorNoteDlg::IDC_NOTE);
                         dlg.GetWindowText(caption);
                         button = ItemText(dlg, IDOK);
                         Press(dlg, IDOK);
                       }),
              IDOK);
    EXPECT_EQ(shown, c.shown) << c.id;
    EXPECT_EQ(std::string(caption.GetString()), "指标说明");
    EXPECT_EQ(button, "关 闭");
    EXPECT_EQ(dlg.IsFileRead(), c.withFile ? TRUE : FALSE);
  }
  AfxGetProfile().SetWorkDirectory(old.c_str());
}

// ---- information mines -------------------------------------------------------------

namespace {

// Offset and length count bytes in the news file as it lies on disk, in the code page, not UTF-8
// bytes or characters.
struct MineItem {
  uint32_t id, date;
  std::string title;  // UTF-8
  std::string file;
  uint32_t offset, length;
};

// An index of one Shanghai stock in a mine folder of its own, with its news
// files beside it.
class MineDialogTest : public ::testing::Test {
 protected:
  // The extension given here has to match the name that Write gives its index, and the folder path
  // ends in a slash because file names are appended to it directly.
  void SetUp() override {
    folder_ = work_.path() + "/mine/";
    fs::create_directories(folder_ + "sub");
    UseMineConfig({folder_, folder_, ".hid"});
  }
  // The window is destroyed before its C++ object, and the default configuration comes back last,
  // so that the dialog never runs under another folder than the one it was opened with.
  void TearDown() override {
    if (dlg_ && ::IsWindow(dlg_->m_hWnd)) dlg_->DestroyWindow();
    dlg_.reset();
    UseMineConfig({});
  }
  // Builds the index in memory as a 16-byte header followed by fixed-size records. Byte 14 takes
  // the low byte of the item count, so this helper suits fewer than 256 items. Call it before
  // Open, which hands the loaded index to the dialog.
  void Write(const std::vector<MineItem>& items) {
    std::string bytes(16, '\0');
    bytes[14] = char(items.size());
    for (const MineItem& it : items) {
      MineRecord r;
      r.m_dwId = it.id;
      r.m_dwDate = it.date;
      const std::string title = wp::ToCodePage(it.title);
      // Both fields are cut at their size in bytes, so a long title can end in the middle of a
      // two-byte character. The long-title test relies on exactly that.
      std::memcpy(r.m_szTitle, title.data(), std::min(title.size(), kMineTitleSize));
      std::memcpy(r.m_szFileName, it.file.data(), std::min(it.file.size(), kMineFileNameSize));
      r.m_dwBodyOffset = it.offset;
      r.m_dwBodyLength = it.length;
      uint8_t record[kMineRecordSize];
      EncodeMineRecord(r, record);
      bytes.append(reinterpret_cast<const char*>(record), kMineRecordSize);
    }
    // Another temporary stream, closed by the end of the statement, so that Load on the next line
    // finds the complete file.
    std::ofstream(folder_ + "SHHQ600000.hid", std::ios::binary) << bytes;
    ASSERT_TRUE(index_.Load(AfxMarketFromText("SHHQ"), "600000"));
  }
  // Creates the dialog modeless, so the test goes on running beside it. first is the index of the
  // item to show at the start, and the pump lets the selection and body settle before anything is
  // read.
  void Open(int first) {
    dlg_ = std::make_unique<CInfoMineDlg>(&index_, first, nullptr);
    ASSERT_TRUE(dlg_->Create(CInfoMineDlg::IDD, nullptr));
    dlg_->ShowWindow(SW_SHOW);
    Pump();
  }
  // Joins the date and title columns with a space, so one comparison covers the number of rows,
  // their order and both texts.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < dlg_->Items().GetItemCount(); ++i)
      rows.push_back(std::string(dlg_->Items().GetItemText(i, 0).GetString()) + " " +
                     dlg_->Items().GetItemText(i, 1).GetString());
    return rows;
  }
  std::string Body() {
    CString text;
    dlg_->Body().GetWindowText(text);
    return text.GetString();
  }
  // Gives -1 when no row is selected.
  int Selected() { return dlg_->Items().GetNextItem(-1, LVNI_SELECTED); }
  // Selects by row in the list control, as a user would, and leaves it to the dialog to react to
  // the change. SelectItem on the dialog is the other way in, used when code picks the item.
  void Choose(int row) {
    dlg_->Items().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
  }
  // In client coordinates of the dialog, so rectangles taken before and after a change compare
  // directly wherever the window stands on the screen.
  CRect RectOf(CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    dlg_->ScreenToClient(&r);
    return r;
  }

  // Members are destroyed in reverse order: the dialog goes before the index it points to, and the
  // temporary folder goes last.
  TempFolder work_;
  std::string folder_;
  CMineIndex index_;
  std::unique_ptr<CInfoMineDlg> dlg_;
};

}  // namespace

TEST_F(MineDialogTest, ListsValidDatesWithTheirTitlesAndShowsTheBodyOfTheChosenRecord) {
  const std::string first = wp::ToCodePage("第一篇公告的正文");
  const std::string second = wp::ToCodePage("第二篇");
  // The bodies lie back to back after a four-byte prefix. The first has eight characters of two
  // bytes each, so it covers bytes 4 to 19 and the second starts at 4 + 16 = 20. A wrong offset
  // would show part of the prefix or of the neighbouring text.
  std::ofstream(folder_ + "sub/news.dat", std::ios::binary) << "head" << first << second;
  // 199 single bytes and one two-byte character make 201 and still fit; the second character would
  // need 203. The reader has to drop the half left by the cut, which is why the expected row ends
  // in one character.
  std::string longTitle(199, 'T');
  longTitle += "公告";  // the second character would end past the field
  // The second record is left out of the list for its date, so from there on row and record
  // numbers differ: row 1 is the third record and row 2 the fourth. The names use both kinds of
  // slash, and either must find the file in the subfolder.
  Write({
      {1, 20240310, "三月十日公告", "sub\\news.dat", 4, uint32_t(first.size())},
      {2, 19801230, "日期不对", "sub\\news.dat", 4, 2},
      {3, 20240301, longTitle, "sub/news.dat", uint32_t(4 + first.size()), uint32_t(second.size())},
      {4, 20240201, "逃出目录", "..\\..\\news.dat", 0, 4},
  });
  std::ofstream(work_ / "news.dat", std::ios::binary) << "outside";
  Open(0);
  CString caption;
  dlg_->GetWindowText(caption);
  EXPECT_EQ(std::string(caption.GetString()), "信息地雷--600000");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"2024年3月10日 三月十日公告", "2024年3月1日 " + std::string(199, 'T') + "公",
                                              "2024年2月1日 逃出目录"}));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Body(), "第一篇公告的正文");
  // Past the left-out record the rows still show their own records.
  Choose(1);
  EXPECT_EQ(Body(), "第二篇");
  Choose(2);
  EXPECT_EQ(Body(), "第二篇") << "a name that leaves the folder shows nothing new";
  EXPECT_EQ(dlg_->Items().GetColumnWidth(0), 160);
  EXPECT_EQ(dlg_->Items().GetColumnWidth(1), 550);
}

TEST_F(MineDialogTest, AnUncachedItemIsAskedForOnceUntilAnotherIsAsked) {
  // Neither news file exists and both lengths are zero, so the dialog has no body to show and asks
  // for it.
  Write({{11, 20240310, "未下载甲", "a.dat", 0, 0}, {12, 20240309, "未下载乙", "b.dat", 0, 0}});
  Open(0);
  EXPECT_EQ(Body(), "请求数据，请稍等...");
  EXPECT_EQ(index_.GetRequestedId(), 11u);
  EXPECT_EQ(dlg_->LastRequestedId(), 11);
  // Emptied by hand, so that a repeated request would show itself by writing the waiting text
  // again. The same trick is used before item 0 is chosen for the last time.
  dlg_->Body().SetWindowText("");
  dlg_->SelectItem(0);
  EXPECT_EQ(Body(), "") << "the same item is not asked again";
  dlg_->SelectItem(1);
  EXPECT_EQ(Body(), "请求数据，请稍等...");
  EXPECT_EQ(index_.GetRequestedId(), 12u);
  dlg_->Body().SetWindowText("");
  // Just the latest request is remembered. Asking for item 1 replaced id 11 by 12, so item 0
  // counts as new again.
  dlg_->SelectItem(0);
  EXPECT_EQ(Body(), "请求数据，请稍等...") << "asked again after another one";
  EXPECT_EQ(index_.GetRequestedId(), 11u);
}

TEST_F(MineDialogTest, TheSplitterMovesBothEdgesAndClosingHidesTheDialogForTheNextItem) {
  // Two bodies of four bytes each in one file: the first at offset 0, the second at offset 4.
  std::ofstream(folder_ + "a.dat", std::ios::binary) << wp::ToCodePage("甲文乙文");
  Write({{1, 20240310, "甲", "a.dat", 0, 4}, {2, 20240309, "乙", "a.dat", 4, 4}});
  Open(0);
  // Taken before the splitter moves; the checks below are all relative to these two rectangles, so
  // they do not depend on the font or the template's size.
  const CRect list = RectOf(dlg_->Items()), body = RectOf(dlg_->Body());
  // Stands in for a drag by sending the notification the splitter would send when it is let go. A
  // delta of 17 lowers the shared edge: the list grows by 17, the top of the body goes down by 17
  // and its bottom stays.
  SplitterNotify nm{};
  nm.hdr.hwndFrom = dlg_->Splitter().m_hWnd;
  nm.hdr.idFrom = CInfoMineDlg::IDC_SPLITTER;
  nm.hdr.code = CSplitterBar::kMovedCode;
  nm.delta = 17;
  dlg_->SendMessage(WM_NOTIFY, CInfoMineDlg::IDC_SPLITTER, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(RectOf(dlg_->Items()).Height(), list.Height() + 17);
  EXPECT_EQ(RectOf(dlg_->Body()).top, body.top + 17);
  EXPECT_EQ(RectOf(dlg_->Body()).bottom, body.bottom);

  // Sized, the list keeps its height and the margins stay.
  CRect client;
  dlg_->GetClientRect(&client);
  // Sent by hand with a size 40 wider and 30 higher than the client area. The layout has to follow
  // the numbers in the message, so the checks use those and not the window's real size. The left
  // and top margins of the list are expected again at the right and the bottom.
  dlg_->SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width() + 40, client.Height() + 30));
  EXPECT_EQ(RectOf(dlg_->Items()).right, client.Width() + 40 - list.left);
  EXPECT_EQ(RectOf(dlg_->Items()).Height(), list.Height() + 17);
  EXPECT_EQ(RectOf(dlg_->Body()).bottom, client.Height() + 30 - list.top);

  const HWND window = dlg_->m_hWnd;
  // Closing hides this dialog instead of destroying it. The handle stays valid, so the next item
  // can be selected while it is hidden and then shown in the same window.
  dlg_->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_TRUE(::IsWindow(window));
  EXPECT_FALSE(dlg_->IsWindowVisible());
  dlg_->SelectItem(1);
  dlg_->ShowWindow(SW_SHOW);
  Pump();
  EXPECT_EQ(dlg_->m_hWnd, window);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Body(), "乙文");
  // An index of -1 is ignored: the selection stays where it was.
  dlg_->SelectItem(-1);
  EXPECT_EQ(Selected(), 1);
}

// ---- through the main frame --------------------------------------------------------

namespace {

// Gives each test an application, a document and a main frame over a temporary profile folder with
// three stocks. Message boxes are answered by the fixture, as one left open would block the test.
class DialogsFrame : public ::testing::Test {
 protected:
  // The document is registered before the frame is shown. Storing the profile at the end puts a
  // file on disk, so that tests can compare its content before and after a dialog.
  void SetUp() override {
    app_ = std::make_unique<CWinApp>("对话框测试");
    doc_ = OpenStaticDocument(nullptr);
    ASSERT_NE(doc_, nullptr);
    SetStaticDoc(doc_);
    frame_ = ShowTestFrame(*app_);
    ASSERT_NE(frame_, nullptr);
    AfxGetProfile().StoreProfile();
  }
  // The frame goes first, while its document still exists, and the pump lets pending work finish.
  // Any WM_QUIT is then taken off the queue, as it would end the next message loop that meets it.
  // The containers are shared by the process and have to be emptied for the next test.
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    Pump();
    MSG m;
    while (::PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    SetStaticDoc(nullptr);
    delete doc_;
    app_.reset();
    AfxGetTradeDomainContainer().RemoveAll();
    AfxGetPlateStockContainer().RemoveAll();
    AfxGetSListStockContainer().RemoveAll();
  }
  // For a command that opens a modal dialog this returns after the dialog has closed, so the step
  // for it must have been queued with WhenOpen beforehand.
  void Command(UINT id) { RunFrameCommand(frame_, id); }
  CSListView* ShowList() {
    ShowViewAndFocus(RUNTIME_CLASS(CSListView));
    Pump();
    return static_cast<CSListView*>(doc_->FindView(RUNTIME_CLASS(CSListView)));
  }
  // What the stored profile says, read back into a profile of its own.
  std::string StoredText() {
    // Returns the raw bytes of the file, or an empty string when it cannot be opened.
    std::ifstream in(AfxGetProfile().GetProfileFile().c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Queues step for the dialog with this caption and returns at once. The window must also be of
  // type D and visible before step runs. The caption pointer is kept and not copied, so pass a
  // literal; whatever step captures by reference must live until the dialog has closed.
  template <class D>
  static void WhenOpen(const char* caption, std::function<void(D&)> step) {
    uitest::RetryUntil([caption, step] {
      CWnd* w = CWnd::FromHandle(::FindWindow(nullptr, caption));
      auto* dlg = dynamic_cast<D*>(w);
      if (!dlg || !dlg->IsWindowVisible()) return false;
      step(*dlg);
      return true;
    });
  }

  // Declared before the setting, whose initializer takes the folder's path.
  TempFolder folder_;
  FrameTestSetting setting_{folder_.path(), {"SHHQ600000", "SZHQ000002", "SHHQ600001"}};
  Boxes boxes_;
  std::unique_ptr<CWinApp> app_;
  CStaticDoc* doc_ = nullptr;
  CMainFrame* frame_ = nullptr;
};

// Looks a row up by the variant number in its item data, since the position of a row can change
// with the profile's columns and with moves. Gives -1 when the variant is not listed.
int RowOf(CComboListCtrl& list, DWORD variant) {
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (list.GetItemData(row) == variant) return row;
  return -1;
}

std::vector<DWORD> Ids(const CSPDWordArray& a) { return std::vector<DWORD>(a.begin(), a.end()); }

// A flag is true when the reference value has been marked as unset, so an expected value reads as
// the list of what a change of days must invalidate. The order here is the order of the
// initializers in the tests.
struct References {
  bool diff, diffPercent, scopeHigh, scopeLow, scopeClose, ratio;
  bool operator==(const References&) const = default;
};

References Unset(const CStockInfo& s) {
  auto u = [](float v) { return !CStockInfo::IsSetReference(v); };
  return {u(s.m_fRefDiffClose), u(s.m_fRefDiffPercentClose), u(s.m_fRefScopeHigh),
          u(s.m_fRefScopeLow),  u(s.m_fRefScopeClose),         u(s.m_fRefRatioVolume)};
}

// Fills the six values in every listed stock with a number that counts as set, so any found unset
// afterwards was marked by the dialog.
void SetAllReferences(float v) {
  CStockContainer& list = AfxGetSListStockContainer();
  for (int i = 0; i < list.GetSize(); ++i) {
    CStockInfo& s = list.ElementAt(i);
    s.m_fRefDiffClose = s.m_fRefDiffPercentClose = s.m_fRefScopeHigh = s.m_fRefScopeLow = s.m_fRefScopeClose =
        s.m_fRefRatioVolume = v;
  }
}

}  // namespace

TEST_F(DialogsFrame, TheColumnDialogEditsDaysInPlaceAndMarksOnlyTheChangedReferences) {
  CSListView* view = ShowList();
  ASSERT_NE(view, nullptr);
  view->ShowList(9, CString(), -1, TRUE);
  Pump();
  ASSERT_GT(AfxGetSListStockContainer().GetSize(), 0);
  SetAllReferences(1.5f);
  // Sorted beforehand so that the reset after OK can be seen: the sort column goes from a positive
  // number back to -1.
  view->SortByColumn(3);
  ASSERT_GT(view->GetSortColumn(), 0);
  CStProfile& p = AfxGetProfile();
  p.SetDiffDays(5);

  std::vector<std::string> names, firstRow;
  bool comboOverCell = false, comboHidden = false;
  std::string chosen;
  WhenOpen<CSListColumnsDlg>("设置报价列表显示数据", [&](CSListColumnsDlg& dlg) {
    CComboListCtrl& list = dlg.Columns();
    for (int c = 0; c < 3; ++c) firstRow.push_back(list.GetItemText(0, c).GetString());
    for (int row = 0; row < list.GetItemCount(); ++row) names.push_back(list.GetItemText(row, 0).GetString());
    // Column 2 holds the days; for this variant it starts from the 5 set above.
    const int row = RowOf(list, 5);
    RECT cell{};
    list.GetCellRect(row, 2, &cell);
    // While the drop-down is open, two rows down and Enter choose 7日.
    uitest::RetryUntil([&list, row, cell, &comboOverCell] {
      // Queued before the click and answered while the events are pumped, once the click has
      // dropped the list. The combo has to lie over the cell, one pixel below its top and equally
      // wide. The keys are posted so that they arrive after this check returns; two steps down
      // from 5 give 7.
      if (!::IsWindow(list.Combo().m_hWnd) || !list.Combo().GetDroppedState()) return false;
      CRect combo;
      list.Combo().GetWindowRect(&combo);
      list.ScreenToClient(&combo);
      comboOverCell = list.GetEditRow() == row && combo.left == cell.left && combo.top == cell.top + 1 &&
                      combo.Width() == cell.right - cell.left;
      for (UINT key : {VK_DOWN, VK_DOWN, VK_RETURN}) list.Combo().PostMessage(WM_KEYDOWN, key, 0);
      return true;
    });
    // A real click on the cell.
    auto* tree = uitest::WidgetOf(list)->findChild<QTreeWidget*>();
    // The list's widget may contain the tree or be the tree itself, so both are tried.
    if (!tree) tree = qobject_cast<QTreeWidget*>(uitest::WidgetOf(list));
    QWidget* port = tree->viewport();
    // The cell's centre goes from the list's client area to the screen and from there into the
    // viewport, because the mouse events are delivered to the viewport, which has an origin of its
    // own.
    CPoint centre((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    list.ClientToScreen(&centre);
    const QPoint at = port->mapFromGlobal(QPoint(centre.x, centre.y));
    uitest::SendMouse(port, QEvent::MouseButtonPress, at);
    uitest::SendMouse(port, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Pump(8);
    chosen = list.GetItemText(row, 2).GetString();
    // After Enter the editor must be hidden and no row marked as being edited.
    comboHidden = !list.Combo().IsWindowVisible() && list.GetEditRow() == -1;
    Press(dlg, IDOK);
  });
  Command(ID_LIST_COLUMNS);
  EXPECT_TRUE(comboOverCell);
  EXPECT_EQ(chosen, "7日");
  EXPECT_TRUE(comboHidden);
  EXPECT_EQ(firstRow, (std::vector<std::string>{AfxGetVariantName(1, FALSE).c_str(), AfxGetSLHDescript(1).c_str(), ""}));
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.size(), size_t(kVariantCount));
  EXPECT_EQ(names[0], AfxGetVariantName(1, FALSE).c_str());
  EXPECT_EQ(names[4], AfxGetVariantName(5, FALSE).c_str());
  EXPECT_EQ(p.GetDiffDays(), 7);
  EXPECT_NE(StoredText().find("7"), std::string::npos);
  // Going from 5 to 7 days touches the difference alone; the percentage and the other four keep
  // their 1.5.
  for (int i = 0; i < AfxGetSListStockContainer().GetSize(); ++i)
    EXPECT_EQ(Unset(AfxGetSListStockContainer().ElementAt(i)), (References{true, false, false, false, false, false}))
        << i;
  EXPECT_EQ(view->GetSortColumn(), -1) << "the list was reset";
  CSListView::CellInfo header;
  // Find counts from zero among the profile's columns, while the view has one column in front of
  // them, hence the + 1. A missing column gives 0, which the assertion below catches.
  const int col = p.GetSListColumnsShow().Find(5) + 1;
  ASSERT_GT(col, 0);
  ASSERT_TRUE(view->GetCellInfo(0, col, &header));
  EXPECT_EQ(std::string(header.text.GetString()).rfind("7日", 0), 0u) << header.text.GetString();
}

TEST_F(DialogsFrame, RowsMoveWithTheirTextsDataCheckAndChoices) {
  CStProfile& p = AfxGetProfile();
  p.SetScopeDays(4);
  std::vector<std::string> boxTexts;
  std::string movedUp[3], movedDown[3];
  DWORD upData = 0, downData = 0;
  BOOL upCheck = FALSE, downCheck = FALSE;
  // Starts as true although false is expected, so the check fails if the step never ran.
  bool upChoices = false, neighbourChoices = true;
  WhenOpen<CSListColumnsDlg>("设置报价列表显示数据", [&](CSListColumnsDlg& dlg) {
    CComboListCtrl& list = dlg.Columns();
    const int row = RowOf(list, 11);
    // Unticked so that the row differs from a ticked neighbour, and the check state can be seen to
    // travel with it.
    list.SetCheck(row, FALSE);
    list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    Press(dlg, CSListColumnsDlg::IDC_UP);
    for (int c = 0; c < 3; ++c) movedUp[c] = list.GetItemText(row - 1, c).GetString();
    upData = DWORD(list.GetItemData(row - 1));
    upCheck = list.GetCheck(row - 1);
    upChoices = list.GetRowChoices(row - 1) && list.GetRowChoices(row - 1)->size() == 30;
    // After the move this position holds the row that was passed. It must not have inherited the
    // list of days.
    neighbourChoices = list.GetRowChoices(row) != nullptr;
    // Works without selecting again: the selection has moved up with the row, so Down brings the
    // same row back to where it started.
    Press(dlg, CSListColumnsDlg::IDC_DOWN);
    for (int c = 0; c < 3; ++c) movedDown[c] = list.GetItemText(row, c).GetString();
    downData = DWORD(list.GetItemData(row));
    downCheck = list.GetCheck(row);
    // The information boxes at the ends and without a row.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // Three boxes are provoked in turn: Up on the first row, Down on the last, and Up with nothing
    // selected. The deselecting between them makes the third one possible.
    Press(dlg, CSListColumnsDlg::IDC_UP);
    list.SetItemState(0, 0, LVIS_SELECTED);
    const int last = list.GetItemCount() - 1;
    list.SetItemState(last, LVIS_SELECTED, LVIS_SELECTED);
    Press(dlg, CSListColumnsDlg::IDC_DOWN);
    list.SetItemState(last, 0, LVIS_SELECTED);
    Press(dlg, CSListColumnsDlg::IDC_UP);
    boxTexts = boxes_.Texts();
    Press(dlg, IDCANCEL);
  });
  Command(ID_LIST_COLUMNS);
  const std::string scope[3] = {AfxGetVariantName(11, FALSE).c_str(), AfxGetSLHDescript(11).c_str(), "4日"};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(movedUp[c], scope[c]) << c;
    EXPECT_EQ(movedDown[c], scope[c]) << c;
  }
  EXPECT_EQ(upData, 11u);
  EXPECT_EQ(downData, 11u);
  EXPECT_FALSE(upCheck);
  EXPECT_FALSE(downCheck);
  EXPECT_TRUE(upChoices);
  EXPECT_FALSE(neighbourChoices) << "the row it passed has no choices";
  EXPECT_EQ(boxTexts, (std::vector<std::string>{"已经是第一条了。", "已经是最后一条了。",
                                                "请先选中左边列表中的某一项，然后执行该操作。"}));
}

TEST_F(DialogsFrame, DefaultThenCancelLeavesTheDefaultsUnstoredAndNoColumnsAsksFirst) {
  CStProfile& p = AfxGetProfile();
  // A single column and 9 days differ from the defaults, so a return to the defaults shows in
  // memory, while the stored text taken next shows whether the file was touched.
  p.GetSListColumnsShow().RemoveAll();
  p.GetSListColumnsShow().Add(1);
  p.SetDiffDays(9);
  p.StoreProfile();
  const std::string stored = StoredText();
  WhenOpen<CSListColumnsDlg>("设置报价列表显示数据", [&](CSListColumnsDlg& dlg) {
    // Answers the question that Default asks before it acts. The defaults then go straight into
    // the live profile, so Cancel does not bring the old columns back; it just leaves the file
    // alone.
    boxes_.Then(IDYES);
    Press(dlg, CSListColumnsDlg::IDC_DEFAULT);
    Press(dlg, IDCANCEL);
  });
  Command(ID_LIST_COLUMNS);
  CStProfile defaults;
  defaults.SetSListColumnsDefault();
  EXPECT_EQ(Ids(p.GetSListColumnsShow()), Ids(defaults.GetSListColumnsShow()));
  EXPECT_EQ(p.GetDiffDays(), 1) << "the days went back to their defaults";
  EXPECT_EQ(StoredText(), stored) << "nothing was stored";

  // No column ticked: No stays in the dialog, Yes stores the defaults.
  p.GetSListColumnsShow().RemoveAll();
  p.GetSListColumnsShow().Add(1);
  bool stayed = false;
  WhenOpen<CSListColumnsDlg>("设置报价列表显示数据", [&](CSListColumnsDlg& dlg) {
    CComboListCtrl& list = dlg.Columns();
    for (int row = 0; row < list.GetItemCount(); ++row) list.SetCheck(row, FALSE);
    // Drops the question asked by Default in the first half, so the log ends up with exactly the
    // two questions about having no column.
    boxes_.Clear();
    boxes_.Then(IDNO);
    Press(dlg, IDOK);
    // Read after the answer No: the dialog must still be there with OK usable, since the same
    // button is pressed again.
    stayed = dlg.IsWindowVisible() && dlg.GetDlgItem(IDOK)->IsWindowEnabled();
    boxes_.Then(IDYES);
    Press(dlg, IDOK);
  });
  Command(ID_LIST_COLUMNS);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>(2, "您没有选择任何列，使用缺省设置吗？")));
  EXPECT_EQ(Ids(p.GetSListColumnsShow()), Ids(defaults.GetSListColumnsShow()));
  EXPECT_NE(StoredText(), stored);
}

TEST_F(DialogsFrame, ChangingOnlyTheScopeDaysMarksTheThreeScopeValues) {
  ShowList()->ShowList(9, CString(), -1, TRUE);
  Pump();
  ASSERT_GT(AfxGetSListStockContainer().GetSize(), 0);
  SetAllReferences(2.5f);
  WhenOpen<CSListColumnsDlg>("设置报价列表显示数据", [&](CSListColumnsDlg& dlg) {
    CComboListCtrl& list = dlg.Columns();
    // Writes the cell's text directly, without the drop-down. On OK the dialog takes the days from
    // the text, so "12日" becomes 12.
    list.SetItemText(RowOf(list, 11), 2, "12日");
    Press(dlg, IDOK);
  });
  Command(ID_LIST_COLUMNS);
  EXPECT_EQ(AfxGetProfile().GetScopeDays(), 12);
  for (int i = 0; i < AfxGetSListStockContainer().GetSize(); ++i)
    EXPECT_EQ(Unset(AfxGetSListStockContainer().ElementAt(i)), (References{false, false, true, true, true, false}));
  // The volume ratio shows its days too and keeps them.
  SetAllReferences(2.5f);
  WhenOpen<CSListColumnsDlg>("设置报价列表显示数据", [&](CSListColumnsDlg& dlg) {
    CComboListCtrl& list = dlg.Columns();
    EXPECT_EQ(std::string(list.GetItemText(RowOf(list, 30), 2).GetString()), "5日");
    list.SetItemText(RowOf(list, 30), 2, "10日");
    Press(dlg, IDOK);
  });
  Command(ID_LIST_COLUMNS);
  EXPECT_EQ(AfxGetProfile().GetRatioVolumeDays(), 10);
  EXPECT_EQ(Unset(AfxGetSListStockContainer().ElementAt(0)), (References{false, false, false, false, false, true}));
}

TEST_F(DialogsFrame, TheChooserShowsTheChosenBoardOrGroupAndAddsGroups) {
  CDomainContainer& boards = AfxGetTradeDomainContainer();
  CDomainContainer& groups = AfxGetPlateStockContainer();
  // Names are kept in the code page inside the containers and converted back for display, so the
  // checks below compare UTF-8.
  for (const char* n : {"钢铁", "银行", "汽车"}) boards.AddDomain(wp::ToCodePage(n).c_str());
  for (const char* n : {"我的股票", "观察"}) groups.AddDomain(wp::ToCodePage(n).c_str());
  CSListView* list = ShowList();
  list->ShowList(9, CString(), -1, TRUE);
  Pump();
  // The cases run in this order and build on each other. OK without a pick expects the board
  // chosen by the case before it, and Cancel expects the group chosen before it. Boards give list
  // type 4 and groups list type 38.
  struct Case {
    UINT command;
    std::function<void(CDomainChooseDlg&)> act;
    int listType;
    const char* shown;
  };
  std::vector<std::string> listed;
  bool newShown = true;
  // Makes a step that picks a row and confirms it. Row and manner are captured by value because
  // the step runs after this call has returned. Selecting in code sends no notification, so the
  // double click is sent as its own command.
  auto pick = [](int row, bool doubleClick) {
    return [row, doubleClick](CDomainChooseDlg& d) {
      auto* names = static_cast<CListBox*>(d.GetDlgItem(CDomainChooseDlg::IDC_NAMES));
      names->SetCurSel(row);
      if (doubleClick)
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CDomainChooseDlg::IDC_NAMES, LBN_DBLCLK), LPARAM(names->m_hWnd));
      else
        Press(d, IDOK);
    };
  };
  const Case cases[] = {
      {ID_BOARD_MORE,
       [&](CDomainChooseDlg& d) {
         // The first case also records all the names offered and whether the button for a new
         // group is visible, then picks row 1, the second board.
         auto* names = static_cast<CListBox*>(d.GetDlgItem(CDomainChooseDlg::IDC_NAMES));
         for (int i = 0; i < names->GetCount(); ++i) {
           CString t;
           names->GetText(i, t);
           listed.push_back(t.GetString());
         }
         newShown = d.GetDlgItem(CDomainChooseDlg::IDC_NEW_GROUP)->IsWindowVisible();
         pick(1, false)(d);
       },
       4, "银行"},
      {ID_BOARD_MORE, pick(2, true), 4, "汽车"},
      {ID_BOARD_MORE, [](CDomainChooseDlg& d) { Press(d, IDOK); }, 4, "汽车"},
      {ID_GROUP_MORE, pick(1, false), 38, "观察"},
      {ID_GROUP_MORE, [](CDomainChooseDlg& d) { Press(d, IDCANCEL); }, 38, "观察"},
  };
  for (const Case& c : cases) {
    WhenOpen<CDomainChooseDlg>(c.command == ID_BOARD_MORE ? "选择板块" : "选择分组", c.act);
    Command(c.command);
    EXPECT_EQ(list->GetRequestedListType(), c.listType);
    EXPECT_EQ(std::string(list->GetDomainName().GetString()), c.shown);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"钢铁", "银行", "汽车"}));
  EXPECT_FALSE(newShown) << "no new group among the boards";
}

TEST_F(DialogsFrame, ANewGroupIsAddedSelectedAndStoredOnlyUnderANewName) {
  CDomainContainer& groups = AfxGetPlateStockContainer();
  groups.AddDomain(wp::ToCodePage("我的股票").c_str());
  struct Case {
    const char* typed;  // null cancels the name dialog
    const char* status;
    int count;
  };
  // The groups outlive the dialogs, so the counts carry over: the first case goes from one group
  // to two, and the duplicate, empty and cancelled names leave it at two. Cancelling also leaves
  // the status empty, unlike an empty name.
  const Case cases[] = {
      {"新分组", "添加新组成功。", 2},
      {"我的股票", "该分组已经存在，请重新命名。", 2},
      {"", "添加新组失败。", 2},
      {nullptr, "", 2},
  };
  for (const Case& c : cases) {
    CDomainChooseDlg dlg(frame_);
    dlg.SetMode(2);
    std::string status;
    int count = 0;
    CString selected;
    RunModal(dlg, [&] {
      // Queued before the button is pressed, because Press returns after the nested name dialog
      // has closed. The status, count and selection read below are therefore final.
      WhenOpen<CDialog>("请输入新分组名称", [&](CDialog& ask) {
        if (c.typed) {
          ask.SetDlgItemText(1000, c.typed);
          Press(ask, IDOK);
        } else {
          Press(ask, IDCANCEL);
        }
      });
      Press(dlg, CDomainChooseDlg::IDC_NEW_GROUP);
      status = ItemText(dlg, CDomainChooseDlg::IDC_STATUS);
      auto* names = static_cast<CListBox*>(dlg.GetDlgItem(CDomainChooseDlg::IDC_NAMES));
      count = names->GetCount();
      if (names->GetCurSel() >= 0) names->GetText(names->GetCurSel(), selected);
      Press(dlg, IDOK);
    });
    EXPECT_EQ(status, c.status) << (c.typed ? c.typed : "cancelled");
    EXPECT_EQ(count, c.count) << (c.typed ? c.typed : "cancelled");
    if (c.typed && std::string(c.typed) == "新分组") EXPECT_EQ(std::string(selected.GetString()), "新分组");
  }
  // Loaded from disk into a separate container, so the check does not see the groups in memory.
  // The new group follows the one that was there, at index 1.
  CDomainContainer stored;
  ASSERT_TRUE(stored.Load(AfxGetProfile().GetStkPlateFile()));
  ASSERT_EQ(stored.GetSize(), 2);
  EXPECT_EQ(wp::FromCodePage(stored.ElementAt(1).GetName().c_str()), "新分组");
}

namespace {

// The share of pixels in exactly this colour, as a whole percentage rounded down, and 0 for an
// empty picture. With 505 matches in 1000 pixels it gives 50, so a check for more than 50 needs at
// least 51 percent. The mask leaves alpha out of the comparison.
int Share(const QImage& picture, COLORREF colour) {
  const QRgb want = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
  return picture.width() * picture.height() ? n * 100 / (picture.width() * picture.height()) : 0;
}

}  // namespace

TEST_F(DialogsFrame, PreviewRepaintsTheViewsInAnotherSchemeAndCancelPutsTheFirstBack) {
  CSListView* list = ShowList();
  ASSERT_NE(list, nullptr);
  CStProfile& p = AfxGetProfile();
  CColorClassContainer& schemes = p.GetColorClassContainer();
  // Fixed starting points, dark scheme and solid flag off, so that the preview has to change both
  // and Cancel has to restore both.
  ASSERT_TRUE(schemes.SelectColorClass(CColorClass::BlackSchemeName()));
  p.SetSolidKLine(0);
  CColorClass light;
  light.SetName(CColorClass::LightSchemeName());
  light.SetColorAllOfOne();
  const COLORREF lightBack = light.GetColor(15), blackBack = p.GetColor(15);
  // If the two backgrounds were equal, the pixel shares below would prove nothing.
  ASSERT_NE(lightBack, blackBack);

  int previewShare = 0, solidThen = -1;
  std::string selectedThen;
  // This dialog is modeless: the command returns while it is open, so the test finds the window
  // and works on it directly without WhenOpen.
  Command(ID_COLOUR_SCHEME);
  CWnd* w = CWnd::FromHandle(::FindWindow(nullptr, "颜色设置"));
  auto* dlg = dynamic_cast<CColorSchemeDlg*>(w);
  ASSERT_NE(dlg, nullptr);
  auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(CColorSchemeDlg::IDC_SCHEMES));
  combo->SetCurSel(combo->FindStringExact(-1, CColorClass::LightSchemeName()));
  dlg->CheckDlgButton(CColorSchemeDlg::IDC_SOLID, BST_CHECKED);
  Press(*dlg, CColorSchemeDlg::IDC_PREVIEW);
  Pump(8);
  selectedThen = schemes.GetSelectedClass().GetName().c_str();
  solidThen = p.GetSolidKLine();
  // Taken from the grid's real picture, so it shows that the views were repainted and not merely
  // that the profile changed.
  previewShare = Share(uitest::Grab(list->Grid()), lightBack);
  EXPECT_EQ(selectedThen, CColorClass::LightSchemeName());
  EXPECT_EQ(solidThen, 1);
  EXPECT_GT(previewShare, 50) << "the quote list's grid is drawn on the new background";

  // Removed so that its presence after Cancel can come from nothing but a new store.
  fs::remove(p.GetProfileFile().c_str());
  // Kept because dlg dangles once the dialog has deleted itself; afterwards the handle is all that
  // may be asked about.
  const HWND window = dlg->m_hWnd;
  // A real click: the button goes with the dialog while its click runs.
  QWidget* cancel = uitest::WidgetOf(*dlg->GetDlgItem(IDCANCEL));
  uitest::SendMouse(cancel, QEvent::MouseButtonPress, QPoint(5, 5));
  uitest::SendMouse(cancel, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
  Pump(8);
  EXPECT_FALSE(::IsWindow(window)) << "the dialog went, deleting itself";
  EXPECT_EQ(std::string(schemes.GetSelectedClass().GetName().c_str()), CColorClass::BlackSchemeName());
  EXPECT_EQ(p.GetSolidKLine(), 0);
  EXPECT_GT(Share(uitest::Grab(list->Grid()), blackBack), 50);
  EXPECT_TRUE(fs::exists(p.GetProfileFile().c_str())) << "Cancel stores the profile";

  // OK keeps the choice and stores it.
  Command(ID_COLOUR_SCHEME);
  dlg = dynamic_cast<CColorSchemeDlg*>(CWnd::FromHandle(::FindWindow(nullptr, "颜色设置")));
  ASSERT_NE(dlg, nullptr);
  combo = static_cast<CComboBox*>(dlg->GetDlgItem(CColorSchemeDlg::IDC_SCHEMES));
  combo->SetCurSel(combo->FindStringExact(-1, CColorClass::LightSchemeName()));
  Press(*dlg, IDOK);
  Pump(8);
  EXPECT_EQ(std::string(schemes.GetSelectedClass().GetName().c_str()), CColorClass::LightSchemeName());
  // A separate profile reads the file again, so the check covers what OK stored. Its work
  // directory must be set before loading.
  CStProfile reread;
  reread.SetWorkDirectory(p.GetWorkDirectory().c_str());
  reread.LoadProfile();
  EXPECT_EQ(std::string(reread.GetColorClassContainer().GetSelectedClass().GetName().c_str()),
            CColorClass::LightSchemeName());
}

namespace {

// A view that notes when the colour message reaches it.
class RecordingView : public CView {
 public:
  // The log belongs to the test and must outlive the view.
  RecordingView(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void OnDraw(CDC*) override {}
  // Left empty on purpose: as in MFC, the base view deletes itself here, but these views belong to
  // a unique_ptr or stand on the stack.
  void PostNcDestroy() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Notes the message and still passes it on, so the base class handles it as usual.
    if (message == WM_VIEW_COLORSCHANGED) log_->push_back(name_);
    return CView::WindowProc(message, wParam, lParam);
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class RecordingShell : public IQuoteListShell {
 public:
  // Matches by class name and gives null for a view that is not open, such as the quote list in
  // this test. The shell keeps ownership of what it returns.
  CView* FindView(CDocument*, CRuntimeClass* cls) override {
    for (auto& v : views)
      if (cls && v.first == cls->m_lpszClassName) return v.second.get();
    return nullptr;
  }
  std::vector<std::pair<std::string, std::unique_ptr<RecordingView>>> views;
};

}  // namespace

TEST(RedrawAllViews, ReachesEveryOpenViewAndTheFrameInOrderWithoutAQuoteList) {
  std::vector<std::string> log;
  RecordingShell shell;
  // Created in another order than the one expected below, so the log shows the order
  // RedrawAllViews follows and not the order of the shell's list.
  for (const char* name : {"CTradeAnalysisView", "CBaseView", "CGraphView", "CRankingView", "CRealTimeView",
                           "CMultiSortView"}) {
    auto view = std::make_unique<RecordingView>(name, &log);
    ASSERT_TRUE(view->CreateEx(0, "AfxWnd", name, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    shell.views.emplace_back(name, std::move(view));
  }
  RecordingView frame("frame", &log);
  ASSERT_TRUE(frame.CreateEx(0, "AfxWnd", "frame", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // The recorder takes the main window's place so that the message to the frame is logged too. The
  // old window is put back after the call.
  CWnd* oldMain = AfxGetMainWnd();
  AfxSetMainWnd(&frame);
  SetQuoteListShell(&shell);
  RedrawAllViews();
  // Pumped while the shell and main window are still set, so that messages waiting in the queue
  // are logged as well.
  Pump();
  SetQuoteListShell(nullptr);
  AfxSetMainWnd(oldMain);
  // Seven entries for six views and the frame, so none is reached twice. The frame comes fifth,
  // ahead of the last two views.
  EXPECT_EQ(log, (std::vector<std::string>{"CGraphView", "CRealTimeView", "CMultiSortView", "CBaseView", "frame",
                                           "CRankingView", "CTradeAnalysisView"}));
  // The windows go while their C++ objects and the log still exist; PostNcDestroy leaves the
  // objects to their owners.
  for (auto& v : shell.views) v.second->DestroyWindow();
  frame.DestroyWindow();
}
