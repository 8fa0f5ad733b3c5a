// chatpeer: the loopback chat program for tests and demonstration.
//
//   chatpeer [--handle-file PATH] [--log PATH] [--no-link] [--stay] [ARGUMENT]...
//
// It plays the chat program that the terminal links to: a message window
// whose handle it writes as "%u" to the handle file (by default
// Plugins/chatmain.handle beside the program as it was started, so that it
// can stand in as the terminal's chatmain), that answers the terminal's
// hello with linked (unless --no-link) and writes every link record it
// receives to the log as
//
//   record type=T value=V size=S data=HEX
//
// It first writes its arguments ("arguments: A B" or "no arguments").
// Started by the terminal it gets no options: CHATPEER_HANDLE_FILE and
// CHATPEER_LOG stand in for the two, and with CHATPEER_ONCE set it only
// writes its arguments and ends (a start that a test just watches). Without
// a log it writes to stdout.
//
// Commands, one a line on standard input; each is answered on the log with
// "done COMMAND result=R" once sent (R: what SendMessage answered, or
// "failed" when nothing could be sent):
//
//   request            asks for the current view (20)
//   view FILE          sends the bytes of FILE as a view record (21)
//   unlink [HANDLE]    unlinks itself, or names HANDLE instead (10)
//   linked HANDLE      says linked, naming HANDLE (2)
//   raw HEX            sends the bytes as they are
//   from HANDLE        later records say they come from HANDLE (0: itself)
//   syncexec HANDLE    sends "QXRT_SYNC_EXEC_COMMAND" with an address of
//                      its own to HANDLE (a window of another process)
//   quit
//
// The records go to the window that greeted it last. At the end of its
// input it quits, unless --stay keeps it until it is stopped.
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chat_records.h"
#include "messages.h"

namespace {

constexpr UINT kCommandMessage = WM_USER + 1;

std::string Hex(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

bool FromHex(const std::string& text, std::vector<uint8_t>& out) {
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    const long v = std::strtol(pair.c_str(), &end, 16);
    if (*end) return false;
    out.push_back(uint8_t(v));
  }
  return true;
}

LRESULT SyncExecTarget(LPARAM) { return 7; }

class ChatPeer : public CMessageWindow {
 public:
  ChatPeer(FILE* log, bool answerHello) : log_(log), answerHello_(answerHello) {}

  void Write(const std::string& line) {
    std::fprintf(log_, "%s\n", line.c_str());
    std::fflush(log_);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COPYDATA) {
      OnRecord(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return 0;
    }
    if (message == kCommandMessage) {
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
      if (line) Run(*line);
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }

 private:
  void OnRecord(const COPYDATASTRUCT* cds) {
    if (!cds) return;
    const auto* bytes = static_cast<const uint8_t*>(cds->lpData);
    LinkRecord r;
    if (!DecodeLinkRecord(bytes, cds->cbData, r)) {
      Write("malformed size=" + std::to_string(cds->cbData) + " data=" + Hex(bytes, cds->cbData));
      return;
    }
    Write("record type=" + std::to_string(r.type) + " value=" + std::to_string(r.value) +
          " size=" + std::to_string(cds->cbData) + " data=" + Hex(r.data, r.dataLength));
    if (r.type == LINK_HELLO) {
      terminal_ = HWND(r.value);
      // Answered once the hello's send returned, as a chat program that
      // looks its new partner up first would.
      if (answerHello_) PostMessage(kCommandMessage, 0, LPARAM(new std::string("linked")));
    }
  }

  HWND Sender() const { return from_ ? from_ : m_hWnd; }

  LRESULT Send(const std::vector<uint8_t>& record, bool& sent) {
    COPYDATASTRUCT cds;
    cds.dwData = 0;
    cds.cbData = DWORD(record.size());
    cds.lpData = const_cast<uint8_t*>(record.data());
    sent = terminal_ != 0;
    if (!sent) return 0;
    SetLastError(0);
    const LRESULT r = ::SendMessage(terminal_, WM_COPYDATA, WPARAM(Sender()), reinterpret_cast<LPARAM>(&cds));
    sent = GetLastError() == 0;
    return r;
  }

  static HWND HandleArgument(std::istringstream& in, HWND otherwise) {
    unsigned h = 0;
    return (in >> h) ? HWND(h) : otherwise;
  }

  void Run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::vector<uint8_t> record;
    bool isSend = true;
    if (command == "request") {
      record = MakeLinkRecord(LINK_REQUEST, 0);
    } else if (command == "view") {
      std::string path;
      in >> path;
      std::ifstream file(path, std::ios::binary);
      const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      record = MakeLinkRecord(LINK_VIEW, uint32_t(data.size()), data.data(), data.size());
    } else if (command == "unlink") {
      record = MakeLinkRecord(LINK_UNLINK, uint32_t(HandleArgument(in, m_hWnd)));
    } else if (command == "linked") {
      record = MakeLinkRecord(LINK_LINKED, uint32_t(HandleArgument(in, m_hWnd)));
    } else if (command == "raw") {
      std::string hex;
      in >> hex;
      if (!FromHex(hex, record)) {
        Write("done raw result=failed");
        return;
      }
    } else if (command == "from") {
      from_ = HandleArgument(in, 0);
      isSend = false;
    } else if (command == "syncexec") {
      const HWND target = HandleArgument(in, 0);
      SetLastError(0);
      const LRESULT r = ::SendMessage(target, RegisterWindowMessage("QXRT_SYNC_EXEC_COMMAND"),
                                      reinterpret_cast<WPARAM>(&SyncExecTarget), 0);
      Write("done syncexec result=" + (GetLastError() == 0 ? std::to_string(r) : std::string("failed")));
      return;
    } else if (command == "quit") {
      PostQuitMessage(0);
      return;
    } else {
      Write("unknown command " + command);
      return;
    }
    if (!isSend) {
      Write("done " + command + " result=0");
      return;
    }
    bool sent = false;
    const LRESULT r = Send(record, sent);
    Write("done " + command + " result=" + (sent ? std::to_string(r) : std::string("failed")));
  }

  FILE* log_;
  bool answerHello_;
  HWND terminal_ = 0;
  HWND from_ = 0;
};

std::string Option(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback ? fallback : "";
}

bool Flag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

std::string BesideProgram(const char* argv0, const std::string& name) {
  const std::string program = argv0 ? argv0 : "";
  const size_t slash = program.rfind('/');
  return (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) + "/" + name;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const char* envHandle = std::getenv("CHATPEER_HANDLE_FILE");
  const char* envLog = std::getenv("CHATPEER_LOG");
  const std::string handleFile =
      Option(argc, argv, "--handle-file", envHandle ? envHandle : BesideProgram(argv[0], "Plugins/chatmain.handle").c_str());
  const std::string logPath = Option(argc, argv, "--log", envLog);
  FILE* log = logPath.empty() ? stdout : std::fopen(logPath.c_str(), "a");
  if (!log) return 2;

  // The arguments that are not its own options: what the terminal passed.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--handle-file" || a == "--log") {
      ++i;
      continue;
    }
    if (a == "--no-link" || a == "--stay") continue;
    arguments.push_back(a);
  }
  std::string said = arguments.empty() ? "no arguments" : "arguments:";
  for (const std::string& a : arguments) said += " " + a;
  if (std::getenv("CHATPEER_ONCE")) {
    std::fprintf(log, "%s\n", said.c_str());
    return 0;
  }

  QCoreApplication app(argc, argv);
  ChatPeer peer(log, !Flag(argc, argv, "--no-link"));
  if (!peer.CreateMessageWindow("chatpeer")) return 2;
  peer.Write(said);
  // The handle file is replaced whole: the terminal never reads half of it.
  const std::string tmp = handleFile + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%u", unsigned(peer.GetSafeHwnd()));
    std::fclose(f);
    std::rename(tmp.c_str(), handleFile.c_str());
  }
  peer.Write("window " + std::to_string(unsigned(peer.GetSafeHwnd())));

  const HWND window = peer.GetSafeHwnd();
  const bool stay = Flag(argc, argv, "--stay");
  std::thread([window, stay] {
    std::string line;
    while (std::getline(std::cin, line)) PostMessage(window, kCommandMessage, 0, LPARAM(new std::string(line)));
    if (!stay) PostMessage(window, kCommandMessage, 0, LPARAM(new std::string("quit")));
  }).detach();
  const int code = wp::RunMessageLoop();
  peer.DestroyWindow();
  return code;
}
