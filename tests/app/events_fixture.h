#pragma once

// An events table as a download leaves it, and holder names for it, shared
// by the viewer's and the events report's tests.
#include "config/file_data.h"
#include "platform/core/date_time.h"
#include "platform/data/data_set.h"

inline const char* const Holders[] = { "Петров Пётр", "Иванов Иван", "О'Брайен Шон", "Андреева Анна" };

// A table as a download leaves it: rows in the controller's order (not the
// order of their times), numbered by Device.
inline void FillEvents(TFileData& data, int count)
{
    TDataSet* t = data.cdsEvents;
    TDateTime start = EncodeDateTime(2026, 1, 10, 8, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        int code = (i % 5 == 4) ? 11 : (i % 3 == 2 ? 3 : 0);
        t->Append();
        t->FieldByName("DateTime")->SetAsDateTime(start + ((i * 7) % count) / 24.0);
        t->FieldByName("Event")->SetAsInteger(code);
        t->FieldByName("EventString")->SetAsString(code == 0 ? "Доступ предоставлен"
                : code == 3                                   ? "Отказ в доступе по номеру карты"
                                                              : "Тревога");
        t->FieldByName("DeviceType")->SetAsInteger(code == 11 ? 3 : 2);
        t->FieldByName("Device")->SetAsInteger(i + 1);
        t->FieldByName("DeviceString")->SetAsString(code == 11 ? "Датчик 2" : "Считыватель 1");
        if (code != 11) {
            t->FieldByName("Card")->SetAsInteger(1000 + i % 4);
            t->FieldByName("User")->SetAsString(Holders[i % 4]);
        }
        t->Post();
    }
}

inline void NameHolders(TFileData& data)
{
    int id = 1;
    for (const char* name : Holders) {
        TCardsCacheItem* cell = data.FCards->Find(static_cast<uint32_t>(id++));
        cell->FNumber = static_cast<uint32_t>(999 + id);
        cell->FName = name;
    }
    // The same name twice is listed twice.
    data.FCards->Find(9000)->FName = "Иванов Иван";
}
