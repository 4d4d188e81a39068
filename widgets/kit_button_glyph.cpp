/*
 * Builds the per-state images of a button's glyph, keeps them in shared lists and draws glyph,
 * caption and drop-down triangle. CreateButtonGlyph and CreateImageGlyph render one state's look
 * into a scratch bitmap, store it in the TGlyphList of that size taken from the one cache, and
 * remember the slot for later draws. DrawEx first has CalcButtonLayout measure and place the
 * parts, then paints glyph, caption and triangle at those places. Slots belong to the glyph object
 * that made them, so Invalidate must give them back before the source bitmap, the frame count or
 * the object itself goes.
 */
#include "widgets/kit_button_glyph.h"

#include "platform/gdi/raster.h"
#include "platform/gui/image_list.h"
#include "platform/gui/image_list_mask.h"
#include "widgets/kit_draw_utils.h"

#include <algorithm>

namespace {

// Owns the cache. EnsureCache makes it on demand, and the destructor of a glyph object deletes it
// once it holds no list.
TGlyphCache* Cache = nullptr;

TGlyphCache& EnsureCache()
{
    if (!Cache)
        Cache = new TGlyphCache;
    return *Cache;
}

// Resolves a system colour and drops the top byte, so that two colours compare by their red, green
// and blue alone.
TColor Plain(TColor c) { return ColorToRGB(c) & 0xFFFFFF; }

}

TGlyphCache* GlyphCache() { return Cache; }

TGlyphList::TGlyphList(int width, int height)
    : FWidth(width)
    , FHeight(height)
{
}

// Gives the lowest free slot, or a new one at the end. Indexes held by callers stay valid because
// slots are never moved or removed.
int TGlyphList::AllocateIndex()
{
    for (size_t i = 0; i < FUsed.size(); ++i)
        if (!FUsed[i]) {
            FUsed[i] = true;
            return static_cast<int>(i);
        }
    FSlots.push_back({});
    FUsed.push_back(true);
    return static_cast<int>(FSlots.size()) - 1;
}

// Takes over mask, which must be white where the image is see-through and black elsewhere. The
// image is copied, so the caller may reuse its bitmap.
int TGlyphList::Store(TBitmap& image, std::unique_ptr<TBitmap> mask)
{
    int index = AllocateIndex();
    TSlot& slot = FSlots[static_cast<size_t>(index)];
    slot.Image = std::make_unique<TBitmap>(FWidth, FHeight);
    BitBlt(*slot.Image, 0, 0, FWidth, FHeight, &image, 0, 0, SRCCOPY);
    // See-through pixels black in the image, so that it ORs onto the
    // masked destination.
    BitBlt(*slot.Image, 0, 0, FWidth, FHeight, mask.get(), 0, 0, 0x00220326 /* NOT source AND destination */);
    // The mask moves into the slot only now, because the blit above still reads it.
    slot.Mask = std::move(mask);
    ++FCount;
    return index;
}

// Works on a copy of the mask, since MakeMonochrome changes the bitmap it is given and the
// caller's mask must stay as it was.
int TGlyphList::Add(TBitmap& image, TBitmap& mask)
{
    auto copy = std::make_unique<TBitmap>(FWidth, FHeight);
    BitBlt(*copy, 0, 0, FWidth, FHeight, &mask, 0, 0, SRCCOPY);
    MakeMonochrome(*copy, clWhite);
    return Store(image, std::move(copy));
}

// The mask starts as a copy of the image itself; reducing it to two colours by maskColor marks the
// see-through pixels.
int TGlyphList::AddMasked(TBitmap& image, TColor maskColor)
{
    auto mask = std::make_unique<TBitmap>(FWidth, FHeight);
    BitBlt(*mask, 0, 0, FWidth, FHeight, &image, 0, 0, SRCCOPY);
    MakeMonochrome(*mask, Plain(maskColor));
    return Store(image, std::move(mask));
}

void TGlyphList::Delete(int index)
{
    // A slot that is already free is ignored, so that a second release cannot lower FCount twice.
    // The bitmaps stay in the slot until Store replaces them.
    if (index < 0 || index >= GetCapacity() || !FUsed[static_cast<size_t>(index)])
        return;
    FUsed[static_cast<size_t>(index)] = false;
    --FCount;
}

void TGlyphList::Draw(TBitmap& dest, int x, int y, int index)
{
    if (index < 0 || index >= GetCapacity() || !FUsed[static_cast<size_t>(index)])
        return;
    TSlot& slot = FSlots[static_cast<size_t>(index)];
    // The AND must come before the OR. Under a white mask pixel the destination survives and is
    // ORed with black, so it is unchanged; under a black one it is cleared to 0 and the OR puts in
    // the image's colour.
    BitBlt(dest, x, y, FWidth, FHeight, slot.Mask.get(), 0, 0, SRCAND);
    BitBlt(dest, x, y, FWidth, FHeight, slot.Image.get(), 0, 0, SRCPAINT);
}

// The lists are owned through plain pointers, so those not yet returned are freed here.
TGlyphCache::~TGlyphCache()
{
    for (TGlyphList* list : FLists)
        delete list;
}

// The cache keeps ownership of the list. A new list starts with no slot in use, and ReturnList
// would free it until something is added.
TGlyphList* TGlyphCache::GetList(int width, int height)
{
    for (auto it = FLists.rbegin(); it != FLists.rend(); ++it)
        if ((*it)->GetWidth() == width && (*it)->GetHeight() == height)
            return *it;
    FLists.push_back(new TGlyphList(width, height));
    return FLists.back();
}

void TGlyphCache::ReturnList(TGlyphList* list)
{
    // A list with slots in use may serve other glyph objects too, so only the return that finds
    // the count at 0 frees it. After that the caller's pointer is dead.
    if (!list || list->GetCount() != 0)
        return;
    auto it = std::find(FLists.begin(), FLists.end(), list);
    if (it != FLists.end())
        FLists.erase(it);
    delete list;
}

TKitButtonGlyph::TKitButtonGlyph()
    : FOriginal(std::make_unique<TBitmap>())
{
    // 0 is a valid slot, so -1 marks a state whose image is not built yet.
    FIndexes.fill(-1);
    EnsureCache();
}

TKitButtonGlyph::~TKitButtonGlyph()
{
    // The slots go back first: only then can the cache turn out empty and be deleted.
    Invalidate();
    if (Cache && Cache->Empty()) {
        delete Cache;
        Cache = nullptr;
    }
}

// Releases the slots of the source bitmap, then those made from image lists. Both kinds may lie in
// the same list when the sizes match; it survives the first return because its count is still
// above 0.
void TKitButtonGlyph::Invalidate()
{
    for (int& index : FIndexes) {
        if (index >= 0 && FGlyphList)
            FGlyphList->Delete(index);
        index = -1;
    }
    if (Cache)
        Cache->ReturnList(FGlyphList);
    FGlyphList = nullptr;
    // Each slot is released before its list is returned, so a list shared by several entries is
    // freed only with its last slot and no later entry points to a dead list.
    for (auto& [key, slot] : FImageIndexes) {
        slot.first->Delete(slot.second);
        if (Cache)
            Cache->ReturnList(slot.first);
    }
    FImageIndexes.clear();
}

void TKitButtonGlyph::SetGlyph(TBitmap* glyph)
{
    Invalidate();
    if (glyph && !glyph->Empty()) {
        FOriginal->SetSize(glyph->GetWidth(), glyph->GetHeight());
        BitBlt(*FOriginal, 0, 0, glyph->GetWidth(), glyph->GetHeight(), glyph, 0, 0, SRCCOPY);
        FOriginal->SetPixelFormat(glyph->GetPixelFormat());
        // Must be copied before GlyphChanged runs, which takes FTransparentColor from FOriginal.
        FOriginal->SetTransparentColor(glyph->GetTransparentColor());
        FOriginal->SetTransparent(glyph->GetTransparent());
    } else
        FOriginal = std::make_unique<TBitmap>();
    GlyphChanged();
}

void TKitButtonGlyph::SetNumGlyphs(int value)
{
    // Values above 5 become 5, one frame for each state; negative ones are ignored.
    value = std::min(value, 5);
    if (value <= 0 || value == FNumGlyphs)
        return;
    // The frame count sets the frame width, so images built with the old count no longer fit, nor
    // does the list chosen for their size.
    Invalidate();
    FNumGlyphs = value;
}

void TKitButtonGlyph::GlyphChanged()
{
    Invalidate();
    int height = FOriginal->GetHeight();
    if (height > 0) {
        // Clears one flag bit above the colour bytes, so that MapColor can compare the value
        // directly with pixel colours.
        FTransparentColor = FOriginal->GetTransparentColor() & ~0x02000000;
        int width = FOriginal->GetWidth();
        // Square frames are assumed when the width is a multiple of the height: 32 x 16 gives 2
        // frames. 96 x 16 would give 6, more than there are states, and counts as 1. A 20 x 16
        // bitmap leaves the count as it was.
        if (width % height == 0) {
            int n = width / height;
            if (n > 5)
                n = 1;
            SetNumGlyphs(n);
        }
    }
    if (OnChange)
        OnChange(this);
}

TColor TKitButtonGlyph::MapColor(TColor c) const
{
    // These two colours serve as mask colours in CreateButtonGlyph and CreateImageGlyph. Turned
    // grey, the background would no longer match and would be drawn as opaque.
    if (c == FTransparentColor || Plain(c) == Plain(clBtnFace))
        return c;
    TColor rgb = Plain(c);
    // The weights add up to 256, so the shift by 8 keeps the range: white stays 255, and pure red
    // gives 77 * 255 / 256, rounded down to 76.
    int g = (77 * GetRValue(rgb) + 150 * GetGValue(rgb) + 29 * GetBValue(rgb)) >> 8;
    return RGB(g, g, g);
}

int TKitButtonGlyph::CreateButtonGlyph(TKitButtonState state)
{
    // Without a frame of its own the down look is the up one and shares its slot.
    if (state == rbsDown && FNumGlyphs < 3)
        state = rbsUp;
    if (FIndexes[state] >= 0)
        return FIndexes[state];
    if (FOriginal->Empty())
        return -1;
    int w = FOriginal->GetWidth() / FNumGlyphs;
    int h = FOriginal->GetHeight();
    // A bitmap narrower than its frame count has no whole pixel column per frame: 3 pixels over 5
    // frames give 0.
    if (w < 1)
        return -1;
    // The cache may have been deleted since the constructor ran, when another glyph object went
    // while it was empty, so it is fetched through EnsureCache again.
    if (!FGlyphList)
        FGlyphList = EnsureCache().GetList(w, h);
    TBitmap scratch(w, h);
    scratch.GetCanvas().GetBrush().SetColor(clBtnFace);
    scratch.GetCanvas().FillRect(Rect(0, 0, w, h));
    // A state without a frame falls back to the first one: rbsExclusive is 3, so a bitmap of 4
    // frames shows frame 3 and one of 2 frames shows frame 0.
    int frame = state < FNumGlyphs ? state : 0;
    int index = -1;
    if (state == rbsDisabled && FNumGlyphs < 2) {
        auto disabled = CreateDisabledBitmap(*FOriginal, clBlack);
        index = FGlyphList->AddMasked(*disabled, Plain(clBtnFace));
    } else if (state == rbsInactive && FNumGlyphs < 5) {
        // Greys the first frame, the up look, pixel by pixel; the transparent colour passes
        // through MapColor unchanged and still masks.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixel(scratch, x, y, MapColor(FOriginal->GetPixel(x, y)));
        index = FGlyphList->AddMasked(scratch, FTransparentColor);
    } else {
        BitBlt(scratch, 0, 0, w, h, FOriginal.get(), frame * w, 0, SRCCOPY);
        index = FGlyphList->AddMasked(scratch, FTransparentColor);
    }
    FIndexes[state] = index;
    return index;
}

namespace {

bool HoldsImage(TImageList* list, int index)
{
    // A zero-sized list counts as holding nothing, so no empty bitmap is made for it.
    return list && list->GetWidth() > 0 && list->GetHeight() > 0 && index >= 0 && index < list->GetCount();
}

}

int TKitButtonGlyph::CreateImageGlyph(TKitButtonState state, TImageList* list, int index)
{
    if (state == rbsDown)
        state = rbsUp;
    if (!HoldsImage(list, index))
        return -1;
    auto key = std::make_tuple(static_cast<const TImageList*>(list), index, static_cast<int>(state));
    // A built image is reused until Invalidate, so a picture replaced in the image list under the
    // same index shows only after that call.
    if (auto it = FImageIndexes.find(key); it != FImageIndexes.end())
        return it->second.second;
    int w = list->GetWidth();
    int h = list->GetHeight();
    TGlyphList* glyphList = EnsureCache().GetList(w, h);
    TBitmap scratch(w, h);
    scratch.GetCanvas().GetBrush().SetColor(clBtnFace);
    scratch.GetCanvas().FillRect(Rect(0, 0, w, h));
    int slot = -1;
    if (state == rbsDisabled) {
        ImageListDrawDisabled(*list, scratch, 0, 0, index, clBtnHighlight, clBtnShadow, true);
        slot = glyphList->AddMasked(scratch, Plain(clBtnFace));
    } else if (state == rbsInactive) {
        list->Draw(scratch.GetCanvas(), 0, 0, index, true);
        // The picture lies on the button face colour, which MapColor leaves alone, so that colour
        // can mark the see-through pixels below.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixel(scratch, x, y, MapColor(scratch.GetPixel(x, y)));
        slot = glyphList->AddMasked(scratch, Plain(clBtnFace));
    } else {
        list->Draw(scratch.GetCanvas(), 0, 0, index, true);
        // The normal look takes the image list's own mask instead of a mask colour, so picture
        // pixels in the button face colour stay opaque.
        TBitmap mask;
        GetImageMask(*list, index, mask);
        slot = glyphList->Add(scratch, mask);
    }
    FImageIndexes[key] = { glyphList, slot };
    return slot;
}

TGlyphList* TKitButtonGlyph::GetImageGlyphList(TImageList* list, int index, TKitButtonState state) const
{
    // Looks up the state as given, while CreateImageGlyph files the down look under rbsUp; ask for
    // rbsUp to find it. Null when no such image has been built.
    auto it = FImageIndexes.find(std::make_tuple(static_cast<const TImageList*>(list), index, static_cast<int>(state)));
    return it == FImageIndexes.end() ? nullptr : it->second.first;
}

TPoint TKitButtonGlyph::DrawButtonImage(TBitmap& dest, int x, int y, TImageList* list, int index, TKitButtonState state)
{
    if (!list || index < 0 || index >= list->GetCount())
        return TPoint {};
    if (state == rbsDisabled)
        ImageListDrawDisabled(*list, dest, x, y, index, clBtnHighlight, clBtnShadow, true);
    else if (state == rbsInactive) {
        // Only the inactive look goes through a stored slot, as it needs every pixel recoloured;
        // the other looks are drawn straight onto dest. The lookup after it uses the same key and
        // so finds the list.
        int slot = CreateImageGlyph(state, list, index);
        if (slot >= 0)
            GetImageGlyphList(list, index, state)->Draw(dest, x, y, slot);
    } else
        list->Draw(dest.GetCanvas(), x, y, index, true);
    return TPoint { list->GetWidth(), list->GetHeight() };
}

TPoint TKitButtonGlyph::DrawButtonGlyph(TBitmap& dest, int x, int y, TKitButtonState state)
{
    int index = CreateButtonGlyph(state);
    if (index < 0 || !FGlyphList)
        return TPoint {};
    FGlyphList->Draw(dest, x, y, index);
    return TPoint { FGlyphList->GetWidth(), FGlyphList->GetHeight() };
}

void TKitButtonGlyph::DrawButtonText(TCanvas& canvas, const std::string& caption, const TRect& textBounds,
    TKitButtonState state, unsigned textFlags)
{
    // A clear brush keeps the text from painting a box over the face behind it.
    canvas.GetBrush().SetStyle(bsClear);
    unsigned flags = (FWordWrap ? DT_WORDBREAK : 0) | DT_VCENTER | textFlags;
    // The width of 1048576 pixels is meant never to be reached: the caption was fitted by
    // CalcButtonLayout, and here only the length limit and the line breaks matter.
    std::string text = MinimizeCaption(canvas, caption, 255, 1 << 20);
    if (FWordWrap)
        text = caption.substr(0, std::min<size_t>(caption.size(), 255));
    TColor color = canvas.GetFont().GetColor();
    // The disabled look is a light copy one pixel down and to the right with the shadow-coloured
    // text drawn over it, hence the light one first.
    if (state == rbsDisabled) {
        TRect moved = textBounds;
        moved.Left += 1;
        moved.Right += 1;
        moved.Top += 1;
        moved.Bottom += 1;
        canvas.GetFont().SetColor(clBtnHighlight);
        canvas.DrawText(text, moved, flags);
        canvas.GetFont().SetColor(clBtnShadow);
    }
    TRect bounds = textBounds;
    canvas.DrawText(text, bounds, flags);
    canvas.GetFont().SetColor(color);
}

void TKitButtonGlyph::DrawPopupMark(TCanvas& canvas, int x, int y, TKitButtonState state)
{
    auto mark = [&](int px, int py, TColor color) {
        // DrawButtonText leaves the brush clear, so the solid style has to be set again before
        // filling.
        canvas.GetBrush().SetStyle(bsSolid);
        canvas.GetBrush().SetColor(color);
        // Four centred rows of 7, 5, 3 and 1 pixels: for px 10 and py 20 they cover x 10 to 16 in
        // row 19, down to x 13 alone in row 22.
        canvas.FillRect(Rect(px, py - 1, px + 7, py));
        canvas.FillRect(Rect(px + 1, py, px + 6, py + 1));
        canvas.FillRect(Rect(px + 2, py + 1, px + 5, py + 2));
        canvas.FillRect(Rect(px + 3, py + 2, px + 4, py + 3));
    };
    if (state == rbsDisabled) {
        mark(x + 1, y + 1, clBtnHighlight);
        mark(x, y, clBtnShadow);
    } else
        mark(x, y, clBtnText);
}

namespace {

// At most max characters (UTF-8 sequences are never cut).
std::string CutChars(const std::string& s, int max)
{
    int count = 0;
    // Counts only bytes that start a character and cuts before the one past the limit. For "aéb"
    // and max 2 the cut falls before "b", after 3 bytes.
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && count++ == max)
            return s.substr(0, i);
    return s;
}

}

std::string TKitButtonGlyph::MinimizeCaption(TCanvas& canvas, const std::string& caption, int maxLength, int width)
{
    std::string result = CutChars(caption, maxLength);
    // Wrapped text is not shortened by width, because DrawText breaks it into lines itself.
    if (FWordWrap)
        return result;
    std::string joined;
    size_t start = 0;
    while (start < result.size()) {
        size_t end = result.find_first_of("\r\n", start);
        std::string line = result.substr(start, end == std::string::npos ? std::string::npos : end - start);
        joined += MinimizeText(line, canvas, width) + "\r\n";
        if (end == std::string::npos)
            break;
        // CR LF is skipped as one break, a lone CR or LF as one each; otherwise a CR LF pair would
        // add an empty line.
        start = end + ((result[end] == '\r' && end + 1 < result.size() && result[end + 1] == '\n') ? 2 : 1);
    }
    // Removes the break added after the last line, together with trailing blanks. The unsigned
    // cast keeps UTF-8 bytes above 127 from counting as negative and being cut off.
    while (!joined.empty() && static_cast<unsigned char>(joined.back()) <= ' ')
        joined.pop_back();
    // Cut again, since a lone LF has become CR LF and the text may have grown past the limit.
    return CutChars(joined, maxLength);
}

// Works in coordinates relative to client and shifts them at the end. A margin or spacing of -1
// means that it is worked out from the free space.
void TKitButtonGlyph::CalcButtonLayout(TCanvas& canvas, const TRect& client, std::string& caption,
    TButtonLayout layout, int margin, int spacing, bool popupMark, TPoint& glyphPos, TRect& textBounds,
    unsigned textFlags, TImageList* images, int imageIndex)
{
    int cw = client.Width();
    int ch = client.Height();
    int gw = 0;
    int gh = 0;
    if (HoldsImage(images, imageIndex)) {
        gw = images->GetWidth();
        gh = images->GetHeight();
    } else if (!FOriginal->Empty()) {
        gw = FOriginal->GetWidth() / FNumGlyphs;
        gh = FOriginal->GetHeight();
    }
    bool across = layout == blGlyphLeft || layout == blGlyphRight;
    int tw = 0;
    int th = 0;
    if (across) {
        // An automatic margin or spacing counts as 0 here, as it can only be worked out once the
        // caption is measured.
        tw = cw - gw - (margin != -1 ? margin : 0) - (spacing != -1 ? spacing : 0) - (popupMark ? 9 : 0);
        th = ch;
    } else {
        tw = cw;
        th = ch - gh - (margin != -1 ? margin : 0) - (spacing != -1 ? spacing : 0);
    }
    tw = std::max(0, tw);
    th = std::max(0, th);
    caption = MinimizeCaption(canvas, caption, 255, tw);
    if (caption.empty())
        textBounds = Rect(0, 0, 0, 0);
    else {
        // DT_CALCRECT only measures, starting from the width available; the result is then limited
        // to the room left beside or below the glyph.
        TRect measured = Rect(0, 0, tw, 0);
        canvas.DrawText(caption, measured,
            DT_CALCRECT | DT_CENTER | DT_VCENTER | (FWordWrap ? DT_WORDBREAK : 0) | textFlags);
        textBounds = Rect(0, 0, std::max(0, std::min(tw, measured.Width())), std::max(0, std::min(th, measured.Height())));
    }
    int xw = textBounds.Width();
    int xh = textBounds.Height();
    // Room for the triangle is added to the part it will follow, the caption or the glyph, so that
    // both are placed as one block.
    if (popupMark) {
        if (gw == 0 || gh == 0 || layout == blGlyphLeft)
            xw += 9;
        else if (gw > 0)
            gw += 6;
    }
    TPoint textPos;
    if (across) {
        glyphPos.Y = ch / 2 - gh / 2;
        textPos.Y = ch / 2 - xh / 2;
    } else {
        glyphPos.X = cw / 2 - gw / 2;
        textPos.X = cw / 2 - xw / 2;
    }
    // With only one part there is nothing to separate, and a spacing of 0 makes an automatic
    // margin centre that part.
    if (xw == 0 || gw == 0)
        spacing = 0;
    // For a width of 100, a glyph of 16 and a caption of 40: both automatic give (100 - 56) / 3 =
    // 14 for each; spacing 4 gives a margin of 50 - 30 = 20; margin 4 gives a spacing of 40 - 20 =
    // 20, which centres the caption in the space after the glyph.
    if (margin == -1) {
        if (spacing == -1) {
            margin = across ? (cw - (gw + xw)) / 3 : (ch - (gh + xh)) / 3;
            spacing = margin;
        } else
            margin = across ? cw / 2 - (gw + spacing + xw) / 2 : ch / 2 - (gh + spacing + xh) / 2;
    } else if (spacing == -1)
        spacing = across ? (cw - margin - gw) / 2 - xw / 2 : (ch - margin - gh) / 2 - xh / 2;
    switch (layout) {
    case blGlyphLeft:
        glyphPos.X = margin;
        textPos.X = glyphPos.X + gw + spacing;
        break;
    case blGlyphRight:
        glyphPos.X = cw - margin - gw;
        textPos.X = glyphPos.X - spacing - xw;
        break;
    case blGlyphTop:
        glyphPos.Y = margin;
        textPos.Y = glyphPos.Y + gh + spacing;
        break;
    case blGlyphBottom:
        glyphPos.Y = ch - margin - gh;
        textPos.Y = glyphPos.Y - spacing - xh;
        break;
    }
    glyphPos.X += client.Left;
    glyphPos.Y += client.Top;
    textPos.X += client.Left;
    textPos.Y += client.Top;
    // xw may include the triangle's room, so the size comes from textBounds, which still holds the
    // caption's own.
    textBounds = Rect(textPos.X, textPos.Y, textPos.X + textBounds.Width(), textPos.Y + textBounds.Height());
}

TRect TKitButtonGlyph::Draw(TBitmap& dest, const TRect& client, const std::string& caption, TButtonLayout layout,
    int margin, int spacing, bool popupMark, TKitButtonState state, unsigned textFlags)
{
    return DrawEx(dest, client, caption, layout, margin, spacing, popupMark, nullptr, -1, state, textFlags);
}

TRect TKitButtonGlyph::DrawEx(TBitmap& dest, const TRect& client, const std::string& caption, TButtonLayout layout,
    int margin, int spacing, bool popupMark, TImageList* images, int imageIndex, TKitButtonState state,
    unsigned textFlags)
{
    TCanvas& canvas = dest.GetCanvas();
    // A copy, because CalcButtonLayout replaces it with the shortened caption that is drawn below.
    std::string text = caption;
    TPoint glyphPos;
    TRect textBounds;
    CalcButtonLayout(canvas, client, text, layout, margin, spacing, popupMark, glyphPos, textBounds, textFlags, images,
        imageIndex);
    // The same test as in CalcButtonLayout, so that the glyph drawn is the one that was measured.
    bool fromList = HoldsImage(images, imageIndex);
    TPoint drawn = fromList ? DrawButtonImage(dest, glyphPos.X, glyphPos.Y, images, imageIndex, state)
                            : DrawButtonGlyph(dest, glyphPos.X, glyphPos.Y, state);
    DrawButtonText(canvas, text, textBounds, state, textFlags);
    if (popupMark) {
        if (layout == blGlyphLeft || (!fromList && FOriginal->Empty())) {
            // An empty caption has no right edge to follow, so the 7-pixel triangle is centred
            // across client: from 0 to 24 it starts at 8.
            int x = text.empty() ? (client.Left + client.Right - 7) / 2 : textBounds.Right + 3;
            DrawPopupMark(canvas, x, textBounds.Top + textBounds.Height() / 2, state);
        } else
            DrawPopupMark(canvas, glyphPos.X + drawn.X + 1, glyphPos.Y + drawn.Y / 2, state);
    }
    return textBounds;
}

TButtonImage::TButtonImage() { FGlyph.SetNumGlyphs(1); }

void TButtonImage::Draw(TBitmap& dest, int x, int y, int margin, int spacing, TButtonLayout layout, const TFont* font,
    unsigned textFlags)
{
    DrawEx(dest, x, y, margin, spacing, layout, font, nullptr, -1, textFlags);
}

void TButtonImage::DrawEx(TBitmap& dest, int x, int y, int margin, int spacing, TButtonLayout layout,
    const TFont* font, TImageList* images, int imageIndex, unsigned textFlags)
{
    TCanvas& canvas = dest.GetCanvas();
    TColor brushColor = canvas.GetBrush().GetColor();
    // Declared before restore and therefore destroyed after it, so the destructor below can still
    // read it.
    TFont savedFont;
    savedFont.Assign(canvas.GetFont());
    // The canvas's tools come back however the drawing ends.
    struct TRestore {
        TCanvas& Canvas;
        TColor Brush;
        TFont& Font;
        ~TRestore()
        {
            Canvas.GetBrush().SetColor(Brush);
            Canvas.GetFont().Assign(Font);
        }
    } restore { canvas, brushColor, savedFont };
    TRect r = Rect(x, y, x + ButtonSize.X, y + ButtonSize.Y);
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clBtnFace);
    canvas.FillRect(r);
    // The dark outer frame comes first and the raised edge inside it second; glyph and caption are
    // then laid out in what is left of r.
    Frame3D(canvas, r, clBtnShadow, clWindowFrame, 1);
    Frame3D(canvas, r, clBtnHighlight, clBtnShadow, 1);
    if (font)
        canvas.GetFont().Assign(*font);
    FGlyph.DrawEx(dest, r, Caption, layout, margin, spacing, false, images, imageIndex, rbsUp, textFlags);
}
