/*
 * Builds the operators page: a frame per operator with name, password typed twice and eight
 * rights, and the form that holds these frames. One table ties each right's check box to the
 * item's getter, setter and texts, so building, loading, applying and translating all walk the
 * same rows. Edits travel from the controls to the item in ApplyToItem, which marks an item
 * modified only on a real difference. The form checks every password pair before it hands the
 * click to the base class, so PasswordsAgree has to come before ApplyToItem.
 */
#include "app/operators_edit_form.h"

#include "forms/form_translate.h"
#include "config/file_data.h"
#include "platform/gui/make_control.h"

// Null until assigned from outside; the form's constructor does not set it.
TOperatorsEditForm* OperatorsEditForm = nullptr;

namespace {

// Name, password and confirmation hold what the controller keeps: 8
// characters.
constexpr int MaxOperatorText = 8;

// One row per right. The pointers to members let one loop serve eight differently named check
// boxes and accessor pairs.
struct TRight {
    TCheckBox* TfrmOperator::*Box;
    bool (TOperatorsCacheItem::*Get)() const;
    void (TOperatorsCacheItem::*Set)(bool);
    const char* Name;
    // Number of the caption's text in the translation: the right's bit plus 4, as 1 to 3 belong to
    // the other captions of the frame.
    int Key;
    const char* Caption;
};

// In the order of the right bits 0..7.
const TRight Rights[] = {
    { &TfrmOperator::cbStatusAndEvents, &TOperatorsCacheItem::GetStatusAndEvents,
        &TOperatorsCacheItem::SetStatusAndEvents, "cbStatusAndEvents", 4, "Получение событий" },
    { &TfrmOperator::cbChangeReaders, &TOperatorsCacheItem::GetChangeReaders, &TOperatorsCacheItem::SetChangeReaders,
        "cbChangeReaders", 5, "Изменение режимов считывателей" },
    { &TfrmOperator::cbMaskAlarms, &TOperatorsCacheItem::GetMaskAlarms, &TOperatorsCacheItem::SetMaskAlarms,
        "cbMaskAlarms", 6, "Маскирование датчиков" },
    { &TfrmOperator::cbControlRelay, &TOperatorsCacheItem::GetControlRelay, &TOperatorsCacheItem::SetControlRelay,
        "cbControlRelay", 7, "Управление реле" },
    { &TfrmOperator::cbChangeUserLocation, &TOperatorsCacheItem::GetChangeUserLocation,
        &TOperatorsCacheItem::SetChangeUserLocation, "cbChangeUserLocation", 8, "Изменение местонахождения абонентов" },
    { &TfrmOperator::cbChangeConfig, &TOperatorsCacheItem::GetChangeConfig, &TOperatorsCacheItem::SetChangeConfig,
        "cbChangeConfig", 9, "Изменение конфигурации" },
    { &TfrmOperator::cbChangeOperators, &TOperatorsCacheItem::GetChangeOperators,
        &TOperatorsCacheItem::SetChangeOperators, "cbChangeOperators", 10, "Изменение учетных записей операторов" },
    { &TfrmOperator::cbConnectToWeb, &TOperatorsCacheItem::GetConnectToWeb, &TOperatorsCacheItem::SetConnectToWeb,
        "cbConnectToWeb", 11, "Сброс контроллера" },
};

// The frame fits the page beside the navigation bar, its scroll bar
// included: the name and passwords on the left, the rights in two columns
// wide enough for "Изменение местонахождения абонентов".
constexpr int OperatorFrameWidth = 588;
// The left part spans 8 to 120, the group of rights starts at 124 and is 588 - 124 - 2 = 462 wide.
constexpr int LeftWidth = 112;
constexpr int PassWidth = 54;
constexpr int RightsLeft = LeftWidth + 12;
constexpr int RightsWidth = OperatorFrameWidth - RightsLeft - 2;
constexpr int SecondColumnLeft = 216;

// Used both at creation and as the default text on translation, so the two can't drift apart.
constexpr const char* DefName = "Имя оператора:";
constexpr const char* DefPass = "Пароль оператора (2 раза):";
constexpr const char* DefRights = " Права оператора: ";

}

TfrmOperator::TfrmOperator(TComponent* AOwner)
    : TItemFrameOf(AOwner, "frmOperator", OperatorFrameWidth, 115)
{
    lName = AddLabel(this, "lName", DefName, 8, 8);
    eName = AddEdit("eName", 8, LeftWidth, false);
    // The password's caption takes two lines, so that the rights beside it
    // get the room their longest captions need.
    lPass = AddLabel(this, "lPass", DefPass, 8, 50);
    lPass->SetWidth(LeftWidth);
    lPass->SetWordWrap(true);
    // AddEdit puts every box at top 24, so both password boxes are moved down below their two-line
    // caption. They share the name box's width: the first covers 8 to 62, the second 66 to 120.
    ePass1 = AddEdit("ePass1", 8, PassWidth, true);
    ePass1->SetTop(80);
    ePass2 = AddEdit("ePass2", 8 + LeftWidth - PassWidth, PassWidth, true);
    ePass2->SetTop(80);

    gbRights = MakeControl<TGroupBox>(this, this, "gbRights", RightsLeft, 4, RightsWidth, 107);
    gbRights->SetCaption(DefRights);
    gbRights->OnClick = [this](TObject* s) { SelectClick(s); };
    // Bits 0 to 3 fill the first column, 4 to 7 the second. Bit 5 gives column 1, row 1: left 216,
    // top 20 + 21 = 41. The bound of 8 must match the number of rows in Rights.
    for (int bit = 0; bit < 8; ++bit) {
        const TRight& right = Rights[bit];
        int column = bit / 4;
        this->*right.Box = AddCheckBox(gbRights, right.Name, right.Caption, column == 0 ? 8 : SecondColumnLeft,
            20 + (bit % 4) * 21, column == 0 ? SecondColumnLeft - 10 : RightsWidth - SecondColumnLeft - 4);
    }
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
}

TEdit* TfrmOperator::AddEdit(const char* name, int left, int width, bool password)
{
    auto* e = MakeControl<TEdit>(this, this, name, left, 24, width, 21);
    e->SetMaxLength(MaxOperatorText);
    if (password)
        e->SetPasswordChar(U'*');
    e->OnChange = [this](TObject* s) { Change(s); };
    return e;
}

// Needs a bound item. Both password boxes get the stored password, so a frame nobody touched
// passes PasswordsAgree.
void TfrmOperator::LoadFromItem()
{
    for (const TRight& right : Rights)
        (this->*right.Box)->SetChecked((FItem->*right.Get)());
    eName->SetText(FItem->FName);
    ePass1->SetText(FItem->FPassword);
    ePass2->SetText(FItem->FPassword);
}

// Compares before writing, so applying an unchanged frame leaves FModified as it was; the flag is
// only ever set here, never cleared.
void TfrmOperator::ApplyToItem()
{
    for (const TRight& right : Rights) {
        bool checked = (this->*right.Box)->GetChecked();
        if (checked != (FItem->*right.Get)()) {
            (FItem->*right.Set)(checked);
            FItem->FModified = 1;
        }
    }
    if (eName->GetText() != FItem->FName) {
        FItem->FName = eName->GetText();
        FItem->FModified = 1;
    }
    // Only the first box is stored. The second is not looked at, which is why bOkClick compares
    // the pair beforehand.
    if (ePass1->GetText() != FItem->FPassword) {
        FItem->FPassword = ePass1->GetText();
        FItem->FModified = 1;
    }
}

bool TfrmOperator::PasswordsAgree() const { return ePass1->GetText() == ePass2->GetText(); }

void TfrmOperator::frmTranslateTranslate(TObject*)
{
    lName->SetCaption(frmTranslate->GetText(1, DefName));
    lPass->SetCaption(frmTranslate->GetText(2, DefPass));
    gbRights->SetCaption(frmTranslate->GetText(3, DefRights));
    for (const TRight& right : Rights)
        (this->*right.Box)->SetCaption(frmTranslate->GetText(right.Key, right.Caption));
}

// FData is settled before the frames are created from its operators, so with a null data FileData
// must already exist.
TOperatorsEditForm::TOperatorsEditForm(TComponent* AOwner, TFileData* data)
    : TItemEditForm(AOwner)
    , FData(data ? data : FileData)
{
    SetName("OperatorsEditForm");
    SetEditorKind(ekOperators);
    CreateFrames<TfrmOperator>(FData->FOperators);
}

// The enabled state of bOk stands for pending edits. When bOkClick refuses a password pair it
// returns before the base handler, the button stays enabled and the result is false.
bool TOperatorsEditForm::CommitEdits()
{
    if (bOk->GetEnabled())
        bOkClick(this);
    return !bOk->GetEnabled();
}

void TOperatorsEditForm::bOkClick(TObject* Sender)
{
    // Stops at the first frame whose passwords differ; frames without an item are skipped. The
    // message takes the name from the edit box, as a name just typed is not in the item yet.
    for (int i = 0; i < GetFrameCount(); ++i) {
        TfrmOperator* frame = Frame(i);
        if (frame->FItem && !frame->PasswordsAgree()) {
            // Nothing of the page is applied until every pair agrees.
            MessageBox("Пароль оператора \"" + frame->eName->GetText() + "\" задан неверно.\nПовторите ввод пароля.",
                "Ошибка проверки пароля оператора", MB_OK | MB_ICONERROR);
            return;
        }
    }
    TItemEditForm::bOkClick(Sender);
}

// Goes through FData again, so the frames are bound to the operators it holds now.
void TOperatorsEditForm::ReloadFromData() { BindFrames<TfrmOperator>(*FData->FOperators); }
