#pragma once

#include "platform/gdi/graphics.h"

#include <string>

// The pictures a program carries, found the way window code asks for them:
// by the module that holds them, their kind and a name or a number. The
// program enters its pictures (image files built into it) before it asks
// for them; a picture nobody entered is missing. Module and picture names
// are compared without regard to case; a number n is the name "#n".

// The module names: the program's own pictures, and the system's (those
// asked for without a module).
inline const std::string MainInstance {};
inline const std::string SystemResources { "<system>" };

enum TResourceKind { rkBitmap, rkIcon, rkCursor };

struct TPictureResource {
    // The bytes of an image file (".bmp", ".png", ".ico", ".cur").
    std::string Bytes;
    // Where a cursor points, from its top-left pixel.
    TPoint HotSpot;
};

// Enters (or replaces) a picture.
void RegisterResource(const std::string& module, TResourceKind kind, const std::string& name,
    TPictureResource picture);
void RegisterResource(const std::string& module, TResourceKind kind, int id, TPictureResource picture);
void RemoveResource(const std::string& module, TResourceKind kind, const std::string& name);
// The entered picture, or null. Valid until it is replaced or removed.
const TPictureResource* FindResource(const std::string& module, TResourceKind kind, const std::string& name);
const TPictureResource* FindResource(const std::string& module, TResourceKind kind, int id);

// The name a numbered picture is entered under.
std::string ResourceIdName(int id);
