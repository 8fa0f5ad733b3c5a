// What the library reads of sign data, and when it is valid.
#include <gtest/gtest.h>

#include "byte_io.h"
#include "sign_data.h"
#include "sign_message.h"

namespace quill::vantor {
namespace {

// Sign data as the sign centre issues it: the grant part and the
// completion part.
std::vector<uint8_t> Issued(std::vector<sign::ServerRecord> servers, size_t trailer = 32) {
  sign::SignatureInfo info;
  info.personId = 4321;
  info.servers = std::move(servers);
  info.trailerPayload.assign(trailer, 0x51);
  std::vector<uint8_t> first, last;
  sign::BuildSignatureBlock(info, first, last);
  first.insert(first.end(), last.begin(), last.end());
  return first;
}

TEST(SignData, ReadsTheServersOfIssuedData) {
  auto data = Issued({{7001, "127.0.0.5", "one", 11, 3}, {7002, "server.example", "two", 12, 0}});
  SignDataView v = ReadSignData(data.data(), data.size());
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.userNumber, 4321u);
  ASSERT_EQ(v.servers.size(), 2u);
  EXPECT_EQ(v.servers[0].key, 11);
  EXPECT_EQ(v.servers[0].port, 7001u);
  EXPECT_EQ(v.servers[0].address, "127.0.0.5");
  EXPECT_EQ(v.servers[1].key, 12);
  EXPECT_EQ(v.servers[1].address, "server.example");
}

TEST(SignData, InvalidWhenItsLengthsDoNotAddUp) {
  auto good = Issued({{7001, "127.0.0.5", "one", 11, 3}});
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  cases.push_back({"100 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 100)});
  auto longer = good;
  StoreU32LE(&longer[LoadU32LE(good.data())], LoadU32LE(&good[LoadU32LE(good.data())]) + 1);
  cases.push_back({"H + T above L", longer});
  auto extra = good;
  extra.push_back(0);
  cases.push_back({"H + T below L", extra});
  auto smallGrant = good;
  StoreU32LE(smallGrant.data(), 100);
  cases.push_back({"H below 101", smallGrant});
  auto hugeGrant = good;
  StoreU32LE(hugeGrant.data(), 0xFFFFFFF0u);
  cases.push_back({"H near 2^32", hugeGrant});
  auto hugeTrailer = good;
  StoreU32LE(&hugeTrailer[LoadU32LE(good.data())], 0xFFFFFFFFu);
  cases.push_back({"T near 2^32 (wraps in 32 bits)", hugeTrailer});
  auto manyServers = good;
  StoreU16LE(&manyServers[99], 2);
  cases.push_back({"records beyond the grant part", manyServers});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ReadSignData(c.data.data(), c.data.size()).valid);
  }
  EXPECT_TRUE(ReadSignData(good.data(), good.size()).valid);
}

TEST(SignData, WithoutServersIsValidAndEmpty) {
  auto data = Issued({});
  SignDataView v = ReadSignData(data.data(), data.size());
  EXPECT_TRUE(v.valid);
  EXPECT_TRUE(v.servers.empty());
}

}  // namespace
}  // namespace quill::vantor
