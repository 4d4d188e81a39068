#pragma once

#include "platform/core/extended.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_plugins.h"

#include <functional>
#include <string>
#include <vector>

class TButton;
class TLabel;
class TPanel;
class TPopupMenu;
class TTreeNode;
class TTreeView;
class TvezCustomExportFilter;
class TvezPreviewSplitter;
class TvezPreviewWorkspace;
class TvezReport;
class TvezReportPage;

using TvezPageChangedEvent = std::function<void(TObject* Sender, int PageNo)>;

// What the search dialog answers: the text, whether to search from the
// first page, and whether letter case counts. False when cancelled.
using TvezFindDialog = std::function<bool(std::string& text, bool& fromTop, bool& caseSensitive)>;
// What the page-settings dialog answers for a page it edits in place: OK
// (true) and whether the settings go to every page of the report.
using TvezPageSettingsDialog = std::function<bool(TvezReportPage& page, TvezReport& report, bool& applyToAll)>;
// The dialogs' own units set these at start-up; without them Find and
// PageSetupDlg do nothing.
void vezSetFindDialog(TvezFindDialog dialog);
void vezSetPageSettingsDialog(TvezPageSettingsDialog dialog);

// The control that shows prepared pages: the main page area, a strip of
// thumbnails and an outline tree beside it, and a message panel over it.
// The report talks to it while it builds (the progress callbacks); its
// commands print, export, save, load, search and edit the pages.
//
// Print, export, save and load hold the pages for as long as they run
// (Busy): every other command, a new build and closing the window that
// holds the preview are refused meanwhile, so nothing frees the pages under
// a running loop.
class TvezPreview final : public TvezCustomPreview {
public:
    // The zoom the buttons, the wheel and the zoom box stay within, and the
    // zoom of the thumbnails.
    static constexpr Extended MinZoom = 0.25;
    static constexpr Extended MaxZoom = 20;
    static constexpr Extended WheelMinZoom = 0.3;
    static constexpr Extended ThumbnailZoom = 0.1;
    // Pages shown at once while the report still builds.
    static constexpr int EarlyPages = 50;
    // Pages between two updates of the page numbers while building, until
    // the first page's time says otherwise.
    static constexpr int DefaultProgressInterval = 20;
    static constexpr int WheelStep = 20;
    // A search that runs longer shows the progress window.
    static constexpr int64_t SearchProgressAfterMs = 1000;

    explicit TvezPreview(TComponent* AOwner);
    ~TvezPreview() override;

    // --- what the report calls
    void Init() override;
    void Lock() override;
    void Unlock() override;
    void RefreshReport() override;
    void SetPageNo(int pageNo) override;
    void SetPosition(int pageNo, int top) override;
    void HideMessage() override;
    void InternalOnProgressStart(TvezReportLink* report, TvezProgressType progressType, int progress) override;
    void InternalOnProgress(TvezReportLink* report, TvezProgressType progressType, int progress) override;
    void InternalOnProgressStop(TvezReportLink* report, TvezProgressType progressType, int progress) override;

    // --- navigation and zoom
    void First();
    void Next();
    void Prior();
    void Last();
    int GetPageNo() const { return FPageNo; }
    int GetPageCount() const;
    Extended GetZoom() const { return FZoom; }
    // Held to MinZoom … MaxZoom; the zoom mode becomes zmDefault.
    void SetZoom(Extended zoom);
    TvezZoomMode GetZoomMode() const { return FZoomMode; }
    void SetZoomMode(TvezZoomMode mode);
    // One notch of the wheel: delta's sign says which way; with zoom (Ctrl
    // held) it zooms instead of scrolling.
    void MouseWheelScroll(int delta, bool horizontal, bool zoom);
    void KeyDown(WORD& Key, TShiftState Shift);

    // --- commands
    void Print();
    void Export(TvezCustomExportFilter* filter);
    void SaveToFile();
    void SaveToFile(const std::string& fileName);
    void LoadFromFile();
    void LoadFromFile(const std::string& fileName);
    void Find();
    void FindNext();
    bool FindText(const std::string& text, bool fromTop, bool caseSensitive);
    bool FindTextFound() const;
    void FindTextClear();
    void PageSetupDlg();
    // No designer exists in this system: these do nothing.
    void Edit();
    void EditTemplate();
    void Clear();
    void AddPage();
    void DeletePage();
    // Stops the build while it runs.
    void Cancel();
    void ShowMessage(const std::string& text);

    void UpdatePages();
    void UpdateOutline();
    void UpdatePageNumbers();

    // --- state
    bool GetRunning() const { return FRunning; }
    bool GetRefreshing() const { return FRefreshing; }
    bool GetLocked() const { return FLocked; }
    // Set while a print, an export, a save or a load runs.
    bool GetBusy() const { return FBusy; }
    bool GetFindActive() const { return FFindActive; }
    // The last build was stopped before its end: the pages shown are only
    // those built until then. Print and export ask before using them.
    bool GetStoppedEarly() const { return FStoppedEarly; }

    // --- appearance
    bool GetOutlineVisible() const;
    void SetOutlineVisible(bool value);
    bool GetThumbnailVisible() const;
    void SetThumbnailVisible(bool value);
    int GetOutlineWidth() const;
    void SetOutlineWidth(int value);
    TColor GetOutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TColor value);
    TColor GetActiveFrameColor() const;
    void SetActiveFrameColor(TColor value);
    TColor GetBackColor() const;
    void SetBackColor(TColor value);
    TColor GetFrameColor() const;
    void SetFrameColor(TColor value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* menu) { FPopupMenu = menu; }
    // Shows the popup menu at a point of control.
    void PopupMenuAt(TControl& control, int x, int y);

    TvezPreviewWorkspace& GetWorkspace() const { return *FWorkspace; }
    TvezPreviewWorkspace& GetThumbnail() const { return *FThumbnail; }
    TTreeView& GetOutlineTree() const { return *FOutline; }
    TPopupMenu& GetOutlinePopup() const { return *FOutlinePopup; }
    TPanel& GetMessagePanel() const { return *FMessagePanel; }
    TLabel& GetMessageLabel() const { return *FMessageLabel; }
    TButton& GetCancelButton() const { return *FCancelB; }
    // The report as the report object (null while none or another kind).
    TvezReport* GetReportObject() const;

    TvezPageChangedEvent OnPageChanged;
    TNotifyEvent OnDblClick;
    // The zoom changed (the window shows it); the build started or ended
    // (the window updates its controls).
    TNotifyEvent OnZoomChange;
    TNotifyEvent OnRunningChange;
    // A print, an export, a save or a load took the pages or gave them
    // back.
    TNotifyEvent OnBusyChange;

protected:
    void Paint() override;
    void SizeChanged() override;

private:
    // False, with nothing done, while a build or a command holds the pages.
    bool CanRunCommand() const;
    // True when the pages are whole, or the user goes on with a report
    // stopped before its end (asked once per command, No by default).
    bool ConfirmStoppedReport() const;
    // Searches the pages as the find state says, holding them meanwhile;
    // a search that runs long shows the progress window, whose Cancel ends
    // it with nothing found.
    bool SearchPages();
    void SetBusy(bool value);
    TvezPreviewButtons Buttons() const;
    bool FinalPass() const;
    void ResetViewState();
    void RebuildPageLists();
    void AddEarlyPage(int index);
    void LayOutMain();
    void UpdateSplitter();
    void OutlineClick();
    void OutlineMouseUp(TMouseButton button, int x, int y);
    void AddOutlineLevel(TTreeNode* parent);
    void ExportWith(TvezCustomExportFilter* filter);
    void StoreEditedPage(TvezReportPage& page, bool applyToAll);

    bool FFindActive { false };
    TBorderStyle FBorderStyle { bsSingle };
    TButton* FCancelB { nullptr };
    bool FLocked { false };
    TLabel* FMessageLabel { nullptr };
    TPanel* FMessagePanel { nullptr };
    TTreeView* FOutline { nullptr };
    TColor FOutlineColor { clWindow };
    TPopupMenu* FOutlinePopup { nullptr };
    int FPageNo { 1 };
    bool FRefreshing { false };
    bool FRunning { false };
    TvezPreviewSplitter* FSplitter { nullptr };
    TvezPreviewWorkspace* FThumbnail { nullptr };
    // Tick of the first page of this build, and pages between updates.
    int64_t FProgressTick { 0 };
    bool FProgressTickTaken { false };
    int FProgressInterval { DefaultProgressInterval };
    TvezPreviewWorkspace* FWorkspace { nullptr };
    Extended FZoom { 1 };
    TvezZoomMode FZoomMode { TvezZoomMode::zmDefault };
    bool FBusy { false };
    bool FStoppedEarly { false };
    TPopupMenu* FPopupMenu { nullptr };
    // The page and position of each outline node, by the node's data.
    std::vector<std::pair<int, int>> FOutlineTargets;
};
