// The clean-up collects what the list does not name, keeps what it names
// (also below sub-folders), and leaves the backups, the temp folder and the
// running updater alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "temp_folder.h"
#include "update_cleanup.h"

namespace {

void Touch(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "x";
}

TEST(UpdateCleanup, CollectsWhatTheListDoesNotName) {
  TempFolder dir;
  std::string root = dir.path() + "/";
  for (const char* f : {"Help/Keep.txt", "Help/old.txt", "Help/Sub/Chosen.txt", "Help/Sub/stale.txt",
                        "Help/Gone/a.txt", "Backup/00000001_x_backup/termmain", "__upkeeper_temp/00000001.udp",
                        "upkeeper", "termmain"})
    Touch(root + f);
  std::filesystem::create_directories(root + "Help/Empty");

  // Listed in another case: names compare without regard to case.
  CCleanupIndex index({root + "help/keep.txt", root + "Help/SUB/chosen.txt", root + "termmain"});
  CleanupGuards guards{root, root + "upkeeper"};
  std::vector<std::string> paths;
  CollectCleanup(root + "Help", index, guards, paths);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{root + "Help/Empty/", root + "Help/Gone/", root + "Help/Sub/stale.txt",
                                             root + "Help/old.txt"}));

  // Over the whole installation: never the backups, the temp folder or the
  // running updater; nothing is deleted while collecting.
  paths.clear();
  CollectCleanup(root, index, guards, paths);
  for (const std::string& p : paths) {
    EXPECT_EQ(p.find("Backup"), std::string::npos) << p;
    EXPECT_EQ(p.find("__upkeeper_temp"), std::string::npos) << p;
    EXPECT_NE(p, root + "upkeeper");
    EXPECT_NE(p, root + "termmain");
  }
  EXPECT_TRUE(std::filesystem::exists(root + "Help/old.txt"));
  paths.clear();
  CollectCleanup(root + "Missing", index, guards, paths);
  EXPECT_TRUE(paths.empty());
}

}  // namespace
