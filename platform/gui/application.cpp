/*
 * Sets up the single application object and drives its event loop. InitApplication starts the
 * toolkit, makes the application and the screen, and then registers the host and the exception
 * handler, which both use the Application pointer. Run handles events until Terminate sets
 * FTerminated.
 */
#include "platform/gui/application.h"

#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/forms_start.h"
#include "platform/loop/event_loop.h"
#include "platform/shell/shell.h"

#include <QCoreApplication>
#include <QEventLoop>

TApplication* Application = nullptr;

TApplication::TApplication()
    : TComponent(nullptr)
{
    std::string exe = GetExeName();
    auto slash = exe.rfind('/');
    // The title is what follows the last slash: "/opt/app/editor" gives "editor", and a path
    // without a slash is kept whole.
    FTitle = slash == std::string::npos ? exe : exe.substr(slash + 1);
}

void TApplication::Created(TComponent* component)
{
    // A component that is not a TForm fails the cast and leaves FMainForm as it was.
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
    // A later call returns the existing object, so nothing is registered twice.
    if (Application)
        return *Application;
    StartForms();
    Application = new TApplication();
    Screen = new TScreen();
    SetApplicationHost(Application);
    SetExceptionHandler([](const std::string& message) { Application->ShowException(message); });
    return *Application;
}
