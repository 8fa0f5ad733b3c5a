// ShellExecute on this desktop: a program starts with its command line,
// Explorer's selection goes to the desktop's file manager over a session
// bus of the test's own (a fake FileManager1 on it), and without that
// service the folder opens with the desktop's handler (a script first on
// the PATH stands in for it).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <functional>
#include <string>

#include "wnd.h"

namespace {

// Waits, turning the event loop, until done() holds or five seconds passed.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return done();
}

QStringList LinesOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

void WriteScript(const QString& path, const QString& body) {
  QFile script(path);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(("#!/bin/sh\n" + body).toUtf8());
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ShellExecute, AProgramStartsWithItsCommandLineInItsFolder) {
  QTemporaryDir dir;
  const QString log = dir.path() + "/started.txt";
  WriteScript(dir.path() + "/program", "pwd > '" + log + ".tmp'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                           log + ".tmp'; done\nmv '" + log + ".tmp' '" + log + "'\n");
  const std::string program = (dir.path() + "/program").toStdString();
  const std::string folder = dir.path().toStdString();
  HINSTANCE r = ShellExecute(0, "open", program.c_str(), "/personid='10001' \"two words\"", folder.c_str(), SW_SHOW);
  EXPECT_GT(intptr_t(r), 32);
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(log); }));
  EXPECT_EQ(LinesOf(log), (QStringList{dir.path(), "/personid='10001'", "two words"}));
  EXPECT_LE(intptr_t(ShellExecute(0, "print", program.c_str(), nullptr, nullptr, SW_SHOW)), 32);
}

// The file manager's selection service: what it was asked to show.
class FakeFileManager : public QDBusVirtualObject {
 public:
  QStringList shown;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "ShowItems") return false;
    shown = message.arguments().value(0).toStringList();
    connection.send(message.createReply());
    return true;
  }
  QString introspect(const QString&) const override { return QString(); }
};

TEST(ShellExecute, ExplorerSelectsTheWholePathInTheFileManagerOrOpensItsFolder) {
  QProcess bus;
  bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  ASSERT_TRUE(bus.waitForStarted(5000)) << "dbus-daemon is part of the test setup";
  ASSERT_TRUE(WaitFor([&] { return bus.canReadLine(); }));
  const QByteArray address = bus.readLine().trimmed();
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);

  QTemporaryDir handlerDir;
  const QString opened = handlerDir.path() + "/opened.txt";
  WriteScript(handlerDir.path() + "/xdg-open", "printf '%s\\n' \"$1\" >> '" + opened + "'\n");
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", handlerDir.path().toUtf8() + ":" + path);

  // Deeper than the 256 characters a path once was cut to.
  const std::string folder = "/opt/" + std::string(150, 'a') + "/" + std::string(150, 'b') + "/程序";
  const std::string program = folder + "/termmain";
  const std::string selection = "/select," + program;

  // No file manager on the bus: the folder opens.
  EXPECT_GT(intptr_t(ShellExecute(0, "open", "Explorer.exe", selection.c_str(), nullptr, SW_SHOW)), 32);
  EXPECT_TRUE(WaitFor([&] { return LinesOf(opened).size() == 1; }));
  EXPECT_EQ(LinesOf(opened), QStringList{QString::fromStdString(folder)});

  QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(address), "file-manager");
  ASSERT_TRUE(service.isConnected());
  FakeFileManager manager;
  ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
  ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
  EXPECT_GT(intptr_t(ShellExecute(0, "open", "Explorer.exe", selection.c_str(), nullptr, SW_SHOW)), 32);
  ASSERT_TRUE(WaitFor([&] { return !manager.shown.isEmpty(); }));
  ASSERT_EQ(manager.shown.size(), 1);
  EXPECT_EQ(QUrl(manager.shown[0]).toLocalFile().toStdString(), program);
  // The folder was not opened a second time.
  QThread::msleep(200);
  EXPECT_EQ(LinesOf(opened).size(), 1);

  // Explorer on a folder opens that folder.
  EXPECT_GT(intptr_t(ShellExecute(0, "open", "explorer.exe", "/tmp", nullptr, SW_SHOW)), 32);
  EXPECT_TRUE(WaitFor([&] { return LinesOf(opened).size() == 2; }));

  service.unregisterService("org.freedesktop.FileManager1");
  QDBusConnection::disconnectFromBus("file-manager");
  qputenv("PATH", path);
  bus.kill();
  bus.waitForFinished(5000);
}

}  // namespace
