/*
 * Draws a caption over an offset copy of itself and runs a label around that. DoDrawText prepares
 * text, font and colours for DrawShadowText, and both Paint and AdjustBounds go through it, so
 * measured and painted text follow the same rules. Setters that change the measured size call
 * AdjustBounds before Invalidate. Focus reaches the label through a program-wide listener, kept in
 * FFocused, while the hot state in FMouseInControl is fed both by the pointer events and by
 * UpdateTracking, which looks at the cursor itself.
 */
#include "widgets/kit_label.h"

#include "platform/core/text_case.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"
#include "platform/gui/desktop.h"

#include <algorithm>

namespace {

void OffsetRect(TRect& r, int dx, int dy)
{
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}

TRect UnionOf(const TRect& a, const TRect& b)
{
    return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom));
}

// A character in the fixed case table's upper case, whatever the locale.
char32_t UpperChar(char32_t c)
{
    const std::string upper = AnsiUpperCase(CharToUtf8(c));
    size_t at = 0;
    return upper.empty() ? c : DecodeUtf8Char(upper, at);
}

// The character after the caption's single "&" ("&&" is a plain ampersand),
// in upper case; 0 when it has none.
char32_t AcceleratorOf(const std::string& caption)
{
    // The bound leaves out the last byte, so a trailing "&" with nothing after it marks no
    // accelerator. The first single "&" wins: in "A&&B&c" the pair at 1 and 2 is skipped whole and
    // the "&" at 4 gives 'C'.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        // Decoding starts at the byte after "&" and takes a whole UTF-8 character, so accelerators
        // outside ASCII work too.
        size_t at = i + 1;
        return UpperChar(DecodeUtf8Char(caption, at));
    }
    return 0;
}

}

int DrawShadowText(TCanvas& canvas, const std::string& text, TRect& rect, unsigned flags, int shadowSize,
    TColor shadowColor, TShadowPosition shadowPos)
{
    // The shadow gets its own rectangle because DT_CALCRECT rewrites the one it is given. With
    // rect 0,0,65,17, size 2 and spRightBottom, the shadow starts as 2,2,67,19.
    TRect shadow = rect;
    switch (shadowPos) {
    case spLeftTop:
        OffsetRect(shadow, -shadowSize, -shadowSize);
        break;
    case spLeftBottom:
        OffsetRect(shadow, -shadowSize, shadowSize);
        break;
    case spRightBottom:
        OffsetRect(shadow, shadowSize, shadowSize);
        break;
    case spRightTop:
        OffsetRect(shadow, shadowSize, -shadowSize);
        break;
    }
    // The shadow must be drawn first so that the text lies on top of it. The font colour is put
    // back in between, which both colours the text and leaves the canvas font as the caller had
    // it.
    TColor textColor = canvas.GetFont().GetColor();
    canvas.GetFont().SetColor(shadowColor);
    int height = canvas.DrawText(text, shadow, flags);
    canvas.GetFont().SetColor(textColor);
    canvas.DrawText(text, rect, flags);
    // When drawing leaves both rectangles as they were, 0,0,65,17 and 2,2,67,19 join to 0,0,67,19.
    // For shadows to the left or top the union grows to smaller Left and Top values instead.
    rect = UnionOf(rect, shadow);
    return height > 0 ? height + shadowSize : height;
}

TKitCustomLabel::TKitCustomLabel(TComponent* AOwner)
    : TGraphicControl(AOwner)
{
    SetBounds(GetLeft(), GetTop(), 65, 17);
    SetColor(clWindow);
    SetParentColor(true);
    // The listener captures this, so the destructor has to remove it by the number kept here;
    // otherwise a later focus change would call into a freed label.
    FFocusListener = AddFocusListener([this](TWinControl* focused) { FocusMoved(focused); });
}

TKitCustomLabel::~TKitCustomLabel()
{
    RemoveFocusListener(FFocusListener);
}

TColor TKitCustomLabel::GetDefaultFontColor()
{
    return GetFont().GetColor();
}

std::string TKitCustomLabel::GetLabelCaption()
{
    return GetCaption();
}

void TKitCustomLabel::DoDrawText(TRect& rect, unsigned flags)
{
    // GetLabelCaption and GetDefaultFontColor are virtual, so a derived label changes measuring
    // and painting alike by overriding them. A lone "&" would be taken as a prefix with nothing
    // after it, so it gets a blank as well.
    std::string text = GetLabelCaption();
    // An empty label still measures one line high.
    if (((flags & DT_CALCRECT) && text.empty()) || (FShowAccelChar && text == "&"))
        text += ' ';
    if (!FShowAccelChar)
        flags |= DT_NOPREFIX;
    TCanvas& canvas = GetCanvas();
    canvas.GetFont().Assign(GetFont());
    canvas.GetFont().SetColor(GetDefaultFontColor());
    int size = FShadowSize;
    TShadowPosition pos = FShadowPos;
    TColor shadowColor = FShadowColor;
    // The grey set here overrides whatever GetDefaultFontColor returned. A label with its own
    // shadow keeps that shadow's size and side and changes only its colour; the size and side are
    // replaced just for size 0. Locals are used so that the properties stay untouched.
    if (!GetEnabled()) {
        canvas.GetFont().SetColor(clGrayText);
        shadowColor = clBtnHighlight;
        // Disabled without a shadow of its own: the engraved look.
        if (size == 0) {
            pos = spRightBottom;
            size = 1;
        }
    }
    DrawShadowText(canvas, text, rect, flags, size, ColorToRGB(shadowColor), pos);
}

void TKitCustomLabel::Paint()
{
    // A label disabled in mid-press may not see the release, and a drag flag left standing would
    // make MouseLeft hold back the leave event after it is enabled again.
    if (!GetEnabled())
        FDragging = false;
    TCanvas& canvas = GetCanvas();
    if (!FTransparent) {
        canvas.GetBrush().SetStyle(bsSolid);
        canvas.GetBrush().SetColor(GetColor());
        canvas.FillRect(GetClientRect());
    }
    canvas.GetBrush().SetStyle(bsClear);
    TRect rect = GetClientRect();
    // The extra pixel on each side must match the one AdjustBounds allows for, or a self-sized
    // label would have less room than its text was measured with.
    rect.Left += FLeftMargin + 1;
    rect.Right -= FRightMargin + 1;
    unsigned flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0u);
    if (FAlignment == taRightJustify)
        flags |= DT_RIGHT;
    else if (FAlignment == taCenter)
        flags |= DT_CENTER;
    if (FLayout != tlTop) {
        TRect measured = rect;
        DoDrawText(measured, flags | DT_CALCRECT);
        // Measuring shrinks the rectangle to the text, so the sides are set back to the label's
        // width for right and centre alignment to have room to work in. Only the vertical result
        // is kept: with a height of 40 and a measured bottom of 16 the room is 24, and the text
        // moves down 24 for tlBottom or 12 for tlCenter.
        measured.Left = FLeftMargin;
        measured.Right = GetWidth() - FRightMargin;
        int room = GetHeight() - measured.Bottom;
        OffsetRect(measured, 0, FLayout == tlBottom ? room : room / 2);
        rect = measured;
    }
    DoDrawText(rect, flags);
    if (FShowFocus && FFocusControl && FFocused) {
        // DoDrawText has widened rect by the shadow, so the frame goes around both. The clear
        // brush keeps the rectangle from painting over the text just drawn, and the pen returns to
        // solid afterwards.
        InflateRect(rect, 1, 0);
        canvas.GetBrush().SetStyle(bsSolid);
        canvas.GetBrush().SetColor(GetColor());
        canvas.GetPen().SetColor(GetFont().GetColor());
        canvas.GetPen().SetStyle(psDot);
        canvas.GetBrush().SetStyle(bsClear);
        canvas.Rectangle(rect);
        canvas.GetPen().SetStyle(psSolid);
    }
}

void TKitCustomLabel::AdjustBounds()
{
    if (!FAutoSize)
        return;
    // The present width, less margins, is what wrapped text is measured against, so with word wrap
    // the result depends on the width the label already has.
    TRect rect = GetClientRect();
    rect.Left += FLeftMargin + 1;
    rect.Right -= FRightMargin + 1;
    DoDrawText(rect, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : 0u));
    // Without a shadow, margins 3 and 2 and a text 50 wide give Left 4 and Right 54 after
    // measuring; undoing the margins gives 0 and 57, the new width.
    rect.Left -= FLeftMargin + 1;
    rect.Right += FRightMargin + 1;
    int left = GetLeft();
    // The left edge moves by the change in width: going from 80 to 57 adds 23, so the right edge
    // stays put.
    if (FAlignment == taRightJustify)
        left += GetWidth() - rect.Right;
    SetBounds(left, GetTop(), rect.Right, rect.Bottom);
}

void TKitCustomLabel::SetAlignment(TAlignment value)
{
    if (FAlignment == value)
        return;
    FAlignment = value;
    Invalidate();
}

void TKitCustomLabel::SetAutoSize(bool value)
{
    if (FAutoSize == value)
        return;
    FAutoSize = value;
    AdjustBounds();
}

void TKitCustomLabel::SetFocusControl(TWinControl* value)
{
    // The free notification moves along with the pointer, so that Notification can clear it when
    // the control goes.
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
    FFocusControl = value;
    if (value)
        value->FreeNotification(this);
    // FocusMoved reports only later changes, so a control that already has the focus must be asked
    // here.
    FFocused = value && value->Focused();
    if (FShowFocus)
        Invalidate();
}

void TKitCustomLabel::SetLayout(TTextLayout value)
{
    if (FLayout == value)
        return;
    FLayout = value;
    Invalidate();
}

void TKitCustomLabel::SetShadowColor(TColor value)
{
    if (FShadowColor == value)
        return;
    FShadowColor = value;
    Invalidate();
}

void TKitCustomLabel::SetShadowSize(int value)
{
    // Clamping comes before the comparison, so 300 becomes 255 and setting it again does nothing.
    value = std::clamp(value, 0, 255);
    if (FShadowSize == value)
        return;
    FShadowSize = value;
    AdjustBounds();
    Invalidate();
}

void TKitCustomLabel::SetShadowPos(TShadowPosition value)
{
    if (FShadowPos == value)
        return;
    FShadowPos = value;
    Invalidate();
}

void TKitCustomLabel::SetShowAccelChar(bool value)
{
    if (FShowAccelChar == value)
        return;
    FShowAccelChar = value;
    Invalidate();
}

void TKitCustomLabel::SetShowFocus(bool value)
{
    if (FShowFocus == value)
        return;
    FShowFocus = value;
    Invalidate();
}

void TKitCustomLabel::SetTransparent(bool value)
{
    if (FTransparent == value)
        return;
    FTransparent = value;
    Invalidate();
}

void TKitCustomLabel::SetWordWrap(bool value)
{
    if (FWordWrap == value)
        return;
    FWordWrap = value;
    AdjustBounds();
    Invalidate();
}

void TKitCustomLabel::SetLeftMargin(int value)
{
    value = std::max(value, 0);
    if (FLeftMargin == value)
        return;
    FLeftMargin = value;
    AdjustBounds();
    Invalidate();
}

void TKitCustomLabel::SetRightMargin(int value)
{
    value = std::max(value, 0);
    if (FRightMargin == value)
        return;
    FRightMargin = value;
    AdjustBounds();
    Invalidate();
}

void TKitCustomLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FFocusControl) {
        FFocusControl = nullptr;
        FFocused = false;
        if (FShowFocus)
            Invalidate();
    }
}

void TKitCustomLabel::CaptionChanged()
{
    AdjustBounds();
    Invalidate();
}

void TKitCustomLabel::FontChanged()
{
    TGraphicControl::FontChanged();
    AdjustBounds();
    Invalidate();
}

void TKitCustomLabel::FocusMoved(TWinControl* focused)
{
    // The flag is kept up to date even while FShowFocus is off, so turning the frame on later
    // shows the right state at once.
    bool now = FFocusControl && focused == FFocusControl;
    if (now == FFocused)
        return;
    FFocused = now;
    if (FShowFocus)
        Invalidate();
}

bool TKitCustomLabel::DialogChar(char32_t key)
{
    if (!FFocusControl || !GetEnabled() || !FShowAccelChar)
        return false;
    char32_t accel = AcceleratorOf(GetLabelCaption());
    if (accel == 0 || accel != UpperChar(key))
        return false;
    // A matching key counts as handled even when the control cannot take the focus just now.
    if (FFocusControl->CanFocus())
        FFocusControl->SetFocus();
    return true;
}

void TKitCustomLabel::UpdateTracking()
{
    bool hot = GetEnabled() && FindControlAtPos(CursorPos()) == this && IsForegroundTask();
    if (hot == FMouseInControl)
        return;
    // The state is stored before the event, so a handler that leads back here finds no change and
    // the event is not sent twice.
    FMouseInControl = hot;
    if (hot)
        MouseEnter();
    else
        MouseLeave();
}

void TKitCustomLabel::SetEnabled(bool enabled)
{
    // The base call comes first because UpdateTracking reads the enabled state; disabling a hot
    // label thus sends its leave event from here.
    TGraphicControl::SetEnabled(enabled);
    UpdateTracking();
    Invalidate();
}

void TKitCustomLabel::SetVisible(bool visible)
{
    TGraphicControl::SetVisible(visible);
    if (visible)
        UpdateTracking();
}

void TKitCustomLabel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && GetEnabled())
        FDragging = true;
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button == mbRight)
        UpdateTracking();
}

void TKitCustomLabel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft)
        FDragging = false;
    TGraphicControl::MouseUp(button, shift, x, y);
    // MouseLeft is ignored during a drag, so a pointer released outside the label gets its leave
    // event here. FDragging has to be cleared for the left button by then.
    UpdateTracking();
}

void TKitCustomLabel::MouseEntered()
{
    if (FMouseInControl || !GetEnabled() || !IsForegroundTask())
        return;
    FMouseInControl = true;
    MouseEnter();
}

void TKitCustomLabel::MouseLeft()
{
    // A disabled label needs no leave event here, since SetEnabled has already sent it.
    if (!FMouseInControl || !GetEnabled() || FDragging)
        return;
    FMouseInControl = false;
    MouseLeave();
}

void TKitCustomLabel::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TKitCustomLabel::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}
