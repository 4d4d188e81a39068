/*
 * Shows one card record in a frame of controls and writes the user's changes back to it.
 * LoadFromItem fills the controls from FItem; WriteToCard goes the other way, comparing each
 * control with its field so that FModified is set only by a real difference. Two flags, one for
 * each date, record whether the user touched that date since the last load, which lets a stored
 * date the picker cannot show survive an apply. Captions can change with the language, so the
 * layout is computed from their widths and redone after each translation.
 */
#include "forms/card_frame.h"

#include "forms/form_translate.h"
#include "forms/overprint_dialog.h"
#include "platform/core/exception.h"
#include "platform/core/integer_text.h"
#include "platform/core/services.h"
#include "platform/gui/make_control.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The frame's size: its selection outline is 152 high, the frame 2 more.
constexpr int FrameWidth = 601;
constexpr int SelectHeight = 152;
constexpr int NameLength = 30;
constexpr int UnlimitedUses = 255;
constexpr int ReaderCount = 4;
// The list items before the zone numbers: "Всегда" (-2) and "Никогда" (-1).
constexpr int ZoneItemOffset = 2;
constexpr int ZoneCount = 16;
// Where the flags group starts; the fields lie left of it.
constexpr int FlagsLeft = 428;

// Whole days of a date, 0 for none; dates of the file and the pickers lie
// far within the range.
int64_t WholeDays(TDateTime value)
{
    double days = std::trunc(value);
    // Casting a double that does not fit to int64_t is undefined, so the range is checked first.
    // Written in this negated form the test also catches NaN, which fails both comparisons and
    // gives 0.
    if (!(days > -1e9 && days < 1e9))
        return 0;
    return static_cast<int64_t>(days);
}

// Where the frame's values meet a card's field: written only where it
// differs, each write flagging the card.
template<typename T, typename V>
void Put(TCardsCacheItem& card, T& field, V value)
{
    // The value is compared in the field's own type, as it would be stored, so a conversion on
    // assignment cannot make an unchanged field look modified.
    if (field == static_cast<T>(value))
        return;
    field = static_cast<T>(value);
    card.FModified = 1;
}

// The validity rule: a checked box stores the picker's day unless the card
// has that day already; an unchecked one clears a stored date. A stored date
// the picker cannot show (before its earliest) reads as no date, and stays
// until the user changes that date's box or picker.
void PutDate(TCardsCacheItem& card, TDateTime& field, const TCheckBox& box, const TDateTimePicker& picker,
    bool touched)
{
    // Only whole days are compared, so a stored time of day does not by itself count as a change.
    int64_t stored = WholeDays(field);
    int64_t shown = WholeDays(picker.GetDate());
    bool checked = box.GetChecked();
    // A stored date in 2004, for instance, is loaded with the box unchecked. Without this return
    // the next test would take the unchecked box for a wish to clear it and overwrite the date
    // with 0 on an apply that changed something else.
    if (!checked && !touched && stored != 0 && stored < WholeDays(picker.GetMinDate()))
        return;
    if ((checked && stored != shown) || (!checked && stored != 0)) {
        field = checked ? picker.GetDate() : 0;
        card.FModified = 1;
    }
}

}

// The pickers' lower limit, and through it the line below which LoadDate shows a stored date as
// none.
TDateTime CardEarliestDate() { return EncodeDate(2005, 11, 1); }

bool TryCardNumberFromText(const std::string& text, uint32_t& number)
{
    int64_t value = 0;
    // The accepted range covers both signed and unsigned 32-bit numbers; the cast below keeps a
    // negative value modulo 2^32, so -1 becomes 4294967295. On failure number is left as it was.
    if (ReadIntegerText(text, INT32_MIN, UINT32_MAX, value) != TIntegerText::Ok)
        return false;
    number = static_cast<uint32_t>(value);
    return true;
}

bool TryPinFromText(const std::string& text, uint16_t& pin)
{
    int64_t value = 0;
    // A value above 65535 is refused here, since the cast below would otherwise wrap it: 65536
    // would become PIN 0. On failure pin is left as it was.
    if (ReadIntegerText(text, 0, UINT16_MAX, value) != TIntegerText::Ok)
        return false;
    pin = static_cast<uint16_t>(value);
    return true;
}

TfrmCard::TfrmCard(TComponent* AOwner)
    : TItemFrameOf(AOwner, "frmCard", FrameWidth, SelectHeight)
{
    CreateControls();
    // Connected after CreateControls because the handler sets the captions of controls that must
    // already exist.
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
}

void TfrmCard::CreateControls()
{
    auto select = [this](TObject* s) { dtActivateClick(s); };
    // Wiring shared by the card number and the PIN: the digit filter on key presses, change
    // notification and selection of the frame on a click.
    auto digits = [this](TEdit* e) {
        e->OnKeyPress = [this](TObject* s, char32_t& key) { eCardNumKeyPress(s, key); };
        e->OnChange = [this](TObject* s) { Change(s); };
        e->OnClick = [this](TObject* s) { dtActivateClick(s); };
    };
    auto edit = [this](const char* name, int left, int top, int width) {
        auto* e = MakeControl<TEdit>(this, this, name, left, top, width, 21);
        return e;
    };
    auto picker = [this, &select](const char* name, int left, int top, bool& touched) {
        auto* p = MakeControl<TDateTimePicker>(this, this, name, left, top, 89, 21);
        p->SetMinDate(CardEarliestDate());
        // The handler keeps a reference to touched beyond this call, so the flag passed in must be
        // a member of the frame and not a local variable.
        p->OnChange = [this, &touched](TObject* s) {
            touched = true;
            Change(s);
        };
        p->OnClick = select;
        p->OnDropDown = select;
        return p;
    };

    // Placed by LayoutControls once the texts are known.
    lCaption = AddLabel(this, "lCaption", "Номер карты:", 0, 0);
    eCardNum = edit("eCardNum", 0, 0, 97);
    eCardNum->GetFont().SetStyle(fsBold);
    eCardNum->SetText("0");
    digits(eCardNum);
    Button1 = MakeControl<TButton>(this, this, "Button1", 0, 0, 21, 21);
    Button1->SetCaption("...");
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Label5 = AddLabel(this, "Label5", "ПИН (0-65535):", 0, 0);
    ePIN = edit("ePIN", 0, 0, 60);
    ePIN->SetText("0");
    digits(ePIN);

    lName = AddLabel(this, "lName", "Имя абонента:", 0, 0);
    eName = edit("eName", 0, 0, 0);
    eName->SetMaxLength(NameLength);
    eName->OnChange = [this](TObject* s) { Change(s); };
    eName->OnClick = select;

    lActivate = AddLabel(this, "lActivate", "Дата активации:", 0, 0);
    cbDA = AddCheckBox(this, "cbDA", "", 0, 0, 15);
    cbDA->OnClick = [this](TObject* s) { cbDAClick(s); };
    dtActivate = picker("dtActivate", 0, 0, FActivationTouched);
    lDeactivate = AddLabel(this, "lDeactivate", "Дата деактивации:", 0, 0);
    cbDD = AddCheckBox(this, "cbDD", "", 0, 0, 15);
    cbDD->OnClick = [this](TObject* s) { cbDDClick(s); };
    dtDeactivate = picker("dtDeactivate", 0, 0, FDeactivationTouched);

    lSource = AddLabel(this, "lSource", "Лимит использования (255 - неограничен):", 0, 0);
    lSource->SetWordWrap(true);
    udLimit = AddNumberBox(this, "eLimit", "udLimit", 0, UnlimitedUses, 0, 0, 45);
    // The edit belongs to the number box and is created with it; the pointer is kept so that the
    // key filter can be attached and the layout can place it.
    eLimit = udLimit->GetAssociate();
    eLimit->OnKeyPress = [this](TObject* s, char32_t& key) { eCardNumKeyPress(s, key); };
    udLimit->OnChanging = [this](TObject* s, bool&) { Change(s); };
    udLimit->OnClick = [this](TObject* s, TUDBtnType) { udLimitClick(s); };
    udLimit->SetPosition(UnlimitedUses);

    Label1 = AddLabel(this, "Label1", "Временная зона для 1, 2, 3, 4 считывателей:", 8, 0);
    static const char* const zoneNames[] = { "cbTZ0", "cbTZ1", "cbTZ2", "cbTZ3" };
    for (int n = 0; n < ReaderCount; ++n) {
        cbTZ[n] = AddComboBox(this, zoneNames[n], { "Всегда", "Никогда" }, 8 + n * 100, 0, 96);
        // Zones follow the two fixed items, so zone 1 stands at index 2 and zone 16 at index 17.
        // The stored value is the index minus ZoneItemOffset, which makes zone 1 a stored 0 and
        // zone 16 a stored 15.
        for (int zone = 1; zone <= ZoneCount; ++zone)
            cbTZ[n]->GetItems().Add(std::to_string(zone));
        // 16 zones and the 2 fixed items: the list drops down at its full length of 18.
        cbTZ[n]->SetDropDownCount(ZoneCount + ZoneItemOffset);
        cbTZ[n]->OnChange = [this](TObject* s) { Change(s); };
    }

    rbFlags = MakeControl<TGroupBox>(this, this, "rbFlags", FlagsLeft, 2, FrameWidth - FlagsLeft - 8, SelectHeight - 4);
    rbFlags->SetCaption(" Флаги: ");
    rbFlags->OnClick = select;
    int flagWidth = rbFlags->GetWidth() - 12;
    cbEmpty = AddCheckBox(rbFlags, "cbEmpty", "Ячейка занята", 8, 22, flagWidth);
    cbEmpty->OnClick = [this](TObject* s) { Change(s); };
    cbActive = AddCheckBox(rbFlags, "cbActive", "Карта активна", 8, 48, flagWidth);
    cbActive->OnClick = [this](TObject* s) { cbActiveClick(s); };
    cbAPB = AddCheckBox(rbFlags, "cbAPB", "Контролировать АПБ", 8, 74, flagWidth);
    cbAPB->OnClick = [this](TObject* s) { Change(s); };
    cbStolen = AddComboBox(rbFlags, "cbStolen", { "Карта потеряна", "Карта украдена" }, 8, 106, flagWidth);
    cbStolen->OnChange = [this](TObject* s) { Change(s); };
    cbStolen->SetItemIndex(0);
    // The lost or stolen choice is open only while the card is not active; cbActiveClick and
    // LoadFromItem keep to the same rule.
    cbStolen->SetEnabled(!cbActive->GetChecked());

    for (TComboBox* c : cbTZ)
        c->SetItemIndex(0);
    // Both pickers start at today but disabled, matching their unchecked boxes.
    dtActivate->SetDate(DateOf(Now()));
    dtDeactivate->SetDate(DateOf(Now()));
    dtActivate->SetEnabled(false);
    dtDeactivate->SetEnabled(false);
    // Must come last: it reads the widths of the captions and of controls created above, many of
    // which were made at position 0.
    LayoutControls();
}

void TfrmCard::LayoutControls()
{
    // Six rows on the left of the flags: number and PIN; name; activation
    // beside the limit; deactivation; the zones' caption; the four zones.
    // The boxes stand in one column right of the longest caption, so that
    // a translation moves them instead of running into them.
    constexpr int Row = 24;
    constexpr int Top = 4;
    constexpr int Right = FlagsLeft - 8;
    auto labelAt = [](TLabel* l, int left, int row) {
        // Labels sit 4 pixels below the top of their row, which brings their text level with that
        // of the 21-pixel boxes.
        l->SetBounds(left, Top + row * Row + 4, l->GetWidth(), l->GetHeight());
    };
    int column = 0;
    for (TLabel* l : { lCaption, lName, lActivate, lDeactivate })
        column = std::max(column, l->GetWidth());
    // The 16 pixels are the labels' left margin of 8 and a gap of 8 before the boxes.
    column += 16;

    labelAt(lCaption, 8, 0);
    eCardNum->SetBounds(column, Top, 97, 21);
    Button1->SetBounds(column + 99, Top, 21, 21);
    ePIN->SetBounds(Right - 60, Top, 60, 21);
    // Placed from its right end, 6 pixels before the PIN box, so a longer translation grows to the
    // left.
    labelAt(Label5, ePIN->GetLeft() - 6 - Label5->GetWidth(), 0);

    labelAt(lName, 8, 1);
    eName->SetBounds(column, Top + Row, Right - column, 21);

    labelAt(lActivate, 8, 2);
    cbDA->SetBounds(column, Top + 2 * Row + 2, 15, 17);
    dtActivate->SetBounds(column + 18, Top + 2 * Row, 95, 21);
    labelAt(lDeactivate, 8, 3);
    cbDD->SetBounds(column, Top + 3 * Row + 2, 15, 17);
    dtDeactivate->SetBounds(column + 18, Top + 3 * Row, 95, 21);

    // The limit's long caption wraps beside the dates, its box below it on
    // the right.
    int limitTop = Top + 3 * Row;
    udLimit->SetBounds(Right - udLimit->GetWidth(), limitTop, udLimit->GetWidth(), 21);
    eLimit->SetBounds(udLimit->GetLeft() - 40, limitTop, 40, 21);
    int limitLeft = dtActivate->GetLeft() + dtActivate->GetWidth() + 16;
    // A long caption elsewhere pushes limitLeft to the right; the lower bound of 40 keeps the
    // width from shrinking to nothing or going negative. The height of 0 is settled by the
    // autosize step below.
    lSource->SetBounds(limitLeft, Top + 2 * Row + 4, std::max(40, Right - limitLeft), 0);
    // A wrapped label fits its height to its text when sized anew.
    lSource->SetAutoSize(false);
    lSource->SetAutoSize(true);

    labelAt(Label1, 8, 4);
    for (int n = 0; n < ReaderCount; ++n)
        cbTZ[n]->SetBounds(8 + n * 100, Top + 5 * Row, 96, 21);
}

// Sets box and picker together, so that the picker is enabled exactly when the box is checked.
void TfrmCard::LoadDate(TDateTime stored, TCheckBox& box, TDateTimePicker& picker)
{
    // A date the picker cannot show (before its earliest) is shown as no
    // date, as is 0.
    if (WholeDays(stored) != 0 && WholeDays(stored) >= WholeDays(picker.GetMinDate())) {
        picker.SetDate(stored);
        picker.SetEnabled(true);
        box.SetChecked(true);
        return;
    }
    // Today is offered as the starting day should the user check the box later.
    picker.SetDate(DateOf(Now()));
    picker.SetEnabled(false);
    box.SetChecked(false);
}

void TfrmCard::LoadFromItem()
{
    if (!FItem)
        return;
    const TCardsCacheItem& card = *FItem;
    cbEmpty->SetChecked(card.GetUsed());
    cbActive->SetChecked(card.GetActive());
    cbStolen->SetEnabled(!cbActive->GetChecked());
    cbAPB->SetChecked(card.GetAPB());
    cbStolen->SetItemIndex(card.GetStolen() ? 1 : 0);
    eCardNum->SetText(std::to_string(card.FNumber));
    eName->SetText(card.FName);
    LoadDate(card.FActivation, *cbDA, *dtActivate);
    LoadDate(card.FDeactivation, *cbDD, *dtDeactivate);
    // Cleared only after both dates are loaded, so that filling the controls can never count as a
    // touch by the user, whatever handlers it may have run.
    FActivationTouched = false;
    FDeactivationTouched = false;
    ePIN->SetText(std::to_string(card.FPIN));
    // The reverse of the step in WriteToCard: a stored -2 selects item 0, and a stored 0 selects
    // item 2, which is zone 1.
    for (int n = 0; n < ReaderCount; ++n)
        cbTZ[n]->SetItemIndex(card.FTZRdr[n] + ZoneItemOffset);
    udLimit->SetPosition(card.FLimit);
}

void TfrmCard::ApplyToItem()
{
    if (FItem)
        WriteToCard(*FItem);
}

// Writes the controls into any card, not just FItem. When number is given it replaces the typed
// card number and the text in eCardNum is not read at all. Text that does not parse as a number or
// a PIN raises EConvertError, with the text quoted in the message.
void TfrmCard::WriteToCard(TCardsCacheItem& card, const uint32_t* number) const
{
    if (cbEmpty->GetChecked() != card.GetUsed()) {
        card.SetUsed(cbEmpty->GetChecked());
        card.FModified = 1;
    }
    if (cbActive->GetChecked() != card.GetActive()) {
        card.SetActive(cbActive->GetChecked());
        card.FModified = 1;
    }
    if (cbAPB->GetChecked() != card.GetAPB()) {
        card.SetAPB(cbAPB->GetChecked());
        card.FModified = 1;
    }
    int stolen = cbStolen->GetItemIndex();
    // Index 0 is lost and 1 is stolen. Without a selection the index is negative, and the stored
    // flag stays as it is.
    if (stolen >= 0 && (stolen != 0) != card.GetStolen()) {
        card.SetStolen(stolen != 0);
        card.FModified = 1;
    }
    uint32_t typed = 0;
    if (number)
        typed = *number;
    else if (!TryCardNumberFromText(eCardNum->GetText(), typed))
        throw EConvertError("'" + eCardNum->GetText() + "' не является номером карточки");
    Put(card, card.FNumber, typed);
    Put(card, card.FName, eName->GetText());
    // The touched flags go along because the box and picker alone cannot tell a date the user
    // cleared from one that could not be shown.
    PutDate(card, card.FActivation, *cbDA, *dtActivate, FActivationTouched);
    PutDate(card, card.FDeactivation, *cbDD, *dtDeactivate, FDeactivationTouched);
    uint16_t pin = 0;
    if (!TryPinFromText(ePIN->GetText(), pin))
        throw EConvertError("'" + ePIN->GetText() + "' не является PIN-кодом");
    Put(card, card.FPIN, pin);
    for (int n = 0; n < ReaderCount; ++n) {
        // A list without a choice shows a stored value outside the lists (a
        // damaged record): it stays as stored rather than becoming another
        // value that means nothing either.
        int index = cbTZ[n]->GetItemIndex();
        if (index >= 0)
            Put(card, card.FTZRdr[n], index - ZoneItemOffset);
    }
    Put(card, card.FLimit, NumberBoxValue(*udLimit, card.FLimit));
}

void TfrmCard::Button1Click(TObject*)
{
    uint32_t number = 0;
    // The field changes only when the dialog returns true; otherwise the number already typed
    // stays.
    if (RunOverprint(frmTranslate->GetLangTerm(), nullptr, number))
        eCardNum->SetText(std::to_string(number));
}

// Shared by the card number, PIN and limit fields. Backspace and the digits 0 to 9 pass; setting
// Key to 0 drops any other character. Change is called in either case.
void TfrmCard::eCardNumKeyPress(TObject* Sender, char32_t& Key)
{
    if (Key != U'\b' && (Key < U'0' || Key > U'9'))
        Key = 0;
    Change(Sender);
}

void TfrmCard::udLimitClick(TObject*) { FocusBuddy(*udLimit); }

void TfrmCard::cbActiveClick(TObject* Sender)
{
    // Disabling the list keeps its selection, and WriteToCard reads that selection even while the
    // card is active.
    cbStolen->SetEnabled(!cbActive->GetChecked());
    Change(Sender);
}

void TfrmCard::cbDAClick(TObject* Sender)
{
    // With the flag set, unchecking the box clears the stored date on apply even when it lies
    // before the picker's earliest day.
    FActivationTouched = true;
    dtActivate->SetEnabled(cbDA->GetChecked());
    Change(Sender);
}

void TfrmCard::cbDDClick(TObject* Sender)
{
    // The flag of the other date stays untouched, so an unshowable activation date survives a
    // change made here.
    FDeactivationTouched = true;
    dtDeactivate->SetEnabled(cbDD->GetChecked());
    Change(Sender);
}

// Serves as the click handler of many controls besides the activation picker: a click on any of
// them selects the frame.
void TfrmCard::dtActivateClick(TObject* Sender) { SelectClick(Sender); }

void TfrmCard::frmTranslateTranslate(TObject*)
{
    TFormTranslate& t = *frmTranslate;
    lCaption->SetCaption(t.GetText(1, "Номер карты:"));
    Label5->SetCaption(t.GetText(2, "ПИН (0-65535):"));
    lSource->SetCaption(t.GetText(3, "Лимит использования (255 - неограничен):"));
    lActivate->SetCaption(t.GetText(4, "Дата активации:"));
    Label1->SetCaption(t.GetText(5, "Временная зона для 1, 2, 3, 4 считывателей:"));
    rbFlags->SetCaption(t.GetText(6, " Флаги: "));
    cbEmpty->SetCaption(t.GetText(7, "Ячейка занята"));
    cbActive->SetCaption(t.GetText(8, "Карта активна"));
    cbAPB->SetCaption(t.GetText(9, "Контролировать АПБ"));
    // List texts are replaced in place by index. The positions must not move, because loading and
    // writing go by item index and never by text.
    cbStolen->GetItems().SetString(0, t.GetText(10, "Карта потеряна"));
    std::string always = t.GetText(11, "Всегда");
    std::string never = t.GetText(12, "Никогда");
    for (TComboBox* c : cbTZ) {
        c->GetItems().SetString(0, always);
        c->GetItems().SetString(1, never);
    }
    cbStolen->GetItems().SetString(1, t.GetText(13, "Карта украдена"));
    lDeactivate->SetCaption(t.GetText(14, "Дата деактивации:"));
    lName->SetCaption(t.GetText(15, "Имя абонента:"));
    // The new captions may be wider or narrower, so the column of boxes and the wrapped limit
    // label have to be placed again.
    LayoutControls();
}
