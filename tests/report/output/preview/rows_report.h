/*
 * Wires a counted data source, one page and its bands into a report that the caller supplies,
 * which gives tests a document with a known number of rows. The constructor does all the work in
 * one pass: source, engine options, page, then the bands, whose texts name the source's field. The
 * report is handed the address of the source held here, so this object has to outlive the report's
 * use of it.
 */
#pragma once

#include "report/core/model/vez_band.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_data_sets.h"
#include "tests/report/output/pages/pages_support.h"

#include <memory>
#include <string>

// A report of Rows rows on A4 pages, a few rows a page: each row a line
// "Row n" (and "строка n" in Cyrillic), a group header with an outline
// entry every GroupSize rows, and the page number at the foot.
class TRowsReport final {
public:
    static constexpr int RowHeight = 100;
    static constexpr int GroupSize = 10;

    TRowsReport(TvezReport& report, int rows)
        : Report(report)
    {
        Source.SetName("Rows");
        Source.SetUserName("Rows");
        Source.SetRangeEnd(reCount);
        Source.SetRangeEndCount(rows);
        Source.GetFields().Add("G");
        // Integer division: with records numbered from 0, numbers 0 to 9 give group 1 and 10 to 19
        // give group 2. Other fields leave the value as it came.
        Source.OnGetValue = [this](const std::string& field, TVariant& value) {
            if (field == "G")
                value = Source.GetRecNo() / GroupSize + 1;
        };
        Report.GetDataSets().Add(&Source);
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Report.GetEngineOptionsObject().SetReloadAfterPrepare(false);
        Page = new TvezReportPage(&Report);
        Page->SetName("Page1");
        Page->SetPaperWidth(210);
        Page->SetPaperHeight(297);
        for (auto set : { &TvezReportPage::SetLeftMargin, &TvezReportPage::SetRightMargin,
                 &TvezReportPage::SetTopMargin, &TvezReportPage::SetBottomMargin })
            (Page->*set)(10);
        Header = new TvezGroupHeader(Page);
        Header->SetName("GroupHeader1");
        Header->SetBounds(0, 0, 700, 24);
        Header->SetCondition("Rows.\"G\"");
        Header->SetOutlineText("Rows.\"G\"");
        Memo(Header, "GroupText", "Group [Rows.\"G\"]", 0);
        Master = new TvezMasterData(Page);
        Master->SetName("MasterData1");
        Master->SetBounds(0, 40, 700, RowHeight);
        Master->SetDataSet(&Source);
        Memo(Master, "RowText", "Row [Line]", 0);
        Memo(Master, "CyrillicText", "строка [Line] и СТРОКА", 30);
        auto* footer = new TvezPageFooter(Page);
        footer->SetName("PageFooter1");
        footer->SetBounds(0, 1000, 700, 20);
        Memo(footer, "PageNumber", "[Page#]", 0);
    }
    // The field handler captures this, so a copy's source would go on asking the object it was
    // copied from.
    TRowsReport(const TRowsReport&) = delete;
    TRowsReport& operator=(const TRowsReport&) = delete;

    TvezReport& Report;
    TvezUserDataSet Source { nullptr };
    TvezReportPage* Page { nullptr };
    TvezGroupHeader* Header { nullptr };
    TvezMasterData* Master { nullptr };

private:
    // Tops must lie at least 20 apart for memos on one band not to overlap; the row's two, at 0
    // and 30, do and fit its height of 100.
    void Memo(TvezComponent* parent, const std::string& name, const std::string& text, int top)
    {
        auto* memo = new TvezMemoView(parent);
        memo->SetName(name);
        memo->SetBounds(0, top, 400, 20);
        SetMemo(memo, text);
    }
};
