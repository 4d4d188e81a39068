#pragma once

#include "report/core/model/vez_component.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class TvezBand;

// The band engine's layout as pure functions of the template: how a page's
// bands link up before a build, where a band's objects go when some of them
// grow, and how a band that does not fit is cut into pieces. Nothing here
// outputs, reads a data source or changes a band; the split reaches the
// objects only through the TvezSplitObjects it is given, since how much of
// a text fits a piece is known only by laying the text out.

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

// --- splitting a band over columns and pages

// A band or object fits a space when its height exceeds it by no more than
// rounding.
constexpr Extended vezFitSlack = 1e-6;

// Whether the column a piece goes to holds anything but repeated headers:
// a piece that fits nothing in a fresh column would fit nowhere.
enum class TvezColumnFill { Fresh, Used };

// An object of a band being split, as the plan sees it: its box, and what
// the last piece does to it.
struct TvezSplitBox {
    TvezReportComponent* Object { nullptr };
    Extended Left { 0 };
    Extended Top { 0 };
    Extended Width { 0 };
    Extended Height { 0 };
    // Its content may be cut between pieces (a text that stretches); Full
    // is how high the content it has left is.
    bool Splits { false };
    Extended Full { 0 };
    // In the last piece it moves down to the band's bottom (aligned to the
    // bottom), or grows down to it (as high as the highest).
    bool AlignsBottom { false };
    bool ReachesBottom { false };
};

// How an object goes into a piece.
enum class TvezSplitPlace {
    // Whole, with all the content it has left.
    Whole,
    // With the part of its content that fits; it stays in what is left.
    Cut,
    // As it stands, at the top, clipped: nothing fitted a fresh column.
    Forced,
};

// What a split does to the objects themselves. The plan decides; this
// carries it out on the report's objects (or, in a test, on a table) and
// says back where each object really is.
class TvezSplitObjects {
public:
    virtual ~TvezSplitObjects() = default;
    // Moves or sizes the object and reads its box back: the plan goes on
    // from where the object really is.
    virtual void SetTop(TvezSplitBox& box, Extended top) = 0;
    virtual void SetHeight(TvezSplitBox& box, Extended height) = 0;
    // Lays as much of the content the object has left as fits into its
    // box, and returns the height that stays empty below it; the content
    // goes on from there the next time. A text that sizes itself to its
    // content may change the box's left and width.
    virtual Extended Cut(TvezSplitBox& box) = 0;
    // Puts the object into the piece. One placed whole lays out all the
    // content it has left there, and a text that sizes itself to its
    // content then aligns the piece's objects again, so the plan reads
    // their boxes back afterwards.
    virtual void Place(TvezSplitBox& box, TvezSplitPlace place) = 0;
    virtual void Read(TvezSplitBox& box) = 0;
};

struct TvezSplitPlacement {
    TvezReportComponent* Object { nullptr };
    TvezSplitPlace Place { TvezSplitPlace::Whole };
    Extended Top { 0 };
    Extended Height { 0 };
};

// One piece of a band being split.
struct TvezSplitPlan {
    // What goes into the piece, in the order it went in, and where it is
    // when the piece is output.
    std::vector<TvezSplitPlacement> Piece;
    // Down to the piece's lowest object.
    Extended Height { 0 };
    // What is left for the next piece, in the objects' order, where the
    // piece leaves it (MoveSplitRestUp then moves it up).
    std::vector<TvezSplitBox> Rest;
};

// The next piece of a band that does not fit, given the objects left (in
// their order) and the free space below the current position:
// - an object that ends within the free space goes in whole;
// - one whose content splits and that begins above the free space's end is
//   cut there: it keeps the part of its content that fits, and the objects
//   below the end that it overlaps sideways move down by what it leaves
//   empty; when nothing of its content fits, it moves to the end whole;
// - any other object across the end moves below it, and the objects below
//   it that it overlaps sideways move down by as much;
// - an object moves down for others once a piece at most;
// - when nothing goes in and the column is fresh (or has no room at all),
//   the highest object goes in whole at the top, clipped, so that every
//   piece takes something;
// - in the last piece, objects aligned to the bottom move down to it and
//   those as high as the highest grow down to it.
TvezSplitPlan PlanSplit(std::vector<TvezSplitBox> boxes, Extended free, TvezColumnFill column,
                        TvezSplitObjects& objects);
// What a piece left moves up by the free space the piece had, once the
// piece is output: an object whose content splits goes no higher than the
// top, and is as high as all its content again.
void MoveSplitRestUp(std::vector<TvezSplitBox>& rest, Extended free, TvezSplitObjects& objects);
