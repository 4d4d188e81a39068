#include "report/core/xml/xml_text.h"

#include "platform/core/date_time.h"
#include "platform/core/format_settings.h"

#include <gtest/gtest.h>

namespace {

struct TEscapeCase {
    const char* Name;
    std::string Text;
    std::string Escaped;
};

void PrintTo(const TEscapeCase& c, std::ostream* os) { *os << c.Name; }

class XmlEscaping : public testing::TestWithParam<TEscapeCase> { };

}

// Every text escapes as the table says and reads back as it was.
TEST_P(XmlEscaping, EscapesAndReadsBack)
{
    const TEscapeCase& c = GetParam();
    EXPECT_EQ(vezStrToXML(c.Text), c.Escaped);
    EXPECT_EQ(vezXMLToStr(c.Escaped), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Table, XmlEscaping,
    testing::Values(
        TEscapeCase { "lessThan", "a<b", "a&#60;b" },
        TEscapeCase { "greaterThan", "a>b", "a&#62;b" },
        TEscapeCase { "ampersand", "a&b", "a&#38;b" },
        TEscapeCase { "quote", "say \"hi\"", "say &#34;hi&#34;" },
        TEscapeCase { "lineBreaks", "a\r\nb", "a&#13;&#10;b" },
        // The six characters come back as six characters, not one quote.
        TEscapeCase { "literalQuotEntity", "&quot;", "&#38;quot;" },
        TEscapeCase { "literalNumericEntity", "x&#65;y", "x&#38;#65;y" },
        TEscapeCase { "bytesAboveAsciiStay", "Ёж\xC0", "Ёж\xC0" },
        TEscapeCase { "tabStays", "a\tb", "a\tb" },
        TEscapeCase { "empty", "", "" }),
    [](const testing::TestParamInfo<TEscapeCase>& info) { return info.param.Name; });

TEST(XmlUnescaping, EntitiesAndWhatStays)
{
    const std::pair<std::string, std::string> cases[] = {
        { "&#13;&#10;", "\r\n" },
        { "&quot;", "\"" },
        { "a & b", "a & b" },
        { "&amp;", "&amp;" },
        { "&#65;", "A" },
        { "&#1071;", "Я" },
        { "&#233;", "é" },
        { "&#128512;", "\xF0\x9F\x98\x80" },       // 0x1F600
        { "&#00065;", "A" },                       // leading zeros are still decimal
        { "&#38;#65;", "&#65;" },                  // a produced "&" is not read again
        { "&#12", "&#12" },                        // no ";" behind: kept as it stands
        { "ab&#65", "ab&#65" },
        { "&#", "&#" },
        { "&", "&" },
    };
    for (const auto& [escaped, text] : cases)
        EXPECT_EQ(vezXMLToStr(escaped), text) << escaped;
}

TEST(XmlUnescaping, NumbersThatNameNoCharacterAreAFormatError)
{
    for (std::string escaped : { "&#0;", "&#55296;", "&#1114112;", "&#12345678901234567890;", "&#x41;",
                                 "&#;x", "&#-1;", "&#6 5;" }) {
        try {
            vezXMLToStr(escaped);
            ADD_FAILURE() << escaped;
        } catch (const TvezInvalidXMLException& e) {
            EXPECT_STREQ(e.what(), "Invalid file format");
        }
    }
}

TEST(XmlValue, VariantsAsAttributeText)
{
    EXPECT_EQ(vezValueToXML(TVariant(-12)), "-12");
    EXPECT_EQ(vezValueToXML(TVariant(true)), "1");
    EXPECT_EQ(vezValueToXML(TVariant(false)), "0");
    EXPECT_EQ(vezValueToXML(TVariant(2.5)), "2,5"); // the Russian decimal separator the tests pin
    EXPECT_EQ(vezValueToXML(TVariant(std::string("a<\"b\""))), "a&#60;&#34;b&#34;");
    EXPECT_EQ(vezValueToXML(TVariant(std::u16string(u"&"))), "&#38;");
    EXPECT_EQ(vezValueToXML(TVariant()), "");
    EXPECT_EQ(vezValueToXML(Null()), "");
}

// A template's string value is escaped by the templates' own rules, which
// leave a tab and the control characters other than LF and CR as they are
// (the script engine's XML would write them as references).
TEST(XmlValue, StringsFollowTheTemplatesEscaping)
{
    EXPECT_EQ(vezValueToXML(TVariant(std::string("a\tb\x01" "c\nd"))), "a\tb\x01" "c&#10;d");
}

// A date is written as its date alone in the short date format: the time of
// day is left out, where DateTimeToStr would add it.
TEST(XmlValue, ADateIsWrittenWithoutItsTimeOfDay)
{
    TDateTime afternoon = 0;
    TDateTime midnight = 0;
    TDateTime beforeEpoch = 0;
    ASSERT_TRUE(TryEncodeDateTime(2024, 3, 15, 13, 45, 10, 0, afternoon));
    ASSERT_TRUE(TryEncodeDate(2024, 3, 15, midnight));
    ASSERT_TRUE(TryEncodeDateTime(1899, 12, 29, 18, 0, 0, 0, beforeEpoch));
    EXPECT_EQ(vezValueToXML(VarFromDateTime(afternoon)), "15.03.2024");
    EXPECT_EQ(vezValueToXML(VarFromDateTime(midnight)), "15.03.2024");
    EXPECT_EQ(vezValueToXML(VarFromDateTime(beforeEpoch)), "29.12.1899");
    EXPECT_EQ(DateTimeToStr(afternoon), "15.03.2024 13:45:10");
}

TEST(XmlAttributeCodePage, Windows1251KeepsCyrillicAsBytesAndOthersAsEntities)
{
    EXPECT_EQ(vezTextToAttr("Привет é<", TvezXMLCodePage::Cp1251), "\xCF\xF0\xE8\xE2\xE5\xF2 &#233;&#60;");
    EXPECT_EQ(vezAttrToText("\xCF\xF0\xE8\xE2\xE5\xF2 &#233;&#60;", TvezXMLCodePage::Cp1251), "Привет é<");
    EXPECT_EQ(vezTextToAttr("Привет é<", TvezXMLCodePage::Utf8), "Привет é&#60;");
    EXPECT_EQ(vezAttrToText("Привет é&#60;", TvezXMLCodePage::Utf8), "Привет é<");
    EXPECT_EQ(vezTextToAttr("\xF0\x9F\x98\x80", TvezXMLCodePage::Cp1251), "&#128512;");
}
