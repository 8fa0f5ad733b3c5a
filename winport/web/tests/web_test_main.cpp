// The web view tests: a widget application on the offscreen platform, with
// the GL contexts shared as the web engine needs.
#include <gtest/gtest.h>

#include <QApplication>
#include <unistd.h>

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The engine has no GPU here and refuses to run as root with its sandbox.
  if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").isEmpty())
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", geteuid() == 0 ? "--no-sandbox --disable-gpu" : "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
