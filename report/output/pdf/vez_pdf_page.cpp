#include "report/output/pdf/vez_pdf_page.h"

#include "platform/core/stream.h"
#include "report/output/pages/vez_gzip.h"
#include "report/output/pdf/vez_pdf_file.h"
#include "report/output/pdf/vez_pdf_font.h"

TvezPDFPage::TvezPDFPage(TvezPDFFile& file, Extended width, Extended height, Extended marginLeft,
                         Extended marginTop)
    : FContentStart(file.GetContentStream().GetPosition())
    , FFile(file)
    , FWidth(width)
    , FHeight(height)
    , FMarginLeft(marginLeft)
    , FMarginTop(marginTop)
    , FStream(file.GetContentStream())
{
}

std::string TvezPDFPage::Content(std::string& dictionary) const
{
    TMemoryStream raw;
    if (FContentLength > 0) {
        const int64_t saved = FStream.GetPosition();
        FStream.SetPosition(FContentStart);
        raw.CopyFrom(FStream, FContentLength);
        FStream.SetPosition(saved);
    }
    if (!FFile.GetCompressed()) {
        dictionary = "/Length " + std::to_string(raw.GetSize()) + " >>";
        return raw.Bytes();
    }
    TMemoryStream packed;
    vezDeflateStream(raw, packed, TvezCompressionLevel::gzFastest);
    dictionary = "/Filter /FlateDecode /Length " + std::to_string(packed.GetSize()) + " /Length1 "
        + std::to_string(raw.GetSize()) + " >>";
    return packed.Bytes();
}

void TvezPDFPage::SaveToStream(TStream& stream)
{
    TvezPDFElement::SaveToStream(stream);
    const int number = FFile.GetFontBase() + FFile.GetPageObjectOffset() + 2 * (FIndex - 1);
    FFile.OpenObject(*this, stream, number);
    WriteLn("<<");
    WriteLn("/Type /Page");
    WriteLn("/Parent " + std::to_string(FFile.GetPagesObject()) + " 0 R");
    WriteLn("/MediaBox [0 0 " + vezPDFNumber(static_cast<double>(FWidth)) + " "
            + vezPDFNumber(static_cast<double>(FHeight)) + " ]");
    WriteLn("/Resources <<");
    WriteLn("/Font <<");
    for (const auto& font : FFile.GetFontList())
        WriteLn("/F" + std::to_string(font->GetIndex() - 1) + " " + std::to_string(font->GetObjectNumber())
                + " 0 R");
    WriteLn(">>");
    WriteLn("/XObject <<");
    WriteLn(">>");
    WriteLn("/ProcSet [/PDF /Text /ImageC ]");
    WriteLn(">>");
    WriteLn("/Contents " + std::to_string(number + 1) + " 0 R");
    WriteLn(">>");
    WriteLn("endobj");

    FFile.OpenObject(*this, stream, number + 1);
    std::string dictionary;
    const std::string data = Content(dictionary);
    WriteLn("<< " + dictionary);
    WriteLn("stream");
    Flush(stream);
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    if (FFile.GetCompressed())
        WriteLn("");
    WriteLn("endstream");
    WriteLn("endobj");
    Flush(stream);
}
