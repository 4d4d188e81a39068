#include "exchange/event_decoder.h"

#include "forms/form_translate.h"
#include "config/file_data.h"
#include "platform/core/format_settings.h"
#include "platform/core/scope_exit.h"
#include "platform/core/text_codec.h"

#include <array>

namespace {

// Event names live with the event-links editor's, in its section, under
// "msg" and the code plus one; the device words are the exchange window's.
constexpr char EventSection[] = "frmIV";
constexpr char WordSection[] = "frmExchange";

struct TEventCode {
    TEventClass Class;
    const char* Text;
};

// Codes 28 to 31 and 39 are not used by the controller; everything from 42
// up is unknown to this program.
constexpr std::array<TEventCode, 42> EventCodes { {
    { TEventClass::ecReaderCard, "Предоставлен доступ" },
    { TEventClass::ecReaderCard, "Отказ - общий код" },
    { TEventClass::ecReaderCard, "Отказ - уровень доступа" },
    { TEventClass::ecReaderCard, "Отказ - номер карты" },
    { TEventClass::ecReaderCard, "Отказ - ПИН" },
    { TEventClass::ecReaderCard, "Отказ - АПБ" },
    { TEventClass::ecReaderCard, "Отказ - срок действия" },
    { TEventClass::ecReaderCard, "Отказ - лимит использования" },
    { TEventClass::ecReaderCard, "Отказ - потеряна/украдена" },
    { TEventClass::ecReaderCard, "Доступ под принуждением" },
    { TEventClass::ecReaderCard, "Подбор кода" },
    { TEventClass::ecSensor, "Новая тревога" },
    { TEventClass::ecSensor, "Сброс тревоги" },
    { TEventClass::ecRelay, "Включение реле" },
    { TEventClass::ecRelay, "Выключение реле" },
    { TEventClass::ecController, "Вскрытие корпуса" },
    { TEventClass::ecController, "Отмена вскрытия корпуса" },
    { TEventClass::ecController, "Переход на резервное питание" },
    { TEventClass::ecController, "Переход на основное питание" },
    { TEventClass::ecReader, "Изменение режима считывателя" },
    { TEventClass::ecReader, "Взлом двери" },
    { TEventClass::ecReader, "Отмена взлома двери" },
    { TEventClass::ecReader, "Удержание двери" },
    { TEventClass::ecReader, "Отмена удержания двери" },
    { TEventClass::ecReader, "Вскрытие корпуса считывателя" },
    { TEventClass::ecReader, "Отмена вскрытия корпуса считывателя" },
    { TEventClass::ecReader, "Выход по кнопке" },
    { TEventClass::ecReader, "Доступ по команде оператора" },
    { TEventClass::ecUnknown, "" },
    { TEventClass::ecUnknown, "" },
    { TEventClass::ecUnknown, "" },
    { TEventClass::ecUnknown, "" },
    { TEventClass::ecApbReset, "Сброс АПБ" },
    { TEventClass::ecTimeZone, "Активация временной зоны" },
    { TEventClass::ecTimeZone, "Деактивация временной зоны" },
    { TEventClass::ecReaderCard, "Проход не начат" },
    { TEventClass::ecReaderCard, "Проход завершен" },
    { TEventClass::ecController, "Ошибка Flash" },
    { TEventClass::ecController, "Рестарт" },
    { TEventClass::ecUnknown, "" },
    { TEventClass::ecReaderCard, "Введена карта" },
    { TEventClass::ecForeignCode, "Введена карта с чужим общим кодом" },
} };

// The date in the short date format and the time in the long time format;
// a time of exactly midnight is left out, as the date alone says it.
std::string DateTimeText(TDateTime value)
{
    const TFormatSettings& settings = FormatSettings();
    TDateTimeParts parts = DecodeDateTime(value);
    std::string text = FormatDateTime(settings.ShortDateFormat, value);
    if (parts.Hour != 0 || parts.Minute != 0 || parts.Second != 0 || parts.MSec != 0)
        text += " " + FormatDateTime(settings.LongTimeFormat, value);
    return text;
}

int DeviceTypeOf(TEventClass cls)
{
    switch (cls) {
    case TEventClass::ecReaderCard:
    case TEventClass::ecReader:
    case TEventClass::ecForeignCode:
        return edtReader;
    case TEventClass::ecSensor:
        return edtSensor;
    case TEventClass::ecRelay:
        return edtRelay;
    case TEventClass::ecController:
        return edtController;
    case TEventClass::ecTimeZone:
        return edtTimeZone;
    case TEventClass::ecApbReset:
    case TEventClass::ecUnknown:
        break;
    }
    return 0;
}

bool CarriesCard(TEventClass cls) { return cls == TEventClass::ecReaderCard || cls == TEventClass::ecApbReset; }

}

TEventClass EventClassOf(uint8_t code) { return code < EventCodes.size() ? EventCodes[code].Class : TEventClass::ecUnknown; }

const char* EventDefaultText(uint8_t code) { return code < EventCodes.size() ? EventCodes[code].Text : ""; }

TEventDecoder::TEventDecoder(TFormTranslate& translate, TFileData& data)
    : FTranslate(translate)
    , FData(data)
{
}

std::string TEventDecoder::Word(const char* key, const char* def) { return FTranslate.GetText(WordSection, key, def); }

std::string TEventDecoder::EventText(const TVeskEvent& event)
{
    if (EventClassOf(event.Event) == TEventClass::ecUnknown)
        return Word("code", "Код") + " - " + std::to_string(event.Event);
    return FTranslate.GetText(EventSection, "msg" + std::to_string(event.Event + 1), EventDefaultText(event.Event));
}

// The word before the device number; the CSV line and the table name a time
// zone differently.
std::string TEventDecoder::DeviceWord(TEventClass cls, bool forLine)
{
    switch (cls) {
    case TEventClass::ecReaderCard:
    case TEventClass::ecReader:
    case TEventClass::ecForeignCode:
        return Word("reader", "Считыватель");
    case TEventClass::ecSensor:
        return Word("contact", "Датчик");
    case TEventClass::ecRelay:
        return Word("relay", "Реле");
    case TEventClass::ecController:
        return Word("controller", "Контроллер");
    case TEventClass::ecTimeZone:
        return forLine ? Word("tz", "Номер временной зоны") : Word("tz", "Временная зона");
    case TEventClass::ecApbReset:
    case TEventClass::ecUnknown:
        break;
    }
    return "";
}

std::string TEventDecoder::FormatEventLine(const TVeskEvent& event)
{
    TEventClass cls = EventClassOf(event.Event);
    std::string device = std::to_string(event.Device);
    std::string card = std::to_string(static_cast<int32_t>(event.Card));
    std::string line = DateTimeText(event.DateTime) + ";" + EventText(event);
    switch (cls) {
    case TEventClass::ecReaderCard:
        line += ";" + DeviceWord(cls, true) + " " + device + ";" + Word("cardnum", "Номер карты") + " " + card;
        break;
    case TEventClass::ecForeignCode:
        // The number is the card's facility code, hence the other default.
        line += ";" + DeviceWord(cls, true) + " " + device + ";" + Word("cardnum", "Общий код") + " " + card;
        break;
    case TEventClass::ecSensor:
    case TEventClass::ecRelay:
    case TEventClass::ecReader:
        line += ";" + DeviceWord(cls, true) + " " + device;
        break;
    case TEventClass::ecController:
        line += ";" + DeviceWord(cls, true);
        break;
    case TEventClass::ecApbReset:
        line += ";;" + Word("cardnum", "Номер карты") + " " + card;
        break;
    case TEventClass::ecTimeZone:
        line += ";;" + DeviceWord(cls, true) + " " + device;
        break;
    case TEventClass::ecUnknown:
        break;
    }
    return Utf8ToCp1251(line + "\r\n");
}

void TEventDecoder::StoreEventRecord(const TVeskEvent& event)
{
    TEventClass cls = EventClassOf(event.Event);
    TDataSet* table = FData.cdsEvents;
    table->Insert();
    // A half-filled row must not stay in insert state: the next event's
    // insert would post it.
    bool posted = false;
    TScopeExit cancel([&] {
        if (!posted)
            table->Cancel();
    });
    table->FieldByName("DateTime")->SetAsDateTime(event.DateTime);
    table->FieldByName("Event")->SetAsInteger(event.Event);
    table->FieldByName("Device")->SetAsInteger(cls == TEventClass::ecController ? 0 : event.Device);
    table->FieldByName("EventString")->SetAsString(EventText(event));
    if (int type = DeviceTypeOf(cls); type != 0)
        table->FieldByName("DeviceType")->SetAsInteger(type);
    if (cls == TEventClass::ecController)
        table->FieldByName("DeviceString")->SetAsString(DeviceWord(cls, false));
    else if (cls != TEventClass::ecApbReset && cls != TEventClass::ecUnknown)
        table->FieldByName("DeviceString")->SetAsString(DeviceWord(cls, false) + " " + std::to_string(event.Device));
    if (CarriesCard(cls)) {
        // The controller sends the card as 32 bits; the table keeps it
        // signed, so 4294967295 reads as -1 everywhere it is shown.
        auto card = static_cast<int32_t>(event.Card);
        table->FieldByName("Card")->SetAsInteger(card);
        if (card != 0)
            table->FieldByName("User")->SetAsString(HolderOf(card));
    }
    table->Post();
    posted = true;
}

// The holder's name from the last cell, used or free, that holds the number:
// when the configuration holds a number twice, the cell with the higher id
// names the holder.
std::string TEventDecoder::HolderOf(int32_t card)
{
    std::string name;
    auto& cards = *FData.FCards;
    for (TCardsCacheItem* cell = cards.First(); cell; cell = cards.Next())
        if (static_cast<int32_t>(cell->FNumber) == card)
            name = cell->FName;
    return name;
}
