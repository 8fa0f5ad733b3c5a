// A program with web views on the offscreen platform: no GPU here, no
// sandbox for root, and the GL contexts shared as the web engine needs.
// Called before the application object is made.
#pragma once

#include <unistd.h>

#include <QCoreApplication>

inline void PrepareHeadlessWebEngine() {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").isEmpty())
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", geteuid() == 0 ? "--no-sandbox --disable-gpu" : "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
