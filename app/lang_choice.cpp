/*
 * Offers the languages found as files beside the program, named after it with the term as
 * extension, and switches the dialog to the selected one. ListLanguages fills FTerms and the combo
 * box in the same order, so an index into one is valid for the other. On closing, FormCloseQuery
 * turns the selected index back into a term and hands it to SelectLanguage, which keeps it in
 * FSelectedTerm.
 */
#include "app/lang_choice.h"

#include "forms/form_translate.h"
#include "forms/lang_file.h"
#include "platform/core/text_case.h"
#include "platform/gui/application.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/std_controls.h"
#include "platform/shell/shell.h"

#include <filesystem>
#include <system_error>

TfrmLang* frmLang = nullptr;

namespace {

constexpr const char* LangSection = "frmLang";
constexpr const char* LangDefCaption = "Выбор языка";
constexpr const char* DefLabel = "Язык программы:";

}

TfrmLang::TfrmLang(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("frmLang");
    CreateControls();
    FinishCreate();
    // Has to follow CreateControls, as it reads the default term from frmTranslate and adds to
    // cbLang.
    ListLanguages();
}

void TfrmLang::CreateControls()
{
    SetCaption(LangDefCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 264, 96);

    Label1 = MakeControl<TLabel>(this, this, "Label1", 8, 12, 248, 16);
    Label1->SetCaption(DefLabel);

    cbLang = MakeControl<TComboBox>(this, this, "cbLang");
    cbLang->SetStyle(csDropDownList);
    cbLang->SetBounds(8, 32, 248, 24);
    cbLang->OnChange = [this](TObject* s) { cbLangChange(s); };

    auto button = [this](const char* name, const char* caption, int left, TModalResult result) {
        auto* b = MakeControl<TButton>(this, this, name, left, 64, 80, 25);
        b->SetCaption(caption);
        b->SetModalResult(result);
        return b;
    };
    bOk = button("bOk", "Принять", 88, mrOk);
    bOk->SetDefault(true);
    // Stays disabled until cbLangChange reports a selection.
    bOk->SetEnabled(false);
    bCancel = button("bCancel", "Отменить", 176, mrCancel);
    bCancel->SetCancel(true);

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    frmTranslate->SetDefaultLanguageTerm("ru");
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TfrmLang::ListLanguages()
{
    // The default language takes position 0 and is listed even when it has no file.
    FTerms.assign(1, frmTranslate->GetDefaultLanguageTerm());
    std::string program = Application->GetExeName();
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole name is kept. For a
    // program "veskcfg" the length is 7, and "veskcfg.en" cut from position 8 leaves "en".
    std::string bare = program.substr(program.rfind('/') + 1);
    for (const std::string& name : FindFiles(program + ".*")) {
        // The term is everything after "<program>.": a name with another dot
        // in it is a copy or a backup ("veskcfg.en.bak"), and only regular
        // files can hold a language.
        std::string term = name.substr(bare.size() + 1);
        if (term.empty() || term.find('.') != std::string::npos || SameText(term, "manifest"))
            continue;
        // The overload taking an error code does not throw: an entry that cannot be examined
        // yields false and is skipped like a directory.
        std::error_code failed;
        if (!std::filesystem::is_regular_file(program + "." + term, failed))
            continue;
        FTerms.push_back(term);
    }
    // The names are read straight from the files: listing shows no box, not
    // even for an entry that turns out to be unreadable (it lists as
    // "Unknown").
    for (size_t i = 0; i < FTerms.size(); ++i) {
        TLangFile file(program + "." + FTerms[i]);
        // The first entry falls back to "Russian" because its term, "ru", may have no file to name
        // it.
        std::string name = file.ReadString("Lang", "Lang", i == 0 ? "Russian" : "Unknown");
        cbLang->GetItems().Add(name + " (" + FTerms[i] + ")");
        if (SameText(FTerms[i], FSelectedTerm))
            cbLang->SetItemIndex(static_cast<int>(i));
    }
    // When no term matched FSelectedTerm, the default language at position 0 is selected, so the
    // list does not open blank.
    if (cbLang->GetItemIndex() < 0)
        cbLang->SetItemIndex(0);
}

// Stores the term before the search, as the loop compares against FSelectedTerm. Case is ignored,
// so "EN" finds "en"; a term that is not listed is still stored and passed to the translator, but
// leaves the list's selection as it was.
void TfrmLang::SelectLanguage(const std::string& term)
{
    FSelectedTerm = term;
    frmTranslate->Translate(term);
    for (size_t i = 0; i < FTerms.size(); ++i)
        if (SameText(FTerms[i], FSelectedTerm))
            cbLang->SetItemIndex(static_cast<int>(i));
}

void TfrmLang::cbLangChange(TObject*) { bOk->SetEnabled(true); }

void TfrmLang::FormCloseQuery(TObject*, bool& CanClose)
{
    int index = cbLang->GetItemIndex();
    // The index is -1 when nothing is selected, so the sign is tested before the cast to size_t
    // would turn it into a huge number.
    if (index >= 0 && static_cast<size_t>(index) < FTerms.size())
        SelectLanguage(FTerms[static_cast<size_t>(index)]);
    CanClose = true;
}

// Each text falls back to its Russian default, the same one the controls were created with.
void TfrmLang::frmTranslateTranslate(TObject*)
{
    SetCaption(frmTranslate->GetText(LangSection, 1, LangDefCaption));
    Label1->SetCaption(frmTranslate->GetText(LangSection, 2, DefLabel));
    bOk->SetCaption(frmTranslate->GetText("Global", "Ok", "Принять"));
    bCancel->SetCaption(frmTranslate->GetText("Global", "Cancel", "Отменить"));
}
