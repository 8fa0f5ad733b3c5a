/*
 * Exercises CHostServices, the object that serves plug-ins, from its interface identity up to
 * loading, driving and unloading real plug-in libraries. The fixture gives each test a fresh host
 * and a work folder. The test plug-ins append lines to a log file there, and the tests read that
 * file back to check which calls were made and in what order. Tests that need the network
 * libraries call InitializeAt first, then choose a plug-in folder, load the plug-ins and finish
 * with Shutdown.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "host_object.h"
#include "packet_builder.h"
#include "process.h"
#include "registry.h"
#include "server_config.h"
#include "user_account.h"
#include "static_data_builder.h"
#include "stock_object.h"
#include "store_fixture.h"
#include "string_value.h"
#include "user_folders.h"

namespace {

// A file that does not exist gives an empty list, because the first getline fails at once.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class Host : public WorkFolderTest {
 protected:
  // The base class comes first because the paths below are built on its work folder. The log
  // variable has to be set before plug-ins load, since they learn from it where to write.
  void SetUp() override {
    WorkFolderTest::SetUp();
    wp::SetUserConfigFolder(work / "config");
    setenv("QUILL_TEST_PLUGIN_LOG", (work / "plugins.log").c_str(), 1);
  }
  void TearDown() override {
    // The host goes before the log variable, the config folder and the work folder, so whatever
    // its destruction still runs finds them in place.
    host.reset();
    unsetenv("QUILL_TEST_PLUGIN_LOG");
    wp::SetUserConfigFolder("");
    WorkFolderTest::TearDown();
  }
  // A plug-in folder of the test plug-ins, a directory whose name ends in
  // .so and a library whose suffix is upper case.
  std::string PluginFolder() {
    const std::string folder = work / "Plugins";
    // This also creates the Plugins folder itself, which the links below need.
    std::filesystem::create_directories(folder + "/dir.so");
    for (const auto& e : std::filesystem::directory_iterator(std::string(QUILL_BIN_DIR) + "/../tests/Plugins"))
      std::filesystem::create_symlink(e.path(), folder + "/" + e.path().filename().string());
    // A second link to the alpha library. The load test expects four modules and one init line
    // from alpha, so it fails if this name is taken as a plug-in too.
    std::filesystem::create_symlink(folder + "/libplugin_a_alpha.so", folder + "/libplugin_0_upper.SO");
    return folder;
  }
  void UsePlugins() {
    // The host resolves the folder name against its program folder, so the absolute work path is
    // turned into a relative one. Call this after InitializeAt, which sets the folder it is
    // measured from.
    IString* name = CreateStringValue(
        std::filesystem::relative(PluginFolder(), host->ProgramFolder()).string().c_str());
    host->SetPluginFolderName(name);
    name->Release();
  }
  void FeedMarket() {
    const auto packet = Packet({Item("SHHQ", 6, SecurityRecords({{11, "SHHQ", "600000", Gb("浦发银行")}}), 48)});
    host->Receiver().OnStaticData(packet.data());
  }
  std::unique_ptr<CHostServices> host = std::make_unique<CHostServices>();
};

// The three interfaces are different bases of one object, so the manager pointer differs from the
// IUnknown pointer, which has to be the IHostServices one. The fixture's unique_ptr owns the
// object, and the reference count has no say in its lifetime.
TEST_F(Host, ThreeFacesShareOneIdentityAndACountThatDeletesNothing) {
  void* unknown = nullptr;
  void* manager = nullptr;
  void* sink = nullptr;
  ASSERT_EQ(host->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, static_cast<IHostServices*>(host.get()));
  ASSERT_EQ(host->QueryInterface(IID_IPluginManager, &manager), S_OK);
  EXPECT_EQ(manager, static_cast<IPluginManager*>(host.get()));
  EXPECT_NE(manager, unknown);
  ASSERT_EQ(host->QueryInterface(IID_IHostSink, &sink), S_OK);
  // Starts non-null so that the check below proves a refused query writes null.
  void* none = &sink;
  EXPECT_EQ(host->QueryInterface(IID_IPlugin, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // The count starts at 0 and the three successful queries raise it to 3. These releases bring it
  // back to 0, the next one wraps to ULONG(-1), and AddRef returns it to 0.
  for (int i = 0; i < 3; ++i) static_cast<IHostServices*>(host.get())->Release();
  EXPECT_EQ(static_cast<IPluginManager*>(manager)->Release(), ULONG(-1));  // still usable below 0
  EXPECT_EQ(host->AddRef(), 0u);
}

TEST_F(Host, ServicesByExactPairsAndKeptObjects) {
  // Its own address serves as a non-null marker. Unlike QueryInterface, a refused QueryService
  // does not write to the output.
  void* out = &out;
  EXPECT_EQ(host->QueryService(SID_StkReceiver, IID_IBoardData, &out), E_NOTIMPL);
  EXPECT_EQ(out, &out);  // left untouched
  ASSERT_EQ(host->QueryService(SID_StkReceiver, IID_IStkReceiver, &out), S_OK);
  EXPECT_EQ(out, static_cast<IStkReceiver*>(&host->Receiver()));
  EXPECT_EQ(host->QueryService(SID_BoardData, IID_IBoardData, &out), S_OK);
  EXPECT_EQ(host->QueryService(SID_StockGroups, IID_IStockGroups, &out), S_OK);

  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(host->GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector, &first), S_OK);
  ASSERT_EQ(host->GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector, &second), S_OK);
  // The host keeps one collector and hands the same one to each caller, so that subscriptions
  // gather in one place.
  EXPECT_EQ(first, second);
  ASSERT_EQ(host->GetServiceObject(CLSID_DrawToolRegistry, IID_IDrawToolRegistry, &first), S_OK);
  EXPECT_EQ(static_cast<IDrawToolRegistry*>(first)->GetToolAt(0), nullptr);
  // With no plug-in loaded, nobody can answer a class id the host does not know itself.
  EXPECT_EQ(host->GetServiceObject(IID_IPlugin, IID_IPlugin, &out), E_NOTIMPL);

  EXPECT_EQ(host->GetNetObject(202, &out), FALSE);  // nothing loaded yet
  EXPECT_EQ(host->AddImageList(nullptr), -1);      // no frame
  EXPECT_EQ(host->GetMainFrame(), nullptr);
  EXPECT_EQ(host->GetMainWindow(), 0u);
  EXPECT_EQ(host->GetUIService(10), nullptr);
  EXPECT_EQ(host->CreatePluginFrame(nullptr, 0), nullptr);
}

TEST_F(Host, RegistryRootAndAccount) {
  IString* sub = CreateStringValue(nullptr);
  // Each output may be null on its own; the other one is still filled.
  host->GetRegistryRoot(nullptr, sub);
  EXPECT_STREQ(sub->GetString(), "Software\\MRDL Software\\MRDL");
  HKEY root = nullptr;
  host->GetRegistryRoot(&root, nullptr);
  EXPECT_EQ(root, HKEY_CURRENT_USER);
  sub->Release();

  GetUserAccountStore().GetAccount().Set(1, "trader", "pw", 2, 0);
  int type = -1;
  char name[256];
  // Filling the buffer first proves that the name is written with its terminating zero.
  std::memset(name, 'x', sizeof name);
  IString* text = CreateStringValue("old");
  host->GetLoginAccount(text, &type, name);
  EXPECT_EQ(type, 1);
  EXPECT_STREQ(name, "trader");
  EXPECT_EQ(text->GetString() ? std::string(text->GetString()) : std::string(), "");
  text->Release();

  // The sign-centre list for a server the user names.
  auto& config = quill::settings::GetServerConfig();
  // The provider name selects the list: this value yields one entry made from the alias, while the
  // one set further down yields none.
  config.m_isp = "其它";
  config.m_serverAlias = "127.0.0.2";
  SignServerEntry* entries = nullptr;
  BYTE password[64] = {};
  ASSERT_EQ(host->GetSignServerList(&entries, name, password), 1);
  EXPECT_STREQ(entries[0].host, "127.0.0.2");
  EXPECT_EQ(entries[0].port, 4010);
  EXPECT_EQ(std::memcmp(password, "pw", 2), 0);
  // Takes the pointer's address so that it can null the caller's pointer as well as free the list.
  // A null argument is accepted, as the last line checks.
  host->FreeBuffer(reinterpret_cast<void**>(&entries));
  EXPECT_EQ(entries, nullptr);
  config.m_isp = "无";
  EXPECT_EQ(host->GetSignServerList(&entries, nullptr, nullptr), 0);
  host->FreeBuffer(nullptr);
}

TEST_F(Host, TheNetworkLibrariesLoadByNameAndOnce) {
  EXPECT_FALSE(host->InitializeAt(work.path()));  // no Dlls folder here
  CHostServices loaded;
  ASSERT_TRUE(loaded.InitializeAt(QUILL_BIN_DIR));
  void* net = nullptr;
  EXPECT_EQ(loaded.GetNetObject(200, &net), FALSE);
  ASSERT_EQ(loaded.GetNetObject(202, &net), TRUE);
  INetAsyncRequest* request = nullptr;
  ASSERT_TRUE(loaded.GetNetAsyncRequest(&request));
  // Both calls hand out the same request object, so callers of either share it.
  EXPECT_EQ(net, request);
  EXPECT_NE(loaded.GetLinklayer(), nullptr);
  EXPECT_TRUE(loaded.LoadNetLibraries());
  IString* dir = CreateStringValue(nullptr);
  loaded.GetPluginDirectory(dir);
  EXPECT_EQ(std::string(dir->GetString()), loaded.ProgramFolder() + "/Plugins");
  dir->Release();
  EXPECT_NE(loaded.GetProxyInfo(), nullptr);
  loaded.Shutdown();
  // After Shutdown the host no longer gives out the network object.
  EXPECT_EQ(loaded.GetNetObject(202, &net), FALSE);
}

// The terminal does not start without the polyphone table, although the
// libraries loaded.
TEST_F(Host, WithoutThePolyphoneTableInitialiseFails) {
  std::filesystem::remove(work / "data/hdyz.txt");
  EXPECT_FALSE(host->InitializeAt(QUILL_BIN_DIR));
  void* net = nullptr;
  // A failed InitializeAt does not undo the library load, so the host still needs its Shutdown.
  EXPECT_EQ(host->GetNetObject(202, &net), TRUE);
  host->Shutdown();
}

// The registry holds tool objects whose code lives in the plug-in's library. Their Destroy has to
// run while that library is still mapped; in the opposite order the call would jump into unloaded
// code.
TEST_F(Host, ADrawingToolProviderIsUnloadedOnlyAfterTheRegistryLetItsToolsGo) {
  ASSERT_TRUE(host->InitializeAt(QUILL_BIN_DIR));
  IString* name = CreateStringValue("DrawToolPlugins");
  host->SetPluginFolderName(name);
  name->Release();
  host->LoadPlugins();
  ASSERT_EQ(host->Plugins().Modules().size(), 1u);
  void* p = nullptr;
  ASSERT_EQ(host->GetServiceObject(CLSID_DrawToolRegistry, IID_IDrawToolRegistry, &p), S_OK);
  auto* registry = static_cast<IDrawToolRegistry*>(p);
  for (const char* tool : {"水平线", "直线段", "单向箭头"}) EXPECT_NE(registry->FindTool(tool), nullptr) << tool;
  registry->Release();
  host->Shutdown();  // the tools' Destroy ran in an unloaded library before
}

TEST_F(Host, PluginsLoadInitialiseAndHearTheirEventsInOrder) {
  ASSERT_TRUE(host->InitializeAt(QUILL_BIN_DIR));
  FeedMarket();
  UsePlugins();
  host->LoadPlugins();
  // The refuser is loaded too, but it declines initialisation, is released and does not stay in
  // the list.
  ASSERT_EQ(host->Plugins().Modules().size(), 4u);  // alpha, beta, gamma, delta
  host->BroadcastEvent(HOSTEVENT_SIGNED_ON);
  host->FireStartupEvents();
  // The whole log is compared, so a stray or repeated call fails as well. Within one event the
  // plug-ins are called in load order. Gamma initialises but logs no event, and the refuser gets
  // nothing after its release.
  const std::vector<std::string> expected = {
      "alpha init net=1 receiver=1 board=1 groups=1 collector=1 navigator=1 wrongPair=1",
      "beta init net=1 receiver=1 board=1 groups=1 collector=1 navigator=1 wrongPair=1",
      "gamma init net=1 receiver=1 board=1 groups=1 collector=1 navigator=1 wrongPair=1",
      "delta init net=1 receiver=1 board=1 groups=1 collector=1 navigator=1 wrongPair=1",
      "refuser refuse",
      "refuser release",
      "alpha event 0x2000",
      "beta event 0x2000",
      "delta event 0x2000",
      "alpha event 0x1000",
      "alpha event 0x3000",
      "beta event 0x3000",
      "alpha event 0x4000",
  };
  EXPECT_EQ(Lines(work / "plugins.log"), expected);

  // Only the first plug-in that accepts a saved state gets it.
  const BYTE state[] = {1, 2, 3};
  // 0xF3 is the 243 in the log lines below. Alpha accepts it, so beta is not asked; no plug-in
  // accepts 0x10, hence the false result.
  EXPECT_TRUE(host->RestorePluginToolState(0xF3, state, 3));
  EXPECT_FALSE(host->RestorePluginToolState(0x10, state, 3));
  const auto afterRestore = Lines(work / "plugins.log");
  EXPECT_EQ(std::count(afterRestore.begin(), afterRestore.end(), "beta restore 243 3"), 0);
  EXPECT_EQ(std::count(afterRestore.begin(), afterRestore.end(), "alpha restore 243 3"), 1);

  // Other class ids go to the plug-ins in load order: the first that
  // answers the interface gives it.
  IToolStateRestorer* restorer = nullptr;
  ASSERT_EQ(host->GetServiceObject(IID_IPlugin, IID_IToolStateRestorer, reinterpret_cast<void**>(&restorer)), S_OK);
  ASSERT_NE(restorer, nullptr);
  restorer->RestoreTool(0x11, state, 1);
  EXPECT_EQ(Lines(work / "plugins.log").back(), "alpha restore 17 1");
  void* none = nullptr;
  // The host has a receiver of its own, but this path asks only the plug-ins, and none of them
  // offers that interface.
  EXPECT_EQ(host->GetServiceObject(IID_IPlugin, IID_IStkReceiver, &none), E_NOTIMPL);

  // The plug-ins' subscriptions reach the collector.
  ISubscriptionCollector* collector = nullptr;
  host->GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector,
                         reinterpret_cast<void**>(&collector));
  collector->Begin();
  host->CollectPluginSubscriptions(collector);
  EXPECT_EQ(static_cast<CSubscriptionCollector*>(collector)->Current().size(), 1u);  // four plug-ins, one stock
  collector->Release();

  host->Shutdown();
  const auto all = Lines(work / "plugins.log");
  // Each plug-in is shut down and released before the next one is touched. The net=1 shows that
  // the network object is still reachable at that point, so the network libraries must outlive the
  // plug-ins.
  const std::vector<std::string> tail(all.end() - 8, all.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"alpha shutdown net=1", "alpha release", "beta shutdown net=1",
                                             "beta release", "gamma shutdown net=1", "gamma release",
                                             "delta shutdown net=1", "delta release"}));
}

TEST_F(Host, PluginsReadStocksAndTheirSeriesThroughTheDataObjects) {
  ASSERT_TRUE(host->InitializeAt(QUILL_BIN_DIR));
  FeedMarket();
  UsePlugins();
  host->LoadPlugins();
  const CPluginModule& alpha = host->Plugins().Modules().front();
  // Alpha exports this function, so the text shows what a plug-in itself sees. The pointer is
  // valid only while the library stays loaded, that is, until Shutdown.
  auto describe = reinterpret_cast<int (*)(const char*, char*, int)>(GetProcAddress(alpha.Module(), "TestPluginDescribe"));
  ASSERT_NE(describe, nullptr);
  char text[128];
  ASSERT_TRUE(describe("SHHQ600000", text, sizeof text));
  EXPECT_STREQ(text, "PFYX bars=0 reports=0 latest=0");

  // A pushed report and the stock's own day series reach the plug-in.
  auto reports = RecordPacket<report_t>(DATAKIND_REPORT, {Report("SHHQ600000", 1704159000, 10.5f)});
  host->Receiver().OnHistoryData(AsPacket(reports));
  IStockObject* s = host->Receiver().GetStockByMarketCode("SHHQ600000");
  kdata_t bar{};
  SetStockKey(bar.m_szCode, "SHHQ600000");
  bar.m_date = 20240102;
  // Inserts into the stock's own series, not a copy: after the reference is released, the plug-in
  // counts one bar. The pushed report changes latest to 1 and leaves reports at 0.
  static_cast<CStockObject*>(s)->Stock().GetKDataDay().InsertKDataSort(bar);
  s->Release();
  ASSERT_TRUE(describe("SHHQ600000", text, sizeof text));
  EXPECT_STREQ(text, "PFYX bars=1 reports=0 latest=1");
  // An unknown stock still counts as a successful call, with "none" as its text.
  ASSERT_TRUE(describe("SZHQ000001", text, sizeof text));
  EXPECT_STREQ(text, "none");
  host->Shutdown();
}

// This host was not initialised either; LoadPlugins has to return normally and leave the module
// list empty.
TEST_F(Host, AMissingPluginFolderLoadsNothing) {
  IString* name = CreateStringValue("no-such-folder");
  host->SetPluginFolderName(name);
  name->Release();
  host->LoadPlugins();
  EXPECT_TRUE(host->Plugins().Modules().empty());
}

}  // namespace
