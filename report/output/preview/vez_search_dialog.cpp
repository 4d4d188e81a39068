/*
 * Builds a modal search form in code, seeds it with the last confirmed text and hands the answers
 * back through references. vezSearchDialog sets the case box, then Execute runs FormShow, the
 * modal loop and FormHide in that order, so the text is in place before the form opens and is
 * remembered after OK. The remembered text is a single function-local static shared by every
 * dialog made.
 */
#include "report/output/preview/vez_search_dialog.h"

#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/std_controls.h"
#include "report/core/text/engine_resources.h"

TvezSearchDialog::TvezSearchDialog(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("vezSearchDialog");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(360);
    SetClientHeight(164);
    // The controls must exist before FormCreate, which sets captions through their pointers.
    MakeControls();
    FinishCreate();
    FormCreate();
}

TvezSearchDialog::~TvezSearchDialog() = default;

void TvezSearchDialog::MakeControls()
{
    TextL = MakeControl<TLabel>(this, this, "TextL", 8, 8, 344, 16);
    TextE = MakeControl<TEdit>(this, this, "TextE", 8, 26, 344, 22);
    ReplacePanel = MakeControl<TPanel>(this, this, "ReplacePanel", 0, 52, 360, 46);
    ReplacePanel->SetBevelOuter(bvNone);
    ReplaceL = MakeControl<TLabel>(this, ReplacePanel, "ReplaceL", 8, 2, 344, 16);
    ReplaceE = MakeControl<TEdit>(this, ReplacePanel, "ReplaceE", 8, 20, 344, 22);
    // The panel covers rows 52 to 98, where SearchL (58) and TopCB (78) also sit; hiding it leaves
    // that space to them.
    ReplacePanel->SetVisible(false);
    SearchL = MakeControl<TLabel>(this, this, "SearchL", 8, 58, 344, 16);
    TopCB = MakeControl<TCheckBox>(this, this, "TopCB", 16, 78, 336, 20);
    CaseCB = MakeControl<TCheckBox>(this, this, "CaseCB", 16, 100, 336, 20);
    OkB = MakeControl<TButton>(this, this, "OkB", 196, 132, 75, 25);
    OkB->SetDefault(true);
    OkB->SetModalResult(mrOk);
    CancelB = MakeControl<TButton>(this, this, "CancelB", 277, 132, 75, 25);
    CancelB->SetCancel(true);
    CancelB->SetModalResult(mrCancel);
    SetKeyPreview(true);
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
}

void TvezSearchDialog::FormCreate()
{
    TvezResources& texts = vezResources();
    SetCaption(texts.Get("300"));
    TextL->SetCaption(texts.Get("301"));
    SearchL->SetCaption(texts.Get("302"));
    ReplaceL->SetCaption(texts.Get("303"));
    TopCB->SetCaption(texts.Get("304"));
    CaseCB->SetCaption(texts.Get("305"));
    OkB->SetCaption(texts.Get("1"));
    CancelB->SetCaption(texts.Get("2"));
}

void TvezSearchDialog::FormShow()
{
    TextE->SetText(vezLastSearchText());
    // FormShow runs before the modal loop, so the edit may not be able to take the focus yet;
    // naming it the active control covers that case.
    SetActiveControl(TextE);
    if (TextE->CanFocus())
        TextE->SetFocus();
    TextE->SelectAll();
}

void TvezSearchDialog::FormHide(int result)
{
    if (result == mrOk)
        vezLastSearchText() = TextE->GetText();
}

void TvezSearchDialog::FormKeyDown(TObject* sender, WORD& key, TShiftState shift)
{
    (void)sender;
    (void)shift;
    if (key == VK_F1)
        vezResources().Help(this);
}

int TvezSearchDialog::Execute()
{
    FormShow();
    const int result = ShowModalForm(*this);
    FormHide(result);
    return result;
}

std::string& vezLastSearchText()
{
    static std::string text;
    return text;
}

bool vezSearchDialog(std::string& text, bool& fromTop, bool& caseSensitive)
{
    TvezSearchDialog dialog(nullptr);
    dialog.CaseCB->SetChecked(caseSensitive);
    // TopCB is not seeded from fromTop, which is output only. Unless OK is pressed, none of the
    // three references is written.
    if (dialog.Execute() != mrOk)
        return false;
    text = dialog.TextE->GetText();
    fromTop = dialog.TopCB->GetChecked();
    caseSensitive = dialog.CaseCB->GetChecked();
    return true;
}
