#pragma once

#include "report/core/model/vez_component.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class TvezBand;

// The band engine's layout as pure functions of the template: how a page's
// bands link up before a build, and where a band's objects go when some of
// them grow. Nothing here outputs, reads a data source or changes a band.

// Band kinds by their place in the band class table (BandNumber).
enum class TvezBandKind {
    ReportTitle = 0,
    ReportSummary,
    PageHeader,
    PageFooter,
    Header,
    Footer,
    MasterData,
    DetailData,
    SubdetailData,
    DataBand4,
    DataBand5,
    DataBand6,
    GroupHeader,
    GroupFooter,
    Child,
    ColumnHeader,
    ColumnFooter,
    Overlay,
};

// Which way a band runs: across the page (rows) or down it (columns).
enum class TvezBandDirection { Horizontal, Vertical };

TvezBandKind vezBandKind(const TvezBand& band);
// The report objects among a band's children, in their order.
std::vector<TvezReportComponent*> vezReportObjects(const TvezComponent& parent);
// Master, detail and the deeper data band levels.
bool vezIsDataKind(TvezBandKind kind);

// --- linking a page's bands

// A layout fault: the text table's key and the band it names.
struct TvezLayoutError {
    std::string Key;
    TvezBand* Band { nullptr };
};

// The links of a page's bands in one direction, made by the phases below
// and held by the engine for the build. Each phase also hands on the bands
// it did not consume (Rest), in position order, to the next phase.
struct TvezBandLinks {
    // Data band -> the header printed above its first record.
    std::unordered_map<const TvezBand*, TvezBand*> Header;
    // Data band or group header -> its footer.
    std::unordered_map<const TvezBand*, TvezBand*> Footer;
    // Data band -> the first group header of the groups it runs in.
    std::unordered_map<const TvezBand*, TvezBand*> Group;
    // First group header -> the group headers of the run it begins,
    // outermost first; data band -> its detail bands that have a source.
    std::unordered_map<const TvezBand*, std::vector<TvezBand*>> Subs;
    // The master data bands with a source, in position order.
    std::vector<TvezBand*> Masters;
    std::vector<TvezLayoutError> Errors;
    std::vector<TvezBand*> Rest;

    TvezBand* HeaderOf(const TvezBand* band) const;
    TvezBand* FooterOf(const TvezBand* band) const;
    TvezBand* GroupOf(const TvezBand* band) const;
    const std::vector<TvezBand*>& SubsOf(const TvezBand* band) const;
    // Takes the links of other (another page or direction) in beside these.
    void Adopt(const TvezBandLinks& other);
    void Clear() { *this = TvezBandLinks {}; }
};

// The headers, footers, data bands and groups of bands, ordered by their
// top (left when vertical) to hundredths; the first band at a position
// stands for it, the others take no part.
std::vector<TvezBand*> OrderLinkedBands(const std::vector<TvezBand*>& bands, TvezBandDirection direction);
// Runs of group headers link to the next data band below them, and group
// footers to the innermost open group header. Rest: the bands that are no
// group header or footer.
TvezBandLinks LinkGroups(const std::vector<TvezBand*>& ordered);
// A header links to the data band right below it, a footer to the one right
// above it. Rest: the bands that are neither.
TvezBandLinks LinkHeadersAndFooters(const std::vector<TvezBand*>& bands);
// Master data bands take the next level's bands below them as details, and
// so on down; only bands with a source (hasSource) are run. A data band
// that finds no master is misplaced.
TvezBandLinks NestDataBands(const std::vector<TvezBand*>& bands,
                            const std::function<bool(const TvezBand*)>& hasSource);
// The three phases in turn over one direction's bands.
TvezBandLinks LinkBands(const std::vector<TvezBand*>& bands, TvezBandDirection direction,
                        const std::function<bool(const TvezBand*)>& hasSource);

// --- shifting grown objects

// Which objects of a band move when one above them grows: each object (and
// the band's top edge, Roots) leads to the objects right below it that
// overlap it horizontally with nothing between them.
struct TvezShiftTree {
    std::vector<TvezReportComponent*> Roots;
    std::unordered_map<const TvezReportComponent*, std::vector<TvezReportComponent*>> Below;
};

TvezShiftTree PlanShiftTree(const TvezBand& band);

// Where a grown object's neighbours go: their new tops. Objects not listed
// stay where they are.
struct TvezShiftMove {
    TvezReportComponent* Object { nullptr };
    Extended Top { 0 };
};

// The moves after objects of the band grew by their ShiftOffset: an object
// below a grown one moves by the growth, as its ShiftMode says, and one
// below two others takes the larger move.
std::vector<TvezShiftMove> PlanShift(const TvezBand& band, const TvezShiftTree& tree);
