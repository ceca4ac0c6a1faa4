/*
 * Runs the host's whole session from application start-up: InitInstance builds the platform and
 * the session over the host's bus entry, lends the session's state to the shared command context
 * only while Run lasts, and returns Run's result. PreTranslateMessage offers each window message
 * to the session before the framework sees it.
 */
#include "host/carvost_app.h"

#include <windows.h>

#include "bus/host_bus.h"
#include "host/host_bus_entries.h"
#include "host/host_commands.h"
#include "host/win32_platform.h"
#include "session/session.h"

CarvostApp::CarvostApp() = default;
CarvostApp::~CarvostApp() = default;

bool CarvostApp::InitInstance() {
  platform_ = std::make_unique<Win32Platform>(HostEntry(), *this);
  session_ = std::make_unique<session::Session>(HostEntry(), TheHostBus(), *platform_);
  // The host's command handler reads the session's state and reaches its reconnect.
  host_commands::HostCommandContext& context = TheHostCommandContext();
  context.update = &session_->Update();
  context.commandLine = session_.get();
  context.reconnector = session_.get();
  const bool run = session_->Run();
  // Reset after Run so that the handler cannot reach a session that ExitInstance will destroy.
  context.update = &TheUpdateInfo();
  context.commandLine = nullptr;
  context.reconnector = nullptr;
  return run;  // always false: the process ends after the session
}

bool CarvostApp::PreTranslateMessage(MSG* msg) {
  if (session_ != nullptr &&
      session_->PreTranslate({static_cast<uint32_t>(reinterpret_cast<uintptr_t>(msg->hwnd)),
                              msg->message, static_cast<uint32_t>(msg->wParam),
                              static_cast<int32_t>(msg->lParam)})) {
    return true;
  }
  return fw::Application::PreTranslateMessage(msg);
}

int CarvostApp::ExitInstance() {
  // The session is released before the platform, because the session was built over a reference to
  // *platform_.
  session_.reset();
  platform_.reset();
  return fw::Application::ExitInstance();
}
