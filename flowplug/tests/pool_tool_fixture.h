// The plug-in object over a small market of doubles, for the windows of
// 操盘精灵监控, 行业龙头 and 化龙池: a board of industry "银行" with its
// index and members, the user's favourites and plates, a recording
// subscription collector, and a frame to put a tool in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <vector>
#include <thread>

#include "flow_doubles.h"
#include "fund_flow_plugin.h"
#include "messages.h"
#include "pool_doubles.h"
#include "temp_folder.h"
#include "wait_pump.h"
#include "text_codec.h"

namespace pool_test {

using ::PumpUntil;

// A state record without the items of the given tags (the test host's
// charts refuse every state they are given); nested names a tag whose
// value is stripped the same way.
inline std::vector<BYTE> WithoutItems(const BYTE* data, int size, std::initializer_list<uint8_t> tags,
                                      int nested = -1) {
  std::vector<BYTE> out;
  int at = 0;
  while (at + 3 <= size) {
    const uint8_t tag = data[at];
    const int length = data[at + 1] | (data[at + 2] << 8);
    if (at + 3 + length > size) break;
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) {
      std::vector<BYTE> value(data + at + 3, data + at + 3 + length);
      if (tag == nested) value = WithoutItems(value.data(), length, tags);
      out.push_back(tag);
      out.push_back(BYTE(value.size() & 0xFF));
      out.push_back(BYTE(value.size() >> 8));
      out.insert(out.end(), value.begin(), value.end());
    }
    at += 3 + length;
  }
  return out;
}

// Hands records to a tool as the receiver's notice of that kind.
template <class Record>
void SendRecords(CWnd* tool, UINT kind, const Record* records, uint32_t count) {
  RcvDataPacket p = PacketOf(kind, records, count);
  tool->SendMessage(FlowMessages().receiverData, kind, reinterpret_cast<LPARAM>(&p));
}

// A child's rectangle in its parent's client coordinates.
inline CRect PlaceIn(CWnd* parent, CWnd* child) {
  CRect r;
  child->GetWindowRect(&r);
  parent->ScreenToClient(&r);
  return r;
}

class PoolToolTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kTradeDate = 20240108;

  void SetUp() override {
    RegisterFlowResources();
    BuildMarket();
    host_.pluginFolder = folder_.path();
    host_.receiver = &market_;
    host_.board = &boards_;
    host_.collector = &collector_;
    plugin_ = new CFundFlowPlugin;
    ASSERT_EQ(plugin_->Initialize(&host_), 1);
    // The test host's network object and groups are placeholders.
    Flow().request = nullptr;
    Flow().groups = &groups_;
    Flow().navigator = nullptr;
    frame_ = new TestHostFrame;
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1000, 700), nullptr, 0));
  }
  void TearDown() override {
    if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
    plugin_->Shutdown();
    static_cast<IPlugin*>(plugin_)->Release();
    wp::PumpMessages();
  }

  virtual void BuildMarket() {
    market_.tradeDate = kTradeDate;
    index_ = market_.Add("BARDZ01001", wp::ToCodePage("银行"));  // names are code page 936
    index_->index = true;
    index_->SetBars({{20240104, 990, 990, 990, 990, 1}, {20240105, 1000, 1000, 1000, 1000, 1},
                     {20240108, 1010, 1010, 1010, 1010, 1}});
    index_->AddValuation(20240105, 1200);
    a_ = market_.Add("SHHQ600000", "浦发银行");
    b_ = market_.Add("SHHQ600001", "邯郸钢铁");
    c_ = market_.Add("SZHQ000001", "平安银行");
    for (PoolStock* s : {a_, b_, c_})
      s->SetBars({{20240104, 10, 10, 10, 10, 100}, {20240105, 11, 11, 11, 11, 100}, {20240108, 12, 12, 12, 12, 100}});
    boards_.boards = {{wp::ToCodePage("银行"), "BARDZ01001", {"SHHQ600000", "SHHQ600001", "SZHQ000001"}}};
    boards_.codesOfTypes = {"SHHQ600000", "SHHQ600001", "SZHQ000001"};
    boards_.aShares = {"SHHQ600000", "SHHQ600001"};
    groups_.favourites = {"SHHQ600000"};
  }

  TempFolder folder_;
  FlowTestHost host_;
  PoolReceiver market_;
  PoolBoards boards_;
  PoolGroups groups_;
  RecordingCollector collector_;
  CFundFlowPlugin* plugin_ = nullptr;
  TestHostFrame* frame_ = nullptr;
  PoolStock* index_ = nullptr;
  PoolStock *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

}  // namespace pool_test
