/*
 * Turns one document font into two to four consecutive PDF objects, with metrics taken from an
 * installed face. Prepare loads that face once into FFace, and both GetObjectCount and
 * SaveToStream go through it, so the count and the objects written rest on the same data.
 * SaveToStream picks the simple or the Type 0 form by character set. Both forms refer ahead to
 * objects not yet written by adding 1, 2 or 3 to their first number. This works only while the
 * objects are opened in that order and nothing else takes a number in between, as the counter
 * belongs to the file.
 */
#include "report/output/pdf/vez_pdf_font.h"

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/stream.h"
#include "platform/gdi/font_service.h"
#include "platform/gdi/graphics_objects.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/pages/vez_gzip.h"
#include "report/output/pdf/vez_pdf_encodings.h"
#include "report/output/pdf/vez_pdf_file.h"

#include <cstdio>

namespace {

// The face a font falls back to when its own cannot be read.
constexpr const char* FallbackFace = "Arial";

// The East Asian character sets, written as Type 0 fonts.
constexpr int CharsetShiftJIS = 128;
constexpr int CharsetHangul = 129;
constexpr int CharsetGB2312 = 134;
constexpr int CharsetChineseBig5 = 136;

// Decides both the object count and the form written, so the two agree. A set added here also
// needs its own row in CidFonts.
bool IsType0(int charset)
{
    return charset == CharsetShiftJIS || charset == CharsetHangul || charset == CharsetGB2312
        || charset == CharsetChineseBig5;
}

// What a Type 0 font of an East Asian character set writes.
struct TCidFontLines {
    // The key CidFontOf looks up; the other fields are complete lines that WriteType0 copies out
    // unchanged.
    int Charset;
    const char* CMap;
    const char* WinCharSet;
    const char* Ordering;
    const char* Supplement;
    // Widths by ranges of character identifiers: "1 95 500" gives identifiers 1 to 95 a width of
    // 500, half an em. Those not listed take the /DW value of 1000.
    const char* Widths;
    const char* DescriptorType;
    const char* Flags;
    const char* Style;
};

const TCidFontLines CidFonts[] = {
    { CharsetShiftJIS, "/Encoding /90msp-RKSJ-H", "/WinCharSet 80", "/Ordering(Japan1)", "/Supplement 2",
      "/W [ 1 95 500 231 632 500 ]", "/Type /FontDescriptor", "/Flags 6",
      "/Style << /Panose <010502020400000000000000> >>" },
    { CharsetHangul, "/Encoding /KSCms-UHC-H", "/WinCharSet 129", "/Ordering(Korea1)", "/Supplement 1",
      "/W [ 1 95 500 8094 8190 500 ]", "/Type /FontDescriptor ", "/Flags 6",
      "/Style << /Panose <010502020400000000000000> >>" },
    { CharsetGB2312, "/Encoding /GB-EUC-H", "/WinCharSet 134", "/Ordering(GB1)", "/Supplement 2",
      "/W [ 1 95 500 814 939 500 7712 [ 500 ] 7716 [ 500 ] ]", "/Type /FontDescriptor", "/Flags 6",
      "/Style << /Panose <010502020400000000000000> >>" },
    { CharsetChineseBig5, "/Encoding /ETenms-B5-H", "/WinCharSet 136", "/Ordering(CNS1)", "/Supplement 0",
      "/W [1 95 500]", "/Type /FontDescriptor", "/Flags 7", "/Style << /Panose <010502020300000000000000> >>" },
};

const TCidFontLines& CidFontOf(int charset)
{
    for (const TCidFontLines& lines : CidFonts)
        if (lines.Charset == charset)
            return lines;
    // Not reached from WriteType0, which runs only for the four sets IsType0 accepts, each with a
    // row above.
    return CidFonts[0];
}

// The PostScript name: the face's name with blanks as "#20", ",Bold",
// ",Italic" or ",BoldItalic" after it for such a style, and every byte
// from 128 up as "#" and two hexadecimal digits.
std::string PostScriptName(const std::string& face, TFontStyles style)
{
    // For example, "Times New Roman" in bold italic gives "Times#20New#20Roman,BoldItalic". Other
    // style bits leave the name as it is.
    std::string name;
    for (char c : face)
        name += c == ' ' ? std::string("#20") : std::string(1, c);
    if (style & (fsBold | fsItalic)) {
        name += ',';
        if (style & fsBold)
            name += "Bold";
        if (style & fsItalic)
            name += "Italic";
    }
    std::string escaped;
    // The bytes are taken as unsigned: where plain char is signed, a byte from 128 up would be
    // negative and miss the test below. The byte 0xC0 becomes "#C0".
    for (unsigned char c : name) {
        if (c >= 128) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "#%02X", static_cast<unsigned>(c));
            escaped += hex;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

std::string FontBox(const TFontMetrics& m)
{
    return "/FontBBox [" + std::to_string(m.BoxLeft) + " " + std::to_string(m.BoxBottom) + " "
        + std::to_string(m.BoxRight) + " " + std::to_string(m.BoxTop) + " ]";
}

// The dominant stem's width, guessed from the weight.
std::string StemV(const TFontMetrics& m)
{
    // A weight of 400 gives (400 / 65)², about 37.9, rounded to 38, plus 50: 88. A weight of 700
    // gives 116 + 50 = 166.
    return "/StemV " + std::to_string(vezRound((m.Weight / 65.0) * (m.Weight / 65.0)) + 50);
}

}

// The installed face of the font with what the document says of it.
struct TvezPDFFont::TFace {
    std::string Name;
    int Charset { 0 };
    TFontMetrics Metrics;
    TCharWidths Widths;
    // The TrueType file to embed; empty when none is.
    std::string Program;
};

// Only copies the font; no face is looked up until Prepare, so creating an entry does not fail for
// a font that is not installed.
TvezPDFFont::TvezPDFFont(TvezPDFFile& file, const TFont& font)
    : FFont(std::make_unique<TFont>())
    , FFile(file)
{
    FFont->Assign(font);
}

// Defined here because TFace is complete only in this file, and destroying FFace needs the
// complete type.
TvezPDFFont::~TvezPDFFont() = default;

// FObjectOffset is set at the start of SaveToStream; before that it is 0 and the sum names no
// object of this font.
int TvezPDFFont::GetObjectNumber() const { return FFile.GetFontBase() + FObjectOffset; }

int TvezPDFFont::OpenNext(TStream& stream)
{
    // In a file without an outline the font base is 2 and the offset starts at 2, so the first
    // font dictionary is object 4; object 3 is left for the page tree.
    const int number = FFile.GetFontBase() + FFile.GetPageObjectOffset();
    FFile.OpenObject(*this, stream, number);
    FFile.NextPageObjectOffset();
    return number;
}

// Does its work once; later calls return at the first test, so an embedding failure is reported
// once per font.
void TvezPDFFont::Prepare()
{
    if (FFace)
        return;
    std::unique_ptr<TFontFile> file;
    // The font's own family is tried first, then the fallback. An EFontError from either lookup or
    // reading just moves on to the next; other exceptions pass to the caller.
    for (const std::string& family : { FFont->GetName(), std::string(FallbackFace) }) {
        try {
            file = std::make_unique<TFontFile>(MatchFont(family, FFont->GetStyle()));
            break;
        } catch (const EFontError&) {
        }
    }
    if (!file)
        throw Exception(FormatChecked(vezResources().Get("ExpPdfNoFontInfo"),
            "Не удалось получить сведения о шрифте \"%s\"", { FFont->GetName() }));

    auto face = std::make_unique<TFace>();
    // Named after the face actually found, so a font that fell back is written under the
    // fallback's family name but keeps its own style.
    face->Name = PostScriptName(file->GetFamilyName(), FFont->GetStyle());
    // Stays the font's own set even when the widths below are measured as ANSI, so the encoding
    // and the choice of form still follow it.
    face->Charset = FFont->GetCharset();
    face->Metrics = file->GetMetrics();
    try {
        face->Widths = file->CharWidths(face->Charset);
    } catch (const EConvertError&) {
        // A character set without a code page is measured as ANSI text.
        face->Widths = file->CharWidths(0);
    }
    if (FFile.GetEmbeddedFonts()) {
        try {
            face->Program = file->TrueTypeBytes();
        } catch (const EFontError& e) {
            // A program that cannot be embedded does not stop the export: Program stays empty, the
            // font goes out without it and the reason joins the error list.
            FFile.AddError(FormatChecked(vezResources().Get("ExpPdfFontNotEmbedded"),
                "Шрифт \"%s\" не встроен в файл PDF: %s", { FFont->GetName(), std::string(e.what()) }));
        }
    }
    // Set last, so an exception above leaves FFace null and the next call starts over.
    FFace = std::move(face);
}

int TvezPDFFont::GetObjectCount()
{
    Prepare();
    return (IsType0(FFace->Charset) ? 3 : 2) + (FFace->Program.empty() ? 0 : 1);
}

void TvezPDFFont::SaveToStream(TStream& stream)
{
    TvezPDFElement::SaveToStream(stream);
    Prepare();
    // Taken before the first OpenNext moves the offset on, so that it points to the font
    // dictionary and not to a later object.
    FObjectOffset = FFile.GetPageObjectOffset();
    if (IsType0(FFace->Charset))
        WriteType0(stream);
    else
        WriteSimple(stream);
    Flush(stream);
}

void TvezPDFFont::WriteEncoding(int charset)
{
    switch (charset) {
    case 0:
        WriteLn("/Encoding /WinAnsiEncoding");
        return;
    case 2:
        WriteLn("/Encoding /MacRomanEncoding");
        return;
    default:
        break;
    }
    // A null result means no /Encoding entry at all. Otherwise the pieces form a list ended by a
    // null pointer and are joined without line ends.
    const char* const* pieces = vezPDFDifferences(charset);
    if (!pieces)
        return;
    WriteLn("/Encoding <</Type/Encoding /BaseEncoding /WinAnsiEncoding");
    for (; *pieces; ++pieces)
        Write(*pieces);
    // The Russian array ends its line; the others close the dictionary on
    // the same line.
    if (charset == 204)
        WriteLn("");
    WriteLn(">>");
}

void TvezPDFFont::WriteSimple(TStream& stream)
{
    // Writes the dictionary as object number, the descriptor as number + 1 and any program as
    // number + 2: for example 4, 5 and 6.
    const TFace& face = *FFace;
    const TFontMetrics& m = face.Metrics;
    const int number = OpenNext(stream);
    WriteLn("<<");
    WriteLn("/Type /Font");
    // FIndex counts from 1 and the resource name from 0, so the first font is /F0, matching the
    // index AddFont returns.
    WriteLn("/Name /F" + std::to_string(FIndex - 1));
    WriteLn("/BaseFont /" + face.Name);
    WriteLn("/Subtype /TrueType");
    WriteEncoding(face.Charset);
    WriteLn("/FontDescriptor " + std::to_string(number + 1) + " 0 R");
    WriteLn("/FirstChar " + std::to_string(face.Widths.FirstChar));
    WriteLn("/LastChar " + std::to_string(face.Widths.LastChar));
    // One width for each code from FirstChar to LastChar, both included. The table is indexed by
    // the code itself, not by its distance from FirstChar.
    std::string widths = "/Widths [";
    for (int code = face.Widths.FirstChar; code <= face.Widths.LastChar; ++code)
        widths += std::to_string(face.Widths.Widths[static_cast<size_t>(code)]) + " ";
    WriteLn(widths + "]");
    WriteLn(">>");
    WriteLn("endobj");

    OpenNext(stream);
    WriteLn("<<");
    WriteLn("/Type /FontDescriptor");
    WriteLn("/FontName /" + face.Name);
    WriteLn("/Flags 32");
    WriteLn(FontBox(m));
    WriteLn("/ItalicAngle " + vezPDFNumber(m.ItalicAngle));
    WriteLn("/Ascent " + std::to_string(m.Ascent));
    // The sign is turned because PDF gives the depth below the baseline as a negative number.
    WriteLn("/Descent " + std::to_string(-m.Descent));
    WriteLn("/Leading " + std::to_string(m.InternalLeading));
    WriteLn("/CapHeight " + std::to_string(m.CapHeight));
    WriteLn(StemV(m));
    WriteLn("/AvgWidth " + std::to_string(m.AvgCharWidth));
    WriteLn("/MaxWidth " + std::to_string(m.MaxCharWidth));
    WriteLn("/MissingWidth " + std::to_string(m.AvgCharWidth));
    if (!face.Program.empty())
        WriteLn("/FontFile2 " + std::to_string(number + 2) + " 0 R");
    WriteLn(">>");
    WriteLn("endobj");
    // The same test as for /FontFile2 above, so the reference and its object appear together or
    // not at all.
    if (!face.Program.empty())
        WriteProgram(stream);
}

void TvezPDFFont::WriteType0(TStream& stream)
{
    const TFace& face = *FFace;
    const TFontMetrics& m = face.Metrics;
    // Writes the Type 0 font as number, its CID font as number + 1, the descriptor as number + 2
    // and any program as number + 3: for example 4 to 7.
    const TCidFontLines& lines = CidFontOf(face.Charset);
    const int number = OpenNext(stream);
    WriteLn("<<");
    WriteLn("/Type /Font");
    WriteLn("/Name /F" + std::to_string(FIndex - 1));
    WriteLn("/BaseFont /" + face.Name);
    WriteLn("/Subtype /Type0");
    WriteLn("/DescendantFonts [" + std::to_string(number + 1) + " 0 R]");
    WriteLn(lines.CMap);
    WriteLn(">>");
    WriteLn("endobj");

    OpenNext(stream);
    WriteLn("<<");
    WriteLn("/Type /Font");
    WriteLn("/Subtype");
    WriteLn("/CIDFontType2");
    WriteLn("/BaseFont /" + face.Name);
    WriteLn(lines.WinCharSet);
    const std::string descriptor = "/FontDescriptor " + std::to_string(number + 2) + " 0 R";
    // The Japanese and Korean fonts go on with the system information on
    // the same line.
    if (face.Charset == CharsetShiftJIS || face.Charset == CharsetHangul)
        Write(descriptor);
    else
        WriteLn(descriptor);
    WriteLn("/CIDSystemInfo");
    WriteLn("<<");
    WriteLn("/Registry(Adobe)");
    WriteLn(lines.Ordering);
    WriteLn(lines.Supplement);
    WriteLn(">>");
    WriteLn("/DW 1000");
    WriteLn(lines.Widths);
    WriteLn(">>");
    WriteLn("endobj");

    OpenNext(stream);
    WriteLn("<<");
    WriteLn(lines.DescriptorType);
    if (!face.Program.empty())
        WriteLn("/FontFile2 " + std::to_string(number + 3) + " 0 R");
    WriteLn("/FontName /" + face.Name);
    WriteLn(lines.Flags);
    WriteLn(FontBox(m));
    WriteLn(lines.Style);
    WriteLn("/Ascent " + std::to_string(m.Ascent));
    WriteLn("/Descent " + std::to_string(-m.Descent));
    WriteLn("/CapHeight " + std::to_string(m.CapHeight));
    WriteLn(StemV(m));
    WriteLn("/ItalicAngle " + vezPDFNumber(m.ItalicAngle));
    WriteLn(">>");
    WriteLn("endobj");
    if (!face.Program.empty())
        WriteProgram(stream);
}

// Called last by both forms, since they expect the program to take the number right after the
// descriptor.
void TvezPDFFont::WriteProgram(TStream& stream)
{
    const std::string& program = FFace->Program;
    OpenNext(stream);
    TMemoryStream source;
    source.WriteBuffer(program.data(), static_cast<int64_t>(program.size()));
    TMemoryStream packed;
    // Packed in memory first, because the dictionary ahead of the data must state the packed
    // length. /Length1 gives the size after unpacking.
    vezDeflateStream(source, packed, TvezCompressionLevel::gzMax);
    WriteLn("<< /Length " + std::to_string(packed.GetSize()) + " /Filter /FlateDecode /Length1 "
            + std::to_string(program.size()) + " >>");
    WriteLn("stream");
    // The bytes below go straight to the stream, past the element's pending text; without this
    // flush they would land ahead of their own dictionary.
    Flush(stream);
    const std::string bytes = packed.Bytes();
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Ends the line after the data so that "endstream" starts a new one; this line end is not
    // counted in /Length.
    WriteLn("");
    WriteLn("endstream");
    WriteLn("endobj");
}
