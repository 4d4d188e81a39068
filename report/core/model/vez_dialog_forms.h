#pragma once

#include "platform/gui/forms.h"
#include "platform/gui/image_list.h"

#include <functional>
#include <memory>
#include <string>

class TvezComponent;
class TEdit;
class TImage;
class TRadioButton;

// A dialog page built with its own contents (the page draws every control
// itself) carries this Tag: its form is made bare.
constexpr int vezBareDialogFormTag = 318;

// The window in which a report's dialog page is shown while the report
// runs. The user cannot close it with the window's close button: the page
// closes it through the modal result of its buttons.
class TvezDialogForm final : public TForm {
public:
    // The form has no owner; page only says how it is made.
    explicit TvezDialogForm(const TvezComponent* page);
    ~TvezDialogForm() override;

    bool GetBare() const { return FBare; }
    void FormCloseQuery(TObject* sender, bool& canClose);
    // Told after the user moved or resized the form, so that the page can
    // store its new bounds.
    std::function<void(TvezDialogForm* form)> OnModify;

private:
    class TMoveWatch;
    bool FBare { false };
    std::unique_ptr<TMoveWatch> FMoveWatch;
};

// Asked when a report inherits from a template holding objects of the same
// names: delete the duplicates (the default) or rename them.
class TvezInheritErrorForm final : public TForm {
public:
    explicit TvezInheritErrorForm(TComponent* AOwner);
    ~TvezInheritErrorForm() override;

    void FormCreate(TObject* sender);
    void PaintBox1Paint();
    // Shows the question through the dialog service: mrOk or mrCancel.
    int Execute();
    bool DeleteDuplicates() const;

    TButton* OkB { nullptr };
    TButton* CancelB { nullptr };
    TRadioButton* DeleteRB { nullptr };
    TRadioButton* RenameRB { nullptr };
    TLabel* MessageL { nullptr };
    TImage* PaintBox1 { nullptr };
    TImageList ImageList1 { nullptr };
};

// Asks for a report's password.
class TvezPasswordForm final : public TForm {
public:
    explicit TvezPasswordForm(TComponent* AOwner);
    ~TvezPasswordForm() override;

    void FormCreate(TObject* sender);
    // Shows the prompt through the dialog service: true, with the text
    // typed, when the user confirmed.
    bool Execute(std::string& password);

    TEdit* PasswordE { nullptr };
    TButton* OkB { nullptr };
    TButton* CancelB { nullptr };
    TLabel* PasswordL { nullptr };
    TImage* Image1 { nullptr };
};
