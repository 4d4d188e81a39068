#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

// The toolkit's start for windows, made once: Qt's application with the
// controls' style, the fonts the windows are laid out in, and the event
// loop. Every control's constructor calls it, so that a control may be the
// first window a program makes. It knows no forms and makes no application
// object: InitApplication (platform/gui/application.h) starts it too and
// adds those. Throws EInvalidOperation when an event loop without windows
// was started first.
void StartQtApplication();

// Sees every key press before the window it is meant for; true when it took
// the key, which then goes no further. The application installs one that
// offers keys to the forms (their key preview and accelerators); without
// one each key goes to its window.
using TKeyPreviewHook = std::function<bool(QWidget* receiver, QKeyEvent& key)>;
void SetKeyPreviewHook(TKeyPreviewHook hook);
