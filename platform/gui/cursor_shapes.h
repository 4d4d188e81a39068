#pragma once

#include <QCursor>

// The cursor a number shows: the platform's own numbers and the entries a
// program registered (platform/gui/desktop.h); anything else is the arrow.
QCursor CursorOf(int cursor);
