#pragma once

#include "platform/core/component.h"
#include "platform/gdi/bitmap.h"

#include <memory>
#include <vector>

class QImage;
class QIcon;

// Pictures of one size kept by index, for tool buttons, menu items and
// the kit's glyphs. Each picture has a mask: its transparent pixels show
// what lies below.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;

    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    // Changing the size empties the list.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, FHeight); }
    void SetHeight(int height) { SetSize(FWidth, height); }
    int GetCount() const;

    // Adds the pictures of image: a strip as wide as several pictures
    // gives one for each whole width (a narrower one gives one, padded
    // transparent). A mask's white pixels are transparent; without a mask
    // every pixel is opaque. Returns the index of the first picture added.
    int Add(TBitmap& image, TBitmap* mask);
    // The same, with every pixel of maskColor transparent.
    int AddMasked(TBitmap& image, TColor maskColor);
    // Throws EInvalidOperation for an index outside the list.
    void Replace(int index, TBitmap& image, TBitmap* mask);
    void Delete(int index);
    void Clear();

    // Draws picture index with its top left at (x, y); a disabled picture
    // shows its dark pixels in the shadow colour. An index outside the list
    // draws nothing.
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true);
    // The picture on the button face colour, the list's size.
    void GetBitmap(int index, TBitmap& bitmap);

    TNotifyEvent OnChange;

    // The platform's views of a picture.
    const QImage& Image(int index) const;
    QIcon Icon(int index) const;

private:
    void CheckIndex(int index) const;
    std::vector<QImage> Split(TBitmap& image, TBitmap* mask, TColor maskColor, bool useMaskColor) const;
    void Changed();

    int FWidth { 16 };
    int FHeight { 16 };
    std::vector<QImage> FImages;
};
