#pragma once

#include "platform/core/component.h"
#include "platform/gdi/graphics.h"
#include "platform/loop/event_loop.h"

#include <string>

class TForm;
class TControl;
class TDataModule;

// The program's application object: its title, its main form and the event
// loop it runs. It is made once, before the first form and before anything
// starts the event loop, by InitApplication; from then on every exception
// that escapes an event handler is shown in an error box captioned with the
// title, and the program goes on.
class TApplication final : public TComponent {
public:
    TApplication();

    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& title) { FTitle = title; }
    // The program file's full path. Files kept next to the program (the
    // language files) are found by it, so a test points it at its fixtures.
    std::string GetExeName() const;
    void SetExeName(const std::string& path) { FExeName = path; }

    TForm* GetMainForm() const { return FMainForm; }
    void SetMainForm(TForm* form) { FMainForm = form; }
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
    void Terminate();
    bool GetTerminated() const { return FTerminated; }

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

// Makes the application once and returns it: starts Qt's
// (StartQtApplication) if no control has yet, and adds what the program's
// application brings, the forms' view of every key first (KeyPreview,
// accelerators) and the error box for exceptions escaping handlers. Throws
// EInvalidOperation when an event loop without windows was started first.
TApplication& InitApplication();

// The screen the windows are shown on.
class TScreen final {
public:
    int GetWidth() const;
    int GetHeight() const;
    // Bits per pixel.
    int GetColorDepth() const;
    // All screens together.
    TRect GetDesktopRect() const;
    // The logical resolution text and windows are measured in.
    int GetPixelsPerInch() const;
    // Every form that exists, in the order they were made.
    int GetFormCount() const;
    TForm* GetForm(int index) const;
    // Every data module that exists, in the order they were made.
    int GetDataModuleCount() const;
    TDataModule* GetDataModule(int index) const;
    // By name, compared without regard to ASCII case; null when none.
    TForm* FindForm(const std::string& name) const;
    TDataModule* FindDataModule(const std::string& name) const;
};

// The form, or else the data module, of that name: how a stored reference
// "Module.Component" finds its module. Null when there is none.
TComponent* FindGlobalComponent(const std::string& name);

extern TScreen* Screen;

