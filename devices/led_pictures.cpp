/*
 * Computes the four LED pictures pixel by pixel and registers them as bitmap resources in
 * plain-text PPM form. A name picks the base colour, Pixel shades it by position within the disc,
 * and the rows are joined into one P3 text. Silver stands for the transparent surroundings, so
 * lamp pixels must not take that exact colour.
 */
#include "devices/led_pictures.h"

#include "platform/gdi/resources.h"

#include <algorithm>
#include <cmath>

namespace {

struct TRgb {
    int R, G, B;
};

constexpr TRgb Silver { 192, 192, 192 };
// The lamp's glass, its rim and the light's reflection.
constexpr double Radius = 10.5;
constexpr double RimWidth = 1.2;
// For a 24-pixel picture this is 11.5, between the two middle pixels, so the disc's outline comes
// out symmetrical.
constexpr double Centre = (LedSize - 1) / 2.0;

TRgb Scale(TRgb c, double f)
{
    auto ch = [f](int v) { return std::clamp(static_cast<int>(std::lround(v * f)), 0, 255); };
    return { ch(c.R), ch(c.G), ch(c.B) };
}

TRgb Mix(TRgb a, TRgb b, double t)
{
    auto ch = [t](int x, int y) { return std::clamp(static_cast<int>(std::lround(x + (y - x) * t)), 0, 255); };
    return { ch(a.R, b.R), ch(a.G, b.G), ch(a.B, b.B) };
}

TRgb Pixel(TRgb lamp, int x, int y)
{
    double dx = x - Centre;
    double dy = y - Centre;
    double d = std::sqrt(dx * dx + dy * dy);
    if (d > Radius)
        return Silver;
    // The rim covers distances above 9.3 and up to 10.5.
    if (d > Radius - RimWidth)
        return Scale(lamp, 0.45);
    // Lit from the upper left: brighter there, darker towards the rim, and
    // a small reflection of white.
    double shade = 1.0 - 0.35 * (d / Radius) - 0.08 * ((dx + dy) / Radius);
    TRgb c = Scale(lamp, shade);
    double hx = x - (Centre - 3.5);
    double hy = y - (Centre - 3.5);
    double h = std::sqrt(hx * hx + hy * hy);
    // The reflection is centred 3.5 pixels left of and above the middle; its share of white falls
    // from 0.7 there to 0 at a distance of 3.
    if (h < 3.0)
        c = Mix(c, { 255, 255, 255 }, 0.7 * (1.0 - h / 3.0));
    // No pixel of the lamp may vanish as the transparent colour.
    if (c.R == Silver.R && c.G == Silver.G && c.B == Silver.B)
        c.B -= 1;
    return c;
}

TRgb LampColour(const std::string& name, bool& known)
{
    known = true;
    if (name == LedGreenName)
        return { 0, 200, 40 };
    if (name == LedRedName)
        return { 230, 20, 20 };
    if (name == LedGrayName)
        return { 150, 150, 150 };
    if (name == LedBlackName)
        return { 40, 40, 40 };
    // The flag, not the colour, tells the caller that the name is unknown; LedPictureText then
    // returns an empty text.
    known = false;
    return Silver;
}

}

std::string LedPictureText(const std::string& name)
{
    bool known = false;
    TRgb lamp = LampColour(name, known);
    if (!known)
        return {};
    std::string text = "P3\n" + std::to_string(LedSize) + " " + std::to_string(LedSize) + "\n255\n";
    for (int y = 0; y < LedSize; ++y) {
        for (int x = 0; x < LedSize; ++x) {
            TRgb c = Pixel(lamp, x, y);
            text += std::to_string(c.R) + " " + std::to_string(c.G) + " " + std::to_string(c.B) + (x + 1 < LedSize ? " " : "\n");
        }
    }
    return text;
}

void RegisterLedPictures()
{
    // Names already present are skipped, so repeated calls, one per panel constructed, do not
    // compute the pictures again.
    for (const char* name : { LedGreenName, LedRedName, LedGrayName, LedBlackName })
        if (!FindResource(MainInstance, rkBitmap, name))
            RegisterResource(MainInstance, rkBitmap, name, TPictureResource { LedPictureText(name), {} });
}
