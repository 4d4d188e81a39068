#include "platform/gui/qt_application.h"

#include "platform/core/debug_log.h"
#include "platform/core/exception.h"
#include "platform/gdi/form_fonts.h"
#include "platform/gui/control_style.h"
#include "platform/loop/event_loop.h"
#include "platform/shell/shell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

int argcStore = 1;
char argv0[] = "veskcfg";
char* argvStore[] = { argv0, nullptr };

TKeyPreviewHook& KeyPreviewHook()
{
    static TKeyPreviewHook hook;
    return hook;
}

TEventPreviewHook dragPreviewHook = nullptr;
TShortCutHook shortCutHook = nullptr;

// Qt's application, with the hooks of the floors above seeing each event
// first: a drag going on takes the mouse and Escape; the key preview sees
// each key before the control with the focus; the shortcut of an action of
// the focused control's window wins over the control's own use of the key.
// notify runs once per event (the propagation to parents happens inside
// it), so each hook sees an event once.
class TVeskQApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (dragPreviewHook && dragPreviewHook(receiver, event))
            return true;
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType() && KeyPreviewHook()
            && KeyPreviewHook()(static_cast<QWidget*>(receiver), *static_cast<QKeyEvent*>(event)))
            return true;
        // Not handed to the control, the override stays refused, and the
        // window's action takes the key.
        if (event->type() == QEvent::ShortcutOverride && receiver->isWidgetType() && shortCutHook
            && shortCutHook(static_cast<QWidget*>(receiver), *static_cast<QKeyEvent*>(event)))
            return true;
        // The last barrier: every handler of ours has its own, but an
        // exception from code connected to Qt without one must still end
        // here, shown, and not inside Qt.
        bool result = false;
        CallGuarded([&] { result = QApplication::notify(receiver, event); });
        return result;
    }
};

}

void StartQtApplication()
{
    QCoreApplication* core = QCoreApplication::instance();
    if (core && dynamic_cast<TVeskQApplication*>(core))
        return;
    if (core)
        throw EInvalidOperation("The event loop was started before the application: create the application first");
    // Lives until the process ends, like the loop of a program without
    // windows: Qt cannot take it down from the static destructors.
    auto* app = new TVeskQApplication(argcStore, argvStore);
    app->setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new TControlStyle(QApplication::style()->name()));
    RegisterFormFonts(DefaultFormFontFolder, ProtocolLogFileName(ProgramFileName()));
    EnsureEventLoop();
}

void SetDragPreviewHook(TEventPreviewHook hook) { dragPreviewHook = hook; }

void SetKeyPreviewHook(TKeyPreviewHook hook) { KeyPreviewHook() = std::move(hook); }

void SetShortCutHook(TShortCutHook hook) { shortCutHook = hook; }
