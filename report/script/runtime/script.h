#pragma once

#include "report/script/runtime/script_symbols.h"

#include "platform/core/component.h"
#include "platform/core/string_list.h"
#include "platform/rtti/class_ref.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TvsScript;
class TvsStatement;
class TvsProcVariable;
class TvsClassVariable;
class TvsMethodHelper;
class TStream;

// Supplies the source text of a unit named in a uses clause.
using TvsGetUnitEvent = std::function<void(TvsScript& sender, const std::string& unitName, std::string& unitText)>;
// Called before each executable statement with the script the statement
// belongs to, its unit and its "line:column".
using TvsRunLineEvent = std::function<void(TvsScript& sender, const std::string& unitName, const std::string& sourcePos)>;

// The two kinds of host callbacks that serve registered functions, methods
// and index properties. The caller style reads its arguments from the
// calling method symbol (GetVParam) and writes var arguments back through it
// (SetVParam); the array style gets the arguments as a Variant array whose
// var elements are copied back after the call. Instance is the object the
// member acts on (nil for a function or a nil object); ClassType the class
// the member was registered on.
using TvsCallMethodNewEvent =
    std::function<TVariant(TObject* Instance, const TClassRef& ClassType, const std::string& MethodName, TvsMethodHelper& Caller)>;
using TvsCallMethodEvent =
    std::function<TVariant(TObject* Instance, const TClassRef& ClassType, const std::string& MethodName, TVariant& Params)>;

// Makes one module object for a script: the module registers its types,
// classes, constants and functions into the script while it is made.
using TvsRTTIModuleFactory = std::function<std::unique_ptr<TObject>(TvsScript& script)>;
// The modules AddRTTI makes, in order; modules enter themselves before any
// script exists.
std::vector<TvsRTTIModuleFactory>& vsRTTIModules();
// The process-wide script that holds every module's registrations, made
// with AddRTTI on first use; a host may give it as the parent of its
// scripts. Nil once the program is ending.
TvsScript* vsGlobalUnit();

// How many scripts have been asked to stop (Terminate) and have not yet
// ended the run that was asked: while it is 0, which is nearly always, a
// loop step, a call or a statement pays one relaxed load for the check.
inline std::atomic<int> vsPendingStops { 0 };
inline bool vsStopPending() { return vsPendingStops.load(std::memory_order_relaxed) != 0; }

// The component through which a host uses the script engine: its source
// text and language, its symbol table of every name a script can reach, its
// statements, and the description of the last compile error, which the
// parser records here instead of raising it.
//
// Scripts nest: each script procedure owns a local script whose parent is
// the script it was declared in, and a name a script does not define is
// looked up in its parent, up the chain.
class TvsScript : public TComponent {
public:
    explicit TvsScript(TComponent* AOwner);
    ~TvsScript() override;

    TStrings& GetLines() { return FLines; }
    const TStrings& GetLines() const { return FLines; }
    void SetLines(const TStrings& lines) { FLines.Assign(lines); }
    const std::string& GetSyntaxType() const { return FSyntaxType; }
    void SetSyntaxType(const std::string& syntaxType) { FSyntaxType = syntaxType; }

    // The last compile error: its message, its "line:column" and the unit
    // it stands in (empty for the main text).
    const std::string& GetErrorMsg() const { return FErrorMsg; }
    void SetErrorMsg(const std::string& message) { FErrorMsg = message; }
    const std::string& GetErrorPos() const { return FErrorPos; }
    void SetErrorPos(const std::string& position) { FErrorPos = position; }
    const std::string& GetErrorUnit() const { return FErrorUnit; }
    void SetErrorUnit(const std::string& unitName) { FErrorUnit = unitName; }

    // National letters in identifiers (the report sets it on its scripts).
    bool GetExtendedCharset() const { return FExtendedCharset; }
    void SetExtendedCharset(bool on) { FExtendedCharset = on; }

    // --- the symbol table
    // Entries are kept sorted by name, compared through the fixed upper-case
    // table; a new entry goes in front of equal names, and lookup finds the
    // first, so the name added last hides the earlier ones until removed.
    // The script owns what it holds (symbols, module objects and event
    // bridges, the last two under the empty name).
    void Add(const std::string& name, std::unique_ptr<TObject> item);
    // Lists an object the script does not own (a procedure's parameters,
    // owned by the procedure); Remove must unlink it before the script dies.
    void AddUnowned(const std::string& name, TObject* item);
    // Unlinks the first entry holding item; an owned item is handed back.
    std::unique_ptr<TObject> Remove(TObject* item);
    int Count() const { return static_cast<int>(FTable.size()); }
    TObject* GetItem(int index) const { return FTable[static_cast<size_t>(index)]->Item; }
    const std::string& GetItemName(int index) const { return FTable[static_cast<size_t>(index)]->Name; }
    // Changes whenever an entry is added or removed: what a reader cached
    // of the table holds while it stays the same.
    uint64_t GetTableVersion() const { return FTableVersion; }
    // The first symbol of that name in this script's own table.
    TvsCustomVariable* FindLocal(const std::string& name) const;
    // FindLocal here, then up the parent chain.
    TvsCustomVariable* Find(const std::string& name) const;
    TvsClassVariable* FindClass(const std::string& name) const;
    // The value of Find(name), Null when there is none.
    TVariant GetVariables(const std::string& name) const;
    // Sets Find(name)'s value, or adds a Variant variable of that name.
    void SetVariables(const std::string& name, const TVariant& value);

    // --- registrations. A name that Find already knows (here or in a parent)
    // is kept as it is by AddType, AddClass, AddConst and AddVariable.
    void AddType(const std::string& typeName, TvsVarType kind);
    // Nil when the class's name is known already. The new class symbol takes
    // over the default property of a registered ancestor.
    TvsClassVariable* AddClass(const TClassRef& classRef, const std::string& ancestorName);
    void AddConst(const std::string& name, const std::string& typeName, const TVariant& value);
    // The type name becomes an enumeration symbol and each of the names a
    // read-only value: 0, 1, 2, ... (AddEnum) or 1, 2, 4, ... (AddEnumSet).
    void AddEnum(const std::string& typeName, const std::string& names);
    void AddEnumSet(const std::string& typeName, const std::string& names);
    // A host function from its declaration ("function Pos(substr, s:
    // String): Integer"). A declaration the parser refuses raises EvsScriptError naming it.
    TvsMethodHelper* AddMethod(const std::string& declaration, TvsCallMethodNewEvent callback,
                               const std::string& category = "", const std::string& description = "");
    TvsMethodHelper* AddMethod(const std::string& declaration, TvsCallMethodEvent callback,
                               const std::string& category = "", const std::string& description = "");
    void AddObject(const std::string& name, TObject* object);
    // A form or data module by its name, its owned components reachable by
    // their names as its members. A class this script does not know yet is
    // registered, when it is entered in the class registry and derives from
    // the script's TForm or TDataModule; any other component adds nothing.
    void AddComponent(TComponent* component);
    void AddForm(TComponent* form) { AddComponent(form); }
    void AddVariable(const std::string& name, const std::string& typeName, const TVariant& value);
    // Frees every symbol registered under the owner tag, last to first.
    void RemoveItems(TvsOwnerTag owner);

    // Stamped on every symbol Add enters while it is set.
    TvsOwnerTag GetOwnerTag() const { return FOwnerTag; }
    void SetOwnerTag(TvsOwnerTag tag) { FOwnerTag = tag; }

    // --- compiling
    // Turns Lines, in the language SyntaxType names, into this script's
    // symbols and statements. False with the error message, position and
    // unit set when the text does not compile; a script whose compile failed
    // refuses to run until it is cleared or compiles. An earlier compile's
    // symbols and statements stay: a host clears first.
    bool Compile();
    // Compile, then Execute when it succeeded; the result of Compile.
    bool Run();
    // Compiles Lines only as far as the intermediate code (units included)
    // and writes that XML document to the stream; nothing is built. False
    // with the error set when the text does not compile.
    bool GetILCode(TStream& stream);
    // Builds intermediate code read from the stream into this script as
    // Compile would; the language named by SyntaxType decides whether names
    // must be declared. False with the error set when the bytes are no
    // intermediate code or it does not build.
    bool SetILCode(TStream& stream);
    // Calls a procedure of this script's own table with the elements of a
    // Variant array as its parameters in order (whatever the array's low
    // bound); a parameter without an element takes its default, or Null.
    // More elements than parameters raise EListError. Null when there is no
    // such procedure. CallFunction1 then writes every parameter back into
    // its element.
    TVariant CallFunction(const std::string& name, const TVariant& params);
    TVariant CallFunction1(const std::string& name, TVariant& params);
    TVariant CallFunction2(TvsProcVariable* procedure, const TVariant& params);
    // The value of an expression in this script's language, seen from the
    // procedure running now (or from the script); a compile error comes
    // back as its message text.
    TVariant Evaluate(const std::string& expression);

    // Every registration but the modules' ones is freed, the statements
    // emptied and the error cleared; Lines, SyntaxType, the parent and the
    // events stay.
    void Clear();
    // The registrations of one owner are freed and the statements emptied.
    void ClearItems(TvsOwnerTag owner);
    // Makes every module of vsRTTIModules once for this script; whatever
    // they register carries the owner tag kRttiOwnerTag and survives Clear.
    void AddRTTI();
    // Frees the modules and what they registered.
    void ClearRTTI();

    // --- running
    TvsScript* GetParent() const { return FParent; }
    void SetParent(TvsScript* parent) { FParent = parent; }
    TvsStatement& GetRootStatement() const { return *FRootStatement; }
    // Runs the main block; the exit and terminated flags are cleared before
    // and after, also when an exception passes (which reaches the caller).
    // A script whose last compile failed raises EvsScriptError instead.
    void Execute();
    // Stops the running script: every statement, loop step and call of it,
    // and of the procedures and expressions nested in it, stops at its next
    // check. Safe from any thread and from the line hook; the request lasts
    // until the run under way (Execute or CallFunction) ends, and one made
    // while nothing runs is dropped when the next run starts.
    void Terminate();
    // Applies a pending stop request of this script or of one it is nested
    // in (up the parent chain): sets the exit and terminated flags here.
    // True when the script is terminated.
    bool CheckStop();
    // The check of a loop step or a call: nearly free while no script
    // anywhere is asked to stop.
    bool StopChecked()
    {
        if (vsStopPending()) [[unlikely]]
            return CheckStop();
        return GetTerminated();
    }
    // Calls the first OnRunLine found from here up the parent chain (run
    // before every statement, so inline).
    void RunLine(const std::string& unitName, const std::string& sourcePos)
    {
        for (TvsScript* s = this; s; s = s->FParent)
            if (s->OnRunLine) [[unlikely]] {
                s->OnRunLine(*this, unitName, sourcePos);
                return;
            }
    }
    // The line map: the lines holding executable statements, by unit
    // ("" the main text). The builder records each statement's
    // "line:column"; unit names are compared without regard to case.
    void AddCodeLine(const std::string& unitName, const std::string& sourcePos);
    bool IsExecutableLine(int line, const std::string& unitName) const;

    bool GetBreakFlag() const { return (FFlow & kBreak) != 0; }
    void SetBreakFlag(bool on) { SetFlow(kBreak, on); }
    bool GetContinueFlag() const { return (FFlow & kContinue) != 0; }
    void SetContinueFlag(bool on) { SetFlow(kContinue, on); }
    bool GetExitFlag() const { return (FFlow & kExit) != 0; }
    void SetExitFlag(bool on) { SetFlow(kExit, on); }
    bool GetTerminated() const { return (FFlow & kTerminated) != 0; }
    // Clearing also drops a stop request made on this script.
    void SetTerminated(bool on)
    {
        SetFlow(kTerminated, on);
        if (!on && FStopRequested.load(std::memory_order_relaxed)) [[unlikely]]
            DropStopRequest();
    }
    // Any of the four flags: a statement list stops at once.
    bool GetFlowInterrupted() const { return FFlow != 0; }
    // Set on the script that records which procedure runs (Execute sets it).
    bool GetRunningProgram() const { return FRunningProgram; }
    void SetRunningProgram(bool on) { FRunningProgram = on; }
    TvsScript* GetRunningProcScript() const { return FRunningProcScript; }
    void SetRunningProcScript(TvsScript* script) { FRunningProcScript = script; }

    // Supplies a used unit's intermediate code instead of the code held in
    // the program's own uses element; an empty text keeps that.
    TvsGetUnitEvent OnGetILUnit;
    TvsGetUnitEvent OnGetUnit;
    TvsRunLineEvent OnRunLine;

private:
    struct TEntry {
        std::string Key; // the name in upper case, the sort key
        std::string Name;
        TObject* Item { nullptr };
        bool Owned { true };
        TvsCustomVariable* Symbol { nullptr }; // Item as a symbol, if it is one
    };

    void Insert(const std::string& name, TObject* item, bool owned);
    // Takes the entries that leave out of the table, in table order, and
    // closes the gaps; the caller frees what they hold.
    std::vector<std::unique_ptr<TEntry>> Unlink(const std::function<bool(const TEntry&)>& leaves);
    size_t LowerBound(const std::string& key) const;
    void AddEnumValues(const std::string& typeName, const std::string& names, bool asSet);
    TvsMethodHelper* AddMethodHelper(std::unique_ptr<TvsMethodHelper> method, const std::string& category,
                                     const std::string& description);

    void CheckCompiled() const;
    void DropStopRequest();
    // Execute and CallFunction: the outermost of them drops a stop request
    // that was made before it started and one that outlived its end.
    class TRunScope;
    // Ends a compile, GetILCode or SetILCode: a failure always has a message.
    bool Finish(bool ok);
    // Lines joined, each ended by CR LF.
    std::string SourceText() const;
    // Frees the event bridges whose procedure belongs to owner (all of them
    // for nil), so that no control calls a procedure about to be freed.
    void FreeBridges(const TvsOwnerTag* owner);

    TStringList FLines;
    bool FCompileFailed { false };
    bool FRTTIAdded { false };
    std::vector<TObject*> FModules;
    std::string FSyntaxType { "PascalScript" };
    std::string FErrorMsg;
    std::string FErrorPos;
    std::string FErrorUnit;
    bool FExtendedCharset { false };

    TvsOwnerTag FOwnerTag { 0 };
    // Break, continue, exit and terminated, one bit each, so that a
    // statement list tests them together after each statement.
    static constexpr uint8_t kBreak = 1;
    static constexpr uint8_t kContinue = 2;
    static constexpr uint8_t kExit = 4;
    static constexpr uint8_t kTerminated = 8;
    void SetFlow(uint8_t flag, bool on) { FFlow = on ? FFlow | flag : FFlow & ~flag; }
    uint8_t FFlow { 0 };
    // Set by Terminate, from any thread; counted in vsPendingStops.
    std::atomic<bool> FStopRequested { false };
    int FRunDepth { 0 };
    bool FRunningProgram { false };
    TvsScript* FParent { nullptr };
    TvsScript* FRunningProcScript { nullptr };
    // The script Evaluate compiles its expressions in: made with the
    // modules once and emptied after each expression; busy while one is
    // worked out, so that an expression evaluating another gets a script of
    // its own.
    std::unique_ptr<TvsScript> FEvaluator;
    bool FEvaluating { false };
    // A report's script holds the whole class library, thousands of
    // entries, and adds and removes its own objects around them for every
    // build: entries are held by pointer, so that making room or closing a
    // gap moves pointers only.
    std::vector<std::unique_ptr<TEntry>> FTable;
    uint64_t FTableVersion { 0 };
    // Upper-case unit name -> its executable lines.
    std::map<std::string, std::set<int>> FLineMap;
    std::unique_ptr<TvsStatement> FRootStatement;
};
