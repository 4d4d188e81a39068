// What each member of the report classes does when a script calls, reads
// or writes it: the one callback, getter and setter of the module, each
// choosing by the class the member was registered on, then by its name.
#include "report/core/model/vez_class_rtti.h"

#include "report/core/model/vez_band.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_dialog_control.h"
#include "report/core/model/vez_dialog_page.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_variables.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/unicode.h"
#include "report/core/text/wide_strings.h"
#include "report/script/bridges/bridge_members.h"
#include "report/script/runtime/class_symbols.h"

#include "platform/core/date_time.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/gdi/picture.h"
#include "platform/gui/controls.h"

#include <cmath>
#include <cstdint>
#include <limits>

using namespace vs_bridge;

namespace vezclassrtti {

namespace {

// Each class gets its own function-local static, so the reference is built on first use and later
// calls hand back the same object. The long chains of class comparisons in CallMethod, GetProp and
// SetProp rely on that to stay cheap.
template<typename T>
const TClassRef& Ref()
{
    static const TClassRef ref = TClassRef::Of<T>();
    return ref;
}

// Script strings are UTF-8 while memos and wide lists hold UTF-16, so text crosses through Utf8 on
// the way out and through Wide or WideArg on the way in. Names, file paths and tags stay in UTF-8
// and skip both.
std::string Utf8(const std::u16string& text) { return Utf8Encode(text); }
std::u16string Wide(const TVariant& value) { return UTF8Decode(VarToStr(value)); }
std::u16string WideArg(const TvsMethodHelper& caller, int index) { return Wide(caller.GetVParam(index)); }

// A stream argument: nil is refused before anything reads or writes.
TStream& StreamArg(const TvsMethodHelper& caller, int index, const std::string& member)
{
    // The callers need a reference, so null has to be caught here. The member name passed in only
    // serves the error text.
    TStream* stream = ObjArg<TStream>(caller, index);
    if (!stream)
        throw EvsScriptError(member + ": the stream is nil");
    return *stream;
}

// The report building now that owns the object (the report itself
// included); null when none is.
TvezReport* BuildingReport(TvezComponent& object)
{
    // GetReport begins its climb at the object itself, so a report asked about itself is found
    // too. An object with no report gives a null cast and counts as not building.
    auto* report = dynamic_cast<TvezReport*>(object.GetReport());
    return report && report->GetPreparing() ? report : nullptr;
}

// A script handler runs inside the build: what would free or move the
// objects the engine walks is refused, as the report refuses it.
void CheckNotBuilding(TvezComponent& object, const std::string& operation)
{
    // Callers run this before they read arguments or touch the object, so a refused call leaves
    // everything as it was.
    if (BuildingReport(object))
        throw EvsScriptError(operation + " cannot be called while the report is being built");
}

// A string list's object slot holds the handle a script put there; a slot
// the engine filled with flags, or an object since freed, reads as nil.
TVariant ListObject(intptr_t stored)
{
    // The range is tested before the cast because narrowing a larger number could produce the
    // handle of some unrelated live object. Zero and negative values are turned away for the same
    // reason: they are no handle a script stored.
    if (stored <= 0 || stored > std::numeric_limits<TObjectHandle>::max())
        return Obj(nullptr);
    return Obj(ObjectOfHandle(static_cast<TObjectHandle>(stored)));
}

// The counterpart of ListObject: the slot receives a handle and not an address, which is what lets
// a later read notice that the object has been freed.
intptr_t ListSlot(const TVariant& value) { return HandleOfObject(VarToObjectAs<TObject>(value)); }

// Indexed properties arrive as two names, with ".GET" and ".SET" after the property name; the
// index is argument 0 and, for a write, the new value is argument 1. The braces in int32_t { ... }
// make the build fail if a list call ever returns a wider type, where a cast would cut the value
// silently.
TVariant WideStringsMethod(TWideStrings& list, const std::string& name, TvsMethodHelper& caller)
{
    if (name == "ADD")
        return int32_t { list.Add(WideArg(caller, 0)) };
    if (name == "ADDOBJECT")
        return int32_t { list.AddObject(WideArg(caller, 0), ListSlot(caller.GetVParam(1))) };
    if (name == "CLEAR")
        list.Clear();
    else if (name == "DELETE")
        list.Delete(IntArg(caller, 0));
    else if (name == "INDEXOF")
        return int32_t { list.IndexOf(WideArg(caller, 0)) };
    else if (name == "INSERT")
        list.Insert(IntArg(caller, 0), WideArg(caller, 1));
    else if (name == "LOADFROMFILE")
        list.LoadFromFile(StrArg(caller, 0));
    else if (name == "LOADFROMSTREAM")
        list.LoadFromStream(StreamArg(caller, 0, "TWideStrings.LoadFromStream"));
    else if (name == "SAVETOFILE")
        list.SaveToFile(StrArg(caller, 0));
    else if (name == "SAVETOSTREAM")
        list.SaveToStream(StreamArg(caller, 0, "TWideStrings.SaveToStream"));
    else if (name == "OBJECTS.GET")
        return ListObject(list.GetObject(IntArg(caller, 0)));
    else if (name == "OBJECTS.SET")
        list.PutObject(IntArg(caller, 0), ListSlot(caller.GetVParam(1)));
    else if (name == "STRINGS.GET")
        return Utf8(list.Get(IntArg(caller, 0)));
    else if (name == "STRINGS.SET")
        list.Put(IntArg(caller, 0), WideArg(caller, 1));
    // Reached both by procedures that have done their work and by names that matched nothing, so a
    // misspelt registration shows up as a call without effect and not as an error.
    return NoResult();
}

// Cursor calls go straight to the data set with no check for a running build, so a handler that
// calls First or Next moves the same cursor that other users of this data set read.
TVariant DataSetMethod(TvezDataSet& ds, const std::string& name, TvsMethodHelper& caller)
{
    if (name == "OPEN")
        ds.Open();
    else if (name == "CLOSE")
        ds.Close();
    else if (name == "FIRST")
        ds.First();
    else if (name == "NEXT")
        ds.Next();
    else if (name == "PRIOR")
        ds.Prior();
    else if (name == "EOF")
        return ds.Eof();
    else if (name == "FIELDSCOUNT")
        return int32_t { ds.FieldsCount() };
    else if (name == "RECORDCOUNT")
        return int32_t { ds.RecordCount() };
    else if (name == "HASFIELD")
        return ds.HasField(StrArg(caller, 0));
    else if (name == "ISBLOBFIELD")
        return ds.IsBlobField(StrArg(caller, 0));
    else if (name == "GETFIELDLIST") {
        // The data set fills a list the script supplies. It takes the list by reference, so nil
        // must be refused before the call.
        TStrings* list = ObjArg<TStrings>(caller, 0);
        if (!list)
            throw EvsScriptError("TvezDataSet.GetFieldList: the list is nil");
        ds.GetFieldList(*list);
    } else if (name == "DISPLAYTEXT.GET")
        return ds.GetDisplayText(StrArg(caller, 0));
    else if (name == "DISPLAYWIDTH.GET")
        return int32_t { ds.GetDisplayWidth(StrArg(caller, 0)) };
    else if (name == "FIELDTYPE.GET")
        return static_cast<int32_t>(ds.GetFieldType(StrArg(caller, 0)));
    else if (name == "VALUE.GET")
        return ds.GetValue(StrArg(caller, 0));
    return NoResult();
}

TVariant ComponentMethod(TvezComponent& c, const std::string& name, TvsMethodHelper& caller)
{
    if (name == "CLEAR") {
        // Clear deletes children outright, and the build may be holding pointers to them; the
        // check therefore has to come first.
        CheckNotBuilding(c, "Clear");
        c.Clear();
    } else if (name == "FINDOBJECT") {
        // A name that is not found comes back as nil, which the script can test; it raises no
        // error.
        return Obj(c.FindObject(StrArg(caller, 0)));
    } else if (name == "LOADFROMSTREAM") {
        // The build check runs before the stream argument is looked at, so during a build the
        // script gets the build error even when the stream is nil as well.
        CheckNotBuilding(c, "LoadFromStream");
        c.LoadFromStream(StreamArg(caller, 0, "TvezComponent.LoadFromStream"));
    } else if (name == "SAVETOSTREAM") {
        // The report writes its template through its own objects' saved
        // state, which the build changes.
        if (dynamic_cast<TvezReport*>(&c))
            CheckNotBuilding(c, "SaveToStream");
        // The script's second argument decides whether children are written. The fixed false
        // leaves out properties that still have their default values.
        c.SaveToStream(StreamArg(caller, 0, "TvezComponent.SaveToStream"), BoolArg(caller, 1), false);
    } else if (name == "SETBOUNDS") {
        // The four numbers are left, top, width and height, applied through the single setters, so
        // the design-time restrictions of the object still hold.
        c.SetBounds(FloatArg(caller, 0), FloatArg(caller, 1), FloatArg(caller, 2), FloatArg(caller, 3));
    }
    return NoResult();
}

// Calc and GetDataset stay open to handlers during the build, while the members that load, save or
// show the report are guarded one by one. A new member that replaces or runs the report needs the
// same guard.
TVariant ReportMethod(TvezReport& report, const std::string& name, TvsMethodHelper& caller)
{
    if (name == "CALC")
        return report.Calc(StrArg(caller, 0));
    if (name == "GETDATASET")
        return Obj(report.GetDataset(StrArg(caller, 0)));
    if (name == "LOADFROMFILE") {
        CheckNotBuilding(report, "LoadFromFile");
        // The result of the load is returned to the script, unlike SaveToFile and ShowReport,
        // which give no value.
        return report.LoadFromFile(StrArg(caller, 0), false);
    }
    if (name == "SAVETOFILE") {
        // Saving is refused for the reason given in ComponentMethod: the objects' saved state is
        // in flux while the build runs.
        CheckNotBuilding(report, "SaveToFile");
        report.SaveToFile(StrArg(caller, 0));
    } else if (name == "SHOWREPORT") {
        CheckNotBuilding(report, "ShowReport");
        report.ShowReport(true);
    }
    return NoResult();
}

// Only the anchor members need prepared pages, so the test sits here and not at the top of
// EngineMethod. The member name goes into the message, for example "TvezCustomEngine.AddAnchor:
// the report has no prepared pages".
TvezCustomPreviewPages& PagesOf(TvezCustomEngine& engine, const std::string& member)
{
    TvezCustomPreviewPages* pages = engine.GetPreviewPages();
    if (!pages)
        throw EvsScriptError("TvezCustomEngine." + member + ": the report has no prepared pages");
    return *pages;
}

// None of these members checks for a running build, because they steer the build itself: a handler
// calls them to break a page or column, show a band or stop the report.
TVariant EngineMethod(TvezCustomEngine& engine, const std::string& name, TvsMethodHelper& caller)
{
    if (name == "ADDANCHOR")
        PagesOf(engine, "AddAnchor").AddAnchor(StrArg(caller, 0));
    else if (name == "GETANCHORPAGE")
        return int32_t { PagesOf(engine, "GetAnchorPage").GetAnchorPage(StrArg(caller, 0)) };
    else if (name == "NEWPAGE")
        engine.NewPage();
    else if (name == "NEWCOLUMN")
        engine.NewColumn();
    else if (name == "SHOWBAND")
        engine.ShowBand(ObjArg<TvezBand>(caller, 0));
    else if (name == "STOPREPORT")
        engine.StopReport();
    else if (name == "FREESPACE")
        return static_cast<double>(engine.FreeSpace());
    return NoResult();
}

TVariant OutlineMethod(TvezCustomOutline& outline, const std::string& name, TvsMethodHelper& caller)
{
    if (name == "ADDITEM") {
        TvezCustomEngine* engine = outline.GetEngine();
        // An outline without an engine places the item at 0. Otherwise the current vertical
        // position is rounded to a whole number; in the default rounding mode halves go to the
        // even neighbour, so 10.5 becomes 10 and 11.5 becomes 12.
        const Extended y = engine ? engine->GetCurY() : 0;
        outline.AddItem(StrArg(caller, 0), static_cast<int>(std::nearbyint(y)));
    } else if (name == "LEVELROOT") {
        outline.LevelRoot();
    } else if (name == "LEVELUP") {
        outline.LevelUp();
    }
    return NoResult();
}

// Constructors: the object was made by the class's factory; it is the
// script's, which may free it.
TVariant Constructed(TObject& made)
{
    NoteScriptMade(&made);
    return Obj(&made);
}

TVariant VariablesMethod(TvezVariables& variables, const std::string& name, TvsMethodHelper& caller)
{
    // The instance already exists when Create is called, so the call only records it as made by
    // the script and returns it. ArrayMethod treats Create the same way.
    if (name == "CREATE")
        return Constructed(variables);
    if (name == "VARIABLES.GET")
        return variables.GetVariable(StrArg(caller, 0));
    if (name == "VARIABLES.SET")
        variables.SetVariable(StrArg(caller, 0), caller.GetVParam(1));
    return NoResult();
}

// Differs from VariablesMethod in its key: the index is handed on as the variant the script gave,
// without conversion to a string.
TVariant ArrayMethod(TvezArray& array, const std::string& name, TvsMethodHelper& caller)
{
    if (name == "CREATE")
        return Constructed(array);
    if (name == "VARIABLES.GET")
        return array.GetVariable(caller.GetVParam(0));
    if (name == "VARIABLES.SET")
        array.SetVariable(caller.GetVParam(0), caller.GetVParam(1));
    return NoResult();
}

// The date's parts as its formats "d", "m" and "yyyy" give them.
TVariant DatePart(const std::string& name, TvsMethodHelper& caller)
{
    // All three parts are decoded at once and the name picks one. The year is the fall-through,
    // which is sound because CallMethod lets only DAYOF, MONTHOF and YEAROF get here. For the
    // fifteenth of March, DayOf gives 15 and MonthOf gives 3.
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(caller.GetVParam(0).AsDateTime(), year, month, day);
    if (name == "DAYOF")
        return int32_t { day };
    if (name == "MONTHOF")
        return int32_t { month };
    return int32_t { year };
}

// Lines takes a copy of another list; nil would leave the text object
// without its lines and is refused.
void AssignLines(TvezCustomMemoView& memo, const TVariant& value)
{
    TObject* source = VarToObjectAs<TObject>(value);
    if (!source)
        throw EvsScriptError("TvezCustomMemoView.Lines cannot be set to nil");
    // Both kinds of string list are accepted. The cast to TPersistent selects the Assign overload
    // meant for wide lists; narrow lists go through the other one. Any other class is named in the
    // error.
    if (auto* wide = dynamic_cast<TWideStrings*>(source))
        memo.GetMemo().Assign(static_cast<const TPersistent*>(wide));
    else if (auto* strings = dynamic_cast<TStrings*>(source))
        memo.GetMemo().Assign(*strings);
    else
        throw EvsScriptError("TvezCustomMemoView.Lines cannot be set to a " + ClassNameOf(source));
}

} // namespace

// The class is compared with the one the member was registered on, not with the class of the
// instance. A Clear called on a text object therefore still arrives with TvezComponent and lands
// in ComponentMethod. Self then turns the instance into a reference of that class.
TVariant TFunctions::CallMethod(TObject* instance, const TClassRef& classRef, const std::string& name,
                                TvsMethodHelper& caller)
{
    const std::string& member = caller.GetName();
    // Plain functions carry no class and have no instance, so they must be dealt with before any
    // branch that calls Self.
    if (classRef.IsNull()) {
        if (name == "DAYOF" || name == "MONTHOF" || name == "YEAROF")
            return DatePart(name, caller);
        return NoResult();
    }
    if (classRef == Ref<TWideStrings>())
        return WideStringsMethod(Self<TWideStrings>(instance, classRef, member), name, caller);
    if (classRef == Ref<TvezDataSet>())
        return DataSetMethod(Self<TvezDataSet>(instance, classRef, member), name, caller);
    if (classRef == Ref<TvezComponent>())
        return ComponentMethod(Self<TvezComponent>(instance, classRef, member), name, caller);
    if (classRef == Ref<TvezReport>())
        return ReportMethod(Self<TvezReport>(instance, classRef, member), name, caller);
    if (classRef == Ref<TvezCustomEngine>())
        return EngineMethod(Self<TvezCustomEngine>(instance, classRef, member), name, caller);
    if (classRef == Ref<TvezCustomOutline>())
        return OutlineMethod(Self<TvezCustomOutline>(instance, classRef, member), name, caller);
    if (classRef == Ref<TvezVariables>())
        return VariablesMethod(Self<TvezVariables>(instance, classRef, member), name, caller);
    if (classRef == Ref<TvezArray>())
        return ArrayMethod(Self<TvezArray>(instance, classRef, member), name, caller);
    // From here on the classes have a single member each, so the name is tested along with the
    // class. A different name drops through to the empty result at the end.
    if (classRef == Ref<TvezStretcheable>() && name == "CALCHEIGHT")
        return static_cast<double>(Self<TvezStretcheable>(instance, classRef, member).CalcHeight());
    if (classRef == Ref<TvezCustomMemoView>() && name == "CALCWIDTH")
        return static_cast<double>(Self<TvezCustomMemoView>(instance, classRef, member).CalcWidth());
    if (classRef == Ref<TvezPictureView>() && name == "LOADFROMFILE") {
        auto& picture = Self<TvezPictureView>(instance, classRef, member);
        picture.GetPicture().LoadFromFile(StrArg(caller, 0));
        // Set after the load, so a file that fails to load by exception leaves the flag as it was.
        picture.SetPictureChanged(true);
    } else if (classRef == Ref<TvezDialogControl>() && name == "SETFOCUS") {
        // The cast yields null when the dialog control has no platform control or has one that
        // cannot take the focus; the call then does nothing.
        if (auto* control = dynamic_cast<TWinControl*>(Self<TvezDialogControl>(instance, classRef, member).GetControl()))
            control->SetFocus();
    } else if (classRef == Ref<TvezDialogPage>() && name == "SHOWMODAL") {
        return static_cast<int32_t>(Self<TvezDialogPage>(instance, classRef, member).ShowModal());
    }
    return NoResult();
}

// Reads follow the same two-step choice as CallMethod, but there is no caller here, so the
// property name itself goes to Self.
TVariant TFunctions::GetProp(TObject* instance, const TClassRef& classRef, const std::string& name)
{
    if (classRef == Ref<TvezCustomMemoView>()) {
        auto& memo = Self<TvezCustomMemoView>(instance, classRef, name);
        if (name == "TEXT")
            return Utf8(memo.GetText());
        // This is the memo's own list and not a copy: a script that adds a line through it changes
        // the memo directly. Writing Lines, by contrast, copies the contents in AssignLines.
        if (name == "LINES")
            return Obj(&memo.GetMemo());
        if (name == "VALUE")
            return memo.GetCurrentValue();
    } else if (classRef == Ref<TvezComponent>()) {
        auto& c = Self<TvezComponent>(instance, classRef, name);
        if (name == "OBJECTS" || name == "ALLOBJECTS") {
            const bool all = name == "ALLOBJECTS";
            // The loop below only appends, so the list has to come back empty from Snapshot or
            // children would be listed twice. A script that kept the list from an earlier read of
            // the same property sees it refilled, since it is the same list.
            TList& list = Snapshot(&c, all);
            // The two branches give one vector value, so the loop walks its own vector and not the
            // component's live child list.
            for (TvezComponent* child : all ? c.GetAllObjects() : c.GetObjects())
                list.Add(child);
            return Obj(&list);
        }
        if (name == "PARENT")
            return Obj(c.GetParent());
        if (name == "PAGE")
            return Obj(c.GetPage());
        if (name == "ABSLEFT")
            return static_cast<double>(c.GetAbsLeft());
        if (name == "ABSTOP")
            return static_cast<double>(c.GetAbsTop());
    } else if (classRef == Ref<TWideStrings>()) {
        auto& list = Self<TWideStrings>(instance, classRef, name);
        if (name == "COUNT")
            return int32_t { list.Count() };
        if (name == "TEXT")
            return Utf8(list.GetTextStr());
    } else if (classRef == Ref<TvezDataSet>() && name == "RECNO") {
        return int32_t { Self<TvezDataSet>(instance, classRef, name).GetRecNo() };
    } else if (classRef == Ref<TvezView>() && name == "TAGSTR") {
        return Self<TvezView>(instance, classRef, name).GetTagStr();
    } else if (classRef == Ref<TvezBand>() && name == "OVERFLOW") {
        return Self<TvezBand>(instance, classRef, name).GetOverflow();
    } else if (classRef == Ref<TvezDialogPage>() && name == "MODALRESULT") {
        return static_cast<int32_t>(Self<TvezDialogPage>(instance, classRef, name).GetModalResult());
    } else if (classRef == Ref<TvezReport>()) {
        auto& report = Self<TvezReport>(instance, classRef, name);
        if (name == "TERMINATED")
            return report.GetTerminated();
        // The address of the report's own variables, so what a script sets through it is seen by
        // the report at once.
        if (name == "VARIABLES")
            return Obj(&report.GetVariables());
    }
    return NoResult();
}

// A class or name with no branch here is ignored without an error; Objects, Count and RecNo, for
// instance, can be read but have no writer.
void TFunctions::SetProp(TObject* instance, const TClassRef& classRef, const std::string& name, const TVariant& value)
{
    if (classRef == Ref<TvezCustomMemoView>()) {
        auto& memo = Self<TvezCustomMemoView>(instance, classRef, name);
        if (name == "TEXT")
            memo.SetText(Wide(value));
        else if (name == "LINES")
            AssignLines(memo, value);
    } else if (classRef == Ref<TvezComponent>() && name == "PARENT") {
        auto& c = Self<TvezComponent>(instance, classRef, name);
        // SetParent changes the child lists of both the old and the new parent, which the engine
        // may be walking.
        CheckNotBuilding(c, "Parent");
        // Nil detaches the object from the tree without freeing it. Loops and moves between
        // reports are refused inside SetParent by its own exception.
        c.SetParent(VarToObjectAs<TvezComponent>(value));
    } else if (classRef == Ref<TWideStrings>() && name == "TEXT") {
        Self<TWideStrings>(instance, classRef, name).SetTextStr(Wide(value));
    } else if (classRef == Ref<TvezView>() && name == "TAGSTR") {
        Self<TvezView>(instance, classRef, name).SetTagStr(VarToStr(value));
    } else if (classRef == Ref<TvezDialogPage>() && name == "MODALRESULT") {
        Self<TvezDialogPage>(instance, classRef, name).SetModalResult(static_cast<TModalResult>(IntValue(value)));
    } else if (classRef == Ref<TvezReport>() && name == "TERMINATED") {
        // Left without a build check, so a handler can set the flag while the build is running.
        Self<TvezReport>(instance, classRef, name).SetTerminated(BoolValue(value));
    }
}

} // namespace vezclassrtti
