/*
 * Checks the helpers that store settings in an ini file or the registry and the ones that place,
 * find and show forms. The settings tests write through a TIniObject and read back through it,
 * then look at the raw file or key to see how a value is really stored. The placement tests save
 * one form's bounds, or write the keys by hand, and load them into another form. Application,
 * Screen and a few global settings outlive a test, so tests that change them put them back before
 * they return.
 */
#include "widgets/kit_app_utils.h"

#include "widgets/kit_hook.h"

#include "platform/core/file_io.h"
#include "platform/gui/application.h"
#include "platform/gui/desktop.h"
#include "platform/gui/forms.h"
#include "platform/gui/window_proc.h"
#include "platform/loop/event_loop.h"
#include "platform/registry/registry.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Adds only a class name, and that name is what counts: it becomes the default section, as in
// "TMainDlg.Timer1", and the registry subkey of a saved placement.
class TMainDlg : public TForm {
public:
    using TForm::TForm;
};

// A second form class, so that a search by class can come up empty while other kinds of form exist
// and two forms in a broadcast can differ in type.
class TOtherDlg : public TForm {
public:
    using TForm::TForm;
};

// A component that is not a control. It takes the dotted form of a section name, and it is the
// class that ShowDialog must refuse because it is no form.
class TTimerLike : public TComponent {
public:
    using TComponent::TComponent;
};

namespace {

// Returns the stored bytes without going through the ini reader, which lets a test see quote marks
// that IniReadString takes off again.
std::string GetAppUtils(const std::string& path)
{
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

} // namespace

TEST(KitAppUtils, DefaultSections)
{
    TMainDlg form(nullptr);
    auto* button = new TButton(&form);
    button->SetName("btnOk");
    button->SetParent(&form);
    auto* timer = new TTimerLike(&form);
    timer->SetName("Timer1");
    TTimerLike loose(nullptr);
    loose.SetName("Loose");
    TButton orphan(nullptr);
    orphan.SetName("btnAlone");
    // The form gives its class name. A control's name follows it directly, other components are
    // set off by a dot, and without a form only the component's own name is left. Null gives an
    // empty section.
    EXPECT_EQ(GetDefaultSection(&form), "TMainDlg");
    EXPECT_EQ(GetDefaultSection(button), "TMainDlgbtnOk");
    EXPECT_EQ(GetDefaultSection(timer), "TMainDlg.Timer1");
    EXPECT_EQ(GetDefaultSection(&loose), "Loose");
    EXPECT_EQ(GetDefaultSection(&orphan), "btnAlone");
    EXPECT_EQ(GetDefaultSection(nullptr), "");
}

TEST(KitAppUtils, DefaultNamesComeFromTheProgramOrItsTitle)
{
    // The program name and title belong to the global Application, so both are kept here and
    // restored at the end. The checks are EXPECT ones, which carry on after a failure and so still
    // reach the restoring lines.
    std::string exe = Application->GetExeName();
    std::string title = Application->GetTitle();
    Application->SetExeName("/opt/vesk/veskcfg.bin");
    Application->SetTitle("Vesk Config");
    // The folder and the extension are dropped: "/opt/vesk/veskcfg.bin" becomes "veskcfg", which
    // gets ".INI" for a file or goes below "Software" for a key.
    EXPECT_EQ(GetDefaultIniName(), "veskcfg.INI");
    EXPECT_EQ(GetDefaultIniRegKey(), "Software\\veskcfg");
    // The company name adds a level to the key, and the flag puts the application title where the
    // program name was.
    DefCompanyName = "Kormeth";
    RegUseAppTitle = true;
    EXPECT_EQ(GetDefaultIniRegKey(), "Software\\Kormeth\\Vesk Config");
    // The handler's answer is used as it stands, with no extension added and no folder removed.
    OnGetDefaultIniName = [] { return std::string("/etc/vesk.ini"); };
    EXPECT_EQ(GetDefaultIniName(), "/etc/vesk.ini");
    TMainDlg form(nullptr);
    auto* button = new TButton(&form);
    button->SetName("btnOk");
    button->SetParent(&form);
    std::string file, section;
    // The last argument picks the store: true gives the registry key, false the ini name, which
    // still passes through the handler set above. The section comes from the component in both
    // cases.
    GetDefaultIniData(button, file, section, true);
    EXPECT_EQ(file, "Software\\Kormeth\\Vesk Config");
    EXPECT_EQ(section, "TMainDlgbtnOk");
    GetDefaultIniData(button, file, section, false);
    EXPECT_EQ(file, "/etc/vesk.ini");
    // These are globals as well. Left set, they would change the default names seen by later tests
    // in the same process.
    OnGetDefaultIniName = nullptr;
    DefCompanyName.clear();
    RegUseAppTitle = false;
    Application->SetExeName(exe);
    Application->SetTitle(title);
}

TEST(KitAppUtils, LineBreaksBecomeBackslashNAndBack)
{
    // "\r\n", "\n" and "\n\r" each count as one break, while "\r\r" counts as two. Going back
    // always writes "\r\n", so Back differs from Text wherever the input used another form: the
    // trip keeps the number of breaks, not their bytes.
    struct {
        std::string Text, Ini, Back;
    } const cases[] = {
        { "a\r\nb\nc\n\rd", "a\\nb\\nc\\nd", "a\r\nb\r\nc\r\nd" },
        { "\r\r", "\\n\\n", "\r\n\r\n" },
        { "no breaks", "no breaks", "no breaks" },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToIniStr(c.Text), c.Ini);
        EXPECT_EQ(IniStrToStr(c.Ini), c.Back);
    }
    // The limit is inclusive: a string of exactly MaxIniStrLength passes and one more character
    // throws. The way back has the same limit on its input.
    EXPECT_EQ(StrToIniStr(std::string(MaxIniStrLength, 'x')).size(), MaxIniStrLength);
    try {
        StrToIniStr(std::string(MaxIniStrLength + 1, 'x'));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Line too long");
    }
    EXPECT_THROW(IniStrToStr(std::string(MaxIniStrLength + 1, 'x')), Exception);
}

TEST(KitAppUtils, QuotedValuesComeBackAsWrittenFromBothStores)
{
    TTempFolder folder;
    TIniFile ini(folder.File("app.ini"));
    TRegIniFile reg("Software\\KitTest");
    // A reader that strips a surrounding pair of quotes would damage the first two values. The
    // lone quote and the half-quoted value test that nothing is stripped without a partner.
    const std::string values[] = { "\"quoted\"", "'single'", "\"", "plain", "\"half", "" };
    // The same key is overwritten in every round, so a read that matches shows the latest value
    // and not a leftover.
    for (TIniObject store : { TIniObject(&ini), TIniObject(&reg) })
        for (const std::string& v : values) {
            IniWriteString(store, "S", "Key", v);
            EXPECT_EQ(IniReadString(store, "S", "Key", "default"), v);
        }
    IniWriteString(&ini, "S", "Key", "\"quoted\"");
    // The file holds an extra pair of quotes around the value's own pair, which is what lets the
    // reader strip one and return the original. The registry keeps the value without the extra
    // pair.
    EXPECT_NE(GetAppUtils(folder.File("app.ini")).find("Key=\"\"quoted\"\""), std::string::npos);
    IniWriteString(&reg, "S", "Key", "\"quoted\"");
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\Software\\KitTest\\S", false));
    EXPECT_EQ(raw.ReadString("Key"), "\"quoted\"");
    EXPECT_EQ(IniReadString(&ini, "S", "Missing", "default"), "default");
    // A TIniObject with no store behind it reads as if the key were missing and hands back the
    // default.
    EXPECT_EQ(IniReadString(TIniObject(), "S", "Key", "default"), "default");
}

TEST(KitAppUtils, RegressionAValueWithALineBreakCannotAddKeysToAnIniFile)
{
    TTempFolder folder;
    TIniFile ini(folder.File("app.ini"));
    IniWriteString(&ini, "S", "Name", "safe");
    // Written as it stands, this value would end the Name line and start a second line, "Admin=1",
    // in the same section. The write must throw before it touches the earlier value.
    EXPECT_THROW(IniWriteString(&ini, "S", "Name", "x\nAdmin=1"), Exception);
    EXPECT_EQ(IniReadString(&ini, "S", "Name", ""), "safe");
    EXPECT_FALSE(ini.ValueExists("S", "Admin"));
}

TEST(KitAppUtils, RegressionAKeyThatWouldReadAsACommentOrASectionIsRefused)
{
    TTempFolder folder;
    TIniFile ini(folder.File("app.ini"));
    IniWriteString(&ini, "S", "Name", "safe");
    // The bytes are compared before and after, because a refused key could leave a stray line that
    // no lookup by key would find.
    std::string before;
    ReadWholeFile(folder.File("app.ini"), before);
    // A line starting with ";" reads as a comment and one starting with "[" as a section header; a
    // leading space is refused too. The string, integer and bool writers are tried separately, so
    // that none of them can skip the check.
    for (const char* key : { ";Name", "[Admin]", " Name" }) {
        EXPECT_THROW(IniWriteString(&ini, "S", key, "1"), Exception) << key;
        EXPECT_THROW(IniWriteInteger(&ini, "S", key, 1), Exception) << key;
        EXPECT_THROW(IniWriteBool(&ini, "S", key, true), Exception) << key;
    }
    std::string after;
    ReadWholeFile(folder.File("app.ini"), after);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(ini.SectionExists("Admin"));
}

TEST(KitAppUtils, IntegersBoolsSectionsAndErasingInBothStores)
{
    TTempFolder folder;
    TIniFile ini(folder.File("app.ini"));
    TRegIniFile reg("Software\\KitTest2");
    for (TIniObject store : { TIniObject(&ini), TIniObject(&reg) }) {
        IniWriteInteger(store, "One", "N", -42);
        IniWriteBool(store, "Two", "B", true);
        IniWriteString(store, "Two", "Gone", "x");
        EXPECT_EQ(IniReadInteger(store, "One", "N", 0), -42);
        EXPECT_EQ(IniReadInteger(store, "One", "Missing", 7), 7);
        EXPECT_TRUE(IniReadBool(store, "Two", "B", false));
        std::vector<std::string> sections;
        IniReadSections(store, sections);
        // The comparison is exact and ordered. Anything else stored below this registry key would
        // fail it, which is why the key name is not shared with the other tests.
        EXPECT_EQ(sections, (std::vector<std::string> { "One", "Two" }));
        IniDeleteKey(store, "Two", "Gone");
        EXPECT_EQ(IniReadString(store, "Two", "Gone", "none"), "none");
        IniEraseSection(store, "One");
        // Erasing the section takes its keys along, so the read falls back to the default 0
        // instead of -42.
        EXPECT_EQ(IniReadInteger(store, "One", "N", 0), 0);
    }
    EXPECT_EQ(IniReadInteger(TIniObject(), "One", "N", 5), 5);
}

TEST(KitAppUtils, UniqueFileNamesTakeTheFirstFreeNumber)
{
    TTempFolder folder;
    WriteFileAtomic(folder.File("Tmp0.dat"), "");
    WriteFileAtomic(folder.File("Tmp1.dat"), "");
    // Numbers are tried from 0 upwards: 0 and 1 are taken, so 2 is the answer. The result is the
    // bare file name without the folder, a trailing slash on the folder is accepted, and a pattern
    // with no place for the number throws.
    EXPECT_EQ(GetUniqueFileNameInDir(folder.Path(), "Tmp%d.dat"), "Tmp2.dat");
    EXPECT_EQ(GetUniqueFileNameInDir(folder.Path() + "/", "Other%d"), "Other0");
    EXPECT_THROW(GetUniqueFileNameInDir(folder.Path(), "NoNumber.dat"), EConvertError);
}

TEST(KitAppUtils, WindowPlacementRecordRoundTripsThroughAnIniFile)
{
    TTempFolder folder;
    TIniFile ini(folder.File("place.ini"));
    TMainDlg form(nullptr);
    form.SetBounds(40, 50, 300, 200);
    WriteFormPlacement(&form, ini, "TMainDlg");
    std::string screen = "(" + std::to_string(Screen->GetWidth()) + "x" + std::to_string(Screen->GetHeight()) + ")";
    // The record holds left, top, right and bottom, not a width and height: 40 + 300 = 340 and 50
    // + 200 = 250. It is written twice, once under the plain key and once under a key that ends in
    // the screen size.
    EXPECT_EQ(ini.ReadString("TMainDlg", "NormPos", ""), "40,50,340,250");
    EXPECT_EQ(ini.ReadString("TMainDlg", "NormPos" + screen, ""), "40,50,340,250");
    EXPECT_EQ(ini.ReadInteger("TMainDlg", "ShowCmd", -1), 0); // hidden
    EXPECT_EQ(ini.ReadInteger("TMainDlg", "PixelsPerInch", 0), Screen->GetPixelsPerInch());

    TMainDlg other(nullptr);
    // The last flag asks for the position and the one before it for the window state, so either
    // can be restored alone.
    ReadFormPlacement(&other, ini, "TMainDlg", true, true);
    EXPECT_EQ(other.GetBoundsRect(), Rect(40, 50, 340, 250));

    // The key of the present screen size wins over the plain one.
    ini.WriteString("TMainDlg", "NormPos" + screen, "10,20,110,120");
    ReadFormPlacement(&other, ini, "TMainDlg", false, true);
    EXPECT_EQ(other.GetBoundsRect(), Rect(10, 20, 110, 120));
    // Emptying the screen-size key makes the reader fall back to the plain one. There "x" and "y"
    // are no numbers, so left 10 and right 110 stay from the previous read, while 20 and 220 are
    // taken.
    ini.WriteString("TMainDlg", "NormPos" + screen, "");
    ini.WriteString("TMainDlg", "NormPos", "x,20,y,220");
    ReadFormPlacement(&other, ini, "TMainDlg", false, true);
    EXPECT_EQ(other.GetBoundsRect(), Rect(10, 20, 110, 220)); // unreadable numbers keep the form's own
}

TEST(KitAppUtils, AnotherResolutionLeavesThePositionAlone)
{
    TTempFolder folder;
    TIniFile ini(folder.File("place.ini"));
    // The stored pixel density differs from the screen's by 24, so the saved rectangle is ignored
    // and the form keeps its own: 1 + 100 = 101 and 2 + 100 = 102.
    ini.WriteInteger("S", "PixelsPerInch", Screen->GetPixelsPerInch() + 24);
    ini.WriteString("S", "NormPos", "40,50,340,250");
    TMainDlg form(nullptr);
    form.SetBounds(1, 2, 100, 100);
    ReadFormPlacement(&form, ini, "S", true, true);
    EXPECT_EQ(form.GetBoundsRect(), Rect(1, 2, 101, 102));
}

TEST(KitAppUtils, RegressionAPlacementThatNoLongerFitsTheScreenIsBroughtBackOntoIt)
{
    TTempFolder folder;
    TIniFile ini(folder.File("place.ini"));
    TRect area = ScreenWorkArea();
    // The density has to match the screen, or the position would be skipped before any fitting
    // took place.
    ini.WriteInteger("S", "PixelsPerInch", Screen->GetPixelsPerInch());
    ini.WriteString("S", "NormPos", "3000,2500,3400,2800"); // saved on a larger desktop
    TMainDlg form(nullptr);
    ReadFormPlacement(&form, ini, "S", true, true);
    // The saved size, 3400 - 3000 = 400 by 2800 - 2500 = 300, is kept, and the form is moved until
    // its right and bottom edges meet those of the work area.
    EXPECT_EQ(form.GetBoundsRect(), Rect(area.Right - 400, area.Bottom - 300, area.Right, area.Bottom));
    // Larger than the work area both ways, so moving is not enough and the form is cut down to the
    // area itself.
    ini.WriteString("S", "NormPos", "-50,-40,20000,15000");
    ReadFormPlacement(&form, ini, "S", true, true);
    EXPECT_EQ(form.GetBoundsRect(), area);
}

TEST(KitAppUtils, FixedSizeFormsKeepTheirSizeAndStatesAreRestored)
{
    TTempFolder folder;
    TIniFile ini(folder.File("place.ini"));
    ini.WriteInteger("S", "PixelsPerInch", Screen->GetPixelsPerInch());
    ini.WriteString("S", "NormPos", "40,50,340,250");
    ini.WriteInteger("S", "ShowCmd", 3);
    TMainDlg form(nullptr);
    form.SetBorderStyle(bsDialog);
    form.SetBounds(0, 0, 120, 90);
    form.SetPosition(poScreenCenter);
    TMainDlg mainForm(nullptr);
    Application->SetMainForm(&mainForm);
    ReadFormPlacement(&form, ini, "S", true, true);
    // A dialog border cannot be resized, so only the saved top-left corner is used: 40 + 120 = 160
    // and 50 + 90 = 140. The position mode turns to poDesigned, as screen centring would override
    // the restored corner. ShowCmd 3 comes back as maximised.
    EXPECT_EQ(form.GetBoundsRect(), Rect(40, 50, 160, 140));
    EXPECT_EQ(form.GetPosition(), poDesigned);
    EXPECT_EQ(form.GetWindowState(), wsMaximized);

    // A minimised main form comes up normal and is minimised from the loop.
    ini.WriteInteger("S", "ShowCmd", 6);
    ReadFormPlacement(&mainForm, ini, "S", true, false);
    EXPECT_EQ(mainForm.GetWindowState(), wsNormal);
    // The minimising is deferred, so it is seen only once the event loop has run.
    EXPECT_TRUE(PumpUntil([&] { return mainForm.GetWindowState() == wsMinimized; }));
    // mainForm is a local, so Application must let go of it before the function returns.
    Application->SetMainForm(nullptr);
}

TEST(KitAppUtils, SaveAndRestoreByNameInTheRegistry)
{
    TMainDlg form(nullptr);
    form.SetBounds(70, 80, 250, 150);
    // With true the name is a registry key, and the form's class name is the subkey. The second
    // form finds the same record because it is of the same class.
    SaveFormPlacement(&form, "Software\\KitTest3", true);
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\Software\\KitTest3\\TMainDlg", false));
    EXPECT_EQ(raw.ReadString("NormPos"), "70,80,320,230");
    TMainDlg other(nullptr);
    RestoreFormPlacement(&other, "Software\\KitTest3", true);
    EXPECT_EQ(other.GetBoundsRect(), Rect(70, 80, 320, 230));
}

TEST(KitAppUtils, ThereAreNoMultipleDocumentForms)
{
    TTempFolder folder;
    TIniFile ini(folder.File("mdi.ini"));
    TMainDlg form(nullptr);
    try {
        SaveMDIChildren(&form, ini);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot create form. No MDI forms are currently active");
    }
    EXPECT_THROW(RestoreMDIChildren(&form, ini), EInvalidOperation);
    // Both calls must refuse before writing anything, so no file may have appeared.
    EXPECT_FALSE(FileExists(folder.File("mdi.ini")));
}

TEST(KitAppUtils, FindingMakingAndShowingForms)
{
    EXPECT_EQ(FindForm(TClassRef::Of<TOtherDlg>()), nullptr);
    TOtherDlg* shown = static_cast<TOtherDlg*>(FindShowForm(TClassRef::Of<TOtherDlg>(), "Первый"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->GetVisible());
    EXPECT_EQ(shown->GetCaption(), "Первый");
    EXPECT_EQ(FindForm(TClassRef::Of<TOtherDlg>()), shown);
    // This test has made no plain TForm so far, so a form of a derived class is enough for a
    // match.
    EXPECT_EQ(FindForm(TClassRef::Of<TForm>()) != nullptr, true);
    shown->SetWindowState(wsMinimized);
    // An empty caption accepts any form of the class, and the one found is brought back from its
    // minimised state. A caption that no form carries makes a second form instead.
    EXPECT_EQ(FindShowForm(TClassRef::Of<TOtherDlg>(), ""), shown);
    EXPECT_EQ(shown->GetWindowState(), wsNormal);
    TForm* second = FindShowForm(TClassRef::Of<TOtherDlg>(), "Второй");
    EXPECT_NE(second, shown);

    TForm* reference = nullptr;
    TForm* made = InstantiateForm(TClassRef::Of<TOtherDlg>(), reference);
    EXPECT_EQ(made, reference);
    // The reference is now set, so the second call returns that form and makes no new one.
    EXPECT_EQ(InstantiateForm(TClassRef::Of<TOtherDlg>(), reference), made);
    // All three go before the dialog check below, which expects no form of this class to remain.
    delete made;
    delete second;
    delete shown;

    // ShowDialog does not return until the dialog closes, so the closing has to be queued
    // beforehand and runs from the modal loop. The dialog's pointer is not known here, hence the
    // search through the screen's forms for a modal one.
    PostDeferred([] {
        for (int i = 0; i < Screen->GetFormCount(); ++i)
            if (Screen->GetForm(i)->IsModal())
                Screen->GetForm(i)->SetModalResult(mrYes);
    });
    EXPECT_TRUE(ShowDialog(TClassRef::Of<TOtherDlg>()));
    // The dialog is freed once it is closed, so the class has no form again.
    EXPECT_EQ(FindForm(TClassRef::Of<TOtherDlg>()), nullptr);
    EXPECT_THROW(ShowDialog(TClassRef::Of<TTimerLike>()), EInvalidOperation);
}

TEST(KitAppUtils, BroadcastsReachEveryFormAndGiveTheLastAnswer)
{
    EXPECT_EQ(AppBroadcast(WM_USER + 5, 0, 0), 0);
    TMainDlg a(nullptr);
    TOtherDlg b(nullptr);
    std::vector<std::string> heard;
    // Locals are destroyed in reverse order: the hooks go before the vector their handlers write
    // to and before the forms they watch.
    TKitWindowHook hookA(nullptr), hookB(nullptr);
    hookA.SetWinControl(&a);
    hookB.SetWinControl(&b);
    // This handler takes any message, unlike hookB's, which looks at the number first. Entries
    // made while the hooks were being set up are cleared before the broadcast.
    hookA.AfterMessage = [&](TObject*, TMessage& m, bool&) {
        heard.push_back("a");
        m.Result = 1;
    };
    hookB.AfterMessage = [&](TObject*, TMessage& m, bool&) {
        if (m.Msg != WM_USER + 5)
            return;
        heard.push_back("b");
        m.Result = 2;
    };
    heard.clear();
    // The forms answer 1 and then 2, and the later answer is the one returned.
    EXPECT_EQ(AppBroadcast(WM_USER + 5, 0, 0), 2);
    EXPECT_EQ(heard, (std::vector<std::string> { "a", "b" }));
    AppTaskbarIcons(true);
}
