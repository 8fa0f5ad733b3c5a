// The self-update exchange's records and endpoint, and the code signature
// that a downloaded updater or a registered file must carry.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "code_signature.h"
#include "self_update_records.h"
#include "temp_folder.h"

namespace {

// Builds the requests and answers of the self-update exchange, reads them back, and damages one
// field at a time to see the answer refused. It then checks how a server setting becomes a host
// and a port, and that signed bytes are accepted against an updater file signed with the same key
// but not with another. Put32 overwrites a field at a byte offset, so an otherwise valid record
// can be made wrong in one place.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
// Writes v in little-endian order over four bytes that must already exist, since the vector is not
// grown: 113 becomes the bytes 113, 0, 0, 0.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(SelfUpdateRecords, TheRequestCarriesToolIdAndMd5) {
  uint8_t md5[16];
  for (int i = 0; i < 16; ++i) md5[i] = uint8_t(i + 1);
  std::vector<uint8_t> r = BuildSelfUpdateRequest(15, md5);
  // Three 32-bit fields and the MD5 make 3 * 4 + 16 = 28 bytes: the value 200 at 0, the total size
  // at 4, the tool id at 8 and the MD5 from 12 to 27.
  ASSERT_EQ(r.size(), 28u);
  EXPECT_EQ(r[0], 200);
  EXPECT_EQ(r[4], 28);
  EXPECT_EQ(r[8], 15);
  EXPECT_EQ(r[12], 1);
  EXPECT_EQ(r[27], 16);
  uint32_t tool = 0;
  uint8_t back[16];
  ASSERT_TRUE(ReadSelfUpdateRequest(r.data(), r.size(), &tool, back));
  EXPECT_EQ(tool, 15u);
  EXPECT_EQ(std::memcmp(back, md5, 16), 0);
}

TEST(SelfUpdateRecords, HeadsAndAnswersOutsideTheirLimitsAreRefused) {
  struct Row {
    uint32_t status, total;
    bool accepted;
  } rows[] = {{200, 113, true}, {200, 5242879, true}, {200, 5242880, false}, {200, 112, false}, {500, 113, false}};
  // The smallest accepted total, 113, is an answer without payload. The first one refused at the
  // top, 5242880, is 5 * 1024 * 1024.
  for (const Row& row : rows) {
    std::vector<uint8_t> head(8);
    Put32(head, 0, row.status);
    Put32(head, 4, row.total);
    EXPECT_EQ(CheckSelfUpdateHead(head.data()) != 0, row.accepted) << row.status << " " << row.total;
  }
  SelfUpdateAnswer a;
  // Exactly 113 bytes with no payload: the host alone.
  std::vector<uint8_t> plain = BuildSelfUpdateAnswer("127.0.0.9", {});
  ASSERT_EQ(plain.size(), 113u);
  ASSERT_TRUE(ParseSelfUpdateAnswer(plain.data(), plain.size(), a));
  EXPECT_EQ(a.host, "127.0.0.9");
  EXPECT_TRUE(a.payload.empty());
  std::vector<uint8_t> full = BuildSelfUpdateAnswer("h", Bytes("new updater"));
  ASSERT_TRUE(ParseSelfUpdateAnswer(full.data(), full.size(), a));
  EXPECT_EQ(a.payload, Bytes("new updater"));
  // A payload length that disagrees with the total.
  std::vector<uint8_t> off = full;
  // The payload length stands after the 8 head bytes and the 101 of the host, at 109. "new
  // updater" has 11 bytes, so a length of 10 contradicts the total of 113 + 11 = 124.
  Put32(off, 109, 10);
  EXPECT_FALSE(ParseSelfUpdateAnswer(off.data(), off.size(), a));
  // A host that fills its 101 bytes without its end.
  std::vector<uint8_t> unended = plain;
  // The fill ends right before the length field at 109, which stays valid, so the missing
  // terminator is the only thing wrong.
  std::memset(unended.data() + 8, 'a', 101);
  EXPECT_FALSE(ParseSelfUpdateAnswer(unended.data(), unended.size(), a));
  // Fewer bytes than the head announces.
  EXPECT_FALSE(ParseSelfUpdateAnswer(full.data(), full.size() - 1, a));
}

TEST(SelfUpdateRecords, TheEndpointComesFromTheServerSetting) {
  SelfUpdateChoiceTexts texts{"建议升级服务器", "备用升级服务器", "自动选择数据中心", "联通数据中心", "电信数据中心", "："};
  SelfUpdateHosts hosts{"general.host", "north.host", "east.host"};
  struct Row {
    const char* setting;
    int random;
    const char* host;
    int port;
  } rows[] = {
      {"建议升级服务器", 3, "general.host", 5223},
      {"备用升级服务器", 0, "general.host", 5220},
      {"自动选择数据中心", 4, "general.host", 5224},
      {"联通数据中心", 1, "north.host", 5221},
      {"电信数据中心", 2, "east.host", 5222},
      {"10.1.2.3：8000", 0, "10.1.2.3", 8000},
      {"10.1.2.3:8001", 0, "10.1.2.3", 8001},
      {"update.example", 0, "update.example", 5220},
      {"update.example:0", 0, "update.example", 5220},
      {"update.example:x", 0, "update.example", 5220},
  };
  for (const Row& row : rows) {
    // A choice text gives one of the hosts and port 5220 plus the random number, so 3 leads to
    // 5223. Other text is a host with an optional port after a full-width or plain colon, and a
    // port of 0 or "x" falls back to 5220.
    SelfUpdateEndpoint e = ChooseSelfUpdateEndpoint(row.setting, texts, hosts, row.random);
    EXPECT_EQ(e.host, row.host) << row.setting;
    EXPECT_EQ(e.port, row.port) << row.setting;
  }
}

TEST(CodeSignature, OnlyTheRunningUpdatersPublisherCounts) {
  TempFolder folder;
  std::vector<uint8_t> ours = MakeSigningKey(), theirs = MakeSigningKey();
  ASSERT_EQ(ours.size(), 96u);
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = folder / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  };
  // Both checks take the running updater as a path, so the reference signature has to lie in a
  // file on disk.
  std::string updater = write("upkeeper", SignBytes(Bytes("the running updater"), ours));
  std::vector<uint8_t> good = SignBytes(Bytes("a newer updater"), ours);
  EXPECT_TRUE(SignedBySamePublisher(good, updater));
  EXPECT_TRUE(FileSignedBySamePublisher(write("good", good), updater));
  EXPECT_FALSE(SignedBySamePublisher(SignBytes(Bytes("a newer updater"), theirs), updater));
  EXPECT_FALSE(SignedBySamePublisher(Bytes("a newer updater"), updater));
  std::vector<uint8_t> changed = good;
  changed[0] ^= 1;
  EXPECT_FALSE(SignedBySamePublisher(changed, updater));
  // This takes the last 104 bytes without the final one, which leaves 103: an input cut short has
  // to be refused as well.
  EXPECT_FALSE(SignedBySamePublisher(std::vector<uint8_t>(good.end() - 104, good.end() - 1), updater));
  // An unsigned updater trusts nothing, not even a signed file.
  std::string plain = write("plain", Bytes("an unsigned updater"));
  EXPECT_FALSE(SignedBySamePublisher(good, plain));
  EXPECT_FALSE(FileSignedBySamePublisher(folder / "missing", updater));
}

}  // namespace
