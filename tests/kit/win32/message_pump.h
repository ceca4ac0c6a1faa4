// Dispatching the messages a test has caused, the way the framework's loop would.
#pragma once

#include <windows.h>

namespace fw {
class Application;
}

// Dispatches every message waiting for this thread: each goes first to the application's
// pre-translation (to the window tree's when no application is given) and is translated
// and dispatched unless that consumed it.
void PumpWaitingMessages(fw::Application* app = nullptr);
