#pragma once

#include "platform/core/date_time.h"
#include "platform/data/data_set.h"

#include <string>

// The events table as a long download leaves it: count events from
// 2025-01-01, 100 a day, four readers and four card holders by turns.
inline const char* const EventsLogHolders[] = { "Иванов Иван", "Петров Пётр", "Сидорова Анна", "О'Брайен Шон" };

inline void FillEventsLog(TDataSet& t, int count)
{
    TDateTime start = EncodeDateTime(2025, 1, 1, 0, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        t.Append();
        t.FieldByName("DateTime")->SetAsDateTime(start + i / 100.0);
        t.FieldByName("Event")->SetAsInteger(i % 40);
        t.FieldByName("EventString")->SetAsString("Доступ предоставлен");
        t.FieldByName("DeviceType")->SetAsInteger(2);
        t.FieldByName("Device")->SetAsInteger(i % 4);
        t.FieldByName("DeviceString")->SetAsString("Считыватель " + std::to_string(i % 4));
        t.FieldByName("Card")->SetAsInteger(1000 + i % 50);
        t.FieldByName("User")->SetAsString(EventsLogHolders[i % 4]);
        t.Post();
    }
}
