// The LED panel's cells, pictures and labels, painted offscreen.
#include "devices/led_panel.h"

#include "devices/led_pictures.h"
#include "platform/gdi/resources.h"
#include "platform/gui/forms.h"
#include "platform/gui/widget_access.h"
#include "tests/support/gui_support.h"

#include <climits>
#include <memory>
#include <string>

namespace {

// Paints LED panels into a bitmap without showing them and judges the result by pixel colour.
// MakePanel builds a panel of a given size, a test sets its properties and calls PaintTo, and
// LampAt samples the middle of a cell's LED and has LampOf classify the colour. Geometry is
// checked separately through CellRect and IndexFromPos against hand-computed positions, and labels
// by comparing the pixel lists from Pixels. A bitmap holds the state of the last PaintTo, so a
// property change has to be followed by another PaintTo before sampling. The last test asserts
// nothing and only saves a picture to look at.
enum class TLamp { Green, Red, Gray, Black, None };

const char* Name(TLamp lamp)
{
    switch (lamp) {
    case TLamp::Green: return "green";
    case TLamp::Red: return "red";
    case TLamp::Gray: return "grey";
    case TLamp::Black: return "black";
    case TLamp::None: break;
    }
    return "no lamp";
}

// The lamp whose colour a pixel has.
TLamp LampOf(TColor c)
{
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    // Green and red need a lead of more than 80 over both other channels, so shading within the
    // lamp does not change the answer and the two cannot both match.
    if (g > r + 80 && g > b + 80)
        return TLamp::Green;
    if (r > g + 80 && r > b + 80)
        return TLamp::Red;
    if (r < 70 && g < 70 && b < 70)
        return TLamp::Black;
    // Nearly equal channels between 121 and 184 count as grey. Silver, at 192 in each channel,
    // lies above that range and gives None, so background is not taken for a grey lamp.
    if (std::abs(r - g) < 8 && std::abs(g - b) < 8 && r > 120 && r < 185)
        return TLamp::Gray;
    return TLamp::None;
}

std::unique_ptr<TLedPanel> MakePanel(int width, int height)
{
    auto panel = std::make_unique<TLedPanel>(nullptr);
    panel->SetBounds(0, 0, width, height);
    return panel;
}

// The lamp shown in cell index: the colour at the middle of its LED.
TLamp LampAt(TLedPanel& panel, TBitmap& picture, int index)
{
    TRect cell = panel.CellRect(index);
    // With the LED on the right, the 36 wide cell has 12 pixels of label before the 24 wide LED.
    // With the LED at the bottom, the 42 high cell has 18 pixels of label above it. The other two
    // layouts start the LED at the cell's corner.
    int x = cell.Left + (panel.GetLedLayout() == llLedRight ? 12 : 0) + LedSize / 2;
    int y = cell.Top + (panel.GetLedLayout() == llLedBottom ? 18 : 0) + LedSize / 2;
    return LampOf(picture.GetPixel(x, y));
}

// The pixels of r in picture, row by row.
std::vector<TColor> Pixels(TBitmap& picture, const TRect& r)
{
    std::vector<TColor> px;
    // Right and Bottom are exclusive. The position within the picture is not kept, so two
    // equal-sized areas from different places or pictures compare equal when their contents match.
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            px.push_back(picture.GetPixel(x, y));
    return px;
}

}

TEST(LedPanel, StartsWithItsDefaultsAndItsFourPictures)
{
    auto panel = MakePanel(100, 300);
    EXPECT_FALSE(panel->GetActive());
    EXPECT_TRUE(panel->GetOnline());
    // -1 has all 32 bits set, so a new panel treats channels 1 to 32 as active once it is switched
    // on.
    EXPECT_EQ(panel->GetActiveMask(), -1);
    EXPECT_EQ(panel->GetStateMask(), 0);
    EXPECT_EQ(panel->GetChanelCount(), 8);
    EXPECT_EQ(panel->GetLedLayout(), llLedLeft);
    EXPECT_TRUE(panel->GetVertLayout());
    EXPECT_TRUE(panel->GetShowOnline());
    EXPECT_EQ(panel->GetNumber(), 0);
    EXPECT_EQ(panel->GetStartNum(), 0);
    for (const char* name : { LedGreenName, LedRedName, LedGrayName, LedBlackName }) {
        const TPictureResource* resource = FindResource(MainInstance, rkBitmap, name);
        // An assertion rather than an expectation, because the pointer is dereferenced just below.
        ASSERT_NE(resource, nullptr) << name;
        TBitmap picture;
        ASSERT_TRUE(picture.LoadFromBytes(resource->Bytes)) << name;
        EXPECT_EQ(picture.GetWidth(), 24);
        EXPECT_EQ(picture.GetHeight(), 24);
        // Silver around the lamp, which is transparent in the panel.
        EXPECT_EQ(picture.GetPixel(0, 0), clSilver) << name;
        EXPECT_EQ(picture.GetPixel(23, 23), clSilver) << name;
        EXPECT_NE(picture.GetPixel(12, 12), clSilver) << name;
    }
    // Inactive: every LED grey, the online one too.
    TBitmap picture;
    panel->PaintTo(picture);
    // Index 0 is the online LED and 1 to 8 are the default eight channels.
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ(LampAt(*panel, picture, k), TLamp::Gray) << k;
}

TEST(LedPanel, EachLedShowsItsChannelsStateAndTheOnlineLedTheDevices)
{
    auto panel = MakePanel(100, 200);
    panel->SetActive(true);
    // Channel k uses bit k - 1 of both masks. 5 is binary 101, so channels 1 and 3 are active and
    // channel 2 is grey. The state mask 4 has only bit 2, which turns channel 3 red and leaves
    // channel 1 green.
    panel->SetActiveMask(5);
    panel->SetStateMask(4);
    panel->SetChanelCount(3);
    TBitmap picture;
    panel->PaintTo(picture);
    EXPECT_EQ(LampAt(*panel, picture, 0), TLamp::Green);
    const TLamp expected[] = { TLamp::Green, TLamp::Gray, TLamp::Red };
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(LampAt(*panel, picture, k), expected[k - 1]) << "channel " << k << " is " << Name(LampAt(*panel, picture, k));
    // Black is for a device that is offline on an active panel; on an inactive one the online LED
    // is grey.
    panel->SetOnline(false);
    panel->PaintTo(picture);
    EXPECT_EQ(LampAt(*panel, picture, 0), TLamp::Black);
    // Bit 31 is channel 32's.
    panel->SetChanelCount(32);
    // INT_MIN has only bit 31 set, so the sign bit must work as an ordinary channel bit: channel
    // 32 is red, and channel 31, whose bit 30 is clear, is grey.
    panel->SetActiveMask(INT_MIN);
    panel->SetStateMask(INT_MIN);
    EXPECT_EQ(panel->ChanelPicture(32), TLedPanel::lpRed);
    EXPECT_EQ(panel->ChanelPicture(31), TLedPanel::lpGray);
}

TEST(LedPanel, CellsStackFromTheTopOrTheLeftAfterTheOnlineLed)
{
    // The expected cell is the 24 pixel LED plus a label 12 wide beside it or 18 high above or
    // below it.
    const struct {
        TLedLayout Layout;
        int W, H;
    } sizes[] = { { llLedLeft, 36, 24 }, { llLedTop, 24, 42 }, { llLedRight, 36, 24 }, { llLedBottom, 24, 42 } };
    for (const auto& s : sizes) {
        for (bool vert : { true, false }) {
            for (bool online : { true, false }) {
                auto panel = MakePanel(vert ? 101 : 700, vert ? 700 : 101);
                panel->SetLedLayout(s.Layout);
                panel->SetVertLayout(vert);
                panel->SetShowOnline(online);
                std::string what = std::to_string(s.Layout) + (vert ? " column" : " row") + (online ? " online" : "");
                // Cells are centred across the panel. In a column of 36 wide cells this is (101 -
                // 36) / 2 = 32, the odd pixel being dropped.
                int across = vert ? (101 - s.W) / 2 : (101 - s.H) / 2;
                // Cell 0 keeps the first place even with the online LED hidden, where it coincides
                // with cell 1.
                TRect cell0 = panel->CellRect(0);
                EXPECT_EQ(cell0.Left, vert ? across : 4) << what;
                EXPECT_EQ(cell0.Top, vert ? 4 : across) << what;
                EXPECT_EQ(cell0.Right - cell0.Left, s.W) << what;
                EXPECT_EQ(cell0.Bottom - cell0.Top, s.H) << what;
                for (int k : { 1, 2, 5 }) {
                    // Channel cells are 4 apart, but the online cell is followed by a gap of 8
                    // that leaves room for the separator. For a column with the LED on the left,
                    // cell 0 spans 4 to 28, cell 1 starts at 36 and cell 2 at 4 + 28 + 32 = 64.
                    int along = 4 + ((vert ? s.H : s.W) + 4) * (k - 1) + (online ? (vert ? s.H : s.W) + 8 : 0);
                    TRect cell = panel->CellRect(k);
                    EXPECT_EQ(vert ? cell.Top : cell.Left, along) << what << " cell " << k;
                    EXPECT_EQ(vert ? cell.Left : cell.Top, across) << what << " cell " << k;
                }
            }
        }
    }
    // Narrower than a cell: the centring offset is cut toward zero.
    auto narrow = MakePanel(29, 100);
    // (29 - 36) / 2 is -3.5, which becomes -3; rounding down would give -4.
    EXPECT_EQ(narrow->CellRect(0).Left, -3);
    narrow->SetLedLayout(llLedTop);
    EXPECT_EQ(narrow->CellRect(1).Left, 2);
}

TEST(LedPanel, TheLedStandsOnItsSideOfTheCellAndTheNumberFillsTheRest)
{
    // Each layout shows the picture where it says, on an active panel.
    for (TLedLayout layout : { llLedLeft, llLedTop, llLedRight, llLedBottom }) {
        for (bool vert : { true, false }) {
            auto panel = MakePanel(vert ? 120 : 500, vert ? 500 : 120);
            panel->SetActive(true);
            panel->SetLedLayout(layout);
            panel->SetVertLayout(vert);
            // Bit 1 makes channel 2 red while channel 1 stays green, so a neighbour's lamp cannot
            // pass for the right one. The active mask is left at its default of all bits.
            panel->SetStateMask(2);
            TBitmap picture;
            panel->PaintTo(picture);
            EXPECT_EQ(LampAt(*panel, picture, 0), TLamp::Green) << layout << vert;
            EXPECT_EQ(LampAt(*panel, picture, 1), TLamp::Green) << layout << vert;
            EXPECT_EQ(LampAt(*panel, picture, 2), TLamp::Red) << layout << vert;
            // The label's strip holds no lamp colour.
            TRect cell = panel->CellRect(2);
            // Cutting the LED's 24 pixels off its side of the cell leaves the label strip. Red
            // found there would mean the picture was drawn on the wrong side.
            TRect label = cell;
            switch (layout) {
            case llLedLeft: label.Left += 24; break;
            case llLedTop: label.Top += 24; break;
            case llLedRight: label.Right -= 24; break;
            case llLedBottom: label.Bottom -= 24; break;
            }
            for (TColor c : Pixels(picture, label))
                ASSERT_NE(LampOf(c), TLamp::Red) << layout << vert;
        }
    }
}

TEST(LedPanel, LabelsAreTheCellNumberPlusStartNumAndTheOnlineLedsIsNumber)
{
    // "11" on channel 1 with StartNum 10 looks as "11" on channel 11.
    auto shifted = MakePanel(100, 200);
    shifted->SetStartNum(10);
    shifted->SetChanelCount(1);
    auto plain = MakePanel(100, 600);
    plain->SetChanelCount(11);
    TBitmap a;
    TBitmap b;
    shifted->PaintTo(a);
    plain->PaintTo(b);
    auto label = [](TRect cell) {
        // The default layout has the LED on the left, so this leaves only the number. The
        // rectangle is a copy, and the panel's geometry is untouched.
        cell.Left += 24;
        return cell;
    };
    EXPECT_EQ(Pixels(a, label(shifted->CellRect(1))), Pixels(b, label(plain->CellRect(11))));
    // The counter-check: "11" and "1" must differ, or the equality above would also hold for blank
    // labels.
    EXPECT_NE(Pixels(a, label(shifted->CellRect(1))), Pixels(b, label(plain->CellRect(1))));
    // The online LED's label: Number plus StartNum; 1 + 10 is "11" too.
    shifted->SetNumber(1);
    shifted->PaintTo(a);
    EXPECT_EQ(Pixels(a, label(shifted->CellRect(0))), Pixels(b, label(plain->CellRect(11))));
}

TEST(LedPanel, ATwoLineSeparatorFollowsTheOnlineLed)
{
    auto column = MakePanel(100, 200);
    // Without the outer bevel, the panel's border pixels show the separator or the plain face,
    // which the probes near the edges rely on.
    column->SetBevelOuter(bvNone);
    TBitmap picture;
    column->PaintTo(picture);
    // Cell 0 is 24 high from 4: lines at 31 and 32, from 3 to 96.
    for (int x : { 3, 50, 96 }) {
        // The button colours are system colour codes, while a pixel holds a real RGB value, so
        // they are resolved before comparing.
        EXPECT_EQ(picture.GetPixel(x, 31), ColorToRGB(clBtnShadow)) << x;
        EXPECT_EQ(picture.GetPixel(x, 32), ColorToRGB(clBtnHighlight)) << x;
    }
    EXPECT_EQ(picture.GetPixel(2, 31), ColorToRGB(clBtnFace));
    EXPECT_EQ(picture.GetPixel(97, 31), ColorToRGB(clBtnFace));

    auto row = MakePanel(400, 60);
    row->SetBevelOuter(bvNone);
    row->SetVertLayout(false);
    row->PaintTo(picture);
    // Cell 0 is 36 wide from 4: lines at 43 and 44, the whole height.
    for (int y : { 0, 30, 59 }) {
        EXPECT_EQ(picture.GetPixel(43, y), ColorToRGB(clBtnShadow)) << y;
        EXPECT_EQ(picture.GetPixel(44, y), ColorToRGB(clBtnHighlight)) << y;
    }
    // No online LED, no separator.
    row->SetShowOnline(false);
    row->PaintTo(picture);
    // Row 2 lies above the centred cells, which start at (60 - 24) / 2 = 18, so no lamp or label
    // can affect this pixel.
    EXPECT_NE(picture.GetPixel(43, 2), ColorToRGB(clBtnShadow));
}

TEST(LedPanel, IndexFromPosFindsTheChannelWhoseCellHoldsThePoint)
{
    for (bool vert : { true, false }) {
        auto panel = MakePanel(vert ? 100 : 2000, vert ? 2000 : 100);
        panel->SetVertLayout(vert);
        // Forty channels go past the 32 mask bits: hit testing depends on the channel count, not
        // on the masks.
        panel->SetChanelCount(40);
        for (int k : { 1, 2, 33, 40 }) {
            TRect c = panel->CellRect(k);
            // The cell is half-open: its left and top edges belong to it, its right and bottom
            // edges do not. The gaps between cells belong to no channel and give 0.
            const struct {
                int X, Y, Expected;
            } points[] = {
                { c.Left, c.Top, k },
                { c.Right - 1, c.Bottom - 1, k },
                { c.Left - 1, c.Top, vert ? 0 : 0 },
                { c.Right, c.Bottom - 1, 0 },
                { c.Left, c.Bottom, 0 },
                { c.Left, c.Top - 1, 0 },
            };
            for (auto p : points)
                EXPECT_EQ(panel->IndexFromPos(p.X, p.Y), p.Expected) << vert << " cell " << k << " at " << p.X << "," << p.Y;
        }
        // The online LED and the cell after the last are no channels.
        TRect online = panel->CellRect(0);
        EXPECT_EQ(panel->IndexFromPos(online.Left, online.Top), 0);
        // CellRect computes a place for an index past the count, whereas IndexFromPos stops at the
        // count.
        TRect after = panel->CellRect(41);
        EXPECT_EQ(panel->IndexFromPos(after.Left, after.Top), 0);
    }
}

TEST(LedPanel, ChannelsPastTheMasksBitsShowGreyAndOnlyCellsInSightArePainted)
{
    auto panel = MakePanel(100, 1400);
    panel->SetChanelCount(40);
    EXPECT_EQ(panel->GetChanelCount(), 40);
    panel->SetActive(true);
    panel->SetActiveMask(-1);
    panel->SetStateMask(0);
    TBitmap picture;
    panel->PaintTo(picture);
    for (int k = 1; k <= 40; ++k)
        EXPECT_EQ(LampAt(*panel, picture, k), k <= 32 ? TLamp::Green : TLamp::Gray) << k;
    // ChanelPicture is asked beyond the count of 40 as well; an index with no mask bit gives grey
    // and must not wrap round to a lower bit.
    for (int k : { 33, 40, 64, 1000 })
        EXPECT_EQ(panel->ChanelPicture(k), TLedPanel::lpGray) << k;

    // A count far past what fits: painting stops at the panel's edge.
    panel->SetChanelCount(INT_MAX);
    // Cell number plus StartNum now exceeds the range of int, and painting must still complete.
    panel->SetStartNum(INT_MAX);
    panel->PaintTo(picture);
    EXPECT_EQ(LampAt(*panel, picture, 2), TLamp::Green);
    // Cell 49 starts at 4 + 28 * 48 + 32 = 1380 and would end at 1404. It is cut off by the
    // panel's edge at 1400 but still answers for its visible part.
    EXPECT_EQ(panel->IndexFromPos(50, 1390), 49);
}

TEST(LedPanel, EveryLayoutGrabbedForALook)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 620, 680);
    form.SetCaption("LED panels");
    int x = 4;
    for (TLedLayout layout : { llLedLeft, llLedTop, llLedRight, llLedBottom }) {
        for (bool online : { true, false }) {
            auto* column = new TLedPanel(&form);
            column->SetParent(&form);
            column->SetBounds(x, 4, 66, 300);
            column->SetLedLayout(layout);
            column->SetShowOnline(online);
            column->SetActive(true);
            // 0x7B clears bits 2 and 7, so channels 3 and 8 are grey; 0x12 sets bits 1 and 4, so
            // channels 2 and 5 are red.
            column->SetActiveMask(0x7B);
            column->SetStateMask(0x12);
            // Cells 42 high fit only five times below the online LED: the fifth ends at 280, and a
            // sixth would end at 326, past the height of 300.
            column->SetChanelCount(layout == llLedLeft || layout == llLedRight ? 8 : 5);
            column->SetNumber(3);
            column->SetOnline(layout != llLedRight);
            x += 72;
        }
    }
    int y = 310;
    for (TLedLayout layout : { llLedLeft, llLedTop, llLedRight, llLedBottom }) {
        bool side = layout == llLedLeft || layout == llLedRight;
        for (bool online : { true, false }) {
            auto* row = new TLedPanel(&form);
            row->SetParent(&form);
            // The heights leave 4 pixels above and below cells of 24 or 42, and the step of y adds
            // 4 between rows. The eight rows end at 666, within the form's 680.
            row->SetBounds(4, y, 600, side ? 32 : 50);
            row->SetVertLayout(false);
            row->SetLedLayout(layout);
            row->SetShowOnline(online);
            // Rows without the online LED are also inactive, so the picture shows both the
            // coloured and the all-grey look.
            row->SetActive(online);
            row->SetStartNum(10);
            row->SetStateMask(0x5);
            row->SetChanelCount(14);
            y += side ? 36 : 54;
        }
    }
    form.Show();
    // Pending events are handled first, so that the form has had its chance to paint before it is
    // grabbed.
    ProcessMessages();
    GrabToPng(form, testing::TempDir() + "led_panels.png");
}
