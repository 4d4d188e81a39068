#pragma once

#include <string>

class TvezReportLink;

// An export that fails says so once, as the report's silent mode asks: a
// message box, each line of the text in the report's error list, or an
// exception for the caller. Without a report it shows the message box.
void vezReportExportError(TvezReportLink* report, const std::string& text);
