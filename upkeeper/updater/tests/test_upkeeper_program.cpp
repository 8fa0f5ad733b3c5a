// The updater as a process, from a folder of its own: a hidden download
// without a password, and a second updater while one runs.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>

#include "temp_folder.h"

namespace {

int RunUpdater(const std::string& program, const QStringList& args, const std::string& config) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(program), args);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return 1000;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1001;
}

TEST(UpkeeperProgram, AHiddenDownloadWithoutAPasswordEndsAtOnceWritingNothing) {
  TempFolder folder;
  std::string program = folder / "upkeeper";
  std::filesystem::copy_file(QUILL_BIN_DIR "/upkeeper", program);
  std::string config = folder / "config";
  // As the terminal starts it: one argument per switch, no password handed over.
  EXPECT_EQ(RunUpdater(program, {"/model=1", "/startmain=0", "/pwnd=7", "/md5=1", "/slient=1", "/alias=x /selfupdate=h"},
                config),
            255);
  EXPECT_FALSE(std::filesystem::exists(folder / "__upkeeper_temp"));
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_TRUE(entry.path() == program || entry.path() == config) << entry.path();
}

}  // namespace
