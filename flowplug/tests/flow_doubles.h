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
#include "session_services.h"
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
  int dummy = 0;

  ULONG AddRef() override { return ULONG(++addRefs); }
  ULONG Release() override { return ULONG(++releases); }
  void* GetUIService(int id) override { return id == 10 && hasRoot ? &root : nullptr; }
  void GetPluginDirectory(IString* out) override;
  BOOL GetNetObject(int id, void** out) override {
    asked.push_back(0);
    if (withhold == 0 || id != 202) return 0;
    *out = &dummy;
    return 1;
  }
  HRESULT QueryService(const GUID& service, REFIID iid, void** out) override;
  HRESULT GetServiceObject(REFCLSID cls, REFIID iid, void** out) override;
  IFrameWindow* CreatePluginFrame(IPluginWindow* window, int) override;
  HWND GetMainWindow() override { return mainWindow; }
};
