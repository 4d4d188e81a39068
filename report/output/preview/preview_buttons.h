#pragma once

#include <string_view>

// The preview's tool-bar pictures as the program carries them (its
// "PreviewButtons" resource): one strip of 25 pictures of 16 × 16 in a PNG
// file, packed in the engine's gzip container. tools/preview_buttons draws
// it.
std::string_view PreviewButtonsResource();
