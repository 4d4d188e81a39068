#pragma once

#include "platform/gui/forms.h"

#include <string>

class TBevel;
class TButton;
class TFormTranslate;
class TImage;
class TLabel;

// The About box: the product's picture and name, the program's version,
// the maker's web address as a link and the credits.
class TAboutForm final : public TForm {
public:
    explicit TAboutForm(TComponent* AOwner);

    // The program file's version ("2.0.15.7"); empty when the file carries
    // none. Read from the program at construction.
    void SetFileVersion(const std::string& version) { FFileVersion = version; }

    void FormCreate(TObject* Sender);
    void Label4Click(TObject* Sender);
    void LabelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void frmTranslateTranslate(TObject* Sender);

    TImage* Image1 {};
    TBevel* Bevel1 {};
    TLabel* Label1 {};
    TLabel* Label2 {};
    TLabel* Label3 {};
    TLabel* Label4 {};
    TButton* butClose {};
    TFormTranslate* frmTranslate {};

private:
    void CreateControls();
    void DrawProductPicture();

    std::string FFileVersion;
};

// The box while the main window shows it; null otherwise.
extern TAboutForm* AboutForm;

// The version as the About box shows it: cut before its third "."
// ("1.2.3.4" gives "1.2.3"; fewer dots leave it whole).
std::string ShortFileVersion(const std::string& version);
