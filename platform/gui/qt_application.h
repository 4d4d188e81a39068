#pragma once

#include <functional>

class QEvent;
class QKeyEvent;
class QObject;
class QWidget;

// The toolkit's start for windows, made once: Qt's application with the
// controls' style, the fonts the windows are laid out in, and the event
// loop. The controls' start (StartControls, platform/gui/controls_start.h)
// calls it, so that a control may be the first window a program makes. It
// knows no control, no form and no application object: the floors above
// add what they see of the events through the hooks below. Throws
// EInvalidOperation when an event loop without windows was started first.
void StartQtApplication();

// Sees every event of a window first; true when it took the event, which
// then goes no further. The controls install their drag's
// (platform/gui/drag.h): a drag going on holds the mouse and Escape.
using TEventPreviewHook = bool (*)(QObject* receiver, QEvent* event);
void SetDragPreviewHook(TEventPreviewHook hook);

// Sees every key press before the window it is meant for, after the drag;
// true when it took the key, which then goes no further. The forms install
// one that offers keys to them (their key preview and accelerators); without
// one each key goes to its window.
using TKeyPreviewHook = std::function<bool(QWidget* receiver, QKeyEvent& key)>;
void SetKeyPreviewHook(TKeyPreviewHook hook);

// Asked when a control with the focus might use a key itself: true when the
// key is a shortcut of the focused window that wins over the control, which
// then never sees it. The controls install their actions'
// (platform/gui/actions.h).
using TShortCutHook = bool (*)(const QWidget* focus, const QKeyEvent& key);
void SetShortCutHook(TShortCutHook hook);
