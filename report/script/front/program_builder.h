#pragma once

#include "report/script/runtime/designator.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TvsScript;
class TvsStatement;
class TvsXMLItem;
class TvsXMLDocument;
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
    TvsProgramBuilder(TvsScript& script, const TvsXMLItem& root, bool declareVars, TSourceText sourceText);
    ~TvsProgramBuilder();

    // Builds the whole program into the script's root statement list.
    void Build();
    // Builds a designator kept for late binding, now that the values it
    // passes through are known.
    std::unique_ptr<TvsDesignator> BuildLate(TvsScript& script, const TvsXMLItem& designator);

    const std::string& GetUnitName() const { return FUnitName; }

private:
    enum class TEmit { None, Create, Free };
    struct TWithEntry {
        std::string Name;
        TvsCustomVariable* Variable;
        TvsScript* Script;
    };

    void ErrorPos(const TvsXMLItem& element);
    [[noreturn]] void Fail(const std::string& message);
    void CheckIdent(TvsScript& script, const std::string& name);
    TvsClassVariable* FindClass(TvsScript& script, const std::string& name);
    void CheckTypeCompatibility(TvsScript& script, const TvsCustomVariable& a, const TvsCustomVariable& b);
    TvsCustomVariable* FindVar(TvsScript& script, const std::string& name);
    TvsTypeRec FindType(TvsScript& script, const std::string& name);

    void DoProgram(const TvsXMLItem& element, TvsScript& script);
    void Pass1(const TvsXMLItem& element, TvsScript& script);
    void DoCompoundStmt(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoStmt(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoVar(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    TvsCustomVariable* CreateVar(const TvsXMLItem& element, TvsScript& script, int identIndex, bool byRef,
                                 TvsProcVariable* procedure, TvsStatement* list);
    TVariant MakeArray(const TvsXMLItem& array, TvsScript& script, int& dims);
    void DoConst(const TvsXMLItem& element, TvsScript& script);
    void DoProc1(const TvsXMLItem& element, TvsScript& script, bool isFunction);
    void DoParameters(const TvsXMLItem& element, TvsProcVariable& procedure);
    void DoProc2(const TvsXMLItem& element);
    void DoUses(const TvsXMLItem& element, TvsScript& script);

    std::unique_ptr<TvsDesignator> DoDesignator(const TvsXMLItem& element, TvsScript& script, TEmit emit);
    std::unique_ptr<TvsSetExpression> DoSet(const TvsXMLItem& element, TvsScript& script);
    std::unique_ptr<TvsExpression> DoExpression(const TvsXMLItem& element, TvsScript& script);
    void AddExpressionItems(const TvsXMLItem& element, TvsScript& script, TvsExpression& expression);
    TVariant Evaluate(const TvsXMLItem& element, TvsScript& script);

    void DoAssign(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void BuildAssignment(const TvsXMLItem& target, const std::string& modificator, const TvsXMLItem& source,
                         const TvsXMLItem& statement, TvsScript& script, TvsStatement& list);
    void DoCall(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoIf(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoCase(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoFor(const TvsXMLItem& element, TvsScript& script, TvsStatement& list, bool basic);
    void DoCppFor(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoWhile(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoRepeat(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoTry(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoReturn(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoWith(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);
    void DoDelete(const TvsXMLItem& element, TvsScript& script, TvsStatement& list);

    TvsScript& FScript;
    const TvsXMLItem& FRoot;
    bool FDeclareVars;
    TSourceText FSourceText;
    // Building a late-bound designator at run time: what would be late
    // bound again is an error there.
    bool FLate { false };
    TvsSourcePos FErrorPos;
    std::string FUnitName;
    const TvsXMLItem* FProgram { nullptr };
    std::vector<TWithEntry> FWithList;
    // The procedure pass 1 declared for each procedure element.
    std::map<const TvsXMLItem*, TvsProcVariable*> FDeclared;
    // Units whose intermediate code the host supplied.
    std::vector<std::unique_ptr<TvsXMLDocument>> FUnitDocuments;
};
