/*
 * Saves the places of a tool bar, a dock site and a form to a settings store, disturbs the live
 * controls, restores them and compares. The bool parameter runs the tests against a registry key
 * and against an ini file, and the fixture's constructor puts the chosen one behind Ini. Some
 * tests write the keys by hand instead, to play settings that are incomplete, stale or damaged.
 * Sections are named by a prefix and the control's name, as in "ToolBar4.tbStandard", while a
 * form's section uses its class name.
 */
#include "platform/gui/bars.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "platform/gui/std_controls.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "platform/rtti/class_ref.h"
#include "report/output/preview/vez_dock_site.h"
#include "report/output/preview/vez_position_store.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

namespace {

// A form class of its own, because a form's settings are filed under its class name: a plain TForm
// would share its section with the fixture's Form.
class TfrmDesignerTools final : public TForm {
public:
    explicit TfrmDesignerTools(TComponent* AOwner)
        : TForm(AOwner)
    {
        SetName("frmDesignerTools");
        FinishCreate();
    }
};

// Both kinds of settings store: the registry key the report names by
// default, and an ini file.
class PositionStore : public testing::TestWithParam<bool> {
protected:
    PositionStore()
    {
        // The key outlives a test run, so it is deleted before it is opened: values left by an
        // earlier test would otherwise pass for stored ones. The ini file needs no such step, as
        // it lies in a new temporary folder.
        if (GetParam()) {
            TRegistry reg;
            reg.DeleteKey("\\Software\\Zeve Vidurav Test");
            FReg = std::make_unique<TRegIniFile>("\\Software\\Zeve Vidurav Test");
            // Ini gets a plain pointer; FReg or FIni owns the store and has to outlive its use.
            Ini = TIniObject(FReg.get());
        } else {
            FIni = std::make_unique<TIniFile>(FFolder.File("engine.ini"));
            Ini = TIniObject(FIni.get());
        }
        Form.SetName("frmDesigner");
        Form.SetBounds(0, 0, 640, 480);
        Bar1 = MakeControl<TCoolBar>(&Form, &Form, "CoolBar1");
        Bar1->SetAlign(alTop);
        Bar2 = MakeControl<TCoolBar>(&Form, &Form, "CoolBar2");
        Bar2->SetAlign(alBottom);
        ToolBar = new TToolBar(&Form);
        ToolBar->SetName("tbStandard");
        Bar1->AddBand(ToolBar, 200);
        // The bounds are set after the band is added, so the place to come back to is left 10, top
        // 2, right 10 + 200 = 210, bottom 2 + 24 = 26.
        ToolBar->SetBounds(10, 2, 200, 24);
    }

    // Members die in reverse order: the form with its bars goes first, then the stores, and the
    // folder last, after the ini file in it is done with.
    TTempFolder FFolder;
    std::unique_ptr<TRegIniFile> FReg;
    std::unique_ptr<TIniFile> FIni;
    TIniObject Ini;
    TForm Form { nullptr };
    TCoolBar* Bar1 { nullptr };
    TCoolBar* Bar2 { nullptr };
    TToolBar* ToolBar { nullptr };
};

}

TEST_P(PositionStore, AToolBarComesBackToItsBarAndPlace)
{
    vezSaveToolbarPosition(Ini, *ToolBar);
    // The defaults passed to these reads differ from the expected values, so a key that was not
    // written fails the test.
    EXPECT_FALSE(IniReadBool(Ini, "ToolBar4.tbStandard", "Float", true));
    EXPECT_EQ(IniReadString(Ini, "ToolBar4.tbStandard", "Dock4", ""), "CoolBar1");
    EXPECT_EQ(IniReadInteger(Ini, "ToolBar4.tbStandard", "Width", 0), 200);

    // Parent, bounds and visibility are all changed, so the restore has to bring back each of the
    // three.
    Bar2->AddBand(ToolBar, 120);
    ToolBar->SetBounds(0, 0, 120, 30);
    ToolBar->Hide();
    vezRestoreToolbarPosition(Ini, *ToolBar);
    EXPECT_EQ(ToolBar->GetParent(), Bar1);
    EXPECT_EQ(ToolBar->GetBoundsRect(), Rect(10, 2, 210, 26));
    EXPECT_TRUE(ToolBar->GetVisible());
    // Moving the tool bar back must also take its band out of the bar it left.
    EXPECT_EQ(Bar2->GetBandCount(), 0);
}

TEST_P(PositionStore, AFloatingToolBarFloatsAgainWhereItWas)
{
    // No width or height is stored, so the window takes the tool bar's present 200 x 24: right is
    // 300 + 200 = 500 and bottom 200 + 24 = 224.
    IniWriteBool(Ini, "ToolBar4.tbStandard", "Float", true);
    IniWriteInteger(Ini, "ToolBar4.tbStandard", "Left", 300);
    IniWriteInteger(Ini, "ToolBar4.tbStandard", "Top", 200);
    vezRestoreToolbarPosition(Ini, *ToolBar);
    auto* window = dynamic_cast<TvezFloatWindow*>(ToolBar->GetParent());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetBoundsRect(), Rect(300, 200, 500, 224));
    EXPECT_EQ(ToolBar->GetBoundsRect(), Rect(0, 0, 200, 24));
    EXPECT_TRUE(window->GetVisible());

    // Saved while floating, the window's place is kept; docked again it
    // goes back to the bar.
    window->SetBounds(320, 210, 200, 24);
    // Inside the window the tool bar stands at 0, 0, so the stored Left of 320 can come only from
    // the window.
    vezSaveToolbarPosition(Ini, *ToolBar);
    EXPECT_TRUE(IniReadBool(Ini, "ToolBar4.tbStandard", "Float", false));
    EXPECT_EQ(IniReadInteger(Ini, "ToolBar4.tbStandard", "Left", 0), 320);
    IniWriteBool(Ini, "ToolBar4.tbStandard", "Float", false);
    IniWriteString(Ini, "ToolBar4.tbStandard", "Dock4", "CoolBar2");
    IniWriteInteger(Ini, "ToolBar4.tbStandard", "Left", 0);
    IniWriteInteger(Ini, "ToolBar4.tbStandard", "Top", 0);
    vezRestoreToolbarPosition(Ini, *ToolBar);
    EXPECT_EQ(ToolBar->GetParent(), Bar2);
    // Docking hides the floating window but does not free it: the pointer is still used here.
    EXPECT_FALSE(window->GetVisible());
}

TEST_P(PositionStore, NothingStoredLeavesAToolBarAsItWas)
{
    // Hidden first, so that a restore falling back to "visible" for want of a key would be
    // noticed.
    ToolBar->Hide();
    vezRestoreToolbarPosition(Ini, *ToolBar);
    EXPECT_EQ(ToolBar->GetParent(), Bar1);
    EXPECT_EQ(ToolBar->GetBoundsRect(), Rect(10, 2, 210, 26));
    EXPECT_FALSE(ToolBar->GetVisible());

    // A bar named that is not there leaves it on its own.
    IniWriteString(Ini, "ToolBar4.tbStandard", "Dock4", "NoSuchBar");
    ToolBar->Show();
    vezRestoreToolbarPosition(Ini, *ToolBar);
    EXPECT_EQ(ToolBar->GetParent(), Bar1);
    EXPECT_TRUE(ToolBar->GetVisible());
}

TEST_P(PositionStore, ADockSiteKeepsItsWindowsAndSizes)
{
    auto* site = MakeControl<TvezDockSite>(&Form, &Form, "LeftDockSite");
    TForm inspector(nullptr);
    inspector.SetName("frmInspector");
    inspector.SetBounds(0, 0, 180, 300);
    site->DockOver(inspector);
    site->DockDrop(inspector);
    // The saved size is a value apart from the width: 150 is stored under Size while the site
    // itself is 180 wide, like the window docked in it.
    site->SetSavedSize(150);
    vezSaveDock(Ini, *site);
    EXPECT_EQ(IniReadInteger(Ini, "Dock4.LeftDockSite", "Width", 0), 180);
    EXPECT_EQ(IniReadInteger(Ini, "Dock4.LeftDockSite", "Size", 0), 150);
    EXPECT_EQ(IniReadString(Ini, "Dock4.LeftDockSite", "Data", ""), "66726D496E73706563746F720A");

    // The site is emptied and both sizes are changed, so that 180 and 150 afterwards can only have
    // come from the store.
    site->Undock(inspector);
    site->SetWidth(40);
    site->SetSavedSize(100);
    vezRestoreDock(Ini, *site);
    EXPECT_EQ(inspector.GetHostDockSite(), site);
    EXPECT_EQ(site->GetWidth(), 180);
    EXPECT_EQ(site->GetSavedSize(), 150);
    EXPECT_TRUE(site->GetAutoSize());
    // The inspector is a local and dies before the fixture's form, which owns the site, so it is
    // taken out of the site first.
    site->Undock(inspector);

    // Data that is not ours docks nothing and keeps the rest.
    IniWriteString(Ini, "Dock4.LeftDockSite", "Data", "not hexadecimal");
    IniWriteInteger(Ini, "Dock4.LeftDockSite", "Width", 90);
    // Unreadable Data must not stop the restore half-way: the width of 90 stored beside it still
    // has to arrive.
    EXPECT_NO_THROW(vezRestoreDock(Ini, *site));
    EXPECT_EQ(inspector.GetHostDockSite(), nullptr);
    EXPECT_EQ(site->GetWidth(), 90);

    // Nothing stored: the size folds back to 100.
    TvezDockSite fresh(nullptr);
    // This site has no section at all, so its own bounds of 33 x 44 stand.
    fresh.SetName("FreshSite");
    fresh.SetBounds(0, 0, 33, 44);
    vezRestoreDock(Ini, fresh);
    EXPECT_EQ(fresh.GetBoundsRect(), Rect(0, 0, 33, 44));
    EXPECT_EQ(fresh.GetSavedSize(), 100);
}

// Stored settings naming the site itself, or a window the site stands in,
// as a window to dock there would make that window its own parent: those
// names are passed over, and the rest of the settings still hold.
TEST_P(PositionStore, NothingDocksIntoItselfOrIntoASiteItHolds)
{
    auto* site = MakeControl<TvezDockSite>(&Form, &Form, "LeftDockSite");
    TForm inspector(nullptr);
    inspector.SetName("frmInspector");
    // "frmDesigner", "LeftDockSite" and "frmInspector", a line each.
    IniWriteString(Ini, "Dock4.LeftDockSite", "Data",
        "66726D44657369676E65720A4C656674446F636B536974650A66726D496E73706563746F720A");
    IniWriteInteger(Ini, "Dock4.LeftDockSite", "Width", 120);
    vezRestoreDock(Ini, *site);
    // The first two names are passed over and the third still docks, so a refused name must not
    // end the walk through the list.
    EXPECT_EQ(site->GetParent(), &Form);
    EXPECT_EQ(Form.GetParent(), nullptr);
    EXPECT_EQ(inspector.GetHostDockSite(), site);
    EXPECT_EQ(site->GetWidth(), 120);
    site->Undock(inspector);

    // The window holding the site, told to dock into it, stays as it was.
    IniWriteString(Ini, "Form4." + ClassNameOf(&Form), "Dock4", "frmDesigner.LeftDockSite");
    // Left is stored beside the refused Dock4 to show that the refusal leaves the rest of the
    // section in force.
    IniWriteInteger(Ini, "Form4." + ClassNameOf(&Form), "Left", 70);
    vezRestoreFormPosition(Ini, Form);
    EXPECT_EQ(Form.GetParent(), nullptr);
    EXPECT_EQ(Form.GetHostDockSite(), nullptr);
    EXPECT_EQ(Form.GetLeft(), 70);
}

// Damaged settings with a dock site's width at the end of the range: the
// site keeps it, and its splitter and what is aligned beside it are pushed
// to the end of the range, not round past it.
TEST_P(PositionStore, AStoredSizeAtTheEndOfTheRangePushesItsNeighboursToTheEnd)
{
    auto* site = MakeControl<TvezDockSite>(&Form, &Form, "LeftDockSite");
    site->SetAlign(alLeft);
    auto* rest = MakeControl<TPanel>(&Form, &Form, "Rest");
    rest->SetAlign(alClient);
    TForm inspector(nullptr);
    inspector.SetName("frmInspector");
    IniWriteString(Ini, "Dock4.LeftDockSite", "Data", "66726D496E73706563746F720A");
    // At INT_MAX any further addition to the site's right edge would overflow, so the splitter and
    // the panel both have to stop there, the panel with no width left.
    IniWriteInteger(Ini, "Dock4.LeftDockSite", "Width", INT_MAX);
    vezRestoreDock(Ini, *site);
    ASSERT_EQ(inspector.GetHostDockSite(), site);
    // The splitter shows because a window is docked; without the Data above there would be none to
    // push.
    ASSERT_TRUE(site->GetSplitter().GetVisible());
    EXPECT_EQ(site->GetWidth(), INT_MAX);
    EXPECT_EQ(site->GetSplitter().GetLeft(), INT_MAX);
    EXPECT_EQ(rest->GetLeft(), INT_MAX);
    EXPECT_EQ(rest->GetWidth(), 0);
    site->Undock(inspector);
}

TEST_P(PositionStore, AFormComesBackToItsPlaceStateAndSite)
{
    auto* site = MakeControl<TvezDockSite>(&Form, &Form, "RightDockSite");
    site->SetAlign(alRight);
    TfrmDesignerTools tools(&Form);
    tools.SetBounds(50, 60, 250, 300);
    tools.Show();
    vezSaveFormPosition(Ini, tools);
    const std::string section = "Form4." + ClassNameOf(&tools);
    EXPECT_EQ(IniReadInteger(Ini, section, "Left", 0), 50);
    EXPECT_EQ(IniReadInteger(Ini, section, "Height", 0), 300);
    EXPECT_FALSE(IniReadBool(Ini, section, "Maximized", true));
    EXPECT_TRUE(IniReadBool(Ini, section, "Visible", false));
    // The default "x" tells a key stored empty, meaning not docked, from a key that is absent.
    EXPECT_EQ(IniReadString(Ini, section, "Dock4", "x"), "");

    tools.SetBounds(0, 0, 100, 100);
    tools.Hide();
    vezRestoreFormPosition(Ini, tools);
    // The stored left, top, width and height give right 50 + 250 = 300 and bottom 60 + 300 = 360.
    EXPECT_EQ(tools.GetBoundsRect(), Rect(50, 60, 300, 360));
    EXPECT_TRUE(tools.GetVisible());

    // Docked in the site, then maximised on its own.
    IniWriteString(Ini, section, "Dock4", "RightDockSite");
    vezRestoreFormPosition(Ini, tools);
    EXPECT_EQ(tools.GetHostDockSite(), site);
    EXPECT_TRUE(site->GetSplitter().GetVisible());
    vezSaveFormPosition(Ini, tools);
    // The site's bare name is stored, the same text that docked the form a moment ago, so a save
    // and a restore agree on how a site is named.
    EXPECT_EQ(IniReadString(Ini, section, "Dock4", ""), "RightDockSite");
    site->Undock(tools);
    // A missing site, a maximised state and a hidden window are stored together: the first is
    // ignored while the other two still apply.
    IniWriteString(Ini, section, "Dock4", "Missing.Site");
    IniWriteBool(Ini, section, "Maximized", true);
    IniWriteBool(Ini, section, "Visible", false);
    vezRestoreFormPosition(Ini, tools);
    EXPECT_EQ(tools.GetWindowState(), wsMaximized);
    EXPECT_EQ(tools.GetHostDockSite(), nullptr) << "a site that is not there docks nothing";
    EXPECT_FALSE(tools.GetVisible());
}

// The generated names end in "IniFile" for false and "Registry" for true, so a failure tells which
// store it came from.
INSTANTIATE_TEST_SUITE_P(Stores, PositionStore, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Registry" : "IniFile"; });
