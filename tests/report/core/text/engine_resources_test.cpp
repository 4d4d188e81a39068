/*
 * Checks the table of message texts, its replacement by language files and the image lists cut
 * from bitmap strips. A text is looked up by key in a TvezResources object, which starts with
 * built-in Russian texts and can be filled again from a file or stream. Loading also writes the
 * script engine's global messages, and the preview images come through global hooks, so two small
 * guard classes undo those changes when a test ends. Tables and image lists are otherwise local to
 * each test.
 */
#include "report/core/text/engine_resources.h"

#include "platform/core/stream.h"
#include "platform/core/text_codec.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/image_list.h"
#include "report/script/runtime/script_messages.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(EngineResources, BuiltInTableHoldsEveryKeyWithItsText)
{
    TvezResources resources;
    // The exact size of the built-in table: adding or removing a text there means changing this
    // number too.
    EXPECT_EQ(resources.Count(), 220);
    const struct {
        const char* Key;
        const char* Text;
    } rows[] = {
        { "1", "ОК" },
        { "2", "Отмена" },
        { "9", "Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12" },
        { "100", "Предварительный просмотр" },
        { "115", "100%" },
        { "mbConfirm", "Подтверждение" },
        { "mbError", "Ошибка" },
        { "mbInfo", "Информация" },
        { "xrCantFindClass", "Не удалось найти класс" },
        { "dbNotConn", "Компонент %s не подключен к данным" },
        { "clScrError", "Ошибка в скрипте %s: %s" },
        { "clScrStopped", "Выполнение скрипта прервано" },
        { "clDSNotExist", "Набор данных \"%s\" не найден" },
        { "clErrors", "Были обнаружены следующие ошибки:" },
        { "clPageOf", "Страница %d из %d" },
        { "clFirstPass", "Первый проход: страница" },
        { "clStoppedEarly", "Построение отчета остановлено: показаны не все страницы" },
        { "clIncompleteGoOn", "Отчет построен не полностью. Продолжить?" },
        { "clNoPrinters", "В вашей системе не установлено принтеров" },
        { "clPageNotBuilt", "Страница %d из %d не может быть построена: ничего не напечатано" },
        { "clDecompressError", "Ошибка распаковки данных" },
        { "clNoTemplatePage", "Страница %d построенного отчета не называет страницу шаблона (%s): она показана пустой" },
        { "clCannotCopy", "Объект %s класса %s не может быть скопирован" },
        { "clNoPagesToBuild", "Отчет не может быть построен: нет построенных страниц (слой вывода не запущен)" },
        { "clEngineNoPages", "Отчет не может быть построен: у построителя нет страниц, в которые строить" },
        { "clParentTemplateLoop",
            "Родительский шаблон %s ведет обратно к шаблону, который уже читается: он не читается повторно" },
        { "clSubreportPageInPrint", "Подотчет %s показывает страницу, которая уже печатается (%s)" },
        { "prRunningFirst", "Первый проход: страница %d" },
        { "prRunning", "Готовится страница %d" },
        { "prPrinting", "Печатается страница %d" },
        { "prExporting", "Экспорт страницы %d" },
        { "prSearching", "Поиск текста: страница %d из %d" },
        { "uCm", "см" },
        { "uInch", "in" },
        { "uPix", "px" },
        { "uChar", "chr" },
        { "SLangNotFound", "Язык '%s' не найден" },
        { "SClassError", "Класс %s не содержит свойства по умолчанию" },
        { "600", "Раскрыть все" },
        { "601", "Свернуть все" },
        { "510", "Файл печати (*.prn)|*.prn" },
        { "enUnconnHeader", "Не подключенный header/footer" },
        { "enUnconnGroup", "Нет дата-бэнда для группы" },
        { "enUnconnGFooter", "Нет заголовка группы" },
        { "enBandPos", "Неправильно расположен бэнд:" },
        { "clDSNotIncl", "(компонент не включен в Report.DataSets)" },
        { "clNotNumber", "'%s' не является числом" },
        // Keys are found without regard to case.
        { "MBERROR", "Ошибка" },
        // A key without a text shows the key.
        { "nosuchkey", "nosuchkey" },
        { "5000", "5000" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(resources.Get(row.Key), row.Text) << row.Key;
    // A number is looked up by its decimal digits, 2 finding the text of key "2", and an unknown
    // one comes back as those digits.
    EXPECT_EQ(vezGet(5000), "5000");
    EXPECT_EQ(vezGet(2), "Отмена");
}

TEST(EngineResources, AddReplacesAKnownKeyAndDropsTheExclamationMarkOnGet)
{
    TvezResources resources;
    resources.Add("own", "!abc");
    // The mark is part of the stored text and is left off when the text is read.
    EXPECT_EQ(resources.Get("own"), "abc");
    // Kept to show that "OWN" overwrites the entry of "own" instead of adding another beside it.
    int count = resources.Count();
    resources.Add("OWN", "second");
    EXPECT_EQ(resources.Count(), count);
    EXPECT_EQ(resources.Get("own"), "second");
    // A line is split at its first equals sign, so the text of c keeps the second one. A key with
    // an empty text reads as the key itself, as b shows. The line without a key and the blank line
    // must not disturb their neighbours, and the last line ends in a bare line feed.
    resources.AddStrings("a=1\r\n=section\r\nb=\r\n\r\nc=x=y\n");
    EXPECT_EQ(resources.Get("a"), "1");
    EXPECT_EQ(resources.Get("b"), "b");
    EXPECT_EQ(resources.Get("c"), "x=y");
}

TEST(EngineResources, LanguageFileReplacesTheTableAndKeepsItsRealFileName)
{
    TTempFolder folder("vez-frc");
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before the folder is read. Binary mode keeps the line ends as written on every platform.
    std::ofstream(folder.File("english.frc"), std::ios::binary) << "1=OK\r\n";
    std::ofstream(folder.File("Deutsch.frc"), std::ios::binary) << Utf8ToCp1251("1=Gut\r\n");
    std::ofstream(folder.File("russian.frc"), std::ios::binary) << Utf8ToCp1251("1=Хорошо\r\nmbError=Сбой\r\n");
    std::ofstream(folder.File("notes.txt"), std::ios::binary) << "1=no";

    TvezResources resources;
    resources.BuildLanguagesList(folder.Path());
    // The names are sorted, lose their extension and get a capital first letter; notes.txt is left
    // out for its extension.
    EXPECT_EQ(resources.GetLanguages(), (std::vector<std::string> { "Deutsch", "English", "Russian" }));
    // The list shows "English"; loading must find "english.frc" on a file
    // system that tells the cases apart.
    EXPECT_EQ(resources.GetLanguageFile("English"), folder.File("english.frc"));
    // Loading replaces the whole table and does not merge: key "2" no longer gives its Russian
    // text, and one entry is left of the 220.
    resources.LoadFromFile(resources.GetLanguageFile("English"));
    EXPECT_EQ(resources.Get("1"), "OK");
    EXPECT_EQ(resources.Get("2"), "2");
    EXPECT_EQ(resources.Count(), 1);

    // Language files are Windows-1251.
    resources.LoadFromFile(resources.GetLanguageFile("russian"));
    // The name asked for was "russian" while the list shows "Russian", so the search for a
    // language file ignores case as well.
    EXPECT_EQ(resources.Get("1"), "Хорошо");
    EXPECT_EQ(resources.Get("mbError"), "Сбой");

    // A missing file leaves the table as it is.
    resources.LoadFromFile(folder.File("missing.frc"));
    EXPECT_EQ(resources.Get("1"), "Хорошо");
    // An unknown language gives an empty path and no exception.
    EXPECT_EQ(resources.GetLanguageFile("Klingon"), "");
}

// Goes in step with kScriptTexts: the same index names a key here and its global string there, so
// a message has to be added to both at the same place.
const char* const kScriptKeys[] = { "SLangNotFound", "SInvalidLanguage", "SIdRedeclared", "SUnknownType",
                                    "SIncompatibleTypes", "SIdUndeclared", "SClassRequired", "SIndexRequired",
                                    "SStringError", "SClassError", "SArrayRequired", "SVarRequired",
                                    "SNotEnoughParams", "STooManyParams", "SLeftCantAssigned", "SForError",
                                    "SEventError" };

std::string* const kScriptTexts[] = { &SLangNotFound, &SInvalidLanguage, &SIdRedeclared, &SUnknownType,
                                      &SIncompatibleTypes, &SIdUndeclared, &SClassRequired, &SIndexRequired,
                                      &SStringError, &SClassError, &SArrayRequired, &SVarRequired,
                                      &SNotEnoughParams, &STooManyParams, &SLeftCantAssigned, &SForError,
                                      &SEventError };

// Puts the script engine's own messages back when a test ends.
class TScriptMessagesGuard final {
public:
    // Runs even when a test is left early. The messages are globals, and without this the texts of
    // a loaded file would still be there for the tests that follow.
    ~TScriptMessagesGuard()
    {
        for (size_t i = 0; i < std::size(kScriptKeys); ++i)
            *kScriptTexts[i] = DefaultScriptMessage(kScriptKeys[i]);
    }
};

TEST(EngineResources, LanguageFileCopiesAllSeventeenScriptMessages)
{
    TScriptMessagesGuard guard;
    std::string file;
    // Every message gets its own number, so two texts written to each other's strings would be
    // noticed.
    for (size_t i = 0; i < std::size(kScriptKeys); ++i)
        file += std::string(kScriptKeys[i]) + "=Текст " + std::to_string(i) + "\r\n";
    TMemoryStream stream;
    std::string bytes = Utf8ToCp1251(file);
    // The length is that of the converted bytes: a Cyrillic letter takes two bytes in UTF-8 and
    // one in Windows-1251.
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end of the stream, so it is set back for the load to read
    // from the start.
    stream.SetPosition(0);
    TvezResources resources;
    resources.LoadFromStream(stream);
    // Reads the global strings and not the table, to show that the load itself copied them.
    for (size_t i = 0; i < std::size(kScriptKeys); ++i)
        EXPECT_EQ(*kScriptTexts[i], "Текст " + std::to_string(i)) << kScriptKeys[i];

    // A file without them gives the script engine its own texts back, not
    // the keys.
    TMemoryStream other;
    other.WriteBuffer("1=OK\r\n", 6);
    other.SetPosition(0);
    resources.LoadFromStream(other);
    for (size_t i = 0; i < std::size(kScriptKeys); ++i)
        EXPECT_EQ(*kScriptTexts[i], DefaultScriptMessage(kScriptKeys[i])) << kScriptKeys[i];
    // The loop above would also pass if DefaultScriptMessage merely returned its key; this rules
    // that out for one message.
    EXPECT_NE(SIdUndeclared, "SIdUndeclared");
}

// Installs a resource and a decompressor for one test.
class TResourceHooks final {
public:
    TResourceHooks(std::string bytes, bool withDecompressor)
    {
        // The finder outlives the constructor, so it holds its own copy of the bytes. Any name but
        // the one known here is reported as not found.
        vezSetResourceFinder([bytes](const std::string& name, std::string& found) {
            if (name != "PreviewButtons")
                return false;
            found = bytes;
            return true;
        });
        if (withDecompressor)
            vezSetResourceDecompressor([](const std::string& packed) { return packed; });
    }
    ~TResourceHooks()
    {
        // Both hooks are global and are cleared, not put back to what they were, so two of these
        // objects must not be alive at once.
        vezSetResourceFinder(nullptr);
        vezSetResourceDecompressor(nullptr);
    }
};

// Makes the bytes of a PNG that is cells × 16 pixels wide and rows × 16 high.
std::string StripBytes(int cells, int rows)
{
    TBitmap strip(16 * cells, 16 * rows);
    Fill(strip, clWhite);
    // Puts an 8-pixel square in the middle of each cell of the top row, in a shade of its own:
    // 0x10, 0x20 and so on. Further rows stay white.
    for (int i = 0; i < cells; ++i)
        Fill(strip, static_cast<TColor>(0x10 * (i + 1)), Rect(16 * i + 4, 4, 16 * i + 12, 12));
    // The bitmap is written to a file and read back in binary mode, which gives the encoded image
    // and not its raw pixels.
    TTempFolder folder("vez-strip");
    strip.SaveToFile(folder.File("strip.png"));
    std::ifstream in(folder.File("strip.png"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(EngineResources, PreviewStripIsCutIntoSixteenPixelImages)
{
    // 5 by 2 cells make an 80 × 32 strip, cut row by row into the 10 images expected. The hooks
    // have to be in place before the first request, which is when the list is filled.
    TResourceHooks hooks(StripBytes(5, 2), true);
    TvezResources resources;
    TImageList* images = resources.GetPreviewButtonImages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetWidth(), 16);
    EXPECT_EQ(images->GetCount(), 10);
    EXPECT_EQ(resources.GetImageError(), "");
    // Filled once: a second call gives the same list.
    EXPECT_EQ(resources.GetPreviewButtonImages(), images);
    EXPECT_EQ(images->GetCount(), 10);
}

TEST(EngineResources, WithoutDecompressorTheListStaysEmptyAndTheErrorIsKept)
{
    TResourceHooks hooks(StripBytes(3, 1), false);
    TvezResources resources;
    // The resource is found, so it is the unpacking that fails. The list is still returned, empty
    // and not null, and this call must come first because it is what records the error.
    EXPECT_EQ(resources.GetPreviewButtonImages()->GetCount(), 0);
    // The built-in text of clDecompressError.
    EXPECT_EQ(resources.GetImageError(), "Ошибка распаковки данных");
}

TEST(EngineResources, MainButtonStripAlternatesImagesAndTheirDisabledForms)
{
    // Six cells of 16 pixels are three pairs of a normal and a disabled image, so each list gets
    // three.
    TBitmap strip(16 * 6, 16);
    Fill(strip, clWhite);
    TvezResources resources;
    resources.SetButtonImages(strip, true);
    EXPECT_EQ(resources.GetMainButtonImages()->GetCount(), 3);
    EXPECT_EQ(resources.GetDisabledButtonImages()->GetCount(), 3);
    // Wizard images are 32 pixels square, so a strip 64 wide holds two.
    TBitmap wizard(64, 32);
    Fill(wizard, clWhite);
    resources.SetWizardImages(wizard);
    EXPECT_EQ(resources.GetWizardImages()->GetCount(), 2);
}

}
