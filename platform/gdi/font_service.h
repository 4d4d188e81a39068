#pragma once

#include "platform/gdi/font_tables.h"
#include "platform/gdi/graphics.h"

#include <array>
#include <memory>
#include <string>

// Font files for what needs more than drawing: a document that names a font,
// lists its widths and metrics, and embeds its program. The installed fonts
// are found through the system's font configuration and read with the font
// engine; every number is at a 1000-unit em, the thousandths of the text
// size a document counts in.

// The face the system has for a family and style; a template's font name
// is looked up as its substitute (SubstituteFontFamily). A family that is not
// installed falls back as the font configuration decides (to a face of
// similar kind, else the default sans face); Family then names the face
// found, not the one asked for.
struct TFontMatch {
    std::string Family;
    std::string File;
    int FaceIndex { 0 }; // the face within a collection; 0 for a single font
    // The style of the face found: a family without a bold or italic face
    // gives its regular one.
    bool Bold { false };
    bool Italic { false };
};

// Only outline fonts are matched. Throws EFontError when the system has no
// font at all.
TFontMatch MatchFont(const std::string& family, TFontStyles style);

struct TFontMetrics {
    int UnitsPerEm { 0 };       // of the font file itself
    int Ascent { 0 };           // above the base line
    int Descent { 0 };          // below it, positive
    int Height { 0 };           // Ascent + Descent
    int InternalLeading { 0 };  // Height less the em
    int AvgCharWidth { 0 };
    int MaxCharWidth { 0 };     // the widest advance
    int Weight { 0 };           // 100 to 900; 400 regular, 700 bold
    int CapHeight { 0 };        // of a capital letter: the face's own figure, else the top of "H", else Ascent
    double ItalicAngle { 0 };   // degrees counter-clockwise from upright: negative for a face leaning right
    int BoxLeft { 0 };          // the box that holds every glyph
    int BoxBottom { 0 };
    int BoxRight { 0 };
    int BoxTop { 0 };
};

// The advance of every byte code of a character set at a 1000-unit em. A
// code the face has no glyph for, or that the set's code page leaves
// undefined, gets the advance of the face's missing-glyph mark, which is
// what is drawn for it.
struct TCharWidths {
    // The first and last code whose character the face has; 0 and 255 when
    // it has none of them.
    int FirstChar { 0 };
    int LastChar { 255 };
    std::array<int, 256> Widths {};
};

// One face of a font file, kept open while the object lives, so that the
// metrics, the widths and the embedded bytes all come from the same file;
// only what they need of it is read.
class TFontFile final {
public:
    // Files larger than this are no font a document would embed.
    static constexpr size_t MaxFileSize = size_t(256) << 20;

    // Throws EFontError naming the file when it is no regular file, cannot be
    // read, is larger than MaxFileSize, is no font the engine reads, lacks
    // that face, or has no outlines (a bitmap font).
    TFontFile(const std::string& path, int faceIndex);
    explicit TFontFile(const TFontMatch& match);
    ~TFontFile();
    TFontFile(const TFontFile&) = delete;
    TFontFile& operator=(const TFontFile&) = delete;

    const std::string& GetPath() const { return FPath; }
    int GetFaceIndex() const { return FFaceIndex; }
    // The family as the file names it.
    const std::string& GetFamilyName() const { return FFamilyName; }
    // The name a document or printer knows the face by ("LiberationSans-Bold");
    // empty when the file gives none.
    const std::string& GetPostScriptName() const { return FPostScriptName; }
    const TFontMetrics& GetMetrics() const { return FMetrics; }

    // charset is a Windows character set (0 ANSI, 204 Russian, ...); the
    // default set (1) is the Russian one. Raises EConvertError naming a
    // character set that has no code page.
    TCharWidths CharWidths(int charset) const;

    // The face as a standalone TrueType file (see TrueTypeFaceBytes). Throws
    // EFontError naming the file for a face that is no TrueType font.
    std::string TrueTypeBytes() const;

private:
    struct TEngine;

    std::string FPath;
    int FFaceIndex { 0 };
    std::unique_ptr<TEngine> FEngine;
    std::string FFamilyName;
    std::string FPostScriptName;
    TFontMetrics FMetrics;
};
