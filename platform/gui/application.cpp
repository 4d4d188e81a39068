#include "platform/gui/application.h"

#include "platform/core/exception.h"
#include "platform/gui/control_bridge.h"
#include "platform/gui/controls_start.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/qt_application.h"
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

// The application's key preview: before a key reaches the control with the
// focus, the forms around that control with KeyPreview see it, outermost
// first, and may clear it; then Alt with a letter goes to the controls of
// the focused control's form, as their accelerator.
bool PreviewKey(QWidget* receiver, QKeyEvent& key)
{
    std::vector<TForm*> forms;
    for (QWidget* w = receiver; w; w = w->parentWidget())
        if (TControl* control = TControl::FromWidget(w))
            if (TForm* form = control->AsForm(); form && form->GetKeyPreview())
                forms.insert(forms.begin(), form);
    TShiftState shift = ShiftStateOf(key.modifiers());
    bool consumed = false;
    if (WORD code = VirtualKeyOf(key.key()); code != 0)
        for (TForm* form : forms) {
            CallGuarded([&] { consumed = form->PreviewKey(code, shift); });
            if (consumed)
                return true;
        }
    // Then the character the key types, which a form may take or drop.
    char32_t typed = TypedCharOf(key);
    for (TForm* form : forms) {
        CallGuarded([&] { consumed = form->PreviewKeyPress(typed); });
        if (consumed)
            return true;
    }
    return false;
}

bool Accelerator(QWidget* receiver, QKeyEvent& key)
{
    if (!(key.modifiers() & Qt::AltModifier))
        return false;
    TForm* form = nullptr;
    for (QWidget* w = receiver; w; w = w->parentWidget())
        if (TControl* control = TControl::FromWidget(w); control && control->AsForm())
            form = control->AsForm();
    bool taken = false;
    if (form)
        CallGuarded([&] { taken = form->AcceleratorPressed(AcceleratorCharOf(key), ShiftStateOf(key.modifiers())); });
    return taken;
}

bool FormsSeeKeyFirst(QWidget* receiver, QKeyEvent& key) { return PreviewKey(receiver, key) || Accelerator(receiver, key); }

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
    StartControls();
    SetKeyPreviewHook(&FormsSeeKeyFirst);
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
