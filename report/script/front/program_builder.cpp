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

std::string NameOf(const TvsXMLItem& element)
{
    return AnsiLowerCase(element.GetName());
}

std::string TextOf(const TvsXMLItem& element)
{
    return element.GetProp("text");
}

// Where the element stands in its text; unknown when it has no "pos".
TvsSourcePos PosOf(const TvsXMLItem& element, const char* attribute = "pos")
{
    return TvsSourcePos::FromText(element.GetProp(attribute));
}

// The first child of that name; nil when none.
const TvsXMLItem* Child(const TvsXMLItem& element, const std::string& name)
{
    int at = element.Find(name);
    return at < 0 ? nullptr : element.GetItem(at);
}

// A child the intermediate code must have: wrong code is reported, never
// read past.
const TvsXMLItem& Required(const TvsXMLItem& element, int index)
{
    if (index < 0 || index >= element.Count())
        throw Exception("Invalid intermediate code: '" + element.GetName() + "' is incomplete");
    return *element.GetItem(index);
}

const TvsXMLItem& RequiredNamed(const TvsXMLItem& element, int index, const char* name)
{
    const TvsXMLItem& child = Required(element, index);
    if (NameOf(child) != name)
        throw Exception("Invalid intermediate code: '" + element.GetName() + "' holds '" + child.GetName()
                        + "' where '" + name + "' belongs");
    return child;
}

// The value a variable of this kind starts with.
TVariant InitialValue(TvsVarType kind)
{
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
// script.
class TvsXMLLateBinding final : public TvsLateBinding {
public:
    explicit TvsXMLLateBinding(std::unique_ptr<TvsXMLItem> node)
        : FNode(std::move(node))
    {
    }

    std::unique_ptr<TvsDesignator> Build(TvsScript& script) override
    {
        TvsXMLItem root;
        root.SetName("program");
        TvsProgramBuilder builder(script, root, true, nullptr);
        try {
            return builder.BuildLate(script, *FNode);
        } catch (const EvsScriptError&) {
            throw;
        } catch (const Exception& e) {
            throw EvsScriptError(e.Message());
        }
    }

private:
    std::unique_ptr<TvsXMLItem> FNode;
};

} // namespace

TvsProgramBuilder::TvsProgramBuilder(TvsScript& script, const TvsXMLItem& root, bool declareVars, TSourceText sourceText)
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
        if (e.Position().Known)
            throw;
        throw EvsScriptError(e.Message(), FErrorPos);
    } catch (const Exception& e) {
        throw EvsScriptError(e.Message(), FErrorPos);
    }
}

std::unique_ptr<TvsDesignator> TvsProgramBuilder::BuildLate(TvsScript& script, const TvsXMLItem& designator)
{
    FLate = true;
    FProgram = &FRoot;
    return DoDesignator(designator, script, TEmit::None);
}

// --- names and types

void TvsProgramBuilder::ErrorPos(const TvsXMLItem& element)
{
    FErrorPos = PosOf(element);
}

void TvsProgramBuilder::Fail(const std::string& message)
{
    throw EvsScriptError(message, FErrorPos);
}

void TvsProgramBuilder::CheckIdent(TvsScript& script, const std::string& name)
{
    if (name.empty())
        Fail("Invalid intermediate code: a declaration without a name");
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

void TvsProgramBuilder::CheckTypeCompatibility(TvsScript& script, const TvsCustomVariable& a, const TvsCustomVariable& b)
{
    if (!AssignCompatible(a, b, &script))
        Fail(SIncompatibleTypes + ": " + Quote(a.GetFullTypeName()) + ", " + Quote(b.GetFullTypeName()));
}

TvsCustomVariable* TvsProgramBuilder::FindVar(TvsScript& script, const std::string& name)
{
    if (TvsCustomVariable* found = script.Find(name))
        return found;
    if (FDeclareVars || FLate || name.empty())
        Fail(SIdUndeclared + Quote(name));
    auto variable = std::make_unique<TvsVariable>(name, TvsVarType::fvtVariant, "");
    variable->SetSourcePos(FErrorPos);
    TvsVariable* raw = variable.get();
    FScript.Add(name, std::move(variable));
    return raw;
}

TvsTypeRec TvsProgramBuilder::FindType(TvsScript& script, const std::string& typeName)
{
    std::string name = typeName;
    const TvsXMLItem* types = FProgram ? Child(*FProgram, "types") : nullptr;
    const TvsXMLItem* alias = types ? Child(*types, name) : nullptr;
    if (!alias) {
        types = Child(FRoot, "types");
        alias = types ? Child(*types, name) : nullptr;
    }
    if (alias)
        name = alias->GetProp("type");
    TvsCustomVariable* item = script.Find(name);
    if (dynamic_cast<TvsTypeVariable*>(item))
        return MakeTypeRec(StrToVarType(name, &script), item->GetName());
    // An enumeration or set a module registered names its own type.
    if (item && item->GetKind() == TvsVarType::fvtEnum && SameText(item->GetTypeName(), item->GetName()))
        return MakeTypeRec(TvsVarType::fvtEnum, item->GetName());
    TvsClassVariable* cls = FindClass(script, name);
    return MakeTypeRec(TvsVarType::fvtClass, cls->GetName());
}

// --- programs and declarations

void TvsProgramBuilder::DoProgram(const TvsXMLItem& element, TvsScript& script)
{
    const TvsXMLItem* previous = FProgram;
    FProgram = &element;
    Pass1(element, script);
    DoCompoundStmt(element, script, script.GetRootStatement());
    FProgram = previous;
}

// Declares every procedure and function of this level, wherever a statement
// holds it, so that a call may come before the declaration. Procedure bodies
// and units declare their own.
void TvsProgramBuilder::Pass1(const TvsXMLItem& element, TvsScript& script)
{
    for (int i = 0; i < element.Count(); ++i) {
        const TvsXMLItem& child = *element.GetItem(i);
        std::string name = NameOf(child);
        if (name == "procedure")
            DoProc1(child, script, false);
        else if (name == "function")
            DoProc1(child, script, true);
        else if (name != "uses" && name != "expr" && name != "dsgn" && name != "types" && name != "parameters")
            Pass1(child, script);
    }
}

void TvsProgramBuilder::DoCompoundStmt(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    for (int i = 0; i < element.Count(); ++i)
        DoStmt(*element.GetItem(i), script, list);
}

void TvsProgramBuilder::DoStmt(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    std::string name = NameOf(element);
    ErrorPos(element);
    if (name == "assignstmt")
        DoAssign(element, script, list);
    else if (name == "callstmt")
        DoCall(element, script, list);
    else if (name == "ifstmt")
        DoIf(element, script, list);
    else if (name == "casestmt")
        DoCase(element, script, list);
    else if (name == "forstmt")
        DoFor(element, script, list, false);
    else if (name == "vbforstmt")
        DoFor(element, script, list, true);
    else if (name == "cppforstmt")
        DoCppFor(element, script, list);
    else if (name == "whilestmt")
        DoWhile(element, script, list);
    else if (name == "repeatstmt")
        DoRepeat(element, script, list);
    else if (name == "trystmt")
        DoTry(element, script, list);
    else if (name == "break")
        list.AddStatement(std::make_unique<TvsBreakStmt>(&script, element.GetProp("pos"), FUnitName));
    else if (name == "continue")
        list.AddStatement(std::make_unique<TvsContinueStmt>(&script, element.GetProp("pos"), FUnitName));
    else if (name == "exit")
        list.AddStatement(std::make_unique<TvsExitStmt>(&script, element.GetProp("pos"), FUnitName));
    else if (name == "return")
        DoReturn(element, script, list);
    else if (name == "with")
        DoWith(element, script, list);
    else if (name == "delete")
        DoDelete(element, script, list);
    else
        name.clear();
    // The line map of the program tells a debugger where a statement stands.
    if (!name.empty()) {
        FScript.AddCodeLine(FUnitName, element.GetProp("pos"));
        return;
    }
    name = NameOf(element);
    if (name == "compoundstmt")
        DoCompoundStmt(element, script, list);
    else if (name == "uses")
        DoUses(element, script);
    else if (name == "var")
        DoVar(element, script, list);
    else if (name == "const")
        DoConst(element, script);
    else if (name == "procedure" || name == "function")
        DoProc2(element);
}

void TvsProgramBuilder::DoVar(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    for (int i = 0; i < element.Count(); ++i) {
        const TvsXMLItem& child = *element.GetItem(i);
        if (NameOf(child) != "ident")
            continue;
        ErrorPos(child);
        CheckIdent(script, TextOf(child));
        CreateVar(element, script, i, false, nullptr, &list);
    }
}

TvsCustomVariable* TvsProgramBuilder::CreateVar(const TvsXMLItem& element, TvsScript& script, int identIndex, bool byRef,
                                                TvsProcVariable* procedure, TvsStatement* list)
{
    const TvsXMLItem& ident = *element.GetItem(identIndex);
    std::string name = TextOf(ident);
    TvsSourcePos position = PosOf(ident);
    int typeAt = element.Find("type");
    std::string typeName = typeAt < 0 ? "Variant" : TextOf(*element.GetItem(typeAt));
    bool typeFirst = typeAt == 0;
    if (typeAt >= 0)
        ErrorPos(*element.GetItem(typeAt));
    TvsTypeRec type = FindType(script, typeName);
    ErrorPos(ident);

    const TvsXMLItem* array = nullptr;
    const TvsXMLItem* init = nullptr;
    for (int i = identIndex + 1; i < element.Count(); ++i) {
        const TvsXMLItem& child = *element.GetItem(i);
        std::string childName = NameOf(child);
        if (childName == "ident" && typeFirst)
            break;
        if (childName == "array")
            array = &child;
        else if (childName == "init")
            init = &child;
    }

    TVariant value = InitialValue(type.Typ);
    std::unique_ptr<TvsArrayHelper> helper;
    TvsVarType kind = type.Typ;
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
    if (helper) {
        raw->SetRefItem(helper.get());
        script.Add("", std::move(helper));
    }

    if (param) {
        if (init) {
            ErrorPos(*init);
            std::unique_ptr<TvsExpression> expression = DoExpression(Required(*init, 0), script);
            TvsVariable scratch("", type.Typ, type.TypeName);
            CheckTypeCompatibility(script, scratch, *expression);
            param->SetValue(expression->GetValue());
        }
        param->SetDefValue(param->GetPValue());
        procedure->AddProcParam(std::unique_ptr<TvsParamItem>(static_cast<TvsParamItem*>(variable.release())));
        return raw;
    }

    script.Add(name, std::move(variable));
    if (init && list) {
        ErrorPos(*init);
        std::unique_ptr<TvsExpression> expression = DoExpression(Required(*init, 0), script);
        CheckTypeCompatibility(script, *raw, *expression);
        auto target = std::make_unique<TvsDesignator>(&script);
        target->AddStep(raw, position);
        target->Finalize();
        auto statement = std::make_unique<TvsAssignmentStmt>(&script, init->GetProp("pos"), FUnitName);
        statement->SetDesignator(vsOptimizeDesignator(std::move(target)));
        statement->SetExpression(std::move(expression));
        statement->Optimize();
        list->AddStatement(std::move(statement));
        FScript.AddCodeLine(FUnitName, init->GetProp("pos"));
    }
    return raw;
}

// The bounds are all checked before anything is allocated: a declaration
// cannot ask for more memory than a variant array may hold.
TVariant TvsProgramBuilder::MakeArray(const TvsXMLItem& array, TvsScript& script, int& dims)
{
    std::vector<int32_t> bounds;
    int64_t elements = 1;
    for (int i = 0; i < array.Count(); ++i) {
        const TvsXMLItem& dim = *array.GetItem(i);
        if (NameOf(dim) != "dim")
            continue;
        ErrorPos(dim);
        int64_t low = 0;
        int64_t high = 0;
        if (dim.Count() >= 2) {
            low = ScriptIndexOf(Evaluate(Required(dim, 0), script));
            high = ScriptIndexOf(Evaluate(Required(dim, 1), script));
        } else {
            int64_t count = ScriptIndexOf(Evaluate(Required(dim, 0), script));
            high = count - 1;
            if (count < 1)
                Fail("Invalid array size: " + std::to_string(count));
        }
        ErrorPos(dim);
        if (high < low)
            Fail("Invalid array bounds: " + std::to_string(low) + ".." + std::to_string(high));
        elements *= high - low + 1;
        if (elements > MaxVarArrayElements)
            Fail("Array too large: more than " + std::to_string(MaxVarArrayElements) + " elements");
        bounds.push_back(static_cast<int32_t>(low));
        bounds.push_back(static_cast<int32_t>(high));
    }
    if (bounds.empty())
        bounds = { 0, 0 };
    dims = static_cast<int>(bounds.size() / 2);
    if (dims > kMaxArrayDims)
        Fail("Too many array dimensions: " + std::to_string(dims) + ", at most "
                        + std::to_string(kMaxArrayDims));
    return VarArrayCreate(bounds, varVariant);
}

TVariant TvsProgramBuilder::Evaluate(const TvsXMLItem& element, TvsScript& script)
{
    std::unique_ptr<TvsExpression> expression = DoExpression(element, script);
    ErrorPos(element);
    return expression->GetValue();
}

void TvsProgramBuilder::DoConst(const TvsXMLItem& element, TvsScript& script)
{
    const TvsXMLItem& ident = Required(element, 0);
    ErrorPos(ident);
    std::string name = TextOf(ident);
    CheckIdent(script, name);
    std::unique_ptr<TvsExpression> expression = DoExpression(Required(element, 1), script);
    ErrorPos(Required(element, 1));
    TVariant value = expression->GetValue();
    auto constant = std::make_unique<TvsVariable>(name, expression->GetKind(), expression->GetTypeName());
    constant->SetValue(value);
    constant->SetReadOnly(true);
    constant->SetSourcePos(PosOf(ident));
    script.Add(name, std::move(constant));
}

void TvsProgramBuilder::DoProc1(const TvsXMLItem& element, TvsScript& script, bool isFunction)
{
    ErrorPos(element);
    TvsTypeRec result = MakeTypeRec(TvsVarType::fvtVariant, "");
    std::string resultName;
    if (isFunction) {
        if (const TvsXMLItem* type = Child(element, "type")) {
            ErrorPos(*type);
            resultName = TextOf(*type);
            result = FindType(script, resultName);
        } else {
            result = FindType(script, "Variant");
        }
    }
    const TvsXMLItem* nameItem = Child(element, "name");
    if (!nameItem)
        Fail("Invalid intermediate code: '" + element.GetName() + "' without a name");
    ErrorPos(*nameItem);
    std::string name = TextOf(*nameItem);
    CheckIdent(script, name);
    bool function = isFunction && !SameText(resultName, "void");
    auto procedure = std::make_unique<TvsProcVariable>(
        name, function ? result.Typ : TvsVarType::fvtVariant, function ? result.TypeName : "", &script,
        function ? TvsProcVariable::TKind::Function : TvsProcVariable::TKind::Procedure);
    procedure->SetSourcePos(PosOf(element));
    TvsProcVariable* raw = procedure.get();
    script.Add(name, std::move(procedure));
    FDeclared[&element] = raw;
    const TvsXMLItem* previous = FProgram;
    FProgram = &element;
    for (int i = 0; i < element.Count(); ++i) {
        if (NameOf(*element.GetItem(i)) == "parameters")
            DoParameters(*element.GetItem(i), *raw);
    }
    FProgram = previous;
}

void TvsProgramBuilder::DoParameters(const TvsXMLItem& element, TvsProcVariable& procedure)
{
    bool groupByRef = false;
    for (int i = 0; i < element.Count(); ++i) {
        const TvsXMLItem& group = *element.GetItem(i);
        std::string name = NameOf(group);
        if (name == "varparams") {
            groupByRef = true;
            continue;
        }
        if (name != "var")
            continue;
        bool byRef = false;
        for (int j = 0; j < group.Count(); ++j) {
            const TvsXMLItem& child = *group.GetItem(j);
            std::string childName = NameOf(child);
            if (childName == "varparam") {
                byRef = true;
            } else if (childName == "ident") {
                ErrorPos(child);
                CheckIdent(procedure.GetLocalScript(), TextOf(child));
                CreateVar(group, procedure.GetLocalScript(), j, groupByRef || byRef, &procedure, nullptr);
                byRef = false;
            }
        }
        groupByRef = false;
    }
}

void TvsProgramBuilder::DoProc2(const TvsXMLItem& element)
{
    auto at = FDeclared.find(&element);
    if (at == FDeclared.end())
        Fail("Invalid intermediate code: a procedure outside its block");
    DoProgram(element, at->second->GetLocalScript());
}

void TvsProgramBuilder::DoUses(const TvsXMLItem& element, TvsScript& script)
{
    std::string previous = FUnitName;
    FUnitName = element.GetProp("unit");
    std::string code;
    if (FScript.OnGetILUnit)
        FScript.OnGetILUnit(FScript, FUnitName, code);
    if (!code.empty()) {
        // The unit's elements are looked up by address while it builds:
        // its document lives as long as the builder.
        auto document = std::make_unique<TvsXMLDocument>();
        TMemoryStream stream;
        stream.WriteBuffer(code.data(), static_cast<int64_t>(code.size()));
        stream.SetPosition(0);
        try {
            document->LoadFromStream(stream);
        } catch (const EvsXMLFormatError& e) {
            Fail("Invalid intermediate code of unit '" + FUnitName + "': " + e.MessageAtOffset());
        } catch (const Exception& e) {
            Fail("Invalid intermediate code of unit '" + FUnitName + "': " + e.Message());
        }
        FUnitDocuments.push_back(std::move(document));
        DoProgram(*FUnitDocuments.back()->Root(), script);
    } else {
        for (int i = 0; i < element.Count(); ++i) {
            if (NameOf(*element.GetItem(i)) == "program")
                DoProgram(*element.GetItem(i), script);
        }
    }
    FUnitName = previous;
}

// --- designators, sets and expressions

std::unique_ptr<TvsDesignator> TvsProgramBuilder::DoDesignator(const TvsXMLItem& element, TvsScript& script, TEmit emit)
{
    auto designator = std::make_unique<TvsDesignator>(&script);
    bool automation = false;
    bool lateBound = false;
    const TvsXMLItem* lateNode = &element;
    std::unique_ptr<TvsXMLItem> withNode;

    auto lateBind = [&](bool dropAfterFirst) {
        if (FLate)
            return false;
        if (dropAfterFirst) {
            while (designator->Count() > 1)
                designator->Remove(designator->GetItem(designator->Count() - 1));
        }
        lateBound = true;
        return true;
    };

    for (int i = 0; i < element.Count() && !lateBound; ++i) {
        const TvsXMLItem& child = *element.GetItem(i);
        std::string name = NameOf(child);
        TvsSourcePos position = PosOf(child);
        FErrorPos = position;
        if (name == "expr") {
            if (designator->Count() == 0)
                Fail("Invalid intermediate code: an argument before its name");
            TvsDesignatorItem* last = designator->GetItem(designator->Count() - 1);
            std::unique_ptr<TvsExpression> argument = DoExpression(child, script);
            if (automation) {
                if (last->Count() >= TvsOLEHelper::kMaxArguments)
                    Fail("Too many actual parameters");
                last->GetRef()->AddParam(std::make_unique<TvsParamItem>("", TvsVarType::fvtVariant, "", false, false));
            }
            last->AddArgument(std::move(argument));
            continue;
        }
        if (name == "addr") {
            if (element.Count() != 2 || i != 0 || NameOf(*element.GetItem(1)) != "node")
                Fail(SVarRequired);
            auto text = std::make_unique<TvsStringVariable>("", "String");
            text->SetValue(TVariant(TextOf(*element.GetItem(1))));
            designator->AddStep(text.get(), position);
            script.Add("", std::move(text));
            break;
        }
        if (name != "node")
            continue;

        std::string text = TextOf(child);
        bool bracket = text == "[";
        if (automation) {
            if (bracket)
                continue;
            auto helper = std::make_unique<TvsOLEHelper>(text);
            designator->AddStep(helper.get(), position);
            script.Add("", std::move(helper));
            continue;
        }

        if (designator->Count() == 0) {
            if (bracket)
                Fail("Invalid intermediate code: an index without a name");
            // Inside with blocks, a member of a with object before any other name.
            bool resolved = false;
            for (auto entry = FWithList.rbegin(); entry != FWithList.rend() && !resolved; ++entry) {
                if (entry->Script != &script)
                    continue;
                if (entry->Variable->GetKind() == TvsVarType::fvtVariant) {
                    if (!script.Find(text) && !FLate) {
                        withNode = std::make_unique<TvsXMLItem>();
                        withNode->Assign(&element);
                        TvsXMLItem* first = new TvsXMLItem();
                        first->SetName("node");
                        first->SetProp("text", entry->Name);
                        first->SetProp("pos", position.Text());
                        withNode->InsertItem(0, first);
                        lateNode = withNode.get();
                        lateBound = true;
                        resolved = true;
                    }
                    continue;
                }
                if (entry->Variable->GetKind() != TvsVarType::fvtClass)
                    continue;
                TvsClassVariable* cls = script.FindClass(entry->Variable->GetTypeName());
                if (cls && cls->Find(text)) {
                    designator->AddStep(entry->Variable, position);
                    resolved = true;
                }
            }
            if (lateBound)
                break;
            if (!resolved) {
                TvsCustomVariable* symbol = FindVar(script, text);
                designator->AddStep(symbol, position);
                if (emit == TEmit::Create) {
                    auto* cls = dynamic_cast<TvsClassVariable*>(symbol);
                    if (!cls)
                        Fail(SClassRequired);
                    TvsCustomVariable* create = cls->Find("Create");
                    if (!create)
                        Fail(SIdUndeclared + Quote("Create"));
                    designator->AddStep(create, position);
                }
                continue;
            }
        }

        // A later step: what it may be follows from the step before.
        TvsDesignatorItem* previous = designator->GetItem(designator->Count() - 1);
        TvsCustomVariable* ref = previous->GetRef();
        auto* method = dynamic_cast<TvsMethodHelper*>(ref);
        if (method && method->GetIndexMethod() && !previous->GetIndexed()) {
            if (!bracket)
                Fail(SIndexRequired);
            previous->SetIndexed(true);
            continue;
        }
        TvsVarType kind = ref->GetKind();
        std::string typeName = ref->GetTypeName();
        if (kind == TvsVarType::fvtVariant) {
            TVariant value = CurrentValue(ref);
            if (VarIsStr(value)) {
                kind = TvsVarType::fvtString;
            } else if (vsIsAutomationObject(value)) {
                automation = true;
                --i; // this node is the first member
                continue;
            } else if (VarIsArray(value)) {
                if (!bracket)
                    Fail(SIndexRequired);
                designator->AddStep(FindVar(script, "__ArrayHelper"), position);
                continue;
            } else if (TObject* object = ObjectIn(value)) {
                kind = TvsVarType::fvtClass;
                typeName = ClassNameOf(object);
            } else {
                if (lateBind(false))
                    break;
                Fail(SIdUndeclared + Quote(text));
            }
        }
        if (kind == TvsVarType::fvtString || kind == TvsVarType::fvtChar) {
            if (!bracket)
                Fail(SStringError);
            designator->AddStep(FindVar(script, "__StringHelper"), position);
            continue;
        }
        if (kind == TvsVarType::fvtClass || kind == TvsVarType::fvtConstructor) {
            TvsClassVariable* cls = FindClass(script, typeName);
            if (bracket) {
                TvsMethodHelper* property = cls->GetDefProperty();
                if (!property)
                    Fail(FormatScriptMessage(SClassError, DefaultScriptMessage("SClassError"), typeName));
                designator->AddStep(property, position)->SetIndexed(true);
                continue;
            }
            if (TvsCustomVariable* member = cls->Find(text)) {
                designator->AddStep(member, position);
                continue;
            }
            TVariant value = CurrentValue(ref);
            TObject* object = ObjectIn(value);
            if (!object) {
                if (lateBind(true))
                    break;
                Fail(SIdUndeclared + Quote(text));
            }
            auto* owner = dynamic_cast<TComponent*>(object);
            TComponent* component = owner ? owner->FindComponent(text) : nullptr;
            if (!component)
                Fail(SIdUndeclared + Quote(text));
            auto reference = std::make_unique<TvsVariable>("", TvsVarType::fvtClass, ClassNameOf(component));
            reference->SetValue(TVariant(int32_t { HandleOfObject(component) }));
            reference->SetReadOnly(true);
            designator->AddStep(reference.get(), position);
            script.Add("", std::move(reference));
            continue;
        }
        if (kind == TvsVarType::fvtArray) {
            TvsCustomVariable* helper = dynamic_cast<TvsArrayHelper*>(ref->GetRefItem()) ? ref->GetRefItem() : nullptr;
            if (!helper && dynamic_cast<TvsVariable*>(ref) == nullptr)
                helper = FindVar(script, "__ArrayHelper");
            if (!helper)
                Fail(SArrayRequired);
            if (!bracket)
                Fail(SIndexRequired);
            designator->AddStep(helper, position);
            continue;
        }
        Fail(SArrayRequired);
    }

    if (lateBound) {
        designator->Finalize();
        designator->SetKind(TvsVarType::fvtVariant);
        designator->SetTypeName("");
        designator->SetReadOnly(false);
        auto node = std::make_unique<TvsXMLItem>();
        node->Assign(lateNode);
        designator->SetLateBinding(std::make_unique<TvsXMLLateBinding>(std::move(node)));
        return designator;
    }
    if (designator->Count() == 0)
        Fail("Invalid intermediate code: a designator without a name");

    if (emit == TEmit::Free) {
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
        if (dynamic_cast<TvsDesignator*>(ref) || dynamic_cast<TvsClassVariable*>(ref)
            || dynamic_cast<TvsArrayHelper*>(ref) || dynamic_cast<TvsOLEHelper*>(ref))
            continue;
        if (step->Count() < ref->GetNumberOfRequiredParams()) {
            FErrorPos = step->GetSourcePos();
            Fail(SNotEnoughParams);
        }
        if (step->Count() > ref->ParamCount()) {
            FErrorPos = step->GetSourcePos();
            Fail(STooManyParams);
        }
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
    return vsOptimizeDesignator(std::move(designator));
}

std::unique_ptr<TvsSetExpression> TvsProgramBuilder::DoSet(const TvsXMLItem& element, TvsScript& script)
{
    auto set = std::make_unique<TvsSetExpression>();
    for (int i = 0; i < element.Count(); ++i) {
        const TvsXMLItem& child = *element.GetItem(i);
        std::string name = NameOf(child);
        if (name == "expr")
            set->AddElement(DoExpression(child, script));
        else if (name == "range")
            set->AddRange();
    }
    return set;
}

std::unique_ptr<TvsExpression> TvsProgramBuilder::DoExpression(const TvsXMLItem& element, TvsScript& script)
{
    ErrorPos(element);
    if (NameOf(element) != "expr")
        Fail("Invalid intermediate code: '" + element.GetName() + "' where an expression belongs");
    auto expression = std::make_unique<TvsExpression>(&script);
    AddExpressionItems(element, script, *expression);
    if (!FLate && FSourceText)
        expression->SetSource(FSourceText(FUnitName, PosOf(element), PosOf(element, "pos1")));
    if (std::optional<TvsSourcePos> clash = expression->Finalize()) {
        FErrorPos = *clash;
        Fail(SIncompatibleTypes);
    }
    return expression;
}

void TvsProgramBuilder::AddExpressionItems(const TvsXMLItem& element, TvsScript& script, TvsExpression& expression)
{
    for (int i = 0; i < element.Count(); ++i) {
        const TvsXMLItem& child = *element.GetItem(i);
        std::string name = NameOf(child);
        TvsSourcePos position = PosOf(child);
        FErrorPos = position;
        expression.SetCurrentPos(position);
        if (name == "op") {
            // A trailing operator but ")" is left out, whatever its text.
            std::string text = TextOf(child);
            if (text != ")" && i == element.Count() - 1)
                continue;
            TvsOperator op;
            if (!vsOperatorOfText(text, op))
                Fail("Unknown operator '" + AnsiLowerCase(text) + "'");
            expression.AddOperator(op);
        } else if (name == "number" || name == "string") {
            expression.AddConst(ParserStringToVariant(TextOf(child)));
        } else if (name == "dsgn") {
            expression.AddDesignator(DoDesignator(child, script, TEmit::None));
        } else if (name == "new") {
            expression.AddDesignator(DoDesignator(Required(child, 0), script, TEmit::Create));
        } else if (name == "set") {
            expression.AddSet(DoSet(child, script));
        } else if (name == "expr") {
            AddExpressionItems(child, script, expression);
        }
        expression.SetCurrentPos(position);
    }
}

// --- statements

void TvsProgramBuilder::DoAssign(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    // "Set x = ..." wraps the assignment it makes.
    if (element.Count() == 1 && NameOf(*element.GetItem(0)) == "assignstmt") {
        DoAssign(*element.GetItem(0), script, list);
        return;
    }
    const TvsXMLItem& target = Required(element, 0);
    std::string modificator;
    int sourceAt = 1;
    if (NameOf(Required(element, 1)) == "modificator") {
        modificator = TextOf(*element.GetItem(1));
        sourceAt = 2;
    }
    BuildAssignment(target, modificator, Required(element, sourceAt), element, script, list);
}

void TvsProgramBuilder::BuildAssignment(const TvsXMLItem& target, const std::string& modificator,
                                        const TvsXMLItem& source, const TvsXMLItem& statement, TvsScript& script,
                                        TvsStatement& list)
{
    std::unique_ptr<TvsDesignator> designator = DoDesignator(target, script, TEmit::None);
    if (designator->GetReadOnly()) {
        ErrorPos(target);
        Fail(SLeftCantAssigned);
    }
    std::unique_ptr<TvsExpression> expression = DoExpression(source, script);
    CheckTypeCompatibility(script, *designator, *expression);
    std::string mod = modificator;
    if (mod.empty())
        expression->Optimize(designator.get(), mod);
    std::unique_ptr<TvsAssignmentStmt> assignment;
    std::string position = statement.GetProp("pos");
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

void TvsProgramBuilder::DoCall(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    std::unique_ptr<TvsDesignator> designator = DoDesignator(Required(element, 0), script, TEmit::None);
    auto call = std::make_unique<TvsCallStmt>(&script, element.GetProp("pos"), FUnitName);
    if (const TvsXMLItem* modificator = Child(element, "modificator")) {
        if (designator->GetReadOnly()) {
            ErrorPos(*modificator);
            Fail(SLeftCantAssigned);
        }
        call->SetModificator(TextOf(*modificator));
    }
    call->SetDesignator(std::move(designator));
    list.AddStatement(std::move(call));
}

void TvsProgramBuilder::DoIf(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsIfStmt>(&script, element.GetProp("pos"), FUnitName);
    statement->SetCondition(DoExpression(Required(element, 0), script));
    for (int i = 1; i < element.Count(); ++i) {
        const TvsXMLItem& child = *element.GetItem(i);
        std::string name = NameOf(child);
        if (name == "thenstmt")
            DoCompoundStmt(child, script, *statement);
        else if (name == "elsestmt")
            DoCompoundStmt(child, script, statement->GetElseStmt());
    }
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoCase(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsCaseStmt>(&script, element.GetProp("pos"), FUnitName);
    statement->SetCondition(DoExpression(Required(element, 0), script));
    for (int i = 1; i < element.Count(); ++i) {
        const TvsXMLItem& child = *element.GetItem(i);
        if (NameOf(child) == "caseselector") {
            if (child.Count() != 2)
                continue;
            ErrorPos(child);
            auto selector = std::make_unique<TvsCaseSelector>(&script, child.GetProp("pos"), FUnitName);
            selector->SetSetExpression(DoSet(RequiredNamed(child, 0, "set"), script));
            DoStmt(*child.GetItem(1), script, *selector);
            statement->AddStatement(std::move(selector));
        } else if (i == element.Count() - 1) {
            DoStmt(child, script, statement->GetElseStmt());
        }
    }
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoFor(const TvsXMLItem& element, TvsScript& script, TvsStatement& list, bool basic)
{
    const TvsXMLItem& ident = RequiredNamed(element, 0, "ident");
    ErrorPos(ident);
    TvsCustomVariable* variable = FindVar(script, TextOf(ident));
    TvsVarType kind = variable->GetKind();
    bool plain = (dynamic_cast<TvsVariable*>(variable) || dynamic_cast<TvsParamItem*>(variable))
                 && !dynamic_cast<TvsStringVariable*>(variable) && !variable->GetReadOnly();
    if (!plain || (kind != TvsVarType::fvtInt && kind != TvsVarType::fvtFloat && kind != TvsVarType::fvtVariant))
        Fail(SForError);
    std::string position = element.GetProp("pos");
    int at = 1;
    auto checked = [&](const TvsXMLItem& child) {
        std::unique_ptr<TvsExpression> expression = DoExpression(child, script);
        CheckTypeCompatibility(script, *variable, *expression);
        return expression;
    };
    if (basic) {
        auto statement = std::make_unique<TvsVbForStmt>(&script, position, FUnitName);
        statement->SetVariable(variable);
        statement->SetStart(checked(Required(element, at++)));
        statement->SetEnd(checked(Required(element, at++)));
        if (at < element.Count() && NameOf(*element.GetItem(at)) == "expr")
            statement->SetStep(checked(*element.GetItem(at++)));
        if (at < element.Count())
            DoStmt(*element.GetItem(at), script, *statement);
        list.AddStatement(std::move(statement));
        return;
    }
    auto statement = std::make_unique<TvsForStmt>(&script, position, FUnitName);
    statement->SetVariable(variable);
    statement->SetStart(checked(Required(element, at++)));
    if (NameOf(Required(element, at)) == "downto") {
        statement->SetDown(true);
        ++at;
    }
    statement->SetEnd(checked(Required(element, at++)));
    if (at < element.Count())
        DoStmt(*element.GetItem(at), script, *statement);
    list.AddStatement(std::move(statement));
}

// The one expression child is the condition: whatever precedes it is the
// initial part (none, one or several statements), whatever follows it but
// the last is the step, the last is the body.
void TvsProgramBuilder::DoCppFor(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsCppForStmt>(&script, element.GetProp("pos"), FUnitName);
    int condition = element.Find("expr");
    if (condition < 0)
        Fail("Invalid intermediate code: 'for' without a condition");
    for (int i = 0; i < condition; ++i)
        DoStmt(*element.GetItem(i), script, statement->GetFirstStmt());
    statement->SetCondition(DoExpression(*element.GetItem(condition), script));
    for (int i = condition + 1; i < element.Count() - 1; ++i)
        DoStmt(*element.GetItem(i), script, statement->GetSecondStmt());
    if (condition + 1 < element.Count())
        DoStmt(*element.GetItem(element.Count() - 1), script, *statement);
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoWhile(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsWhileStmt>(&script, element.GetProp("pos"), FUnitName);
    statement->SetCondition(DoExpression(Required(element, 0), script));
    if (element.Count() > 1)
        DoStmt(*element.GetItem(1), script, *statement);
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoRepeat(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsRepeatStmt>(&script, element.GetProp("pos"), FUnitName);
    int last = element.Count() - 1;
    if (last >= 0 && NameOf(*element.GetItem(last)) == "inverse") {
        statement->SetInverse(true);
        --last;
    }
    const TvsXMLItem& condition = Required(element, last);
    for (int i = 0; i < last; ++i)
        DoStmt(*element.GetItem(i), script, *statement);
    statement->SetCondition(DoExpression(condition, script));
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoTry(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    auto statement = std::make_unique<TvsTryStmt>(&script, element.GetProp("pos"), FUnitName);
    for (int i = 0; i < element.Count(); ++i) {
        const TvsXMLItem& child = *element.GetItem(i);
        std::string name = NameOf(child);
        if (name == "exceptstmt") {
            statement->SetKind(TvsTryStmt::TKind::Except);
            DoCompoundStmt(child, script, statement->GetHandler());
        } else if (name == "finallystmt") {
            statement->SetKind(TvsTryStmt::TKind::Finally);
            DoCompoundStmt(child, script, statement->GetHandler());
        } else {
            DoStmt(child, script, *statement);
        }
    }
    list.AddStatement(std::move(statement));
}

void TvsProgramBuilder::DoReturn(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    if (element.Count() > 0) {
        const TvsXMLItem& source = *element.GetItem(0);
        TvsXMLItem target;
        target.SetName("dsgn");
        target.SetProp("pos", source.GetProp("pos"));
        TvsXMLItem* node = target.Add();
        node->SetName("node");
        node->SetProp("text", "Result");
        node->SetProp("pos", source.GetProp("pos"));
        BuildAssignment(target, "", source, element, script, list);
    }
    list.AddStatement(std::make_unique<TvsExitStmt>(&script, element.GetProp("pos"), FUnitName));
}

void TvsProgramBuilder::DoWith(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    size_t entries = FWithList.size();
    for (int i = 0; i + 1 < element.Count(); ++i) {
        const TvsXMLItem& child = *element.GetItem(i);
        std::unique_ptr<TvsDesignator> designator = DoDesignator(child, script, TEmit::None);
        ErrorPos(child);
        if (designator->GetKind() != TvsVarType::fvtClass && designator->GetKind() != TvsVarType::fvtVariant)
            Fail(SClassRequired);
        std::string name;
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
        auto statement = std::make_unique<TvsWithStmt>(&script, child.GetProp("pos"), FUnitName);
        statement->SetDesignator(std::move(designator));
        statement->SetVariable(raw);
        list.AddStatement(std::move(statement));
        FWithList.push_back({ name, raw, &script });
    }
    if (element.Count() > 0)
        DoStmt(*element.GetItem(element.Count() - 1), script, list);
    FWithList.resize(entries);
}

void TvsProgramBuilder::DoDelete(const TvsXMLItem& element, TvsScript& script, TvsStatement& list)
{
    std::unique_ptr<TvsDesignator> designator = DoDesignator(Required(element, 0), script, TEmit::Free);
    auto call = std::make_unique<TvsCallStmt>(&script, element.GetProp("pos"), FUnitName);
    call->SetDesignator(std::move(designator));
    list.AddStatement(std::move(call));
}
