/*
 * Checks the language dialog against language files written to a temporary folder. The form builds
 * its list while it is constructed, the built-in Russian first and the files after it, so files
 * have to be written before the form is created. SelectLanguage then preselects a stored term and
 * translates the dialog, while a choice in the list takes effect when the form closes. Message
 * boxes go to a scripted fake, which shows whether anything was reported.
 */
#include "app/lang_choice.h"
#include "platform/gui/gui.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Russian is written in Windows-1251 as every language file is.
const std::string RussianFile = "[Lang]\r\nLang=\xD0\xF3\xF1\xF1\xEA\xE8\xE9\r\n";
// The Lang entry supplies the name in the list. "Accept" differs from a usual OK caption, so
// finding it on the button proves that the shared section was read.
const std::string EnglishFile = "[Lang]\r\n"
                                "Lang=English\r\n"
                                "[frmLang]\r\n"
                                "1=Language\r\n"
                                "2=Program language:\r\n"
                                "[Global]\r\n"
                                "Ok=Accept\r\n"
                                "Cancel=Cancel\r\n";

std::vector<std::string> Items(TfrmLang& form)
{
    std::vector<std::string> items;
    for (int i = 0; i < form.cbLang->GetItems().GetCount(); ++i)
        items.push_back(form.cbLang->GetItems()[i]);
    return items;
}

}

TEST(LanguageChoice, ListsRussianAndEveryFileNamedAfterTheProgram)
{
    struct TCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // name after "veskcfg.", bytes
        bool withFolder;
        std::vector<std::string> items;
    };
    // A file with no Lang entry is listed as "Unknown" with its term. A "ru" file adds a second
    // entry and also renames the built-in one, from "Russian (ru)" to "Русский (ru)".
    const TCase cases[] = {
        { "no language file", {}, false, { "Russian (ru)" } },
        // A copy's term would hold a dot: it is no language of its own.
        { "English, a copy and the manifest in two spellings",
            { { "en", EnglishFile }, { "en.bak", EnglishFile }, { "manifest", "" }, { "MANIFEST", "" } }, false,
            { "Russian (ru)", "English (en)" } },
        { "a file without a name and a folder", { { "old", "[Other]\r\nx=1\r\n" } }, true,
            { "Russian (ru)", "Unknown (old)" } },
        { "a file for the built-in term itself", { { "ru", RussianFile } }, false,
            { "Русский (ru)", "Русский (ru)" } },
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps the files of one case out of the next list.
        TLangFolder folder;
        for (const auto& [suffix, bytes] : c.files)
            folder.Write(suffix, bytes);
        if (c.withFolder)
            std::filesystem::create_directory(folder.PathOf("d"));
        TScriptedDialogs dialogs;
        TfrmLang form(nullptr);
        EXPECT_EQ(Items(form), c.items) << c.name;
        EXPECT_EQ(form.cbLang->GetItemIndex(), 0) << c.name;
        EXPECT_EQ(form.GetTerms().front(), "ru") << c.name;
        // Nothing has been chosen yet, so OK stays disabled even though the first entry is
        // selected.
        EXPECT_FALSE(form.bOk->GetEnabled()) << c.name;
        EXPECT_TRUE(dialogs.Boxes.empty()) << c.name;
    }
}

TEST(LanguageChoice, TheStoredTermIsPreselectedAndTranslatesTheDialog)
{
    TLangFolder folder;
    folder.Write("en", EnglishFile);
    folder.Write("ru", RussianFile);
    TScriptedDialogs dialogs;
    TfrmLang form(nullptr);
    // Terms run parallel to the list rows, so "ru" stands at 0 for the built-in entry and at 2 for
    // the file.
    ASSERT_EQ(form.GetTerms(), (std::vector<std::string> { "ru", "en", "ru" }));
    EXPECT_EQ(form.GetCaption(), "Выбор языка");

    form.SelectLanguage("en");
    EXPECT_EQ(form.GetSelectedTerm(), "en");
    EXPECT_EQ(form.cbLang->GetItemIndex(), 1);
    EXPECT_EQ(form.GetCaption(), "Language");
    EXPECT_EQ(form.Label1->GetCaption(), "Program language:");
    EXPECT_EQ(form.bOk->GetCaption(), "Accept");
    // Of two entries for one term the last is selected.
    form.SelectLanguage("ru");
    EXPECT_EQ(form.cbLang->GetItemIndex(), 2);
    EXPECT_EQ(form.GetCaption(), "Выбор языка");
    EXPECT_TRUE(dialogs.Boxes.empty());

    // A stored term whose file is gone leaves the first entry selected; the
    // translator says once that the file is missing.
    TfrmLang other(nullptr);
    other.SelectLanguage("de");
    EXPECT_EQ(other.cbLang->GetItemIndex(), 0);
    // The earlier steps left the list empty, so this one box comes from the missing "de" file.
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
}

TEST(LanguageChoice, ChoosingEnablesOkAndClosingTakesTheChosenTerm)
{
    TLangFolder folder;
    folder.Write("en", EnglishFile);
    TScriptedDialogs dialogs;
    TfrmLang form(nullptr);
    form.SelectLanguage("ru");
    form.Show();
    // The key press moves the list from row 0 to row 1 as a user would, which is what enables OK.
    QTest::keyClick(WidgetOf(form.cbLang), Qt::Key_Down);
    EXPECT_EQ(form.cbLang->GetItemIndex(), 1);
    EXPECT_TRUE(form.bOk->GetEnabled());
    // The chosen row is not yet the selected term: "ru" stays until Close takes over "en" and
    // retranslates the caption.
    EXPECT_EQ(form.GetSelectedTerm(), "ru");

    form.Close();
    EXPECT_FALSE(form.GetVisible());
    EXPECT_EQ(form.GetSelectedTerm(), "en");
    EXPECT_EQ(form.GetCaption(), "Language");
}

TEST(LanguageChoice, LooksRight)
{
    TLangFolder folder;
    folder.Write("en", EnglishFile);
    TfrmLang form(nullptr);
    form.SelectLanguage("ru");
    form.Show();
    GrabToPng(form, "lang_choice.png");
    // No "ru" file was written here, so the built-in entry keeps its English name although the
    // dialog itself is in Russian.
    EXPECT_EQ(form.cbLang->GetText(), "Russian (ru)");
}
