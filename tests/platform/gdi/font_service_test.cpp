/*
 * Checks the path from a font name to usable font data: MatchFont turns a family and style into a
 * file and face index, and TFontFile opens that face and gives its names, metrics, character
 * widths and standalone TrueType bytes. Expected figures are those of the Liberation and WenQuanYi
 * fonts, which must be installed at the fixed paths below, and fc-scan must be runnable. Faces
 * taken out of a collection are compared table by table with their source and opened again.
 * Missing, cut, forged and shrinking files must end in EFontError.
 */
#include "platform/core/exception.h"
#include "platform/core/file_io.h"
#include "platform/gdi/font_service.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <string>

namespace {

const std::string LiberationFontFolder = "/usr/share/fonts/truetype/liberation2/";
// Built from the folder above it, so the order of these definitions matters: strings of one file
// are initialised from the top down.
const std::string LiberationSans = LiberationFontFolder + "LiberationSans-Regular.ttf";
const std::string MicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The size is tested first because s.size() - tail.size() is unsigned and would wrap to a huge
// position for a shorter s.
bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What fontconfig's own scanner says of a font file: "family|index" of each
// face, one a line.
std::string FcScan(const std::string& path)
{
    // The doubled backslash leaves \n for fc-scan to turn into a line end. The path stands in
    // single quotes, so it must not contain one. Error output is joined to the normal output, so a
    // failing test shows the reason.
    std::string command = "fc-scan --format '%{family[0]}|%{index}\\n' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "cannot run fc-scan";
    std::string out;
    char buffer[256];
    // Reads until the pipe gives nothing more, so the command has finished its output before
    // pclose waits for its exit status.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    int rc = pclose(pipe);
    // Failure comes back as text too, which cannot equal an expected "family|index" line and so
    // fails the caller's comparison with a readable message.
    return rc == 0 ? out : "fc-scan failed: " + out;
}

// Family and Style are the request, the rest is the expected answer. Bold and Italic describe the
// face found, which may have less than Style asked for.
struct TMatchCase {
    const char* Family;
    TFontStyles Style;
    const char* Found;
    // Only the end of the path is compared, with its leading slash, so the folder may differ but
    // the whole file name must match.
    const char* FileTail;
    int FaceIndex;
    bool Bold;
    bool Italic;
};

TEST(FontService, MatchesFamilyAndStyleToFileAndFace)
{
    // Names match whatever their case, and the underline flag does not change the face chosen:
    // "liberation mono" with italic and underline gives the plain italic file.
    const TMatchCase cases[] = {
        { "Liberation Sans", 0, "Liberation Sans", "/LiberationSans-Regular.ttf", 0, false, false },
        { "Liberation Sans", fsBold, "Liberation Sans", "/LiberationSans-Bold.ttf", 0, true, false },
        { "Liberation Serif", fsBold | fsItalic, "Liberation Serif", "/LiberationSerif-BoldItalic.ttf", 0, true,
            true },
        { "liberation mono", fsItalic | fsUnderline, "Liberation Mono", "/LiberationMono-Italic.ttf", 0, false, true },
        { "WenQuanYi Micro Hei", 0, "WenQuanYi Micro Hei", "/wqy-microhei.ttc", 0, false, false },
        { "WenQuanYi Micro Hei Mono", 0, "WenQuanYi Micro Hei Mono", "/wqy-microhei.ttc", 1, false, false },
        // Template names find the faces they are drawn and measured with.
        { "Tahoma", 0, "Liberation Sans", "/LiberationSans-Regular.ttf", 0, false, false },
        { "Arial", fsBold, "Liberation Sans", "/LiberationSans-Bold.ttf", 0, true, false },
        { "Times New Roman", 0, "Liberation Serif", "/LiberationSerif-Regular.ttf", 0, false, false },
        { "Courier New", fsItalic, "Liberation Mono", "/LiberationMono-Italic.ttf", 0, false, true },
        // A collection without a bold face gives its regular one, and says so.
        { "WenQuanYi Micro Hei Mono", fsBold, "WenQuanYi Micro Hei Mono", "/wqy-microhei.ttc", 1, false, false },
    };
    for (const TMatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.Family) + " style " + std::to_string(c.Style));
        TFontMatch m = MatchFont(c.Family, c.Style);
        EXPECT_EQ(m.Family, c.Found);
        EXPECT_TRUE(EndsWith(m.File, c.FileTail)) << m.File;
        EXPECT_EQ(m.FaceIndex, c.FaceIndex);
        EXPECT_EQ(m.Bold, c.Bold);
        EXPECT_EQ(m.Italic, c.Italic);
    }
}

TEST(FontService, MissingFamilyFallsBackAndNamesTheFamilyFound)
{
    TFontMatch m = MatchFont("No Such Family 7Q", 0);
    EXPECT_FALSE(m.Family.empty());
    // The answer must carry the family really found, so a caller can tell a fallback from a match
    // by comparing names.
    EXPECT_NE(m.Family, "No Such Family 7Q");
    EXPECT_EQ(FileKindOf(m.File), TFileKind::Regular) << m.File;
    // Opening the match shows that the reported family is the one stored in the file, not just a
    // label.
    TFontFile file(m);
    EXPECT_EQ(file.GetFamilyName(), m.Family);
}

struct TMetricsCase {
    const char* File;
    const char* Family;
    const char* PostScriptName;
    TFontMetrics Expected;
};

// The figures are the files' own (OS/2, hhea, head and post tables, in
// units of a 2048 em) scaled to 1000 and rounded.
TEST(FontService, MetricsAtAThousandUnitEm)
{
    // Height is ascent plus descent, and internal leading is what height exceeds the em by: 905 +
    // 212 = 1117 and 1117 - 1000 = 117; for the mono face 833 + 300 = 1133 and 133. UnitsPerEm
    // alone stays unscaled at 2048. In the mono face the average and the maximum width are both
    // 600.
    const TMetricsCase cases[] = {
        { "LiberationSans-Regular.ttf", "Liberation Sans", "LiberationSans",
            { 2048, 905, 212, 1117, 117, 580, 1338, 400, 688, 0.0, -544, -303, 1302, 980 } },
        { "LiberationSans-Bold.ttf", "Liberation Sans", "LiberationSans-Bold",
            { 2048, 905, 212, 1117, 117, 609, 1333, 700, 688, 0.0, -482, -376, 1304, 1033 } },
        { "LiberationSans-Italic.ttf", "Liberation Sans", "LiberationSans-Italic",
            { 2048, 905, 212, 1117, 117, 579, 1333, 400, 688, -12.0, -664, -303, 1361, 1014 } },
        { "LiberationMono-Regular.ttf", "Liberation Mono", "LiberationMono",
            { 2048, 833, 300, 1133, 133, 600, 600, 400, 659, 0.0, -482, -300, 743, 981 } },
    };
    for (const TMetricsCase& c : cases) {
        SCOPED_TRACE(c.File);
        TFontFile file(LiberationFontFolder + c.File, 0);
        EXPECT_EQ(file.GetFamilyName(), c.Family);
        EXPECT_EQ(file.GetPostScriptName(), c.PostScriptName);
        // A reference into the font object, so file must outlive m.
        const TFontMetrics& m = file.GetMetrics();
        const TFontMetrics& e = c.Expected;
        EXPECT_EQ(m.UnitsPerEm, e.UnitsPerEm);
        EXPECT_EQ(m.Ascent, e.Ascent);
        EXPECT_EQ(m.Descent, e.Descent);
        EXPECT_EQ(m.Height, e.Height);
        EXPECT_EQ(m.InternalLeading, e.InternalLeading);
        EXPECT_EQ(m.AvgCharWidth, e.AvgCharWidth);
        EXPECT_EQ(m.MaxCharWidth, e.MaxCharWidth);
        EXPECT_EQ(m.Weight, e.Weight);
        EXPECT_EQ(m.CapHeight, e.CapHeight);
        EXPECT_DOUBLE_EQ(m.ItalicAngle, e.ItalicAngle);
        EXPECT_EQ(m.BoxLeft, e.BoxLeft);
        EXPECT_EQ(m.BoxBottom, e.BoxBottom);
        EXPECT_EQ(m.BoxRight, e.BoxRight);
        EXPECT_EQ(m.BoxTop, e.BoxTop);
    }
}

TEST(FontService, WidthsOfTheRussianCharsetFollowWindows1251)
{
    TFontFile sans(LiberationSans, 0);
    // The result is indexed by byte code, not by Unicode character: entry 0xC0 is the width of
    // whatever the charset puts at that byte.
    TCharWidths w = sans.CharWidths(204);
    // Code, character in Windows-1251, advance (2048-unit advance / 2.048).
    const struct {
        int Code;
        // Only a label for the failure message; the lookup goes by Code.
        const char* Character;
        int Width;
    } cases[] = {
        { 0x20, " ", 278 },
        { 0x41, "A", 667 },
        { 0x48, "H", 722 },
        { 0x88, "€", 556 },
        { 0xA0, "no-break space", 278 },
        { 0xA8, "Ё", 667 },
        { 0xA1, "Ў", 635 },
        { 0xB9, "№", 1073 },
        { 0xC0, "А", 667 },
        { 0xC6, "Ж", 923 },
        { 0xE6, "ж", 669 },
        { 0xFF, "я", 542 },
        // Undefined in the code page, and a control code: the missing-glyph
        // mark (1536 units) is what would be drawn.
        { 0x98, "undefined", 750 },
        { 0x01, "control", 750 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(w.Widths[static_cast<size_t>(c.Code)], c.Width) << c.Character;
    // Catches a letter the spot checks above leave out, across all 64 codes of this range.
    for (int code = 0xC0; code <= 0xFF; ++code)
        EXPECT_GT(w.Widths[static_cast<size_t>(code)], 300) << "Cyrillic letter at " << code;
    // The reported range starts at the space, yet Widths also has entries below it, as the control
    // code case shows.
    EXPECT_EQ(w.FirstChar, 0x20);
    EXPECT_EQ(w.LastChar, 0xFF);

    // The default character set is the Russian one.
    EXPECT_EQ(sans.CharWidths(1).Widths, w.Widths);
    // ANSI reads the same bytes as Western letters.
    TCharWidths ansi = sans.CharWidths(0);
    // This width is also that of the Cyrillic letter at 0xC0, so it cannot tell the charsets
    // apart; the next one can, with 889 here against 669 in the Russian set.
    EXPECT_EQ(ansi.Widths[0xC0], 667); // À
    EXPECT_EQ(ansi.Widths[0xE6], 889); // æ
    // A charset the service has no encoding for is an error, not a silent fallback.
    EXPECT_THROW(sans.CharWidths(3), EConvertError);

    TFontFile mono(LiberationFontFolder + "LiberationMono-Regular.ttf", 0);
    TCharWidths m = mono.CharWidths(204);
    // 0x7F is a control code and 0x98 is undefined in the code page, so neither stands for a
    // character of the font.
    for (int code = 0x20; code <= 0xFF; ++code)
        if (code != 0x7F && code != 0x98) {
            EXPECT_EQ(m.Widths[static_cast<size_t>(code)], 600) << code;
        }
}

TEST(FontService, TrueTypeBytesOfAPlainFontAreTheFile)
{
    TFontFile sans(MatchFont("Liberation Sans", 0));
    std::string bytes = sans.TrueTypeBytes();
    // A file that already holds a single face is handed back byte for byte, without rebuilding its
    // directory.
    EXPECT_EQ(bytes, ReadFileBytes(LiberationSans, TFontFile::MaxFileSize));
    ASSERT_GE(bytes.size(), 4u);
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // stop.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\1\0\0", 4));
}

// Every table of the face, its bytes, and the checksums a font reader
// verifies.
void ExpectStandaloneFace(const std::string& bytes, const std::string& source, int faceIndex)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
    ASSERT_EQ(SfntFaceCount(bytes, "extracted"), 1);
    TSfntFace face = ReadSfntFace(bytes, 0, "extracted");
    TSfntFace original = ReadSfntFace(source, faceIndex, "collection");
    // Equal counts, strictly rising tags and a source found for each table together prove that the
    // copy has exactly the original's tables, none lost or doubled.
    ASSERT_EQ(face.Tables.size(), original.Tables.size());
    EXPECT_EQ(face.Version, 0x00010000u);
    uint32_t previousTag = 0;
    for (const TSfntTable& t : face.Tables) {
        SCOPED_TRACE(SfntTagName(t.Tag));
        // The sfnt format wants records sorted by tag, so that readers can search them by halves.
        // Strictly greater also rules out a repeated tag.
        EXPECT_GT(t.Tag, previousTag);
        previousTag = t.Tag;
        EXPECT_EQ(t.Offset % 4, 0u);
        // Bytes 8 to 11 of head hold the adjustment for the whole file's checksum. The format sums
        // head as if they were zero, so they are cleared in this copy before the sum is compared.
        std::string table = bytes.substr(t.Offset, t.Length);
        if (t.Tag == SfntTag("head"))
            table.replace(8, 4, std::string(4, '\0'));
        EXPECT_EQ(t.Checksum, SfntChecksum(table));
        const TSfntTable* from = nullptr;
        for (const TSfntTable& o : original.Tables)
            if (o.Tag == t.Tag)
                from = &o;
        ASSERT_NE(from, nullptr);
        // The adjustment depends on the whole file and so differs between collection and copy; it
        // is cleared on this side too, which leaves the rest of head to be compared.
        std::string originalTable = source.substr(from->Offset, from->Length);
        if (t.Tag == SfntTag("head"))
            originalTable.replace(8, 4, std::string(4, '\0'));
        EXPECT_TRUE(table == originalTable);
    }
    // With the adjustment in place, a complete sfnt file sums to this constant; a wrong byte or
    // pad would normally shift the sum.
    EXPECT_EQ(SfntChecksum(bytes), 0xB1B0AFBAu);
}

TEST(FontService, FaceOfACollectionBecomesAFontFontconfigAccepts)
{
    const struct {
        int FaceIndex;
        const char* Family;
        const char* PostScriptName;
    } cases[] = {
        { 0, "WenQuanYi Micro Hei", "WenQuanYiMicroHei" },
        { 1, "WenQuanYi Micro Hei Mono", "WenQuanYiMicroHeiMono" },
    };
    std::string collection = ReadFileBytes(MicroHei, TFontFile::MaxFileSize);
    TTempFolder folder("fonts");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Family);
        TFontFile face(MicroHei, c.FaceIndex);
        EXPECT_EQ(face.GetFamilyName(), c.Family);
        EXPECT_EQ(face.GetPostScriptName(), c.PostScriptName);
        std::string bytes = face.TrueTypeBytes();
        // The copy must carry one face's tables only, not the whole collection.
        EXPECT_LT(bytes.size(), collection.size());
        ExpectStandaloneFace(bytes, collection, c.FaceIndex);

        std::string path = folder.File("face" + std::to_string(c.FaceIndex) + ".ttf");
        WriteFileAtomic(path, bytes);
        // The index is 0 for both faces, also for the one that was face 1, because the extracted
        // file holds nothing else.
        EXPECT_EQ(FcScan(path), std::string(c.Family) + "|0\n");

        // The font engine reads the extracted face as it read the face in
        // the collection.
        TFontFile extracted(path, 0);
        EXPECT_EQ(extracted.GetFamilyName(), c.Family);
        EXPECT_EQ(extracted.GetPostScriptName(), c.PostScriptName);
        EXPECT_EQ(extracted.GetMetrics().Ascent, face.GetMetrics().Ascent);
        EXPECT_EQ(extracted.GetMetrics().BoxTop, face.GetMetrics().BoxTop);
        EXPECT_EQ(extracted.CharWidths(204).Widths, face.CharWidths(204).Widths);
        // Extracting again changes nothing: the copy is now a plain font and is returned as it is.
        EXPECT_EQ(extracted.TrueTypeBytes(), bytes);
    }
}

TEST(FontService, UnusableFilesGiveAnErrorNamingThem)
{
    TTempFolder folder("fonts");
    std::string sans = ReadFileBytes(LiberationSans, TFontFile::MaxFileSize);
    std::string postScript = sans;
    // Replaces the version with the tag of fonts that have PostScript outlines and leaves the
    // tables alone, so only the tag can cause the refusal below.
    postScript.replace(0, 4, "OTTO");
    const struct {
        const char* Name;
        std::string Bytes; // empty: the name is used as it stands
        int FaceIndex;
        // Text the message must contain: the file name, or the face number where the file itself
        // is good.
        const char* Says;
    } cases[] = {
        { "missing.ttf", {}, 0, "missing.ttf" },
        { "short.ttf", std::string("\0\1\0\0\0\5", 6), 0, "short.ttf" },
        { "text.ttf", "not a font at all, just some words", 0, "text.ttf" },
        { "cut.ttf", sans.substr(0, 5000), 0, "cut.ttf" },
        { "face.ttf", sans, 3, "face 3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // With no bytes nothing is written, so the path names a file that does not exist.
        std::string path = folder.File(c.Name);
        if (!c.Bytes.empty())
            WriteFileAtomic(path, c.Bytes);
        try {
            TFontFile file(path, c.FaceIndex);
            // Reached only if the constructor did not throw. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "opened";
        } catch (const EFontError& e) {
            EXPECT_NE(e.Message().find(c.Says), std::string::npos) << e.Message();
        }
    }
    // Paths that exist but are no regular file are refused too. The device never comes to an end,
    // so reading it until the end would not finish.
    EXPECT_THROW(TFontFile(folder.Path(), 0), EFontError);
    EXPECT_THROW(TFontFile("/dev/zero", 0), EFontError);
    // The collection's faces tested above are 0 and 1, so 2 is the first index past them.
    EXPECT_THROW(TFontFile(MicroHei, 2), EFontError);

    // A face with PostScript outlines has no TrueType program to embed.
    try {
        // Works on bytes in memory; the name serves only for the message.
        TrueTypeFaceBytes(postScript, 0, "forged.otf");
        ADD_FAILURE() << "accepted";
    } catch (const EFontError& e) {
        EXPECT_NE(e.Message().find("forged.otf has PostScript outlines"), std::string::npos) << e.Message();
    }
}

}

namespace {

// Overwrites four bytes in place, the highest first, as font files store numbers. The string must
// already reach to at + 4.
void PutU32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

// The counterpart of PutU32. Each byte goes through unsigned char, since a negative char would be
// sign-extended and set all the higher bits of v.
uint32_t GetU32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

// A collection of one face whose directory stands far past the start of
// the file: the face's bytes after a gap, its tables moved with it.
std::string CollectionWithFaceAt(const std::string& font, size_t faceAt)
{
    // The header takes 16 bytes: tag, version, face count and one face offset. faceAt must
    // therefore be at least 16; the rest up to the face stays zero.
    std::string bytes(faceAt, '\0');
    bytes.replace(0, 4, "ttcf");
    PutU32(bytes, 4, 0x00010000);
    PutU32(bytes, 8, 1);
    PutU32(bytes, 12, static_cast<uint32_t>(faceAt));
    std::string face = font;
    // The table count is the 16-bit number at byte 4 of the face's directory.
    const size_t tables = (static_cast<unsigned char>(face[4]) << 8) | static_cast<unsigned char>(face[5]);
    for (size_t k = 0; k < tables; ++k) {
        const size_t record = 12 + 16 * k;
        // Table offsets count from the start of the file, not of the face, so each grows by the
        // gap: a table at 300 moves to 200300 for a gap of 200000.
        PutU32(face, record + 8, GetU32(face, record + 8) + static_cast<uint32_t>(faceAt));
    }
    return bytes + face;
}

}

// A face is read from the file as the font engine asks for it: a directory
// far from the start is still found, a table past the end is still
// refused, and a file cut short while it is open gives an error, never
// bytes it no longer has.
TEST(FontService, AFaceIsReadWhereverItStandsAndAFileCutShortIsRefused)
{
    TTempFolder folder("fonts");
    const std::string sans = ReadFileBytes(LiberationSans, TFontFile::MaxFileSize);
    TFontFile original(LiberationSans, 0);

    const std::string far = folder.File("far.ttc");
    WriteFileAtomic(far, CollectionWithFaceAt(sans, 200000));
    TFontFile farFace(far, 0);
    EXPECT_EQ(farFace.GetFamilyName(), "Liberation Sans");
    EXPECT_EQ(farFace.CharWidths(204).Widths, original.CharWidths(204).Widths);
    EXPECT_EQ(farFace.GetMetrics().CapHeight, original.GetMetrics().CapHeight);

    const std::string farCut = folder.File("far-cut.ttc");
    // Cuts 1000 bytes off the end. The directory stays whole, so it is the table bounds that must
    // give the file away.
    WriteFileAtomic(farCut, CollectionWithFaceAt(sans, 200000).substr(0, 200000 + sans.size() - 1000));
    try {
        TFontFile file(farCut, 0);
        ADD_FAILURE() << "opened";
    } catch (const EFontError& e) {
        EXPECT_NE(e.Message().find("past its end"), std::string::npos) << e.Message();
    }

    const std::string shrinking = folder.File("shrinking.ttf");
    WriteFileAtomic(shrinking, sans);
    TFontFile open(shrinking, 0);
    // The face must be open before the file shrinks: this tests reads made later, after the checks
    // on opening have passed.
    ASSERT_EQ(truncate(shrinking.c_str(), 4000), 0);
    EXPECT_THROW(open.TrueTypeBytes(), EFontError);
    // What the engine can no longer read measures as nothing, not as
    // garbage: every width is the one the face gave or none.
    const TCharWidths before = original.CharWidths(0);
    // The reference widths come from another, untouched file, so they stay whole after the cut.
    const TCharWidths after = open.CharWidths(0);
    for (size_t code = 0; code < after.Widths.size(); ++code)
        EXPECT_TRUE(after.Widths[code] == before.Widths[code] || after.Widths[code] == 0) << code;
}
