// LZO blocks of every size the servers send: Debian's python3-lzo packs
// texts, random and repetitive data of 0 bytes to 256 KiB behind their
// length (tests/data/make_lzo_sweep.py, run here), and each must come back
// whole into a buffer of its own length. What a wrong block does is
// test_lzo_block.cpp's.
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
class LzoBlockSizes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    const std::string command = "/usr/bin/python3 " QUILL_TEST_DATA "/make_lzo_sweep.py " + folder_->path();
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

TempFolder* LzoBlockSizes::folder_ = nullptr;
bool LzoBlockSizes::made_ = false;

TEST_F(LzoBlockSizes, EveryBlockOfThePythonPackerUnpacksToItsDataInABufferOfItsLength) {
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
TEST_F(LzoBlockSizes, IncompressibleDataUnpacksIntoABufferShorterThanTheBlock) {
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

}  // namespace
