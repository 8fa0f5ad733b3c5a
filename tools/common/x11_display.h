// A display of its own for the tests and benchmarks that need a real X
// server: Xvfb on a free display number with a small window manager, so
// that windows are mapped, activated and decorated as on a desktop, and
// keys and clicks go through the server (xdotool).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "peer_process.h"

namespace quill::tools {

class CX11Display {
 public:
  CX11Display() = default;
  CX11Display(const CX11Display&) = delete;
  CX11Display& operator=(const CX11Display&) = delete;
  ~CX11Display() { Stop(); }

  // Starts Xvfb (screen width x height x 24) and openbox, and waits until
  // the window manager manages the screen; the logs go to logFolder.
  // False, with the reason in Error(), when either is missing or fails.
  bool Start(const std::string& logFolder, int width = 1600, int height = 1000);
  void Stop();

  // ":N" of the running server, "" before Start.
  const std::string& Name() const { return name_; }
  const std::string& Error() const { return error_; }
  // The X server's process (its processor time is the drawing's share).
  int ServerPid() const { return server_.pid(); }

 private:
  CPeerProcess server_, manager_;
  std::string name_, error_;
};

// Whether the programs a real display needs are installed (Xvfb, openbox,
// xdotool); tests skip with the missing one named.
std::string MissingX11Program();

// Runs xdotool with args on the display and waits for it (at most
// timeoutMs), calling pump every few milliseconds meanwhile so that the
// caller's event loop keeps reading what the keys and clicks bring.
bool RunXdotool(const std::string& display, const std::vector<std::string>& args,
                const std::function<void()>& pump, int timeoutMs = 20000);

}  // namespace quill::tools
