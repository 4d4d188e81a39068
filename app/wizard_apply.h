#pragma once

class TFileData;
class TfrmWizard;

// What the main window does after the wizard: when Applied, reload the
// editor pages, upload when Upload says so, and mark the configuration
// modified. Nothing at all when not Applied.
struct TWizardOutcome {
    bool Applied { false };
    bool Upload { false };
};

// Shows the wizard modally and, when it closes with OK in wizard mode,
// applies its answers to data (ApplyWizardAnswers). Closed any other way,
// or with the manual configuration chosen, it changes nothing.
TWizardOutcome RunSetupWizard(TfrmWizard& wizard, TFileData& data);

// Writes the answers into the configuration: the readers of the chosen
// installations with the lock type, the controller's facility code, active
// readers and exit buttons, the reader modes, time zone 0 when a default
// time zone is asked for, and the run of cards in cells 1, 2, ...; every
// object changed is flagged as modified. Numbers the wizard would not let
// pass leave the configuration untouched and give an outcome not applied.
TWizardOutcome ApplyWizardAnswers(const TfrmWizard& wizard, TFileData& data);
