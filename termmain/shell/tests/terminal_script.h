// What the tests and benchmarks of the whole terminal share: steps run from
// the running program's event loop, keys and clicks into its dialogs, and
// the work folder and server list that point it at loopback peers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "info_pages.h"
#include "messages.h"
#include "peer_process.h"
#include "profile.h"
#include "server_config.h"
#include "terminal_app.h"
#include "ui_qt.h"
#include "user_folders.h"
#include "web_query.h"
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

// A loopback address that refuses every connection at once: a port this
// process holds bound and never listens on, so that no other program can
// serve it for the life of the process.
inline const std::string& RefusingWebAddress() {
  static const std::string address = [] {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return std::string("http://127.0.0.1:1");
    return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  }();
  return address;
}

// The web service and every information site at root ("" gives them back
// to the program's ini file).
inline void PointWebPagesAt(const std::string& root) {
  SetWebServiceBase(root);
  for (int i = 0; i < int(InfoSite::Count); ++i) SetInfoSiteRoot(InfoSite(i), root);
}

// What the environment named for the user's settings before a run (none:
// nothing was set).
inline std::optional<std::string>& ConfigHomeBeforeTheRun() {
  static std::optional<std::string> saved;
  return saved;
}

// A work folder with the tables the terminal reads at start, and the
// profile and user settings pointed at it. The terminal of a test runs
// from the build's program folder, whose termmain.ini the run command
// fills with the web service of a display run: its pages go to an address
// that refuses them instead, so that the test account's signed queries
// reach no web service of a run and no outside site. The programs it
// starts (the updater, the chat program) keep their user settings in the
// work folder too.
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
  const char* home = std::getenv("XDG_CONFIG_HOME");
  ConfigHomeBeforeTheRun() = home ? std::optional<std::string>(home) : std::nullopt;
  setenv("XDG_CONFIG_HOME", (work + "/children-config").c_str(), 1);
  PointWebPagesAt(RefusingWebAddress());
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

// The loopback quote server (its arguments after the address and port)
// and the sign centre that accepts `account` (user:password) and names the
// quote server, for a run of the whole terminal in the work folder: the
// server list points at them and the quote server logs into
// QuoteLog(). False, with the reason in Error(), when one did not start.
class CTerminalPeers {
 public:
  bool Start(const std::string& work, const std::vector<std::string>& quoteArgs, const std::string& account) {
    std::vector<std::string> argv = {QUILL_BIN_DIR "/quoteserver", "--address", "127.0.0.1", "--port", "0"};
    argv.insert(argv.end(), quoteArgs.begin(), quoteArgs.end());
    quoteLog_ = work + "/quoteserver.log";
    if (!quote_.StartServer(argv, quoteLog_, &quotePort_)) {
      error_ = "the quote server did not start";
      return false;
    }
    const std::string signAddress = quill::tools::StartSignCentre(
        sign_, QUILL_BIN_DIR "/signcentre",
        {"--user", account, "--server", "127.0.0.1:" + std::to_string(quotePort_) + ":loopback"}, work);
    if (signAddress.empty()) {
      error_ = "the sign centre did not start";
      return false;
    }
    PointServersAt(work, signAddress);
    return true;
  }
  const std::string& Error() const { return error_; }
  int QuotePid() const { return quote_.pid(); }
  uint16_t QuotePort() const { return quotePort_; }
  const std::string& QuoteLog() const { return quoteLog_; }

 private:
  quill::tools::CPeerProcess quote_, sign_;
  uint16_t quotePort_ = 0;
  std::string quoteLog_, error_;
};

inline void ForgetTerminalWork() {
  quill::settings::GetServerConfig().SetAppFolder("");
  wp::SetUserConfigFolder("");
  if (ConfigHomeBeforeTheRun()) setenv("XDG_CONFIG_HOME", ConfigHomeBeforeTheRun()->c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  PointWebPagesAt("");
}
