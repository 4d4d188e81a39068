/*
 * Runs the colour, font, print and printer set-up dialogs through the dialog service. Each Execute
 * hands over a local copy of the component's settings and copies the choice back only when the
 * service returns true, so a false result leaves the properties as they were.
 */
#include "platform/gui/common_dialogs.h"

TColorDialog::TColorDialog(TComponent* AOwner)
    : TCommonDialog(AOwner)
{
}

bool TColorDialog::Execute()
{
    TColor chosen = Color;
    if (!DialogService().ExecuteColorDialog(chosen))
        return false;
    Color = chosen;
    return true;
}

TFontDialog::TFontDialog(TComponent* AOwner)
    : TCommonDialog(AOwner)
{
}

bool TFontDialog::Execute()
{
    TFont chosen;
    chosen.Assign(FFont);
    TFontDialogRequest request;
    request.Options = Options;
    request.Device = Device;
    if (!DialogService().ExecuteFontDialog(chosen, request))
        return false;
    FFont.Assign(chosen);
    return true;
}

TPrintDialog::TPrintDialog(TComponent* AOwner)
    : TCommonDialog(AOwner)
{
}

bool TPrintDialog::Execute()
{
    // The printer list, the page limits and Options only go in; the other fields are read back
    // after the dialog.
    TPrintDialogRequest request;
    request.Printers = Printers;
    request.Printer = PrinterName;
    request.Copies = Copies;
    request.Collate = Collate;
    request.PrintRange = PrintRange;
    request.FromPage = FromPage;
    request.ToPage = ToPage;
    request.MinPage = MinPage;
    request.MaxPage = MaxPage;
    request.PrintToFile = PrintToFile;
    request.Options = Options;
    if (!DialogService().ExecutePrintDialog(request))
        return false;
    PrinterName = request.Printer;
    // A copy count below 1 is stored as 1.
    Copies = request.Copies < 1 ? 1 : request.Copies;
    Collate = request.Collate;
    PrintRange = request.PrintRange;
    FromPage = request.FromPage;
    ToPage = request.ToPage;
    PrintToFile = request.PrintToFile;
    return true;
}

TPrinterSetupDialog::TPrinterSetupDialog(TComponent* AOwner)
    : TCommonDialog(AOwner)
{
}

bool TPrinterSetupDialog::Execute()
{
    TPrintDialogRequest request;
    // Uses the print dialog's request, marked as set-up only, and reads back just the printer's
    // name.
    request.SetupOnly = true;
    request.Printers = Printers;
    request.Printer = PrinterName;
    if (!DialogService().ExecutePrintDialog(request))
        return false;
    PrinterName = request.Printer;
    return true;
}

