#pragma once

#include "platform/core/component.h"
#include "platform/gdi/graphics.h"

#include <string>

class TCanvas;

// A picture a canvas can draw stretched into a rectangle, of a size of its
// own; the kinds of picture a script makes and loads have it in common.
class TGraphic : public TPersistent {
public:
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual bool Empty() const = 0;
    // The picture stretched onto r of canvas; nothing when empty.
    virtual void Draw(TCanvas& canvas, const TRect& r) const = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void SaveToFile(const std::string& fileName) const = 0;
};
