/*
 * Packs and unpacks gzip members in memory, then exchanges files with the gzip program. Both calls
 * use their last argument in two directions: it holds the destination's capacity before the call
 * and the number of bytes written after a success, so it must be set again before each reuse. Most
 * tests make a member with Compress from the repeatable bytes of Text, and the failure tests then
 * alter a copy or the capacity. Zero means success.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "byte_io.h"
#include "gzip_member.h"

namespace {

// Walks the words in steps of seven bytes and adds 0, 1 or 2, changing every 97 bytes: 1 is added
// from i = 97 and 0 again from i = 291. The result is the same on every run and repetitive enough
// to shrink, but it need not be valid UTF-8.
std::vector<uint8_t> Text(size_t n) {
  std::vector<uint8_t> v(n);
  const char* words = "上证指数 深证成指 000001 平安银行 600000 浦发银行 ";
  size_t len = std::char_traits<char>::length(words);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(words[(i * 7) % len] + (i / 97) % 3);
  return v;
}

// The extra 1024 bytes leave room for the header, the trailer and data that grows. EXPECT is used
// because ASSERT cannot return from a function that has a result.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& src) {
  std::vector<uint8_t> out(src.size() + 1024);
  int len = int(out.size());
  EXPECT_EQ(GzipCompress(src.data(), int(src.size()), out.data(), &len), 0);
  out.resize(size_t(len));
  return out;
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/quill-gzip-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  // Runs also when an ASSERT leaves the test early, and takes the files inside with it.
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The stream closes on return, so the bytes are on file before a test starts gzip on that path.
void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// Stream buffer iterators keep whitespace and line ends as they are. The braces select the
// iterator-pair constructor, since such an iterator cannot be turned into a uint8_t.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(GzipMember, RoundTripIntoExactCapacity) {
  for (size_t n : {128u, 129u, 1000u, 16384u, 16385u, 200000u}) {
    auto src = Text(n);
    auto member = Compress(src);
    // No member can be shorter than its ten-byte header and eight-byte trailer.
    ASSERT_GE(member.size(), 18u);
    EXPECT_EQ(member[0], 0x1f);
    EXPECT_EQ(member[9], 11);  // operating system byte
    std::vector<uint8_t> out(n);
    int len = int(n);
    ASSERT_EQ(GzipDecompress(member.data(), int(member.size()), out.data(), &len), 0) << n;
    EXPECT_EQ(len, int(n));
    EXPECT_EQ(out, src);
  }
}

TEST(GzipMember, CompressRefusesShortSourceAndSmallCapacity) {
  auto src = Text(100);
  std::vector<uint8_t> out(1000);
  int len = int(out.size());
  // The capacity of 1000 is ample here, so it is the source length that is refused; 128 bytes are
  // accepted below.
  EXPECT_NE(GzipCompress(src.data(), 100, out.data(), &len), 0);
  src = Text(128);
  len = int(out.size());
  EXPECT_EQ(GzipCompress(src.data(), 128, out.data(), &len), 0);

  // Random-looking data does not shrink; a destination the size of the
  // source cannot hold it and the writer stays inside its capacity.
  std::vector<uint8_t> noise(5000);
  uint32_t x = 12345;
  // The unsigned multiplication wraps at 32 bits, and bits 16 to 23 become the byte, which gives
  // the same noise on every run.
  for (auto& b : noise) b = uint8_t((x = x * 1103515245 + 12345) >> 16);
  // The call is told of 5000 bytes only; the 64 behind them are guards that must keep their 0xee.
  std::vector<uint8_t> tight(5000 + 64, 0xee);
  len = 5000;
  EXPECT_NE(GzipCompress(noise.data(), 5000, tight.data(), &len), 0);
  for (size_t i = 5000; i < tight.size(); ++i) ASSERT_EQ(tight[i], 0xee) << i;
}

// Each row damages a fresh copy of one good member of 4000 bytes. The trailer is the CRC at size -
// 8 and the raw length at size - 4, both little-endian. The rows that state 4001 or 3999 get a
// capacity of 8000, so that a lack of room cannot be the reason for the refusal.
TEST(GzipMember, DecompressRefusesDamagedMembers) {
  auto src = Text(4000);
  const auto good = Compress(src);
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
    int capacity;
  } cases[] = {
      {"stated size above capacity", [](std::vector<uint8_t>&) {}, 3999},
      {"altered crc", [](std::vector<uint8_t>& m) { m[m.size() - 8] ^= 1; }, 4000},
      {"bad magic", [](std::vector<uint8_t>& m) { m[1] = 0x8c; }, 4000},
      {"stated size larger than the stream",
       [](std::vector<uint8_t>& m) { quill::StoreU32LE(&m[m.size() - 4], 4001); }, 8000},
      {"stated size shorter than the stream",
       [](std::vector<uint8_t>& m) { quill::StoreU32LE(&m[m.size() - 4], 3999); }, 8000},
      {"truncated deflate data",
       [](std::vector<uint8_t>& m) { m.erase(m.begin() + 40, m.begin() + 60); }, 4000},
      {"name field runs to the end",
       [](std::vector<uint8_t>& m) {
         // Flag 0x08 announces a name that ends at a zero byte. Filling everything from byte 10
         // on, trailer included, leaves no zero to find.
         m[3] = 0x08;
         std::fill(m.begin() + 10, m.end(), 'x');
       },
       4000},
      {"extra field longer than the member",
       [](std::vector<uint8_t>& m) {
         // Flag 0x04 announces an extra field whose length is the u16 at byte 10, here 65535,
         // while Compress never returns more than 4000 + 1024 bytes.
         m[3] = 0x04;
         m[10] = 0xff;
         m[11] = 0xff;
       },
       4000},
      {"only a header", [](std::vector<uint8_t>& m) { m.resize(17); }, 4000},
  };
  for (const auto& c : cases) {
    auto m = good;
    c.damage(m);
    std::vector<uint8_t> out(size_t(c.capacity));
    int len = c.capacity;
    EXPECT_EQ(GzipDecompress(m.data(), int(m.size()), out.data(), &len), -1) << c.name;
  }
}

// A member with every optional header field: FEXTRA, FNAME, FCOMMENT and
// FHCRC, in the order RFC 1952 gives them.
std::vector<uint8_t> WithAllHeaderFields(const std::vector<uint8_t>& member) {
  std::vector<uint8_t> m(member.begin(), member.begin() + 10);
  // The bits are the header CRC, extra field, name and comment, in that order of value.
  m[3] = 0x02 | 0x04 | 0x08 | 0x10;
  const uint8_t fields[] = {4, 0, 'Q', 'L', 1, 2,              // extra: length 4, then 4 bytes
                            'q', 'u', 'o', 't', 'e', 's', 0,   // name
                            'd', 'a', 'y', 0,                  // comment
                            0x12, 0x34};                       // header CRC
  // The 19 field bytes go between the fixed header and the deflate data, which then starts at 29.
  // The two header CRC bytes are constants, not computed from the header.
  m.insert(m.end(), std::begin(fields), std::end(fields));
  m.insert(m.end(), member.begin() + 10, member.end());
  return m;
}

TEST(GzipMember, OptionalHeaderFieldsAreSkippedWithinTheMember) {
  auto src = Text(2000);
  const auto full = WithAllHeaderFields(Compress(src));
  std::vector<uint8_t> out(src.size());
  int len = int(out.size());
  ASSERT_EQ(GzipDecompress(full.data(), int(full.size()), out.data(), &len), 0);
  EXPECT_EQ(out, src);

  // Each field cut by the end of the member, with only the trailer after
  // it: the parser must stop at the member's end, never read past it.
  for (size_t headerEnd = 11; headerEnd < 10 + 19; ++headerEnd) {
    // The cuts run from 11 to 28, each short of the full header's 29 bytes. The trailer's length
    // of 2000 is stored as d0 07 00 00, so a search for the end of a name could find a zero there;
    // the call must fail all the same.
    std::vector<uint8_t> cut(full.begin(), full.begin() + long(headerEnd));
    cut.insert(cut.end(), full.end() - 8, full.end());
    len = int(out.size());
    EXPECT_EQ(GzipDecompress(cut.data(), int(cut.size()), out.data(), &len), -1) << headerEnd;
  }
}

TEST(GzipMember, ShortStreamWithMatchingCrcIsAFailure) {
  // A member whose deflate data holds fewer bytes than it states, with the
  // CRC of those fewer bytes: never a zero-filled success.
  auto src = Text(300);
  auto member = Compress(src);
  std::vector<uint8_t> shorter(src.begin(), src.begin() + 200);
  auto m2 = Compress(shorter);
  // Only the length changes, from 200 to 300, which leaves the CRC right for the data.
  quill::StoreU32LE(&m2[m2.size() - 4], 300);
  std::vector<uint8_t> out(300);
  int len = 300;
  EXPECT_EQ(GzipDecompress(m2.data(), int(m2.size()), out.data(), &len), -1);
}

// Needs a shell and gzip on the path, as the commands use quoting and redirection.
TEST(GzipMember, InteroperatesWithTheGzipProgram) {
  TempDir dir;
  auto src = Text(50000);

  // Ours -> gzip.
  WriteFile(dir.file("ours.gz"), Compress(src));
  EXPECT_EQ(std::system(("gzip -t '" + dir.file("ours.gz") + "'").c_str()), 0);
  ASSERT_EQ(std::system(("gzip -dc '" + dir.file("ours.gz") + "' > '" + dir.file("ours.out") +
                         "'").c_str()), 0);
  EXPECT_EQ(ReadFile(dir.file("ours.out")), src);

  // gzip -> ours, with a name field (-N, the default for files) and without (-n).
  WriteFile(dir.file("plain.txt"), src);
  for (const char* flags : {"-N", "-n"}) {
    std::string out = dir.file(flags[1] == 'N' ? "named.gz" : "anon.gz");
    ASSERT_EQ(std::system(("gzip -c " + std::string(flags) + " '" + dir.file("plain.txt") +
                           "' > '" + out + "'").c_str()), 0);
    auto member = ReadFile(out);
    ASSERT_GT(member.size(), 18u);
    // Bit 0x08 of the flag byte confirms that the two files really differ in having a name field.
    EXPECT_EQ((member[3] & 0x08) != 0, flags[1] == 'N');
    std::vector<uint8_t> back(src.size());
    int len = int(back.size());
    ASSERT_EQ(GzipDecompress(member.data(), int(member.size()), back.data(), &len), 0) << flags;
    EXPECT_EQ(back, src);
  }

  // An empty file through gzip decompresses to nothing.
  WriteFile(dir.file("empty"), {});
  ASSERT_EQ(std::system(("gzip -c -n '" + dir.file("empty") + "' > '" + dir.file("empty.gz") +
                         "'").c_str()), 0);
  auto empty = ReadFile(dir.file("empty.gz"));
  int len = 0;
  uint8_t dummy = 0;
  // With a capacity of zero, success shows that nothing had to be written.
  EXPECT_EQ(GzipDecompress(empty.data(), int(empty.size()), &dummy, &len), 0);
  EXPECT_EQ(len, 0);
  // No destination at all is enough for a member of no bytes.
  len = 0;
  EXPECT_EQ(GzipDecompress(empty.data(), int(empty.size()), nullptr, &len), 0);
  EXPECT_EQ(len, 0);
}

}  // namespace
