/*
 * Runs a modal dialog that edits one report page's paper size, orientation and margins. Execute
 * calls FormShow to load the page into the controls, runs the modal loop, and passes its result to
 * FormHide, which alone writes to the page, and only after OK. Lengths are held in millimetres and
 * shown in inches or centimetres; FShown remembers the exact value behind each text, so an
 * untouched field loses nothing to rounding. FUpdating tells the change handlers that the form
 * itself is filling the fields.
 */
#include "report/output/preview/vez_page_settings.h"

#include "platform/core/exception.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/graphic_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/std_controls.h"
#include "platform/ini/ini_file.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/print/paper_table.h"
#include "report/core/print/printers.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr Extended MillimetresPerInch = 25.4;
constexpr Extended MillimetresPerCentimetre = 10;
constexpr int PictureSize = 48;

TvezCustomPrinter& CurrentPrinter() { return *vezPrinters().GetCurrentPrinter(); }

// A sheet of paper, upright or on its side, with lines of text on it.
void DrawSheet(TBitmap& bitmap, bool landscape)
{
    bitmap.SetSize(PictureSize, PictureSize);
    TCanvas& canvas = bitmap.GetCanvas();
    canvas.GetBrush().SetColor(clBtnFace);
    canvas.FillRect(Rect(0, 0, PictureSize, PictureSize));
    // The sheet is centred in the 48-pixel picture: upright it is 32 by 44 at (8, 2), on its side
    // 44 by 32 at (8 - 6, 8).
    const int w = landscape ? 44 : 32;
    const int h = landscape ? 32 : 44;
    const int left = (PictureSize - w) / 2;
    const int top = (PictureSize - h) / 2;
    canvas.GetPen().SetColor(clBlack);
    canvas.GetBrush().SetColor(clWhite);
    canvas.Rectangle(left, top, left + w, top + h);
    canvas.GetPen().SetColor(clGray);
    for (int y = top + 6; y < top + h - 4; y += 5) {
        canvas.MoveTo(left + 5, y);
        canvas.LineTo(left + w - 5, y);
    }
}

} // namespace

// The form keeps references to the page and the report, so both must outlive it.
TvezPageSettingsForm::TvezPageSettingsForm(TvezReportPage& page, TvezReport& report)
    : TForm(nullptr)
    , FPage(page)
    , FReport(report)
{
    SetName("vezPageSettingsForm");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(400);
    SetClientHeight(394);
    MakeControls();
    FinishCreate();
}

TvezPageSettingsForm::~TvezPageSettingsForm() = default;

// Builds and wires the controls but leaves most of their contents to FormShow. Positions count
// from the parent given in each call, so those inside a group box are relative to that box.
void TvezPageSettingsForm::MakeControls()
{
    PaperGB = MakeControl<TGroupBox>(this, this, "PaperGB", 8, 4, 384, 112);
    SizeL = MakeControl<TLabel>(this, PaperGB, "SizeL", 12, 24, 64, 16);
    SizeCB = MakeControl<TComboBox>(this, PaperGB, "SizeCB", 80, 20, 292, 24);
    SizeCB->SetStyle(csDropDownList);
    SizeCB->SetDropDownCount(16);
    WidthL = MakeControl<TLabel>(this, PaperGB, "WidthL", 12, 54, 64, 16);
    WidthE = MakeControl<TEdit>(this, PaperGB, "WidthE", 80, 50, 80, 22);
    UnitL1 = MakeControl<TLabel>(this, PaperGB, "UnitL1", 166, 54, 30, 16);
    HeightL = MakeControl<TLabel>(this, PaperGB, "HeightL", 12, 82, 64, 16);
    HeightE = MakeControl<TEdit>(this, PaperGB, "HeightE", 80, 78, 80, 22);
    UnitL2 = MakeControl<TLabel>(this, PaperGB, "UnitL2", 166, 82, 30, 16);

    OrientationGB = MakeControl<TGroupBox>(this, this, "OrientationGB", 8, 120, 384, 76);
    PortraitRB = MakeControl<TRadioButton>(this, OrientationGB, "PortraitRB", 12, 22, 150, 20);
    LandscapeRB = MakeControl<TRadioButton>(this, OrientationGB, "LandscapeRB", 12, 46, 150, 20);
    // Both pictures take the same spot; PortraitRBClick keeps just one of them visible.
    PortraitImg = MakeControl<TImage>(this, OrientationGB, "PortraitImg", 320, 20, PictureSize, PictureSize);
    LandscapeImg = MakeControl<TImage>(this, OrientationGB, "LandscapeImg", 320, 20, PictureSize, PictureSize);

    MarginsGB = MakeControl<TGroupBox>(this, this, "MarginsGB", 8, 200, 384, 84);
    struct TMarginRow {
        TLabel*& Label;
        TEdit*& Edit;
        TLabel*& Unit;
        const char* Name;
        int Left;
        int Top;
    };
    // Each row refers to the member pointers themselves, so the loop below fills in the form's
    // fields while it creates the controls.
    const TMarginRow rows[] = {
        { MarginLeftL, MarginLeftE, UnitL3, "MarginLeft", 12, 22 },
        { MarginTopL, MarginTopE, UnitL4, "MarginTop", 200, 22 },
        { MarginRightL, MarginRightE, UnitL5, "MarginRight", 12, 52 },
        { MarginBottomL, MarginBottomE, UnitL6, "MarginBottom", 200, 52 },
    };
    // Starts at 3 because UnitL1 and UnitL2 already stand beside the width and height.
    int unitNumber = 3;
    for (const TMarginRow& row : rows) {
        row.Label = MakeControl<TLabel>(this, MarginsGB, std::string(row.Name) + "L", row.Left, row.Top + 4, 64, 16);
        row.Edit = MakeControl<TEdit>(this, MarginsGB, std::string(row.Name) + "E", row.Left + 68, row.Top, 70, 22);
        row.Unit = MakeControl<TLabel>(
            this, MarginsGB, "UnitL" + std::to_string(unitNumber++), row.Left + 144, row.Top + 4, 30, 16);
    }

    OtherGB = MakeControl<TGroupBox>(this, this, "OtherGB", 8, 288, 384, 68);
    ApplyToCurRB = MakeControl<TRadioButton>(this, OtherGB, "ApplyToCurRB", 12, 20, 360, 20);
    ApplyToAllRB = MakeControl<TRadioButton>(this, OtherGB, "ApplyToAllRB", 12, 42, 360, 20);

    OkB = MakeControl<TButton>(this, this, "OkB", 236, 362, 75, 25);
    OkB->SetDefault(true);
    CancelB = MakeControl<TButton>(this, this, "CancelB", 317, 362, 75, 25);
    CancelB->SetCancel(true);
    CancelB->SetModalResult(mrCancel);

    // OK gets no modal result of its own, unlike Cancel: OkBClick sets it once the fields have
    // passed, so bad input leaves the dialog open.
    OkB->OnClick = [this](TObject* sender) { OkBClick(sender); };
    PortraitRB->OnClick = [this](TObject* sender) { PortraitRBClick(sender); };
    LandscapeRB->OnClick = [this](TObject* sender) { PortraitRBClick(sender); };
    SizeCB->OnClick = [this](TObject* sender) { SizeCBClick(sender); };
    WidthE->OnChange = [this](TObject* sender) { WidthEChange(sender); };
    HeightE->OnChange = [this](TObject* sender) { WidthEChange(sender); };
    SetKeyPreview(true);
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    DrawPictures();
}

void TvezPageSettingsForm::DrawPictures()
{
    DrawSheet(PortraitImg->GetPicture(), false);
    PortraitImg->PictureChanged();
    DrawSheet(LandscapeImg->GetPicture(), true);
    LandscapeImg->PictureChanged();
}

void TvezPageSettingsForm::FormShow()
{
    // Set while the fields are filled: otherwise the first text put into WidthE would make
    // WidthEChange reset the paper choice.
    FUpdating = true;
    TvezResources& texts = vezResources();
    SetCaption(texts.Get("400"));
    PaperGB->SetCaption(texts.Get("401"));
    WidthL->SetCaption(texts.Get("402"));
    HeightL->SetCaption(texts.Get("403"));
    SizeL->SetCaption(texts.Get("404"));
    OrientationGB->SetCaption(texts.Get("405"));
    MarginsGB->SetCaption(texts.Get("406"));
    MarginLeftL->SetCaption(texts.Get("407"));
    MarginTopL->SetCaption(texts.Get("408"));
    MarginRightL->SetCaption(texts.Get("409"));
    MarginBottomL->SetCaption(texts.Get("410"));
    PortraitRB->SetCaption(texts.Get("411"));
    LandscapeRB->SetCaption(texts.Get("412"));
    OtherGB->SetCaption(texts.Get("413"));
    ApplyToCurRB->SetCaption(texts.Get("4"));
    ApplyToAllRB->SetCaption(texts.Get("414"));
    OkB->SetCaption(texts.Get("1"));
    CancelB->SetCaption(texts.Get("2"));

    FUnits = 0;
    try {
        const int stored = FReport.GetIniFile()->ReadInteger(UnitsSection, UnitsKey, 0);
        // A stored number outside 0 to 3 falls back to 0, so the unit conversions never reach
        // their default branch.
        FUnits = stored >= 0 && stored <= 3 ? stored : 0;
    } catch (const Exception&) {
        // A settings store that cannot be read leaves the default unit.
    }
    const std::string unit = texts.Get(FUnits == UnitInches ? "uInch" : "uCm");
    for (TLabel* label : { UnitL1, UnitL2, UnitL3, UnitL4, UnitL5, UnitL6 })
        label->SetCaption(unit);

    TvezCustomPrinter& printer = CurrentPrinter();
    SizeCB->GetItems().Clear();
    for (const TvezPrinterListEntry& paper : printer.GetPapers())
        SizeCB->GetItems().Add(paper.Name);
    const int index = printer.PaperIndex(FPage.GetPaperSize());
    // A paper the current printer does not list falls back to the first item.
    SizeCB->SetItemIndex(index >= 0 ? index : 0);

    ShowMillimetres(WidthE, FPage.GetPaperWidth());
    ShowMillimetres(HeightE, FPage.GetPaperHeight());
    ShowMillimetres(MarginLeftE, FPage.GetLeftMargin());
    ShowMillimetres(MarginRightE, FPage.GetRightMargin());
    ShowMillimetres(MarginTopE, FPage.GetTopMargin());
    ShowMillimetres(MarginBottomE, FPage.GetBottomMargin());
    // The starting point for SizeCBClick, which swaps the sides of a custom size only when the
    // orientation differs from this one.
    FShownOrientation = FPage.GetOrientation();
    if (FPage.GetOrientation() == poLandscape)
        LandscapeRB->SetChecked(true);
    else
        PortraitRB->SetChecked(true);
    ApplyToCurRB->SetChecked(true);
    // Called for the picture alone: FUpdating is still set, so the SizeCBClick inside it returns
    // at once and the page's own width and height stay in the fields.
    PortraitRBClick(nullptr);
    FUpdating = false;
    if (WidthE->CanFocus())
        WidthE->SetFocus();
}

// Unit 1 is inches, and 0, 2 and 3 all mean centimetres: 210 mm becomes 21, or about 8.27 in
// inches. UnitsTomm must stay its exact counterpart, or edited values would come back wrong.
Extended TvezPageSettingsForm::mmToUnits(Extended x) const
{
    switch (FUnits) {
    case 1:
        return x / MillimetresPerInch;
    case 0:
    case 2:
    case 3:
        return x / MillimetresPerCentimetre;
    default:
        return 0;
    }
}

Extended TvezPageSettingsForm::UnitsTomm(Extended x) const
{
    switch (FUnits) {
    case 1:
        return x * MillimetresPerInch;
    case 0:
    case 2:
    case 3:
        return x * MillimetresPerCentimetre;
    default:
        return 0;
    }
}

// Records the text together with the millimetres it stands for. In inches 210 mm is 8.2677 and so
// on without end, which no text holds exactly; ReadMillimetres can still give back 210 while the
// text is unchanged.
void TvezPageSettingsForm::ShowMillimetres(TEdit* edit, Extended mm)
{
    const std::string text = vezFloatToStr(mmToUnits(mm));
    FShown[edit] = TShown { text, mm };
    edit->SetText(text);
}

// Text equal to what was last shown yields the stored millimetres; other text is converted from
// the chosen unit. When conversion throws, the result is false and mm keeps the caller's value,
// which SizeCBClick relies on for its fallback. Infinite or undefined numbers are refused as well.
bool TvezPageSettingsForm::ReadMillimetres(TEdit* edit, Extended& mm) const
{
    auto shown = FShown.find(edit);
    if (shown != FShown.end() && shown->second.Text == edit->GetText()) {
        mm = shown->second.Millimetres;
        return true;
    }
    try {
        mm = UnitsTomm(vezStrToFloat(edit->GetText()));
    } catch (const Exception&) {
        return false;
    }
    return std::isfinite(mm);
}

TPrinterOrientation TvezPageSettingsForm::ChosenOrientation() const
{
    return LandscapeRB->GetChecked() ? poLandscape : poPortrait;
}

// Turns the selected name into the printer's paper number. The names came from the current
// printer's list in FormShow, so the same printer is asked; no selection counts as a custom size.
int TvezPageSettingsForm::ChosenPaper() const
{
    const int index = SizeCB->GetItemIndex();
    if (index < 0 || index >= SizeCB->GetItems().GetCount())
        return vezCustomPaper;
    return CurrentPrinter().PaperNameToNumber(SizeCB->GetItems()[index]);
}

// Serves both radio buttons: swaps the pictures, then has SizeCBClick work out the sheet for the
// new orientation.
void TvezPageSettingsForm::PortraitRBClick(TObject* sender)
{
    (void)sender;
    const bool landscape = ChosenOrientation() == poLandscape;
    PortraitImg->SetVisible(!landscape);
    LandscapeImg->SetVisible(landscape);
    SizeCBClick(nullptr);
}

void TvezPageSettingsForm::SizeCBClick(TObject* sender)
{
    (void)sender;
    if (FUpdating)
        return;
    // Guards the ShowMillimetres calls below, whose text changes would otherwise reach
    // WidthEChange and undo the paper just chosen.
    FUpdating = true;
    const TPrinterOrientation orientation = ChosenOrientation();
    // The page's sides stand in for a field whose text cannot be converted.
    Extended width = FPage.GetPaperWidth();
    Extended height = FPage.GetPaperHeight();
    ReadMillimetres(WidthE, width);
    ReadMillimetres(HeightE, height);
    const int paper = ChosenPaper();
    // A size of its own turns with the sheet, and only then: choosing it
    // for a sheet already on show keeps its sides as they are.
    if (paper == vezCustomPaper && orientation != FShownOrientation)
        std::swap(width, height);
    // The printer settles the final sides for this paper and orientation, and the fields show what
    // it reports. A custom 100 by 200 sheet turned to landscape is handed over as 200 by 100;
    // clicking landscape again swaps nothing, since FShownOrientation has caught up.
    TvezCustomPrinter& printer = CurrentPrinter();
    printer.SetViewParams(paper, width, height, orientation);
    ShowMillimetres(WidthE, printer.GetPaperWidth());
    ShowMillimetres(HeightE, printer.GetPaperHeight());
    FShownOrientation = orientation;
    FUpdating = false;
}

// A side typed by hand replaces the chosen paper with the first item of the list; changes made by
// the form itself are passed over.
void TvezPageSettingsForm::WidthEChange(TObject* sender)
{
    (void)sender;
    if (!FUpdating)
        SizeCB->SetItemIndex(0);
}

// Reads the six lengths into values, in millimetres, and returns an empty string when all pass. It
// stops at the first field that fails and returns a message naming it by its caption, so values
// may then be only partly filled.
std::string TvezPageSettingsForm::ReadValues(TValues& values) const
{
    struct TField {
        TEdit* Edit;
        TLabel* Label;
        Extended& Value;
        bool Margin;
    };
    const TField fields[] = {
        { WidthE, WidthL, values.Width, false },
        { HeightE, HeightL, values.Height, false },
        { MarginLeftE, MarginLeftL, values.Left, true },
        { MarginTopE, MarginTopL, values.Top, true },
        { MarginRightE, MarginRightL, values.Right, true },
        { MarginBottomE, MarginBottomL, values.Bottom, true },
    };
    for (const TField& field : fields) {
        const std::string name = "\"" + field.Label->GetCaption() + "\"";
        const bool read = ReadMillimetres(field.Edit, field.Value);
        // A margin may be 0, but a sheet side may not.
        const bool inRange = field.Margin ? field.Value >= 0 : field.Value > 0;
        if (!read || !inRange)
            return name + (field.Margin ? " must be a number of 0 or more" : " must be a number above 0");
        // Checked in millimetres, but the limit is worded in the unit the user is typing in.
        if (field.Value > MaxMillimetres)
            return name + " must not exceed " + vezFloatToStr(mmToUnits(MaxMillimetres)) + " "
                + UnitL1->GetCaption();
    }
    return {};
}

// Only checks: the values read here are dropped, and FormHide reads them again once the dialog has
// closed.
void TvezPageSettingsForm::OkBClick(TObject* sender)
{
    (void)sender;
    TValues values;
    const std::string error = ReadValues(values);
    if (!error.empty()) {
        vezErrorMsg(error);
        return;
    }
    SetModalResult(mrOk);
}

// Writes the fields to the page when result is mrOk and passes any other result through untouched.
// Everything is read before the first setter runs, so if reading fails the page is left as it was
// and the caller gets mrCancel.
int TvezPageSettingsForm::FormHide(int result)
{
    if (result != mrOk)
        return result;
    TValues values;
    if (!ReadValues(values).empty())
        return mrCancel;
    FPage.SetOrientation(ChosenOrientation());
    FPage.SetPaperWidth(values.Width);
    FPage.SetPaperHeight(values.Height);
    const int paper = ChosenPaper();
    FPage.SetPaperSize(paper);
    FPage.SetLeftMargin(values.Left);
    FPage.SetRightMargin(values.Right);
    FPage.SetTopMargin(values.Top);
    FPage.SetBottomMargin(values.Bottom);
    // Comes last, so the page's children are aligned to the new size and margins.
    FPage.AlignChildren();
    return result;
}

void TvezPageSettingsForm::FormKeyDown(TObject* sender, WORD& key, TShiftState shift)
{
    (void)sender;
    (void)shift;
    if (key == VK_F1)
        vezResources().Help(this);
}

// Reports the choice only; FormHide changes just the one page, and applying the settings to others
// is up to the caller of vezPageSettingsDialog.
bool TvezPageSettingsForm::GetNeedRebuild() const { return ApplyToAllRB->GetChecked(); }

// The result can differ from the modal loop's own, since FormHide may turn mrOk into mrCancel.
int TvezPageSettingsForm::Execute()
{
    FormShow();
    return FormHide(ShowModalForm(*this));
}

// Returns true only when the page was updated. Otherwise applyToAll keeps the value the caller
// gave it, so it should be read only after true.
bool vezPageSettingsDialog(TvezReportPage& page, TvezReport& report, bool& applyToAll)
{
    TvezPageSettingsForm form(page, report);
    if (form.Execute() != mrOk)
        return false;
    applyToAll = form.GetNeedRebuild();
    return true;
}
