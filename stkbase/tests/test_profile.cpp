/*
 * Checks that the global profile survives a trip through its file, that the current stock steps
 * through the right list, and that named stock groups keep their members in memory and on disk.
 * The storing tests change values, store, reset to the defaults and load again, so that what they
 * compare must have come from the file. Damaged files are written by hand to show which parts are
 * dropped and which are kept. The profile and two stock containers are global, so the fixture
 * resets them around each test, while the domain tests use containers of their own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "atomic_file.h"
#include "domain.h"
#include "profile.h"
#include "support.h"
#include "tech_parameters.h"

using namespace stktest;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWorld(dir_.path()); }
  // The stock containers and the profile are global: stocks or settings left here would change
  // what later tests find.
  void TearDown() override {
    AfxGetStockContainer().RemoveAll();
    AfxGetSListStockContainer().RemoveAll();
    AfxGetProfile().SetDefaults();
  }
  // GoogleTest builds a new fixture for each test, so dir_ exists before SetUp asks for its path
  // and lasts until after TearDown.
  TempDir dir_;
};

}  // namespace

TEST_F(ProfileTest, WorkFolderEndsInASlashAndNamesTheFiles) {
  CStProfile& p = AfxGetProfile();
  EXPECT_EQ(p.GetWorkDirectory(), CSPString(dir_.path() + "/"));
  EXPECT_EQ(p.GetGroupFile(), CSPString(dir_.path() + "/user/group.txt"));
  EXPECT_EQ(p.GetDdsCacheDataFile(), CSPString(dir_.path() + "/data/ddscache.dat"));
  // A folder given with its slash must not end in two, or the file names built from it would
  // change.
  p.SetWorkDirectory((dir_.path() + "/").c_str());
  EXPECT_EQ(p.GetWorkDirectory(), CSPString(dir_.path() + "/"));
}

TEST_F(ProfileTest, StoredSettingsComeBack) {
  CStProfile& p = AfxGetProfile();
  p.GetColorClassContainer().SelectColorClass(CColorClass::LightSchemeName());
  CColorClass custom;
  // The profile file holds key=value lines, so an equals sign inside a name must not be taken for
  // the separator.
  custom.SetName("我的=方案");
  custom.SetColor(15, RGB(1, 2, 3));
  p.GetColorClassContainer().SetColorClass(custom);
  p.SetSolidKLine(1);
  LOGFONT f{};
  f.lfHeight = -16;
  f.lfWeight = 700;
  std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", "黑体");
  p.SetFontSListView(&f);
  WINDOWPLACEMENT wp{};
  wp.showCmd = 3;
  wp.rcNormalPosition = {10, 20, 1010, 720};
  p.SetWindowPlacement(&wp);
  p.GetSListColumnsShow().RemoveAll();
  p.GetSListColumnsShow().Add(2);
  p.GetSListColumnsShow().Add(30);
  p.SetDiffDays(5);
  p.SetScopeDays(40);  // outside 1..30: the default
  p.GetGraphTechsShow("MainKline").Add(26);
  // The chart name holds a line break, a space and an equals sign, which would split its line if
  // written as they are. FALSE makes a chart without a list start empty, so the list read back is
  // 3 alone.
  p.GetGraphTechsKLine("Chart\nwith odd=name", FALSE).Add(3);
  p.ToggleRealTimeTech(2, "MainRline");
  p.SetGraphKFormat(1);
  p.SetVolSetPara(3);
  p.SetDrawLineWidth_Thick(4);
  p.SetRealTimeChartCount(4);
  p.SetMultiSortMode(6);
  p.SetKLineLock(1);
  p.SetCustomValue("tech.MACD", "12,26,9");
  ASSERT_TRUE(p.StoreProfile());

  // Without this reset the checks below would pass on the values still in memory, even if the load
  // did nothing.
  p.SetDefaults();
  EXPECT_EQ(p.GetDiffDays(), 1);
  ASSERT_TRUE(p.LoadProfile());
  EXPECT_FALSE(p.IsBlackGround());
  // The light scheme was the selected one when the profile was stored, so colour 15 is white here;
  // the custom scheme's RGB(1, 2, 3) shows after that scheme is selected by name.
  EXPECT_EQ(p.GetColor(15), RGB(255, 255, 255));
  ASSERT_TRUE(p.GetColorClassContainer().SelectColorClass("我的=方案"));
  EXPECT_EQ(p.GetColor(15), RGB(1, 2, 3));
  EXPECT_EQ(p.GetSolidKLine(), 1);
  LOGFONT g;
  p.GetFontSListView(&g);
  EXPECT_EQ(g.lfHeight, -16);
  EXPECT_EQ(g.lfWeight, 700);
  EXPECT_STREQ(g.lfFaceName, "黑体");
  WINDOWPLACEMENT back;
  ASSERT_TRUE(p.GetWindowPlacement(&back));
  EXPECT_EQ(back.showCmd, 3u);
  EXPECT_EQ(back.rcNormalPosition.right, 1010);
  EXPECT_EQ(p.GetSListColumnsShow(), (CSPDWordArray{2, 30}));
  EXPECT_EQ(p.GetDiffDays(), 5);
  EXPECT_EQ(p.GetScopeDays(), 1);
  // The list is the default 9 and 24 with the added 26 at its end.
  EXPECT_EQ(p.GetGraphTechsShow("MainKline"), (CSPDWordArray{9, 24, 26}));
  EXPECT_EQ(p.GetGraphTechsKLine("Chart\nwith odd=name"), (CSPDWordArray{3}));
  EXPECT_EQ(p.GetRealTimeTechsShow("MainRline"), (CSPDWordArray{1, 2}));
  EXPECT_EQ(p.GetGraphKFormat(), 1);
  EXPECT_EQ(p.GetVolSetPara(), 3);
  EXPECT_EQ(p.GetDrawLineWidth_Thick(), 4);
  EXPECT_EQ(p.GetRealTimeChartCount(), 4);
  EXPECT_EQ(p.GetMultiSortMode(), 6);
  EXPECT_EQ(p.GetKLineLock(), 1);
  EXPECT_EQ(p.GetCustomValue("tech.MACD"), CSPString("12,26,9"));
  // No temporary file is left beside the profile.
  int files = 0;
  // Folders add 0 and are not entered, so the one file counted is the profile itself.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// A store that cannot be finished leaves the stored profile whole, never a
// cut one: the file is written beside it and renamed into place.
TEST_F(ProfileTest, AFailedStoreKeepsTheProfileThatWasThere) {
  CStProfile& p = AfxGetProfile();
  p.SetDiffDays(7);
  ASSERT_TRUE(p.StoreProfile());
  std::string before;
  ASSERT_TRUE(stkfile::ReadWholeFile(p.GetProfileFile().str(), before, 1 << 20));

  // The place of the new file is taken by a folder: the write fails.
  const std::string blocked = p.GetProfileFile().str() + ".tmp" + std::to_string(::getpid());
  // This name must match the temporary name StoreProfile uses, the profile's path with ".tmp" and
  // the process id. If that naming changes, the folder blocks nothing and the store below
  // succeeds.
  ASSERT_TRUE(std::filesystem::create_directory(blocked));
  p.SetDiffDays(9);
  EXPECT_FALSE(p.StoreProfile());
  std::filesystem::remove(blocked);
  std::string after;
  ASSERT_TRUE(stkfile::ReadWholeFile(p.GetProfileFile().str(), after, 1 << 20));
  EXPECT_EQ(after, before);
  // Memory still has the 9 that could not be stored; loading brings back the 7 from the file.
  ASSERT_TRUE(p.LoadProfile());
  EXPECT_EQ(p.GetDiffDays(), 7);
}

TEST_F(ProfileTest, AnUnreadableProfileLeavesTheDefaults) {
  CStProfile& p = AfxGetProfile();
  EXPECT_FALSE(p.LoadProfile());  // none yet
  std::ofstream(p.GetProfileFile().str()) << "something else\ndays.diff=9\n";
  // The file can be read but lacks the heading line, so its days.diff=9 is ignored. A TRUE result
  // therefore does not mean that settings were taken.
  EXPECT_TRUE(p.LoadProfile());
  EXPECT_EQ(p.GetDiffDays(), 1);
  std::ofstream(p.GetProfileFile().str()) << "QUILL-PROFILE 1\ndays.diff=x\ncolumns.show=1,,abc,99999999999,4\n"
                                          << "placement=1,2\nscheme.selected=77\n";
  EXPECT_TRUE(p.LoadProfile());
  EXPECT_EQ(p.GetDiffDays(), 1);
  // Bad items are dropped one by one: the empty one, "abc" and 99999999999, which is beyond 32
  // bits. 1 and 4 around them stay.
  EXPECT_EQ(p.GetSListColumnsShow(), (CSPDWordArray{1, 4}));
  WINDOWPLACEMENT wp;
  // Two numbers do not make a placement, so none is kept rather than a half-filled one.
  EXPECT_FALSE(p.GetWindowPlacement(&wp));
  EXPECT_TRUE(p.IsBlackGround());
}

// The parameter dialogs edit the profile's objects in place; the edits are
// stored with the profile, and a damaged entry costs only the objects it
// cannot give.
TEST_F(ProfileTest, IndicatorParametersAreStoredWithIt) {
  CStProfile& p = AfxGetProfile();
  CTechParameters& t = p.GetTechParameters();
  EXPECT_EQ(t.m_macd.m_nEMA1Days, 12);
  t.m_macd.m_nEMA1Days = 10;
  t.m_ma.m_adwMADays.RemoveAll();
  t.m_ma.m_adwMADays.Add(20);
  t.m_boll.m_dMultiUp = 2.5;
  t.m_rsi.m_adwDays.RemoveAll();
  t.m_rsi.m_adwDays.Add(12);
  t.m_gqzj.m_afWeights[CGQZJPara::weightSell] = 0.25f;
  t.m_ltzs.m_nDays = 9;
  t.m_tvArgs[3].m_anDays[0] = 7;
  ASSERT_TRUE(p.StoreProfile());

  p.SetDefaults();
  // t was taken before the reset and sees the default 12, so SetDefaults resets the same object in
  // place.
  EXPECT_EQ(t.m_macd.m_nEMA1Days, 12);
  ASSERT_TRUE(p.LoadProfile());
  EXPECT_EQ(&p.GetTechParameters(), &t);  // callers keep their reference
  EXPECT_EQ(t.m_macd.m_nEMA1Days, 10);
  EXPECT_DOUBLE_EQ(t.m_boll.m_dMultiUp, 2.5);
  EXPECT_EQ(t.m_rsi.m_adwDays, (CSPDWordArray{12}));
  EXPECT_FLOAT_EQ(t.m_gqzj.m_afWeights[CGQZJPara::weightSell], 0.25f);
  EXPECT_EQ(t.m_ltzs.m_nDays, 9);
  EXPECT_EQ(t.m_tvArgs[3].m_anDays[0], 7);

  // The entry cut short inside the second slot: the first slot (MA) is
  // taken, the rest keep their defaults.
  const std::vector<uint8_t> bytes = t.SaveToBytes();
  // The cut falls 3 bytes into the second slot: 8 bytes of head, 2 bytes holding the first slot's
  // length (low byte first), that slot's data, then 3 more. With a first slot of 20 bytes it would
  // keep 33. SaveToBytes can stand for the stored entry because t was just loaded from it.
  const size_t keep = 8 + 2 + (bytes[8] | bytes[9] << 8) + 3;
  std::ifstream in(p.GetProfileFile().str(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t at = text.find("tech.parameters=");
  ASSERT_NE(at, std::string::npos);
  const size_t eol = text.find('\n', at);
  // 16 is the length of "tech.parameters=", and each byte takes two characters in the file, so 33
  // bytes would be 66 characters. The line break at eol stays, which keeps the next entry on its
  // own line.
  text.erase(at + 16 + 2 * keep, eol - (at + 16 + 2 * keep));
  std::ofstream(p.GetProfileFile().str(), std::ios::binary | std::ios::trunc) << text;
  ASSERT_TRUE(p.LoadProfile());
  // No SetDefaults came before this load, and t still held 10, so the load itself must return
  // slots it cannot read to their defaults.
  EXPECT_EQ(t.m_macd.m_nEMA1Days, 12);  // past the cut
  EXPECT_EQ(t.m_ltzs.m_nDays, 5);
  EXPECT_EQ(t.m_ma.m_adwMADays, (CSPDWordArray{20}));
  EXPECT_DOUBLE_EQ(t.m_boll.m_dMultiUp, 2.0);
}

TEST_F(ProfileTest, IndicatorListsToggleByChartName) {
  CStProfile& p = AfxGetProfile();
  EXPECT_EQ(p.GetGraphTechsShow("Other", FALSE).GetSize(), 0);
  // The result is the state after the toggle: TRUE when the indicator is now shown, FALSE when it
  // was taken off.
  EXPECT_TRUE(p.ToggleGraphViewTech(26, "MainKline", 0));
  EXPECT_TRUE(p.IsGraphTechShow(26));
  EXPECT_TRUE(p.ToggleGraphViewTech(3, "MainKline", 0));  // a main-pane overlay
  // Indicator 3 goes to the list of the main pane, after its default 1, and not to the list that
  // took 26.
  EXPECT_EQ(p.GetGraphTechsKLine("MainKline"), (CSPDWordArray{1, 3}));
  EXPECT_FALSE(p.ToggleGraphViewTech(26, "MainKline", 0));
  EXPECT_FALSE(p.IsGraphTechShow(26));
}

TEST_F(ProfileTest, CurrentStockAndItsBrowsingList) {
  CStockContainer& all = AfxGetStockContainer();
  for (const char* code : {"SHHQ600000", "SHHQ600001", "SZHQ000001", "SZHQ000002"}) all.SetStock(Info(code, 0));
  CStProfile& p = AfxGetProfile();
  CStockInfo s;
  EXPECT_FALSE(p.GetCurrentStock(&s));
  ASSERT_TRUE(p.SetCurrentStockByMarketStkCode("SHHQ600001", 0));
  ASSERT_TRUE(p.GetNextStock(&s));  // the security list's order
  EXPECT_STREQ(s.GetStockMarketCode(), "SZHQ000001");
  // GetNextStock moves the current stock as well as returning it, so reading the current one gives
  // the same code.
  ASSERT_TRUE(p.GetCurrentStock(&s));
  EXPECT_STREQ(s.GetStockMarketCode(), "SZHQ000001");
  EXPECT_FALSE(p.SetCurrentStockByMarketStkCode("SHHQ999999", 0));

  // A quote list opened on row 1 makes its rows the browsing list.
  CStockContainer& list = AfxGetSListStockContainer();
  list.SetStock(Info("SZHQ000002", 0));
  list.SetStock(Info("SHHQ600000", 0));
  // Row 1 is SHHQ600000 because rows follow the order of SetStock above. TRUE takes the index from
  // the quote list, where SZHQ000002 comes before it.
  ASSERT_TRUE(p.SetCurrentStock(1, TRUE));
  ASSERT_TRUE(p.GetCurrentStock(&s));
  EXPECT_STREQ(s.GetStockMarketCode(), "SHHQ600000");
  ASSERT_TRUE(p.GetPrevStock(&s));
  EXPECT_STREQ(s.GetStockMarketCode(), "SZHQ000002");
  EXPECT_FALSE(p.GetPrevStock(&s));  // the first row
  // A step past the end fails and leaves the current stock where it was.
  ASSERT_TRUE(p.GetCurrentStock(&s));
  EXPECT_STREQ(s.GetStockMarketCode(), "SZHQ000002");
  // A bare code, and an index into the security list.
  ASSERT_TRUE(p.SetCurrentStock("600001", 0));
  EXPECT_EQ(p.GetCurrentStockListKind(), 0);
  // FALSE takes the index from the security list: its row 0 is SHHQ600000, while row 0 of the
  // quote list is SZHQ000002.
  ASSERT_TRUE(p.SetCurrentStock(0, FALSE));
  ASSERT_TRUE(p.GetCurrentStock(&s));
  EXPECT_STREQ(s.GetStockMarketCode(), "SHHQ600000");
  CSPStringArray ranking;
  ranking.Add("SZHQ000002");
  ranking.Add("SHHQ600001");
  ASSERT_TRUE(p.SetCurrentStockList(ranking, 0, 2));
  // SZHQ000002 is last in the security list, so a step forward that succeeds shows that the
  // ranking is being followed.
  ASSERT_TRUE(p.GetNextStock(&s));
  EXPECT_STREQ(s.GetStockMarketCode(), "SHHQ600001");
  EXPECT_FALSE(p.GetNextStock(&s));
}

TEST(Domains, AddRemoveByNameAndRoundTrip) {
  TempDir dir;
  CDomainContainer c;
  EXPECT_EQ(c.AddDomain("自选股"), 0);
  EXPECT_EQ(c.AddDomain("自选股"), -1);
  EXPECT_EQ(c.AddDomain(""), -1);
  EXPECT_EQ(c.AddDomainStock("自选股", "SHHQ600000", FALSE), 1);
  EXPECT_EQ(c.AddDomainStock("自选股", "shhq600000", FALSE), 0);  // there already
  CSPStringArray codes;
  codes.Add("SZHQ000001");
  codes.Add("SHHQ600519");
  // With FALSE an unknown domain is an error and is not created; TRUE creates it and returns the
  // number of codes added.
  EXPECT_EQ(c.AddDomainStock("我的\t板块", codes, FALSE), -1);
  EXPECT_EQ(c.AddDomainStock("我的\t板块", codes, TRUE), 2);
  c.AddDomain(CDomain(9001, "BARDZ01001", "银行", CDomain::typeTrade));
  c.AddDomainStock("银行", "SZHQ000001", FALSE);
  EXPECT_TRUE(c.RemoveDomainStock("自选股", "SHHQ600000"));
  EXPECT_FALSE(c.RemoveDomainStock("自选股", "SHHQ600000"));
  CSPString board;
  ASSERT_TRUE(c.GetBoardIndexByStockCode("SZHQ000001", board));  // the first domain with an index
  EXPECT_EQ(board, CSPString("BARDZ01001"));
  EXPECT_TRUE(c.GetTradeBoardByStockCode("SHHQ600519", board));
  // This stock's one domain has no index code, so the domain's name is given in its place.
  EXPECT_EQ(board, CSPString("我的\t板块"));
  EXPECT_TRUE(c.GetBoardIndexByBoardName("银行", board));
  EXPECT_EQ(board, CSPString("BARDZ01001"));
  ASSERT_TRUE(c.Store(dir.file("plates.txt").c_str()));

  CDomainContainer back;
  ASSERT_TRUE(back.Load(dir.file("plates.txt").c_str()));
  CSPStringArray names;
  ASSERT_EQ(back.GetDomains(names), 3);
  EXPECT_EQ(names[0], CSPString("自选股"));
  EXPECT_EQ(names[1], CSPString("我的 板块"));  // a tab in a name cannot survive the file
  // Tabs separate the fields of the file, so the stored name has a space and must be looked up
  // that way.
  EXPECT_EQ(back.GetDomainStocks("我的 板块", codes), 2);
  EXPECT_EQ(codes[1], CSPString("SHHQ600519"));
  EXPECT_EQ(back.GetDomainStocks("nothing", codes), 0);
  EXPECT_EQ(back.ElementAt(2).GetStkID(), 9001u);
  EXPECT_EQ(back.ElementAt(2).GetType(), CDomain::typeTrade);
  EXPECT_TRUE(back.RemoveDomain("自选股"));
  EXPECT_FALSE(back.IfExistName("自选股"));
  ASSERT_TRUE(back.LoadDomainFile(dir.file("plates.txt").c_str(), CDomain::typeNotion));
  // The type passed to LoadDomainFile is the one the domain gets.
  EXPECT_EQ(back.ElementAt(0).GetType(), CDomain::typeNotion);
}

// A board of the static data holds thousands of members: each is found by
// its code whatever its letters' case, the order of adding stays, and a
// member taken out (in another case) can come back at the end.
TEST(Domains, MembersOfALargeBoardKeepTheirOrderAndCase) {
  CDomain board(9001, "BARDZ01001", "沪深A股", CDomain::typeIndex);
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(board.AddStock(("SHHQ" + std::to_string(600000 + i)).c_str()));
  EXPECT_EQ(board.GetSize(), 5000);
  // The codes run from 600000 to 604999, so this is the last member in lower case, and 605000
  // below is the first code outside.
  EXPECT_FALSE(board.AddStock("shhq604999"));
  EXPECT_FALSE(board.AddStock(""));
  EXPECT_FALSE(board.AddStock(nullptr));
  EXPECT_TRUE(board.HasStock("ShHq600123"));
  EXPECT_FALSE(board.HasStock("SHHQ605000"));
  EXPECT_FALSE(board.HasStock(nullptr));

  EXPECT_TRUE(board.RemoveStock("shhq600001"));
  EXPECT_FALSE(board.RemoveStock("SHHQ600001"));
  EXPECT_FALSE(board.HasStock("SHHQ600001"));
  ASSERT_EQ(board.GetSize(), 4999);
  EXPECT_EQ(board.GetStocks()[0], CSPString("SHHQ600000"));
  // Taking out row 1 moves later members up by one, so lookups by code must still agree with the
  // rows afterwards.
  EXPECT_EQ(board.GetStocks()[1], CSPString("SHHQ600002"));
  EXPECT_TRUE(board.AddStock("shhq600001"));
  EXPECT_EQ(board.GetStocks()[4999], CSPString("shhq600001"));  // kept as it was given

  const CDomain copy = board;
  board.RemoveStock("SHHQ600000");
  // A copy has members of its own: a removal from the original must not reach it.
  EXPECT_TRUE(copy.HasStock("SHHQ600000"));
  EXPECT_FALSE(board.HasStock("SHHQ600000"));
}

TEST(Domains, BrokenFilesAreRefusedOrRepaired) {
  TempDir dir;
  CDomainContainer c;
  c.AddDomain("keep");
  std::ofstream(dir.file("other.txt")) << "not a domain file\n";
  EXPECT_FALSE(c.Load(dir.file("other.txt").c_str()));
  EXPECT_FALSE(c.Load(dir.file("missing.txt").c_str()));
  // Both refused loads left the container as it was.
  EXPECT_TRUE(c.IfExistName("keep"));
  std::ofstream(dir.file("mixed.txt")) << "QUILL-DOMAINS 1\r\n"
                                       << "good\t0\t0\t\tSHHQ600000,SZHQ000001\r\n"
                                       << "short line\r\n"
                                       << "\t0\t0\t\t\n"
                                       << "badnumber\tx\t0\t\t\n"
                                       << "good\t0\t0\t\tSHHQ600519\n";
  ASSERT_TRUE(c.Load(dir.file("mixed.txt").c_str()));
  // A load that succeeds replaces the contents, so "keep" is gone. The lines with too few fields,
  // no name or a bad number are skipped.
  ASSERT_EQ(c.GetSize(), 1);
  // The second "good" line is dropped as a duplicate name: merging would give 3 members and
  // replacing would give 1.
  EXPECT_EQ(c.ElementAt(0).GetSize(), 2);
}
