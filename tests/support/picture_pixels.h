#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dib_pixels.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// A picture as rows of 0x00RRGGBB pixels, top row first, with the format
// name of the file it came from.
struct TRgbPicture {
    std::string Format;
    int Width { 0 };
    int Height { 0 };
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]; }
};

inline TRgbPicture FromDib(const TDibPixels& dib)
{
    TRgbPicture picture { "DIB", dib.Width, dib.AbsHeight(), {} };
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            picture.Pixels.push_back(DibColor(dib, x, y));
    return picture;
}

inline TRgbPicture FromBitmap(TBitmap& bitmap) { return FromDib(GetDibPixels(bitmap, 24)); }

// The picture file as the Python imaging library reads it, converted to
// RGB: an independent reader of every format the exports write. Format
// "missing" when it could not read the file.
inline TRgbPicture DecodedByPil(const std::string& path)
{
    const std::string raw = path + ".rgb";
    const std::string command = "/usr/bin/python3 -c \"import sys;from PIL import Image;im=Image.open(sys.argv[1]);"
                                "im.load();f=im.format;im=im.convert('RGB');"
                                "open(sys.argv[2],'wb').write(('%s %d %d\\n'%(f,im.size[0],im.size[1])).encode()+im.tobytes())\" '"
        + path + "' '" + raw + "' 2>/dev/null";
    TRgbPicture picture { "missing", 0, 0, {} };
    if (std::system(command.c_str()) != 0)
        return picture;
    std::ifstream in(raw, std::ios::binary);
    std::string header;
    std::getline(in, header);
    std::istringstream fields(header);
    fields >> picture.Format >> picture.Width >> picture.Height;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        picture.Pixels.push_back((static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16)
            | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8) | static_cast<uint8_t>(bytes[i + 2]));
    std::remove(raw.c_str());
    return picture;
}

// How far two pictures of one size are apart: the pixels that differ and
// the mean difference of a colour channel.
struct TPictureDifference {
    bool SameSize { false };
    size_t Differing { 0 };
    double MeanChannel { 0 };
};

inline TPictureDifference Compare(const TRgbPicture& got, const TRgbPicture& want)
{
    TPictureDifference d;
    d.SameSize = got.Width == want.Width && got.Height == want.Height && got.Pixels.size() == want.Pixels.size();
    if (!d.SameSize)
        return d;
    double sum = 0;
    for (size_t i = 0; i < got.Pixels.size(); ++i) {
        if (got.Pixels[i] != want.Pixels[i])
            ++d.Differing;
        for (int shift : { 0, 8, 16 })
            sum += std::abs(static_cast<int>((got.Pixels[i] >> shift) & 0xFF) - static_cast<int>((want.Pixels[i] >> shift) & 0xFF));
    }
    d.MeanChannel = got.Pixels.empty() ? 0 : sum / (3.0 * static_cast<double>(got.Pixels.size()));
    return d;
}

inline std::string CommandOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}
