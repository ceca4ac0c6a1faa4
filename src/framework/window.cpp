/*
 * Binds C++ window objects to window handles in process-wide maps and routes each bound window's
 * messages through FrameworkWindowProc to the object's virtual WindowProc. CreateEx installs a
 * thread-local CBT hook, so the object is bound and subclassed as soon as its window exists,
 * before WM_NCCREATE reaches it. At WM_NCDESTROY the previous procedure is put back, the object is
 * unbound and PostNcDestroy runs. FromHandle gives unbound windows temporary objects, kept per
 * thread until DeleteTempMap. The message being handled is kept per thread so that Default can
 * pass it on.
 */
#include "framework/window.h"

#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace fw {

FW_IMPLEMENT_RUNTIME_CLASS(Window, Object)

namespace {

// The process-wide handle maps. Windows of several threads may be bound, so every
// access holds the lock; no call out of this file is made while holding it.
class HandleMaps {
 public:
  // Looks only in the permanent map, so temporary objects are never returned here.
  Window* Find(HWND hwnd) {
    Guard g(lock_);
    auto it = permanent_.find(hwnd);
    return it == permanent_.end() ? nullptr : it->second;
  }
  bool Add(HWND hwnd, Window* window) {
    Guard g(lock_);
    // Fails when the handle is already bound, so a handle has at most one permanent object.
    return permanent_.emplace(hwnd, window).second;
  }
  void Remove(HWND hwnd, Window* window) {
    Guard g(lock_);
    auto it = permanent_.find(hwnd);
    // Erases only this object's entry, so an entry made by another object for the same handle is
    // left alone.
    if (it != permanent_.end() && it->second == window) permanent_.erase(it);
  }
  bool IsBound(HWND hwnd, const Window* window) {
    Guard g(lock_);
    auto it = permanent_.find(hwnd);
    return it != permanent_.end() && it->second == window;
  }
  // Temporary objects belong to the thread that asked for them.
  Window* FindTemp(HWND hwnd) {
    Guard g(lock_);
    auto it = temp_.find(hwnd);
    return it == temp_.end() ? nullptr : it->second.window;
  }
  Window* AddTemp(HWND hwnd, Window* window) {
    Guard g(lock_);
    // When another thread added a temporary object for this handle first, emplace keeps that
    // entry, which is returned, and the caller deletes its own.
    auto [it, added] = temp_.emplace(hwnd, Temp{window, ::GetCurrentThreadId()});
    return it->second.window;
  }
  // The entries are removed under the lock and handed back, so the objects are deleted after the
  // lock is released; the SRW lock is not recursive and ~Window takes it again.
  std::vector<Window*> TakeTemps(DWORD thread) {
    std::vector<Window*> out;
    Guard g(lock_);
    for (auto it = temp_.begin(); it != temp_.end();) {
      if (it->second.thread == thread) {
        out.push_back(it->second.window);
        it = temp_.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }

 private:
  struct Guard {
    explicit Guard(SRWLOCK& l) : lock(l) { ::AcquireSRWLockExclusive(&lock); }
    ~Guard() { ::ReleaseSRWLockExclusive(&lock); }
    SRWLOCK& lock;
  };
  struct Temp {
    Window* window;
    DWORD thread;
  };
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::unordered_map<HWND, Window*> permanent_;
  std::unordered_map<HWND, Temp> temp_;
};

// Never destroyed: window objects of modules may outlive the library's static data at
// process exit and still unbind themselves.
HandleMaps& Maps() {
  static HandleMaps* maps = new HandleMaps;
  return *maps;
}

// The message being handled on this thread, for Default().
struct CurrentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Saved and restored around each message, so nested sent messages do not overwrite an outer
// handler's message.
thread_local CurrentMessage t_current{};

// The object waiting for the window that the running creation makes first.
thread_local Window* t_creating = nullptr;

bool IsCtlColor(UINT message) {
  // Covers the seven WM_CTLCOLOR* messages, from WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC.
  return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The system may create the thread's input-method window inside the first creation of
// a thread; it is never the window the object waits for.
bool IsImeWindow(HWND hwnd) {
  char name[8] = {};
  // The 8-byte buffer truncates longer class names to seven characters, so a length of 3 means a
  // three-character name.
  return ::GetClassNameA(hwnd, name, sizeof name) == 3 && lstrcmpiA(name, "IME") == 0;
}

}  // namespace

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && t_creating != nullptr &&
      !IsImeWindow(reinterpret_cast<HWND>(wParam))) {
    Window* window = t_creating;
    // Cleared before binding, so windows created later in the same creation, such as children made
    // in WM_CREATE, do not bind to this object.
    t_creating = nullptr;
    window->BindCreatingWindow(reinterpret_cast<HWND>(wParam));
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Keeps the outer waiting object, so a creation started while another is running restores it
// afterwards. When the hook cannot be installed, nothing binds and CreateEx returns false.
Window::CreationScope::CreationScope(Window* window)
    : previous(t_creating),
      hook(::SetWindowsHookExA(WH_CBT, CreationHook, nullptr, ::GetCurrentThreadId())) {
  t_creating = window;
}

Window::CreationScope::~CreationScope() {
  t_creating = previous;
  if (hook != nullptr) ::UnhookWindowsHookEx(hook);
}

void Window::BindCreatingWindow(HWND hwnd) {
  // When Attach refuses, the window keeps its class procedure and is not routed through this
  // object.
  if (!Attach(hwnd)) return;
  PreSubclassWindow();
  previousProc_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
      hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameworkWindowProc)));
}

LRESULT CALLBACK FrameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = Maps().Find(hwnd);
  // A window with no bound object gets plain default processing.
  if (window == nullptr) return ::DefWindowProcA(hwnd, message, wParam, lParam);
  CurrentMessage saved = t_current;
  t_current = {hwnd, message, wParam, lParam};
  LRESULT result = window->WindowProc(message, wParam, lParam);
  t_current = saved;
  if (message == WM_NCDESTROY) {
    // The window is gone: unbind and give the object its last call.
    WNDPROC previous = window->previousProc_;
    // The previous procedure is put back only while ours is still installed; if another procedure
    // has been set on top, it is left.
    if (previous != nullptr &&
        ::GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&FrameworkWindowProc)) {
      ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    }
    window->previousProc_ = nullptr;
    window->Detach();
    // Nothing touches the object after this call, so PostNcDestroy may delete it.
    window->PostNcDestroy();
  }
  return result;
}

Window::Window() = default;

Window::~Window() {
  if (hwnd_ == nullptr) return;
  // Temporary objects reach this point with hwnd_ already cleared; this covers an object whose
  // handle is not bound to it.
  if (!Maps().IsBound(hwnd_, this)) return;  // a temporary object owns no window
  // DestroyWindow works only on the window's own thread. Inside the destructor, virtual calls
  // reach Window's own versions, so derived handlers and PostNcDestroy do not run.
  if (::IsWindow(hwnd_) && ::GetWindowThreadProcessId(hwnd_, nullptr) == ::GetCurrentThreadId()) {
    ::DestroyWindow(hwnd_);  // unbinds through WM_NCDESTROY
  }
  // Still bound: the window belongs to another thread or survived destruction, so the procedure is
  // restored when it still exists, or else only the map entry is dropped.
  if (hwnd_ != nullptr) {
    if (previousProc_ != nullptr && ::IsWindow(hwnd_)) UnsubclassWindow();
    else Detach();
  }
}

Window* Window::FromHandlePermanent(HWND hwnd) {
  return hwnd == nullptr ? nullptr : Maps().Find(hwnd);
}

Window* Window::FromHandle(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  if (Window* window = Maps().Find(hwnd)) return window;
  if (Window* temp = Maps().FindTemp(hwnd)) return temp;
  auto* temp = new Window;
  temp->hwnd_ = hwnd;
  Window* kept = Maps().AddTemp(hwnd, temp);
  if (kept != temp) {
    // Cleared first so that ~Window returns at once and the window is left untouched.
    temp->hwnd_ = nullptr;
    delete temp;
  }
  return kept;
}

void Window::DeleteTempMap() {
  for (Window* temp : Maps().TakeTemps(::GetCurrentThreadId())) {
    temp->hwnd_ = nullptr;
    delete temp;
  }
}

bool Window::Attach(HWND hwnd) {
  // Refuses when this object already holds a handle or the handle belongs to another object.
  if (hwnd == nullptr || hwnd_ != nullptr) return false;
  if (!Maps().Add(hwnd, this)) return false;
  hwnd_ = hwnd;
  return true;
}

HWND Window::Detach() {
  HWND hwnd = hwnd_;
  if (hwnd != nullptr) Maps().Remove(hwnd, this);
  hwnd_ = nullptr;
  return hwnd;
}

bool Window::SubclassWindow(HWND hwnd) {
  if (hwnd == nullptr || !::IsWindow(hwnd)) return false;
  if (!Attach(hwnd)) return false;
  PreSubclassWindow();
  LONG_PTR previous = ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC,
                                          reinterpret_cast<LONG_PTR>(&FrameworkWindowProc));
  if (previous == reinterpret_cast<LONG_PTR>(&FrameworkWindowProc)) {
    // Bound before by an object that left without restoring: nothing sensible to
    // chain to but the default procedure.
    previous = reinterpret_cast<LONG_PTR>(&::DefWindowProcA);
  }
  previousProc_ = reinterpret_cast<WNDPROC>(previous);
  return true;
}

bool Window::SubclassDlgItem(int id, Window* parent) {
  if (parent == nullptr || parent->hwnd_ == nullptr) return false;
  // GetDlgItem gives null for an unknown id, and SubclassWindow then fails.
  return SubclassWindow(::GetDlgItem(parent->hwnd_, id));
}

HWND Window::UnsubclassWindow() {
  if (hwnd_ == nullptr) return nullptr;
  if (previousProc_ != nullptr) {
    ::SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    previousProc_ = nullptr;
  }
  return Detach();
}

const char* Window::RegisterWindowClass(UINT classStyle, HCURSOR cursor, HBRUSH background,
                                        HICON icon) {
  // One name per property set; the texts live as long as the process.
  char text[96];
  // For example, style CS_DBLCLKS (8), a null cursor, brush 6 and a null icon give
  // "FwWindow:8:0:6:0".
  std::snprintf(text, sizeof text, "FwWindow:%x:%llx:%llx:%llx", classStyle,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(cursor)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(background)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(icon)));
  static SRWLOCK lock = SRWLOCK_INIT;
  static std::set<std::string> names;
  ::AcquireSRWLockExclusive(&lock);
  // Set nodes do not move, so the pointer stays valid for the whole process; a repeated name
  // returns the stored copy.
  const char* name = names.insert(text).first->c_str();
  ::ReleaseSRWLockExclusive(&lock);
  // Registration runs outside the lock; RegisterFrameworkClass tolerates a race with another
  // thread.
  return RegisterFrameworkClass(name, classStyle, cursor, background, icon) ? name : nullptr;
}

HINSTANCE FrameworkModule() {
  // The module containing FrameworkWindowProc, taken without adding a reference; on failure the
  // result is null.
  HINSTANCE module = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&FrameworkWindowProc), &module);
  return module;
}

bool RegisterFrameworkClass(const char* name, UINT classStyle, HCURSOR cursor, HBRUSH background,
                            HICON icon) {
  const HINSTANCE module = FrameworkModule();
  WNDCLASSA existing{};
  // An existing class is accepted as it is, without comparing its properties.
  if (::GetClassInfoA(module, name, &existing)) return true;
  WNDCLASSA wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = ::DefWindowProcA;  // objects subclass their windows at creation
  wc.hInstance = module;
  wc.hCursor = cursor != nullptr ? cursor : ::LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  // RegisterClassA fails when another thread registered the name in between, so the class is
  // looked up again.
  return ::RegisterClassA(&wc) != 0 || ::GetClassInfoA(module, name, &existing);
}

bool Window::Create(const char* className, const char* windowName, DWORD style,
                    const RECT& rect, Window* parent, UINT id) {
  if (className == nullptr) {
    // The system colour index plus one serves as the class brush, here the window colour.
    className = RegisterWindowClass(CS_DBLCLKS, nullptr,
                                    reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    if (className == nullptr) return false;
  }
  // For example, the rect {10, 20, 110, 70} becomes x 10, y 20, width 100, height 50.
  return CreateEx(0, className, windowName, style, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top,
                  parent != nullptr ? parent->hwnd_ : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)));
}

bool Window::CreateEx(DWORD exStyle, const char* className, const char* windowName,
                      DWORD style, int x, int y, int width, int height, HWND parent,
                      HMENU menuOrId, void* param) {
  // An object already bound to a window cannot create another.
  if (hwnd_ != nullptr) return false;
  const HINSTANCE module = FrameworkModule();
  HWND hwnd;
  {
    // The scope ends as soon as CreateWindowExA returns, so the hook is removed and t_creating is
    // restored before anything else runs.
    CreationScope scope(this);
    hwnd = ::CreateWindowExA(exStyle, className, windowName, style, x, y, width, height,
                             parent, menuOrId, module, param);
  }
  if (hwnd == nullptr) {
    // A creation refused after binding has already unbound the object (WM_NCDESTROY).
    return false;
  }
  // False when the window exists but this object was not bound to it.
  return hwnd_ == hwnd;
}

bool Window::DestroyWindow() {
  if (hwnd_ == nullptr) return false;
  return ::DestroyWindow(hwnd_) != FALSE;
}

// May return a temporary object; a window without a parent gives null.
Window* Window::GetParent() const { return FromHandle(::GetParent(hwnd_)); }

bool Window::PreTranslateMessage(MSG*) { return false; }

bool Window::WalkPreTranslateTree(MSG* msg) {
  for (HWND hwnd = msg->hwnd; hwnd != nullptr;) {
    if (Window* window = FromHandlePermanent(hwnd)) {
      if (window->PreTranslateMessage(msg)) return true;
    }
    // The walk stops after the first window that is not a child, such as a top-level or popup
    // window. Windows without objects are skipped, but their parents are still offered the
    // message.
    if ((::GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD) == 0) break;
    hwnd = ::GetParent(hwnd);
  }
  return false;
}

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) return 0;
  } else if (IsCtlColor(message)) {
    HWND control = reinterpret_cast<HWND>(lParam);
    // The offset is the CTLCOLOR_* index: WM_CTLCOLORBTN - WM_CTLCOLORMSGBOX gives 3, which is
    // CTLCOLOR_BTN.
    return reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<HDC>(wParam),
                                                FromHandle(control),
                                                message - WM_CTLCOLORMSGBOX));
  } else if (message == WM_DRAWITEM) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // Menu items are excluded because their hwndItem holds a menu handle, not a control.
    if (item != nullptr && item->CtlType != ODT_MENU) {
      if (Window* control = FromHandlePermanent(item->hwndItem)) {
        if (control->DrawItem(item)) return TRUE;
      }
    }
  } else if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item != nullptr && item->CtlType != ODT_MENU) {
      // MEASUREITEMSTRUCT carries no control handle, so the control is found by its id among this
      // window's children.
      Window* control = FromHandlePermanent(::GetDlgItem(hwnd_, static_cast<int>(item->CtlID)));
      if (control != nullptr && control->MeasureItem(item)) return TRUE;
    }
  }
  // Commands that are not handled and unmatched owner-draw messages reach the previous procedure.
  return DefWindowProc(message, wParam, lParam);
}

LRESULT Window::Default() {
  // Meaningful only while this thread is handling a message; otherwise t_current holds zeros or a
  // stale outer message.
  return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

LRESULT Window::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (previousProc_ != nullptr) {
    // A previous procedure must be called through CallWindowProcA, not invoked directly.
    return ::CallWindowProcA(previousProc_, hwnd_, message, wParam, lParam);
  }
  return ::DefWindowProcA(hwnd_, message, wParam, lParam);
}

void Window::PreSubclassWindow() {}

void Window::PostNcDestroy() {}

bool Window::OnCommand(WPARAM, LPARAM) { return false; }

HBRUSH Window::OnCtlColor(HDC, Window*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

bool Window::DrawItem(DRAWITEMSTRUCT*) { return false; }

bool Window::MeasureItem(MEASUREITEMSTRUCT*) { return false; }

}  // namespace fw
