#pragma once

#include "platform/gui/std_controls.h"

class TImageList;

enum TLedLayout { llLedLeft, llLedTop, llLedRight, llLedBottom };

// A panel showing the states of up to 32 input channels as LEDs with
// numbers in a column or a row, optionally after an "online" LED for the
// device as a whole: the display side of the input-module monitor, fed
// with bit masks. Bit k-1 of a mask stands for channel k.
//
// Cell 0 is the online LED, cells 1 to ChanelCount the channels. A cell is
// 36 × 24 pixels with the LED on its left or right, 24 × 42 with the LED
// on top or at the bottom; the rest of the cell holds the number.
class TLedPanel final : public TPanel {
public:
    static constexpr int MaskChanels = 32;
    static constexpr int CellGap = 4;
    static constexpr int OnlineGap = 8;

    explicit TLedPanel(TComponent* AOwner);
    ~TLedPanel() override;

    // Every setter repaints when the value changes (Number only while the
    // online LED shows).
    bool GetActive() const { return FActive; }
    void SetActive(bool value);
    bool GetOnline() const { return FOnline; }
    void SetOnline(bool value);
    int GetActiveMask() const { return FActiveMask; }
    void SetActiveMask(int value);
    int GetStateMask() const { return FStateMask; }
    void SetStateMask(int value);
    // Kept as given; channels past the masks' 32 bits show grey.
    int GetChanelCount() const { return FChanelCount; }
    void SetChanelCount(int value);
    TLedLayout GetLedLayout() const { return FLedLayout; }
    void SetLedLayout(TLedLayout value);
    bool GetVertLayout() const { return FVertLayout; }
    void SetVertLayout(bool value);
    bool GetShowOnline() const { return FShowOnline; }
    void SetShowOnline(bool value);
    int GetNumber() const { return FNumber; }
    void SetNumber(int value);
    int GetStartNum() const { return FStartNum; }
    void SetStartNum(int value);

    // The cell of LED index (0 the online LED) in client coordinates.
    TRect CellRect(int index);
    // The number (1 to ChanelCount) of the channel whose cell holds the
    // point; 0 when none does.
    int IndexFromPos(int x, int y);

    // Picture indexes of the image list.
    enum TLedPicture { lpGreen, lpRed, lpGray, lpBlack };
    // The picture channel k (1 on) shows now.
    TLedPicture ChanelPicture(int k) const;
    TLedPicture OnlinePicture() const;

protected:
    void Paint() override;

private:
    TSize CellSize() const;
    // Where cell 0 and cell 1 stand, the step from one channel to the next.
    void Layout(TPoint& online, TPoint& first, TPoint& step);
    void DrawCell(const TRect& cell, TLedPicture picture, int label);
    void DrawSeparator(const TRect& online);
    void Changed() { Invalidate(); }

    TImageList* FImages { nullptr };
    bool FActive { false };
    bool FOnline { true };
    int FActiveMask { -1 };
    int FStateMask { 0 };
    int FChanelCount { 8 };
    TLedLayout FLedLayout { llLedLeft };
    bool FVertLayout { true };
    bool FShowOnline { true };
    int FNumber { 0 };
    int FStartNum { 0 };
};
