/*
 * Builds the controller settings page in a scroll box and moves values between its controls and
 * two objects of FData, FController and FReaderModes. bCancelClick copies the objects into the
 * controls, so it also serves as the loader for the constructor and ReloadFromData. bOkClick
 * copies the other way, writing a field where it differs and flagging the object that owns it.
 * User changes arrive at CChange, which marks the page pending, and CommitEdits applies a pending
 * page through bOkClick. Both copying routines clear the pending mark as their last step, because
 * filling the controls may itself raise the change handlers.
 */
#include "app/config_edit_form.h"

#include "forms/form_translate.h"
#include "forms/item_edit_form.h"
#include "app/reader_mode_names.h"
#include "config/file_data.h"
#include "widgets/kit_spin_edit.h"
#include "platform/gui/make_control.h"

#include <algorithm>
#include <cmath>

TConfigEditForm* ConfigEditForm = nullptr;

namespace {

// Where the controls stand in the scroll box: the numbers in a column at
// NumberLeft, the readers and alarm inputs in two columns of group boxes.
constexpr int Margin = 8;
// One step of the running top in CreateControls. The boxes are 21 high, so a step of 24 leaves 3
// between them.
constexpr int RowHeight = 24;
constexpr int NumberLeft = 520;
constexpr int NumberWidth = 65;
constexpr int ColumnWidth = 294;
constexpr int GroupHeight = 54;
// Mode lists and contact lists end at the same edge inside their groups: 136 + 150 and 100 + 186
// both give 286, which leaves 8 of the 294 wide group.
constexpr int ModeListLeft = 136;
constexpr int ModeListWidth = 150;
constexpr int TypeListLeft = 100;
constexpr int TypeListWidth = 186;
constexpr int LongListWidth = 294;

// The limits of the numbers, as the controller takes them.
constexpr int MaxFacilityCode = 65535;
constexpr int MaxPINDigits = 5;
constexpr int MaxDuress = 255;
constexpr int MaxTryCount = 15;
// These limits are also spelled out in the label texts, such as "(0 - 31)", both in CreateControls
// and in the translation defaults, so a changed limit has to be changed there too.
constexpr int MaxFirstBit = 31;
constexpr int MaxFCBits = 16;
constexpr int MaxCNBits = 32;

// The row number is the stored flag: row 0 stands for false and row 1 for true, as bOkClick and
// bCancelClick convert it. Reordering the rows would invert the meaning of stored settings.
constexpr const char* AlarmTypeNames[] = { "Нормально-разомкнутый", "Нормально-замкнутый" };

std::string Numbered(const std::string& text, int n) { return text + " " + std::to_string(n); }

// The number a spin edit holds, within its limits: a typed number past them
// counts as the nearest one (as the box shows once it is left), so that no
// value wraps around in the byte or word it is stored in.
int SpinValue(const TKitSpinEdit& edit)
{
    // The clamp comes before the conversion, so the cast works on a number already within the
    // box's limits. In udFC a typed 70000 becomes 65535, and a fraction such as 12.7 is cut to 12.
    Extended value = std::clamp(edit.GetValue(), edit.GetMinValue(), edit.GetMaxValue());
    return static_cast<int>(std::trunc(value));
}

// Writes only a differing value, so an Apply without changes leaves FModified as it was. The cast
// to the field's type does not check the range: callers pass a value that already fits T.
template<typename T>
void SetField(TBase& object, T& field, int value)
{
    if (field == value)
        return;
    field = static_cast<T>(value);
    object.FModified = 1;
}

// The same rule as SetField for settings reached through an indexed getter and setter pair; n is
// the 0-based number of the reader, input or button.
void SetBit(TControllerItem& c, bool (TControllerItem::*get)(int) const, void (TControllerItem::*set)(int, bool), int n,
    bool value)
{
    if ((c.*get)(n) == value)
        return;
    (c.*set)(n, value);
    c.FModified = 1;
}

void SetFlag(TControllerItem& c, bool (TControllerItem::*get)() const, void (TControllerItem::*set)(bool), bool value)
{
    if ((c.*get)() == value)
        return;
    (c.*set)(value);
    c.FModified = 1;
}

// A list that shows nothing leaves its field alone: a value it has no row
// for (read from a file or a controller) is kept, not overwritten by what
// "no row" would convert to.
bool Chosen(const TComboBox& list) { return list.GetItemIndex() >= 0; }

// Up-down clicks put the caret into their box, with nothing selected,
// unless the box has the focus already.
void FocusBuddy(TUpDown& upDown)
{
    // An up-down without an attached edit is passed over. With the focus already in the box, the
    // function leaves early so that the user's caret and selection survive the click.
    TEdit* edit = upDown.GetAssociate();
    if (!edit || edit->Focused())
        return;
    edit->SetFocus();
    edit->SetSelStart(static_cast<int>(edit->GetText().size()));
    edit->SetSelLength(0);
}

}

// The order matters: the controls must exist before handlers are attached and before bCancelClick
// fills them, and FData must already point at a configuration, because the fill reads both of its
// objects at once.
TConfigEditForm::TConfigEditForm(TComponent* AOwner, TFileData* data)
    : TBaseEditForm(AOwner)
    , FData(data ? data : FileData)
{
    SetName("ConfigEditForm");
    SetEditorKind(ekConfig);
    CreateControls();
    bOk->OnClick = [this](TObject* s) { bOkClick(s); };
    bCancel->OnClick = [this](TObject* s) { bCancelClick(s); };
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    bCancelClick(this);
    // The page is shaded as a whole, by the rule of the frame pages' rows.
    SetColor(TItemEditForm::ShadedRowColor());
    ScrollBox1->SetColor(TItemEditForm::ShadedRowColor());
    FinishCreate();
}

// The label is created with zero size and takes its extent from the caption; Label11, which needs
// two lines, switches that off and sets its own bounds.
TLabel* TConfigEditForm::AddLabel(TWinControl* parent, const std::string& name, const std::string& caption, int left,
    int top)
{
    auto* l = MakeControl<TLabel>(this, parent, name, left, top, 0, 0);
    l->SetCaption(caption);
    return l;
}

// No click handler is attached here, because the reader and alarm boxes need one that knows their
// number. A caller that forgets to attach one gets a box whose ticks never make the page pending.
TCheckBox* TConfigEditForm::AddCheckBox(TWinControl* parent, const std::string& name, int left, int top, int width)
{
    auto* c = MakeControl<TCheckBox>(this, parent, name, left, top, width, 17);
    return c;
}

// The drop-down style admits no typed text, so the list shows one of its rows or nothing at all,
// the two cases Chosen tells apart.
TComboBox* TConfigEditForm::AddList(TWinControl* parent, const std::string& name, int left, int top, int width)
{
    auto* c = MakeControl<TComboBox>(this, parent, name);
    c->SetStyle(csDropDownList);
    c->SetBounds(left, top, width, 21);
    c->OnChange = [this](TObject* s) { CChange(s); };
    return c;
}

TKitSpinEdit* TConfigEditForm::AddSpinEdit(const char* name, int max, int left, int top)
{
    auto* e = MakeControl<TKitSpinEdit>(this, ScrollBox1, name, left, top, NumberWidth, 21);
    e->SetMinValue(0);
    e->SetMaxValue(max);
    e->OnChange = [this](TObject* s) { CChange(s); };
    e->OnKeyPress = [this](TObject* s, char32_t& key) { Edit1KeyPress(s, key); };
    return e;
}

// Creates a pair, the edit handed back through the reference and the up-down as the result.
// Typing, pasting and arrow clicks each have a handler leading to CChange, so whichever way the
// number changes, the page becomes pending.
TUpDown* TConfigEditForm::AddNumberBox(const char* editName, TEdit*& edit, const char* upDownName, int max, int left,
    int top)
{
    edit = MakeControl<TEdit>(this, ScrollBox1, editName, left, top, NumberWidth, 21);
    edit->OnKeyPress = [this](TObject* s, char32_t& key) { Edit1KeyPress(s, key); };
    // Text pasted into the box changes it without a key press: that is an
    // edit too, or it would be dropped when the page is left.
    edit->OnChange = [this](TObject* s) { CChange(s); };
    auto* ud = new TUpDown(this);
    ud->SetName(upDownName);
    ud->SetMin(0);
    ud->SetMax(max);
    ud->SetAssociate(edit);
    ud->SetPosition(0);
    ud->OnChanging = [this](TObject* s, bool& allow) { udPINChanging(s, allow); };
    ud->OnClick = [ud](TObject*, TUDBtnType) { FocusBuddy(*ud); };
    return ud;
}

// Lays the page out from top to bottom with a running top, which each block advances by its own
// height. A control inserted in the middle therefore only has to add its height to top for the
// rest to move down.
void TConfigEditForm::CreateControls()
{
    TScrollBox* box = ScrollBox1;
    int top = Margin;
    Label1 = AddLabel(box, "Label1", "Общий код (0–65535):", Margin, top + 4);
    udFC = AddSpinEdit("udFC", MaxFacilityCode, NumberLeft, top);
    top += RowHeight;
    Label2 = AddLabel(box, "Label2", "Количество цифр ПИН:", Margin, top + 4);
    udPIN = AddNumberBox("Edit2", Edit2, "udPIN", MaxPINDigits, NumberLeft, top);
    top += RowHeight;
    Label3 = AddLabel(box, "Label3", "Смещение кода \"Доступ под принуждением\":", Margin, top + 4);
    udDuress = AddNumberBox("Edit3", Edit3, "udDuress", MaxDuress, NumberLeft, top);
    top += RowHeight + 4;

    // Readers and alarm inputs: a group each, two to a row.
    const char* readerLabels[] = { "lCaption", "Label4", "Label5", "Label6" };
    for (int n = 0; n < 4; ++n) {
        // n % 2 picks the column and n / 2 the row. Reader 4 (n = 3) gets left = 8 + 1 * 302 = 310
        // and stands 56 below the first row.
        int left = Margin + (n % 2) * (ColumnWidth + Margin);
        int groupTop = top + (n / 2) * (GroupHeight + 2);
        auto* g = MakeControl<TGroupBox>(this, box, "GroupBox" + std::to_string(n + 1),
            left, groupTop, ColumnWidth, GroupHeight);
        gbReader[n] = g;
        cbActive[n] = AddCheckBox(g, "cbActive" + std::to_string(n + 1), 8, 10, 200);
        cbActive[n]->SetCaption(Numbered("Считыватель", n + 1));
        // n is captured by value: the handler runs long after the loop has ended and must keep the
        // number of its own reader.
        cbActive[n]->OnClick = [this, n](TObject* s) { cbActiveClick(n, s); };
        lReaderMode[n] = AddLabel(g, readerLabels[n], "Режим считывателя:", 8, 32);
        cbType[n] = AddList(g, "cbType" + std::to_string(n + 1), ModeListLeft, 28, ModeListWidth);
        // The list opens at the full number of modes, so it shows them without scrolling.
        cbType[n]->SetDropDownCount(ReaderModeCount);
        FillReaderModes(*cbType[n]);
    }
    top += 2 * (GroupHeight + 2) + 2;
    for (int n = 0; n < 4; ++n) {
        int left = Margin + (n % 2) * (ColumnWidth + Margin);
        int groupTop = top + (n / 2) * (GroupHeight + 2);
        auto* g = MakeControl<TGroupBox>(this, box, "GroupBox" + std::to_string(n + 5),
            left, groupTop, ColumnWidth, GroupHeight);
        gbAlarm[n] = g;
        cbAlarm[n] = AddCheckBox(g, "cbAlarm" + std::to_string(n + 1), 8, 10, 200);
        cbAlarm[n]->SetCaption(Numbered("Охранный датчик", n + 1));
        cbAlarm[n]->OnClick = [this, n](TObject* s) { cbAlarmClick(n, s); };
        lAlarmType[n] = AddLabel(g, "Label" + std::to_string(n + 7), "Тип датчика:", 8, 32);
        cbAlarmType[n] = AddList(g, "cbAlarmType" + std::to_string(n + 1), TypeListLeft, 28, TypeListWidth);
        for (const char* name : AlarmTypeNames)
            cbAlarmType[n]->GetItems().Add(name);
    }
    top += 2 * (GroupHeight + 2) + 2;

    GroupBox9 = MakeControl<TGroupBox>(this, box, "GroupBox9", Margin, top, 2 * ColumnWidth + Margin, 40);
    GroupBox9->SetCaption(" Наличие кнопок \"Выход\": ");
    for (int n = 0; n < 4; ++n) {
        // Four boxes at a pitch of 148 start at 8, 156, 304 and 452; the last one ends at 582,
        // inside the 596 wide group.
        cbExit[n] = AddCheckBox(GroupBox9, "cbExit" + std::to_string(n), 8 + n * 148, 16, 130);
        cbExit[n]->SetCaption(Numbered("кнопка", n + 1));
        cbExit[n]->OnClick = [this](TObject* s) { CChange(s); };
    }
    top += 40 + 6;

    // In this list and the next, row 0 is the false state of the flag and row 1 the true one, so
    // the order of the two Add calls is part of how the setting is stored.
    cbTamper = AddList(box, "cbTamper", Margin, top, LongListWidth);
    cbTamper->GetItems().Add("Датчик вскрытия шкафа Н/О");
    cbTamper->GetItems().Add("Датчик вскрытия шкафа Н/З");
    cbPowerFail = AddList(box, "cbPowerFail", 2 * Margin + ColumnWidth, top, LongListWidth);
    cbPowerFail->GetItems().Add("Датчик перехода на резервное питание Н/О");
    cbPowerFail->GetItems().Add("Датчик перехода на резервное питание Н/З");
    top += RowHeight + 4;

    Label11 = AddLabel(box, "Label11",
        "Количество попыток отправки широковещательной посылки о местонахождении абонента:", Margin, top);
    // The longest text of the page: two lines beside its box.
    Label11->SetAutoSize(false);
    Label11->SetWordWrap(true);
    Label11->SetBounds(Margin, top, NumberLeft - 2 * Margin, 28);
    udTryCount = AddNumberBox("Edit4", Edit4, "udTryCount", MaxTryCount, NumberLeft, top + 4);
    top += RowHeight + 8;
    lFC1 = AddLabel(box, "lFC1", "Номер первого бита общего кода (0 - 31):", Margin, top + 4);
    udFC1 = AddSpinEdit("udFC1", MaxFirstBit, NumberLeft, top);
    top += RowHeight;
    lFC2 = AddLabel(box, "lFC2", "Количество битов в общем коде (0 - 16):", Margin, top + 4);
    udFC2 = AddSpinEdit("udFC2", MaxFCBits, NumberLeft, top);
    top += RowHeight;
    lCN1 = AddLabel(box, "lCN1", "Номер первого бита номера карты (0 - 31):", Margin, top + 4);
    udCN1 = AddSpinEdit("udCN1", MaxFirstBit, NumberLeft, top);
    top += RowHeight;
    lCN2 = AddLabel(box, "lCN2", "Количество битов в номере карты (0 - 32):", Margin, top + 4);
    udCN2 = AddSpinEdit("udCN2", MaxCNBits, NumberLeft, top);

    // Its position is of no consequence since it stays hidden. It is filled here so that the
    // untranslated names are at hand before the first translation, and keeps them while the
    // visible lists change language.
    cbTypeOri = AddList(box, "cbTypeOri", Margin, top, ModeListWidth);
    FillReaderModes(*cbTypeOri);
    cbTypeOri->SetVisible(false);
}

// The enabled state of bOk serves as the pending test. The result is true in either case, because
// bOkClick brings numbers within their limits instead of refusing them.
bool TConfigEditForm::CommitEdits()
{
    if (bOk->GetEnabled())
        bOkClick(this);
    return true;
}

// Edits not yet applied are dropped, since the controls are filled anew from the objects.
void TConfigEditForm::ReloadFromData()
{
    bCancelClick(this);
    ScrollBox1->GetVertScrollBar().SetPosition(0);
}

// The null sender lets bCancelClick reuse the click handlers to set the enabled states without
// making a freshly loaded page look edited.
void TConfigEditForm::CChange(TObject* Sender)
{
    if (Sender)
        SetPending(true);
}

void TConfigEditForm::cbActiveClick(int n, TObject* Sender)
{
    cbType[n]->SetEnabled(cbActive[n]->GetChecked());
    CChange(Sender);
}

void TConfigEditForm::cbAlarmClick(int n, TObject* Sender)
{
    cbAlarmType[n]->SetEnabled(cbAlarm[n]->GetChecked());
    CChange(Sender);
}

void TConfigEditForm::udPINChanging(TObject* Sender, bool&) { CChange(Sender); }

// Setting Key to 0 swallows the character before the box gets it. A minus sign or a decimal point
// is thus refused, which fits limits that start at 0.
void TConfigEditForm::Edit1KeyPress(TObject* Sender, char32_t& Key)
{
    if (Key != U'\b' && (Key < U'0' || Key > U'9'))
        Key = 0;
    CChange(Sender);
}

void TConfigEditForm::FormShow(TObject*) { frmTranslate->Translate(); }

// Copies the controls into the objects. c and m carry separate modified flags, so changing only a
// reader mode flags m and leaves c alone. The flags are only raised here, never lowered, so one
// raised earlier also leads to NotifyModified.
void TConfigEditForm::bOkClick(TObject*)
{
    TControllerItem& c = *FData->FController;
    TReaderMode& m = *FData->FReaderModes;
    SetField(c, c.FFC, SpinValue(*udFC));
    SetField(c, c.FPINDigits, NumberBoxValue(*udPIN, c.FPINDigits));
    SetField(c, c.FDuress, NumberBoxValue(*udDuress, c.FDuress));
    for (int n = 0; n < 4; ++n)
        SetBit(c, &TControllerItem::GetReaderActive, &TControllerItem::SetReaderActive, n, cbActive[n]->GetChecked());
    for (int n = 0; n < 4; ++n)
        SetBit(c, &TControllerItem::GetAlarmUsed, &TControllerItem::SetAlarmUsed, n, cbAlarm[n]->GetChecked());
    for (int n = 0; n < 4; ++n)
        SetBit(c, &TControllerItem::GetExitButton, &TControllerItem::SetExitButton, n, cbExit[n]->GetChecked());
    // The contact type is stored for unticked inputs too: their list is disabled but keeps its
    // row, so the type is still there when the input is switched on again.
    for (int n = 0; n < 4; ++n)
        if (Chosen(*cbAlarmType[n]))
            SetBit(c, &TControllerItem::GetAlarmType, &TControllerItem::SetAlarmType, n,
                cbAlarmType[n]->GetItemIndex() != 0);
    if (Chosen(*cbPowerFail))
        SetFlag(c, &TControllerItem::GetPowerFailType, &TControllerItem::SetPowerFailType,
            cbPowerFail->GetItemIndex() != 0);
    if (Chosen(*cbTamper))
        SetFlag(c, &TControllerItem::GetTamperType, &TControllerItem::SetTamperType, cbTamper->GetItemIndex() != 0);
    SetField(c, c.FTryCount, NumberBoxValue(*udTryCount, c.FTryCount));
    SetField(c, c.FFC1, SpinValue(*udFC1));
    SetField(c, c.FFC2, SpinValue(*udFC2));
    SetField(c, c.FCN1, SpinValue(*udCN1));
    SetField(c, c.FCN2, SpinValue(*udCN2));
    // The row number is itself the mode value. The comparison is done in place because the modes
    // sit in the other object, which SetBit does not handle.
    for (int n = 0; n < 4; ++n)
        if (Chosen(*cbType[n]) && m.GetReaderMode(n) != cbType[n]->GetItemIndex()) {
            m.SetReaderMode(n, static_cast<uint8_t>(cbType[n]->GetItemIndex()));
            m.FModified = 1;
        }
    // A number typed past its limits was taken as the nearest one: the
    // boxes show what was stored.
    ShowNumbers();
    if (c.FModified || m.FModified)
        NotifyModified();
    // This has to follow ShowNumbers, whose writes to the boxes may call CChange and mark the page
    // pending again.
    SetPending(false);
}

void TConfigEditForm::ShowNumbers()
{
    const TControllerItem& c = *FData->FController;
    udFC->SetValue(c.FFC);
    udPIN->SetPosition(c.FPINDigits);
    udDuress->SetPosition(c.FDuress);
    udTryCount->SetPosition(c.FTryCount);
    udFC1->SetValue(c.FFC1);
    udFC2->SetValue(c.FFC2);
    udCN1->SetValue(c.FCN1);
    udCN2->SetValue(c.FCN2);
}

// Shows the stored state and discards what was typed. It reads the objects without changing them,
// so it can be called at any time after the controls exist.
void TConfigEditForm::bCancelClick(TObject*)
{
    const TControllerItem& c = *FData->FController;
    const TReaderMode& m = *FData->FReaderModes;
    ShowNumbers();
    for (int n = 0; n < 4; ++n) {
        cbActive[n]->SetChecked(c.GetReaderActive(n));
        cbAlarm[n]->SetChecked(c.GetAlarmUsed(n));
        cbExit[n]->SetChecked(c.GetExitButton(n));
        cbAlarmType[n]->SetItemIndex(c.GetAlarmType(n) ? 1 : 0);
        cbType[n]->SetItemIndex(m.GetReaderMode(n));
    }
    cbTamper->SetItemIndex(c.GetTamperType() ? 1 : 0);
    cbPowerFail->SetItemIndex(c.GetPowerFailType() ? 1 : 0);
    // The enabled states are brought in line explicitly, so they are right even where setting a
    // check box to the value it already had raises no click.
    for (int n = 0; n < 4; ++n) {
        cbActiveClick(n, nullptr);
        cbAlarmClick(n, nullptr);
    }
    SetPending(false);
}

// Replaces captions from the language texts, with the built-in wording as the default. List rows
// are overwritten in place rather than cleared and added, so the chosen row, and with it the
// setting shown, survives a change of language.
void TConfigEditForm::frmTranslateTranslate(TObject*)
{
    auto text = [this](int key, const char* def) { return frmTranslate->GetText(key, def); };
    TranslateTitleAndButtons();
    Label1->SetCaption(text(1, "Общий код (0–65535):"));
    Label2->SetCaption(text(2, "Количество цифр ПИН:"));
    Label3->SetCaption(text(3, "Смещение кода \"Доступ под принуждением\":"));
    // The keys do not follow the rows: the second row of each of these two lists has a key far
    // from the first, 4 with 12 and 5 with 13.
    cbTamper->GetItems().SetString(0, text(4, "Датчик вскрытия шкафа Н/О"));
    cbTamper->GetItems().SetString(1, text(12, "Датчик вскрытия шкафа Н/З"));
    cbPowerFail->GetItems().SetString(0, text(5, "Датчик перехода на резервное питание Н/О"));
    cbPowerFail->GetItems().SetString(1, text(13, "Датчик перехода на резервное питание Н/З"));
    std::string reader = text(6, "Считыватель");
    std::string readerMode = text(7, "Режим считывателя:");
    std::string alarmType0 = frmTranslate->GetText("at0", AlarmTypeNames[0]);
    std::string alarmType1 = frmTranslate->GetText("at1", AlarmTypeNames[1]);
    std::string button = text(9, "кнопка");
    std::string alarm = text(10, "Охранный датчик");
    std::string sensorType = text(11, "Тип датчика:");
    for (int n = 0; n < 4; ++n) {
        cbActive[n]->SetCaption(Numbered(reader, n + 1));
        lReaderMode[n]->SetCaption(readerMode);
        TranslateReaderModes(*frmTranslate, *cbType[n], *cbTypeOri);
        cbAlarmType[n]->GetItems().SetString(0, alarmType0);
        cbAlarmType[n]->GetItems().SetString(1, alarmType1);
        cbExit[n]->SetCaption(Numbered(button, n + 1));
        cbAlarm[n]->SetCaption(Numbered(alarm, n + 1));
        lAlarmType[n]->SetCaption(sensorType);
    }
    GroupBox9->SetCaption(text(8, " Наличие кнопок \"Выход\": "));
    Label11->SetCaption(text(16, "Количество попыток отправки широковещательной посылки о местонахождении абонента:"));
    lFC1->SetCaption(text(18, "Номер первого бита общего кода (0 - 31):"));
    lFC2->SetCaption(text(19, "Количество битов в общем коде (0 - 16):"));
    lCN1->SetCaption(text(20, "Номер первого бита номера карты (0 - 31):"));
    lCN2->SetCaption(text(21, "Количество битов в номере карты (0 - 32):"));
}
