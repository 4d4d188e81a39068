#pragma once

#include "platform/gdi/bitmap.h"

class QEvent;
class QObject;
class TControl;

// The drag of a control (TControl::BeginDrag) holds the mouse until its
// button is released: the application hands it every mouse event and the
// Escape key first, and it keeps what it takes from the windows.

// True when the event belongs to the drag going on; it is then handled.
// Every mouse event also records the mouse position.
bool DragPreview(QObject* receiver, QEvent* event);
// A control that goes ends its drag without a word to anyone.
void ForgetDragOf(const TControl* control);
// The screen position of the last mouse event a window of the program got.
TPoint LastMousePos();
// How far the mouse moves with the button held before a drag starts.
int DragThreshold();
