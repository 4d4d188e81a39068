#pragma once

#include "platform/gui/std_controls.h"

#include <memory>
#include <string>
#include <vector>

class QToolButton;
class TImageList;
class TPopupMenu;
class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// A button of a tool bar: a picture from the bar's Images, a caption when
// the bar shows captions, and a drop-down menu. A button with a menu and
// the plain style drops the menu on a click; the drop-down style has an
// arrow for the menu beside a button that clicks. A check button flips
// Down on each click; Down set in code (or by a checked action) shows the
// button pressed.
class TToolButton : public TControl {
public:
    explicit TToolButton(TComponent* AOwner);

    TToolButtonStyle GetStyle() const { return FStyle; }
    void SetStyle(TToolButtonStyle style);
    bool GetDown() const { return FDown; }
    void SetDown(bool down);
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    TPopupMenu* GetDropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* menu);
    void SetParent(TWinControl* parent) override;

    void Click() override;

    QToolButton* Button() const;
    // Shows the tool bar's state: flat, captions, pictures, sizes.
    void UpdateLook();

protected:
    void CaptionChanged() override;
    void ActionChanged(TAction& action) override;

private:
    TToolBar* Bar() const;

    TToolButtonStyle FStyle { tbsButton };
    bool FDown { false };
    int FImageIndex { -1 };
    TPopupMenu* FDropdownMenu { nullptr };
};

// A row of tool buttons, placed left to right in the order they were put
// on it. With ShowCaptions each button is as wide as its caption needs.
class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* AOwner);

    bool GetFlat() const { return FFlat; }
    void SetFlat(bool flat);
    bool GetShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool show);
    TImageList* GetImages() const { return FImages; }
    void SetImages(TImageList* images);
    int GetButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int width);
    int GetButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int height);
    int GetButtonCount() const;
    TToolButton* GetButton(int index) const;

    void AlignControls() override;

private:
    bool FFlat { false };
    bool FShowCaptions { false };
    TImageList* FImages { nullptr };
    int FButtonWidth { 23 };
    int FButtonHeight { 22 };
};

// One band of a cool bar: the control it holds and its width.
struct TCoolBand {
    TControl* Control { nullptr };
    int Width { 100 };
    int MinWidth { 0 };
};

// A strip of bands side by side, each holding one control (a tool bar, a
// panel); the last band takes the room left. Bands keep the order they
// were added in.
class TCoolBar : public TCustomControl {
public:
    explicit TCoolBar(TComponent* AOwner);
    ~TCoolBar() override;

    // Puts control on the bar in a new band of width.
    TCoolBand& AddBand(TControl* control, int width);
    int GetBandCount() const { return static_cast<int>(FBands.size()); }
    TCoolBand& GetBand(int index) { return FBands.at(static_cast<size_t>(index)); }

    void AlignControls() override;

protected:
    void Paint() override;
    // A band whose control goes goes with it.
    void ControlRemoved(TControl* control) override;

private:
    // The band rectangles, left to right.
    std::vector<TRect> BandRects() const;

    std::vector<TCoolBand> FBands;
};

class TStatusBar;

// One panel of a status bar.
class TStatusPanel final {
public:
    explicit TStatusPanel(TStatusBar& bar)
        : FBar(bar)
    {
    }
    const std::string& GetText() const { return FText; }
    void SetText(const std::string& text);
    int GetWidth() const { return FWidth; }
    void SetWidth(int width);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);

private:
    TStatusBar& FBar;
    std::string FText;
    int FWidth { 50 };
    TAlignment FAlignment { taLeftJustify };
};

// A strip at the bottom of a window with texts in sunken panels, or one
// simple text across it; the last panel takes the room left.
class TStatusBar : public TCustomControl {
public:
    explicit TStatusBar(TComponent* AOwner);

    TStatusPanel& AddPanel();
    int GetPanelCount() const { return static_cast<int>(FPanels.size()); }
    TStatusPanel& GetPanel(int index) { return *FPanels.at(static_cast<size_t>(index)); }
    bool GetSimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool simple);
    const std::string& GetSimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::string& text);

protected:
    void Paint() override;

private:
    void PaintText(TRect r, const std::string& text, TAlignment alignment);

    std::vector<std::unique_ptr<TStatusPanel>> FPanels;
    bool FSimplePanel { false };
    std::string FSimpleText;
};
