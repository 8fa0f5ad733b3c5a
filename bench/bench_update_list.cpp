// The updater's index work over a large update: a 10,000-file list parsed
// and its paths checked, the clean-up's index over 10,000 files, and the
// heads of 1,000 earlier package files matched against their records
// (contents in memory). The target is under
// 20 ms for the whole.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "md5.h"
#include "update_cleanup.h"
#include "update_package.h"
#include "update_paths.h"
#include "update_records.h"

namespace {

UpdateList BigList(size_t files) {
  UpdateList l;
  l.products.push_back({15, "", "terminal", "/home/u/Quill/"});
  l.modules.push_back({15, 1, "main", "001", 1, 0, 1});
  for (size_t i = 0; i < files; ++i) {
    UpdateFileRecord f;
    f.module = 1;
    f.fileId = uint32_t(i + 1);
    f.package = uint32_t(i + 1);
    f.folder = "$ROOT$\\Data\\" + std::to_string(i % 50) + "\\";
    f.name = "file" + std::to_string(i) + ".dat";
    f.fileSize = 64;
    l.files.push_back(f);
  }
  l.cleanups.push_back({15, "$ROOT$\\Data\\"});
  return l;
}

void ParseAndCheckList(benchmark::State& state) {
  UpdateBytes body = BuildUpdateList(BigList(10000));
  UpdatePathContext c{"/home/u/Quill/", "/home/u/Desktop", "/home/u/.local/share/applications", 10001};
  for (auto _ : state) {
    UpdateList list;
    bool ok = ParseUpdateList(body.data(), body.size(), list, nullptr) && CheckListPaths(list, c, nullptr);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(ParseAndCheckList)->Unit(benchmark::kMillisecond);

void MatchEarlierPackages(benchmark::State& state) {
  UpdateList list = BigList(1000);
  std::vector<UpdateBytes> files;
  UpdateBytes content(64, 0x5A);
  for (UpdateFileRecord& f : list.files) {
    Md5Digest(content.data(), int(content.size()), f.md5);
    UdpFileHead h;
    h.fileId = f.fileId;
    h.package = f.package;
    std::memcpy(h.md5, f.md5, 16);
    h.target = "/home/u/Quill/Data/" + f.name;
    h.lengthA = h.lengthB = f.fileSize;
    UpdateBytes b = WriteUdpFileHead(h);
    b.insert(b.end(), content.begin(), content.end());
    files.push_back(std::move(b));
  }
  for (auto _ : state) {
    size_t kept = 0;
    for (size_t i = 0; i < files.size(); ++i)
      kept += PackageFileMatches(files[i], list.files[i], "/home/u/Quill/Data/" + list.files[i].name);
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(MatchEarlierPackages)->Unit(benchmark::kMillisecond);

// The clean-up's index of 10,000 chosen files and a look-up of each entry
// of a 10,000-file tree (the walk itself is the file system's).
void IndexCleanup(benchmark::State& state) {
  std::vector<std::string> targets;
  for (int i = 0; i < 10000; ++i)
    targets.push_back("/home/u/Quill/Data/" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".dat");
  for (auto _ : state) {
    CCleanupIndex index(targets);
    size_t listed = 0;
    for (const std::string& t : targets) listed += index.IsListed(t) + index.HoldsListed("/home/u/Quill/Data/7/");
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK(IndexCleanup)->Unit(benchmark::kMillisecond);

}  // namespace
