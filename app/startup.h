#pragma once

#include "platform/gui/forms.h"

#include <functional>

class TFormTranslate;
class TGradPanel;
class TLabel;
class TProgressBar;

// The borderless window shown while the program creates its windows.
class TfrmProgress final : public TForm {
public:
    explicit TfrmProgress(TComponent* AOwner);

    TGradPanel* GradPanel1 {};
    TLabel* Label1 {};
    TProgressBar* ProgressBar {};
    TLabel* lCaption {};
};

// Everything the program does before its message loop: the user's language
// from the settings, the splash, the main window, the configuration and
// every window that lives for the whole run, created in a fixed order and
// translated. The objects belong to the application and are reached through
// their global names.
class TProgramStart final {
public:
    void Run();

    // Called each time the splash shows a new step (for tests).
    std::function<void(const TfrmProgress& splash)> OnStep;

private:
    void Show(TfrmProgress& splash, TFormTranslate& translator, int key, const char* def, bool step);
};

// What the program does before its message loop: the application, then
// start.Run(). The start-up benchmark runs exactly this.
void StartProgram(TProgramStart& start);
// What the program does after its message loop: the report engine ends,
// when a viewer started it.
void EndProgram();

// The program: starts, runs until the main window closes; an exception that
// escapes is shown in a box. Returns the exit code.
int RunProgram();
