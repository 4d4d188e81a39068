#pragma once

#include "app/cards_edit_form.h"
#include "app/config_edit_form.h"
#include "app/holidays_edit_form.h"
#include "app/links_edit_form.h"
#include "app/main_form.h"
#include "app/operators_edit_form.h"
#include "app/readers_edit_form.h"
#include "app/startup.h"
#include "app/time_zones_edit_form.h"
#include "app/wizard.h"
#include "config/file_data.h"
#include "exchange/exchange_dialog.h"
#include "platform/gui/application.h"
#include "tests/support/stored_settings.h"

// Frees the windows and the configuration the program's start made, last
// made first, as the application frees them, and forgets them.
inline void FreeProgramWindows()
{
    TComponent* made[] = { OperatorsEditForm, LinksEditForm, HolidaysEditForm, TimeZonesEditForm, ReadersEditForm,
        CardsEditForm, ConfigEditForm, frmExchange, frmWizard, FileData, MainForm };
    for (TComponent* component : made)
        delete component;
    OperatorsEditForm = nullptr;
    LinksEditForm = nullptr;
    HolidaysEditForm = nullptr;
    TimeZonesEditForm = nullptr;
    ReadersEditForm = nullptr;
    CardsEditForm = nullptr;
    ConfigEditForm = nullptr;
    frmExchange = nullptr;
    frmWizard = nullptr;
    FileData = nullptr;
    MainForm = nullptr;
    Application->SetMainForm(nullptr);
}

// The program as its entry routine starts it, over the settings of a
// machine that never ran it, its main window shown; the windows it made are
// freed again at the end, last made first.
class TStartedProgram {
public:
    TStartedProgram()
    {
        ClearStoredSettings();
        TProgramStart().Run();
        MainForm->Show();
    }
    ~TStartedProgram() { FreeProgramWindows(); }
    TStartedProgram(const TStartedProgram&) = delete;
    TStartedProgram& operator=(const TStartedProgram&) = delete;
};
