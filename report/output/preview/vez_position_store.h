#pragma once

#include "platform/gui/forms.h"
#include "widgets/kit_app_utils.h"

class TvezDockSite;

// The tool window a floating tool bar sits in.
class TvezFloatWindow final : public TForm {
public:
    explicit TvezFloatWindow(TComponent* AOwner);
};

// Where tool bars, dock sites and forms were, kept in a settings store (a
// registry key or an ini file) in sections "ToolBar4." + the bar's name,
// "Dock4." + the site's name and "Form4." + the form's class name. A value
// not stored leaves what it stands for as it is.

// "Float", "Visible", "Left", "Top" (of the floating window when it
// floats), "Width", "Height" and, on a cool bar, "Dock4" naming it.
void vezSaveToolbarPosition(TIniObject ini, TControl& bar);
// Floats the bar at the stored place, or docks it on the cool bar named by
// "Dock4" (looked up among its owner's components) when that is another
// one and not within the bar; then the stored visibility.
void vezRestoreToolbarPosition(TIniObject ini, TControl& bar);

// "Data" (the docked windows, as hexadecimal text), "Width", "Height" and
// "Size" (the size the site folds back to).
void vezSaveDock(TIniObject ini, TvezDockSite& site);
// Data that is no hexadecimal text docks nothing.
void vezRestoreDock(TIniObject ini, TvezDockSite& site);

// "Left", "Top", "Width", "Height", "Maximized", "Visible" and "Dock4" (the
// name of the site it is docked in, or empty).
void vezSaveFormPosition(TIniObject ini, TForm& form);
// Maximised, or placed at the stored bounds; docked into the site named by
// "Dock4" when it is found from the form's owner and is not the form or
// within it; shown or hidden as stored (shown when nothing is stored).
void vezRestoreFormPosition(TIniObject ini, TForm& form);
