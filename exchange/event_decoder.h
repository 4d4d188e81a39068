#pragma once

#include "protocol/vesk_records.h"

#include <cstdint>
#include <string>

class TFormTranslate;
class TFileData;

// What the events table's DeviceType says a row's device is.
enum TEventDeviceType { edtController = 1, edtReader = 2, edtSensor = 3, edtRelay = 4, edtTimeZone = 5 };

// How an event code reads: which device it names and whether it carries a
// card number. Codes without a class have no text of their own.
enum class TEventClass {
    ecUnknown,
    ecReaderCard,  // a card at a reader: reader and card number
    ecSensor,      // a sensor input
    ecRelay,       // a relay
    ecController,  // the controller itself, no device number
    ecReader,      // a reader, no card
    ecApbReset,    // an anti-passback reset: a card, no device
    ecTimeZone,    // a time zone switched on or off
    ecForeignCode, // a card with a facility code the controller does not take
};

TEventClass EventClassOf(uint8_t code);
// The built-in text of an event code; empty for codes without a class.
const char* EventDefaultText(uint8_t code);

// Turns controller events into the texts of the user's language: a line of
// the events CSV file and a row of the events table. Texts come through the
// translator of the window doing the download, which keeps its language
// file open for the whole download so that the look-ups read from memory.
class TEventDecoder final {
public:
    TEventDecoder(TFormTranslate& translate, TFileData& data);

    // The event's text as the table shows it: the translated event name, or
    // "Код - <code>" for a code without one.
    std::string EventText(const TVeskEvent& event);

    // One line of the CSV file in Windows-1251, ending in CR LF: date and
    // time, event text, device, note; the columns a code has no use for are
    // left out, or left empty where a later column follows.
    std::string FormatEventLine(const TVeskEvent& event);

    // Inserts and posts one row of the events table; the card holder is the
    // name of the last card cell with the event's card number.
    void StoreEventRecord(const TVeskEvent& event);

private:
    std::string Word(const char* key, const char* def);
    std::string DeviceWord(TEventClass cls, bool forLine);
    std::string HolderOf(int32_t card);

    TFormTranslate& FTranslate;
    TFileData& FData;
};
