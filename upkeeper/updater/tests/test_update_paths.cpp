// Path macros and the rules server-named paths must pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"
#include "text_codec.h"
#include "update_paths.h"

namespace {

// Covers how a server-named path becomes a local one and which results are refused. Macros are
// expanded from a fixed context, PathIsInside and IsPlainName judge the pieces, and CheckListPaths
// applies such rules to a whole update list. The list tests start from List(), which passes, and
// spoil one entry at a time, so a refusal can be traced to that entry. All paths are plain text
// except in the ResolveExistingCase test, which needs real folders.
UpdatePathContext Context() {
  UpdatePathContext c;
  c.installRoot = "/home/u/Quill/";
  c.desktop = "/home/u/Desktop";
  c.programs = "/home/u/.local/share/applications";
  c.userNumber = 10001;
  return c;
}

TEST(UpdatePaths, MacrosMatchWithoutCaseAndTheRestKeepsItsCase) {
  UpdatePathContext c = Context();
  // Backslashes become slashes even where no macro is present. $ROOT$ stays in place because it
  // depends on the product, and ExpandRoot fills it in later with that product's folder.
  const std::pair<const char*, const char*> cases[] = {
      {"$PROGRAMFILE$\\Dlls\\", "/home/u/Quill/Ostrel/Dlls/"},
      {"$programfile$\\Plugins\\Lan", "/home/u/Quill/Ostrel/Plugins/Lan"},
      {"$Windows$\\a", "/home/u/Quill/Ostrel/Win/a"},
      {"$SYSTEM$\\", "/home/u/Quill/Ostrel/Win/System/"},
      {"$DESKTOP$", "/home/u/Desktop"},
      {"$PROGRAM$\\Quill\\", "/home/u/.local/share/applications/Quill/"},
      {"$ROOT$\\Media\\", "$ROOT$/Media/"},
      {"NoMacro\\Here", "NoMacro/Here"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ExpandPathMacros(in, c), out) << in;
  // The root ends in a slash and the rest begins with a separator, yet one slash remains between
  // them. With an empty root the separator is kept, giving "/x".
  EXPECT_EQ(ExpandRoot("$root$\\Media\\", "/home/u/Quill/"), "/home/u/Quill/Media/");
  EXPECT_EQ(ExpandRoot("$ROOT$\\x", ""), "/x");
  EXPECT_EQ(ExpandPersonId("/a/$PersonId$/b", 10001), "/a/10001/b");
}

TEST(UpdatePaths, InsideMeansBelowWithoutClimbing) {
  // The folder itself counts as inside, with or without its final slash, and doubled separators
  // count as one. A "." or ".." component is refused wherever it leads, so /home/u/Quill/./x
  // fails. Comparing whole components keeps /home/u/Quillx/ out of /home/u/Quill/, which a bare
  // prefix test would not.
  const struct {
    const char* path;
    const char* folder;
    bool inside;
  } cases[] = {
      {"/home/u/Quill/Dlls/", "/home/u/Quill/", true},
      {"/home/u/Quill", "/home/u/Quill/", true},
      {"/home/u/Quill/../etc/", "/home/u/Quill/", false},
      {"/home/u/Quill/./x", "/home/u/Quill/", false},
      {"/home/u/Quillx/", "/home/u/Quill/", false},
      {"/home/u/Quill//Backup//x", "/home/u/Quill/Backup/", true},
      {"/home/u//Quill/x", "/home/u/Quill//", true},
      {"/home/u//Quillx/", "/home/u/Quill/", false},
      {"/etc/", "/home/u/Quill/", false},
      {"Dlls/", "/home/u/Quill/", false},
      {"", "/home/u/Quill/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PathIsInside(c.path, c.folder), c.inside) << c.path;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b"}) EXPECT_FALSE(IsPlainName(bad)) << bad;
  EXPECT_TRUE(IsPlainName("termmain"));
}

TEST(UpdatePaths, ComponentsTakeTheCaseOfWhatExists) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "Plugins/Lan");
  // Matching goes down from the top and stops at the first component that does not exist. In
  // Plugins/new/lan nothing is called "new", so "lan" keeps its case although Plugins/Lan exists.
  // A final slash survives.
  const std::pair<std::string, std::string> cases[] = {
      {dir / "plugins/lan/x.dat", dir / "Plugins/Lan/x.dat"},
      {dir / "PLUGINS/", dir / "Plugins/"},
      {dir / "Plugins/new/lan", dir / "Plugins/new/lan"},
      {dir / "other/Plugins", dir / "other/Plugins"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ResolveExistingCase(in), out) << in;
  EXPECT_EQ(ResolveExistingCase("relative/x"), "relative/x");
}

// A list that passes every path rule under Context(). Files reach their product through the module
// number: module 1 belongs to product 15 and module 2 to product 999, so the same $ROOT$ becomes
// /home/u/Quill/ for one file and /opt/other/ for the other. The Chinese shortcut name is stored
// in the code page, as the refusal text is expected to show it converted back.
UpdateList List() {
  UpdateList l;
  l.products.push_back({15, "", "terminal", "/home/u/Quill/"});
  l.products.push_back({999, "Other", "other", "/opt/other/"});
  l.modules.push_back({15, 1, "main", "001", 1, 0, 1});
  l.modules.push_back({999, 2, "other", "002", 0, 0, 1});
  UpdateFileRecord f;
  f.module = 1;
  f.folder = "$ROOT$\\Dlls\\";
  f.name = "linklayer.so";
  l.files.push_back(f);
  f.module = 2;
  f.folder = "$ROOT$\\bin\\";
  f.name = "other";
  l.files.push_back(f);
  l.cleanups.push_back({15, "$ROOT$\\Help\\"});
  l.shortcuts.push_back({1, 1, "$DESKTOP$", wp::ToCodePage("终端"), 0});
  l.shortcuts.push_back({1, 1, "$PROGRAM$\\Quill", "Quill", 0});
  return l;
}

TEST(UpdatePaths, AListWithOneStrayPathIsRefused) {
  UpdatePathContext c = Context();
  std::string why;
  // The unspoiled list must pass first, otherwise the refusals below would prove nothing.
  ASSERT_TRUE(CheckListPaths(List(), c, &why)) << why;

  // Products may differ in what they are allowed: 999 lives in /opt/other/, yet product 15's file
  // may not go there, and product 15 itself may not move to /usr/. Backup and __upkeeper_temp are
  // closed to targets and cleanups in whatever case or with doubled separators, although they lie
  // inside the installation.
  const struct {
    const char* name;
    void (*spoil)(UpdateList&);
  } cases[] = {
      {"target climbs out", [](UpdateList& l) { l.files[0].folder = "$ROOT$\\..\\..\\"; }},
      {"absolute target", [](UpdateList& l) { l.files[0].folder = "/etc/"; }},
      {"relative target", [](UpdateList& l) { l.files[0].folder = "Dlls\\"; }},
      {"other product in 999's folder", [](UpdateList& l) { l.files[0].folder = "/opt/other/"; }},
      {"file name with a folder", [](UpdateList& l) { l.files[0].name = "..\\termmain"; }},
      {"product folder outside", [](UpdateList& l) { l.products[0].installFolder = "/usr/"; }},
      {"cleanup of the whole home", [](UpdateList& l) { l.cleanups[0].folder = "$ROOT$\\..\\"; }},
      {"cleanup of another folder", [](UpdateList& l) { l.cleanups[0].folder = "/var/"; }},
      {"shortcut in /tmp", [](UpdateList& l) { l.shortcuts[0].folder = "/tmp/"; }},
      {"shortcut climbs out", [](UpdateList& l) { l.shortcuts[1].folder = "$PROGRAM$\\..\\..\\"; }},
      {"shortcut name with a folder", [](UpdateList& l) { l.shortcuts[0].name = "a/b"; }},
      {"target in the backups", [](UpdateList& l) { l.files[0].folder = "$ROOT$\\Backup\\"; }},
      {"target in the backups by doubled separators", [](UpdateList& l) { l.files[0].folder = "$ROOT$\\\\Backup\\\\"; }},
      {"cleanup of the temp folder by doubled separators",
       [](UpdateList& l) { l.cleanups[0].folder = "$ROOT$\\\\__upkeeper_temp\\"; }},
      {"target below the backups in another case", [](UpdateList& l) { l.files[0].folder = "$ROOT$\\BACKUP\\x\\"; }},
      {"target in the temp folder", [](UpdateList& l) { l.files[0].folder = "$ROOT$\\__upkeeper_temp\\"; }},
      {"999's target in the installation's backups", [](UpdateList& l) { l.files[1].folder = "$PROGRAMFILE$\\..\\Backup\\"; }},
      {"cleanup of the backups", [](UpdateList& l) { l.cleanups[0].folder = "$ROOT$\\Backup\\"; }},
      {"cleanup of the temp folder", [](UpdateList& l) { l.cleanups[0].folder = "$ROOT$\\__UPKEEPER_TEMP\\"; }},
  };
  for (const auto& k : cases) {
    // A fresh list for each case keeps one spoiled entry from causing the next refusal.
    UpdateList l = List();
    k.spoil(l);
    why.clear();
    EXPECT_FALSE(CheckListPaths(l, c, &why)) << k.name;
    // rfind from position 0 can match only at the start, so 0 means that the text begins with the
    // refusal prefix.
    EXPECT_EQ(why.rfind("拒绝“", 0), 0u) << k.name << ": " << why;
  }
}

// The refusal names the path as it was expanded and why it was refused.
TEST(UpdatePaths, ARefusalNamesThePathAndTheReason) {
  UpdatePathContext c = Context();
  // ".." stays visible in the named path instead of being resolved. The name "..\termmain" also
  // makes the whole path climb, but the reason expected is the bad file name, so that rule has to
  // win over the folder rule. For a cleanup the folder alone is named; for a shortcut, folder and
  // name.
  const struct {
    void (*spoil)(UpdateList&);
    const char* reason;
  } cases[] = {
      {[](UpdateList& l) { l.files[0].folder = "$ROOT$\\Backup\\"; },
       "拒绝“/home/u/Quill/Backup/linklayer.so”：目标在备份目录(Backup)内"},
      {[](UpdateList& l) { l.files[0].folder = "$ROOT$\\__upkeeper_temp\\"; },
       "拒绝“/home/u/Quill/__upkeeper_temp/linklayer.so”：目标在临时目录(__upkeeper_temp)内"},
      {[](UpdateList& l) { l.files[0].folder = "$PROGRAMFILE$\\..\\..\\"; },
       "拒绝“/home/u/Quill/Ostrel/../../linklayer.so”：目标不在安装目录内"},
      {[](UpdateList& l) { l.files[0].name = "..\\termmain"; }, "拒绝“/home/u/Quill/Dlls/../termmain”：文件名不正确"},
      {[](UpdateList& l) { l.cleanups[0].folder = "/var/"; }, "拒绝“/var/”：清理目录不在安装目录内"},
      {[](UpdateList& l) { l.shortcuts[0].folder = "/tmp/"; }, "拒绝“/tmp/终端”：快捷方式不在桌面或程序菜单内"},
  };
  for (const auto& k : cases) {
    UpdateList l = List();
    k.spoil(l);
    std::string why;
    EXPECT_FALSE(CheckListPaths(l, c, &why));
    EXPECT_EQ(why, k.reason);
  }
}

}  // namespace
