/*
 * Writes the place, size and visibility of tool bars, dock sites and forms to a settings store and
 * puts them back. A save and its restore build the section name with the same helper and share
 * their keys. Most reads pass the control's present value as the default, so an empty store
 * changes little. A host is stored by name and looked up again by FindHost; one that is not found,
 * or that lies within the control being moved, is passed over and the control keeps its parent.
 */
#include "report/output/preview/vez_position_store.h"

#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "platform/gui/bars.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_component_utils.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/text/vez_utils.h"
#include "report/output/preview/vez_dock_site.h"

namespace {

std::string ToolBarSection(const TControl& bar) { return "ToolBar4." + bar.GetName(); }
std::string DockSection(const TControl& site) { return "Dock4." + site.GetName(); }
// Forms are filed by class, not by name: two forms of one class share a section, and both get back
// what the last one saved.
std::string FormSection(const TForm& form) { return "Form4." + ClassNameOf(&form); }

// The control a stored name stands for, found from owner; null when the
// store names nothing that is there.
TWinControl* FindHost(TComponent* owner, const std::string& name)
{
    // A form docked nowhere stores an empty name, which means no host and needs no lookup.
    if (name.empty())
        return nullptr;
    try {
        // A component of that name which is no windowed control gives null too, since it could not
        // be a parent.
        return dynamic_cast<TWinControl*>(vezFindComponent(owner, name));
    } catch (const EClassNotFound&) {
        return nullptr;
    }
}

// A control cannot go into itself or into one of its own controls.
bool Holds(const TControl& control, const TWinControl* host)
{
    // A control that is not windowed has no controls inside it, so no host can lie within it.
    auto* windowed = dynamic_cast<const TWinControl*>(&control);
    return windowed && windowed->ContainsControl(host);
}

}

TvezFloatWindow::TvezFloatWindow(TComponent* AOwner)
    : TForm(AOwner)
{
    SetBorderStyle(bsToolWindow);
    SetBorderIcons(biSystemMenu);
    FinishCreate();
}

void vezSaveToolbarPosition(TIniObject ini, TControl& bar)
{
    const std::string section = ToolBarSection(bar);
    auto* floating = dynamic_cast<TvezFloatWindow*>(bar.GetParent());
    // For a floating bar the place is that of its window; the width and height below are the bar's
    // own either way.
    const TControl& placed = floating ? static_cast<const TControl&>(*floating) : bar;
    IniWriteBool(ini, section, "Float", floating != nullptr);
    IniWriteBool(ini, section, "Visible", floating ? floating->GetVisible() && bar.GetVisible() : bar.GetVisible());
    IniWriteInteger(ini, section, "Left", placed.GetLeft());
    IniWriteInteger(ini, section, "Top", placed.GetTop());
    IniWriteInteger(ini, section, "Width", bar.GetWidth());
    IniWriteInteger(ini, section, "Height", bar.GetHeight());
    if (auto* coolBar = dynamic_cast<TCoolBar*>(bar.GetParent()))
        IniWriteString(ini, section, "Dock4", coolBar->GetName());
}

void vezRestoreToolbarPosition(TIniObject ini, TControl& bar)
{
    const std::string section = ToolBarSection(bar);
    auto* floating = dynamic_cast<TvezFloatWindow*>(bar.GetParent());
    const TControl& placed = floating ? static_cast<const TControl&>(*floating) : bar;
    // Read before Hide below, which would make the present state read as hidden and spoil the
    // default for "Visible".
    const bool wasVisible = floating ? floating->GetVisible() && bar.GetVisible() : bar.GetVisible();
    const int left = IniReadInteger(ini, section, "Left", placed.GetLeft());
    const int top = IniReadInteger(ini, section, "Top", placed.GetTop());
    const int width = IniReadInteger(ini, section, "Width", bar.GetWidth());
    const int height = IniReadInteger(ini, section, "Height", bar.GetHeight());
    bar.Hide();
    if (IniReadBool(ini, section, "Float", floating != nullptr)) {
        if (!floating) {
            floating = new TvezFloatWindow(bar.GetOwner());
            bar.SetAlign(alNone);
            bar.SetParent(floating);
        }
        floating->SetBounds(left, top, width, height);
        // The stored left and top belong to the window; inside it the bar starts at the corner.
        bar.SetBounds(0, 0, width, height);
        const bool visible = IniReadBool(ini, section, "Visible", wasVisible);
        bar.SetVisible(visible);
        floating->SetVisible(visible);
        return;
    }
    // With no "Dock4" stored the present parent's name stands in, so a lookup that finds it ends
    // in no move.
    const std::string current = bar.GetParent() ? bar.GetParent()->GetName() : std::string();
    TWinControl* host = FindHost(bar.GetOwner(), IniReadString(ini, section, "Dock4", current));
    if (host && host != bar.GetParent() && !Holds(bar, host)) {
        if (floating)
            floating->Hide();
        // A cool bar holds its controls in bands, so the bar goes in through AddBand with its
        // width; any other host simply becomes the parent.
        if (auto* coolBar = dynamic_cast<TCoolBar*>(host))
            coolBar->AddBand(&bar, width);
        else
            bar.SetParent(host);
    }
    bar.SetBounds(left, top, width, height);
    bar.SetVisible(IniReadBool(ini, section, "Visible", wasVisible));
}

void vezSaveDock(TIniObject ini, TvezDockSite& site)
{
    const std::string section = DockSection(site);
    TMemoryStream layout;
    const std::string names = site.SaveLayout();
    layout.Write(names.data(), static_cast<int64_t>(names.size()));
    layout.Seek(0, TSeekOrigin::soBeginning);
    IniWriteString(ini, section, "Data", vezStreamToString(layout));
    IniWriteInteger(ini, section, "Width", site.GetWidth());
    IniWriteInteger(ini, section, "Height", site.GetHeight());
    IniWriteInteger(ini, section, "Size", site.GetSavedSize());
}

void vezRestoreDock(TIniObject ini, TvezDockSite& site)
{
    const std::string section = DockSection(site);
    const std::string data = IniReadString(ini, section, "Data", "");
    if (!data.empty()) {
        TMemoryStream layout;
        try {
            vezStringToStream(data, layout);
            site.LoadLayout(layout.Bytes());
        } catch (const EConvertError&) {
            // Stored by something else: the windows stay where they are.
        }
    }
    // A site that sizes itself could override the stored bounds, so this is off while they are
    // applied and comes on last.
    site.SetAutoSize(false);
    const int width = IniReadInteger(ini, section, "Width", site.GetWidth());
    const int height = IniReadInteger(ini, section, "Height", site.GetHeight());
    site.SetBounds(site.GetLeft(), site.GetTop(), width, height);
    // Unlike the width and height, a missing "Size" becomes 100 and does not keep the site's
    // present value.
    site.SetSavedSize(IniReadInteger(ini, section, "Size", 100));
    site.SetAutoSize(true);
}

void vezSaveFormPosition(TIniObject ini, TForm& form)
{
    const std::string section = FormSection(form);
    IniWriteInteger(ini, section, "Left", form.GetLeft());
    IniWriteInteger(ini, section, "Top", form.GetTop());
    IniWriteInteger(ini, section, "Width", form.GetWidth());
    IniWriteInteger(ini, section, "Height", form.GetHeight());
    IniWriteBool(ini, section, "Maximized", form.GetWindowState() == wsMaximized);
    IniWriteBool(ini, section, "Visible", form.GetVisible());
    TWinControl* host = form.GetHostDockSite();
    IniWriteString(ini, section, "Dock4", host ? host->GetName() : std::string());
}

void vezRestoreFormPosition(TIniObject ini, TForm& form)
{
    const std::string section = FormSection(form);
    if (IniReadBool(ini, section, "Maximized", false)) {
        form.SetWindowState(wsMaximized);
    } else {
        form.SetBounds(IniReadInteger(ini, section, "Left", form.GetLeft()),
                       IniReadInteger(ini, section, "Top", form.GetTop()),
                       IniReadInteger(ini, section, "Width", form.GetWidth()),
                       IniReadInteger(ini, section, "Height", form.GetHeight()));
    }
    if (TWinControl* host = FindHost(form.GetOwner(), IniReadString(ini, section, "Dock4", ""));
        host && !form.ContainsControl(host) && host != form.GetHostDockSite()) {
        if (auto* site = dynamic_cast<TvezDockSite*>(host)) {
            site->DockOver(form);
            site->DockDrop(form);
        } else {
            form.ManualDock(host);
        }
    }
    form.SetVisible(IniReadBool(ini, section, "Visible", true));
}
