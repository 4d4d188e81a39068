#pragma once

#include "platform/core/component.h"
#include "platform/gui/application_host.h"
#include "platform/gui/screen.h"
#include "platform/loop/event_loop.h"

#include <string>

class TForm;

// The program's application object: its title, its main form and the event
// loop it runs. It is made once, before the first form and before anything
// starts the event loop, by InitApplication; from then on every exception
// that escapes an event handler is shown in an error box captioned with the
// title, and the program goes on. The forms and the dialogs below see it as
// their IApplicationHost.
class TApplication final : public TComponent, public IApplicationHost {
public:
    TApplication();

    const std::string& GetTitle() const override { return FTitle; }
    void SetTitle(const std::string& title) { FTitle = title; }
    // The program file's full path. Files kept next to the program (the
    // language files) are found by it, so a test points it at its fixtures.
    std::string GetExeName() const;
    void SetExeName(const std::string& path) { FExeName = path; }

    TForm* GetMainForm() const override { return FMainForm; }
    void SetMainForm(TForm* form) override { FMainForm = form; }
    // Creates a form (or a data module) owned by the application; the first
    // form becomes the main form.
    template<typename T>
    void CreateForm(T*& component)
    {
        component = new T(this);
        Created(component);
    }

    // Shows the main form and handles events until Terminate (closing the
    // main form terminates).
    void Run();
    // Handles the pending events and returns.
    void ProcessMessages();
    // Waits for at least one event and handles what is pending.
    void HandleMessage();
    void Terminate() override;
    bool GetTerminated() const override { return FTerminated; }

    void ShowException(const std::string& message);
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags);

private:
    void Created(TComponent* component);

    std::string FTitle;
    std::string FExeName;
    TForm* FMainForm { nullptr };
    bool FTerminated { false };
};

extern TApplication* Application;

// Blocks for ms milliseconds without handling events, between the passes of
// a dialog's message pumping.
inline void Sleep(int ms) { SleepMs(ms); }

// Makes the application once and returns it, with the screen: starts the
// toolkit for forms (StartForms) if no form has yet, makes the application
// the forms' and the dialogs' host, and shows every exception escaping a
// handler in an error box. A program calls it first, before its first form.
// Throws EInvalidOperation when an event loop without windows was started
// first.
TApplication& InitApplication();
