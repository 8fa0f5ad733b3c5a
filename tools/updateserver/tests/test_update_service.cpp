// The update server's answers from a manifest folder: the list with sizes
// and MD5 from the content, packages by each method, its faults, and the
// manifest reread at each list request.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "md5.h"
#include "temp_folder.h"
#include "text_codec.h"
#include "update_service.h"
#include "vantor_packing.h"

namespace quill::updateserver {
namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Repetitive text the packers can shrink, cut to exactly n bytes. The same n gives the same text,
// so a test can rebuild a file's content without reading it.
std::string Compressible(size_t n) {
  std::string s;
  while (s.size() < n) s += "upkeeper package " + std::to_string(s.size() % 97) + "\n";
  s.resize(n);
  return s;
}

// Gives each test its own five source files and a manifest that names them. main.bin, help.txt and
// notes.txt ask for methods 1, 2 and 3, tiny.txt asks for LZO but is only four bytes long, and
// table.dat leaves the method out, which means stored.
class UpdateService : public ::testing::Test {
 protected:
  void SetUp() override {
    Write(folder / "main.bin", Compressible(6000));
    Write(folder / "help.txt", Compressible(3000));
    Write(folder / "notes.txt", Compressible(4000));
    Write(folder / "tiny.txt", "tiny");
    Write(folder / "table.dat", Compressible(5000));
    WriteManifest("");
  }
  // Replaces the whole manifest; more goes after the standard records, so a bad line in it is met
  // last.
  void WriteManifest(const std::string& more) {
    Write(folder / "manifest.txt",
          "# the terminal as product 15\n"
          "user\t10001\n"
          "option\t1\n"
          "product\t15\tCalvore\t行情终端\n"
          "module\t15\t1\t001\t1\t0\t1\t主程序\n"
          "module\t15\t2\t001001\t0\t1\t0\t帮助\n"
          "file\t1\t10\t100\t$PROGRAMFILE$\\\ttermmain\tmain.bin\t1\t0\t0\t1\n"
          "file\t2\t11\t101\t$PROGRAMFILE$\\Help\\\thelp.txt\thelp.txt\t2\n"
          "file\t2\t12\t102\t$PROGRAMFILE$\\Help\\\tnotes.txt\tnotes.txt\t3\n"
          "file\t2\t13\t103\t$PROGRAMFILE$\\Help\\\ttiny.txt\ttiny.txt\t1\n"
          "file\t2\t14\t104\t$PROGRAMFILE$\\Media\\\ttable.dat\ttable.dat\n"
          "cleanup\t15\t$PROGRAMFILE$\\Help\\\n"
          "shortcut\t10\t10\t$DESKTOP$\t终端\t1\n" +
              more);
  }
  // Besides returning the list, this loads the manifest into the service, which Package depends
  // on: without an earlier list request the service knows no file.
  UpdateList List(CUpdateService& s) {
    UpdateBytes body = s.Answer(BuildUpdateListRequest(2052));
    UpdateList list;
    std::string why;
    EXPECT_TRUE(ParseUpdateList(body.data(), body.size(), list, &why)) << why;
    return list;
  }
  UpdateBytes Package(CUpdateService& s, uint32_t file, uint32_t package) {
    return s.Answer(BuildUpdatePackageRequest(file, package));
  }

  TempFolder folder;
};

TEST_F(UpdateService, ListsEveryRecordKindWithSizesAndDigestsOfTheContent) {
  CUpdateService service(folder.path(), {});
  UpdateList list = List(service);
  EXPECT_EQ(list.userNumber, 10001u);
  EXPECT_EQ(list.listOption, 1u);
  ASSERT_EQ(list.products.size(), 1u);
  EXPECT_EQ(list.products[0].product, 15u);
  EXPECT_EQ(wp::FromCodePage(list.products[0].displayName), "行情终端");
  ASSERT_EQ(list.modules.size(), 2u);
  EXPECT_EQ(list.modules[1].level, "001001");
  ASSERT_EQ(list.files.size(), 5u);
  EXPECT_EQ(list.files[1].folder, "$PROGRAMFILE$\\Help\\");
  EXPECT_EQ(list.files[0].checkFlag, 1u);
  std::string main = Compressible(6000);
  uint8_t digest[16];
  Md5Digest(reinterpret_cast<const uint8_t*>(main.data()), int(main.size()), digest);
  EXPECT_EQ(list.files[0].fileSize, 6000u);
  EXPECT_EQ(std::memcmp(list.files[0].md5, digest, 16), 0);
  EXPECT_LT(list.files[0].downloadSize, 6000u);  // LZO packs it
  EXPECT_EQ(list.files[3].downloadSize, 4u);     // too small to pack: stored
  ASSERT_EQ(list.cleanups.size(), 1u);
  ASSERT_EQ(list.shortcuts.size(), 1u);
  EXPECT_EQ(wp::FromCodePage(list.shortcuts[0].name), "终端");

  // The manifest is read again at the next list request.
  WriteManifest("file\t2\t15\t105\t$PROGRAMFILE$\\\textra.txt\ttiny.txt\n");
  // The same service object is asked again: five standard files and the added one, which shares
  // tiny.txt as its source.
  EXPECT_EQ(List(service).files.size(), 6u);
}

TEST_F(UpdateService, PackagesComeByTheirMethodAndUnpackToTheContent) {
  CUpdateService service(folder.path(), {});
  UpdateList list = List(service);
  // method is what the reply must carry, not what the manifest asks for: file 13 asks for 1 and
  // comes as 0.
  const struct {
    uint32_t file, package;
    uint8_t method;
    const char* source;
  } cases[] = {{10, 100, 1, "main.bin"}, {11, 101, 2, "help.txt"}, {12, 102, 3, "notes.txt"},
               {13, 103, 0, "tiny.txt"}, {14, 104, 0, "table.dat"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    UpdateBytes reply = Package(service, c.file, c.package);
    UpdatePackageReply r;
    ASSERT_TRUE(ParsePackageReply(reply.data(), reply.size(), r));
    EXPECT_EQ(r.method, c.method);
    std::ifstream in(folder / c.source, std::ios::binary);
    UpdateBytes content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r.unpackedLength, content.size());
    UpdateBytes decoded;
    ASSERT_TRUE(vantor::DecodeBodyTo(r.method, r.payload, r.packedLength, r.unpackedLength, decoded));
    EXPECT_EQ(decoded, content);
  }
  // A file it does not know, or a known file under another package number.
  for (auto [file, package] : {std::pair{99u, 100u}, std::pair{10u, 101u}}) {
    // File 10 exists and package 101 exists, but they belong to different records, so the pair
    // must miss as well.
    UpdateBytes error = Package(service, file, package);
    // Starts at a value the check does not expect, so a reader that leaves it untouched fails the
    // test.
    uint32_t kind = 9;
    ASSERT_TRUE(ReadBodyKind(error.data(), error.size(), &kind));
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(ReadErrorCode(error.data(), error.size()), 102);
  }
  bool allowed = false;
  UpdateBytes permission = service.Answer(BuildUpdatePermissionRequest());
  ASSERT_TRUE(ReadPermissionReply(permission.data(), permission.size(), &allowed));
  EXPECT_TRUE(allowed);
}

// Each service here works on the same folder, and the clean one supplies the values to compare
// with. Where a package is asked for, List comes first to load the manifest.
TEST_F(UpdateService, FaultsBreakWhatTheyName) {
  CUpdateService clean(folder.path(), {});
  UpdateList good = List(clean);

  CUpdateService md5(folder.path(), {Fault::kWrongMd5});
  EXPECT_NE(std::memcmp(List(md5).files[0].md5, good.files[0].md5, 16), 0);

  CUpdateService longer(folder.path(), {Fault::kLongList});
  UpdateBytes body = longer.Answer(BuildUpdateListRequest(2052));
  UpdateList list;
  EXPECT_FALSE(ParseUpdateList(body.data(), body.size(), list, nullptr));
  // Without its last byte the same body parses, so the added byte is the only thing wrong with it.
  EXPECT_TRUE(ParseUpdateList(body.data(), body.size() - 1, list, nullptr));

  CUpdateService paths(folder.path(), {Fault::kDotDotTarget, Fault::kOutsideShortcut});
  // List also expects the body to parse: both faults give a well-formed list whose paths are the
  // trouble.
  list = List(paths);
  EXPECT_NE(list.files[0].folder.find(".."), std::string::npos);
  EXPECT_EQ(list.shortcuts[0].folder, "/tmp/");

  CUpdateService tiny(folder.path(), {Fault::kShortPackage});
  List(tiny);
  UpdateBytes reply = Package(tiny, 10, 100);
  UpdatePackageReply r;
  EXPECT_EQ(reply.size(), 24u);
  EXPECT_FALSE(ParsePackageReply(reply.data(), reply.size(), r));

  CUpdateService broken(folder.path(), {Fault::kBadPayload});
  List(broken);
  // File 10 is really packed and file 13 is stored. Plain stored bytes have no format to violate,
  // so file 13 fails only because the reply claims zlib. The package numbers follow as 10 + 90 =
  // 100 and 13 + 90 = 103.
  for (uint32_t file : {10u, 13u}) {
    reply = Package(broken, file, file + 90);
    ASSERT_TRUE(ParsePackageReply(reply.data(), reply.size(), r));
    UpdateBytes decoded;
    EXPECT_FALSE(vantor::DecodeBodyTo(r.method, r.payload, r.packedLength, r.unpackedLength, decoded)) << file;
  }

  CUpdateService deny(folder.path(), {Fault::kDeny});
  bool allowed = true;
  UpdateBytes permission = deny.Answer(BuildUpdatePermissionRequest());
  ASSERT_TRUE(ReadPermissionReply(permission.data(), permission.size(), &allowed));
  EXPECT_FALSE(allowed);

  // Only the package requests of a freezing server are cut short.
  CUpdateService frozen(folder.path(), {Fault::kFreeze});
  // No list request is needed before these: Freezes looks at the request's kind and the fault set,
  // not at the manifest.
  EXPECT_TRUE(frozen.Freezes(BuildUpdatePackageRequest(10, 100)));
  EXPECT_FALSE(frozen.Freezes(BuildUpdateListRequest(2052)));
  EXPECT_FALSE(frozen.Freezes(BuildUpdatePermissionRequest()));
  EXPECT_FALSE(clean.Freezes(BuildUpdatePackageRequest(10, 100)));
  for (const char* name : {"redirect-loop", "freeze", "silent"}) {
    Fault f;
    EXPECT_TRUE(ParseFault(name, &f)) << name;
  }
}

TEST_F(UpdateService, ABadManifestOrRequestGetsAnErrorReply) {
  // The line has seven fields and so the right shape; it is the .. in its source that makes
  // ReadManifest refuse it.
  WriteManifest("file\t1\t20\t200\t$PROGRAMFILE$\\\tx\t../outside\n");
  CUpdateService service(folder.path(), {});
  UpdateBytes body = service.Answer(BuildUpdateListRequest(2052));
  EXPECT_EQ(ReadErrorCode(body.data(), body.size()), 101);
  UpdateBytes odd = BuildUpdateListRequest(2052);
  // A list request must be exactly 12 bytes; this one has 13.
  odd.push_back(0);
  body = service.Answer(odd);
  EXPECT_EQ(ReadErrorCode(body.data(), body.size()), 11);
  // The kind can be read, but 7 is none the service knows, which gives 10.
  body = service.Answer({7, 0, 0, 0, 8, 0, 0, 0});
  EXPECT_EQ(ReadErrorCode(body.data(), body.size()), 10);
  // Two bytes are too few to hold the four-byte kind, so this is 11 and not 10.
  body = service.Answer({1, 0});
  EXPECT_EQ(ReadErrorCode(body.data(), body.size()), 11);
}

}  // namespace
}  // namespace quill::updateserver
