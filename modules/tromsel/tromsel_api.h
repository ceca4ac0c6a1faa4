// Tromsel.dll, the message box: a modal box with a title, a text of several lines, an
// optional icon and one or two buttons, sized to its text.
//
//   TromselCreate(callback, 0, 0) -> handle      (0 when no handle is left)
//   TromselDestroy(handle)                       (an unknown handle, 0 too, is ignored)
//   TromselShow(handle, a1 .. a14) -> answer
//
// Arguments of TromselShow, each a pointer-sized value (32 bits in the shipped build):
//   a1  owner window (0: the calling thread's active window)
//   a2  icon: 0 none, 1 information, 2 warning, 3 error, 4 question
//   a3  the button that has the focus at first (0 the first, 1 the second)
//   a4  title text                 a5  message text ("\n" breaks lines)
//   a6  first button's text ("" gives "OK")
//   a7  second button's text ("" shows no second button)
//   a8 .. a14 reserved: callers pass 0 or "" (ignored)
// Answer: 1 or 2 for the button pressed, 0 when the box was closed with Esc or its close
// box, -1 for an unknown handle or a box that could not be made. After the box has
// closed, the handle's callback (when not null) is called with (handle, 1, answer, 0, 0,
// 0) on the calling thread.
//
// Exported by their plain names (extern "C", cdecl); found with GetProcAddress.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define TROMSEL_CALL __cdecl
#else
#define TROMSEL_CALL
#endif

using TromselCallback = void(TROMSEL_CALL*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                            intptr_t);
using TromselCreateFn = int32_t(TROMSEL_CALL*)(TromselCallback callback, intptr_t, intptr_t);
using TromselDestroyFn = void(TROMSEL_CALL*)(int32_t handle);
using TromselShowFn = intptr_t(TROMSEL_CALL*)(int32_t handle, intptr_t, intptr_t, intptr_t,
                                              intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                              intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                              intptr_t);

inline constexpr char kTromselLibrary[] = "Tromsel.dll";
inline constexpr char kTromselCreate[] = "TromselCreate";
inline constexpr char kTromselDestroy[] = "TromselDestroy";
inline constexpr char kTromselShow[] = "TromselShow";

// The callback's event number: the box has closed (third argument: the answer).
inline constexpr intptr_t kTromselEventClosed = 1;
// The box's window class.
inline constexpr char kTromselWindowClass[] = "TromselMessageBox";
