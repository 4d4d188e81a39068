/*
 * Makes the report's constants, enumerations, classes and functions known to a script.
 * vezRegisterClassRTTI puts a factory into the list of script modules, and the TFunctions it makes
 * fills the script in its constructor. Enumeration values come from the published property types
 * of the classes, through vezScriptEnumValue, while the tables here only say which names a script
 * sees. Members declared by hand lead back to the TFunctions object through three handlers, so
 * that object has to live as long as the script can call them. The property types are collected on
 * first use and then kept, hence the classes must have published their properties before the first
 * script is set up.
 */
#include "report/core/model/vez_class_rtti.h"

#include "report/core/model/vez_band.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/model/vez_dialog_component.h"
#include "report/core/model/vez_dialog_control.h"
#include "report/core/model/vez_dialog_page.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/model/vez_engine.h"
#include "report/core/model/vez_frame.h"
#include "report/core/model/vez_highlight.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_subreport.h"
#include "report/core/model/vez_variables.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/wide_strings.h"
#include "report/script/bridges/bridge_members.h"
#include "report/script/bridges/class_library.h"
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/system/sys_functions.h"

#include "platform/core/collection.h"
#include "platform/core/text_case.h"
#include "platform/rtti/published.h"

#include <cstdint>
#include <vector>

namespace vezclassrtti {

namespace {

struct TEnumeration {
    const char* TypeName;
    // The names as one comma separated string, which AddEnumerations takes apart. A name must be
    // spelled as in the class type or have an entry in Aliases, since its value is looked up by
    // that spelling.
    const char* Names;
    bool IsSet;
};

// The names scripts know, as they always were: a script never sees a value
// of the class type that is missing here (baClient, skDiamond). Each name
// takes the value of the class type's name, not its place in this list.
const TEnumeration Enumerations[] = {
    { "TvezStretchMode", "smDontStretch, smActualHeight, smMaxHeight", false },
    { "TvezShiftMode", "smDontShift, smAlways, smWhenOverlapped", false },
    { "TvezDuplexMode", "dmNone, dmVertical, dmHorizontal, dmSimplex", false },
    { "TvezAlign", "baNone, baLeft, baRight, baCenter, baWidth, baBottom", false },
    { "TvezFrameStyle", "fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble", false },
    { "TvezFrameTypes", "ftLeft, ftRight, ftTop, ftBottom", true },
    { "TvezHAlign", "haLeft, haRight, haCenter, haBlock", false },
    { "TvezVAlign", "vaTop, vaBottom, vaCenter", false },
    { "TvezRestrictions", "rfDontModify, rfDontSize, rfDontMove, rfDontDelete", true },
    { "TvezShapeKind", "skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiagonal1, skDiagonal2", false },
    { "TvezPreviewButtons",
      "pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbTree, pbPageSetup, pbRefresh, pbTools, pbEdit, "
      "pbNavigator, pbExportQuick",
      true },
    { "TvezZoomMode", "zmDefault, zmWholePage, zmPageWidth, zmManyPages", false },
    { "TvezPrintPages", "ppAll, ppOdd, ppEven", false },
    { "TvezDMPFontStyles",
      "fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed, fsxWide, fsx12cpi, fsx15cpi",
      true },
    { "TvezRangeBegin", "rbFirst, rbCurrent", false },
    { "TvezRangeEnd", "reLast, reCurrent, reCount", false },
    { "TvezFieldType", "fftNumeric, fftString, fftBoolean", false },
    { "TvezFormatKind", "fkText, fkNumeric, fkDateTime, fkBoolean", false },
};

// Script names that stand for a class-type name of another spelling.
struct TAlias {
    const char* ScriptName;
    const char* ClassName;
};
// A script writes pbTree, and the value is looked up as pbOutline. Only the lookup uses the second
// name: the constant in the script is still called pbTree, and pbOutline is not made known.
const TAlias Aliases[] = { { "pbTree", "pbOutline" } };

// A field's type is no property of any class: its record, the names of
// the enumeration in vez_data_set.h in their order.
const TTypeInfo& FieldTypeTypeInfo()
{
    // Static because ClassTypes keeps a pointer to this record for the rest of the run. A name's
    // value follows from its position, so a name added to the enumeration has to be added here at
    // the same place.
    static const TTypeInfo info = EnumTypeInfo("TvezFieldType", { "fftNumeric", "fftString", "fftBoolean" });
    return info;
}

struct TClassEntry {
    TClassRef Class;
    // The ancestor is given by name rather than as a class reference, and is the class the script
    // sees as the parent.
    const char* Ancestor;
};

// The classes in the order scripts learn them, each under the ancestor
// whose members it inherits. The events table's source is a database
// source of its own class, registered after the others of its family.
const std::vector<TClassEntry>& ClassEntries()
{
    // Where an ancestor has an entry of its own, that entry stands before its descendants, and new
    // entries should keep to this: TvezStretcheable comes before TvezCustomMemoView, and that
    // before TvezMemoView. TPersistent, TComponent, TCollection and TCollectionItem appear only as
    // ancestors. A class added here also has its property types searched by ClassTypes.
    static const std::vector<TClassEntry> entries = {
        { TClassRef::Of<TWideStrings>(), "TPersistent" },
        { TClassRef::Of<TvezDataSet>(), "TComponent" },
        { TClassRef::Of<TvezUserDataSet>(), "TvezDataSet" },
        { TClassRef::Of<TvezCustomDBDataSet>(), "TvezDataSet" },
        { TClassRef::Of<TvezDBDataset>(), "TvezCustomDBDataSet" },
        { TClassRef::Of<TvezComponent>(), "TComponent" },
        { TClassRef::Of<TvezReportComponent>(), "TvezComponent" },
        { TClassRef::Of<TvezDialogComponent>(), "TvezReportComponent" },
        { TClassRef::Of<TvezDialogControl>(), "TvezReportComponent" },
        { TClassRef::Of<TvezFrameLine>(), "TPersistent" },
        { TClassRef::Of<TvezFrame>(), "TPersistent" },
        { TClassRef::Of<TvezView>(), "TvezReportComponent" },
        { TClassRef::Of<TvezShapeView>(), "TvezView" },
        { TClassRef::Of<TvezStretcheable>(), "TvezView" },
        { TClassRef::Of<TvezHighlight>(), "TPersistent" },
        { TClassRef::Of<TvezFormat>(), "TPersistent" },
        { TClassRef::Of<TvezCustomMemoView>(), "TvezStretcheable" },
        { TClassRef::Of<TvezMemoView>(), "TvezCustomMemoView" },
        { TClassRef::Of<TvezSysMemoView>(), "TvezCustomMemoView" },
        { TClassRef::Of<TvezDMPMemoView>(), "TvezCustomMemoView" },
        { TClassRef::Of<TvezCustomLineView>(), "TvezStretcheable" },
        { TClassRef::Of<TvezLineView>(), "TvezCustomLineView" },
        { TClassRef::Of<TvezDMPLineView>(), "TvezCustomLineView" },
        { TClassRef::Of<TvezDMPCommand>(), "TvezView" },
        { TClassRef::Of<TvezPictureView>(), "TvezView" },
        { TClassRef::Of<TvezSubreport>(), "TvezView" },
        { TClassRef::Of<TvezBand>(), "TvezReportComponent" },
        { TClassRef::Of<TvezDataBand>(), "TvezBand" },
        { TClassRef::Of<TvezHeader>(), "TvezBand" },
        { TClassRef::Of<TvezFooter>(), "TvezBand" },
        { TClassRef::Of<TvezMasterData>(), "TvezDataBand" },
        { TClassRef::Of<TvezDetailData>(), "TvezDataBand" },
        { TClassRef::Of<TvezSubdetailData>(), "TvezDataBand" },
        { TClassRef::Of<TvezDataBand4>(), "TvezDataBand" },
        { TClassRef::Of<TvezDataBand5>(), "TvezDataBand" },
        { TClassRef::Of<TvezDataBand6>(), "TvezDataBand" },
        { TClassRef::Of<TvezPageHeader>(), "TvezBand" },
        { TClassRef::Of<TvezPageFooter>(), "TvezBand" },
        { TClassRef::Of<TvezColumnHeader>(), "TvezBand" },
        { TClassRef::Of<TvezColumnFooter>(), "TvezBand" },
        { TClassRef::Of<TvezGroupHeader>(), "TvezBand" },
        { TClassRef::Of<TvezGroupFooter>(), "TvezBand" },
        { TClassRef::Of<TvezReportTitle>(), "TvezBand" },
        { TClassRef::Of<TvezReportSummary>(), "TvezBand" },
        { TClassRef::Of<TvezChild>(), "TvezBand" },
        { TClassRef::Of<TvezOverlay>(), "TvezBand" },
        { TClassRef::Of<TvezPage>(), "TvezComponent" },
        { TClassRef::Of<TvezReportPage>(), "TvezPage" },
        { TClassRef::Of<TvezDialogPage>(), "TvezPage" },
        { TClassRef::Of<TvezDMPPage>(), "TvezReportPage" },
        { TClassRef::Of<TvezDataPage>(), "TvezPage" },
        { TClassRef::Of<TvezEngineOptions>(), "TPersistent" },
        { TClassRef::Of<TvezPrintOptions>(), "TPersistent" },
        { TClassRef::Of<TvezPreviewOptions>(), "TPersistent" },
        { TClassRef::Of<TvezReportOptions>(), "TPersistent" },
        { TClassRef::Of<TvezVariable>(), "TCollectionItem" },
        { TClassRef::Of<TvezVariables>(), "TCollection" },
        { TClassRef::Of<TvezArray>(), "TCollection" },
    };
    return entries;
}

// The types of the published properties of every class scripts know, by
// name, set types together with their element types.
const std::map<std::string, const TTypeInfo*>& ClassTypes()
{
    // Built once, at the first lookup. A property published later than that is not seen, and its
    // enumeration would then have no values for scripts. When several properties share a type,
    // emplace keeps the first record found and ignores the rest. A set is entered under the name
    // of the set, and its elements are reached through ElementType.
    static const std::map<std::string, const TTypeInfo*> types = [] {
        std::map<std::string, const TTypeInfo*> found;
        std::vector<TClassRef> classes;
        for (const TClassEntry& entry : ClassEntries())
            classes.push_back(entry.Class);
        // The report is no entry of ClassEntries, because AddClasses adds it separately together
        // with its members, but its property types are needed here too.
        classes.push_back(TClassRef::Of<TvezReport>());
        for (const TClassRef& c : classes)
            for (const TPropInfo* info : GetPropList(c))
                if (info->Type && (info->Type->Kind == TTypeKind::tkEnumeration || info->Type->Kind == TTypeKind::tkSet))
                    found.emplace(info->Type->Name, info->Type);
        // No published property leads to this type, so the loop cannot find it; without this line
        // the fft names would have no record to take their values from.
        found.emplace(FieldTypeTypeInfo().Name, &FieldTypeTypeInfo());
        return found;
    }();
    return types;
}

} // namespace

// The whole registration happens in the constructor; nothing further has to be called.
// Enumerations go in before the classes, so TvezFieldType is known by the time the data set
// declares its FieldType property with it.
TFunctions::TFunctions(TvsScript& script)
    : FScript(script)
{
    // The cast to double fixes the type the variant holds, so the constants match the declared
    // type Extended; the colour and cursor numbers below are cast to int32_t for Integer in the
    // same way.
    script.AddConst("vez01cm", "Extended", TVariant(double { vez01cm }));
    script.AddConst("vez1cm", "Extended", TVariant(double { vez1cm }));
    script.AddConst("vez01in", "Extended", TVariant(double { vez01in }));
    script.AddConst("vez1in", "Extended", TVariant(double { vez1in }));
    script.AddConst("vez1CharX", "Extended", TVariant(double { vez1CharX }));
    script.AddConst("vez1CharY", "Extended", TVariant(double { vez1CharY }));
    script.AddConst("clTransparent", "Integer", TVariant(int32_t { clTransparent }));
    script.AddConst("crHand", "Integer", TVariant(int32_t { crHand }));
    script.AddConst("crZoom", "Integer", TVariant(int32_t { crZoom }));
    script.AddConst("crFormat", "Integer", TVariant(int32_t { crFormat }));
    AddEnumerations();
    AddClasses();
    AddFunctions();
}

TFunctions::~TFunctions() = default;

// Adds one variable for each type name and one for each value name. The names come from the table,
// the numbers from the class type, so reordering a row changes nothing for scripts, while
// reordering the class type's enumeration changes the values they get.
void TFunctions::AddEnumerations()
{
    for (const TEnumeration& e : Enumerations) {
        // The type name itself is entered without a value; it is there so that declarations can
        // name the type.
        FScript.Add(e.TypeName, std::make_unique<TvsVariable>(e.TypeName, TvsVarType::fvtEnum, e.TypeName));
        TStringList names;
        // The blanks after the commas are separators as well and do not become part of the names.
        names.SetCommaText(e.Names);
        for (int i = 0; i < names.Count(); ++i) {
            const std::string& name = names.Get(i);
            auto item = std::make_unique<TvsVariable>(name, TvsVarType::fvtEnum, e.TypeName);
            // Asks by type and name together. For an enumeration this is the ordinal, and for a
            // set the bit of the element, so a script can add set elements up: ordinals 0 and 3
            // give 1 + 8 = 9.
            const int64_t value = vezScriptEnumValue(e.TypeName, name).Value;
            // Values go in as 32 bit integers where they fit. In a set the element with ordinal 30
            // is 1073741824 and still fits; ordinal 31 gives 2147483648, one more than INT32_MAX,
            // and is kept in 64 bits.
            if (value >= INT32_MIN && value <= INT32_MAX)
                item->SetValue(TVariant(static_cast<int32_t>(value)));
            else
                item->SetValue(TVariant(value));
            item->SetReadOnly(true);
            // Value names are entered bare, with no type name before them, so all rows of the
            // table share one set of names. A new row must not repeat a name of another row.
            FScript.Add(name, std::move(item));
        }
    }
}

// First adds the bare classes, then the members that are not published properties. All these
// members share the same three handlers, which get the class and the member's name; CallMethod,
// GetProp and SetProp have to tell members apart by these. A member added here therefore needs its
// counterpart there under the same name.
void TFunctions::AddClasses()
{
    TvsCallMethodNewEvent call = [this](TObject* instance, const TClassRef& classRef, const std::string& name,
                                        TvsMethodHelper& caller) { return CallMethod(instance, classRef, name, caller); };
    TvsGetValueEvent get = [this](TObject* instance, const TClassRef& classRef, const std::string& name) {
        return GetProp(instance, classRef, name);
    };
    TvsSetValueEvent set = [this](TObject* instance, const TClassRef& classRef, const std::string& name,
                                  const TVariant& value) { SetProp(instance, classRef, name, value); };

    // Keeps what AddClass returned under the class name, for the blocks below. The map owns
    // nothing and is gone when the function ends.
    std::map<std::string, TvsClassVariable*> classes;
    for (const TClassEntry& entry : ClassEntries())
        classes[entry.Class.GetName()] = FScript.AddClass(entry.Class, entry.Ancestor);
    // A class another module registered already is left to it.
    auto cls = [&classes](const char* name) -> TvsClassVariable* {
        // Gives null both for a name that is not in the map and for a class whose AddClass
        // returned null. Either way the block that asked is skipped, so a misspelled class name
        // here would silently leave its members out.
        auto it = classes.find(name);
        return it == classes.end() ? nullptr : it->second;
    };

    if (TvsClassVariable* c = cls("TWideStrings")) {
        for (const char* declaration :
             { "function Add(const S: string): Integer", "function AddObject(const S: string; AObject: TObject): Integer",
               "procedure Clear", "procedure Delete(Index: Integer)", "function IndexOf(const S: string): Integer",
               "procedure Insert(Index: Integer; const S: string)", "procedure LoadFromFile(const FileName: string)",
               "procedure LoadFromStream(Stream: TStream)", "procedure SaveToFile(const FileName: string)",
               "procedure SaveToStream(Stream: TStream)" })
            c->AddMethod(declaration, call);
        // Given only the get handler, a property can be read but not assigned; Text below has both
        // and can be changed.
        c->AddProperty("Count", "Integer", get);
        // Indexed properties go through the call handler, since the get handler has no parameter
        // in which an index could be passed. The first type is that of the index, the second that
        // of the value.
        c->AddIndexProperty("Objects", "Integer", "TObject", call);
        // As the default property, Strings may be left out in a script: Lines[0] means
        // Lines.Strings[0].
        c->AddDefaultProperty("Strings", "Integer", "string", call);
        c->AddProperty("Text", "string", get, set);
    }
    if (TvsClassVariable* c = cls("TvezDataSet")) {
        for (const char* declaration :
             { "procedure Open", "procedure Close", "procedure First", "procedure Next", "procedure Prior",
               "function Eof: Boolean", "function FieldsCount: Integer", "function HasField(const fName: String): Boolean",
               "function IsBlobField(const fName: String): Boolean", "function RecordCount: Integer",
               "procedure GetFieldList(List: TStrings)" })
            c->AddMethod(declaration, call);
        c->AddProperty("RecNo", "Integer", get);
        // These four are indexed by a field's name, not by its number.
        c->AddIndexProperty("DisplayText", "String", "String", call, true);
        c->AddIndexProperty("DisplayWidth", "String", "Integer", call, true);
        c->AddIndexProperty("FieldType", "String", "TvezFieldType", call, true);
        c->AddIndexProperty("Value", "String", "Variant", call, true);
    }
    if (TvsClassVariable* c = cls("TvezComponent")) {
        for (const char* declaration :
             { "procedure Clear", "function FindObject(s: String): TvezComponent",
               "procedure LoadFromStream(Stream: TStream)",
               "procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)",
               "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)" })
            c->AddMethod(declaration, call);
        c->AddProperty("Objects", "TList", get);
        c->AddProperty("AllObjects", "TList", get);
        // The only property of this group a script can assign. Page and the absolute position can
        // only be read.
        c->AddProperty("Parent", "TvezComponent", get, set);
        c->AddProperty("Page", "TvezPage", get);
        c->AddProperty("AbsLeft", "Extended", get);
        c->AddProperty("AbsTop", "Extended", get);
    }
    if (TvsClassVariable* c = cls("TvezDialogControl"))
        c->AddMethod("procedure SetFocus", call);
    if (TvsClassVariable* c = cls("TvezView"))
        c->AddProperty("TagStr", "String", get, set);
    if (TvsClassVariable* c = cls("TvezStretcheable"))
        c->AddMethod("function CalcHeight: Extended", call);
    if (TvsClassVariable* c = cls("TvezCustomMemoView")) {
        c->AddMethod("function CalcWidth: Extended", call);
        c->AddProperty("Text", "String", get, set);
        // Text and Lines can both be assigned, but Value can only be read.
        c->AddProperty("Lines", "TWideStrings", get, set);
        c->AddProperty("Value", "Variant", get);
    }
    if (TvsClassVariable* c = cls("TvezPictureView"))
        c->AddMethod("procedure LoadFromFile(filename: String)", call);
    if (TvsClassVariable* c = cls("TvezBand"))
        c->AddProperty("Overflow", "Boolean", get);
    if (TvsClassVariable* c = cls("TvezDialogPage")) {
        c->AddMethod("function ShowModal: Integer", call);
        c->AddProperty("ModalResult", "Integer", get, set);
    }
    if (TvsClassVariable* c = cls("TvezVariables")) {
        // Scripts can create this class themselves, so it needs a way to make an instance besides
        // the declared constructor. The factory returns a plain new object, and whoever calls it
        // takes over its ownership. TvezArray below does the same.
        c->SetFactory([] { return new TvezVariables(); });
        c->AddConstructor("constructor Create", call);
        c->AddDefaultProperty("Variables", "String", "Variant", call);
    }
    if (TvsClassVariable* c = cls("TvezArray")) {
        c->SetFactory([] { return new TvezArray(); });
        c->AddConstructor("constructor Create", call);
        // The index is a Variant here, where TvezVariables takes a String, so an array can be
        // indexed by numbers as well as by text.
        c->AddDefaultProperty("Variables", "Variant", "Variant", call);
    }

    // The script gets the address of the object, not a copy: what it changes there is changed for
    // everyone who uses the object, and the object has to outlive the script.
    FScript.AddObject("vezGlobalVariables", &vezGlobalVariables());

    // Not part of ClassEntries, so the result is tested directly. As with the classes above, null
    // means that no members are declared here.
    if (TvsClassVariable* c = FScript.AddClass(TClassRef::Of<TvezReport>(), "TvezComponent")) {
        for (const char* declaration :
             { "function Calc(const Expr: String): Variant", "function GetDataset(const Alias: String): TvezDataset",
               "function LoadFromFile(const FileName: String): Boolean", "procedure SaveToFile(const FileName: String)",
               "procedure ShowReport" })
            c->AddMethod(declaration, call);
        c->AddProperty("Terminated", "Boolean", get, set);
        // The collection cannot be replaced by a script, but its entries can still be reached
        // through its own default property.
        c->AddProperty("Variables", "TvezVariables", get);
    }
    if (TvsClassVariable* c = FScript.AddClass(TClassRef::Of<TvezCustomEngine>(), "TPersistent")) {
        for (const char* declaration :
             { "procedure AddAnchor(const Text: String)", "procedure NewPage", "procedure NewColumn",
               "procedure ShowBand(Band: TvezBand)", "procedure StopReport", "function FreeSpace: Extended",
               "function GetAnchorPage(const Text: String): Integer" })
            c->AddMethod(declaration, call);
    }
    // Adds no members of its own; scripts reach NewPage, ShowBand and the others through the
    // ancestor, which has to be added first.
    FScript.AddClass(TClassRef::Of<TvezEngine>(), "TvezCustomEngine");
    if (TvsClassVariable* c = FScript.AddClass(TClassRef::Of<TvezCustomOutline>(), "TPersistent")) {
        for (const char* declaration : { "procedure AddItem(const Text: String)", "procedure LevelRoot", "procedure LevelUp" })
            c->AddMethod(declaration, call);
    }
    // The outline of the prepared pages is a class of the output layer,
    // which enters it in the class registry when it starts.
    TClassRef outline = ::FindClass("TvezOutline");
    // Looked up by name, so nothing here depends on the output layer. If the class is not
    // registered yet, or does not descend from TvezCustomOutline, this script does without it; a
    // script set up later looks again.
    if (!outline.IsNull() && outline.InheritsFrom(TClassRef::Of<TvezCustomOutline>()))
        FScript.AddClass(outline, "TvezCustomOutline");
}

// The last argument is the category under which a function stands in the catalogue.
void TFunctions::AddFunctions()
{
    TvsCallMethodNewEvent call = [this](TObject* instance, const TClassRef& classRef, const std::string& name,
                                        TvsMethodHelper& caller) { return CallMethod(instance, classRef, name, caller); };
    for (const char* declaration : { "function DayOf(Date: TDateTime): Integer", "function MonthOf(Date: TDateTime): Integer",
                                     "function YearOf(Date: TDateTime): Integer" })
        FScript.AddMethod(declaration, call, TvsSysFunctions::ctDate);
    // The aggregates and IIF are served by the report's own functions of
    // these names, which it registers before each build and which hide
    // these; here they stand in the catalogue with their categories.
    FScript.AddMethod("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", call,
                      TvsSysFunctions::ctOther);
    // Band and Flags may be left out and are then 0, so SUM(x) means SUM(x, 0, 0). COUNT has no
    // expression, and its first parameter is already the band.
    for (const char* declaration : { "function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                     "function AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                     "function MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                     "function MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                     "function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant" })
        FScript.AddMethod(declaration, call, "ctAggregate");
}

// Returns an empty list for the caller to fill. The list belongs to FSnapshots and not to the
// caller, who must not free it.
TList& TFunctions::Snapshot(TObject* owner, bool all)
{
    // The key holds the flag besides the owner, so the two lists of one owner can be in use at the
    // same time. The reference lets the new list be stored straight into the map entry.
    std::unique_ptr<TList>& list = FSnapshots[{ HandleOfObject(owner), all }];
    if (!list)
        list = std::make_unique<TList>();
    // The same list is emptied and used again at each call. A reference kept from an earlier call
    // with the same owner and flag stays valid but shows the new content, so a loop over it must
    // not ask for that list again.
    list->Clear();
    return *list;
}

} // namespace vezclassrtti

// Finds the type by its name, puts the class type's spelling in place of an alias and turns the
// ordinal into a value. For pbTree in TvezPreviewButtons it looks up pbOutline among the set's
// elements and returns 1 shifted left by its ordinal. The first member of the result says whether
// the value may be used, the second is the value.
TvezScriptEnumValue vezScriptEnumValue(const std::string& typeName, const std::string& name)
{
    const auto& types = vezclassrtti::ClassTypes();
    // The type name has to match exactly, including its case, unlike the aliases below, which are
    // compared without regard to case.
    auto it = types.find(typeName);
    if (it == types.end())
        return {};
    const TTypeInfo& type = *it->second;
    const bool isSet = type.Kind == TTypeKind::tkSet;
    // A set has no names of its own; they belong to the enumeration of its elements.
    const TTypeInfo* names = isSet ? type.ElementType : &type;
    if (!names)
        return {};
    std::string className = name;
    // The aliases are tried for whatever type was asked for, so a script name listed there must
    // not also be a real value name of another type.
    for (const vezclassrtti::TAlias& alias : vezclassrtti::Aliases)
        if (SameText(name, alias.ScriptName))
            className = alias.ClassName;
    const int ordinal = GetEnumValue(*names, className);
    // An unknown name counts differently by kind: in a set it is accepted with the value 0, which
    // adds no bit, and in an enumeration it is reported as not found.
    if (ordinal < 0)
        return { isSet, 0 };
    // The 1 is 64 bits wide before the shift; as a plain int it could not hold an element with an
    // ordinal above 31.
    return { true, isSet ? int64_t { 1 } << ordinal : int64_t { ordinal } };
}

// Touches no script. It only leaves a factory behind, so it has to run before the scripts that are
// to know the report's classes are set up.
void vezRegisterClassRTTI()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls below, so that a call coming back here from one of them returns at once
    // and does not add the module a second time.
    registered = true;
    // Called before this module is added, so whatever modules the class library enters stand ahead
    // of it in the list.
    vsRegisterClassLibrary();
    // Each script gets a TFunctions of its own, and with it its own snapshots. The returned
    // pointer passes ownership to the caller, who must keep the object, since the script's
    // handlers point to it.
    vsRTTIModules().push_back([](TvsScript& script) -> std::unique_ptr<TObject> {
        return std::make_unique<vezclassrtti::TFunctions>(script);
    });
}
