#pragma once

#include "platform/print/print_system.h"

class TvezCustomPrinter;

// The printer's properties dialog, shown from the print dialog. The program
// uses a small form listing the printer's paper sources and duplex modes;
// tests install a scripted double.
class IvezPrinterPropertiesDialog {
public:
    virtual ~IvezPrinterPropertiesDialog() = default;
    // Shows the dialog with bin (a number of the printer's bin list) and
    // sides chosen; true, with both changed to the user's choice, when the
    // user confirmed.
    virtual bool Execute(TvezCustomPrinter& printer, int& bin, TPrintSides& sides) = 0;
};

IvezPrinterPropertiesDialog& PrinterPropertiesDialog();
// Installs a replacement and returns the one it replaces; null restores the
// real dialog. The caller keeps ownership.
IvezPrinterPropertiesDialog* SetPrinterPropertiesDialog(IvezPrinterPropertiesDialog* dialog);
