#pragma once

#include <string>

class TForm;

// What the forms and the dialogs ask of the program's application object
// (TApplication, platform/gui/application.h), which sits on the floor above
// theirs: the main form, whose closing ends the program; the end itself,
// which a modal form's loop gives way to; and the title a box is captioned
// with when it has no caption of its own. InitApplication sets it when it
// makes the application object; until then there is none, and a form has no
// main form and a box no title.
class IApplicationHost {
public:
    virtual ~IApplicationHost() = default;

    virtual const std::string& GetTitle() const = 0;
    virtual TForm* GetMainForm() const = 0;
    virtual void SetMainForm(TForm* form) = 0;
    virtual void Terminate() = 0;
    virtual bool GetTerminated() const = 0;
};

// Null until InitApplication has made the application object.
IApplicationHost* ApplicationHost();
void SetApplicationHost(IApplicationHost* host);
