// Starting the loopback peers and the outside programs that tests talk to,
// so that tests running side by side never meet: each peer gets an address
// of its own in 127.0.0.0/8 (the sign centre's port is fixed), our own
// servers take a free port and name it when they are ready, and every
// process is stopped by its own pid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quill::tools {

// A loopback address that no other test is likely to pick (127.100.0.1 to
// 127.250.255.254, drawn at random).
std::string UniqueLoopbackAddress();
// A port on the address that nothing listens on now; 0 when none is found.
uint16_t FreePortOn(const std::string& address);
// Waits until something accepts on address:port.
bool WaitForPort(const std::string& address, uint16_t port, int timeoutMs = 10000);

class CPeerProcess {
 public:
  CPeerProcess() = default;
  CPeerProcess(const CPeerProcess&) = delete;
  CPeerProcess& operator=(const CPeerProcess&) = delete;
  ~CPeerProcess() { Stop(); }

  // Runs argv[0] with its output in logPath; the descriptors of keepFds
  // stay open in it (the rest close on exec). withInput gives it a pipe as
  // its standard input, which Send writes to.
  bool Start(const std::vector<std::string>& argv, const std::string& logPath, const std::vector<int>& keepFds = {},
             bool withInput = false);
  // One line (a line feed is added) to its standard input.
  bool Send(const std::string& line);
  // Runs one of our loopback servers with its output in logPath and waits
  // for its "listening on" line; false when it ended first (its address was
  // taken) or stayed silent.
  // The port it names is returned through *port.
  bool StartServer(const std::vector<std::string>& argv, const std::string& logPath,
                   uint16_t* port = nullptr, int timeoutMs = 10000);
  // Its input closed, SIGTERM, then SIGKILL when it does not end.
  void Stop();
  // Whether it ended (then with its wait status in *status); a process
  // that ended is no longer stopped.
  bool Exited(int* status = nullptr);
  bool Running() { return pid_ > 0 && !Exited(); }
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int input_ = -1;
};

// The loopback sign centre (the signcentre program at `program`) on port
// 4010 of an address of its own, with `args` after the address; the
// address, or "" when it did not start.
std::string StartSignCentre(CPeerProcess& process, const std::string& program,
                            const std::vector<std::string>& args, const std::string& logFolder);

}  // namespace quill::tools
