/*
 * Ties three edit controls, for text, dates and calculated numbers, to a data set field through a
 * field link whose events call the edits' handlers. DataChange brings the field's value into the
 * edit, and UpdateFieldData carries the edit's value back when the link asks for it, for instance
 * during UpdateRecord in DoExit. In between, a user's change has to start editing with
 * FFieldLink.Edit() and is then reported by Change() through Modified(). Starting the edit has to
 * come before the text changes, because the window counts as read-only until the link is editing.
 * Text that an edit sets while showing a field must not be reported as a change, so Change() tests
 * a flag first.
 */
#include "widgets/kit_db_edits.h"

#include "platform/core/date_time.h"
#include "platform/core/exception.h"
#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/core/services.h"
#include "platform/core/scope_exit.h"
#include "platform/core/text_codec.h"
#include "platform/gui/desktop.h"
#include "widgets/kit_popup_calculator.h"

#include <cmath>

namespace {

// Control codes as a key press delivers them: Ctrl with a letter arrives as the letter's place in
// the alphabet, so Ctrl+V is 22 and Ctrl+X is 24.
constexpr char32_t DbKeyBack = 8;
constexpr char32_t DbKeyPaste = 22;
constexpr char32_t KeyCut = 24;
constexpr char32_t DbKeyEscape = 27;

// A whole number into an integer field: within the 64-bit range as the
// integer it is, every digit kept; beyond it as a float, for the field's
// own range error.
void WriteWhole(TField& field, Extended value)
{
    constexpr Extended Limit = 9223372036854775808.0L; // 2^63
    // 2^63 is one more than the largest int64_t, so the upper test is strict, while -2^63 still
    // fits and passes the lower one. Casting a value outside this range would be undefined
    // behaviour.
    if (value >= -Limit && value < Limit)
        field.SetAsLargeInt(static_cast<int64_t>(value));
    else
        field.SetAsFloat(static_cast<double>(value));
}

// Backspace, Ctrl+V and Ctrl+X change the text as typed characters do.
bool ChangesText(char32_t key) { return key == DbKeyBack || key == DbKeyPaste || key == KeyCut || (key >= 32 && key <= 255); }

// Delete, Shift+Insert (paste), and Backspace, which a masked edit takes
// as a key before any character arrives.
bool EditingKeyDown(WORD key, TShiftState shift)
{
    // Delete matches whatever the shift state is, so Shift+Delete, the older cut shortcut, starts
    // editing as well.
    return key == VK_DELETE || key == VK_BACK || (key == VK_INSERT && (shift & ssShift) != 0);
}

// Runs the update of what the edit holds when the focus leaves; a failure
// keeps the focus in the edit with its text selected, and goes on to the
// caller, which refuses the focus change.
template <typename TEditKind, typename F>
void ExitChecked(TEditKind& edit, F&& update)
{
    // Exception and the types derived from it get the focus step; anything else passes through
    // untouched.
    try {
        update();
    } catch (const Exception&) {
        edit.TEdit::SelectAll();
        if (edit.CanFocus())
            edit.SetFocus();
        // Rethrowing also skips what follows ExitChecked in the DoExit methods, so the edit keeps
        // its focused state and the text the user typed.
        throw;
    }
}

}

// ---------------------------------------------------------------------------
// What the three edits share

template <typename TBase>
TKitDBFieldEdit<TBase>::TKitDBFieldEdit(TComponent* AOwner)
    : TBase(AOwner)
{
    // WindowReadOnly stays true until the link is editing. The button must not depend on that
    // state, because pressing it is one of the ways to begin a change.
    this->SetButtonIgnoresReadOnly(true);
    // These lambdas end in handlers that are pure virtual in this class, so the link must not
    // raise an event before the derived edit has been constructed.
    FFieldLink.OnDataChange = [this] { DataChange(); };
    FFieldLink.OnEditingChange = [this] { EditingChange(); };
    FFieldLink.OnUpdateData = [this] { UpdateFieldData(); };
}

template <typename TBase>
TKitDBFieldEdit<TBase>::~TKitDBFieldEdit()
{
    // The derived edit is already gone when this body runs, while FFieldLink is destroyed after
    // it. Unhooking the events keeps a late one from reaching a pure virtual handler.
    FFieldLink.OnDataChange = nullptr;
    FFieldLink.OnEditingChange = nullptr;
    FFieldLink.OnUpdateData = nullptr;
}

template <typename TBase>
void TKitDBFieldEdit<TBase>::SetDataSource(TDataSource* value)
{
    // The old source drops its registration before the new one takes it on. The registration is
    // what brings a dying source to Notification.
    if (FFieldLink.GetDataSource())
        FFieldLink.GetDataSource()->RemoveFreeNotification(this);
    FFieldLink.SetDataSource(value);
    if (value)
        value->FreeNotification(this);
}

template <typename TBase>
void TKitDBFieldEdit<TBase>::SetReadOnly(bool value)
{
    // The value goes to both sides: the link uses it to refuse editing, the base edit for its own
    // behaviour. GetReadOnly answers from the link's copy.
    FFieldLink.SetReadOnly(value);
    TBase::SetReadOnly(value);
}

template <typename TBase>
bool TKitDBFieldEdit<TBase>::EditCanModify()
{
    // The question has a side effect: it asks the link to start editing the record and reports
    // whether that worked.
    return FFieldLink.Edit();
}

template <typename TBase>
void TKitDBFieldEdit<TBase>::PasteFromClipboard()
{
    // The result is not needed here: when editing does not start, WindowReadOnly is still true for
    // the base class call that follows.
    FFieldLink.Edit();
    TBase::PasteFromClipboard();
}

template <typename TBase>
void TKitDBFieldEdit<TBase>::CutToClipboard()
{
    FFieldLink.Edit();
    TBase::CutToClipboard();
}

template <typename TBase>
void TKitDBFieldEdit<TBase>::RevertToField()
{
    // The reset puts the field's text back, so selecting has to come after it or the selection
    // would belong to the replaced text.
    FFieldLink.Reset();
    this->SelectAll();
}

template <typename TBase>
bool TKitDBFieldEdit<TBase>::DropFieldKey(char32_t& Key, bool refused)
{
    // A zeroed key tells later handlers that it is used up, and the true result tells the caller
    // to stop. The edits refuse only characters from 32 up, so Esc (27) gets past this test to the
    // next one. With the pop-up open Esc is left to the base class.
    if (refused) {
        MessageBeep();
        Key = 0;
        return true;
    }
    if (Key == DbKeyEscape && !this->GetPopupVisible()) {
        RevertToField();
        Key = 0;
        return true;
    }
    return false;
}

// A read-only link never starts editing, so a key of a read-only edit only
// reaches the edit.
template <typename TBase>
void TKitDBFieldEdit<TBase>::KeyDown(WORD& Key, TShiftState Shift)
{
    if (EditingKeyDown(Key, Shift))
        FFieldLink.Edit();
    TBase::KeyDown(Key, Shift);
}

// Adds the link's state to the base class's own reasons for being read-only. The answer flips when
// editing starts or ends, which is why the EditingChange handlers call ApplyReadOnly.
template <typename TBase>
bool TKitDBFieldEdit<TBase>::WindowReadOnly() const
{
    return TBase::WindowReadOnly() || !FFieldLink.GetEditing();
}

// The data source goes: the link lets go of it.
template <typename TBase>
void TKitDBFieldEdit<TBase>::Notification(TComponent* component, TOperation operation)
{
    TBase::Notification(component, operation);
    // The link is cleared directly, not through SetDataSource, which would call back into a
    // component that is being destroyed.
    if (operation == TOperation::opRemove && component && component == FFieldLink.GetDataSource())
        FFieldLink.SetDataSource(nullptr);
}

// The three edits' own instances; the header declares them extern.
template class TKitDBFieldEdit<TCustomComboEdit>;
template class TKitDBFieldEdit<TCustomDateEdit>;
template class TKitDBFieldEdit<TKitCustomCalcEdit>;

// ---------------------------------------------------------------------------
// The combo edit

TKitDBComboEdit::TKitDBComboEdit(TComponent* AOwner)
    : TKitDBFieldEdit(AOwner)
{
    ApplyReadOnly();
}

// A maximum length equal to the old string field's size counts as taken from that field and goes
// back to 0, which lets DataChange fill in the new size. With a field of size 20, a length of 20
// is dropped, but a length of 10 set by hand stays.
void TKitDBComboEdit::SetDataField(const std::string& value)
{
    // A length taken from the old field follows the new one.
    if (TField* field = GetField(); field && field->GetDataType() == TFieldType::ftString && GetMaxLength() > 0
        && GetMaxLength() == field->GetSize() && !HasState(csDesigning))
        SetMaxLength(0);
    FFieldLink.SetFieldName(value);
}

void TKitDBComboEdit::Loaded()
{
    TCustomComboEdit::Loaded();
    if (TField* field = GetField(); field && field->GetDataType() == TFieldType::ftString && GetMaxLength() > 0
        && GetMaxLength() == field->GetSize())
        SetMaxLength(0);
}

void TKitDBComboEdit::Reset() { RevertToField(); }

void TKitDBComboEdit::DataChange()
{
    // Setting the text below can run Change(), and FShowing tells it that the field is being
    // shown, not edited. The scope guard clears the flag on the early return and on an exception
    // too.
    FShowing = true;
    TScopeExit done([this] { FShowing = false; });
    TField* field = GetField();
    if (!field) {
        TEdit::SetAlignment(taLeftJustify);
        SetEditMask({});
        TControl::SetText(HasState(csDesigning) ? GetName() : std::string {});
        return;
    }
    if (field->GetAlignment() != GetAlignment()) {
        TControl::SetText({});
        TEdit::SetAlignment(field->GetAlignment());
    }
    SetEditMask(field->GetEditMask());
    if (field->GetDataType() == TFieldType::ftString && !HasState(csDesigning) && GetMaxLength() == 0)
        SetMaxLength(field->GetSize());
    // The unformatted edit text is for a focused edit whose field can be modified; otherwise the
    // formatted text is shown. DoEnter and DoExit change FFocused and reset the link to swap one
    // for the other.
    TControl::SetText(FFocused && FFieldLink.GetCanModify() ? field->GetEditText() : field->GetDisplayText());
}

void TKitDBComboEdit::EditingChange() { ApplyReadOnly(); }

void TKitDBComboEdit::UpdateFieldData()
{
    // Validation runs first, so a text it rejects with an exception does not reach the field.
    ValidateEdit();
    GetField()->SetEditText(GetText());
}

void TKitDBComboEdit::Change()
{
    if (!FShowing)
        FFieldLink.Modified();
    TCustomComboEdit::Change();
}

void TKitDBComboEdit::KeyPress(char32_t& Key)
{
    if (DropFieldKey(Key, Key >= 32 && GetField() && !GetField()->IsValidChar(Key)))
        return;
    // Editing starts before the edit takes the key, so that the key lands
    // in an editable record.
    if (ChangesText(Key))
        FFieldLink.Edit();
    TCustomComboEdit::KeyPress(Key);
}

void TKitDBComboEdit::DoEnter()
{
    // FFocused is set before the reset because DataChange reads it to choose the text. After a
    // failed exit it is still true, so the returning focus does not reload the field over what the
    // user typed.
    if (!FFocused) {
        FFocused = true;
        // A formatted text turns into the text for editing.
        if (GetAlignment() != taLeftJustify && !IsMasked())
            Invalidate();
        FFieldLink.Reset();
    }
    TCustomComboEdit::DoEnter();
}

void TKitDBComboEdit::DoExit()
{
    ExitChecked(*this, [this] { FFieldLink.UpdateRecord(); });
    if (FFocused) {
        FFocused = false;
        FFieldLink.Reset();
    }
    SetSelStart(0);
    TCustomComboEdit::DoExit();
}

// ---------------------------------------------------------------------------
// The date edit

TDBDateEdit::TDBDateEdit(TComponent* AOwner)
    : TKitDBFieldEdit(AOwner)
{
    // A date picked in the pop-up is taken only into a record that can be
    // edited.
    OnAcceptDate = [this](TObject*, TDateTime&, bool& action) {
        // The order of the tests matters: EditCanModify starts editing, so it is asked last, after
        // the data set is known to exist and to be modifiable.
        TDataSet* dataSet = FFieldLink.GetDataSet();
        action = dataSet && dataSet->GetCanModify() && EditCanModify();
    };
    UpdateMask();
    ApplyReadOnly();
}

void TDBDateEdit::SetDataField(const std::string& value) { FFieldLink.SetFieldName(value); }

void TDBDateEdit::Reset() { RevertToField(); }

void TDBDateEdit::DataChange()
{
    FShowing = true;
    TScopeExit done([this] { FShowing = false; });
    TField* field = GetField();
    if (field) {
        if (GetEditMask() != GetDateMask())
            SetEditMask(GetDateMask());
        SetDate(field->GetIsNull() ? NullDate : field->GetAsDateTime());
        return;
    }
    if (HasState(csDesigning)) {
        // The component's name would not fit the date mask, so the mask goes first.
        SetEditMask({});
        TControl::SetText(GetName());
        return;
    }
    if (GetEditMask() != GetDateMask())
        SetEditMask(GetDateMask());
    SetDate(GetDefaultToday() ? CutTime(Now()) : NullDate);
}

void TDBDateEdit::EditingChange()
{
    ApplyReadOnly();
    TField* field = GetField();
    // Now() brings the time of day along, and UpdateFieldData keeps that time when the user then
    // picks another date.
    if (FFieldLink.GetEditing() && GetDefaultToday() && field && field->GetAsDateTime() == NullDate)
        field->SetAsDateTime(Now());
}

// Writes the date without losing the field's time: a field holding 5 March 18:00 with 7 March
// typed becomes 7 March 18:00. A null field gets midnight, and an empty date clears the field.
void TDBDateEdit::UpdateFieldData()
{
    ValidateEdit();
    TField* field = GetField();
    TDateTime date = GetDate();
    if (date == NullDate) {
        field->Clear();
        return;
    }
    // The date typed, the time of day the field held.
    TDateTime time = field->GetIsNull() ? 0 : TimeOf(field->GetAsDateTime());
    field->SetAsDateTime(DateOf(date) + time);
}

void TDBDateEdit::AcceptValue(const std::string& value)
{
    TField* field = GetField();
    if (!field)
        return;
    TDateTime date = NullDate;
    // Text that cannot be read as a date clears the field just as empty text does; no error is
    // raised.
    if (value.empty() || !TryStrToDateTime(value, date)) {
        field->Clear();
    } else {
        TDateTime time = field->GetIsNull() ? 0 : TimeOf(field->GetAsDateTime());
        field->SetAsDateTime(DateOf(date) + time);
    }
    if (OnChange)
        OnChange(this);
}

void TDBDateEdit::ApplyDate(TDateTime value)
{
    FFieldLink.Edit();
    TCustomDateEdit::ApplyDate(value);
}

void TDBDateEdit::UpdateMask()
{
    TCustomDateEdit::UpdateMask();
    DataChange();
}

void TDBDateEdit::Change()
{
    if (!FShowing)
        FFieldLink.Modified();
    TCustomDateEdit::Change();
}

void TDBDateEdit::KeyPress(char32_t& Key)
{
    bool digit = Key >= U'0' && Key <= U'9';
    // Today ("t") and the day steps are the date edit's own keys.
    bool dateKey = Key == U'+' || Key == U'-' || Key == U't' || Key == U'T';
    // The separator setting is a string, so the key is compared with it as UTF-8 text.
    std::string typed = CharToUtf8(Key);
    if (DropFieldKey(Key, Key >= 32 && GetField() && !digit && !dateKey && typed != FormatSettings().DateSeparator))
        return;
    // The date edit types into its mask itself: editing starts first.
    if (Key == DbKeyBack || Key == DbKeyPaste || Key == KeyCut || digit)
        FFieldLink.Edit();
    TCustomDateEdit::KeyPress(Key);
}

void TDBDateEdit::DoExit()
{
    ExitChecked(*this, [this] {
        // The date check sits inside ExitChecked, so an invalid date keeps the focus here just as
        // a failed write does, and nothing is written.
        if (GetCheckOnExit() && !HasState(csDesigning))
            CheckValidDate();
        FFieldLink.UpdateRecord();
    });
    SetSelStart(0);
    TCustomComboEdit::DoExit();
}

// ---------------------------------------------------------------------------
// The calculator edit

TKitDBCalcEdit::TKitDBCalcEdit(TComponent* AOwner)
    : TKitDBFieldEdit(AOwner)
{
    ApplyReadOnly();
}

void TKitDBCalcEdit::SetDataSource(TDataSource* value)
{
    TKitDBFieldEdit::SetDataSource(value);
    UpdateFieldParams();
}

void TKitDBCalcEdit::SetDataField(const std::string& value)
{
    FFieldLink.SetFieldName(value);
    UpdateFieldParams();
}

void TKitDBCalcEdit::SetDefaultParams(bool value)
{
    // Switching the option off keeps the limits and format last taken from the field; switching it
    // on fetches them at once.
    if (value == FDefaultParams)
        return;
    FDefaultParams = value;
    if (value)
        UpdateFieldParams();
}

// Takes limits, decimals and format from the field when FDefaultParams is on, and refreshes the
// pop-up in either case. The field's own display format wins; whole-number and boolean fields
// without one get ",#", which shows 1234567 in groups as 1,234,567.
void TKitDBCalcEdit::UpdateFieldParams()
{
    TField* field = GetField();
    if (field && FDefaultParams) {
        if (field->IsNumeric()) {
            if (!field->GetDisplayFormat().empty())
                SetDisplayFormat(field->GetDisplayFormat());
            SetDisplayAlignment(field->GetAlignment());
        }
        switch (field->GetDataType()) {
        case TFieldType::ftInteger:
        case TFieldType::ftSmallint:
        case TFieldType::ftWord:
        case TFieldType::ftLargeint:
            SetMaxValue(field->GetMaxValue());
            SetMinValue(field->GetMinValue());
            SetDecimalPlaces(0);
            if (field->GetDisplayFormat().empty())
                SetDisplayFormat(",#");
            break;
        case TFieldType::ftBCD:
        case TFieldType::ftFloat:
            SetMaxValue(field->GetMaxValue());
            SetMinValue(field->GetMinValue());
            if (field->GetDataType() == TFieldType::ftFloat)
                SetDecimalPlaces(static_cast<uint32_t>(field->GetPrecision()));
            break;
        case TFieldType::ftBoolean:
            SetMinValue(0);
            SetMaxValue(1);
            SetDecimalPlaces(0);
            if (field->GetDisplayFormat().empty())
                SetDisplayFormat(",#");
            break;
        default:
            break;
        }
    }
    UpdatePopup();
}

void TKitDBCalcEdit::UpdatePopup()
{
    TField* field = GetField();
    int precision = field && field->GetDataType() == TFieldType::ftFloat ? field->GetPrecision() : 15;
    SetupPopupCalculator(GetPopup(), precision, GetBeepOnError());
}

void TKitDBCalcEdit::Reset()
{
    RevertToField();
    TKitCustomCalcEdit::Reset();
}

bool TKitDBCalcEdit::IsValidChar(char32_t key)
{
    // Both filters have to accept the character; without a field the number edit's filter decides
    // alone.
    if (!TKitCustomCalcEdit::IsValidChar(key))
        return false;
    TField* field = GetField();
    // The number edit types the decimal separator for "." and ",", which
    // a float field takes; an integer field takes digits and signs only.
    return !field || field->IsValidChar(key);
}

void TKitDBCalcEdit::DataChange()
{
    TField* field = GetField();
    if (FDefaultParams)
        UpdateFieldParams();
    if (!field) {
        SetValue(0);
        if (HasState(csDesigning))
            SetFormattedText("(" + GetName() + ")");
        return;
    }
    if (field->GetIsNull()) {
        // The value is set first and its text is then replaced by an empty one, so a null field
        // looks different from a stored 0.
        SetValue(0);
        SetFormattedText({});
        return;
    }
    // An Extended holds every 64-bit integer exactly, which a double does
    // not past 2^53.
    Extended value = 0;
    switch (field->GetDataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord: value = field->GetAsInteger(); break;
    case TFieldType::ftBoolean: value = field->GetAsBoolean() ? 1 : 0; break;
    case TFieldType::ftLargeint: value = static_cast<Extended>(field->GetAsLargeInt()); break;
    default: value = field->GetAsFloat(); break;
    }
    SetValue(value);
}

void TKitDBCalcEdit::EditingChange() { ApplyReadOnly(); }

void TKitDBCalcEdit::UpdateFieldData()
{
    TKitCustomCalcEdit::UpdateData();
    TField* field = GetField();
    Extended value = TKitCustomCalcEdit::GetValue();
    // With GetZeroEmpty on, 0 stands for "no value" and is stored as null.
    if (value == 0 && GetZeroEmpty()) {
        field->Clear();
        return;
    }
    // trunc cuts toward zero: 2.9 is written as 2 and -2.9 as -2, and 0.5 makes a boolean field
    // false.
    if (field->IsIntegerKind())
        WriteWhole(*field, std::trunc(value));
    else if (field->GetDataType() == TFieldType::ftBoolean)
        field->SetAsBoolean(std::trunc(value) != 0);
    else
        field->SetAsFloat(static_cast<double>(value));
}

void TKitDBCalcEdit::AcceptValue(const std::string& value)
{
    TField* field = GetField();
    if (!field)
        return;
    Extended number = 0;
    if (value.empty()) {
        field->Clear();
    } else {
        // Text that is no finite number beeps and is stored as 0, whereas empty text clears the
        // field.
        if (!TryStrToFloat(TextToValText(value), number) || !std::isfinite(number)) {
            BeepIfAsked();
            number = 0;
        }
        if (field->IsIntegerKind())
            WriteWhole(*field, std::trunc(number));
        else
            field->SetAsFloat(static_cast<double>(number));
    }
    if (OnChange)
        OnChange(this);
}

std::string TKitDBCalcEdit::GetDisplayText()
{
    if (GetField())
        return TKitCustomCalcEdit::GetDisplayText();
    return HasState(csDesigning) ? "(" + GetName() + ")" : std::string {};
}

std::string TKitDBCalcEdit::PaintText() const
{
    if (GetField())
        return TKitCustomCalcEdit::PaintText();
    return HasState(csDesigning) ? "(" + GetName() + ")" : std::string {};
}

void TKitDBCalcEdit::Change()
{
    // GetFormatting does here what FShowing does in the other two edits: a text change made by
    // formatting is not reported as the user's.
    if (!GetFormatting())
        FFieldLink.Modified();
    TKitCustomCalcEdit::Change();
}

void TKitDBCalcEdit::KeyPress(char32_t& Key)
{
    if (DropFieldKey(Key, false))
        return;
    // Read before the base class handles the key, since that may open or close the pop-up. A key
    // meant for the pop-up does not start editing the record here.
    bool popup = GetPopupVisible();
    // A key that the base class drops by zeroing it fails the ChangesText test below and so does
    // not start editing.
    TKitCustomCalcEdit::KeyPress(Key);
    // The key passed the number edit's filter: editing starts before the
    // window types it.
    if (!popup && ChangesText(Key))
        FFieldLink.Edit();
}

void TKitDBCalcEdit::DoExit()
{
    ExitChecked(*this, [this] {
        CheckRange();
        FFieldLink.UpdateRecord();
    });
    TKitCustomCalcEdit::DoExit();
}
