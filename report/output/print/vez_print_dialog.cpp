/*
 * Runs the modal print dialog and turns its choices into the report's print options. Construction
 * makes the controls, then fills the lists and selects the current printer; Execute copies the
 * options into the controls, runs the modal loop and lets FormHide write them back or restore the
 * earlier printer. Choosing a printer takes effect at once on the shared printer list, which is
 * why the starting index is kept. Most lists rely on their row number: it is cast straight to an
 * option value, or matches an entry in the printer's paper table.
 */
#include "report/output/print/vez_print_dialog.h"

#include "platform/gdi/bitmap.h"
#include "platform/gui/combo_owner_draw.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/graphic_controls.h"
#include "platform/gui/image_list.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/std_controls.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report.h"
#include "report/core/print/paper_table.h"
#include "report/core/print/printers.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_images.h"
#include "report/output/print/vez_print_pictures.h"

#include <charconv>
#include <filesystem>

namespace {

// Row height of the printer list above 96 pixels per inch; at 96 or below, or without a Screen,
// three less is used, 16.
constexpr int PrinterItemHeight = 19;
// One spare pixel above and one below the picture, which is drawn at the row's top + 1.
constexpr int ModeItemHeight = vezPrintModeImageHeight + 2;
// The preview button picture that stands for a printer.
constexpr int PrinterImage = 2;
// Kept with its dot for replace_extension; the save dialog's DefaultExt skips the dot with + 1.
constexpr const char* PrintFileExtension = ".prn";

// The order matters three times: the row number is cast to TvezPrintMode, it picks the picture
// from the mode strip, and row 0 is the mode that needs no sheet.
const char* const ModeKeys[] = { "pmDefault", "pmSplit", "pmJoin", "pmScale" };

// Accepts only text that is a number from end to end: "12" gives 12, while "", "12a" and a value
// too large for an int give the fallback.
int NumberOf(const std::string& text, int fallback)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// Looked up at each call because choosing a name in the dialog changes the current printer. There
// must be one: vezPrintPreparedPages opens the dialog only after finding a physical printer.
TvezCustomPrinter& CurrentPrinter() { return *vezPrinters().GetCurrentPrinter(); }

} // namespace

TvezPrintDialog::TvezPrintDialog(TvezReport& report, int previewPageNo)
    : TForm(nullptr)
    , FReport(report)
    , FPreviewPageNo(previewPageNo)
    , FModeImages(std::make_unique<TImageList>(nullptr))
{
    SetName("vezPrintDialog");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(460);
    SetClientHeight(462);
    // The order is fixed: FormCreate writes captions and list rows through the pointers set here,
    // and ends by calling handlers that read them.
    MakeControls();
    FinishCreate();
    FormCreate();
}

// Defined here, where TImageList is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TvezPrintDialog::~TvezPrintDialog() = default;

// The second argument of MakeControl is the parent, so positions inside a group box count from
// that box and not from the form.
void TvezPrintDialog::MakeControls()
{
    PrinterGB = MakeControl<TGroupBox>(this, this, "PrinterGB", 8, 4, 444, 104);
    NameL = MakeControl<TLabel>(this, PrinterGB, "NameL", 12, 24, 56, 16);
    PrintersCB = MakeControl<TComboBox>(this, PrinterGB, "PrintersCB", 72, 20, 264, 24);
    PrintersCB->SetStyle(csDropDownList);
    PropButton = MakeControl<TButton>(this, PrinterGB, "PropButton", 344, 19, 92, 26);
    WhereL = MakeControl<TLabel>(this, PrinterGB, "WhereL", 12, 52, 56, 16);
    WhereL1 = MakeControl<TLabel>(this, PrinterGB, "WhereL1", 72, 52, 264, 16);
    FileCB = MakeControl<TCheckBox>(this, PrinterGB, "FileCB", 12, 76, 220, 20);

    PagesGB = MakeControl<TGroupBox>(this, this, "PagesGB", 8, 112, 220, 156);
    AllRB = MakeControl<TRadioButton>(this, PagesGB, "AllRB", 12, 20, 200, 20);
    CurPageRB = MakeControl<TRadioButton>(this, PagesGB, "CurPageRB", 12, 42, 200, 20);
    PageNumbersRB = MakeControl<TRadioButton>(this, PagesGB, "PageNumbersRB", 12, 64, 90, 20);
    PageNumbersE = MakeControl<TEdit>(this, PagesGB, "PageNumbersE", 104, 62, 108, 22);
    DescrL = MakeControl<TLabel>(this, PagesGB, "DescrL", 12, 90, 200, 60);
    DescrL->SetWordWrap(true);

    CopiesGB = MakeControl<TGroupBox>(this, this, "CopiesGB", 236, 112, 216, 156);
    CopiesL = MakeControl<TLabel>(this, CopiesGB, "CopiesL", 12, 24, 120, 16);
    CopiesE = MakeControl<TEdit>(this, CopiesGB, "CopiesE", 140, 20, 64, 22);
    CopiesPB = MakeControl<TImage>(this, CopiesGB, "CopiesPB", 12, 52, 96, 48);
    // Only wide enough for the box itself; its text is the separate label CollateL, whose click
    // handler toggles the box.
    CollateCB = MakeControl<TCheckBox>(this, CopiesGB, "CollateCB", 12, 116, 22, 20);
    CollateL = MakeControl<TLabel>(this, CopiesGB, "CollateL", 36, 118, 174, 16);

    OtherGB = MakeControl<TGroupBox>(this, this, "OtherGB", 8, 272, 444, 84);
    PrintL = MakeControl<TLabel>(this, OtherGB, "PrintL", 12, 24, 76, 16);
    PagesCB = MakeControl<TComboBox>(this, OtherGB, "PagesCB", 90, 20, 130, 24);
    OrderL = MakeControl<TLabel>(this, OtherGB, "OrderL", 232, 24, 70, 16);
    OrderCB = MakeControl<TComboBox>(this, OtherGB, "OrderCB", 304, 20, 130, 24);
    DuplexL = MakeControl<TLabel>(this, OtherGB, "DuplexL", 12, 54, 150, 16);
    DuplexCB = MakeControl<TComboBox>(this, OtherGB, "DuplexCB", 166, 50, 130, 24);

    PrintModeGB = MakeControl<TGroupBox>(this, this, "PrintModeGB", 8, 360, 444, 64);
    PrintModeCB = MakeControl<TComboBox>(this, PrintModeGB, "PrintModeCB", 12, 26, 240, 24);
    SheetL = MakeControl<TLabel>(this, PrintModeGB, "SheetL", 264, 8, 170, 16);
    SheetCB = MakeControl<TComboBox>(this, PrintModeGB, "SheetCB", 264, 26, 170, 24);
    // Pick-only lists: no free text can be typed, so the row number is enough to tell what was
    // chosen.
    for (TComboBox* list : { PagesCB, OrderCB, DuplexCB, PrintModeCB, SheetCB })
        list->SetStyle(csDropDownList);

    OkB = MakeControl<TButton>(this, this, "OkB", 296, 430, 75, 25);
    OkB->SetDefault(true);
    OkB->SetModalResult(mrOk);
    CancelB = MakeControl<TButton>(this, this, "CancelB", 377, 430, 75, 25);
    CancelB->SetCancel(true);
    CancelB->SetModalResult(mrCancel);

    PrintersCB->OnClick = [this](TObject* sender) { PrintersCBClick(sender); };
    PropButton->OnClick = [this](TObject* sender) { PropButtonClick(sender); };
    PageNumbersE->OnEnter = [this](TObject* sender) { PageNumbersEEnter(sender); };
    PageNumbersRB->OnClick = [this](TObject* sender) { PageNumbersRBClick(sender); };
    CollateL->OnClick = [this](TObject* sender) { CollateLClick(sender); };
    CollateCB->OnClick = [this](TObject* sender) { CollateCBClick(sender); };
    PrintModeCB->OnClick = [this](TObject* sender) { PrintModeCBClick(sender); };
    // Setting the key to 0 swallows it, so typing gives digits and backspace only. The box can
    // still be left empty, which FormHide reads as one copy.
    CopiesE->OnKeyPress = [](TObject*, char32_t& key) {
        if (key != '\b' && (key < '0' || key > '9'))
            key = 0;
    };
    SetKeyPreview(true);
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
}

void TvezPrintDialog::FormCreate()
{
    TvezResources& texts = vezResources();
    SetCaption(texts.Get("200"));
    PrinterGB->SetCaption(texts.Get("201"));
    DescrL->SetCaption(texts.Get("9"));
    PagesGB->SetCaption(texts.Get("202"));
    CopiesL->SetCaption(texts.Get("203"));
    CollateL->SetCaption(texts.Get("204"));
    CopiesGB->SetCaption(texts.Get("205"));
    PrintL->SetCaption(texts.Get("206"));
    WhereL->SetCaption(texts.Get("208"));
    OkB->SetCaption(texts.Get("1"));
    CancelB->SetCaption(texts.Get("2"));
    PropButton->SetCaption(texts.Get("209"));
    AllRB->SetCaption(texts.Get("3"));
    CurPageRB->SetCaption(texts.Get("4"));
    PageNumbersRB->SetCaption(texts.Get("5"));
    FileCB->SetCaption(texts.Get("210"));
    NameL->SetCaption(texts.Get("212"));
    PrintModeGB->SetCaption(texts.Get("213"));
    SheetL->SetCaption(texts.Get("214"));
    DuplexL->SetCaption(texts.Get("216"));
    OtherGB->SetCaption(texts.Get("207"));
    OrderL->SetCaption(texts.Get("211"));

    // Row 1 is the reverse order; FormShow and FormHide both depend on that.
    for (const char* key : { "poDirect", "poReverse" })
        OrderCB->GetItems().Add(texts.Get(key));
    // The row number is cast to TvezPrintPages, so these keys must stay in the order of that enum.
    for (const char* key : { "ppAll", "ppOdd", "ppEven" })
        PagesCB->GetItems().Add(texts.Get(key));
    PagesCB->SetItemIndex(0);
    // The row number becomes FDuplex, and row 0 keeps each page's own setting.
    for (const char* key : { "dupDefault", "dupVert", "dupHorz", "dupSimpl" })
        DuplexCB->GetItems().Add(texts.Get(key));
    DuplexCB->SetItemIndex(0);
    for (const char* key : ModeKeys)
        PrintModeCB->GetItems().Add(texts.Get(key));

    FModeImages->SetSize(vezPrintModeImageWidth, vezPrintModeImageHeight);
    TBitmap strip;
    // The strip is cut into one image per mode. If it can't be loaded the image list stays empty,
    // and the rows below show their text alone.
    if (vezLoadPrintPicture(vezPrintModesPicture, strip))
        vezAssignImages(strip, vezPrintModeImageWidth, vezPrintModeImageHeight, nullptr, FModeImages.get());
    // The text starts at 74: the picture begins at 2 and is 64 wide, so it ends at 66 and leaves a
    // gap of 8. The index checks leave a row without an entry blank.
    SetComboOwnerDraw(*PrintModeCB, ModeItemHeight,
        [this](TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState) {
            canvas.FillRect(rect);
            if (index >= 0 && index < FModeImages->GetCount())
                FModeImages->Draw(canvas, rect.Left + 2, rect.Top + 1, index);
            if (index >= 0 && index < PrintModeCB->GetItems().GetCount())
                canvas.TextOut(rect.Left + 74, rect.Top + 10, PrintModeCB->GetItems()[index]);
        });
    // Wider rows on a screen finer than the one the dialog was laid out on.
    const int printerRows = Screen && Screen->GetPixelsPerInch() > 96 ? PrinterItemHeight : PrinterItemHeight - 3;
    // Every printer gets the same picture, and the names are drawn at 24 whether or not the button
    // images are available.
    SetComboOwnerDraw(*PrintersCB, printerRows, [this](TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState) {
        canvas.FillRect(rect);
        TImageList* images = vezResources().GetPreviewButtonImages();
        if (images && PrinterImage < images->GetCount())
            images->Draw(canvas, rect.Left + 2, rect.Top, PrinterImage);
        if (index >= 0 && index < PrintersCB->GetItems().GetCount())
            canvas.TextOut(rect.Left + 24, rect.Top + 1, PrintersCB->GetItems()[index]);
    });

    TvezPrinters& printers = vezPrinters();
    for (const std::string& name : printers.GetPrinterNames())
        PrintersCB->GetItems().Add(name);
    // Rows are added in the order of the printer names, so a row number and a printer index are
    // the same thing here and in PrintersCBClick.
    PrintersCB->SetItemIndex(printers.GetPrinterIndex());
    // Taken before the user can choose another printer; FormHide goes back to it when the dialog
    // is not confirmed.
    FOldIndex = printers.GetPrinterIndex();
    // Called directly to fill the port and the sheet list for the starting printer; SelectSheet in
    // FormShow needs that list.
    PrintersCBClick(nullptr);
    CopiesPBPaint();
}

void TvezPrintDialog::FormShow()
{
    const TvezPrintOptions& options = FReport.GetPrintOptions();
    CopiesE->SetText(std::to_string(options.GetCopies()));
    CollateCB->SetChecked(options.GetCollate());
    PageNumbersE->SetText(options.GetPageNumbers());
    // The options hold no "current page" choice, because FormHide stores it as a plain page
    // number. Any non-empty text therefore comes back as a page range.
    if (options.GetPageNumbers().empty())
        AllRB->SetChecked(true);
    else
        PageNumbersRB->SetChecked(true);
    PagesCB->SetItemIndex(static_cast<int>(options.GetPrintPages()));
    OrderCB->SetItemIndex(options.GetReverse() ? 1 : 0);
    PrintModeCB->SetItemIndex(static_cast<int>(options.GetPrintMode()));
    // Must follow the mode and come before SelectSheet. It enables the sheet list and picks a
    // default paper, which the stored sheet then replaces; if the printer lacks that sheet, the
    // default stays.
    PrintModeCBClick(nullptr);
    if (options.GetPrintMode() != TvezPrintMode::pmDefault)
        SelectSheet(options.GetPrintOnSheet());
    // Draws the collation picture again to match the box as the options have just set it.
    CopiesPBPaint();
}

// Finds the paper in the current printer's table and uses its index as the row. When it returns
// false the selection is untouched, so the callers choose their own fallback.
bool TvezPrintDialog::SelectSheet(int paper)
{
    const TvezCustomPrinter& printer = CurrentPrinter();
    const int index = printer.PaperIndex(paper);
    // The list leaves out the custom size (entry 0) and starts with
    // "default" instead, so the entries line up.
    if (index <= 0)
        return false;
    SheetCB->SetItemIndex(index);
    return true;
}

// Makes the chosen printer current and rebuilds what depends on it: the port and the sheet list.
// The sheet is carried over by paper number, since another printer may list it in a different row.
void TvezPrintDialog::PrintersCBClick(TObject* sender)
{
    (void)sender;
    TvezPrinters& printers = vezPrinters();
    // Has to run before the printer changes, while the row still belongs to the old printer's list
    // and its name can be looked up there. Row 0 is not recorded, so an earlier choice is kept.
    if (SheetCB->GetItemIndex() > 0)
        FSheetPaper = CurrentPrinter().PaperNameToNumber(SheetCB->GetItems()[SheetCB->GetItemIndex()]);
    const int chosen = PrintersCB->GetItemIndex();
    // With no row selected the index is -1 and the current printer stays.
    if (chosen >= 0 && chosen < printers.GetCount())
        printers.SetPrinterIndex(chosen);
    TvezCustomPrinter& printer = CurrentPrinter();
    WhereL1->SetCaption(printer.GetPort());
    SheetCB->GetItems().Clear();
    SheetCB->GetItems().Add(vezResources().Get("pgDefault"));
    const auto& papers = printer.GetPapers();
    // Skipping entry 0 while "default" takes row 0 keeps the numbers equal: a table of 5 papers
    // gives 5 rows, and row 3 is papers[3].
    for (size_t i = 1; i < papers.size(); ++i)
        SheetCB->GetItems().Add(papers[i].Name);
    // A paper's name is read whole in the dropped list, however narrow the
    // box beside the print mode is.
    SheetCB->SetDropDownWidth(SheetCB->ItemsWidth());
    // 0 means no sheet has been recorded yet. If this printer lacks the paper, row 0 is shown but
    // FSheetPaper is kept, so a later switch to a printer that has it selects it again.
    if (FSheetPaper == 0 || !SelectSheet(FSheetPaper))
        SheetCB->SetItemIndex(0);
}

void TvezPrintDialog::PrintModeCBClick(TObject* sender)
{
    (void)sender;
    // Covers both the default mode and no selection (-1). Neither prints on a chosen sheet, so the
    // list goes back to its first row and is disabled.
    if (PrintModeCB->GetItemIndex() <= 0) {
        SheetCB->SetItemIndex(0);
        SheetCB->SetEnabled(false);
        return;
    }
    SheetCB->SetEnabled(true);
    // A sheet already chosen survives a change between the other modes; only an empty choice is
    // filled with the default paper, or with row 0 if the printer doesn't list it.
    if (SheetCB->GetItemIndex() <= 0 && !SelectSheet(vezDefaultPaper))
        SheetCB->SetItemIndex(0);
}

void TvezPrintDialog::PropButtonClick(TObject* sender)
{
    (void)sender;
    CurrentPrinter().PropertiesDlg();
}

void TvezPrintDialog::PageNumbersEEnter(TObject* sender)
{
    (void)sender;
    // Entering the range box selects the choice that uses it; otherwise FormHide would ignore what
    // is typed there.
    PageNumbersRB->SetChecked(true);
}

void TvezPrintDialog::PageNumbersRBClick(TObject* sender)
{
    (void)sender;
    // The button can be checked by FormShow before the form is on screen, so the focus moves only
    // if the edit can take it.
    if (PageNumbersRB->GetChecked() && PageNumbersE->CanFocus())
        PageNumbersE->SetFocus();
}

void TvezPrintDialog::CollateLClick(TObject* sender)
{
    (void)sender;
    CollateCB->SetChecked(!CollateCB->GetChecked());
}

void TvezPrintDialog::CollateCBClick(TObject* sender)
{
    (void)sender;
    CopiesPBPaint();
}

// Rebuilds the image from the picture for the current state of the collate box. If that picture
// can't be loaded, whatever is shown stays.
void TvezPrintDialog::CopiesPBPaint()
{
    TBitmap picture;
    if (!vezLoadPrintPicture(CollateCB->GetChecked() ? vezCollatedPicture : vezUncollatedPicture, picture))
        return;
    // Through an image list, which leaves the picture's see-through colour
    // out (a bitmap drawn on a canvas is drawn whole).
    TImageList copies(nullptr);
    copies.SetSize(picture.GetWidth(), picture.GetHeight());
    // The mask keeps the red, green and blue bytes and drops the top byte, so the image list
    // compares with a plain colour.
    copies.AddMasked(picture, picture.GetTransparentColor() & 0xFFFFFF);
    TBitmap& shown = CopiesPB->GetPicture();
    shown.SetSize(CopiesPB->GetWidth(), CopiesPB->GetHeight());
    // The button face colour fills the see-through parts, so the sheets appear to lie directly on
    // the dialog.
    shown.GetCanvas().GetBrush().SetColor(clBtnFace);
    shown.GetCanvas().FillRect(Rect(0, 0, shown.GetWidth(), shown.GetHeight()));
    copies.Draw(shown.GetCanvas(), 0, 0, 0);
    // The drawing went straight into the picture's own canvas, so the control is told of the
    // change here.
    CopiesPB->PictureChanged();
}

void TvezPrintDialog::FormKeyDown(TObject* sender, WORD& key, TShiftState shift)
{
    (void)sender;
    (void)shift;
    if (key == VK_F1)
        vezResources().Help(this);
}

// The value returned is FormHide's and not the modal loop's: OK turns into mrCancel when the file
// dialog is cancelled.
int TvezPrintDialog::Execute()
{
    FormShow();
    return FormHide(ShowModalForm(*this));
}

int TvezPrintDialog::FormHide(int result)
{
    TvezCustomPrinter& printer = CurrentPrinter();
    if (result == mrOk) {
        // Clears a file name left by an earlier print to file, which would otherwise still be set
        // on the printer.
        printer.SetFileName("");
        if (FileCB->GetChecked()) {
            TSaveDialog save(this);
            save.Filter = vezResources().Get("510");
            save.Title = vezResources().Get("210");
            save.DefaultExt = PrintFileExtension + 1;
            // The extension is forced whatever was typed: "pages" and "pages.txt" both become
            // "pages.prn". Cancelling here cancels the whole dialog, and the branch below then
            // restores the printer.
            if (save.Execute())
                printer.SetFileName(std::filesystem::path(save.FileName).replace_extension(PrintFileExtension).string());
            else
                result = mrCancel;
        }
    }
    // Tested again rather than joined with an else, because the file dialog may just have changed
    // the result. No print option has been written at this point.
    if (result != mrOk) {
        TvezPrinters& printers = vezPrinters();
        if (printers.GetPrinterIndex() != FOldIndex)
            printers.SetPrinterIndex(FOldIndex);
        return result;
    }

    TvezPrintOptions& options = FReport.GetPrintOptions();
    // Empty or unreadable text counts as one copy.
    options.SetCopies(NumberOf(CopiesE->GetText(), 1));
    options.SetCollate(CollateCB->GetChecked());
    // The page in the preview is written as a one-page range: page 5 becomes "5".
    if (AllRB->GetChecked())
        options.SetPageNumbers("");
    else if (CurPageRB->GetChecked())
        options.SetPageNumbers(std::to_string(FPreviewPageNo));
    else
        options.SetPageNumbers(PageNumbersE->GetText());
    // No selection is -1, which max raises to 0, the first row, before the cast; the duplex and
    // mode lists below do the same.
    options.SetPrintPages(static_cast<TvezPrintPages>(std::max(0, PagesCB->GetItemIndex())));
    // Not part of the print options: the caller reads it through GetDuplex after Execute.
    FDuplex = std::max(0, DuplexCB->GetItemIndex());
    options.SetReverse(OrderCB->GetItemIndex() == 1);
    options.SetPrintMode(static_cast<TvezPrintMode>(std::max(0, PrintModeCB->GetItemIndex())));
    const int sheet = SheetCB->GetItemIndex();
    // The name is looked up in the printer whose papers filled the list, so it yields that
    // printer's paper number. Row 0 has no paper of its own and is stored as vezCustomPaper.
    options.SetPrintOnSheet(sheet > 0 ? printer.PaperNameToNumber(SheetCB->GetItems()[sheet]) : vezCustomPaper);
    return result;
}
