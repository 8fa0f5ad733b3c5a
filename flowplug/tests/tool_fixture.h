// The plug-in started on the test host with a receiver of row stocks, and a
// frame to make a tool's window in; the tool tests derive from it.
#pragma once

#include <gtest/gtest.h>

#include "fake_collector.h"
#include "flow_doubles.h"
#include "fund_flow_plugin.h"
#include "row_doubles.h"
#include "temp_folder.h"

class FlowToolTest : public ::testing::Test {
 protected:
  // Starts the plug-in over the host's receiver and collector (the host's
  // board when set) and makes the frame.
  void StartPlugin() {
    RegisterFlowResources();
    host_.receiver = &receiver_;
    host_.collector = &collector_;
    host_.pluginFolder = folder_.path();
    plugin_ = new CFundFlowPlugin;
    ASSERT_EQ(plugin_->Initialize(&host_), 1);
    // The test host hands out no network object and no navigator.
    Flow().request = nullptr;
    Flow().navigator = nullptr;
    frame_ = new TestHostFrame;
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1200, 700), nullptr, 0));
  }
  void TearDown() override {
    if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
    wp::PumpMessages();
    if (plugin_) {
      plugin_->Shutdown();
      static_cast<IPlugin*>(plugin_)->Release();
    }
    wp::PumpMessages();
  }

  TempFolder folder_;
  RowReceiver receiver_;
  FakeCollector collector_;
  FlowTestHost host_;
  CFundFlowPlugin* plugin_ = nullptr;
  TestHostFrame* frame_ = nullptr;
};
