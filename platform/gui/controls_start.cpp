/*
 * Starts the Qt application on every call, but installs the drag preview and shortcut hooks only
 * once.
 */
#include "platform/gui/controls_start.h"

#include "platform/gui/control_bridge.h"
#include "platform/gui/drag.h"
#include "platform/gui/qt_application.h"

void StartControls()
{
    StartQtApplication();
    static const bool hooked = [] {
        SetDragPreviewHook(&DragPreview);
        SetShortCutHook(&IsActionShortCut);
        return true;
    }();
    (void)hooked;
}
