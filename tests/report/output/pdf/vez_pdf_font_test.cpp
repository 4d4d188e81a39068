/*
 * Checks how fonts are registered in a PDF and written to it. OneFontFile builds a one-page
 * document around a single font, and the tests look up objects in the saved bytes by number: the
 * page tree is 3, the font dictionary 4, and its descriptor or descendant font 5. Those numbers
 * follow from the order in which objects are reserved, so an object added ahead of the font shifts
 * the expectations. Where bytes alone prove too little, the file goes to a temporary folder and
 * qpdf, pdftotext or pdffonts read it, so these tools must be installed.
 */
#include "report/output/pdf/vez_pdf_font.h"

#include "platform/core/text_codec.h"
#include "platform/gdi/font_service.h"
#include "report/output/pages/vez_zlib.h"
#include "tests/report/output/pdf/pdf_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// One page with a line of text in font; the file's bytes.
std::string OneFontFile(const TFont& font, bool embedded, const std::string& text = "Text",
                        std::vector<std::string>* errors = nullptr)
{
    TvezPDFFile file(false, "");
    file.SetEmbeddedFonts(embedded);
    file.SetTotalPages(1);
    TvezPDFPage* page = file.AddPage(A4Width, A4Height, 10, 10);
    // AddFont returns the font's index in the file, and the text line selects its font by that
    // index, so the font is registered before the line is composed.
    AddContent(*page, TextLine(file.AddFont(font), 72, 700, text));
    const std::string pdf = Saved(file);
    // The errors are fetched after saving, so those raised while the fonts are written are
    // included. The assignment replaces whatever the caller's vector held.
    if (errors)
        *errors = file.GetErrors();
    return pdf;
}


TEST(PdfFont, OneEntryPerNameStyleAndCharacterSet)
{
    TvezPDFFile file(false, "");
    TFont first = MakeFont("Arial", 10);
    EXPECT_EQ(file.AddFont(first), 0);
    // Size and colour are not part of a font's identity: 24 points in red gives index 0 again,
    // while bold or another character set opens a new entry.
    TFont other = MakeFont("Arial", 24);
    other.SetColor(clRed);
    EXPECT_EQ(file.AddFont(other), 0);
    EXPECT_EQ(file.AddFont(MakeFont("Arial", 10, fsBold)), 1);
    // The default set is the Russian one the text is encoded in.
    EXPECT_EQ(file.AddFont(MakeFont("Arial", 10, 0, 204)), 0);
    EXPECT_EQ(file.AddFont(MakeFont("Arial", 10, 0, 0)), 2);
    EXPECT_EQ(file.AddFont(MakeFont("Times New Roman", 10)), 3);
    ASSERT_EQ(file.GetFontList().size(), 4u);
    EXPECT_EQ(file.GetFontList()[0]->GetFont().GetCharset(), 204);
    // AddFont counts from 0 and GetIndex from 1: the font added as 3 reports 4.
    EXPECT_EQ(file.GetFontList()[3]->GetIndex(), 4);
}

TEST(PdfFont, EncodingFollowsTheCharacterSet)
{
    TTempFolder folder("vez-pdf-font");
    // Each row holds a fragment that must appear in the font dictionary and the number of objects
    // the font takes when it is not embedded. A simple font takes two, dictionary 4 and descriptor
    // 5. A Type0 font takes three, because its descendant font sits between them. For 255 the
    // fragment runs straight from the subtype to the descriptor, which proves that no encoding is
    // written.
    const struct {
        int Charset;
        const char* Encoding;
        int Objects;
    } rows[] = {
        { 0, "/Subtype /TrueType\r\n/Encoding /WinAnsiEncoding\r\n/FontDescriptor 5 0 R", 2 },
        { 1, "/Encoding <</Type/Encoding /BaseEncoding /WinAnsiEncoding\r\n/Differences [129 /afii10052/quotesinglbase",
          2 },
        { 204, "/afii10096/afii10097/space]\r\n>>\r\n/FontDescriptor 5 0 R", 2 },
        { 2, "/Encoding /MacRomanEncoding\r\n", 2 },
        { 238, "/Differences [128 /Euro 140 /Sacute /Tcaron /Zcaron /Zacute 156 /sacute", 2 },
        { 163, "/Differences [128 /Euro 142 /Zcaron 158 /zcaron]>>\r\n/FontDescriptor", 2 },
        { 255, "/Subtype /TrueType\r\n/FontDescriptor 5 0 R", 2 },
        { 128, "/Subtype /Type0\r\n/DescendantFonts [5 0 R]\r\n/Encoding /90msp-RKSJ-H\r\n>>", 3 },
        { 136, "/Encoding /ETenms-B5-H", 3 },
    };
    for (const auto& row : rows) {
        const std::string pdf = OneFontFile(MakeFont("Arial", 12, 0, row.Charset), false);
        // The first page's number is 4 plus the font's objects: 6 after a simple font, 7 after a
        // Type0 font. A wrong object count therefore shows up in the page tree too.
        EXPECT_NE(ObjectText(pdf, 4).find(row.Encoding), std::string::npos) << row.Charset << "\n"
                                                                             << ObjectText(pdf, 4);
        // The first page follows the font's objects.
        EXPECT_NE(ObjectText(pdf, 3).find("/Kids [" + std::to_string(4 + row.Objects) + " 0 R ]"), std::string::npos)
            << row.Charset;
        const std::string path = folder.File("cs" + std::to_string(row.Charset) + ".pdf");
        WriteFileAtomic(path, pdf);
        EXPECT_EQ(RunShell("qpdf --check '" + path + "'"), 0) << path;
    }
    // Embedding adds one object at the end of the chain: font 4, descendant 5, descriptor 6, font
    // program 7.
    const std::string cid = OneFontFile(MakeFont("Arial", 12, 0, 129), true);
    EXPECT_NE(ObjectText(cid, 5).find("/FontDescriptor 6 0 R/CIDSystemInfo\r\n<<\r\n/Registry(Adobe)\r\n"
                                      "/Ordering(Korea1)\r\n/Supplement 1\r\n>>\r\n/DW 1000\r\n"),
              std::string::npos);
    EXPECT_NE(ObjectText(cid, 6).find("<<\r\n/Type /FontDescriptor \r\n/FontFile2 7 0 R\r\n"), std::string::npos);
}

TEST(PdfFont, PostScriptNameCarriesBlanksAndStyle)
{
    // The expected names are those of the Liberation faces, so the test needs a system that
    // matches the three requested families to them. A blank in a PDF name is written as #20.
    // Underline leaves no trace in the name, as the last row shows: it is drawn as a line and is
    // not a property of the face.
    const struct {
        const char* Family;
        TFontStyles Style;
        const char* Name;
    } rows[] = {
        { "Arial", 0, "/BaseFont /Liberation#20Sans\r\n" },
        { "Arial", fsBold, "/BaseFont /Liberation#20Sans,Bold\r\n" },
        { "Times New Roman", fsItalic, "/BaseFont /Liberation#20Serif,Italic\r\n" },
        { "Courier New", fsBold | fsItalic | fsUnderline, "/BaseFont /Liberation#20Mono,BoldItalic\r\n" },
    };
    for (const auto& row : rows) {
        const std::string pdf = OneFontFile(MakeFont(row.Family, 12, row.Style), false);
        EXPECT_NE(ObjectText(pdf, 4).find(row.Name), std::string::npos) << ObjectText(pdf, 4);
    }
}

TEST(PdfFont, WidthsAndMetricsComeFromTheFaceAtAThousandUnits)
{
    const std::string pdf = OneFontFile(MakeFont("Arial", 12, 0, 204), false);
    // The expected numbers come from the same matched face the export should use, so the test does
    // not depend on the metrics of one particular font version.
    TFontFile face(MatchFont("Arial", 0));
    const TCharWidths widths = face.CharWidths(204);
    const std::string dictionary = ObjectText(pdf, 4);
    EXPECT_NE(dictionary.find("/FirstChar " + std::to_string(widths.FirstChar) + "\r\n/LastChar "
                              + std::to_string(widths.LastChar) + "\r\n"),
              std::string::npos);
    std::string list = "/Widths [";
    // Widths is indexed by the character code itself, not by its distance from FirstChar. A blank
    // follows each width, the last one included, so the closing bracket comes after a blank.
    for (int code = widths.FirstChar; code <= widths.LastChar; ++code)
        list += std::to_string(widths.Widths[static_cast<size_t>(code)]) + " ";
    EXPECT_NE(dictionary.find(list + "]\r\n"), std::string::npos);
    const TFontMetrics& m = face.GetMetrics();
    const std::string descriptor = ObjectText(pdf, 5);
    // The descriptor carries the descent with the opposite sign to the metrics.
    EXPECT_NE(descriptor.find("/Ascent " + std::to_string(m.Ascent) + "\r\n/Descent " + std::to_string(-m.Descent)),
              std::string::npos)
        << descriptor;
    // Regular weight: round((400 / 65)^2) + 50.
    EXPECT_NE(descriptor.find("/StemV 88\r\n"), std::string::npos) << descriptor;
    EXPECT_EQ(descriptor.find("/FontFile2"), std::string::npos);
}

TEST(PdfFont, RussianTextReadsBackWithAndWithoutTheEmbeddedFont)
{
    TTempFolder folder("vez-pdf-font");
    const std::string russian = "Журнал событий №1: ёЁ «Вход» — разрешён";
    // Four files are made, one for each pairing of embedding and character set. The text is passed
    // as Windows-1251 bytes in both sets, so set 1 must map those bytes to the same letters as 204
    // for the text to read back.
    for (bool embedded : { false, true }) {
        for (int charset : { 1, 204 }) {
            const std::string path = folder.File("ru" + std::to_string(embedded) + std::to_string(charset) + ".pdf");
            WriteFileAtomic(path, OneFontFile(MakeFont("Arial", 12, 0, charset), embedded, Utf8ToCp1251(russian)));
            EXPECT_EQ(RunShell("qpdf --check '" + path + "'"), 0) << path;
            EXPECT_EQ(Squeezed(Output("pdftotext '" + path + "' -")), Squeezed(russian)) << path;
        }
    }
}

TEST(PdfFont, EmbeddedProgramIsTheTrueTypeFileAndOtherOutlinesStayAReference)
{
    TTempFolder folder("vez-pdf-font");
    std::vector<std::string> errors;
    const std::string pdf = OneFontFile(MakeFont("Arial", 12, fsBold), true, "Bold", &errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_NE(ObjectText(pdf, 5).find("/FontFile2 6 0 R\r\n"), std::string::npos);
    const std::string program = ObjectText(pdf, 6);
    // The embedded program must be the complete TrueType data of the matched bold face, byte for
    // byte. Length1 states its size before compression, hence the size of the expected data and
    // not of the stream.
    const std::string expected = TFontFile(MatchFont("Arial", fsBold)).TrueTypeBytes();
    EXPECT_EQ(program.find("<< /Length "), 0u);
    EXPECT_NE(program.find(" /Filter /FlateDecode /Length1 " + std::to_string(expected.size()) + " >>\r\nstream\r\n"),
              std::string::npos);
    // The 8 skips "stream" and its line end. The end is searched from the back, because the
    // compressed data could itself contain the closing words.
    const size_t start = program.find("stream\r\n") + 8;
    const size_t end = program.rfind("\r\nendstream");
    EXPECT_EQ(ZDecompress(program.substr(start, end - start)), expected);
    const std::string path = folder.File("embedded.pdf");
    WriteFileAtomic(path, pdf);
    EXPECT_NE(Output("pdffonts '" + path + "'").find("TrueType          Custom           yes"), std::string::npos);

    // A face with PostScript outlines is named, not embedded.
    const std::string cff = OneFontFile(MakeFont("Nimbus Sans", 12), true, "CFF", &errors);
    // The vector now holds only this second file's errors. The assertion stops the test before
    // errors[0] is read from an empty vector.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Nimbus Sans"), std::string::npos) << errors[0];
    EXPECT_EQ(cff.find("/FontFile2"), std::string::npos);
    // Embedding was requested, yet the font takes only objects 4 and 5 and the page follows at 6
    // and 7, so no number is spent on a font program. The page tree reserves 3 early but is
    // written last, once the pages are known.
    EXPECT_EQ(ObjectOrder(cff), (std::vector<int> { 1, 2, 4, 5, 6, 7, 3 }));
    const std::string cffPath = folder.File("cff.pdf");
    WriteFileAtomic(cffPath, cff);
    EXPECT_EQ(RunShell("qpdf --check '" + cffPath + "'"), 0);
    EXPECT_EQ(Squeezed(Output("pdftotext '" + cffPath + "' -")), "CFF");
}

}
