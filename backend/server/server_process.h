// quorvel-backend as a child process, for the tests and benchmarks that measure or kill a
// server of its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace backend {

// A fresh folder under /tmp for a server's data, removed with everything in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "quorvel-backend");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class ServerProcess {
 public:
  // Starts "program --data dataDir serve" with ports chosen by the system and the given
  // further arguments, and waits until it listens (at most 15 seconds).
  ServerProcess(const std::string& program, const std::string& dataDir, std::vector<std::string> extra = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool started() const { return pid_ > 0 && port_ > 0; }
  pid_t pid() const { return pid_; }
  int tradingPort() const { return port_; }
  int port(const std::string& name) const;
  void Kill();      // SIGKILL: no chance to write anything more
  int Terminate();  // SIGTERM; the exit status
  long residentKilobytes() const;  // VmRSS of the process
  double cpuSeconds() const;       // user and system time of all its threads so far

 private:
  std::string dataDir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace backend
