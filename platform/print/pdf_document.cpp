/*
 * Draws pages into a PDF held in memory: the writer is bound to the buffer, each BeginPage sets
 * the sheet and then starts or continues the canvas's painting, and Finish ends it and returns the
 * bytes.
 */
#include "platform/print/pdf_document.h"

#include "platform/gdi/canvas.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

TPdfDocument::TPdfDocument(const std::string& title, int resolution)
    : FBuffer(std::make_unique<QBuffer>())
{
    FBuffer->open(QIODevice::WriteOnly);
    FWriter = std::make_unique<QPdfWriter>(FBuffer.get());
    FWriter->setTitle(QString::fromStdString(title));
    FWriter->setCreator(QStringLiteral("veskcfg"));
    FWriter->setResolution(resolution > 0 ? resolution : 600);
}

TPdfDocument::~TPdfDocument() = default;

void TPdfDocument::ApplySheet(const TSheetLayout& sheet)
{
    QPageSize size(QSizeF(sheet.Width, sheet.Height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    QPageLayout layout(size, sheet.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Margins the sheet cannot hold are dropped rather than refused: the
    // drawing still starts at the sheet's corner.
    layout.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    layout.setMargins(QMarginsF(sheet.Left, sheet.Top, sheet.Right, sheet.Bottom));
    FWriter->setPageLayout(layout);
}

void TPdfDocument::BeginPage(TCanvas& canvas, const TSheetLayout& sheet)
{
    // The layout must be set before painting starts or newPage runs, since the writer applies it
    // to the page that comes next; the page already drawn keeps its own.
    ApplySheet(sheet);
    if (FPages == 0)
        canvas.BeginPaint(FWriter.get());
    else
        FWriter->newPage();
    ++FPages;
}

std::string TPdfDocument::Finish(TCanvas& canvas, const TSheetLayout& lastSheet)
{
    if (FPages == 0)
        BeginPage(canvas, lastSheet);
    canvas.EndPaint();
    // Destroying the writer before the read leaves nothing still to be written to the buffer.
    FWriter.reset();
    return FBuffer->data().toStdString();
}
