// The skin library's window side. Windows are subclassed from a thread hook that sees
// them created; top-level windows with a caption get their non-client area computed, hit
// tested and drawn here, and push buttons become owner-drawn ones that their parent (a
// skinned window) draws.
#include <windows.h>

#include <cstdint>

#include "modules/skin/skin_api.h"
#include "modules/skin/skin_format.h"

namespace {

// Holds the window's original procedure. Its presence also marks a window as subclassed here,
// which the creation hook checks on a button's parent and WM_DRAWITEM checks on the button.
const char kProcProperty[] = "QuorvelSkinProc";
const char kHotProperty[] = "QuorvelSkinHot";  // hot caption button, or 1 for a hot push button
// Non-null while the caption is drawn in its active state.
const char kActiveProperty[] = "QuorvelSkinActive";

// Everything lives in heap objects created on the first attach: no static constructors,
// since the library may be mapped by a loader of its own.
struct State {
  skin::Skin skin;
  // Brush of the skin's face colour, replaced on each attach; it paints client backgrounds and
  // serves as the control colour brush.
  HBRUSH face = nullptr;
  HFONT captionFont = nullptr;
  // One CBT hook, for one thread, installed on the first attach; thread keeps that thread's id for
  // SkinH_SetAero.
  HHOOK hook = nullptr;
  DWORD thread = 0;
  bool aero = false;
};
State* g_state = nullptr;

COLORREF Colour(int which) { return static_cast<COLORREF>(g_state->skin.colours[which]); }

bool IsSkinnedTop(HWND hwnd) {
  const LONG style = ::GetWindowLongA(hwnd, GWL_STYLE);
  // WS_CAPTION is two bits, border and dialog frame; both must be set, so a window with only a
  // thin border is left unskinned.
  return !(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION;
}

bool IsPushButton(HWND hwnd, LONG style) {
  char name[16] = {};
  ::GetClassNameA(hwnd, name, sizeof name);
  if (lstrcmpiA(name, "Button") != 0) return false;
  // Check boxes, radio buttons, group boxes and already owner-drawn buttons fall outside these two
  // types and are left as they are.
  const LONG type = style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

WNDPROC Original(HWND hwnd) { return reinterpret_cast<WNDPROC>(::GetPropA(hwnd, kProcProperty)); }

// ---------------------------------------------------------------- frame geometry

enum Button { kNone = 0, kClose = 1, kMax = 2, kMin = 3 };

int Frame() { return g_state->skin.frameWidth; }
int Caption() { return g_state->skin.captionHeight; }

// The caption button's rectangle in window coordinates.
RECT ButtonRect(HWND hwnd, int button) {
  RECT window;
  ::GetWindowRect(hwnd, &window);
  const int width = window.right - window.left;
  // Square buttons 6 pixels smaller than the caption are laid right to left by number, 2 pixels
  // apart. With width 400, frame 4 and caption 24, size is 18, close spans x 375..393, maximise
  // 355..373 and minimise 335..353, all from y 7. A missing button still keeps its slot.
  const int size = Caption() - 6;
  const int right = width - Frame() - 3 - (button - 1) * (size + 2);
  const int top = Frame() + 3;
  return RECT{right - size, top, right, top + size};
}

bool HasButton(HWND hwnd, int button) {
  const LONG style = ::GetWindowLongA(hwnd, GWL_STYLE);
  if (button == kClose) return (style & WS_SYSMENU) != 0;
  if (button == kMax) return (style & WS_MAXIMIZEBOX) != 0;
  if (button == kMin) return (style & WS_MINIMIZEBOX) != 0;
  return false;
}

// Takes a point relative to the window's top-left corner; absent buttons never match.
int ButtonAt(HWND hwnd, POINT window) {
  for (int button = kClose; button <= kMin; ++button) {
    RECT r = ButtonRect(hwnd, button);
    if (HasButton(hwnd, button) && ::PtInRect(&r, window)) return button;
  }
  return kNone;
}

LRESULT HitTest(HWND hwnd, LPARAM lParam) {
  RECT window;
  ::GetWindowRect(hwnd, &window);
  // Screen coordinates are signed shorts, so positions left of or above the primary monitor stay
  // negative.
  POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (!::PtInRect(&window, at)) return HTNOWHERE;
  POINT local = {at.x - window.left, at.y - window.top};
  const int w = window.right - window.left, h = window.bottom - window.top;
  if (ButtonAt(hwnd, local) == kClose) return HTCLOSE;
  if (ButtonAt(hwnd, local) == kMax) return HTMAXBUTTON;
  if (ButtonAt(hwnd, local) == kMin) return HTMINBUTTON;
  // Sizing edges apply only to resizable windows that are not maximised. The edge band is the
  // frame plus 2 pixels, so with frame 4 a point at (3, 3) is HTTOPLEFT.
  const bool sizable = (::GetWindowLongA(hwnd, GWL_STYLE) & WS_THICKFRAME) && !::IsZoomed(hwnd);
  const int edge = Frame() + 2;
  if (sizable) {
    const bool left = local.x < edge, right = local.x >= w - edge;
    const bool top = local.y < edge, bottom = local.y >= h - edge;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  if (local.y < Frame() + Caption()) {
    // The square at the caption's left, as wide as the caption is high, acts as the system-menu
    // area.
    if (local.x < Frame() + Caption() && ::GetWindowLongA(hwnd, GWL_STYLE) & WS_SYSMENU) return HTSYSMENU;
    return HTCAPTION;
  }
  POINT client = at;
  ::ScreenToClient(hwnd, &client);
  RECT inside;
  ::GetClientRect(hwnd, &inside);
  // A point inside the window but outside the client rectangle counts as border.
  return ::PtInRect(&inside, client) ? HTCLIENT : HTBORDER;
}

// ---------------------------------------------------------------- drawing

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

void DrawCaptionButton(HDC dc, const RECT& r, int button, bool hot, bool active) {
  const COLORREF glyph = Colour(active ? skin::kCaptionText : skin::kInactiveText);
  // A hot close button gets a red background, and the other buttons get the skin's caption-button
  // colour.
  if (hot) FillColour(dc, r, button == kClose ? RGB(200, 60, 50) : Colour(skin::kCaptionButton));
  HPEN pen = ::CreatePen(PS_SOLID, 2, glyph);
  HGDIOBJ old = ::SelectObject(dc, pen);
  // The glyph keeps a quarter of the width as margin: an 18-pixel button is drawn within 4 pixels
  // of its edges.
  const int m = (r.right - r.left) / 4;
  if (button == kClose) {
    ::MoveToEx(dc, r.left + m, r.top + m, nullptr);
    ::LineTo(dc, r.right - m, r.bottom - m);
    ::MoveToEx(dc, r.right - m, r.top + m, nullptr);
    ::LineTo(dc, r.left + m, r.bottom - m);
  } else if (button == kMax) {
    HGDIOBJ brush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, r.left + m, r.top + m, r.right - m, r.bottom - m);
    ::SelectObject(dc, brush);
  } else {
    ::MoveToEx(dc, r.left + m, r.bottom - m - 1, nullptr);
    ::LineTo(dc, r.right - m, r.bottom - m - 1);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

void DrawFrame(HWND hwnd) {
  HDC dc = ::GetWindowDC(hwnd);
  if (!dc) return;
  RECT window;
  ::GetWindowRect(hwnd, &window);
  const int w = window.right - window.left, h = window.bottom - window.top;
  // Only the non-client area: the client keeps what its window painted.
  RECT client;
  ::GetClientRect(hwnd, &client);
  ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  ::OffsetRect(&client, -window.left, -window.top);
  ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);

  const bool active = ::GetPropA(hwnd, kActiveProperty) != nullptr;
  const skin::Skin& s = g_state->skin;
  // The whole window is filled first; the caption texture, icon, title and buttons are then drawn
  // over it.
  FillColour(dc, RECT{0, 0, w, h}, Colour(active ? skin::kFrame : skin::kInactiveFrame));
  // The caption: the texture's half for the state, stretched over the caption's width.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = s.textureWidth;
  info.bmiHeader.biHeight = -s.textureHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::SetStretchBltMode(dc, COLORONCOLOR);
  // Rows are counted from the bottom of the bitmap in StretchDIBits' source coordinates.
  const int sourceY = active ? s.captionHeight : 0;
  ::StretchDIBits(dc, Frame(), Frame(), w - 2 * Frame(), Caption(), 0, sourceY, s.textureWidth,
                  s.captionHeight, s.texture.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  // The small icon and the title.
  int textLeft = Frame() + 6;
  // Tries the window's own small icon first, then the class's small and large icons. With none, no
  // icon is drawn and the title starts 20 pixels further left.
  HICON icon = reinterpret_cast<HICON>(::SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(::GetClassLongPtrA(hwnd, GCLP_HICONSM));
  if (!icon) icon = reinterpret_cast<HICON>(::GetClassLongPtrA(hwnd, GCLP_HICON));
  if (icon) {
    ::DrawIconEx(dc, Frame() + 4, Frame() + (Caption() - 16) / 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
    textLeft += 20;
  }
  char title[256] = {};
  ::GetWindowTextA(hwnd, title, sizeof title);
  HGDIOBJ oldFont = ::SelectObject(dc, g_state->captionFont);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, Colour(active ? skin::kCaptionText : skin::kInactiveText));
  // The title stops three caption heights before the right frame, leaving room for the buttons;
  // longer titles end in an ellipsis.
  RECT text = {textLeft, Frame(), w - Frame() - 3 * Caption(), Frame() + Caption()};
  ::DrawTextA(dc, title, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  ::SelectObject(dc, oldFont);
  // For top windows the hot property holds a Button number, so it is compared with each button
  // being drawn.
  const int hot = static_cast<int>(reinterpret_cast<intptr_t>(::GetPropA(hwnd, kHotProperty)));
  for (int button = kClose; button <= kMin; ++button) {
    if (HasButton(hwnd, button)) DrawCaptionButton(dc, ButtonRect(hwnd, button), button, hot == button, active);
  }
  ::ReleaseDC(hwnd, dc);
}

void DrawPushButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pressed = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;
  const bool hot = ::GetPropA(item.hwndItem, kHotProperty) != nullptr;
  // The face colour fills the whole item first, so the corners outside the rounded rectangle match
  // the window.
  FillColour(dc, r, Colour(skin::kFace));
  HBRUSH brush = ::CreateSolidBrush(
      Colour(pressed ? skin::kButtonPressed : hot ? skin::kButtonHot : skin::kButtonFace));
  HPEN pen = ::CreatePen(PS_SOLID, 1, Colour(skin::kButtonBorder));
  HGDIOBJ oldBrush = ::SelectObject(dc, brush);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  const int corner = g_state->skin.buttonCorner;
  ::RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(brush);
  ::DeleteObject(pen);
  char text[256] = {};
  ::GetWindowTextA(item.hwndItem, text, sizeof text);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(item.hwndItem, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, disabled ? RGB(150, 150, 150) : Colour(skin::kButtonText));
  // Shifting the text one pixel adds to the pressed look given by the pressed colour.
  if (pressed) ::OffsetRect(&r, 1, 1);
  ::DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  if (oldFont) ::SelectObject(dc, oldFont);
}

void ApplyAero(HWND hwnd) {
  LONG exStyle = ::GetWindowLongA(hwnd, GWL_EXSTYLE);
  // Alpha 235 of 255 makes the window slightly translucent; turning it off clears the layered
  // style only when it was set.
  if (g_state->aero) {
    ::SetWindowLongA(hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(hwnd, 0, 235, LWA_ALPHA);
  } else if (exStyle & WS_EX_LAYERED) {
    ::SetWindowLongA(hwnd, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
  }
}

// ---------------------------------------------------------------- window procedures

void Unsubclass(HWND hwnd) {
  // Restores the original procedure and drops all three properties, so Original returns null
  // afterwards; both procedures read it into a local before calling here.
  if (WNDPROC original = Original(hwnd)) {
    ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  }
  ::RemovePropA(hwnd, kProcProperty);
  ::RemovePropA(hwnd, kHotProperty);
  ::RemovePropA(hwnd, kActiveProperty);
}

void TrackLeave(HWND hwnd, DWORD flags) {
  // Each request yields one leave message, so it is renewed on every move.
  TRACKMOUSEEVENT track{sizeof track, flags, hwnd, 0};
  ::TrackMouseEvent(&track);
}

LRESULT CALLBACK TopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read on entry, before WM_NCDESTROY can unsubclass and remove the property.
  WNDPROC original = Original(hwnd);
  switch (message) {
    // Shrinks the proposed rectangle to the client area by the frame on three sides and by frame
    // plus caption on top, never below zero size. A 400 by 300 window with frame 4 and caption 24
    // gets a 392 by 268 client.
    case WM_NCCALCSIZE: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      r->left += Frame();
      r->right -= Frame();
      r->top += Frame() + Caption();
      r->bottom -= Frame();
      if (r->right < r->left) r->right = r->left;
      if (r->bottom < r->top) r->bottom = r->top;
      return 0;
    }
    case WM_NCHITTEST:
      return HitTest(hwnd, lParam);
    case WM_NCPAINT:
      DrawFrame(hwnd);
      return 0;
    // Records the new state and draws it here; returning TRUE lets the activation change proceed
    // without the default caption painting.
    case WM_NCACTIVATE:
      ::SetPropA(hwnd, kActiveProperty, wParam ? reinterpret_cast<HANDLE>(1) : nullptr);
      DrawFrame(hwnd);
      return TRUE;
    case WM_SETTEXT:
    case WM_SETICON: {
      // The default handling draws the system's caption: draw ours over it.
      const LRESULT result = ::CallWindowProcA(original, hwnd, message, wParam, lParam);
      DrawFrame(hwnd);
      return result;
    }
    case WM_NCMOUSEMOVE: {
      RECT window;
      ::GetWindowRect(hwnd, &window);
      POINT local = {static_cast<short>(LOWORD(lParam)) - window.left,
                     static_cast<short>(HIWORD(lParam)) - window.top};
      const int hot = ButtonAt(hwnd, local);
      // Redraws only when the hot button changes.
      if (hot != static_cast<int>(reinterpret_cast<intptr_t>(::GetPropA(hwnd, kHotProperty)))) {
        ::SetPropA(hwnd, kHotProperty, reinterpret_cast<HANDLE>(static_cast<intptr_t>(hot)));
        DrawFrame(hwnd);
      }
      TrackLeave(hwnd, TME_LEAVE | TME_NONCLIENT);
      return 0;
    }
    case WM_NCMOUSELEAVE:
      ::SetPropA(hwnd, kHotProperty, nullptr);
      DrawFrame(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN:
      // Swallowed on caption buttons so the default handling runs no button tracking of its own;
      // the action happens on release below.
      if (wParam == HTCLOSE || wParam == HTMAXBUTTON || wParam == HTMINBUTTON) return 0;
      break;
    case WM_NCLBUTTONUP:
      if (wParam == HTCLOSE) {
        ::PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
      }
      if (wParam == HTMAXBUTTON) {
        ::PostMessageA(hwnd, WM_SYSCOMMAND, ::IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
        return 0;
      }
      if (wParam == HTMINBUTTON) {
        ::PostMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return 0;
      }
      break;
    // Client backgrounds take the skin's face brush.
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(hwnd, &client);
      ::FillRect(reinterpret_cast<HDC>(wParam), &client, g_state->face);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, Colour(skin::kText));
      ::SetBkColor(dc, Colour(skin::kFace));
      return reinterpret_cast<LRESULT>(g_state->face);
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Only buttons subclassed here are drawn by the skin; other owner-drawn items reach the
      // original procedure.
      if (item->CtlType == ODT_BUTTON && ::GetPropA(item->hwndItem, kProcProperty)) {
        DrawPushButton(*item);
        return TRUE;
      }
      break;
    }
    case WM_NCDESTROY:
      Unsubclass(hwnd);
      return ::CallWindowProcA(original, hwnd, message, wParam, lParam);
  }
  return ::CallWindowProcA(original, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC original = Original(hwnd);
  switch (message) {
    // The control's own procedure creates it first, and only then is it switched to owner-draw, so
    // buttons caught by the hook keep the rest of their style.
    case WM_CREATE: {
      const LRESULT result = ::CallWindowProcA(original, hwnd, message, wParam, lParam);
      const LONG style = ::GetWindowLongA(hwnd, GWL_STYLE);
      ::SetWindowLongA(hwnd, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_OWNERDRAW);
      return result;
    }
    case WM_MOUSEMOVE:
      // Entering sets the hot mark once and asks for a leave message; further moves change nothing
      // until WM_MOUSELEAVE clears it.
      if (!::GetPropA(hwnd, kHotProperty)) {
        ::SetPropA(hwnd, kHotProperty, reinterpret_cast<HANDLE>(1));
        ::InvalidateRect(hwnd, nullptr, FALSE);
        TrackLeave(hwnd, TME_LEAVE);
      }
      break;
    case WM_MOUSELEAVE:
      ::RemovePropA(hwnd, kHotProperty);
      ::InvalidateRect(hwnd, nullptr, FALSE);
      break;
    case WM_NCDESTROY:
      Unsubclass(hwnd);
      return ::CallWindowProcA(original, hwnd, message, wParam, lParam);
  }
  return ::CallWindowProcA(original, hwnd, message, wParam, lParam);
}

void Subclass(HWND hwnd, WNDPROC procedure) {
  // A second call is ignored. Otherwise the stored original would become this library's own
  // procedure and messages would loop back into it.
  if (::GetPropA(hwnd, kProcProperty)) return;
  const LONG_PTR original = ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
  ::SetPropA(hwnd, kProcProperty, reinterpret_cast<HANDLE>(original));
}

// An existing button has already passed WM_CREATE, so its type is switched to owner-draw here and
// the button repainted.
void SkinButton(HWND hwnd) {
  Subclass(hwnd, ButtonProc);
  const LONG style = ::GetWindowLongA(hwnd, GWL_STYLE);
  ::SetWindowLongA(hwnd, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_OWNERDRAW);
  ::InvalidateRect(hwnd, nullptr, TRUE);
}

void SkinTop(HWND hwnd) {
  Subclass(hwnd, TopProc);
  // Its activation message came before the subclass, so the active mark is set from the current
  // state.
  if (::GetActiveWindow() == hwnd) ::SetPropA(hwnd, kActiveProperty, reinterpret_cast<HANDLE>(1));
  // Applies the current translucency. The frame-change call after it makes the system send
  // WM_NCCALCSIZE so the skinned frame sizes take effect, and the redraw repaints frame, client
  // and all children.
  ApplyAero(hwnd);
  ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

BOOL CALLBACK SkinChild(HWND hwnd, LPARAM) {
  if (IsPushButton(hwnd, ::GetWindowLongA(hwnd, GWL_STYLE))) SkinButton(hwnd);
  return TRUE;
}

// Push buttons among all its descendants become owner-drawn before the window itself is
// subclassed, so SkinTop's redraw of all children already draws them skinned.
BOOL CALLBACK SkinExisting(HWND hwnd, LPARAM) {
  if (IsSkinnedTop(hwnd)) {
    ::EnumChildWindows(hwnd, SkinChild, 0);
    SkinTop(hwnd);
  }
  return TRUE;
}

BOOL CALLBACK AeroExisting(HWND hwnd, LPARAM) {
  // Only windows this library subclassed, and that still have a caption, are changed.
  if (::GetPropA(hwnd, kProcProperty) && IsSkinnedTop(hwnd)) ApplyAero(hwnd);
  return TRUE;
}

// Windows created after the skin was attached: top-level ones with a caption, and push
// buttons of a skinned window.
LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
  // HCBT_CREATEWND comes before the window gets any message, so a subclassed window handles its
  // whole creation, including the first WM_NCCALCSIZE. A button is taken only when its parent was
  // already subclassed here.
  if (code == HCBT_CREATEWND && g_state) {
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    const auto* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
    const LONG style = create->lpcs->style;
    if (!(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION) {
      Subclass(hwnd, TopProc);
    } else if ((style & WS_CHILD) && create->lpcs->hwndParent &&
               ::GetPropA(create->lpcs->hwndParent, kProcProperty) && IsPushButton(hwnd, style)) {
      // Becomes owner-drawn once the button control has created itself.
      Subclass(hwnd, ButtonProc);
    }
  }
  return ::CallNextHookEx(g_state ? g_state->hook : nullptr, code, wParam, lParam);
}

}  // namespace

extern "C" {

__declspec(dllexport) int SkinH_AttachRes(const unsigned char* data, int size, const char*, int, int, int) {
  // The data is parsed before any state changes, so invalid data leaves the current skin and all
  // windows as they were.
  if (!data || size <= 0) return 0;
  skin::Skin parsed;
  std::string why;
  if (!skin::ParseSkin(data, static_cast<std::size_t>(size), &parsed, &why)) return 0;
  if (!g_state) g_state = new State;
  // A later attach replaces the skin and recreates the face brush to match; the caption font and
  // the hook are made only once.
  g_state->skin = std::move(parsed);
  if (g_state->face) ::DeleteObject(g_state->face);
  g_state->face = ::CreateSolidBrush(Colour(skin::kFace));
  if (!g_state->captionFont) {
    g_state->captionFont = ::CreateFontA(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                         DEFAULT_PITCH, "宋体");
  }
  if (!g_state->hook) {
    // The hook watches only the thread of the first attach. Later attaches from other threads
    // still skin that thread's existing windows, but not its new ones.
    g_state->thread = ::GetCurrentThreadId();
    g_state->hook = ::SetWindowsHookExA(WH_CBT, CreationHook, nullptr, g_state->thread);
  }
  ::EnumThreadWindows(::GetCurrentThreadId(), SkinExisting, 0);
  return 1;
}

__declspec(dllexport) int SkinH_SetAero(int enable) {
  // Before any attach there is nothing to change, and the call still reports success.
  if (!g_state) return 1;
  g_state->aero = enable != 0;
  ::EnumThreadWindows(g_state->thread, AeroExisting, 0);
  return 1;
}

}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  // Only the hook is removed; the State object and its GDI objects are not freed here.
  if (reason == DLL_PROCESS_DETACH && g_state) {
    if (g_state->hook) ::UnhookWindowsHookEx(g_state->hook);
    g_state->hook = nullptr;
  }
  return TRUE;
}
