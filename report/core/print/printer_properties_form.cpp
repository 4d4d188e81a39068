/*
 * Shows a small modal form for choosing a printer's paper source and duplex mode, and hands the
 * choice back through the caller's variables. The form fills its lists from the printer's bins and
 * a fixed table of modes; after OK, the selected rows are turned back into a bin number and a
 * mode. Callers reach the dialog through one shared pointer, which a replacement can take over.
 */
#include "report/core/print/printer_dialogs.h"

#include "platform/gui/forms.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/std_controls.h"
#include "report/core/print/printer.h"
#include "report/core/text/engine_resources.h"

#include <array>

namespace {

// The duplex modes in the order the list shows them.
constexpr std::array<std::pair<const char*, TPrintSides>, 4> SidesChoices { {
    { "dupDefault", TPrintSides::Unchanged },
    { "dupVert", TPrintSides::LongEdge },
    { "dupHorz", TPrintSides::ShortEdge },
    { "dupSimpl", TPrintSides::OneSided },
} };

class TvezPrinterPropertiesForm final : public TForm {
public:
    TvezPrinterPropertiesForm(TvezCustomPrinter& printer, int bin, TPrintSides sides)
        : TForm(nullptr)
    {
        SetName("vezPrinterPropertiesForm");
        SetCaption(printer.GetName());
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetBounds(0, 0, 300, 120);
        auto* binLabel = MakeControl<TLabel>(this, this, "BinL", 8, 12, 124, 13);
        binLabel->SetCaption("Подача бумаги:");
        BinCB = MakeControl<TComboBox>(this, this, "BinCB", 136, 8, 156, 21);
        BinCB->SetStyle(csDropDownList);
        // Rows follow GetBins one for one, because Execute uses the selected row as an index into
        // it; sorting or filtering here would return the wrong bin number.
        for (const TvezPrinterListEntry& entry : printer.GetBins())
            BinCB->GetItems().Add(entry.Name);
        // A bin number not in the list gives -1, which becomes row 0.
        BinCB->SetItemIndex(std::max(0, printer.BinIndex(bin)));
        auto* sidesLabel = MakeControl<TLabel>(this, this, "DuplexL", 8, 40, 124, 13);
        sidesLabel->SetCaption(vezResources().Get("216") + ":");
        DuplexCB = MakeControl<TComboBox>(this, this, "DuplexCB", 136, 36, 156, 21);
        DuplexCB->SetStyle(csDropDownList);
        int chosen = 0;
        // ShortEdge is at index 2, so row 2 starts selected and reads back as ShortEdge; a mode
        // not in the table leaves row 0, Unchanged.
        for (size_t i = 0; i < SidesChoices.size(); ++i) {
            DuplexCB->GetItems().Add(vezResources().Get(SidesChoices[i].first));
            if (SidesChoices[i].second == sides)
                chosen = static_cast<int>(i);
        }
        DuplexCB->SetItemIndex(chosen);
        auto* ok = MakeControl<TButton>(this, this, "OkB", 130, 80, 75, 25);
        ok->SetCaption(vezResources().Get("1"));
        ok->SetDefault(true);
        ok->SetModalResult(mrOk);
        auto* cancel = MakeControl<TButton>(this, this, "CancelB", 213, 80, 75, 25);
        cancel->SetCaption(vezResources().Get("2"));
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        FinishCreate();
    }

    TComboBox* BinCB { nullptr };
    TComboBox* DuplexCB { nullptr };
};

class TRealPropertiesDialog final : public IvezPrinterPropertiesDialog {
public:
    bool Execute(TvezCustomPrinter& printer, int& bin, TPrintSides& sides) override
    {
        TvezPrinterPropertiesForm form(printer, bin, sides);
        // Any result but OK leaves bin and sides as the caller passed them.
        if (form.ShowModal() != mrOk)
            return false;
        int binIndex = form.BinCB->GetItemIndex();
        if (binIndex >= 0 && binIndex < static_cast<int>(printer.GetBins().size()))
            bin = printer.GetBins()[static_cast<size_t>(binIndex)].Number;
        int sidesIndex = form.DuplexCB->GetItemIndex();
        if (sidesIndex >= 0 && sidesIndex < static_cast<int>(SidesChoices.size()))
            sides = SidesChoices[static_cast<size_t>(sidesIndex)].second;
        return true;
    }
};

TRealPropertiesDialog RealDialog;
// Never null. A replacement is not owned, so it must outlive its time here.
IvezPrinterPropertiesDialog* Current = &RealDialog;

} // namespace

IvezPrinterPropertiesDialog& PrinterPropertiesDialog() { return *Current; }

IvezPrinterPropertiesDialog* SetPrinterPropertiesDialog(IvezPrinterPropertiesDialog* dialog)
{
    // The real dialog is reported as null, so passing the result back later restores whichever
    // dialog was current before.
    IvezPrinterPropertiesDialog* old = Current == &RealDialog ? nullptr : Current;
    Current = dialog ? dialog : &RealDialog;
    return old;
}
