// What the tests and benchmarks of the whole terminal share: steps run from
// the running program's event loop, keys and clicks into its dialogs, and
// the work folder and server list that point it at loopback peers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "messages.h"
#include "profile.h"
#include "server_config.h"
#include "terminal_app.h"
#include "ui_qt.h"
#include "user_folders.h"
#include "wnd.h"

// Steps run one after another from the event loop of the running program:
// each is tried every 50 ms until it answers true.
class Script {
 public:
  Script() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (busy_ || next_ >= steps_.size()) return;
      busy_ = true;  // a step may run a nested loop; the timer fires inside it
      if (steps_[next_]()) ++next_;
      busy_ = false;
    });
  }
  void Then(std::function<bool()> step) { steps_.push_back(std::move(step)); }
  void Start() { timer_.start(50); }
  // For another start of the program: the steps so far go.
  void Clear() {
    timer_.stop();
    steps_.clear();
    next_ = 0;
  }
  bool Done() const { return next_ >= steps_.size(); }
  size_t Reached() const { return next_; }

 private:
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  bool busy_ = false;
  QTimer timer_;
};

// Runs the terminal's application object (made by the caller) in this
// process, with the script's steps turning in its event loop.
inline int RunTerminalScript(Script& script) {
  script.Start();
  char program[] = "termmain";
  char* argv[] = {program, nullptr};
  return AfxWinMain(1, argv);
}

inline QWidget* Control(CWnd* dialog, UINT id) {
  CWnd* c = dialog ? dialog->GetDlgItem(int(id)) : nullptr;
  return c ? wp::ui::WidgetOf(c->m_hWnd) : nullptr;
}

// The text field inside an edit control.
inline QLineEdit* Field(CWnd* dialog, UINT id) {
  QWidget* w = Control(dialog, id);
  return w ? w->findChild<QLineEdit*>() : nullptr;
}

// Keys typed into a field that has the focus, as a user would.
inline void TypeInto(CWnd* dialog, UINT id, const char* text) {
  dialog->GetDlgItem(int(id))->SetFocus();
  QTest::keyClicks(Field(dialog, id), text);
  wp::PumpMessages();
}

// The active window when it has that caption (a modal dialog of the run).
inline CWnd* ActiveWindowCaptioned(const char* caption) {
  CWnd* active = CWnd::FromHandle(::GetActiveWindow());
  CString text;
  if (active) active->GetWindowText(text);
  return active && text == caption ? active : nullptr;
}

// The service number of the quote service in the server list.
constexpr int kQuoteService = 5;

// A work folder with the tables the terminal reads at start, and the
// profile and user settings pointed at it.
inline bool PrepareTerminalWork(const std::string& work) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(work + "/data", ec);
  for (const char* table : {"hzk.txt", "hdyz.txt"}) {
    fs::copy_file(std::string(QUILL_BIN_DIR) + "/data/" + table, work + "/data/" + table, ec);
    if (ec) return false;
  }
  setenv("QUILL_WORK_DIR", (work + "/").c_str(), 1);
  AfxGetProfile().SetWorkDirectory((work + "/").c_str());
  wp::SetUserConfigFolder(work + "/config");
  return true;
}

// The server list names the sign centre at its loopback address and the
// quote service; no running terminal is on record.
inline void PointServersAt(const std::string& work, const std::string& signCentre) {
  auto& servers = quill::settings::GetServerConfig();
  servers.SetAppFolder(work + "/");
  servers.m_isp = "其它";
  servers.m_serverAlias = signCentre;
  servers.m_serverTypes = {kQuoteService};
  servers.Save();
  WriteInstanceWindow(0);
}

inline void ForgetTerminalWork() {
  quill::settings::GetServerConfig().SetAppFolder("");
  wp::SetUserConfigFolder("");
}
