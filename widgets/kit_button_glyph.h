#pragma once

#include "platform/gdi/bitmap.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class TImageList;

// The glyph and caption of a button: per-state images of one glyph bitmap,
// kept in shared image lists (one per glyph size) so that buttons with
// glyphs of one size share one list, and the layout of glyph, caption and
// drop-down triangle inside a rectangle.

// A button's visual state, and the frame of a multi-frame glyph bitmap
// that shows it.
enum TKitButtonState { rbsUp, rbsDisabled, rbsDown, rbsExclusive, rbsInactive };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Images of one size with their masks. A released slot is only flagged free
// and is reused by the next addition.
class TGlyphList final : public TObject {
public:
    TGlyphList(int width, int height);

    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    // Slots in use.
    int GetCount() const { return FCount; }
    // Slots ever made, used or free.
    int GetCapacity() const { return static_cast<int>(FSlots.size()); }

    // mask: white where the image is see-through.
    int Add(TBitmap& image, TBitmap& mask);
    // The pixels of maskColor are see-through.
    int AddMasked(TBitmap& image, TColor maskColor);
    void Delete(int index);
    // Draws the slot's image at (x, y), leaving its see-through pixels.
    void Draw(TBitmap& dest, int x, int y, int index);

private:
    struct TSlot {
        std::unique_ptr<TBitmap> Image;
        std::unique_ptr<TBitmap> Mask;
    };
    int AllocateIndex();
    int Store(TBitmap& image, std::unique_ptr<TBitmap> mask);

    int FWidth;
    int FHeight;
    std::vector<TSlot> FSlots;
    std::vector<bool> FUsed;
    int FCount { 0 };
};

// The process's image lists, by size.
class TGlyphCache final : public TObject {
public:
    ~TGlyphCache() override;
    // The list of exactly that size, made when there is none.
    TGlyphList* GetList(int width, int height);
    // Frees list when no slot of it is in use.
    void ReturnList(TGlyphList* list);
    bool Empty() const { return FLists.empty(); }
    int ListCount() const { return static_cast<int>(FLists.size()); }

private:
    std::vector<TGlyphList*> FLists;
};

// The one cache; null while no glyph object exists and the cache is empty.
TGlyphCache* GlyphCache();

class TKitButtonGlyph final : public TObject {
public:
    TKitButtonGlyph();
    ~TKitButtonGlyph() override;

    // The source bitmap: 1 to 5 frames of equal width side by side (up,
    // disabled, down, exclusive, inactive). Change it through SetGlyph.
    TBitmap& GetGlyph() { return *FOriginal; }
    // Copies glyph (null: empty) and counts its frames.
    void SetGlyph(TBitmap* glyph);
    int GetNumGlyphs() const { return FNumGlyphs; }
    // 0 and the current count are ignored.
    void SetNumGlyphs(int value);
    TColor GetTransparentColor() const { return FTransparentColor; }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value) { FWordWrap = value; }
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value) { FAlignment = value; }

    // Gives the built images back; they are built again on next use (after
    // the glyph, the frame count or the system colours changed).
    void Invalidate();
    // The source bitmap changed: its frames are counted when they are
    // square, and OnChange runs.
    void GlyphChanged();
    // The grey of colour c for the inactive look (the transparent colour
    // and the button face stay).
    TColor MapColor(TColor c) const;
    // The slot of the state's image in the list, built on first use; -1
    // for an empty source.
    int CreateButtonGlyph(TKitButtonState state);
    TGlyphList* GetGlyphList() const { return FGlyphList; }
    // The same for picture index of an image list, kept apart from the
    // source bitmap's images by (list, index, state): -1 for an empty list
    // or an index outside it. The down look is the up one.
    int CreateImageGlyph(TKitButtonState state, TImageList* list, int index);
    // The glyph list holding the images made from image lists of that size.
    TGlyphList* GetImageGlyphList(TImageList* list, int index, TKitButtonState state) const;

    // Draws the state's image at (x, y): the size drawn, (0, 0) for none.
    TPoint DrawButtonGlyph(TBitmap& dest, int x, int y, TKitButtonState state);
    // Picture index of list in the state's look at (x, y): the list's image
    // size, (0, 0) without a list or for an index outside it.
    TPoint DrawButtonImage(TBitmap& dest, int x, int y, TImageList* list, int index, TKitButtonState state);
    void DrawButtonText(TCanvas& canvas, const std::string& caption, const TRect& textBounds, TKitButtonState state,
        unsigned textFlags);
    // The drop-down triangle, 7 pixels wide, its top row at y − 1.
    void DrawPopupMark(TCanvas& canvas, int x, int y, TKitButtonState state);
    // The caption cut to maxLength characters; without word wrap, each line
    // shortened to width with "...".
    std::string MinimizeCaption(TCanvas& canvas, const std::string& caption, int maxLength, int width);
    // Lays out glyph and caption in client; caption is replaced by its
    // shortened form.
    void CalcButtonLayout(TCanvas& canvas, const TRect& client, std::string& caption, TButtonLayout layout, int margin,
        int spacing, bool popupMark, TPoint& glyphPos, TRect& textBounds, unsigned textFlags,
        TImageList* images = nullptr, int imageIndex = -1);
    // Lays out and draws glyph, caption and triangle on dest; the caption's
    // bounds.
    TRect Draw(TBitmap& dest, const TRect& client, const std::string& caption, TButtonLayout layout, int margin,
        int spacing, bool popupMark, TKitButtonState state, unsigned textFlags);
    // The same with picture imageIndex of images as the glyph, when the list
    // holds it.
    TRect DrawEx(TBitmap& dest, const TRect& client, const std::string& caption, TButtonLayout layout, int margin,
        int spacing, bool popupMark, TImageList* images, int imageIndex, TKitButtonState state, unsigned textFlags);

    TNotifyEvent OnChange;

private:
    std::unique_ptr<TBitmap> FOriginal;
    TGlyphList* FGlyphList { nullptr };
    std::array<int, 5> FIndexes;
    // Images made from image lists: the list they went to and their slot.
    std::map<std::tuple<const TImageList*, int, int>, std::pair<TGlyphList*, int>> FImageIndexes;
    TColor FTransparentColor { clFuchsia };
    int FNumGlyphs { 1 };
    bool FWordWrap { false };
    TAlignment FAlignment { taCenter };
};

// A complete raised button face with glyph and caption, drawn anywhere.
class TButtonImage final : public TObject {
public:
    TButtonImage();

    TKitButtonGlyph& GetGlyphObject() { return FGlyph; }
    void SetGlyph(TBitmap* glyph) { FGlyph.SetGlyph(glyph); }
    int GetNumGlyphs() const { return FGlyph.GetNumGlyphs(); }
    void SetNumGlyphs(int value) { FGlyph.SetNumGlyphs(value); }
    void SetWordWrap(bool value) { FGlyph.SetWordWrap(value); }
    void SetAlignment(TAlignment value) { FGlyph.SetAlignment(value); }
    void Invalidate() { FGlyph.Invalidate(); }

    std::string Caption;
    TPoint ButtonSize { 24, 23 };

    // The face at (x, y); font (when given) for the caption. The canvas's
    // font and brush colour are kept, also when drawing fails.
    void Draw(TBitmap& dest, int x, int y, int margin, int spacing, TButtonLayout layout, const TFont* font,
        unsigned textFlags);
    void DrawEx(TBitmap& dest, int x, int y, int margin, int spacing, TButtonLayout layout, const TFont* font,
        TImageList* images, int imageIndex, unsigned textFlags);

private:
    TKitButtonGlyph FGlyph;
};
