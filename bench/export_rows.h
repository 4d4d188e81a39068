#pragma once

// The rows of the table-style export benchmarks: a 10,000-row report of
// five text objects a row (time, event, object, zone, card) on pages of 35
// rows, handed to a filter page after page as the export driver does.
#include "platform/gui/application.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_startup.h"
#include "report/output/export/vez_export_texts.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace export_rows {

constexpr int Rows = 10000;
constexpr int RowsPerPage = 35;
constexpr int Columns = 5;
constexpr Extended RowHeight = 18.9;
constexpr Extended Widths[Columns] = { 140, 260, 200, 160, 120 };

inline void StartGui()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    static const bool started = [] {
        vezInitialize();
        vezExportInitialize();
        return true;
    }();
    (void)started;
}

inline std::u16string CellText(int row, int column)
{
    switch (column) {
    case 0:
        return u"01.02.2026 " + std::u16string(1, static_cast<char16_t>(u'0' + row % 10)) + u":00:00";
    case 1:
        return row % 7 ? u"Проход разрешен" : u"Тревога \"Взлом\"";
    case 2:
        return u"Дверь " + std::u16string(1, static_cast<char16_t>(u'1' + row % 9));
    case 3:
        return u"Зона А";
    default:
        return u"00" + std::u16string(1, static_cast<char16_t>(u'0' + row % 10));
    }
}

// The text objects of a page, their texts those of the page's rows as
// text gives them; numericLast formats the last column as a number, as the
// spreadsheet exports type their cells by it.
using TCellText = std::u16string (*)(int row, int column);

struct TPage {
    std::vector<std::unique_ptr<TvezMemoView>> Views;
    TCellText Text;

    explicit TPage(TCellText text = CellText, bool numericLast = false)
        : Text(text)
    {
        for (int r = 0; r < RowsPerPage; ++r) {
            Extended left = 38;
            for (int c = 0; c < Columns; ++c) {
                auto& view = Views.emplace_back(std::make_unique<TvezMemoView>(nullptr));
                view->SetBounds(left, 60 + r * RowHeight, Widths[c], RowHeight);
                view->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
                if (numericLast && c == Columns - 1) {
                    view->GetDisplayFormat().SetKind(TvezFormatKind::fkNumeric);
                    view->GetDisplayFormat().SetFormatStr("%2.2n");
                }
                left += Widths[c];
            }
        }
    }

    // Returns how many rows the page shows: the last page is not full.
    int Fill(int firstRow)
    {
        for (int r = 0; r < RowsPerPage; ++r)
            for (int c = 0; c < Columns; ++c)
                Views[static_cast<size_t>(r * Columns + c)]->SetText(
                    firstRow + r < Rows ? Text(firstRow + r, c) : std::u16string());
        return std::min(RowsPerPage, Rows - firstRow);
    }
};

// Hands the filter every page of the report, between Start and Finish.
template<typename Filter>
void ExportAll(Filter& filter, TPage& page)
{
    filter.Start();
    int index = 0;
    for (int first = 0; first < Rows; first += RowsPerPage, ++index) {
        const int shown = page.Fill(first);
        filter.StartPage(nullptr, index);
        for (int i = 0; i < shown * Columns; ++i)
            filter.ExportObject(page.Views[static_cast<size_t>(i)].get());
        filter.FinishPage(nullptr, index);
    }
    filter.Finish();
}

}
