#pragma once

#include "platform/gui/forms.h"
#include "report/core/model/vez_report.h"

#include <memory>
#include <string>

class TButton;
class TControlInputHook;
class TLabel;
class TProgressBar;

// The small borderless window a report shows while it builds, prints or
// exports: a message, a bar (when the work knows its length) and a cancel
// button. The window that was active when it opened takes no input while it
// lives, so the pages under a running loop stay as they are; Cancel only
// raises the flag the running loop reads between its steps.
class TvezProgress final : public TForm, public TvezCustomProgress {
public:
    // The bar's length until Execute gives one.
    static constexpr int DefaultMax = 100;
    // The message's top with the bar shown and without it.
    static constexpr int MessageTopWithBar = 15;
    static constexpr int MessageTopAlone = 35;

    explicit TvezProgress(TComponent* AOwner);
    ~TvezProgress() override;

    // Starts a run: not cancelled, the cancel button and the bar shown as
    // asked, the bar from 0 to maxValue at 0, the message; then the window
    // is shown.
    void Execute(int maxValue, const std::string& message, bool showProgress, bool showCancel);
    // One step on, while within the bar's length.
    void Tick();
    void Reset();
    int GetPosition() const { return FPosition; }
    void SetPosition(int value);
    const std::string& GetMessage() const { return FMessage; }
    void SetMessage(const std::string& text) override;
    bool GetTerminated() const override { return FTerminated; }
    void SetTerminated(bool value) { FTerminated = value; }
    bool GetProgress() const { return FProgress; }
    // The bar shown, of maxValue steps, at 0; then a Tick each step.
    void SetBar(int maxValue) override;
    void StepBar() override { Tick(); }
    void SetProgress(bool value);
    // The window that was active when this one opened (null when none).
    TForm* GetActiveForm() const { return FActiveForm; }

    void CancelBClick(TObject* sender);
    void FormCreate();
    void FormDestroy();
    void FormHide();

    TLabel* LMessage { nullptr };
    TProgressBar* Bar { nullptr };
    TButton* CancelB { nullptr };

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void MakeControls();
    // Gives the window that was active back its input, once.
    void EnableActiveForm();
    // A press anywhere in the window and a move with the button held drag
    // the window, as its caption would: it has none.
    void StartDrag(const TPoint& screenPoint);
    void Drag(const TPoint& screenPoint);

    TForm* FActiveForm { nullptr };
    bool FTerminated { false };
    int FPosition { 0 };
    std::string FMessage;
    bool FProgress { false };
    // Where the press that drags the window was, on the screen, and where
    // the window was then.
    TPoint FDragStart;
    TPoint FDragOrigin;
    bool FDragging { false };
    std::unique_ptr<TControlInputHook> FFrameHook;
};

// What the report makes for its progress: a window with no bar, its cancel
// button shown.
std::unique_ptr<TvezCustomProgress> vezMakeReportProgress(TvezReport& report);
