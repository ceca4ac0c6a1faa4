/*
 * Empties this thread's message queue, giving each message to pre-translation first and
 * translating and dispatching only the ones it did not consume.
 */
#include "tests/kit/win32/message_pump.h"

#include "framework/application.h"
#include "framework/window.h"

void PumpWaitingMessages(fw::Application* app) {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    const bool consumed =
        app != nullptr ? app->PreTranslateMessage(&msg) : fw::Window::WalkPreTranslateTree(&msg);
    if (!consumed) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
}
