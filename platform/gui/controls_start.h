#pragma once

// The toolkit's start for controls, made once: Qt's application
// (StartQtApplication) with what the controls see of every event before its
// window does. A drag going on holds the mouse and Escape (platform/gui/drag.h),
// and the shortcut of an enabled action of the focused control's window wins
// over the control's own use of the key (platform/gui/actions.h). Every
// control's constructor calls it before making its window, so that a control
// may be the first window a program makes; the forms' start calls it too.
// Throws EInvalidOperation when an event loop without windows was started
// first.
void StartControls();
