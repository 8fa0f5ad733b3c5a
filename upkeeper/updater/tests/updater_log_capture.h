// The lines of the updater's log ("upkeeper.updater") while a capture
// lives: what a quiet run would have shown in its boxes.
#pragma once

#include <QLoggingCategory>

#include <cstring>
#include <string>
#include <vector>

class UpdaterLogCapture {
 public:
  UpdaterLogCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler(&UpdaterLogCapture::Take);
  }
  ~UpdaterLogCapture() { qInstallMessageHandler(previous_); }
  UpdaterLogCapture(const UpdaterLogCapture&) = delete;
  UpdaterLogCapture& operator=(const UpdaterLogCapture&) = delete;

  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }

 private:
  static void Take(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (context.category && std::strcmp(context.category, "upkeeper.updater") == 0)
      lines().push_back(text.toStdString());
  }
  QtMessageHandler previous_;
};
