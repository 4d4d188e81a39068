/*
 * Checks named style sets, and sheets that hold several sets, against their XML form and against
 * the views of a report. Expected results are mostly whole texts: a set is saved into a memory
 * stream and its bytes compared, so a field that gets lost on the way shows up as a difference.
 * Loading is tested from both sides: a malformed document must throw and leave the old contents,
 * while a well-formed one with another root empties the target without an error. A small view
 * class records what a report does to its views when their styles are loaded anew.
 */
#include "report/core/model/vez_styles.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "report/core/model/vez_frame.h"
#include "report/core/xml/xml_text.h"
#include "tests/support/report_tree.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A text object as far as styles go: it keeps a style name and takes the
// colour and font of the report's style of that name.
class TStyledView final : public TvezReportComponent {
public:
    using TvezReportComponent::TvezReportComponent;
    void Draw(TCanvas&, Extended, Extended, Extended, Extended) override { }
    bool HasStyle() const override { return true; }
    std::string GetStyle() const override { return Style; }
    // The name is stored before the lookup, so a name the report does not know is still kept,
    // while colour and font stay as they were. Clearing the name with an empty string works the
    // same way, which lets a test see a forgotten style next to an unchanged look.
    void SetStyle(const std::string& name) override
    {
        Style = name;
        TvezReportLink* report = GetReport();
        // A view without a report has nowhere to look the name up, so it only remembers it.
        if (TvezStyleItem* style = report ? report->FindStyle(name) : nullptr) {
            Color = style->GetColor();
            GetFont().Assign(style->GetFont());
        }
    }

    std::string Style;
    TColor Color { clWhite };
};

std::string SavedStyles(const TvezStyles& styles)
{
    TMemoryStream stream;
    styles.SaveToStream(stream);
    return stream.Bytes();
}

std::string SavedStyles(const TvezStyleSheet& sheet)
{
    TMemoryStream stream;
    sheet.SaveToStream(stream);
    return stream.Bytes();
}

// Works for a set and for a sheet, since both offer LoadFromStream. Exceptions of the loader pass
// through to the caller, which the tests on malformed text depend on.
template<typename T>
void LoadStylesText(T& target, const std::string& text)
{
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // Writing leaves the position at the end, so without this step the loader would find nothing
    // to read.
    stream.SetPosition(0);
    target.LoadFromStream(stream);
}

// The brackets keep entries apart and make an empty one visible as [].
std::string StyleLines(const TStrings& list)
{
    std::string text;
    for (int i = 0; i < list.Count(); ++i)
        text += "[" + list.Get(i) + "]";
    return text;
}

// The style belongs to the set it was added to; the returned pointer is only for further changes.
// The name must still be free in that set, or SetName throws.
TvezStyleItem* AddStyle(TvezStyles& styles, const std::string& name, TColor color, int size)
{
    TvezStyleItem* style = styles.Add();
    style->SetName(name);
    style->SetColor(color);
    style->GetFont().SetSize(size);
    return style;
}

TEST(Styles, NamesAreUniqueInTheirSetLetterCaseAside)
{
    TvezStyles styles;
    TvezStyleItem* header = styles.Add();
    header->SetName("Header");
    TvezStyleItem* other = styles.Add();
    other->SetName("Body");
    try {
        // Differs from "Header" in letter case only, which already counts as taken.
        other->SetName("header");
        ADD_FAILURE() << "a taken name was accepted";
    } catch (const EvezStyleError& e) {
        EXPECT_STREQ(e.what(), "Duplicate name");
    }
    // The refused rename must leave the former name in place.
    EXPECT_EQ(other->GetName(), "Body");
    // A style does not collide with itself, so changing just the case of its own name is allowed.
    header->SetName("HEADER");
    EXPECT_EQ(styles.Find("header"), header);
    EXPECT_EQ(styles.Find("Заголовок"), nullptr);
    other->SetName("Заголовок");
    // Case is ignored beyond ASCII too: the capital Cyrillic spelling finds the mixed one.
    EXPECT_EQ(styles.Find("ЗАГОЛОВОК"), other);

    // The smallest free number.
    styles.Add()->SetName("Style1");
    styles.Add()->SetName("style3");
    TvezStyleItem* fresh = styles.Add();
    // With Style1 and style3 taken, the first free number is 2. The next call finds 1, 2 and 3 in
    // use and gives 4, because "style3" blocks Style3 as well.
    fresh->CreateUniqueName();
    EXPECT_EQ(fresh->GetName(), "Style2");
    fresh = styles.Add();
    fresh->CreateUniqueName();
    EXPECT_EQ(fresh->GetName(), "Style4");
    TStringList names;
    // GetList has to empty the list first, so this entry must be missing from the result, which
    // follows the order of adding.
    names.Add("stale");
    styles.GetList(names);
    EXPECT_EQ(StyleLines(names), "[HEADER][Заголовок][Style1][style3][Style2][Style4]");
}

TEST(Styles, ANewStyleAndItsCopy)
{
    TvezStyles styles;
    TvezStyleItem* style = styles.Add();
    EXPECT_EQ(style->GetColor(), clTransparent);
    EXPECT_EQ(style->GetFont().GetName(), "Arial");
    EXPECT_EQ(style->GetFont().GetSize(), 10);
    EXPECT_EQ(style->GetFont().GetCharset(), vezCharset);
    style->SetName("Title");
    style->SetColor(clYellow);
    style->GetFont().SetStyle(fsBold);
    style->GetFrame().SetTyp(ftLeft | ftBottom);
    // The copy goes into a second set, where the name "Title" is still free. Assign carries the
    // name along with colour, font and frame.
    TvezStyles other;
    TvezStyleItem* copy = other.Add();
    copy->Assign(style);
    EXPECT_EQ(copy->GetName(), "Title");
    EXPECT_EQ(copy->GetColor(), clYellow);
    EXPECT_EQ(copy->GetFont().GetStyle(), fsBold);
    EXPECT_EQ(copy->GetFrame().GetTyp(), ftLeft | ftBottom);
}

TEST(Styles, SetFileRoundTripAndAWrongRootLoadsNothing)
{
    TvezStyles styles;
    styles.SetName("Office");
    TvezStyleItem* title = AddStyle(styles, "Title", clYellow, 16);
    title->GetFrame().SetTyp(ftTop);
    AddStyle(styles, "Body", clTransparent, 10);
    const std::string text = SavedStyles(styles);
    // A position of 0 means the text begins with this header, so line ends, indentation and the
    // place of the Name attribute are all fixed here.
    EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<style Name=\"Office\">\r\n  <item Name=\"Title\""),
              0u)
        << text;
    // ftTop is written as its number, 4.
    EXPECT_NE(text.find("Frame.Typ=\"4\""), std::string::npos) << text;

    TTempFolder folder("veskcfg-styles");
    const std::string file = folder.File("office.xml");
    styles.SaveToFile(file);
    // An outside parser has to accept the file too. This needs xmllint on the search path; the
    // quotes keep a path with blanks in one piece.
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
    TvezStyles copy;
    copy.LoadFromFile(file);
    EXPECT_EQ(copy.GetName(), "Office");
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetItems(0)->GetColor(), clYellow);
    EXPECT_EQ(copy.GetItems(0)->GetFont().GetSize(), 16);
    EXPECT_EQ(copy.GetItems(0)->GetFrame().GetTyp(), ftTop);
    // Saving the copy must give the same bytes again, which also covers fields not compared one by
    // one above.
    EXPECT_EQ(SavedStyles(copy), text);

    // The last one parses: its name is refused only when it is read, after
    // the set would have been emptied.
    for (const char* bad : { "", "<style Name=\"x\"><item", "<?xml version=\"1.0\"?><style></item>",
                             "<?xml version=\"1.0\"?><style Name=\"a&#&&x;b\"><item Name=\"x\"/></style>" }) {
        EXPECT_THROW(LoadStylesText(copy, bad), TvezInvalidXMLException) << bad;
        // Still both styles of "Office": a failed load may not leave the set empty or half filled.
        EXPECT_EQ(SavedStyles(copy), text) << bad;
    }
    // The document is well formed, so nothing is thrown, but a sheet is not a set: the old styles
    // go and none come in, not even from the style element inside.
    LoadStylesText(copy, "<?xml version=\"1.0\"?><stylesheet><style Name=\"x\"/></stylesheet>");
    EXPECT_EQ(copy.GetCount(), 0);
}

TEST(Styles, ApplyAfterLoadingASetWithoutAStyleForgetsIt)
{
    TTestReport report;
    TvezStyles styles(&report);
    // The link is needed in both directions: the set was given its report, and the report must
    // know the set for views to find styles by name.
    report.Styles = &styles;
    AddStyle(styles, "Title", clYellow, 16);
    AddStyle(styles, "Body", clAqua, 9);
    auto* page = new TTestReportPage(&report);
    auto* title = new TStyledView(page);
    auto* body = new TStyledView(page);
    auto* plain = new TStyledView(page);
    // Found as "Title" despite the small letter.
    title->SetStyle("title");
    body->SetStyle("Body");
    EXPECT_EQ(title->Color, clYellow);
    EXPECT_EQ(body->GetFont().GetSize(), 9);

    // The body style changes and "Title" is gone.
    LoadStylesText(styles, "<?xml version=\"1.0\"?><style Name=\"New\"><item Name=\"BODY\" Color=\"255\"/></style>");
    EXPECT_EQ(styles.GetName(), "New");
    // The load itself reached the view: no test code calls SetStyle after the new set came in.
    EXPECT_EQ(title->Style, "");
    EXPECT_EQ(title->Color, clYellow) << "the look stays";
    // The new item is spelled "BODY", yet the view keeps its style, as names match without regard
    // to case.
    EXPECT_EQ(body->Style, "Body");
    EXPECT_EQ(body->Color, clRed);
    // The loaded item gives no font, so the size is the 10 of a new style and not the 9 of the
    // replaced one.
    EXPECT_EQ(body->GetFont().GetSize(), 10);
    EXPECT_EQ(plain->Style, "");
}

TEST(StyleSheet, SetsByNameAndTheFileRoundTrip)
{
    TvezStyleSheet sheet;
    TvezStyles* office = sheet.Add();
    office->SetName("Office");
    AddStyle(*office, "Title", clYellow, 16);
    TvezStyles* plain = sheet.Add();
    plain->SetName("Простой");
    AddStyle(*plain, "Текст", clWhite, 10);
    EXPECT_EQ(sheet.Count(), 2);
    EXPECT_EQ(sheet.IndexOf("простой"), 1);
    EXPECT_EQ(sheet.Find("OFFICE"), office);
    EXPECT_EQ(sheet.Find("none"), nullptr);
    EXPECT_EQ(sheet.IndexOf("none"), -1);
    // The sheet was made without a report, and so are the sets it creates.
    EXPECT_EQ(office->GetReport(), nullptr);
    TStringList names;
    sheet.GetList(names);
    EXPECT_EQ(StyleLines(names), "[Office][Простой]");

    TTempFolder folder("veskcfg-styles");
    const std::string file = folder.File("sheet.xml");
    // The file already exists with other contents, so the save has to replace them.
    WriteFileAtomic(file, "old contents");
    sheet.SaveToFile(file);
    const std::string text = ReadFileBytes(file, 1 << 20);
    EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<stylesheet>\r\n  <style Name=\"Office\">\r\n"),
              0u)
        << text;
    TvezStyleSheet copy;
    copy.LoadFromFile(file);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetItems(1)->GetName(), "Простой");
    EXPECT_EQ(copy.GetItems(1)->GetItems(0)->GetName(), "Текст");
    // The left side comes from a stream and the right side from the file, so both ways of saving
    // must agree to the byte.
    EXPECT_EQ(SavedStyles(copy), text);

    copy.Delete(0);
    EXPECT_EQ(copy.Count(), 1);
    // One set is left, so index 1 is just past the end.
    EXPECT_THROW(copy.Delete(1), Exception);
    EXPECT_THROW(copy.GetItems(-1), Exception);
    // In the second text the first set is good and only the name of the next one is malformed. The
    // good one must not be taken over either: the sheet changes as a whole or not at all.
    for (const char* bad : { "<stylesheet",
                             "<?xml version=\"1.0\"?><stylesheet><style Name=\"a\"/><style Name=\"a&#&&x;b\"/></stylesheet>" }) {
        EXPECT_THROW(LoadStylesText(copy, bad), TvezInvalidXMLException) << bad;
        ASSERT_EQ(copy.Count(), 1) << bad;
        EXPECT_EQ(copy.GetItems(0)->GetName(), "Простой") << bad;
    }
    // The mirror of the set test: a lone set as root is no sheet, so the result is empty and no
    // error is raised.
    LoadStylesText(copy, "<?xml version=\"1.0\"?><style Name=\"Office\"><item Name=\"Title\"/></style>");
    EXPECT_EQ(copy.Count(), 0);
    copy.Add();
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);
}

}
