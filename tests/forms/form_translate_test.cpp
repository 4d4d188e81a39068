/*
 * Looks up window texts in language files and falls back to the built-in text the caller passes. A
 * translator has a current term, which names the file, and an owner, whose name is the section
 * used when none is given. Translate opens the file, runs OnTranslate and closes it, so the
 * handler's lookups share one reading, while a lookup outside it opens and closes the file by
 * itself. Reports of a missing file are remembered across translators, and the scripted dialogs
 * record the boxes so that tests can count them.
 */
#include "forms/form_translate.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/gui/application.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// An English language file as a translator writes it: Windows-1251, CR LF.
// Cyrillic and an en dash (0x96) prove the code page round trip.
const std::string EnglishFile = "; VESK.41 configurator, English\r\n"
                                "[Lang]\r\n"
                                "Lang=English\r\n"
                                "[frmCfg]\r\n"
                                "1=Connection settings\r\n"
                                "5=Port\r\n"
                                "6=Two\\nlines\r\n"
                                "7=One\\n\\nTwo\r\n"
                                "Step =with a blank\r\n"
                                "rt1=Reader type 1\r\n"
                                "8=\xCA\xEE\xED\xF2\xF0\xEE\xEB\xEB\xE5\xF0 \x96 1\r\n"
                                "9=Interval %s: from\r\n"
                                "10=Interval %d: from\r\n"
                                "[Global]\r\n"
                                "Close=Close\r\n"
                                "[]\r\n"
                                "5=Loading\r\n";

// Gives a test its own language folder, recorded dialogs and an owner whose name matches the
// [frmCfg] section of EnglishFile.
class FormTranslateTest : public testing::Test {
protected:
    // Without this name, lookups by number or key alone would not reach [frmCfg].
    void SetUp() override { owner.SetName("frmCfg"); }

    // Takes a term such as "en", not a file name; the folder turns it into the path.
    void WriteLangFile(const std::string& term, const std::string& bytes) { folder.Write(term, bytes); }
    std::string PathOf(const std::string& term) const { return folder.PathOf(term); }

    TLangFolder folder;
    TScriptedDialogs dialogs;
    TComponent owner { nullptr };
};

}

TEST_F(FormTranslateTest, StartsWithTheBuiltInLanguage)
{
    TFormTranslate translate(&owner);
    EXPECT_EQ(translate.GetLangTerm(), "ru");
    // The current term starts as "ru" but the default term starts empty, so a program has to name
    // its built-in language through SetDefaultLanguageTerm.
    EXPECT_EQ(translate.GetDefaultLanguageTerm(), "");
    EXPECT_FALSE(translate.GetIsOpen());
    // The file name follows the term at once, though no such file has been written.
    translate.SetLangTerm("en");
    EXPECT_EQ(translate.LangFileName(), PathOf("en"));
}

TEST_F(FormTranslateTest, EveryFormOfGetTextReadsItsSectionAndKey)
{
    WriteLangFile("en", EnglishFile);
    TFormTranslate translate(&owner);
    // With no owner the section name is empty, so number 5 is found under [] as "Loading" and not
    // under [frmCfg] as "Port".
    TFormTranslate ownerless(nullptr);
    translate.SetLangTerm("en");
    ownerless.SetLangTerm("en");
    // The lookups run while the table is built, before the loop compares them. Section and key
    // names match regardless of case, as RT1, FRMCFG and close show, but blanks in a key count.
    // Line breaks are converted in texts from the file alone: "Two\nlines" gets CR LF, while a
    // default with a bare LF comes back untouched.
    struct {
        const char* Name;
        std::string Text;
        std::string Expected;
    } table[] = {
        { "number: owner's section", translate.GetText(5, "Порт"), "Port" },
        { "number, ownerless: empty section", ownerless.GetText(5, "Загрузка"), "Loading" },
        { "key: owner's section", translate.GetText("RT1", "Тип 1"), "Reader type 1" },
        { "section and number", translate.GetText("frmCfg", 1, "Настройка"), "Connection settings" },
        { "named section", translate.GetText("Global", "close", "Закрыть"), "Close" },
        { "another window's section", ownerless.GetText("FRMCFG", 5, "Порт"), "Port" },
        { "Cyrillic and an en dash", translate.GetText(8, ""), "Контроллер – 1" },
        { "\\n is a line break", translate.GetText(6, ""), "Two\r\nlines" },
        { "two \\n, two breaks", translate.GetText(7, ""), "One\r\n\r\nTwo" },
        { "blank before = is part of the key", translate.GetText("Step", "Шаг"), "Шаг" },
        { "the key with its blank", translate.GetText("Step ", "Шаг"), "with a blank" },
        { "missing key", translate.GetText(99, "Нет"), "Нет" },
        { "missing section", translate.GetText("frmNone", 5, "Нет"), "Нет" },
        { "default with a bare LF unchanged", translate.GetText(98, "а\nб"), "а\nб" },
        { "the language's display name", translate.GetText("Lang", "Lang", "Русский"), "English" },
    };
    for (auto& row : table)
        EXPECT_EQ(row.Text, row.Expected) << row.Name;
    // A missing key or section falls back silently; a box is for a file that cannot be read.
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_FALSE(translate.GetIsOpen()) << "a GetText on its own closes the file again";
}

TEST_F(FormTranslateTest, TranslatedFormatTextsFillOnlyTheBuiltInPlaceholders)
{
    WriteLangFile("en", EnglishFile);
    TFormTranslate translate(&owner);
    translate.SetLangTerm("en");
    const std::string builtin = "Временной интервал %d: с";
    // A "%s" where the program passes a number would read an argument that
    // is not there: the built-in text is used instead.
    EXPECT_EQ(FormatChecked(translate.GetText(9, builtin), builtin, { int64_t(2) }), "Временной интервал 2: с");
    // Key 10 keeps the %d of the built-in text, so the translation is accepted and 2 is put into
    // it.
    EXPECT_EQ(FormatChecked(translate.GetText(10, builtin), builtin, { int64_t(2) }), "Interval 2: from");
}

TEST_F(FormTranslateTest, TranslateRunsTheHandlerWithTheFileOpenOnce)
{
    WriteLangFile("en", EnglishFile);
    TFormTranslate translate(&owner);
    std::string caption;
    bool openInside = false;
    TObject* sender = nullptr;
    // Runs inside Translate, so the captured variables are set by the time it returns.
    translate.OnTranslate = [&](TObject* Sender) {
        sender = Sender;
        openInside = translate.GetIsOpen();
        caption = translate.GetText(1, "Настройка соединения");
    };
    // The argument also becomes the current term and stays so afterwards.
    translate.Translate("en");
    EXPECT_EQ(translate.GetLangTerm(), "en");
    // The handler is given the translator itself, not its owner.
    EXPECT_EQ(sender, &translate);
    EXPECT_TRUE(openInside);
    EXPECT_EQ(caption, "Connection settings");
    EXPECT_FALSE(translate.GetIsOpen());
}

TEST_F(FormTranslateTest, AnExceptionInTheHandlerStopsOnlyThatHandler)
{
    WriteLangFile("en", EnglishFile);
    TFormTranslate translate(&owner);
    translate.SetLangTerm("en");
    std::string first, second;
    translate.OnTranslate = [&](TObject*) {
        first = translate.GetText(5, "Порт");
        throw Exception("broken handler");
        // Not reached after the throw, so second stays empty; a value there would mean that the
        // handler went on.
        second = translate.GetText(1, "Настройка");
    };
    // Translate keeps the exception to itself and shows no box, so a broken handler cannot stop
    // the caller from translating its other windows.
    EXPECT_NO_THROW(translate.Translate());
    EXPECT_EQ(first, "Port");
    EXPECT_EQ(second, "");
    // The file is closed on the exception path too.
    EXPECT_FALSE(translate.GetIsOpen());
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(FormTranslateTest, WithoutAHandlerTranslateOpensNothing)
{
    TFormTranslate translate(&owner);
    translate.SetLangTerm("de"); // no such file
    translate.Translate();
    EXPECT_FALSE(translate.GetIsOpen());
    // An attempt to open the missing file would have left a box here, so an empty list proves that
    // none was made.
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(FormTranslateTest, MissingFileIsReportedOncePerFileAndRun)
{
    // A start-up translates every window and frame, each with its own
    // translator: the user hears of a missing file once, not once each.
    std::vector<std::unique_ptr<TFormTranslate>> windows;
    // Gets two texts per window, the handler's at even positions and the later lookup's at odd
    // ones: 5 windows give 10.
    std::vector<std::string> captions;
    for (int i = 0; i < 5; ++i) {
        auto translate = std::make_unique<TFormTranslate>(&owner);
        translate->SetDefaultLanguageTerm("ru");
        // The handler keeps a plain pointer because the unique_ptr is moved into windows below.
        // The move leaves the object where it is, so the pointer stays valid.
        TFormTranslate* t = translate.get();
        translate->OnTranslate = [t, &captions](TObject*) { captions.push_back(t->GetText(1, "Настройка соединения")); };
        translate->Translate("de");
        // A lookup after Translate has ended finds no file either, and must not report it again.
        captions.push_back(translate->GetText("Global", "Close", "Закрыть"));
        windows.push_back(std::move(translate));
    }
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Language file \"" + PathOf("de") + "\" not found!");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
    EXPECT_EQ(dialogs.Boxes[0].Flags, 0x10u);
    // Fatal on failure, because the loop reads captions in pairs by index.
    ASSERT_EQ(captions.size(), 10u);
    for (size_t i = 0; i < captions.size(); i += 2) {
        EXPECT_EQ(captions[i], "Настройка соединения");
        EXPECT_EQ(captions[i + 1], "Закрыть");
    }

    // Another missing file is news again.
    windows[0]->Translate("fr");
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_EQ(dialogs.Boxes[1].Text, "Language file \"" + PathOf("fr") + "\" not found!");
}

TEST_F(FormTranslateTest, UnreadableFileIsReportedAndTheDefaultsServe)
{
    // A directory under the file's name passes a check for existence and fails on reading. It is
    // reported with the same words as a missing file.
    fs::create_directory(PathOf("en")); // the path exists but reads as no file
    TFormTranslate translate(&owner);
    translate.SetLangTerm("en");
    EXPECT_EQ(translate.GetText(5, "Порт"), "Порт");
    // A second failed lookup through the same translator adds no second box.
    EXPECT_EQ(translate.GetText(6, "Скорость"), "Скорость");
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Language file \"" + PathOf("en") + "\" not found!");
}

TEST_F(FormTranslateTest, TheDefaultTermNeedsNoFile)
{
    TFormTranslate translate(&owner);
    // When the current term equals the default term, the built-in texts are the right ones. No
    // "ru" file exists here, and that must not be reported.
    translate.SetDefaultLanguageTerm("ru");
    std::string text;
    // The handler still runs for the default language, which lets a window go back to its built-in
    // texts after another language.
    translate.OnTranslate = [&](TObject*) { text = translate.GetText(5, "Порт"); };
    translate.Translate("ru");
    EXPECT_EQ(text, "Порт");
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(FormTranslateTest, AnOpenFileFollowsANewTermOnly)
{
    WriteLangFile("en", "[frmCfg]\r\n5=Port\r\n");
    WriteLangFile("de", "[frmCfg]\r\n5=Anschluss\r\n");
    TFormTranslate translate(&owner);
    translate.SetLangTerm("en");
    // An explicit Open keeps the file open across lookups until Close.
    ASSERT_TRUE(translate.Open());
    // The file is in memory: a change on disk shows only when it is read
    // again, which the same term must not cause.
    WriteLangFile("en", "[frmCfg]\r\n5=Port (new)\r\n");
    translate.SetLangTerm("en");
    EXPECT_EQ(translate.GetText(5, ""), "Port");
    // A new term while the file is open reads the new file at once and leaves it open.
    translate.SetLangTerm("de");
    EXPECT_TRUE(translate.GetIsOpen());
    EXPECT_EQ(translate.GetText(5, ""), "Anschluss");
    translate.Close();
    // With the file closed, setting a term opens nothing. The next lookup reads the disk and so
    // finds the text changed above.
    translate.SetLangTerm("en");
    EXPECT_FALSE(translate.GetIsOpen());
    EXPECT_EQ(translate.GetText(5, ""), "Port (new)");
}
