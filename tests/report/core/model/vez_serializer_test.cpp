/*
 * Checks how components are written to and read from report templates: single attributes, whole
 * trees, references between objects, inherited objects, attribute plans and binary data carried as
 * hexadecimal text. Most tests go one of two ways, through a serializer on one object's attribute
 * text or through a component's streams for a tree with its header. Faulty values and misplaced
 * objects should become error lines while the rest loads, whereas a template that is not
 * well-formed XML should raise before the tree is touched. Objects are made by class name, so the
 * test classes have to be registered before anything is read. Number formatting uses process-wide
 * settings, which the tests that change them put back.
 */
#include "report/core/model/vez_serializer.h"

#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/core/property_writer.h"
#include "platform/core/stream.h"
#include "platform/core/text_codec.h"
#include "report/core/model/vez_component.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/core/xml/xml_document.h"
#include "tests/support/object_snapshot.h"
#include "tests/support/report_tree.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

class TemplateFormat : public testing::Test {
protected:
    // Reading makes objects from element names, so the classes must be known before the first
    // load.
    void SetUp() override { RegisterTestReportClasses(); }

    // Uses a new serializer without a report, so no state passes from one call to the next. The
    // result starts with a blank, as each expected attribute text below does.
    std::string Attributes(TObject* object, bool writeDefaults = false)
    {
        TvezXMLSerializer serializer(nullptr);
        serializer.SetWriteDefaults(writeDefaults);
        return serializer.ObjToXML(object);
    }

    // Gives the whole template as bytes, header included, so two saves can be compared exactly.
    static std::string Save(TvezComponent& component)
    {
        TMemoryStream stream;
        component.SaveToStream(stream);
        return stream.Bytes();
    }

    static void Load(TvezComponent& component, const std::string& xml) { LoadTemplateText(component, xml); }

    // A report with a page, a band and two views.
    TTestView* Sample(TTestReport& report)
    {
        report.SetName("Report1");
        auto* page = new TTestReportPage(&report);
        page->SetName("Page1");
        auto* band = new TTestBand(page);
        band->SetName("Band1");
        band->SetBounds(0, 10, 700, 30);
        auto* view = new TTestView(band);
        view->SetName("Memo1");
        // The fractional top shows in a round trip that bounds are not cut to whole numbers.
        view->SetBounds(5, 1.5, 100, 20);
        // Ends with a line break that the template leaves out, so after loading the text is
        // "Hello\r\nWorld".
        view->Memo = u"Hello\r\nWorld\r\n";
        auto* other = new TTestView(band);
        other->SetName("Memo2");
        // Memo1 is written before Memo2, so when the template is read this link names an object
        // that does not exist yet.
        view->Link = other;
        return view;
    }

    static std::vector<std::string> Errors(const TStrings& list)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < list.Count(); ++i)
            lines.push_back(list.Get(i));
        return lines;
    }
};

TEST_F(TemplateFormat, PropertyKindsAsAttributes)
{
    TTestView view(nullptr);
    // Floats without a stored function are always written; at its
    // default, a property with one is not.
    // The empty text is no attribute either.
    EXPECT_EQ(Attributes(&view), " Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" Ratio=\"0\"");
    // A row changes one property of a new view and names the attribute that must appear. A set is
    // written as its bits, so 5 is the first and third members. Characters are written as their
    // code, sub-objects with a dotted name, and a string list without its last line break. Giving
    // the view a font style of its own writes the font's attributes and turns ParentFont off.
    const struct {
        const char* Name;
        std::function<void(TTestView&)> Change;
        std::string Expected;
    } rows[] = {
        { "Boolean", [](TTestView& v) { v.Flag = true; }, " Flag=\"True\"" },
        { "enumeration", [](TTestView& v) { v.Kind = TTestKind::tkThird; }, " Kind=\"tkThird\"" },
        { "set", [](TTestView& v) { v.Styles = 5; }, " Styles=\"5\"" },
        { "restrictions", [](TTestView& v) { v.SetRestrictions(rfDontMove); }, " Restrictions=\"4\"" },
        { "char", [](TTestView& v) { v.Letter = 'A'; }, " Letter=\"65\"" },
        { "integer", [](TTestView& v) { v.Count = -7; }, " Count=\"-7\"" },
        { "float", [](TTestView& v) { v.Ratio = 0.125; }, " Ratio=\"0.125\"" },
        { "stored float", [](TTestView& v) { v.Gap = 3; }, " Gap=\"3\"" },
        { "string", [](TTestView& v) { v.Caption = "a<b"; }, " Caption=\"a&#60;b\"" },
        { "wide string", [](TTestView& v) { v.Wide = u"w"; }, " Wide=\"w\"" },
        { "variant", [](TTestView& v) { v.Value = TVariant(int32_t { 12 }); }, " Value=\"12\"" },
        { "string list", [](TTestView& v) { v.Lines.SetText("a\r\nb\r\n"); }, " Lines.Text=\"a&#13;&#10;b\"" },
        { "sub-object", [](TTestView& v) { v.Frame.Typ = 15; }, " Frame.Typ=\"15\"" },
        { "own font", [](TTestView& v) { v.GetFont().SetStyle(fsBold); },
          " Font.Color=\"0\" Font.Height=\"-13\" Font.Name=\"Arial\" Font.Style=\"1\" ParentFont=\"False\"" },
        { "hidden", [](TTestView& v) { v.SetVisible(false); }, " Visible=\"False\"" },
        { "tag", [](TTestView& v) { v.SetTag(9); }, " Tag=\"9\"" },
    };
    const std::string base = Attributes(&view);
    for (const auto& row : rows) {
        TTestView changed(nullptr);
        row.Change(changed);
        std::string attributes = Attributes(&changed);
        EXPECT_NE(attributes.find(row.Expected), std::string::npos) << row.Name << ": " << attributes;
        // When the unchanged view does not write the attribute, the text may grow by exactly the
        // expected piece, which shows that nothing else was touched. Ratio is already there as
        // "0", so its length is not compared.
        if (base.find(row.Expected.substr(0, row.Expected.find('='))) == std::string::npos) {
            EXPECT_EQ(attributes.size(), base.size() + row.Expected.size()) << row.Name << ": " << attributes;
        }
    }
    // An empty string is never written, even with the defaults.
    std::string all = Attributes(&view, true);
    // Asking for defaults brings in a False that is otherwise left out.
    EXPECT_NE(all.find(" Flag=\"False\""), std::string::npos) << all;
    EXPECT_EQ(all.find("Caption"), std::string::npos) << all;
}

TEST_F(TemplateFormat, FloatsAreWrittenWithAPointWhateverTheLocale)
{
    // The settings belong to the whole process, so they are kept here to be put back.
    TFormatSettings saved = FormatSettings();
    TFormatSettings russian = saved;
    russian.DecimalSeparator = ",";
    SetFormatSettings(russian);
    TTestView view(nullptr);
    view.Ratio = 1.0 / 3;
    std::string attributes = Attributes(&view);
    TTestView back(nullptr);
    TvezXMLSerializer serializer(nullptr);
    // Both separators are read whatever the current one is: "2,5" gives 2.5, and "1.25" gives 1.25
    // although the separator is now a comma.
    serializer.XMLToObj(" Ratio=\"2,5\" Left=\"1.25\"", &back);
    // Put back before the checks, so later tests do not run with the comma.
    SetFormatSettings(saved);
    // One third is cut to fifteen significant digits, and the point stays although the separator
    // is a comma.
    EXPECT_NE(attributes.find(" Ratio=\"0.333333333333333\""), std::string::npos) << attributes;
    EXPECT_EQ(back.Ratio, 2.5);
    EXPECT_EQ(back.GetLeft(), 1.25);
    // The exponent is written with a capital E and without a plus sign.
    EXPECT_EQ(vezTemplateFloat(1e20), "1E20");
}

// A template number is the platform's fifteen-digit text with a point,
// whatever the way it is made: plain values, values that round up to the
// next power of ten, the edges of the exponent form, signs, zero and
// values no number holds; and many values of a page's layout.
TEST_F(TemplateFormat, FloatsAreTheFifteenDigitTextWithAPoint)
{
    TFormatSettings saved = FormatSettings();
    TFormatSettings russian = saved;
    russian.DecimalSeparator = ",";
    // Builds the reference from the platform's general conversion, which follows the current
    // separator, and then turns a comma into a point. It must be called while the settings under
    // test are active.
    auto expected = [](double value) {
        std::string text = FloatToStr(value, 15);
        if (size_t at = text.find(','); at != std::string::npos)
            text[at] = '.';
        return text;
    };
    // 999999999999999.9 has sixteen digits, so rounding to fifteen carries it up to 1e15, whereas
    // 999999999999999.0 still fits. 0.0001 and 0.00001 lie around the lower edge of the exponent
    // form.
    const double table[] = { 0.0, -0.0, 1, -1, 18.9, 3.77952755905512, 1.0 / 3, 2.0 / 3, 0.1, 0.0001, 0.00001,
        0.000123456789012345678, 999999999999999.0, 999999999999999.9, 1e15, 123456789012345.6, 1e14 + 0.5, -37.8,
        1e20, 1e-20, 5e-324, 1.7976931348623157e308, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    // The fixed seed makes a failing value come back on the next run.
    std::mt19937_64 random(41);
    std::vector<double> values(std::begin(table), std::end(table));
    for (int i = 0; i < 20000; ++i) {
        // Page layout: tenths of a millimetre in pixels, summed row by row.
        values.push_back(static_cast<double>(random() % 200000) * 0.377952755905512);
        // Shifting by 11 leaves 53 random bits, which a double holds exactly. The power of two
        // runs from -80 to 39, so the values spread from tiny fractions to numbers far beyond
        // fifteen digits.
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 80));
    }
    for (const TFormatSettings& settings : { saved, russian }) {
        SetFormatSettings(settings);
        // Comparing texts and not numbers also covers NaN, which never equals itself, and the sign
        // of zero.
        for (double value : values)
            ASSERT_EQ(vezTemplateFloat(value), expected(value)) << value;
    }
    SetFormatSettings(saved);
}

TEST_F(TemplateFormat, ReadingAttributes)
{
    TTestView view(nullptr);
    TvezXMLSerializer serializer(nullptr);
    // An enumeration may be given by its number, counted from 0, so Kind 1 is tkSecond. Names that
    // match no property, even deep in a dotted path, are passed over without an error line. Short
    // names such as l and h set the left and the height, and blanks around the equals sign are
    // allowed.
    serializer.XMLToObj(" Kind=\"1\" Flag=\"True\" Styles=\"5\" Font.Style=\"1\" Frame.Typ=\"15\" Nothing=\"1\""
                        " Frame.Nothing.Typ=\"3\" Lines.Text=\"a&#13;&#10;b\" l=\"1.5\" t=\"2\" w=\"3\" h=\"4\""
                        " u=\"&#208;&#176;\" Caption = \"x\"",
                        &view);
    EXPECT_TRUE(serializer.GetErrorList().Count() == 0) << serializer.GetErrorList().GetText();
    EXPECT_EQ(view.Kind, TTestKind::tkSecond);
    EXPECT_TRUE(view.Flag);
    EXPECT_EQ(view.Styles, 5u);
    EXPECT_EQ(view.GetFont().GetStyle(), static_cast<TFontStyles>(fsBold));
    EXPECT_EQ(view.Frame.Typ, 15);
    // The text held no final line break; the list adds one when it gives its text back.
    EXPECT_EQ(view.Lines.GetText(), "a\r\nb\r\n");
    EXPECT_EQ(view.GetLeft(), 1.5);
    EXPECT_EQ(view.GetHeight(), 4);
    EXPECT_EQ(view.Caption, "x");
}

TEST_F(TemplateFormat, BadValuesBecomeErrorLinesAndTheRestLoads)
{
    // The standard C conversions would accept nan, inf and 0x10, so the reader has to refuse them
    // itself. 1e999 is too large for a double and counts as an error, not as infinity.
    const struct {
        const char* Attribute;
        const char* Error;
    } rows[] = {
        { "Ratio=\"nan\"", "'nan' is not a valid floating point value" },
        { "Ratio=\"inf\"", "'inf' is not a valid floating point value" },
        { "Ratio=\"0x10\"", "'0x10' is not a valid floating point value" },
        { "Ratio=\"1e999\"", "'1e999' is not a valid floating point value" },
        { "l=\"1.2.3\"", "'1.2.3' is not a valid floating point value" },
        { "Kind=\"tkFourth\"", "'tkFourth' is no value of TTestKind for Kind" },
        { "Kind=\"7\"", "'7' is no value of TTestKind for Kind" },
        { "Count=\"12a\"", "'12a' is not a valid integer value" },
        { "PropData=\"0A1\"", "PropData of TTestView: Hexadecimal text of odd length 3" },
        { "PropData=\"ZZ\"", "PropData of TTestView: No hexadecimal digit at offset 0" },
    };
    for (const auto& row : rows) {
        TTestView view(nullptr);
        TvezXMLSerializer serializer(nullptr);
        // Caption comes after the faulty attribute, so it shows that reading goes on behind the
        // error.
        serializer.XMLToObj(std::string(" ") + row.Attribute + " Caption=\"kept\"", &view);
        EXPECT_EQ(Errors(serializer.GetErrorList()), std::vector<std::string> { row.Error }) << row.Attribute;
        EXPECT_EQ(view.Caption, "kept") << row.Attribute;
        // A refused value leaves the property as it was, here at 0.
        EXPECT_EQ(view.Ratio, 0) << row.Attribute;
    }
    // Integers beyond their type are clamped.
    TTestView view(nullptr);
    TvezXMLSerializer serializer(nullptr);
    // Count ends at the largest 32-bit integer and Letter at 0, because a character code cannot be
    // negative. Of 255 the set keeps 15, the four bits it has members for.
    serializer.XMLToObj(" Count=\"99999999999999999999\" Letter=\"-5\" Styles=\"255\"", &view);
    EXPECT_EQ(serializer.GetErrorList().Count(), 0);
    EXPECT_EQ(view.Count, 2147483647);
    EXPECT_EQ(view.Letter, 0);
    EXPECT_EQ(view.Styles, 15u);
}

// An integer may stand between blanks with one sign; beyond 64 bits it is
// taken as the end of its type its sign points to; anything else is an
// error line and the value is left.
TEST_F(TemplateFormat, IntegerTextsAreReadBetweenBlanksWithOneSign)
{
    // The row with -0012 shows that leading zeros do not mean octal. A tab is not a blank here,
    // and no blank may stand between the sign and the digits. Since -1 marks an error line, it
    // cannot be used as an expected value.
    const struct {
        const char* Text;
        int Count; // -1: an error line
    } rows[] = {
        { "7", 7 },
        { "  7  ", 7 },
        { "+7", 7 },
        { " -0012 ", -12 },
        { "-99999999999999999999", -2147483647 - 1 },
        { "+99999999999999999999 ", 2147483647 },
        { "", -1 },
        { "   ", -1 },
        { "+", -1 },
        { "- 5", -1 },
        { "+-5", -1 },
        { "--5", -1 },
        { "5 5", -1 },
        { "\t5", -1 },
        { "0x10", -1 },
    };
    for (const auto& row : rows) {
        TTestView view(nullptr);
        // Starts from neither 0 nor an expected value, so an untouched property can be told from
        // one that was set or cleared.
        view.Count = 3;
        TvezXMLSerializer serializer(nullptr);
        serializer.XMLToObj(std::string(" Count=\"") + row.Text + "\"", &view);
        if (row.Count == -1) {
            EXPECT_EQ(Errors(serializer.GetErrorList()),
                std::vector<std::string> { "'" + std::string(row.Text) + "' is not a valid integer value" })
                << row.Text;
            EXPECT_EQ(view.Count, 3) << row.Text;
        } else {
            EXPECT_EQ(serializer.GetErrorList().Count(), 0) << row.Text;
            EXPECT_EQ(view.Count, row.Count) << row.Text;
        }
    }
}

TEST_F(TemplateFormat, TreeRoundTrip)
{
    TTestReport report;
    TTestView* view = Sample(report);
    view->Caption = "Итог";
    view->Lines.SetText("one\r\ntwo\r\n");
    // One item gets just a caption and the other just a value. The items are not attributes of
    // their own; they travel in PropData.
    static_cast<TTestItem*>(view->Items().Add())->Caption = "first";
    static_cast<TTestItem*>(view->Items().Add())->Value = 5;
    std::string xml = Save(report);
    // Name first below the root; the text object's text in UTF-8; every
    // other string in Windows-1251; "PropData" last.
    EXPECT_NE(xml.find("<TTestView Name=\"Memo1\" Left=\"5\" Top=\"1.5\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("Text=\"Hello&#13;&#10;World\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("Caption=\"" + Utf8ToCp1251("Итог") + "\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("Link=\"Memo2\""), std::string::npos) << xml;
    size_t propData = xml.find("PropData=\"");
    ASSERT_NE(propData, std::string::npos);
    // Skips the ten characters of PropData=" and finds the closing quote. It must also be where
    // "/> begins, so no attribute follows PropData.
    EXPECT_EQ(xml.find("\"/>", propData), xml.find('"', propData + 10)) << xml;

    TTestReport copy;
    Load(copy, xml);
    EXPECT_EQ(copy.GetErrors().Count(), 0) << copy.GetErrors().GetText();
    auto* memo = dynamic_cast<TTestView*>(copy.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Memo, u"Hello\r\nWorld");
    EXPECT_EQ(memo->Caption, "Итог");
    EXPECT_EQ(memo->Lines.GetText(), "one\r\ntwo\r\n");
    EXPECT_EQ(memo->GetTop(), 1.5);
    // Compared with the copy's own Memo2, so the link must not point into the source tree.
    EXPECT_EQ(memo->Link, copy.FindObject("Memo2"));
    ASSERT_EQ(memo->Items().GetCount(), 2);
    EXPECT_EQ(static_cast<TTestItem*>(memo->Items().GetItem(0))->Caption, "first");
    EXPECT_EQ(static_cast<TTestItem*>(memo->Items().GetItem(1))->Value, 5);
    // The report at the root owns the view, although the view stands in a band.
    EXPECT_EQ(memo->GetOwner(), &copy);
    EXPECT_FALSE(memo->GetIsLoading());
    // Saving the copy gives the same bytes, so a load and save does not change a template.
    EXPECT_EQ(Save(copy), xml);
}

TEST_F(TemplateFormat, CharactersWindows1251LacksAreNumericEntities)
{
    TTestReport report;
    TTestView* view = Sample(report);
    // The two ideographs have no place in Windows-1251 and become entities 26085 and 26412. The
    // euro sign does have one and is written as a plain byte.
    view->Caption = "日本 и €";
    view->SetDescriptionText("Описание");
    std::string xml = Save(report);
    EXPECT_NE(xml.find("Caption=\"&#26085;&#26412; " + Utf8ToCp1251("и €") + "\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("Description=\"" + Utf8ToCp1251("Описание") + "\""), std::string::npos) << xml;
    TTestReport copy;
    Load(copy, xml);
    auto* memo = dynamic_cast<TTestView*>(copy.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Caption, "日本 и €");
    EXPECT_EQ(memo->GetDescriptionText(), "Описание");
}

TEST_F(TemplateFormat, ReferencesResolveAfterTheWholeTreeWithAClassCheck)
{
    // A refers to B before B exists, and the two bands name each other. "nil" stands for no
    // reference, and the unknown name Nobody leaves no error line.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                            "<TTestReport>"
                            "<TTestReportPage Name=\"Page1\">"
                            "<TTestBand Name=\"Band1\" Child=\"Band2\"/>"
                            "<TTestBand Name=\"Band2\" Child=\"Band1\"/>"
                            "<TTestView Name=\"A\" Link=\"B\" Band=\"B\"/>"
                            "<TTestView Name=\"B\" Link=\"nil\" Band=\"Band2\"/>"
                            "<TTestView Name=\"C\" Link=\"Nobody\"/>"
                            "</TTestReportPage></TTestReport>";
    TTestReport report;
    Load(report, xml);
    auto* a = dynamic_cast<TTestView*>(report.FindObject("A"));
    auto* b = dynamic_cast<TTestView*>(report.FindObject("B"));
    auto* band1 = dynamic_cast<TTestBand*>(report.FindObject("Band1"));
    ASSERT_TRUE(a && b && band1);
    EXPECT_EQ(a->Link, b);
    // B exists but is a view and not a band, so the reference is refused and stays null.
    EXPECT_EQ(a->Band, nullptr);
    EXPECT_EQ(b->Band, report.FindObject("Band2"));
    // Band1 takes Band2 as its child first. Accepting Band1 as the child of Band2 as well would
    // make a chain without an end, so that second step is refused.
    EXPECT_EQ(band1->GetChild(), report.FindObject("Band2"));
    EXPECT_EQ(Errors(report.GetErrors()),
              (std::vector<std::string> { "Band of TTestView cannot refer to TTestView B",
                                          "Child of Band2 would make a loop of bands" }));
}

TEST_F(TemplateFormat, ElementsThatAreRefused)
{
    const std::string cant = vezResources().Get("xrCantFindClass");
    // Objects lists the names the report holds after loading, in order, and Errors the lines
    // noted. An unknown class drops its children too, so Inner is missing, but its neighbour V
    // still loads. An object with a duplicate name is kept with an empty name, which gives the two
    // "" entries; "v" clashes with "V" because case does not count. An inherited element whose
    // object is absent is skipped with its children and without an error.
    const struct {
        const char* Name;
        const char* Body;
        std::vector<std::string> Objects;
        std::vector<std::string> Errors;
    } rows[] = {
        { "unknown class with its children",
          "<TTestReportPage Name=\"P\"><TFooView Name=\"F\"><TTestView Name=\"Inner\"/></TFooView>"
          "<TTestView Name=\"V\"/></TTestReportPage>",
          { "P", "V" }, { cant + " TFooView" } },
        { "not a component", "<TTestReportPage Name=\"P\"><TTestFrame Name=\"F\"/></TTestReportPage>", { "P" },
          { "TTestFrame is no report object" } },
        { "view on a report page", "<TTestReportPage Name=\"P\"><TTestView Name=\"V\"/></TTestReportPage>",
          { "P", "V" }, {} },
        { "control in a container control",
          "<TTestDialogPage Name=\"D\"><TTestContainer Name=\"C\"><TTestDialogControl Name=\"E\"/></TTestContainer>"
          "</TTestDialogPage>",
          { "D", "C", "E" }, {} },
        { "dialog component on a dialog page",
          "<TTestDialogPage Name=\"D\"><TTestDialogComponent Name=\"Q\"/></TTestDialogPage>", { "D", "Q" }, {} },
        { "dialog component beside the pages", "<TTestDialogComponent Name=\"Q\"/>", { "Q" }, {} },
        { "band in a band",
          "<TTestReportPage Name=\"P\"><TTestBand Name=\"B\"><TTestBand Name=\"Inner\"/></TTestBand></TTestReportPage>",
          { "P", "B" }, { "TTestBand Inner cannot stand in TTestBand B: a band belongs to a report page" } },
        { "page in a page",
          "<TTestReportPage Name=\"P\"><TTestReportPage Name=\"Inner\"/></TTestReportPage>", { "P" },
          { "TTestReportPage Inner cannot stand in TTestReportPage P: a page belongs to the report" } },
        { "view straight under the report", "<TTestView Name=\"V\"/>", {},
          { "TTestView V cannot stand in TTestReport: only pages, bands, dialog controls and containers hold objects" } },
        { "report below the root", "<TTestReportPage Name=\"P\"><TTestReport Name=\"R\"/></TTestReportPage>", { "P" },
          { "TTestReport R cannot stand in TTestReportPage P: a report is only the root" } },
        { "duplicate name",
          "<TTestReportPage Name=\"P\"><TTestView Name=\"V\"/><TTestView Name=\"v\" Caption=\"kept\"/>"
          "<TTestView Name=\"P\"/></TTestReportPage>",
          { "P", "V", "", "" }, { vezResources().Get("prDupl") + ": P", vezResources().Get("prDupl") + ": v" } },
        { "inherited without its object", "<inherited Name=\"Gone\"><TTestView Name=\"V\"/></inherited>", {}, {} },
    };
    for (const auto& row : rows) {
        // A new report for each row keeps objects and error lines apart.
        TTestReport report;
        Load(report, std::string("<TTestReport>") + row.Body + "</TTestReport>");
        std::vector<std::string> names;
        for (TvezComponent* object : report.GetAllObjects())
            names.push_back(object->GetName());
        EXPECT_EQ(names, row.Objects) << row.Name;
        EXPECT_EQ(Errors(report.GetErrors()), row.Errors) << row.Name;
    }
}

TEST_F(TemplateFormat, MalformedTemplateLeavesTheTreeUntouched)
{
    TTestReport report;
    Sample(report);
    const std::string before = Save(report);
    // The first text opens a page before it breaks off. Building objects while parsing would leave
    // that page behind, so the whole text has to be parsed before the tree is changed.
    for (const char* bad : { "<TTestReport><TTestReportPage Name=\"P\">", "", "<a></b>", "not xml at all" }) {
        TMemoryStream stream;
        stream.WriteBuffer(bad, static_cast<int64_t>(std::string(bad).size()));
        // Writing leaves the position at the end, so the stream is set back to its start for
        // reading.
        stream.SetPosition(0);
        EXPECT_THROW(report.LoadFromStream(stream), TvezInvalidXMLException) << bad;
        EXPECT_EQ(Save(report), before) << bad;
        // The report must not keep a pointer to the serializer of the read that failed.
        EXPECT_EQ(report.GetCurrentSerializer(), nullptr);
    }
}

TEST_F(TemplateFormat, InheritedObjectsAreReusedAndWrittenAsInherited)
{
    TTestReport report;
    TTestView* view = Sample(report);
    // An object marked as ancestor is written as an "inherited" element, with its name and no
    // class. On loading, the name finds the existing object.
    view->SetAncestor(true);
    auto* page = report.FindObject("Page1");
    page->SetAncestor(true);
    report.FindObject("Band1")->SetAncestor(true);
    std::string xml = Save(report);
    EXPECT_NE(xml.find("<inherited Name=\"Memo1\""), std::string::npos) << xml;
    // Changed after saving, so the later 5 can only come from the template.
    view->SetLeft(77);
    Load(report, xml);
    // The same pointer shows that the object was reused and not replaced by a new one.
    EXPECT_EQ(report.FindObject("Memo1"), view);
    EXPECT_EQ(view->GetLeft(), 5);
    EXPECT_NE(report.FindObject("Memo2"), nullptr);
}

TEST_F(TemplateFormat, AncestorValuesAreLeftOut)
{
    TTestReport report;
    TTestView* view = Sample(report);
    TTestView ancestor(nullptr);
    ancestor.SetBounds(5, 1.5, 100, 20);
    ancestor.Caption = "same";
    // Lacks the final line break that the view's text has. The template would not write that
    // break, so it must not count as a difference.
    ancestor.Memo = u"Hello\r\nWorld";
    view->Caption = "same";
    // The test report looks up the ancestor by the object's name, so the key must match Memo1.
    report.Ancestors["Memo1"] = &ancestor;
    std::string xml = Save(report);
    size_t at = xml.find("Name=\"Memo1\"");
    // Takes the text from the name up to the end of the element. Only Link differs from the
    // ancestor, so nothing else remains, not even the floats that are otherwise always written.
    std::string element = xml.substr(at, xml.find("/>", at) - at);
    EXPECT_EQ(element, "Name=\"Memo1\" Link=\"Memo2\"");
}

TEST_F(TemplateFormat, ReportlessLoadKeepsItsErrors)
{
    // There is no report above this page, so error lines have nowhere to go but the list passed to
    // LoadFromStream.
    TTestReportPage page(nullptr);
    TStringList errors;
    TMemoryStream stream;
    std::string xml = kHeader + "<TTestReportPage><TFoo/><TTestBand Name=\"B\"><TTestView Name=\"V\" Ratio=\"x\"/></TTestBand>"
                      "</TTestReportPage>";
    stream.WriteBuffer(xml.data(), static_cast<int64_t>(xml.size()));
    stream.SetPosition(0);
    page.LoadFromStream(stream, &errors);
    // The lines are not in the order of the text: TFoo stands first in the template, but its line
    // comes second.
    EXPECT_EQ(Errors(errors), (std::vector<std::string> { "'x' is not a valid floating point value",
                                                          vezResources().Get("xrCantFindClass") + " TFoo" }));
    EXPECT_NE(page.FindObject("V"), nullptr);
    // Without a report at the root there is no owner to give the view.
    EXPECT_EQ(page.FindObject("V")->GetOwner(), nullptr);
}

TEST_F(TemplateFormat, ComponentStringsAndAssign)
{
    TTestReport report;
    TTestView* view = Sample(report);
    view->Caption = "c";
    TvezXMLSerializer serializer(nullptr);
    std::string text = serializer.WriteComponentStr(view);
    // The class name is followed directly by Left, where an element of a tree has Name.
    EXPECT_EQ(text.rfind("TTestView Left=\"5\"", 0), 0u) << text;
    // The caller owns the object that is returned.
    std::unique_ptr<TvezComponent> copy(serializer.ReadComponentStr(nullptr, text));
    auto* copied = dynamic_cast<TTestView*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Caption, "c");
    EXPECT_EQ(copied->GetTop(), 1.5);
    // Blank text gives null, but an unknown class name raises. Loading a tree differs here, as it
    // notes an error line and goes on.
    EXPECT_EQ(serializer.ReadComponentStr(nullptr, "   "), nullptr);
    EXPECT_THROW(serializer.ReadComponentStr(nullptr, "TNoSuch a=\"1\""), EClassNotFound);

    TTestView target(nullptr);
    target.Assign(view);
    EXPECT_EQ(target.Caption, "c");
    // The text arrives without its closing line break, just as it does through a template.
    EXPECT_EQ(target.Memo, u"Hello\r\nWorld");
}

// An object read from a stem through a plan, first while the plan is made
// and then from it, holds what the stem and text read together give, and
// the same errors are noted for each.
TEST_F(TemplateFormat, AnAttributePlanGivesWhatReadingTheWholeTextGives)
{
    TTestReport report;
    TTestView* sample = Sample(report);
    sample->Caption = "Итог <1>";
    sample->Wide = u"ж";
    sample->Value = TVariant(int32_t { 12 });
    sample->Kind = TTestKind::tkThird;
    sample->Styles = 5;
    sample->Letter = 'A';
    sample->Count = -7;
    sample->Ratio = 1.0 / 3;
    sample->Gap = 3;
    sample->Flag = true;
    sample->Align = TvezAlign::baRight;
    sample->Lines.SetText("a\r\nb\r\n");
    sample->Frame.Typ = 15;
    sample->GetFont().SetStyle(fsBold);
    static_cast<TTestItem*>(sample->Items().Add())->Caption = "first";
    TvezXMLSerializer writer(nullptr);
    // The reference as a page's source object may hold one.
    const std::string written = writer.WriteComponentStr(sample) + " Link=\"Memo2\"";
    // Makes sure the stem holds defined data; without it the first row would not test that part of
    // a plan.
    ASSERT_NE(written.find(" PropData=\""), std::string::npos) << written;

    // In a stem broken off inside a value, the open quote runs on into the text after it, so the
    // two can only be read as one string. Such a stem is not planned, and neither is one that
    // starts with a blank instead of its class name. The result must be the same either way.
    const struct {
        const char* Name;
        std::string Stem;
        std::vector<std::string> Texts;
        // Whether the stem is read through the plan, not as text.
        bool Planned;
    } rows[] = {
        { "every kind, a reference and defined data", written,
          { "l=\"1.25\" t=\"2\" w=\"3\" h=\"4\" u=\"&#208;&#176;\"", "l=\"7\" u=\"b\" Caption=\"other\"", "" }, true },
        { "short forms in the stem", "TTestView l=\"7\" t=\"-1.5\" w=\"1e3\" h=\"0.1\" x=\"&#224;\" u=\"d\"",
          { "Count=\"3\"", "" }, true },
        { "values of no use", "TTestView Ratio=\"nan\" Kind=\"tkFourth\" Count=\"12a\" l=\"1.2.3\" PropData=\"0A1\" Caption=\"kept\"",
          { "Flag=\"True\"", "" }, true },
        { "names of nothing", "TTestView Nothing=\"1\" Frame.Nothing.Typ=\"3\" Caption.X=\"1\" Font.Name=\"Courier New\" Name=\"N\"",
          { "", "Frame.Typ=\"2\"" }, true },
        { "a value the text sets again", "TTestView Caption=\"stem\" Frame.Typ=\"1\" Lines.Text=\"x\"",
          { "Caption=\"text\" Frame.Typ=\"9\" Lines.Text=\"y\"" }, true },
        { "a class name alone", "TTestView", { "Count=\"3\"", "" }, true },
        { "a stem broken off", "TTestView Caption=\"open", { "Flag=\"True\" Count=\"1\"", "" }, false },
        { "a stem without its class name", " TTestView Caption=\"x\"", { "Flag=\"True\"" }, false },
    };
    for (const auto& row : rows) {
        // One plan serves the texts of its row in turn, so values of an earlier text must not stay
        // in it.
        TvezAttributePlan plan;
        for (const std::string& text : row.Texts) {
            // Twice for each text: the plan is made on the first object and
            // then used.
            for (int round = 0; round < 2; ++round) {
                TvezXMLSerializer whole(nullptr);
                // References are looked up by name below this component; Link needs it to find
                // Memo2.
                whole.SetOwnerComponent(&report);
                std::unique_ptr<TvezComponent> expected(whole.ReadComponentStr(nullptr, row.Stem + " " + text));
                TvezXMLSerializer planned(nullptr);
                planned.SetOwnerComponent(&report);
                std::unique_ptr<TvezComponent> got(planned.ReadComponentStr(nullptr, row.Stem, text, plan));
                ASSERT_NE(expected, nullptr) << row.Name;
                ASSERT_NE(got, nullptr) << row.Name;
                // The snapshot compares the objects as a whole, and the next line compares the
                // errors, which must be noted again when the plan is reused.
                EXPECT_EQ(ObjectSnapshot(*got), ObjectSnapshot(*expected)) << row.Name << " / " << text;
                EXPECT_EQ(Errors(planned.GetErrorList()), Errors(whole.GetErrorList())) << row.Name << " / " << text;
            }
        }
        // The reading that makes the plan counts as a use too: three texts read twice give 6. A
        // stem that cannot be planned stays at 0.
        EXPECT_EQ(plan.GetUses(), row.Planned ? 2 * static_cast<int>(row.Texts.size()) : 0) << row.Name;
        // A plan also remembers a stem it could not use, so the attempt need not be repeated.
        EXPECT_EQ(plan.IsFor(row.Stem), true) << row.Name;
    }

    // The link was found by its name and the defined data read.
    TvezAttributePlan plan;
    TvezXMLSerializer serializer(nullptr);
    serializer.SetOwnerComponent(&report);
    std::unique_ptr<TvezComponent> copy(serializer.ReadComponentStr(nullptr, written, "", plan));
    auto* view = dynamic_cast<TTestView*>(copy.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Link, sample->Link);
    EXPECT_EQ(view->Items().GetCount(), 1);
    EXPECT_EQ(view->Caption, "Итог <1>");
    EXPECT_EQ(view->Count, -7);

    // A plan holds while the published properties stay as they are.
    ASSERT_TRUE(plan.IsFor(written));
    // The stem is compared exactly; one more blank already makes it another stem.
    EXPECT_FALSE(plan.IsFor(written + " "));
    // Publishing a property changes what the attribute names may refer to, so the plan must stop
    // being valid even though its stem is the same.
    vezPublish::Visible(TClassRef::Of<TTestView>());
    EXPECT_FALSE(plan.IsFor(written));
    std::unique_ptr<TvezComponent> again(serializer.ReadComponentStr(nullptr, written, "", plan));
    EXPECT_TRUE(plan.IsFor(written));
    // The plan was made anew on this read, and its count started again with it.
    EXPECT_EQ(plan.GetUses(), 1);
    EXPECT_EQ(ObjectSnapshot(*again), ObjectSnapshot(*copy));
}

TEST_F(TemplateFormat, XmllintAcceptsTheTemplate)
{
    TTestReport report;
    Sample(report);
    TTestView* view = dynamic_cast<TTestView*>(report.FindObject("Memo1"));
    // These characters would break the attribute or the element if they were written unescaped.
    view->Caption = "a & \"b\" <c>";
    TTempFolder folder("vez-template");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // xmllint opens it. Binary mode keeps the bytes as saved.
    std::ofstream(folder.File("t.xml"), std::ios::binary) << Save(report);
    std::string command = "xmllint --noout '" + folder.File("t.xml") + "' 2>&1";
    // xmllint must be installed on the machine; it returns 0 when the file is well-formed.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}

// Reads a template of its own into a page of the same report when it is
// loaded, as a parent template is read while the report is. (Outside the
// anonymous namespace: its class name is its element's name.)
class TNestingView final : public TvezComponent {
public:
    using TvezComponent::TvezComponent;
    // Counts as a view, so the loader lets it stand on a report page.
    TvezTreeKind GetTreeKind() const override { return TvezTreeKind::tkView; }
    void Loaded() override
    {
        TvezComponent::Loaded();
        TvezReportLink* report = GetReport();
        // Without a target the view loads like any other component, so nothing is read outside the
        // nesting test.
        if (!report || !Target)
            return;
        // The outer read is still running here, so its serializer is the report's current one. The
        // same value must be back after the inner read.
        OuterBefore = report->GetCurrentSerializer();
        std::string xml = "<?xml version=\"1.0\"?><TTestReportPage><TNoSuchNested/></TTestReportPage>";
        TMemoryStream stream;
        stream.WriteBuffer(xml.data(), static_cast<int64_t>(xml.size()));
        stream.SetPosition(0);
        Target->LoadFromStream(stream);
        OuterAfter = report->GetCurrentSerializer();
    }

    // Static, because the loader makes the view from its class name and the test has no object to
    // hand values to beforehand.
    static inline TvezComponent* Target { nullptr };
    static inline TvezXMLSerializer* OuterBefore { nullptr };
    static inline TvezXMLSerializer* OuterAfter { nullptr };
};

namespace {

TEST(TemplateNesting, NestedReadHandsTheReportBackToTheOuterRead)
{
    RegisterTestReportClasses();
    RegisterClass(TClassRef::Of<TNestingView>());
    TTestReport report;
    report.ThreadSafeLoading = true;
    auto* other = new TTestReportPage(&report);
    other->SetName("Other");
    TNestingView::Target = other;
    // The outer and inner templates each name a different unknown class, so the error lines show
    // which read they came from.
    std::string xml = "<?xml version=\"1.0\"?><TTestReportPage><TNestingView Name=\"N\"/><TNoSuchOuter/>"
                      "</TTestReportPage>";
    auto* page = new TTestReportPage(&report);
    TMemoryStream stream;
    stream.WriteBuffer(xml.data(), static_cast<int64_t>(xml.size()));
    stream.SetPosition(0);
    page->LoadFromStream(stream);
    // The target page belongs to a report that ends with this test, so the pointer must not
    // outlive it.
    TNestingView::Target = nullptr;
    EXPECT_NE(TNestingView::OuterBefore, nullptr);
    EXPECT_EQ(TNestingView::OuterAfter, TNestingView::OuterBefore);
    // When the outer read is over too, no serializer may be left behind.
    EXPECT_EQ(report.GetCurrentSerializer(), nullptr);
    const std::string cant = vezResources().Get("xrCantFindClass");
    // The errors of both reads reach the report's list, so the inner read neither loses nor clears
    // those of the outer one.
    EXPECT_EQ(report.GetErrors().GetText(), cant + " TNoSuchNested\r\n" + cant + " TNoSuchOuter\r\n");
}

}

namespace {

// The standard collection form of older templates, its strings with bytes
// from 128 up kept as 1 and the byte less 128.
std::string OldCollection(const std::vector<std::string>& captions)
{
    TMemoryStream stream;
    {
        // The inner block ends the writer before the stream's bytes are taken.
        TWriter writer(stream);
        writer.WriteStr("Items");
        writer.WriteCollection(static_cast<int>(captions.size()), [&](TWriter& w, int index) {
            w.WriteStr("Caption");
            w.WriteString(captions[static_cast<size_t>(index)]);
            w.WriteStr("Value");
            // Values count from 1, so they show after reading that the items kept their order.
            w.WriteInteger(index + 1);
        });
    }
    return stream.Bytes();
}

TEST(TemplateCollections, OldFormDecodesHighBytesAndKeepsALoneFinalOne)
{
    RegisterTestReportClasses();
    // "Ия" in Windows-1251 is C8 FF: 1, 48 and 1, 7F in the old form.
    const std::vector<std::string> captions { "\x01\x48\x01\x7F", "ab\x01" };
    TMemoryStream bytes;
    std::string data = OldCollection(captions);
    bytes.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    TTestView view(nullptr);
    TvezXMLSerializer serializer(nullptr);
    // PropData holds the bytes as hexadecimal text, which vezStreamToString makes.
    serializer.XMLToObj(" PropData=\"" + vezStreamToString(bytes) + "\"", &view);
    EXPECT_EQ(serializer.GetErrorList().Count(), 0) << serializer.GetErrorList().GetText();
    ASSERT_EQ(view.Items().GetCount(), 2);
    EXPECT_EQ(static_cast<TTestItem*>(view.Items().GetItem(0))->Caption, "Ия");
    EXPECT_EQ(static_cast<TTestItem*>(view.Items().GetItem(0))->Value, 1);
    EXPECT_EQ(static_cast<TTestItem*>(view.Items().GetItem(1))->Caption, "ab\x01");
}

std::string HexOf(const std::string& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return vezStreamToString(stream);
}

// The two forms of a collection among the defined properties: in a template
// each item's attribute text is a long string whatever its length; the
// standard form keeps a short text short and leaves defaults out. Both
// read back.
TEST(TemplateCollections, TemplateFormAlwaysUsesLongStringsAndTheStandardFormShortOnes)
{
    RegisterTestReportClasses();
    const std::string longCaption(300, 'x');
    const std::string items = HexOf("\x05Items");
    // The literal is split after \x07 because the C of Caption is a hexadecimal digit and would
    // otherwise be read as part of the escape. The first byte is the length of the name.
    const std::string caption = HexOf("\x07" "Caption");
    struct TCase {
        const char* Name;
        bool Template;
        std::string Caption;
        std::string Expected;
    };
    // A long string has a four-byte length, lowest byte first. The attribute text for "ab" has 13
    // characters, hence 0D000000, and the one for 300 letters has 311, hence 37010000. In the
    // standard form "ab" needs one length byte, 02, while 300 letters give 2C010000.
    const std::vector<TCase> cases = {
        { "template, short text", true, "ab", items + "0101" + "0C0D000000" + HexOf(" Caption=\"ab\"") + "0000" },
        { "template, long text", true, longCaption,
          items + "0101" + "0C37010000" + HexOf(" Caption=\"" + longCaption + "\"") + "0000" },
        { "standard, short text", false, "ab", items + "0E01" + caption + "0602" + HexOf("ab") + "0000" },
        { "standard, long text", false, longCaption,
          items + "0E01" + caption + "0C2C010000" + HexOf(longCaption) + "0000" },
        // Value away from its default is written; an empty text is not.
        { "standard, values", false, "", items + "0E01" + HexOf("\x05Value") + "0207" + "0000" },
    };
    for (const TCase& c : cases) {
        TTestView view(nullptr);
        auto* item = static_cast<TTestItem*>(view.Items().Add());
        item->Caption = c.Caption;
        // Away from its default only in the row with the empty caption, so the other rows show
        // that a default value is left out.
        item->Value = c.Caption.empty() ? 7 : 0;
        TMemoryStream stream;
        // This flag on the component selects the template form; without it the writer uses the
        // standard one. It is cleared again after writing.
        view.SetIsWriting(c.Template);
        {
            TWriter writer(stream);
            writer.WriteProperties(view);
        }
        view.SetIsWriting(false);
        const std::string hex = vezStreamToString(stream);
        EXPECT_EQ(hex, c.Expected) << c.Name;

        TTestView copy(nullptr);
        TvezXMLSerializer serializer(nullptr);
        // Both forms go through the same reader, which has to recognise them from the data alone.
        serializer.XMLToObj(" PropData=\"" + hex + "\"", &copy);
        EXPECT_EQ(serializer.GetErrorList().Count(), 0) << c.Name << ": " << serializer.GetErrorList().GetText();
        ASSERT_EQ(copy.Items().GetCount(), 1) << c.Name;
        EXPECT_EQ(static_cast<TTestItem*>(copy.Items().GetItem(0))->Caption, c.Caption) << c.Name;
        EXPECT_EQ(static_cast<TTestItem*>(copy.Items().GetItem(0))->Value, item->Value) << c.Name;
    }
}

TEST(TemplateCollections, ForgedPropDataIsOneErrorLine)
{
    RegisterTestReportClasses();
    std::string data = OldCollection({ "x" });
    // A string length far beyond the bytes there are.
    std::string forged = data.substr(0, data.size() - 4) + "\xFF\xFF\xFF\x7F";
    TMemoryStream bytes;
    bytes.WriteBuffer(forged.data(), static_cast<int64_t>(forged.size()));
    TTestView view(nullptr);
    TvezXMLSerializer serializer(nullptr);
    serializer.XMLToObj(" PropData=\"" + vezStreamToString(bytes) + "\" Caption=\"kept\"", &view);
    // The damaged data must give a single line and no exception, and the attribute after it must
    // still be read.
    EXPECT_EQ(serializer.GetErrorList().Count(), 1);
    EXPECT_EQ(view.Caption, "kept");
}

}
