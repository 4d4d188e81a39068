#pragma once

#include <string>

// The LED panel's pictures, entered in the program's picture resources
// under these names the first time a panel needs them: round lamps of
// LedSize × LedSize pixels on silver (RGB 192, 192, 192), the colour the
// panel's image list takes as transparent.
constexpr int LedSize = 24;
inline const char* const LedGreenName = "LED_GREEN";
inline const char* const LedRedName = "LED_RED";
inline const char* const LedGrayName = "LED_GRAY";
inline const char* const LedBlackName = "LED_BLACK";

// Enters the four pictures that are not entered yet.
void RegisterLedPictures();
// The picture file (a plain-text pixel map) of the lamp of that name; empty
// for another name.
std::string LedPictureText(const std::string& name);
