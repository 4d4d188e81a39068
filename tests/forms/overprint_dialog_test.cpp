/*
 * Checks the dialog that turns a facility code, a printed number and a card format into a card
 * number, first the bare calculation and then the dialog around it. The two parts form one code,
 * which is narrowed to a window of bits; the dialog takes that window from the controller item,
 * with FCN1 as the first bit and FCN2 as the count. The dialog tests fill in the controls, press
 * the buttons and read FCardNumber and the modal result. Choices persist in the registry between
 * openings, so the fixture deletes the settings key before each of its tests.
 */
#include "forms/overprint_dialog.h"

#include "forms/app_reg_key.h"
#include "forms/form_translate.h"
#include "config/controller_item.h"
#include "config/file_data.h"
#include "platform/registry/registry.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The subkey is appended without a separator, so AppRegKey must itself end with one.
const std::string OverPrintKey = std::string(AppRegKey) + "OverPrint";

class OverprintTest : public testing::Test {
protected:
    void SetUp() override
    {
        TRegistry reg;
        // Without this, a facility code or format stored by an earlier test would show up where
        // the defaults are expected.
        reg.DeleteKey(AppRegKey);
    }

    // The dialog as a caller makes it: no owner, the caller's language.
    std::unique_ptr<TfrmOverprint> Make()
    {
        // With no owner, the unique_ptr alone deletes the dialog.
        auto dlg = std::make_unique<TfrmOverprint>(nullptr, &Data);
        dlg->frmTranslate->SetLangTerm("ru");
        return dlg;
    }

    // Types the two parts, chooses the format and presses OK in the shown
    // dialog; the modal result it comes to.
    TModalResult Enter(TfrmOverprint& dlg, const std::string& facility, const std::string& number, int format)
    {
        dlg.edPart1->SetText(facility);
        dlg.edPart2->SetText(number);
        dlg.cbFormat->SetItemIndex(format);
        // Cleared first, because a refused entry leaves the result untouched: mrNone afterwards
        // means OK did not close the dialog.
        dlg.SetModalResult(mrNone);
        dlg.butOk->Click();
        return dlg.GetModalResult();
    }

    static std::string StoredFacility()
    {
        TRegistry reg;
        if (!reg.OpenKey(OverPrintKey, false) || !reg.ValueExists("FC"))
            return "<none>";
        return reg.ReadString("FC");
    }
    static int StoredFormat()
    {
        TRegistry reg;
        if (!reg.OpenKey(OverPrintKey, false) || !reg.ValueExists("Format"))
            return -100;
        return reg.ReadInteger("Format");
    }

    TFileData Data { nullptr };
    TScriptedDialogs Dialogs;
};

}

// The code is the facility code times 65536 plus the low 16 bits of the number. The 26-bit format
// keeps 8 bits of the facility code, so 300 becomes 300 - 256 = 44; the 34-bit format keeps 16.
// The window then shifts the code down by first and keeps count bits: 0xABCDEF from bit 8 for 16
// bits gives 0xABCD.
TEST(PrintedCardNumber, TheCodeOfTheFormatCutToTheCardNumbersBits)
{
    struct Case {
        const char* name;
        int format;
        uint32_t fc, n;
        unsigned first, count;
        bool known;
        uint32_t expected;
    };
    const Case cases[] = {
        { "default window", ofWiegand26, 12, 34567, 0, 16, true, 34567 },
        { "24 bits keep the facility code", ofWiegand26, 12, 34567, 0, 24, true, 12 * 65536 + 34567 },
        { "34 bits, upper half", ofWiegand34, 300, 1, 16, 16, true, 300 },
        { "26 bits cut the facility code to 8", ofWiegand26, 300, 1, 16, 16, true, 44 },
        { "no bits", ofWiegand26, 12, 34567, 0, 0, true, 0 },
        { "printed number cut to 16 bits", ofWiegand34, 0, 65537, 0, 32, true, 1 },
        { "whole code, top bit set", ofWiegand34, 65535, 65535, 0, 32, true, 0xFFFFFFFFu },
        { "more than 32 bits is all", ofWiegand34, 1, 2, 0, 40, true, 65538 },
        { "window past the top", ofWiegand34, 0x8000, 0, 31, 8, true, 1 },
        { "first bit modulo 32", ofWiegand26, 12, 34567, 32, 16, true, 34567 },
        { "middle bits", ofWiegand26, 0xAB, 0xCDEF, 8, 16, true, 0xABCD },
        { "no format", 2, 12, 34567, 0, 16, false, 0 },
        { "no choice", -1, 12, 34567, 0, 16, false, 0 },
    };
    for (const Case& c : cases) {
        // A value that no case expects, so an unknown format is seen to set the result to 0 and
        // not merely leave it alone.
        uint32_t result = 12345;
        EXPECT_EQ(PrintedCardNumber(c.format, c.fc, c.n, c.first, c.count, result), c.known) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

TEST_F(OverprintTest, OkComputesTheNumberFromTheControllersBitWindow)
{
    struct Case {
        const char* facility;
        const char* number;
        int format;
        uint8_t first, count;
        uint32_t expected;
    };
    // An empty facility code counts as 0, and a leading blank, a plus sign and leading zeros are
    // accepted: " +5" and "007" give 5 * 65536 + 7.
    const Case cases[] = {
        { "12", "34567", ofWiegand26, 0, 16, 34567 },
        { "12", "34567", ofWiegand26, 0, 24, 12 * 65536 + 34567 },
        { "300", "1", ofWiegand34, 16, 16, 300 },
        { "300", "1", ofWiegand26, 16, 16, 44 },
        { "12", "34567", ofWiegand26, 0, 0, 0 },
        { "", "7", ofWiegand26, 0, 24, 7 },
        { " +5", "007", ofWiegand34, 0, 32, 5 * 65536 + 7 },
        { "65535", "65535", ofWiegand34, 0, 32, 0xFFFFFFFFu },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.facility) + "," + c.number);
        // Set before the dialog is made, so each case gets its own window.
        Data.FController->FCN1 = c.first;
        Data.FController->FCN2 = c.count;
        auto dlg = Make();
        dlg->Show();
        EXPECT_EQ(Enter(*dlg, c.facility, c.number, c.format), mrOk);
        EXPECT_EQ(dlg->FCardNumber, c.expected);
    }
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(OverprintTest, BadPartsAreRefusedWithTheFocusInTheirBox)
{
    struct Case {
        const char* facility;
        const char* number;
        const char* message;
        bool inFirst;
    };
    // Two messages: one for text that is no number, one for a negative number. 2147483648 is one
    // more than a signed 32-bit integer holds and so counts as no number. An empty facility code
    // passes, but an empty printed number does not, which is why the last case is refused in the
    // second box.
    const Case cases[] = {
        { "abc", "1", "Должно быть указано числовое значение!", true },
        { "-1", "1", "Неверно указано числовое значение!", true },
        { "2147483648", "1", "Должно быть указано числовое значение!", true },
        { "12", "", "Должно быть указано числовое значение!", false },
        { "12", "1,5", "Должно быть указано числовое значение!", false },
        { "", "-7", "Неверно указано числовое значение!", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.facility) + "," + c.number);
        // The fixture's list is shared by all cases, while the count below is for one case.
        Dialogs.Boxes.clear();
        auto dlg = Make();
        dlg->Show();
        // Qt gives keyboard focus only within the active window, so the focus check below needs
        // this.
        WidgetOf(dlg)->activateWindow();
        EXPECT_EQ(Enter(*dlg, c.facility, c.number, ofWiegand26), mrNone);
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(Dialogs.Boxes[0].Text, c.message);
        EXPECT_EQ(Dialogs.Boxes[0].Caption, "Надпечатка");
        EXPECT_EQ(Dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);
        TEdit* box = c.inFirst ? dlg->edPart1 : dlg->edPart2;
        // Activation and focus arrive through the event loop, so they are waited for and not read
        // at once.
        EXPECT_TRUE(PumpUntil([&] { return box->Focused(); }));
        EXPECT_TRUE(dlg->GetVisible());
    }
}

TEST_F(OverprintTest, ModalRunStoresTheChoicesAndTheNextOpeningShowsThem)
{
    {
        auto dlg = Make();
        EXPECT_EQ(dlg->edPart1->GetText(), "");
        EXPECT_EQ(dlg->cbFormat->GetItemIndex(), ofWiegand26);
        // ShowModal blocks until the dialog closes, so the input is queued beforehand and runs
        // inside its event loop.
        PostDeferred([&] {
            dlg->butFormat->Click();
            dlg->cbFormat->SetItemIndex(ofWiegand34);
            dlg->edPart1->SetText("300");
            dlg->edPart2->SetText("1");
            dlg->butOk->Click();
        });
        EXPECT_EQ(dlg->ShowModal(), mrOk);
        // The code is 300 * 65536 + 1, and the controller's default window keeps its low 16 bits,
        // which leaves 1.
        EXPECT_EQ(dlg->FCardNumber, 1u);
    }
    EXPECT_EQ(StoredFacility(), "300");
    EXPECT_EQ(StoredFormat(), ofWiegand34);
    {
        auto dlg = Make();
        EXPECT_EQ(dlg->edPart1->GetText(), "300");
        EXPECT_EQ(dlg->cbFormat->GetItemIndex(), ofWiegand34);
        // Shown collapsed, the facility code box focused.
        PostDeferred([&] {
            EXPECT_EQ(dlg->GetClientHeight(), 58);
            EXPECT_FALSE(dlg->cbFormat->GetEnabled());
            EXPECT_TRUE(PumpUntil([&] { return dlg->edPart1->Focused(); }));
            dlg->edPart1->SetText("77");
            dlg->butCancel->Click();
        });
        EXPECT_EQ(dlg->ShowModal(), mrCancel);
    }
    // Cancel stores the choices too.
    EXPECT_EQ(StoredFacility(), "77");
    // The second run changed only the facility code, so the format is still the one from the
    // first.
    EXPECT_EQ(StoredFormat(), ofWiegand34);
}

TEST_F(OverprintTest, TheFormatButtonShowsAndHidesTheFormatRow)
{
    auto dlg = Make();
    dlg->Show();
    // The full height is remembered while the dialog is shown collapsed; the button switches
    // between 89 and 58.
    EXPECT_EQ(dlg->FFullHeight, 89);
    EXPECT_EQ(dlg->GetClientHeight(), 58);
    EXPECT_EQ(dlg->butFormat->GetCaption(), "Дополнительно >");
    dlg->butFormat->Click();
    EXPECT_EQ(dlg->GetClientHeight(), 89);
    EXPECT_EQ(dlg->butFormat->GetCaption(), "< Дополнительно");
    EXPECT_TRUE(dlg->cbFormat->GetEnabled());
    dlg->butFormat->Click();
    EXPECT_EQ(dlg->GetClientHeight(), 58);
    EXPECT_EQ(dlg->butFormat->GetCaption(), "Дополнительно >");
    EXPECT_FALSE(dlg->cbFormat->GetEnabled());
}

TEST_F(OverprintTest, ADamagedStoredFormatReadsAsTheFirst)
{
    // 2 is just past the last format, -1 is the index for no choice, and 77 is far outside the
    // list.
    for (int stored : { 2, -1, 77 }) {
        {
            // The inner block closes the settings object before the dialog reads the value.
            TRegistryIniFile settings(AppRegKey);
            settings.WriteInteger("OverPrint", "Format", stored);
        }
        auto dlg = Make();
        EXPECT_EQ(dlg->cbFormat->GetItemIndex(), ofWiegand26) << stored;
        dlg->Show();
        EXPECT_EQ(Enter(*dlg, "12", "34567", dlg->cbFormat->GetItemIndex()), mrOk);
        EXPECT_EQ(dlg->FCardNumber, 34567u);
    }
}

TEST_F(OverprintTest, NoFormatChosenClosesWithoutANumber)
{
    auto dlg = Make();
    dlg->Show();
    // With no format there is no code to compute, so OK ends as a cancel and the caller cannot
    // take the 0 for a card number.
    EXPECT_EQ(Enter(*dlg, "12", "34567", -1), mrCancel);
    EXPECT_EQ(dlg->FCardNumber, 0u);
}

TEST_F(OverprintTest, TranslatedTextsAndThePicture)
{
    TLangFolder folder;
    // Key 1 serves twice, as the window's caption and, with a colon added, as Label2's text. The
    // arrow on the format button is added to key 3 in the same way.
    folder.Write("en", "[frmOverprint]\n1=Overprint\n2=Card format:\n3=More\n[Global]\nOk=Accept\nCancel=Cancel\n");
    // Made by hand because Make would set the language to "ru".
    auto dlg = std::make_unique<TfrmOverprint>(nullptr, &Data);
    dlg->frmTranslate->SetLangTerm("en");
    dlg->Show();
    EXPECT_EQ(dlg->GetCaption(), "Overprint");
    EXPECT_EQ(dlg->Label2->GetCaption(), "Overprint:");
    EXPECT_EQ(dlg->butOk->GetCaption(), "Accept");
    EXPECT_EQ(dlg->butCancel->GetCaption(), "Cancel");
    EXPECT_EQ(dlg->Label3->GetCaption(), "Card format:");
    EXPECT_EQ(dlg->butFormat->GetCaption(), "More >");
    EXPECT_TRUE(Dialogs.Boxes.empty());

    auto ru = Make();
    ru->Show();
    EXPECT_EQ(ru->butOk->GetCaption(), "Принять");
    EXPECT_EQ(ru->butCancel->GetCaption(), "Отменить");
    ru->edPart1->SetText("12");
    ru->edPart2->SetText("34567");
    GrabToPng(*ru, testing::TempDir() + "overprint_collapsed.png");
    ru->butFormat->Click();
    GrabToPng(*ru, testing::TempDir() + "overprint_full.png");
}
