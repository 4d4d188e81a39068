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

// The report engine as the program runs it (the events viewer's report):
// the core, the output layers and the export library started in that
// order once the application exists, and ended in reverse after the last
// report is gone.
void StartReportEngine();
void StopReportEngine();

// The program: starts, runs until the main window closes; an exception that
// escapes is shown in a box. Returns the exit code.
int RunProgram();
