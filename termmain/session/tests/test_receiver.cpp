/*
 * Feeds hand-built packets to CStkReceiver and checks what comes of them in its stock objects, in
 * the global containers and in the files of the work folder. LoadStaticData prepares the receiver,
 * OnStaticData then builds securities and boards, and the lookups hand out counted references to
 * them. OnHistoryData brings records to those stocks, and a new day from OnMarketOpen drops them
 * again. Files of fed static data are written late, and FinishFileWrites waits for them. The last
 * test runs a separate program to its exit and looks at what it left on disk.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <memory>
#include <numeric>

#include "atomic_file.h"
#include "byte_io.h"
#include "index_market_data.h"
#include "series_objects.h"
#include "static_data_cache.h"
#include "static_data_builder.h"
#include "stk_receiver_store.h"
#include "stock_object.h"
#include "packet_builder.h"
#include "store_fixture.h"

namespace {

// The receiver's getters hand out a reference the caller must give back; this deleter calls
// Release so that a test which stops early at a failed ASSERT still does.
struct Released {
  void operator()(IStockObject* s) const {
    if (s) s->Release();
  }
};
using StockPtr = std::unique_ptr<IStockObject, Released>;

// One item of kind 6 with Shanghai securities. Its name hides the global Market function inside
// this namespace, which is why the tests write ::Market for the number of a market.
std::vector<uint8_t> Market(const std::vector<SecurityRow>& rows, uint8_t version = 1) {
  return Item("SHHQ", 6, SecurityRecords(rows), kSecurityRecordSize, version);
}

// A small market: two Shanghai stocks, a Shenzhen one, a ChiNext one and
// an industry board with two members.
class Receiver : public WorkFolderTest {
 protected:
  // The packet is a local, so its bytes are gone once OnStaticData has returned.
  void Feed(const std::vector<std::vector<uint8_t>>& items) {
    const auto packet = Packet(items);
    receiver->OnStaticData(packet.data());
  }
  // Kind 6 lists securities by id, and kind 10 pairs a board's id with a member's, so 90 holds 11
  // and 21 from two markets. The figures for stock 11 are in thousandths: 10230 comes back as
  // 10.23 and 10000 as 10.0.
  void FeedMarket() {
    Feed({Item("SHHQ", 6,
               SecurityRecords({{11, "SHHQ", "600000", Gb("浦发银行")}, {12, "SHHQ", "601857", Gb("中国石油")}}),
               48),
          Item("SZHQ", 6,
               SecurityRecords({{21, "SZHQ", "000001", Gb("平安银行")}, {22, "SZHQ", "300750", Gb("宁德时代")},
                                {23, "SZHQ", "399305", Gb("基金指数")}}),
               48),
          Item("BARD", 6, SecurityRecords({{90, "BARD", "Z0101", Gb("银行")}, {91, "BARD", "Z0301", Gb("上海")}}), 48),
          Item("BARD", 10, WordRecords({{90, 11}, {90, 21}, {91, 11}, {91, 12}}, 8), 8),
          Item("SHHQ", 5, WordRecords({{11, 10230, 2935200, 2810400, 42000}}, 20), 20),
          Item("SHHQ", 11, WordRecords({{11, 0, 0, 10000}}, 48), 48)});
  }
  // Held by pointer so that a test can end the receiver early and start another in the same
  // process.
  std::unique_ptr<CStkReceiver> receiver = std::make_unique<CStkReceiver>();
};

TEST_F(Receiver, StaticDataBuildTheSecurityListCodeListAndBoards) {
  ASSERT_TRUE(receiver->LoadStaticData());
  FeedMarket();
  // Two Shanghai securities, three from Shenzhen and two boards; the boards count as stock objects
  // too.
  EXPECT_EQ(receiver->GetStockObjectCount(), 7);
  EXPECT_EQ(AfxGetStockContainer().GetSize(), 7);

  StockPtr bank(receiver->GetStockByMarketCode("SHHQ600000"));
  ASSERT_TRUE(bank);
  EXPECT_EQ(bank->GetStkID(), 11u);
  EXPECT_EQ(Utf8(bank->GetStockNameChs()), "浦发银行");
  EXPECT_STREQ(bank->GetStockShortName(), "PFYX");
  EXPECT_EQ(bank->GetType(), 17);
  EXPECT_FLOAT_EQ(bank->GetInfoNumber(), 10.23f);
  EXPECT_FLOAT_EQ(static_cast<CStockObject*>(bank.get())->Info().GetIssuePrice(), 10.0f);

  // The type depends on the code as well as the market: three Shenzhen codes give 42, 43 and 33.
  struct Case {
    const char* key;
    LONG type;
  } types[] = {{"SZHQ399305", 42}, {"SZHQ300750", 43}, {"SHHQ601857", 17}, {"SZHQ000001", 33}, {"BARDZ0101", 64}};
  for (const Case& c : types) {
    StockPtr s(receiver->GetStockByMarketCode(c.key));
    ASSERT_TRUE(s) << c.key;
    EXPECT_EQ(s->GetType(), c.type) << c.key;
  }

  // The code list: stocks in market-code order with their aliases, then
  // the indicators and shortcuts.
  const auto& entries = GetCodeList().GetEntries();
  ASSERT_GT(entries.size(), 7u);
  EXPECT_STREQ(entries[0].m_strKey, "BARDZ0101");
  EXPECT_STREQ(entries[2].m_strKey, "SHHQ600000");
  EXPECT_NE(entries[2].m_astrAliases.Find("PFYH"), -1);
  // The code list is written in the background, so the read below has to wait for it.
  ASSERT_TRUE(stkfile::FinishFileWrites());
  const std::string file = ReadFileBytes(AfxGetProfile().GetCodeListFile().str());
  // A search with rfind from position 0 can match only at the start, so this checks how the file
  // begins.
  EXPECT_EQ(file.rfind("slakf;jsa;lfdj\r\n", 0), 0u);
  EXPECT_NE(file.find("SHHQ600000,600000," + Gb("浦发银行") + ",17,PFYX,PFYH"), std::string::npos);
  EXPECT_EQ(file.find("BARDZ0101"), std::string::npos);  // boards other than BARDH stay out

  CSPStringArray members;
  EXPECT_EQ(AfxGetTradeDomainContainer().GetDomainStocks(Gb("银行").c_str(), members), 2);
  // The board's code decides its container: Z0101 went to the trade domains and Z0301 is the only
  // one here.
  EXPECT_EQ(AfxGetAddrDomainContainer().GetSize(), 1);
  EXPECT_TRUE(std::filesystem::exists(AfxGetProfile().GetTradeDomainFile().str()));
}

// The boards of one kind become its domains in the order the static data
// gave them; two boards of one name are one domain holding the members of
// both, each once, under the first board's index code.
TEST_F(Receiver, BoardsOfOneNameMakeOneDomain) {
  ASSERT_TRUE(receiver->LoadStaticData());
  Feed({Item("SHHQ", 6,
             SecurityRecords({{11, "SHHQ", "600000", Gb("浦发银行")}, {12, "SHHQ", "601857", Gb("中国石油")},
                              {13, "SHHQ", "600036", Gb("招商银行")}}),
             48),
        Item("BARD", 6,
             SecurityRecords({{90, "BARD", "Z0101", Gb("银行")}, {91, "BARD", "Z0102", Gb("石油")},
                              {92, "BARD", "Z0103", Gb("银行")}}),
             48),
        Item("BARD", 10, WordRecords({{90, 11}, {91, 12}, {92, 13}, {92, 11}, {92, 99}}, 8), 8)});
  const CDomainContainer& trade = AfxGetTradeDomainContainer();
  ASSERT_EQ(trade.GetSize(), 2);
  EXPECT_EQ(Utf8(trade.ElementAt(0).GetName().str()), "银行");
  EXPECT_STREQ(trade.ElementAt(0).GetMarketCode(), "BARDZ0101");
  EXPECT_EQ(Utf8(trade.ElementAt(1).GetName().str()), "石油");
  CSPStringArray members;
  // Board 90 gives 11; board 92 adds 13, repeats 11 and names 99, which is no security. Two
  // members remain, in the order they came.
  ASSERT_EQ(trade.GetDomainStocks(Gb("银行").c_str(), members), 2);  // the unknown 99 left out
  EXPECT_STREQ(members[0], "SHHQ600000");
  EXPECT_STREQ(members[1], "SHHQ600036");
  CSPString board;
  ASSERT_TRUE(trade.GetTradeBoardByStockCode("SHHQ601857", board));
  EXPECT_EQ(Utf8(board.str()), "石油");
}

TEST_F(Receiver, ARestartComesUpFromTheCacheFile) {
  receiver->LoadStaticData();
  FeedMarket();
  ASSERT_TRUE(stkfile::FinishFileWrites());
  EXPECT_TRUE(std::filesystem::exists(AfxGetProfile().GetDdsCacheDataFile().str()));
  // The old receiver and the global containers are cleared once the cache is on disk, so the seven
  // stocks found below can come only from that file.
  receiver.reset();
  ResetContainers();

  auto restarted = std::make_unique<CStkReceiver>();
  ASSERT_TRUE(restarted->LoadStaticData());
  EXPECT_EQ(restarted->GetStockObjectCount(), 7);
  EXPECT_EQ(AfxGetStockContainer().GetSize(), 7);
  StockPtr bank(restarted->GetStockByCode("600000"));
  ASSERT_TRUE(bank);
  EXPECT_STREQ(bank->GetStockShortName(), "PFYX");
  EXPECT_EQ(AfxGetTradeDomainContainer().GetSize(), 1);
  // The list unchanged: nothing is asked for again.
  std::vector<uint8_t> list;
  // The first 23 bytes of a stored item are its list entry. A list made from the store's own items
  // therefore matches it completely.
  for (const auto& [key, item] : restarted->Store().GetItems()) list.insert(list.end(), item.begin(), item.begin() + 23);
  // A non-null start value, never followed: finding nullptr afterwards proves that
  // OnStaticDataList set it.
  BYTE* request = reinterpret_cast<BYTE*>(1);
  EXPECT_EQ(restarted->OnStaticDataList(reinterpret_cast<const StaticDataListEntry*>(list.data()),
                                        int(list.size() / 23), &request, 1),
            0);
  EXPECT_EQ(request, nullptr);
}

// The files of the static data are written after the frame shows; what
// reads them right after the sign-on (the board files loaded again, a
// second store from the cache) finds the new data before they are on
// disk, and a deletion saved at once is not undone by the older bytes.
TEST_F(Receiver, ReadersRightAfterTheStaticDataFindThemBeforeTheFilesAreWritten) {
  receiver->LoadStaticData();
  // Writes left from the start-up are finished first, so that the bytes read next are a steady
  // base for the comparison.
  ASSERT_TRUE(stkfile::FinishFileWrites());
  CStProfile& profile = AfxGetProfile();
  const std::string cache = profile.GetDdsCacheDataFile().str();
  const std::string onDiskBefore = ReadFileBytes(cache);

  // Nothing reaches the disk from here until the hold is lifted, so whatever finds the new data in
  // between gets it from the waiting writes.
  stkfile::HoldFileWrites(true);
  FeedMarket();
  EXPECT_EQ(ReadFileBytes(cache), onDiskBefore);  // not yet written
  // A container of its own, empty at first, so the members can come only from the board file's
  // contents and not from the global domains.
  CDomainContainer trade;
  ASSERT_TRUE(trade.LoadDomainFile(profile.GetTradeDomainFile(), 4));
  CSPStringArray members;
  EXPECT_EQ(trade.GetDomainStocks(Gb("银行").c_str(), members), 2);
  CStaticDataStore again;
  std::string status;
  EXPECT_EQ(LoadStaticDataCache(again, cache, &status), 0u) << status;
  EXPECT_EQ(again.Count(), receiver->Store().Count());
  std::string codes;
  ASSERT_TRUE(stkfile::ReadWholeFile(profile.GetCodeListFile().str(), codes));
  EXPECT_NE(codes.find("SHHQ600000,600000,"), std::string::npos);

  // The boards item leaves the list while the older cache still waits.
  std::vector<uint8_t> list;
  // The low byte of the key is the item's kind. Leaving out kind 10 tells the receiver that the
  // board members no longer exist on the server.
  for (const auto& [key, item] : receiver->Store().GetItems())
    if (uint8_t(key) != 10) list.insert(list.end(), item.begin(), item.begin() + 23);
  stkfile::HoldFileWrites(false);
  BYTE* request = nullptr;
  EXPECT_EQ(receiver->OnStaticDataList(reinterpret_cast<const StaticDataListEntry*>(list.data()),
                                       int(list.size() / 23), &request, 1),
            0);
  EXPECT_EQ(request, nullptr);
  ASSERT_TRUE(stkfile::FinishFileWrites());
  CStaticDataStore saved;
  EXPECT_EQ(LoadStaticDataCache(saved, cache, &status), 0u) << status;
  EXPECT_EQ(saved.Count(), receiver->Store().Count());
  // One item fewer than was fed. Had the older cache been written last, the deleted item would be
  // back and the counts would differ.
  EXPECT_EQ(saved.Count(), list.size() / 23);
  EXPECT_NE(ReadFileBytes(profile.GetTradeDomainFile().str()).find(Gb("银行")), std::string::npos);
}

TEST_F(Receiver, WithoutThePolyphoneTableStartUpFails) {
  // The table goes before LoadStaticData is called, since that is where it is read.
  std::filesystem::remove(work / "data/hdyz.txt");
  EXPECT_FALSE(receiver->LoadStaticData());
}

TEST_F(Receiver, TheListRequestsChangedItemsAndADeletionAloneSavesTheCache) {
  receiver->LoadStaticData();
  const auto a = Market({{11, "SHHQ", "600000", Gb("浦发银行")}});
  const auto boards = Item("BARD", 10, WordRecords({{90, 11}}, 8), 8);
  Feed({a, boards});
  ASSERT_TRUE(stkfile::FinishFileWrites());
  const std::string cache = AfxGetProfile().GetDdsCacheDataFile().str();
  const auto before = std::filesystem::file_size(cache);

  // The boards item is gone from the list and nothing else changed.
  BYTE* request = nullptr;
  EXPECT_EQ(receiver->OnStaticDataList(reinterpret_cast<const StaticDataListEntry*>(ListEntry(a).data()), 1,
                                       &request, 1),
            0);
  EXPECT_EQ(request, nullptr);
  // There is no FinishFileWrites before this check: the test counts on the smaller cache being in
  // place when OnStaticDataList returns, although no item was requested.
  EXPECT_LT(std::filesystem::file_size(cache), before);

  auto changed = ListEntry(a);
  // One changed byte is enough for the entry to differ from the stored item, which must then be
  // asked for again.
  changed[5] ^= 0xFF;
  EXPECT_EQ(receiver->OnStaticDataList(reinterpret_cast<const StaticDataListEntry*>(changed.data()), 1, &request, 1),
            0);
  ASSERT_NE(request, nullptr);
  // The request carries its number of entries at byte 10 and the first entry, starting with its
  // market, at byte 14.
  EXPECT_EQ(quill::LoadU32LE(request + 10), 1u);
  EXPECT_EQ(quill::LoadU32LE(request + 14), ::Market("SHHQ"));
  // The request is allocated with new[] and belongs to the caller, as does the one from
  // BuildStaticDataListRequest.
  delete[] request;

  BYTE* all = receiver->BuildStaticDataListRequest();
  EXPECT_EQ(quill::LoadU32LE(all + 2), 19u);
  delete[] all;
}

TEST_F(Receiver, MarketOpenDatesStartANewDayOnlyForNewerStockMarketDates) {
  receiver->LoadStaticData();
  FeedMarket();
  StockPtr bank(receiver->GetStockById(11));
  // A quote is stored before any date arrives, so that the end of the test can show the new day
  // clearing it.
  report_t report{};
  SetStockKey(report.m_szCode, "SHHQ600000");
  report.m_time = 93000;
  auto* so = static_cast<CStockObject*>(bank.get());
  so->SetLatestRecord(DATAKIND_REPORT, reinterpret_cast<const uint8_t*>(&report));

  // The same date and an older one start nothing. SZSB brings a newer date, which is kept for that
  // market but does not move the trade date; so 20240103 from SZHQ still counts as newer than
  // 20240102, although it lies before 20240105.
  struct Step {
    const char* market;
    uint32_t date;
    bool newDay;
  } steps[] = {{"SHHQ", 20240102, true}, {"SHHQ", 20240102, false}, {"SHHQ", 20240101, false},
               {"SZSB", 20240105, false}, {"SZHQ", 20240103, true}};
  for (const Step& s : steps) {
    MarketOpenEntry e{::Market(s.market), s.date};
    EXPECT_EQ(receiver->OnMarketOpen(&e, 1), BOOL(s.newDay)) << s.market << s.date;
  }
  EXPECT_EQ(receiver->OpenDate(::Market("SZSB")), 20240105u);
  EXPECT_EQ(receiver->GetTradeDate(), 20240103u);
  EXPECT_EQ(AfxGetStockContainer().GetTradeDate(), 20240103u);
  // Starts at 1 so that the 0 below must have been written by GetLatestRecord.
  int found = 1;
  EXPECT_EQ(bank->GetLatestRecord(DATAKIND_REPORT, sizeof(report_t), &found), nullptr);
  EXPECT_EQ(found, 0);
  EXPECT_FALSE(receiver->OnMarketOpen(nullptr, 1));
}

TEST_F(Receiver, LookupsAndMarketArrays) {
  receiver->LoadStaticData();
  FeedMarket();
  // The code is not matched as a prefix: text straight after a shorter code makes it a different
  // key.
  EXPECT_EQ(receiver->GetStockByMarketCode("SHHQ600000-and-more-text"), nullptr);
  StockPtr longer(receiver->GetStockByMarketCode("SHHQ600000\0"));
  EXPECT_TRUE(longer);
  EXPECT_EQ(receiver->GetStockById(4242), nullptr);
  // The seven stocks have the indices 0 to 6, so 7 is the first one past the end.
  EXPECT_EQ(receiver->GetStockByIndex(7), nullptr);
  EXPECT_EQ(receiver->GetStockByCode("999999"), nullptr);

  IStockObject** array = nullptr;
  EXPECT_EQ(receiver->GetMarketStocks(int(::Market("SZHQ")), &array), 3);
  ASSERT_NE(array, nullptr);
  // The array holds one pointer more than the count returned, a null that ends it.
  EXPECT_EQ(array[3], nullptr);
  // Each stock in the array carries a reference of its own, given back by FreeStockArray and not
  // by a Release in the caller.
  const ULONG refs = static_cast<CStockObject*>(array[0])->RefCount();
  EXPECT_EQ(refs, 2u);  // the cache's and the array's
  receiver->FreeStockArray(array);
  // A market without stocks must overwrite this value with nullptr, and then there is nothing to
  // free.
  array = reinterpret_cast<IStockObject**>(1);
  EXPECT_EQ(receiver->GetMarketStocks(int(::Market("2HKH")), &array), 0);
  EXPECT_EQ(array, nullptr);

  // A market code of 16 characters: whatever follows them is not looked at.
  Feed({Item("OST_", 6, SecurityRecords({{31, "OST_", "0A0123456789", "x"}}), 48)});
  StockPtr sixteen(receiver->GetStockByMarketCode("OST_0A0123456789tail"));
  ASSERT_TRUE(sixteen);
  EXPECT_EQ(sixteen->GetStkID(), 31u);
}



// An index has no shares of its own: its chips turn over with its
// market's daily series, a stock of its own in the store.
TEST_F(Receiver, AnIndexSpreadsItsChipsByItsMarketsSeries) {
  receiver->LoadStaticData();
  Feed({Item("SHHQ", 6, SecurityRecords({{1, "SHHQ", "000001", Gb("上证指数")}}), 48),
        Item("BARD", 6, SecurityRecords({{95, "BARD", "Z_SADAPAN2", Gb("大盘")}}), 48)});
  StockPtr index(receiver->GetStockByMarketCode("SHHQ000001"));
  ASSERT_TRUE(index);
  CKData& bars = static_cast<CStockObject*>(index.get())->Stock().GetKDataDay();
  // The first bar spans 3000 to 3050; the second has the single price 3100, so its chips all land
  // in one band.
  const float lows[] = {3000, 3100}, highs[] = {3050, 3100};
  for (int i = 0; i < 2; ++i) {
    kdata_t bar{};
    SetStockKey(bar.m_szCode, "SHHQ000001");
    bar.m_date = 20240102 + DWORD(i);
    bar.m_fOpen = bar.m_fClose = bar.m_fLow = lows[i];
    bar.m_fHigh = highs[i];
    bar.m_fVolume = 1e8f;
    bars.InsertKDataSort(bar);
  }
  auto distribution = [&](int bar) {
    IKDataObject* day = index->GetKData(6);
    CostDistribution d{};
    // The distribution is copied out before Release, because the pointer belongs to the object
    // being released. A null result leaves the zeros of d.
    if (const CostDistribution* got = day->GetCostDistribution(bar)) d = *got;
    day->Release();
    return d;
  };
  // Without the market's series the index turns nothing over.
  EXPECT_EQ(distribution(1).high, 0.0f);

  // The series: 50 (percent) on the first day and 100 on the second; an
  // index turns over 0.6 of it, 30 and 60 percent.
  StockPtr market(receiver->GetStockByCode("Z_SADAPAN2"));
  ASSERT_TRUE(market);
  CStockRecords& series = static_cast<CStockObject*>(market.get())->Stock().GetExtRecords(DATAKIND_SIMUKLINE);
  // The later date goes in first, so the order checked below comes from sorting and not from the
  // order of insertion.
  for (auto [date, value] : {std::pair{20240103u, 100.0f}, std::pair{20240102u, 50.0f}}) {
    // The id lies at byte 0, the date at 4 and the value in the last four of the 38 bytes. Copying
    // with memcpy avoids an unaligned float at byte 34.
    uint8_t record[38] = {};
    const uint32_t id = 95;
    std::memcpy(record, &id, 4);
    std::memcpy(record + 4, &date, 4);
    std::memcpy(record + 34, &value, 4);
    ASSERT_GE(series.InsertSort(record, sizeof record), 0);
  }
  const CostDistribution d = distribution(1);
  EXPECT_FLOAT_EQ(d.high, 3100);
  EXPECT_FLOAT_EQ(d.low, 3000);
  // Bar 1 holds 0.6, bar 0 0.4 of the rest's 0.3: 0.12 of 0.72 covered.
  EXPECT_NEAR(d.bands[99], 0.6f / 0.72f, 1e-4f);
  // The bands run from 3000 to 3100, so the first bar's prices up to 3050 fall into bands 0 to 50.
  // Its share is 0.12 / 0.72, about 0.167, and the last band has the other 0.833.
  EXPECT_NEAR(std::accumulate(d.bands, d.bands + 51, 0.0f), 0.12f / 0.72f, 1e-4f);

  // Other stocks, and an index whose series is not there, load nothing.
  IndexMarketSeries values;
  LoadIndexMarketData(market.get(), values, receiver.get());
  EXPECT_TRUE(values.empty());
  LoadIndexMarketData(index.get(), values, receiver.get());
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].date, 20240102u) << "sorted by date";
  struct Case {
    uint32_t date;
    double value;
  };
  // The value is that of the latest date not after the one asked for: before the first date it is
  // 0, and 20240105 still gets the 100 of 20240103.
  for (const Case& c : {Case{20240101, 0}, Case{20240102, 50}, Case{20240105, 100}}) {
    EXPECT_EQ(LookupIndexMarketValue(c.date, values), c.value) << c.date;
  }
  EXPECT_EQ(LookupIndexMarketValue(20240102, {}), 0.0);
}

TEST_F(Receiver, AMarketWidePushUpdatesEverySecurityAndEveryStockObject) {
  receiver->LoadStaticData();
  FeedMarket();
  // One packet carries quotes for two markets, and each quote must arrive twice: in the
  // container's security list and in the receiver's stock object.
  auto bytes = RecordPacket<report_t>(DATAKIND_REPORT, {Report("SHHQ600000", 1704159000, 10.5f),
                                                        Report("SZHQ000001", 1704159000, 12.25f)});
  receiver->OnHistoryData(reinterpret_cast<RcvDataPacket*>(bytes.data()));
  for (const auto& [key, price] : {std::pair{"SHHQ600000", 10.5f}, std::pair{"SZHQ000001", 12.25f}}) {
    CStockInfo info;
    ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode(key, &info)) << key;
    EXPECT_FLOAT_EQ(info.m_fClose, price) << key;
    StockPtr s(receiver->GetStockByMarketCode(key));
    int found = 0;
    const auto* r = static_cast<const report_t*>(s->GetLatestRecord(DATAKIND_REPORT, sizeof(report_t), &found));
    ASSERT_EQ(found, 1) << key;
    EXPECT_FLOAT_EQ(r->m_fNew, price) << key;
  }
}

TEST_F(Receiver, PushesByStockIdReachTheirStockObjects) {
  receiver->LoadStaticData();
  FeedMarket();
  struct Case {
    // The kind and the exact size of its records; a lookup with any other size is refused.
    unsigned kind;
    size_t size;
  } kinds[] = {{32, 292}, {35, 76}, {48, 52}, {50, 40}, {55, 52}, {68, 46}};
  for (const Case& c : kinds) {
    std::vector<uint8_t> rec(c.size, 0);
    quill::StoreU32LE(rec.data(), 11);
    quill::StoreU32LE(rec.data() + 4, 20240102);
    quill::StoreU32LE(rec.data() + 8, 93100);
    // For kind 68 the number is written again at byte 10, over the upper half of the one at byte
    // 8.
    if (c.kind == 68) quill::StoreU32LE(rec.data() + 10, 93100);
    std::vector<uint8_t> other = rec;
    quill::StoreU32LE(other.data(), 4242);  // no such stock: ignored
    // The packet is laid out by hand as a header with two records behind it. m_pRecords points
    // into the same buffer, which must therefore stay alive through OnHistoryData.
    std::vector<uint8_t> bytes(kPacketHeaderSize + 2 * c.size, 0);
    auto* p = reinterpret_cast<RcvDataPacket*>(bytes.data());
    p->m_nKind = c.kind;
    p->m_nCount = 2;
    std::memcpy(bytes.data() + kPacketHeaderSize, rec.data(), c.size);
    std::memcpy(bytes.data() + kPacketHeaderSize + c.size, other.data(), c.size);
    p->m_pRecords = bytes.data() + kPacketHeaderSize;
    receiver->OnHistoryData(p);
    StockPtr s(receiver->GetStockById(11));
    int found = 0;
    const void* latest = s->GetLatestRecord(int(c.kind), int(c.size), &found);
    EXPECT_EQ(found, 1) << c.kind;
    // EXPECT_EQ does not stop the test, so a missing record must not reach memcmp.
    if (latest) {
      EXPECT_EQ(std::memcmp(latest, rec.data(), c.size), 0) << c.kind;
    }
    // Asking for one byte more than the record has yields nullptr, so a caller with a wrong struct
    // never reads past the end.
    EXPECT_EQ(s->GetLatestRecord(int(c.kind), int(c.size) + 1, &found), nullptr) << c.kind;
  }
}

#pragma pack(push, 1)
// Packed to 2 + 4 + 13 = 19 bytes. With normal alignment key would move to byte 4 and the size
// would grow to 24, so the records would no longer line up with the packet.
struct SortRec {
  uint16_t field;
  uint32_t key;
  uint8_t value[13];
};
#pragma pack(pop)
static_assert(sizeof(SortRec) == 19);

TEST_F(Receiver, ServerSortRunsOfAKeyAreAllKept) {
  auto rec = [](uint16_t field, uint32_t key, uint8_t v) { return SortRec{field, key, {v}}; };
  // Keys A, A, B, A: A keeps all three of its records in order.
  auto bytes = RecordPacket<SortRec>(DATAKIND_SERVERSORT,
                                     {rec(1, 7, 1), rec(1, 7, 2), rec(2, 7, 3), rec(1, 7, 4)});
  receiver->OnHistoryData(reinterpret_cast<RcvDataPacket*>(bytes.data()));
  // Only the low 16 bits of the first argument name the field, so 0x10001 finds the records of
  // field 1.
  auto* a = static_cast<RcvDataPacket*>(receiver->LookupHistoryKey(0x10001, 7));
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->m_nCount, 3u);
  const auto* recs = static_cast<const SortRec*>(a->m_pRecords);
  EXPECT_EQ(recs[0].value[0], 1);
  EXPECT_EQ(recs[1].value[0], 2);
  EXPECT_EQ(recs[2].value[0], 4);
  auto* b = static_cast<RcvDataPacket*>(receiver->LookupHistoryKey(2, 7));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_nCount, 1u);
  EXPECT_EQ(receiver->LookupHistoryKey(3, 7), nullptr);

  // A later packet of key B replaces B's copy; a new day drops them all.
  auto next = RecordPacket<SortRec>(DATAKIND_SERVERSORT, {rec(2, 7, 9), rec(2, 7, 10)});
  receiver->OnHistoryData(reinterpret_cast<RcvDataPacket*>(next.data()));
  EXPECT_EQ(static_cast<RcvDataPacket*>(receiver->LookupHistoryKey(2, 7))->m_nCount, 2u);
  MarketOpenEntry e{::Market("SHHQ"), 20240102};
  // The first date for a stock market counts as a new day, which is what empties the kept copies.
  receiver->OnMarketOpen(&e, 1);
  EXPECT_EQ(receiver->LookupHistoryKey(1, 7), nullptr);
}

TEST_F(Receiver, KLineRepliesReachTheSecurityList) {
  receiver->LoadStaticData();
  FeedMarket();
  kdata_t bar{};
  SetStockKey(bar.m_szCode, "SHHQ600000");
  bar.m_date = 20240102;
  bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = 10;
  auto bytes = RecordPacket<kdata_t>(DATAKIND_KDATA, {bar});
  receiver->OnHistoryData(reinterpret_cast<RcvDataPacket*>(bytes.data()));
  CStockInfo info;
  ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode("SHHQ600000", &info));
  // The bar went in through the receiver alone, so finding it here shows that the container was
  // updated as well.
  EXPECT_EQ(info.GetKData().GetSize(), 1);
}

// The service hands the packet with its total length at byte 2 set to the
// bytes it holds; a server's raw length at byte 6 may claim more.
TEST_F(Receiver, AStaticPacketIsWalkedOverTheBytesItHolds) {
  receiver->LoadStaticData();
  const auto a = Market({{11, "SHHQ", "600000", Gb("浦发银行")}});
  const auto b = Item("SZHQ", 6, SecurityRecords({{21, "SZHQ", "000001", Gb("平安银行")}}), 48);
  // Both items lie in memory, but the packet ends after the first.
  auto packet = Packet({a, b});
  // The length now covers the packet head and the first item only. The second item is complete and
  // follows directly, so only respect for the length can keep it out.
  quill::StoreU32LE(packet.data() + 2, uint32_t(kStaticPacketHeadSize + a.size()));
  receiver->OnStaticData(packet.data());
  EXPECT_NE(receiver->Store().Find({::Market("SHHQ"), 6}), nullptr);
  EXPECT_EQ(receiver->Store().Find({::Market("SZHQ"), 6}), nullptr);
  EXPECT_EQ(receiver->GetStockObjectCount(), 1);
}

TEST_F(Receiver, ADamagedStaticPacketKeepsWhatCameBeforeTheDamage) {
  receiver->LoadStaticData();
  auto good = Market({{11, "SHHQ", "600000", Gb("浦发银行")}});
  auto bad = Item("SZHQ", 6, SecurityRecords({{21, "SZHQ", "000001", "x"}}), 48);
  auto packet = Packet({good, bad});
  // The first item starts at byte 14 and the second right behind it; 27 bytes into that lies its
  // record count.
  quill::StoreU32LE(packet.data() + 14 + good.size() + 27, 0);  // a record count of 0
  receiver->OnStaticData(packet.data());
  EXPECT_EQ(receiver->GetStockObjectCount(), 1);
  // The bad item is kept as it came, and rebuilding skips it.
  EXPECT_NE(receiver->Store().Find({::Market("SZHQ"), 6}), nullptr);
}

#ifdef QUILL_EXIT_ASAN
// The terminal's exit, in the program's order (its host object outlives the
// profile) and under AddressSanitizer: the names learnt go to the name
// cache of the work folder, and nothing else is written anywhere, neither
// into the folder the program ran in.
TEST(ExitOrder, TheNameCacheGoesToItsFileWhileTheProfileLivesAndNothingIsReadAfterItsEnd) {
  namespace fs = std::filesystem;
  TempFolder work, ranIn;
  fs::create_directories(fs::path(work.path()) / "data");
  const std::string cache = work.path() + "/data/namecache.dat";
  {
    // The cache starts with one name, so that the run has to load it and add to it rather than
    // write a new one.
    CStkNameParser parser;
    parser.ParseInitialTable("A\nB\n");
    ASSERT_TRUE(parser.Abbreviate("AB12"));
    ASSERT_TRUE(parser.SaveNameCache(cache.c_str()));
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child leaves with _exit, which skips the exit handlers and stream flushes it inherited
    // from the test process. Code 5 means the folder change failed and 6 that execl returned,
    // which it does only on failure.
    if (chdir(ranIn.path().c_str()) != 0) _exit(5);
    // Leaks do not count here. A fault stops the program with 66, which cannot be mistaken for 5
    // or 6.
    setenv("ASAN_OPTIONS", "detect_leaks=0:halt_on_error=1:exitcode=66", 1);
    execl(QUILL_EXIT_ASAN, QUILL_EXIT_ASAN, work.path().c_str(), static_cast<char*>(nullptr));
    _exit(6);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "66: the sanitizer found a fault in the exit";

  CStkNameParser saved;
  ASSERT_TRUE(saved.LoadNameCache(cache.c_str()));
  // AB12 was stored before the run and CD56 was learnt during it, so both loading and saving have
  // worked.
  EXPECT_EQ(saved.NameCache().size(), 2u) << "the name learnt in the run is saved";
  EXPECT_EQ(saved.NameCache().count("CD56"), 1u);
  std::vector<std::string> written;
  for (const auto& e : fs::recursive_directory_iterator(work.path())) written.push_back(e.path().string());
  // The directory iterator promises no order, so the paths are sorted; the folder comes before the
  // file because its path is a prefix.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{work.path() + "/data", cache}));
  EXPECT_TRUE(fs::is_empty(ranIn.path())) << "nothing lands in the folder the program ran in";
}
#endif

}  // namespace
