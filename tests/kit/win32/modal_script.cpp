/*
 * Runs scripted test steps from the application's idle calls, and ends modal dialogs that a stuck
 * script leaves open. ScriptApp registers itself in a file-level pointer and starts a thread
 * timer. OnIdle runs one step at a time, and SafetyTick counts timer periods since the last step.
 * StandardBoxAnswerer installs a CBT hook on this thread that answers the system's message boxes
 * from its queue and records what each one showed. The helpers post input messages to given
 * windows and find open dialogs by walking this thread's top-level windows.
 */
#include "tests/kit/win32/modal_script.h"

#include <gtest/gtest.h>

namespace {

// The timer and hook callbacks take no object, so they reach only the most recently constructed
// ScriptApp and answerer through these pointers.
ScriptApp* g_script = nullptr;
StandardBoxAnswerer* g_answerer = nullptr;

constexpr UINT kSafetyPeriodMs = 100;
constexpr int kSafetyTicks = 80;  // 8 s without a step

struct Search {
  const fw::RuntimeClass* runtimeClass;
  fw::Dialog* found;
};

// EnumThreadWindows callback: skips hidden windows and stops at the first visible window whose
// bound object is of the searched class, so when several match, the first one enumerated wins.
BOOL CALLBACK FindDialog(HWND hwnd, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (!::IsWindowVisible(hwnd)) return TRUE;
  fw::Window* object = fw::Window::FromHandlePermanent(hwnd);
  if (object != nullptr && object->IsKindOf(search->runtimeClass)) {
    search->found = static_cast<fw::Dialog*>(object);
    return FALSE;
  }
  return TRUE;
}

// Ends each visible modal framework dialog with the result -2 and counts it; returning TRUE keeps
// the enumeration going over all of the thread's top-level windows.
BOOL CALLBACK EndStranded(HWND hwnd, LPARAM parameter) {
  fw::Window* object = fw::Window::FromHandlePermanent(hwnd);
  if (object != nullptr && object->IsKindOf(FW_RUNTIME_CLASS(fw::Dialog)) &&
      static_cast<fw::Dialog*>(object)->IsModal() && ::IsWindowVisible(hwnd)) {
    static_cast<fw::Dialog*>(object)->EndDialog(-2);
    ++*reinterpret_cast<int*>(parameter);
  }
  return TRUE;
}

}  // namespace

// The timer has no window, so its ticks reach SafetyTick through whichever loop of this thread is
// dispatching, a modal dialog's loop included.
ScriptApp::ScriptApp() {
  g_script = this;
  timer_ = ::SetTimer(nullptr, 0, kSafetyPeriodMs, &SafetyTick);
}

ScriptApp::~ScriptApp() {
  if (timer_ != 0) ::KillTimer(nullptr, timer_);
  if (g_script == this) g_script = nullptr;
  // Steps still queued at destruction fail the test instead of being dropped silently.
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " script steps never ran";
}

bool ScriptApp::OnIdle(long count) {
  // CxDialog asks with the count 100 before every message of its loop, also right after
  // the dialog was ended: steps wait for the loop's own idle calls, which come only
  // while the dialog is running and its queue is empty.
  MSG waiting;
  if (count != kModalCheckCount && !steps_.empty() &&
      !::PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE)) {
    // The step is taken off the queue before it runs, so a step that queues more steps or opens a
    // nested dialog finds the queue already advanced.
    auto step = std::move(steps_.front());
    steps_.pop_front();
    ticksSinceStep_ = 0;
    step();
  }
  const bool more = fw::Application::OnIdle(count);
  // Reports more idle work while steps remain, whatever the base class returned.
  return more || !steps_.empty();
}

void CALLBACK ScriptApp::SafetyTick(HWND, UINT, UINT_PTR, DWORD) {
  // Counts one tick per period, and acts only after kSafetyTicks periods pass with no step; it
  // then restarts the count.
  if (g_script == nullptr || ++g_script->ticksSinceStep_ < kSafetyTicks) return;
  g_script->ticksSinceStep_ = 0;
  int ended = 0;
  ::EnumThreadWindows(::GetCurrentThreadId(), &EndStranded, reinterpret_cast<LPARAM>(&ended));
  // The test fails only when a dialog was actually ended; stranded_ keeps the running total that
  // Stranded() reports.
  if (ended > 0) {
    g_script->stranded_ += ended;
    ADD_FAILURE() << ended << " dialog(s) still open with " << g_script->steps_.size()
                  << " step(s) left; ended by the safety timer";
  }
}

fw::Dialog* FindOpenDialog(const fw::RuntimeClass* runtimeClass) {
  Search search{runtimeClass, nullptr};
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void TypeText(HWND edit, const std::string& text) {
  // One WM_CHAR per byte, so multibyte text arrives byte by byte; nothing is handled until a loop
  // dispatches the posted messages.
  for (unsigned char ch : text) ::PostMessageA(edit, WM_CHAR, ch, 1);
}

void PressKey(HWND target, UINT vk) {
  ::PostMessageA(target, WM_KEYDOWN, vk, 1);
  ::PostMessageA(target, WM_KEYUP, vk, 0xC0000001);
}

void ClickButton(HWND button) {
  RECT client;
  ::GetClientRect(button, &client);
  // The centre in client coordinates: an 80 by 24 client area gives (40, 12).
  const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
  ::PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  ::PostMessageA(button, WM_LBUTTONUP, 0, middle);
}

std::string WindowText(HWND hwnd) {
  char text[4096] = "";
  ::GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

StandardBoxAnswerer::StandardBoxAnswerer() {
  g_answerer = this;
  // A thread hook, so it sees activations on this thread only, including those inside the system
  // box's own modal loop.
  hook_ = ::SetWindowsHookExA(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId());
}

StandardBoxAnswerer::~StandardBoxAnswerer() {
  if (hook_ != nullptr) ::UnhookWindowsHookEx(hook_);
  if (g_answerer == this) g_answerer = nullptr;
}

LRESULT CALLBACK StandardBoxAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && g_answerer != nullptr) {
    // For HCBT_ACTIVATE, wParam is the window being activated.
    auto hwnd = reinterpret_cast<HWND>(wParam);
    char name[32] = "";
    ::GetClassNameA(hwnd, name, sizeof name);
    // The framework's dialogs are bound to objects; the system's box is not.
    if (std::string(name) == "#32770" && fw::Window::FromHandlePermanent(hwnd) == nullptr) {
      // Keeps the caption, the text of the first static that is not an icon, and whether any icon
      // static holds an icon.
      Seen box;
      box.caption = WindowText(hwnd);
      for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr;
           child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Static") != 0) continue;
        if ((::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
          box.hasIcon = box.hasIcon || ::SendMessageA(child, STM_GETICON, 0, 0) != 0;
        } else if (box.text.empty()) {
          box.text = WindowText(child);
        }
      }
      int button = IDOK;
      if (!g_answerer->answers.empty()) {
        button = g_answerer->answers.front();
        g_answerer->answers.pop_front();
      }
      // Only once per box: activation can come again.
      if (::GetPropA(hwnd, "answered") == nullptr) {
        ::SetPropA(hwnd, "answered", reinterpret_cast<HANDLE>(1));
        // The click is posted rather than sent, so the box handles it from its own loop once
        // activation has finished.
        g_answerer->seen.push_back(box);
        ::PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, button)));
      }
    }
  }
  // Every event is passed on, so other hooks still see it.
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
