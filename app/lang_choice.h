#pragma once

#include "platform/gui/forms.h"

#include <string>
#include <vector>

class TButton;
class TComboBox;
class TFormTranslate;
class TLabel;

// The dialog in which the user picks the program's language among the
// language files next to the program ("<program>.<term>"). Russian, built
// in, is always the first entry. The main window calls SelectLanguage with
// the stored term before showing it and reads GetSelectedTerm after OK.
class TfrmLang final : public TForm {
public:
    explicit TfrmLang(TComponent* AOwner);

    // Remembers term, translates the dialog into it and selects its entry
    // (compared without regard to case; with several, the last).
    void SelectLanguage(const std::string& term);
    const std::string& GetSelectedTerm() const { return FSelectedTerm; }
    const std::vector<std::string>& GetTerms() const { return FTerms; }

    void cbLangChange(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void frmTranslateTranslate(TObject* Sender);

    TLabel* Label1 {};
    TComboBox* cbLang {};
    TButton* bOk {};
    TButton* bCancel {};
    TFormTranslate* frmTranslate {};

private:
    void CreateControls();
    void ListLanguages();

    std::string FSelectedTerm;
    std::vector<std::string> FTerms;
};

// The dialog while the main window shows it; null otherwise.
extern TfrmLang* frmLang;
