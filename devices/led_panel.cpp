/*
 * Draws a device LED and a strip of channel LEDs from two bit masks, and maps points back to
 * channels. CellRect is the common source of cell positions: painting and hit testing both go
 * through it, so a layout change reaches both. The setters store a value and invalidate, and Paint
 * later works out pictures and positions afresh from the fields. The LEDs come from an image list
 * that the constructor fills and that drawing addresses by picture index.
 */
#include "devices/led_panel.h"

#include "devices/led_pictures.h"
#include "platform/gdi/resources.h"
#include "platform/gui/image_list.h"

#include <algorithm>
#include <climits>

namespace {

// The cell's width and height with the LED beside or above the number.
constexpr int SideCellWidth = 36;
constexpr int UpCellHeight = 42;
// The LED's offset in a cell when it stands right of or below the number.
constexpr int RightLedOffset = SideCellWidth - LedSize;
constexpr int BottomLedOffset = UpCellHeight - LedSize;
// The first cell's distance from the client area's top or left edge, and
// the separator lines' distance beyond the online cell.
constexpr int Margin = 4;
// In a vertical panel with 24-pixel-high cells the online cell ends at y 28, the two lines fall on
// y 31 and 32, and channel 1 starts at 36, so both fit inside OnlineGap.
constexpr int SeparatorShadow = 3;
constexpr int SeparatorHighlight = 4;
constexpr int SeparatorInset = 3;
// Far enough outside any client area to stand for "beyond it".
constexpr long long FarAway = INT_MAX / 2;

// Half of INT_MAX leaves room to add LED offsets and line distances to a clipped coordinate
// without overflowing an int.
int Clip(long long v) { return static_cast<int>(std::clamp(v, -FarAway, FarAway)); }

bool Meets(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

std::string LabelText(long long number) { return std::to_string(number); }

}

TLedPanel::TLedPanel(TComponent* AOwner)
    : TPanel(AOwner)
    , FImages(new TImageList(this))
{
    // Must come before the lookups below, which throw when a picture cannot be found.
    RegisterLedPictures();
    FImages->SetSize(LedSize, LedSize);
    // The order must match TLedPicture, because drawing passes its values as image list indexes.
    for (const char* name : { LedGreenName, LedRedName, LedGrayName, LedBlackName }) {
        TBitmap picture;
        const TPictureResource* resource = FindResource(MainInstance, rkBitmap, name);
        if (!resource || !picture.LoadFromBytes(resource->Bytes))
            throw EInvalidOperation(std::string("The LED picture ") + name + " is missing from the program");
        // Silver becomes the transparent colour, so the panel shows through around the round lamp.
        FImages->AddMasked(picture, clSilver);
    }
}

TLedPanel::~TLedPanel() = default;

void TLedPanel::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    Changed();
}

void TLedPanel::SetOnline(bool value)
{
    if (value == FOnline)
        return;
    FOnline = value;
    Changed();
}

void TLedPanel::SetActiveMask(int value)
{
    if (value == FActiveMask)
        return;
    FActiveMask = value;
    Changed();
}

void TLedPanel::SetStateMask(int value)
{
    if (value == FStateMask)
        return;
    FStateMask = value;
    Changed();
}

void TLedPanel::SetChanelCount(int value)
{
    if (value == FChanelCount)
        return;
    FChanelCount = value;
    Changed();
}

void TLedPanel::SetLedLayout(TLedLayout value)
{
    if (value == FLedLayout)
        return;
    FLedLayout = value;
    Changed();
}

void TLedPanel::SetVertLayout(bool value)
{
    if (value == FVertLayout)
        return;
    FVertLayout = value;
    Changed();
}

void TLedPanel::SetShowOnline(bool value)
{
    if (value == FShowOnline)
        return;
    FShowOnline = value;
    Changed();
}

void TLedPanel::SetNumber(int value)
{
    if (value == FNumber)
        return;
    FNumber = value;
    if (FShowOnline)
        Changed();
}

void TLedPanel::SetStartNum(int value)
{
    if (value == FStartNum)
        return;
    FStartNum = value;
    Changed();
}

TSize TLedPanel::CellSize() const
{
    bool side = FLedLayout == llLedLeft || FLedLayout == llLedRight;
    return side ? TSize { SideCellWidth, LedSize } : TSize { LedSize, UpCellHeight };
}

TRect TLedPanel::CellRect(int index)
{
    TSize size = CellSize();
    TRect client = GetClientRect();
    long long x = 0;
    long long y = 0;
    // Widened before the arithmetic, as a large index times the pitch could overflow an int.
    long long along = index <= 0 ? 0 : static_cast<long long>(index) - 1;
    if (FVertLayout) {
        // Centred across; a cell wider than the panel overhangs both sides
        // alike, the half cut toward zero.
        x = (client.Right - client.Left - size.cx) / 2;
        y = Margin;
        // With 24-pixel-high cells and the online LED shown, channel 3 gets y = 4 + 28 * 2 + 32 =
        // 92; without the online LED it is 60.
        if (index > 0)
            y += (size.cy + CellGap) * along + (FShowOnline ? size.cy + OnlineGap : 0);
    } else {
        x = Margin;
        y = (client.Bottom - client.Top - size.cy) / 2;
        if (index > 0)
            x += (size.cx + CellGap) * along + (FShowOnline ? size.cx + OnlineGap : 0);
    }
    return Rect(Clip(x), Clip(y), Clip(x + size.cx), Clip(y + size.cy));
}

int TLedPanel::IndexFromPos(int x, int y)
{
    if (FChanelCount <= 0)
        return 0;
    TRect first = CellRect(1);
    TSize size = CellSize();
    long long offset = FVertLayout ? static_cast<long long>(y) - first.Top : static_cast<long long>(x) - first.Left;
    long long pitch = FVertLayout ? size.cy + CellGap : size.cx + CellGap;
    if (offset < 0)
        return 0;
    // With first.Top 36 and a pitch of 28, y 70 gives 34 / 28 + 1 = 2, and cell 2 covers 64 to 87.
    // The pitch includes the gap, so y 62 gives 1, although cell 1 ends before 60; the rectangle
    // test below turns that into 0.
    long long k = offset / pitch + 1;
    if (k > FChanelCount)
        return 0;
    TRect cell = CellRect(static_cast<int>(k));
    return x >= cell.Left && x < cell.Right && y >= cell.Top && y < cell.Bottom ? static_cast<int>(k) : 0;
}

TLedPanel::TLedPicture TLedPanel::OnlinePicture() const
{
    // Inactive outranks online: grey hides whether the device answers, while black marks an active
    // panel whose device is offline.
    if (!FActive)
        return lpGray;
    return FOnline ? lpGreen : lpBlack;
}

TLedPanel::TLedPicture TLedPanel::ChanelPicture(int k) const
{
    // Only the masks' 32 bits have channels: a count beyond shows the rest
    // grey rather than shifting a mask by 32 or more.
    if (!FActive || k < 1 || k > MaskChanels)
        return lpGray;
    // Unsigned, because channel 32 needs bit 31, the sign bit of an int. The default FActiveMask
    // of -1 has all 32 bits set, so no channel is masked out until another mask is given.
    auto bit = 1u << (k - 1);
    if (!(static_cast<unsigned>(FActiveMask) & bit))
        return lpGray;
    return (static_cast<unsigned>(FStateMask) & bit) ? lpRed : lpGreen;
}

void TLedPanel::DrawCell(const TRect& cell, TLedPicture picture, int label)
{
    // The text gets the cell minus the LED's side: with the LED at the right, it starts 12 pixels
    // in and the label keeps the 12 pixels before it.
    TRect text = cell;
    int ledX = cell.Left;
    int ledY = cell.Top;
    switch (FLedLayout) {
    case llLedLeft:
        text.Left += LedSize;
        break;
    case llLedTop:
        text.Top += LedSize;
        break;
    case llLedRight:
        ledX += RightLedOffset;
        text.Right -= LedSize;
        break;
    case llLedBottom:
        ledY += BottomLedOffset;
        text.Bottom -= LedSize;
        break;
    }
    TCanvas& canvas = GetCanvas();
    FImages->Draw(canvas, ledX, ledY, picture);
    canvas.GetBrush().SetStyle(bsClear);
    canvas.GetFont().Assign(GetFont());
    // The sum is made in long long so that extreme numbers do not overflow; with FStartNum 8,
    // channel 1 is labelled 9.
    canvas.DrawText(LabelText(static_cast<long long>(label) + FStartNum), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TLedPanel::DrawSeparator(const TRect& online)
{
    TRect client = GetClientRect();
    TCanvas& canvas = GetCanvas();
    TPen& pen = canvas.GetPen();
    // The canvas pen may carry settings from earlier drawing, so style, width and mode are set
    // again here.
    pen.SetStyle(psSolid);
    pen.SetWidth(1);
    pen.SetMode(pmCopy);
    const struct {
        int Distance;
        TColor Colour;
    } lines[] = { { SeparatorShadow, clBtnShadow }, { SeparatorHighlight, clBtnHighlight } };
    for (const auto& line : lines) {
        pen.SetColor(line.Colour);
        if (FVertLayout) {
            int y = online.Bottom + line.Distance;
            canvas.MoveTo(client.Left + SeparatorInset, y);
            canvas.LineTo(client.Right - SeparatorInset, y);
        } else {
            int x = online.Right + line.Distance;
            canvas.MoveTo(x, client.Top);
            canvas.LineTo(x, client.Bottom);
        }
    }
}

void TLedPanel::Paint()
{
    // The panel's own painting goes first, or it would cover the cells.
    TPanel::Paint();
    TRect client = GetClientRect();
    if (FShowOnline) {
        TRect online = CellRect(0);
        DrawCell(online, OnlinePicture(), FNumber);
        DrawSeparator(online);
    }
    // The break bounds the work by the visible area rather than by FChanelCount, which is not
    // clamped; a count of zero or less draws no channels.
    for (int k = 1; k <= FChanelCount; ++k) {
        TRect cell = CellRect(k);
        // The cells run on past the client area's far edge: stop there.
        if ((FVertLayout && cell.Top >= client.Bottom) || (!FVertLayout && cell.Left >= client.Right))
            break;
        if (Meets(cell, client))
            DrawCell(cell, ChanelPicture(k), k);
    }
}
