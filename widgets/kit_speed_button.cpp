/*
 * Implements a push button that can also latch within a group, open a menu or repeat its click
 * while held. Mouse events change FState, FDragging and FMouseInControl, and Paint turns these
 * into a picture made off screen and copied in one go. A press starts in MouseDown, follows the
 * pointer in MouseMove and ends in DoMouseUp, which latches through SetDown and raises Click.
 * Grouped buttons under one parent reach each other through UpdateExclusive and ButtonPressed.
 */
#include "widgets/kit_speed_button.h"

#include "platform/core/exception.h"
#include "platform/gui/desktop.h"
#include "platform/gui/image_list.h"
#include "platform/loop/event_loop.h"
#include "widgets/kit_draw_utils.h"

// The point is relative to the button, and paCenter ignores position. For a button of 25 by 25,
// dmpBottom gives (-1, 25) with paLeft and (26, 25) with right alignment; the other position gives
// (25, -1) and (-1, -1).
TPoint DropDownMenuAnchor(TKitDropDownMenuPos position, TPopupAlignment alignment, int width, int height)
{
    if (alignment == paCenter)
        return TPoint { width / 2, height };
    if (position == dmpBottom)
        return alignment == paLeft ? TPoint { -1, height } : TPoint { width + 1, height };
    return alignment == paLeft ? TPoint { width, -1 } : TPoint { -1, -1 };
}

// Chooses the frame by pressed, flat and whether the style is bsWin31; a pressed flat button looks
// the same in either style. The result is the area left for the contents.
TRect DrawButtonFrame(TCanvas& canvas, const TRect& rect, bool pressed, bool flat, TButtonStyle style)
{
    TRect r = rect;
    bool newLook = style != bsWin31;
    if (!pressed) {
        if (newLook && !flat) {
            Frame3D(canvas, r, clBtnHighlight, clWindowFrame, 1);
            Frame3D(canvas, r, clBtnFace, clBtnShadow, 1);
        } else if (newLook)
            Frame3D(canvas, r, clBtnHighlight, clBtnShadow, 1);
        else if (!flat) {
            Frame3D(canvas, r, clWindowFrame, clWindowFrame, 1);
            Frame3D(canvas, r, clBtnHighlight, clBtnShadow, 1);
        } else
            Frame3D(canvas, r, clBtnHighlight, clWindowFrame, 1);
    } else {
        if (newLook && !flat) {
            Frame3D(canvas, r, clWindowFrame, clBtnHighlight, 1);
            Frame3D(canvas, r, clBtnShadow, clBtnFace, 1);
        } else if (!newLook && !flat) {
            Frame3D(canvas, r, clWindowFrame, clWindowFrame, 1);
            canvas.GetPen().SetStyle(psSolid);
            canvas.GetPen().SetMode(pmCopy);
            canvas.GetPen().SetWidth(1);
            canvas.GetPen().SetColor(clBtnShadow);
            canvas.MoveTo(r.Left, r.Bottom - 1);
            canvas.LineTo(r.Left, r.Top);
            canvas.LineTo(r.Right, r.Top);
        } else
            Frame3D(canvas, r, clWindowFrame, clBtnHighlight, 1);
    }
    InflateRect(r, -1, -1);
    return r;
}

TKitSpeedButton::TKitSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner)
    , FGlyph(std::make_unique<TKitButtonGlyph>())
{
    SetBounds(0, 0, 25, 25);
    SetShowHint(true);
    FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
    KeepPopupClosingClick(*this);
}

TKitSpeedButton::~TKitSpeedButton()
{
    // The timer and the glyph hold callbacks that capture this, so both are cut off before the
    // other members go.
    FRepeatTimer.reset();
    FGlyph->OnChange = nullptr;
}

void TKitSpeedButton::GlyphChanged() { Invalidate(); }

void TKitSpeedButton::SetDropDownMenu(TPopupMenu* menu)
{
    if (menu == FDropDownMenu)
        return;
    FDropDownMenu = menu;
    if (FMarkDropDown)
        Invalidate();
}

void TKitSpeedButton::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    // The pointer must not outlive the menu, since a press tests it and then opens what it points
    // to.
    if (operation == TOperation::opRemove && component == FDropDownMenu)
        FDropDownMenu = nullptr;
}

TPoint TKitSpeedButton::GetDropDownMenuPos() const
{
    if (!FDropDownMenu)
        return TPoint {};
    return DropDownMenuAnchor(FMenuPosition, paLeft, GetWidth(), GetHeight());
}

bool TKitSpeedButton::CheckMenuDropDown(const TPoint& pos, bool)
{
    // The platform's pop-up menus always pop up automatically: a manual
    // request and a press show them alike.
    if (!FDropDownMenu)
        return false;
    TPoint screen = ClientToScreen(*this, pos);
    FDropDownMenu->Popup(screen.X, screen.Y);
    return true;
}

bool TKitSpeedButton::CheckBtnMenuDropDown() { return CheckMenuDropDown(GetDropDownMenuPos(), true); }

void TKitSpeedButton::ActionChanged(TAction& action)
{
    TGraphicControl::ActionChanged(action);
    if (FGroupIndex != 0)
        SetDown(action.GetChecked());
    TActionList* list = action.GetActionList();
    TImageList* images = list ? list->GetImages() : nullptr;
    if (FGlyph->GetGlyph().Empty() && images && action.GetImageIndex() >= 0
        && action.GetImageIndex() < images->GetCount()) {
        TBitmap picture(images->GetWidth(), images->GetHeight());
        // The ground is painted in the colour later declared transparent, so what the image leaves
        // uncovered does not show on the button.
        picture.GetCanvas().GetBrush().SetColor(clFuchsia);
        picture.GetCanvas().FillRect(Rect(0, 0, images->GetWidth(), images->GetHeight()));
        images->Draw(picture.GetCanvas(), 0, 0, action.GetImageIndex(), true);
        picture.SetTransparentColor(clFuchsia);
        SetGlyph(&picture);
    }
}

void TKitSpeedButton::SetAlignment(TAlignment value)
{
    if (value == FGlyph->GetAlignment())
        return;
    FGlyph->SetAlignment(value);
    Invalidate();
}

void TKitSpeedButton::SetWordWrap(bool value)
{
    if (value == FGlyph->GetWordWrap())
        return;
    FGlyph->SetWordWrap(value);
    Invalidate();
}

void TKitSpeedButton::SetAllowAllUp(bool value)
{
    if (value == FAllowAllUp)
        return;
    FAllowAllUp = value;
    UpdateExclusive();
}

void TKitSpeedButton::SetAllowTimer(bool value)
{
    FAllowTimer = value;
    if (!value)
        FRepeatTimer.reset();
}

void TKitSpeedButton::SetGroupIndex(int value)
{
    if (value == FGroupIndex)
        return;
    FGroupIndex = value;
    // If this button is down, joining a group raises the one that was down there. The group also
    // adopts this button's FAllowAllUp.
    UpdateExclusive();
}

void TKitSpeedButton::SetDown(bool value)
{
    if (FGroupIndex == 0)
        value = false;
    // Without FAllowAllUp a button that is down refuses to come up here. It rises when a sibling
    // goes down, because ButtonPressed writes FDown directly.
    if (value == FDown || (FDown && !FAllowAllUp))
        return;
    FDown = value;
    if (value) {
        if (FState == rbsUp)
            Invalidate();
        FState = rbsExclusive;
    } else
        FState = rbsUp;
    // Drawn at once, before UpdateExclusive, so this button appears down before its siblings rise.
    Repaint();
    if (value)
        UpdateExclusive();
    Invalidate();
}

void TKitSpeedButton::SetFlat(bool value)
{
    if (value == FFlat)
        return;
    FFlat = value;
    Invalidate();
}

void TKitSpeedButton::SetGlyph(TBitmap* value)
{
    FGlyph->SetGlyph(value);
    Invalidate();
}

void TKitSpeedButton::SetGrayedInactive(bool value)
{
    if (value == FGrayedInactive)
        return;
    FGrayedInactive = value;
    Invalidate();
}

void TKitSpeedButton::SetLayout(TButtonLayout value)
{
    if (value == FLayout)
        return;
    FLayout = value;
    Invalidate();
}

void TKitSpeedButton::SetMargin(int value)
{
    if (value < -1)
        throw EInvalidOperation("Margin must be -1 or more, not " + std::to_string(value));
    if (value == FMargin)
        return;
    FMargin = value;
    Invalidate();
}

void TKitSpeedButton::SetMarkDropDown(bool value)
{
    if (value == FMarkDropDown)
        return;
    FMarkDropDown = value;
    Invalidate();
}

void TKitSpeedButton::SetNumGlyphs(int value)
{
    // Counts above 5 are compared as 5: with 5 in place, asking for 8 changes nothing. Zero and
    // negative counts are ignored.
    if (value <= 0 || std::min(value, 5) == FGlyph->GetNumGlyphs())
        return;
    FGlyph->SetNumGlyphs(value);
    Invalidate();
}

void TKitSpeedButton::SetSpacing(int value)
{
    if (value == FSpacing)
        return;
    FSpacing = value;
    Invalidate();
}

void TKitSpeedButton::SetStyle(TButtonStyle value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    Invalidate();
}

void TKitSpeedButton::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    Invalidate();
}

void TKitSpeedButton::PrebuildGlyph()
{
    FGlyph->CreateButtonGlyph(!GetEnabled() ? rbsDisabled : FFlat ? rbsInactive : rbsUp);
}

void TKitSpeedButton::Loaded()
{
    TGraphicControl::Loaded();
    PrebuildGlyph();
}

void TKitSpeedButton::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    // The base class goes first, because the calls after it read the new state through GetEnabled.
    // On disabling, UpdateTracking also ends the hovering, which MouseLeft would ignore.
    TGraphicControl::SetEnabled(enabled);
    PrebuildGlyph();
    UpdateTracking();
    Repaint();
}

void TKitSpeedButton::SetVisible(bool visible)
{
    TGraphicControl::SetVisible(visible);
    if (visible)
        UpdateTracking();
}

bool TKitSpeedButton::Inside(int x, int y) const
{
    return x >= 0 && x < GetClientWidth() && y >= 0 && y <= GetClientHeight();
}

void TKitSpeedButton::Paint()
{
    // FState catches up with the enabled state here. Disabling drops a press under way, and
    // enabling again restores the latched look from FDown.
    if (!GetEnabled()) {
        FState = rbsDisabled;
        FDragging = false;
    } else if (FState == rbsDisabled)
        FState = (FDown && FGroupIndex != 0) ? rbsExclusive : rbsUp;
    TKitButtonState paintState = FState;
    if (FFlat && !FMouseInControl)
        paintState = rbsInactive;

    FDrawImage.SetSize(GetWidth(), GetHeight());
    TCanvas& canvas = FDrawImage.GetCanvas();
    canvas.GetFont().Assign(GetFont());
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clBtnFace);
    TRect rect = GetClientRect();
    canvas.FillRect(rect);
    if (FTransparent)
        CopyParentImage(this, FDrawImage);

    // A latched button keeps its frame even when it is flat and the pointer is elsewhere; a flat
    // idle one gets a margin instead.
    if (paintState != rbsInactive || FState == rbsExclusive)
        rect = DrawButtonFrame(canvas, rect, FState == rbsDown || FState == rbsExclusive, FFlat, FStyle);
    else if (FFlat)
        InflateRect(rect, -2, -2);

    // A flat button loses the dither while the pointer is over it.
    if (FState == rbsExclusive && !FTransparent && (!FFlat || paintState == rbsInactive)) {
        // The latched look: a dither of face and highlight.
        static const std::array<uint8_t, 8> dither { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 };
        TRect grown = rect;
        // Takes back the pixel that DrawButtonFrame left free inside the frame, so the pattern
        // reaches the frame.
        InflateRect(grown, 1, 1);
        BitBlt(FDrawImage, grown.Left, grown.Top, grown.Width(), grown.Height(), nullptr, 0, 0, PATCOPY,
            TRasterBrush::Mono(dither, clBtnFace, clBtnHighlight));
    }
    if (FState == rbsDown || FState == rbsExclusive) {
        rect.Left += 1;
        rect.Right += 1;
        rect.Top += 1;
        rect.Bottom += 1;
    }
    // Without FGrayedInactive a flat button at rest shows its glyph as FState has it. A disabled
    // button uses the disabled state either way.
    TKitButtonState glyphState = (FState == rbsDisabled || !FGrayedInactive) ? FState : paintState;
    PaintGlyph(FDrawImage, rect, glyphState, FMarkDropDown && FDropDownMenu);
    GetCanvas().Draw(0, 0, FDrawImage);
}

void TKitSpeedButton::PaintGlyph(TBitmap& image, const TRect& rect, TKitButtonState state, bool drawMark)
{
    unsigned flags = GetAlignment() == taLeftJustify ? DT_LEFT : GetAlignment() == taRightJustify ? DT_RIGHT : DT_CENTER;
    image.GetCanvas().GetFont().Assign(GetFont());
    FGlyph->Draw(image, rect, GetCaption(), FLayout, FMargin, FSpacing, drawMark, state, flags);
}

void TKitSpeedButton::Click()
{
    if (TForm* form = GetParentForm(); form && FModalResult != mrNone)
        form->SetModalResult(FModalResult);
    TGraphicControl::Click();
}

void TKitSpeedButton::ButtonClick()
{
    if (FMenuTracking || !GetEnabled() || FDropDownMenu)
        return;
    if (!FDown) {
        FState = rbsDown;
        Repaint();
    }
    // The press stays visible for a moment.
    SleepMs(20);
    if (FGroupIndex == 0) {
        // The button must come up again even if the click fails, so the state is reset on both
        // ways out.
        try {
            Click();
        } catch (...) {
            FState = rbsUp;
            Repaint();
            throw;
        }
        FState = rbsUp;
        Repaint();
    } else {
        FState = rbsUp;
        SetDown(!FDown);
        Click();
    }
}

void TKitSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (FMenuTracking)
        return;
    TGraphicControl::MouseDown(button, shift, x, y);
    // A press can come without a preceding entry, and a flat button would then be drawn as
    // inactive while held.
    if (!FMouseInControl && GetEnabled()) {
        FMouseInControl = true;
        Repaint();
    }
    if (button == mbRight)
        UpdateTracking();
    if (button != mbLeft || !GetEnabled())
        return;
    if (!FDown) {
        FState = rbsDown;
        Repaint();
    }
    // FDragging marks a press that still has to end. FMenuTracking, set next, turns away nested
    // presses and keeps DoMouseUp from clicking when the menu takes the press.
    FDragging = true;
    FMenuTracking = true;
    try {
        // The menu opens and the call returns: the button comes up now, and
        // takes no click for this press.
        if (CheckMenuDropDown(GetDropDownMenuPos(), false))
            DoMouseUp(button, shift, x, y);
    } catch (...) {
        // Left set, it would make MouseDown and ButtonClick return at once from then on.
        FMenuTracking = false;
        throw;
    }
    FMenuTracking = false;
    // A pause or interval of 0 repeats nothing: a zero timer would fire on
    // every pass of the event loop.
    if (FAllowTimer && FInitPause > 0 && FRepeatInterval > 0) {
        if (!FRepeatTimer) {
            FRepeatTimer = std::make_unique<TTimer>(nullptr);
            FRepeatTimer->SetEnabled(false);
            FRepeatTimer->OnTimer = [this](TObject*) { TimerExpired(); };
        }
        // The first tick comes after FInitPause, and TimerExpired then switches to
        // FRepeatInterval. With 400 and 100, clicks come at about 400, 500 and 600 ms while the
        // button is held.
        FRepeatTimer->SetInterval(FInitPause);
        FRepeatTimer->SetEnabled(true);
    }
}

void TKitSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!FDragging)
        return;
    // Dragging off a button raises it and dragging back lowers it, while a latched one keeps its
    // look. Raising also pauses the repeat, since TimerExpired clicks in rbsDown alone.
    TKitButtonState state = FDown ? rbsExclusive : rbsUp;
    if (Inside(x, y))
        state = FDown ? rbsExclusive : rbsDown;
    if (state != FState) {
        FState = state;
        Repaint();
    }
}

void TKitSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button == mbRight)
        UpdateTracking();
    DoMouseUp(button, shift, x, y);
    if (FRepeatTimer)
        FRepeatTimer->SetEnabled(false);
}

void TKitSpeedButton::MouseDoubleClicked(TShiftState shift, int x, int y)
{
    if (FMenuTracking)
        return;
    MouseDown(mbLeft, shift, x, y);
    if (FDown)
        DblClick();
}

void TKitSpeedButton::DoMouseUp(TMouseButton button, TShiftState, int x, int y)
{
    if (!FDragging || button != mbLeft)
        return;
    // Cleared first, so a press ends once. When MouseDown has already ended it for a menu, the
    // real release finds no drag and returns above.
    FDragging = false;
    bool doClick = Inside(x, y);
    if (FGroupIndex == 0) {
        FState = rbsUp;
        // Forgetting the hover lets UpdateTracking at the end announce it anew if the pointer is
        // still there.
        FMouseInControl = false;
        if (doClick)
            Repaint();
        else
            Invalidate();
    } else if (doClick) {
        // Without FAllowAllUp, SetDown leaves a button that is down as it is, and Click still
        // follows below.
        SetDown(!FDown);
        if (FDown)
            Repaint();
    } else if (FDown) {
        FState = rbsExclusive;
        Repaint();
    }
    if (doClick && !FMenuTracking)
        Click();
    // The click may have moved the button or opened a window over it, so the pointer's place is
    // looked up afresh.
    UpdateTracking();
}

void TKitSpeedButton::UpdateTracking()
{
    bool hot = GetEnabled() && FindControlAtPos(CursorPos()) == this && IsForegroundTask();
    if (hot == FMouseInControl)
        return;
    FMouseInControl = hot;
    if (hot) {
        if (FFlat)
            Repaint();
        MouseEnter();
    } else {
        if (FFlat)
            Invalidate();
        MouseLeave();
    }
}

void TKitSpeedButton::MouseEntered()
{
    if (FMouseInControl || !GetEnabled() || !IsForegroundTask())
        return;
    FMouseInControl = true;
    if (FFlat)
        Repaint();
    MouseEnter();
}

void TKitSpeedButton::MouseLeft()
{
    // During a drag the button stays hot, so a flat one keeps its frame. UpdateTracking in
    // DoMouseUp settles the matter afterwards.
    if (!FMouseInControl || !GetEnabled() || FDragging)
        return;
    FMouseInControl = false;
    if (FFlat)
        Invalidate();
    MouseLeave();
}

void TKitSpeedButton::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TKitSpeedButton::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TKitSpeedButton::UpdateExclusive()
{
    TWinControl* parent = GetParent();
    if (FGroupIndex == 0 || !parent)
        return;
    // The loop reaches this button too, and ButtonPressed sorts it out by comparing the sender.
    for (int i = 0; i < parent->GetControlCount(); ++i)
        if (auto* button = dynamic_cast<TKitSpeedButton*>(parent->GetControl(i)))
            button->ButtonPressed(FGroupIndex, this);
}

void TKitSpeedButton::ButtonPressed(int groupIndex, TKitSpeedButton* sender)
{
    if (groupIndex != FGroupIndex || !GetParent() || !sender || sender == this)
        return;
    if (sender->FDown && FDown) {
        // Written directly, since SetDown(false) would be refused without FAllowAllUp. If A is
        // down and B goes down, B's notice raises A here; a sender that is up passes on its
        // setting alone.
        FDown = false;
        FState = rbsUp;
        Repaint();
    }
    // The group shares the sender's setting; written directly, so that no
    // new notice goes round.
    FAllowAllUp = sender->FAllowAllUp;
}

void TKitSpeedButton::TimerExpired()
{
    if (!FRepeatTimer)
        return;
    FRepeatTimer->SetInterval(FRepeatInterval);
    // A tick clicks nothing while the pointer is dragged off, when the button is latched, or once
    // the mouse capture is lost.
    if (FState == rbsDown && GetMouseCapture()) {
        try {
            Click();
        } catch (...) {
            // The click may have called SetAllowTimer(false), which drops the timer. A failing
            // click ends the repeat, so the error does not return with the next tick.
            if (FRepeatTimer)
                FRepeatTimer->SetEnabled(false);
            throw;
        }
    }
}
