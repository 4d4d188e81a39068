#pragma once

#include "report/output/pdf/vez_pdf_element.h"

#include <memory>

class TFont;
class TStream;
class TvezPDFFile;

// One font of a PDF document: a simple TrueType font with its widths and an
// encoding that follows its character set, or, for the four East Asian sets
// (128, 129, 134, 136), a Type 0 font over a CID font with a predefined
// CMap; the font program is embedded on request. Its metrics come from the
// installed face at a 1000-unit em, PDF's thousandths of the text size.
class TvezPDFFont final : public TvezPDFElement {
public:
    // font is copied; its character set is the one its text is encoded in.
    TvezPDFFont(TvezPDFFile& file, const TFont& font);
    ~TvezPDFFont() override;

    // Finds the installed face and, with embedding on, its program, so
    // that the number of objects is known before anything is numbered.
    // Raises "Error on get font info" when neither the face nor Arial can
    // be read.
    void Prepare();
    // The objects the font writes: 2 for a simple font, 3 for a Type 0
    // one, one more for an embedded program.
    int GetObjectCount();
    // The font's objects, numbered on from the file's page object offset.
    void SaveToStream(TStream& stream) override;

    const TFont& GetFont() const { return *FFont; }
    // The number of the font dictionary, known once the font was written.
    int GetObjectNumber() const;

private:
    struct TFace;

    void WriteSimple(TStream& stream);
    void WriteType0(TStream& stream);
    void WriteEncoding(int charset);
    void WriteProgram(TStream& stream);
    // Flushes, then opens the next of the font's objects.
    int OpenNext(TStream& stream);

    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TFace> FFace;
    TvezPDFFile& FFile;
    int FObjectOffset { 0 };
};
