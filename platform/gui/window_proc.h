#pragma once

#include "platform/gui/controls.h"

#include <cstdint>

// A control's events as window messages, and the procedure that handles
// them. A control starts with its own handling; a procedure put in its place
// sees each message first and may pass it on to the one it replaced, handle
// it alone, or look at it after the control's own handling. The events of
// the control's window become these messages:
//
//   window event                  message           parameters
//   ----------------------------  ----------------  --------------------------------
//   close asked                   WM_CLOSE
//   shown / hidden                WM_SHOWWINDOW     WParam 1 / 0
//   moved                         WM_MOVE           LParam x | y << 16
//   resized                       WM_SIZE           LParam width | height << 16
//   focus came / left             WM_SETFOCUS / WM_KILLFOCUS
//   key pressed / released        WM_KEYDOWN / WM_KEYUP   WParam key code
//   mouse pressed / released      WM_xBUTTONDOWN / UP     LParam x | y << 16
//   mouse double-clicked          WM_LBUTTONDBLCLK  LParam x | y << 16
//   mouse moved                   WM_MOUSEMOVE      LParam x | y << 16
//   painted                       WM_PAINT
//   window limits asked           WM_GETMINMAXINFO  LParam a TMinMaxInfo*
//
// Other messages reach the procedure only when the program sends them
// (Perform); their default handling does nothing and answers 0. A
// control's window lives as long as the control, so a procedure is never
// lost to a window made again.
struct TMessage {
    unsigned Msg { 0 };
    intptr_t WParam { 0 };
    intptr_t LParam { 0 };
    intptr_t Result { 0 };
};

constexpr unsigned WM_DESTROY = 0x0002;
constexpr unsigned WM_MOVE = 0x0003;
constexpr unsigned WM_SIZE = 0x0005;
constexpr unsigned WM_SETFOCUS = 0x0007;
constexpr unsigned WM_KILLFOCUS = 0x0008;
constexpr unsigned WM_PAINT = 0x000F;
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_QUIT = 0x0012;
constexpr unsigned WM_SHOWWINDOW = 0x0018;
constexpr unsigned WM_GETMINMAXINFO = 0x0024;
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_MBUTTONDOWN = 0x0207;
constexpr unsigned WM_MBUTTONUP = 0x0208;
constexpr unsigned WM_USER = 0x0400;

// The limits of a window's size, as WM_GETMINMAXINFO asks for them. The
// maximised size and position are kept for those who ask; the window
// system here takes only the track sizes.
struct TMinMaxInfo {
    TPoint ptReserved { 0, 0 };
    TPoint ptMaxSize { 0, 0 };
    TPoint ptMaxPosition { 0, 0 };
    TPoint ptMinTrackSize { 0, 0 };
    TPoint ptMaxTrackSize { 0, 0 };
};

// A window procedure that replaces a control's: it receives every message
// and passes on what it does not handle alone.
class TWindowProc {
public:
    virtual ~TWindowProc() = default;
    virtual void WndProc(TMessage& message) = 0;
    // The control's window is going away with the control: forget it.
    virtual void WindowGone() {}
};

// Null while the control has its own handling.
TWindowProc* GetWindowProc(const TControl& control);
// Null gives the control its own handling back.
void SetWindowProc(TControl& control, TWindowProc* proc);
// The control's own handling of a message: the event it stands for is
// handled by the control as if no procedure were there.
void CallDefaultWindowProc(TControl& control, TMessage& message);
// Sends a message through the control's current procedure; its result.
intptr_t Perform(TControl& control, unsigned msg, intptr_t wParam, intptr_t lParam);

// A control whose window is one of its own that the user sizes: a form
// (platform/gui/forms.h, on a floor above the controls).
class ISizeLimitedWindow {
public:
    virtual ~ISizeLimitedWindow() = default;
    // Fills the track sizes from the window's own limits (a form's
    // constraints); false while the user cannot size it (docked, or with a
    // fixed border): it then has no limits to ask.
    virtual bool InitMinMaxInfo(TMinMaxInfo& info) const = 0;
};

// Asks the control's procedure for its window's limits (starting from the
// form's constraints) and applies the track sizes to the window. Only an
// ISizeLimitedWindow has any.
void ApplyMinMaxInfo(TControl& control);
