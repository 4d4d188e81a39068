#pragma once

#include "platform/core/extended.h"
#include "report/output/pdf/vez_pdf_element.h"

#include <cstdint>

class TStream;
class TvezPDFFile;

// One page of a PDF document: its content goes to the file's scratch
// stream while the export runs; SaveToStream writes the page dictionary and
// the content stream object.
class TvezPDFPage final : public TvezPDFElement {
public:
    // width and height in points; the margins are offsets in points added
    // to every x and taken from every y.
    TvezPDFPage(TvezPDFFile& file, Extended width, Extended height, Extended marginLeft, Extended marginTop);

    void SaveToStream(TStream& stream) override;

    TvezPDFFile& GetFile() const { return FFile; }
    Extended GetWidth() const { return FWidth; }
    Extended GetHeight() const { return FHeight; }
    Extended GetMarginLeft() const { return FMarginLeft; }
    Extended GetMarginTop() const { return FMarginTop; }
    // The file's scratch stream, where this page's content is appended.
    TStream& GetStream() const { return FStream; }
    int64_t GetContentStart() const { return FContentStart; }
    int64_t GetContentLength() const { return FContentLength; }
    void SetContentLength(int64_t length) { FContentLength = length; }

private:
    // The page's content, deflated when the file is compressed, with the
    // stream dictionary's entries that describe it.
    std::string Content(std::string& dictionary) const;

    int64_t FContentStart { 0 };
    TvezPDFFile& FFile;
    Extended FWidth { 0 };
    Extended FHeight { 0 };
    Extended FMarginLeft { 0 };
    Extended FMarginTop { 0 };
    TStream& FStream;
    int64_t FContentLength { 0 };
};
