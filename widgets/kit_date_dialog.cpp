/*
 * Lets the user pick a date in a modal dialog and hands it back through the caller's variable. The
 * constructor builds the controls and connects them: the navigation buttons and keys move the
 * calendar, and the calendar's change event updates the title. SelectDate, SelectDateStr and
 * PopupDate each create a dialog, adjust it and pass it to RunDateDialog, which loads the starting
 * date, shows the dialog and writes a result only after OK. The dialog has no owner and is
 * destroyed when these functions return.
 */
#include "widgets/kit_date_dialog.h"

#include "platform/core/format_settings.h"
#include "platform/core/services.h"
#include "platform/gui/application.h"
#include "platform/gui/desktop.h"
#include "platform/gui/make_control.h"
#include "platform/gui/std_controls.h"
#include "widgets/kit_date_edit.h"
#include "widgets/kit_label.h"

#include <memory>

namespace {

constexpr int DialogWidth = 222;
constexpr int DialogHeight = 154;
constexpr int NavButtonSide = 16;
constexpr const char* TitleFormat = "MMMM, yyyy";

// The calendar works with whole days, so the time of day is cut off.
TDateTime DialogToday() { return CutTime(Now()); }

// The step is a pointer to a calendar method, called on dlg->Calendar at click time. The calendar
// therefore has to exist by the first click, not when the button is made.
TKitTimerSpeedButton* NavButton(TSelectDateDlg* dlg, const char* name, const char* glyph, const char* hint, int left,
    void (TKitCalendar::*step)())
{
    auto* button = MakeControl<TKitTimerSpeedButton>(dlg, dlg->TopPanel, name, left, 3, NavButtonSide, NavButtonSide);
    std::unique_ptr<TBitmap> picture = LoadCalendarGlyph(glyph);
    button->SetGlyph(picture.get());
    button->SetHint(ShortHint(hint));
    button->OnClick = [dlg, step](TObject*) { (dlg->Calendar->*step)(); };
    return button;
}

void ApplyHints(TSelectDateDlg& dlg, const TStrings* hints)
{
    if (!hints)
        return;
    // The hints are matched by position in this order. Extra entries are ignored, and an empty one
    // keeps the button's own hint.
    TControl* buttons[] = { dlg.PrevYearBtn, dlg.PrevMonthBtn, dlg.NextMonthBtn, dlg.NextYearBtn };
    for (int i = 0; i < hints->Count() && i < 4; ++i)
        if (!hints->Get(i).empty())
            buttons[i]->SetHint(ShortHint(hints->Get(i)));
}

std::unique_ptr<TSelectDateDlg> CreateDateDialog(const std::string& caption)
{
    auto dlg = std::make_unique<TSelectDateDlg>(nullptr);
    // An empty caption leaves the title set by the constructor.
    if (!caption.empty())
        dlg->SetCaption(caption);
    return dlg;
}

bool RunDateDialog(TSelectDateDlg& dlg, TDateTime& date)
{
    dlg.SetDialogDate(date);
    // Closing the dialog in any way but OK leaves the caller's date untouched.
    if (dlg.ShowModal() != mrOk)
        return false;
    date = dlg.Calendar->GetCalendarDate();
    return true;
}

}

TSelectDateDlg::TSelectDateDlg(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("SelectDateDlg");
    SetCaption(SDateDlgTitle);
    SetBorderStyle(bsToolWindow);
    SetBorderIcons(biSystemMenu);
    SetColor(clBtnFace);
    SetPosition(poScreenCenter);
    SetShowHint(true);
    SetKeyPreview(true);
    SetBounds(0, 0, DialogWidth, DialogHeight);

    // The three panels fill the dialog's height: 22 + 111 + 21 = 154.
    TopPanel = MakeControl<TPanel>(this, this, "TopPanel", 0, 0, DialogWidth, 22);
    TopPanel->SetAlign(alTop);
    TopPanel->SetBevelInner(bvLowered);
    TopPanel->SetCaption({});
    TitleLabel = MakeControl<TKitLabel>(this, TopPanel, "TitleLabel", 35, 4, 152, 14);
    TitleLabel->SetAutoSize(false);
    // The bounds are set once more after automatic sizing is turned off, so the label has the full
    // 152 pixels to centre the title in.
    TitleLabel->SetBounds(35, 4, 152, 14);
    TitleLabel->SetAlignment(taCenter);
    TitleLabel->GetFont().SetStyle(fsBold);
    TitleLabel->GetFont().SetColor(clBlue);
    TitleLabel->SetTransparent(true);
    TitleLabel->OnDblClick = [this](TObject*) { TopPanelDblClick(); };

    auto* bottom = MakeControl<TPanel>(this, this, "BottomPanel", 0, 133, DialogWidth, 21);
    bottom->SetAlign(alBottom);
    bottom->SetBevelOuter(bvNone);
    bottom->SetCaption({});
    OkButton = MakeControl<TButton>(this, bottom, "OkButton", 0, 0, 112, 21);
    OkButton->SetCaption("OK");
    OkButton->SetModalResult(mrOk);
    // Starts at 111, one pixel over the edge of the OK button, which ends at 112, so the two share
    // a border.
    CancelButton = MakeControl<TButton>(this, bottom, "CancelButton", 111, 0, 111, 21);
    CancelButton->SetCaption("Отмена");
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);

    auto* client = MakeControl<TPanel>(this, this, "ClientPanel", 0, 22, DialogWidth, 111);
    client->SetAlign(alClient);
    client->SetBevelInner(bvLowered);
    client->SetCaption({});
    Calendar = MakeControl<TKitCalendar>(this, client, "Calendar");
    Calendar->SetAlign(alClient);
    Calendar->SetColor(clWhite);
    Calendar->SetTabOrder(0);
    Calendar->SetUseCurrentDate(false);
    Calendar->OnChange = [this](TObject*) { CalendarChange(); };
    // A double click in the calendar accepts the date like OK.
    Calendar->OnDblClick = [this](TObject*) { SetModalResult(mrOk); };

    // Neighbouring buttons are 15 pixels apart and 16 wide, so they overlap by one. The last ends
    // at 203 + 16 = 219, which leaves the same 3 pixels as on the left.
    PrevYearBtn = NavButton(this, "PrevYearBtn", CalendarPrevYearGlyph, SPrevYear, 3, &TKitCalendar::PrevYear);
    PrevMonthBtn = NavButton(this, "PrevMonthBtn", CalendarPrevMonthGlyph, SPrevMonth, 18, &TKitCalendar::PrevMonth);
    NextMonthBtn = NavButton(this, "NextMonthBtn", CalendarNextMonthGlyph, SNextMonth, 188, &TKitCalendar::NextMonth);
    NextYearBtn = NavButton(this, "NextYearBtn", CalendarNextYearGlyph, SNextYear, 203, &TKitCalendar::NextYear);

    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { FormKeyDown(key, shift); };
    Calendar->SetCalendarDate(DialogToday());
    // Fills the title directly, without relying on the calendar to report a change for its first
    // date.
    CalendarChange();
    SetActiveControl(Calendar);
    FinishCreate();
}

void TSelectDateDlg::SetDialogDate(TDateTime date)
{
    // Both unusable cases are caught before the calendar sees the value; a usable date loses its
    // time of day.
    TDateTime day = date == NullDate || !ValidDate(date) ? DialogToday() : DateOf(date);
    Calendar->SetCalendarDate(day);
    CalendarChange();
}

void TSelectDateDlg::CalendarChange()
{
    TitleLabel->SetCaption(FormatDateTime(TitleFormat, Calendar->GetCalendarDate()));
}

// Sets the calendar alone; the title follows through its change event.
void TSelectDateDlg::TopPanelDblClick() { Calendar->SetCalendarDate(DialogToday()); }

void TSelectDateDlg::FormKeyDown(WORD& Key, TShiftState Shift)
{
    bool ctrl = (Shift & ssCtrl) != 0;
    switch (Key) {
    // Enter and Esc end the dialog through the modal result, which RunDateDialog tests. Other keys
    // not listed here return without touching the title.
    case VK_RETURN: SetModalResult(mrOk); return;
    case VK_ESCAPE: SetModalResult(mrCancel); return;
    case VK_PRIOR: ctrl ? Calendar->PrevYear() : Calendar->PrevMonth(); break;
    case VK_NEXT: ctrl ? Calendar->NextYear() : Calendar->NextMonth(); break;
    case VK_TAB: (Shift & ssShift) ? Calendar->PrevMonth() : Calendar->NextMonth(); break;
    default: return;
    }
    // Reached only after a month or year step, to draw the new title at once.
    TitleLabel->Repaint();
}

bool SelectDate(TDateTime& date, const std::string& caption, TDayOfWeekName startOfWeek, TDaysOfWeek weekends,
    TColor weekendColor, const TStrings* hints)
{
    std::unique_ptr<TSelectDateDlg> dlg = CreateDateDialog(caption);
    // The week settings and hints are in place before the dialog is shown.
    dlg->Calendar->SetStartOfWeek(startOfWeek);
    dlg->Calendar->SetWeekends(weekends);
    dlg->Calendar->SetWeekendColor(weekendColor);
    ApplyHints(*dlg, hints);
    return RunDateDialog(*dlg, date);
}

bool SelectDateStr(std::string& text, const std::string& caption, TDayOfWeekName startOfWeek, TDaysOfWeek weekends,
    TColor weekendColor, const TStrings* hints)
{
    // Text that does not parse as a short date opens the dialog on today instead of failing.
    TDateTime date = StrToDateFmtDef(FormatSettings().ShortDateFormat, text, DialogToday());
    if (!SelectDate(date, caption, startOfWeek, weekends, weekendColor, hints))
        return false;
    // The text is rewritten only after OK, in the same format it was read in.
    text = FormatDateTime(FormatSettings().ShortDateFormat, date);
    return true;
}

bool PopupDate(TDateTime& date, TWinControl* control)
{
    std::unique_ptr<TSelectDateDlg> dlg = CreateDateDialog({});
    dlg->SetBorderIcons(0);
    dlg->SetPosition(poDesigned);
    TPoint p = ClientToScreen(*control, TPoint { 0, 0 });
    // Places the dialog below the control, overlapping it by one pixel. If it would pass the
    // bottom of the screen it goes above: with the control at 700 and 21 high, a dialog 154 high
    // and a screen of 768, 720 + 154 = 874 is too far, so y becomes 700 - 154 + 1 = 547.
    int y = p.Y + control->GetHeight() - 1;
    if (y + dlg->GetHeight() > Screen->GetHeight())
        y = p.Y - dlg->GetHeight() + 1;
    // With no room above either, it returns to the place below.
    if (y < 0)
        y = p.Y + control->GetHeight() - 1;
    // Aligns the right edges. A control at 10 and 100 wide with a dialog 222 wide gives -112,
    // which is off the screen, so the left edges are aligned instead.
    int x = p.X + control->GetWidth() - dlg->GetWidth();
    if (x < 0)
        x = p.X;
    dlg->SetBounds(x, y, dlg->GetWidth(), dlg->GetHeight());
    return RunDateDialog(*dlg, date);
}
