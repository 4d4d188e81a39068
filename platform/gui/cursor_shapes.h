#pragma once

#include <Qt>

// The shape a cursor number shows: the platform's own numbers and the
// entries a program registered (platform/gui/desktop.h); anything else is
// the arrow.
Qt::CursorShape CursorShapeOf(int cursor);
