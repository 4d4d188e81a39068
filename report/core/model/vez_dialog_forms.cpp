/*
 * Builds the window behind a dialog page and two modal prompts, one for duplicate names and one
 * for a password. The page's form reports moves and resizes through a window procedure hook, which
 * lives inside the form and must go before it does. Each prompt lays out its controls in its
 * constructor with English texts, and FormCreate replaces the captions with resource strings.
 * Execute then runs the prompt modally, and the modal result of the pressed button tells the
 * caller whether the user confirmed.
 */
#include "report/core/model/vez_dialog_forms.h"

#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/graphic_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/window_proc.h"
#include "report/core/model/vez_component.h"
#include "report/core/text/engine_resources.h"

namespace {

// The font of the engine's windows.
void UseEngineFont(TForm& form)
{
    form.GetFont().SetName("Tahoma");
    // By the Windows convention a negative height measures the characters without internal
    // leading, here 11 pixels.
    form.GetFont().SetHeight(-11);
}

// The form is passed to MakeControl twice and the size is fixed at 75 by 25. Pressing the button
// ends the modal loop with the given result, which is what Execute gets back.
TButton* MakeButton(TForm& form, const char* name, const char* caption, int left, int top, TModalResult result)
{
    auto* button = MakeControl<TButton>(&form, &form, name, left, top, 75, 25);
    button->SetCaption(caption);
    button->SetModalResult(result);
    return button;
}

}

// Sees the form's moves and resizes after the form itself has handled
// them.
class TvezDialogForm::TMoveWatch final : public TWindowProc {
public:
    // Hooks itself into the form on construction and unhooks on destruction, so the form must
    // outlive the watch.
    explicit TMoveWatch(TvezDialogForm& form)
        : FForm(form)
    {
        SetWindowProc(FForm, this);
    }
    ~TMoveWatch() override { SetWindowProc(FForm, nullptr); }

    void WndProc(TMessage& message) override
    {
        // Handled by the form first, so that OnModify finds the new bounds in place; the page's
        // handler reads them back from the form.
        CallDefaultWindowProc(FForm, message);
        // A hidden form is not reported, so placing it before it is shown does not call back.
        // OnModify may be empty until the page's ShowModal assigns it.
        if ((message.Msg == WM_MOVE || message.Msg == WM_SIZE) && FForm.GetVisible() && FForm.OnModify)
            FForm.OnModify(&FForm);
    }

private:
    TvezDialogForm& FForm;
};

// The Tag is read only here: the page sets it to the bare value just for the duration of this
// construction and then restores it. A null page gives an ordinary form.
TvezDialogForm::TvezDialogForm(const TvezComponent* page)
    : TForm(nullptr)
    , FBare(page && page->GetTag() == vezBareDialogFormTag)
{
    SetName("vezDialogForm");
    // A bare form skips the initial caption, bounds and font; the page turns on key preview itself
    // for both kinds.
    if (!FBare) {
        SetCaption(" ");
        SetBounds(0, 0, 115, 59);
        UseEngineFont(*this);
        SetKeyPreview(true);
    }
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    FMoveWatch = std::make_unique<TMoveWatch>(*this);
    FinishCreate();
}

// The watch's destructor calls back into the form, so it runs while the form is still whole.
TvezDialogForm::~TvezDialogForm() { FMoveWatch.reset(); }

// Refuses every close request for as long as this handler is installed; the page's Initialize
// assigns its own OnCloseQuery in its place.
void TvezDialogForm::FormCloseQuery(TObject* sender, bool& canClose)
{
    (void)sender;
    canClose = false;
}

TvezInheritErrorForm::TvezInheritErrorForm(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("vezInheritErrorForm");
    SetCaption("Error");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 256, 152);
    UseEngineFont(*this);
    OkB = MakeButton(*this, "OkB", "OK", 48, 120, mrOk);
    // Enter answers with OK, and Esc with Cancel through SetCancel below.
    OkB->SetDefault(true);
    CancelB = MakeButton(*this, "CancelB", "Cancel", 132, 120, mrCancel);
    CancelB->SetCancel(true);
    DeleteRB = MakeControl<TRadioButton>(this, this, "DeleteRB", 56, 64, 185, 17);
    DeleteRB->SetCaption("Delete duplicates");
    // Deleting is preselected, so confirming without a choice makes DeleteDuplicates return true.
    DeleteRB->SetChecked(true);
    RenameRB = MakeControl<TRadioButton>(this, this, "RenameRB", 56, 84, 185, 17);
    RenameRB->SetCaption("Rename duplicates");
    MessageL = MakeControl<TLabel>(this, this, "MessageL", 56, 12, 185, 41);
    MessageL->SetAutoSize(false);
    MessageL->SetWordWrap(true);
    MessageL->SetCaption("Base and inherited reports have duplicate objects. What should we do?");
    ImageList1.SetSize(32, 32);
    TBitmap question;
    // The icon is drawn over clBtnFace and the same colour is then the mask, so its background
    // becomes transparent in the list.
    LoadMessageIcon(question, miQuestion, 32, clBtnFace);
    ImageList1.AddMasked(question, clBtnFace);
    PaintBox1 = MakeControl<TImage>(this, this, "PaintBox1", 12, 12, 32, 32);
    // Assigned only now because FormCreate dereferences the buttons, labels and image made above.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    FinishCreate();
}

TvezInheritErrorForm::~TvezInheritErrorForm() = default;

void TvezInheritErrorForm::FormCreate(TObject* sender)
{
    (void)sender;
    SetCaption(vezGet(6000));
    OkB->SetCaption(vezGet(1));
    CancelB->SetCaption(vezGet(2));
    MessageL->SetCaption(vezGet(6001));
    DeleteRB->SetCaption(vezGet(6002));
    RenameRB->SetCaption(vezGet(6003));
    PaintBox1Paint();
}

// Composes the icon into the image's own bitmap: the fill gives it the control's colour, which
// shows through the masked parts. With an empty image list only the plain square remains.
void TvezInheritErrorForm::PaintBox1Paint()
{
    TBitmap& picture = PaintBox1->GetPicture();
    picture.SetSize(32, 32);
    TCanvas& canvas = picture.GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(PaintBox1->GetColor());
    canvas.FillRect(TRect { 0, 0, 32, 32 });
    if (ImageList1.GetCount() > 0)
        ImageList1.Draw(canvas, 0, 0, 0);
    // The drawing went straight to the bitmap's canvas, so the image has to be told of it.
    PaintBox1->PictureChanged();
}

int TvezInheritErrorForm::Execute() { return ShowModalForm(*this); }

// False means rename. The choice can be read after a cancel too, so look at Execute's result
// first.
bool TvezInheritErrorForm::DeleteDuplicates() const { return DeleteRB->GetChecked(); }

TvezPasswordForm::TvezPasswordForm(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("vezPasswordForm");
    SetCaption("Password");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 252, 92);
    UseEngineFont(*this);
    PasswordE = MakeControl<TEdit>(this, this, "PasswordE", 64, 28, 177, 21);
    PasswordE->SetPasswordChar(U'*');
    PasswordE->SetText("");
    OkB = MakeButton(*this, "OkB", "OK", 84, 60, mrOk);
    OkB->SetDefault(true);
    CancelB = MakeButton(*this, "CancelB", "Cancel", 166, 60, mrCancel);
    CancelB->SetCancel(true);
    PasswordL = MakeControl<TLabel>(this, this, "PasswordL", 64, 8, 100, 13);
    PasswordL->SetCaption("Enter the password:");
    Image1 = MakeControl<TImage>(this, this, "Image1", 8, 8, 43, 48);
    Image1->SetCenter(true);
    TBitmap key;
    // Drawn over the form's own colour, since this icon is used without a mask.
    LoadMessageIcon(key, miInformation, 32, GetColor());
    Image1->SetPicture(key);
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    FinishCreate();
}

TvezPasswordForm::~TvezPasswordForm() = default;

void TvezPasswordForm::FormCreate(TObject* sender)
{
    (void)sender;
    SetCaption(vezGet(5000));
    PasswordL->SetCaption(vezGet(5001));
    OkB->SetCaption(vezGet(1));
    CancelB->SetCaption(vezGet(2));
}

// On cancel password keeps its former value. Confirming an empty field returns true with an empty
// text.
bool TvezPasswordForm::Execute(std::string& password)
{
    // Drops what an earlier call left in the field, so each prompt starts empty, with the edit as
    // the active control.
    PasswordE->SetText("");
    PasswordE->SetTabOrder(0);
    SetActiveControl(PasswordE);
    if (ShowModalForm(*this) != mrOk)
        return false;
    password = PasswordE->GetText();
    return true;
}
