#pragma once

#include "platform/core/extended.h"
#include "report/core/model/vez_report.h"

#include <memory>
#include <string>
#include <vector>

class TButton;
class TEdit;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TStatusBar;
class TApplicationActivationWatch;
class TToolBar;
class TToolButton;
class TvezComboBox;
class TvezCustomExportFilter;
class TvezGroupHeader;
class TvezPreview;
class TWindowStateWatch;

// The window a report shows its pages in: a tool bar over the preview
// control and a status bar under it. The report's PreviewOptions say which
// buttons the bar shows; the export menu lists the export filters alive
// when the window is set up, and a right click on the pages opens a menu
// repeating the bar's commands.
//
// While the report builds, its pages appear as they come, the close button
// cancels the build and the window refuses to close. While a print, an
// export, a save or a load holds the pages, every command, loading and
// closing are refused until it returns. Minimising the window minimises
// the application's other windows with it; they come back when the user
// comes back to the application.
class TvezPreviewForm final : public TvezCustomPreviewForm {
public:
    // The zoom list's entries after the percentages.
    static constexpr int PageWidthEntry = 6;
    static constexpr int WholePageEntry = 7;
    // What the zoom buttons add or take away.
    static constexpr Extended ZoomStep = 0.25;
    // The status bar's panels and its height on screens finer than 96 dpi.
    static constexpr int PagePanelWidth = 200;
    static constexpr int MessagePanelWidth = 50;
    static constexpr int FineStatusBarHeight = 24;

    explicit TvezPreviewForm(TComponent* AOwner);
    ~TvezPreviewForm() override;

    // --- what the report asks
    TvezCustomPreview* GetPreview() const override;
    // Sets the window up for the report its preview shows.
    void Init() override;
    void SetStatusText(const std::string& text) override { SetMessageText(text); }

    TvezPreview& GetPreviewControl() const { return *FPreview; }
    TvezReport* GetReport() const;
    // Enables the commands as the preview's state allows them.
    void UpdateControls();
    // Shows the preview's zoom in the zoom box.
    void UpdateZoom();
    // Puts text into the status bar's message panel.
    void SetMessageText(const std::string& text);
    // Into full screen (no bars, no border, maximised) or back.
    void SwitchToFullScreen();
    bool GetFullScreen() const { return FFullScreen; }
    // A refusal of the moment: the build, or a command holding the pages.
    bool GetHeld() const;

    // --- commands
    void PrintBClick();
    void OpenBClick();
    void SaveBClick();
    void FindBClick();
    void ZoomPlusBClick();
    void ZoomMinusBClick();
    // Takes the zoom box's entry or typed text.
    void ZoomCBClick();
    void PageSettingsBClick();
    // Goes to the page typed in the page box.
    void PageEClick();
    void FirstBClick();
    void PriorBClick();
    void NextBClick();
    void LastBClick();
    void DesignerBClick();
    void NewPageBClick();
    void DelPageBClick();
    // Cancels the build while it runs, else closes the window.
    void CancelBClick();
    // The export menu's entry: the filter at tag in the registry.
    void ExportMIClick(int tag);
    void Showtemplate1Click();
    void FullScreenBtnClick();
    void PdfBClick();
    void EmailBClick();
    void OutlineBClick();
    void ThumbBClick();
    void CollapseAllClick();
    void ExpandAllClick();
    void FormKeyDown(WORD& key, TShiftState shift);

    TvezCustomExportFilter* GetPdfFilter() const { return FPdfFilter; }
    TvezCustomExportFilter* GetEmailFilter() const { return FEmailFilter; }

    TToolBar* ToolBar { nullptr };
    TToolButton* PrintB { nullptr };
    TToolButton* OpenB { nullptr };
    TToolButton* SaveB { nullptr };
    TToolButton* ExportB { nullptr };
    TToolButton* PdfB { nullptr };
    TToolButton* EmailB { nullptr };
    TToolButton* FindB { nullptr };
    TToolButton* Sep1 { nullptr };
    TToolButton* ZoomPlusB { nullptr };
    TPanel* Sep3 { nullptr };
    TvezComboBox* ZoomCB { nullptr };
    TToolButton* ZoomMinusB { nullptr };
    TToolButton* FullScreenBtn { nullptr };
    TToolButton* Sep5 { nullptr };
    TToolButton* OutlineB { nullptr };
    TToolButton* ThumbB { nullptr };
    TToolButton* PageSettingsB { nullptr };
    TToolButton* DesignerB { nullptr };
    TToolButton* Sep2 { nullptr };
    TToolButton* FirstB { nullptr };
    TToolButton* PriorB { nullptr };
    TPanel* Sep4 { nullptr };
    TEdit* PageE { nullptr };
    TToolButton* NextB { nullptr };
    TToolButton* LastB { nullptr };
    TPanel* vezTBPanel1 { nullptr };
    TButton* CancelB { nullptr };
    TStatusBar* StatusBar { nullptr };
    TPopupMenu* ExportPopup { nullptr };
    TPopupMenu* HiddenMenu { nullptr };
    TMenuItem* Showtemplate1 { nullptr };
    TPopupMenu* RightMenu { nullptr };
    TMenuItem* N1 { nullptr };
    TMenuItem* ExpandMI { nullptr };
    TMenuItem* CollapseMI { nullptr };

private:
    void FormCreate();
    void MakeToolBar();
    TToolButton* MakeButton(const char* name, int image, const char* caption, const char* hint,
        void (TvezPreviewForm::*click)());
    TToolButton* MakeSeparator(const char* name);
    void ApplyButtons();
    void FillExportMenu();
    void FillRightMenu();
    void OnPageChanged(int pageNo);
    void OnRunningChange();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void StateChanged();
    void ApplicationActivated();
    void ShowReportName();
    void SetCommandEnabled(TToolButton* button, bool enabled);
    // The report's group headers that show their groups folded or not.
    std::vector<TvezGroupHeader*> DrillDownHeaders() const;
    void SetDrillDown(bool expand);
    // Runs a command unless the pages are held; the window's buttons
    // follow what it changed.
    void Run(void (TvezPreviewForm::*command)());

    TvezPreview* FPreview { nullptr };
    bool FFullScreen { false };
    TFormBorderStyle FOldBorderStyle { bsSizeable };
    TWindowState FOldState { wsNormal };
    TvezCustomExportFilter* FPdfFilter { nullptr };
    TvezCustomExportFilter* FEmailFilter { nullptr };
    std::unique_ptr<TWindowStateWatch> FStateWatch;
    std::unique_ptr<TApplicationActivationWatch> FActivationWatch;
    // The windows this one minimised with itself, restored with it.
    std::vector<TForm*> FMinimized;
    // The state the window was in before it was minimised.
    TWindowState FShownState { wsNormal };
    bool FMDIChild { false };
    // Cleared when the window goes: a deferred update finds it gone.
    std::shared_ptr<bool> FAliveFlag { std::make_shared<bool>(true) };
};

// Makes the report's preview window the report object opens.
TvezCustomPreviewForm* vezNewPreviewForm(TvezReport& report);
