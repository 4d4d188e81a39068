/*
 * Both overloads end in one switch on the silent mode: the filter overload marks its filter as
 * failed and then passes on the filter's report.
 */
#include "report/output/export/vez_export_errors.h"

#include "platform/core/exception.h"
#include "platform/core/string_list.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/model/vez_report.h"
#include "report/core/text/vez_utils.h"

void vezReportExportError(TvezReportLink* report, const std::string& text)
{
    // A null report takes the message box branch, so the silent branch can use the pointer
    // unchecked.
    switch (report ? report->GetNewSilentMode() : TvezSilentMode::simMessageBoxes) {
    case TvezSilentMode::simSilent: {
        TStringList lines;
        lines.SetText(text);
        for (int i = 0; i < lines.Count(); ++i)
            report->GetErrors().Add(lines.Get(i));
        return;
    }
    case TvezSilentMode::simReThrow:
        throw Exception(text);
    case TvezSilentMode::simMessageBoxes:
        break;
    }
    vezErrorMsg(text);
}

void vezReportExportError(TvezCustomExportFilter& filter, const std::string& text)
{
    // Marked first, because the call below may leave by an exception.
    filter.SetOutputFailed(true);
    vezReportExportError(filter.GetReport(), text);
}
