#pragma once

#include "platform/gdi/graphics.h"

#include <string>

class TBitmap;
class TIcon;
class TControl;
class TForm;

// What the desktop tells a program about itself and the user's pointer, and
// the screen's cursors. Windows-only services have one Linux behaviour,
// decided here: there is no other instance to find, the system beep is the
// terminal bell of the display, animated cursors do not exist, and nothing
// outside the program's own windows can be drawn on (see ScreenImage).

// The program has the active window.
bool IsForegroundTask();
// The form whose window is the active one; null when no window of the
// program's forms is.
TForm* ActiveForm();
// The pointer's position on the screen, and the control whose window lies
// under it (null when none of the program's).
TPoint CursorPos();
TControl* FindControlAtPos(const TPoint& screenPoint);
// The part of the screen windows may use (the whole screen when the
// desktop does not say).
TRect ScreenWorkArea();
// The whole screen the control's window stands on (the primary screen for
// none), panels and all: what a full-screen window covers.
TRect ScreenRect(const TControl* control = nullptr);
// The average character width and the character height of the dialog font,
// as the base of dialog units.
TSize DialogBaseUnits();
// The default message beep, through the beep service.
void MessageBeep();

// Where beeps go: the display's bell unless a replacement is installed
// (tests count beeps through tests/support/fake_beep.h).
class IBeepService {
public:
    virtual ~IBeepService() = default;
    virtual void Beep() = 0;
};
// Installs a replacement and returns the one it replaces; null restores the
// real bell. The caller keeps ownership of what it installs.
IBeepService* SetBeepService(IBeepService* service);
// The width of a vertical scroll bar of the platform's style, in pixels.
int VScrollBarWidth();
// The height of a thin window border, in pixels.
int BorderHeight();
// True while the left mouse button is held down.
bool LeftButtonHeld();

// Cursors are numbered: 0 and below are the platform's own (0 the default,
// -2 the arrow, -11 the hourglass, -21 the pointing hand, ...; the controls'
// cursor constants); positive numbers are entries a program registers, each
// one of the platform's shapes or a picture. A number without an entry
// shows the default cursor.
// The shapes a registered cursor can show (besides a picture of its own).
enum TCursorShape { csArrow, csHourGlass, csPointingHand, csClosedHand, csOpenHand, csCross, csIBeam, csForbidden };

// Enters shape under number (replacing an entry) / removes it.
void SetCursorEntry(int number, TCursorShape shape);
// Enters a picture pointing at hotSpot; an empty picture is refused.
void SetCursorEntry(int number, const TIcon& picture, const TPoint& hotSpot);
void RemoveCursorEntry(int number);
bool HasCursorEntry(int number);
// The entry's shape (the arrow for a picture or no entry).
TCursorShape GetCursorEntry(int number);
// The entry's picture and hot spot; false, both untouched, for a shape or
// no entry.
bool GetCursorEntryPicture(int number, TIcon& picture, TPoint& hotSpot);

// The cursor shown over all of the program's windows (0: each window's own).
int GetScreenCursor();
void SetScreenCursor(int cursor);

// Shows a top-level window, raises it and gives it the input focus;
// restore brings a minimised one back to its size first.
void BringWindowToFront(TControl& window, bool restore);

// A client point of control in screen coordinates.
TPoint ClientToScreen(const TControl& control, const TPoint& point);
// Makes control a pop-up window: a frameless window of its own over its
// parent's window, which never takes activation or the focus, so that the
// control it drops from keeps the keys.
void MakePopupWindow(TControl& control);
// Shows such a pop-up with its top left at a screen point, above the rest.
void ShowPopupWindow(TControl& control, const TPoint& screenPoint);
// The press that closes a pop-up menu over control is not passed on to it,
// so that closing a control's own drop-down menu does not press it again.
void KeepPopupClosingClick(TControl& control);

// The name of the control's class, as the program declares it (TfrmMain,
// TSpeedButton, ...): the window class of the control.
std::string ControlClassName(const TControl& control);

// The desktop gives a program no surface over other programs' windows, so
// drawing "on the screen" (drag frames, inverted rectangles) goes to this
// one off-screen picture of the screen's size instead: the drawing code
// runs unchanged and nothing appears over other windows. It is resized to
// the screen on every call; pixels inside both sizes are kept.
TBitmap& ScreenImage();
