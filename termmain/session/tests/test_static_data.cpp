/*
 * Checks static data from byte-plane payloads and item heads, through the store that keeps or
 * drops items, to the cache file on disk. Items travel in packets with a 14-byte head, and the
 * cache file has the same layout, so the packet helpers also build the files that are loaded here.
 * The store compares what it holds with a list of entries and works out which items to request.
 * Damage is handled in two ways: a damaged packet leaves the items before the damage in the store,
 * while a damaged file leaves nothing.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "session_support.h"
#include "static_data.h"
#include "static_data_builder.h"
#include "static_data_cache.h"

namespace {

TEST(StaticPayload, BytePlanesDecodeIntoRecordsAndTrailingBytesAreLeft) {
  const std::vector<uint8_t> records = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // three records of 3 bytes
  // The payload is stored by column: first byte 0 of each record (1, 4, 7), then byte 1 (2, 5, 8),
  // then byte 2 (3, 6, 9). A decoder therefore needs the record count to know where each plane
  // begins.
  std::vector<uint8_t> payload = EncodeStaticPayload(records.data(), 3, 3);
  EXPECT_EQ(payload, (std::vector<uint8_t>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
  payload.push_back(0xEE);  // 10 bytes for 3 records: r = 3, one trailing byte
  auto item = MakeStaticItem({Market("SHHQ"), 6}, nullptr, payload, 3);
  StaticItemView view;
  ASSERT_TRUE(ReadStaticItem(item.data(), item.size(), 0, view));
  std::vector<uint8_t> out;
  size_t r = 0;
  ASSERT_TRUE(DecodeStaticPayload(view, out, r));
  EXPECT_EQ(r, 3u);
  EXPECT_EQ(out, records);
}

TEST(StaticPayload, ItemsThatCannotBeDecodedAreRefused) {
  struct Case {
    const char* what;
    uint32_t payloadLength;
    uint32_t recordCount;
    bool readable, decodable;
  } cases[] = {
      {"record count 0", 8, 0, true, false},
      {"records of 0 bytes", 2, 3, true, false},
      {"length near the 32-bit limit", 0xFFFFFFF0u, 1, false, false},
      {"length past the buffer", 9, 1, false, false},
  };
  for (const Case& c : cases) {
    // Eight payload bytes follow the head, so a length of 8 just fits and 9 is one too many. With
    // 2 bytes for 3 records the integer division gives a record size of 0. The length 0xFFFFFFF0
    // plus the head size would wrap to a small number in 32 bits, so the bounds check must not add
    // them that way.
    std::vector<uint8_t> item(kStaticItemHeadSize + 8, 0);
    quill::StoreU32LE(item.data() + 23, c.payloadLength);
    quill::StoreU32LE(item.data() + 27, c.recordCount);
    StaticItemView view;
    ASSERT_EQ(ReadStaticItem(item.data(), item.size(), 0, view), c.readable) << c.what;
    std::vector<uint8_t> out;
    size_t r = 0;
    // Reading judges only whether the item fits the buffer; a count or record size of 0 is left
    // for the decoder to refuse. An item that failed to read has no view worth decoding.
    if (c.readable) {
      EXPECT_EQ(DecodeStaticPayload(view, out, r), c.decodable) << c.what;
    }
  }
}

// Both halves of the key decide: XXXX loses its type 6 but keeps types 10 and 11, while SHHQ keeps
// type 6 and loses type 7.
TEST(StaticStore, KeepRuleByTypeAndMarket) {
  struct Case {
    const char* market;
    uint8_t type;
    bool kept;
  } cases[] = {{"SHHQ", 6, true}, {"OST_", 5, true}, {"BARD", 6, true}, {"XXXX", 6, false},
               {"XXXX", 10, true}, {"XXXX", 11, true}, {"SHHQ", 7, false}, {"SZHQ", 5, true}};
  for (const Case& c : cases) EXPECT_EQ(IsStoredStaticItem(Market(c.market), c.type), c.kept) << c.market << int(c.type);
}

TEST(StaticStore, ListComparisonRequestsChangedItemsAndDropsUnnamedOnes) {
  CStaticDataStore store;
  const auto a = Item("SHHQ", 6, SecurityRecords({{1, "SHHQ", "600000", "a"}}), 48, 1);
  const auto b = Item("SZHQ", 6, SecurityRecords({{2, "SZHQ", "000001", "b"}}), 48, 1);
  const auto boards = Item("BARD", 10, WordRecords({{9, 1}}, 8), 8, 1);
  // The pointer comes from one temporary packet and the size from a second, equal one. Both live
  // until the end of the full expression, so the pointer is valid throughout the call.
  ASSERT_TRUE(store.ApplyPacket(Packet({a, b, boards}).data(), Packet({a, b, boards}).size()));
  ASSERT_EQ(store.Count(), 3u);

  std::vector<uint8_t> list;
  auto add = [&](std::vector<uint8_t> e) { list.insert(list.end(), e.begin(), e.end()); };
  add(ListEntry(a));                                          // unchanged
  auto changed = ListEntry(b);
  changed[22] ^= 1;                                           // last version byte
  add(changed);
  add(ListEntry(Item("SHHQ", 11, {}, 48)));                   // new
  add(ListEntry(Item("XXXX", 6, {}, 48)));                    // not kept: ignored
  std::vector<StaticDataKey> request;
  // The 4 counts entries, not bytes. Requests come out in list order. The outdated SZHQ item stays
  // in the store while its replacement is requested, so two items remain after the boards are
  // dropped.
  EXPECT_EQ(store.CompareList(list.data(), 4, request), 1);  // the boards are no longer named
  EXPECT_EQ(request, (std::vector<StaticDataKey>{{Market("SZHQ"), 6}, {Market("SHHQ"), 11}}));
  EXPECT_EQ(store.Count(), 2u);
  EXPECT_EQ(store.Find({Market("BARD"), 10}), nullptr);

  const auto req = BuildStaticDataRequest(request);
  // Each key takes 5 bytes, the market as a little-endian u32 and then the type byte, so two keys
  // give 14 + 2 * 5 = 24. Both length fields carry that total.
  ASSERT_EQ(req.size(), 14u + 10);
  EXPECT_EQ(req[0], 'K');
  EXPECT_EQ(quill::LoadU32LE(req.data() + 2), 24u);
  EXPECT_EQ(quill::LoadU32LE(req.data() + 6), 24u);
  EXPECT_EQ(quill::LoadU32LE(req.data() + 10), 2u);
  EXPECT_EQ(quill::LoadU32LE(req.data() + 14), Market("SZHQ"));
  EXPECT_EQ(req[18], 6);
}

TEST(StaticStore, APacketIsWalkedOverItsRawLengthAndDamageEndsTheWalk) {
  const auto a = Item("SHHQ", 6, SecurityRecords({{1, "SHHQ", "600000", "a"}}), 48);
  const auto b = Item("SZHQ", 6, SecurityRecords({{2, "SZHQ", "000001", "b"}}), 48);
  // Arrived compressed: the length at byte 2 is far below the raw size.
  auto packet = Packet({a, b}, 40);
  CStaticDataStore store;
  // A walk bounded by the 40 at byte 2 would end inside the first item, whose record alone has 48
  // bytes.
  EXPECT_TRUE(store.ApplyPacket(packet.data(), packet.size()));
  EXPECT_EQ(store.Count(), 2u);

  // The second item claims more payload than the packet holds.
  const auto x = Item("SHHQ", 11, WordRecords({{1, 2, 3, 4}}, 48), 48);
  auto damaged = Packet({x, b});
  // Steps over the packet head and the whole first item to reach the payload length at byte 23 of
  // the second.
  quill::StoreU32LE(damaged.data() + 14 + x.size() + 23, 0xFFFFFF00u);
  CStaticDataStore other;
  other.ApplyPacket(damaged.data(), damaged.size());
  EXPECT_NE(other.Find({Market("SHHQ"), 11}), nullptr);
  EXPECT_EQ(other.Find({Market("SZHQ"), 6}), nullptr);
  EXPECT_FALSE(other.ApplyPacket(damaged.data(), 9));  // head cut short
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and no
// cache file.
class CacheFile : public ::testing::Test {
 protected:
  std::string path() const { return dir / "ddscache.dat"; }
  TempFolder dir;
};

TEST_F(CacheFile, AnEmptyStoreWritesAHeadOnlyFileThatLoadsBack) {
  CStaticDataStore store;
  std::string status;
  ASSERT_EQ(SaveStaticDataCache(store, path(), &status), 0u);
  const std::string bytes = ReadFileBytes(path());
  ASSERT_EQ(bytes.size(), 14u);
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(b[0], 'K');
  EXPECT_EQ(quill::LoadU32LE(b + 2), 14u);
  EXPECT_EQ(quill::LoadU32LE(b + 6), 14u);
  EXPECT_EQ(quill::LoadU32LE(b + 10), 0u);
  EXPECT_EQ(LoadStaticDataCache(store, path(), &status), 0u);
  EXPECT_TRUE(store.Empty());
}

TEST_F(CacheFile, StoredItemsRoundTripAndUnkeptTypesAreSkipped) {
  CStaticDataStore store;
  const auto secs = Item("SHHQ", 6, SecurityRecords({{1, "SHHQ", "600000", "a"}}), 48);
  const auto vals = Item("SZHQ", 5, WordRecords({{2, 10, 20, 30, 40}}, 20), 20);
  const auto packet = Packet({secs, vals});
  store.ApplyPacket(packet.data(), packet.size());
  std::string status;
  ASSERT_EQ(SaveStaticDataCache(store, path(), &status), 0u);
  // On success the status text names the number of bytes written, here the head plus both items.
  EXPECT_NE(status.find(std::to_string(14 + secs.size() + vals.size())), std::string::npos) << status;

  CStaticDataStore loaded;
  ASSERT_EQ(LoadStaticDataCache(loaded, path(), &status), 0u);
  EXPECT_EQ(loaded.GetItems(), store.GetItems());

  // A file written by another program with an item we do not keep.
  const auto file = Packet({secs, Item("SHHQ", 7, WordRecords({{1}}, 4), 4)});
  WriteFileBytes(path(), std::string(file.begin(), file.end()));
  CStaticDataStore third;
  // An item of an unkept type is passed over without failing the load; only the securities item
  // arrives.
  ASSERT_EQ(LoadStaticDataCache(third, path(), &status), 0u);
  EXPECT_EQ(third.Count(), 1u);
}

TEST_F(CacheFile, FilesThatDoNotAddUpAreRefusedWhole) {
  const auto a = Item("SHHQ", 6, SecurityRecords({{1, "SHHQ", "600000", "a"}}), 48);
  const auto b = Item("SZHQ", 6, SecurityRecords({{2, "SZHQ", "000001", "b"}}), 48);
  const auto c = Item("BARD", 10, WordRecords({{9, 1}}, 8), 8);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"count 2 but three items", [&] { auto p = Packet({a, b, c}); quill::StoreU32LE(p.data() + 10, 2); return p; }()},
      {"count 3 but two items", [&] { auto p = Packet({a, b}); quill::StoreU32LE(p.data() + 10, 3); return p; }()},
      {"length fields differ", [&] { auto p = Packet({a}); quill::StoreU32LE(p.data() + 2, 13); return p; }()},
      {"compressed", [&] { auto p = Packet({a}); p[1] = 2; return p; }()},
      {"not a K packet", [&] { auto p = Packet({a}); p[0] = 'L'; return p; }()},
      {"cut inside an item", [&] { auto p = Packet({a, b}); p.resize(p.size() - 5);
                                   // Both lengths are set to the shortened size, so the head is
                                   // consistent again and only the cut item can cause the refusal.
                                   quill::StoreU32LE(p.data() + 2, uint32_t(p.size()));
                                   quill::StoreU32LE(p.data() + 6, uint32_t(p.size())); return p; }()},
      {"shorter than a head", {'K', 0, 5}},
  };
  for (const Case& k : cases) {
    WriteFileBytes(path(), std::string(k.bytes.begin(), k.bytes.end()));
    CStaticDataStore store;
    std::string status;
    EXPECT_EQ(LoadStaticDataCache(store, path(), &status), unsigned(STATICDATA_ERR_CONTENT)) << k.what;
    // Several cases begin with well-formed items, so an empty store shows that nothing is taken
    // over before the whole file has been checked.
    EXPECT_TRUE(store.Empty()) << k.what;
    EXPECT_FALSE(status.empty()) << k.what;
  }
}

TEST_F(CacheFile, AMissingFileIsAFirstRunAndAFailedWriteKeepsTheOldCache) {
  CStaticDataStore store;
  std::string status;
  // A missing file counts as success; only the status says that there is no local data and that it
  // has to be requested.
  EXPECT_EQ(LoadStaticDataCache(store, path(), &status), 0u);
  EXPECT_EQ(status, "本地没有任何静态数据，等待重新申请……");

  const auto a = Item("SHHQ", 6, SecurityRecords({{1, "SHHQ", "600000", "a"}}), 48);
  store.ApplyPacket(Packet({a}).data(), Packet({a}).size());
  ASSERT_EQ(SaveStaticDataCache(store, path(), &status), 0u);
  const std::string before = ReadFileBytes(path());

  // The temporary file cannot be made: the save fails and the cache stays.
  std::filesystem::create_directory(path() + ".tmp" + std::to_string(::getpid()));
  // A directory now occupies the temporary name, which has to match the one the save builds from
  // the process id. The store is empty on purpose: if its 14-byte file replaced the cache, the
  // comparison with the old bytes would fail.
  CStaticDataStore empty;
  EXPECT_EQ(SaveStaticDataCache(empty, path(), &status), unsigned(STATICDATA_ERR_OPEN));
  EXPECT_EQ(status, "保存静态数据时打开文件失败，无法保存静态数据！");
  EXPECT_EQ(ReadFileBytes(path()), before);
}

}  // namespace
