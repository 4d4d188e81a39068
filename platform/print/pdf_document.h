#pragma once

#include <memory>
#include <string>

class QBuffer;
class QPdfWriter;
class TCanvas;

// The sheet a page is drawn on: its size in millimetres as held in portrait,
// the orientation, and the unprintable border of that sheet as it lies
// (after turning). Drawing coordinates start at the printable area's corner.
struct TSheetLayout {
    double Width { 210 };
    double Height { 297 };
    bool Landscape { false };
    double Left { 0 }, Top { 0 }, Right { 0 }, Bottom { 0 };
};

// A printed document being drawn: each page is drawn through a canvas at the
// printer's resolution into a PDF held in memory, which is what the print
// system receives (or a print-to-file keeps). Every page may have a sheet of
// its own.
class TPdfDocument final {
public:
    TPdfDocument(const std::string& title, int resolution);
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // Starts a page on the sheet; the canvas draws on it until the next
    // page or Finish.
    void BeginPage(TCanvas& canvas, const TSheetLayout& sheet);
    int GetPageCount() const { return FPages; }
    // Ends the document; the canvas stops drawing on it. Returns the PDF.
    // A document without a page gets one blank sheet, so that the file is
    // a valid PDF.
    std::string Finish(TCanvas& canvas, const TSheetLayout& lastSheet);

private:
    void ApplySheet(const TSheetLayout& sheet);

    std::unique_ptr<QBuffer> FBuffer;
    std::unique_ptr<QPdfWriter> FWriter;
    int FPages { 0 };
};
