/*
 * Exercises the subscription collector, the stock navigator, the stock groups and board data, the
 * drawing-tool registry and the code list without a network or a terminal window. Fakes record
 * what the services send or call, and the tests then compare these records with the expected sets,
 * orders and counts. Much of the behaviour depends on state kept between calls, such as the last
 * set sent or a walk's position, so the steps within a test must stay in their order. Stock
 * objects are counted and released by hand, while the fake sequences and tools belong to the test
 * and must outlive the service that points to them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "board_services.h"
#include "code_list.h"
#include "draw_tool_registry.h"
#include "draw_tool_stub.h"
#include "fake_command_item.h"
#include "fake_host.h"
#include "host_services.h"
#include "registry.h"
#include "stock_object.h"
#include "store_fixture.h"
#include "string_value.h"
#include "subscription_collector.h"
#include "user_folders.h"

namespace {

// --- subscription collector ---

class RecordingTarget : public ISubscriptionTarget {
 public:
  bool available = true;
  // A running count that a test raises to tell the collector that its subscriptions were emptied
  // elsewhere.
  unsigned dropped = 0;
  // One entry per SendSubscription call. An empty entry therefore means that an empty set was
  // sent, which differs from no call at all.
  std::vector<std::vector<SubscriptionItem>> sent;
  unsigned DroppedSubscriptions() override { return dropped; }
  bool IsAvailable() override { return available; }
  int SendSubscription(const SubscriptionItem* items, int count) override {
    // The items are copied because the pointer is the caller's, and the tests look at them after
    // Commit has returned.
    sent.emplace_back(items, items + count);
    return count;
  }
  BOOL IsKindAvailable(const char*, int) override { return 1; }
  BOOL HasDynamicData(uint32_t, int) override { return 1; }
  BOOL HasRequestKind(uint32_t, int) override { return 1; }
};

// The caller owns the returned object and gives it back with Release. The id matters as much as
// the code, since the collector refuses a stock whose id is 0.
CStockObject* Stock(const char* marketCode, DWORD id) {
  CStockInfo info;
  info.SetMarketStkCode(marketCode);
  info.SetStkID(id);
  return new CStockObject(info);
}

// The two AddStock calls for the same stock and kind fold into one item although their first
// arguments differ, 0 and 5. AddKey and AddFlagged bring one more each for the same id, and the
// refused calls bring none, so 1 + 1 + 1 = 3.
TEST(Collector, OneItemPerSubscriptionAndFlaggedItemsApart) {
  RecordingTarget net;
  CSubscriptionCollector c(&net);
  CStockObject* a = Stock("SHHQ600000", 11);
  c.Begin();
  EXPECT_EQ(c.AddStock(0, a, 7, 0), 0);
  EXPECT_EQ(c.AddStock(5, a, 7, 0), 0);  // a second window, the same wish
  c.AddKey(0, 0x51484853, 0, 11, 0);
  c.AddFlagged(0, 0x51484853, 11, 0);
  CStockObject* noId = Stock("SHHQ600001", 0);
  // A stock without an id and a null stock get the same answer, 3, and leave the set as it was.
  EXPECT_EQ(c.AddStock(0, noId, 7, 0), 3);
  EXPECT_EQ(c.AddStock(0, nullptr, 7, 0), 3);
  EXPECT_EQ(c.Current().size(), 3u);
  c.Commit();
  ASSERT_EQ(net.sent.size(), 1u);
  for (const SubscriptionItem& i : net.sent[0]) EXPECT_EQ(i.isNew, 1);
  a->Release();
  noId->Release();
}

TEST(Collector, OnlyAChangedSetIsSentAndItsMarkersOnce) {
  RecordingTarget net;
  CSubscriptionCollector c(&net);
  CStockObject* a = Stock("SHHQ600000", 11);
  CStockObject* b = Stock("SZHQ000001", 21);
  // One full round: Begin starts a new set, the stocks are added in the given order, and Commit
  // decides whether anything goes out.
  auto cycle = [&](std::vector<CStockObject*> stocks) {
    c.Begin();
    for (CStockObject* s : stocks) c.AddStock(0, s, 7, 0);
    return c.Commit();
  };
  cycle({a, b});
  ASSERT_EQ(net.sent.size(), 1u);
  cycle({b, a});  // the same set in another order: sent once more, markers cleared
  ASSERT_EQ(net.sent.size(), 2u);
  for (const SubscriptionItem& i : net.sent[1]) EXPECT_EQ(i.isNew, 0);
  // The order differs from the round before, but the set is equal and its markers are already
  // cleared, so the count of sends stays at 2.
  cycle({a, b});
  EXPECT_EQ(net.sent.size(), 2u);
  cycle({a});
  ASSERT_EQ(net.sent.size(), 3u);
  cycle({});  // nothing wanted: an empty subscription goes out
  ASSERT_EQ(net.sent.size(), 4u);
  EXPECT_TRUE(net.sent[3].empty());
  // The wanted set changes from empty to one stock here, yet with the target unavailable Commit
  // returns 0 and sends nothing.
  net.available = false;
  EXPECT_EQ(cycle({b}), 0);
  EXPECT_EQ(net.sent.size(), 4u);
  // RecordingTarget would answer 1 to this question, so the refusal is the collector's own.
  EXPECT_FALSE(c.HasDynamicData(0, 82));
  a->Release();
  b->Release();
}

TEST(Collector, SubscriptionsEmptiedBehindItsBackMakeTheNextCommitSendTheWholeSet) {
  RecordingTarget net;
  CSubscriptionCollector c(&net);
  CStockObject* a = Stock("SHHQ600000", 11);
  auto cycle = [&] {
    c.Begin();
    c.AddStock(0, a, 7, 0);
    c.AddKey(0, 0x51484853, 0, 11, 0);
    return c.Commit();
  };
  cycle();
  cycle();  // the markers cleared
  ASSERT_EQ(net.sent.size(), 2u);
  cycle();
  EXPECT_EQ(net.sent.size(), 2u) << "the same set stays in force";
  // The wanted set does not change, only this count does. That alone must make the next Commit
  // send both items again with isNew set to 1, as if they had not been sent before.
  ++net.dropped;  // a window unsubscribed everything
  cycle();
  ASSERT_EQ(net.sent.size(), 3u) << "the same set goes again";
  ASSERT_EQ(net.sent[2].size(), 2u);
  for (const SubscriptionItem& i : net.sent[2]) EXPECT_EQ(i.isNew, 1);
  // Of these two rounds the first sends the set with its markers cleared and the second sends
  // nothing, which takes the count from 3 to 4.
  cycle();
  cycle();
  EXPECT_EQ(net.sent.size(), 4u) << "once, and once more for the markers";
  a->Release();
}

TEST(Collector, AMarketWideSubscriptionStaysFast) {
  RecordingTarget net;
  CSubscriptionCollector c(&net);
  std::vector<CStockObject*> stocks;
  // The stocks share one code and differ by id, so the items must be told apart by id. Ids start
  // at 1 because 0 is refused.
  for (DWORD i = 1; i <= 5000; ++i) stocks.push_back(Stock("SHHQ600000", i));
  c.Begin();
  for (int pass = 0; pass < 3; ++pass)
    c.AddStocks(0, int(stocks.size()), reinterpret_cast<IStockObject**>(stocks.data()), 7, 0);
  // Three passes make 15,000 adds for 5,000 items. No time is measured: a search through the whole
  // set on every add would show as a slow test, not as a failed one.
  EXPECT_EQ(c.Current().size(), 5000u);
  for (CStockObject* s : stocks) s->Release();
}

// --- navigator ---

class Sequence final : public IStockSequence {
 public:
  // The reference counts are dummies, since the sequences live on the test's stack and must not be
  // deleted by a Release.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  IStockObject* GetPrevStock(IStockObject* s) override { return s; }
  IStockObject* GetNextStock(IStockObject* s) override { return s; }
};

// Activating a list that is already known moves it to the active place instead of adding it twice,
// so three SetActive calls leave two lists. Removing the active one hands the place back to the
// list opened before it.
TEST(Navigator, TheLastOpenedListIsActive) {
  auto* nav = new CStockNavigator;
  Sequence a, b;
  nav->SetActive(&a);
  nav->SetActive(&b);
  nav->SetActive(&a);
  EXPECT_EQ(nav->GetActive(), &a);
  EXPECT_EQ(nav->Count(), 2u);
  nav->Remove(&a);
  EXPECT_EQ(nav->GetActive(), &b);
  // A null list is ignored, and the count stays at the 1 left after the removal.
  nav->AddFront(nullptr);
  EXPECT_EQ(nav->Count(), 1u);
  nav->SetActive(nullptr);
  EXPECT_EQ(nav->GetActive(), nullptr);
  // The navigator starts with one reference, held by its creator, so this Release brings the count
  // to 0.
  EXPECT_EQ(nav->Release(), 0u);
}

// --- board data and stock groups ---

class Groups : public WorkFolderTest {};

// Splits a buffer of fixed-size slots into strings; slot i starts at i * slot. The length is
// bounded by the slot because a text that fills it may have no terminating zero.
std::vector<std::string> Slots(char* buffer, int count, size_t slot) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.emplace_back(buffer + size_t(i) * slot, strnlen(buffer + size_t(i) * slot, slot));
  return out;
}

TEST_F(Groups, FavouritesAndPlatesAreStoredAndAnnounced) {
  CStockGroups groups;
  std::vector<std::string> notices;
  groups.SetBroadcaster([&](const char* name) { notices.push_back(name); });
  // A non-null start value, so that the null found after the call proves that GetFavouriteStocks
  // wrote the pointer even with nothing to return.
  char* out = reinterpret_cast<char*>(1);
  EXPECT_EQ(groups.GetFavouriteStocks(&out), 0);
  EXPECT_EQ(out, nullptr);

  CStockObject* a = Stock("SHHQ600000", 11);
  CStockObject* longCode = Stock("SZHQ0000012345", 12);
  // The null in the middle must be skipped without ending the batch, and the 14-character code
  // comes back cut to its first 10 characters.
  IStockObject* both[] = {a, nullptr, longCode};
  EXPECT_EQ(groups.AddStocksToFavourites(both, 3), 0);
  const int n = groups.GetFavouriteStocks(&out);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(Slots(out, n, kCodeSlot), (std::vector<std::string>{"SHHQ600000", "SZHQ000001"}));
  groups.FreeBuffer(reinterpret_cast<void**>(&out));
  EXPECT_EQ(out, nullptr);
  // One notice is expected for the whole batch, not one for each stock.
  EXPECT_EQ(notices, std::vector<std::string>{CStockGroups::FavouritesName()});
  EXPECT_TRUE(std::filesystem::exists(AfxGetProfile().GetGroupFile().str()));

  const std::string plate = Gb("我的板块");
  EXPECT_EQ(groups.AddPlate(plate.c_str()), 0);
  // A second plate of the same name is refused with -1, and the first one stays.
  EXPECT_EQ(groups.AddPlate(plate.c_str()), -1);
  EXPECT_TRUE(groups.PlateExists(plate.c_str()));
  // A count of 1 takes just the first entry of the array, the 600000 stock.
  groups.AddStocksToPlate(plate.c_str(), both, 1);
  EXPECT_EQ(groups.GetPlateStocks(plate.c_str(), &out), 1);
  groups.FreeBuffer2(reinterpret_cast<void**>(&out));
  groups.RemoveStocksFromPlate(plate.c_str(), both, 1);
  EXPECT_EQ(groups.GetPlateStocks(plate.c_str(), &out), 0);
  EXPECT_EQ(groups.GetPlateNames(&out), 1);
  EXPECT_EQ(Slots(out, 1, kNameSlot)[0], plate);
  FreeSlots(reinterpret_cast<void**>(&out));
  // Without the shell's dialog the save is cancelled.
  EXPECT_EQ(groups.SaveStocksAsPlate(0, both, 1), -1);
  // The asker supplies the name and returns true to confirm, so the same save that gave -1 now
  // creates the plate P2.
  groups.SetPlateNameAsker([](HWND, std::string& name) {
    name = "P2";
    return true;
  });
  EXPECT_EQ(groups.SaveStocksAsPlate(0, both, 1), 0);
  EXPECT_EQ(groups.GetPlateStocks("P2", &out), 1);
  FreeSlots(reinterpret_cast<void**>(&out));
  groups.RemovePlate(plate.c_str());
  EXPECT_FALSE(groups.PlateExists(plate.c_str()));
  a->Release();
  longCode->Release();
}

// The board comes from the trade domain container and the securities from the stock container,
// both global, so they must be filled before CBoardData is asked. Two securities go in, and only
// SHHQ600000 is expected among the A shares.
TEST_F(Groups, BoardDataReadsTheTradeBoardsAndTheSecurityList) {
  CDomainContainer& trade = AfxGetTradeDomainContainer();
  trade.AddDomain(CDomain(90, "BARDZ0101", "Bank", CDomain::typeTrade));
  trade.AddDomainStock("Bank", "SHHQ600000", FALSE);
  CStockInfo a, f;
  a.SetMarketStkCode("SHHQ600000");
  a.ResolveTypeAndMarket();
  f.SetMarketStkCode("SHHQ510050");
  f.ResolveTypeAndMarket();
  AfxGetStockContainer().SetStock(a);
  AfxGetStockContainer().SetStock(f);

  CBoardData board;
  char* out = nullptr;
  ASSERT_EQ(board.GetBoardNames(&out), 1);
  EXPECT_EQ(Slots(out, 1, kNameSlot)[0], "Bank");
  board.FreeBuffer(reinterpret_cast<void**>(&out));
  ASSERT_EQ(board.GetBoardStocks("Bank", &out), 1);
  board.FreeBuffer2(reinterpret_cast<void**>(&out));
  EXPECT_EQ(board.GetAShareCodes(&out), 1);
  EXPECT_EQ(Slots(out, 1, kCodeSlot)[0], "SHHQ600000");
  board.FreeBuffer(reinterpret_cast<void**>(&out));
  char code[kCodeSlot] = {};
  EXPECT_TRUE(board.GetBoardIndexByStockCode("SHHQ600000", code));
  EXPECT_STREQ(code, "BARDZ0101");
  EXPECT_FALSE(board.GetBoardIndexByBoardName("Nothing", code));
  // A null output pointer gives 0 although a board exists.
  EXPECT_EQ(board.GetBoardNames(nullptr), 0);
}

// --- drawing-tool registry ---

class Tool final : public DrawToolStub {
 public:
  // With accept false, Initialize refuses the registry. A code of 0 means that the tool has no
  // command code, and GetCommandCode then returns FALSE and leaves the output alone.
  Tool(std::string name, bool accept = true, int code = 0) : name_(std::move(name)), accept_(accept), code_(code) {}
  BOOL Initialize(IHostServices*) override { return accept_; }
  void Destroy() override { destroyed = true; }
  const char* GetName() override { return name_.c_str(); }
  BOOL GetCommandCode(int* code) override {
    if (!code_) return FALSE;
    *code = code_;
    return TRUE;
  }
  // Destroy just sets this flag and frees nothing, so a test can still read the tool after the
  // registry has dropped it.
  bool destroyed = false;

 private:
  std::string name_;
  bool accept_;
  int code_;
};

// A host that answers the registry root.
class RootHost final : public quill::link::testing::FakeHost {
 public:
  // SetWeight writes below this same root. If one of the two paths changes, the other must follow,
  // or the registry will not find the weights.
  void GetRegistryRoot(void*, IString* sub) override { sub->SetString("Software\\MRDL Software\\MRDL"); }
};

class DrawTools : public ::testing::Test {
 protected:
  void SetUp() override { wp::SetUserConfigFolder(dir.path()); }
  void TearDown() override { wp::SetUserConfigFolder(""); }
  void SetWeight(const char* name, DWORD w) {
    HKEY key = nullptr;
    RegCreateKey(HKEY_CURRENT_USER, "Software\\MRDL Software\\MRDL\\cData\\DrawTools", &key);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&w), 4);
    RegCloseKey(key);
  }
  TempFolder dir;
  RootHost host;
};

// The expected order is heavy with 9, then first and second, which tie at 5 and keep the order in
// which they were registered.
TEST_F(DrawTools, ToolsAreListedByWeightThenInRegistrationOrder) {
  SetWeight("first", 5);
  SetWeight("heavy", 9);
  SetWeight("second", 5);
  auto* reg = new CDrawToolRegistry(&host);
  reg->AddRef();
  Tool first("first"), heavy("heavy"), second("second"), twin("first"), shy("shy", false);
  EXPECT_EQ(reg->RegisterTool(&first), 0);
  EXPECT_EQ(reg->RegisterTool(&heavy), 0);
  EXPECT_EQ(reg->RegisterTool(&second), 0);
  // Registering the same object again succeeds without a second entry, as the null at index 3
  // shows. Another object with a name already taken gets 1, and one that refuses Initialize gets
  // 2; both are destroyed at once.
  EXPECT_EQ(reg->RegisterTool(&first), 0);
  EXPECT_EQ(reg->RegisterTool(&twin), 1);
  EXPECT_TRUE(twin.destroyed);
  EXPECT_EQ(reg->RegisterTool(&shy), 2);
  EXPECT_TRUE(shy.destroyed);
  EXPECT_EQ(reg->GetToolAt(0), &heavy);
  EXPECT_EQ(reg->GetToolAt(1), &first);
  EXPECT_EQ(reg->GetToolAt(2), &second);
  EXPECT_EQ(reg->GetToolAt(3), nullptr);
  EXPECT_EQ(reg->FindTool("never"), nullptr);
  EXPECT_EQ(reg->FindTool("second"), &second);
  std::vector<IDrawTool*> walked;
  // GetNextTool returns the tool at the position and moves the position on; it becomes null after
  // the last tool and ends the loop.
  for (DrawToolPosition pos = reg->GetHeadPosition(); pos;) walked.push_back(reg->GetNextTool(&pos));
  EXPECT_EQ(walked, (std::vector<IDrawTool*>{&heavy, &first, &second}));
  EXPECT_TRUE(reg->IsToolBarShown());
  // Releasing the registry destroys the tools it still holds. They are on the stack, so their
  // flags can be read afterwards.
  reg->Release();
  EXPECT_TRUE(first.destroyed && heavy.destroyed && second.destroyed);
}

TEST_F(DrawTools, CommandsComeInGroupsWithTheSettingsAfterTheFirst) {
  auto* reg = new CDrawToolRegistry(&host);
  reg->AddRef();
  FakeCommandItem empty;
  // With no tools registered, the separator and the settings command are still added.
  reg->AddToolCommands(&empty, nullptr, TRUE, 3, nullptr);
  ASSERT_EQ(empty.added.size(), 2u);
  EXPECT_EQ(empty.added[0].info.type, 5);
  EXPECT_EQ(empty.added[1].caption(), "画线工具设置");
  EXPECT_EQ(empty.added[1].handler, reg->GetCommandHandler());

  // The registry gets plain pointers, so this vector must keep the tools alive until the Release
  // at the end of the test.
  std::vector<std::unique_ptr<Tool>> tools;
  for (int i = 1; i <= 7; ++i) {
    // The tools' names are the program's text: one of them Chinese.
    tools.push_back(std::make_unique<Tool>(i == 7 ? "直线段" : "t" + std::to_string(i), true, i == 2 ? 77 : 0));
    reg->RegisterTool(tools.back().get());
  }
  FakeCommandItem menu;
  FakeCommandItem old;
  // An item that already carries the registry's handler, as one from an earlier filling would; it
  // must get one reserved9 call when the menu is filled again.
  old.handler = reg->GetCommandHandler();
  menu.children.push_back(&old);
  reg->AddToolCommands(&menu, nullptr, TRUE, 3, nullptr);
  EXPECT_EQ(old.reserved9Calls, 1);
  std::vector<std::string> shape;
  for (const auto& a : menu.added)
    shape.push_back(a.info.type == 10 ? "|" : a.info.type == 5 ? "-" : a.caption());
  // Seven tools in groups of three give 3, 3 and 1. The separator and the settings follow the
  // first group, and a group mark stands before each later one.
  EXPECT_EQ(shape, (std::vector<std::string>{"t1", "t2", "t3", "-", "画线工具设置", "|", "t4", "t5", "t6", "|", "直线段"}));
  EXPECT_EQ(menu.added[1].info.image, 32 + 0x100);
  EXPECT_EQ(menu.added[1].info.code, 77);
  EXPECT_EQ(reg->ToolOfCommandId(menu.added[0].info.commandId), tools[0].get());

  FakeCommandItem bar;
  reg->AddToolCommands(&bar, nullptr, FALSE, 3, nullptr);  // a tool bar has no groups
  // The menu had 11 entries; without its two group marks 9 remain.
  EXPECT_EQ(bar.added.size(), 9u);
  EXPECT_EQ(bar.added.back().caption(), "设置");
  reg->Release();
}

// --- code list ---

TEST(CodeList, SearchByCodeOrAliasAndTheMarketTest) {
  CCodeList list;
  CodeListEntry a;
  a.m_strKey = "SHHQ600000";
  a.m_strCode = "600000";
  a.m_strName = "a";
  a.m_astrAliases.Add("PFYX");
  a.m_astrAliases.Add("PFYH");
  // Copying the first entry brings its aliases along, so they are cleared below before the second
  // gets its own.
  CodeListEntry b = a;
  b.m_strKey = "SZHQ000001";
  b.m_strCode = "000001";
  b.m_astrAliases.RemoveAll();
  b.m_astrAliases.Add("PAYH");
  list.CopyFrom({a, b});
  list.AddCommandEntries();

  CCodeListContainerEx result;
  list.Search("YH", result);
  ASSERT_EQ(result.GetSize(), 2);
  // matchIndex is the index of the alias that matched: PFYH is the second alias of the first
  // stock, PAYH the first of the other. The match may lie inside the alias, not just at its start.
  EXPECT_EQ(result.ElementAt(0).matchIndex, 1);
  EXPECT_EQ(result.ElementAt(1).matchIndex, 0);
  list.Search("6", result);
  EXPECT_GE(result.GetSize(), 2);  // the stock and shortcuts with a 6
  EXPECT_STREQ(result.ElementAt(0).entry.m_strCode, "600000");
  list.Search("MA", result);
  bool indicator = false;
  for (int i = 0; i < result.GetSize(); ++i) indicator |= result.ElementAt(i).entry.m_strKind == "-2";
  EXPECT_TRUE(indicator);
  list.Search("123456789", result);
  // The same container served the earlier searches, so a size of 0 also proves that each search
  // replaces the old results.
  EXPECT_EQ(result.GetSize(), 0);

  // The two BARD keys show that the first four letters do not decide alone: BARDH passes and BARDZ
  // does not. Empty and too short keys must fail as well.
  struct Case {
    const char* key;
    BOOL passes;
  } keys[] = {{"SHHQ600000", 1}, {"SZHQ000001", 1}, {"BARDH0001", 1}, {"BARDZ0101", 0}, {"", 0}, {"SHH", 0}};
  for (const Case& c : keys) EXPECT_EQ(IsCodeListMarket(c.key), c.passes) << c.key;
}

// TakeAliases walks the old list from a kept position, which moves on after an entry matches in
// both code and name. New entries must therefore come in the old list's order.
TEST(CodeList, AliasesAreTakenFromTheOldListInStep) {
  CCodeList list;
  CodeListEntry a, b;
  a.m_strCode = "600000";
  a.m_strName = "x";
  a.m_astrAliases.Add("OLD");
  b.m_strCode = "600001";
  b.m_strName = "y";
  list.CopyFrom({a, b});
  CodeListEntry fresh;
  fresh.m_strCode = "600000";
  fresh.m_strName = "x";
  EXPECT_TRUE(list.TakeAliases(fresh));
  EXPECT_STREQ(fresh.m_astrAliases[0], "OLD");
  CodeListEntry renamed;
  renamed.m_strCode = "600001";
  renamed.m_strName = "z";
  EXPECT_FALSE(list.TakeAliases(renamed));
  CodeListEntry next;
  next.m_strCode = "600001";
  next.m_strName = "y";
  // The old entry has no aliases, so TRUE means that the entry was found, not that aliases were
  // copied.
  EXPECT_TRUE(list.TakeAliases(next));  // the walk stayed for the renamed entry
  EXPECT_FALSE(list.TakeAliases(next));  // at the end
}

}  // namespace
