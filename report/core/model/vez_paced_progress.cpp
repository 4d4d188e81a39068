/*
 * Shows a progress window for long work, late if asked to, and keeps it answering. Messages and
 * bar steps are recorded first, so a window made later can catch up. Calls from the work lead to
 * Pace, which makes the window when due and limits how often messages are processed.
 */
#include "report/core/model/vez_paced_progress.h"

#include "platform/core/services.h"
#include "platform/gui/application.h"

TvezPacedProgress::TvezPacedProgress(TvezReport* report, bool show, int64_t showAfterMs)
    : FReport(report)
    , FShow(show && report)
    , FStart(MonotonicMilliseconds())
    , FShowAfter(showAfterMs)
{
    // With a delay of 0 the window is made right here.
    MakeWindow(FStart);
}

TvezPacedProgress::~TvezPacedProgress() = default;

void TvezPacedProgress::SetMessage(const std::string& text)
{
    if (text == FMessage)
        return;
    FMessage = text;
    FMessageShown = false;
    Pace();
}

void TvezPacedProgress::SetBar(int maxValue)
{
    FBarMax = maxValue;
    FBarSteps = 0;
    if (FWindow)
        FWindow->SetBar(maxValue);
    Pace();
}

void TvezPacedProgress::StepBar()
{
    ++FBarSteps;
    if (FWindow)
        FWindow->StepBar();
    Pace();
}

bool TvezPacedProgress::GetTerminated() const
{
    Pace();
    return FWindow && FWindow->GetTerminated();
}

bool TvezPacedProgress::MakeWindow(int64_t now) const
{
    if (FWindow)
        return true;
    if (!FShow || now - FStart < FShowAfter)
        return false;
    if (vezProgressFactory())
        FWindow = vezProgressFactory()(*FReport);
    if (!FWindow) {
        // One failed attempt is final; later calls do not try again.
        FShow = false;
        return false;
    }
    FMessageShown = FMessage.empty();
    if (FBarMax >= 0) {
        FWindow->SetBar(FBarMax);
        for (int i = 0; i < FBarSteps; ++i)
            FWindow->StepBar();
    }
    // Answered at the first step.
    FLastAnswer = now - AnswerEveryMs;
    return true;
}

void TvezPacedProgress::Pace() const
{
    const int64_t now = MonotonicMilliseconds();
    if (!MakeWindow(now) || now - FLastAnswer < AnswerEveryMs)
        return;
    // Set before messages are processed, so a handler that calls back in finds the interval just
    // begun and returns early.
    FLastAnswer = now;
    if (!FMessageShown) {
        FWindow->SetMessage(FMessage);
        FMessageShown = true;
    }
    if (Application)
        Application->ProcessMessages();
}
