#include "platform/gdi/canvas.h"
#include "platform/gdi/form_fonts.h"
#include "tests/support/temp_folder.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using Names = std::vector<std::string>;

std::string ReadAll(const std::string& file)
{
    std::ifstream in(file);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The face a form's font of that name is drawn with.
std::string DrawnFamily(const std::string& name, TFontStyles style = 0, int size = 8)
{
    TFont font;
    font.SetName(name);
    font.SetStyle(style);
    font.SetSize(size);
    return QFontInfo(TCanvas::ToQFont(font)).family().toStdString();
}

// Each case starts with none of the program's fonts registered and no
// substitutes, as a fresh process would, and leaves none behind.
class FormFonts : public testing::Test {
protected:
    void SetUp() override { Forget(); }
    void TearDown() override { Forget(); }
    static void Forget()
    {
        QFontDatabase::removeAllApplicationFonts();
        for (const char* name : { "MS Sans Serif", "Tahoma" })
            QFont::removeSubstitutions(QString::fromLatin1(name));
    }
};

TEST_F(FormFonts, TheFormsFontNamesDrawWithTheirOwnFaces)
{
    TTempFolder folder;
    std::string log = folder.File("vesk.log");
    std::ofstream(log).close();

    TFormFontsResult result = RegisterFormFonts(DefaultFormFontFolder, log);

    EXPECT_EQ(result.Registered, (Names { "MS Sans Serif", "Tahoma" }));
    EXPECT_TRUE(result.Substituted.empty());
    EXPECT_EQ(DrawnFamily("MS Sans Serif"), "MS Sans Serif");
    EXPECT_EQ(DrawnFamily("Tahoma"), "Tahoma");
    EXPECT_EQ(DrawnFamily("Tahoma", fsBold), "Tahoma");
    // The bitmap face has its one size and no styles: the rest is drawn
    // with the outline face of the same widths.
    EXPECT_EQ(DrawnFamily("MS Sans Serif", fsUnderline), "MS Sans Serif");
    EXPECT_EQ(DrawnFamily("MS Sans Serif", fsBold), "Tahoma");
    EXPECT_EQ(DrawnFamily("MS Sans Serif", fsItalic), "Tahoma");
    EXPECT_EQ(DrawnFamily("MS Sans Serif", 0, 12), "Tahoma");
    EXPECT_EQ(ReadAll(log), "") << "nothing to say when the faces are there";
}

TEST_F(FormFonts, TheFormFaceIsNarrowerThanTheFallback)
{
    // What the faces are for: a caption laid out for them fits where the
    // fallback face cuts it off.
    TFont font;
    const QString caption = QString::fromUtf8("Изменение местонахождения");
    int fallback = QFontMetrics(TCanvas::ToQFont(font)).horizontalAdvance(caption);
    TTempFolder folder;
    RegisterFormFonts(DefaultFormFontFolder, folder.File("vesk.log"));
    int designed = QFontMetrics(TCanvas::ToQFont(font)).horizontalAdvance(caption);
    EXPECT_LT(designed, fallback);
}

TEST_F(FormFonts, MissingFilesFallBackToSansAndSaySoOnce)
{
    TTempFolder fonts;
    TTempFolder folder;
    std::string log = folder.File("vesk.log");
    std::ofstream(log).close();

    TFormFontsResult result = RegisterFormFonts(fonts.Path(), log);

    EXPECT_TRUE(result.Registered.empty());
    EXPECT_EQ(result.Substituted, (Names { "MS Sans Serif", "Tahoma" }));
    EXPECT_EQ(DrawnFamily("MS Sans Serif"), "DejaVu Sans");
    EXPECT_EQ(DrawnFamily("Tahoma"), "DejaVu Sans");
    EXPECT_EQ(DrawnFamily("MS Sans Serif", fsBold), "DejaVu Sans");
    std::string text = ReadAll(log);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("\"MS Sans Serif\", \"Tahoma\" not found in " + fonts.Path()), std::string::npos) << text;
}

}
