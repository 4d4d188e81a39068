/*
 * Checks a font list that keeps the recently used faces on top: how the recent part grows, moves
 * and is cut, how it is stored, and how the list and its preview look. A box with a fixed set of
 * faces replaces the installed fonts, and the registry key used here is deleted before each test.
 * Each test calls Reset to build the list from these two, then compares items, recent count,
 * stored values or pixels.
 */
#include "platform/gui/desktop.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "platform/gui/widget_access.h"
#include "platform/registry/registry.h"
#include "report/output/preview/vez_font_combo_box.h"
#include "tests/support/gui_support.h"
#include "tests/support/pump_loop.h"

#include <QComboBox>
#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char MRUKey[] = "\\Software\\Zeve Vidurav\\TestMRUFont";

// The faces of a machine that has these seven installed, one of them a
// printer's own.
class TTestFontComboBox final : public TvezFontComboBox {
public:
    using TvezFontComboBox::TvezFontComboBox;
    // Eight entries for seven faces: "arial" differs from "Arial" only in case and has to be
    // merged with it. They stand out of order, so the list's sorting shows as well.
    std::vector<TvezFontFace> Faces { { "Verdana", vezTrueTypeFont }, { "Arial", vezTrueTypeFont },
        { "Tahoma", vezTrueTypeFont }, { "Courier New", vezTrueTypeFont }, { "Georgia", vezTrueTypeFont },
        { "Impact", vezTrueTypeFont }, { "Roman Printer", vezDeviceFont }, { "arial", vezTrueTypeFont } };

protected:
    std::vector<TvezFontFace> FontFaces() const override { return Faces; }
};

class RecentFonts : public testing::Test {
protected:
    RecentFonts()
    {
        TRegistry reg;
        reg.DeleteKey(MRUKey);
        Box = MakeControl<TTestFontComboBox>(&Form, &Form, "cbFont", 10, 10, 160, 21);
        Box->SetMRURegKey(MRUKey);
    }

    // "Font0" … "Font4" as the registry holds them, with their types.
    static std::vector<std::string> Stored()
    {
        TRegistry reg;
        EXPECT_TRUE(reg.OpenKey(MRUKey, false));
        std::vector<std::string> values;
        for (int n = 0; n < 5; ++n) {
            const std::string face = reg.ReadString("Font" + std::to_string(n));
            const int type = reg.ReadInteger("FontType" + std::to_string(n));
            // An empty slot gives its type alone, "0", a filled one "Tahoma:4"; an empty name with
            // a type left behind would show as "4".
            values.push_back(face.empty() ? std::to_string(type) : face + ":" + std::to_string(type));
        }
        return values;
    }

    // Gives fewer names when the list is shorter: Top(8) on seven items yields seven, which also
    // proves there is no eighth.
    std::vector<std::string> Top(int count) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < count && i < Box->GetItems().GetCount(); ++i)
            names.push_back(Box->GetItems().GetString(i));
        return names;
    }

    void Choose(const std::string& face)
    {
        // From the full list below the recent ones, as a user picks it.
        int index = Box->GetItems().GetCount() - 1;
        // GetMRUCount is the index of the last recent face, so -1 means none and the full list
        // starts at that number plus 1. The search runs from the end up to there and stops before
        // the recent copies; with five recent faces the count is 4 and the lowest index tried is
        // 5.
        while (index > Box->GetMRUCount() + 1 && Box->GetItems().GetString(index) != face)
            --index;
        ASSERT_EQ(Box->GetItems().GetString(index), face);
        Box->ChooseFace(index);
    }

    TForm Form { nullptr };
    TTestFontComboBox* Box { nullptr };
};

}

TEST_F(RecentFonts, AFreshListHasEveryFaceOnceInOrder)
{
    Box->Reset();
    EXPECT_EQ(Box->GetMRUCount(), -1);
    EXPECT_EQ(Top(8), (std::vector<std::string> { "Arial", "Courier New", "Georgia", "Impact", "Roman Printer",
                          "Tahoma", "Verdana" }));
    EXPECT_EQ(Box->GetFontType(4), vezDeviceFont);
    EXPECT_EQ(Box->GetFontType(0), vezTrueTypeFont);
    EXPECT_EQ(Box->GetFontType(99), 0);
    EXPECT_EQ(Box->GetItemIndex(), 0) << "no current face: the first";
    EXPECT_EQ(Stored(), (std::vector<std::string>(5, "0")));
    EXPECT_EQ(TvezFontComboBox(nullptr).GetMRURegKey(), "") << "the default key is used then";
}

TEST_F(RecentFonts, ChosenFacesGoOnTopAndIntoTheRegistry)
{
    Box->Reset();
    Choose("Tahoma");
    EXPECT_EQ(Box->GetMRUCount(), 0);
    EXPECT_EQ(Box->GetItemIndex(), 0);
    EXPECT_EQ(Top(2), (std::vector<std::string> { "Tahoma", "Arial" }));
    EXPECT_EQ(Stored(), (std::vector<std::string> { "Tahoma:4", "0", "0", "0", "0" }));

    // The same face again keeps one recent entry.
    Choose("Tahoma");
    EXPECT_EQ(Box->GetMRUCount(), 0);
    // Seven faces and the one recent copy; a second entry for Tahoma would make it nine.
    EXPECT_EQ(Box->GetItems().GetCount(), 8);
    Box->ChooseFace(0);
    EXPECT_EQ(Box->GetMRUCount(), 0) << "the top item is where it belongs";

    for (const char* face : { "Arial", "Roman Printer", "Georgia", "Impact" })
        Choose(face);
    EXPECT_EQ(Box->GetMRUCount(), 4);
    EXPECT_EQ(Stored(), (std::vector<std::string> { "Impact:4", "Georgia:4", "Roman Printer:2", "Arial:4",
                            "Tahoma:4" }));

    // A sixth face drops the oldest.
    Choose("Verdana");
    EXPECT_EQ(Box->GetMRUCount(), 4);
    // The sixth name is the full list's own Arial: recent faces are copies, and the full list
    // keeps all seven, hence 5 + 7 = 12 items.
    EXPECT_EQ(Top(6), (std::vector<std::string> { "Verdana", "Impact", "Georgia", "Roman Printer", "Arial",
                          "Arial" }));
    EXPECT_EQ(Box->GetItems().GetCount(), 12);
    EXPECT_EQ(Stored(), (std::vector<std::string> { "Verdana:4", "Impact:4", "Georgia:4", "Roman Printer:2",
                            "Arial:4" }));

    // A recent face chosen again moves up from where it was.
    Choose("Georgia");
    // Georgia was third; only the two above it shift down, and no item is added or lost.
    EXPECT_EQ(Top(5), (std::vector<std::string> { "Georgia", "Verdana", "Impact", "Roman Printer", "Arial" }));
    EXPECT_EQ(Box->GetItems().GetCount(), 12);
}

TEST_F(RecentFonts, TheUsersChoiceUpdatesTheListAndClicksOnce)
{
    Box->Reset();
    int clicks = 0;
    Box->OnClick = [&](TObject*) { ++clicks; };
    Form.Show();
    ASSERT_TRUE(PumpUntil([&] { return WidgetOf(Box)->isVisible(); }));
    // Index 5 is Tahoma in the fresh list. The choice goes in through the Qt widget, so the box
    // rearranges its items while handling it; the move to index 0 that follows must not count as a
    // second click.
    Box->Box()->setCurrentIndex(5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Box->GetText(), "Tahoma");
    EXPECT_EQ(Box->GetItemIndex(), 0);
    EXPECT_EQ(Box->GetMRUCount(), 0);
    Box->Reset();
    EXPECT_EQ(clicks, 1) << "rebuilding the list clicks nothing";
    EXPECT_EQ(Box->GetText(), "Tahoma");
}

TEST_F(RecentFonts, StoredFacesComeBackAndGoneOnesAreCleared)
{
    {
        // The scope ends the registry object before Reset reads the values.
        TRegistry reg;
        reg.OpenKey(MRUKey, true);
        reg.WriteString("Font0", "Impact");
        reg.WriteInteger("FontType0", 4);
        reg.WriteString("Font1", "Gone Face");
        reg.WriteInteger("FontType1", 4);
        reg.WriteString("Font2", "Roman Printer");
        reg.WriteInteger("FontType2", 2);
        // Written as the wrong kinds by something else.
        reg.WriteInteger("Font3", 7);
        reg.WriteString("FontType3", "x");
    }
    Box->Reset();
    // Two faces are left, Impact and Roman Printer; "Gone Face" is not among the installed ones
    // and slot 3 is of the wrong kind.
    EXPECT_EQ(Box->GetMRUCount(), 1);
    EXPECT_EQ(Top(3), (std::vector<std::string> { "Impact", "Roman Printer", "Arial" }));
    EXPECT_EQ(Box->GetFontType(1), vezDeviceFont);
    // The list closes the gap but the key does not: slot 1 is cleared and Roman Printer keeps slot
    // 2.
    EXPECT_EQ(Stored(), (std::vector<std::string> { "Impact:4", "0", "Roman Printer:2", "0", "0" }));

    // Without the recent part nothing is read or written.
    TTestFontComboBox plain(nullptr);
    plain.SetMRURegKey(MRUKey);
    plain.SetShowMRU(false);
    EXPECT_EQ(plain.GetMRUCount(), -1);
    EXPECT_EQ(plain.GetItems().GetString(0), "Arial");
    // With the recent part on, this would put a copy of Impact at the top.
    plain.ChooseFace(3);
    EXPECT_EQ(plain.GetItems().GetString(0), "Arial");
    EXPECT_EQ(Stored(), (std::vector<std::string> { "Impact:4", "0", "Roman Printer:2", "0", "0" }));
}

TEST_F(RecentFonts, ThePreviewShowsTheFaceBesideTheOpenList)
{
    Box->Reset();
    // Index 2 is Georgia in the fresh list, the face the preview has to show.
    Box->SetItemIndex(2);
    Form.SetBounds(50, 50, 300, 200);
    Form.Show();
    ASSERT_TRUE(PumpUntil([&] { return WidgetOf(Box)->isVisible(); }));
    TvezFontPreview& preview = Box->GetPreview();
    EXPECT_FALSE(preview.GetVisible());
    EXPECT_EQ(preview.GetWidth(), 200);
    EXPECT_EQ(preview.GetHeight(), 50);
    EXPECT_EQ(preview.GetPanel().GetFont().GetSize(), 18);
    EXPECT_EQ(preview.GetPanel().GetColor(), clWindow);
    Box->SetDroppedDown(true);
    ASSERT_TRUE(PumpUntil([&] { return Box->GetDroppedDown(); }));
    EXPECT_TRUE(preview.GetVisible());
    EXPECT_EQ(preview.GetPanel().GetCaption(), "Georgia");
    EXPECT_EQ(preview.GetPanel().GetFont().GetName(), "Georgia");
    const TPoint origin = ClientToScreen(*Box, TPoint { 0, 0 });
    EXPECT_EQ(WidgetOf(preview)->pos().x(), origin.X + Box->GetWidth() + 1);
    Box->SetDroppedDown(false);
    ASSERT_TRUE(PumpUntil([&] { return !Box->GetDroppedDown(); }));
    EXPECT_FALSE(preview.GetVisible());

    GrabToPng(Form, testing::TempDir() + "vez_font_combo_box.png");
}

// The list as it is drawn: the type marks, the faces' names, a line under
// the recent faces; the face under the cursor goes to the preview.
TEST_F(RecentFonts, TheListShowsTypesAndTheRecentFacesApart)
{
    Box->Reset();
    Choose("Roman Printer");
    Choose("Tahoma");
    // The items are now Tahoma, Roman Printer, then the full list from index 2: Arial, Courier New
    // and so on, nine in all.
    ASSERT_EQ(Box->GetMRUCount(), 1);
    const int h = Box->GetItemHeight();
    EXPECT_GE(h, 17) << "room for the marks";
    const int count = Box->GetItems().GetCount();
    TBitmap picture(180, count * h);
    for (int i = 0; i < count; ++i)
        Box->DrawItem(picture.GetCanvas(), i, Rect(0, i * h, 180, (i + 1) * h), i == 3 ? TOwnerDrawState { odSelected } : TOwnerDrawState { 0 });
    int depth = 0;
    picture.PaintDevice(depth)->save(QString::fromStdString(testing::TempDir() + "vez_font_list.png"));

    // The line under the last recent face, one pixel above its bottom.
    EXPECT_EQ(picture.GetPixel(150, 2 * h - 2), ColorToRGB(clBtnShadow));
    EXPECT_EQ(picture.GetPixel(150, h - 2), ColorToRGB(clWindow)) << "only under the last one";
    // The marks differ by type and sit one pixel in.
    auto mark = [&](int item) {
        // Turns a 16 by 16 mark into text, '#' for black and '.' for the rest, so that two marks
        // can be compared as strings. The mark is centred in the item's height.
        std::string pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels += picture.GetPixel(1 + x, item * h + (h - 16) / 2 + y) == clBlack ? '#' : '.';
        return pixels;
    };
    EXPECT_EQ(mark(0), mark(2)) << "two outline faces";
    EXPECT_NE(mark(0), mark(1)) << "an outline face and the printer's";
    // Rules out that the first two marks were equal only because both are blank.
    EXPECT_NE(mark(0).find('#'), std::string::npos);
    EXPECT_EQ(picture.GetPixel(0, 5), ColorToRGB(clWindow));
    // The selected item is highlighted and shown in its face.
    EXPECT_EQ(picture.GetPixel(170, 3 * h + 1), ColorToRGB(clHighlight));
    // Drawing the selected item, Courier New at index 3, is what sets the preview; the list was
    // not opened.
    EXPECT_EQ(Box->GetPreview().GetPanel().GetCaption(), Box->GetItems().GetString(3));
}
