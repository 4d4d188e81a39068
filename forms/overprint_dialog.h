#pragma once

#include "platform/gui/gui.h"

#include <cstdint>
#include <string>

class TFileData;
class TFormTranslate;

// Card formats of the printed number: the bits the facility code keeps.
enum TOverprintFormat { ofWiegand26 = 0, ofWiegand34 = 1 };

// The card number the controller stores for a card whose printed number is
// "facilityCode,number": the code the card sends in the format, cut to the
// bit window the controller settings give the card number (count bits from
// firstBit; 32 or more is all of them). False, and 0, for a format that is
// none of the list.
bool PrintedCardNumber(int format, uint32_t facilityCode, uint32_t number, unsigned firstBit, unsigned bitCount,
    uint32_t& cardNumber);

// The printed card number dialog: the user types the facility code and the
// number printed on a card and gets the card number the controller knows it
// by. The last facility code and format are kept in the settings store
// ("OverPrint" under the program's key). The callers show it through
// RunOverprint.
class TfrmOverprint final : public TForm {
public:
    // data null: the program's configuration (FileData).
    explicit TfrmOverprint(TComponent* AOwner, TFileData* data = nullptr);

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void butFormatClick(TObject* Sender);
    void butOkClick(TObject* Sender);
    void frmTranslateTranslate(TObject* Sender);

    TLabel* Label2 { nullptr };
    TEdit* edPart1 { nullptr };
    TLabel* Label1 { nullptr };
    TEdit* edPart2 { nullptr };
    TButton* butFormat { nullptr };
    TButton* butOk { nullptr };
    TButton* butCancel { nullptr };
    TBevel* Bevel1 { nullptr };
    TLabel* Label3 { nullptr };
    TComboBox* cbFormat { nullptr };
    TFormTranslate* frmTranslate { nullptr };

    // The client height with the format row shown.
    int FFullHeight { 0 };
    // The result after OK. Card numbers are unsigned: a number with the top
    // bit set is written as the unsigned decimal the card boxes take.
    uint32_t FCardNumber { 0 };

private:
    void CreateControls();
    // The format row shown or hidden.
    void ShowFormatRow(bool shown);
    // The box's number, or a message and the focus in the box: false then.
    bool ReadPart(TEdit& edit, bool emptyIsZero, uint32_t& value);

    TFileData* FData { nullptr };
};

// The dialog while it is shown, null otherwise.
extern TfrmOverprint* frmOverprint;

// Shows the dialog, without an owner and in the language langTerm, over
// data (null: the program's configuration); true with the card number the
// user worked out when the dialog ends with OK.
bool RunOverprint(const std::string& langTerm, TFileData* data, uint32_t& cardNumber);
