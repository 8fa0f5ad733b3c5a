// "setupinfo.kf": its three lists through the file, the lengths a file must
// have, and no file without a package.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "install_info_file.h"
#include "temp_folder.h"

namespace {

// A file that cannot be opened gives an empty vector.
std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The temporary stream closes at the end of the statement, so the bytes are on file before the
// caller loads them; an existing file is replaced.
void Put(const std::string& path, const std::vector<char>& b) {
  std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

// Two packages, one shortcut and two deletion paths: the size and the counts expected below depend
// on these numbers.
CInstallInfoFile Sample() {
  CInstallInfoFile f;
  EXPECT_TRUE(f.AppendPackage("/home/u/Quill/__upkeeper_temp/00000100.udp"));
  EXPECT_TRUE(f.AppendPackage("/home/u/Quill/__upkeeper_temp/00000101.udp"));
  EXPECT_TRUE(f.AppendShortcut({"/home/u/Desktop", "行情终端", "/home/u/Quill/termmain", "/home/u/Quill",
                                "/home/u/Quill/termmain", 3, 15}));
  EXPECT_TRUE(f.AppendDeletePath("/home/u/Quill/Help/Old.txt"));
  EXPECT_TRUE(f.AppendDeletePath("/home/u/Quill/Help/Stale/"));
  return f;
}

TEST(InstallInfoFile, ListsComeBackFromTheFile) {
  TempFolder dir;
  std::string path = dir / "setupinfo.kf";
  ASSERT_TRUE(Sample().Save(path));
  // An 80-byte header, then 276 bytes a package, 1308 a shortcut and 260 a deletion path: 80 + 552
  // + 1308 + 520 = 2460.
  EXPECT_EQ(std::filesystem::file_size(path), 80u + 2 * 276 + 1308 + 2 * 260);
  CInstallInfoFile back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.packages(), Sample().packages());
  ASSERT_EQ(back.shortcuts().size(), 1u);
  EXPECT_EQ(back.shortcuts()[0].name, "行情终端");
  EXPECT_EQ(back.shortcuts()[0].workFolder, "/home/u/Quill");
  EXPECT_EQ(back.shortcuts()[0].option, 3u);
  EXPECT_EQ(back.shortcuts()[0].product, 15u);
  // Deletion paths keep their case.
  EXPECT_EQ(back.deletePaths(), (std::vector<std::string>{"/home/u/Quill/Help/Old.txt", "/home/u/Quill/Help/Stale/"}));

  // Extra bytes after the records are ignored.
  std::vector<char> b = Bytes(path);
  b.insert(b.end(), 10, 'x');
  Put(path, b);
  CInstallInfoFile extra;
  ASSERT_TRUE(extra.Load(path));
  EXPECT_EQ(extra.packages().size(), 2u);
}

// A file shorter than its header and counts demand must be refused before any list is touched.
TEST(InstallInfoFile, AShortFileLoadsNothing) {
  TempFolder dir;
  std::string path = dir / "setupinfo.kf";
  ASSERT_TRUE(Sample().Save(path));
  std::vector<char> whole = Bytes(path);
  std::vector<char> wrapping = whole;
  // Counts whose byte total wraps round in 32 bits.
  const uint32_t count = uint32_t((uint64_t(1) << 32) / 260 + 1);
  // The count becomes 16519105; times 260 that is 4294967300, which is only 4 in 32 bits. A length
  // check done in 32 bits would accept the file.
  std::memcpy(&wrapping[12], &count, 4);
  const std::pair<const char*, std::vector<char>> cases[] = {
      {"79 bytes", std::vector<char>(whole.begin(), whole.begin() + 79)},
      {"one byte short", std::vector<char>(whole.begin(), whole.end() - 1)},
      {"wrapping count", wrapping},
  };
  for (const auto& [name, bytes] : cases) {
    Put(path, bytes);
    // Starts from filled lists, so that a failed Load can be seen to leave them as they were.
    CInstallInfoFile f = Sample();
    EXPECT_FALSE(f.Load(path)) << name;
    EXPECT_EQ(f.packages().size(), 2u) << name;
  }
  CInstallInfoFile f;
  EXPECT_FALSE(f.Load(dir / "missing.kf"));
}

// Covers the two refusals: Save without a package, even when there is a path to delete, and Append
// for a path that does not fit its field.
TEST(InstallInfoFile, NoPackageNoFileAndNoCutPaths) {
  TempFolder dir;
  CInstallInfoFile empty;
  EXPECT_TRUE(empty.AppendDeletePath("/home/u/Quill/x"));
  EXPECT_FALSE(empty.Save(dir / "setupinfo.kf"));
  EXPECT_FALSE(std::filesystem::exists(dir / "setupinfo.kf"));
  // 259 code-page bytes fit; one more would be cut into another path.
  EXPECT_TRUE(empty.AppendPackage("/" + std::string(258, 'a')));
  // The slash and 259 letters make 260 bytes, which leaves no room for a terminator in a 260-byte
  // field.
  EXPECT_FALSE(empty.AppendPackage("/" + std::string(259, 'a')));
  // Counted in code-page bytes: 129 double-byte characters fit.
  std::string wide;
  for (int i = 0; i < 129; ++i) wide += "终";
  // One byte for the slash and 129 * 2 for the characters make 259. One more character would make
  // 261.
  EXPECT_TRUE(empty.AppendDeletePath("/" + wide));
  EXPECT_FALSE(empty.AppendDeletePath("/" + wide + "终"));
  // Refused paths are not added: one package and two deletion paths remain, counting the one from
  // the start of the test.
  EXPECT_EQ(empty.packages().size(), 1u);
  EXPECT_EQ(empty.deletePaths().size(), 2u);
}

}  // namespace
