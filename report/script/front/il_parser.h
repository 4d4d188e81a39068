#pragma once

#include "report/script/base/script_xml.h"
#include "report/script/front/il_element.h"
#include "report/script/front/script_lexer.h"
#include "report/script/runtime/script_compiler.h"

#include "platform/core/string_list.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TvsScript;

// Turns script text into intermediate code by walking a language's grammar
// as a recursive-descent recogniser with back-tracking, and builds that code
// into the script's program (ParseILScript, with TvsProgramBuilder). The
// intermediate code is a "program" element holding one element per grammar
// node ("assignstmt", "expr", "dsgn", ...) with its position and leaves for
// the tokens, then the language's "types" (TvsILElement). The elements are
// made as the walk goes and handed to the builder as they are; the code
// becomes an XML document only when it is written out (SaveILCode,
// GetILDocument) and is read from one only when loaded.
// Syntax errors are not raised: the first is recorded in the script.
class TvsILParser final : public TvsScriptCompiler {
public:
    explicit TvsILParser(TvsScript& script);

    // Loads the grammar of a registered language and sets the lexer up from
    // it. Raises Exception "Language '<name>' not found".
    void SelectLanguage(const std::string& language) override;
    // True when the text was recognised without error; the script then has
    // an empty error message and position, else the first syntax error with
    // its line:column, and the intermediate code is empty. Raises Exception
    // "Invalid language definition" for a grammar naming a missing rule.
    bool MakeILScript(const std::string& text) override;

    // Builds the intermediate code MakeILScript made into the script's
    // symbols and statements. False when the code does not compile: the
    // script then holds the message, the "line:column" and the unit of the
    // element at fault.
    bool ParseILScript() override;
    void SaveILCode(TStream& stream) const override;
    void LoadILCode(TStream& stream) override;

    // The intermediate code as a document, made when first asked after
    // MakeILScript. The builder reads the code, never this document.
    TvsXMLDocument& GetILDocument();
    const TvsILElement& GetILCode() const { return FCode; }
    const std::string& GetLanguage() const { return FLanguage; }
    const std::string& GetUnitName() const { return FUnitName; }
    void SetUnitName(const std::string& unitName) { FUnitName = unitName; }
    // Whether variables must be declared (the grammar's "declarevars").
    bool GetDeclareVars() const { return FDeclareVars; }
    // The units already included, shared with the parsers of the units.
    TStringList& GetUnits() { return FUnits; }

private:
    struct TGrammarItem;
    enum class TItemKind;
    // A grammar read and compiled once, shared read-only by every parser
    // of its text (see CompiledGrammar).
    struct TCompiledGrammar;

    static std::shared_ptr<const TCompiledGrammar> CompiledGrammar(const std::shared_ptr<const std::string>& text);
    static std::shared_ptr<const TCompiledGrammar> CompileGrammar(const std::string& text);
    static int CompileItem(TCompiledGrammar& grammar, const TvsXMLItem& element, bool isRule, const TvsXMLItem& errors);
    bool Walk(int index);
    bool WalkSwitch(const TGrammarItem& item, int start);
    bool WalkOptional(const TGrammarItem& item, int start);
    bool WalkLoop(const TGrammarItem& item, int start);
    bool TokenMatches(const TGrammarItem& item, const std::string& token) const;
    void ApplyNode(const TGrammarItem& item, bool success, int start, size_t entry);
    void ReportError(const TGrammarItem& item, int start);
    bool ReportHardError(const std::string& message, int position);
    TvsSourcePos PositionAfterBlanks(int position);
    void EmitLeaf(const TGrammarItem& item, const std::string& text);
    void EmitReportExpression(const std::string& text);
    void IncludeUnits(size_t& entry, int start);
    void IncludeUnit(const std::string& unitName, size_t& entry, int start);
    bool ReadUnitText(const std::string& unitName, std::string& text, int start);
    int ReadLanguageLine();

    TvsScript& FScript;
    std::shared_ptr<const TCompiledGrammar> FGrammar;
    // The registered text FGrammar was found for.
    std::shared_ptr<const std::string> FGrammarText;
    // The intermediate code, and its document form when that was made (or
    // the code was read from one).
    TvsILElement FCode;
    TvsXMLDocument FILDocument;
    bool FDocumentMade { false };
    TvsParser FLexer;
    std::string FLanguage;
    std::string FUnitName;
    TStringList FUnits;
    bool FDeclareVars { true };
    // The texts of the units included, for the source text of expressions.
    std::map<std::string, std::string> FUnitTexts;
    std::map<std::string, std::unique_ptr<TvsParser>> FUnitLexers;

    // State of one MakeILScript. The elements made so far at the level the
    // walk is on: a grammar node takes those its walk added as its children.
    std::vector<TvsILElement> FOutput;
    std::string FErrorMsg;
    TvsSourcePos FErrorPos;
    bool FWithdrawable { false };
    bool FHardError { false };
    int FDepth { 0 };
    // Grammar elements walked so far, and how many the text may take.
    int64_t FWalks { 0 };
    int64_t FWalkLimit { 0 };
    // Depth of the walk that included this parser's unit: units nest inside
    // the walk of their includer and share its limit.
    int FDepthBase { 0 };
};
