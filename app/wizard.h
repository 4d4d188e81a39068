#pragma once

#include "platform/gui/forms.h"

#include <cstdint>
#include <string>

class TButton;
class TCheckBox;
class TDateTimePicker;
class TEdit;
class TFormTranslate;
class TGradPanel;
class TGroupBox;
class TLabel;
class TListBox;
class TPageControl;
class TRadioGroup;
class TTabSheet;
class TUpDown;

// The installations the wizard knows. The kind is the object stored with
// each entry of the two reader lists.
enum TWizardReaderKind : uint8_t {
    wkDoorWithButton = 0, // a door: one reader and an exit button
    wkDoorTwoReaders = 1, // a door with a reader on each side
    wkTurnstile = 2,      // a turnstile with a reader for each way
};

// The controller has four readers; the installations never take more.
constexpr uint8_t WizardReaderCount = 4;
// Limits of the numbers of step 3, as the labels show them. A card number
// is 16 bits wide and 65535 is not a card, so a run ends at 65534 at most.
constexpr uint32_t WizardMaxFacilityCode = 255;
constexpr uint32_t WizardMaxCardQuantity = 10000;
constexpr uint32_t WizardLastCardNumber = 65534;

// Readers an installation takes (1 or 2) and the pass algorithm it gives
// them.
uint8_t ReadersUsedBy(TWizardReaderKind kind);
uint8_t PassProgramOf(TWizardReaderKind kind);

// The value of a number typed into a box of step 3: 0 when the text is
// empty or holds anything but digits, and held at UINT32_MAX when it is
// longer than any number the wizard takes.
uint32_t WizardNumber(const std::string& text);

// The set-up wizard: four steps that describe a typical installation (the
// doors and turnstiles, the lock type, the facility code, a run of cards,
// a default time zone and whether to upload at once). It only collects the
// answers; ApplyWizardAnswers (wizard_apply.h) writes them into the
// configuration. The window lives for the whole run, so its answers stay
// between uses; every show starts at step 1.
class TfrmWizard final : public TForm {
public:
    explicit TfrmWizard(TComponent* AOwner);

    // Rebuilds the installations that can still be added, from the readers
    // the chosen ones take, and the two buttons' states.
    void UpdateReaderChoices();
    // The title strip: "  Шаг n из 4".
    void ShowStepCaption(int step);
    // Next on step 3 is enabled exactly when the numbers make a valid run.
    void CheckNumbers();

    // Readers taken by the chosen installations (0..4).
    uint8_t GetReaderCount() const { return FReaderCount; }
    // The chosen installations, in list order.
    int GetEntryCount() const;
    TWizardReaderKind GetEntryKind(int index) const;
    // The numbers of step 3 as the user sees them (see WizardNumber).
    uint32_t GetFacilityCode() const;
    uint32_t GetCardQuantity() const;
    uint32_t GetFirstCardNumber() const;
    // Facility code 1..255, quantity 1..10000, first card at least 1, and
    // the last card of the run (first + quantity - 1) at most 65534.
    bool NumbersValid() const;
    // The user chose the wizard on step 1 (not the manual configuration).
    bool GetUseWizard() const;

    void FormShow(TObject* Sender);
    void rgWizardConfigClick(TObject* Sender);
    void bNextClick(TObject* Sender);
    void bPrevClick(TObject* Sender);
    void lbSelReaderTypeClick(TObject* Sender);
    void lbReaderTypeClick(TObject* Sender);
    void bAddReaderClick(TObject* Sender);
    void bClearReaderClick(TObject* Sender);
    void NumberKeyPress(TObject* Sender, char32_t& Key);
    void NumberChange(TObject* Sender);
    void cbAlwaysClick(TObject* Sender);
    void cbLoadClick(TObject* Sender);
    void bLinkConfigClick(TObject* Sender);
    void frmTranslateTranslate(TObject* Sender);

    // The main window's connection settings command, run over the wizard
    // by bLinkConfig.
    TNotifyEvent OnLinkConfig;

    TGradPanel* pCaption {};
    TPageControl* PageControl1 {};
    TTabSheet* tsStep0 {};
    TTabSheet* tsStep1 {};
    TTabSheet* tsStep2 {};
    TTabSheet* tsStep3 {};
    TButton* bPrev {};
    TButton* bNext {};

    TRadioGroup* rgWizardConfig {};

    TListBox* lbReaderType {};
    TListBox* lbSelReaderType {};
    TButton* bAddReader {};
    TButton* bClearReader {};
    TRadioGroup* rgLockerType {};

    TLabel* Label1 {};
    TEdit* Edit1 {};
    TUpDown* udFC {};
    TLabel* Label2 {};
    TEdit* Edit2 {};
    TUpDown* udCardQuantity {};
    TLabel* Label6 {};
    TEdit* eCardNumber {};
    TCheckBox* cbAlways {};
    TGroupBox* GroupBox1 {};
    TLabel* Label7 {};
    TDateTimePicker* dt1b {};
    TLabel* Label8 {};
    TDateTimePicker* dt1e {};
    TLabel* Label12 {};
    TDateTimePicker* dt2b {};
    TLabel* Label13 {};
    TDateTimePicker* dt2e {};
    TCheckBox* cbWorkDays {};
    TCheckBox* cbSaturday {};

    TCheckBox* cbLoad {};
    TButton* bLinkConfig {};

    TFormTranslate* frmTranslate {};

private:
    void CreateControls();
    void CreateStep0();
    void CreateStep1();
    void CreateStep2();
    void CreateStep3();
    void UpdateReaderButtons();
    void NextCaption(bool last);

    uint8_t FReaderCount { 0 };
};

extern TfrmWizard* frmWizard;
