// Window objects: a C++ object bound to a window handle. The binding lives in one
// handle-to-object map inside Framework.dll, so a window created by one module is found
// as the same object by every other module of the process.
//
// A bound window's procedure is the framework's; it hands every message to the object's
// virtual WindowProc, whose base handles a few messages (colours and owner drawing of
// child controls, commands) through virtual handlers and sends the rest to Default(),
// the window's previous procedure.
#pragma once

#include <windows.h>

#include "framework/fw_export.h"
#include "framework/runtime_class.h"

namespace fw {

class FW_API Window : public Object {
  FW_DECLARE_RUNTIME_CLASS(Window)

 public:
  Window();
  // A window still bound to the object is destroyed with it (on its own thread) or,
  // from another thread, released.
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const { return hwnd_; }
  operator HWND() const { return hwnd_; }

  // The object bound to hwnd; FromHandle gives a temporary object for a window that
  // has none (it lives until the application's next idle time, see DeleteTempMap).
  static Window* FromHandle(HWND hwnd);
  static Window* FromHandlePermanent(HWND hwnd);
  // Temporary objects made by FromHandle are deleted here (the application calls it
  // from its OnIdle).
  static void DeleteTempMap();

  // Binds / unbinds the handle without touching the window procedure.
  bool Attach(HWND hwnd);
  HWND Detach();

  // Binds and routes the window's messages through this object. PreSubclassWindow is
  // called once the object is bound, before the procedure is replaced.
  bool SubclassWindow(HWND hwnd);
  bool SubclassDlgItem(int id, Window* parent);
  HWND UnsubclassWindow();

  // A framework window class with these properties, registered once; returns its name.
  static const char* RegisterWindowClass(UINT classStyle, HCURSOR cursor = nullptr,
                                         HBRUSH background = nullptr, HICON icon = nullptr);
  // Creates a child or popup of the framework's default class (className null) or of
  // a registered class. The object is bound before WM_NCCREATE.
  bool Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
              Window* parent, UINT id = 0);
  bool CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                void* param = nullptr);
  bool DestroyWindow();

  // Pre-translation: true consumes the message before it is dispatched.
  virtual bool PreTranslateMessage(MSG* msg);
  // Offers msg to the objects of its window and of each parent in turn, up to the
  // first window that is not a child; the application's default pre-translation and
  // the modal loop use it.
  static bool WalkPreTranslateTree(MSG* msg);

  // Thin wrappers.
  Window* GetParent() const;
  HWND GetDlgItem(int id) const { return ::GetDlgItem(hwnd_, id); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(hwnd_); }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageA(hwnd_, message, wParam, lParam);
  }
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageA(hwnd_, message, wParam, lParam) != FALSE;
  }
  bool ShowWindow(int command) const { return ::ShowWindow(hwnd_, command) != FALSE; }
  bool MoveWindow(int x, int y, int width, int height, bool repaint = true) const {
    return ::MoveWindow(hwnd_, x, y, width, height, repaint) != FALSE;
  }
  void Invalidate(bool erase = true) const { ::InvalidateRect(hwnd_, nullptr, erase); }
  bool IsWindow() const { return hwnd_ != nullptr && ::IsWindow(hwnd_) != FALSE; }
  bool IsWindowVisible() const { return ::IsWindowVisible(hwnd_) != FALSE; }
  bool EnableWindow(bool enable) const { return ::EnableWindow(hwnd_, enable) != FALSE; }
  void SetWindowText(const char* text) const { ::SetWindowTextA(hwnd_, text); }
  void GetClientRect(RECT* rect) const { ::GetClientRect(hwnd_, rect); }
  void GetWindowRect(RECT* rect) const { ::GetWindowRect(hwnd_, rect); }
  LONG_PTR GetStyle() const { return ::GetWindowLongPtrA(hwnd_, GWL_STYLE); }
  void ModifyStyle(LONG_PTR remove, LONG_PTR add) const {
    ::SetWindowLongPtrA(hwnd_, GWL_STYLE, (GetStyle() & ~remove) | add);
  }

 protected:
  // The object's message handler. Derived classes switch on the messages they handle
  // and call the base for the rest.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The previous procedure with the message now being handled, or with the given one.
  LRESULT Default();
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  virtual void PreSubclassWindow();
  // After the window's last message (WM_NCDESTROY); the object is no longer bound.
  virtual void PostNcDestroy();
  // WM_COMMAND: true when handled (the message is then not passed on).
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_CTLCOLOR* of a child control: the brush to paint it with. The base returns the
  // default processing's brush.
  virtual HBRUSH OnCtlColor(HDC dc, Window* control, UINT ctlType);
  // Owner drawing, reflected from the parent's WM_DRAWITEM / WM_MEASUREITEM to the
  // control's object. False: not handled (the parent's default processing runs).
  virtual bool DrawItem(DRAWITEMSTRUCT* item);
  virtual bool MeasureItem(MEASUREITEMSTRUCT* item);

  HWND hwnd_ = nullptr;

 private:
  friend class Dialog;
  friend LRESULT CALLBACK FrameworkWindowProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK CreationHook(int, WPARAM, LPARAM);
  // Binds and subclasses the window being created (from the creation hook).
  void BindCreatingWindow(HWND hwnd);
  // Runs a creation with this object waiting to be bound to its first window.
  struct CreationScope {
    explicit CreationScope(Window* window);
    ~CreationScope();
    Window* previous;
    HHOOK hook;
  };

  WNDPROC previousProc_ = nullptr;
};

// Framework.dll's module: every framework window and window class lives there.
FW_API HINSTANCE FrameworkModule();

// Registers a window class of that name there when it is missing, with DefWindowProc as
// procedure (objects subclass their windows at creation) and the arrow cursor for a null
// cursor. True when the class exists afterwards (also when another thread registered it
// in between).
FW_API bool RegisterFrameworkClass(const char* name, UINT classStyle, HCURSOR cursor,
                                   HBRUSH background, HICON icon = nullptr);

// The framework's procedure of every bound window.
FW_API LRESULT CALLBACK FrameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                            LPARAM lParam);

}  // namespace fw
