#pragma once

#include "platform/gdi/graphics.h"

#include <string>

class TControl;

// What the desktop tells a program about itself and the user's pointer, and
// the screen's cursors. Windows-only services have one Linux behaviour,
// decided here: there is no other instance to find, the system beep is the
// terminal bell of the display, animated cursors do not exist.

// The program has the active window.
bool IsForegroundTask();
// The pointer's position on the screen, and the control whose window lies
// under it (null when none of the program's).
TPoint CursorPos();
TControl* FindControlAtPos(const TPoint& screenPoint);
// The part of the screen windows may use (the whole screen when the
// desktop does not say).
TRect ScreenWorkArea();
// The average character width and the character height of the dialog font,
// as the base of dialog units.
TSize DialogBaseUnits();
void MessageBeep();

// Cursors are numbered: 0 and below are the platform's own (crDefault 0,
// crArrow -2, crHourGlass -11, crHandPoint -21, ...); positive numbers are
// entries a program registers, each a picture of one of the platform's
// shapes. A number without an entry shows the default cursor.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// The shapes a registered cursor can show.
enum TCursorShape { csArrow, csHourGlass, csPointingHand, csClosedHand, csOpenHand, csCross, csIBeam, csForbidden };

// Enters shape under number (replacing an entry) / removes it.
void SetCursorEntry(TCursor number, TCursorShape shape);
void RemoveCursorEntry(TCursor number);
bool HasCursorEntry(TCursor number);
TCursorShape GetCursorEntry(TCursor number);

// The cursor shown over all of the program's windows (crDefault: each
// window's own).
TCursor GetScreenCursor();
void SetScreenCursor(TCursor cursor);
