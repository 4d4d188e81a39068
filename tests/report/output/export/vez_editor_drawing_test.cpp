#include "report/output/export/vez_standard_editors.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/rtti/published.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/gui_support.h"
#include "widgets/kit_list_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Where pictures for a person to look at go.
std::string GrabFile(const std::string& name)
{
    const char* dir = std::getenv("VESK_GRAB_DIR");
    return std::string(dir ? dir : testing::TempDir().c_str()) + "/" + name;
}

// An object with a colour and a plain integer, as a report object holds them.
class TPainted final : public TObject {
public:
    TPainted() { Publish(); }

    int Color { 0 };
    int Width { 0 };

    int GetColor() const { return Color; }
    void SetColor(int v) { Color = v; }
    int GetWidth() const { return Width; }
    void SetWidth(int v) { Width = v; }

private:
    static void Publish()
    {
        static const bool done = [] {
            PublishProperty(MakeProperty("Color", ColorTypeInfo(), &TPainted::GetColor, &TPainted::SetColor));
            PublishProperty(MakeProperty("Width", IntegerTypeInfo(), &TPainted::GetWidth, &TPainted::SetWidth));
            return true;
        }();
        (void)done;
    }
};

constexpr int RowHeight = 18;
constexpr int ListWidth = 160;

template<typename E>
std::unique_ptr<E> DrawnEditorOf(TPainted& object, const char* property)
{
    auto editor = std::make_unique<E>(nullptr);
    editor->AddInstance(&object, GetPropInfo(&object, property));
    editor->SetItemHeight(RowHeight);
    return editor;
}

// The drop-down list an inspector shows for the editor: its values, drawn
// by the editor at the editor's row height.
class TDropDown final {
public:
    explicit TDropDown(TvezPropertyEditor& editor)
        : List(new TKitCustomListBox(nullptr))
    {
        List->SetBounds(0, 0, ListWidth, RowHeight * 6);
        List->SetStyle(lbOwnerDrawFixed);
        List->SetItemHeight(RowHeight);
        editor.GetValues();
        for (int i = 0; i < editor.GetValueList().Count(); ++i)
            List->GetItems().Add(editor.GetValueList().Get(i));
        List->SetOnDrawItem([&editor](TWinControl* control, int index, TRect rect, TOwnerDrawState state) {
            editor.OnDrawLBItem(control, index, rect, state);
        });
    }
    ~TDropDown() { delete List; }

    int IndexOf(const std::string& text)
    {
        int index = List->GetItems().IndexOf(text);
        return index >= 0 ? index : List->GetItems().Add(text);
    }
    // The entry alone, drawn as the list draws it.
    std::unique_ptr<TBitmap> Entry(const std::string& text, TOwnerDrawState state = 0)
    {
        auto bitmap = std::make_unique<TBitmap>(ListWidth, RowHeight);
        List->PaintItemTo(*bitmap, Rect(0, 0, ListWidth, RowHeight), IndexOf(text), state);
        return bitmap;
    }

    TKitCustomListBox* List;
};

// The first column from x on holding a pixel other than background; -1
// when there is none.
int FirstInkFrom(TBitmap& b, int x, TColor background)
{
    for (; x < b.GetWidth(); ++x)
        for (int y = 0; y < b.GetHeight(); ++y)
            if (b.GetPixel(x, y) != background)
                return x;
    return -1;
}

// Text written at x: its first ink no further in than a glyph's side
// bearing.
void ExpectTextAt(TBitmap& b, int from, int x, TColor background, const std::string& what)
{
    int ink = FirstInkFrom(b, from, background);
    EXPECT_GE(ink, x) << what;
    EXPECT_LE(ink, x + 2) << what;
}

}

TEST(EditorDrawing, ColourEntriesShowASquareOfTheirColourBeforeTheirName)
{
    TPainted object;
    auto editor = DrawnEditorOf<TvezColorProperty>(object, "Color");
    TDropDown dropDown(*editor);
    TColor window = ColorToRGB(dropDown.List->GetColor());
    // The square spans (2, 2) to (side - 2, side - 2), its right and
    // bottom edges outside; the name starts one row height and 4 in.
    constexpr int SquareRight = RowHeight - 2;
    constexpr int TextLeft = RowHeight + 4;
    struct TCase {
        const char* Entry;
        TColor Inside; // clNone: no square at all
        bool Framed;
    } cases[] = {
        { "clRed", clRed, true },
        { "clNavy", clNavy, true },
        { "clBtnFace", ColorToRGB(clBtnFace), true },
        { "$00123456", 0x123456, true },
        { "clNone", window, true }, // no colour: the frame alone
        { "clPink", window, false }, // names no colour: the text alone
    };
    for (const TCase& c : cases) {
        auto entry = dropDown.Entry(c.Entry);
        EXPECT_EQ(entry->GetPixel(SquareRight / 2 + 1, RowHeight / 2), c.Inside) << c.Entry;
        EXPECT_EQ(entry->GetPixel(2, RowHeight / 2), c.Framed ? clGray : window) << c.Entry;
        EXPECT_EQ(entry->GetPixel(SquareRight - 1, RowHeight / 2), c.Framed ? clGray : window) << c.Entry;
        EXPECT_EQ(entry->GetPixel(SquareRight / 2, 2), c.Framed ? clGray : window) << c.Entry;
        EXPECT_EQ(entry->GetPixel(SquareRight / 2, 1), window) << c.Entry;
        ExpectTextAt(*entry, c.Framed ? SquareRight : 0, TextLeft, window, c.Entry);
    }

    // A selected entry lies on the highlight, its square as before.
    auto selected = dropDown.Entry("clRed", odSelected);
    EXPECT_EQ(selected->GetPixel(ListWidth - 1, RowHeight / 2), ColorToRGB(clHighlight));
    EXPECT_EQ(selected->GetPixel(RowHeight / 2, RowHeight / 2), clRed);
    EXPECT_EQ(selected->GetPixel(1, RowHeight / 2), ColorToRGB(clHighlight));

    // The list as it drops down, and one selected entry, for a person to
    // look at.
    TBitmap list;
    dropDown.List->GetItems().Assign({ "clBlack", "clRed", "clLime", "clBlue", "clBtnFace", "clNone" });
    dropDown.List->PaintTo(list);
    dropDown.List->PaintItemTo(list, Rect(0, RowHeight, ListWidth, RowHeight * 2), 1, odSelected);
    EXPECT_EQ(list.GetPixel(RowHeight / 2, RowHeight * 2 + RowHeight / 2), clLime);
    list.SaveToFile(GrabFile("colour_entries.png"));
}

TEST(EditorDrawing, AColourValueShowsItsSquareBeforeItsText)
{
    // The square spans (0, 1) to (side - 5, side - 4); the text starts one
    // row height less 2 in.
    struct TCase {
        int Value;
        TColor Inside;
        bool Framed;
    } cases[] = {
        { clLime, clLime, true },
        { 0x123456, 0x123456, true },
        { clWindowText, ColorToRGB(clWindowText), true },
        { clNone, clWhite, true },
    };
    for (const TCase& c : cases) {
        TPainted object;
        object.Color = c.Value;
        auto editor = DrawnEditorOf<TvezColorProperty>(object, "Color");
        TBitmap row(ListWidth, RowHeight);
        Fill(row, clWhite);
        row.GetCanvas().GetBrush().SetColor(clWhite);
        editor->OnDrawItem(row.GetCanvas(), Rect(0, 0, ListWidth, RowHeight));
        EXPECT_EQ(row.GetPixel(6, 7), c.Inside) << c.Value;
        EXPECT_EQ(row.GetPixel(0, 7), clGray) << c.Value;
        EXPECT_EQ(row.GetPixel(RowHeight - 6, 7), clGray) << c.Value;
        EXPECT_EQ(row.GetPixel(6, RowHeight - 5), clGray) << c.Value;
        EXPECT_EQ(row.GetPixel(6, RowHeight - 4), clWhite) << c.Value;
        ExpectTextAt(row, RowHeight - 5, RowHeight - 2, clWhite, std::to_string(c.Value));
        // The canvas keeps its brush for what is drawn next.
        EXPECT_EQ(row.GetCanvas().GetBrush().GetColor(), clWhite);
        EXPECT_EQ(row.GetCanvas().GetBrush().GetStyle(), bsSolid);
    }
}

TEST(EditorDrawing, OtherEditorsDrawTheirTextAloneAndLeaveAGreyPen)
{
    TPainted object;
    object.Width = 42;
    auto editor = DrawnEditorOf<TvezIntegerProperty>(object, "Width");

    TBitmap row(ListWidth, RowHeight);
    Fill(row, clWhite);
    row.GetCanvas().GetBrush().SetColor(clWhite);
    row.GetCanvas().GetPen().SetColor(clRed);
    editor->OnDrawItem(row.GetCanvas(), Rect(0, 0, ListWidth, RowHeight));
    ExpectTextAt(row, 0, RowHeight - 2, clWhite, "42");
    EXPECT_EQ(row.GetCanvas().GetPen().GetColor(), clGray);

    // The base's list entries: the text alone, one row height and 4 in.
    auto modal = DrawnEditorOf<TvezModalResultProperty>(object, "Width");
    TDropDown dropDown(*modal);
    TColor window = ColorToRGB(dropDown.List->GetColor());
    auto entry = dropDown.Entry("mrYesToAll");
    ExpectTextAt(*entry, 0, RowHeight + 4, window, "mrYesToAll");
    EXPECT_EQ(modal->GetExtraLBSize(), RowHeight + 2);
}
