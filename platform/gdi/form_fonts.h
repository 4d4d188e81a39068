#pragma once

#include <string>
#include <vector>

// The windows are laid out in pixels for the fonts they name ("MS Sans
// Serif", "Tahoma"); drawn with a wider face their texts are cut off at the
// controls' right edges. RegisterFormFonts makes those names draw with
// metric-compatible faces: the TrueType files of that name in the folder
// given (by default where Debian's fonts-wine puts them) are registered with
// the toolkit. A name left without its file is drawn with the nearest sans
// face instead, and the debug log gets one line saying so.
//
// The "MS Sans Serif" file holds one bitmap size only (the 8-point one the
// windows use), with no bold or italic: any other size or style of that name
// is drawn with Tahoma, whose widths match it at that size.
//
// Needs the GUI application. The application registers them once at its
// start; a test may call it again with a folder of its own.
struct TFormFontsResult {
    std::vector<std::string> Registered;  // family names now drawn as designed
    std::vector<std::string> Substituted; // names drawn with a sans fallback
};

inline constexpr const char* DefaultFormFontFolder = "/usr/share/wine/fonts";

TFormFontsResult RegisterFormFonts(const std::string& folder, const std::string& logFile);

// The family a font of that name, pixel height and style is drawn with.
std::string DrawnFontFamily(const std::string& name, int pixelSize, bool bold, bool italic);
