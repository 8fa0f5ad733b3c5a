// A process that ends with both libraries still loaded, as a terminal may:
// their static objects are destroyed after the thread's message queue, and
// must neither reach that queue again nor tell the host's sinks of what
// they close on the way out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QProcess>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "peer_process.h"

namespace qn_test {
namespace {

using quill::tools::CPeerProcess;

// The defaults stand for failure, so a probe that never ends, for which only err is filled in,
// fails the checks on normally and on code.
struct Ended {
  bool normally = false;
  int code = -1;
  std::string out, err;
};

// Runs the probe to its end and returns its exit state with both output streams. After 60 seconds
// it is killed and err says so in place of the probe's own output.
Ended RunProbe(const std::vector<std::string>& args) {
  QProcess probe;
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  probe.start(QUOTENET_EXIT_PROBE, list);
  Ended e;
  if (!probe.waitForFinished(60000)) {
    probe.kill();
    // Waits for the killed child to go, so that the QProcess is not destroyed while it still runs.
    probe.waitForFinished();
    e.err = "the probe did not end";
    return e;
  }
  e.normally = probe.exitStatus() == QProcess::NormalExit;
  e.code = probe.exitCode();
  e.out = probe.readAllStandardOutput().toStdString();
  e.err = probe.readAllStandardError().toStdString();
  return e;
}

TEST(ProcessExit, LibrariesLeftLoadedEndWithoutTheQueueOrTheSinks) {
  const std::string dir = ::testing::TempDir() + "quotenet_exit_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  CPeerProcess server, sign;
  uint16_t port = 0;
  // The server is given port 0 and StartServer reports the port in use. The sign centre needs that
  // number in its --server argument, so it has to start second.
  ASSERT_TRUE(server.StartServer({QUILL_BIN_DIR "/quoteserver", "--port", "0", "--stocks", "50", "--push-rate", "20"},
                                 dir + "/quoteserver.log", &port));
  const std::string centre = quill::tools::UniqueLoopbackAddress();
  ASSERT_TRUE(sign.StartServer({QUILL_BIN_DIR "/signcentre", "--address", centre, "--user", "10001:secret",
                                "--server", "127.0.0.1:" + std::to_string(port) + ":loopback"},
                               dir + "/signcentre.log"));

  struct Case {
    const char* name;
    std::vector<std::string> extra;
    const char* reached;
  };
  const Case cases[] = {
      {"initialised", {}, "initialised\n"},
      {"signed on, with a window and a sink registered", {centre, "10001", "secret"}, "signed on\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {QUILL_BIN_DIR, dir};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Ended e = RunProbe(args);
    EXPECT_TRUE(e.normally) << c.name << "\n" << e.err;
    EXPECT_EQ(e.code, 0) << c.name << "\n" << e.err;
    // Without this check a probe that gave up early with code 0 would pass, though it never
    // reached the state whose ending is under test.
    EXPECT_NE(e.out.find(c.reached), std::string::npos) << c.name << "\n" << e.out << e.err;
    // These two texts on the error stream betray a late call even where the process still ends
    // with code 0.
    EXPECT_EQ(e.err.find("torn down"), std::string::npos) << c.name << "\n" << e.err;
    EXPECT_EQ(e.err.find("after main returned"), std::string::npos) << c.name << "\n" << e.err;
  }
  sign.Stop();
  server.Stop();
}

}  // namespace
}  // namespace qn_test
