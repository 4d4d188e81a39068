/*
 * Checks a form placement component by leaving a form somewhere and asking a second form of the
 * same class to come back there. Showing a form restores its placement; closing it, or destroying
 * it while still shown, saves it. The section defaults to the class name, so instances given the
 * same file or registry path share one entry. Order therefore matters throughout: bounds set after
 * Show are the ones saved, while bounds set before Show are what remains when nothing is restored.
 */
#include "widgets/kit_placement.h"

#include "platform/core/file_io.h"
#include "platform/gui/application.h"
#include "platform/gui/desktop.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/loop/event_loop.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A form built in code with its placement, as the kit's users build them.
class TPlacedForm : public TForm {
public:
    // iniFile serves as the registry key path when useRegistry is true. The edits are named
    // because the active control is stored by name and looked up again in a new instance.
    TPlacedForm(const std::string& iniFile, int version = 0, bool useRegistry = false)
        : TForm(nullptr)
    {
        Edit1 = new TEdit(this);
        Edit1->SetName("Edit1");
        Edit1->SetParent(this);
        Edit2 = new TEdit(this);
        Edit2->SetName("Edit2");
        Edit2->SetParent(this);
        Edit2->SetTop(30);
        Placement = new TFormPlacement(this);
        Placement->SetIniFileName(iniFile);
        Placement->SetVersion(version);
        Placement->SetUseRegistry(useRegistry);
        Placement->SetOptions(fpState | fpPosition | fpActiveControl);
        // Set before Loaded, so the count also shows that the form's own handler survives the
        // placement taking part in showing.
        OnShow = [this](TObject*) { ++Shown; };
        // Nothing streams this form in, so Loaded is called by hand, once the store, version and
        // options are in place.
        Placement->Loaded();
    }
    TFormPlacement* Placement;
    TEdit* Edit1;
    TEdit* Edit2;
    int Shown { 0 };
};

TEST(KitFormPlacement, AClosedFormIsFoundWhereItWasLeft)
{
    TTempFolder folder;
    std::string file = folder.File("forms.ini");
    {
        TPlacedForm form(file);
        form.Show();
        EXPECT_EQ(form.Shown, 1); // its own handler still runs
        // Has to follow Show, which restores and could move the form again. The arguments are
        // left, top, width and height, while the stored text holds edges: 60 + 280 = 340 and 70 +
        // 190 = 260.
        form.SetBounds(60, 70, 280, 190);
        form.Edit2->SetFocus();
        form.Close();
    }
    // Opened after the form is gone, so these are the values left by closing and destruction
    // together. Destruction must not turn Visible back to 1.
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("TPlacedForm", "NormPos", ""), "60,70,340,260");
    EXPECT_EQ(ini.ReadString("TPlacedForm", "Visible", ""), "0");
    EXPECT_EQ(ini.ReadString("TPlacedForm", "ActiveControl", ""), "Edit2");
    EXPECT_EQ(ini.ReadString("TPlacedForm", "FormVersion", ""), "0");

    TPlacedForm again(file);
    again.Show();
    EXPECT_EQ(again.GetBoundsRect(), Rect(60, 70, 340, 260));
    EXPECT_EQ(again.GetActiveControl(), again.Edit2);
}

TEST(KitFormPlacement, AFormClosedBeforeItWasShownWritesNothing)
{
    TTempFolder folder;
    {
        TPlacedForm form(folder.File("forms.ini"));
        // Without a Show there was no restore, so a save here would replace a stored placement
        // with the bounds the form was merely built with.
        form.Close();
    }
    EXPECT_FALSE(FileExists(folder.File("forms.ini")));
}

TEST(KitFormPlacement, VisibleIsTrueOnlyInTheSaveMadeWhileTheFormIsDestroyed)
{
    TTempFolder folder;
    std::string file = folder.File("forms.ini");
    {
        TPlacedForm form(file);
        // The form leaves the block still visible, so its destruction makes the save and records
        // 1; a save made by Close records 0.
        form.Show(); // restored, never closed: saved when destroyed
    }
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("TPlacedForm", "Visible", ""), "1");
}

TEST(KitFormPlacement, AnOlderStoredVersionRestoresNothing)
{
    TTempFolder folder;
    std::string file = folder.File("forms.ini");
    {
        TPlacedForm form(file, 1);
        form.Show();
        form.SetBounds(60, 70, 280, 190);
        form.Close();
    }
    // The store now holds version 1 and this form asks for 2, so the stored 60,70,340,260 must be
    // ignored.
    TPlacedForm form(file, 2);
    // Differs from the stored bounds, so a restore that did happen would show: width and height
    // 100 give the right edge 105 and the bottom 106.
    form.SetBounds(5, 6, 100, 100);
    int loaded = 0;
    TIniLink link;
    link.OnLoad = [&](TIniLink*) { ++loaded; };
    link.SetStorage(form.Placement);
    bool restored = false;
    form.Placement->OnRestorePlacement = [&](TObject*) { restored = true; };
    form.Show();
    EXPECT_EQ(form.GetBoundsRect(), Rect(5, 6, 105, 106));
    // A version mismatch stops the whole load, for the links and the restore event as well as for
    // the bounds.
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(restored);
}

TEST(KitFormPlacement, LinksSaveAndLoadInTheSameFileAtTheSameMoments)
{
    TTempFolder folder;
    std::string file = folder.File("forms.ini");
    std::vector<std::string> calls;
    {
        TPlacedForm form(file);
        form.Placement->SetIniSection("Main");
        // Declared after the form, so both are destroyed before it. The form is still shown at the
        // end of the block and saves once more, but by then no link is left to add a call.
        TIniLink first, second;
        first.SetStorage(form.Placement);
        second.SetStorage(form.Placement);
        // The root section already ends in a backslash, so appending "Grid" gives the section
        // "Main\Grid".
        EXPECT_EQ(first.GetRootSection(), "Main\\");
        // The store is open only while a save or load runs, so handlers must reach it through
        // GetIniObject during the call.
        EXPECT_EQ(first.GetIniObject().GetIniFile(), nullptr); // nothing open now
        first.OnSave = [&](TIniLink* l) {
            calls.push_back("first save");
            IniWriteString(l->GetIniObject(), l->GetRootSection() + "Grid", "Width", "120");
        };
        second.OnSave = [&](TIniLink*) { calls.push_back("second save"); };
        first.OnLoad = [&](TIniLink* l) {
            calls.push_back("first load " + IniReadString(l->GetIniObject(), l->GetRootSection() + "Grid", "Width", ""));
        };
        form.Show();
        form.Close();
        // A detached link takes no further part; only the first link is called from here on.
        second.SetStorage(nullptr);
        form.Show();
    }
    // The first load finds no width and gives the empty default; the second reads the 120 written
    // by the save between them. Links are called in the order they were attached.
    EXPECT_EQ(calls, (std::vector<std::string> { "first load ", "first save", "second save", "first load 120" }));
}

TEST(KitFormPlacement, ValuesAndErasingSections)
{
    TTempFolder folder;
    std::string file = folder.File("forms.ini");
    TPlacedForm form(file);
    // The quotes are part of the value and must come back with it.
    form.Placement->WriteString("Note", "\"as typed\"");
    form.Placement->WriteInteger("Count", 12);
    EXPECT_EQ(form.Placement->ReadString("Note", ""), "\"as typed\"");
    EXPECT_EQ(form.Placement->ReadInteger("Count", 0), 12);
    EXPECT_EQ(form.Placement->ReadInteger("Missing", -1), -1);
    TIniFile ini(file);
    ini.WriteString("TPlacedForm.Grid", "A", "1");
    ini.WriteString("TPlacedForm\\Columns", "A", "1");
    ini.WriteString("tplacedform.lower", "A", "1");
    ini.WriteString("Other", "A", "1");
    // Erases the form's own section and those that extend its name with a dot or a backslash. The
    // prefix is matched by case, so "tplacedform.lower" stays.
    form.Placement->EraseSections();
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string> { "tplacedform.lower", "Other" }));
}

TEST(KitFormPlacement, TheRegistryStoreKeepsThePlacementToo)
{
    {
        TPlacedForm form("Software\\KitPlacement", 0, true);
        form.Show();
        form.SetBounds(90, 95, 210, 160);
        form.Close();
    }
    TRegistry raw;
    // The leading backslash makes the path start at the root key. The section has become a subkey
    // of the path given to the form.
    ASSERT_TRUE(raw.OpenKey("\\Software\\KitPlacement\\TPlacedForm", false));
    EXPECT_EQ(raw.ReadString("NormPos"), "90,95,300,255");
    TPlacedForm again("Software\\KitPlacement", 0, true);
    again.Show();
    EXPECT_EQ(again.GetBoundsRect(), Rect(90, 95, 300, 255));
}

TEST(KitFormPlacement, AStoredPlacementOffTheScreenComesBackOntoIt)
{
    TRegIniFile reg("Software\\KitPlacement2");
    // The resolution is stored as the current screen's, so the two agree and only the position is
    // out of place.
    reg.WriteInteger("TPlacedForm", "PixelsPerInch", Screen->GetPixelsPerInch());
    reg.WriteString("TPlacedForm", "NormPos", "5000,4000,5300,4200");
    TPlacedForm form("Software\\KitPlacement2", 0, true);
    form.Show();
    TRect area = ScreenWorkArea();
    // The 300 by 200 size is kept and the form is moved until its right and bottom edges meet
    // those of the work area. With an area ending at 1920,1080 the result would be
    // 1620,880,1920,1080.
    EXPECT_EQ(form.GetBoundsRect(), Rect(area.Right - 300, area.Bottom - 200, area.Right, area.Bottom));
}

TEST(KitFormPlacement, AnotherRegistryRootKeepsItsOwnPlacementApartFromTheCurrentUsers)
{
    {
        TPlacedForm mine("Software\\Machine", 0, true);
        mine.Show();
        mine.SetBounds(21, 22, 230, 140);
        mine.Close();
    }
    TRegistry user;
    ASSERT_TRUE(user.OpenKey("\\Software\\Machine\\TPlacedForm", false));
    // Names and position are noted before the other root is used, so that a value added or changed
    // under the current user would show.
    std::vector<std::string> userValues = user.GetValueNames();
    std::string userPos = user.ReadString("NormPos");
    EXPECT_EQ(userPos, "21,22,251,162");
    {
        TPlacedForm form("Software\\Machine", 0, true);
        // Chosen before Show, so that both the restore and the save go to this root.
        form.Placement->SetRegistryRoot(prLocalMachine);
        form.Show();
        form.SetBounds(11, 12, 200, 100);
        form.Close();
    }
    TRegistry machine;
    machine.SetRootKey(TRegRoot::LocalMachine);
    ASSERT_TRUE(machine.OpenKey("\\Software\\Machine\\TPlacedForm", false));
    EXPECT_EQ(machine.ReadString("NormPos"), "11,12,211,112");
    EXPECT_EQ(user.GetValueNames(), userValues);
    EXPECT_EQ(user.ReadString("NormPos"), userPos);
    // The current user's root does not list the other root's keys.
    user.CloseKey();
    for (const std::string& name : user.GetKeyNames())
        EXPECT_EQ(name.find("HKEY"), std::string::npos) << name;

    // Both forms name the same path and differ only in the root, so each must find its own bounds.
    TPlacedForm again("Software\\Machine", 0, true);
    again.Placement->SetRegistryRoot(prLocalMachine);
    again.Show();
    EXPECT_EQ(again.GetBoundsRect(), Rect(11, 12, 211, 112));
    TPlacedForm users("Software\\Machine", 0, true);
    users.Show();
    EXPECT_EQ(users.GetBoundsRect(), Rect(21, 22, 251, 162));
}

TEST(KitFormPlacement, PreventResizeHoldsTheFormAtItsSizeWithoutAMaximiseButton)
{
    TTempFolder folder;
    TPlacedForm form(folder.File("forms.ini"));
    // Nothing is stored yet, so this size survives Show and becomes both the minimum and the
    // maximum.
    form.SetBounds(10, 10, 260, 180);
    form.Placement->SetPreventResize(true);
    form.Show();
    EXPECT_EQ(form.GetBorderIcons() & biMaximize, 0u);
    EXPECT_EQ(WidgetOf(form)->minimumSize(), QSize(260, 180));
    EXPECT_EQ(WidgetOf(form)->maximumSize(), QSize(260, 180));
    // Lifting the hold brings back the maximise button and Qt's unlimited maximum size, on a form
    // that is already shown.
    form.Placement->SetPreventResize(false);
    EXPECT_NE(form.GetBorderIcons() & biMaximize, 0u);
    EXPECT_EQ(WidgetOf(form)->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    form.Close();
}

TEST(KitFormPlacement, MinMaxInfoLimitsTheTrackSizes)
{
    TTempFolder folder;
    TPlacedForm form(folder.File("forms.ini"));
    TWinMinMaxInfo limits(nullptr);
    limits.SetMinTrackWidth(150);
    limits.SetMinTrackHeight(100);
    limits.SetMaxTrackWidth(500);
    // The limits count as default only while the track sizes are 0; here three of them are set.
    EXPECT_FALSE(limits.DefaultMinMaxInfo());
    form.Placement->SetMinMaxInfo(limits);
    EXPECT_EQ(form.Placement->GetMinMaxInfo().GetMaxTrackWidth(), 500);
    form.Show();
    EXPECT_EQ(WidgetOf(form)->minimumSize(), QSize(150, 100));
    EXPECT_EQ(WidgetOf(form)->maximumSize().width(), 500);
    // Changes made through the placement's own limits reach the shown window at once, with no
    // second SetMinMaxInfo. A value of 0 lifts that limit.
    form.Placement->GetMinMaxInfo().SetMaxTrackWidth(0);
    form.Placement->GetMinMaxInfo().SetMinTrackWidth(0);
    form.Placement->GetMinMaxInfo().SetMinTrackHeight(0);
    EXPECT_TRUE(form.Placement->GetMinMaxInfo().DefaultMinMaxInfo());
    EXPECT_EQ(WidgetOf(form)->minimumSize(), QSize(0, 0));
    form.Close();
}

TEST(KitFormPlacement, DefaultsComeFromTheOwner)
{
    TForm form(nullptr);
    TFormPlacement placement(&form);
    EXPECT_EQ(placement.GetOptions(), unsigned(fpState | fpPosition));
    EXPECT_EQ(placement.GetIniSection(), "TForm");
    // With no owner there is no form to place, so no option is set.
    TFormPlacement loose(nullptr);
    EXPECT_EQ(loose.GetOptions(), 0u);
    placement.SetUseRegistry(true);
    // With no name given, switching to the registry makes the default name a registry key.
    EXPECT_EQ(placement.GetIniFileName(), GetDefaultIniRegKey());
}
