#include "session/session.h"

#include <cstdio>
#include <cstring>

#include "bus/contracts/hub_commands.h"
#include "push/dispatcher.h"
#include "session/session_texts.h"

namespace session {

Session* Session::current_ = nullptr;

Session::Session(BusEntry bus, HostBus& hostBus, Platform& platform)
    : bus_(bus), hostBus_(hostBus), platform_(platform) {
  current_ = this;
}

Session::~Session() {
  if (current_ == this) current_ = nullptr;
}

bool Session::Run() {
  if (StartUp() && LoginLoop() && Bootstrap()) {
    RunMainWindow();
    Shutdown();
    return false;
  }
  // Ended before the main window: no logout, the hub is left as start-up left it.
  platform_.ShowWaiting("");
  if (resourcesLoaded_) platform_.FreeResources();
  resourcesLoaded_ = false;
  return false;
}

void Session::Log(int level, const char* text) { hub::WriteErrorLog(bus_, level, text); }

std::string Session::ConfigPath(const char* file) const {
  return std::string(".\\Config\\Common\\") + file;
}

std::string Session::ProgramFile(const char* relative) const {
  return platform_.ProgramDirectory() + "\\" + relative;
}

std::string Session::Today() const {
  const LocalTime now = platform_.Now();
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", now.year, now.month, now.day);
  return text;
}

void Session::ReportFailure(const char* err) {
  platform_.ShowWaiting("");
  Log(1, err);
  platform_.standardMessageBox(err, 0);
}

int BUS_CALL Session::ConnectionStatusCallback(int32_t gateway, int32_t status) {
  Session* session = current_;
  if (session != nullptr) push::onConnectionStatus(session->bus_, session->events_, gateway, status);
  return 0;
}

int BUS_CALL Session::LineCallback(int32_t, const char*) {
  // The line's function number is read and ignored: nothing arrives this way that the
  // host acts on.
  return 0;
}

}  // namespace session
