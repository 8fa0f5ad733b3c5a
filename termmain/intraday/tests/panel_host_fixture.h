// The panels over a host as the terminal has it, without the network: a
// work folder, a receiver that holds a small market (two Shanghai shares,
// one of them in the board "银行", a Shenzhen share and the Shanghai index),
// the recorded request object, and a top-level window to put panels in.
#pragma once

#include <memory>

#include "app.h"
#include "host_object.h"
#include "packet_builder.h"
#include "quote_fixture.h"
#include "recording_request.h"
#include "sp_time.h"
#include "static_data_builder.h"
#include "stock_container.h"
#include "store_fixture.h"
#include "terminal_globals.h"
#include "text_codec.h"

namespace quotetest {

constexpr uint32_t kBankShare = 1001;   // SHHQ600000, board 银行
constexpr uint32_t kOtherShare = 1002;  // SHHQ600036, no board
constexpr uint32_t kShenzhenShare = 2001;
constexpr uint32_t kShanghaiIndex = 3001;

class PanelHostTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    AfxGetProfile().SetDefaults();
    host = std::make_unique<CHostServices>();
    SetHost(host.get());
    SetNetRequest(&request);
    ASSERT_TRUE(host->Receiver().LoadStaticData());
    const std::vector<SecurityRow> sh = {{kBankShare, "SHHQ", "600000", wp::ToCodePage("浦发银行")},
                                         {kOtherShare, "SHHQ", "600036", wp::ToCodePage("招商股份")},
                                         {kShanghaiIndex, "SHHQ", "000001", wp::ToCodePage("上证指数")}};
    const std::vector<SecurityRow> sz = {{kShenzhenShare, "SZHQ", "000002", wp::ToCodePage("万科A")}};
    const auto packet = Packet({Item("SHHQ", 6, SecurityRecords(sh), 48), Item("SZHQ", 6, SecurityRecords(sz), 48),
                                Item("BARD", 6, SecurityRecords({{90, "BARD", "Z0101", wp::ToCodePage("银行")}}), 48),
                                Item("BARD", 10, WordRecords({{90, kBankShare}}, 8), 8),
                                Item("SHHQ", 5,
                                     WordRecords({{kBankShare, 10000, 100000, 50000, 20000},
                                                  {kOtherShare, 20000, 100000, 50000, 20000},
                                                  {kShanghaiIndex, 3000000, 0, 0, 0}},
                                                 20),
                                     20),
                                Item("SZHQ", 5, WordRecords({{kShenzhenShare, 8000, 100000, 50000, 20000}}, 20), 20)});
    host->Receiver().OnStaticData(packet.data());
    ASSERT_NE(host->Receiver().FindObject(kBankShare), nullptr);
  }
  void TearDown() override {
    SetNetRequest(nullptr);
    SetHost(nullptr);
    host.reset();
    WorkFolderTest::TearDown();
  }

  // Makes the holder show the stock of the id, as a chart does.
  void Hold(TestHolder& holder, uint32_t stkId) {
    CStockInfo info;
    ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByStkID(stkId, &info)) << stkId;
    holder.stock.SetStockInfo(&info);
  }

  std::unique_ptr<CHostServices> host;
  RecordingRequest request;
};

// A reply or push of the kind with the records, for the stock's key.
template <class Record>
std::vector<uint8_t> PacketFor(unsigned kind, const std::vector<Record>& records, const char* key,
                               uint32_t requestId = 0) {
  std::vector<uint8_t> bytes = RecordPacket(kind, records, key);
  AsPacket(bytes)->m_nRequestId = requestId;
  return bytes;
}

// A trade snapshot of the stock at 10:00:second on 2024-03-15, with the
// day's volume so far.
inline trade_t Snapshot(int second, float price, float cumulative, const char* key = "SHHQ600000") {
  trade_t t{};
  SetStockKey(t.m_szCode, key);
  t.m_time = int32_t(CSPTime(2024, 3, 15, 10, 0, second).GetTime());
  t.m_fPrice = price;
  t.m_fVolume = cumulative;
  return t;
}

}  // namespace quotetest
