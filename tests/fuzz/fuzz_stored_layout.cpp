// Arbitrary bytes as the settings a window's layout is read back from: a
// tool bar's place ("ToolBar4.tbStandard"), a dock site's windows and sizes
// ("Dock4.LeftDockSite", the docked windows' names as hexadecimal text, read
// by the site's LoadLayout) and two tool windows' places and sites
// ("Form4.TForm"). Whatever the settings hold, the windows take them or keep
// their own, and everything made for them goes with the window.
#include "platform/gui/application.h"
#include "platform/gui/bars.h"
#include "platform/gui/forms.h"
#include "platform/gui/make_control.h"
#include "platform/ini/ini_file.h"
#include "report/output/preview/vez_dock_site.h"
#include "report/output/preview/vez_position_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// No file: the settings stay in memory.
constexpr const char* NoFile = "/nonexistent/vesk-fuzz/layout.ini";

// The layout of a designer-like window: a tool bar on one of two cool
// bars, a dock site at its left, and two windows that may dock there or
// anywhere else the settings name.
void RestoreLayout(TIniObject store)
{
    TForm host(nullptr);
    host.SetName("frmDesigner");
    host.SetBounds(0, 0, 640, 480);
    auto* top = MakeControl<TCoolBar>(&host, &host, "CoolBar1");
    top->SetAlign(alTop);
    auto* bottom = MakeControl<TCoolBar>(&host, &host, "CoolBar2");
    bottom->SetAlign(alBottom);
    auto* toolBar = new TToolBar(&host);
    toolBar->SetName("tbStandard");
    top->AddBand(toolBar, 200);
    auto* site = MakeControl<TvezDockSite>(&host, &host, "LeftDockSite");
    site->SetAlign(alLeft);
    TForm tools(&host);
    tools.SetName("frmDesignerTools");
    TForm inspector(nullptr);
    inspector.SetName("frmInspector");
    vezRestoreToolbarPosition(store, *toolBar);
    vezRestoreDock(store, *site);
    vezRestoreFormPosition(store, tools);
    vezRestoreFormPosition(store, inspector);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // A window shown from the settings is raised, which the offscreen
        // platform notes on every run.
        setenv("QT_LOGGING_RULES", "default.warning=false", 1);
        InitApplication();
        // The toolkit's caches filled once, before the runs: what they keep
        // is no leak of a run.
        TMemIniFile warm(NoFile);
        warm.SetText("[ToolBar4.tbStandard]\nFloat=1\n[Dock4.LeftDockSite]\nData=66726D496E73706563746F720A\n"
                     "[Form4.TForm]\nDock4=LeftDockSite\n");
        RestoreLayout(TIniObject(&warm));
        Application->ProcessMessages();
        return true;
    }();
    (void)ready;
    TMemIniFile settings(NoFile);
    settings.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
    RestoreLayout(TIniObject(&settings));
    // What the windows left to the event loop (deletions it carries out)
    // is done, as the program's loop would, before the next run.
    Application->ProcessMessages();
    return 0;
}
