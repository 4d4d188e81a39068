#pragma once

#include "forms/item_edit_form.h"
#include "config/operator_item.h"

class TFileData;

// One operator account: login, password typed twice, eight rights.
class TfrmOperator final : public TItemFrameOf<TOperatorsCacheItem> {
public:
    explicit TfrmOperator(TComponent* AOwner);

    void LoadFromItem() override;
    void ApplyToItem() override;
    // The two password boxes agree.
    bool PasswordsAgree() const;
    void frmTranslateTranslate(TObject* Sender);

    TLabel* lName {};
    TEdit* eName {};
    TLabel* lPass {};
    TEdit* ePass1 {};
    TEdit* ePass2 {};
    TGroupBox* gbRights {};
    TCheckBox* cbStatusAndEvents {};
    TCheckBox* cbChangeReaders {};
    TCheckBox* cbMaskAlarms {};
    TCheckBox* cbControlRelay {};
    TCheckBox* cbChangeUserLocation {};
    TCheckBox* cbChangeConfig {};
    TCheckBox* cbChangeOperators {};
    TCheckBox* cbConnectToWeb {};

private:
    TEdit* AddEdit(const char* name, int left, int width, bool password);
};

// The page of the 32 operator accounts. It applies nothing, and cannot be
// left, while the two password boxes of any operator disagree.
class TOperatorsEditForm final : public TItemEditForm {
public:
    // data null: the program's configuration (FileData).
    explicit TOperatorsEditForm(TComponent* AOwner, TFileData* data = nullptr);

    // Applies pending edits; true when the page is clean afterwards.
    bool CommitEdits() override;
    void bOkClick(TObject* Sender) override;
    // The configuration was replaced: the frames show its operators.
    void ReloadFromData() override;

    TfrmOperator* Frame(int index) const { return static_cast<TfrmOperator*>(GetFrame(index)); }

private:
    TFileData* FData;
};

extern TOperatorsEditForm* OperatorsEditForm;
