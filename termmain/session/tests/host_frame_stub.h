// The shell's frame as the host sees it when the shell makes nothing: no
// icons, no plug-in frames, no main window, no charts and no chat link.
// A test derives and answers what its windows need.
#pragma once

#include "host_object.h"

class HostFrameStub : public IHostFrame {
 public:
  int AddIcon(void*) override { return -1; }
  int AddBitmap(void*, COLORREF) override { return -1; }
  int AddImageList(void*) override { return -1; }
  void* GetRootItem() override { return nullptr; }
  IFrameWindow* CreatePluginFrame(IPluginWindow*) override { return nullptr; }
  IFrameWindow* GetMainFrame() override { return nullptr; }
  HWND GetMainWindow() override { return 0; }
  void ShowCurrentStock() override {}
  IStockChart* CreateKLineWindow(const char*, HWND) override { return nullptr; }
  BOOL IsChatLinked() override { return FALSE; }
};
