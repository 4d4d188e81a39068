/*
 * Builds the window around a report preview and turns its buttons, menus and keys into calls on
 * the TvezPreview it owns. The constructor creates the controls; Init then fits them to the
 * report's options and must run before the right-click menu has any items. Clicks pass through
 * Run, which drops them while the preview is busy, and the preview answers through its change
 * events, which refresh the status bar, the zoom box and the enabled states. The window keeps
 * little state of its own: what is running, the zoom and the page are read back from the preview.
 * It also handles full screen and minimising together with the application's other windows.
 */
#include "report/output/preview/vez_preview_form.h"

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/gui/application.h"
#include "platform/gui/bars.h"
#include "platform/gui/desktop.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/menus.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/window_activation.h"
#include "platform/loop/event_loop.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/registry/design_registries.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/preview/vez_combo_box.h"
#include "report/output/preview/vez_preview.h"
#include "report/output/preview/vez_preview_workspace.h"

#include <algorithm>
#include <cmath>

namespace {

// The size the window opens with when it is not maximised.
constexpr int DefaultWidth = 800;
constexpr int DefaultHeight = 600;
constexpr int ZoomBoxWidth = 80;
constexpr int PageBoxWidth = 40;
constexpr int BoxHeight = 21;
constexpr int CloseWidth = 70;
constexpr int StatusBarHeight = 19;
constexpr int ButtonSize = 23;
constexpr int ToolBarHeight = 26;

// ASCII digits only. A negative char from a multi-byte text converts to a very large char32_t and
// so fails the test, which PageEClick relies on.
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

}

// FormCreate comes before the handlers and watches because their callbacks use FPreview, the bars
// and the menus, which exist only after it. Key preview lets FormKeyDown see Escape, F11 and Enter
// before the focused control does.
TvezPreviewForm::TvezPreviewForm(TComponent* AOwner)
    : TvezCustomPreviewForm(AOwner)
{
    SetName("vezPreviewForm");
    SetBounds(0, 0, DefaultWidth, DefaultHeight);
    SetKeyPreview(true);
    FormCreate();
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { FormKeyDown(key, shift); };
    OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
    // The report frees a window it showed without a modal loop when it
    // closes; a hidden window has been closed either way.
    OnHide = [this](TObject*) { FormClose(); };
    FStateWatch = std::make_unique<TWindowStateWatch>(*this, [this] { StateChanged(); });
    FActivationWatch = std::make_unique<TApplicationActivationWatch>([this] { ApplicationActivated(); });
    FinishCreate();
}

// The flag is shared with the deferred call that ZoomCBClick posts. Turning it false here makes a
// call still waiting in the queue return without touching the form.
TvezPreviewForm::~TvezPreviewForm()
{
    *FAliveFlag = false;
}

TvezCustomPreview* TvezPreviewForm::GetPreview() const { return FPreview; }

TvezReport* TvezPreviewForm::GetReport() const { return FPreview->GetReportObject(); }

// Either a build or a command holds the pages. Closing, exporting from the menu and changing the
// drill-down all test this wider condition; Run tests only the busy half.
bool TvezPreviewForm::GetHeld() const { return FPreview->GetRunning() || FPreview->GetBusy(); }

// --- creation

TToolButton* TvezPreviewForm::MakeButton(const char* name, int image, const char* caption, const char* hint,
    void (TvezPreviewForm::*click)())
{
    auto* button = MakeControl<TToolButton>(this, ToolBar, name);
    button->SetImageIndex(image);
    // Caption and hint are text keys looked up by vezText, not the words shown. A null caption
    // leaves a button with its image alone, as for PdfB.
    if (caption)
        button->SetCaption(vezText(caption));
    if (hint) {
        button->SetHint(vezText(hint));
        button->SetShowHint(true);
    }
    // A null click leaves OnClick unset: ExportB has no command of its own and works through its
    // drop-down menu.
    if (click)
        button->OnClick = [this, click](TObject*) { Run(click); };
    return button;
}

TToolButton* TvezPreviewForm::MakeSeparator(const char* name)
{
    auto* separator = MakeControl<TToolButton>(this, ToolBar, name);
    separator->SetStyle(tbsSeparator);
    return separator;
}

// The menus come before the tool bar because MakeToolBar hangs ExportPopup on ExportB. The status
// bar comes before the preview, whose page and running events write into its panels.
void TvezPreviewForm::FormCreate()
{
    SetCaption(vezText("100"));
    ExportPopup = new TPopupMenu(this);
    ExportPopup->SetName("ExportPopup");
    HiddenMenu = new TPopupMenu(this);
    HiddenMenu->SetName("HiddenMenu");
    Showtemplate1 = new TMenuItem(this);
    Showtemplate1->SetName("Showtemplate1");
    Showtemplate1->SetCaption(vezText("132"));
    Showtemplate1->OnClick = [this](TObject*) { Run(&TvezPreviewForm::Showtemplate1Click); };
    HiddenMenu->GetItems()->Add(Showtemplate1);
    RightMenu = new TPopupMenu(this);
    RightMenu->SetName("RightMenu");
    RightMenu->SetImages(vezResources().GetPreviewButtonImages());

    MakeToolBar();

    StatusBar = MakeControl<TStatusBar>(this, this, "StatusBar");
    StatusBar->SetAlign(alBottom);
    // Without a Screen object the density counts as ordinary and the bar gets 19 pixels; at
    // exactly 96 pixels per inch it does too.
    const bool fine = Screen && Screen->GetPixelsPerInch() > 96;
    StatusBar->SetHeight(fine ? FineStatusBarHeight : StatusBarHeight);
    // The order fixes the indexes used elsewhere: panel 0 takes the page text from OnPageChanged,
    // panel 1 the messages from SetMessageText and OnRunningChange.
    StatusBar->AddPanel().SetWidth(PagePanelWidth);
    StatusBar->AddPanel().SetWidth(MessagePanelWidth);

    FPreview = new TvezPreview(this);
    FPreview->SetName("Preview");
    FPreview->SetParent(this);
    FPreview->SetAlign(alClient);
    FPreview->SetBorderStyle(bsNone);
    FPreview->OnPageChanged = [this](TObject*, int pageNo) { OnPageChanged(pageNo); };
    // A double click only leaves full screen, where the tool bar and its button are hidden; in the
    // ordinary window it does nothing here.
    FPreview->OnDblClick = [this](TObject*) {
        if (FFullScreen)
            SwitchToFullScreen();
    };
    FPreview->OnZoomChange = [this](TObject*) { UpdateZoom(); };
    FPreview->OnRunningChange = [this](TObject*) { OnRunningChange(); };
    FPreview->OnBusyChange = [this](TObject*) { UpdateControls(); };
    SetActiveControl(&FPreview->GetWorkspace());
}

// Creation order matters beyond looks: FillRightMenu walks the buttons in the bar's order and
// stops at a separator, so moving a button or a separator also changes the right-click menu. Sep3
// and Sep4 are panels holding an edit box and, despite their names, do not count as separators
// there.
void TvezPreviewForm::MakeToolBar()
{
    ToolBar = MakeControl<TToolBar>(this, this, "ToolBar");
    ToolBar->SetFlat(true);
    ToolBar->SetButtonWidth(ButtonSize);
    ToolBar->SetButtonHeight(ButtonSize);
    ToolBar->SetHeight(ToolBarHeight);
    ToolBar->SetImages(vezResources().GetPreviewButtonImages());
    using F = TvezPreviewForm;
    PrintB = MakeButton("PrintB", 2, "101", "102", &F::PrintBClick);
    OpenB = MakeButton("OpenB", 0, "103", "104", &F::OpenBClick);
    SaveB = MakeButton("SaveB", 1, "105", "106", &F::SaveBClick);
    ExportB = MakeButton("ExportB", 3, "107", "108", nullptr);
    ExportB->SetDropdownMenu(ExportPopup);
    PdfB = MakeButton("PdfB", 24, nullptr, "151", &F::PdfBClick);
    // Stays hidden until FillExportMenu finds a matching filter and the report's options ask for
    // the quick buttons.
    PdfB->SetVisible(false);
    EmailB = MakeButton("EmailB", 23, nullptr, "152", &F::EmailBClick);
    EmailB->SetVisible(false);
    FindB = MakeButton("FindB", 4, "109", "110", &F::FindBClick);
    Sep1 = MakeSeparator("Sep1");
    ZoomPlusB = MakeButton("ZoomPlusB", 15, "124", "125", &F::ZoomPlusBClick);

    // The panel is 4 pixels wider than the box, and the box sits at left 2, top (23 - 21) / 2 = 1,
    // which leaves an even margin around it.
    Sep3 = MakeControl<TPanel>(this, ToolBar, "Sep3", 0, 0, ZoomBoxWidth + 4, ButtonSize);
    Sep3->SetBevelOuter(bvNone);
    ZoomCB = MakeControl<TvezComboBox>(this, Sep3, "ZoomCB", 2, (ButtonSize - BoxHeight) / 2, ZoomBoxWidth, BoxHeight);
    for (const char* zoom : { "25%", "50%", "75%", "100%", "150%", "200%" })
        ZoomCB->GetItems().Add(zoom);
    // After the six percentages these two entries land at indexes 6 and 7. ZoomCBClick recognises
    // them by PageWidthEntry and WholePageEntry, so adding or removing a percentage above means
    // changing those constants too.
    ZoomCB->GetItems().Add(vezText("zmPageWidth"));
    ZoomCB->GetItems().Add(vezText("zmWholePage"));
    ZoomCB->SetDropDownCount(ZoomCB->GetItems().GetCount());
    ZoomCB->SetListWidth(2 * ZoomBoxWidth);
    ZoomCB->SetText("100%");
    ZoomCB->SetHint(vezText("119"));
    ZoomCB->SetShowHint(true);
    ZoomCB->OnClick = [this](TObject*) { Run(&TvezPreviewForm::ZoomCBClick); };

    ZoomMinusB = MakeButton("ZoomMinusB", 16, "126", "127", &F::ZoomMinusBClick);
    FullScreenBtn = MakeButton("FullScreenBtn", 22, nullptr, "150", &F::FullScreenBtnClick);
    Sep5 = MakeSeparator("Sep5");
    OutlineB = MakeButton("OutlineB", 12, "128", "129", &F::OutlineBClick);
    // A check button keeps its own down state, which OutlineBClick reads to learn what the user
    // wants. FillRightMenu leaves such buttons out.
    OutlineB->SetStyle(tbsCheck);
    ThumbB = MakeButton("ThumbB", 5, "130", "131", &F::ThumbBClick);
    ThumbB->SetStyle(tbsCheck);
    PageSettingsB = MakeButton("PageSettingsB", 7, "120", "121", &F::PageSettingsBClick);
    DesignerB = MakeButton("DesignerB", 21, "132", "133", &F::DesignerBClick);
    // No report designer exists here: the button never shows.
    DesignerB->SetVisible(false);
    Sep2 = MakeSeparator("Sep2");
    FirstB = MakeButton("FirstB", 8, "134", "135", &F::FirstBClick);
    PriorB = MakeButton("PriorB", 9, "136", "137", &F::PriorBClick);

    Sep4 = MakeControl<TPanel>(this, ToolBar, "Sep4", 0, 0, PageBoxWidth + 4, ButtonSize);
    Sep4->SetBevelOuter(bvNone);
    PageE = MakeControl<TEdit>(this, Sep4, "PageE", 2, (ButtonSize - BoxHeight) / 2, PageBoxWidth, BoxHeight);
    PageE->SetHint(vezText("142"));
    PageE->SetShowHint(true);
    // Page numbers only.
    PageE->OnKeyPress = [](TObject*, char32_t& key) {
        // Codes below the space pass, so Backspace (8) still edits; a letter or a minus sign
        // becomes 0 and is dropped. PageEClick checks the whole text again before using it.
        if (key >= ' ' && !IsDigit(key))
            key = 0;
    };

    NextB = MakeButton("NextB", 10, "138", "139", &F::NextBClick);
    LastB = MakeButton("LastB", 11, "140", "141", &F::LastBClick);

    vezTBPanel1 = MakeControl<TPanel>(this, ToolBar, "vezTBPanel1", 0, 0, CloseWidth + 8, ButtonSize);
    vezTBPanel1->SetBevelOuter(bvNone);
    CancelB = MakeControl<TButton>(this, vezTBPanel1, "CancelB", 4, 0, CloseWidth, ButtonSize);
    CancelB->SetCaption(vezText("clClose"));
    // Does not go through Run. While a command is busy the click reaches Close, and FormCloseQuery
    // refuses it.
    CancelB->OnClick = [this](TObject*) { CancelBClick(); };
}

// --- set-up for the report

void TvezPreviewForm::Init()
{
    // The order of the steps below matters. ApplyButtons hides PdfB and EmailB and FillExportMenu
    // may show them again; FillRightMenu copies the buttons visible by then; UpdateControls comes
    // after it because it uses the menu items made there and the tags it leaves on the buttons.
    FPreview->Init();
    TvezReport* report = GetReport();
    if (report) {
        const TvezPreviewOptions& options = report->GetPreviewOptions();
        if (options.GetMaximized()) {
            SetWindowState(wsMaximized);
            FShownState = wsMaximized;
        }
        // No window hosts children here: an MDI child opens top-level, and
        // minimises only itself.
        FMDIChild = options.GetMDIChild();
        // The zoom goes first because SetZoom resets the zoom mode to zmDefault; the other way
        // round, a page-width or whole-page mode from the options would be lost.
        FPreview->SetZoom(options.GetZoom());
        FPreview->SetZoomMode(options.GetZoomMode());
        ToolBar->SetShowCaptions(options.GetShowCaptions());
    }
    ApplyButtons();
    FillExportMenu();
    ShowReportName();
    FillRightMenu();
    OutlineB->SetDown(FPreview->GetOutlineVisible());
    ThumbB->SetDown(FPreview->GetThumbnailVisible());
    UpdateZoom();
    UpdateControls();
    // Buttons have been shown and hidden since the bar was last laid out, so their positions are
    // worked out again.
    ToolBar->AlignControls();
}

// Without a report the default button set applies. Each flag shows its group, while pbNoFullScreen
// and pbNoClose take something away: full screen needs pbZoom set and pbNoFullScreen clear.
void TvezPreviewForm::ApplyButtons()
{
    TvezReport* report = GetReport();
    const TvezPreviewButtons b = report ? report->GetPreviewOptions().GetButtons() : vezDefaultPreviewButtons;
    const bool zoom = (b & pbZoom) != 0;
    PrintB->SetVisible(b & pbPrint);
    OpenB->SetVisible(b & pbLoad);
    SaveB->SetVisible(b & pbSave);
    ExportB->SetVisible(b & pbExport);
    FindB->SetVisible(b & pbFind);
    ZoomPlusB->SetVisible(zoom);
    ZoomMinusB->SetVisible(zoom);
    Sep3->SetVisible(zoom);
    FullScreenBtn->SetVisible(zoom && !(b & pbNoFullScreen));
    Sep1->SetVisible(zoom);
    OutlineB->SetVisible(b & pbOutline);
    ThumbB->SetVisible(b & pbOutline);
    PageSettingsB->SetVisible(b & pbPageSetup);
    DesignerB->SetVisible(false);
    const bool navigator = (b & pbNavigator) != 0;
    // The separator shows only with something on both sides of it: the navigation buttons after it
    // and PageSettingsB before it. PageSettingsB must therefore have its visibility set first.
    Sep2->SetVisible(navigator && PageSettingsB->GetVisible());
    FirstB->SetVisible(navigator);
    PriorB->SetVisible(navigator);
    Sep4->SetVisible(navigator);
    NextB->SetVisible(navigator);
    LastB->SetVisible(navigator);
    vezTBPanel1->SetVisible(!(b & pbNoClose));
    PdfB->SetVisible(false);
    EmailB->SetVisible(false);
}

// Rebuilds the menu from the registered export filters. Both remembered filters are reset first,
// so that PdfBClick and EmailBClick cannot use one that is no longer registered.
void TvezPreviewForm::FillExportMenu()
{
    TvezReport* report = GetReport();
    const TvezPreviewButtons b = report ? report->GetPreviewOptions().GetButtons() : vezDefaultPreviewButtons;
    ExportPopup->GetItems()->Clear();
    FPdfFilter = nullptr;
    FEmailFilter = nullptr;
    TvezExportFilterCollection& filters = vezExportFilters();
    int listed = 0;
    for (int i = 0; i < filters.GetCount(); ++i) {
        TvezCustomExportFilter* filter = filters.GetExportFilterItem(i)->Filter;
        if (!filter || filter == vezDotMatrixExport)
            continue;
        auto* item = new TMenuItem(this);
        item->SetCaption(filter->GetDescription() + "...");
        // The tag is the index in the filter collection, not the place in the menu: if entry 0 is
        // skipped, the first item carries 1. ExportMIClick looks the filter up by this index, so
        // the menu must be refilled when the collection changes.
        item->Tag = i;
        item->OnClick = [this, i](TObject*) {
            // Stricter than Run: an export is also refused while the report builds.
            if (!GetHeld())
                ExportMIClick(i);
        };
        ExportPopup->GetItems()->Add(item);
        ++listed;
        // The filter is recognised by its exact class name. With pbNoEmail the mail filter is not
        // remembered and gets no button, yet its menu item stays.
        const std::string className = ClassNameOf(filter);
        if (className == "TvezPDFExport") {
            FPdfFilter = filter;
            PdfB->SetVisible((b & pbExportQuick) != 0);
        } else if (className == "TvezMailExport" && !(b & pbNoEmail)) {
            FEmailFilter = filter;
            EmailB->SetVisible((b & pbExportQuick) != 0);
        }
    }
    // Only ever hides the button; whether it may show at all was decided by ApplyButtons, which
    // therefore runs first.
    if (listed == 0)
        ExportB->SetVisible(false);
}

// Rebuilds the right-click menu from the tool bar as it looks now, so it runs after ApplyButtons
// and FillExportMenu. The drill-down items come first, and UpdateControls shows or hides them
// later.
void TvezPreviewForm::FillRightMenu()
{
    TMenuItem* root = RightMenu->GetItems();
    root->Clear();
    CollapseMI = new TMenuItem(this);
    CollapseMI->SetName("CollapseMI");
    CollapseMI->SetCaption(vezText("601"));
    CollapseMI->SetImageIndex(13);
    CollapseMI->OnClick = [this](TObject*) { Run(&TvezPreviewForm::CollapseAllClick); };
    root->Add(CollapseMI);
    ExpandMI = new TMenuItem(this);
    ExpandMI->SetName("ExpandMI");
    ExpandMI->SetCaption(vezText("600"));
    ExpandMI->SetImageIndex(14);
    ExpandMI->OnClick = [this](TObject*) { Run(&TvezPreviewForm::ExpandAllClick); };
    root->Add(ExpandMI);
    N1 = new TMenuItem(this);
    N1->SetName("N1");
    N1->SetCaption("-");
    root->Add(N1);
    // The bar's commands up to its second separator, each item following
    // its button's enabled state (the button keeps the item's index + 1 in
    // its tag).
    int separators = 0;
    for (int i = 0; i < ToolBar->GetButtonCount() && separators < 2; ++i) {
        TToolButton* button = ToolBar->GetButton(i);
        if (button->GetStyle() == tbsSeparator) {
            // Hidden separators do not count. With the zoom group shown, Sep1 is the first and
            // Sep5 ends the loop; without it Sep5 becomes the first, and the walk goes on through
            // PageSettingsB until Sep2, or to the end of the bar if that is hidden.
            if (button->GetVisible() && ++separators == 1) {
                auto* line = new TMenuItem(this);
                line->SetCaption("-");
                root->Add(line);
            }
            continue;
        }
        if (!button->GetVisible() || button->GetHint().empty() || button->GetStyle() == tbsCheck)
            continue;
        auto* item = new TMenuItem(this);
        item->SetCaption(button->GetHint());
        item->SetImageIndex(button->GetImageIndex());
        if (TPopupMenu* menu = button->GetDropdownMenu()) {
            for (int k = 0; k < menu->GetItems()->GetCount(); ++k) {
                TMenuItem* source = menu->GetItems()->GetItem(k);
                auto* sub = new TMenuItem(this);
                sub->SetCaption(source->GetCaption());
                sub->Tag = source->Tag;
                // The click is passed to the item of the export menu, so the same check for a held
                // preview applies. The pointer is kept, so this menu has to be refilled after
                // FillExportMenu clears that one.
                sub->OnClick = [source](TObject*) { source->Click(); };
                item->Add(sub);
            }
        } else {
            item->OnClick = [button](TObject*) { button->Click(); };
        }
        root->Add(item);
        // Taken after the item is added, so the count is its index + 1. The three drill-down
        // entries hold indexes 0 to 2; the first button copied gets index 3 and tag 4. Tag 0 means
        // a button without an item.
        button->Tag = root->GetCount();
    }
    FPreview->SetPopupMenu(RightMenu);
}

void TvezPreviewForm::ShowReportName()
{
    TvezReport* report = GetReport();
    const std::string name = report ? report->GetReportOptions().GetName() : std::string();
    SetCaption(name.empty() ? vezText("100") : name);
}

// --- state shown

void TvezPreviewForm::SetCommandEnabled(TToolButton* button, bool enabled)
{
    button->SetEnabled(enabled);
    // Raises an ordinary button so that it does not stay pressed after its command; a check button
    // keeps its state, which carries meaning.
    if (button->GetStyle() != tbsCheck)
        button->SetDown(false);
    TMenuItem* root = RightMenu->GetItems();
    // The tag is tested against the present count first: 0 is a button with no menu item, and tag
    // 4 stands for index 3.
    if (button->Tag > 0 && button->Tag <= root->GetCount())
        root->GetItem(button->Tag - 1)->SetEnabled(enabled);
}

void TvezPreviewForm::UpdateControls()
{
    TvezReport* report = GetReport();
    const bool held = GetHeld();
    // A report without pages leaves nothing to work on, so the listed commands are off then as
    // well as while the pages are held.
    const bool enabled = !held && FPreview->GetPageCount() > 0;
    for (TToolButton* button : { PrintB, OpenB, SaveB, ExportB, PdfB, EmailB, FindB, PageSettingsB })
        SetCommandEnabled(button, enabled);
    DesignerB->SetEnabled(!held && report && report->GetPreviewOptions().GetAllowEdit());
    // While the pages are held the test stops at the first half, so the report's objects are not
    // walked during a build.
    const bool drillDown = !held && !DrillDownHeaders().empty();
    ExpandMI->SetVisible(drillDown);
    CollapseMI->SetVisible(drillDown);
    N1->SetVisible(drillDown);
}

// Rounds to whole percent, halves upwards: a zoom of 0.625 shows as 63%. The text is for display;
// the exact zoom stays in the preview.
void TvezPreviewForm::UpdateZoom()
{
    const long percent = std::lround(FPreview->GetZoom() * 100);
    ZoomCB->SetText(std::to_string(percent) + "%");
}

void TvezPreviewForm::SetMessageText(const std::string& text)
{
    // With no message of the moment the panel says that the report was
    // stopped before its end, for as long as its pages are shown.
    StatusBar->GetPanel(1).SetText(text.empty() && FPreview->GetStoppedEarly() ? vezText("clStoppedEarly") : text);
    // Lets the new text be painted while a long command keeps the thread. Other events can be
    // handled inside this call too, so a caller must not assume that nothing changed across it.
    if (Application)
        Application->ProcessMessages();
}

void TvezPreviewForm::OnPageChanged(int pageNo)
{
    TvezReport* report = GetReport();
    const int count = FPreview->GetPageCount();
    // Before the final pass the total is not settled, so the panel shows how many pages exist so
    // far instead of a page out of a total.
    if (FPreview->GetRunning() && report && !report->GetEngine().GetFinalPass())
        StatusBar->GetPanel(0).SetText(vezText("clFirstPass") + " " + std::to_string(count));
    else
        StatusBar->GetPanel(0).SetText(
            FormatChecked(vezText("clPageOf"), "Страница %d из %d", { pageNo, count }));
    PageE->SetText(std::to_string(pageNo));
}

void TvezPreviewForm::OnRunningChange()
{
    if (FPreview->GetRunning()) {
        CancelB->SetCaption(vezText("clCancel"));
    } else {
        CancelB->SetCaption(vezText("clClose"));
        // Written straight to the panel and not through SetMessageText, which would handle waiting
        // events in the middle of this change of state.
        StatusBar->GetPanel(1).SetText(FPreview->GetStoppedEarly() ? vezText("clStoppedEarly") : std::string());
        // A close asked of a modal window while the report built was
        // refused: it does not come back once the build has ended. (A build
        // that was cancelled closes the window itself after this.)
        if (IsModal())
            SetModalResult(mrNone);
    }
    UpdateControls();
    ToolBar->AlignControls();
}

// --- commands

void TvezPreviewForm::Run(void (TvezPreviewForm::*command)())
{
    // Tests busy only, so paging and zooming still work while the report builds. A command that
    // must not run during a build has to check for that itself, as SetDrillDown does.
    if (FPreview->GetBusy())
        return;
    (this->*command)();
}

void TvezPreviewForm::PrintBClick()
{
    FPreview->Print();
    UpdateControls();
}

void TvezPreviewForm::OpenBClick()
{
    FPreview->LoadFromFile();
    // An empty text clears the last message, or brings back the notice of a report stopped early
    // if that still holds. The title follows, since the loaded report may have another name.
    SetMessageText("");
    ShowReportName();
    UpdateControls();
}

void TvezPreviewForm::SaveBClick() { FPreview->SaveToFile(); }

void TvezPreviewForm::FindBClick() { FPreview->Find(); }

// No range test is needed: SetZoom holds the result between MinZoom and MaxZoom.
void TvezPreviewForm::ZoomPlusBClick() { FPreview->SetZoom(FPreview->GetZoom() + ZoomStep); }

void TvezPreviewForm::ZoomMinusBClick() { FPreview->SetZoom(FPreview->GetZoom() - ZoomStep); }

void TvezPreviewForm::ZoomCBClick()
{
    // Takes the focus off the box, so that the keys typed next go to the pages.
    if (FPreview->GetWorkspace().CanFocus())
        FPreview->GetWorkspace().SetFocus();
    const int index = ZoomCB->GetItemIndex();
    const std::string chosen = index >= 0 ? ZoomCB->GetItems()[index] : ZoomCB->GetText();
    // The index alone is not enough: it may still point at an entry after the user typed over the
    // text. Only when the entry and the text agree is it a zoom mode; otherwise the text is read
    // as a number.
    if (index == PageWidthEntry && chosen == ZoomCB->GetText()) {
        FPreview->SetZoomMode(TvezZoomMode::zmPageWidth);
    } else if (index == WholePageEntry && chosen == ZoomCB->GetText()) {
        FPreview->SetZoomMode(TvezZoomMode::zmWholePage);
    } else {
        std::string text;
        // Drops the percent sign and spaces: "75 %" becomes "75" and a zoom of 0.75. An empty rest
        // changes nothing, and 5000 gives 50, which SetZoom cuts to 20.
        for (char c : ZoomCB->GetText())
            if (c != '%' && c != ' ')
                text += c;
        if (!text.empty()) {
            try {
                FPreview->SetZoom(vezStrToFloat(text) / 100);
            } catch (const EConvertError&) {
                // Not a number: the zoom stays as it is.
            }
        }
    }
    // The box shows the zoom once the choice it made has settled.
    PostDeferred([alive = std::weak_ptr<bool>(FAliveFlag), this] {
        // The form may be gone by the time this runs, so nothing of it is touched until the flag
        // proves it alive.
        if (auto flag = alive.lock(); flag && *flag)
            UpdateZoom();
    });
}

void TvezPreviewForm::PageSettingsBClick() { FPreview->PageSetupDlg(); }

void TvezPreviewForm::PageEClick()
{
    const std::string text = PageE->GetText();
    // At most nine digits, so the largest value, 999999999, fits an int and stoi cannot overflow.
    // Empty or other text puts the current page number back.
    if (!text.empty() && text.size() < 10 && std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c); }))
        FPreview->SetPageNo(std::stoi(text));
    else
        PageE->SetText(std::to_string(FPreview->GetPageNo()));
    if (FPreview->GetWorkspace().CanFocus())
        FPreview->GetWorkspace().SetFocus();
}

void TvezPreviewForm::FirstBClick() { FPreview->First(); }

void TvezPreviewForm::PriorBClick() { FPreview->Prior(); }

void TvezPreviewForm::NextBClick() { FPreview->Next(); }

void TvezPreviewForm::LastBClick() { FPreview->Last(); }

void TvezPreviewForm::DesignerBClick() { FPreview->Edit(); }

void TvezPreviewForm::NewPageBClick() { FPreview->AddPage(); }

void TvezPreviewForm::DelPageBClick() { FPreview->DeletePage(); }

void TvezPreviewForm::Showtemplate1Click() { FPreview->EditTemplate(); }

// Shared by the button and Escape. Close asks FormCloseQuery first, so a running print, export,
// save or load keeps the window open.
void TvezPreviewForm::CancelBClick()
{
    if (FPreview->GetRunning())
        FPreview->Cancel();
    else
        Close();
}

void TvezPreviewForm::ExportMIClick(int tag)
{
    TvezExportFilterCollection& filters = vezExportFilters();
    // The index was stored when the menu was filled; it is checked again in case the collection
    // has shrunk since.
    if (tag < 0 || tag >= filters.GetCount())
        return;
    FPreview->Export(filters.GetExportFilterItem(tag)->Filter);
    UpdateControls();
}

void TvezPreviewForm::PdfBClick()
{
    if (FPdfFilter)
        FPreview->Export(FPdfFilter);
    UpdateControls();
}

void TvezPreviewForm::EmailBClick()
{
    if (FEmailFilter)
        FPreview->Export(FEmailFilter);
    UpdateControls();
}

void TvezPreviewForm::OutlineBClick()
{
    FPreview->SetOutlineVisible(OutlineB->GetDown());
    // The other button is set from what the preview reports, not toggled, so the two cannot drift
    // apart if showing one pane affects the other. ThumbBClick does the same the other way round.
    ThumbB->SetDown(FPreview->GetThumbnailVisible());
}

void TvezPreviewForm::ThumbBClick()
{
    FPreview->SetThumbnailVisible(ThumbB->GetDown());
    OutlineB->SetDown(FPreview->GetOutlineVisible());
}

void TvezPreviewForm::FullScreenBtnClick() { SwitchToFullScreen(); }

void TvezPreviewForm::SwitchToFullScreen()
{
    if (!FFullScreen) {
        StatusBar->SetVisible(false);
        ToolBar->SetVisible(false);
        // The border and state are saved before either is changed; leaving full screen puts back
        // exactly these two.
        FOldBorderStyle = GetBorderStyle();
        FOldState = GetWindowState();
        SetBorderStyle(bsNone);
        SetWindowState(wsMaximized);
        // Maximised, a window gets what the window manager gives it: the
        // screen less its panels, or nothing at all without one. Full
        // screen is the whole screen, so it is asked for.
        const TRect screen = ScreenRect(this);
        // Width and height are differences, so a screen that does not start at 0 works: left 1920
        // and right 3840 give a width of 1920.
        SetBounds(screen.Left, screen.Top, screen.Right - screen.Left, screen.Bottom - screen.Top);
        FShownState = wsMaximized;
        FFullScreen = true;
    } else {
        SetBorderStyle(FOldBorderStyle);
        // Back through the normal state, which brings the bounds the window
        // had, and maximised again from there when it was.
        SetWindowState(wsNormal);
        SetWindowState(FOldState);
        FShownState = FOldState;
        ToolBar->SetVisible(true);
        StatusBar->SetVisible(true);
        FFullScreen = false;
    }
}

void TvezPreviewForm::CollapseAllClick() { SetDrillDown(false); }

void TvezPreviewForm::ExpandAllClick() { SetDrillDown(true); }

// Collects the group headers that can be drilled down, from all pages of the report; empty without
// a report. The pointers belong to the report's pages, so use them at once and do not keep them.
std::vector<TvezGroupHeader*> TvezPreviewForm::DrillDownHeaders() const
{
    std::vector<TvezGroupHeader*> headers;
    TvezReport* report = GetReport();
    if (!report)
        return headers;
    for (int i = 0; i < report->GetPagesCount(); ++i)
        if (TvezPage* page = report->GetPages(i))
            for (TvezComponent* object : page->GetAllObjects())
                if (auto* header = dynamic_cast<TvezGroupHeader*>(object); header && header->GetDrillDown())
                    headers.push_back(header);
    return headers;
}

void TvezPreviewForm::SetDrillDown(bool expand)
{
    TvezReport* report = GetReport();
    if (!report || GetHeld())
        return;
    for (TvezGroupHeader* header : DrillDownHeaders())
        header->SetExpandDrillDown(expand);
    // The stored drill state is dropped before the rebuild, so that groups opened or closed one by
    // one do not override the setting just given to their headers.
    report->GetDrillState().Clear();
    FPreview->RefreshReport();
}

void TvezPreviewForm::FormKeyDown(WORD& key, TShiftState shift)
{
    (void)shift;
    constexpr WORD VK_F11 = 0x7A;
    if (key == VK_ESCAPE) {
        // While busy, Escape does nothing but is still consumed. In full screen it cancels or
        // closes as usual; F11 or a double click is what returns to the ordinary window.
        if (!FPreview->GetBusy())
            CancelBClick();
        key = 0;
    } else if (key == VK_F11) {
        SwitchToFullScreen();
        key = 0;
    } else if (key == VK_F1) {
        vezResources().Help(this);
        key = 0;
    } else if (key == VK_RETURN) {
        // Enter confirms the zoom or page box when one of them has the focus. Anywhere else the
        // key is left as it is, for the focused control.
        TWinControl* active = GetActiveControl();
        if (active == ZoomCB) {
            Run(&TvezPreviewForm::ZoomCBClick);
            key = 0;
        } else if (active == PageE) {
            Run(&TvezPreviewForm::PageEClick);
            key = 0;
        }
    }
}

// --- closing, minimising, activation

void TvezPreviewForm::FormCloseQuery(bool& canClose) { canClose = !GetHeld(); }

// Tells the report that its preview has closed, if it has a handler set. It hangs on the hide
// event, so it runs however the window came to be hidden.
void TvezPreviewForm::FormClose()
{
    if (TvezReport* report = GetReport())
        if (report->OnClosePreview)
            report->OnClosePreview(report);
}

void TvezPreviewForm::StateChanged()
{
    if (GetWindowState() != wsMinimized) {
        // Remembers the last state that was not minimised, which ApplicationActivated returns to.
        FShownState = GetWindowState();
        return;
    }
    if (FMDIChild)
        return;
    // The user minimised this window: the whole application goes with it.
    FMinimized.clear();
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        TForm* form = Screen->GetForm(i);
        // Windows already minimised are left out of the list, so that coming back does not open
        // one the user had put away earlier.
        if (form == this || !form->GetVisible() || form->GetParent() || form->GetWindowState() == wsMinimized)
            continue;
        FMinimized.push_back(form);
        form->SetWindowState(wsMinimized);
    }
}

void TvezPreviewForm::ApplicationActivated()
{
    if (GetWindowState() != wsMinimized || FMDIChild)
        return;
    // Back with the windows minimised with this one (those still there).
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        // Walks the screen's forms and not FMinimized, because a window in that list may have been
        // destroyed meanwhile. Its old pointer is only compared, never followed.
        TForm* form = Screen->GetForm(i);
        if (std::find(FMinimized.begin(), FMinimized.end(), form) != FMinimized.end()
            && form->GetWindowState() == wsMinimized)
            form->SetWindowState(wsNormal);
    }
    FMinimized.clear();
    // This window is restored after the others and then activated, so the focus ends up on it.
    SetWindowState(FShownState);
    ActivateForm(*this);
}

// The report is not needed to build the window: Init reads it later through the preview.
// Application becomes the owner.
TvezCustomPreviewForm* vezNewPreviewForm(TvezReport& report)
{
    (void)report;
    return new TvezPreviewForm(Application);
}
