#include "platform/gdi/font_service.h"

#include "platform/core/file_io.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"
#include "platform/gdi/font_substitutes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace {

// The em every figure is given at.
constexpr double TargetEm = 1000.0;
// The code page of symbol fonts: byte b is the character U+F000 + b.
constexpr unsigned SymbolCodePage = 42;
constexpr char32_t SymbolBase = 0xF000;
// Below this OS/2 version the table has no capital height.
constexpr FT_UShort Os2VersionWithCapHeight = 2;
// FreeType marks an OS/2 table the file lacks with this version.
constexpr FT_UShort MissingOs2Version = 0xFFFF;
constexpr int RegularWeight = 400;
constexpr int BoldWeight = 700;

// Fontconfig loads its configuration and scans the font folders once; a
// match is then a lookup in memory. Its calls are serialised, as older
// versions of the library are not safe to call from several threads.
std::mutex& FontconfigLock()
{
    static std::mutex lock;
    return lock;
}

std::string FamilyOfMatch(FcPattern* match)
{
    // A face may carry its family in several languages; the English one is
    // what documents and the other outputs name.
    FcChar8* family = nullptr;
    FcChar8* lang = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        if (FcPatternGetString(match, FC_FAMILYLANG, i, &lang) == FcResultMatch
            && std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0)
            return reinterpret_cast<const char*>(family);
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        return reinterpret_cast<const char*>(family);
    return {};
}

std::string FreeTypeError(FT_Error error)
{
    const char* text = FT_Error_String(error);
    return text ? std::string(text) : "error " + std::to_string(error);
}

int Scaled(double units, int unitsPerEm) { return static_cast<int>(std::lround(units * TargetEm / unitsPerEm)); }

}

TFontMatch MatchFont(const std::string& family, TFontStyles style)
{
    std::lock_guard<std::mutex> guard(FontconfigLock());
    if (!FcInit())
        throw EFontError("The font configuration cannot be loaded");
    FcPattern* pattern = FcPatternCreate();
    // The same face the report draws and measures the name with.
    std::string substitute = SubstituteFontFamily(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(substitute.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    // The best of the sorted fonts is the one a match gives, but as the font
    // itself is: a match dresses it for drawing, marking a regular face
    // drawn bold or slanted by the renderer as bold or oblique.
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted || sorted->nfont == 0) {
        if (sorted)
            FcFontSetDestroy(sorted);
        throw EFontError("No installed font can stand for the font \"" + family + "\"");
    }
    FcPattern* match = sorted->fonts[0];

    TFontMatch found;
    FcChar8* file = nullptr;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        found.File = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
        // The upper bits number a named instance of a variable font.
        found.FaceIndex = index & 0xFFFF;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    found.Family = FamilyOfMatch(match);
    found.Bold = weight >= FC_WEIGHT_DEMIBOLD;
    found.Italic = slant != FC_SLANT_ROMAN;
    FcFontSetDestroy(sorted);
    if (found.File.empty())
        throw EFontError("The font configuration names no file for the font \"" + family + "\"");
    return found;
}

struct TFontFile::TEngine {
    // The file, read where the font engine asks: a face's metrics and
    // widths need a few of its tables, a small part of the file.
    TFilePieceReader File;
    FT_StreamRec Stream {};
    FT_Library Library { nullptr };
    FT_Face Face { nullptr };
    FT_CharMap Unicode { nullptr };
    FT_CharMap Symbol { nullptr };

    ~TEngine()
    {
        if (Face)
            FT_Done_Face(Face);
        if (Library)
            FT_Done_FreeType(Library);
    }

    // The font engine's read: count 0 is a seek, which a read at an offset
    // needs nothing for; past the end or on an error no bytes come, which
    // the engine reports as a broken file.
    static unsigned long ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer,
        unsigned long count)
    {
        const auto* file = static_cast<const TFilePieceReader*>(stream->descriptor.pointer);
        if (count == 0)
            return offset <= stream->size ? 0 : 1;
        ssize_t got = file->ReadAt(offset, reinterpret_cast<char*>(buffer), count);
        return got < 0 ? 0 : static_cast<unsigned long>(got);
    }

    // The start of the file, long enough to hold the table directory of
    // every face a font file has in practice.
    static constexpr size_t DirectoryBytes = size_t(16) << 10;

    // The file's first count bytes, fewer where it is shorter now than when
    // it was opened.
    std::string ReadStart(size_t count, const std::string& path) const
    {
        std::string bytes(count, '\0');
        ssize_t got = File.ReadAt(0, bytes.data(), bytes.size());
        if (got < 0)
            throw EFontError(ReadFailureMessage(path, errno, MaxFileSize));
        bytes.resize(static_cast<size_t>(got));
        return bytes;
    }

    FT_UInt GlyphOf(char32_t c) const
    {
        if (Unicode) {
            FT_Set_Charmap(Face, Unicode);
            if (FT_UInt glyph = FT_Get_Char_Index(Face, c))
                return glyph;
        }
        // A symbol font lists its glyphs at U+F000 + byte; some list them at
        // the byte itself.
        if (Symbol) {
            FT_Set_Charmap(Face, Symbol);
            if (FT_UInt glyph = FT_Get_Char_Index(Face, c))
                return glyph;
            if (c >= SymbolBase && c <= SymbolBase + 0xFF)
                return FT_Get_Char_Index(Face, c - SymbolBase);
        }
        return 0;
    }

    long Advance(FT_UInt glyph) const
    {
        FT_Fixed advance = 0;
        if (FT_Get_Advance(Face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
            return 0;
        return advance;
    }

    // The average advance of the glyphs that advance at all, for a face
    // that does not give its own.
    double AverageAdvance() const
    {
        double sum = 0;
        long count = 0;
        for (FT_Long glyph = 0; glyph < Face->num_glyphs; ++glyph)
            if (long advance = Advance(static_cast<FT_UInt>(glyph)); advance > 0) {
                sum += advance;
                ++count;
            }
        return count ? sum / count : 0;
    }

    // The top of "H" in font units; 0 when the face has no such glyph.
    long CapitalTop() const
    {
        FT_UInt h = GlyphOf(U'H');
        if (!h || FT_Load_Glyph(Face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            return 0;
        FT_BBox box;
        FT_Outline_Get_CBox(&Face->glyph->outline, &box);
        return box.yMax;
    }

    TFontMetrics Metrics() const
    {
        const int em = Face->units_per_EM;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
        if (os2 && os2->version == MissingOs2Version)
            os2 = nullptr;
        auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(Face, FT_SFNT_POST));

        TFontMetrics m;
        m.UnitsPerEm = em;
        // The Windows ascent and descent bound what the face draws; faces
        // without them give the typographic ones.
        bool windows = os2 && os2->usWinAscent + os2->usWinDescent > 0;
        m.Ascent = Scaled(windows ? os2->usWinAscent : Face->ascender, em);
        m.Descent = Scaled(windows ? os2->usWinDescent : -Face->descender, em);
        m.Height = m.Ascent + m.Descent;
        m.InternalLeading = m.Height - static_cast<int>(TargetEm);
        m.MaxCharWidth = Scaled(Face->max_advance_width, em);
        m.AvgCharWidth = Scaled(os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : AverageAdvance(), em);
        if (os2 && os2->usWeightClass > 0)
            m.Weight = os2->usWeightClass;
        else
            m.Weight = (Face->style_flags & FT_STYLE_FLAG_BOLD) ? BoldWeight : RegularWeight;
        long capital = os2 && os2->version >= Os2VersionWithCapHeight && os2->sCapHeight > 0 ? os2->sCapHeight
                                                                                           : CapitalTop();
        m.CapHeight = capital > 0 ? Scaled(capital, em) : m.Ascent;
        m.ItalicAngle = post ? post->italicAngle / 65536.0 : 0.0;
        m.BoxLeft = Scaled(Face->bbox.xMin, em);
        m.BoxBottom = Scaled(Face->bbox.yMin, em);
        m.BoxRight = Scaled(Face->bbox.xMax, em);
        m.BoxTop = Scaled(Face->bbox.yMax, em);
        return m;
    }
};

TFontFile::TFontFile(const TFontMatch& match)
    : TFontFile(match.File, match.FaceIndex)
{
}

TFontFile::TFontFile(const std::string& path, int faceIndex)
    : FPath(path)
    , FFaceIndex(faceIndex)
    , FEngine(std::make_unique<TEngine>())
{
    TFilePieceReader& file = FEngine->File;
    if (!file.Open(path, MaxFileSize))
        throw EFontError(ReadFailureMessage(path, errno, MaxFileSize));
    auto fail = [&](const std::string& why) { throw EFontError("Font file " + path + " " + why); };
    const size_t size = file.Size();
    std::string start = FEngine->ReadStart(std::min(size, TEngine::DirectoryBytes), path);
    if (faceIndex < 0)
        fail("has no face " + std::to_string(faceIndex));
    // The font engine skips a table that lies past the end; a file cut
    // short is refused here instead, saying so. A directory beyond the
    // start read is looked for in the whole file.
    if (IsSfntFile(start)) {
        try {
            ReadSfntFace(start, size, faceIndex, path);
        } catch (const EFontError&) {
            if (start.size() == size)
                throw;
            start = FEngine->ReadStart(size, path);
            ReadSfntFace(start, size, faceIndex, path);
        }
    }
    start = {};
    if (FT_Error error = FT_Init_FreeType(&FEngine->Library))
        fail("cannot be read: the font engine does not start (" + FreeTypeError(error) + ")");
    FT_StreamRec& stream = FEngine->Stream;
    stream.size = static_cast<unsigned long>(size);
    stream.descriptor.pointer = &file;
    stream.read = &TEngine::ReadStream;
    FT_Open_Args args {};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    if (FT_Error error = FT_Open_Face(FEngine->Library, &args, faceIndex, &FEngine->Face)) {
        FEngine->Face = nullptr;
        fail("holds no face " + std::to_string(faceIndex) + " the font engine reads (" + FreeTypeError(error) + ")");
    }
    FT_Face face = FEngine->Face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        fail("has no outlines to take metrics from");
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE && !FEngine->Unicode)
            FEngine->Unicode = face->charmaps[i];
        if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL && !FEngine->Symbol)
            FEngine->Symbol = face->charmaps[i];
    }
    if (face->family_name)
        FFamilyName = face->family_name;
    if (const char* name = FT_Get_Postscript_Name(face))
        FPostScriptName = name;

    FMetrics = FEngine->Metrics();
}

TFontFile::~TFontFile() = default;

TCharWidths TFontFile::CharWidths(int charset) const
{
    unsigned codePage = CodePageOfCharset(charset);
    const int em = FEngine->Face->units_per_EM;
    const int missing = Scaled(FEngine->Advance(0), em);
    TCharWidths result;
    int first = -1;
    int last = -1;
    for (int code = 0; code < 256; ++code) {
        char32_t c = 0;
        bool defined = true;
        if (codePage == SymbolCodePage) {
            c = SymbolBase + static_cast<char32_t>(code);
        } else {
            std::string utf8 = WindowsCodePageToUtf8(std::string(1, static_cast<char>(code)), codePage);
            // The codec writes "?" for a byte its code page leaves undefined.
            defined = !(utf8 == "?" && code != '?') && !utf8.empty();
            size_t at = 0;
            if (defined)
                c = DecodeUtf8Char(utf8, at);
        }
        // Control characters are never drawn as glyphs.
        bool control = codePage != SymbolCodePage && (c < 0x20 || c == 0x7F);
        FT_UInt glyph = defined && !control ? FEngine->GlyphOf(c) : 0;
        result.Widths[static_cast<size_t>(code)] = glyph ? Scaled(FEngine->Advance(glyph), em) : missing;
        if (glyph) {
            if (first < 0)
                first = code;
            last = code;
        }
    }
    if (first >= 0) {
        result.FirstChar = first;
        result.LastChar = last;
    }
    return result;
}

std::string TFontFile::TrueTypeBytes() const
{
    // The whole file, read now: only a face to embed needs it.
    return TrueTypeFaceBytes(FEngine->ReadStart(FEngine->File.Size(), FPath), FFaceIndex, FPath);
}
