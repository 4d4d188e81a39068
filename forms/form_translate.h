#pragma once

#include "forms/lang_file.h"
#include "platform/core/component.h"

#include <memory>
#include <string>

// The translator every window carries (named frmTranslate): its OnTranslate
// handler sets the window's texts, each asked for by section and key with
// the built-in Russian text as the default. The texts come from the language
// file next to the program, "<program's full path>.<LangTerm>", read whole
// into memory while the translator is open.
//
// A window is translated with one open and one close: Translate opens the
// file, runs OnTranslate (which calls GetText once per text) and closes it.
// A GetText outside Translate opens and closes the file for that one text.
class TFormTranslate final : public TComponent {
public:
    explicit TFormTranslate(TComponent* AOwner);
    ~TFormTranslate() override;

    const std::string& GetLangTerm() const { return FLangTerm; }
    // Another term (compared exactly) is stored and, when a file is open,
    // the file of the new term replaces it.
    void SetLangTerm(const std::string& term);
    // The term whose language file may be missing without a complaint.
    const std::string& GetDefaultLanguageTerm() const { return FDefaultLanguageTerm; }
    void SetDefaultLanguageTerm(const std::string& term) { FDefaultLanguageTerm = term; }

    // The language file of the current term: the program's path, ".", term.
    std::string LangFileName() const;

    // Reads the language file into memory; true once a reader exists (a
    // missing file gives an empty one: every text is then its default). A
    // missing or unreadable file is reported in an error box once per file
    // and run, unless the term is DefaultLanguageTerm.
    bool Open();
    bool Close();
    bool GetIsOpen() const { return FLangFile != nullptr; }

    // Runs OnTranslate with the file open, then closes it. Nothing happens,
    // and no file is opened, without a handler. An exception from the
    // handler ends that handler's texts but not the program.
    void Translate();
    void Translate(const std::string& term);

    // The text of key in section, else def; "\n" written in the file becomes
    // a line break (CR LF). Never empty because the file could not be read:
    // the default stands in.
    std::string GetText(const std::string& section, const std::string& key, const std::string& def);
    // Section: the owner's Name (empty without an owner); key: the number.
    std::string GetText(int key, const std::string& def);
    std::string GetText(const std::string& section, int key, const std::string& def);
    // Section: the owner's Name (empty without an owner).
    std::string GetText(const std::string& key, const std::string& def);

    TNotifyEvent OnTranslate;

private:
    std::string OwnSection() const;
    std::string Lookup(const std::string& section, const std::string& key, const std::string& def) const;

    std::string FLangTerm { "ru" };
    std::string FDefaultLanguageTerm;
    std::unique_ptr<TLangFile> FLangFile;
};
