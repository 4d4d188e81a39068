#pragma once

// The floor of the events report: the very report the viewer prints, drawn
// by hand with a plain QPainter onto Qt's PDF writer and into a file, no
// engine at all. Same paper (A4 across, 10 mm margins), the page header
// (title text, date and time, a rule), the report title on the first page,
// the column header of five framed bold cells on every page, rows of five
// framed cells (the date formatted, the card centred) 18 pixels high, 33
// rows on the first page and 35 on the others, and the page footer (a rule,
// the report's name, "Страница N из M"). The geometry is the template's
// (app/events_report.xml), in its screen pixels: the writer runs at 96 dots
// an inch, so one pixel of the template is one unit of the painter.
//
// What a plain program needs that the engine finds for itself is worked
// out here in a line or two: the rows per page from the heights, the page
// total from the rows. Everything the floor draws is what the report draws,
// so that the report's time against the floor's compares equal work.
#include "platform/core/classic_date_format.h"
#include "platform/core/services.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <cmath>
#include <cstdint>
#include <string>

namespace events_floor {

// The printable area of A4 across inside 10 mm margins, in pixels.
constexpr double PixelsPerMm = 3.77953;
constexpr double PageWidth = (297 - 20) * PixelsPerMm;
constexpr double PageHeight = (210 - 20) * PixelsPerMm;

// The bands' heights.
constexpr double PageHeaderHeight = 26;
constexpr double TitleHeight = 34;
constexpr double ColumnHeaderHeight = 22;
constexpr double RowHeight = 18;
constexpr double PageFooterHeight = 26;

// The text's inner margin in a cell.
constexpr double GapX = 2;
constexpr double GapY = 1;

struct TColumn {
    double Left;
    double Width;
    const char* Title;
    const char* Field;
    bool Centred;
};

const TColumn Columns[] = {
    { 0, 139.84, "Дата и Время", "DateTime", false },
    { 139.84, 332.6, "Сообщение", "EventString", false },
    { 472.44, 75.59, "Карточка", "Card", true },
    { 548.03, 359.06, "Абонент", "User", false },
    { 907.09, 139.84, "Объект", "DeviceString", false },
};

// Rows that fit between a page's top bands and its footer.
inline int RowsPerPage(bool first)
{
    double top = PageHeaderHeight + (first ? TitleHeight : 0) + ColumnHeaderHeight;
    return static_cast<int>(std::floor((PageHeight - PageFooterHeight - top) / RowHeight));
}

inline int PageCount(int rows)
{
    const int first = RowsPerPage(true);
    const int other = RowsPerPage(false);
    return rows <= first ? 1 : 1 + (rows - first + other - 1) / other;
}

inline QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// One framed cell with its text.
inline void Cell(QPainter& painter, double left, double top, double width, double height, const QString& text, int align)
{
    const QRectF box(left, top, width, height);
    painter.drawRect(box);
    painter.drawText(box.adjusted(GapX, GapY, -GapX, -GapY), align, text);
}

// Draws the events of t as the report into a PDF file at path; gives the
// pages drawn.
inline int DrawEventsReport(TDataSet& t, const std::string& path)
{
    QFile file(Text(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    QPdfWriter writer(&file);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
        QPageLayout::Millimeter));
    writer.setResolution(96);
    QFont plain("Arial");
    plain.setPixelSize(13);
    QFont bold(plain);
    bold.setBold(true);
    QFont title(bold);
    title.setPixelSize(16);
    QPainter painter(&writer);
    painter.setPen(QPen(Qt::black, 1));

    const int pages = PageCount(t.GetRecordCount());
    const QString heading = Text("Система контроля доступа и административного мониторинга Vostrelian");
    const QString footer = Text("Отчет \"Журнал событий\"");
    const QString now = Text(FormatDateTimeClassic("dd.mm.yyyy", Now()) + " " + FormatDateTimeClassic("hh:mm", Now()));
    const QString reportTitle = Text("Ж У Р Н А Л     С О Б Ы Т И Й");
    const int left = Qt::AlignLeft | Qt::AlignTop;
    const int right = Qt::AlignRight | Qt::AlignTop;
    const int centred = Qt::AlignHCenter | Qt::AlignTop;

    int page = 0;
    int row = 0;
    int rowsHere = 0;
    double y = 0;
    auto startPage = [&] {
        if (page > 0)
            writer.newPage();
        ++page;
        painter.setFont(plain);
        painter.drawText(QRectF(GapX, GapY, 700 - 2 * GapX, 16), left, heading);
        painter.drawText(QRectF(846.93 + GapX, GapY, 200 - 2 * GapX, 16), right, now);
        painter.drawLine(QPointF(0, 22), QPointF(PageWidth, 22));
        y = PageHeaderHeight;
        if (page == 1) {
            painter.setFont(title);
            painter.drawText(QRectF(GapX, y + 4 + GapY, PageWidth - 2 * GapX, 22), centred, reportTitle);
            y += TitleHeight;
        }
        painter.setFont(bold);
        for (const TColumn& c : Columns)
            Cell(painter, c.Left, y, c.Width, ColumnHeaderHeight, Text(c.Title), Qt::AlignCenter);
        y += ColumnHeaderHeight;
        painter.setFont(plain);
        rowsHere = RowsPerPage(page == 1);
        row = 0;
    };
    auto endPage = [&] {
        const double top = PageHeight - PageFooterHeight;
        painter.drawLine(QPointF(0, top + 2), QPointF(PageWidth, top + 2));
        painter.drawText(QRectF(GapX, top + 6 + GapY, 600 - 2 * GapX, 16), left, footer);
        painter.drawText(QRectF(746.93 + GapX, top + 6 + GapY, 300 - 2 * GapX, 16), right,
            Text("Страница " + std::to_string(page) + " из " + std::to_string(pages)));
    };

    startPage();
    for (t.First(); !t.GetEof(); t.Next()) {
        if (row == rowsHere) {
            endPage();
            startPage();
        }
        for (const TColumn& c : Columns) {
            TField* field = t.FieldByName(c.Field);
            const std::string value = c.Field == Columns[0].Field
                ? FormatDateTimeClassic("dd.mm.yyyy hh:mm:ss", field->GetAsDateTime())
                : field->GetAsString();
            Cell(painter, c.Left, y, c.Width, RowHeight, Text(value), c.Centred ? centred : left);
        }
        y += RowHeight;
        ++row;
    }
    endPage();
    painter.end();
    return page;
}

}
