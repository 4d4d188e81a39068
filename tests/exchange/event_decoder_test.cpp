/*
 * Checks how a controller event becomes text in two forms: the line that FormatEventLine returns
 * in Windows-1251, and the row that StoreEventRecord adds to data.cdsEvents. The fixture fills a
 * few card cells, so the holder's name can be looked up by card number, and ties the decoder to a
 * translator. The table tests send each event through both methods and compare the results field
 * by field. Texts come first from the built-in language and then from a language file that
 * replaces some of them.
 */
#include "exchange/event_decoder.h"

#include "forms/form_translate.h"
#include "config/file_data.h"
#include "platform/core/format_settings.h"
#include "platform/core/text_codec.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Single-digit day, month and hour show the padding: the date becomes 05.03.2024, while the hour
// stays 7 without a zero.
const TDateTime DecoderMorning = EncodeDateTime(2024, 3, 5, 7, 8, 9, 0);

// The members are built in order: format settings are pinned first, and the decoder comes last
// because it is given the translator and the data. Destruction runs the other way, so the pinned
// settings outlast everything that formats a date.
class EventDecoderTest : public testing::Test {
protected:
    EventDecoderTest()
    {
        // Also the name of the section the device words are read from in a language file; the
        // event texts have a section of their own.
        owner.SetName("frmExchange");
        translate.SetDefaultLanguageTerm("ru");
        // Two cells share 12345 (the later one names the holder), a free
        // cell holds 777, and one holds the number that reads as -1.
        Card(5, 12345, "Петров", true);
        Card(9000, 12345, "Иванов", true);
        Card(10, 777, "Сидорова", false);
        Card(42, 4294967295u, "Минус Один", true);
    }

    void Card(uint32_t id, uint32_t number, const std::string& name, bool used)
    {
        TCardsCacheItem* cell = data.FCards->Find(id);
        // A failed ASSERT returns from this helper alone, not from the constructor that called it;
        // it does keep the null cell from being written to.
        ASSERT_NE(cell, nullptr);
        cell->FNumber = number;
        cell->FName = name;
        cell->SetUsed(used);
    }

    // The current row's field: empty optional for a null field.
    std::optional<std::string> Cell(const char* field) const
    {
        TField* f = data.cdsEvents->FieldByName(field);
        // Null and empty text stay distinct here, so a row can be held to having no value at all.
        return f->GetIsNull() ? std::nullopt : std::optional<std::string>(f->GetAsString());
    }

    TFormatSettingsGuard pin { TFormatSettings {} };
    TLangFolder folder;
    TScriptedDialogs dialogs;
    TComponent owner { nullptr };
    TFormTranslate translate { &owner };
    TFileData data { nullptr };
    TEventDecoder decoder { translate, data };
};

using Text = std::optional<std::string>;
// Expected value of a field that must be null.
const Text None;

}

// One or more events for each kind the decoder tells apart. The table gives the raw event first,
// then the line, then the row's fields in the order they are checked below.
TEST_F(EventDecoderTest, EveryClassOfEventCodeWithTheBuiltInTexts)
{
    struct {
        uint8_t Code, Device;
        uint32_t Card;
        std::string Line; // after the date and time, without CR LF
        Text DeviceType, RowDevice, DeviceString, RowCard, User;
    } table[] = {
        // readers with card
        { 0, 1, 12345, ";Предоставлен доступ;Считыватель 1;Номер карты 12345", "2", "1", "Считыватель 1", "12345", "Иванов" },
        { 10, 4, 555, ";Подбор кода;Считыватель 4;Номер карты 555", "2", "4", "Считыватель 4", "555", "" },
        { 36, 2, 777, ";Проход завершен;Считыватель 2;Номер карты 777", "2", "2", "Считыватель 2", "777", "Сидорова" },
        { 40, 1, 4294967295u, ";Введена карта;Считыватель 1;Номер карты -1", "2", "1", "Считыватель 1", "-1", "Минус Один" },
        { 3, 1, 0, ";Отказ - номер карты;Считыватель 1;Номер карты 0", "2", "1", "Считыватель 1", "0", None },
        // sensors and relays
        { 11, 3, 99, ";Новая тревога;Датчик 3", "3", "3", "Датчик 3", None, None },
        { 12, 0, 0, ";Сброс тревоги;Датчик 0", "3", "0", "Датчик 0", None, None },
        { 13, 2, 0, ";Включение реле;Реле 2", "4", "2", "Реле 2", None, None },
        { 14, 1, 0, ";Выключение реле;Реле 1", "4", "1", "Реле 1", None, None },
        // the controller: no device number, Device cleared
        { 15, 7, 0, ";Вскрытие корпуса;Контроллер", "1", "0", "Контроллер", None, None },
        { 18, 0, 0, ";Переход на основное питание;Контроллер", "1", "0", "Контроллер", None, None },
        { 37, 0, 0, ";Ошибка Flash;Контроллер", "1", "0", "Контроллер", None, None },
        { 38, 3, 12345, ";Рестарт;Контроллер", "1", "0", "Контроллер", None, None },
        // readers without card
        { 19, 1, 0, ";Изменение режима считывателя;Считыватель 1", "2", "1", "Считыватель 1", None, None },
        { 27, 3, 12345, ";Доступ по команде оператора;Считыватель 3", "2", "3", "Считыватель 3", None, None },
        // card only
        { 32, 0, 12345, ";Сброс АПБ;;Номер карты 12345", None, "0", None, "12345", "Иванов" },
        // time zones: the line and the row word them differently
        { 33, 3, 0, ";Активация временной зоны;;Номер временной зоны 3", "5", "3", "Временная зона 3", None, None },
        { 34, 15, 0, ";Деактивация временной зоны;;Номер временной зоны 15", "5", "15", "Временная зона 15", None, None },
        // the common-code event: the number is a facility code, not a card
        { 41, 2, 7, ";Введена карта с чужим общим кодом;Считыватель 2;Общий код 7", "2", "2", "Считыватель 2", None, None },
        // unknown codes
        { 28, 1, 12345, ";Код - 28", None, "1", None, None, None },
        { 31, 0, 0, ";Код - 31", None, "0", None, None, None },
        { 39, 2, 0, ";Код - 39", None, "2", None, None, None },
        { 42, 0, 0, ";Код - 42", None, "0", None, None, None },
        { 255, 9, 1, ";Код - 255", None, "9", None, None, None },
    };
    int rows = 0;
    for (auto& row : table) {
        TVeskEvent event { DecoderMorning, row.Code, row.Device, row.Card };
        SCOPED_TRACE("code " + std::to_string(row.Code));
        // Converted back to UTF-8, so the expected texts can be written as plain literals.
        EXPECT_EQ(Cp1251ToUtf8(decoder.FormatEventLine(event)), "05.03.2024 7:08:09" + row.Line + "\r\n");

        decoder.StoreEventRecord(event);
        // Each event must add exactly one row, which then is the current one that Cell reads.
        EXPECT_EQ(data.cdsEvents->GetRecordCount(), ++rows);
        // Takes the text between the leading semicolon and the next: in ";Новая тревога;Датчик 3"
        // that is "Новая тревога". For ";Код - 28" there is no second one, find returns npos, and
        // substr stops at the end of the string.
        std::string text = row.Line.substr(1, row.Line.find(';', 1) - 1);
        EXPECT_EQ(Cell("DateTime"), "05.03.2024 7:08:09");
        EXPECT_EQ(Cell("Event"), std::to_string(row.Code));
        EXPECT_EQ(Cell("EventString"), text);
        EXPECT_EQ(Cell("DeviceType"), row.DeviceType);
        EXPECT_EQ(Cell("Device"), row.RowDevice);
        EXPECT_EQ(Cell("DeviceString"), row.DeviceString);
        EXPECT_EQ(Cell("Card"), row.RowCard);
        // Null and empty count as the same here: the table has "" for card 555, which no cell
        // holds, and None for events without a holder.
        EXPECT_EQ(Cell("User").value_or(""), row.User.value_or(""));
    }
    EXPECT_TRUE(dialogs.Boxes.empty()) << "the built-in language needs no file";
}

TEST_F(EventDecoderTest, TheLineIsWindows1251WithCrLf)
{
    TVeskEvent event { DecoderMorning, 0, 1, 12345 };
    // Compared byte for byte, with no conversion, so errors in the two codec directions cannot
    // cancel out. The spaces inside the literals also end the hex escapes before them.
    EXPECT_EQ(decoder.FormatEventLine(event),
        "05.03.2024 7:08:09;"
        "\xCF\xF0\xE5\xE4\xEE\xF1\xF2\xE0\xE2\xEB\xE5\xED \xE4\xEE\xF1\xF2\xF3\xEF;" // Предоставлен доступ
        "\xD1\xF7\xE8\xF2\xFB\xE2\xE0\xF2\xE5\xEB\xFC 1;"                            // Считыватель 1
        "\xCD\xEE\xEC\xE5\xF0 \xEA\xE0\xF0\xF2\xFB 12345\r\n");                      // Номер карты 12345
}

TEST_F(EventDecoderTest, MidnightShowsTheDateAlone)
{
    // A date with zero time: the line must carry no 0:00:00.
    TVeskEvent event { EncodeDate(2024, 12, 31), 15, 0, 0 };
    EXPECT_EQ(Cp1251ToUtf8(decoder.FormatEventLine(event)), "31.12.2024;Вскрытие корпуса;Контроллер\r\n");
}

TEST_F(EventDecoderTest, TextsComeFromTheLanguageFile)
{
    // The number after msg is the event code plus one: msg1 is code 0, msg34 is code 33 and msg42
    // is code 41. Code 16 has no entry, so its built-in Russian text must appear beside the file's
    // word for the controller. The file itself is in Windows-1251, where 96 is the dash.
    folder.Write("en",
        "[frmIV]\r\n"
        "msg1=Access granted\r\n"
        "msg34=Time zone on\r\n"
        "msg42=Foreign facility code\r\n"
        "[frmExchange]\r\n"
        "reader=Reader\r\n"
        "cardnum=Card\r\n"
        "tz=Time zone\r\n"
        "code=Code\r\n"
        "controller=\xCA\xEE\xED\xF2\xF0\xEE\xEB\xEB\xE5\xF0 \x96 1\r\n"); // Контроллер – 1
    translate.SetLangTerm("en");
    ASSERT_TRUE(translate.Open()); // as the exchange keeps it open for a whole download
    struct {
        uint8_t Code, Device;
        uint32_t Card;
        std::string Line, DeviceString;
    } table[] = {
        { 0, 1, 12345, "Access granted;Reader 1;Card 12345", "Reader 1" },
        { 33, 3, 0, "Time zone on;;Time zone 3", "Time zone 3" },
        { 41, 2, 7, "Foreign facility code;Reader 2;Card 7", "Reader 2" },
        { 16, 0, 0, "Отмена вскрытия корпуса;Контроллер – 1", "Контроллер – 1" },
        { 30, 0, 0, "Code - 30", "" },
    };
    // Here the line and the row word time zones alike, both from tz, and code 41 puts the cardnum
    // word before its number where the built-in text has a separate one.
    for (auto& row : table) {
        TVeskEvent event { DecoderMorning, row.Code, row.Device, row.Card };
        SCOPED_TRACE("code " + std::to_string(row.Code));
        EXPECT_EQ(decoder.FormatEventLine(event), Utf8ToCp1251("05.03.2024 7:08:09;" + row.Line + "\r\n"));
        decoder.StoreEventRecord(event);
        // An unknown code has no semicolon in its line, so the whole "Code - 30" is expected, and
        // its null device text reads as empty.
        EXPECT_EQ(Cell("EventString"), row.Line.substr(0, row.Line.find(';')));
        EXPECT_EQ(Cell("DeviceString").value_or(""), row.DeviceString);
    }
    translate.Close();
    EXPECT_TRUE(dialogs.Boxes.empty());
}
