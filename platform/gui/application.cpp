#include "platform/gui/application.h"

#include "platform/core/debug_log.h"
#include "platform/core/exception.h"
#include "platform/gdi/form_fonts.h"
#include "platform/gui/control_bridge.h"
#include "platform/gui/control_style.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drag.h"
#include "platform/gui/forms.h"
#include "platform/loop/event_loop.h"
#include "platform/shell/shell.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

int argcStore = 1;
char argv0[] = "veskcfg";
char* argvStore[] = { argv0, nullptr };

// Qt's application, with these additions: before a key reaches the control
// with the focus, the forms around that control with KeyPreview see it,
// outermost first, and may clear it. notify runs once per event (the
// propagation to parents happens inside it), so each form sees each key
// once. The shortcut of an action of the focused control's window wins over
// the control's own use of the key.
class TVeskQApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (DragPreview(receiver, event))
            return true;
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType()
            && (PreviewKey(receiver, event) || Accelerator(receiver, event)))
            return true;
        // Not handed to the control, the override stays refused, and the
        // window's action takes the key.
        if (event->type() == QEvent::ShortcutOverride && receiver->isWidgetType()
            && IsActionShortCut(static_cast<QWidget*>(receiver), *static_cast<QKeyEvent*>(event)))
            return true;
        // The last barrier: every handler of ours has its own, but an
        // exception from code connected to Qt without one must still end
        // here, shown, and not inside Qt.
        bool result = false;
        CallGuarded([&] { result = QApplication::notify(receiver, event); });
        return result;
    }

private:
    // Alt with a letter goes to the controls of the focused control's
    // form first, as their accelerator.
    static bool Accelerator(QObject* receiver, QEvent* event)
    {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::AltModifier))
            return false;
        TForm* form = nullptr;
        for (auto* w = static_cast<QWidget*>(receiver); w; w = w->parentWidget())
            if (auto* f = dynamic_cast<TForm*>(TControl::FromWidget(w)))
                form = f;
        bool taken = false;
        if (form)
            CallGuarded([&] { taken = form->AcceleratorPressed(AcceleratorCharOf(*key), ShiftStateOf(key->modifiers())); });
        return taken;
    }

    static bool PreviewKey(QObject* receiver, QEvent* event)
    {
        auto* key = static_cast<QKeyEvent*>(event);
        std::vector<TForm*> forms;
        for (auto* w = static_cast<QWidget*>(receiver); w; w = w->parentWidget())
            if (auto* form = dynamic_cast<TForm*>(TControl::FromWidget(w)); form && form->GetKeyPreview())
                forms.insert(forms.begin(), form);
        TShiftState shift = ShiftStateOf(key->modifiers());
        bool consumed = false;
        if (WORD code = VirtualKeyOf(key->key()); code != 0)
            for (TForm* form : forms) {
                CallGuarded([&] { consumed = form->PreviewKey(code, shift); });
                if (consumed)
                    return true;
            }
        // Then the character the key types, which a form may take or drop.
        char32_t typed = TypedCharOf(*key);
        for (TForm* form : forms) {
            CallGuarded([&] { consumed = form->PreviewKeyPress(typed); });
            if (consumed)
                return true;
        }
        return false;
    }
};

}

TApplication::TApplication()
    : TComponent(nullptr)
{
    std::string exe = GetExeName();
    auto slash = exe.rfind('/');
    FTitle = slash == std::string::npos ? exe : exe.substr(slash + 1);
}

void TApplication::Created(TComponent* component)
{
    if (auto* form = dynamic_cast<TForm*>(component); form && !FMainForm)
        FMainForm = form;
}

std::string TApplication::GetExeName() const { return FExeName.empty() ? ProgramFileName() : FExeName; }

void TApplication::Run()
{
    if (FMainForm)
        FMainForm->Show();
    while (!FTerminated)
        HandleMessage();
}

void TApplication::ProcessMessages() { ::ProcessMessages(); }

void TApplication::HandleMessage() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

void TApplication::Terminate()
{
    FTerminated = true;
    // Wakes a loop that waits for events.
    PostDeferred([] {});
}

void TApplication::ShowException(const std::string& message)
{
    ::MessageBox(message, FTitle, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    return ::MessageBox(text, caption, flags);
}

TApplication& InitApplication()
{
    if (Application)
        return *Application;
    QCoreApplication* core = QCoreApplication::instance();
    if (core && !dynamic_cast<TVeskQApplication*>(core))
        throw EInvalidOperation("The event loop was started before the application: create the application first");
    if (!core) {
        // Lives until the process ends, like the loop of a program without
        // windows: Qt cannot take it down from the static destructors.
        auto* app = new TVeskQApplication(argcStore, argvStore);
        app->setQuitOnLastWindowClosed(false);
        QApplication::setStyle(new TControlStyle(QApplication::style()->name()));
    }
    RegisterFormFonts(DefaultFormFontFolder, ProtocolLogFileName(ProgramFileName()));
    EnsureEventLoop();
    Application = new TApplication();
    Screen = new TScreen();
    SetExceptionHandler([](const std::string& message) { Application->ShowException(message); });
    return *Application;
}

void ShowMessage(const std::string& text) { ::MessageBox(text, Application ? Application->GetTitle() : "", MB_OK); }

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    (void)helpContext;
    std::string caption = MessageDlgLayout(type, buttons).Caption;
    if (caption.empty() && Application)
        caption = Application->GetTitle();
    return DialogService().MessageDlg(text, caption, type, buttons);
}

int TScreen::GetWidth() const { return QGuiApplication::primaryScreen()->geometry().width(); }

int TScreen::GetHeight() const { return QGuiApplication::primaryScreen()->geometry().height(); }

int TScreen::GetColorDepth() const { return QGuiApplication::primaryScreen()->depth(); }

TRect TScreen::GetDesktopRect() const
{
    QRect r = QGuiApplication::primaryScreen()->virtualGeometry();
    return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void GrabToPng(TControl& control, const std::string& fileName)
{
    QWidget* widget = WidgetOf(control);
    widget->ensurePolished();
    if (!widget->grab().save(QString::fromStdString(fileName), "PNG"))
        throw EInvalidOperation("Cannot save the picture \"" + fileName + "\"");
}
