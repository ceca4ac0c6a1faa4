// Quibbet.dll, the waiting box: one line of progress text with a moving mark, in a small
// window of its own thread (so the mark moves while the caller is busy).
//
//   QuibbetSetText(handle, text) -> handle
//     A non-empty text shows the box of that handle with the text (a new box when the
//     handle names none: 0 at first) and returns the box's handle; an empty (or null)
//     text closes that box and returns 0. Returns 0 when no box could be made.
//
// Exported by its plain name (extern "C", cdecl); found with GetProcAddress.
#pragma once

#include <cstdint>
#include "messages/messages.h"

#if defined(_WIN32)
#define QUIBBET_CALL __cdecl
#else
#define QUIBBET_CALL
#endif

using QuibbetSetTextFn = int32_t(QUIBBET_CALL*)(int32_t handle, const char* text);

inline constexpr char kQuibbetLibrary[] = "Quibbet.dll";
inline constexpr char kQuibbetSetText[] = "QuibbetSetText";

// The box's window class (its window text is the text shown), and a private message that answers the mark's left edge in
// client pixels (for tests and for anyone who wants to see it move).
inline constexpr char kQuibbetWindowClass[] = "QuibbetWaitingBox";
inline constexpr unsigned kQuibbetGetMarkPosition = messages::window::kWaitingBoxMarkPosition;
