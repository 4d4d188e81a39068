/*
 * Builds and runs the modal option dialogs shown before an export. The base form makes the page
 * range group; each format's constructor then adds its option rows, calls FinishLayout for the
 * buttons and the final size, and ends with FinishCreate. Execute makes a dialog on the stack and
 * hands Run two callbacks, one copying the options into the controls, the other copying them back
 * after OK. Run does what the formats share: the page range, the box for opening the result and
 * the save dialog.
 */
#include "report/output/export/vez_export_dialogs.h"

#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/std_controls.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/model/vez_report.h"
#include "report/core/text/engine_resources.h"
#include "report/output/export/vez_file_utils.h"

#include <filesystem>

namespace {

// The shared layout, in pixels of the form's client area.
constexpr int FormWidth = 316;
constexpr int Margin = 8;
// The widths follow from the form: 316 less two margins of 8 leaves a group of 300, and that less
// two indents of 12 leaves rows of 276.
constexpr int GroupWidth = FormWidth - 2 * Margin;
constexpr int Indent = 12;
constexpr int RowWidth = GroupWidth - 2 * Indent;
// The step from one check box to the next; the boxes themselves are 17 high.
constexpr int RowHeight = 22;
constexpr int LabelWidth = 132;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int PageRangeHeight = 128;
constexpr int FirstRow = 22;

// The name part of the report's file with the output's extension: what the
// save dialog offers when the filter has no file yet. Either slash parts
// folders, since templates may name Windows paths.
std::string OfferedName(const std::string& reportFile, const std::string& extension)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
    // name.
    std::string name = reportFile.substr(reportFile.find_last_of("/\\") + 1);
    // A path that is empty or ends in a slash has no name to offer.
    if (name.empty())
        return {};
    // An empty argument makes replace_extension drop the old extension: "Docs/sales.rep" gives
    // "sales.csv" with "csv" and "sales" with "".
    return std::filesystem::path(name).replace_extension(extension.empty() ? "" : "." + extension).string();
}

}

// Leaves the form unfinished: FormCreate captions OkB and CancelB, which FinishLayout makes, so a
// derived constructor has to call that before the create event fires.
TvezExportDialog::TvezExportDialog(const std::string& name)
    : TForm(nullptr)
    , FNextRow(FirstRow)
{
    SetName(name);
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    // The form gets keys ahead of the focused control, so F1 works wherever the focus is.
    SetKeyPreview(true);
    GetFont().SetName("Tahoma");
    // A negative height measures the characters, 11 pixels, and not the whole line cell.
    GetFont().SetHeight(-11);

    GroupPageRange = MakeControl<TGroupBox>(this, this, "GroupPageRange", Margin, 4, GroupWidth, PageRangeHeight);
    AllRB = MakeControl<TRadioButton>(this, GroupPageRange, "AllRB", Indent, 22, RowWidth, 17);
    AllRB->SetChecked(true);
    CurPageRB = MakeControl<TRadioButton>(this, GroupPageRange, "CurPageRB", Indent, 44, RowWidth, 17);
    // Narrower than the two above, since PageNumbersE shares its row and starts 104 pixels further
    // right.
    PageNumbersRB = MakeControl<TRadioButton>(this, GroupPageRange, "PageNumbersRB", Indent, 66, 100, 17);
    PageNumbersE = MakeControl<TEdit>(this, GroupPageRange, "PageNumbersE", Indent + 104, 64, RowWidth - 104, 21);
    PageNumbersE->OnChange = [this](TObject* sender) { PageNumbersEChange(sender); };
    PageNumbersE->OnKeyPress = [this](TObject* sender, char32_t& key) { PageNumbersEKeyPress(sender, key); };
    DescrL = MakeControl<TLabel>(this, GroupPageRange, "DescrL", Indent, 90, RowWidth, 32);
    // A fixed box 32 pixels high, with wrapping, keeps a long hint inside the group.
    DescrL->SetAutoSize(false);
    DescrL->SetWordWrap(true);

    // The height is provisional; FinishLayout sets it once the rows are known.
    GroupQuality = MakeControl<TGroupBox>(this, this, "GroupQuality", Margin, PageRangeHeight + 10, GroupWidth, 40);
    // The form owns this component and frees it, so no delete is needed.
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
}

TvezExportDialog::~TvezExportDialog() = default;

// Rows stack in call order, the first at 22 and the second at 44, so the order of calls in a
// constructor is the order on screen.
TCheckBox* TvezExportDialog::AddCheckBox(const std::string& name)
{
    auto* box = MakeControl<TCheckBox>(this, GroupQuality, name, Indent, FNextRow, RowWidth, 17);
    FNextRow += RowHeight;
    return box;
}

// Opens a row for a label with a control beside it. FRowTop keeps the top of that row for
// AddEditBeside or AddListBeside, while FNextRow already moves on by 26, four more than for a
// check box, to make room for a control 21 high.
TLabel* TvezExportDialog::AddLabel(const std::string& name)
{
    FRowTop = FNextRow;
    // Four pixels lower than the control beside it, so that the two texts roughly line up.
    auto* label = MakeControl<TLabel>(this, GroupQuality, name, Indent, FRowTop + 4, LabelWidth - 4, 13);
    label->SetAutoSize(false);
    FNextRow += RowHeight + 4;
    return label;
}

// Must follow the AddLabel it belongs to: it takes that row's top and does not advance the layout
// itself.
TEdit* TvezExportDialog::AddEditBeside(const std::string& name)
{
    return MakeControl<TEdit>(this, GroupQuality, name, Indent + LabelWidth, FRowTop, 60, 21);
}

// Like AddEditBeside, but it fills the rest of the row: 276 - 132 = 144 pixels.
TComboBox* TvezExportDialog::AddListBeside(const std::string& name)
{
    auto* list = MakeControl<TComboBox>(this, GroupQuality, name, Indent + LabelWidth, FRowTop, RowWidth - LabelWidth, 21);
    // The user can pick an entry but not type one, so the index read back stands for a listed
    // choice.
    list->SetStyle(csDropDownList);
    return list;
}

// Call it once, after the last row, since rows added later would not enlarge the group. For the
// CSV dialog FNextRow ends at 70, so the group is 76 high and ends at 138 + 76 = 214; the open box
// goes to 222, the buttons to 251, and the form is 251 + 25 + 8 = 284 high. An empty name makes no
// box and returns the null FOpenBox.
TCheckBox* TvezExportDialog::FinishLayout(const std::string& openBoxName)
{
    GroupQuality->SetHeight(FNextRow + 6);
    int top = GroupQuality->GetTop() + GroupQuality->GetHeight() + 8;
    if (!openBoxName.empty()) {
        FOpenBox = MakeControl<TCheckBox>(this, this, openBoxName, Margin + Indent, top, RowWidth, 17);
        top += 17 + 12;
    } else {
        top += 4;
    }
    // Counted from the right edge: OK starts at 316 - 8 - 150 - 8 = 150 and Cancel at 233, which
    // leaves 8 pixels between them.
    OkB = MakeControl<TButton>(this, this, "OkB", FormWidth - Margin - 2 * ButtonWidth - 8, top, ButtonWidth,
        ButtonHeight);
    // Enter presses this button, and its modal result closes the form with mrOk, the one result
    // after which Run stores anything.
    OkB->SetDefault(true);
    OkB->SetModalResult(mrOk);
    CancelB = MakeControl<TButton>(this, this, "CancelB", FormWidth - Margin - ButtonWidth, top, ButtonWidth,
        ButtonHeight);
    // Esc presses this one.
    CancelB->SetCancel(true);
    CancelB->SetModalResult(mrCancel);
    SetBounds(0, 0, FormWidth, top + ButtonHeight + Margin);
    return FOpenBox;
}

void TvezExportDialog::FormCreate(TObject* sender)
{
    (void)sender;
    OkB->SetCaption(vezGet(1));
    CancelB->SetCaption(vezGet(2));
    GroupPageRange->SetCaption(vezGet(7));
    AllRB->SetCaption(vezGet(3));
    CurPageRB->SetCaption(vezGet(4));
    PageNumbersRB->SetCaption(vezGet(5));
    DescrL->SetCaption(vezGet(9));
    // Last come the texts of the particular format, including the save dialog's filter and
    // extension that Run relies on.
    SetOwnTexts();
}

void TvezExportDialog::SetSaveDialogTexts(const char* filterKey, const char* extensionKey)
{
    SaveDialog1->Filter = vezText(filterKey);
    // The dot is taken off here because OfferedName puts one in front of the extension itself.
    SaveDialog1->DefaultExt = vezFileUtils::ExtensionWithoutDot(vezText(extensionKey));
}

void TvezExportDialog::PageNumbersEChange(TObject* sender)
{
    (void)sender;
    // Typing a page list selects the matching radio button, as the list is read only when that one
    // is checked.
    PageNumbersRB->SetChecked(true);
}

void TvezExportDialog::PageNumbersEKeyPress(TObject* sender, char32_t& key)
{
    (void)sender;
    // Lets through what a list such as "1,3,5-12" is made of, and 8, the backspace, so that typing
    // can be corrected.
    bool kept = key == 8 || key == U',' || key == U'-' || (key >= U'0' && key <= U'9');
    // A zero key tells the edit control to drop the keystroke.
    if (!kept)
        key = 0;
}

void TvezExportDialog::FormKeyDown(TObject* sender, WORD& key, TShiftState shift)
{
    (void)sender;
    (void)shift;
    if (key == VK_F1)
        vezResources().Help(this);
}

// Shows the dialog and carries its result to the filter. load runs before the form is shown and
// store only after OK, so Cancel leaves the options that store writes as they were. The result is
// mrOk only when the export may go ahead.
int TvezExportDialog::Run(TvezCustomExportFilter& filter, bool& openAfterExport, const std::function<void()>& load,
    const std::function<void()>& store)
{
    bool slave = filter.GetSlaveExport();
    if (slave) {
        // A format whose FinishLayout got no name has no such box.
        if (FOpenBox)
            FOpenBox->SetVisible(false);
        // Cleared before the form is shown, so it is false even if the user cancels.
        openAfterExport = false;
    }
    // A name the filter already has wins. A slave export takes the filter's name even when it is
    // empty, so no name is made up from the report for it.
    if (!filter.GetFileName().empty() || slave)
        SaveDialog1->FileName = filter.GetFileName();
    else if (auto* report = dynamic_cast<TvezReport*>(filter.GetReport()))
        SaveDialog1->FileName = OfferedName(report->GetFileName(), SaveDialog1->DefaultExt);
    // The open box is left out of the load callbacks, because it is set here for every format.
    load();
    if (FOpenBox)
        FOpenBox->SetChecked(openAfterExport);
    // Brings back an earlier page list. Otherwise the constructor's choice of all pages stands,
    // even if the filter had the current page set.
    if (!filter.GetPageNumbers().empty()) {
        PageNumbersE->SetText(filter.GetPageNumbers());
        PageNumbersRB->SetChecked(true);
    }

    int result = ShowModalForm(*this);
    if (result != mrOk)
        return result;
    // Both settings are cleared first, so the choice of all pages, which has no branch below,
    // leaves neither behind.
    filter.SetPageNumbers("");
    filter.SetCurPage(false);
    if (CurPageRB->GetChecked())
        filter.SetCurPage(true);
    else if (PageNumbersRB->GetChecked())
        filter.SetPageNumbers(PageNumbersE->GetText());
    // Runs before the save dialog, so options confirmed with OK are kept even when the user then
    // cancels the choice of a file.
    store();
    openAfterExport = !slave && FOpenBox && FOpenBox->GetChecked();
    // Working for another filter (the e-mail export), the output goes to
    // the file that filter made for it and removes when done.
    if (slave)
        return result;
    if (!filter.GetDefaultPath().empty())
        SaveDialog1->InitialDir = filter.GetDefaultPath();
    // Cancelling the file choice cancels the export, and the filter keeps its former file name.
    if (SaveDialog1->Execute())
        filter.SetFileName(SaveDialog1->FileName);
    else
        result = mrCancel;
    return result;
}

// CSV

TvezCSVExportDialog::TvezCSVExportDialog()
    : TvezExportDialog("vezCSVExportDialog")
{
    OEMCB = AddCheckBox("OEMCB");
    SeparatorLB = AddLabel("SeparatorLB");
    // Goes into the row SeparatorLB has just opened, so the two calls must stay together.
    SeparatorE = AddEditBeside("SeparatorE");
    OpenCB = FinishLayout("OpenCB");
    // Stays last, when the controls that FormCreate and SetOwnTexts write to exist.
    FinishCreate();
}

void TvezCSVExportDialog::SetOwnTexts()
{
    SetCaption(vezText("8850"));
    GroupQuality->SetCaption(vezText("8302"));
    OEMCB->SetCaption(vezText("8304"));
    SeparatorLB->SetCaption(vezText("8853"));
    OpenCB->SetCaption(vezText("8706"));
    SetSaveDialogTexts("8851", "8852");
}

int TvezCSVExportDialog::Execute(TvezCustomExportFilter& filter, TvezCSVExportOptions& options)
{
    // Output to a stream needs no file, so nothing is asked and the options are used as they are.
    if (filter.GetStream())
        return mrOk;
    TvezCSVExportDialog dialog;
    // Both callbacks hold the dialog and the options by reference, which works because Run calls
    // them before it returns.
    return dialog.Run(
        filter, options.OpenAfterExport,
        [&] {
            dialog.OEMCB->SetChecked(options.OEMCodepage);
            dialog.SeparatorE->SetText(options.Separator);
        },
        [&] {
            options.OEMCodepage = dialog.OEMCB->GetChecked();
            options.Separator = dialog.SeparatorE->GetText();
        });
}

// Plain text

TvezSimpleTextExportDialog::TvezSimpleTextExportDialog()
    : TvezExportDialog("vezSimpleTextExportDialog")
{
    // An option here takes four places that must agree: its box, its caption in SetOwnTexts, and a
    // line in each of the two callbacks of Execute.
    PageBreaksCB = AddCheckBox("PageBreaksCB");
    FramesCB = AddCheckBox("FramesCB");
    EmptyLinesCB = AddCheckBox("EmptyLinesCB");
    OEMCB = AddCheckBox("OEMCB");
    OpenCB = FinishLayout("OpenCB");
    FinishCreate();
}

void TvezSimpleTextExportDialog::SetOwnTexts()
{
    SetCaption(vezText("8800"));
    GroupQuality->SetCaption(vezText("8302"));
    PageBreaksCB->SetCaption(vezGet(6));
    FramesCB->SetCaption(vezText("8312"));
    EmptyLinesCB->SetCaption(vezText("8305"));
    OEMCB->SetCaption(vezText("8304"));
    OpenCB->SetCaption(vezText("8706"));
    SetSaveDialogTexts("8801", "8802");
}

int TvezSimpleTextExportDialog::Execute(TvezCustomExportFilter& filter, TvezSimpleTextExportOptions& options)
{
    if (filter.GetStream())
        return mrOk;
    TvezSimpleTextExportDialog dialog;
    return dialog.Run(
        filter, options.OpenAfterExport,
        [&] {
            dialog.PageBreaksCB->SetChecked(options.PageBreaks);
            dialog.FramesCB->SetChecked(options.Frames);
            dialog.EmptyLinesCB->SetChecked(options.EmptyLines);
            dialog.OEMCB->SetChecked(options.OEMCodepage);
        },
        [&] {
            options.PageBreaks = dialog.PageBreaksCB->GetChecked();
            options.Frames = dialog.FramesCB->GetChecked();
            options.EmptyLines = dialog.EmptyLinesCB->GetChecked();
            options.OEMCodepage = dialog.OEMCB->GetChecked();
        });
}

// RTF

TvezRTFExportDialog::TvezRTFExportDialog()
    : TvezExportDialog("vezRTFExportDialog")
{
    ContinuousCB = AddCheckBox("ContinuousCB");
    PicturesCB = AddCheckBox("PicturesCB");
    PageBreaksCB = AddCheckBox("PageBreaksCB");
    WCB = AddCheckBox("WCB");
    HeadFootL = AddLabel("HeadFootL");
    // Shares the row of HeadFootL.
    PColontitulCB = AddListBeside("PColontitulCB");
    OpenCB = FinishLayout("OpenCB");
    FinishCreate();
}

void TvezRTFExportDialog::SetOwnTexts()
{
    SetCaption(vezText("8500"));
    GroupQuality->SetCaption(vezGet(8));
    ContinuousCB->SetCaption(vezText("8950"));
    PicturesCB->SetCaption(vezText("8501"));
    PageBreaksCB->SetCaption(vezGet(6));
    WCB->SetCaption(vezText("8502"));
    OpenCB->SetCaption(vezText("8503"));
    HeadFootL->SetCaption(vezText("8951"));
    // Emptied first, so that setting the texts again does not double the entries.
    PColontitulCB->Clear();
    for (const char* key : { "8952", "8953", "8954" })
        PColontitulCB->GetItems().Add(vezText(key));
    SetSaveDialogTexts("8504", "8505");
}

int TvezRTFExportDialog::Execute(TvezCustomExportFilter& filter, TvezRTFExportOptions& options)
{
    if (filter.GetStream())
        return mrOk;
    TvezRTFExportDialog dialog;
    return dialog.Run(
        filter, options.OpenAfterExport,
        [&] {
            // This box has no field in the options; its state lives in the filter.
            dialog.ContinuousCB->SetChecked(filter.GetSuppressPageHeadersFooters());
            dialog.PicturesCB->SetChecked(options.ExportPictures);
            dialog.PageBreaksCB->SetChecked(options.ExportPageBreaks);
            dialog.WCB->SetChecked(options.Wysiwyg);
            // The enum value is used as the list index, so the three entries must be added in the
            // order of the enum's values.
            dialog.PColontitulCB->SetItemIndex(static_cast<int>(options.HeaderFooterMode));
        },
        [&] {
            options.ExportPictures = dialog.PicturesCB->GetChecked();
            options.ExportPageBreaks = dialog.PageBreaksCB->GetChecked();
            options.Wysiwyg = dialog.WCB->GetChecked();
            int mode = dialog.PColontitulCB->GetItemIndex();
            // Anything but the two named modes, no selection included, becomes hfText.
            options.HeaderFooterMode = mode == hfPrint ? hfPrint : mode == hfNone ? hfNone : hfText;
            // Needs the mode set just above: hfPrint suppresses the page headers and footers even
            // with the box unchecked, and the box then comes up checked the next time.
            filter.SetSuppressPageHeadersFooters(dialog.ContinuousCB->GetChecked() || options.HeaderFooterMode == hfPrint);
        });
}

// Excel

TvezXLSExportDialog::TvezXLSExportDialog()
    : TvezExportDialog("vezXLSExportDialog")
{
    ContinuousCB = AddCheckBox("ContinuousCB");
    PicturesCB = AddCheckBox("PicturesCB");
    MergeCB = AddCheckBox("MergeCB");
    PageBreaksCB = AddCheckBox("PageBreaksCB");
    FastExpCB = AddCheckBox("FastExpCB");
    WCB = AddCheckBox("WCB");
    AsTextCB = AddCheckBox("AsTextCB");
    BackgrCB = AddCheckBox("BackgrCB");
    // The base class shows and reads this box through FOpenBox; the pointer kept here serves to
    // set its caption.
    OpenExcelCB = FinishLayout("OpenExcelCB");
    FinishCreate();
}

void TvezXLSExportDialog::SetOwnTexts()
{
    SetCaption(vezText("8000"));
    GroupQuality->SetCaption(vezGet(8));
    ContinuousCB->SetCaption(vezText("8950"));
    PicturesCB->SetCaption(vezText("8002"));
    MergeCB->SetCaption(vezText("8003"));
    PageBreaksCB->SetCaption(vezGet(6));
    FastExpCB->SetCaption(vezText("8004"));
    WCB->SetCaption(vezText("8005"));
    AsTextCB->SetCaption(vezText("8006"));
    BackgrCB->SetCaption(vezText("8007"));
    OpenExcelCB->SetCaption(vezText("8008"));
    SetSaveDialogTexts("8009", "8010");
}

int TvezXLSExportDialog::Execute(TvezCustomExportFilter& filter, TvezXLSExportOptions& options)
{
    TvezXLSExportDialog dialog;
    return dialog.Run(
        filter, options.OpenExcelAfterExport,
        [&] {
            // The box stands for the opposite of EmptyLines. It is also checked when only the
            // filter's own setting asks for it.
            dialog.ContinuousCB->SetChecked(!options.EmptyLines || filter.GetSuppressPageHeadersFooters());
            dialog.PicturesCB->SetChecked(options.ExportPictures);
            dialog.MergeCB->SetChecked(options.MergeCells);
            dialog.WCB->SetChecked(options.Wysiwyg);
            dialog.AsTextCB->SetChecked(options.AsText);
            dialog.BackgrCB->SetChecked(options.Background);
            dialog.FastExpCB->SetChecked(options.FastExport);
            dialog.PageBreaksCB->SetChecked(options.PageBreaks);
        },
        [&] {
            // One box writes both settings, so after OK they agree even if they differed before.
            options.EmptyLines = !dialog.ContinuousCB->GetChecked();
            filter.SetSuppressPageHeadersFooters(dialog.ContinuousCB->GetChecked());
            options.ExportPictures = dialog.PicturesCB->GetChecked();
            options.MergeCells = dialog.MergeCB->GetChecked();
            options.Wysiwyg = dialog.WCB->GetChecked();
            options.AsText = dialog.AsTextCB->GetChecked();
            options.Background = dialog.BackgrCB->GetChecked();
            options.FastExport = dialog.FastExpCB->GetChecked();
            options.PageBreaks = dialog.PageBreaksCB->GetChecked();
        });
}

// HTML

TvezHTMLExportDialog::TvezHTMLExportDialog()
    : TvezExportDialog("vezHTMLExportDialog")
{
    StylesCB = AddCheckBox("StylesCB");
    // Opens the row that PFormatCB fills; the check boxes after it continue below.
    PicturesL = AddLabel("PicturesL");
    PFormatCB = AddListBeside("PFormatCB");
    PicsSameCB = AddCheckBox("PicsSameCB");
    FixWidthCB = AddCheckBox("FixWidthCB");
    NavigatorCB = AddCheckBox("NavigatorCB");
    MultipageCB = AddCheckBox("MultipageCB");
    BackgrCB = AddCheckBox("BackgrCB");
    OpenAfterCB = FinishLayout("OpenAfterCB");
    FinishCreate();
}

void TvezHTMLExportDialog::SetOwnTexts()
{
    SetCaption(vezText("8200"));
    GroupQuality->SetCaption(vezGet(8));
    OpenAfterCB->SetCaption(vezText("8201"));
    StylesCB->SetCaption(vezText("8202"));
    PicturesL->SetCaption(vezText("8203"));
    PicsSameCB->SetCaption(vezText("8204"));
    FixWidthCB->SetCaption(vezText("8205"));
    NavigatorCB->SetCaption(vezText("8206"));
    MultipageCB->SetCaption(vezText("8207"));
    BackgrCB->SetCaption(vezText("8209"));
    PFormatCB->Clear();
    // The positions are what the callbacks in Execute work with: 0 for no pictures, 1 JPEG, 2 BMP,
    // 3 GIF. A new format therefore goes at the end, or both callbacks change.
    for (const std::string& item : { vezText("8313"), std::string("JPEG"), std::string("BMP"), std::string("GIF") })
        PFormatCB->GetItems().Add(item);
    SetSaveDialogTexts("8210", "8211");
}

int TvezHTMLExportDialog::Execute(TvezCustomExportFilter& filter, TvezHTMLExportOptions& options)
{
    if (filter.GetStream())
        return mrOk;
    TvezHTMLExportDialog dialog;
    if (filter.GetSlaveExport()) {
        // Mailed as one file: nothing beside it to send.
        for (TWinControl* control : { static_cast<TWinControl*>(dialog.PFormatCB),
                 static_cast<TWinControl*>(dialog.MultipageCB), static_cast<TWinControl*>(dialog.BackgrCB),
                 static_cast<TWinControl*>(dialog.NavigatorCB), static_cast<TWinControl*>(dialog.PicsSameCB) })
            control->SetEnabled(false);
        // Set before Run, so that load shows these values in the disabled controls and store reads
        // the same values back from them.
        options.ExportPictures = false;
        options.Navigator = false;
        options.Multipage = false;
        options.Background = false;
        options.PicsInSameFolder = true;
    }
    return dialog.Run(
        filter, options.OpenAfterExport,
        [&] {
            // JPEG wins when both flags are set, and BMP, which has no flag, is what remains when
            // neither is: pictures on with both flags false gives 2.
            int format = !options.ExportPictures ? 0 : options.UseJpeg ? 1 : options.UseGif ? 3 : 2;
            dialog.PFormatCB->SetItemIndex(format);
            dialog.StylesCB->SetChecked(options.ExportStyles);
            dialog.PicsSameCB->SetChecked(options.PicsInSameFolder);
            dialog.FixWidthCB->SetChecked(options.FixedWidth);
            dialog.NavigatorCB->SetChecked(options.Navigator);
            dialog.MultipageCB->SetChecked(options.Multipage);
            dialog.BackgrCB->SetChecked(options.Background);
        },
        [&] {
            int format = dialog.PFormatCB->GetItemIndex();
            // False for the first entry and for no selection, -1.
            options.ExportPictures = format > 0;
            // BMP is stored as both flags false, which load turns back into 2.
            options.UseJpeg = format == 1;
            options.UseGif = format == 3;
            options.ExportStyles = dialog.StylesCB->GetChecked();
            options.PicsInSameFolder = dialog.PicsSameCB->GetChecked();
            options.FixedWidth = dialog.FixWidthCB->GetChecked();
            options.Navigator = dialog.NavigatorCB->GetChecked();
            options.Multipage = dialog.MultipageCB->GetChecked();
            options.Background = dialog.BackgrCB->GetChecked();
        });
}

// Excel XML

TvezXMLExportDialog::TvezXMLExportDialog()
    : TvezExportDialog("vezXMLExportDialog")
{
    WCB = AddCheckBox("WCB");
    ContinuousCB = AddCheckBox("ContinuousCB");
    PageBreaksCB = AddCheckBox("PageBreaksCB");
    BackgrCB = AddCheckBox("BackgrCB");
    OpenExcelCB = FinishLayout("OpenExcelCB");
    FinishCreate();
    // Starting values for the bare form. Execute replaces them: load sets the first four boxes and
    // Run the one for opening the result.
    for (TCheckBox* box : { WCB, ContinuousCB, PageBreaksCB, BackgrCB, OpenExcelCB })
        box->SetChecked(true);
}

void TvezXMLExportDialog::SetOwnTexts()
{
    SetCaption(vezText("8100"));
    GroupQuality->SetCaption(vezGet(8));
    ContinuousCB->SetCaption(vezText("8950"));
    PageBreaksCB->SetCaption(vezGet(6));
    WCB->SetCaption(vezText("8102"));
    BackgrCB->SetCaption(vezText("8103"));
    OpenExcelCB->SetCaption(vezText("8104"));
    SetSaveDialogTexts("8105", "8106");
}

int TvezXMLExportDialog::Execute(TvezCustomExportFilter& filter, TvezXMLExportOptions& options)
{
    if (filter.GetStream())
        return mrOk;
    TvezXMLExportDialog dialog;
    return dialog.Run(
        filter, options.OpenExcelAfterExport,
        [&] {
            // Either setting is enough to count as continuous.
            bool continuous = !options.EmptyLines || filter.GetSuppressPageHeadersFooters();
            dialog.ContinuousCB->SetChecked(continuous);
            // Page breaks and continuous output exclude each other, and continuous output wins.
            dialog.PageBreaksCB->SetChecked(options.ExportPageBreaks && !continuous);
            dialog.WCB->SetChecked(options.Wysiwyg);
            dialog.BackgrCB->SetChecked(options.Background);
        },
        [&] {
            bool continuous = dialog.ContinuousCB->GetChecked();
            options.EmptyLines = !continuous;
            filter.SetSuppressPageHeadersFooters(continuous);
            // The same rule on the way back, as the user can check both boxes: the page breaks are
            // then stored as false.
            options.ExportPageBreaks = dialog.PageBreaksCB->GetChecked() && !continuous;
            options.Wysiwyg = dialog.WCB->GetChecked();
            options.Background = dialog.BackgrCB->GetChecked();
        });
}
