#pragma once

#include "forms/base_edit_form.h"
#include "platform/gui/gui.h"

#include <array>

class TFileData;
class TKitSpinEdit;

// The controller settings page: the controller's own settings and the four
// reader modes, each control bound directly to a field of the two objects
// (no item frames). Apply writes what differs and flags the object written;
// Cancel shows the objects again.
//
// Readers, alarm inputs and exit buttons are numbered 1 to 4 on screen and
// 0 to 3 in the objects: cbActive[n] is the control named "cbActive<n+1>",
// while the exit buttons keep the objects' numbers in their names
// ("cbExit0" .. "cbExit3").
class TConfigEditForm final : public TBaseEditForm {
public:
    // data null: the program's configuration (FileData).
    explicit TConfigEditForm(TComponent* AOwner, TFileData* data = nullptr);

    // Applies when pending; the page may always be left.
    bool CommitEdits() override;
    // Shows the configuration's current objects.
    void ReloadFromData() override;

    void bOkClick(TObject* Sender);
    void bCancelClick(TObject* Sender);
    // A control changed: the page is pending (a null sender changes nothing).
    void CChange(TObject* Sender);
    // The mode list of reader n, and the contact list of alarm input n, are
    // enabled exactly while its check box is ticked.
    void cbActiveClick(int n, TObject* Sender);
    void cbAlarmClick(int n, TObject* Sender);
    void udPINChanging(TObject* Sender, bool& AllowChange);
    // Digit-only boxes: Backspace and digits pass, anything else is dropped.
    void Edit1KeyPress(TObject* Sender, char32_t& Key);
    void FormShow(TObject* Sender);
    void frmTranslateTranslate(TObject* Sender);

    TLabel* Label1 { nullptr };
    TKitSpinEdit* udFC { nullptr };
    TLabel* Label2 { nullptr };
    TEdit* Edit2 { nullptr };
    TUpDown* udPIN { nullptr };
    TLabel* Label3 { nullptr };
    TEdit* Edit3 { nullptr };
    TUpDown* udDuress { nullptr };
    // Readers: GroupBox1..4, cbActive1..4, lCaption and Label4..6, cbType1..4.
    std::array<TGroupBox*, 4> gbReader {};
    std::array<TCheckBox*, 4> cbActive {};
    std::array<TLabel*, 4> lReaderMode {};
    std::array<TComboBox*, 4> cbType {};
    // Alarm inputs: GroupBox5..8, cbAlarm1..4, Label7..10, cbAlarmType1..4.
    std::array<TGroupBox*, 4> gbAlarm {};
    std::array<TCheckBox*, 4> cbAlarm {};
    std::array<TLabel*, 4> lAlarmType {};
    std::array<TComboBox*, 4> cbAlarmType {};
    TGroupBox* GroupBox9 { nullptr };
    std::array<TCheckBox*, 4> cbExit {};
    TComboBox* cbTamper { nullptr };
    TComboBox* cbPowerFail { nullptr };
    TLabel* Label11 { nullptr };
    TEdit* Edit4 { nullptr };
    TUpDown* udTryCount { nullptr };
    TLabel* lFC1 { nullptr };
    TKitSpinEdit* udFC1 { nullptr };
    TLabel* lFC2 { nullptr };
    TKitSpinEdit* udFC2 { nullptr };
    TLabel* lCN1 { nullptr };
    TKitSpinEdit* udCN1 { nullptr };
    TLabel* lCN2 { nullptr };
    TKitSpinEdit* udCN2 { nullptr };
    // Hidden: the built-in reader mode names, the translation's defaults.
    TComboBox* cbTypeOri { nullptr };

private:
    void CreateControls();
    TLabel* AddLabel(TWinControl* parent, const std::string& name, const std::string& caption, int left, int top);
    TCheckBox* AddCheckBox(TWinControl* parent, const std::string& name, int left, int top, int width);
    TComboBox* AddList(TWinControl* parent, const std::string& name, int left, int top, int width);
    TKitSpinEdit* AddSpinEdit(const char* name, int max, int left, int top);
    TUpDown* AddNumberBox(const char* editName, TEdit*& edit, const char* upDownName, int max, int left, int top);
    void ShowNumbers();

    TFileData* FData { nullptr };
};

// The one controller settings page of the program, created at start-up.
extern TConfigEditForm* ConfigEditForm;
