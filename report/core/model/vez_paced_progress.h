#pragma once

#include "report/core/model/vez_report.h"

#include <cstdint>
#include <memory>
#include <string>

// The progress window of work that runs long inside one call (a search
// through the pages, an export writing its file after the pages): shown at
// once or, for work that is often short, only once it has run for a while;
// while the work runs the window and its Cancel keep answering the user. The
// work asks GetTerminated between its steps, and that asking is when the
// window is made and when the user is answered, at most every
// AnswerEveryMs.
//
// Without a report, without the engine's progress window (no output layer
// started) or with show false nothing shows and nothing is ever cancelled.
class TvezPacedProgress final : public TvezCustomProgress {
public:
    // The window answers the user at least this often while it shows.
    static constexpr int64_t AnswerEveryMs = 50;

    // showAfterMs: how long the work runs before the window shows (0: at
    // once).
    TvezPacedProgress(TvezReport* report, bool show, int64_t showAfterMs = 0);
    ~TvezPacedProgress() override;

    // The text the window shows; it shows when the window next answers.
    void SetMessage(const std::string& text) override;
    // True once the user has pressed Cancel.
    bool GetTerminated() const override;
    // The bar and its steps, kept for a window made later.
    void SetBar(int maxValue) override;
    void StepBar() override;
    // Whether the window has been made.
    bool GetShown() const { return FWindow != nullptr; }

private:
    // Makes the window when its time has come; false while there is none.
    bool MakeWindow(int64_t now) const;
    void Pace() const;

    TvezReport* FReport;
    // Cleared when the engine makes no window: nothing to answer.
    mutable bool FShow;
    int64_t FStart;
    int64_t FShowAfter;
    mutable int64_t FLastAnswer { 0 };
    mutable std::unique_ptr<TvezCustomProgress> FWindow;
    std::string FMessage;
    mutable bool FMessageShown { true };
    // The bar's length (-1 for none) and the steps made along it.
    int FBarMax { -1 };
    int FBarSteps { 0 };
};
