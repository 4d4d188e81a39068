#pragma once

#include "platform/gui/gui.h"

#include <string>

class TFormTranslate;
class TKitSpinEdit;

// The connection settings dialog: how the program reaches the controller
// (no link, a serial port, UDP or HTTP over Ethernet), the port or address,
// the HTTP login and the poll interval. The dialog only edits and keeps the
// values within what each connection type allows; the main window loads it
// from the settings store, stores it back on OK and hands the values to the
// exchange dialog (RunConnectionSettings).
//
// After PrepareDialog OK stays disabled until the user changes something.
class TfrmCfg final : public TForm {
public:
    explicit TfrmCfg(TComponent* AOwner);

    // Lays the dialog out for the loaded connection type and disables OK.
    void PrepareDialog();

    void FormShow(TObject* Sender);
    // The layout handler of both lists (a null Sender: not the user's).
    void cbPortChange(TObject* Sender);
    // The change handler of the edits and spin edits.
    void eChange(TObject* Sender);
    // Every number is brought within its range and the values are stored;
    // where they cannot be, the user is told and the dialog stays open.
    void bOkClick(TObject* Sender);
    void frmTranslateTranslate(TObject* Sender);

    TLabel* Label2 { nullptr };
    TComboBox* cbConType { nullptr };
    TLabel* lPort { nullptr };
    TComboBox* cbPort { nullptr };
    TLabel* lCaption { nullptr };
    TKitSpinEdit* sAddr1 { nullptr };
    TKitSpinEdit* sAddr2 { nullptr };
    TKitSpinEdit* sAddr3 { nullptr };
    TKitSpinEdit* sAddr4 { nullptr };
    TLabel* lUser { nullptr };
    TEdit* eName { nullptr };
    TEdit* ePass { nullptr };
    TLabel* lPoll { nullptr };
    TKitSpinEdit* sPoll { nullptr };
    TButton* bOk { nullptr };
    TButton* bCancel { nullptr };
    TButton* bTest { nullptr };
    TFormTranslate* frmTranslate { nullptr };

private:
    void CreateControls();
    TKitSpinEdit* AddSpin(const char* name, int left, int top, int width, int min, int max, int value);
    // The caption of lCaption for the connection type, by key.
    void ShowAddressCaption(int conType);
};

// The dialog while the connection settings are being edited, null otherwise.
extern TfrmCfg* frmCfg;

// The main window's connection settings command: the dialog loaded from the
// settings store (values outside its lists or ranges are brought to them),
// shown in the language term; on OK the values are stored and, when the
// exchange dialog exists, applied to its link and login. True on OK.
// Settings store errors are passed over: what could not be read keeps the
// dialog's value, what could not be written stays as it was.
bool RunConnectionSettings(const std::string& langTerm);
