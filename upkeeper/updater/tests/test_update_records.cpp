// The update service's bodies: the list with its five record kinds and its
// exact length, the package reply, the permission and error replies, and
// the package file head.
#include <gtest/gtest.h>

#include <cstring>

#include "update_records.h"

namespace {

// Pins down the byte layout of the service's messages by building them, reading them back and then
// damaging them at chosen offsets. SampleList feeds the list tests with at least one record of
// each kind and distinct values, so swapped fields show up. The parsers are expected to demand
// exact lengths and ended text fields before they accept anything. Sizes are written as plain
// numbers here, so a changed record layout fails even if builder and parser still agree with each
// other.
UpdateList SampleList() {
  UpdateList l;
  l.userNumber = 10001;
  l.listOption = 1;
  for (size_t i = 0; i < kListBlockSize; ++i) l.listBlock[i] = uint8_t(i);
  l.products.push_back({15, "Calvore", "行情终端", ""});
  l.modules.push_back({15, 1, "主程序", "001", 1, 0, 1});
  l.modules.push_back({15, 2, "帮助", "001001", 0, 1, 0});
  UpdateFileRecord f;
  f.module = 1;
  f.fileId = 7;
  f.package = 1234567;
  f.folder = "$PROGRAMFILE$\\Dlls\\";
  f.name = "linklayer.so";
  f.versionFlags = kFileOnlyTestVersion;
  f.fileSize = 5000;
  f.downloadSize = 2000;
  for (int i = 0; i < 16; ++i) f.md5[i] = uint8_t(0xA0 + i);
  f.checkFlag = 1;
  l.files.push_back(f);
  l.cleanups.push_back({15, "$PROGRAMFILE$\\Media\\"});
  l.shortcuts.push_back({7, 7, "$DESKTOP$", "终端", 3});
  return l;
}

TEST(UpdateRecords, AListComesBackAsItWasBuilt) {
  UpdateList sent = SampleList();
  UpdateBytes body = BuildUpdateList(sent);
  // Head, one product, two modules, one file, one cleanup and one shortcut, in that order: 3857
  // bytes together.
  ASSERT_EQ(body.size(), 298u + 673 + 2 * 382 + 815 + 517 + 790);
  UpdateList got;
  std::string why;
  ASSERT_TRUE(ParseUpdateList(body.data(), body.size(), got, &why)) << why;
  EXPECT_EQ(got.userNumber, 10001u);
  EXPECT_EQ(got.listOption, 1u);
  EXPECT_EQ(std::memcmp(got.listBlock, sent.listBlock, kListBlockSize), 0);
  ASSERT_EQ(got.products.size(), 1u);
  EXPECT_EQ(got.products[0].product, 15u);
  EXPECT_EQ(got.products[0].displayName, "行情终端");
  ASSERT_EQ(got.modules.size(), 2u);
  EXPECT_EQ(got.modules[1].level, "001001");
  EXPECT_EQ(got.modules[1].option, 1u);
  ASSERT_EQ(got.files.size(), 1u);
  const UpdateFileRecord& f = got.files[0];
  EXPECT_EQ(f.package, 1234567u);
  // Parsing leaves macros and backslashes as they were sent; expanding them is a separate step.
  EXPECT_EQ(f.folder, "$PROGRAMFILE$\\Dlls\\");
  EXPECT_EQ(f.name, "linklayer.so");
  EXPECT_EQ(f.versionFlags, kFileOnlyTestVersion);
  EXPECT_EQ(f.fileSize, 5000u);
  EXPECT_EQ(f.downloadSize, 2000u);
  EXPECT_EQ(std::memcmp(f.md5, sent.files[0].md5, 16), 0);
  EXPECT_EQ(f.checkFlag, 1u);
  // at() throws on an empty vector, so a lost record fails the test instead of reading out of
  // bounds.
  EXPECT_EQ(got.cleanups.at(0).folder, "$PROGRAMFILE$\\Media\\");
  EXPECT_EQ(got.shortcuts.at(0).iconFileId, 7u);
  EXPECT_EQ(got.shortcuts.at(0).name, "终端");
  EXPECT_EQ(got.shortcuts.at(0).option, 3u);
}

TEST(UpdateRecords, AListMustBeExactlyItsHeadAndRecords) {
  UpdateBytes empty = BuildUpdateList(UpdateList{});
  ASSERT_EQ(empty.size(), 298u);
  UpdateList got;
  // The reason pointer is optional, and a head with no records is a valid list.
  EXPECT_TRUE(ParseUpdateList(empty.data(), empty.size(), got, nullptr));

  UpdateBytes body = BuildUpdateList(SampleList());
  UpdateBytes longer = body;
  longer.push_back(0);
  UpdateBytes shorter(body.begin(), body.end() - 1);
  // Counts whose byte total passes 32 bits must not wrap round to the length.
  UpdateBytes wrapping = empty;
  uint32_t count = uint32_t((uint64_t(1) << 32) / kProductRecordSize + 1);
  std::memcpy(&wrapping[16], &count, 4);
  UpdateBytes wrongKind = empty;
  wrongKind[0] = 2;
  const std::pair<const char*, UpdateBytes*> bad[] = {
      {"one byte longer", &longer}, {"one byte shorter", &shorter}, {"wrapping counts", &wrapping},
      {"wrong kind", &wrongKind}};
  for (const auto& [name, bytes] : bad) {
    // Filled beforehand to show that a refused list leaves the caller's object alone. Two of the
    // bad bodies hold no files, so a parser that cleared or filled its output too early would lose
    // the one file.
    UpdateList untouched = SampleList();
    std::string why;
    EXPECT_FALSE(ParseUpdateList(bytes->data(), bytes->size(), untouched, &why)) << name;
    EXPECT_FALSE(why.empty()) << name;
    EXPECT_EQ(untouched.files.size(), 1u) << name;
  }
  // The buffer is long enough, but the size passed is one less than the 298-byte head, and the
  // size passed is what counts.
  EXPECT_FALSE(ParseUpdateList(body.data(), 297, got, nullptr));
}

TEST(UpdateRecords, ATextFieldWithoutItsEndRefusesTheList) {
  UpdateBytes good = BuildUpdateList(SampleList());
  // Offsets follow the record order: files start at 1735, cleanups at 2550 and shortcuts at 3067.
  // A new or resized field must be carried over into these sums and the table below.
  const size_t files = 298 + 673 + 2 * 382, cleanups = files + 815, shortcuts = cleanups + 517;
  struct Case {
    const char* name;
    size_t at, size;
  } cases[] = {
      {"product display name", 298 + 55, 105},  {"module level", 298 + 673 + 63, 51},
      {"file folder", files + 12, 257},          {"file name", files + 269, 257},
      {"cleanup folder", cleanups + 4, 513},     {"shortcut name", shortcuts + 269, 261},
  };
  for (const Case& c : cases) {
    UpdateBytes body = good;
    // Fills exactly the field, leaving its neighbours intact, so the missing zero is the sole
    // fault. The parser must not run on into the next field to find an end.
    std::memset(&body[c.at], 'a', c.size);
    UpdateList got;
    EXPECT_FALSE(ParseUpdateList(body.data(), body.size(), got, nullptr)) << c.name;
    // The longest text that fits still reads.
    body[c.at + c.size - 1] = 0;
    // With the last byte zero again, a field of 257 bytes holds a text of 256.
    EXPECT_TRUE(ParseUpdateList(body.data(), body.size(), got, nullptr)) << c.name;
  }
}

TEST(UpdateRecords, RequestsAndSmallReplies) {
  UpdateBytes list = BuildUpdateListRequest(2052);
  // Requests start with a kind and a total length that includes these eight bytes, both 32-bit
  // with the low byte first. 2052 is 0x0804 and so goes out as 04 08 00 00.
  EXPECT_EQ(list, (UpdateBytes{1, 0, 0, 0, 12, 0, 0, 0, 0x04, 0x08, 0, 0}));
  EXPECT_EQ(BuildUpdatePermissionRequest(), (UpdateBytes{120, 0, 0, 0, 8, 0, 0, 0}));
  UpdateBytes package = BuildUpdatePackageRequest(7, 0x01020304);
  EXPECT_EQ(package, (UpdateBytes{2, 0, 0, 0, 16, 0, 0, 0, 7, 0, 0, 0, 4, 3, 2, 1}));

  bool allowed = false;
  UpdateBytes yes = BuildPermissionReply(true);
  ASSERT_TRUE(ReadPermissionReply(yes.data(), yes.size(), &allowed));
  EXPECT_TRUE(allowed);
  UpdateBytes no = BuildPermissionReply(false);
  ASSERT_TRUE(ReadPermissionReply(no.data(), no.size(), &allowed));
  EXPECT_FALSE(allowed);
  UpdateBytes shortLength = yes;
  // Changes the length stated inside the reply while the size passed stays the same; the two must
  // agree.
  shortLength[4] = 11;
  EXPECT_FALSE(ReadPermissionReply(shortLength.data(), shortLength.size(), &allowed));

  UpdateBytes error = BuildErrorReply(102);
  EXPECT_EQ(ReadErrorCode(error.data(), error.size()), 102);
  // A reply too short to hold its code reads as 0, and ErrorTextId gives 0 the same general text
  // as an unknown code such as 13.
  EXPECT_EQ(ReadErrorCode(error.data(), 20), 0);
  const std::pair<int, unsigned> texts[] = {{10, 61277}, {11, 61278}, {12, 61279}, {101, 61281},
                                            {102, 61282}, {0, 61283},  {13, 61283}};
  for (const auto& [code, id] : texts) EXPECT_EQ(ErrorTextId(code), id) << code;
}

TEST(UpdateRecords, APackageReplyIsItsHeadAndExactlyThePackedLength) {
  UpdateBytes payload = {1, 2, 3, 4, 5};
  UpdateBytes reply = BuildPackageReply(3, 900, payload);
  UpdatePackageReply r;
  ASSERT_TRUE(ParsePackageReply(reply.data(), reply.size(), r));
  EXPECT_EQ(r.method, 3);
  EXPECT_EQ(r.unpackedLength, 900u);
  EXPECT_EQ(r.packedLength, 5u);
  // The payload is a pointer with a length, so it is copied into a vector for comparison.
  EXPECT_EQ(UpdateBytes(r.payload, r.payload + r.packedLength), payload);

  UpdateBytes longer = reply;
  longer.push_back(0);
  EXPECT_FALSE(ParsePackageReply(longer.data(), longer.size(), r));
  // 24 bytes whose packed length reads -1: 25 + (2^32 - 1) wraps to 24 in 32 bits.
  UpdateBytes tiny = BuildPackageReply(0, 0, {});
  // The packed length occupies bytes 21 to 24, so a 24-byte buffer lacks its last byte. The size
  // has to be checked before that field is read.
  tiny.resize(24);
  std::memset(&tiny[21], 0xFF, 3);
  EXPECT_FALSE(ParsePackageReply(tiny.data(), tiny.size(), r));
  UpdateBytes wrapping = BuildPackageReply(0, 0, {});
  // Here the head is complete at 25 bytes but claims 4294967295 more. The true total is
  // 4294967320, which only a sum wider than 32 bits can hold.
  std::memset(&wrapping[21], 0xFF, 4);
  EXPECT_FALSE(ParsePackageReply(wrapping.data(), wrapping.size(), r));
  // The temporary buffer lives until this statement ends, which is enough for the call; r.payload
  // must not be used afterwards.
  EXPECT_TRUE(ParsePackageReply(BuildPackageReply(0, 0, {}).data(), 25, r));
}

TEST(UpdateRecords, APackageFileHeadKeepsItsFields) {
  UdpFileHead h;
  h.fileId = 7;
  h.package = 42;
  for (int i = 0; i < 16; ++i) h.md5[i] = uint8_t(i * 3);
  h.target = "/opt/quill/Dlls/linklayer.so";
  h.lengthA = 5000;
  h.lengthB = 5000;
  h.registerFlag = 1;
  UpdateBytes bytes = WriteUdpFileHead(h);
  // Two numbers and the digest take 24 bytes, the target field 256, and the two lengths with the
  // flag 12.
  ASSERT_EQ(bytes.size(), 292u);
  UdpFileHead back;
  ASSERT_TRUE(ReadUdpFileHead(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.target, h.target);
  EXPECT_EQ(std::memcmp(back.md5, h.md5, 16), 0);
  EXPECT_EQ(back.lengthB, 5000u);
  EXPECT_EQ(back.registerFlag, 1u);
  EXPECT_FALSE(ReadUdpFileHead(bytes.data(), 291, back));
  // Overwrites the whole target field, leaving no zero to end it. The longest target that can be
  // stored is therefore 255 bytes.
  std::memset(&bytes[24], 'x', 256);
  EXPECT_FALSE(ReadUdpFileHead(bytes.data(), bytes.size(), back));
}

}  // namespace
