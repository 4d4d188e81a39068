/*
 * Checks the table that maps font names used in templates to installed families, and the charset
 * mapping that goes with it. Lookup ignores case but needs the whole name, and an unlisted name
 * comes back unchanged.
 */
#include "platform/gdi/font_substitutes.h"

#include <QFont>
#include <QRawFont>

#include <gtest/gtest.h>

#include <string>

TEST(FontSubstitutes, TemplateNamesDrawWithTheirMetricTwins)
{
    struct Case {
        std::string Name;
        std::string Family;
    };
    const Case cases[] = {
        { "Tahoma", "Liberation Sans" },
        { "tahoma", "Liberation Sans" },
        { "Arial", "Liberation Sans" },
        { "ARIAL", "Liberation Sans" },
        { "Times New Roman", "Liberation Serif" },
        { "Courier New", "Liberation Mono" },
        // Not in the table: looked up as written.
        { "Arial Black", "Arial Black" },
        { "MS Sans Serif", "MS Sans Serif" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubstituteFontFamily(c.Name), c.Family) << c.Name;
}

TEST(FontSubstitutes, EverySubstituteIsInstalled)
{
    for (const char* name : { "Tahoma", "Arial", "Times New Roman", "Courier New" }) {
        std::string family = SubstituteFontFamily(name);
        // Qt quietly picks another font when a family is missing, so a valid raw font proves
        // little; the family name it reports is what shows the substitute is really there.
        QRawFont raw = QRawFont::fromFont(QFont(QString::fromStdString(family)));
        ASSERT_TRUE(raw.isValid()) << name;
        EXPECT_EQ(raw.familyName().toStdString(), family) << name << ": install fonts-liberation2";
    }
}

TEST(FontSubstitutes, TheDefaultCharsetIsEncodedAsRussian)
{
    // Only charset 1 changes, to 204; the others stay themselves.
    const std::pair<int, int> cases[] = { { 1, 204 }, { 204, 204 }, { 0, 0 }, { 2, 2 }, { 238, 238 }, { 128, 128 } };
    for (auto [charset, encoded] : cases)
        EXPECT_EQ(EncodingCharset(charset), encoded) << charset;
}
