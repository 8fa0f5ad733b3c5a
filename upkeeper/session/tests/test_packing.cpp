// Packing of packet bodies: LZO1X-1 as Debian's python3-lzo makes and reads
// it, the refusals of both routines, and DecodeBody by each method.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "byte_io.h"
#include "gzip_member.h"
#include "temp_folder.h"
#include "vantor_packing.h"
#include "vantor_session_manager.h"

namespace quill::vantor {
namespace {

// Holds PackLzo, UnpackLzo and the session's DecodeBody to inputs built here. Text and Noise make
// the bytes, and WriteFile, Python and ReadFile carry them through files to python3-lzo and back,
// so the packing is measured against a second implementation and not just against itself. The
// UnpackLzo refusals start from one body that unpacks and alter either the body or the capacity.
// The DecodeBody tests share the one manager from Instance() and give its results back through
// FreeDecodedBody.
Bytes Text(size_t n) {
  // Repetitive enough to pack, varied enough to be no trivial run.
  Bytes b(n);
  // The literal has 20 characters, and every 997 bytes the amount added to them moves on through
  // 0, 1 and 2. At i = 997 the index is 17, so 'x' becomes 'y'.
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t("update package text "[i % 20] + (i / 997) % 3);
  return b;
}

// The fixed seed gives the same bytes on every run, so a refusal to pack them cannot come and go.
Bytes Noise(size_t n, uint32_t seed = 7) {
  std::mt19937 r(seed);
  Bytes b(n);
  for (uint8_t& x : b) x = uint8_t(r());
  return b;
}

void WriteFile(const std::string& path, const Bytes& b) {
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before Python opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A file that cannot be opened comes back as empty Bytes, which then fails the caller's
// comparison.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  return Bytes(t.begin(), t.end());
}

// Runs python3-lzo on a file: "pack" writes LZO1X-1 without a header,
// "unpack N" reads it back to N bytes.
bool Python(const std::string& mode, const std::string& in, const std::string& out, size_t length = 0) {
  std::string code = mode == "pack"
                         ? "import lzo,sys; d=open(sys.argv[1],'rb').read(); open(sys.argv[2],'wb').write(lzo.compress(d,1,False))"
                         : "import lzo,sys; d=open(sys.argv[1],'rb').read(); open(sys.argv[2],'wb').write(lzo.decompress(d,False,int(sys.argv[3])))";
  // The script stands in double quotes for the shell, so its own strings use single quotes. The
  // length is passed in both modes, but "pack" does not read it.
  std::string cmd = "/usr/bin/python3 -c \"" + code + "\" " + in + " " + out + " " + std::to_string(length);
  // An uncaught Python exception, such as a missing lzo module, ends with a nonzero status and so
  // returns false.
  return std::system(cmd.c_str()) == 0;
}

TEST(PackLzo, MatchesPython3LzoBothWays) {
  TempFolder dir;
  for (size_t n : {256u, 300u, 5000u, 70000u}) {
    SCOPED_TRACE(n);
    Bytes data = n == 300 ? Bytes(300, 'x') : Text(n);
    // PackLzo wants room for twice the input, however small the result turns out.
    Bytes packed(2 * n);
    size_t packedLength = 0;
    ASSERT_TRUE(PackLzo(data.data(), n, packed.data(), packed.size(), &packedLength));
    packed.resize(packedLength);
    // The packed body opens with the plain length in four little-endian bytes: 70000 is stored as
    // 70 11 01 00 in hex. python3-lzo is run without a header, so these four bytes are cut off
    // before comparing and put back before UnpackLzo.
    EXPECT_EQ(LoadU32LE(packed.data()), n);
    // Their LZO1X-1 is ours, byte for byte.
    WriteFile(dir / "plain", data);
    ASSERT_TRUE(Python("pack", dir / "plain", dir / "theirs"));
    Bytes theirs = ReadFile(dir / "theirs");
    EXPECT_EQ(Bytes(packed.begin() + 4, packed.end()), theirs);
    // They read ours, and we read theirs.
    WriteFile(dir / "ours", Bytes(packed.begin() + 4, packed.end()));
    ASSERT_TRUE(Python("unpack", dir / "ours", dir / "back", n));
    EXPECT_EQ(ReadFile(dir / "back"), data);
    Bytes framed(4);
    StoreU32LE(framed.data(), uint32_t(n));
    framed.insert(framed.end(), theirs.begin(), theirs.end());
    Bytes out(n);
    size_t got = 0;
    ASSERT_TRUE(UnpackLzo(framed.data(), framed.size(), out.data(), out.size(), &got));
    EXPECT_EQ(out, data);
  }
}

TEST(PackLzo, RefusesWhatItMayNotPack) {
  Bytes room(1 << 16);
  size_t n = 0;
  // 255 equal bytes would pack well, so only their number can have them refused. The noise gets
  // 65536 bytes of room, far above twice its 3000, which leaves its content as the reason.
  Bytes small(255, 'x'), noise = Noise(3000), text = Text(1000);
  EXPECT_FALSE(PackLzo(small.data(), small.size(), room.data(), room.size(), &n)) << "below 256 bytes";
  EXPECT_FALSE(PackLzo(noise.data(), noise.size(), room.data(), room.size(), &n)) << "no smaller";
  // The capacity is judged by the input length: for 1000 bytes, 1999 is refused and 2000 on the
  // next line is enough.
  EXPECT_FALSE(PackLzo(text.data(), text.size(), room.data(), 2 * text.size() - 1, &n)) << "capacity";
  EXPECT_TRUE(PackLzo(text.data(), text.size(), room.data(), 2 * text.size(), &n));
}

TEST(UnpackLzo, RefusesWhatDoesNotAddUp) {
  Bytes data = Text(2000);
  Bytes packed(4000);
  size_t n = 0;
  ASSERT_TRUE(PackLzo(data.data(), data.size(), packed.data(), packed.size(), &n));
  packed.resize(n);
  Bytes out(4000);
  size_t got = 0;
  struct Case {
    const char* name;
    Bytes source;
    size_t capacity;
  };
  // An LZO1X stream ends in a three-byte marker, so cutting five bytes removes the marker and two
  // bytes before it.
  Bytes truncated(packed.begin(), packed.end() - 5);
  Bytes longer = packed;
  // Only the length prefix changes here; the stream behind it still unpacks to 2000 bytes.
  StoreU32LE(longer.data(), 2001);
  Bytes shorter = packed;
  StoreU32LE(shorter.data(), 1999);
  Bytes spoiled = packed;
  // Starting at 8 spares the prefix and the first four stream bytes, so the stated length stays
  // 2000 and the damage lies in the stream alone.
  for (size_t i = 8; i < spoiled.size(); i += 7) spoiled[i] ^= 0x5A;
  const Case cases[] = {
      {"four bytes", Bytes(packed.begin(), packed.begin() + 4), 4000},
      {"source above the capacity", packed, packed.size() - 1},
      {"stated length above the capacity", packed, 1999},
      {"cut short", truncated, 4000},
      {"states more than it holds", longer, 4000},
      {"states less than it holds", shorter, 4000},
      {"spoiled data", spoiled, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(UnpackLzo(c.source.data(), c.source.size(), out.data(), c.capacity, &got));
  }
  // A capacity equal to the stated length is enough, one byte more than in the refused case of
  // 1999.
  EXPECT_TRUE(UnpackLzo(packed.data(), packed.size(), out.data(), 2000, &got));
  EXPECT_EQ(got, 2000u);
}

TEST(DecodeBody, UnpacksEachMethodToExactlyItsLength) {
  IVantorSession& session = CVantorSessionManager::Instance();
  Bytes data = Text(4000);
  Bytes lzo(8000), gzip(8000), zlib(8000);
  size_t lzoLength = 0;
  ASSERT_TRUE(PackLzo(data.data(), data.size(), lzo.data(), lzo.size(), &lzoLength));
  // Goes in as the room available and comes back as the packed length; zlibLength below works the
  // same way.
  int gzipLength = int(gzip.size());
  ASSERT_EQ(GzipCompress(data.data(), int(data.size()), gzip.data(), &gzipLength), 0);
  uLongf zlibLength = zlib.size();
  ASSERT_EQ(compress(zlib.data(), &zlibLength, data.data(), data.size()), Z_OK);
  struct Case {
    uint8_t method;
    const uint8_t* body;
    int packed;
  } cases[] = {{1, lzo.data(), int(lzoLength)}, {2, gzip.data(), gzipLength}, {3, zlib.data(), int(zlibLength)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.method));
    const uint8_t* decoded = session.DecodeBody(c.method, c.body, c.packed, int(data.size()));
    ASSERT_NE(decoded, nullptr);
    EXPECT_NE(decoded, c.body);
    EXPECT_EQ(Bytes(decoded, decoded + data.size()), data);
    // The packed body is passed along with the result, because for method 0 the two are the same
    // pointer.
    session.FreeDecodedBody(c.body, &decoded);
    EXPECT_EQ(decoded, nullptr);
    // Another length than the one it unpacks to is refused.
    EXPECT_EQ(session.DecodeBody(c.method, c.body, c.packed, int(data.size()) - 1), nullptr);
    EXPECT_EQ(session.DecodeBody(c.method, c.body, c.packed, int(data.size()) + 1), nullptr);
  }
  // Stored: the data itself when the lengths agree.
  const uint8_t* same = session.DecodeBody(0, data.data(), 4000, 4000);
  EXPECT_EQ(same, data.data());
  // The vector still owns this memory, so the call may clear the pointer but must not free what it
  // points to.
  session.FreeDecodedBody(data.data(), &same);
  EXPECT_EQ(same, nullptr);
  EXPECT_EQ(session.DecodeBody(0, data.data(), 4000, 3999), nullptr);
  // Method 9 is refused although the lengths agree, so an unknown method is not treated as stored.
  EXPECT_EQ(session.DecodeBody(9, data.data(), 4000, 4000), nullptr);
}

TEST(DecodeBody, RefusesLengthsOutsideTheCeiling) {
  IVantorSession& session = CVantorSessionManager::Instance();
  Bytes data(64, 1);
  // One past the ceiling, the smallest length that must be refused for its size.
  const int above = int(kMaxPacketBytes) + 1;
  for (uint8_t method : {0, 1, 2, 3}) {
    SCOPED_TRACE(int(method));
    EXPECT_EQ(session.DecodeBody(method, data.data(), 64, 0), nullptr);
    EXPECT_EQ(session.DecodeBody(method, data.data(), 64, -1), nullptr);
    // A stated length above the ceiling is never allocated.
    EXPECT_EQ(session.DecodeBody(method, data.data(), 64, above), nullptr);
  }
  // The lengths are acceptable here, which leaves the null body as the reason.
  EXPECT_EQ(session.DecodeBody(1, nullptr, 64, 64), nullptr);
}

}  // namespace
}  // namespace quill::vantor
