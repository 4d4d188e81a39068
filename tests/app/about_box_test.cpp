/*
 * Drives the About form through its visible controls and compares captions, opened addresses and
 * client size with fixed values. Forms are built without a parent, and a test that needs a certain
 * language or version sets it before Show. A recording shell collects the addresses that label
 * clicks open, so their order and number can be read back from one list.
 */
#include "app/about_box.h"
#include "forms/form_translate.h"
#include "platform/shell/shell.h"
#include "platform/gui/gui.h"
#include "tests/support/fake_shell.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(AboutBox, VersionIsCutBeforeItsThirdDot)
{
    // With fewer than three dots the text comes back whole. In "..." the third dot is at index 2,
    // so the two before it stay.
    const std::pair<std::string, std::string> cases[] = {
        { "2.0.15.7", "2.0.15" },
        { "1.2.3.4.5", "1.2.3" },
        { "2.0.15", "2.0.15" },
        { "3.1", "3.1" },
        { "7", "7" },
        { "", "" },
        { "...", ".." },
    };
    for (const auto& [version, shown] : cases)
        EXPECT_EQ(ShortFileVersion(version), shown) << version;
}

TEST(AboutBox, ShowsTheProgramsVersionInTheCurrentLanguage)
{
    struct TCase {
        std::string version;
        std::string term;
        std::string label2;
    };
    // With an empty version the label keeps the caption Label2 instead of showing a prefix with
    // nothing after it.
    const TCase cases[] = {
        { "2.0.15.7", "ru", "Версия: 2.0.15" },
        { "2.0.15.7", "en", "Version: 2.0.15" },
        { "", "ru", "Label2" },
    };
    TLangFolder folder;
    folder.Write("en", "[AboutForm]\r\n0=About\r\n2=Version: \r\n[Global]\r\nClose=Close\r\n");
    for (const auto& c : cases) {
        TAboutForm form(nullptr);
        form.frmTranslate->SetLangTerm(c.term);
        form.SetFileVersion(c.version);
        form.Show();
        EXPECT_EQ(form.Label2->GetCaption(), c.label2) << c.version << " " << c.term;
    }
    // Without SetFileVersion the form shows the running program's own version, cut by the same
    // function.
    TAboutForm own(nullptr);
    own.frmTranslate->SetLangTerm("en");
    own.Show();
    EXPECT_EQ(own.Label2->GetCaption(), "Version: " + ShortFileVersion(ProgramFileVersion()));
    EXPECT_EQ(own.GetCaption(), "About");
    EXPECT_EQ(own.butClose->GetCaption(), "Close");
    // The language file has no entry for this label, so its Russian text stays under "en".
    EXPECT_EQ(own.Label1->GetCaption(), "Конфигуратор контроллера VESK.41");
}

TEST(AboutBox, TheLinkOpensItsAddressAndTheHiddenOneNeedsAllThreeKeys)
{
    TRecordingShell shell;
    TAboutForm form(nullptr);
    form.Show();
    // Taken before the click with all three keys, because that click changes the caption the
    // address is built from.
    const std::string maker = "http://" + form.Label4->GetCaption() + "/?from=configurator";
    QTest::mouseClick(WidgetOf(form.Label4), Qt::LeftButton);
    ASSERT_EQ(shell.Opened, (std::vector<std::string> { maker }));

    // No key, or just two of the three, opens nothing, so the count stays at 1.
    const Qt::KeyboardModifiers notAll[] = { Qt::NoModifier, Qt::ShiftModifier | Qt::AltModifier,
        Qt::ShiftModifier | Qt::ControlModifier, Qt::AltModifier | Qt::ControlModifier };
    for (Qt::KeyboardModifiers keys : notAll)
        QTest::mouseClick(WidgetOf(form.Label3), Qt::LeftButton, keys);
    EXPECT_EQ(shell.Opened.size(), 1u);

    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
    QTest::mouseClick(WidgetOf(form.Label3), Qt::RightButton, all);
    ASSERT_EQ(shell.Opened.size(), 2u);
    EXPECT_EQ(shell.Opened[1], "http://" + form.Label4->GetCaption() + "/?from=configurator");
    EXPECT_NE(shell.Opened[1], maker);
    // On the link itself the click opens what it shows first.
    QTest::mouseClick(WidgetOf(form.Label4), Qt::LeftButton, all);
    // One click with all keys adds two addresses, taking the count from 2 to 4.
    ASSERT_EQ(shell.Opened.size(), 4u);
    EXPECT_EQ(shell.Opened[2], shell.Opened[1]);
    EXPECT_EQ(shell.Opened[3], shell.Opened[1]);
}

TEST(AboutBox, LooksRight)
{
    TAboutForm form(nullptr);
    form.SetFileVersion("2.0.15.7");
    form.Show();
    GrabToPng(form, "about_box.png");
    EXPECT_EQ(form.GetClientWidth(), 385);
    EXPECT_EQ(form.GetClientHeight(), 209);
}
