/*
 * Builds the settings frame of one reader and moves its values between the controls and a cache
 * item. LoadFromItem fills the controls, and ApplyToItem writes back through two helpers that
 * touch a field and its modified mark only when the value differs. List rows stand for stored
 * values, so the order of rows in every list is part of the data's meaning. Translation therefore
 * replaces captions but keeps row positions and the chosen type. A hidden second list of pass
 * algorithms keeps the built-in names as defaults for each translation.
 */
#include "app/reader_frame.h"

#include "forms/form_translate.h"
#include "platform/gui/make_control.h"

namespace {

// The columns must not overlap: lists end at 134 + 210 = 344 and number boxes at 268 + 60 = 328,
// both left of 348, where the right column runs on to 596 of the frame's 600.
constexpr int ReaderFrameWidth = 600;
constexpr int ReaderSelectHeight = 184;
constexpr int ReaderNumberLeft = 268;
constexpr int ReaderListLeft = 134;
constexpr int ReaderListWidth = 210;
constexpr int ReaderRightLeft = 348;
constexpr int RightWidth = 248;

// The index is the value stored in FProgram, so rows can't be reordered without changing what
// saved readers mean. A larger ReaderProgramCount needs a name here too, or the missing entries
// would be null pointers.
const char* const ProgramNames[ReaderProgramCount] = {
    "Дверь / считыватель / кнопка",
    "Дверь / 2 считывателя",
    "Турникет / считыватель / кнопка",
    "Турникет / 2 считывателя",
    "Тамбур / 2 считывателя / 2 кнопки",
    "Шлюз / 2 считывателя",
    "Шлюз / 2 считывателя / клавиатура",
};

// A list that shows nothing leaves its field alone: a value the list has no
// row for (read from a file or a controller) is kept, not overwritten by
// whatever "no row" would convert to.
bool ReaderChosen(const TComboBox& list) { return list.GetItemIndex() >= 0; }

// Goes through the accessor pair because the flag is read and written by methods, not as a field
// of its own. An equal value returns early, so FModified marks real changes only.
void SetReaderFlag(TReadersCacheItem& item, bool (TReadersCacheItem::*get)() const, void (TReadersCacheItem::*set)(bool),
    bool value)
{
    if ((item.*get)() == value)
        return;
    (item.*set)(value);
    item.FModified = 1;
}

// The comparison is made on the full int, the store on its low byte, so value must lie in 0 to
// 255: 256 would differ from a stored 0, be written as 0 again and still mark the item modified.
void SetByte(TReadersCacheItem& item, uint8_t& field, int value)
{
    if (field == value)
        return;
    field = static_cast<uint8_t>(value);
    item.FModified = 1;
}

}

TfrmReader::TfrmReader(TComponent* AOwner)
    : TItemFrameOf(AOwner, "frmReader", ReaderFrameWidth, ReaderSelectHeight)
{
    lCaption = AddLabel(this, "lCaption", "Тип считывателя", 8, 9);
    cbType = AddComboBox(this, "cbType",
        { "Считыватель без клавиатуры", "Клавиатура", "Считыватель с клавиатурой" }, ReaderListLeft, 6, ReaderListWidth);
    Label2 = AddLabel(this, "Label2", "Алгоритм прохода:", 8, 35);
    cbProgram = AddComboBox(this, "cbProgram", {}, ReaderListLeft, 32, ReaderListWidth);
    // Sits unseen at the same place as cbProgram and is never translated. It supplies the default
    // names when the language changes, so a missing text falls back to the built-in name and not
    // to the previous language's.
    cbProgramOri = AddComboBox(this, "cbProgramOri", {}, ReaderListLeft, 32, ReaderListWidth);
    cbProgramOri->SetVisible(false);
    // Both lists are filled in one pass, so row i means the same algorithm in each.
    for (const char* name : ProgramNames) {
        cbProgram->GetItems().Add(name);
        cbProgramOri->GetItems().Add(name);
    }

    // NumberRow sets the label through its reference parameter and returns the up-down; the edit
    // box is then fetched as the up-down's associate. The five rows follow at steps of 24, from 60
    // to 156.
    udHOTime = NumberRow(Label1, "Label1", "Время удержания двери открытой, сек:", "Edit1", "udHOTime", 60);
    Edit1 = udHOTime->GetAssociate();
    udLockerTime = NumberRow(Label3, "Label3", "Время удержания замка открытым, сек:", "Edit2", "udLockerTime", 84);
    Edit2 = udLockerTime->GetAssociate();
    udLockerDelay = NumberRow(Label4, "Label4", "Время задержки срабатывания замка, сек:", "Edit3", "udLockerDelay", 108);
    Edit3 = udLockerDelay->GetAssociate();
    udAreaEnter = NumberRow(Label5, "Label5", "Номер зоны входа:", "Edit4", "udAreaEnter", 132);
    Edit4 = udAreaEnter->GetAssociate();
    udAreaExit = NumberRow(Label6, "Label6", "Номер зоны выхода:", "Edit5", "udAreaExit", 156);
    Edit5 = udAreaExit->GetAssociate();

    rbFlags = MakeControl<TGroupBox>(this, this, "rbFlags", ReaderRightLeft, 2, RightWidth, 110);
    rbFlags->SetCaption(" Флаги: ");
    // A click on the group itself, beside its check boxes, is passed to SelectClick as well.
    rbFlags->OnClick = [this](TObject* s) { SelectClick(s); };
    cbUseLimit = AddCheckBox(rbFlags, "cbUseLimit", "Изменять лимит использования карты", 6, 16, RightWidth - 8);
    cbDoorContact = AddCheckBox(rbFlags, "cbDoorContact", "Использовать датчик двери", 6, 34, RightWidth - 8);
    cbAPB = AddCheckBox(rbFlags, "cbAPB", "Контролировать АПБ", 6, 52, RightWidth - 8);
    cbMaskHO = AddCheckBox(rbFlags, "cbMaskHO", "Удержание двери маскировано", 6, 70, RightWidth - 8);
    cbMaskFO = AddCheckBox(rbFlags, "cbMaskFO", "Взлом двери маскирован", 6, 88, RightWidth - 8);

    // In these three lists row 0 stands for a cleared flag and row 1 for a set one; loading and
    // applying both rely on that order.
    cbDoorLock = AddComboBox(this, "cbDoorLock", { "Замок импульсный", "Замок потенциальный" }, ReaderRightLeft, 116, RightWidth);
    cbTypeDoorLock = AddComboBox(this, "cbTypeDoorLock", { "Датчик двери Н/О", "Датчик двери Н/З" }, ReaderRightLeft, 139,
        RightWidth);
    cbTypeExitButton = AddComboBox(this, "cbTypeExitButton", { "Кнопка выхода Н/О", "Кнопка выхода Н/З" }, ReaderRightLeft,
        162, RightWidth);

    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
    FinishCreate();
}

// Creates a caption and a number box in one row. The limits 0 and 255 are those of the byte fields
// the numbers are stored in, which is what SetByte needs.
TUpDown* TfrmReader::NumberRow(TLabel*& label, const char* labelName, const char* caption, const char* editName,
    const char* upDownName, int top)
{
    label = AddLabel(this, labelName, caption, 8, top + 3);
    return AddNumberBox(this, editName, upDownName, 0, 255, ReaderNumberLeft, top, 60);
}

// Needs a bound item, and reads it without changing it.
void TfrmReader::LoadFromItem()
{
    // Types count from 1, rows from 0: type 3 selects row 2. Type 0 gives -1, no row, and
    // ApplyToItem then leaves the field alone.
    cbType->SetItemIndex(FItem->FType - 1);
    cbProgram->SetItemIndex(FItem->FProgram);
    cbUseLimit->SetChecked(FItem->GetUseLimit());
    cbDoorContact->SetChecked(FItem->GetDoorContact());
    cbAPB->SetChecked(FItem->GetAPB());
    cbMaskHO->SetChecked(FItem->GetMaskHO());
    cbMaskFO->SetChecked(FItem->GetMaskFO());
    cbDoorLock->SetItemIndex(FItem->GetLockType() ? 1 : 0);
    cbTypeDoorLock->SetItemIndex(FItem->GetDoorContactType() ? 1 : 0);
    cbTypeExitButton->SetItemIndex(FItem->GetExitButtonType() ? 1 : 0);
    udHOTime->SetPosition(FItem->FHOTime);
    udLockerTime->SetPosition(FItem->FLockerTime);
    udLockerDelay->SetPosition(FItem->FLockerDelay);
    udAreaEnter->SetPosition(FItem->FAreaEnter);
    udAreaExit->SetPosition(FItem->FAreaExit);
}

// Writes each control back on its own, so one changed value marks the item modified while the
// others stay untouched. The lists are asked first whether they show a row; check boxes need no
// such test.
void TfrmReader::ApplyToItem()
{
    TReadersCacheItem& r = *FItem;
    // Undoes the shift made on loading: row 2 is stored as type 3. Without the guard, no row (-1)
    // would be stored as type 0.
    if (ReaderChosen(*cbType))
        SetByte(r, r.FType, cbType->GetItemIndex() + 1);
    if (ReaderChosen(*cbProgram))
        SetByte(r, r.FProgram, cbProgram->GetItemIndex());
    SetReaderFlag(r, &TReadersCacheItem::GetUseLimit, &TReadersCacheItem::SetUseLimit, cbUseLimit->GetChecked());
    SetReaderFlag(r, &TReadersCacheItem::GetDoorContact, &TReadersCacheItem::SetDoorContact, cbDoorContact->GetChecked());
    SetReaderFlag(r, &TReadersCacheItem::GetAPB, &TReadersCacheItem::SetAPB, cbAPB->GetChecked());
    // Without the guard, -1 would count as "not 0" and set the flag.
    if (ReaderChosen(*cbDoorLock))
        SetReaderFlag(r, &TReadersCacheItem::GetLockType, &TReadersCacheItem::SetLockType, cbDoorLock->GetItemIndex() != 0);
    SetReaderFlag(r, &TReadersCacheItem::GetMaskHO, &TReadersCacheItem::SetMaskHO, cbMaskHO->GetChecked());
    SetReaderFlag(r, &TReadersCacheItem::GetMaskFO, &TReadersCacheItem::SetMaskFO, cbMaskFO->GetChecked());
    if (ReaderChosen(*cbTypeDoorLock))
        SetReaderFlag(r, &TReadersCacheItem::GetDoorContactType, &TReadersCacheItem::SetDoorContactType,
            cbTypeDoorLock->GetItemIndex() != 0);
    if (ReaderChosen(*cbTypeExitButton))
        SetReaderFlag(r, &TReadersCacheItem::GetExitButtonType, &TReadersCacheItem::SetExitButtonType,
            cbTypeExitButton->GetItemIndex() != 0);
    // The number boxes are read through NumberBoxValue, which also gets the value stored so far,
    // and the result goes through SetByte like any other byte.
    SetByte(r, r.FHOTime, NumberBoxValue(*udHOTime, r.FHOTime));
    SetByte(r, r.FLockerTime, NumberBoxValue(*udLockerTime, r.FLockerTime));
    SetByte(r, r.FLockerDelay, NumberBoxValue(*udLockerDelay, r.FLockerDelay));
    SetByte(r, r.FAreaEnter, NumberBoxValue(*udAreaEnter, r.FAreaEnter));
    SetByte(r, r.FAreaExit, NumberBoxValue(*udAreaExit, r.FAreaExit));
    // A number typed past the range was taken as the nearest end: the box
    // shows what was stored.
    for (TUpDown* ud : { udHOTime, udLockerTime, udLockerDelay, udAreaEnter, udAreaExit })
        ud->SetPosition(ud->GetPosition());
}

// Each text is looked up by number, with the built-in caption as its default. Only what is shown
// changes here; the item is not touched.
void TfrmReader::frmTranslateTranslate(TObject*)
{
    auto text = [this](int key, const char* def) { return frmTranslate->GetText(key, def); };
    Label2->SetCaption(text(2, "Алгоритм прохода:"));
    Label1->SetCaption(text(3, "Время удержания двери открытой, сек:"));
    Label3->SetCaption(text(4, "Время удержания замка открытым, сек:"));
    Label4->SetCaption(text(5, "Время задержки срабатывания замка, сек:"));
    Label5->SetCaption(text(6, "Номер зоны входа:"));
    rbFlags->SetCaption(text(7, " Флаги: "));
    cbUseLimit->SetCaption(text(8, "Изменять лимит использования карты"));
    cbDoorContact->SetCaption(text(9, "Использовать датчик двери"));
    cbAPB->SetCaption(text(10, "Контролировать АПБ"));
    // Rows are replaced in place, not removed and added, so row 0 goes on meaning a cleared flag.
    cbDoorLock->GetItems().SetString(0, text(11, "Замок импульсный"));
    cbMaskHO->SetCaption(text(12, "Удержание двери маскировано"));
    cbMaskFO->SetCaption(text(13, "Взлом двери маскирован"));
    cbTypeDoorLock->GetItems().SetString(0, text(14, "Датчик двери Н/О"));
    cbTypeExitButton->GetItems().SetString(0, text(15, "Кнопка выхода Н/О"));
    // The type list is filled anew; the type shown stays shown, so that a
    // language switch never changes what a later Apply stores.
    int type = cbType->GetItemIndex();
    cbType->Clear();
    cbType->GetItems().Add(text(16, "Считыватель без клавиатуры"));
    cbType->GetItems().Add(text(17, "Клавиатура"));
    cbType->GetItems().Add(text(18, "Считыватель с клавиатурой"));
    // An index of -1 is put back as well: a type without a row still shows nothing, and a later
    // Apply still keeps it.
    cbType->SetItemIndex(type);
    Label6->SetCaption(text(19, "Номер зоны выхода:"));
    cbDoorLock->GetItems().SetString(1, text(19, "Замок потенциальный"));
    cbTypeDoorLock->GetItems().SetString(1, text(20, "Датчик двери Н/З"));
    cbTypeExitButton->GetItems().SetString(1, text(21, "Кнопка выхода Н/З"));
    // The algorithm names have keys made of "wa" and the row, "wa0" for the first. The loop stops
    // at the shorter list, so both the row replaced and its default exist.
    for (int i = 0; i < cbProgram->GetItems().GetCount() && i < cbProgramOri->GetItems().GetCount(); ++i)
        cbProgram->GetItems().SetString(i, frmTranslate->GetText("wa" + std::to_string(i), cbProgramOri->GetItems()[i]));
}
