/*
 * Gives scripts the common dialog classes in two parts. The dialogs' public fields are entered
 * once in the program-wide property registry, while the classes and their shared Execute method
 * are added to each script. A script fills in the fields by name, calls Execute and reads the
 * answers back from the same fields; for the two print dialogs the printer list is filled in just
 * before they are shown.
 */
#include "report/script/bridges/dialogs_rtti.h"

#include "report/script/bridges/bridge_members.h"

#include "platform/gui/application.h"
#include "platform/gui/common_dialogs.h"
#include "platform/gui/dialogs.h"
#include "platform/print/print_system.h"
#include "platform/rtti/published.h"

#include <mutex>

using namespace vs_bridge;

namespace {

// Publishes a data member directly, without getter or setter, so a write has no side effect on the
// dialog beyond the field. The type of the member picks the accessors at compile time: a
// std::string gets the text pair, anything else the ordinal pair.
template<typename T, typename V>
void PublishField(const std::string& name, const TTypeInfo& type, V T::*field)
{
    TPropInfo info = Prop<T>(name, type);
    if constexpr (std::is_same_v<V, std::string>) {
        info.GetStr = [field](const TObject* o) { return dynamic_cast<const T*>(o)->*field; };
        info.SetStr = [field](TObject* o, const std::string& v) { dynamic_cast<T*>(o)->*field = v; };
    } else {
        // The number is converted to V as it comes, with no clamping: for a bool field 2 becomes
        // true, and for an enum or integer field the caller has to keep to the valid range.
        info.GetOrd = [field](const TObject* o) -> int64_t { return static_cast<int64_t>(dynamic_cast<const T*>(o)->*field); };
        info.SetOrd = [field](TObject* o, int64_t v) { dynamic_cast<T*>(o)->*field = static_cast<V>(v); };
    }
    PublishProperty(std::move(info));
}

// What the dialogs show and answer, reachable by name.
void PublishDialogProperties()
{
    // TFunctions is constructed for each script, but the registry serves them all, so the records
    // go in on the first call only.
    static std::once_flag once;
    std::call_once(once, [] {
        PublishField<TOpenDialog>("DefaultExt", StringTypeInfo(), &TOpenDialog::DefaultExt);
        PublishField<TOpenDialog>("FileName", StringTypeInfo(), &TOpenDialog::FileName);
        PublishField<TOpenDialog>("Filter", StringTypeInfo(), &TOpenDialog::Filter);
        PublishField<TOpenDialog>("FilterIndex", IntegerTypeInfo(), &TOpenDialog::FilterIndex);
        PublishField<TOpenDialog>("InitialDir", StringTypeInfo(), &TOpenDialog::InitialDir);
        PublishField<TOpenDialog>("Title", StringTypeInfo(), &TOpenDialog::Title);
        PublishField<TColorDialog>("Color", ColorTypeInfo(), &TColorDialog::Color);
        // The font belongs to the dialog and has no setter: a script changes the properties of
        // this object and does not replace it.
        TPropInfo font = Prop<TFontDialog>("Font", ClassTypeInfo<TFont>());
        font.GetObject = [](const TObject* o) -> TObject* {
            return &const_cast<TFontDialog*>(dynamic_cast<const TFontDialog*>(o))->GetFont();
        };
        PublishProperty(std::move(font));
        PublishField<TPrintDialog>("Collate", BooleanTypeInfo(), &TPrintDialog::Collate);
        PublishField<TPrintDialog>("Copies", IntegerTypeInfo(), &TPrintDialog::Copies);
        PublishField<TPrintDialog>("FromPage", IntegerTypeInfo(), &TPrintDialog::FromPage);
        PublishField<TPrintDialog>("MaxPage", IntegerTypeInfo(), &TPrintDialog::MaxPage);
        PublishField<TPrintDialog>("MinPage", IntegerTypeInfo(), &TPrintDialog::MinPage);
        PublishField<TPrintDialog>("PrintRange", IntegerTypeInfo(), &TPrintDialog::PrintRange);
        PublishField<TPrintDialog>("PrintToFile", BooleanTypeInfo(), &TPrintDialog::PrintToFile);
        PublishField<TPrintDialog>("ToPage", IntegerTypeInfo(), &TPrintDialog::ToPage);
    });
}

// The print dialogs choose among the printers the system lists now.
template<typename D>
void ListPrinters(D& dialog)
{
    // The list is replaced on each call, so printers added or removed since the last showing are
    // seen. A name already set is kept, and with it the earlier choice; only an empty name gets
    // the system's default printer.
    dialog.Printers = PrintSystem().PrinterNames();
    if (dialog.PrinterName.empty())
        dialog.PrinterName = PrintSystem().DefaultPrinter();
}

} // namespace

namespace vs_idialogsrtti {

TFunctions::TFunctions(TvsScript& script)
{
    PublishDialogProperties();
    TvsClassVariable* common = script.AddClass(TClassRef::Of<TCommonDialog>(), "TComponent");
    // Execute is added to the base class alone and serves the classes below it, so the real kind
    // of dialog is found by a cast at the time of the call. A dialog that is neither of the two
    // print kinds goes straight to its own Execute.
    Method<TCommonDialog>(*common, "function Execute: Boolean", [](TCommonDialog& self, TvsMethodHelper&) {
        if (auto* print = dynamic_cast<TPrintDialog*>(&self))
            ListPrinters(*print);
        else if (auto* setup = dynamic_cast<TPrinterSetupDialog*>(&self))
            ListPrinters(*setup);
        return self.Execute();
    });
    script.AddClass(TClassRef::Of<TOpenDialog>(), "TCommonDialog");
    script.AddClass(TClassRef::Of<TSaveDialog>(), "TCommonDialog");
    script.AddClass(TClassRef::Of<TColorDialog>(), "TCommonDialog");
    script.AddClass(TClassRef::Of<TFontDialog>(), "TCommonDialog");
    script.AddClass(TClassRef::Of<TPrintDialog>(), "TCommonDialog");
    script.AddClass(TClassRef::Of<TPrinterSetupDialog>(), "TCommonDialog");
}

} // namespace vs_idialogsrtti
