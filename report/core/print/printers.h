#pragma once

#include "report/core/print/printer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The printers of the system in its order, one of them current. With no
// printer installed the list holds one virtual printer, so that pages can
// still be measured.
class TvezPrinters final : public TObject {
public:
    TvezPrinters();
    ~TvezPrinters() override;

    // Empties the list; FillPrinters fills it again.
    void Clear();
    // Reads the printers afresh from the print system (the virtual printer
    // when there is none) and makes the default one current.
    void FillPrinters();
    // Null for an index outside the list.
    TvezCustomPrinter* GetItem(int index) const;
    int GetCount() const { return static_cast<int>(FPrinters.size()); }
    // The first printer whose name equals name without regard to case, -1
    // when none.
    int IndexOf(const std::string& name) const;
    // The system's default printer's name; empty when there is none.
    std::string GetDefaultPrinter() const;
    // The printer that is current; null only between Clear and FillPrinters.
    TvezCustomPrinter* GetCurrentPrinter() const;
    int GetPrinterIndex() const { return FPrinterIndex; }
    // Makes the printer current and reads its settings; -1 selects the
    // system's default printer (the first one when the default is not
    // listed). An index outside the list is refused. A printer whose
    // settings cannot be read stays uninitialised; one that reports no
    // resolution at all raises EPrintError "Printer selected is not valid",
    // current all the same.
    void SetPrinterIndex(int index);
    bool GetHasPhysicalPrinters() const { return FHasPhysicalPrinters; }
    const std::vector<std::string>& GetPrinterNames() const { return FPrinterNames; }

private:
    bool FHasPhysicalPrinters { false };
    std::vector<std::string> FPrinterNames;
    int FPrinterIndex { 0 };
    std::vector<std::unique_ptr<TvezCustomPrinter>> FPrinters;
};

// Makes the printer object for a printer the print system lists, by its
// name. The program drives the system's printers; tests put a recording
// printer in their place.
using TvezPrinterClass = std::function<std::unique_ptr<TvezCustomPrinter>(const std::string& name)>;
// Used by every FillPrinters from now on; nil restores the system's
// printers.
void vezSetPrinterClass(TvezPrinterClass printerClass);

// The process's printer list, made on first use.
TvezPrinters& vezPrinters();
// Drops the list; the next vezPrinters reads the printers afresh.
void vezFreePrinters();
