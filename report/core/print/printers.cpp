#include "report/core/print/printers.h"

#include "platform/core/text_case.h"
#include "platform/print/print_system.h"
#include "report/core/print/system_printer.h"
#include "report/core/text/engine_resources.h"

namespace {

std::unique_ptr<TvezPrinters> Printers;
TvezPrinterClass PrinterClass;

std::unique_ptr<TvezCustomPrinter> MakePrinter(const std::string& name)
{
    if (PrinterClass)
        return PrinterClass(name);
    return std::make_unique<TvezPrinter>(name, "");
}

} // namespace

TvezPrinters::TvezPrinters() { FillPrinters(); }

TvezPrinters::~TvezPrinters() = default;

void TvezPrinters::Clear()
{
    FPrinters.clear();
    FPrinterNames.clear();
    FPrinterIndex = 0;
}

void TvezPrinters::FillPrinters()
{
    Clear();
    for (const std::string& name : PrintSystem().PrinterNames()) {
        FPrinters.push_back(MakePrinter(name));
        FPrinterNames.push_back(name);
    }
    FHasPhysicalPrinters = !FPrinters.empty();
    if (!FHasPhysicalPrinters) {
        FPrinters.push_back(std::make_unique<TvezVirtualPrinter>(vezResources().Get("prVirtual"), ""));
        FPrinterNames.push_back(FPrinters.back()->GetName());
    }
    try {
        SetPrinterIndex(FHasPhysicalPrinters ? -1 : 0);
    } catch (const EPrintError&) {
        // A default printer nothing can be drawn on is listed and current
        // all the same: the list stays usable for choosing another, and
        // using that one raises its error again.
    }
}

TvezCustomPrinter* TvezPrinters::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return FPrinters[static_cast<size_t>(index)].get();
}

int TvezPrinters::IndexOf(const std::string& name) const
{
    for (size_t i = 0; i < FPrinterNames.size(); ++i)
        if (SameText(FPrinterNames[i], name))
            return static_cast<int>(i);
    return -1;
}

std::string TvezPrinters::GetDefaultPrinter() const { return PrintSystem().DefaultPrinter(); }

TvezCustomPrinter* TvezPrinters::GetCurrentPrinter() const { return GetItem(FPrinterIndex); }

void TvezPrinters::SetPrinterIndex(int index)
{
    if (FPrinters.empty())
        return;
    if (index == -1) {
        // No default printer, or one the list does not hold: the first
        // printer serves, so that a printer is always current.
        index = IndexOf(GetDefaultPrinter());
        if (index < 0)
            index = 0;
    }
    if (index < 0 || index >= GetCount())
        throw EListError("There is no printer number " + std::to_string(index) + " (the system has "
            + std::to_string(GetCount()) + ")");
    FPrinterIndex = index;
    FPrinters[static_cast<size_t>(index)]->Init();
}

void vezSetPrinterClass(TvezPrinterClass printerClass) { PrinterClass = std::move(printerClass); }

TvezPrinters& vezPrinters()
{
    if (!Printers)
        Printers = std::make_unique<TvezPrinters>();
    return *Printers;
}

void vezFreePrinters() { Printers.reset(); }
