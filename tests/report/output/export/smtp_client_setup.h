#pragma once

#include "report/output/export/vez_smtp.h"

#include <string>
#include <vector>

// What the mail client tests share: a client pointed at a server on
// loopback with the events report's sender, recipient, subject and text,
// and a list of the client's lines as a vector to compare.
using TLines = std::vector<std::string>;

inline TLines Lines(const TStrings& list)
{
    TLines lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Get(i));
    return lines;
}

inline void Fill(TvezSMTPClient& client, int port)
{
    client.SetHost("127.0.0.1");
    client.SetPort(port);
    client.SetTimeOut(10);
    client.SetMailFrom("events@example.org");
    client.SetMailTo("chief@example.org");
    client.SetMailSubject("Журнал событий");
    client.SetMailText("Отчет во вложении.");
}
