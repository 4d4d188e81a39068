#pragma once

#include "platform/core/file_io.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/icon.h"
#include "tests/support/temp_folder.h"

#include <string>

// The bytes of the picture as an image file of the given extension
// (".png", ".bmp", ".ico"): what a program carries as a resource.
template <class TPicture>
std::string PictureFileBytes(TPicture& picture, const std::string& extension)
{
    TTempFolder folder("veskcfg-pic");
    std::string file = folder.File("picture" + extension);
    picture.SaveToFile(file);
    std::string bytes;
    ReadWholeFile(file, bytes);
    return bytes;
}
