// The crash reporter, seen from outside: a probe program faults in several
// ways and the report it leaves is read back. (This test binary does not
// link the reporter itself, so its own faults stay its own.)
#include <elf.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The environment of this process, copied for the probe in RunProbe.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// status is the raw value from waitpid, to be read with WIFEXITED, WIFSIGNALED and their like;
// output is what the probe wrote to standard output.
struct ProbeRun {
  int status = -1;
  std::string output;
};

// Starts the probe with its standard output on a pipe, collects the output until the pipe closes,
// then waits for the process. A separate process is needed because most modes end in a fatal
// signal.
ProbeRun RunProbe(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> all = {CRASH_PROBE_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, so all must be complete before this loop; adding to it
  // later could move them. The same holds for envStore and envp.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.push_back(*e);
  for (auto& e : extraEnv) envStore.push_back(e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  ProbeRun run;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own write end, or the read below would never see the end of the
  // output.
  close(pipeFds[1]);
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0) run.output.append(buffer, size_t(n));
  close(pipeFds[0]);
  // Waiting comes after the pipe is drained. The other way round, a probe blocked on a full pipe
  // and a waiting parent would hold each other up.
  waitpid(pid, &run.status, 0);
  return run;
}

// A folder that does not exist counts as no reports, so a test fails on its count and not on an
// exception. The order of the paths is unspecified.
std::vector<fs::path> Reports(const fs::path& folder) {
  std::vector<fs::path> found;
  if (!fs::exists(folder)) return found;
  for (auto& e : fs::directory_iterator(folder)) found.push_back(e.path());
  return found;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The \s before the name keeps "Addr" from matching inside "ModuleAddr", and [^>] keeps the search
// within one tag. Both arguments go into the pattern unescaped, so they must be plain names. An
// absent attribute gives "<missing>", which differs from an empty value.
std::string Attribute(const std::string& report, const std::string& element, const std::string& name) {
  std::smatch m;
  std::regex re("<" + element + "[^>]*?\\s" + name + "=\"([^\"]*)\"");
  return std::regex_search(report, m, re) ? m[1].str() : std::string("<missing>");
}

// The number, counted from 1 among the probe's loadable segments, of the
// one that holds its code.
unsigned CodeSegmentOfProbe() {
  // Reads the program headers straight from the file, so the expected number does not come from
  // the reporter being tested.
  std::ifstream in(CRASH_PROBE_PATH, std::ios::binary);
  Elf64_Ehdr eh{};
  in.read(reinterpret_cast<char*>(&eh), sizeof(eh));
  unsigned index = 0;
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph{};
    in.seekg(std::streamoff(eh.e_phoff + i * sizeof(ph)));
    in.read(reinterpret_cast<char*>(&ph), sizeof(ph));
    // Other header types are skipped before counting: with headers PHDR, LOAD, LOAD (executable),
    // the result is 2 and not 3.
    if (ph.p_type != PT_LOAD) continue;
    ++index;
    if (ph.p_flags & PF_X) return index;
  }
  // No loadable executable segment was found, or the file could not be read; the count starts at
  // 1, so 0 matches no segment.
  return 0;
}

// Gives a test a directory of its own and removes it afterwards. folder_ is named but not created,
// so a report found there shows that the folder was made during the probe's run.
class CrashReporter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs side by side apart. The name of a parameterised
    // test contains a slash, which makes this a nested path and is why create_directories is used.
    dir_ = fs::temp_directory_path() /
           ("crash_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    folder_ = dir_ / "Exception";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A wrong count is recorded without stopping the test. With no file the result is empty, and
  // Attribute then answers "<missing>".
  std::string OnlyReport() {
    auto files = Reports(folder_);
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : ReadAll(files[0]);
  }

  fs::path dir_, folder_;
};

// One way to fault, with the code and name expected in the report and the way the process must
// end.
struct FaultCase {
  const char* mode;
  const char* code;
  const char* name;
  int signal;  // 0: ended with exit status 1
};

class FaultKinds : public CrashReporter, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultKinds, WriteOneWholeReportAndEndAsThePreviousHandlerDecides) {
  const FaultCase& c = GetParam();
  // The folder is given with a trailing slash here and without one in the tests below, so both
  // spellings are used.
  ProbeRun run = RunProbe({c.mode, folder_.string() + "/"});
  // The signal must still end the process after the report is written, so the parent sees the
  // original cause of death.
  if (c.signal) {
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
    EXPECT_EQ(WTERMSIG(run.status), c.signal);
  } else {
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << "an uncaught exception ends with a failure";
  }
  auto files = Reports(folder_);
  ASSERT_EQ(files.size(), 1u);
  // regex_match has to cover the whole name, so a leftover temporary suffix would fail here.
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex("crash_probe \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}\\.\\d{3}\\.xml")))
      << files[0];
  std::string report = ReadAll(files[0]);

  // Text mode: line feeds are CR LF, the other lines end in a lone CR.
  EXPECT_EQ(report.rfind("<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n<ErrorReport Exe=\"", 0), 0u);
  EXPECT_NE(report.find("\t<ReportVersion Version=\"1.5.0.0\" />\r\t<Exception Code=\""), std::string::npos);
  // The closing tag has 14 characters, and CR LF makes 16.
  EXPECT_EQ(report.substr(report.size() - 16), "</ErrorReport>\r\n");
  EXPECT_EQ(Attribute(report, "ErrorReport", "Exe"), CRASH_PROBE_PATH);
  EXPECT_TRUE(std::regex_search(report, std::regex("FileSize=\"[1-9][0-9]*\" FileVer=\"\" Time=\"\\d{4}-")));

  EXPECT_EQ(Attribute(report, "Exception", "Code"), c.code);
  EXPECT_EQ(Attribute(report, "Exception", "Name"), c.name);
  const std::string addr = Attribute(report, "Exception", "Addr");
  // 16 hex digits are the full 64 bits, leading zeros included.
  EXPECT_EQ(addr.size(), 16u) << "addresses are written at full width";
  // The reported address is that of the instruction, not of the data it touched: in the segv case
  // the data address would be zero.
  EXPECT_EQ(Attribute(report, "Registers", "RIP"), addr);

  // The whole report, not only its first lines.
  for (const char* part : {"\t</CallStack>\r\t<SysInfo>\r\t\t<CPUInfo NumberOfProcessors=\"", "\t\t<OSInfo PlatformId=",
                           "\t\t<MemoryInfo TotalPhys=\"", "\t\t<FreeSpace>\r", "<DriveFree Mount=\"/",
                           "\t\t</FreeSpace>\r\t</SysInfo>\r</ErrorReport>"}) {
    EXPECT_NE(report.find(part), std::string::npos) << part;
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(report, m, std::regex("<StackWalk type=\"(\\w+)\">")));
  // This type marks a walk by the unwinder; the frame-pointer walk tested further down reports
  // "Intel".
  EXPECT_EQ(m[1].str(), "ImageHlp");
  size_t items = 0;
  for (size_t at = report.find("<StackItem "); at != std::string::npos; at = report.find("<StackItem ", at + 1)) {
    ++items;
  }
  EXPECT_GE(items, 1u);
  // The overflow case recurses far deeper than 30 frames, so the limit is really put to use there.
  EXPECT_LE(items, 30u);
}

// segv and overflow both die of SIGSEGV, so the signal number cannot tell them apart; the expected
// codes and names require the reporter to do so. The throw case has signal 0 because it ends with
// an exit status.
INSTANTIATE_TEST_SUITE_P(
    Probe, FaultKinds,
    ::testing::Values(FaultCase{"segv", "c0000005", "ACCESS_VIOLATION", SIGSEGV},
                      FaultCase{"divzero", "c0000094", "INT_DIVIDE_BY_ZERO", SIGFPE},
                      FaultCase{"abort", "40000015", "FATAL_APP_EXIT", SIGABRT},
                      FaultCase{"overflow", "c00000fd", "STACK_OVERFLOW", SIGSEGV},
                      FaultCase{"throw", "e06d7363", "C++ \xD2\xEC\xB3\xA3", 0}),
    [](const auto& info) { return std::string(info.param.mode); });

TEST_F(CrashReporter, AnAccessViolationInTheProgramNamesItsCodeSegment) {
  ProbeRun run = RunProbe({"segv", folder_.string()});
  ASSERT_TRUE(WIFSIGNALED(run.status));
  std::string report = OnlyReport();
  EXPECT_EQ(Attribute(report, "Exception", "Module"), CRASH_PROBE_PATH);
  const std::string where = Attribute(report, "Exception", "ModuleAddr");
  // Four hex digits of segment number, one separator and 16 digits of offset make 21 characters.
  ASSERT_EQ(where.size(), 4u + 1 + 16) << where;
  // The number is read as hexadecimal and compared with the one counted from the program's own
  // file.
  EXPECT_EQ(std::stoul(where.substr(0, 4), nullptr, 16), CodeSegmentOfProbe());
  // The walk starts at the faulting instruction, in the probe.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(report, m, std::regex("<StackItem Address=\"([0-9a-f]+)\"[^>]*Module=\"([^\"]*)\"")));
  EXPECT_EQ(m[1].str(), Attribute(report, "Exception", "Addr"));
  EXPECT_EQ(m[2].str(), CRASH_PROBE_PATH);
}

TEST_F(CrashReporter, WithoutTheUnwinderTheFramePointerChainIsWalked) {
  // The probe's exit status is ignored; this test is about the kind of walk in the report.
  RunProbe({"framewalk", folder_.string()});
  std::string report = OnlyReport();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(report, m, std::regex("<StackWalk type=\"(\\w+)\">")));
  EXPECT_EQ(m[1].str(), "Intel");
  size_t items = 0;
  // Searching on from at + 1 steps past the tag just found; searching from at would find it again
  // for ever.
  for (size_t at = report.find("<StackItem "); at != std::string::npos; at = report.find("<StackItem ", at + 1)) {
    ++items;
  }
  EXPECT_GE(items, 1u);
  EXPECT_LE(items, 30u);
}

TEST_F(CrashReporter, ASecondFaultWritesNothingAndGoesToThePreviousHandler) {
  ProbeRun run = RunProbe({"twice", folder_.string()});
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 7);
  // The probe's own handler ran for both faults and jumped back each time, which lets the probe go
  // on and return 7. One report for two faults shows that the second wrote none.
  EXPECT_EQ(run.output, "faults=2 written=1\n");
  EXPECT_EQ(Reports(folder_).size(), 1u);
}

TEST_F(CrashReporter, WithoutAFolderTheReportGoesToOstrelExceptionsOfTheUsersData) {
  // No folder argument is passed, so the reporter falls back to the user's data directory, pointed
  // here at the test's own.
  ProbeRun run = RunProbe({"segv"}, {"XDG_DATA_HOME=" + dir_.string()});
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(Reports(dir_ / "Ostrel" / "Exceptions").size(), 1u);
}

TEST_F(CrashReporter, ALongFolderIsCutToTheReportersBufferAndStillEndsInASlash) {
  // The 300 letters alone exceed the 255 characters allowed below, so the cut happens whatever the
  // length of the temporary path.
  std::string longFolder = dir_.string() + "/" + std::string(300, 'f');
  ProbeRun run = RunProbe({"folder", longFolder});
  ASSERT_TRUE(WIFEXITED(run.status));
  ASSERT_FALSE(run.output.empty());
  // Drops the line feed that the probe prints after the folder.
  std::string folder = run.output.substr(0, run.output.size() - 1);
  EXPECT_LE(folder.size(), 255u);
  EXPECT_EQ(folder.back(), '/');
  // The start of the path must survive, so the cut falls in the run of letters at its end.
  EXPECT_EQ(folder.rfind(dir_.string(), 0), 0u);
}

}  // namespace
