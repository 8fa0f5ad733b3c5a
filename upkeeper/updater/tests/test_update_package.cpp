// A package is kept only when its lengths and its content agree with the
// file record: the reply before unpacking, the content after it, and a
// package file of an earlier run.
#include <gtest/gtest.h>

#include <cstring>

#include "md5.h"
#include "update_package.h"

namespace {

// Exercises the checks a package passes on its way in: sizes announced by the reply, then the
// unpacked bytes, then a package file that could be reused. Content makes a repeatable byte
// pattern and Record takes size and digest from it, so the two agree until a test disturbs one
// side. The reply and content checks return 0 for a match and kTextBadFormat for a refusal, while
// the file check returns a bool.
UpdateBytes Content(size_t n) {
  UpdateBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7);
  return b;
}

// Size and digest come from the same bytes, so content changed afterwards no longer fits the
// record. Empty content works too and gives size 0 with the digest of no bytes.
UpdateFileRecord Record(const UpdateBytes& content) {
  UpdateFileRecord r;
  r.fileId = 7;
  r.package = 1234;
  r.fileSize = uint32_t(content.size());
  r.registerFlag = 1;
  Md5Digest(content.data(), int(content.size()), r.md5);
  return r;
}

// Empty files and files of 20 MB and more are lists' ordinary records: the
// download takes them, the installer refuses them one by one.
TEST(UpdatePackage, TheReplyMustAnnounceTheRecordsSizeWhateverItIs) {
  UpdateBytes content = Content(5000);
  UpdateFileRecord record = Record(content);
  UpdatePackageReply r;
  UpdateBytes good = BuildPackageReply(0, 5000, content);
  EXPECT_EQ(CheckPackageReply(good.data(), good.size(), record, r), 0u);

  UpdateBytes bigger = BuildPackageReply(0, 0x7FFFFFFF, content);
  EXPECT_EQ(CheckPackageReply(bigger.data(), bigger.size(), record, r), kTextBadFormat);
  UpdateBytes truncated(good.begin(), good.end() - 1);
  EXPECT_EQ(CheckPackageReply(truncated.data(), truncated.size(), record, r), kTextBadFormat);
  // The payload is still 5000 bytes and the method is 3, so the reply check must compare announced
  // sizes without unpacking. A size of exactly kMaxUpdateFileSize is accepted.
  UpdateFileRecord huge = record;
  huge.fileSize = kMaxUpdateFileSize;
  UpdateBytes hugeReply = BuildPackageReply(3, kMaxUpdateFileSize, content);
  EXPECT_EQ(CheckPackageReply(hugeReply.data(), hugeReply.size(), huge, r), 0u);
  EXPECT_EQ(r.unpackedLength, kMaxUpdateFileSize);
  huge.fileSize = kMaxUpdateFileSize - 1;
  EXPECT_EQ(CheckPackageReply(hugeReply.data(), hugeReply.size(), huge, r), kTextBadFormat) << "not the record's size";

  UpdateBytes none;
  UpdateFileRecord empty = Record(none);
  UpdateBytes emptyReply = BuildPackageReply(0, 0, none);
  ASSERT_EQ(emptyReply.size(), kPackageReplyHeadSize);
  EXPECT_EQ(CheckPackageReply(emptyReply.data(), emptyReply.size(), empty, r), 0u);
  // data() of an empty vector may be null, so the content check has to take a null pointer with
  // length 0.
  EXPECT_EQ(CheckPackageContent(none.data(), 0, empty), 0u);
  EXPECT_EQ(CheckPackageContent(none.data(), 0, record), kTextBadFormat);
  UpdateBytes cut(emptyReply.begin(), emptyReply.end() - 1);
  EXPECT_EQ(CheckPackageReply(cut.data(), cut.size(), empty, r), kTextBadFormat) << "24 bytes";

  EXPECT_EQ(CheckPackageContent(content.data(), content.size(), record), 0u);
  UpdateBytes other = content;
  // One flipped bit leaves the length at 5000, so the digest has to catch it.
  other[100] ^= 1;
  EXPECT_EQ(CheckPackageContent(other.data(), other.size(), record), kTextBadFormat);
  EXPECT_EQ(CheckPackageContent(content.data(), content.size() - 1, record), kTextBadFormat);
}

TEST(UpdatePackage, OnlyEightDigitUdpNamesWithAValueArePackages) {
  // The result 0 stands for "not a package", which is why 00000000.udp counts as none. The
  // extension must be lower case, and seven or nine digits are refused.
  const std::pair<const char*, uint32_t> cases[] = {
      {"00001234.udp", 1234}, {"12345678.udp", 12345678}, {"0001234.udp", 0},  {"00000000.udp", 0},
      {"00001234.UDP", 0},    {"00001234.udp.x", 0},      {"0000123a.udp", 0}, {"000012345.udp", 0},
      {"setupinfo.kf", 0},    {"00001234", 0},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(PackageNumberOfName(name), number) << name;
}

TEST(UpdatePackage, AnEarlierPackageFileIsTakenOnlyWhenHeadAndContentMatch) {
  UpdateBytes content = Content(3000);
  UpdateFileRecord record = Record(content);
  const std::string target = "/home/u/Quill/Dlls/linklayer.so";
  // The head carries the record's digest whatever the body holds, so a changed body is noticed
  // when the body itself is hashed, not by comparing heads.
  auto file = [&](uint32_t lengthA, uint32_t lengthB, const UpdateBytes& body) {
    UdpFileHead h;
    h.fileId = record.fileId;
    h.package = record.package;
    std::memcpy(h.md5, record.md5, 16);
    h.target = target;
    h.lengthA = lengthA;
    h.lengthB = lengthB;
    h.registerFlag = record.registerFlag;
    UpdateBytes b = WriteUdpFileHead(h);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  EXPECT_TRUE(PackageFileMatches(file(3000, 3000, content), record, target));
  EXPECT_TRUE(PackageFileMatches(file(3000, 3000, content), record, "/HOME/u/quill/Dlls/LINKLAYER.so"));
  // A provisional head (the download size, 0) is never complete.
  EXPECT_FALSE(PackageFileMatches(file(1200, 0, {}), record, target));
  UpdateBytes changed = content;
  changed[0] ^= 1;
  EXPECT_FALSE(PackageFileMatches(file(3000, 3000, changed), record, target));
  // 3001 bytes now follow a head that says 3000.
  UpdateBytes longer = file(3000, 3000, content);
  longer.push_back(0);
  EXPECT_FALSE(PackageFileMatches(longer, record, target));
  EXPECT_FALSE(PackageFileMatches(file(3000, 3000, content), record, "/home/u/Quill/Dlls/other.so"));
  // The file's head still says 1, so a differing register flag is enough to refuse it.
  UpdateFileRecord unregistered = record;
  unregistered.registerFlag = 0;
  EXPECT_FALSE(PackageFileMatches(file(3000, 3000, content), unregistered, target));
}

}  // namespace
