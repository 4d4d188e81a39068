/*
 * Switches the toolkit's own texts with SetToolkitLanguage and checks the result, first by plain
 * translation lookups, then in the dialogs that MakeMessageBox and MakeFileDialog build. The
 * chosen language outlives a single call and is shared by the whole process, so the tests end
 * either with an empty term or with a call that loads nothing, which puts English back for the
 * next test.
 */
#include "platform/gui/qt_dialogs.h"
#include "platform/gui/toolkit_language.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// When no loaded translation has the text, translate returns the text itself, so the English
// expectations below are simply the lookup keys.
std::string ToolkitText(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text).toStdString();
}

struct LanguageCase {
    const char* Term;
    bool Loaded;
    const char* Cancel;
    const char* FileName;
};

class ToolkitLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(ToolkitLanguage, StandardTextsFollowTheProgramsLanguage)
{
    const LanguageCase& c = GetParam();
    EXPECT_EQ(SetToolkitLanguage(c.Term), c.Loaded);
    EXPECT_EQ(ToolkitText("QPlatformTheme", "Cancel"), c.Cancel);
    EXPECT_EQ(ToolkitText("QFileDialog", "File &name:"), c.FileName);
    SetToolkitLanguage("");
}

INSTANTIATE_TEST_SUITE_P(Terms, ToolkitLanguage,
    testing::Values(LanguageCase { "ru", true, "Отмена", "&Имя файла:" },
        LanguageCase { "ru_RU", true, "Отмена", "&Имя файла:" },
        // A language file's term the toolkit has no translation for.
        LanguageCase { "klingon", false, "Cancel", "File &name:" },
        LanguageCase { "", false, "Cancel", "File &name:" }));

TEST(ToolkitLanguageSwitch, AnotherLanguageReplacesTheFirst)
{
    ASSERT_TRUE(SetToolkitLanguage("ru"));
    // A term that fails to load must still drop the Russian loaded before it; otherwise the lookup
    // below would go on giving "Отмена".
    EXPECT_FALSE(SetToolkitLanguage("klingon"));
    EXPECT_EQ(ToolkitText("QPlatformTheme", "Cancel"), "Cancel");
}

TEST(ToolkitLanguageSwitch, AFolderWithoutTranslationsLeavesEnglishSilently)
{
    TTempFolder empty;
    // The same term loads in the tests above, so here only the folder passed in can make the call
    // fail.
    EXPECT_FALSE(SetToolkitLanguage("ru", empty.Path()));
    EXPECT_EQ(ToolkitText("QPlatformTheme", "Cancel"), "Cancel");
}

// What the user sees of the save prompt and the open and save dialogs in
// Russian; the pictures are left beside the test for looking at.
TEST(ToolkitLanguageWindows, TheSavePromptAndTheFileDialogsSpeakRussian)
{
    ASSERT_TRUE(SetToolkitLanguage("ru"));
    std::unique_ptr<QMessageBox> box = MakeMessageBox(
        "Конфигурационные данные были изменены. Сохранить изменения?", "Конфигуратор VESK.41", 0x33);
    std::vector<std::string> captions;
    for (QAbstractButton* button : box->buttons())
        captions.push_back(button->text().remove(QLatin1Char('&')).toStdString());
    // Sorting frees the check from the order in which the box lists its buttons. The strings
    // compare by their UTF-8 bytes, which puts "Да" before "Нет" before "Отмена".
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string> { "Да", "Нет", "Отмена" }));
    box->grab().save(QStringLiteral("save_prompt_ru.png"));

    TFileDialogRequest request;
    request.Filter = "Конфигурация VESK.41 (*.vsk)|*.vsk|Все файлы (*.*)|*.*";
    request.DefaultExt = "VSK";
    std::unique_ptr<QFileDialog> open = MakeFileDialog(request);
    // The label looked up below exists only in the toolkit's own dialog; a native one has no such
    // child widget.
    open->setOption(QFileDialog::DontUseNativeDialog);
    open->resize(640, 400);
    EXPECT_EQ(open->windowTitle().toStdString(), "Открыть");
    auto* fileName = open->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(fileName->text().toStdString(), "&Имя файла:");
    open->grab().save(QStringLiteral("open_dialog_ru.png"));

    // The type column of the list names a folder and a file in Russian too.
    TTempFolder folder;
    // An existing folder is named by its kind, while a file's wording depends on its suffix:
    // "a.vsk" gives "Файл vsk" and "README", having none, gives just "Файл".
    QFileInfo sub(QString::fromStdString(folder.Path()));
    QFileInfo file(QString::fromStdString(folder.File("a.vsk")));
    QFileInfo plain(QString::fromStdString(folder.File("README")));
    ASSERT_NE(open->iconProvider(), nullptr);
    EXPECT_EQ(open->iconProvider()->type(sub).toStdString(), "Папка");
    EXPECT_EQ(open->iconProvider()->type(file).toStdString(), "Файл vsk");
    EXPECT_EQ(open->iconProvider()->type(plain).toStdString(), "Файл");

    // The request is reused with its title still unset, so the caption must come from the kind
    // alone.
    request.Kind = fdSave;
    std::unique_ptr<QFileDialog> save = MakeFileDialog(request);
    EXPECT_EQ(save->windowTitle().toStdString(), "Сохранить как");
    // A title given by the caller still wins.
    request.Title = "Экспорт";
    EXPECT_EQ(MakeFileDialog(request)->windowTitle().toStdString(), "Экспорт");
    SetToolkitLanguage("");
}

}
