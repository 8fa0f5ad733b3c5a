// The F10 view offscreen, with a request object that answers as each test
// sets it: its controls and their places, the stock and provider roads with
// and without the F10 service, packets of every kind (those it must not
// take included), and what it paints and prints.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "byte_io.h"
#include "gzip_member.h"
#include "f10_view_fixture.h"
#include "md5.h"
#include "profile.h"
#include "print.h"
#include "ui_qt.h"
#include "view_messages.h"

using namespace f10test;
using listtest::Pump;

namespace {

// Drives an F10 view from outside and checks it through its labels, its text control, its pixels
// and the files it leaves. A test first sets up the service state in net and the cache files it
// wants, then opens the view, then sets the stock, because the stock change is where files are
// loaded or a request goes out. Answers are handed over as packet bytes, and their effect is read
// back from the tabs, the shown text, the stored content and the two provider numbers. Message
// boxes collect in boxes, so a test clears that list before it expects a new one.
std::string FileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void Md5(const std::string& s, uint8_t out[16]) {
  Md5Digest(reinterpret_cast<const uint8_t*>(s.data()), int(s.size()), out);
}

// GetWindowRect answers in screen coordinates; converting them to the parent's client area makes
// the result independent of where the frame stands.
CRect WindowIn(CWnd& child, CWnd* parent) {
  CRect r;
  child.GetWindowRect(&r);
  parent->ScreenToClient(&r);
  return r;
}

std::string Utf8(const std::string& gbk) { return wp::FromCodePage(gbk); }

class BaseView : public F10ViewTest {};

TEST_F(BaseView, ItsControlsAndTheFramesQuestions) {
  ASSERT_NE(OpenView(), nullptr);
  // The view has to put its window on the receiver list when it opens. The end of this test checks
  // the other half, that destroying the frame takes it off again.
  EXPECT_NE(std::find(net.receivers.begin(), net.receivers.end(), view->m_hWnd), net.receivers.end());
  EXPECT_EQ(view->GetDlgItem(2555), &view->TextControl());
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(view->GetDlgItem(2557 + i), &view->Tab(i)) << i;
    EXPECT_EQ(view->Tab(i).GetItemIndex(), i);
    // Eight spaces are the title of a tab before anything was loaded. An emptied tab has an empty
    // title instead, and other tests rely on that difference to tell "nothing yet" from "cleared".
    EXPECT_EQ(TabTexts()[size_t(i)], "        ");
  }
  CString label;
  view->ProviderLabel().GetWindowText(label);
  EXPECT_EQ(std::string(label.GetString()), "　巨潮F10 ▼ ");
  EXPECT_EQ(view->ProviderLabel().GetItemIndex(), 123);
  EXPECT_EQ(view->ProviderLabel().GetTextColour(), RGB(125, 125, 123));
  EXPECT_EQ(WindowIn(view->ProviderLabel(), view).TopLeft(), CPoint(35, 22));
  EXPECT_EQ(view->TextControl().SendMessage(EM_GETMARGINS), LRESULT(MAKELONG(20, 20)));
  EXPECT_TRUE(view->TextControl().GetStyle() & ES_READONLY);

  char title[64] = {};
  EXPECT_EQ(view->SendMessage(WM_VIEW_GETTITLE, sizeof title, LPARAM(title)), LRESULT(std::strlen("F10基本信息")));
  EXPECT_STREQ(title, "F10基本信息");
  // Six bytes hold "F10" and its NUL with two to spare. The next character takes three bytes in
  // UTF-8, so the title has to end after three bytes instead of in the middle of a character.
  char cut[6] = {};
  view->SendMessage(WM_VIEW_GETTITLE, sizeof cut, LPARAM(cut));
  EXPECT_STREQ(cut, "F10") << "cut on a whole character";
  int command = 0;
  EXPECT_EQ(view->SendMessage(WM_VIEW_GETCOMMANDID, 0, LPARAM(&command)), 0);
  EXPECT_EQ(command, 32787);
  // A null target must be survived; there is nothing to compare, so the line passes by returning.
  view->SendMessage(WM_VIEW_GETCOMMANDID, 0, 0);

  // The handle is copied first because the view goes away with its frame. The fixture's pointer is
  // then set to null so that nothing later uses a destroyed window.
  const HWND hwnd = view->m_hWnd;
  view->GetParentFrame()->DestroyWindow();
  Pump();
  view = nullptr;
  EXPECT_NE(std::find(net.unregistered.begin(), net.unregistered.end(), hwnd), net.unregistered.end());
}

// firstX is the left edge of the first tab in each row and step the distance to its neighbour.
// With tabs false the last three numbers are not looked at.
struct LayoutCase {
  int width;
  bool tabs;
  int firstX, step, fontHeight;
};

TEST_F(BaseView, TheTabsSitInTwoRowsFromSevenHundredSixtyTwoPixels) {
  ASSERT_NE(OpenView(), nullptr);
  // a = w / 15, b = (w / 2 - 4a - 300) / 3 within 0..25, x0 = w / 2 - 4a - 3b.
  const LayoutCase cases[] = {{761, false, 0, 0, 0},     {762, true, 181, 50, 12}, {1000, true, 236, 66, 13},
                              {1200, true, 280, 80, 16}, {1600, true, 301, 131, 18}};
  // The step is a + b. At width 1600, a = 106 and b = 76 / 3 = 25, so the rows start at 800 - 424
  // - 75 = 301 and step by 131, which puts tab 9 at 432 in the second row. At 1000 the bracket is
  // negative, b is held at 0, and the tabs start at 236 and step by 66.
  for (const LayoutCase& c : cases) {
    view->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, 600));
    Pump();
    const CRect text = WindowIn(view->TextControl(), view);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(bool(view->Tab(i).IsWindowVisible()), c.tabs) << c.width << " tab " << i;
      if (!c.tabs) continue;
      const CRect tab = WindowIn(view->Tab(i), view);
      EXPECT_EQ(tab.left, c.firstX + (i % 8) * c.step) << c.width << " tab " << i;
      EXPECT_EQ(tab.top, i < 8 ? 2 : 28) << c.width << " tab " << i;
      EXPECT_EQ(view->Tab(i).GetLogFontRecord().lfHeight, c.fontHeight) << c.width;
    }
    if (c.tabs) {
      // With tabs on show the text starts at 55, under both rows, and ends 5 pixels above the
      // bottom of the view.
      EXPECT_EQ(text, CRect(0, 55, c.width, 600 - 5)) << c.width;
      EXPECT_EQ(view->TabLogFont().lfHeight, c.fontHeight);
      EXPECT_STREQ(view->TabLogFont().lfFaceName, "宋体");
      EXPECT_EQ(view->TabLogFont().lfCharSet, 134);
    } else {
      EXPECT_EQ(text, CRect(0, 0, c.width, 600)) << "the text takes the whole view";
    }
  }
}

TEST_F(BaseView, WithoutTheServiceTheCacheIsShownAndTabsTurnTheSections) {
  const Sample s = MakeSample(5, "缓存");
  // The cache is written before the view opens and the stock is set, since without the service the
  // stock change loads it straight away.
  WriteCache(3, "SHHQ600000", s);
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  EXPECT_EQ(view->Key(), "SHHQ600000");
  EXPECT_TRUE(net.f10Requests.empty()) << "nothing is asked of a service that is not there";
  const std::vector<std::string> tabs = TabTexts();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs[size_t(i)], "节" + std::to_string(i));
  for (int i = 5; i < 16; ++i) EXPECT_EQ(tabs[size_t(i)], "") << i;
  // rfind with position 0 can match only at the very start, so this asks that the shown text
  // begins with the section and leaves open what follows it.
  EXPECT_EQ(ShownText().rfind(s.Section(0), 0), 0u);
  EXPECT_EQ(view->LastShownProvider(), 3);
  EXPECT_EQ(view->BufferProvider(), 3);
  EXPECT_EQ(view->Tab(0).GetTextColour(), RGB(255, 0, 0));

  // A click on tab 3 (as the label sends it) shows its section and turns it red.
  NMHDR click{view->Tab(3).m_hWnd, 2560, CLinkLabel::kNotifyCode};
  view->SendMessage(WM_NOTIFY, 2560, LPARAM(&click));
  // The notification carries the tab's control number, 2557 + 3 = 2560, and the view gets the
  // section from it.
  EXPECT_EQ(view->CurrentSection(), 3);
  EXPECT_EQ(ShownText().rfind(s.Section(3), 0), 0u);
  EXPECT_EQ(view->Tab(3).GetTextColour(), RGB(255, 0, 0));
  EXPECT_EQ(view->Tab(0).GetTextColour(), AfxGetProfile().GetColor(14));
  // Through a real click on the label too.
  const CRect tab1 = WindowIn(view->Tab(1), &view->Tab(1));
  // tab1 is the label's rectangle in its own client coordinates, so the point lies two pixels
  // inside its corner. Press and release hit the same point, and the label itself then sends the
  // notification that was sent by hand above.
  view->Tab(1).SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tab1.left + 2, tab1.top + 2));
  view->Tab(1).SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(tab1.left + 2, tab1.top + 2));
  Pump();
  EXPECT_EQ(view->CurrentSection(), 1);
  EXPECT_EQ(ShownText().rfind(s.Section(1), 0), 0u);

  // The same stock again changes nothing.
  SetStock("SHHQ600000");
  // Section 1 is still chosen, which shows that the text was not loaded anew: a load starts at
  // section 0, as the next stock change does.
  EXPECT_EQ(view->CurrentSection(), 1);
  EXPECT_EQ(TabTexts()[4], "节4");
  // Another stock without files empties the tabs and the text.
  SetStock("SHHQ600001");
  EXPECT_EQ(view->Key(), "SHHQ600001");
  EXPECT_EQ(TabTexts()[0], "");
  EXPECT_EQ(ShownText(), "");
  EXPECT_EQ(view->CurrentSection(), 0);
}

TEST_F(BaseView, WithTheServiceNothingShowsUntilTheAnswerAndTheRequestCarriesTheCachesDigests) {
  const Sample s = MakeSample(3, "缓存");
  WriteCache(3, "SHHQ600000", s);
  // The service has to count as connected before the stock is set, for that is when the view
  // chooses between asking and showing the cache at once.
  net.connected[SERVICEID_F10] = 1;
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  EXPECT_EQ(TabTexts()[0], "        ") << "nothing shows before the answer";
  EXPECT_EQ(ShownText(), "");
  ASSERT_EQ(net.f10Requests.size(), 1u);
  EXPECT_EQ(net.f10Requests[0].first, 3);
  quill::f10::RequestRecord r;
  ASSERT_TRUE(quill::f10::ReadRequestRecord(net.f10Requests[0].second.data(), net.f10Requests[0].second.size(), &r));
  EXPECT_EQ(r.key, "SHHQ600000");
  // The request carries the MD5 of the cached text and index exactly as they lie in the files,
  // which lets the service answer with a header alone when both are current.
  uint8_t text[16], index[16];
  Md5(s.text, text);
  Md5(s.index, index);
  EXPECT_EQ(std::memcmp(r.textDigest, text, 16), 0);
  EXPECT_EQ(std::memcmp(r.indexDigest, index, 16), 0);

  // The short answer: the cache is current and now shows.
  EXPECT_EQ(view->OnF10Data(quill::f10::BuildNoDataPacket(3, "SHHQ600000").data()), 1);
  EXPECT_EQ(TabTexts()[2], "节2");
  EXPECT_EQ(ShownText().rfind(s.Section(0), 0), 0u);
}

TEST_F(BaseView, ANewTextIsShownAndStoredAndTheSameAgainWritesNothing) {
  net.connected[SERVICEID_F10] = 1;
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  // No cache was written, yet one request still goes out, so the packet below is the first content
  // this view gets.
  ASSERT_EQ(net.f10Requests.size(), 1u);
  const Sample s = MakeSample(4, "新");
  const std::vector<uint8_t> packet = StoredPacket(3, "SHHQ600000", s);
  Deliver(packet);
  EXPECT_EQ(TabTexts()[3], "节3");
  EXPECT_EQ(ShownText().rfind(s.Section(0), 0), 0u);
  // The path is made of the provider's folder, the market tag and the code: provider 3 and
  // SHHQ600000 give JcF10, SHHQ and 600000. The text goes to .txt and the index to .f10.
  EXPECT_EQ(FileText(Work() + "/data/Info/JcF10/SHHQ/600000.txt"), s.text);
  EXPECT_EQ(FileText(Work() + "/data/Info/JcF10/SHHQ/600000.f10"), s.index);
  uint8_t digest[16];
  Md5(s.text, digest);
  EXPECT_EQ(std::memcmp(view->TextDigest(), digest, 16), 0);

  // The same packet again: no file is written, nothing is shown again.
  std::filesystem::remove(CachePath(3, "SHHQ600000", true));
  std::filesystem::remove(CachePath(3, "SHHQ600000", false));
  // Tab 2 is chosen so that a second showing, which would start at section 0, could not pass for
  // the state already there.
  NMHDR click{view->Tab(2).m_hWnd, 2559, CLinkLabel::kNotifyCode};
  view->SendMessage(WM_NOTIFY, 2559, LPARAM(&click));
  // The marker replaces the section in the control only, not in the content. If the repeated
  // packet were shown again, the marker would be overwritten.
  view->TextControl().SetWindowText("kept");
  EXPECT_EQ(view->OnF10Data(packet.data()), 1);
  EXPECT_FALSE(std::filesystem::exists(CachePath(3, "SHHQ600000", false)));
  EXPECT_FALSE(std::filesystem::exists(CachePath(3, "SHHQ600000", true)));
  EXPECT_EQ(ShownText(), "kept");

  // A changed text without an index block is stored but not shown.
  const Sample changed = MakeSample(4, "改");
  EXPECT_EQ(view->OnF10Data(StoredPacket(3, "SHHQ600000", changed, false).data()), 1);
  EXPECT_EQ(FileText(CachePath(3, "SHHQ600000", false)), changed.text);
  EXPECT_EQ(ShownText(), "kept");
  // Content and screen now differ: the content holds the changed text while the control keeps its
  // marker. A return of 1 therefore means the packet was taken, not that it was shown.
  EXPECT_EQ(view->Content().Text(), changed.text);
}

TEST_F(BaseView, MoreThanSixteenSectionsGiveSixteenTitles) {
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  const Sample s = MakeSample(20, "多");
  EXPECT_EQ(view->OnF10Data(StoredPacket(3, "SHHQ600000", s).data()), 1);
  const std::vector<std::string> tabs = TabTexts();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(tabs[size_t(i)], "节" + std::to_string(i));
  view->ShowSection(5);
  EXPECT_EQ(view->CurrentSection(), 5);
  // Sections 17 and 19 exist in this sample of 20 and 300 does not, yet they are treated alike.
  // The control is emptied each time, so finding section 5 there proves it was written again and
  // not merely left.
  for (uint16_t above : {17, 19, 300}) {
    view->TextControl().SetWindowText("");
    view->ShowSection(above);
    EXPECT_EQ(view->CurrentSection(), 5) << above;
    EXPECT_EQ(ShownText().rfind(s.Section(5), 0), 0u) << "the current section again";
  }
  // 16 is the highest number accepted, one above the last tab, so this section can be shown
  // although no tab stands for it.
  view->ShowSection(16);
  EXPECT_EQ(view->CurrentSection(), 16);
  EXPECT_EQ(ShownText().rfind(s.Section(16), 0), 0u);
  // A text of fewer sections leaves no titles of the one before.
  view->ShowSection(0);
  EXPECT_EQ(view->OnF10Data(StoredPacket(1, "SHHQ600000", MakeSample(2, "少")).data()), 1);
  EXPECT_EQ(TabTexts()[1], "节1");
  // Two sections fill tabs 0 and 1. The remaining titles have to be emptied, or those of the
  // 20-section text would stay on tabs that lead nowhere.
  EXPECT_EQ(TabTexts()[2], "");
  EXPECT_EQ(TabTexts()[15], "");
}

TEST_F(BaseView, NoDataForANewStockSaysSo) {
  net.connected[SERVICEID_F10] = 1;
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SZHQ000001");
  // The same kind of packet returned 1 when a cache was there to show. Here there are no files, so
  // the view returns 0 and puts a sentence in place of the text.
  EXPECT_EQ(view->OnF10Data(quill::f10::BuildNoDataPacket(3, "SZHQ000001").data()), 0);
  EXPECT_EQ(ShownText().rfind("没有对应F10数据", 0), 0u);
  for (const std::string& t : TabTexts()) EXPECT_EQ(t, "");
  EXPECT_EQ(view->Tab(0).GetTextColour(), AfxGetProfile().GetColor(14));
}

TEST_F(BaseView, PacketsThatAreNotTheViewsAreNotTaken) {
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  const Sample shown = MakeSample(3, "本");
  // A good packet goes in first, so that each refusal below can be checked against content that
  // must stay as it is.
  ASSERT_EQ(view->OnF10Data(StoredPacket(3, "SHHQ600000", shown).data()), 1);
  const Sample other = MakeSample(3, "别");
  std::vector<std::vector<uint8_t>> refused = {
      StoredPacket(3, "SHHQ600001", other),   // a late answer for another stock
      StoredPacket(0, "SHHQ600000", other),   // providers outside 1 to 4
      StoredPacket(5, "SHHQ600000", other),
      StoredPacket(3, "SHHQ../../", other),   // keys that would leave the folder
      StoredPacket(3, "SHHQ60/000", other),
      quill::f10::BuildNoDataPacket(3, "SZHQ000001"),
  };
  std::vector<uint8_t> shortTotal = StoredPacket(3, "SHHQ600000", other);
  // Offset 8 holds the packet's total length; 44 is one byte less than the header alone.
  quill::StoreU32LE(shortTotal.data() + 8, 44);
  refused.push_back(shortTotal);
  std::vector<uint8_t> past = StoredPacket(3, "SHHQ600000", other);
  // Offset 32 holds the length of the text block as sent. One byte more than the text has makes
  // the blocks run past the stated total.
  quill::StoreU32LE(past.data() + 32, uint32_t(other.text.size() + 1));
  refused.push_back(past);
  // Each refused packet must leave the content and the screen alone, not just return 0, because a
  // late answer can arrive while another stock is being read.
  for (const std::vector<uint8_t>& p : refused) {
    EXPECT_EQ(view->OnF10Data(p.data()), 0);
    EXPECT_EQ(view->Content().Text(), shown.text);
    EXPECT_EQ(ShownText().rfind(shown.Section(0), 0), 0u);
  }
  EXPECT_EQ(view->LastShownProvider(), 3);
  // The shown stock's two files are all there is under the folder.
  std::set<std::string> files;
  // The whole folder is walked instead of asking for known names, so a file written for another
  // stock or provider would turn up too.
  for (const auto& e : std::filesystem::recursive_directory_iterator(Work() + "/data/Info"))
    if (e.is_regular_file()) files.insert(e.path().string());
  EXPECT_EQ(files, (std::set<std::string>{CachePath(3, "SHHQ600000", false), CachePath(3, "SHHQ600000", true)}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(BaseView, BlocksThatDoNotUnpackAreSaidInABox) {
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  const Sample s = MakeSample(3, "坏");
  std::vector<uint8_t> method3 = StoredPacket(2, "SHHQ600000", s);
  // Byte 12 is the packing method, shared by both blocks. The view knows 0, 1 and 2, so with 3
  // neither block can be unpacked.
  method3[12] = 3;
  EXPECT_EQ(view->OnF10Data(method3.data()), 0);
  // One box, although both blocks are bad: the text is unpacked first and its failure ends the
  // work. The message that says TITLE is the one for the text block, the one that says F10 is for
  // the index.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "解压TITLE数据包出错。");
  EXPECT_FALSE(view->Content().HasText());
  EXPECT_EQ(view->LastShownProvider(), 3) << "nothing taken, nothing of the packet's provider";

  // A good text with an index that does not unpack: the text is taken.
  std::string member(s.text.size() + 1024, '\0');
  int length = int(member.size());
  // length goes in as the room in the buffer and comes out as the size of the member, to which the
  // buffer is then cut.
  ASSERT_EQ(GzipCompress(reinterpret_cast<const uint8_t*>(s.text.data()), int(s.text.size()),
                         reinterpret_cast<uint8_t*>(member.data()), &length),
            0);
  member.resize(size_t(length));
  const std::vector<uint8_t> badIndex = quill::f10::BuildPacket(2, 2, "SHHQ600000", uint32_t(s.text.size()), member,
                                                                uint32_t(s.index.size()), std::string(300, 'j'));
  boxes.clear();
  // The result is 0 because the index failed, but the text was already taken by then. It replaces
  // the content, sets the provider and is written to disk, while no index file appears.
  EXPECT_EQ(view->OnF10Data(badIndex.data()), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "解压F10数据包出错。");
  EXPECT_EQ(view->Content().Text(), s.text) << "the text block stays taken";
  EXPECT_EQ(view->LastShownProvider(), 2);
  EXPECT_EQ(FileText(CachePath(2, "SHHQ600000", false)), s.text);
  EXPECT_FALSE(std::filesystem::exists(CachePath(2, "SHHQ600000", true)));
}

TEST_F(BaseView, AStockOfAnotherMarketGetsTheBox) {
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  const Sample s = MakeSample(3, "留");
  ASSERT_EQ(view->OnF10Data(StoredPacket(3, "SHHQ600000", s).data()), 1);
  // The key has ten characters but no market tag the view knows, so it passes the length test and
  // fails the next one, which is what brings up the box.
  view->ShowF10("BARDZ01001", 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "股票代码有误，请重新输入!");
  EXPECT_EQ(TabTexts()[0], "节0") << "the view keeps what it shows";
  boxes.clear();
  view->ShowF10("BARDZ0101", 2);
  EXPECT_TRUE(boxes.empty()) << "a key shorter than 10 characters ends without a word";
}

TEST_F(BaseView, TheProviderMenuRenamesTheLabelAndLoadsThatProvidersFiles) {
  // The two caches differ in their number of sections, so tab 3 alone tells whose files are on
  // show: empty for provider 3, filled for provider 1.
  WriteCache(3, "SHHQ600000", MakeSample(3, "巨潮"));
  WriteCache(1, "SHHQ600000", MakeSample(4, "维赛特"));
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  EXPECT_EQ(TabTexts()[3], "") << "巨潮's three sections";

  std::vector<QString> shown;
  // The choice has to be arranged before the notification, since the menu opens while that message
  // is being handled.
  listtest::ChooseInNextMenu("维赛特F10", &shown);
  NMHDR click{view->ProviderLabel().m_hWnd, 2554, CLinkLabel::kNotifyCode};
  view->SendMessage(WM_NOTIFY, 2554, LPARAM(&click));
  Pump();
  EXPECT_EQ(shown, (std::vector<QString>{"巨潮F10", "维赛特F10", "巨灵F10", "港澳F10"}));
  CString label;
  view->ProviderLabel().GetWindowText(label);
  EXPECT_EQ(std::string(label.GetString()), "维赛特F10▼");
  EXPECT_EQ(view->LastShownProvider(), 1);
  EXPECT_EQ(view->BufferProvider(), 1);
  EXPECT_EQ(TabTexts()[3], "节3");
  EXPECT_NE(Utf8(view->Content().Text()).find("维赛特"), std::string::npos);

  // The provider already shown: nothing happens.
  view->TextControl().SetWindowText("kept");
  view->ShowF10("", 1);
  EXPECT_EQ(ShownText(), "kept");
  // 港澳 without files keeps 维赛特's sections on show under its own label.
  listtest::ChooseInNextMenu("港澳F10");
  view->SendMessage(WM_NOTIFY, 2554, LPARAM(&click));
  Pump();
  view->ProviderLabel().GetWindowText(label);
  EXPECT_EQ(std::string(label.GetString()), "港澳F10 ▼");
  // The two numbers part here: LastShownProvider follows the menu and the label, while
  // BufferProvider names the provider whose content is still in memory. With files present both
  // change together, as they did for provider 1.
  EXPECT_EQ(view->LastShownProvider(), 4);
  EXPECT_EQ(view->BufferProvider(), 1);
  EXPECT_EQ(TabTexts()[3], "节3");
  // Cancelled: nothing changes.
  listtest::ChooseInNextMenu("");
  view->SendMessage(WM_NOTIFY, 2554, LPARAM(&click));
  Pump();
  EXPECT_EQ(view->LastShownProvider(), 4);
  // A stock change shows provider 3 again, whatever the menu chose.
  SetStock("SHHQ600001");
  EXPECT_EQ(view->LastShownProvider(), 3);
}

TEST_F(BaseView, ColoursAndFonts) {
  const Sample s = MakeSample(3, "色");
  WriteCache(3, "SHHQ600000", s);
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  CStProfile& profile = AfxGetProfile();
  view->SendMessage(WM_VIEW_COLORSCHANGED);
  // The current section's tab stays red through a change of colours; the others take their colour
  // from the profile again.
  EXPECT_EQ(view->Tab(0).GetTextColour(), RGB(255, 0, 0));
  for (int i = 1; i < 16; ++i) EXPECT_EQ(view->Tab(i).GetTextColour(), profile.GetColor(14)) << i;

  LOGFONT caption{};
  caption.lfHeight = -24;
  std::strcpy(caption.lfFaceName, "黑体");
  const LRESULT editFont = view->TextControl().SendMessage(WM_GETFONT);
  // SetTextFont sets the font of the caption the view paints, and the edit control's font handle
  // must come out the same.
  view->SetTextFont(&caption);
  EXPECT_EQ(view->CaptionLogFont().lfHeight, -24);
  EXPECT_STREQ(view->CaptionLogFont().lfFaceName, "黑体");
  EXPECT_EQ(view->TextControl().SendMessage(WM_GETFONT), editFont) << "the text keeps its font";
}

TEST_F(BaseView, ItPaintsTheStocksBackgroundAndTheLine) {
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  const QImage picture = wp::ui::GrabWindow(view->m_hWnd);
  ASSERT_FALSE(picture.isNull());
  CStProfile& profile = AfxGetProfile();
  // The picture covers the window with its borders, so client coordinates have to be shifted by
  // this offset before a pixel is read.
  const POINT o = ClientOffset(view);
  // Masking with 0xFFFFFF drops the alpha byte, so that only the colour is compared; the second
  // helper does the same for a COLORREF.
  auto at = [&](int x, int y) { return picture.pixelColor(o.x + x, o.y + y).rgb() & 0xFFFFFF; };
  auto rgb = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)).rgb() & 0xFFFFFF; };
  EXPECT_EQ(at(5, 45), rgb(profile.GetColor(13))) << "background";
  EXPECT_EQ(at(5, 52), rgb(profile.GetColor(20))) << "the line";
  EXPECT_EQ(at(600, 52), rgb(profile.GetColor(20)));
  CRect client;
  view->GetClientRect(&client);
  // The caption's ink in colour 20 from width - 250 on.
  const RECT caption{o.x + client.right - 250, o.y + 12, o.x + client.right, o.y + 50};
  EXPECT_TRUE(HasInk(picture, caption, profile.GetColor(20), profile.GetColor(13)));
  // The strip ends two pixels short of the caption's left edge, and its first 200 pixels are left
  // out below because the provider label draws there.
  const RECT before{o.x, o.y + 12, o.x + client.right - 252, o.y + 50};
  EXPECT_FALSE(HasInk(picture, RECT{before.left + 200, before.top, before.right, before.bottom}, profile.GetColor(20),
                      profile.GetColor(13)))
      << "nothing of the caption left of it (past the provider label)";
}

TEST_F(BaseView, WithoutAStockItIsStillFilledWithItsBackground) {
  ASSERT_NE(OpenView(), nullptr);
  CStockInfo none;
  ASSERT_FALSE(AfxGetProfile().GetCurrentStock(&none)) << "the test needs a profile without a current stock";
  view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  const QImage picture = wp::ui::GrabWindow(view->m_hWnd);
  ASSERT_FALSE(picture.isNull());
  const COLORREF back = AfxGetProfile().GetColor(13);
  const POINT o = ClientOffset(view);
  CRect client;
  view->GetClientRect(&client);
  // The points lie in the strip above the text: at the left, in the middle, and 100 pixels from
  // the right, where the caption would stand if there were a stock.
  for (const POINT p : {POINT{5, 45}, POINT{client.right - 100, 20}, POINT{client.right / 2, 30}}) {
    const QColor c = picture.pixelColor(o.x + p.x, o.y + p.y);
    EXPECT_EQ(RGB(c.red(), c.green(), c.blue()), back) << p.x << "," << p.y;
  }
}

TEST_F(BaseView, PrintingWritesTheSectionOnShow) {
  WriteCache(3, "SHHQ600000", MakeSample(3, "印"));
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  // The output path is static because the hook below captures nothing and could not reach an
  // ordinary local variable.
  static std::string output;
  output = Work() + "/f10.pdf";
  // The hook stands in for the print dialog: it fills in the output file and returns TRUE, as if
  // the user had agreed, so the test does not wait for anyone.
  wp::ui::SetPrintDialogHook([](CWnd*, CPrintInfo& info) -> BOOL {
    info.m_strOutputFile = output.c_str();
    return TRUE;
  });
  view->SendMessage(WM_COMMAND, 57607);
  // The hook stays set until it is replaced, so it is cleared here, or a later print would still
  // be answered by this test.
  wp::ui::SetPrintDialogHook(nullptr);
  // A missing file counts as size 0 here, which gives a failed expectation instead of the
  // exception file_size would throw.
  EXPECT_GT(std::filesystem::exists(output) ? std::filesystem::file_size(output) : 0, 100u);
}

}  // namespace
