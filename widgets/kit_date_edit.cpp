/*
 * Implements an edit field for dates, together with the calendar that drops down from it. The
 * edit's text is the only store of its date: GetDate parses it with FDateFormat and SetDate writes
 * it back, so a change of format has to read the date first and rewrite it afterwards. The edit
 * and its pop-up exchange dates as text made by DateToStr, and SetPopupValue, AcceptPopup and
 * AcceptValue convert at that border. Calendar settings are kept in the edit and passed on by
 * UpdatePopup, so they outlast a pop-up that is deleted and made again. In dialog style there is
 * no pop-up and ButtonClick runs SelectDate instead.
 */
#include "widgets/kit_date_edit.h"

#include "platform/core/classic_date_format.h"
#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/core/scope_exit.h"
#include "platform/core/services.h"
#include "platform/gdi/resources.h"
#include "platform/gui/application.h"
#include "platform/gui/std_controls.h"
#include "widgets/kit_draw_utils.h"
#include "widgets/kit_label.h"

#include <algorithm>

TPoint PopupCalendarSize { 187, 124 };

const char* const SDateDlgTitle = "Выбор даты";
const char* const SPrevYear = "Предыдущий год|";
const char* const SPrevMonth = "Предыдущий месяц|";
const char* const SNextMonth = "Следующий месяц|";
const char* const SNextYear = "Следующий год|";

namespace {

constexpr int MinPopupWidth = 180;
constexpr int MinPopupHeight = 120;
constexpr int DatePopupButtonSide = 14;
constexpr int PopupTopHeight = 18;
// A calendar's hints: previous year, previous month, next month, next year.
constexpr int CalendarHintCount = 4;
constexpr const char* DateEditGlyphName = "DEDITBMP";
constexpr const char* DateEditTitleFormat = "MMMM, yyyy";

TDateTime EditToday() { return CutTime(Now()); }

// The date edit's glyph: a calendar sheet showing 15, normal and greyed,
// on magenta (see-through). One letter a pixel: m magenta, k black,
// r red, w white, g grey, s silver.
const char* const DateEditPicture[] = {
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmm",
    "mkkkkkkkkkkkkmmggggggggggggm",
    "mkrrrrrrrrrrkmmgssssssssssgm",
    "mkrrrrrrrrrrkmmgssssssssssgm",
    "mkwwwwwwwwwwkmmgwwwwwwwwwwgm",
    "mkwwkwwkkkwwkmmgwwgwwgggwwgm",
    "mkwkkwwkwwwwkmmgwggwwgwwwwgm",
    "mkwwkwwkkkwwkmmgwwgwwgggwwgm",
    "mkwwkwwwwkwwkmmgwwgwwwwgwwgm",
    "mkwkkkwkkkwwkmmgwgggwgggwwgm",
    "mkkkkkkkkkkkkmmggggggggggggm",
    "mmmmmmmmmmmmmmmmmmmmmmmmmmmm",
};

// Loaded once and shared by every date edit; the caller never frees it.
const TBitmap& DateEditBitmap()
{
    // A local static is built on the first call, so the bitmap is not made until an edit asks for
    // it.
    static const std::unique_ptr<TBitmap> bitmap = KitResourceBitmap(DateEditGlyphName, [] {
        return GlyphPictureText(DateEditPicture,
            { { 'k', "0 0 0" }, { 'r', "192 0 0" }, { 'w', "255 255 255" }, { 'g', "128 128 128" }, { 's', "192 192 192" } });
    });
    return *bitmap;
}

void SetPopupFont(TFont& font)
{
    font.SetName("Sans Serif");
    font.SetSize(8);
    font.SetColor(clWindowText);
    font.SetStyle(0);
}

TKitTimerSpeedButton* MakeNavButton(TComponent* owner, TWinControl* parent, const char* glyph, const char* hint,
    int left, int top, int side, std::function<void()> step)
{
    auto* button = new TKitTimerSpeedButton(owner);
    button->SetParent(parent);
    button->SetBounds(left, top, side, side);
    std::unique_ptr<TBitmap> picture = LoadCalendarGlyph(glyph);
    button->SetGlyph(picture.get());
    button->SetHint(ShortHint(hint));
    // The step is moved into the handler, so the button keeps its own copy of what to call.
    button->OnClick = [step = std::move(step)](TObject*) { step(); };
    return button;
}

void ApplyButtonHints(const TStrings* hints, std::initializer_list<TControl*> buttons)
{
    if (!hints)
        return;
    int i = 0;
    for (TControl* button : buttons) {
        // Stops at the end of the shorter list. Fewer hints than buttons leave the remaining
        // buttons with the hints they have.
        if (i >= hints->Count() || i >= CalendarHintCount)
            break;
        if (!hints->Get(i).empty())
            button->SetHint(ShortHint(hints->Get(i)));
        ++i;
    }
}

}

// NullDate stands for an empty date, the one value replaced here.
TDateTime DateOrDefault(TDateTime date, TDateTime defaultDate) { return date == NullDate ? defaultDate : date; }

// ---------------------------------------------------------------------------
// The pop-up calendar

TPopupCalendar::TPopupCalendar(TComponent* AOwner)
    : TPopupWindow(AOwner)
{
    // The configured size counts only above the minimum: 187 by 124 is used as it is, while 100 by
    // 100 would become 180 by 120.
    SetBounds(0, 0, std::max(PopupCalendarSize.X, MinPopupWidth), std::max(PopupCalendarSize.Y, MinPopupHeight));
    SetColor(clBtnFace);
    SetPopupFont(GetFont());
    auto* ownerControl = dynamic_cast<TControl*>(AOwner);
    SetShowHint(ownerControl ? ownerControl->GetShowHint() : true);
    // At design time no child controls are made. FCalendar then stays null, which is why the
    // methods below test it.
    if (HasState(csDesigning))
        return;

    FBackPanel = new TPanel(this);
    FBackPanel->SetParent(this);
    FBackPanel->SetBevelOuter(bvNone);
    FBackPanel->SetParentColor(true);
    FBackPanel->SetAlign(alClient);

    FTopPanel = new TPanel(this);
    FTopPanel->SetParent(FBackPanel);
    FTopPanel->SetBevelOuter(bvNone);
    FTopPanel->SetParentColor(true);
    FTopPanel->SetBounds(0, 0, GetWidth() - 4, PopupTopHeight);
    FTopPanel->SetAlign(alTop);

    FCalendar = new TLocCalendar(this);
    FCalendar->SetParent(FBackPanel);
    FCalendar->SetAlign(alClient);
    // Connected before the title label exists, so UpdateTitle has to cope with a missing label.
    FCalendar->OnChange = [this](TObject*) { UpdateTitle(); };
    FCalendar->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        CalendarMouseUp(b, s, x, y);
    };

    // Laid out for the top panel's own width; the right-hand buttons and
    // the title follow its right edge.
    int topWidth = GetWidth() - 4;
    // At the default width of 187, topWidth is 183: the left-hand buttons end at 12 + 14 = 26, the
    // title runs from 29 to 154, and the right-hand buttons start at 157 and 170.
    FPrevYearButton = MakeNavButton(this, FTopPanel, CalendarPrevYearGlyph, SPrevYear, -1, -1, DatePopupButtonSide,
        [this] { FCalendar->PrevYear(); });
    FPrevMonthButton = MakeNavButton(this, FTopPanel, CalendarPrevMonthGlyph, SPrevMonth, 12, -1, DatePopupButtonSide,
        [this] { FCalendar->PrevMonth(); });
    FNextMonthButton = MakeNavButton(this, FTopPanel, CalendarNextMonthGlyph, SNextMonth, topWidth - 26, -1,
        DatePopupButtonSide, [this] { FCalendar->NextMonth(); });
    FNextYearButton = MakeNavButton(this, FTopPanel, CalendarNextYearGlyph, SNextYear, topWidth - 13, -1,
        DatePopupButtonSide, [this] { FCalendar->NextYear(); });

    FTitleLabel = new TKitLabel(this);
    FTitleLabel->SetParent(FTopPanel);
    FTitleLabel->SetAutoSize(false);
    FTitleLabel->SetBounds(29, 1, topWidth - 58, 14);
    FTitleLabel->SetAlignment(taCenter);
    FTitleLabel->SetTransparent(true);
    // Anchors are set after the positions, so they hold the distances laid out above when the
    // panel changes width.
    FTitleLabel->SetAnchors(akLeft | akTop | akRight);
    FNextMonthButton->SetAnchors(akTop | akRight);
    FNextYearButton->SetAnchors(akTop | akRight);
    FTitleLabel->OnDblClick = [this](TObject*) { FCalendar->SetCalendarDate(EditToday()); };
    UpdateTitle();
}

void TPopupCalendar::UpdateTitle()
{
    if (FTitleLabel && FCalendar)
        FTitleLabel->SetCaption(FormatDateTime(DateEditTitleFormat, FCalendar->GetCalendarDate()));
}

void TPopupCalendar::CalendarMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    int col = 0;
    int row = 0;
    // Accepts the date on a plain left click in a cell with text. Row 0, blank cells and clicks
    // with a modifier key leave the pop-up open.
    if (button == mbLeft && shift == 0 && FCalendar->MouseToCell(x, y, col, row) && row > 0
        && !FCalendar->CellText(col, row).empty())
        CloseUp(true);
}

std::string TPopupCalendar::GetValue() const
{
    // Without a calendar the value is today, in the same text form as a chosen date.
    if (!FCalendar)
        return DateToStr(EditToday());
    return DateToStr(FCalendar->GetCalendarDate());
}

void TPopupCalendar::SetValue(const std::string& value)
{
    if (!FCalendar)
        return;
    // Collects what is left without spaces and date separators, so the text of an empty masked
    // edit, such as separators between blanks, counts as no date.
    std::string significant;
    for (char c : value)
        if (c != ' ' && FormatSettings().DateSeparator.find(c) == std::string::npos)
            significant += c;
    TDateTime date = EditToday();
    // Today is assigned again after a failed parse, so the result does not depend on what the
    // attempt left in date.
    if (!significant.empty() && !TryStrToDateTime(value, date))
        date = EditToday();
    FCalendar->SetCalendarDate(DateOf(date));
    UpdateTitle();
}

void TPopupCalendar::KeyDown(WORD& Key, TShiftState Shift)
{
    if (!FCalendar)
        return;
    bool ctrl = (Shift & ssCtrl) != 0;
    if (Key == VK_PRIOR) {
        ctrl ? FCalendar->PrevYear() : FCalendar->PrevMonth();
        // Marks the page keys as handled; the others go on to the calendar, which may change Key
        // itself.
        Key = 0;
    } else if (Key == VK_NEXT) {
        ctrl ? FCalendar->NextYear() : FCalendar->NextMonth();
        Key = 0;
    } else {
        FCalendar->KeyDown(Key, Shift);
    }
}

void TPopupCalendar::KeyPress(char32_t& Key)
{
    if (FCalendar && Key != 0)
        FCalendar->KeyPress(Key);
}

void TPopupCalendar::Paint()
{
    GetCanvas().GetBrush().SetColor(GetColor());
    GetCanvas().FillRect(GetClientRect());
}

TPopupCalendar* CreatePopupCalendar(TComponent* AOwner) { return new TPopupCalendar(AOwner); }

void SetupPopupCalendar(TPopupWindow* popup, TDayOfWeekName startOfWeek, TDaysOfWeek weekends, TColor weekendColor,
    const TStrings* hints)
{
    // A null pointer or another kind of pop-up gives null here and is ignored, so callers need no
    // test in dialog style. A pop-up without a calendar is skipped too.
    auto* calendar = dynamic_cast<TPopupCalendar*>(popup);
    if (!calendar || !calendar->GetCalendar())
        return;
    calendar->GetCalendar()->SetStartOfWeek(startOfWeek);
    calendar->GetCalendar()->SetWeekendColor(weekendColor);
    calendar->GetCalendar()->SetWeekends(weekends);
    // The order must match that of the hints: previous year, previous month, next month, next
    // year.
    ApplyButtonHints(hints, { calendar->GetPrevYearButton(), calendar->GetPrevMonthButton(),
                          calendar->GetNextMonthButton(), calendar->GetNextYearButton() });
}

// ---------------------------------------------------------------------------
// The date edit

TCustomDateEdit::TCustomDateEdit(TComponent* AOwner)
    : TCustomComboEdit(AOwner)
    , FDialogTitle(SDateDlgTitle)
{
    // DateEditPicture holds two drawings side by side, each 14 of the 28 pixels wide.
    FDefaultNumGlyphs = 2;
    UpdateFormat();
    FPopupCalendar = CreatePopupCalendar(this);
    FPopupCalendar->SetColor(FPopupColor);
    // The base class gets the same pointer as FPopupCalendar, so the two have to be changed
    // together, as SetCalendarStyle does.
    SetPopup(FPopupCalendar);
    SetGlyphKind(gkDefault);
    // The listener captures this edit, so the destructor removes it; otherwise a later settings
    // change would call into a destroyed object.
    FFormatListener = AddFormatSettingsListener([this] { FormatSettingsChange(); });
}

TCustomDateEdit::~TCustomDateEdit() { RemoveFormatSettingsListener(FFormatListener); }

// What an empty or unreadable text stands for: today if FDefaultToday is set, otherwise no date.
TDateTime TCustomDateEdit::DefaultDate() const { return FDefaultToday ? EditToday() : NullDate; }

bool TCustomDateEdit::FourDigitYear() const
{
    switch (FYearDigits) {
    case dyFour: return true;
    case dyTwo: return false;
    case dyDefault: break;
    }
    // The leading colons reach the global function. Without them the method would call itself
    // without end.
    return ::FourDigitYear();
}

void TCustomDateEdit::UpdateFormat() { FDateFormat = DefDateFormat(FourDigitYear()); }

std::string TCustomDateEdit::GetDateMask() const { return DefDateMask(FBlanksChar, FourDigitYear()); }

// Rebuilds format and mask after a settings change while keeping the date. The order matters: the
// text must be read with the old format before UpdateFormat replaces it, and written again once
// the new one is in place.
void TCustomDateEdit::UpdateMask()
{
    TDateTime date = GetDate();
    std::string oldFormat = FDateFormat;
    UpdateFormat();
    // The format can change while the mask stays equal, so both are compared. Clearing the mask
    // first makes the next call a real change even then.
    if (GetDateMask() != GetEditMask() || oldFormat != FDateFormat) {
        SetEditMask({});
        SetEditMask(GetDateMask());
    }
    UpdatePopup();
    SetDate(date);
}

void TCustomDateEdit::UpdatePopup()
{
    SetupPopupCalendar(FPopupCalendar, FStartOfWeek, FWeekends, FWeekendColor, &FCalendarHints);
}

void TCustomDateEdit::FormatSettingsChange() { UpdateMask(); }

// Never fails: text that does not fit the format gives the default date. CheckValidDate is the
// strict reading.
TDateTime TCustomDateEdit::GetDate() const { return StrToDateFmtDef(FDateFormat, GetText(), DefaultDate()); }

void TCustomDateEdit::SetDate(TDateTime value)
{
    // An invalid date and NullDate both turn into the default, which may itself be NullDate and
    // then empties the text.
    if (!ValidDate(value) || value == NullDate)
        value = DefaultDate();
    TDateTime old = GetDate();
    SetText(value == NullDate ? std::string {} : FormatDateTimeClassic(FDateFormat, value));
    // Compares the dates read before and after, not the texts, so writing the same date in another
    // form does not count as a change.
    SetModified(GetDate() != old);
}

void TCustomDateEdit::ApplyDate(TDateTime value)
{
    SetDate(value);
    SelectAll();
}

// Tells whether something was typed beside the mask's own characters. With a dot as separator and
// _ as blank, __.__.____ gives false and 1_.__.____ gives true.
bool TCustomDateEdit::TextStored() const
{
    const std::string& separator = FormatSettings().DateSeparator;
    for (char c : GetText())
        if (c != ' ' && c != '\0' && c != FBlanksChar && separator.find(c) == std::string::npos)
            return true;
    return false;
}

void TCustomDateEdit::CheckValidDate()
{
    // An empty edit is accepted without a check.
    if (!TextStored())
        return;
    // Keeps Change quiet while SetDate rewrites the text. The scope exit resets the flag on both
    // ways out, also when StrToDateFmt throws.
    FFormatting = true;
    bool valid = false;
    TScopeExit done([&] {
        FFormatting = false;
        // The user corrects what was typed: the focus goes back to it.
        if (!valid && CanFocus())
            SetFocus();
    });
    SetDate(StrToDateFmt(FDateFormat, GetText()));
    // Reached only if the text was read and written without an exception; the scope exit then
    // leaves the focus alone.
    valid = true;
}

TColor TCustomDateEdit::GetPopupColor() const { return FPopupCalendar ? FPopupCalendar->GetColor() : FPopupColor; }

void TCustomDateEdit::SetPopupColor(TColor value)
{
    if (value == GetPopupColor())
        return;
    if (FPopupCalendar)
        FPopupCalendar->SetColor(value);
    // Stored even while a pop-up exists, so that one made later gets the same colour.
    FPopupColor = value;
}

void TCustomDateEdit::SetBlanksChar(char value)
{
    // Control characters become a space. The cast matters where char is signed: byte 0xE0 would be
    // -32 and wrongly count as below a space.
    if (static_cast<unsigned char>(value) < ' ')
        value = ' ';
    if (value == FBlanksChar)
        return;
    FBlanksChar = value;
    UpdateMask();
}

void TCustomDateEdit::SetCalendarHints(const TStrings& value)
{
    FCalendarHints.Assign(value);
    // Drops entries from the end until four are left, one for each navigation button.
    while (FCalendarHints.Count() > CalendarHintCount)
        FCalendarHints.Delete(FCalendarHints.Count() - 1);
    UpdatePopup();
}

void TCustomDateEdit::SetStartOfWeek(TDayOfWeekName value)
{
    if (value == FStartOfWeek)
        return;
    FStartOfWeek = value;
    UpdatePopup();
}

void TCustomDateEdit::SetWeekends(TDaysOfWeek value)
{
    if (value == FWeekends)
        return;
    FWeekends = value;
    UpdatePopup();
}

void TCustomDateEdit::SetWeekendColor(TColor value)
{
    if (value == FWeekendColor)
        return;
    FWeekendColor = value;
    UpdatePopup();
}

void TCustomDateEdit::SetYearDigits(TYearDigits value)
{
    if (value == FYearDigits)
        return;
    FYearDigits = value;
    // The number of year digits affects both format and mask, so the text is rewritten as well.
    UpdateMask();
}

void TCustomDateEdit::SetCalendarStyle(TCalendarStyle value)
{
    if (value == GetCalendarStyle())
        return;
    if (value == csDialog) {
        // The colour is saved before the pop-up that holds it goes away. The base class and
        // FPopupCalendar then let go of the pointer before the delete, so neither is left with a
        // dangling one.
        FPopupColor = GetPopupColor();
        TPopupCalendar* popup = FPopupCalendar;
        SetPopup(nullptr);
        FPopupCalendar = nullptr;
        delete popup;
        return;
    }
    FPopupCalendar = CreatePopupCalendar(this);
    FPopupCalendar->SetColor(FPopupColor);
    SetPopup(FPopupCalendar);
    // A new pop-up starts without the edit's settings and needs the week, colour and hints passed
    // on.
    UpdatePopup();
}

const TBitmap* TCustomDateEdit::GetDefaultBitmap() const { return &DateEditBitmap(); }

void TCustomDateEdit::Change()
{
    // Holds back the notification while CheckValidDate rewrites the text.
    if (!FFormatting)
        TCustomComboEdit::Change();
}

void TCustomDateEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    // The codes from VK_LEFT to VK_DOWN are consecutive and cover the four arrow keys.
    bool navigation = Key == VK_PRIOR || Key == VK_NEXT || (Key >= VK_LEFT && Key <= VK_DOWN) || Key == VK_ADD
        || Key == VK_SUBTRACT;
    // An open pop-up takes the navigation keys. Key becomes 0 so that the base class does not act
    // on them again.
    if (navigation && GetPopupVisible()) {
        FPopupCalendar->KeyDown(Key, Shift);
        Key = 0;
    } else if ((Key == VK_ADD || Key == VK_SUBTRACT) && Shift == 0 && GetDirectInput()) {
        // Steps one day forward or back. With no date the step starts from now, so plus gives
        // tomorrow and minus yesterday.
        ApplyDate(DateOrDefault(GetDate(), Now()) + (Key == VK_ADD ? 1 : -1));
        Key = 0;
    }
    TCustomComboEdit::KeyDown(Key, Shift);
}

bool TCustomDateEdit::MouseWheel(TShiftState, int Notches)
{
    if (!GetDirectInput() || GetPopupVisible())
        return false;
    // Moves one day for each notch, and backwards for negative values: 3 notches from the 10th
    // give the 13th.
    ApplyDate(DateOrDefault(GetDate(), Now()) + Notches);
    return true;
}

void TCustomDateEdit::KeyPress(char32_t& Key)
{
    bool dateKey = Key == U'+' || Key == U'-' || Key == U't' || Key == U'T';
    if (dateKey && GetPopupVisible()) {
        FPopupCalendar->KeyPress(Key);
        Key = 0;
    } else if (dateKey && GetDirectInput()) {
        // T sets today. Plus and minus are only swallowed here, so they stay out of the text;
        // KeyDown has already made the step for VK_ADD and VK_SUBTRACT.
        if (Key == U't' || Key == U'T')
            ApplyDate(EditToday());
        Key = 0;
    }
    TCustomComboEdit::KeyPress(Key);
}

void TCustomDateEdit::ButtonClick()
{
    // In pop-up style the base class's handling is all there is; the rest runs the modal dialog.
    TCustomComboEdit::ButtonClick();
    if (GetCalendarStyle() != csDialog)
        return;
    TDateTime date = GetDate();
    bool action = SelectDate(date, FDialogTitle, FStartOfWeek, FWeekends, FWeekendColor, &FCalendarHints);
    if (CanFocus())
        SetFocus();
    // The handler runs before the date is stored. Testing action again afterwards lets it refuse
    // the date, and a date it changes is the one stored.
    if (action && OnAcceptDate)
        OnAcceptDate(this, date, action);
    if (action) {
        SetDate(date);
        if (Focused())
            SelectAll();
    }
}

void TCustomDateEdit::DoExit()
{
    // Runs before the base class's exit handling, which is not reached if the check throws.
    if (FCheckOnExit && !HasState(csDesigning))
        CheckValidDate();
    TCustomComboEdit::DoExit();
}

void TCustomDateEdit::SetPopupValue(const std::string& value)
{
    // The pop-up reads its value with TryStrToDateTime, not with FDateFormat, so the text is
    // converted to the DateToStr form first. Unreadable text becomes today.
    TCustomComboEdit::SetPopupValue(DateToStr(StrToDateFmtDef(FDateFormat, value, EditToday())));
}

bool TCustomDateEdit::AcceptPopup(std::string& value)
{
    // Without a handler the pop-up's text is accepted as it stands.
    if (!OnAcceptDate)
        return true;
    TDateTime date = NullDate;
    // The handler gets NullDate for an empty value and the default date for text that cannot be
    // read.
    if (!value.empty() && !TryStrToDateTime(value, date))
        date = DefaultDate();
    bool action = true;
    OnAcceptDate(this, date, action);
    // The handler may have replaced the date, so the text is made again from it; a refused value
    // is left as it was.
    if (action)
        value = date == NullDate ? std::string {} : DateToStr(date);
    return action;
}

void TCustomDateEdit::AcceptValue(const std::string& value)
{
    TDateTime date = NullDate;
    if (!value.empty() && !TryStrToDateTime(value, date))
        date = NullDate;
    // NullDate goes through SetDate too, which turns it into the default date. SetDate also sets
    // the modified flag tested next, so choosing the date already shown raises no change.
    SetDate(date);
    if (GetModified())
        TCustomComboEdit::Change();
}

TDateEdit::TDateEdit(TComponent* AOwner)
    : TCustomDateEdit(AOwner)
{
    // The base constructor prepares the format but no mask. This call sets it and passes the
    // calendar settings to the pop-up.
    UpdateMask();
}

void DateFormatChanged()
{
    // The function has to be named to call itself, hence std::function captured by reference; it
    // outlives the walk because both end with this call.
    std::function<void(TWinControl*)> walk = [&walk](TWinControl* control) {
        for (int i = 0; i < control->GetControlCount(); ++i) {
            auto* child = dynamic_cast<TWinControl*>(control->GetControl(i));
            if (!child)
                continue;
            if (auto* edit = dynamic_cast<TCustomDateEdit*>(child))
                edit->UpdateMask();
            // Goes into the children of every windowed control, date edits included, so edits
            // nested in panels at any depth are found.
            walk(child);
        }
    };
    // Covers the forms the screen lists at this moment; form controls are reached through walk,
    // which does not test the form itself.
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        walk(Screen->GetForm(i));
}
