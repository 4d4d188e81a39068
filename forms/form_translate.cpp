#include "forms/form_translate.h"

#include "platform/core/exception.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/shell/shell.h"

#include <set>

namespace {

constexpr char ErrorCaption[] = "Error";

// Every window and frame has its own translator and each opens the file, so
// a missing file would otherwise be reported some two hundred times during
// one start-up. Once per file and run says all there is to say.
bool FirstComplaintAbout(const std::string& path)
{
    static std::set<std::string> reported;
    return reported.insert(path).second;
}

// Language files write a line break as the two characters backslash and n.
std::string ExpandLineBreaks(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

}

TFormTranslate::TFormTranslate(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TFormTranslate::~TFormTranslate() = default;

void TFormTranslate::SetLangTerm(const std::string& term)
{
    if (term == FLangTerm)
        return;
    FLangTerm = term;
    if (GetIsOpen()) {
        Close();
        Open();
    }
}

std::string TFormTranslate::LangFileName() const
{
    std::string program = Application ? Application->GetExeName() : ProgramFileName();
    return program + "." + FLangTerm;
}

bool TFormTranslate::Open()
{
    if (GetIsOpen())
        return true;
    try {
        std::string path = LangFileName();
        auto file = std::make_unique<TLangFile>(path);
        bool missing = !file->GetExists();
        FLangFile = std::move(file);
        if (missing && FDefaultLanguageTerm != FLangTerm && FirstComplaintAbout(path))
            MessageBox("Language file \"" + path + "\" not found!", ErrorCaption, MB_OK | MB_ICONERROR);
        return true;
    } catch (const std::exception& e) {
        FLangFile.reset();
        MessageBox(e.what(), ErrorCaption, MB_OK | MB_ICONERROR);
        return false;
    }
}

bool TFormTranslate::Close()
{
    FLangFile.reset();
    return true;
}

void TFormTranslate::Translate()
{
    if (!OnTranslate)
        return;
    try {
        Open();
    } catch (...) {
        // A box that could not be shown must not keep the window untranslated.
    }
    try {
        OnTranslate(this);
    } catch (...) {
        // The texts set so far stay; the window is usable with the rest in
        // their built-in language.
    }
    Close();
}

void TFormTranslate::Translate(const std::string& term)
{
    SetLangTerm(term);
    Translate();
}

std::string TFormTranslate::Lookup(const std::string& section, const std::string& key, const std::string& def) const
{
    try {
        return FLangFile->ReadString(section, key, def);
    } catch (const std::exception&) {
        return def;
    }
}

std::string TFormTranslate::GetText(const std::string& section, const std::string& key, const std::string& def)
{
    std::string value = def;
    bool wasOpen = GetIsOpen();
    try {
        if (wasOpen || Open())
            value = Lookup(section, key, def);
    } catch (...) {
        // A text is never lost to a failure of the file or its box: the
        // built-in text stands in.
        value = def;
    }
    if (!wasOpen)
        Close();
    return ExpandLineBreaks(value);
}

std::string TFormTranslate::GetText(int key, const std::string& def) { return GetText(OwnSection(), std::to_string(key), def); }

std::string TFormTranslate::GetText(const std::string& section, int key, const std::string& def)
{
    return GetText(section, std::to_string(key), def);
}

std::string TFormTranslate::GetText(const std::string& key, const std::string& def) { return GetText(OwnSection(), key, def); }

std::string TFormTranslate::OwnSection() const { return GetOwner() ? GetOwner()->GetName() : std::string(); }
