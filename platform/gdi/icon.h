#pragma once

#include "platform/core/object.h"

#include <memory>
#include <string>

class QImage;

// A small picture whose pixels may be see-through, as windows and buttons
// show it: drawn over what lies below, its transparent pixels leave that
// visible. An icon with no picture is empty and draws nothing.
class TIcon final : public TObject {
public:
    TIcon();
    ~TIcon() override;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    int GetWidth() const;
    int GetHeight() const;
    bool Empty() const;

    // Reads a picture file's bytes (".ico", ".cur", ".png", ".bmp"); false,
    // the icon left unchanged, when they hold no picture.
    bool LoadFromBytes(const std::string& bytes);
    // The file's kind follows its bytes; throws EInvalidOperation with the
    // file's name and the reason, the icon unchanged.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    // True when the pixel is inside the picture and not transparent.
    bool IsOpaque(int x, int y) const;

    // The platform's view of the picture (32 bits with transparency).
    const QImage& Image() const;
    void Assign(const QImage& image);

private:
    std::unique_ptr<QImage> FImage;
};
