/*
 * Holds the script languages in one list of names and grammar texts, filled with the built-in ones
 * the first time it is asked for. Registering and reading a grammar both go through the same
 * lookup, and a grammar is handed out by shared pointer, so replacing it leaves the text a parser
 * already holds as it was. The report variant of Pascal is made by editing the built-in grammar as
 * an XML tree and registering the result in its place.
 */
#include "report/script/front/language_registry.h"

#include "report/script/base/script_xml.h"
#include "report/script/front/built_in_grammars.h"
#include "report/script/runtime/script_messages.h"

#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

struct TLanguage {
    std::string Name;
    // Never changed in place: a new registration sets a new text, so that
    // parsers holding the old one keep it unchanged.
    std::shared_ptr<const std::string> Grammar;
};

std::shared_ptr<const std::string> Shared(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

std::vector<TLanguage>& Languages()
{
    static std::vector<TLanguage> languages = [] {
        std::vector<TLanguage> builtIn;
        builtIn.push_back({ "JScript", Shared(std::string(JScriptGrammarText())) });
        builtIn.push_back({ "BasicScript", Shared(std::string(BasicGrammarText())) });
        builtIn.push_back({ "C++Script", Shared(std::string(CppGrammarText())) });
        builtIn.push_back({ "PascalScript", Shared(std::string(PascalGrammarText())) });
        return builtIn;
    }();
    return languages;
}

// The pointer goes into the vector itself, so it holds only until a new language is added; the
// callers here use it at once.
TLanguage* FindLanguage(const std::string& name)
{
    for (TLanguage& language : Languages()) {
        if (SameText(language.Name, name))
            return &language;
    }
    return nullptr;
}

} // namespace

void vsRegisterLanguage(const std::string& name, const std::string& grammar)
{
    if (TLanguage* language = FindLanguage(name))
        language->Grammar = Shared(grammar);
    else
        Languages().push_back({ name, Shared(grammar) });
}

std::string vsGetLanguage(const std::string& name)
{
    return *vsGetLanguageText(name);
}

std::shared_ptr<const std::string> vsGetLanguageText(const std::string& name)
{
    if (const TLanguage* language = FindLanguage(name))
        return language->Grammar;
    throw Exception(FormatScriptMessage(SLangNotFound, DefaultScriptMessage("SLangNotFound"), name));
}

void vsGetLanguageList(TStrings& list)
{
    list.Clear();
    for (const TLanguage& language : Languages()) {
        if (language.Name.empty() || language.Name[0] != '@')
            list.Add(language.Name);
    }
}

namespace {

// Ownership leaves with the raw pointer: the callers put the item into a grammar tree. An empty
// text sets no "text" property at all.
TvsXMLItem* NewItem(const std::string& name, const std::string& text)
{
    auto item = std::make_unique<TvsXMLItem>();
    item->SetName(name);
    if (!text.empty())
        item->SetProp("text", text);
    return item.release();
}

bool IsChar(const TvsXMLItem* item, const std::string& text)
{
    return SameText(item->GetName(), "char") && item->GetProp("text") == text;
}

} // namespace

// Starts from the built-in text, not the registered one, so a second call gives the same grammar
// instead of editing its own result. Any grammar registered under PascalScript before is replaced.
void vsModifyPascalForReports()
{
    std::string grammar(PascalGrammarText());
    TMemoryStream in;
    in.WriteBuffer(grammar.data(), static_cast<int64_t>(grammar.size()));
    in.SetPosition(0);
    TvsXMLDocument doc;
    doc.LoadFromStream(in);
    TvsXMLItem* root = doc.Root();
    root->FindItem("parser")->InsertItem(0, NewItem("declarevars", "0"));
    TvsXMLItem* factors = root->FindItem("factor")->FindItem("switch");
    for (int i = 0; i < factors->Count(); ++i) {
        TvsXMLItem* sequence = factors->GetItem(i);
        if (!SameText(sequence->GetName(), "sequence") || sequence->Count() < 2 || !IsChar(sequence->GetItem(0), "[")
            || !IsChar(sequence->GetItem(sequence->Count() - 1), "]"))
            continue;
        // The set constructor moves to backquotes; square brackets take a
        // report expression.
        sequence->GetItem(0)->SetProp("text", "`");
        sequence->GetItem(sequence->Count() - 1)->SetProp("text", "`");
        TvsXMLItem* expression = NewItem("sequence", "");
        expression->AddItem(NewItem("char", "["));
        expression->AddItem(NewItem("vezstring", ""));
        TvsXMLItem* close = NewItem("char", "]");
        close->SetProp("err", "err8");
        expression->AddItem(close);
        factors->InsertItem(i + 1, expression);
        // Stopping here matters: the new sequence at i + 1 also begins with "[" and ends with "]",
        // so the next turn would take it for the set constructor and change it too.
        break;
    }
    TMemoryStream out;
    doc.SaveToStream(out);
    vsRegisterLanguage("PascalScript", out.Bytes());
}
