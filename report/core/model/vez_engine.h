#pragma once

#include "report/core/model/vez_aggregates.h"
#include "report/core/model/vez_band_layout.h"
#include "report/core/model/vez_plugins.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class TvezAggregateList;
class TvezBand;
class TvezDataBand;
class TvezGroupHeader;
class TvezNullBand;
class TvezReport;
class TvezReportComponent;
class TvezReportPage;
class TvezSubreport;
class TvezXMLItem;

// The band engine: builds prepared pages from the report pages of a report,
// in one or two passes. It walks each page's bands, runs the data bands
// over their sources with their groups, headers and footers, starts pages
// and columns when a band does not fit, repeats the headers that ask for
// it, stretches bands to their contents, splits those that may be split,
// keeps blocks together by moving what was output to the next page, and
// runs subreports in place. Every band it outputs goes to the report's
// prepared pages.
class TvezEngine : public TvezCustomEngine {
public:
    explicit TvezEngine(TvezReportLink* report);
    ~TvezEngine() override;

    void EndPage() override;
    void NewColumn() override;
    void NewPage() override;
    void ShowBand(TvezBand* band) override;
    void ShowBand(const TClassRef& bandClass) override;
    Extended HeaderHeight() override;
    Extended FooterHeight() override;
    Extended FreeSpace() override;
    TVariant GetAggregateValue(const std::string& name, const std::string& expression, TvezBand* band,
                               int flags) override;
    bool Run() override;

    // Anchor services of the prepared pages, for scripts.
    void AddAnchor(const std::string& text);
    int GetAnchorPage(const std::string& text);

    TvezAggregateList& GetAggregates() const { return *FAggregates; }

private:
    struct THeaderItem {
        TvezBand* Band { nullptr };
        Extended Left { 0 };
        bool IsKeeping { false };
    };
    // Where a row of a data band in columns began: its first record's
    // position on the prepared page, the outline entry and anchor before
    // it, and whether nothing but headers stood in the column above it.
    struct TColumnRow {
        int Position { 0 };
        int Page { -1 };
        TvezOutlinePosition Outline;
        int Anchor { 0 };
        bool Fresh { false };
    };

    // A block of output kept together: a new page takes it along.
    struct TKeptBlock {
        // The band whose EndKeep ends the block.
        TvezBand* Band { nullptr };
        // Where the block begins in the prepared pages' output.
        int Position { 0 };
        // Where the kept block begins in its column: the column ends there
        // when the block moves to the next page.
        Extended Top { 0 };
        // The outline entries and anchors made from there on move with it.
        TvezOutlinePosition Outline;
        int Anchor { 0 };
    };

    // What the engine keeps of one band through a build.
    struct TBandState {
        // Which of its objects move when something above them grows:
        // planned when its page is prepared, or when it is first shown.
        std::optional<TvezShiftTree> ShiftTree;
        // Vertical bands took objects from it: each row of it is crossed by
        // the vertical bands.
        bool Crossed { false };
        // A data band in columns whose records are being laid out in rows:
        // its page and column footer totals wait for each row to settle.
        bool InRows { false };
        // A data band's or group header's line of the current record or
        // group within its group (0 before the first).
        int GroupLine { 0 };
        // Shown with copies of other objects in it (vertical bands' cells,
        // subreports printed on it): how many objects are its own; -1 when
        // none were added.
        int OwnObjects { -1 };
    };

    // An object of a horizontal band that the build moved into a vertical
    // band: that band, and the object's left and index there.
    struct TMovedObject {
        TvezBand* From { nullptr };
        Extended Left { 0 };
        int Index { 0 };
    };

    // Rows crossed by vertical bands, and the pages to the right of the
    // current page that they go on to.
    struct TVerticalPages {
        // The vertical headers shown again at the left of each page.
        std::vector<TvezBand*> Headers;
        // Where the crossing band's copied cells break onto the next page to
        // the right: object indexes, the first 0.
        std::vector<int> Breaks;
        // Set while a crossing band goes on to the pages to its right: plain
        // headers are not repeated there, and footers a page holds already
        // are not output again.
        bool Continuation { false };
        // Set while the vertical headers are shown again at the left of a
        // new page.
        bool ShowingHeaders { false };
        // Nothing placed in the current page's vertical columns yet.
        bool Fresh { false };
        // How many pages to the right of the current page rows crossed by
        // vertical bands went on to, and how many of them have been ended.
        // They end with the page, not when a row reaches them: their footers
        // show what the page's rows add up to.
        int PagesRight { 0 };
        int PagesEnded { 0 };
    };

    // --- run and passes
    bool Initialize();
    void Finalize();
    bool RunDialogs();
    void RunReportPages();
    void RunPage(TvezReportPage* page);
    void RunPageOnce(TvezReportPage* page);
    void ShowPageObjects(TvezReportPage* page);
    // Links the page's bands of one direction (FLinks) and plans their
    // shift trees; the horizontal pass also moves objects into the
    // vertical bands.
    void PreparePage(TvezReportPage* page, TvezBandDirection direction);
    void MoveIntoVerticalBands(const std::vector<TvezBand*>& bands, const std::vector<TvezBand*>& verticalBands);

    // --- pages and columns
    void InitPage();
    void AddPage();
    void AddColumn();
    void EndColumn();
    // The X offset of page column n (from 1).
    Extended ColumnOffset(int column) const;
    // What a footer's output does to its totals: a page to the right
    // shows them again on the page it belongs to, which resets them.
    enum class TTotals { Reset, Keep };
    // An overlay or a column footer at x and the current Y.
    void OutputFooterBand(TvezBand* band, Extended x, TTotals totals = TTotals::Reset);
    void OutputPageFooter(TTotals totals);
    void OutputTopOverlay(TTotals totals);
    // Ends the pages to the right of the current one that rows crossed by
    // vertical bands went on to and that are not ended yet.
    void EndPagesToTheRight();
    void AddToHeaderList(TvezBand* band);
    void RemoveFromHeaderList(TvezBand* band);
    void AddToVHeaderList(TvezBand* band);
    void RemoveFromVHeaderList(TvezBand* band);
    // Keeps what is output from now on together.
    void StartKeep(TvezBand* band);
    // Where a block kept together from now on would begin (its band unset).
    TKeptBlock BlockFromHere();
    // Keeps what is output from where block begins together; the page and
    // column footers' totals of the kept rows move with them from the
    // aggregates' mark when from says so.
    void StartKeep(TvezBand* band, const TKeptBlock& block, TvezKeepFrom from);
    void EndKeep(TvezBand* band);
    // The lowest Y that the output of the current column has reached.
    Extended ColumnBottom() const;
    // Moves the outline entries and anchors made since these positions to
    // the current page with what was output after them, which went down by
    // moved pixels (up when negative).
    void ShiftOutlineAndAnchors(const TvezOutlinePosition& outline, int anchor, Extended moved);
    // An outline entry for the band just output, at its top: top when
    // given, else the current Y less the band's height.
    void AddBandOutline(TvezBand* band, std::optional<Extended> top = std::nullopt);
    void AddPageOutline();
    void OutlineUp(TvezBand* band);

    // --- placing bands
    void DoShow(TvezBand* band);
    void OutputBand(TvezBand* band);
    // The band at CurX/CurY (its own left added for a band in columns).
    void PlaceBand(TvezBand* band);
    void Stretch(TvezBand* band);
    void UnStretch(TvezBand* band);
    // Moves the objects below those of the band that grew, as its tree
    // says.
    void ShiftObjects(TvezBand* band, const TvezShiftTree& tree);
    void CheckSuppress(TvezBand* band);
    void ResetSuppressValues(TvezBand* band);
    // Outputs a band that does not fit in pieces, each as PlanSplit plans
    // it, over as many columns and pages as it takes.
    void DrawSplit(TvezBand* band);
    void CheckSubReports(TvezBand* band);
    void RunPrintOnParent(TvezBand* band);
    // Runs the subreport's page after place has set where it goes, unless
    // that page is being run already: a subreport showing a page it is
    // itself on adds an error line instead and is not run (false).
    bool RunSubreport(TvezSubreport& subreport, const std::function<void()>& place);
    void CollectBand(TvezBand* band);
    // The band's state, made afresh the first time it is asked for.
    TBandState& BandState(const TvezBand* band) { return FBands[band]; }

    // --- vertical bands
    void ShowVBands(TvezBand* band);
    void ShowVerticalBand(TvezBand* band);
    void OutputCrossingBand(TvezBand* band);
    // Puts the objects moved into vertical bands back where they came from.
    void RestoreMovedObjects();

    // --- data bands and groups
    // One data band's run over its records: its links, where a footer
    // kept with the last record would begin, and the row of records in
    // columns being laid out.
    struct TDataBandRun {
        TvezDataBand* Band { nullptr };
        // The band's line within its group, kept by the engine.
        int* GroupLine { nullptr };
        TvezBand* Header { nullptr };
        TvezBand* Footer { nullptr };
        TvezBand* GroupLink { nullptr };
        std::vector<TvezBand*> Group;
        bool First { true };
        bool InRows { false };
        // Where the last record began: a footer kept with it takes it along.
        TKeptBlock FooterKeep;
        int FooterKeepPage { -1 };
        int FooterKeepColumn { 0 };
        TColumnRow Row;
        Extended StartY { 0 };
    };
    void RunDataBands(const std::vector<TvezBand*>& bands, TvezBandDirection direction);
    void RunDataBand(TvezDataBand* band, TvezBandDirection direction);
    void ShowRecord(TDataBandRun& run);
    void ShowVerticalRecord(TDataBandRun& run);
    // The group footers and the footer after the last record.
    void EndDataBand(TDataBandRun& run, TvezBandDirection direction);
    // Lets the application handle its messages when none were handled by
    // this run in the last MessagesIntervalMs (always on a run's first call).
    void HandleMessagesNowAndThen();
    bool CanShow(TvezComponent* object, bool printIfDetailEmpty);
    // How groups from index on begin: afresh with the data band's first
    // record, or the next group after a change of value.
    enum class TGroupStart { First, Next };
    void InitGroups(TvezDataBand* band, const std::vector<TvezBand*>& group, size_t index, TGroupStart start,
                    TvezBandDirection direction);
    void CheckGroups(TvezDataBand* band, const std::vector<TvezBand*>& group, const TColumnRow& row,
                     Extended startY, TvezBandDirection direction);
    void ShowGroupFooters(const std::vector<TvezBand*>& group, size_t index, TvezDataBand* band,
                          TvezBandDirection direction);
    void CheckDrill(TvezDataBand* band, const std::vector<TvezBand*>& group);
    TColumnRow RowStart();
    // Settles the band's columns after a record; the top of the record's
    // row, where it ended up.
    Extended CheckBandColumns(TvezDataBand* band, const TColumnRow& row, Extended startY);
    void MoveRow(const TColumnRow& row, Extended startY, Extended lowest);
    void NotifyObjects(TvezBand* band);

    TvezReport* FReport { nullptr };
    std::unique_ptr<TvezAggregateList> FAggregates;
    std::vector<THeaderItem> FHeaderList;
    TvezReportPage* FPage { nullptr };
    Extended FLeftOrigin { 0 };
    Extended FColumnTop { 0 };
    bool FFirstPage { false };
    bool FLastPage { false };
    bool FReprinting { false };
    bool FShowingSummary { false };
    bool FFirstReportPage { false };
    bool FKeepSuppressed { false };
    // Nothing but repeated headers has been output in the current column:
    // a band that does not fit here fits nowhere, so it is output clipped
    // instead of starting column after column.
    bool FFreshColumn { false };
    TVerticalPages FVertical;
    // When the data bands last let the application handle messages; none
    // yet in this run when unset.
    std::optional<int64_t> FMessagesHandledAt;
    // The block being kept together, while there is one.
    std::optional<TKeptBlock> FKeep;
    TvezBand* FForcedBand { nullptr };
    TvezBand* FAggregateBand { nullptr };
    // While subreports print on their parent band: that band, which takes
    // a copy of every object output meanwhile instead of the pages.
    TvezBand* FCollector { nullptr };
    TvezBand* FCrossBand { nullptr };
    // The objects of horizontal bands that the build moved into vertical
    // bands, and where they came from.
    std::map<TvezComponent*, TMovedObject> FMovedObjects;
    // The pages of the subreports being run, so that a subreport showing
    // a page it is itself on stops instead of running for ever.
    std::set<TvezReportPage*> FSubreportPages;
    // The headers, footers, groups and details of every page's bands.
    TvezBandLinks FLinks;
    // What the build keeps of each band it has prepared or shown. A
    // band's state stays where it is while others are added, so a
    // reference to it holds through a band's output; the states go when a
    // build starts, and a scratch band's when it is freed.
    std::unordered_map<const TvezBand*, TBandState> FBands;
};
