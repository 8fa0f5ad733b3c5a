// Doubles for the plug-in's tests: a host that can withhold each of its
// services, and a host frame that hosts tool windows as the terminal's
// child frames do (the stock doubles come with them).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake_command_item.h"
#include "fake_host.h"
#include "flow_stock_doubles.h"
#include "frame_window.h"
#include "recording_request.h"
#include "session_services.h"
#include "stock_chart.h"
#include "wnd.h"

// A frame window of the tests: a top-level window that hosts one tool as
// the terminal's child frames do, and records its title.
class TestHostFrame final : public CWnd, public IFrameWindow {
 public:
  std::string title;
  IPluginWindow* view = nullptr;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IFrameWindow || iid == IID_IUnknown) {
      *out = static_cast<IFrameWindow*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int Reserved3(int, int) override { return 0; }
  ICommandItem* AddToolBar(HINSTANCE, UINT, ICommandHandler*, int) override { return nullptr; }
  void Close() override { DestroyWindow(); }
  HWND GetHwnd() override { return m_hWnd; }
  void SetTitle(IString* text) override;
  int IsActive() override { return 1; }
  void DisableClose(BOOL) override {}
  void Reserved10(int, int, int) override {}
  void Reserved11(int) override {}
  int Reserved12() override { return 0; }
  void Reserved13() override {}
  IPluginWindow* GetView() override { return view; }
  BOOL ForwardToView(MSG*) override { return 0; }

 protected:
  void PostNcDestroy() override;
};

// A chart that records what it is asked, with a child window of its own
// that records the keys it receives.
class RecordingChart final : public CWnd, public IStockChart, public IPersistState {
 public:
  std::string name;
  std::vector<int> keysHandled;   // HandleKey
  std::vector<int> keysReceived;  // WM_KEYDOWN of its window
  std::vector<int> modes, techListModes;
  RECT rect{};
  IStockObject* stock = nullptr;
  int* destroyed = nullptr;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IStockChart) {
      *out = static_cast<IStockChart*>(this);
    } else if (iid == IID_IPersistState) {
      *out = static_cast<IPersistState*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  void SetChartMode(int mode) override { modes.push_back(mode); }
  int SetStock(IStockObject* s) override {
    stock = s;
    return 1;
  }
  IStockObject* GetStock() override { return stock; }
  int Reserved1() override { return 0; }
  void GetRect(RECT* out) override { *out = rect; }
  void SetRect(int l, int t, int r, int b) override { rect = {l, t, r, b}; }
  void Destroy() override;
  void SetMinuteOption(int) override {}
  void Reserved2() override {}
  void Reserved3(int) override {}
  HWND GetHwnd() override { return m_hWnd; }
  int GetChartMode() override { return modes.empty() ? 0 : modes.back(); }
  void Reserved4(int) override {}
  void Reserved5() override {}
  void Reserved6(int) override {}
  void Reserved7(int, int) override {}
  void Reserved8(int, int) override {}
  void Reserved9() override {}
  void HandleKey(int key) override { keysHandled.push_back(key); }
  void SetTechListMode(int flag) override { techListModes.push_back(flag); }
  int AddTech(int id, int replace) override { return id + replace; }
  int SaveState(BYTE*, int) override { return 3; }
  std::vector<int> loads;  // the apply flag of every LoadState
  BOOL loadAnswer = 0;
  BOOL LoadState(const BYTE*, int, BOOL apply) override {
    loads.push_back(apply ? 1 : 0);
    return loadAnswer;
  }

 protected:
  void OnKeyDown(UINT key, UINT, UINT) override { keysReceived.push_back(int(key)); }
};

// The host of the plug-in's tests. Services are numbered in the order the
// plug-in asks for them: 0 the network object, 1 the receiver, 2 the board
// data, 3 the user's groups, 4 the subscription collector, 5 the navigator.
class FlowTestHost final : public quill::link::testing::FakeHost {
 public:
  static constexpr int kServices = 6;
  int withhold = -1;
  std::vector<int> asked;
  std::atomic<int> addRefs{0};
  std::atomic<int> releases{0};
  std::string pluginFolder;  // UTF-8
  FakeCommandItem root;
  bool hasRoot = true;
  std::vector<HWND> frames;  // every frame made, closed ones too
  HWND mainWindow = 0;
  IStkReceiver* receiver = nullptr;
  IBoardData* board = nullptr;                // the code list, when a test gives one
  ISubscriptionCollector* collector = nullptr;
  bool chatLinked = false;
  int downloadDialogs = 0;
  RecordingRequest request;  // the network object

  ULONG AddRef() override { return ULONG(++addRefs); }
  ULONG Release() override { return ULONG(++releases); }
  void* GetUIService(int id) override { return id == 10 && hasRoot ? &root : nullptr; }
  void GetPluginDirectory(IString* out) override;
  BOOL GetNetObject(int id, void** out) override {
    asked.push_back(0);
    if (withhold == 0 || id != 202) return 0;
    *out = static_cast<INetAsyncRequest*>(&request);
    return 1;
  }
  HRESULT QueryService(const GUID& service, REFIID iid, void** out) override;
  HRESULT GetServiceObject(REFCLSID cls, REFIID iid, void** out) override;
  IFrameWindow* CreatePluginFrame(IPluginWindow* window, int) override;
  HWND GetMainWindow() override { return mainWindow; }
  BOOL IsChatLinked() override { return chatLinked; }
  void OpenDownloadDialog() override { ++downloadDialogs; }
  // Charts for the panes, made while makeCharts holds.
  bool makeCharts = true;
  BOOL chartLoadAnswer = 0;
  std::vector<RecordingChart*> charts;
  int chartsDestroyed = 0;
  IStockChart* CreateKLineWindow(const char* name, HWND parent) override;
};
