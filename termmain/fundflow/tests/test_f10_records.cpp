// The F10 view's data without a window: the blocks of each method on
// fixtures packed by python3-lzo and gzip (tests/data/make_f10_blocks.sh),
// the check of a packet before it is taken, the sections of a text, and
// the two cache files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "byte_io.h"
#include "f10_cache.h"
#include "f10_records.h"

using namespace quill;

namespace {

// Checks the F10 data functions from the bytes of one block up to the files on disk. Blocks are
// unpacked from fixtures that are damaged in memory, packets are built whole and then altered at
// fixed offsets, and indexes are built by the same f10 functions throughout. The packet tests
// judge only the header and its lengths; whether a packed block really unpacks is left to the
// block tests. The cache tests each work in a temporary folder of their own. Here a fixture is
// read whole, and a missing one gives an empty string, which the block test asserts against.
std::string Fixture(const std::string& name) {
  std::ifstream f(std::string(QUILL_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// ---- blocks ----

enum class Damage { kNone, kAnnouncedPlusOne, kCut, kRawPlusOne, kRawMinusOne };

// One block to unpack: the method, the file it comes from, what is done to it, and whether
// unpacking should then succeed.
struct BlockCase {
  const char* name;
  int method;
  const char* fixture;  // the packed form; f10_text.raw for stored blocks
  Damage damage;
  bool ok;
};

class F10Blocks : public testing::TestWithParam<BlockCase> {};

TEST_P(F10Blocks, UnpackIntoExactlyTheRawLength) {
  const BlockCase& c = GetParam();
  const std::string raw = Fixture("f10_text.raw");
  std::string packed = Fixture(c.fixture);
  ASSERT_FALSE(raw.empty());
  ASSERT_FALSE(packed.empty());
  // The damage is done to a copy in memory, so the cases do not affect each other.
  // kAnnouncedPlusOne and kCut alter the packed bytes; the two raw cases leave them intact and
  // alter only the length the caller asks for.
  auto* bytes = reinterpret_cast<uint8_t*>(packed.data());
  uint32_t rawLength = uint32_t(raw.size());
  switch (c.damage) {
    case Damage::kNone: break;
    case Damage::kAnnouncedPlusOne:
      // LZO announces at its head, gzip in its trailer.
      if (c.method == 1) StoreU32LE(bytes, LoadU32LE(bytes) + 1);
      else StoreU32LE(bytes + packed.size() - 4, LoadU32LE(bytes + packed.size() - 4) + 1);
      break;
    // In the gzip fixture the last 20 bytes include the 8-byte trailer with checksum and length,
    // so the announced length is lost along with the end of the stream.
    case Damage::kCut: packed.resize(packed.size() - 20); break;
    case Damage::kRawPlusOne: ++rawLength; break;
    case Damage::kRawMinusOne: --rawLength; break;
  }
  // Eight bytes beyond the raw length are filled with a known value. They must survive a failing
  // call as well, which matters most when the raw length is one less than the block really yields.
  std::vector<uint8_t> out(rawLength + 8, 0x5A);
  const bool ok = DecompressF10Block(c.method, reinterpret_cast<const uint8_t*>(packed.data()),
                                     uint32_t(packed.size()), out.data(), rawLength);
  EXPECT_EQ(ok, c.ok);
  for (size_t i = rawLength; i < out.size(); ++i) ASSERT_EQ(out[i], 0x5A) << "written past the raw length";
  // The content is compared only for blocks that should unpack; after a failure nothing is asked
  // of the bytes within the raw length.
  if (c.ok) EXPECT_EQ(std::string(out.begin(), out.begin() + rawLength), raw);
}

// A block is good only if its content comes out at exactly the length asked for. An intact LZO or
// gzip block is therefore refused when the caller's raw length is one too high, and a stored block
// when it is one off in either direction. The last two cases give the unpacker a method it does
// not know and a block packed by another method.
INSTANTIATE_TEST_SUITE_P(
    Methods, F10Blocks,
    testing::Values(BlockCase{"stored", 0, "f10_text.raw", Damage::kNone, true},
                    BlockCase{"stored_longer_than_raw", 0, "f10_text.raw", Damage::kRawMinusOne, false},
                    BlockCase{"stored_shorter_than_raw", 0, "f10_text.raw", Damage::kRawPlusOne, false},
                    BlockCase{"lzo", 1, "f10_text.lzo", Damage::kNone, true},
                    BlockCase{"lzo_wrong_announced_length", 1, "f10_text.lzo", Damage::kAnnouncedPlusOne, false},
                    BlockCase{"lzo_raw_length_above_the_block", 1, "f10_text.lzo", Damage::kRawPlusOne, false},
                    BlockCase{"lzo_cut_stream", 1, "f10_text.lzo", Damage::kCut, false},
                    BlockCase{"gzip", 2, "f10_text.gz", Damage::kNone, true},
                    BlockCase{"gzip_wrong_announced_length", 2, "f10_text.gz", Damage::kAnnouncedPlusOne, false},
                    BlockCase{"gzip_raw_length_above_the_member", 2, "f10_text.gz", Damage::kRawPlusOne, false},
                    BlockCase{"gzip_cut_stream", 2, "f10_text.gz", Damage::kCut, false},
                    BlockCase{"method_3", 3, "f10_text.raw", Damage::kNone, false},
                    BlockCase{"lzo_block_as_gzip", 2, "f10_text.lzo", Damage::kNone, false}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(F10Blocks, ARawLengthAboveTheLimitIsRefusedBeforeAnyBuffer) {
  const std::string packed = Fixture("f10_text.lzo");
  std::string out = "kept";
  // The packed bytes are good here; only the raw length, near 4 GB, is beyond the limit. It must
  // be refused before memory of that size is asked for.
  EXPECT_FALSE(UnpackF10Block(1, reinterpret_cast<const uint8_t*>(packed.data()), uint32_t(packed.size()),
                              0xFFFFFFF0u, &out));
  // One byte over the limit, with no data at all: the length is judged without needing the block.
  EXPECT_FALSE(UnpackF10Block(0, nullptr, 0, kMaxF10BlockLength + 1, &out));
  EXPECT_EQ(out, "kept");
  const std::string raw = Fixture("f10_text.raw");
  // The same bytes with their true raw length unpack, so the first refusal was due to the length
  // and not to the block.
  ASSERT_TRUE(UnpackF10Block(1, reinterpret_cast<const uint8_t*>(packed.data()), uint32_t(packed.size()),
                             uint32_t(raw.size()), &out));
  EXPECT_EQ(out, raw);
}

// ---- packets ----

struct PacketCase {
  const char* name;
  // Changes to a packet of two stored blocks (text 300, index 272) for
  // SHHQ600000 from provider 3.
  std::function<void(std::vector<uint8_t>&)> change;
  F10PacketCheck expected;
};

// Builds the good packet that the cases alter. The offsets they use are 8 for the total length, 12
// for the method, 13 for the provider, 17 for the key, 28 and 32 for the text's raw and sent
// lengths, and 37 and 41 for those of the index. With a header of 45 bytes the total is 45 + 300 +
// 272 = 617.
std::vector<uint8_t> StoredPacket() {
  const std::string text(300, 't');
  const std::vector<uint8_t> index = f10::BuildIndex({{"公司概况", 0, 300}});
  return f10::BuildPacket(0, 3, "SHHQ600000", uint32_t(text.size()), text, uint32_t(index.size()),
                          std::string_view(reinterpret_cast<const char*>(index.data()), index.size()));
}

// The key field is 11 bytes wide and cleared first, so a key of 10 characters is followed by a
// NUL. With n = 11 the field is full and has none; a larger n would run into the text's raw length
// at offset 28.
void PutKey(std::vector<uint8_t>& p, const char* key, size_t n) {
  std::memset(p.data() + 17, 0, 11);
  std::memcpy(p.data() + 17, key, n);
}

class F10PacketChecks : public testing::TestWithParam<PacketCase> {};

TEST_P(F10PacketChecks, TakeOnlyWhatLiesInsideAndBelongsToTheView) {
  const PacketCase& c = GetParam();
  std::vector<uint8_t> p = StoredPacket();
  // CheckF10Packet is given a pointer but no size and has to go by the total in the header. The
  // buffer is therefore brought up to that total, and to 45 bytes at least, after the change, so
  // that the check reads only memory that exists.
  c.change(p);
  // A packet of fewer bytes than its header states is not the service's.
  p.resize(std::max<size_t>(p.size(), std::max<size_t>(45, LoadU32LE(p.data() + 8))));
  std::string why;
  f10::PacketHeader h;
  EXPECT_EQ(CheckF10Packet(p.data(), "SHHQ600000", &h, &why), c.expected) << why;
  // A refusal has to come with a reason in why.
  if (c.expected == F10PacketCheck::kRefused) EXPECT_FALSE(why.empty());
}

const auto kUnchanged = [](std::vector<uint8_t>&) {};

INSTANTIATE_TEST_SUITE_P(
    Mends, F10PacketChecks,
    testing::Values(
        PacketCase{"stored_blocks", kUnchanged, F10PacketCheck::kData},
        PacketCase{"no_data_header",
                   [](std::vector<uint8_t>& p) { p = f10::BuildNoDataPacket(4, "SHHQ600000"); },
                   F10PacketCheck::kNoData},
        PacketCase{"total_below_the_header", [](std::vector<uint8_t>& p) { StoreU32LE(p.data() + 8, 44); },
                   F10PacketCheck::kRefused},
        PacketCase{"total_zero", [](std::vector<uint8_t>& p) { StoreU32LE(p.data() + 8, 0); },
                   F10PacketCheck::kRefused},
        PacketCase{"provider_0", [](std::vector<uint8_t>& p) { StoreU16LE(p.data() + 13, 0); },
                   F10PacketCheck::kRefused},
        PacketCase{"provider_5", [](std::vector<uint8_t>& p) { StoreU16LE(p.data() + 13, 5); },
                   F10PacketCheck::kRefused},
        PacketCase{"no_data_of_provider_6",
                   [](std::vector<uint8_t>& p) { p = f10::BuildNoDataPacket(6, "SHHQ600000"); },
                   F10PacketCheck::kRefused},
        PacketCase{"another_stock", [](std::vector<uint8_t>& p) { PutKey(p, "SHHQ600004", 10); },
                   F10PacketCheck::kRefused},
        PacketCase{"no_data_for_another_stock",
                   [](std::vector<uint8_t>& p) { p = f10::BuildNoDataPacket(3, "SZHQ000001"); },
                   F10PacketCheck::kRefused},
        PacketCase{"dot_dot_key", [](std::vector<uint8_t>& p) { PutKey(p, "SHHQ../../", 10); },
                   F10PacketCheck::kRefused},
        PacketCase{"separator_in_key", [](std::vector<uint8_t>& p) { PutKey(p, "SHHQ60/000", 10); },
                   F10PacketCheck::kRefused},
        PacketCase{"key_without_nul", [](std::vector<uint8_t>& p) { PutKey(p, "SHHQ6000000", 11); },
                   F10PacketCheck::kRefused},
        PacketCase{"market_tag_not_first", [](std::vector<uint8_t>& p) { PutKey(p, "XSHHQ60000", 10); },
                   F10PacketCheck::kRefused},
        PacketCase{"text_past_the_total",
                   [](std::vector<uint8_t>& p) { StoreU32LE(p.data() + 32, LoadU32LE(p.data() + 32) + 1); },
                   F10PacketCheck::kRefused},
        PacketCase{"index_past_the_total",
                   [](std::vector<uint8_t>& p) { StoreU32LE(p.data() + 41, 0xFFFFFFFFu); },
                   F10PacketCheck::kRefused},
        PacketCase{"lengths_that_wrap",
                   [](std::vector<uint8_t>& p) {
                     // The two lengths add up to 2^32, which is 0 in 32 bits. A check that summed
                     // them that way would find they fit into the 617 bytes, so each has to be
                     // held against the room that is left.
                     StoreU32LE(p.data() + 32, 0x80000000u);
                     StoreU32LE(p.data() + 41, 0x80000000u);
                   },
                   F10PacketCheck::kRefused},
        PacketCase{"stored_text_shorter_than_raw",
                   [](std::vector<uint8_t>& p) { StoreU32LE(p.data() + 28, 301); }, F10PacketCheck::kRefused},
        PacketCase{"stored_index_longer_than_raw",
                   [](std::vector<uint8_t>& p) { StoreU32LE(p.data() + 37, 16); }, F10PacketCheck::kRefused},
        PacketCase{"raw_of_four_gigabytes",
                   [](std::vector<uint8_t>& p) {
                     // With method 1 the raw and sent lengths may differ, so the rule for stored
                     // blocks does not apply and the raw length must be refused for its size.
                     p[12] = 1;
                     StoreU32LE(p.data() + 28, 0xFFFFFFFFu);
                   },
                   F10PacketCheck::kRefused},
        PacketCase{"packed_raw_mismatch_is_for_the_unpacker",
                   [](std::vector<uint8_t>& p) {
                     // A packed block of 300 bytes may well give 301, and the header alone cannot
                     // tell. The check lets it pass, and the unpacker compares the lengths later.
                     p[12] = 1;
                     StoreU32LE(p.data() + 28, 301);
                   },
                   F10PacketCheck::kData},
        PacketCase{"text_only",
                   [](std::vector<uint8_t>& p) {
                     // A sent length of 0 means there is no index block, although its raw length
                     // still says 272. The total shrinks to 345 to match.
                     StoreU32LE(p.data() + 41, 0);
                     StoreU32LE(p.data() + 8, 45 + 300);
                   },
                   F10PacketCheck::kData}),
    [](const testing::TestParamInfo<PacketCase>& info) { return std::string(info.param.name); });

TEST(F10Keys, TheViewsTestAndTheFileNamesTest) {
  // The view's test is the looser one: at least ten characters with a known market tag somewhere
  // in them. The test for file names also wants the tag in front and refuses dots, slashes and
  // spaces after it. So XXSHHQ0001 passes the first and fails the second, while an eleventh
  // character does no harm to either.
  struct {
    const char* key;
    bool viewKey;
    bool fileSafe;
  } cases[] = {{"SHHQ600000", true, true},   {"SZHQ000001", true, true},   {"SHHQ60000", false, false},
               {"BARDZ01001", false, false}, {"SHHQ../etc", true, false},  {"XXSHHQ0001", true, false},
               {"SHHQ 60000", true, false},  {"SHHQ600000X", true, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsF10Key(c.key), c.viewKey) << c.key;
    EXPECT_EQ(IsFileSafeF10Key(c.key), c.fileSafe) << c.key;
  }
  EXPECT_EQ(F10KeyMarket("SHHQ600000"), "SHHQ");
  EXPECT_EQ(F10KeyCode("SHHQ600000"), "600000");
}

TEST(F10Providers, TheTableInMenuOrder) {
  const F10Provider* p = F10Providers();
  // The table is in menu order, which is not the order of the provider numbers: provider 3 comes
  // first with menu number 1574, and provider 1 follows with 1575.
  const uint16_t numbers[] = {3, 1, 2, 4};
  const char* folders[] = {"JcF10", "VsatF10", "JlF10", "GaF10"};
  for (int i = 0; i < kF10ProviderCount; ++i) {
    EXPECT_EQ(p[i].number, numbers[i]);
    EXPECT_EQ(p[i].menuId, 1574u + unsigned(i));
    EXPECT_STREQ(p[i].folder, folders[i]);
    EXPECT_EQ(FindF10Provider(numbers[i]), &p[i]);
    EXPECT_EQ(FindF10ProviderByMenu(1574u + unsigned(i)), &p[i]);
  }
  EXPECT_STREQ(FindF10Provider(1)->labelText, "维赛特F10▼");
  EXPECT_STREQ(FindF10Provider(3)->labelText, "巨潮F10 ▼");
  for (int bad : {0, 5, 6, 7, -1}) EXPECT_EQ(FindF10Provider(bad), nullptr) << bad;
  // 1578 is one past the last entry, 1574 + 3.
  EXPECT_EQ(FindF10ProviderByMenu(1578), nullptr);
}

// ---- sections ----

TEST(F10Content, SectionTextsStayInsideTheText) {
  // The text has 20 characters, and the entries below give an offset and a length. "straddling"
  // asks for 18 to 28 and is cut to the last two characters, while "past" starts right at the end
  // and gets nothing. The offset of "far" is beyond the text by itself, and adding its length
  // would wrap to 84 in 32 bits.
  const std::string text = "0123456789abcdefghij";
  const std::vector<uint8_t> index = f10::BuildIndex(
      {{"inside", 2, 5}, {"to_the_end", 15, 5}, {"straddling", 18, 10}, {"past", 20, 3}, {"far", 0xFFFFFFF0u, 100},
       {"empty", 4, 0}});
  CF10Content content;
  content.Set(text, std::string(index.begin(), index.end()));
  ASSERT_EQ(content.SectionCount(), 6);
  EXPECT_EQ(content.SectionText(0), "23456");
  EXPECT_EQ(content.SectionText(1), "fghij");
  EXPECT_EQ(content.SectionText(2), "ij");
  EXPECT_EQ(content.SectionText(3), "");
  EXPECT_EQ(content.SectionText(4), "");
  EXPECT_EQ(content.SectionText(5), "");
  EXPECT_EQ(content.SectionText(6), "") << "no such entry";
  EXPECT_EQ(content.SectionText(-1), "");
  EXPECT_EQ(content.Section(2).title, "straddling");
}

TEST(F10Content, AnIndexThatDoesNotReadHasNoSections) {
  CF10Content content;
  content.Set(std::string(300, 't'), std::string(8, '\0'));
  // HasIndex says that index bytes are present, not that they can be read; SectionCount is the one
  // to ask before using a section.
  EXPECT_TRUE(content.HasIndex());
  EXPECT_EQ(content.SectionCount(), 0);
}

// ---- cache files ----

class F10CacheFiles : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, so this has to be a writable array and not
    // a string literal.
    char tmpl[] = "/tmp/quill-f10-XXXXXX";
    work = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(work); }
  std::string work;
};

TEST_F(F10CacheFiles, TheFolderIsMadeUnderTheProvidersFolderByMarket) {
  // Asking for the folder also creates it, with the levels above it, as the next line shows.
  EXPECT_EQ(F10Folder(work, 3, "SHHQ600000"), work + "/data/Info/JcF10/SHHQ");
  EXPECT_TRUE(std::filesystem::is_directory(work + "/data/Info/JcF10/SHHQ"));
  // A work folder that already ends in a slash must not lead to a doubled one.
  EXPECT_EQ(F10Folder(work + "/", 1, "SZHQ000001"), work + "/data/Info/VsatF10/SZHQ");
  EXPECT_EQ(F10CachePath(work, 2, "SHHQ600000", true), work + "/data/Info/JlF10/SHHQ/600000.f10");
  EXPECT_EQ(F10CachePath(work, 4, "SHHQ600000", false), work + "/data/Info/GaF10/SHHQ/600000.txt");
  for (int provider : {0, 5, 6}) EXPECT_EQ(F10Folder(work, provider, "SHHQ600000"), "") << provider;
}

TEST_F(F10CacheFiles, KeysThatLeaveTheFolderNameNoFile) {
  // These keys fail for different reasons: dots or slashes in the code, a missing code, an unknown
  // market, and one character too few. For each of them the path is empty and the write reports
  // failure.
  for (const char* key : {"SHHQ../../x", "SHHQ/etc/pw", "SHHQ..", "SHHQ", "BARDZ01001", "SHHQ60000"}) {
    EXPECT_EQ(F10CachePath(work, 3, key, false), "") << key;
    EXPECT_FALSE(WriteF10CacheFile(work, 3, false, "text", key)) << key;
  }
  size_t files = 0;
  // Counting every regular file under the work folder also finds one that was written under a name
  // not expected here.
  for (const auto& e : std::filesystem::recursive_directory_iterator(work)) files += e.is_regular_file();
  EXPECT_EQ(files, 0u);
}

TEST_F(F10CacheFiles, WrittenFilesLoadBackAndShortOnesDoNot) {
  const std::vector<uint8_t> index = f10::BuildIndex({{"公司概况", 0, 300}});
  const std::string indexBytes(index.begin(), index.end()), text(300, 't');
  CF10Content content;
  EXPECT_FALSE(LoadF10CacheFiles(work, 3, "SHHQ600000", &content)) << "no files yet";
  // The index is written first and alone, to show that one file is not enough: loading needs both.
  ASSERT_TRUE(WriteF10CacheFile(work, 3, true, indexBytes, "SHHQ600000"));
  EXPECT_FALSE(LoadF10CacheFiles(work, 3, "SHHQ600000", &content)) << "the text is missing";
  ASSERT_TRUE(WriteF10CacheFile(work, 3, false, text, "SHHQ600000"));
  ASSERT_TRUE(LoadF10CacheFiles(work, 3, "SHHQ600000", &content));
  EXPECT_EQ(content.Text(), text);
  EXPECT_EQ(content.SectionCount(), 1);
  EXPECT_FALSE(WriteF10CacheFile(work, 3, false, "", "SHHQ600000")) << "no data";

  CF10Content other;
  // 15 bytes are one fewer than the least an index file may have. The text beside it is good, so
  // only the index can be the cause of the failure.
  ASSERT_TRUE(WriteF10CacheFile(work, 1, true, indexBytes.substr(0, 15), "SHHQ600000"));
  ASSERT_TRUE(WriteF10CacheFile(work, 1, false, text, "SHHQ600000"));
  EXPECT_FALSE(LoadF10CacheFiles(work, 1, "SHHQ600000", &other)) << "index below 16 bytes";
  // The index is made good again before the text is cut to 255 bytes, so this failure comes from
  // the text alone.
  ASSERT_TRUE(WriteF10CacheFile(work, 1, true, indexBytes, "SHHQ600000"));
  ASSERT_TRUE(WriteF10CacheFile(work, 1, false, text.substr(0, 255), "SHHQ600000"));
  EXPECT_FALSE(LoadF10CacheFiles(work, 1, "SHHQ600000", &other)) << "text below 256 bytes";
  // Two failed loads have left the content empty; nothing of the half that was good is kept.
  EXPECT_FALSE(other.HasText());
}

TEST_F(F10CacheFiles, AFailedWriteLeavesTheFileThatWasThere) {
  // The write goes through a temporary file next to the target, named with the process number. A
  // directory of that same name stands in its way below, so the write fails before the old file is
  // touched.
  const std::string path = F10CachePath(work, 3, "SHHQ600000", false);
  ASSERT_TRUE(WriteF10CacheFile(work, 3, false, std::string(400, 'a'), "SHHQ600000"));
  // The temporary file the write goes through cannot be made.
  std::filesystem::create_directory(path + ".tmp" + std::to_string(::getpid()));
  EXPECT_FALSE(WriteF10CacheFile(work, 3, false, std::string(300, 'b'), "SHHQ600000"));
  std::ifstream f(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()), std::string(400, 'a'));
}

}  // namespace
