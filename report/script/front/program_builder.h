#pragma once

#include "report/script/front/il_element.h"
#include "report/script/runtime/designator.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TvsScript;
class TvsStatement;
class TvsExpression;
class TvsProcVariable;
class TvsParamItem;
class TvsWithStmt;
class TvsClassVariable;
struct TvsTypeRec;

// Turns intermediate code into the program of a script: declarations become
// symbols, statements statement objects, expressions expression trees. Every
// name is resolved and every type checked here; a fault raises
// EvsScriptError with the engine's message and the position of the element
// it was met in, and GetUnitName then tells the unit.
class TvsProgramBuilder final {
public:
    // The source text of a unit ("" the main text) between two positions;
    // "" when either is unknown.
    using TSourceText = std::function<std::string(const std::string& unitName, TvsSourcePos from, TvsSourcePos to)>;

    // root is the intermediate code's "program" element with its "types".
    TvsProgramBuilder(TvsScript& script, const TvsILElement& root, bool declareVars, TSourceText sourceText);
    ~TvsProgramBuilder();

    // Builds the whole program into the script's root statement list.
    void Build();
    // Builds a designator kept for late binding, now that the values it
    // passes through are known; from the variable of a with block when one
    // is named.
    std::unique_ptr<TvsDesignator> BuildLate(TvsScript& script, const TvsILElement& designator,
                                             const std::string& withVariable = {}, TvsSourcePos withPos = {});

    // What the first name of a designator refers to.
    struct THead {
        enum class TKind : uint8_t {
            // A member of the innermost with object whose class has it:
            // Symbol is the with variable, the name its first member.
            WithMember,
            // A symbol of the script or its parents; in a language that
            // does not require declarations, a Variant made for the name.
            Local,
            // A class: "new" makes an object of it.
            Class,
            // A Variant holding an automation object: the steps after it
            // are its members, called by name.
            Automation,
            // Inside a with block on a Variant, a name the script lacks:
            // bound at run time from the with variable (Symbol).
            LateBound,
        };
        TKind Kind { TKind::Local };
        TvsCustomVariable* Symbol { nullptr };
    };
    // Raises EvsScriptError for a name that is not declared where
    // declarations are required.
    THead ResolveHead(TvsScript& script, const std::string& name);
    // The members of variable's object are names of the block that follows
    // (DoWith names its variables "0", "1", ...).
    void OpenWith(const std::string& name, TvsCustomVariable& variable, TvsScript& script);

    const std::string& GetUnitName() const { return FUnitName; }

private:
    enum class TEmit { None, Create, Free };
    struct TWithEntry {
        std::string Name;
        TvsCustomVariable* Variable;
        TvsScript* Script;
    };

    void ErrorPos(const TvsILElement& element);
    [[noreturn]] void Fail(const std::string& message);
    void CheckIdent(TvsScript& script, const std::string& name);
    TvsClassVariable* FindClass(TvsScript& script, const std::string& name);
    void CheckTypeCompatibility(TvsScript& script, const TvsCustomVariable& a, const TvsCustomVariable& b);
    TvsCustomVariable* FindVar(TvsScript& script, const std::string& name);
    TvsTypeRec FindType(TvsScript& script, const std::string& name);

    void DoProgram(const TvsILElement& element, TvsScript& script);
    void Pass1(const TvsILElement& element, TvsScript& script);
    void DoCompoundStmt(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoStmt(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoVar(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    TvsCustomVariable* CreateVar(const TvsILElement& element, TvsScript& script, int identIndex, bool byRef,
                                 TvsProcVariable* procedure, TvsStatement* list);
    TVariant MakeArray(const TvsILElement& array, TvsScript& script, int& dims);
    void DoConst(const TvsILElement& element, TvsScript& script);
    void DoProc1(const TvsILElement& element, TvsScript& script, bool isFunction);
    void DoParameters(const TvsILElement& element, TvsProcVariable& procedure);
    void DoProc2(const TvsILElement& element);
    void DoUses(const TvsILElement& element, TvsScript& script);

    struct TDesignatorBuild;
    std::unique_ptr<TvsDesignator> DoDesignator(const TvsILElement& element, TvsScript& script, TEmit emit,
                                                const std::string& withVariable = {}, TvsSourcePos withPos = {});
    void AddArgument(TDesignatorBuild& build, const TvsILElement& child);
    void AddAddress(TDesignatorBuild& build, const TvsILElement& element, int index);
    void AddNode(TDesignatorBuild& build, const TvsILElement& child);
    void AddAutomationMember(TDesignatorBuild& build, const TvsILElement& child);
    void AddMember(TDesignatorBuild& build, const TvsILElement& child);
    void AddClassMember(TDesignatorBuild& build, const TvsILElement& child, TvsCustomVariable* ref,
                        const std::string& typeName);
    bool LateBind(TDesignatorBuild& build, bool dropAfterFirst);
    std::unique_ptr<TvsDesignator> FinishLate(TDesignatorBuild& build, const TvsILElement& element);
    std::unique_ptr<TvsDesignator> FinishDesignator(TDesignatorBuild& build);
    std::unique_ptr<TvsSetExpression> DoSet(const TvsILElement& element, TvsScript& script);
    std::unique_ptr<TvsExpression> DoExpression(const TvsILElement& element, TvsScript& script);
    void AddExpressionItems(const TvsILElement& element, TvsScript& script, TvsExpression& expression);
    TVariant Evaluate(const TvsILElement& element, TvsScript& script);

    void DoAssign(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void BuildAssignment(const TvsILElement& target, const std::string& modificator, const TvsILElement& source,
                         const TvsILElement& statement, TvsScript& script, TvsStatement& list);
    void DoCall(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoIf(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoCase(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoFor(const TvsILElement& element, TvsScript& script, TvsStatement& list, bool basic);
    void DoCppFor(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoWhile(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoRepeat(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoTry(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoReturn(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoWith(const TvsILElement& element, TvsScript& script, TvsStatement& list);
    void DoDelete(const TvsILElement& element, TvsScript& script, TvsStatement& list);

    TvsScript& FScript;
    const TvsILElement& FRoot;
    bool FDeclareVars;
    TSourceText FSourceText;
    // Building a late-bound designator at run time: what would be late
    // bound again is an error there.
    bool FLate { false };
    TvsSourcePos FErrorPos;
    std::string FUnitName;
    const TvsILElement* FProgram { nullptr };
    std::vector<TWithEntry> FWithList;
    // The procedure pass 1 declared for each procedure element.
    std::map<const TvsILElement*, TvsProcVariable*> FDeclared;
    // Units whose intermediate code the host supplied.
    std::vector<std::unique_ptr<TvsILElement>> FUnitCode;
};
