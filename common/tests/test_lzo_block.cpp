// Length-prefixed LZO1X blocks as the servers make them: Debian's
// python3-lzo packs texts, random and repetitive data of 0 bytes to 256 KiB
// behind their length, and each must come back whole; blocks that are too
// short, announce more than the destination holds, are cut, or hold more
// than they announce must fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lzo_block.h"
#include "temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The blocks of the script, made once for the whole suite.
class LzoBlock : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    const std::string command = "/usr/bin/python3 " QUILL_TEST_DATA "/make_lzo_blocks.py " + folder_->path();
    made_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(made_) << "python3-lzo could not make the blocks"; }

  struct Case {
    std::string name;
    Bytes raw, block;
  };
  static std::vector<Case> Cases() {
    std::vector<Case> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder_->path())) {
      if (entry.path().extension() != ".lzo") continue;
      std::filesystem::path raw = entry.path();
      raw.replace_extension(".raw");
      out.push_back({entry.path().stem().string(), ReadAll(raw), ReadAll(entry.path())});
    }
    return out;
  }
  static Case Named(const std::string& name) {
    for (Case& c : Cases())
      if (c.name == name) return c;
    ADD_FAILURE() << "no block " << name;
    return {};
  }

  static TempFolder* folder_;
  static bool made_;
};

TempFolder* LzoBlock::folder_ = nullptr;
bool LzoBlock::made_ = false;

TEST_F(LzoBlock, EveryBlockOfThePythonPackerUnpacksToItsDataInABufferOfItsLength) {
  const std::vector<Case> cases = Cases();
  ASSERT_EQ(cases.size(), 21u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out(c.raw.size() + 1, 0xEE);
    uint32_t produced = 12345;
    // The capacity is the data's own length, as the F10 reader gives it.
    EXPECT_TRUE(LzoBlockDecompress(c.block.data(), uint32_t(c.block.size()), out.data(), uint32_t(c.raw.size()),
                                   &produced));
    EXPECT_EQ(produced, c.raw.size());
    EXPECT_TRUE(std::equal(c.raw.begin(), c.raw.end(), out.begin()));
    EXPECT_EQ(out.back(), 0xEE) << "written past the capacity";
    // More room changes nothing.
    Bytes roomy(c.raw.size() + 4096);
    EXPECT_TRUE(LzoBlockDecompress(c.block.data(), uint32_t(c.block.size()), roomy.data(), uint32_t(roomy.size()),
                                   &produced));
    EXPECT_EQ(produced, c.raw.size());
  }
}

// Random bytes do not shrink: the block is longer than the data it holds,
// and a capacity of the data's length must still be enough.
TEST_F(LzoBlock, IncompressibleDataUnpacksIntoABufferShorterThanTheBlock) {
  for (const char* name : {"random_1000", "random_65536", "random_262144"}) {
    SCOPED_TRACE(name);
    const Case c = Named(name);
    ASSERT_GT(c.block.size(), c.raw.size());
    Bytes out(c.raw.size());
    uint32_t produced = 0;
    EXPECT_TRUE(LzoBlockDecompress(c.block.data(), uint32_t(c.block.size()), out.data(), uint32_t(out.size()),
                                   &produced));
    EXPECT_EQ(out, c.raw);
  }
}

TEST_F(LzoBlock, BadBlocksFail) {
  const Case text = Named("text_4096");
  const Case noise = Named("random_4096");
  ASSERT_FALSE(text.block.empty());
  struct Bad {
    const char* name;
    Bytes block;
    uint32_t capacity;
    bool untouched;  // fails before anything is unpacked
  };
  auto withPrefix = [](Bytes b, uint32_t length) {
    for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(length >> (8 * i));
    return b;
  };
  const Bytes cut(text.block.begin(), text.block.begin() + ptrdiff_t(text.block.size() / 2));
  const Bad cases[] = {
      {"a block of its prefix alone", Bytes(text.block.begin(), text.block.begin() + 4), 8192, true},
      {"a block shorter than its prefix", Bytes(text.block.begin(), text.block.begin() + 3), 8192, true},
      {"a prefix above the capacity", text.block, 4095, true},
      {"a prefix far above the capacity", withPrefix(text.block, 0xFFFFFFFFu), 8192, true},
      {"a stream cut in half", cut, 8192, false},
      {"a stream longer than its prefix", withPrefix(text.block, 1000), 8192, false},
      {"a stream that runs past a capacity of its prefix", withPrefix(noise.block, 1000), 1000, false},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.name);
    Bytes out(8192, 0xEE);
    uint32_t produced = 777;
    EXPECT_FALSE(LzoBlockDecompress(b.block.data(), uint32_t(b.block.size()), out.data(), b.capacity, &produced));
    EXPECT_LE(produced, b.capacity);
    if (b.untouched) {
      EXPECT_EQ(produced, 0u);
      EXPECT_EQ(out, Bytes(8192, 0xEE)) << "unpacked although the block was refused";
    }
    EXPECT_TRUE(std::all_of(out.begin() + b.capacity, out.end(), [](uint8_t v) { return v == 0xEE; }))
        << "written past the capacity";
  }
  EXPECT_FALSE(LzoBlockDecompress(nullptr, 100, Bytes(16).data(), 16, nullptr));
}

}  // namespace
