/*
 * Builds a script's symbols and statements from its tree of intermediate code. Each program level
 * is walked twice: first its procedures are declared, then its statements and procedure bodies are
 * built, each statement being appended to the list its caller passes. Statements ask for
 * expressions, and expressions and designators build each other for operands, arguments and
 * indexes. A designator that cannot be resolved yet keeps a copy of its element, and a second
 * builder in late mode finishes it at run time. FErrorPos follows the walk and gives faults their
 * position, so it is set again after nested parts have moved it.
 */
#include "report/script/front/program_builder.h"

#include "report/script/base/script_text.h"
#include "report/script/base/script_xml.h"
#include "report/script/base/script_xml_io.h"
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/expression.h"
#include "report/script/runtime/ole_helper.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_messages.h"
#include "report/script/runtime/script_tools.h"
#include "report/script/runtime/statements.h"

#include "platform/core/component.h"
#include "platform/core/object_handle.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"
#include "platform/rtti/class_ref.h"
#include "platform/variant/variant_array.h"

#include <limits>

namespace {

// Array variables are indexed through a helper that takes up to three
// indexes.
constexpr int kMaxArrayDims = 3;

std::string Quote(const std::string& name)
{
    return "'" + name + "'";
}

// Signed on purpose: callers compute Count(element) - 1, which for an empty element has to be -1
// and not a huge unsigned number.
int Count(const TvsILElement& element)
{
    return static_cast<int>(element.Children.size());
}

// Does no range check. Use it for an index already held against Count or found by IndexOf, and
// Required for a child the code merely ought to have.
const TvsILElement& Item(const TvsILElement& element, int index)
{
    return element.Children[static_cast<size_t>(index)];
}

// A child the intermediate code must have: wrong code is reported, never
// read past.
const TvsILElement& Required(const TvsILElement& element, int index)
{
    // The lower bound is needed as well: DoRepeat asks for index -1 when its element is empty or
    // holds nothing but the inverse mark. The exception carries no position; Build adds the one
    // the builder last stood at.
    if (index < 0 || index >= Count(element))
        throw Exception("Invalid intermediate code: '" + element.Name + "' is incomplete");
    return Item(element, index);
}

// The test goes by kind; the name serves the message alone and has to be kept in step with the
// kind by the caller.
const TvsILElement& RequiredNamed(const TvsILElement& element, int index, TvsILKind kind, const char* name)
{
    const TvsILElement& child = Required(element, index);
    if (child.Kind != kind)
        throw Exception("Invalid intermediate code: '" + element.Name + "' holds '" + child.Name
                        + "' where '" + name + "' belongs");
    return child;
}

// The alias of that type name among the "types" of a program; nil when
// none.
const TvsILElement* AliasOf(const TvsILElement* program, const std::string& name)
{
    // A null program counts as one without types, so FindType may ask before any program has been
    // entered. With two aliases of one name the first is taken.
    const TvsILElement* types = program ? program->Find(TvsILKind::Types) : nullptr;
    if (!types)
        return nullptr;
    for (const TvsILElement& alias : types->Children) {
        if (SameText(alias.Name, name))
            return &alias;
    }
    return nullptr;
}

// The value a variable of this kind starts with.
TVariant InitialValue(TvsVarType kind)
{
    // An object variable starts as 0, which ObjectIn reads as no object. A Variant starts as Null,
    // so AddMember finds no string, array or object in it and leaves a member such as v.Name to be
    // bound late.
    switch (kind) {
    case TvsVarType::fvtBool: return TVariant(false);
    case TvsVarType::fvtChar:
    case TvsVarType::fvtString: return TVariant(std::string());
    case TvsVarType::fvtInt:
    case TvsVarType::fvtFloat:
    case TvsVarType::fvtClass: return TVariant(int32_t { 0 });
    default: return Null();
    }
}

// The object a Variant holds at compile time: a live object handle.
TObject* ObjectIn(const TVariant& value)
{
    if (!VarTypeIsInteger(VarType(value)))
        return nullptr;
    int64_t handle = value.AsInt64();
    // The range is tested before the cast, because a larger number would be cut down to some other
    // handle: 4294967297 would become 1.
    if (handle <= 0 || handle > std::numeric_limits<TObjectHandle>::max())
        return nullptr;
    return ObjectOfHandle(static_cast<TObjectHandle>(handle));
}

// The value a step's symbol holds now, without running anything: only
// plain variables are looked at; everything else counts as unknown.
TVariant CurrentValue(TvsCustomVariable* symbol)
{
    if (dynamic_cast<TvsVariable*>(symbol) || dynamic_cast<TvsParamItem*>(symbol))
        return symbol->GetPValue();
    return Null();
}

std::unique_ptr<TvsExpression> ConstExpression(TvsScript& script, const TVariant& value)
{
    auto expression = std::make_unique<TvsExpression>(&script);
    expression->AddConst(value);
    expression->Finalize();
    return expression;
}

// A late-bound designator keeps its intermediate code and builds itself
// from it at its first evaluation; a fault there is a run-time error of the
// script. Inside a with block on a Variant the designator starts from the
// block's variable.
class TvsILLateBinding final : public TvsLateBinding {
public:
    // The element is taken by value: the binding is used at run time, when the tree the first
    // builder walked need not be there any more.
    TvsILLateBinding(TvsILElement node, std::string withVariable, TvsSourcePos withPos)
        : FNode(std::move(node))
        , FWithVariable(std::move(withVariable))
        , FWithPos(withPos)
    {
    }

    std::unique_ptr<TvsDesignator> Build(TvsScript& script) override
    {
        // An empty program serves as root, since a single designator is built and nothing is
        // declared. It is made before the builder so that it outlives it.
        TvsILElement root;
        root.Kind = TvsILKind::Program;
        root.Name = "program";
        TvsProgramBuilder builder(script, root, true, nullptr);
        try {
            return builder.BuildLate(script, FNode, FWithVariable, FWithPos);
        } catch (const EvsScriptError&) {
            // A script error passes through with the position it has; any other Exception is
            // turned into a script error, so that it counts as a fault of the script.
            throw;
        } catch (const Exception& e) {
            throw EvsScriptError(e.Message());
        }
    }

private:
    TvsILElement FNode;
    std::string FWithVariable;
    TvsSourcePos FWithPos;
};

} // namespace

TvsProgramBuilder::TvsProgramBuilder(TvsScript& script, const TvsILElement& root, bool declareVars, TSourceText sourceText)
    : FScript(script)
    , FRoot(root)
    , FDeclareVars(declareVars)
    , FSourceText(std::move(sourceText))
{
}

TvsProgramBuilder::~TvsProgramBuilder() = default;

void TvsProgramBuilder::Build()
{
    FWithList.clear();
    FUnitName.clear();
    FErrorPos = {};
    // A fault raised below the builder (a symbol table, a constant
    // evaluated now) stands where the builder last was.
    try {
        DoProgram(FRoot, FScript);
    } catch (const EvsScriptError& e) {
        // A position set nearer the fault is kept; the others get FErrorPos. For an "if" element
        // without children, Required throws a plain Exception, and the message is placed at the
        // "if", where DoStmt last set the position.
        if (e.Position().Known)
            throw;
        throw EvsScriptError(e.Message(), FErrorPos);
    } catch (const Exception& e) {
        throw EvsScriptError(e.Message(), FErrorPos);
    }
}

std::unique_ptr<TvsDesignator> TvsProgramBuilder::BuildLate(TvsScript& script, const TvsILElement& designator,
                                                            const std::string& withVariable, TvsSourcePos withPos)
{
    // Late mode has to be on before the walk. It makes FindVar refuse unknown names instead of
    // declaring them, stops LateBind from putting the work off once more, and leaves out the
    // source text of expressions. FProgram is set by hand because DoProgram does not run here.
    FLate = true;
    FProgram = &FRoot;
    return DoDesignator(designator, script, TEmit::None, withVariable, withPos);
}

// --- names and types

void TvsProgramBuilder::ErrorPos(const TvsILElement& element)
{
    FErrorPos = element.Pos;
}

// Does not return. Callers count on that and use a pointer right after the test that would have
// failed, as FindClass does with cls.
void TvsProgramBuilder::Fail(const std::string& message)
{
    throw EvsScriptError(message, FErrorPos);
}

void TvsProgramBuilder::CheckIdent(TvsScript& script, const std::string& name)
{
    if (name.empty())
        Fail("Invalid intermediate code: a declaration without a name");
    // The search is confined to the script's own table, so a local may bear the name of a global.
    // Units are built into the script that uses them, so a name declared in both a unit and its
    // user is refused here.
    if (script.FindLocal(name))
        Fail(SIdRedeclared + Quote(name));
}

TvsClassVariable* TvsProgramBuilder::FindClass(TvsScript& script, const std::string& name)
{
    TvsClassVariable* cls = script.FindClass(name);
    if (!cls)
        Fail(SUnknownType + Quote(name));
    return cls;
}

// The order of the operands matters: a is what receives the value (variable, parameter or
// assignment target), b is what is put into it.
void TvsProgramBuilder::CheckTypeCompatibility(TvsScript& script, const TvsCustomVariable& a, const TvsCustomVariable& b)
{
    if (!AssignCompatible(a, b, &script))
        Fail(SIncompatibleTypes + ": " + Quote(a.GetFullTypeName()) + ", " + Quote(b.GetFullTypeName()));
}

TvsCustomVariable* TvsProgramBuilder::FindVar(TvsScript& script, const std::string& name)
{
    if (TvsCustomVariable* found = script.Find(name))
        return found;
    // When the language needs no declarations, an unknown name becomes a Variant on the spot. In
    // late mode it remains an error, so a misspelt member cannot turn into a new variable while
    // the script runs.
    if (FDeclareVars || FLate || name.empty())
        Fail(SIdUndeclared + Quote(name));
    auto variable = std::make_unique<TvsVariable>(name, TvsVarType::fvtVariant, "");
    variable->SetSourcePos(FErrorPos);
    TvsVariable* raw = variable.get();
    // The variable goes into the main script even when a procedure was the first to use it, so
    // that other procedures meet the same one. The raw pointer is taken beforehand because the
    // move empties the smart pointer while the object stays where it is. Callers set FErrorPos
    // first, as it becomes the variable's source position.
    FScript.Add(name, std::move(variable));
    return raw;
}

TvsTypeRec TvsProgramBuilder::FindType(TvsScript& script, const std::string& typeName)
{
    std::string name = typeName;
    // Aliases of the program being built come before those of the root, so a unit or procedure may
    // give a name its own meaning. One step is followed: if A stands for B, then B is looked up as
    // a symbol and not as a further alias.
    const TvsILElement* alias = AliasOf(FProgram, name);
    if (!alias)
        alias = AliasOf(&FRoot, name);
    if (alias)
        name = alias->Kind == TvsILKind::Alias ? alias->Text : std::string();
    TvsCustomVariable* item = script.Find(name);
    // The name returned is the symbol's own, not the one written in the script, so spelling
    // differences do not reach later comparisons of types.
    if (dynamic_cast<TvsTypeVariable*>(item))
        return MakeTypeRec(StrToVarType(name, &script), item->GetName());
    // An enumeration or set a module registered names its own type.
    if (item && item->GetKind() == TvsVarType::fvtEnum && SameText(item->GetTypeName(), item->GetName()))
        return MakeTypeRec(TvsVarType::fvtEnum, item->GetName());
    TvsClassVariable* cls = FindClass(script, name);
    return MakeTypeRec(TvsVarType::fvtClass, cls->GetName());
}

// --- programs and declarations

void TvsProgramBuilder::DoProgram(const TvsILElement& element, TvsScript& script)
{
    const TvsILElement* previous = FProgram;
    FProgram = &element;
    // Pass1 has to be finished before any statement is built: DoProc2 finds each procedure through
    // the record Pass1 leaves in FDeclared. FProgram is put back afterwards because units and
    // procedure bodies come through here from within an outer program.
    Pass1(element, script);
    DoCompoundStmt(element, script, script.GetRootStatement());
    FProgram = previous;
}

// Declares every procedure and function of this level, wherever a statement
// holds it, so that a call may come before the declaration. Procedure bodies
// and units declare their own.
void TvsProgramBuilder::Pass1(const TvsILElement& element, TvsScript& script)
{
    for (int i = 0; i < Count(element); ++i) {
        const TvsILElement& child = Item(element, i);
        switch (child.Kind) {
        case TvsILKind::Procedure: DoProc1(child, script, false); break;
        case TvsILKind::Function: DoProc1(child, script, true); break;
        case TvsILKind::Uses:
        case TvsILKind::Expr:
        case TvsILKind::Dsgn:
        case TvsILKind::Types:
        case TvsILKind::Parameters: break;
        default: Pass1(child, script); break;
        }
    }
}

// The script and the list are separate things: names are resolved and declared in the script,
// while statements go to the list. The body of an "if" thus has its own list but shares the script
// around it.
void TvsProgramBuilder::DoCompoundStmt(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    for (int i = 0; i < Count(element); ++i)
        DoStmt(Item(element, i), script, list);
}

void TvsProgramBuilder::DoStmt(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    ErrorPos(element);
    switch (element.Kind) {
    case TvsILKind::AssignStmt: DoAssign(element, script, list); break;
    case TvsILKind::CallStmt: DoCall(element, script, list); break;
    case TvsILKind::IfStmt: DoIf(element, script, list); break;
    case TvsILKind::CaseStmt: DoCase(element, script, list); break;
    case TvsILKind::ForStmt: DoFor(element, script, list, false); break;
    case TvsILKind::VbForStmt: DoFor(element, script, list, true); break;
    case TvsILKind::CppForStmt: DoCppFor(element, script, list); break;
    case TvsILKind::WhileStmt: DoWhile(element, script, list); break;
    case TvsILKind::RepeatStmt: DoRepeat(element, script, list); break;
    case TvsILKind::TryStmt: DoTry(element, script, list); break;
    case TvsILKind::Break:
        list.AddStatement(std::make_unique<TvsBreakStmt>(&script, element.Pos.Text(), FUnitName));
        break;
    case TvsILKind::Continue:
        list.AddStatement(std::make_unique<TvsContinueStmt>(&script, element.Pos.Text(), FUnitName));
        break;
    case TvsILKind::Exit:
        list.AddStatement(std::make_unique<TvsExitStmt>(&script, element.Pos.Text(), FUnitName));
        break;
    case TvsILKind::Return: DoReturn(element, script, list); break;
    case TvsILKind::With: DoWith(element, script, list); break;
    case TvsILKind::Delete: DoDelete(element, script, list); break;
    // What is not a statement stands in no line of the program's line map.
    case TvsILKind::CompoundStmt: DoCompoundStmt(element, script, list); return;
    case TvsILKind::Uses: DoUses(element, script); return;
    case TvsILKind::Var: DoVar(element, script, list); return;
    case TvsILKind::Const: DoConst(element, script); return;
    case TvsILKind::Procedure:
    case TvsILKind::Function: DoProc2(element); return;
    // Elements that are no statements have to be passed over quietly. DoProc2 sends a whole
    // procedure element through DoProgram, so its name, result type and parameters arrive here
    // along with the body.
    default: return;
    }
    // The line map of the program tells a debugger where a statement stands.
    FScript.AddCodeLine(FUnitName, element.Pos.Text());
}

void TvsProgramBuilder::DoVar(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    for (int i = 0; i < Count(element); ++i) {
        const TvsILElement& child = Item(element, i);
        if (child.Kind != TvsILKind::Ident)
            continue;
        ErrorPos(child);
        CheckIdent(script, child.Text);
        CreateVar(element, script, i, false, nullptr, &list);
    }
}

// Makes the variable or parameter whose identifier stands at identIndex; type, array and initial
// value are read from its siblings. For "a, b: Integer" the children are two identifiers and a
// type, and the caller comes once with index 0 and once with index 1. A declaration without a type
// gives a Variant. With a procedure the result is a parameter and list is not used.
TvsCustomVariable* TvsProgramBuilder::CreateVar(const TvsILElement& element, TvsScript& script, int identIndex, bool byRef,
                                                TvsProcVariable* procedure, TvsStatement* list)
{
    const TvsILElement& ident = Item(element, identIndex);
    std::string name = ident.Text;
    TvsSourcePos position = ident.Pos;
    int typeAt = element.IndexOf(TvsILKind::Type);
    std::string typeName = typeAt < 0 ? "Variant" : Item(element, typeAt).Text;
    bool typeFirst = typeAt == 0;
    // An unknown type is reported at the type's own place; the position then returns to the
    // identifier for what follows.
    if (typeAt >= 0)
        ErrorPos(Item(element, typeAt));
    TvsTypeRec type = FindType(script, typeName);
    ErrorPos(ident);

    const TvsILElement* array = nullptr;
    const TvsILElement* init = nullptr;
    // When the type stands first, as in "int a = 1, b = 2", the search for a stops at b, so a gets
    // 1 and not 2. When the type follows the names, the search runs past the other identifiers,
    // and they share the array or initial value that comes after.
    for (int i = identIndex + 1; i < Count(element); ++i) {
        const TvsILElement& child = Item(element, i);
        if (child.Kind == TvsILKind::Ident && typeFirst)
            break;
        if (child.Kind == TvsILKind::Array)
            array = &child;
        else if (child.Kind == TvsILKind::Init)
            init = &child;
    }

    TVariant value = InitialValue(type.Typ);
    std::unique_ptr<TvsArrayHelper> helper;
    TvsVarType kind = type.Typ;
    // An array variable has kind fvtArray, while its helper carries the element type and the
    // number of dimensions. MakeArray fills dims, so it has to come before the helper is made.
    if (array) {
        int dims = 0;
        value = MakeArray(*array, script, dims);
        helper = std::make_unique<TvsArrayHelper>("", dims, type.Typ, type.TypeName);
        kind = TvsVarType::fvtArray;
    }

    std::unique_ptr<TvsCustomVariable> variable;
    TvsParamItem* param = nullptr;
    if (procedure) {
        auto item = std::make_unique<TvsParamItem>(name, kind, type.TypeName, init != nullptr, byRef);
        param = item.get();
        variable = std::move(item);
    } else if (kind == TvsVarType::fvtChar || kind == TvsVarType::fvtString) {
        variable = std::make_unique<TvsStringVariable>(name, type.TypeName);
        variable->SetKind(kind);
    } else {
        variable = std::make_unique<TvsVariable>(name, kind, type.TypeName);
    }
    variable->SetValue(value);
    variable->SetSourcePos(position);
    TvsCustomVariable* raw = variable.get();
    // The variable points to its helper and the script owns it, under an empty name. The link is
    // set before the move, since helper is null afterwards. AddMember later takes the helper from
    // here to index the variable.
    if (helper) {
        raw->SetRefItem(helper.get());
        script.Add("", std::move(helper));
    }

    if (param) {
        // A default value is worked out once, while building, and not at each call. For a
        // parameter b = 5, the 5 is stored here, and FinishDesignator passes it when a call leaves
        // b out.
        if (init) {
            ErrorPos(*init);
            std::unique_ptr<TvsExpression> expression = DoExpression(Required(*init, 0), script);
            // A nameless variable of the declared type stands in as the receiving side of the
            // check.
            TvsVariable scratch("", type.Typ, type.TypeName);
            CheckTypeCompatibility(script, scratch, *expression);
            param->SetValue(expression->GetValue());
        }
        param->SetDefValue(param->GetPValue());
        // Ownership goes from the general pointer to the procedure; the cast is sound because this
        // branch has put a TvsParamItem into variable.
        procedure->AddProcParam(std::unique_ptr<TvsParamItem>(static_cast<TvsParamItem*>(variable.release())));
        return raw;
    }

    script.Add(name, std::move(variable));
    // Unlike a parameter's default, this value is assigned when the script runs, by a statement
    // placed where the declaration stands. The variable is already in the script, so the
    // expression may name it.
    if (init && list) {
        ErrorPos(*init);
        std::unique_ptr<TvsExpression> expression = DoExpression(Required(*init, 0), script);
        CheckTypeCompatibility(script, *raw, *expression);
        auto target = std::make_unique<TvsDesignator>(&script);
        target->AddStep(raw, position);
        target->Finalize();
        auto statement = std::make_unique<TvsAssignmentStmt>(&script, init->Pos.Text(), FUnitName);
        statement->SetDesignator(vsOptimizeDesignator(std::move(target)));
        statement->SetExpression(std::move(expression));
        statement->Optimize();
        list->AddStatement(std::move(statement));
        FScript.AddCodeLine(FUnitName, init->Pos.Text());
    }
    return raw;
}

// The bounds are all checked before anything is allocated: a declaration
// cannot ask for more memory than a variant array may hold.
TVariant TvsProgramBuilder::MakeArray(const TvsILElement& array, TvsScript& script, int& dims)
{
    std::vector<int32_t> bounds;
    int64_t elements = 1;
    for (int i = 0; i < Count(array); ++i) {
        const TvsILElement& dim = Item(array, i);
        if (dim.Kind != TvsILKind::Dim)
            continue;
        ErrorPos(dim);
        int64_t low = 0;
        int64_t high = 0;
        // Two expressions are the lower and upper bound, one is a count starting from 0. So 1..5
        // gives five elements, and 10 gives the bounds 0 and 9.
        if (Count(dim) >= 2) {
            low = ScriptIndexOf(Evaluate(Required(dim, 0), script));
            high = ScriptIndexOf(Evaluate(Required(dim, 1), script));
        } else {
            int64_t count = ScriptIndexOf(Evaluate(Required(dim, 0), script));
            high = count - 1;
            if (count < 1)
                Fail("Invalid array size: " + std::to_string(count));
        }
        // Working out the bounds has moved the position into their expressions; the faults below
        // concern the dimension as a whole.
        ErrorPos(dim);
        if (high < low)
            Fail("Invalid array bounds: " + std::to_string(low) + ".." + std::to_string(high));
        // The product is held against the limit after each dimension: 1..100 by 1..100 counts
        // 10000 elements before anything is created.
        elements *= high - low + 1;
        if (elements > MaxVarArrayElements)
            Fail("Array too large: more than " + std::to_string(MaxVarArrayElements) + " elements");
        bounds.push_back(static_cast<int32_t>(low));
        bounds.push_back(static_cast<int32_t>(high));
    }
    if (bounds.empty())
        bounds = { 0, 0 };
    // The bounds lie in pairs: 1..5 followed by a count of 3 gives {1, 5, 0, 2}, which makes two
    // dimensions. An array without any dimension has become {0, 0} above, a single element at
    // index 0.
    dims = static_cast<int>(bounds.size() / 2);
    if (dims > kMaxArrayDims)
        Fail("Too many array dimensions: " + std::to_string(dims) + ", at most "
                        + std::to_string(kMaxArrayDims));
    return VarArrayCreate(bounds, varVariant);
}

// Computes the value while building, so the expression sees the symbols with what they hold now
// and not what the script will give them. The position is set again because a fault in GetValue
// belongs to the whole expression.
TVariant TvsProgramBuilder::Evaluate(const TvsILElement& element, TvsScript& script)
{
    std::unique_ptr<TvsExpression> expression = DoExpression(element, script);
    ErrorPos(element);
    return expression->GetValue();
}

void TvsProgramBuilder::DoConst(const TvsILElement& element, TvsScript& script)
{
    const TvsILElement& ident = Required(element, 0);
    ErrorPos(ident);
    std::string name = ident.Text;
    CheckIdent(script, name);
    std::unique_ptr<TvsExpression> expression = DoExpression(Required(element, 1), script);
    ErrorPos(Required(element, 1));
    // The constant is computed here once and takes its kind and type from the expression. It
    // enters the script afterwards, so the expression is built before the new symbol exists. Being
    // read-only, it is refused as a loop variable by DoFor.
    TVariant value = expression->GetValue();
    auto constant = std::make_unique<TvsVariable>(name, expression->GetKind(), expression->GetTypeName());
    constant->SetValue(value);
    constant->SetReadOnly(true);
    constant->SetSourcePos(ident.Pos);
    script.Add(name, std::move(constant));
}

// Declares the head of a procedure: name, result and parameters. The body waits for DoProc2, when
// all names of the level are known. A function without a result type returns a Variant.
void TvsProgramBuilder::DoProc1(const TvsILElement& element, TvsScript& script, bool isFunction)
{
    ErrorPos(element);
    TvsTypeRec result = MakeTypeRec(TvsVarType::fvtVariant, "");
    std::string resultName;
    if (isFunction) {
        if (const TvsILElement* type = element.Find(TvsILKind::Type)) {
            ErrorPos(*type);
            resultName = type->Text;
            result = FindType(script, resultName);
        } else {
            result = FindType(script, "Variant");
        }
    }
    const TvsILElement* nameItem = element.Find(TvsILKind::Name);
    if (!nameItem)
        Fail("Invalid intermediate code: '" + element.Name + "' without a name");
    ErrorPos(*nameItem);
    std::string name = nameItem->Text;
    CheckIdent(script, name);
    // A function of type "void" is declared as a procedure. Its type has been through FindType all
    // the same, so the script must know that name.
    bool function = isFunction && !SameText(resultName, "void");
    auto procedure = std::make_unique<TvsProcVariable>(
        name, function ? result.Typ : TvsVarType::fvtVariant, function ? result.TypeName : "", &script,
        function ? TvsProcVariable::TKind::Function : TvsProcVariable::TKind::Procedure);
    procedure->SetSourcePos(element.Pos);
    TvsProcVariable* raw = procedure.get();
    script.Add(name, std::move(procedure));
    // The address of the element is the key by which DoProc2 finds the procedure again, so the
    // tree must not be moved or copied between the two passes.
    FDeclared[&element] = raw;
    const TvsILElement* previous = FProgram;
    // Parameter types are looked up with the procedure's own element as the program, so aliases
    // declared inside it apply to them. The result type was resolved above, with the aliases of
    // the surrounding program.
    FProgram = &element;
    for (int i = 0; i < Count(element); ++i) {
        if (Item(element, i).Kind == TvsILKind::Parameters)
            DoParameters(Item(element, i), *raw);
    }
    FProgram = previous;
}

// There are two marks for passing by reference. One before a group covers the whole group: the
// mark followed by the group (a, b) makes both references. One inside a group covers the next
// identifier alone: in (mark, a, b) a is a reference and b a value. Each flag is cleared once it
// has served.
void TvsProgramBuilder::DoParameters(const TvsILElement& element, TvsProcVariable& procedure)
{
    bool groupByRef = false;
    for (int i = 0; i < Count(element); ++i) {
        const TvsILElement& group = Item(element, i);
        if (group.Kind == TvsILKind::VarParams) {
            groupByRef = true;
            continue;
        }
        if (group.Kind != TvsILKind::Var)
            continue;
        bool byRef = false;
        for (int j = 0; j < Count(group); ++j) {
            const TvsILElement& child = Item(group, j);
            if (child.Kind == TvsILKind::VarParam) {
                byRef = true;
            } else if (child.Kind == TvsILKind::Ident) {
                ErrorPos(child);
                CheckIdent(procedure.GetLocalScript(), child.Text);
                CreateVar(group, procedure.GetLocalScript(), j, groupByRef || byRef, &procedure, nullptr);
                byRef = false;
            }
        }
        groupByRef = false;
    }
}

void TvsProgramBuilder::DoProc2(const TvsILElement& element)
{
    auto at = FDeclared.find(&element);
    if (at == FDeclared.end())
        Fail("Invalid intermediate code: a procedure outside its block");
    // The body is a program of its own, built in the procedure's local script. This runs Pass1 on
    // it too, which declares the procedures nested inside.
    DoProgram(element, at->second->GetLocalScript());
}

// The unit is built into the same script, so its declarations are visible to the statements that
// follow. FUnitName is switched meanwhile, so that statements and line map entries name the unit,
// and is put back at the end.
void TvsProgramBuilder::DoUses(const TvsILElement& element, TvsScript& script)
{
    std::string previous = FUnitName;
    FUnitName = element.Text;
    std::string code;
    // The host may supply ready intermediate code for the unit. If it leaves the text empty, the
    // program elements nested in this one are built instead.
    if (FScript.OnGetILUnit)
        FScript.OnGetILUnit(FScript, FUnitName, code);
    if (!code.empty()) {
        // The unit's elements are looked up by address while it builds:
        // its code lives as long as the builder.
        TvsXMLDocument document;
        TMemoryStream stream;
        stream.WriteBuffer(code.data(), static_cast<int64_t>(code.size()));
        stream.SetPosition(0);
        try {
            document.LoadFromStream(stream);
        } catch (const EvsXMLFormatError& e) {
            Fail("Invalid intermediate code of unit '" + FUnitName + "': " + e.MessageAtOffset());
        } catch (const Exception& e) {
            Fail("Invalid intermediate code of unit '" + FUnitName + "': " + e.Message());
        }
        // Each unit's tree has its own heap object, so its elements keep their addresses when a
        // unit used inside this one adds another entry to the vector. FDeclared depends on those
        // addresses.
        FUnitCode.push_back(std::make_unique<TvsILElement>(vsReadILElement(*document.Root())));
        DoProgram(*FUnitCode.back(), script);
    } else {
        for (int i = 0; i < Count(element); ++i) {
            if (Item(element, i).Kind == TvsILKind::Program)
                DoProgram(Item(element, i), script);
        }
    }
    FUnitName = previous;
}

// --- designators, sets and expressions

// The building of one designator: the steps made so far and what the next
// child of its element may be.
struct TvsProgramBuilder::TDesignatorBuild {
    TvsScript& Script;
    // What the designator is built for: plain use, making an object (a Create step is put after
    // the class), or freeing one (a Free step is put at the end).
    TEmit Emit;
    std::unique_ptr<TvsDesignator> Designator;
    // The steps after an automation object are its members, called by name.
    bool Automation { false };
    // The rest is bound at run time: nothing more is built now.
    bool LateBound { false };
    // A name a with block on a Variant could not bind now: the binding
    // starts from the block's variable.
    std::string LateWith {};
    TvsSourcePos LateWithPos {};

    // Needs at least one step; callers that may meet an empty designator test Count first.
    TvsDesignatorItem* Last() const { return Designator->GetItem(Designator->Count() - 1); }
};

TvsProgramBuilder::THead TvsProgramBuilder::ResolveHead(TvsScript& script, const std::string& name)
{
    // Inside with blocks, a member of a with object before any other name:
    // the innermost block of this script whose class has the member.
    for (auto entry = FWithList.rbegin(); entry != FWithList.rend(); ++entry) {
        // A block opened by another script is skipped: a procedure body does not see the with
        // blocks of the code around it.
        if (entry->Script != &script)
            continue;
        TvsVarType kind = entry->Variable->GetKind();
        if (kind == TvsVarType::fvtVariant) {
            // Whether a Variant's object has such a member cannot be told now. A name the script
            // knows keeps its meaning and the search goes on outwards; an unknown one is left to
            // run time. In "with v do Caption := s", Caption is bound late when no symbol has that
            // name.
            if (!FLate && !script.Find(name))
                return { THead::TKind::LateBound, entry->Variable };
            continue;
        }
        if (kind != TvsVarType::fvtClass)
            continue;
        TvsClassVariable* cls = script.FindClass(entry->Variable->GetTypeName());
        if (cls && cls->Find(name))
            return { THead::TKind::WithMember, entry->Variable };
    }
    // Reached when no block claims the name. This call may declare the name as a new Variant or
    // fail, so it has to come after the blocks have been asked.
    TvsCustomVariable* symbol = FindVar(script, name);
    if (dynamic_cast<TvsClassVariable*>(symbol))
        return { THead::TKind::Class, symbol };
    if (symbol->GetKind() == TvsVarType::fvtVariant && vsIsAutomationObject(CurrentValue(symbol)))
        return { THead::TKind::Automation, symbol };
    return { THead::TKind::Local, symbol };
}

void TvsProgramBuilder::OpenWith(const std::string& name, TvsCustomVariable& variable, TvsScript& script)
{
    FWithList.push_back({ name, &variable, &script });
}

// A late-bound designator keeps its element and builds from it at run time,
// when the values it passes through are known. Run time does not bind late
// again: a name it cannot resolve then is an error.
bool TvsProgramBuilder::LateBind(TDesignatorBuild& build, bool dropAfterFirst)
{
    // False tells the caller that nothing was put off, so it has to report the fault itself.
    if (FLate)
        return false;
    // The whole element is built again at run time, so the steps made so far are not needed for
    // that. Of a designator a.b.c just the step for a stays.
    if (dropAfterFirst) {
        while (build.Designator->Count() > 1)
            build.Designator->Remove(build.Last());
    }
    build.LateBound = true;
    return true;
}

std::unique_ptr<TvsDesignator> TvsProgramBuilder::DoDesignator(const TvsILElement& element, TvsScript& script,
                                                               TEmit emit, const std::string& withVariable,
                                                               TvsSourcePos withPos)
{
    TDesignatorBuild build { script, emit, std::make_unique<TvsDesignator>(&script) };
    // With the block's variable as first step, the children that follow count as later steps. For
    // the variable "0" and the name Caption the steps are "0" and then Caption as its member,
    // which is what the with block means.
    if (!withVariable.empty()) {
        FErrorPos = withPos;
        build.Designator->AddStep(FindVar(script, withVariable), withPos);
    }
    // A name, a bracket and its index are separate children: a[i] comes as the node a, the node
    // "[" and an expression. The first makes a step, the second a helper step or a mark on the
    // step before, and the expression becomes an argument of the last step. The loop ends once the
    // rest is left to run time.
    for (int i = 0; i < Count(element) && !build.LateBound; ++i) {
        const TvsILElement& child = Item(element, i);
        FErrorPos = child.Pos;
        if (child.Kind == TvsILKind::Expr) {
            AddArgument(build, child);
        } else if (child.Kind == TvsILKind::Addr) {
            AddAddress(build, element, i);
            break;
        } else if (child.Kind == TvsILKind::Node) {
            AddNode(build, child);
        }
    }
    if (build.LateBound)
        return FinishLate(build, element);
    return FinishDesignator(build);
}

// designator -> ... "(" exprlist ")": an argument of the last step.
void TvsProgramBuilder::AddArgument(TDesignatorBuild& build, const TvsILElement& child)
{
    if (build.Designator->Count() == 0)
        Fail("Invalid intermediate code: an argument before its name");
    TvsDesignatorItem* last = build.Last();
    std::unique_ptr<TvsExpression> argument = DoExpression(child, build.Script);
    if (build.Automation) {
        // An automation member has no declared parameters, so one is added for each argument to
        // keep the two counts equal. The limit is tested before the parameter is added.
        if (last->Count() >= TvsOLEHelper::kMaxArguments)
            Fail("Too many actual parameters");
        last->GetRef()->AddParam(std::make_unique<TvsParamItem>("", TvsVarType::fvtVariant, "", false, false));
    }
    last->AddArgument(std::move(argument));
}

// designator -> "@" ident: a procedure passed by its name, as a string.
void TvsProgramBuilder::AddAddress(TDesignatorBuild& build, const TvsILElement& element, int index)
{
    // The mark and one name must be the whole designator. "@Foo" then yields an unnamed string
    // variable holding "Foo", which the script owns. Whether Foo exists is not looked up here.
    if (Count(element) != 2 || index != 0 || Item(element, 1).Kind != TvsILKind::Node)
        Fail(SVarRequired);
    auto text = std::make_unique<TvsStringVariable>("", "String");
    text->SetValue(TVariant(Item(element, 1).Text));
    build.Designator->AddStep(text.get(), Item(element, 0).Pos);
    build.Script.Add("", std::move(text));
}

// designator -> ident { "." word | "[" exprlist "]" }: a name or an index.
void TvsProgramBuilder::AddNode(TDesignatorBuild& build, const TvsILElement& child)
{
    const std::string& text = child.Text;
    bool bracket = text == "[";
    if (build.Automation) {
        // A bracket makes no step here: the index that follows becomes an argument of the member
        // before it. So Cells[1] on an automation object is the member Cells with the argument 1.
        if (!bracket)
            AddAutomationMember(build, child);
        return;
    }
    if (build.Designator->Count() > 0) {
        AddMember(build, child);
        return;
    }
    if (bracket)
        Fail("Invalid intermediate code: an index without a name");
    THead head = ResolveHead(build.Script, text);
    switch (head.Kind) {
    case THead::TKind::LateBound:
        build.LateBound = true;
        build.LateWith = head.Symbol->GetName();
        build.LateWithPos = child.Pos;
        return;
    case THead::TKind::WithMember:
        // One name gives two steps, the block's variable and then the member of its class, as if
        // the script had written the object out in front.
        build.Designator->AddStep(head.Symbol, child.Pos);
        AddMember(build, child);
        return;
    case THead::TKind::Local:
    case THead::TKind::Class:
    case THead::TKind::Automation:
        build.Designator->AddStep(head.Symbol, child.Pos);
        break;
    }
    if (build.Emit != TEmit::Create)
        return;
    if (head.Kind != THead::TKind::Class)
        Fail(SClassRequired);
    // For "new TFoo(1)" the steps are the class and its Create. Create is then the last step, so
    // the argument 1 that follows goes to it.
    TvsCustomVariable* create = static_cast<TvsClassVariable*>(head.Symbol)->Find("Create");
    if (!create)
        Fail(SIdUndeclared + Quote("Create"));
    build.Designator->AddStep(create, child.Pos);
}

void TvsProgramBuilder::AddAutomationMember(TDesignatorBuild& build, const TvsILElement& child)
{
    auto helper = std::make_unique<TvsOLEHelper>(child.Text);
    build.Designator->AddStep(helper.get(), child.Pos);
    build.Script.Add("", std::move(helper));
}

// A later step: what it may be follows from the step before.
void TvsProgramBuilder::AddMember(TDesignatorBuild& build, const TvsILElement& child)
{
    TvsScript& script = build.Script;
    const std::string& text = child.Text;
    bool bracket = text == "[";
    TvsSourcePos position = child.Pos;
    TvsDesignatorItem* previous = build.Last();
    TvsCustomVariable* ref = previous->GetRef();
    auto* method = dynamic_cast<TvsMethodHelper*>(ref);
    // The first bracket after an indexed property only marks the step, and the index becomes an
    // argument of that same step. In Items[0][1] the mark is already set when the second bracket
    // comes, so that one is applied to the value Items[0] yields.
    if (method && method->GetIndexMethod() && !previous->GetIndexed()) {
        if (!bracket)
            Fail(SIndexRequired);
        previous->SetIndexed(true);
        return;
    }
    TvsVarType kind = ref->GetKind();
    std::string typeName = ref->GetTypeName();
    if (kind == TvsVarType::fvtVariant) {
        // A Variant is taken for what it holds now.
        TVariant value = CurrentValue(ref);
        if (VarIsStr(value)) {
            kind = TvsVarType::fvtString;
        } else if (vsIsAutomationObject(value)) {
            // With the flag set, the child is sent through AddNode again and taken as an
            // automation member; all later children go that way directly.
            build.Automation = true;
            AddNode(build, child);
            return;
        } else if (VarIsArray(value)) {
            if (!bracket)
                Fail(SIndexRequired);
            build.Designator->AddStep(FindVar(script, "__ArrayHelper"), position);
            return;
        } else if (TObject* object = ObjectIn(value)) {
            kind = TvsVarType::fvtClass;
            typeName = ClassNameOf(object);
        } else {
            // The Variant holds nothing that shows its type, as when the script has yet to assign
            // it. While building, the decision is put off; at run time it is an error.
            if (LateBind(build, false))
                return;
            Fail(SIdUndeclared + Quote(text));
        }
    }
    // Characters are reached by index and nothing else: s[1] becomes the step s and the step
    // __StringHelper with the argument 1, while s.Name is refused.
    if (kind == TvsVarType::fvtString || kind == TvsVarType::fvtChar) {
        if (!bracket)
            Fail(SStringError);
        build.Designator->AddStep(FindVar(script, "__StringHelper"), position);
        return;
    }
    if (kind == TvsVarType::fvtClass || kind == TvsVarType::fvtConstructor) {
        AddClassMember(build, child, ref, typeName);
        return;
    }
    if (kind == TvsVarType::fvtArray) {
        // An array declared in the script has the helper CreateVar gave it, which knows its bounds
        // and element type. Something that is no TvsVariable, such as a function's result, uses
        // the general __ArrayHelper. A plain variable without a helper of its own is refused.
        TvsCustomVariable* helper = dynamic_cast<TvsArrayHelper*>(ref->GetRefItem()) ? ref->GetRefItem() : nullptr;
        if (!helper && dynamic_cast<TvsVariable*>(ref) == nullptr)
            helper = FindVar(script, "__ArrayHelper");
        if (!helper)
            Fail(SArrayRequired);
        if (!bracket)
            Fail(SIndexRequired);
        build.Designator->AddStep(helper, position);
        return;
    }
    Fail(SArrayRequired);
}

// A member of a class, its default property for "[", or a component the
// object owns; a member an object not there yet may have is bound late.
void TvsProgramBuilder::AddClassMember(TDesignatorBuild& build, const TvsILElement& child, TvsCustomVariable* ref,
                                       const std::string& typeName)
{
    TvsScript& script = build.Script;
    const std::string& text = child.Text;
    TvsSourcePos position = child.Pos;
    TvsClassVariable* cls = FindClass(script, typeName);
    if (text == "[") {
        TvsMethodHelper* property = cls->GetDefProperty();
        if (!property)
            Fail(FormatScriptMessage(SClassError, DefaultScriptMessage("SClassError"), typeName));
        // The bracket is used up by choosing the default property, so the step is marked as
        // indexed at once. Otherwise AddMember would ask for another bracket before the next
        // child.
        build.Designator->AddStep(property, position)->SetIndexed(true);
        return;
    }
    // A member of the class comes before a component of the same name.
    if (TvsCustomVariable* member = cls->Find(text)) {
        build.Designator->AddStep(member, position);
        return;
    }
    // The name may still be a component the object owns, which takes a live object to find out. If
    // there is none yet, the designator is bound late.
    TObject* object = ObjectIn(CurrentValue(ref));
    if (!object) {
        if (LateBind(build, true))
            return;
        Fail(SIdUndeclared + Quote(text));
    }
    auto* owner = dynamic_cast<TComponent*>(object);
    TComponent* component = owner ? owner->FindComponent(text) : nullptr;
    if (!component)
        Fail(SIdUndeclared + Quote(text));
    auto reference = std::make_unique<TvsVariable>("", TvsVarType::fvtClass, ClassNameOf(component));
    // The component is found now and kept by its handle in an unnamed read-only variable, so the
    // script does not search for it by name again.
    reference->SetValue(TVariant(int32_t { HandleOfObject(component) }));
    reference->SetReadOnly(true);
    build.Designator->AddStep(reference.get(), position);
    script.Add("", std::move(reference));
}

std::unique_ptr<TvsDesignator> TvsProgramBuilder::FinishLate(TDesignatorBuild& build, const TvsILElement& element)
{
    TvsDesignator& designator = *build.Designator;
    designator.Finalize();
    // Set after Finalize so that these values stand. As a writable Variant the unfinished
    // designator gets past the checks for type and read-only targets that the statements make
    // while building; what it really is shows when it is first evaluated.
    designator.SetKind(TvsVarType::fvtVariant);
    designator.SetTypeName("");
    designator.SetReadOnly(false);
    designator.SetLateBinding(std::make_unique<TvsILLateBinding>(element, build.LateWith, build.LateWithPos));
    return std::move(build.Designator);
}

std::unique_ptr<TvsDesignator> TvsProgramBuilder::FinishDesignator(TDesignatorBuild& build)
{
    TvsScript& script = build.Script;
    std::unique_ptr<TvsDesignator> designator = std::move(build.Designator);
    if (designator->Count() == 0)
        Fail("Invalid intermediate code: a designator without a name");

    // Freeing needs something that is or may be an object. The Free step of TObject has to be
    // added before Finalize, so that it is part of the finished chain and its parameters are
    // checked like the others.
    if (build.Emit == TEmit::Free) {
        TvsVarType kind = designator->GetItem(designator->Count() - 1)->GetRef()->GetKind();
        if (kind != TvsVarType::fvtClass && kind != TvsVarType::fvtVariant)
            Fail(SClassRequired);
        TvsClassVariable* base = FindClass(script, "TObject");
        TvsCustomVariable* free = base->Find("Free");
        if (!free)
            Fail(SIdUndeclared + Quote("Free"));
        designator->AddStep(free, designator->GetItem(designator->Count() - 1)->GetSourcePos());
    }
    designator->Finalize();

    // Arguments against the parameters of what each step calls.
    for (int i = 0; i < designator->Count(); ++i) {
        TvsDesignatorItem* step = designator->GetItem(i);
        TvsCustomVariable* ref = step->GetRef();
        // These steps have no declared parameters to compare with: class names, array helpers, and
        // automation members, whose parameters were made along with their arguments.
        if (dynamic_cast<TvsDesignator*>(ref) || dynamic_cast<TvsClassVariable*>(ref)
            || dynamic_cast<TvsArrayHelper*>(ref) || dynamic_cast<TvsOLEHelper*>(ref))
            continue;
        // The position is set to the step because building later arguments has moved it on.
        if (step->Count() < ref->GetNumberOfRequiredParams()) {
            FErrorPos = step->GetSourcePos();
            Fail(SNotEnoughParams);
        }
        if (step->Count() > ref->ParamCount()) {
            FErrorPos = step->GetSourcePos();
            Fail(STooManyParams);
        }
        // Omitted arguments are filled with the stored defaults. If P takes a and b = 5, the call
        // P(1) has one argument for two parameters, so j runs from 1 to 1 and adds the constant 5.
        // This comes after the check for required parameters, which would otherwise find nothing
        // missing.
        for (int j = step->Count(); j < ref->ParamCount(); ++j)
            step->AddArgument(ConstExpression(script, ref->GetParam(j)->GetDefValue()));
        // A macro receives its arguments as their source text: the types
        // its declaration names describe them and bind nothing.
        for (int j = 0; j < step->Count() && !ref->GetIsMacro(); ++j) {
            TvsCustomVariable* argument = step->GetItem(j);
            if (argument)
                CheckTypeCompatibility(script, *ref->GetParam(j), *argument);
        }
    }
    // Ownership goes in and comes back, so callers must go on with the returned designator.
    return vsOptimizeDesignator(std::move(designator));
}

std::unique_ptr<TvsSetExpression> TvsProgramBuilder::DoSet(const TvsILElement& element, TvsScript& script)
{
    // Order carries the meaning: "1, 5..8" comes as the expressions 1 and 5, a range mark and the
    // expression 8, and the mark joins its two neighbours. Case selectors use the same form.
    auto set = std::make_unique<TvsSetExpression>();
    for (int i = 0; i < Count(element); ++i) {
        const TvsILElement& child = Item(element, i);
        if (child.Kind == TvsILKind::Expr)
            set->AddElement(DoExpression(child, script));
        else if (child.Kind == TvsILKind::Range)
            set->AddRange();
    }
    return set;
}

std::unique_ptr<TvsExpression> TvsProgramBuilder::DoExpression(const TvsILElement& element, TvsScript& script)
{
    ErrorPos(element);
    if (element.Kind != TvsILKind::Expr)
        Fail("Invalid intermediate code: '" + element.Name + "' where an expression belongs");
    auto expression = std::make_unique<TvsExpression>(&script);
    AddExpressionItems(element, script, *expression);
    // The source text is taken between the element's two positions in the current unit. A late
    // builder has none to offer, as it was given no source function.
    if (!FLate && FSourceText)
        expression->SetSource(FSourceText(FUnitName, element.Pos, element.Pos1));
    // Finalize comes when all items are in and returns the place where two types clash, which is
    // nearer the fault than the start of the expression.
    if (std::optional<TvsSourcePos> clash = expression->Finalize()) {
        FErrorPos = *clash;
        Fail(SIncompatibleTypes);
    }
    return expression;
}

void TvsProgramBuilder::AddExpressionItems(const TvsILElement& element, TvsScript& script, TvsExpression& expression)
{
    for (int i = 0; i < Count(element); ++i) {
        const TvsILElement& child = Item(element, i);
        TvsSourcePos position = child.Pos;
        FErrorPos = position;
        expression.SetCurrentPos(position);
        switch (child.Kind) {
        case TvsILKind::Op: {
            // A trailing operator but ")" is left out, whatever its text.
            const std::string& text = child.Text;
            if (text != ")" && i == Count(element) - 1)
                continue;
            TvsOperator op;
            if (!vsOperatorOfText(text, op))
                Fail("Unknown operator '" + AnsiLowerCase(text) + "'");
            expression.AddOperator(op);
            break;
        }
        case TvsILKind::Number:
        case TvsILKind::String: expression.AddConst(ParserStringToVariant(child.Text)); break;
        case TvsILKind::Dsgn: expression.AddDesignator(DoDesignator(child, script, TEmit::None)); break;
        case TvsILKind::New:
            // The class name and the constructor's arguments are one nested designator, and
            // TEmit::Create adds the constructor step to it.
            expression.AddDesignator(DoDesignator(Required(child, 0), script, TEmit::Create));
            break;
        case TvsILKind::Set: expression.AddSet(DoSet(child, script)); break;
        // Items of a nested expression go into the same TvsExpression instead of one of their own,
        // so the whole is one sequence of operands and operators in source order.
        case TvsILKind::Expr: AddExpressionItems(child, script, expression); break;
        default: break;
        }
        // A nested expression has left the current position at its own last item; this takes it
        // back to the child just handled.
        expression.SetCurrentPos(position);
    }
}

// --- statements

void TvsProgramBuilder::DoAssign(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    // "Set x = ..." wraps the assignment it makes.
    if (Count(element) == 1 && Item(element, 0).Kind == TvsILKind::AssignStmt) {
        DoAssign(Item(element, 0), script, list);
        return;
    }
    const TvsILElement& target = Required(element, 0);
    std::string modificator;
    int sourceAt = 1;
    // The source is the second child, or the third when an operator stands between: "x = 1" has
    // two children, "x += 1" has three.
    if (Required(element, 1).Kind == TvsILKind::Modificator) {
        modificator = Item(element, 1).Text;
        sourceAt = 2;
    }
    BuildAssignment(target, modificator, Required(element, sourceAt), element, script, list);
}

void TvsProgramBuilder::BuildAssignment(const TvsILElement& target, const std::string& modificator,
                                        const TvsILElement& source, const TvsILElement& statement, TvsScript& script,
                                        TvsStatement& list)
{
    std::unique_ptr<TvsDesignator> designator = DoDesignator(target, script, TEmit::None);
    // Tested before the source is built, so that a read-only target is reported first and at its
    // own place.
    if (designator->GetReadOnly()) {
        ErrorPos(target);
        Fail(SLeftCantAssigned);
    }
    std::unique_ptr<TvsExpression> expression = DoExpression(source, script);
    CheckTypeCompatibility(script, *designator, *expression);
    std::string mod = modificator;
    // An operator the script wrote is left alone. Without one, Optimize gets the target and mod,
    // and the class of the statement below follows from what mod holds after the call.
    if (mod.empty())
        expression->Optimize(designator.get(), mod);
    std::unique_ptr<TvsAssignmentStmt> assignment;
    std::string position = statement.Pos.Text();
    // The first character decides, so "+=" picks the plus statement. An empty operator is replaced
    // by a blank, which leads to the plain assignment.
    switch (mod.empty() ? ' ' : mod[0]) {
    case '+': assignment = std::make_unique<TvsAssignPlusStmt>(&script, position, FUnitName); break;
    case '-': assignment = std::make_unique<TvsAssignMinusStmt>(&script, position, FUnitName); break;
    case '*': assignment = std::make_unique<TvsAssignMulStmt>(&script, position, FUnitName); break;
    case '/': assignment = std::make_unique<TvsAssignDivStmt>(&script, position, FUnitName); break;
    default: assignment = std::make_unique<TvsAssignmentStmt>(&script, position, FUnitName); break;
    }
    assignment->SetDesignator(std::move(designator));
    assignment->SetExpression(std::move(expression));
    assignment->Optimize();
    list.AddStatement(std::move(assignment));
}

void TvsProgramBuilder::DoCall(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    std::unique_ptr<TvsDesignator> designator = DoDesignator(Required(element, 0), script, TEmit::None);
    auto call = std::make_unique<TvsCallStmt>(&script, element.Pos.Text(), FUnitName);
    // A modificator makes the call change its designator, so the target must be writable, as in an
    // assignment.
    if (const TvsILElement* modificator = element.Find(TvsILKind::Modificator)) {
        if (designator->GetReadOnly()) {
            ErrorPos(*modificator);
            Fail(SLeftCantAssigned);
        }
        call->SetModificator(modificator->Text);
    }
    call->SetDesignator(std::move(designator));
    list.AddStatement(std::move(call));
}

void TvsProgramBuilder::DoIf(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsIfStmt>(&script, element.Pos.Text(), FUnitName);
    statement->SetCondition(DoExpression(Required(element, 0), script));
    // The statement is itself the list of its "then" branch, while the "else" branch has a list of
    // its own. Either may be missing, and children of other kinds are passed over.
    for (int i = 1; i < Count(element); ++i) {
        const TvsILElement& child = Item(element, i);
        if (child.Kind == TvsILKind::ThenStmt)
            DoCompoundStmt(child, script, *statement);
        else if (child.Kind == TvsILKind::ElseStmt)
            DoCompoundStmt(child, script, statement->GetElseStmt());
    }
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoCase(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsCaseStmt>(&script, element.Pos.Text(), FUnitName);
    statement->SetCondition(DoExpression(Required(element, 0), script));
    for (int i = 1; i < Count(element); ++i) {
        const TvsILElement& child = Item(element, i);
        // A selector holds the set of values and one statement: "1, 3..5: s" gives the set of 1
        // and 3 to 5 with s as its body. A selector without exactly these two children is left
        // out.
        if (child.Kind == TvsILKind::CaseSelector) {
            if (Count(child) != 2)
                continue;
            ErrorPos(child);
            auto selector = std::make_unique<TvsCaseSelector>(&script, child.Pos.Text(), FUnitName);
            selector->SetSetExpression(DoSet(RequiredNamed(child, 0, TvsILKind::Set, "set"), script));
            DoStmt(Item(child, 1), script, *selector);
            statement->AddStatement(std::move(selector));
        } else if (i == Count(element) - 1) {
            // A child that is no selector is the "else" part, and counts as such just in the last
            // place.
            DoStmt(child, script, statement->GetElseStmt());
        }
    }
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoFor(const TvsILElement& element, TvsScript& script, TvsStatement& list, bool basic)
{
    const TvsILElement& ident = RequiredNamed(element, 0, TvsILKind::Ident, "ident");
    ErrorPos(ident);
    TvsCustomVariable* variable = FindVar(script, ident.Text);
    TvsVarType kind = variable->GetKind();
    // The loop writes its counter directly, so it takes a variable or parameter that is writable
    // and holds a number or a Variant; properties, strings and constants are refused. FindVar may
    // have declared the counter a moment ago, as a Variant.
    bool plain = (dynamic_cast<TvsVariable*>(variable) || dynamic_cast<TvsParamItem*>(variable))
                 && !dynamic_cast<TvsStringVariable*>(variable) && !variable->GetReadOnly();
    if (!plain || (kind != TvsVarType::fvtInt && kind != TvsVarType::fvtFloat && kind != TvsVarType::fvtVariant))
        Fail(SForError);
    std::string position = element.Pos.Text();
    int at = 1;
    // Start, end and step are all assigned to or compared with the counter, so each is checked
    // against its type.
    auto checked = [&](const TvsILElement& child) {
        std::unique_ptr<TvsExpression> expression = DoExpression(child, script);
        CheckTypeCompatibility(script, *variable, *expression);
        return expression;
    };
    if (basic) {
        auto statement = std::make_unique<TvsVbForStmt>(&script, position, FUnitName);
        statement->SetVariable(variable);
        statement->SetStart(checked(Required(element, at++)));
        statement->SetEnd(checked(Required(element, at++)));
        // An expression after the end value is the step; anything else there is the body. "For i =
        // 1 To 10 Step 2" has the step at index 3 and the body at 4, without the step the body is
        // at 3.
        if (at < Count(element) && Item(element, at).Kind == TvsILKind::Expr)
            statement->SetStep(checked(Item(element, at++)));
        if (at < Count(element))
            DoStmt(Item(element, at), script, *statement);
        list.AddStatement(std::move(statement));
        return;
    }
    auto statement = std::make_unique<TvsForStmt>(&script, position, FUnitName);
    statement->SetVariable(variable);
    statement->SetStart(checked(Required(element, at++)));
    // The mark for counting down stands between start and end, so the index moves past it before
    // the end value is read.
    if (Required(element, at).Kind == TvsILKind::Downto) {
        statement->SetDown(true);
        ++at;
    }
    statement->SetEnd(checked(Required(element, at++)));
    if (at < Count(element))
        DoStmt(Item(element, at), script, *statement);
    list.AddStatement(std::move(statement));
}

// The one expression child is the condition: whatever precedes it is the
// initial part (none, one or several statements), whatever follows it but
// the last is the step, the last is the body.
void TvsProgramBuilder::DoCppFor(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsCppForStmt>(&script, element.Pos.Text(), FUnitName);
    // In "for (i = 0, j = 9; i < j; i++, j--) s" the condition is child 2: children 0 and 1 are
    // the initial part, 3 and 4 the step, and 5 the body. If one child follows the condition, it
    // is the body and there is no step.
    int condition = element.IndexOf(TvsILKind::Expr);
    if (condition < 0)
        Fail("Invalid intermediate code: 'for' without a condition");
    for (int i = 0; i < condition; ++i)
        DoStmt(Item(element, i), script, statement->GetFirstStmt());
    statement->SetCondition(DoExpression(Item(element, condition), script));
    for (int i = condition + 1; i < Count(element) - 1; ++i)
        DoStmt(Item(element, i), script, statement->GetSecondStmt());
    if (condition + 1 < Count(element))
        DoStmt(Item(element, Count(element) - 1), script, *statement);
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoWhile(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsWhileStmt>(&script, element.Pos.Text(), FUnitName);
    statement->SetCondition(DoExpression(Required(element, 0), script));
    if (Count(element) > 1)
        DoStmt(Item(element, 1), script, *statement);
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoRepeat(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsRepeatStmt>(&script, element.Pos.Text(), FUnitName);
    // Read from the back: the inverse mark, if there is one, is last and the condition stands
    // before it. Of four children with a mark, 0 and 1 are the body and 2 the condition.
    int last = Count(element) - 1;
    if (last >= 0 && Item(element, last).Kind == TvsILKind::Inverse) {
        statement->SetInverse(true);
        --last;
    }
    const TvsILElement& condition = Required(element, last);
    for (int i = 0; i < last; ++i)
        DoStmt(Item(element, i), script, *statement);
    // Built after the body although it was located first, so that it can use variables declared
    // inside the loop.
    statement->SetCondition(DoExpression(condition, script));
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoTry(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsTryStmt>(&script, element.Pos.Text(), FUnitName);
    // Statements outside a handler element form the protected part. The handler element sets the
    // kind of the statement and fills the handler's list.
    for (int i = 0; i < Count(element); ++i) {
        const TvsILElement& child = Item(element, i);
        if (child.Kind == TvsILKind::ExceptStmt) {
            statement->SetKind(TvsTryStmt::TKind::Except);
            DoCompoundStmt(child, script, statement->GetHandler());
        } else if (child.Kind == TvsILKind::FinallyStmt) {
            statement->SetKind(TvsTryStmt::TKind::Finally);
            DoCompoundStmt(child, script, statement->GetHandler());
        } else {
            DoStmt(child, script, *statement);
        }
    }
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoReturn(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    if (Count(element) > 0) {
        const TvsILElement& source = Item(element, 0);
        // "return 5" is built as the assignment "Result := 5" followed by an exit; a bare return
        // is the exit alone. The target element is made up here and dies with this block, which is
        // allowed because a late binding keeps a copy of its element.
        TvsILElement target = vsILNode(TvsILKind::Dsgn, "dsgn", source.Pos);
        target.Children.push_back(vsILLeaf(TvsILKind::Node, "node", "Result", source.Pos));
        BuildAssignment(target, "", source, element, script, list);
    }
    list.AddStatement(std::make_unique<TvsExitStmt>(&script, element.Pos.Text(), FUnitName));
}

void TvsProgramBuilder::DoWith(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    size_t entries = FWithList.size();
    // The last child is the body, those before it are the objects. Each is opened before the next
    // is built, so in "with a, b do" b may be a member of a.
    for (int i = 0; i + 1 < Count(element); ++i) {
        const TvsILElement& child = Item(element, i);
        std::unique_ptr<TvsDesignator> designator = DoDesignator(child, script, TEmit::None);
        ErrorPos(child);
        if (designator->GetKind() != TvsVarType::fvtClass && designator->GetKind() != TvsVarType::fvtVariant)
            Fail(SClassRequired);
        std::string name;
        // The object is kept in a variable named by the lowest free number. The variable stays in
        // the script after the block, so a second with block in the same script takes "1" after
        // "0". Names in blocks still open elsewhere are avoided too, since a late binding finds
        // its block's variable by name.
        for (int n = 0;; ++n) {
            name = std::to_string(n);
            bool used = script.FindLocal(name) != nullptr;
            for (const TWithEntry& entry : FWithList)
                used = used || entry.Name == name;
            if (!used)
                break;
        }
        auto variable = std::make_unique<TvsVariable>(name, designator->GetKind(), designator->GetTypeName());
        TvsVariable* raw = variable.get();
        script.Add(name, std::move(variable));
        // This statement stores the object in the variable when the script runs, and has to stand
        // before the statements of the body that read it.
        auto statement = std::make_unique<TvsWithStmt>(&script, child.Pos.Text(), FUnitName);
        statement->SetDesignator(std::move(designator));
        statement->SetVariable(raw);
        list.AddStatement(std::move(statement));
        OpenWith(name, *raw, script);
    }
    if (Count(element) > 0)
        DoStmt(Item(element, Count(element) - 1), script, list);
    // Closes the blocks opened here and leaves those around them. Without this, later statements
    // would still resolve names as members of these objects.
    FWithList.resize(entries);
}

void TvsProgramBuilder::DoDelete(const TvsILElement& element, TvsScript& script, TvsStatement& list)
{
    // The Free step is put in by FinishDesignator, so what remains is an ordinary call statement.
    std::unique_ptr<TvsDesignator> designator = DoDesignator(Required(element, 0), script, TEmit::Free);
    auto call = std::make_unique<TvsCallStmt>(&script, element.Pos.Text(), FUnitName);
    call->SetDesignator(std::move(designator));
    list.AddStatement(std::move(call));
}
