#pragma once

#include <string>

class QImage;

// Decodes an image file's bytes; false, image untouched, when they hold no
// picture Qt can read.
bool ImageFromBytes(const std::string& bytes, QImage& image);
