#pragma once

#include "platform/gui/forms.h"

#include <string>

class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TPanel;

// Asks for the text to find in the prepared pages, whether letter case
// counts and whether to search from the first page. It opens with the text
// searched for last (one for the program) and keeps what OK confirms. The
// replace panel belongs to editors of text and stays hidden here.
class TvezSearchDialog final : public TForm {
public:
    explicit TvezSearchDialog(TComponent* AOwner);
    ~TvezSearchDialog() override;

    // Shows the dialog through the dialog service; the modal result.
    int Execute();

    void FormCreate();
    void FormShow();
    // On OK the text becomes the one remembered.
    void FormHide(int result);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);

    TLabel* TextL { nullptr };
    TEdit* TextE { nullptr };
    TPanel* ReplacePanel { nullptr };
    TLabel* ReplaceL { nullptr };
    TEdit* ReplaceE { nullptr };
    TLabel* SearchL { nullptr };
    TCheckBox* TopCB { nullptr };
    TCheckBox* CaseCB { nullptr };
    TButton* OkB { nullptr };
    TButton* CancelB { nullptr };

private:
    void MakeControls();
};

// The text searched for last, offered the next time the dialog opens.
std::string& vezLastSearchText();

// Shows the search dialog: true on OK with the text, whether to start from
// the first page and whether case counts (caseSensitive also gives the box
// its first state).
bool vezSearchDialog(std::string& text, bool& fromTop, bool& caseSensitive);
