// The sign cache's two files in a folder of their own: freshness, the user
// a file belongs to, the limits of one write, excluded services, and files
// that do not add up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "block_cipher.h"
#include "byte_io.h"
#include "sign_cache.h"

namespace quill::vantor {
namespace {

namespace fs = std::filesystem;
using Record = std::array<uint8_t, kServerRecordSize>;

// The helpers pass this in as the current time, so the ages tested do not depend on the day of the
// run. It fits the unsigned 32 bits of a saved time.
constexpr int64_t kNow = 1767225600;  // 2026-01-01 00:00 UTC
constexpr int64_t kDay = 86400;

// Each test gets a new folder and a new cache, so none sees records left by another. Service 9 is
// on the excluded list given to Configure; the other service numbers used here may be cached.
class SignCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes apart, the test name the tests of one process. A run
    // that broke off may have left a folder of this name, hence the removal first.
    folder = fs::temp_directory_path() / ("sign-cache-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    cache.Configure(folder.string(), {9});
  }
  void TearDown() override { fs::remove_all(folder); }

  Bytes Sign(uint8_t fill, size_t size = 300) { return Bytes(size, fill); }
  // A miss comes back as no bytes, so the tests check it with empty(). The defaults match those of
  // Write: changing one of them asks for the same record as somebody else.
  Bytes Read(uint32_t service, int64_t now = kNow, const std::string& u = "Zhang", const Bytes& p = {'p', 'w'},
             int type = 0) {
    return cache.ReadSign(false, type, u, p, service, now);
  }
  void Write(uint32_t service, const Bytes& data, int64_t now = kNow, const std::string& u = "Zhang",
             const Bytes& p = {'p', 'w'}, int type = 0) {
    cache.WriteSign(false, type, u, p, service, data, now);
  }
  bool Exists(const char* name) { return fs::exists(folder / name); }
  Bytes FileBytes(const char* name) {
    std::ifstream in(folder / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void PutFile(const char* name, const Bytes& bytes) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<Record> Servers(size_t n) {
    std::vector<Record> out(n);
    for (size_t i = 0; i < n; ++i) out[i].fill(uint8_t(i + 1));
    return out;
  }

  fs::path folder;
  SignCache cache;
};

TEST_F(SignCacheTest, FreshIsAtMostSixDaysOldAndFiveMinutesAhead) {
  EXPECT_TRUE(CacheFresh(uint32_t(kNow), kNow));
  // Both ends are exclusive. Six days are 6 * 86400 = 518400 seconds: an age of 518399 is fresh,
  // 518400 is not. Five minutes ahead are 300: 299 is fresh, 300 is not.
  EXPECT_TRUE(CacheFresh(uint32_t(kNow - 518399), kNow));
  EXPECT_FALSE(CacheFresh(uint32_t(kNow - 518400), kNow));
  EXPECT_TRUE(CacheFresh(uint32_t(kNow + 299), kNow));
  EXPECT_FALSE(CacheFresh(uint32_t(kNow + 300), kNow));
}

TEST_F(SignCacheTest, RecordsOfOtherServicesStayAndOldOnesGo) {
  Write(1, Sign(1), kNow - 7 * kDay);
  EXPECT_EQ(Read(1, kNow - 7 * kDay), Sign(1)) << "one saved now is used";
  EXPECT_TRUE(Read(1).empty()) << "seven days later it is not";
  Write(2, Sign(2));
  Write(3, Sign(3), kNow + 60);
  EXPECT_EQ(Read(2), Sign(2));
  EXPECT_EQ(Read(3), Sign(3)) << "a minute ahead is fresh";
  Write(3, Sign(4));
  EXPECT_EQ(Read(3), Sign(4)) << "a new write replaces the service's record";
  EXPECT_EQ(Read(2), Sign(2));
  // The old record went at the first write after it went stale.
  Bytes file = FileBytes("cg.dat");
  // ParseSignCache takes clear bytes, so the copy is deciphered in place first, with the password
  // as the key.
  DecipherSignCache(file, {'p', 'w'});
  std::vector<CachedSign> records;
  ASSERT_TRUE(ParseSignCache(file.data(), file.size(), 0, "zhang", records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].service, 2u);
  EXPECT_EQ(records[1].service, 3u);
}

TEST_F(SignCacheTest, TheFileBelongsToOneUserLogInTypeAndPassword) {
  Write(1, Sign(1));
  EXPECT_EQ(Read(1, kNow, "ZHANG"), Sign(1)) << "users differing only in case share the file";
  EXPECT_TRUE(Read(1, kNow, "Li").empty());
  // ParseSignCache is given the log-in type and the user but no password: a wrong password has to
  // show as bytes that do not decipher into a file.
  EXPECT_TRUE(Read(1, kNow, "Zhang", {'x'}).empty());
  EXPECT_TRUE(Read(1, kNow, "Zhang", {'p', 'w'}, 1).empty());
  // Another user's write starts a file of its own.
  Write(2, Sign(2), kNow, "Li", {'q'});
  EXPECT_EQ(Read(2, kNow, "Li", {'q'}), Sign(2));
  EXPECT_TRUE(Read(1).empty());
  EXPECT_TRUE(Read(1, kNow, "Li", {'q'}).empty());
}

TEST_F(SignCacheTest, OneWriteStoresAtMostItsLimits) {
  // One byte over the limit refuses the whole write and leaves no cut record behind; 10240 bytes
  // still go in. The server list behaves the same way at 100 records.
  Write(1, Sign(1, 10241));
  EXPECT_FALSE(Exists("cg.dat"));
  Write(1, {});
  EXPECT_FALSE(Exists("cg.dat"));
  Write(1, Sign(1, 10240));
  EXPECT_EQ(Read(1).size(), 10240u);

  cache.WriteServers(5, Servers(101), "行情", kNow);
  EXPECT_FALSE(Exists("cs.dat"));
  cache.WriteServers(5, {}, "行情", kNow);
  EXPECT_FALSE(Exists("cs.dat"));
  cache.WriteServers(5, Servers(100), "行情", kNow);
  CachedServers got;
  ASSERT_TRUE(cache.ReadServers(5, kNow, got));
  EXPECT_EQ(got.records, Servers(100));
  EXPECT_EQ(got.name, "行情");
  // Four bytes at the start, then one entry: a head of 63 bytes and 100 records of 80, 8067 in
  // all.
  EXPECT_EQ(FileBytes("cs.dat").size(), 4 + 63 + 80 * 100u);
}

TEST_F(SignCacheTest, ServerListsKeepOtherServicesAndAgeOut) {
  cache.WriteServers(1, Servers(2), "one", kNow - 7 * kDay);
  cache.WriteServers(2, Servers(3), std::string(60, 'n'), kNow);
  CachedServers got;
  EXPECT_FALSE(cache.ReadServers(1, kNow, got));
  ASSERT_TRUE(cache.ReadServers(2, kNow, got));
  EXPECT_EQ(got.name, std::string(50, 'n')) << "the name is cut to its field";
  // The list file is parsed as it lies on disk, without deciphering. One entry is left because the
  // second write dropped the list that was seven days old.
  EXPECT_EQ(ParseServerCache(FileBytes("cs.dat").data(), FileBytes("cs.dat").size()).size(), 1u);
  cache.WriteServers(1, Servers(1), "one", kNow);
  EXPECT_TRUE(cache.ReadServers(1, kNow, got));
  EXPECT_TRUE(cache.ReadServers(2, kNow, got));
}

TEST_F(SignCacheTest, ExcludedServicesAndNoFolderTouchNothing) {
  Write(9, Sign(9));
  cache.WriteServers(9, Servers(1), "x", kNow);
  EXPECT_FALSE(Exists("cg.dat"));
  EXPECT_FALSE(Exists("cs.dat"));
  Write(1, Sign(1));
  cache.WriteServers(1, Servers(1), "x", kNow);
  // The checks above showed that service 9 creates no file; this one shows that it leaves an
  // existing file unchanged, byte for byte.
  Bytes before = FileBytes("cg.dat");
  Write(9, Sign(9));
  EXPECT_EQ(FileBytes("cg.dat"), before);
  EXPECT_TRUE(Read(9).empty());
  EXPECT_TRUE(cache.ReadSign(true, 0, "Zhang", {'p', 'w'}, 1, kNow).empty()) << "alternative sign-ins never";
  SignCache off;
  off.Configure("", {});
  EXPECT_TRUE(off.ReadSign(false, 0, "Zhang", {'p', 'w'}, 1, kNow).empty());
  cache.DeleteAll();
  EXPECT_FALSE(Exists("cg.dat"));
  EXPECT_FALSE(Exists("cs.dat"));
}

TEST_F(SignCacheTest, SignDataIsEncipheredAndOnlyItsOwnerMayReadIt) {
  for (const Bytes& password : {Bytes{'p', 'w'}, Bytes{}}) {
    SCOPED_TRACE(password.size());
    Write(1, Sign(0x41), kNow, "Zhang", password);
    EXPECT_EQ(Read(1, kNow, "Zhang", password), Sign(0x41));
    Bytes file = FileBytes("cg.dat");
    std::string text(file.begin(), file.end());
    EXPECT_EQ(text.find(kSignCacheMarker), std::string::npos) << "not in clear";
    // An empty password is the key of no bytes, not the default key.
    Bytes byDefault = file;
    BlockCipherDecrypt(byDefault.data(), int(byDefault.size()), nullptr, 0);
    std::vector<CachedSign> records;
    EXPECT_FALSE(ParseSignCache(byDefault.data(), byDefault.size(), 0, "Zhang", records));
    struct stat st {};
    ASSERT_EQ(::stat((folder / "cg.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(Exists("cg.dat.tmp"));
  }
}

TEST_F(SignCacheTest, RecordsThatRunPastTheEndAreNotRead) {
  std::vector<CachedSign> good = {{1, uint32_t(kNow), Sign(1, 20)}, {2, uint32_t(kNow), Sign(2, 20)}};
  Bytes file = BuildSignCache(0, "Zhang", good);
  // The second record claims nearly 4 GiB: the walk stops before it.
  Bytes bad = file;
  // 109 is the file head and 32 the first record, 12 bytes of head and 20 of data, so this is the
  // length field of the second. Added in 32 bits, 0xFFFFFFF8 + 12 gives 4 and would pass for a
  // short record, so the bounds check must not wrap.
  StoreU32LE(bad.data() + 109 + 32 + 8, 0xFFFFFFF8u);
  StoreU32LE(bad.data(), 0xFFFFFFFFu);
  std::vector<CachedSign> records;
  ASSERT_TRUE(ParseSignCache(bad.data(), bad.size(), 0, "zhang", records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].data, Sign(1, 20));
  EXPECT_FALSE(ParseSignCache(file.data(), 109, 0, "Zhang", records)) << "a head alone is no file";

  CachedServers s;
  s.service = 3;
  s.saved = uint32_t(kNow);
  s.records = Servers(2);
  Bytes servers = BuildServerCache({s, s});
  // 4 bytes, the first entry's 63 + 160, then 59 into the second entry's head lead to its record
  // count. 80 * 0x40000000 is 20 * 2^32, which is 0 in 32 bits, so with a wrapped size the entry
  // would seem to fit.
  StoreU32LE(servers.data() + 4 + 63 + 160 + 59, 0x40000000u);  // 80·m wraps in 32 bits
  EXPECT_EQ(ParseServerCache(servers.data(), servers.size()).size(), 1u);
  PutFile("cs.dat", servers);
  CachedServers got;
  EXPECT_TRUE(cache.ReadServers(3, kNow, got));
  PutFile("cs.dat", Bytes(4, 0));
  EXPECT_FALSE(cache.ReadServers(3, kNow, got)) << "four bytes are below the smallest file";
}

}  // namespace
}  // namespace quill::vantor
