// The live tables of the pool tools: 行业龙头's leader table with its
// selections, 操盘精灵监控's signal states and board figures, and the rows
// of 化龙池.
#include <gtest/gtest.h>

#include "board_rows.h"
#include "leader_table.h"
#include "pool_doubles.h"
#include "signal_calc.h"

using namespace pool_test;

namespace {

// Feeds hand-made packets, bars and position records to the tables behind the pool tools and
// checks the values, selections and counts that result. PoolReceiver resolves ids and codes to
// stocks and PoolBoards supplies board members, so no window or live feed is needed. Leader and
// board rows are filled by Apply calls that add to what earlier packets left, which makes the
// order of calls within a test matter. The signal tests go from single records through the live
// state and the board cache to a full scan that combines them. All six weights are 1, so expected
// fund values follow directly from the raw numbers.
const float kWeights[6] = {1, 1, 1, 1, 1, 1};

// A rebuild is due when a field that the current tab selects by changes on a known stock. On the
// leader tab 163 and 164 count and 165 does not. An item for an unknown stock still counts as
// handled, so items equals the packet's length in each case.
TEST(LeaderTable, LeaderFieldsAloneAskForARebuild) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  CLeaderTable table;
  struct Case {
    std::vector<ServerSortRecord> items;
    bool rebuild;
    const char* name;
  } cases[] = {
      {{SortItem(185, s->GetStkID(), 12345), SortItem(129, s->GetStkID(), 250)}, false, "185 and 129 only"},
      {{SortItem(163, s->GetStkID(), 2500)}, true, "163"},
      {{SortItem(165, s->GetStkID(), 300)}, false, "the other tab's dragon field"},
      {{SortItem(164, s->GetStkID(), 300)}, true, "164 on the leader tab"},
      {{SortItem(163, 999, 2500)}, false, "an unknown stock"},
  };
  for (const Case& c : cases) {
    const RcvDataPacket p = PacketOf(24, c.items.data(), uint32_t(c.items.size()));
    const auto result = table.ApplyServerSort(&p, CLeaderTable::kLeaderTab, &market);
    EXPECT_EQ(result.leaderChanged, c.rebuild) << c.name;
    EXPECT_EQ(result.items, int(c.items.size())) << c.name;
  }
  // The table was not built beforehand, so this row was created by the packets. It holds the
  // values of several cases together: 2500 x 0.01 = 25 and 300 x 0.01 = 3.
  const LeaderRecord& row = table.Rows().at(s);
  EXPECT_FLOAT_EQ(row.mainFundNet, 12345);  // unscaled
  EXPECT_FLOAT_EQ(row.turnover, 250);
  EXPECT_FLOAT_EQ(row.leaderVsMarket, 25);  // x 0.01
  EXPECT_FLOAT_EQ(row.dragonIndex, 3);
  // The scale byte: raw x 10^(2 - scale).
  const ServerSortRecord scaled = SortItem(162, s->GetStkID(), 12345, 4);
  const RcvDataPacket p = PacketOf(24, &scaled, 1);
  table.ApplyServerSort(&p, CLeaderTable::kLeaderTab, &market);
  EXPECT_FLOAT_EQ(table.Rows().at(s).leaderVsIndustry, 1.2345f);
}

TEST(LeaderTable, ReportWithoutPreviousCloseKeepsTheChange) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  s->previousClose = 10;
  CLeaderTable table;
  report_t r = Report("SHHQ600000", 11, 11.5f, 9.5f, 1000);
  RcvDataPacket p = PacketOf(7, &r, 1);
  table.ApplyReports(&p, &market);
  // Against the previous close of 10, a price of 11 is a change of 10 percent, and the range from
  // 9.5 to 11.5 is an amplitude of 20 percent.
  EXPECT_FLOAT_EQ(table.Rows().at(s).changePercent, 10);
  EXPECT_FLOAT_EQ(table.Rows().at(s).amplitude, 20);
  s->previousClose = 0;
  // The packet refers to r and does not hold a copy, so assigning r is enough to send new values
  // through the same packet. With a previous close of 0 there is nothing to divide by: price and
  // volume move on while both percentages keep their last values.
  r = Report("SHHQ600000", 12, 12, 9, 2000);
  table.ApplyReports(&p, &market);
  const LeaderRecord& row = table.Rows().at(s);
  EXPECT_FLOAT_EQ(row.price, 12);
  EXPECT_FLOAT_EQ(row.volume, 2000);
  EXPECT_FLOAT_EQ(row.changePercent, 10);
  EXPECT_FLOAT_EQ(row.amplitude, 20);
}

// Each kind of record stores its own raw values and recomputes the figure that belongs to the
// other kind. The first action record therefore leaves fundBehaviour at 0 until a flow record
// arrives. The flow's net amount, 5000 - 1000 = 4000, in turn appears only after the next action
// record.
TEST(LeaderTable, FundRecordsRefreshEachOthersValue) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  CLeaderTable table;
  SQuillCjData action{};
  action.m_dwStockId = s->GetStkID();
  action.m_nValues[0] = 1000;  // 拉升
  SWav2CjData flow{};
  flow.m_dwStockId = s->GetStkID();
  flow.m_groups[0].m_nAmount1 = 5000;
  flow.m_groups[0].m_nAmount2 = 1000;
  RcvDataPacket a = PacketOf(48, &action, 1), f = PacketOf(32, &flow, 1);
  table.ApplyFundActions(&a, &market);
  EXPECT_EQ(table.Rows().at(s).fundBehaviour, 0);  // not yet: the flow record recomputes it
  table.ApplyFundFlow(&f, &market, kWeights);
  EXPECT_FLOAT_EQ(table.Rows().at(s).fundBehaviour, 100);
  EXPECT_EQ(table.Rows().at(s).fundFlowAmount, 0);
  table.ApplyFundActions(&a, &market);
  EXPECT_FLOAT_EQ(table.Rows().at(s).fundFlowAmount, 4000);
  // A packet of another kind than its notice is ignored.
  RcvDataPacket wrong = PacketOf(33, &flow, 1);
  EXPECT_EQ(table.ApplyFundFlow(&wrong, &market, kWeights), 0);
}

// The cases sit close to the limits. A change of 0.0001 still passes and 0.2 does not, while a
// dragon index of 0.0001 passes and 0.00005 does not, even with a falling price.
TEST(LeaderTable, OversoldSelectionEdges) {
  PoolReceiver market;
  CLeaderTable table;
  struct Case {
    const char* code;
    float change, dragon;
    bool listed;
  } cases[] = {
      {"SHHQ600000", 0.00005f, 0.0001f, true},
      {"SHHQ600001", 0.0001f, 0.5f, true},
      {"SHHQ600002", 0.2f, 5.0f, false},
      {"SZHQ000001", -1.0f, 0.00005f, false},
  };
  for (const Case& c : cases) {
    PoolStock* s = market.Add(c.code);
    LeaderRecord& row = table.Rows()[s];
    row = LeaderRecord{s};
    row.changePercent = c.change;
    row.dragonIndex = c.dragon;
  }
  std::vector<const LeaderRecord*> boards, stocks;
  table.Collect(CLeaderTable::kOversoldTab, false, &boards, &stocks);
  EXPECT_TRUE(boards.empty());
  // Collect hands over all four stocks on this tab. The limits are applied by OversoldShown, which
  // returns records by value.
  EXPECT_EQ(stocks.size(), 4u);
  const std::vector<LeaderRecord> shown = OversoldShown(stocks);
  for (const Case& c : cases) {
    const bool found = std::any_of(shown.begin(), shown.end(),
                                   [&](const LeaderRecord& r) { return std::strcmp(r.stock->GetStockMarketCode(), c.code) == 0; });
    EXPECT_EQ(found, c.listed) << c.code;
  }
  EXPECT_STREQ(shown.front().stock->GetStockMarketCode(), "SHHQ600001");
}

TEST(LeaderTable, BuildAndClassify) {
  PoolReceiver market;
  PoolBoards boards;
  market.Add("BARDZ01001", "银行");
  market.Add("BARDZ02001", "概念");
  market.Add("SHHQ600000");
  market.Add("SHHQ900901");  // a B share: a market row, not a leader row
  market.Add("SZHQ300001");
  // The last member of 银行 was not added to the market, so no stock can be found for it. What
  // remains is one board and three stocks, the 4 rows expected after Build.
  boards.boards = {{"银行", "BARDZ01001", {"SHHQ600000", "SHHQ900901", "SZHQ300001", "SHHQ699999"}},
                   {"概念", "BARDZ02001", {"SHHQ600000"}}};
  CLeaderTable table;
  table.Build(&boards, &market);
  EXPECT_EQ(table.Rows().size(), 4u);  // the concept board is passed over, unknown codes too
  EXPECT_EQ(boards.outstanding, 0);
  std::vector<const LeaderRecord*> b, s;
  table.Collect(CLeaderTable::kLeaderTab, true, &b, &s);
  EXPECT_EQ(b.size(), 1u);
  EXPECT_EQ(s.size(), 2u);
  // Without the restriction the B share is included and the count rises from 2 to 3. Collect
  // replaces what the vectors held, so they can be passed again without clearing.
  table.Collect(CLeaderTable::kLeaderTab, false, &b, &s);
  EXPECT_EQ(s.size(), 3u);
  // The vectors now receive the oversold selection, where boards have no place. This is why the
  // leader rows have to be collected once more below.
  table.Collect(CLeaderTable::kOversoldTab, true, &b, &s);
  EXPECT_TRUE(b.empty());

  // A board's members, in the member list's order, found by bisection in
  // the member rows sorted by market code.
  table.Collect(CLeaderTable::kLeaderTab, true, &b, &s);
  std::vector<LeaderRecord> members;
  for (const LeaderRecord* r : s) members.push_back(*r);
  SortByMarketCode(members);
  // market.At counts in the order of Add: 0 is the 银行 board, 2 is SHHQ600000 and 4 is SZHQ300001.
  const auto rows = BoardMemberRows(&boards, &market, market.At(0), members);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_STREQ(rows[0].stock->GetStockMarketCode(), "SHHQ600000");
  EXPECT_STREQ(rows[1].stock->GetStockMarketCode(), "SZHQ300001");
  // The table's rows under the same rule give the same members.
  const auto live = BoardMemberRows(&boards, &market, market.At(0), table, true);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[1].stock, rows[1].stock);
  EXPECT_EQ(BoardMemberRows(&boards, &market, market.At(0), table, false).size(), 3u) << "any Shanghai stock";
  // The two rows are given in the wrong order on purpose. BoardMemberRows searches by bisection,
  // so without the sort it could miss a member that is there.
  members = {LeaderRecord{market.At(4)}, LeaderRecord{market.At(2)}};
  SortByMarketCode(members);
  const auto fromWorker = BoardMemberRows(&boards, &market, market.At(0), members);
  ASSERT_EQ(fromWorker.size(), 2u);
  EXPECT_EQ(fromWorker[0].stock, market.At(2));
  EXPECT_EQ(boards.outstanding, 0);
}

// ---- 操盘精灵监控 ----

uint32_t Wave(uint32_t status) { return status << 5; }

TEST(SignalHistory, LastTurnRedWithABar) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  // 20240103 has a position record but no bar. The latest turn that also has a bar is 20240104,
  // and its close of 11 becomes the entry price.
  s->SetBars({{20240102, 10, 10, 10, 10, 1}, {20240104, 11, 11, 11, 11, 1}, {20240105, 12, 12, 12, 12, 1}});
  s->AddPosition(20240102, Wave(0b00101));
  s->AddPosition(20240104, Wave(0b00101));
  s->AddPosition(20240105, Wave(0b00100));  // holding, no turn
  // Records have to be searched by date and not by position, because this one is stored last
  // although it belongs between the first two.
  s->AddPosition(20240103, Wave(0b00001));  // stored out of order
  CStockRecords records(s);
  JLSignalState state;
  ASSERT_TRUE(PositionStateAt(records, 20240105, s->GetKData(6), &state));
  EXPECT_EQ(state.a, 0u);
  EXPECT_EQ(state.b, 3u);
  // The date asked for holds without turning, so the entry comes from the earlier record of
  // 20240104. The second slot stays 0, as none of the records sets bits for the second wave.
  EXPECT_EQ(state.turnRedDate[0], 20240104u);
  EXPECT_FLOAT_EQ(state.turnRedPrice[0], 11);
  EXPECT_EQ(state.turnRedDate[1], 0u);
  EXPECT_FALSE(PositionStateAt(records, 20240106, s->GetKData(6), &state));
  // Without day bars: the flags, no entries.
  PoolStock* bare = market.Add("SHHQ600001");
  bare->AddPosition(20240105, Wave(0b00101));
  CStockRecords bareRecords(bare);
  // The same state object is passed again, so a date of 0 also shows that the entry of the
  // previous stock has been cleared. Without bars the flags must still be filled in.
  ASSERT_TRUE(PositionStateAt(bareRecords, 20240105, nullptr, &state));
  EXPECT_EQ(state.a, 4u);
  EXPECT_EQ(state.turnRedDate[0], 0u);
}

// Reading a stock's history is costly compared with a packet, so HistoryReads must grow only when
// the holding bits change. The test moves through no cache, a first read, a signal change that
// keeps the holdings and finally a new holding.
TEST(SignalLive, HistoryReadOnlyWhenHoldingsChange) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  s->SetBars({{20240104, 11, 11, 11, 11, 1}, {20240105, 12, 12, 12, 12, 1}});
  s->AddPosition(20240104, Wave(0b00101));
  CJLLiveState live;
  SWav2ZnData r{};
  r.m_dwStockId = s->GetStkID();
  r.m_dwDate = 20240105;
  r.m_dwBits = Wave(0b00100);
  RcvDataPacket p = PacketOf(35, &r, 1);
  ASSERT_EQ(live.ApplyPositions(&p, &market).size(), 1u);
  // A record that changes nothing reports no stock, so callers have nothing to refresh.
  EXPECT_TRUE(live.ApplyPositions(&p, &market).empty()) << "the same record again";
  JLStockState state;
  ASSERT_TRUE(live.StateOf(s, &state));
  // Before a holding view asked for them: flags only.
  JLSignalState signal = live.SignalOf(state, 20240105, s->GetKData(6));
  EXPECT_EQ(signal.b, 3u);
  EXPECT_EQ(signal.turnRedDate[0], 0u);
  live.EnableCache();
  signal = live.SignalOf(state, 20240105, s->GetKData(6));
  EXPECT_EQ(signal.turnRedDate[0], 20240104u);
  EXPECT_EQ(live.HistoryReads(), 1u);
  // Same holdings: from the cache.
  r.m_dwBits = Wave(0b00100) | (0b00001u << 10);
  live.ApplyPositions(&p, &market);
  live.StateOf(s, &state);
  signal = live.SignalOf(state, 20240105, s->GetKData(6));
  EXPECT_EQ(signal.a, TurnGreenCode(1));
  EXPECT_EQ(signal.turnRedDate[0], 20240104u);
  EXPECT_EQ(live.HistoryReads(), 1u);
  // A turn today, later than the stored history: the record joins it.
  r.m_dwBits = Wave(0b00101) | (0b00101u << 10);
  live.ApplyPositions(&p, &market);
  live.StateOf(s, &state);
  signal = live.SignalOf(state, 20240105, s->GetKData(6));
  EXPECT_EQ(live.HistoryReads(), 2u);
  EXPECT_EQ(signal.turnRedDate[0], 20240105u);
  EXPECT_EQ(signal.turnRedDate[1], 20240105u);
  EXPECT_FLOAT_EQ(signal.turnRedPrice[1], 12);
}

TEST(SignalLive, PricesAndFundValues) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  CJLLiveState live;
  const ServerSortRecord items[] = {SortItem(193, s->GetStkID(), 1050, 4), SortItem(127, s->GetStkID(), 250, 4),
                                    SortItem(124, s->GetStkID(), 7)};
  RcvDataPacket p = PacketOf(24, items, 3);
  EXPECT_TRUE(live.ApplyServerSort(&p, &market));
  JLStockState state;
  ASSERT_TRUE(live.StateOf(s, &state));
  // With scale 4 the raw 1050 becomes 1050 x 10^-2 = 10.5, and 250 becomes 2.5 in the same way.
  EXPECT_FLOAT_EQ(state.price, 10.5f);
  EXPECT_FLOAT_EQ(state.changePercent, 2.5f);
  EXPECT_FLOAT_EQ(LiveValue(&state, s, 1, kWeights), 10.5f);
  // Without a state: the latest report against the previous close.
  PoolStock* quiet = market.Add("SHHQ600001");
  quiet->previousClose = 10;
  report_t r = Report("SHHQ600001", 11, 11, 11, 1);
  // The latest report is kept as raw bytes under 7, the same number that report packets carry.
  // Price 11 against a previous close of 10 then gives the 10 percent, and a value with no source
  // is 0.
  quiet->latest[7] = std::string(reinterpret_cast<const char*>(&r), sizeof r);
  EXPECT_FLOAT_EQ(LiveValue(nullptr, quiet, 1, kWeights), 11);
  EXPECT_FLOAT_EQ(LiveValue(nullptr, quiet, 2, kWeights), 10);
  EXPECT_EQ(LiveValue(nullptr, quiet, 3, kWeights), 0);
  StockMap<float> values;
  SQuillCjData action{};
  action.m_dwStockId = s->GetStkID();
  action.m_nValues[3] = 500;  // 打压
  RcvDataPacket a = PacketOf(48, &action, 1);
  live.ApplyFundActions(&a, &market, kWeights, &values);
  // Slot 3 counts against the stock, so 500 gives -50, where 1000 in slot 0 gave +100 in the
  // leader table.
  EXPECT_FLOAT_EQ(values.at(s), -50);
}

TEST(BoardInfo, IndexValuationAndCloseOfTheDate) {
  PoolReceiver market;
  PoolBoards boards;
  PoolStock* index = market.Add("BARDZ01001", "银行");
  index->SetBars({{20240104, 990, 990, 990, 990, 1}, {20240105, 1000, 1000, 1000, 1000, 1}});
  index->AddValuation(20240104, 1200);
  PoolStock* s = market.Add("SHHQ600000");
  market.Add("SHHQ600001");
  boards.boards = {{"银行", "BARDZ01001", {"SHHQ600000"}}};
  int dayKCalls = 0;
  CBoardInfoCache cache(&boards, &market, [&](IStockObject* st) {
    ++dayKCalls;
    return static_cast<PoolStock*>(st)->GetKData(6);
  });
  CBoardInfoCache::Info info = cache.Of(s, 20240105, false);
  EXPECT_EQ(info.index, index);
  EXPECT_FLOAT_EQ(info.close, 1000);
  // The valuation is stored for 20240104 but asked for a day later, so the latest one up to the
  // date is used. The close has to belong to the date itself.
  EXPECT_FLOAT_EQ(info.valuation, 1200);
  EXPECT_EQ(cache.BoardNameOf(s), "银行");
  // Cached per board for the date; another date is computed anew.
  cache.Of(index, 20240105, true);
  EXPECT_EQ(dayKCalls, 1);
  EXPECT_FLOAT_EQ(cache.Of(s, 20240104, false).close, 990);
  EXPECT_EQ(dayKCalls, 2);
  // SHHQ600001 belongs to no board, so it gets an empty answer with a null index. Callers have to
  // check for that.
  EXPECT_EQ(cache.Of(market.At(2), 20240105, false).index, nullptr);
  EXPECT_EQ(boards.outstanding, 0);
}

TEST(SignalRecord, IndustryNameCutOnAWholeCharacter) {
  InfoSignalRecord r{};
  // 31 two-byte characters and one more: 64 bytes do not fit with the NUL.
  std::string name;
  for (int i = 0; i < 32; ++i) name += "\xD2\xF8";  // 银
  // One byte and 64 more make 65. The field leaves room for 63 beside the NUL, which is "A" and 31
  // whole characters. Without the "A" the same limit would split the 32nd character, so the text
  // ends at 62.
  SetIndustryName(&r, "A" + name);
  EXPECT_EQ(std::strlen(r.industryName), 63u);
  SetIndustryName(&r, name);
  EXPECT_EQ(std::strlen(r.industryName), 62u);  // never half a character
}

// The scan visits the stocks first and then the indices, and the records come out in that order. A
// date before tradeDate is read from stored positions and bars, while tradeDate itself is read
// from the live state.
TEST(SignalScan, PastDayRecordsOfStocksAndIndexes) {
  PoolReceiver market;
  PoolBoards boards;
  PoolStock* index = market.Add("BARDZ01001", "银行");
  index->SetBars({{20240104, 990, 990, 990, 990, 1}, {20240105, 1000, 1000, 1000, 1000, 1}});
  index->AddPosition(20240105, Wave(0b00001));
  PoolStock* s = market.Add("SHHQ600000");
  s->SetBars({{20240104, 10, 10, 10, 10, 1}, {20240105, 11, 11, 11, 11, 1}});
  s->AddPosition(20240105, Wave(0b00101));
  PoolStock* noPosition = market.Add("SHHQ600001");
  noPosition->SetBars({{20240105, 11, 11, 11, 11, 1}});
  boards.boards = {{"银行", "BARDZ01001", {"SHHQ600000", "SHHQ600001"}}};
  auto dayK = [](IStockObject* st) { return static_cast<PoolStock*>(st)->GetKData(6); };
  CBoardInfoCache cache(&boards, &market, dayK);
  const std::unordered_set<IStockObject*> favourites = {s};
  JLScanHost host;
  host.stocks = {s, noPosition};
  host.indices = {index};
  host.favourites = &favourites;
  host.dayK = dayK;
  host.weights = kWeights;
  host.boards = &cache;
  host.tradeDate = 20240108;
  std::vector<int> positions;
  host.progress = [&](int p) { positions.push_back(p); };
  std::vector<InfoSignalRecord> out;
  ASSERT_TRUE(ScanSignals(host, 20240105, &out));
  // SHHQ600001 has a bar but no position record, so it yields nothing. Progress still advances for
  // it, giving three steps for two records.
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].stock, s);
  EXPECT_EQ(out[0].group, 2);
  EXPECT_EQ(out[0].industry, index);
  EXPECT_STREQ(out[0].industryName, "银行");
  EXPECT_FLOAT_EQ(out[0].changePercent, 10);
  EXPECT_EQ(out[0].signalFlags, 4u);
  EXPECT_EQ(out[0].turnRedDate[0], 20240105u);
  EXPECT_EQ(out[1].group, 4);
  // An index is its own industry, and its close of 1000 is the current industry value.
  EXPECT_EQ(out[1].industry, index);
  EXPECT_EQ(out[1].signalFlags, 8u);
  EXPECT_FLOAT_EQ(out[1].industryCurrent, 1000);

  // Today: only stocks with a live state.
  CJLLiveState live;
  SWav2ZnData r{};
  r.m_dwStockId = noPosition->GetStkID();
  r.m_dwDate = 20240108;
  r.m_dwBits = Wave(0b00101);
  RcvDataPacket p = PacketOf(35, &r, 1);
  live.ApplyPositions(&p, &market);
  // The host keeps a pointer, so live must outlast the scans that use it.
  host.live = &live;
  ASSERT_TRUE(ScanSignals(host, 20240108, &out));
  // The stock with stored history is absent because it has no live state. A size of 1 also shows
  // that the scan replaces the earlier two records and does not add to them.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].stock, noPosition);
  EXPECT_EQ(out[0].signalFlags, 4u);
}

// ---- 化龙池 ----

TEST(BoardRows, RowOfAStockAndAnIndex) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  s->previousClose = 10;
  s->AddExRights(20240101, 100, 1.0f);
  report_t r = Report("SHHQ600000", 11, 11.5f, 9.5f, 50000);
  s->latest[7] = std::string(reinterpret_cast<const char*>(&r), sizeof r);
  FVStockRow row;
  BuildBoardRow(s, kWeights, &row);
  EXPECT_FLOAT_EQ(row.change, 1);
  EXPECT_FLOAT_EQ(row.changePercent, 10);
  EXPECT_FLOAT_EQ(row.amplitude, 20);
  // The turnover of 5 comes from the 50000 traded and the 100 entered with the ex-rights record.
  // The row is used again for the index case, so a leftover 5 there would show up as an error.
  EXPECT_FLOAT_EQ(row.turnover, 5);
  s->index = true;
  BuildBoardRow(s, kWeights, &row);
  EXPECT_EQ(row.turnover, 0);  // an index shows no turnover, shares or not

  CBoardRowTable table;
  PoolStock* other = market.Add("SHHQ600001");
  table.Add(s, kWeights);
  s->previousClose = 0;
  // The row keeps its own previous close, so it is cleared along with the one in the stock.
  // Otherwise the change could still be computed from the old 10.
  table.Rows().at(s).previousClose = 0;
  report_t next = Report("SHHQ600000", 12, 12, 9, 1);
  report_t unknown = Report("SHHQ600001", 12, 12, 9, 1);
  const report_t both[] = {next, unknown};
  RcvDataPacket p = PacketOf(7, both, 2);
  std::unordered_set<IStockObject*> touched;
  table.ApplyReports(&p, &market, &touched);
  // A report updates rows that exist and adds none, so SHHQ600001 is neither touched nor listed.
  // Fund flows behave differently and create the missing row.
  EXPECT_EQ(touched.size(), 1u);
  EXPECT_FLOAT_EQ(table.Rows().at(s).price, 12);
  EXPECT_FLOAT_EQ(table.Rows().at(s).changePercent, 10);  // kept: no previous close
  EXPECT_EQ(table.Rows().count(other), 0u);
  // A fund record of a stock without a row adds one.
  SWav2CjData flow{};
  flow.m_dwStockId = other->GetStkID();
  flow.m_groups[1].m_nAmount1 = 300;
  RcvDataPacket f = PacketOf(32, &flow, 1);
  table.ApplyFundFlows(&f, &market, &touched);
  EXPECT_FLOAT_EQ(table.Rows().at(other).fundFlowAmount, 300);
}

}  // namespace
