/*
 * Drives the controller setup wizard with simulated clicks and keys, then checks what its pages
 * show and what its answers write into a configuration. The helpers act on a form that is already
 * showing, and the fixture opens one and can walk it to the number boxes of step 3. From there a
 * test either applies the answers directly with ApplyWizardAnswers, or queues the user's actions
 * and lets RunSetupWizard run the form modally while they play. The form keeps its answers when
 * hidden and shown again but returns to step 1, so tests that reuse it clear or compare the old
 * state first. The last test carries a finished configuration on to a simulated controller.
 */
#include "forms/form_translate.h"
#include "forms/grad_panel.h"
#include "app/wizard.h"
#include "app/wizard_apply.h"
#include "config/file_data.h"
#include "platform/gui/gui.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/exchange/exchange_rig.h"

#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The user's actions, through the windows as a person would make them: a
// disabled or hidden control takes nothing.
void Press(TButton* button)
{
    // The fatal assertion leaves only this function: the click is skipped, the failure is recorded
    // with the button's name, and the calling test carries on.
    ASSERT_TRUE(button->IsShowing() && button->GetEnabled()) << button->GetName();
    QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
}
// Space flips the box from whatever state it is in, so a caller that wants a given state compares
// GetChecked first. Nothing here reports a box that took no key.
void Toggle(TCheckBox* box) { QTest::keyClick(WidgetOf(box), Qt::Key_Space); }
void Choose(TRadioGroup* group, int item) { QTest::mouseClick(group->Button(item), Qt::LeftButton); }
void Type(TEdit* edit, const char* text)
{
    // Keys are inserted into the text already there, so the box is emptied first. With an empty
    // text no key follows and the box stays empty, which the refused cases of the number test rely
    // on.
    edit->SetText("");
    QTest::keyClicks(WidgetOf(edit), text);
}

// Reads one of the two lists as kinds. Chosen entries are asked of the wizard by index, because
// their texts may be in an earlier language; choices on offer are recognised by their text.
std::vector<TWizardReaderKind> Kinds(const TItemList& items, TfrmWizard& wizard, bool chosen)
{
    std::vector<TWizardReaderKind> kinds;
    for (int i = 0; i < items.GetCount(); ++i) {
        if (chosen) {
            kinds.push_back(wizard.GetEntryKind(i));
        } else {
            // The texts name the kinds in the built-in language.
            const char* texts[] = { "Дверь (считыватель + кнопка)", "Дверь (два считывателя)",
                "Турникет (два считывателя)" };
            // The position in texts is cast to the kind, so the order of the texts has to follow
            // the values of TWizardReaderKind. A text that matches none adds nothing, and the
            // kinds after it then no longer line up with the rows of the list.
            for (int k = 0; k < 3; ++k)
                if (items[i] == texts[k])
                    kinds.push_back(static_cast<TWizardReaderKind>(k));
        }
    }
    return kinds;
}
std::vector<TWizardReaderKind> Choices(TfrmWizard& w) { return Kinds(w.lbSelReaderType->GetItems(), w, false); }
std::vector<TWizardReaderKind> Entries(TfrmWizard& w) { return Kinds(w.lbReaderType->GetItems(), w, true); }

// Picks kind among the choices, as a click in the list would, and adds it.
void Add(TfrmWizard& w, TWizardReaderKind kind)
{
    // The index in this copy serves as the row to select, which holds while each offered text is
    // recognised, so this works only in the built-in language. Adding changes what is offered,
    // hence the return straight after the press.
    std::vector<TWizardReaderKind> choices = Choices(w);
    for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] == kind) {
            w.lbSelReaderType->List()->setCurrentRow(static_cast<int>(i));
            Press(w.bAddReader);
            return;
        }
    }
    ADD_FAILURE() << "kind " << int(kind) << " not offered";
}

class WizardTest : public testing::Test {
protected:
    // Press refuses a button that is not showing, so the form has to be open before a test's first
    // click.
    void SetUp() override { wizard.Show(); }
    // From step 1 to step 3 with these installations and lock.
    void ToNumbers(std::initializer_list<TWizardReaderKind> kinds, int lock = 0)
    {
        // Has to start on step 1: the presses of Next are counted from there. The pages are
        // numbered from 0, so step 3 is tsStep2.
        Press(wizard.bNext);
        // Entries survive hiding and showing the form, so a second call would add to the old list.
        // With no entries the button is disabled and pressing it would fail the test.
        if (wizard.bClearReader->GetEnabled())
            Press(wizard.bClearReader);
        for (TWizardReaderKind kind : kinds)
            Add(wizard, kind);
        Choose(wizard.rgLockerType, lock);
        Press(wizard.bNext);
        ASSERT_EQ(wizard.PageControl1->GetActivePage(), wizard.tsStep2);
    }
    // Retypes all three boxes of the fixture's own wizard, so nothing of an earlier case is left
    // in them.
    void Numbers(const char* fc, const char* quantity, const char* first)
    {
        Type(wizard.Edit1, fc);
        Type(wizard.Edit2, quantity);
        Type(wizard.eCardNumber, first);
    }

    // Members are built in this order and destroyed in reverse, so the scripted dialogs are in
    // place before the form exists and until after it is gone.
    TScriptedDialogs dialogs;
    TfrmWizard wizard { nullptr };
    TFileData data { nullptr };
};

}

// One continuous walk: each block starts from the page, entries and numbers the block before it
// left, so the blocks can't be reordered.
TEST_F(WizardTest, FourStepsWalkForwardAndBackThroughTheControls)
{
    TfrmWizard& w = wizard;
    EXPECT_EQ(w.GetClientWidth(), 400);
    EXPECT_EQ(w.GetClientHeight(), 225);
    EXPECT_EQ(w.GetCaption(), "Помощник настройки конфигурации контроллера");
    // Step 1: the wizard chosen; manual configuration turns Next into Close.
    EXPECT_EQ(w.PageControl1->GetActivePage(), w.tsStep0);
    EXPECT_EQ(w.pCaption->GetCaption(), "  Шаг 1 из 4");
    EXPECT_EQ(w.bNext->GetCaption(), "Дальше");
    // With mrNone a click on Next only turns the page; with mrOk it ends a modal run. Caption and
    // result therefore have to change together, both on choosing manual configuration and on
    // reaching or leaving step 4.
    EXPECT_EQ(w.bNext->GetModalResult(), mrNone);
    EXPECT_FALSE(w.bPrev->GetVisible());
    EXPECT_EQ(w.rgWizardConfig->GetItemIndex(), 0);
    GrabToPng(w, "wizard_step1.png");
    Choose(w.rgWizardConfig, 1);
    EXPECT_EQ(w.bNext->GetCaption(), "Закрыть");
    EXPECT_EQ(w.bNext->GetModalResult(), mrOk);
    Choose(w.rgWizardConfig, 0);
    EXPECT_EQ(w.bNext->GetCaption(), "Дальше");
    EXPECT_EQ(w.bNext->GetModalResult(), mrNone);

    // Step 2: Next waits for an installation.
    Press(w.bNext);
    EXPECT_EQ(w.PageControl1->GetActivePage(), w.tsStep1);
    EXPECT_EQ(w.pCaption->GetCaption(), "  Шаг 2 из 4");
    EXPECT_TRUE(w.bPrev->GetVisible());
    EXPECT_FALSE(w.bNext->GetEnabled());
    EXPECT_FALSE(w.bClearReader->GetEnabled());
    EXPECT_TRUE(w.bAddReader->GetEnabled());
    EXPECT_EQ(w.lbSelReaderType->GetItemIndex(), 0);
    EXPECT_EQ(w.rgLockerType->GetItemIndex(), 0);
    Add(w, wkDoorWithButton);
    EXPECT_TRUE(w.bNext->GetEnabled());
    EXPECT_TRUE(w.bClearReader->GetEnabled());
    GrabToPng(w, "wizard_step2.png");

    // Step 3: Next waits for a valid run of cards; the time pickers for the
    // default time zone.
    Press(w.bNext);
    EXPECT_EQ(w.PageControl1->GetActivePage(), w.tsStep2);
    EXPECT_EQ(w.pCaption->GetCaption(), "  Шаг 3 из 4");
    EXPECT_EQ(w.Edit1->GetText(), "1");
    EXPECT_EQ(w.Edit2->GetText(), "1");
    EXPECT_EQ(w.eCardNumber->GetText(), "");
    EXPECT_FALSE(w.bNext->GetEnabled());
    Type(w.eCardNumber, "1000");
    EXPECT_TRUE(w.bNext->GetEnabled());
    // Checking this box selects the default time zone with its intervals and days. Left unchecked,
    // the pickers have nothing to set and stay disabled.
    EXPECT_FALSE(w.cbAlways->GetChecked());
    EXPECT_FALSE(w.dt1b->GetEnabled());
    EXPECT_FALSE(w.cbSaturday->GetEnabled());
    Toggle(w.cbAlways);
    for (TWinControl* c : std::initializer_list<TWinControl*> { w.dt1b, w.dt1e, w.dt2b, w.dt2e, w.cbWorkDays, w.cbSaturday })
        EXPECT_TRUE(c->GetEnabled()) << c->GetName();
    GrabToPng(w, "wizard_step3.png");

    // Step 4: Next becomes Close; the connection settings follow the upload
    // box and run the main window's command.
    Press(w.bNext);
    EXPECT_EQ(w.PageControl1->GetActivePage(), w.tsStep3);
    EXPECT_EQ(w.pCaption->GetCaption(), "  Шаг 4 из 4");
    EXPECT_EQ(w.bNext->GetCaption(), "Закрыть");
    EXPECT_EQ(w.bNext->GetModalResult(), mrOk);
    EXPECT_TRUE(w.cbLoad->GetChecked());
    // The handler is replaced by a counter, which shows that one click runs the command once
    // without needing a main window.
    int linkConfigs = 0;
    w.OnLinkConfig = [&](TObject*) { ++linkConfigs; };
    Press(w.bLinkConfig);
    EXPECT_EQ(linkConfigs, 1);
    Toggle(w.cbLoad);
    EXPECT_FALSE(w.bLinkConfig->GetEnabled());
    Toggle(w.cbLoad);
    EXPECT_TRUE(w.bLinkConfig->GetEnabled());
    GrabToPng(w, "wizard_step4.png");

    // And back, one page a click.
    Press(w.bPrev);
    EXPECT_EQ(w.PageControl1->GetActivePage(), w.tsStep2);
    EXPECT_EQ(w.bNext->GetCaption(), "Дальше");
    EXPECT_EQ(w.bNext->GetModalResult(), mrNone);
    EXPECT_EQ(w.pCaption->GetCaption(), "  Шаг 3 из 4");
    Press(w.bPrev);
    EXPECT_EQ(w.PageControl1->GetActivePage(), w.tsStep1);
    EXPECT_EQ(w.pCaption->GetCaption(), "  Шаг 2 из 4");
    // An empty list holds Next back on step 2 only. After one more step back Next has to be
    // enabled again, or the wizard could not be walked forward a second time.
    Press(w.bClearReader);
    EXPECT_FALSE(w.bNext->GetEnabled());
    EXPECT_EQ(w.GetReaderCount(), 0);
    Press(w.bPrev);
    EXPECT_EQ(w.PageControl1->GetActivePage(), w.tsStep0);
    EXPECT_EQ(w.pCaption->GetCaption(), "  Шаг 1 из 4");
    EXPECT_FALSE(w.bPrev->GetVisible());
    EXPECT_TRUE(w.bNext->GetEnabled());
    EXPECT_TRUE(dialogs.Boxes.empty());
}

// A door with a button takes one reader and the other two kinds take two, out of four. The table
// expects the two-reader kinds only while a whole pair is free: at 0 or 2 taken all three are
// offered, at 1 or 3 just the door with a button, at 4 nothing.
TEST_F(WizardTest, ChoicesFollowTheReadersTaken)
{
    struct TCase {
        std::vector<TWizardReaderKind> added;
        int taken;
        // In the order the list shows them, which is not the order of the texts in Kinds; the
        // comparison is exact, so order counts.
        std::vector<TWizardReaderKind> offered;
    };
    const TCase cases[] = {
        { {}, 0, { wkDoorTwoReaders, wkTurnstile, wkDoorWithButton } },
        { { wkDoorWithButton }, 1, { wkDoorWithButton } },
        { { wkDoorWithButton, wkDoorWithButton }, 2, { wkDoorTwoReaders, wkTurnstile, wkDoorWithButton } },
        { { wkTurnstile }, 2, { wkDoorTwoReaders, wkTurnstile, wkDoorWithButton } },
        { { wkDoorTwoReaders, wkDoorWithButton }, 3, { wkDoorWithButton } },
        { { wkDoorTwoReaders, wkTurnstile }, 4, {} },
        { { wkDoorWithButton, wkDoorWithButton, wkDoorTwoReaders }, 4, {} },
        { { wkDoorWithButton, wkDoorWithButton, wkDoorWithButton, wkDoorWithButton }, 4, {} },
    };
    Press(wizard.bNext);
    for (const TCase& c : cases) {
        // The same form serves all cases, so the entries of the last one are cleared. In the first
        // case there are none and the button is disabled.
        if (wizard.bClearReader->GetEnabled())
            Press(wizard.bClearReader);
        for (TWizardReaderKind kind : c.added)
            Add(wizard, kind);
        std::string name = "after " + std::to_string(c.added.size()) + " entries taking " + std::to_string(c.taken);
        EXPECT_EQ(Entries(wizard), c.added) << name;
        EXPECT_EQ(wizard.GetReaderCount(), c.taken) << name;
        EXPECT_EQ(Choices(wizard), c.offered) << name;
        EXPECT_EQ(wizard.bAddReader->GetEnabled(), !c.offered.empty()) << name;
        // The choice just added stays selected while it is offered.
        int selected = c.offered.empty() ? -1 : 0;
        // The fallback is the first row, or -1 for an empty list. After two doors with buttons the
        // offer is two readers, turnstile, button, so row 2 is expected; after a two-reader door
        // and a door with a button only one choice is left, at row 0.
        for (size_t i = 0; i < c.offered.size(); ++i)
            if (!c.added.empty() && c.offered[i] == c.added.back())
                selected = static_cast<int>(i);
        EXPECT_EQ(wizard.lbSelReaderType->GetItemIndex(), selected) << name;
        EXPECT_EQ(wizard.bNext->GetEnabled(), !c.added.empty()) << name;
    }
}

// The facility code has to be 1 to 255, the quantity 1 to 10000, the first card at least 1 and the
// last, first + quantity - 1, at most 65534. So 10000 cards may start at 55535 but not at 55536,
// which would end at 65535. Leading zeros don't count against a number, however many there are.
// 4294967297 is 2^32 + 1 and would pass as card 1 if it were cut to 32 bits.
TEST_F(WizardTest, NextOnStep3WaitsForAValidRunOfCards)
{
    struct TCase {
        const char* fc;
        const char* quantity;
        const char* first;
        bool next;
    };
    const TCase cases[] = {
        { "1", "1", "1", true },
        { "255", "1", "65534", true },
        { "1", "10000", "55535", true }, // last card 65534
        { "1", "10000", "55536", false },
        { "1", "1", "65535", false },
        { "1", "2", "65534", false },
        { "1", "1", "", false },
        { "1", "1", "0", false },
        { "1", "1", "000000000000000000000000000042", true },
        // Far past any number: refused, never wrapped round to a small one.
        { "1", "1", "4294967297", false },
        { "1", "1", "99999999999999999999999999", false },
        { "0", "1", "1", false },
        { "", "1", "1", false },
        // Past the limits the labels show: the up-downs would apply the
        // limit, not the number the user sees.
        { "256", "1", "1", false },
        { "300", "1", "1", false },
        { "1", "0", "1", false },
        { "1", "", "1", false },
        { "1", "10001", "1", false },
    };
    ToNumbers({ wkDoorWithButton });
    for (const TCase& c : cases) {
        Numbers(c.fc, c.quantity, c.first);
        EXPECT_EQ(wizard.bNext->GetEnabled(), c.next) << c.fc << " " << c.quantity << " " << c.first;
        // The button and the check behind it are compared separately, so that neither can drift
        // from the other.
        EXPECT_EQ(wizard.NumbersValid(), c.next) << c.fc << " " << c.quantity << " " << c.first;
    }
    // A text that is not a number (pasted, or set) counts as 0.
    wizard.Edit1->SetText("1");
    wizard.Edit2->SetText("1");
    // SetText goes past the filter on typed keys, which is how a letter gets in. The leading 12 is
    // not used: the whole text counts as 0, below the first valid card, and Next is disabled.
    wizard.eCardNumber->SetText("12a");
    EXPECT_EQ(wizard.GetFirstCardNumber(), 0u);
    EXPECT_FALSE(wizard.bNext->GetEnabled());
}

TEST_F(WizardTest, NumberBoxesTakeDigitsOnlyAndTheArrowsStopAtTheLimits)
{
    ToNumbers({ wkDoorWithButton });
    for (TEdit* edit : { wizard.Edit1, wizard.Edit2, wizard.eCardNumber }) {
        // The letter, sign, blank and point are dropped and the digits around them kept, giving
        // 123. Backspace has to get through the same filter.
        edit->SetText("");
        QTest::keyClicks(WidgetOf(edit), "1a-2 .3");
        EXPECT_EQ(edit->GetText(), "123") << edit->GetName();
        QTest::keyClick(WidgetOf(edit), Qt::Key_Backspace);
        EXPECT_EQ(edit->GetText(), "12") << edit->GetName();
    }
    Type(wizard.Edit1, "254");
    // The arrows step from the number just typed, not from their own last position: 254 becomes
    // 255, and a further step stays there. Downwards, 2 becomes 1 and stays.
    wizard.udFC->Step(btNext);
    EXPECT_EQ(wizard.Edit1->GetText(), "255");
    wizard.udFC->Step(btNext);
    EXPECT_EQ(wizard.Edit1->GetText(), "255");
    Type(wizard.Edit2, "2");
    wizard.udCardQuantity->Step(btPrev);
    wizard.udCardQuantity->Step(btPrev);
    EXPECT_EQ(wizard.Edit2->GetText(), "1");
    // Enter in a box is Next's.
    Type(wizard.eCardNumber, "7");
    // Works because Next is enabled at this point: code 255, one card and first card 7 are all
    // valid.
    QTest::keyClick(WidgetOf(wizard.eCardNumber), Qt::Key_Return);
    EXPECT_EQ(wizard.PageControl1->GetActivePage(), wizard.tsStep3);
}

namespace {

// What one reader ends up with.
struct TReaderState {
    // Compared as the number stored with the reader. The expectations below use 0 for a door with
    // a button, 1 for a door with two readers and 3 for a turnstile.
    int program;
    bool doorContact;
    bool potentialLock;
    bool active;
    bool exitButton;
    int mode;
    // Any nonzero mark counts, so this tells whether the reader was changed at all.
    bool modified;
    // Compares all fields, so one EXPECT_EQ covers the reader. The stream operator below lets the
    // test framework print both sides when they differ.
    bool operator==(const TReaderState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TReaderState& r)
{
    return out << "{program " << r.program << ", contact " << r.doorContact << ", potential " << r.potentialLock
               << ", active " << r.active << ", button " << r.exitButton << ", mode " << r.mode << ", modified "
               << r.modified << "}";
}

// A reader's settings are spread over the readers table, the controller and the reader modes; this
// gathers them under one id. Ids run from 0 to 3, and the entry found is used without a check.
TReaderState StateOf(TFileData& data, uint32_t id)
{
    TReadersCacheItem& r = *data.FReaders->Find(id);
    int n = static_cast<int>(id);
    return { r.FProgram, r.GetDoorContact(), r.GetLockType(), data.FController->GetReaderActive(n),
        data.FController->GetExitButton(n), data.FReaderModes->GetReaderMode(n), r.FModified != 0 };
}

// What a reader of a new configuration looks like when no installation took it; a reader past the
// last entry has to keep exactly this.
const TReaderState Untouched { 0, false, false, false, false, 0, false };

// Flattens a zone's four intervals into 24 numbers, so two zones compare in one go. FModified is
// left out and checked apart.
std::vector<int> ZoneFields(const TTZCacheItem& z)
{
    std::vector<int> fields;
    for (int n = 0; n < 4; ++n)
        fields.insert(fields.end(), { z.FStartH[n], z.FStartM[n], z.FFinishH[n], z.FFinishM[n], z.FWeekMask[n], z.FHolidayMask[n] });
    return fields;
}

}

// Entries take readers in the order they were added, a two-reader kind taking two in a row. Two
// readers and then a button gives readers 0 and 1 program 1, reader 2 program 0, and leaves reader
// 3 untouched. The lock choice applies to all installed readers alike: item 0 is pulse, item 1
// potential.
TEST_F(WizardTest, TypicalInstallationsSetTheirReaders)
{
    struct TCase {
        const char* name;
        std::vector<TWizardReaderKind> kinds;
        int lock;
        TReaderState readers[4];
    };
    const TReaderState doorPulse { 0, true, false, true, true, 1, true };
    const TReaderState doorPotential { 0, true, true, true, true, 1, true };
    const TReaderState twoReadersPulse { 1, true, false, true, false, 1, true };
    const TReaderState turnstilePotential { 3, true, true, true, false, 1, true };
    const TCase cases[] = {
        { "one door with an exit button", { wkDoorWithButton }, 0, { doorPulse, Untouched, Untouched, Untouched } },
        { "door with two readers, then a door with a button", { wkDoorTwoReaders, wkDoorWithButton }, 0,
            { twoReadersPulse, twoReadersPulse, doorPulse, Untouched } },
        { "two turnstiles, potential locks", { wkTurnstile, wkTurnstile }, 1,
            { turnstilePotential, turnstilePotential, turnstilePotential, turnstilePotential } },
        { "four doors with buttons", { wkDoorWithButton, wkDoorWithButton, wkDoorWithButton, wkDoorWithButton }, 1,
            { doorPotential, doorPotential, doorPotential, doorPotential } },
        { "two doors with buttons, then a door with two readers",
            { wkDoorWithButton, wkDoorWithButton, wkDoorTwoReaders }, 0,
            { doorPulse, doorPulse, twoReadersPulse, twoReadersPulse } },
    };
    for (const TCase& c : cases) {
        // Each case gets a form and a configuration of its own, so no entries, numbers or marks
        // carry over.
        TfrmWizard w(nullptr);
        w.Show();
        wizard.Hide();
        TFileData d(nullptr);
        // A value that differs from the 77 typed below, so the check shows that the wizard's
        // facility code replaced it.
        d.FController->FFC = 9;
        Press(w.bNext);
        for (TWizardReaderKind kind : c.kinds)
            Add(w, kind);
        Choose(w.rgLockerType, c.lock);
        Press(w.bNext);
        Type(w.Edit1, "77");
        Type(w.eCardNumber, "100");
        // The answers are taken straight from step 3. Step 4 holds only the upload choice, which
        // is on by default, hence the expected Upload.
        TWizardOutcome outcome = ApplyWizardAnswers(w, d);
        EXPECT_TRUE(outcome.Applied) << c.name;
        EXPECT_TRUE(outcome.Upload) << c.name;
        for (uint32_t id = 0; id < 4; ++id) {
            EXPECT_EQ(StateOf(d, id), c.readers[id]) << c.name << ", reader " << id;
            // The reader type is the user's to set on the readers page.
            EXPECT_EQ(d.FReaders->Find(id)->FType, 1) << c.name << ", reader " << id;
        }
        EXPECT_EQ(d.FController->FFC, 77) << c.name;
        EXPECT_EQ(d.FController->FModified, 1) << c.name;
        EXPECT_EQ(d.FReaderModes->FModified, 1) << c.name;
        // Inputs other than the exit buttons keep their defaults.
        EXPECT_EQ(d.FController->FInputs & 0x0F, 0) << c.name;
    }
}

TEST_F(WizardTest, TheRunOfCardsFillsTheFirstCells)
{
    struct TCase {
        const char* quantity;
        const char* first;
        bool always;
        uint32_t count;
        uint32_t firstNumber;
    };
    const TCase cases[] = {
        { "1", "1", false, 1, 1 },
        { "25", "1000", true, 25, 1000 },
        { "3", "65532", false, 3, 65532 },
        // Every cell, the last card numbered 65534.
        { "10000", "55535", true, 10000, 55535 },
    };
    for (const TCase& c : cases) {
        TFileData d(nullptr);
        wizard.Hide();
        TfrmWizard w(nullptr);
        w.Show();
        Press(w.bNext);
        Add(w, wkDoorWithButton);
        Press(w.bNext);
        Type(w.Edit2, c.quantity);
        Type(w.eCardNumber, c.first);
        if (c.always)
            Toggle(w.cbAlways);
        ASSERT_TRUE(ApplyWizardAnswers(w, d).Applied) << c.quantity;
        // The flag is the state of cbAlways: checked, the cards get time zone 0, the one whose
        // intervals the wizard sets; unchecked, they get tzAlways.
        int8_t tz = c.always ? 0 : tzAlways;
        // Wrong cells are counted rather than checked one by one, so a fault in the run of 10000
        // gives one message instead of thousands.
        uint32_t wrong = 0;
        for (uint32_t id = 1; id <= c.count; ++id) {
            TCardsCacheItem& card = *d.FCards->Find(id);
            // Card cells are numbered from 1, unlike readers, so cell id holds first + id - 1:
            // from 65532, cell 3 holds 65534. All four readers get the time zone, though the
            // installation here takes just one.
            bool right = card.GetUsed() && card.GetActive() && card.FNumber == c.firstNumber + id - 1
                && card.FModified == 1 && card.FTZRdr[0] == tz && card.FTZRdr[1] == tz && card.FTZRdr[2] == tz
                && card.FTZRdr[3] == tz && !card.GetAPB() && card.FLimit == 255;
            wrong += right ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0u) << c.quantity << " from " << c.first;
        EXPECT_EQ(d.FCards->Find(c.count)->FNumber, c.firstNumber + c.count - 1) << c.quantity;
        // A run that fills the table has no next cell to look at. Otherwise the cell right after
        // the run shows that the filling stopped in time.
        if (c.count < CardCount) {
            TCardsCacheItem& next = *d.FCards->Find(c.count + 1);
            EXPECT_FALSE(next.GetUsed()) << c.quantity;
            EXPECT_EQ(next.FNumber, 0u) << c.quantity;
            EXPECT_EQ(next.FTZRdr[0], tzNever) << c.quantity;
            EXPECT_EQ(next.FModified, 0) << c.quantity;
        }
        EXPECT_EQ(d.FCards->Count(), static_cast<int>(CardCount));
    }
}

TEST_F(WizardTest, TheDefaultTimeZoneTakesBothIntervalsAndTheChosenDays)
{
    struct TCase {
        bool always;
        bool workDays;
        bool saturday;
        uint8_t weekMask; // of intervals 0 and 1
    };
    // Bits 0 to 4 of the mask are Monday to Friday (0x1F), bit 5 is Saturday (0x20) and bit 6
    // Sunday (0x40). Sunday is set beforehand and has to survive, so working days alone give 0x40
    // + 0x1F = 0x5F and Saturday alone 0x60.
    const TCase cases[] = {
        { false, true, true, 0x40 },
        { true, false, false, 0x40 },
        { true, true, false, 0x5F },
        { true, false, true, 0x60 },
        { true, true, true, 0x7F },
    };
    for (const TCase& c : cases) {
        TFileData d(nullptr);
        // What the wizard has no say in stays: Sundays, holidays, intervals
        // 2 and 3.
        TTZCacheItem& zone = *d.FTimeZones->Find(0);
        for (int n = 0; n < 4; ++n) {
            zone.SetWeekDay(n, 6, true);
            zone.SetHolidayDay(n, 1, true);
        }
        zone.SetStartH(2, 7);
        zone.SetFinishM(3, 45);
        // A copy, taken after the presets, while zone itself refers into the configuration and
        // shows what the wizard does to it.
        TTZCacheItem before = zone;
        ToNumbers({ wkDoorWithButton });
        Type(wizard.eCardNumber, "1");
        // The form is reused, so its boxes still stand as the last case left them; each is toggled
        // only when it differs.
        if (wizard.cbAlways->GetChecked() != c.always)
            Toggle(wizard.cbAlways);
        // The day boxes are disabled while the time zone box is off and would take no key. In the
        // first case their wanted values are therefore not set, and the zone has to stay as it was
        // whatever they show.
        if (wizard.cbWorkDays->GetEnabled() && wizard.cbWorkDays->GetChecked() != c.workDays)
            Toggle(wizard.cbWorkDays);
        if (wizard.cbSaturday->GetEnabled() && wizard.cbSaturday->GetChecked() != c.saturday)
            Toggle(wizard.cbSaturday);
        // The 15 seconds have no place in the zone, which keeps hours and minutes: 7 and 30 are
        // expected.
        wizard.dt1b->SetTime(EncodeTime(7, 30, 15, 0));
        wizard.dt1e->SetTime(EncodeTime(19, 5, 0, 0));
        wizard.dt2b->SetTime(EncodeTime(21, 0, 0, 0));
        wizard.dt2e->SetTime(EncodeTime(23, 59, 0, 0));
        ASSERT_TRUE(ApplyWizardAnswers(wizard, d).Applied);
        std::string name = std::to_string(c.always) + std::to_string(c.workDays) + std::to_string(c.saturday);
        if (!c.always) {
            // Without the default time zone chosen, the times set above are ignored, and the zone
            // is not even marked as changed.
            EXPECT_EQ(ZoneFields(zone), ZoneFields(before)) << name;
            EXPECT_EQ(zone.FModified, 0) << name;
        } else {
            EXPECT_EQ(zone.FModified, 1) << name;
            EXPECT_EQ((std::vector<int> { zone.GetStartH(0), zone.GetStartM(0), zone.GetFinishH(0), zone.GetFinishM(0) }),
                (std::vector<int> { 7, 30, 19, 5 }))
                << name;
            EXPECT_EQ((std::vector<int> { zone.GetStartH(1), zone.GetStartM(1), zone.GetFinishH(1), zone.GetFinishM(1) }),
                (std::vector<int> { 21, 0, 23, 59 }))
                << name;
            for (int n = 0; n < 2; ++n)
                EXPECT_EQ(zone.FWeekMask[n], c.weekMask) << name << " interval " << n;
            for (int n = 2; n < 4; ++n)
                EXPECT_EQ(zone.FWeekMask[n], 0x40) << name << " interval " << n;
            for (int n = 0; n < 4; ++n)
                EXPECT_EQ(zone.FHolidayMask[n], 0x02) << name << " interval " << n;
            EXPECT_EQ(zone.GetStartH(2), 7) << name;
            EXPECT_EQ(zone.GetFinishM(3), 45) << name;
        }
        // The other zones are never touched.
        EXPECT_EQ(d.FTimeZones->Find(1)->FModified, 0) << name;
        // Showing the form again puts it back on step 1, where ToNumbers has to start in the next
        // case.
        wizard.Hide();
        wizard.Show();
    }
}

namespace {

struct TFlags {
    int controller;
    int modes;
    // For readers, zones and cards the marks are added up. As each changed item is marked with 1,
    // the sum is the number of items changed.
    int readers;
    int zones;
    int cards;
    bool operator==(const TFlags&) const = default;
};

TFlags ModifiedFlags(TFileData& d)
{
    TFlags f { d.FController->FModified, d.FReaderModes->FModified, 0, 0, 0 };
    // Next takes no argument: the table itself holds the place of the walk, so two walks over one
    // table can't be nested.
    for (auto* r = d.FReaders->First(); r; r = d.FReaders->Next())
        f.readers += r->FModified;
    for (auto* z = d.FTimeZones->First(); z; z = d.FTimeZones->Next())
        f.zones += z->FModified;
    for (auto* c = d.FCards->First(); c; c = d.FCards->Next())
        f.cards += c->FModified;
    return f;
}

}

TEST_F(WizardTest, ClosingItOrChoosingManualConfigurationChangesNothing)
{
    // The fixture has already shown the form; it is hidden here so that RunSetupWizard can show it
    // modally.
    wizard.Hide();
    const std::string fresh = data.SaveToBytes();
    // Everything answered up to step 4, then closed by the system button.
    auto walkAndClose = [this](TfrmWizard& w) {
        Press(w.bNext);
        Add(w, wkTurnstile);
        Press(w.bNext);
        // This types into the fixture's wizard, not into w, so the walk is right only when called
        // with that same form, as it is below.
        Numbers("12", "100", "500");
        Toggle(w.cbAlways);
        Press(w.bNext);
        EXPECT_EQ(w.PageControl1->GetActivePage(), w.tsStep3);
        w.Close();
    };
    struct TCase {
        const char* name;
        std::function<void(TfrmWizard&)> user;
    };
    const TCase cases[] = {
        { "closed on step 1", [](TfrmWizard& w) { w.Close(); } },
        { "closed on step 4", walkAndClose },
        { "manual configuration, then Close",
            [](TfrmWizard& w) {
                Choose(w.rgWizardConfig, 1);
                EXPECT_EQ(w.bNext->GetCaption(), "Закрыть");
                Press(w.bNext);
            } },
    };
    for (const TCase& c : cases) {
        // Queued before the modal run starts, because RunSetupWizard does not return until the
        // form closes. The actions play inside that run, which also keeps the captured references
        // valid.
        PostDeferred([&] {
            c.user(wizard);
            // If a step failed and left the form open, this ends the modal run; otherwise the test
            // would wait forever.
            if (wizard.GetModalResult() == mrNone)
                wizard.Close();
        });
        TWizardOutcome outcome = RunSetupWizard(wizard, data);
        EXPECT_FALSE(outcome.Applied) << c.name;
        EXPECT_FALSE(outcome.Upload) << c.name;
        // The bytes show that no stored value changed, the marks that nothing was flagged as
        // changed. All cases share one configuration, so a change made by one would also show in
        // those after it.
        EXPECT_EQ(data.SaveToBytes(), fresh) << c.name;
        EXPECT_EQ(ModifiedFlags(data), (TFlags { 0, 0, 0, 0, 0 })) << c.name;
        EXPECT_FALSE(wizard.GetVisible()) << c.name;
    }
}

TEST_F(WizardTest, AModalRunAppliesTheAnswersAndTheNextShowStartsAtStep1WithThem)
{
    wizard.Hide();
    auto run = [this](bool upload) {
        PostDeferred([&, upload] {
            Choose(wizard.rgWizardConfig, 0);
            Press(wizard.bNext);
            // Only empty answers are filled in. The first run enters them, and the later one goes
            // through with what the form remembered, which is what the test is after.
            if (wizard.lbReaderType->GetItems().GetCount() == 0)
                Add(wizard, wkDoorTwoReaders);
            Press(wizard.bNext);
            if (wizard.eCardNumber->GetText().empty())
                Numbers("5", "20", "300");
            Press(wizard.bNext);
            if (wizard.cbLoad->GetChecked() != upload)
                Toggle(wizard.cbLoad);
            GrabToPng(wizard, "wizard_modal.png");
            Press(wizard.bNext);
            if (wizard.GetModalResult() == mrNone)
                wizard.Close();
        });
        return RunSetupWizard(wizard, data);
    };
    TWizardOutcome outcome = run(true);
    EXPECT_TRUE(outcome.Applied);
    EXPECT_TRUE(outcome.Upload);
    // One controller, one set of modes, the two readers of the door and 20 cards. No zone is
    // marked, because the default time zone was not chosen.
    EXPECT_EQ(ModifiedFlags(data), (TFlags { 1, 1, 2, 0, 20 }));
    EXPECT_EQ(data.FController->FFC, 5);
    // 300 + 20 - 1: the last card of the run.
    EXPECT_EQ(data.FCards->Find(20)->FNumber, 319u);

    // The answers stay for the next New; the wizard starts at step 1.
    data.New();
    // This run only looks and then closes, so it applies nothing and leaves the new configuration
    // and the remembered answers for the run after it.
    PostDeferred([&] {
        EXPECT_EQ(wizard.PageControl1->GetActivePage(), wizard.tsStep0);
        EXPECT_EQ(wizard.pCaption->GetCaption(), "  Шаг 1 из 4");
        EXPECT_FALSE(wizard.bPrev->GetVisible());
        EXPECT_EQ(Entries(wizard), (std::vector<TWizardReaderKind> { wkDoorTwoReaders }));
        EXPECT_EQ(wizard.Edit1->GetText(), "5");
        EXPECT_EQ(wizard.Edit2->GetText(), "20");
        EXPECT_EQ(wizard.eCardNumber->GetText(), "300");
        EXPECT_TRUE(wizard.cbLoad->GetChecked());
        wizard.Close();
    });
    EXPECT_FALSE(RunSetupWizard(wizard, data).Applied);

    outcome = run(false);
    EXPECT_TRUE(outcome.Applied);
    EXPECT_FALSE(outcome.Upload);
    // New had reset the configuration, so the same answers mark the same items again. Declining
    // the upload changes only the outcome, not what is written.
    EXPECT_EQ(ModifiedFlags(data), (TFlags { 1, 1, 2, 0, 20 }));
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST(WizardTranslation, TextsFollowTheLanguageAndChosenEntriesKeepTheirs)
{
    TLangFolder folder;
    folder.Write("en",
        "[frmWizard]\r\nTitle=Set-up wizard\r\nstep=Step %d of 4\r\n1=Configuration\r\n2=Wizard\r\n3=Manual\r\n"
        "4=Lock\r\n5=Pulse\r\n6=Potential\r\n7=Cards (1 - 10000):\r\n8=First card (1 - 65534):\r\n9=Time zone\r\n"
        "10=Interval %d: from\r\n11=to\r\n12=Mon-Fri\r\n13=Sat\r\n14=Upload\r\n15=Link settings\r\n"
        "rt1=Door (reader + button)\r\nrt2=Door (two readers)\r\nrt3=Turnstile (two readers)\r\n"
        "[ConfigEditForm]\r\n1=Facility code (1 - 255):\r\n"
        "[Global]\r\nNext=Next\r\nPrev=Back\r\nClose=Close\r\n");
    // One text has %s where the step number goes, the other no placeholder at all. Formatting with
    // either would misread or lose the number.
    folder.Write("xx", "[frmWizard]\r\nstep=Step %s\r\n10=Interval\r\n");
    TScriptedDialogs dialogs;
    TfrmWizard w(nullptr);
    w.Show();
    Press(w.bNext);
    // Added before the language changes: Add finds a choice by its built-in text, and the entry
    // has to have been made in the old language for the check further down.
    Add(w, wkDoorWithButton);
    Choose(w.rgLockerType, 1);

    w.frmTranslate->Translate("en");
    EXPECT_EQ(w.GetCaption(), "Set-up wizard");
    EXPECT_EQ(w.bPrev->GetCaption(), "Back");
    EXPECT_EQ(w.rgWizardConfig->GetCaption(), "Configuration");
    EXPECT_EQ(w.rgWizardConfig->GetItems()[1], "Manual");
    EXPECT_EQ(w.rgWizardConfig->GetItemIndex(), 0);
    EXPECT_EQ(w.rgLockerType->GetCaption(), "Lock");
    EXPECT_EQ(w.rgLockerType->GetItems()[0], "Pulse");
    // Retranslating the items must not lose the selection; item 1 is used because it differs from
    // the default of 0.
    EXPECT_EQ(w.rgLockerType->GetItemIndex(), 1);
    EXPECT_EQ(w.Label1->GetCaption(), "Facility code (1 - 255):");
    EXPECT_EQ(w.Label2->GetCaption(), "Cards (1 - 10000):");
    EXPECT_EQ(w.Label6->GetCaption(), "First card (1 - 65534):");
    EXPECT_EQ(w.cbAlways->GetCaption(), "Time zone");
    EXPECT_EQ(w.Label7->GetCaption(), "Interval 1: from");
    EXPECT_EQ(w.Label12->GetCaption(), "Interval 2: from");
    EXPECT_EQ(w.Label13->GetCaption(), "to");
    EXPECT_EQ(w.cbWorkDays->GetCaption(), "Mon-Fri");
    EXPECT_EQ(w.cbSaturday->GetCaption(), "Sat");
    EXPECT_EQ(w.cbLoad->GetCaption(), "Upload");
    EXPECT_EQ(w.bLinkConfig->GetCaption(), "Link settings");
    // The choices in the new language; what was chosen keeps its text.
    ASSERT_EQ(w.lbSelReaderType->GetItems().GetCount(), 1);
    EXPECT_EQ(w.lbSelReaderType->GetItems()[0], "Door (reader + button)");
    EXPECT_EQ(w.lbReaderType->GetItems()[0], "Дверь (считыватель + кнопка)");
    // The kind is kept apart from the text, so an entry still means the same installation although
    // its text is in another language.
    EXPECT_EQ(w.GetEntryKind(0), wkDoorWithButton);
    // Next and the title strip change with the next step.
    EXPECT_EQ(w.pCaption->GetCaption(), "  Шаг 2 из 4");
    Press(w.bPrev);
    EXPECT_EQ(w.pCaption->GetCaption(), "  Step 1 of 4");
    w.Hide();
    w.Show();
    EXPECT_EQ(w.bNext->GetCaption(), "Next");

    // Texts whose placeholders differ from the built-in ones give way to them.
    w.frmTranslate->Translate("xx");
    // The title strip is written when a page is entered, so the form is shown again to make it use
    // the new texts.
    w.Hide();
    w.Show();
    EXPECT_EQ(w.pCaption->GetCaption(), "  Шаг 1 из 4");
    EXPECT_EQ(w.Label7->GetCaption(), "Временной интервал 1: с");
    EXPECT_TRUE(dialogs.Boxes.empty());
}

// The wizard fills a new configuration (two doors, a run of cards, a
// weekday time zone) and the result goes to a controller over UDP: its
// memory is then what the configuration's upload makes of it.
TEST_F(WizardTest, ItsNewConfigurationUploadedOverUdpIsTheControllersMemory)
{
    // The rig brings a configuration of its own, and the wizard's answers go there rather than
    // into the fixture's data.
    TExchangeRig rig(TSimTransport::stUdp);
    ToNumbers({ wkDoorWithButton, wkDoorWithButton });
    Numbers("7", "20", "3000");
    if (!wizard.cbAlways->GetChecked())
        Toggle(wizard.cbAlways);
    if (wizard.cbWorkDays->GetEnabled() && !wizard.cbWorkDays->GetChecked())
        Toggle(wizard.cbWorkDays);
    if (wizard.cbSaturday->GetEnabled() && wizard.cbSaturday->GetChecked())
        Toggle(wizard.cbSaturday);
    wizard.dt1b->SetTime(EncodeTime(8, 0, 0, 0));
    wizard.dt1e->SetTime(EncodeTime(18, 0, 0, 0));
    ASSERT_TRUE(ApplyWizardAnswers(wizard, rig.Data).Applied);

    // The expected memory is worked out on a copy: the controller's memory before the exchange,
    // with the upload's requests applied to it. This has to come before rig.Run, which changes the
    // controller.
    TSimController start;
    start.LoadFromText(rig.Memory(), "start");
    TVeskRequestList upload;
    rig.Data.BuildUploadList(RigAddr, true, upload);
    std::string model = MemoryAfter(upload, &start);
    rig.Run(xmUpload);
    EXPECT_EQ(rig.Status(), "Обмен с контроллером успешно завершен");
    EXPECT_TRUE(rig.Dialogs.Boxes.empty());
    EXPECT_EQ(rig.Memory(), model);
    // Held to the end of the test, while the cells of the simulated controller are read directly.
    // Cell 20 holds 3000 + 19 = 3019, and cell 21, just past the run, is empty.
    auto lock = rig.Sim.Lock();
    EXPECT_EQ(rig.Sim.Controller().GetCell(1).Number, 3000u);
    EXPECT_EQ(rig.Sim.Controller().GetCell(20).Number, 3019u);
    EXPECT_EQ(rig.Sim.Controller().GetCell(21).Number, 0u);
}
