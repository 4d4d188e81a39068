#pragma once

#include "report/core/xml/xml_item.h"

#include <string>

class TStream;
class TvezXMLDocument;

// Writes elements to a stream: "<" name, the attribute text, ld="0" for an
// unloadable element, then "/>" or ">", children and "</" name ">". With
// IndentOutput every line is indented 2 blanks per depth and ends in CR LF;
// without it nothing is added and the document is one line. Output goes to
// the stream in pieces of a little over 4,096 bytes.
class TvezXMLWriter final {
public:
    explicit TvezXMLWriter(TStream& stream);
    TvezXMLWriter(const TvezXMLWriter&) = delete;
    TvezXMLWriter& operator=(const TvezXMLWriter&) = delete;

    bool GetIndentOutput() const { return FIndentOutput; }
    void SetIndentOutput(bool indent) { FIndentOutput = indent; }
    // The document whose unloaded elements are read back to be written in
    // full; without one they are written without children.
    void SetDocument(TvezXMLDocument* document) { FDocument = document; }

    void FlushBuffer();
    void WriteLn(std::string_view text);
    void WriteHeader();
    // Raises TvezInvalidXMLException for a tree deeper than vezMaxXMLDepth.
    void WriteItem(TvezXMLItem& item, int depth);
    // The element with its descendants, then the rest of the buffer.
    void WriteRootItem(TvezXMLItem& item);

private:
    static constexpr size_t FlushSize = 4096;

    void StartLine(int depth);

    TStream& FStream;
    std::string FBuffer;
    bool FIndentOutput { false };
    TvezXMLDocument* FDocument { nullptr };
};
