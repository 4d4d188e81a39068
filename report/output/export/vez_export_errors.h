#pragma once

#include <string>

class TvezReportLink;

// An export that fails says so once, as the report's silent mode asks: a
// message box, each line of the text in the report's error list, or an
// exception for the caller. Without a report it shows the message box.
void vezReportExportError(TvezReportLink* report, const std::string& text);

class TvezCustomExportFilter;

// The same for a filter's output that could not be written: the filter is
// marked so that the export answers false.
void vezReportExportError(TvezCustomExportFilter& filter, const std::string& text);
