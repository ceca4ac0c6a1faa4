/*
 * Runs a server program as a child process for tests: the constructor forks, execs it on loopback
 * with system-chosen ports and polls the data folder until a trading port appears; Kill or
 * Terminate end and reap it, and the /proc readers sample it meanwhile.
 */
#include "backend/server/server_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "backend/server/frame_client.h"

namespace backend {

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp replaces the six X's in place and creates a folder with a unique name; when it fails,
  // the plain prefix path is used.
  const char* made = mkdtemp(pattern.data());
  path_ = made != nullptr ? made : "/tmp/" + prefix;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ServerProcess::ServerProcess(const std::string& program, const std::string& dataDir, std::vector<std::string> extra)
    : dataDir_(dataDir) {
  // Cleared before the child starts, so a ports file left by an earlier server in this folder is
  // not read as this one's.
  std::remove((dataDir + "/server.ports").c_str());
  pid_ = fork();
  if (pid_ == 0) {
    std::vector<std::string> args = {program,          "--data",        dataDir, "serve", "--host", "127.0.0.1",
                                     "--trading-port", "0",             "--quote-port",   "0",
                                     "--admin-port",   "0",             "--log-level",    "warn",
                                     "--web-port",     "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit leaves the parent's copied exit handlers unrun.
    _exit(127);
  }
  // Up to 300 tries 50 ms apart, about 15 seconds; if no port appears, port_ stays 0 and started()
  // is false.
  for (int i = 0; i < 300 && port_ == 0; ++i) {
    port_ = portOf(dataDir, "trading");
    if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) Kill();
}

int ServerProcess::port(const std::string& name) const { return portOf(dataDir_, name); }

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Reset after reaping, so the destructor and later calls do nothing.
  pid_ = -1;
}

int ServerProcess::Terminate() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // -1 also when the child ended by a signal instead of exiting.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double ServerProcess::cpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text;
  std::getline(stat, text);
  // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  // The command name may contain spaces or parentheses, so counting starts after the last ')';
  // skipping ") " leaves the stream at field 3.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stoull(field);
    if (n == 15) stime = std::stoull(field);
  }
  // Clock ticks over ticks per second; 0 when the stat file is absent.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ServerProcess::residentKilobytes() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    std::string rest;
    // Drops the rest of a non-matching line so the next token read is a key.
    std::getline(status, rest);
  }
  return 0;
}

}  // namespace backend
