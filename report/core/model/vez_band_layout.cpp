/*
 * Plans the layout of bands without printing them: which bands belong together, how objects move
 * when others above them grow, and how a band is cut where a column or page ends. LinkBands runs
 * the linking steps in a fixed order, each handing the bands it did not use to the next through
 * Rest. PlanShiftTree records which objects lie directly below which, and PlanShift later turns
 * that tree into new tops. PlanSplit fills one piece and returns what is left, which
 * MoveSplitRestUp prepares for the next piece.
 */
#include "report/core/model/vez_band_layout.h"

#include "platform/rtti/object_cast.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_view.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The position a band's top or left (or an object's top) is ordered by:
// whole hundredths of a pixel, a half rounded to even, so that two bands at
// one such position are one place.
long long PositionKey(Extended value)
{
    // Positions beyond a kilometre of paper all sort last (or first).
    constexpr Extended limit = 1e17;
    // For example 10.004 gives 1000 and 10.006 gives 1001.
    const Extended rounded = std::nearbyint(value * 100);
    // Infinities go to the limits and a NaN, which fails both comparisons, becomes 0; converting
    // any of them to an integer directly would be undefined.
    if (!std::isfinite(rounded))
        return rounded > 0 ? static_cast<long long>(limit) : rounded < 0 ? -static_cast<long long>(limit) : 0;
    return static_cast<long long>(std::clamp(rounded, -limit, limit));
}

// Objects by their top to hundredths, in child order within one place.
std::vector<TvezReportComponent*> ByTop(const TvezBand& band)
{
    // The list is a fresh copy, so sorting it leaves the band's own child order alone.
    std::vector<TvezReportComponent*> objects = vezReportObjects(band);
    std::stable_sort(objects.begin(), objects.end(), [](TvezReportComponent* a, TvezReportComponent* b) {
        return PositionKey(a->GetTop()) < PositionKey(b->GetTop());
    });
    return objects;
}

// Objects that are not views have no shift mode and count as smAlways.
TvezShiftMode ShiftModeOf(const TvezReportComponent* object)
{
    auto* view = ObjectCast<const TvezView*>(object);
    return view ? view->GetShiftMode() : TvezShiftMode::smAlways;
}

}

// Relies on the enumerators following the order of vezBands. A class outside that table has number
// 0 and so gets the kind of the report title.
TvezBandKind vezBandKind(const TvezBand& band) { return static_cast<TvezBandKind>(band.BandNumber()); }

bool vezIsDataKind(TvezBandKind kind) { return kind >= TvezBandKind::MasterData && kind <= TvezBandKind::DataBand6; }

// Children of other classes are left out; the pointers are borrowed from the parent.
std::vector<TvezReportComponent*> vezReportObjects(const TvezComponent& parent)
{
    std::vector<TvezReportComponent*> result;
    result.reserve(parent.GetObjects().size());
    for (TvezComponent* child : parent.GetObjects())
        if (auto* object = ObjectCast<TvezReportComponent*>(child))
            result.push_back(object);
    return result;
}

// --- linking a page's bands

TvezBand* TvezBandLinks::HeaderOf(const TvezBand* band) const
{
    // Uses find, since a lookup must not add an empty entry for a band without a header.
    auto it = Header.find(band);
    return it == Header.end() ? nullptr : it->second;
}

TvezBand* TvezBandLinks::FooterOf(const TvezBand* band) const
{
    auto it = Footer.find(band);
    return it == Footer.end() ? nullptr : it->second;
}

TvezBand* TvezBandLinks::GroupOf(const TvezBand* band) const
{
    auto it = Group.find(band);
    return it == Group.end() ? nullptr : it->second;
}

const std::vector<TvezBand*>& TvezBandLinks::SubsOf(const TvezBand* band) const
{
    // One shared empty list lets the method return a reference even for a band without subs.
    static const std::vector<TvezBand*> none;
    auto it = Subs.find(band);
    return it == Subs.end() ? none : it->second;
}

// For a band linked in both, the entry from other wins. Masters, Rest and Errors are not taken
// over.
void TvezBandLinks::Adopt(const TvezBandLinks& other)
{
    for (auto& [band, link] : other.Header)
        Header[band] = link;
    for (auto& [band, link] : other.Footer)
        Footer[band] = link;
    for (auto& [band, link] : other.Group)
        Group[band] = link;
    for (auto& [band, subs] : other.Subs)
        Subs[band] = subs;
}

std::vector<TvezBand*> OrderLinkedBands(const std::vector<TvezBand*>& bands, TvezBandDirection direction)
{
    std::map<long long, TvezBand*> sorted;
    for (TvezBand* band : bands) {
        const TvezBandKind kind = vezBandKind(*band);
        // The range test keeps headers, footers, data bands and group bands; the other kinds take
        // no part in linking.
        if (kind < TvezBandKind::Header || kind > TvezBandKind::GroupFooter)
            continue;
        // emplace keeps the band already at a key, so of two bands with tops 50.001 and 50.004,
        // both keyed 5000, only the first in the input goes on.
        sorted.emplace(PositionKey(direction == TvezBandDirection::Vertical ? band->GetLeft() : band->GetTop()), band);
    }
    std::vector<TvezBand*> list;
    list.reserve(sorted.size());
    for (auto& [key, band] : sorted)
        list.push_back(band);
    return list;
}

// Links runs of group headers to the data band below them, then pairs group footers with headers.
// For G1, G2, Master, F2, F1, Subs[G1] becomes {G1, G2}, Group[Master] becomes G1, and the footers
// go F2 to G2 and F1 to G1.
TvezBandLinks LinkGroups(const std::vector<TvezBand*>& ordered)
{
    TvezBandLinks links;
    const std::vector<TvezBand*>& list = ordered;
    for (size_t i = 0; i < list.size(); ++i) {
        if (vezBandKind(*list[i]) != TvezBandKind::GroupHeader)
            continue;
        TvezBand* first = list[i];
        std::vector<TvezBand*> headers;
        size_t j = i;
        while (j < list.size() && vezBandKind(*list[j]) == TvezBandKind::GroupHeader)
            headers.push_back(list[j++]);
        size_t k = j;
        while (k < list.size() && !vezIsDataKind(vezBandKind(*list[k])))
            ++k;
        if (k < list.size()) {
            links.Subs[first] = std::move(headers);
            links.Group[list[k]] = first;
            // Continues after the data band. Otherwise G2 would start a run of its own and replace
            // G1 as the group of the same data band.
            i = k;
        } else {
            // Nothing below runs the groups: the rest of the page is not
            // looked at for groups, one line names the first header.
            links.Errors.push_back({ "enUnconnGroup", first });
            break;
        }
    }
    // The open headers form a stack, so a footer closes the innermost one still open. A header
    // that never gets a footer is not an error. Group bands stay out of Rest, so the next step
    // sees the remaining bands as neighbours.
    std::vector<TvezBand*> openHeaders;
    for (TvezBand* band : list) {
        const TvezBandKind kind = vezBandKind(*band);
        if (kind == TvezBandKind::GroupHeader) {
            openHeaders.push_back(band);
        } else if (kind == TvezBandKind::GroupFooter) {
            if (openHeaders.empty()) {
                links.Errors.push_back({ "enUnconnGFooter", band });
            } else {
                links.Footer[openHeaders.back()] = band;
                openHeaders.pop_back();
            }
        } else {
            links.Rest.push_back(band);
        }
    }
    return links;
}

// Only direct neighbours in list are linked: a header with the data band after it, a footer with
// the one before it. As group bands are already gone, a header, a group header and a data band in
// that order on the page still link the header to the data band. Of two headers in a row, the
// first is reported.
TvezBandLinks LinkHeadersAndFooters(const std::vector<TvezBand*>& list)
{
    TvezBandLinks links;
    for (size_t i = 0; i < list.size(); ++i) {
        const TvezBandKind kind = vezBandKind(*list[i]);
        if (kind == TvezBandKind::Header) {
            if (i + 1 < list.size() && vezIsDataKind(vezBandKind(*list[i + 1])))
                links.Header[list[i + 1]] = list[i];
            else
                links.Errors.push_back({ "enUnconnHeader", list[i] });
        } else if (kind == TvezBandKind::Footer) {
            if (i > 0 && vezIsDataKind(vezBandKind(*list[i - 1])))
                links.Footer[list[i - 1]] = list[i];
            else
                links.Errors.push_back({ "enUnconnHeader", list[i] });
        } else {
            links.Rest.push_back(list[i]);
        }
    }
    return links;
}

// Builds the master and detail tree from the order of the bands. For Master, Detail A, Subdetail,
// Detail B, the subdetail goes under A, B ends A's details, and the master gets A and B.
TvezBandLinks NestDataBands(const std::vector<TvezBand*>& list,
                            const std::function<bool(const TvezBand*)>& hasSource)
{
    TvezBandLinks links;
    std::vector<bool> taken(list.size(), false);
    // Takes the bands one level below kind from index from on, until a band
    // of that level or above ends the owner's details; recursion is bounded
    // by the six data band levels.
    auto gather = [&](auto&& self, size_t from, TvezBand* owner, TvezBandKind kind) -> void {
        const auto next = static_cast<TvezBandKind>(static_cast<int>(kind) + 1);
        for (size_t i = from; i < list.size(); ++i) {
            if (taken[i])
                continue;
            const TvezBandKind k = vezBandKind(*list[i]);
            if (k <= kind)
                return;
            // A band that skips a level is passed over and stays untaken, so a subdetail straight
            // under a master ends up in Errors.
            if (k != next)
                continue;
            taken[i] = true;
            // A band without a source is still taken and gathers its own details, so none of them
            // is reported, but its owner does not list it.
            if (hasSource(list[i]))
                links.Subs[owner].push_back(list[i]);
            // DataBand6 is the deepest level; the kind after it is no longer a data band.
            if (k != TvezBandKind::DataBand6)
                self(self, i + 1, list[i], k);
        }
    };
    for (size_t i = 0; i < list.size(); ++i) {
        if (taken[i] || vezBandKind(*list[i]) != TvezBandKind::MasterData)
            continue;
        taken[i] = true;
        if (hasSource(list[i]))
            links.Masters.push_back(list[i]);
        gather(gather, i + 1, list[i], TvezBandKind::MasterData);
    }
    // What is still untaken has no owner, for instance a detail band above the first master.
    for (size_t i = 0; i < list.size(); ++i)
        if (!taken[i])
            links.Errors.push_back({ "enBandPos", list[i] });
    return links;
}

TvezBandLinks LinkBands(const std::vector<TvezBand*>& bands, TvezBandDirection direction,
                        const std::function<bool(const TvezBand*)>& hasSource)
{
    // The order matters: headers and footers find their data bands only once group bands are out
    // of the way, and nesting expects data bands alone.
    TvezBandLinks links = LinkGroups(OrderLinkedBands(bands, direction));
    TvezBandLinks headers = LinkHeadersAndFooters(links.Rest);
    TvezBandLinks nests = NestDataBands(headers.Rest, hasSource);
    links.Header = std::move(headers.Header);
    // The merges lose nothing, because the keys cannot collide: the group step enters group
    // headers, the later steps data bands.
    links.Footer.merge(headers.Footer);
    links.Subs.merge(nests.Subs);
    links.Masters = std::move(nests.Masters);
    for (auto* errors : { &headers.Errors, &nests.Errors })
        links.Errors.insert(links.Errors.end(), errors->begin(), errors->end());
    // Rest only carries bands from one step to the next, so the result leaves it empty.
    links.Rest.clear();
    return links;
}

// --- shifting grown objects

TvezShiftTree PlanShiftTree(const TvezBand& band)
{
    const std::vector<TvezReportComponent*> objects = ByTop(band);
    struct TBox {
        Extended Left, Top, Right, Bottom;
    };
    std::vector<TBox> boxes;
    boxes.reserve(objects.size() + 1);
    // The band's top edge, above every object.
    boxes.push_back({ 0, -2, band.GetWidth(), -1 });
    for (TvezReportComponent* object : objects)
        boxes.push_back({ object->GetLeft(), object->GetTop(), object->GetLeft() + object->GetWidth(),
                          object->GetTop() + object->GetHeight() });
    auto overlapsVertically = [](const TBox& a, const TBox& b) { return a.Top < b.Bottom && b.Top < a.Bottom; };
    TvezShiftTree tree;
    const size_t n = boxes.size();
    for (size_t i = 0; i < n; ++i) {
        std::vector<TvezReportComponent*>& list = i == 0 ? tree.Roots : tree.Below[objects[i - 1]];
        list.clear();
        const TBox& a = boxes[i];
        for (size_t j = i + 1; j < n; ++j) {
            const TBox& b = boxes[j];
            // Touching boxes do not overlap, so an object starting exactly at another's bottom
            // counts as below it. The second test is needed because the sort compares rounded
            // tops, and raw tops within one hundredth may be in reverse order.
            if (overlapsVertically(a, b) || !(a.Top < b.Top))
                continue;
            const Extended spanLeft = std::max(a.Left, b.Left);
            const Extended spanRight = std::min(a.Right, b.Right);
            // The two must share some width; an object without width is therefore never linked.
            if (!(spanLeft < spanRight))
                continue;
            // An object in between that covers part of the shared width takes over the link. With
            // three boxes of height 20 in one column at 0, 30 and 60, the first lists only the
            // second, and the second lists the third.
            bool blocked = false;
            for (size_t k = i + 1; k < j && !blocked; ++k) {
                const TBox& c = boxes[k];
                blocked = !overlapsVertically(c, a) && !overlapsVertically(c, b) && c.Left < spanRight
                    && spanLeft < c.Right;
            }
            if (!blocked)
                list.push_back(objects[j - 1]);
        }
    }
    return tree;
}

// Works out new tops but moves nothing; the caller gets only the objects whose top changes.
// Walking by top handles an object after all those above it, so its incoming edges are complete
// when it is reached. The tree must therefore fit the band's present order. Example with smAlways:
// A at 0 has ShiftOffset 15, B below it at 30 has 5, C below B is at 60; B moves to 45 and C to
// 80.
std::vector<TvezShiftMove> PlanShift(const TvezBand& band, const TvezShiftTree& tree)
{
    struct TEdge {
        bool FromBand { false };
        Extended Shift { 0 };
        Extended ParentBottom { 0 };
    };
    std::map<const TvezReportComponent*, std::vector<TEdge>> incoming;
    for (TvezReportComponent* object : tree.Roots)
        incoming[object].push_back({ true, 0, 0 });
    std::vector<TvezShiftMove> moves;
    for (TvezReportComponent* object : ByTop(band)) {
        auto it = incoming.find(object);
        if (it == incoming.end())
            continue;
        const Extended top = object->GetTop();
        Extended received = 0;
        // The largest shift counts, not the sum, so an object below two grown neighbours moves
        // once. Starting from 0 ignores negative shifts.
        for (const TEdge& edge : it->second)
            received = std::max(received, edge.Shift);
        Extended newTop = top;
        Extended passed = 0;
        switch (ShiftModeOf(object)) {
        case TvezShiftMode::smAlways:
            newTop = top + received;
            passed = received + object->ShiftOffset;
            break;
        case TvezShiftMode::smDontShift:
            // The object stays put, yet those below it move as if it had shifted.
            passed = received + object->ShiftOffset;
            break;
        case TvezShiftMode::smWhenOverlapped:
            // The object moves just far enough to clear the lowest bottom that reaches past its
            // top: at 30 under a parent ending at 42 it goes to 42 and passes on 12 plus its own
            // offset. The shift it received is not passed on.
            for (const TEdge& edge : it->second)
                if (!edge.FromBand && top < edge.ParentBottom)
                    newTop = std::max(newTop, edge.ParentBottom);
            passed = newTop - top + object->ShiftOffset;
            break;
        }
        if (newTop != top)
            moves.push_back({ object, newTop });
        const Extended bottom = newTop + object->GetHeight();
        auto below = tree.Below.find(object);
        if (below != tree.Below.end())
            for (TvezReportComponent* next : below->second)
                incoming[next].push_back({ false, passed, bottom });
    }
    return moves;
}

// --- splitting a band over columns and pages

namespace {

bool OverlapsHorizontally(const TvezSplitBox& a, const TvezSplitBox& b)
{
    return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width;
}

}

// Fills one piece of height free, going through the boxes in the order given. Changes go through
// objects, which keeps the boxes and the real objects in step. A box stays marked Left until it is
// wholly placed, so a cut one appears both in Piece and in Rest.
TvezSplitPlan PlanSplit(std::vector<TvezSplitBox> boxes, Extended free, TvezColumnFill column,
                        TvezSplitObjects& objects)
{
    struct TEntry {
        TvezSplitBox Box;
        // Not yet wholly in a piece.
        bool Left { true };
        // Moved down for another object in this piece already.
        bool Moved { false };
    };
    std::vector<TEntry> entries;
    entries.reserve(boxes.size());
    for (TvezSplitBox& box : boxes)
        entries.push_back({ std::move(box) });
    std::vector<std::pair<TEntry*, TvezSplitPlace>> placed;
    auto place = [&](TEntry& entry, TvezSplitPlace how) {
        placed.emplace_back(&entry, how);
        objects.Place(entry.Box, how);
        // Every box placed so far is read again, so that the plan's height and positions rest on
        // what objects reports after the latest placement.
        for (auto& [other, otherHow] : placed)
            objects.Read(other->Box);
    };
    // The objects left whose top is at limit or below and that overlap from
    // sideways move down by.
    auto moveBelow = [&](const TEntry& from, Extended limit, Extended by) {
        // The Moved flag limits each object to one move per piece, even if several objects above
        // it would push it.
        for (TEntry& other : entries)
            if (other.Left && &other != &from && other.Box.Top >= limit - vezFitSlack
                && OverlapsHorizontally(other.Box, from.Box) && !other.Moved) {
                other.Moved = true;
                objects.SetTop(other.Box, other.Box.Top + by);
            }
    };

    for (TEntry& entry : entries) {
        TvezSplitBox& box = entry.Box;
        if (box.Top + box.Height <= free + vezFitSlack) {
            entry.Left = false;
            place(entry, TvezSplitPlace::Whole);
        } else if (box.Splits && box.Top < free) {
            // With free 100, a box at 60 has a piece of 40. If Cut reports 10 of it empty, 30 were
            // used, and Full drops by 30 to what is still to print.
            const Extended piece = free - box.Top;
            objects.SetHeight(box, piece);
            const Extended empty = objects.Cut(box);
            moveBelow(entry, free, empty);
            // Nothing fitted into the piece, so the box regains its full height and waits at free
            // for the next one.
            if (std::fabs(empty - piece) <= vezSameValueDelta) {
                objects.SetTop(box, free);
                objects.SetHeight(box, box.Full);
            } else {
                place(entry, TvezSplitPlace::Cut);
                box.Full -= piece - empty;
            }
        } else if (box.Top < free) {
            // A box that cannot be split moves to free as a whole. With free 100 and a box of
            // height 40 at 80, objects from 120 on move down by 20 as well. The limit needs the
            // old top, so this comes before SetTop.
            moveBelow(entry, box.Top + box.Height, free - box.Top);
            objects.SetTop(box, free);
        }
    }

    // Without this a box too tall for a fresh column would be put off again and again. The highest
    // one left is placed although it may exceed free; of equal tops the first wins.
    if (placed.empty() && (column == TvezColumnFill::Fresh || free <= 0)) {
        TEntry* highest = nullptr;
        for (TEntry& entry : entries)
            if (entry.Left && (!highest || entry.Box.Top < highest->Box.Top))
                highest = &entry;
        if (highest) {
            if (highest->Box.Top > 0)
                objects.SetTop(highest->Box, 0);
            if (highest->Box.Splits)
                objects.SetHeight(highest->Box, highest->Box.Full);
            highest->Left = false;
            place(*highest, TvezSplitPlace::Forced);
        }
    }

    TvezSplitPlan plan;
    for (auto& [entry, how] : placed)
        plan.Height = std::max(plan.Height, entry->Box.Top + entry->Box.Height);
    // Only the last piece has a final bottom. Objects that align to it or reach down to it are
    // adjusted after Height is known, so they do not change it.
    const bool last = std::none_of(entries.begin(), entries.end(), [](const TEntry& entry) { return entry.Left; });
    plan.Piece.reserve(placed.size());
    for (auto& [entry, how] : placed) {
        TvezSplitBox& box = entry->Box;
        if (last && box.AlignsBottom)
            objects.SetTop(box, plan.Height - box.Height);
        if (last && box.ReachesBottom)
            objects.SetHeight(box, plan.Height - box.Top);
        plan.Piece.push_back({ box.Object, how, box.Top, box.Height });
    }

    // The boxes are moved out only now, because placed points into entries until Piece is filled.
    for (TEntry& entry : entries)
        if (entry.Left)
            plan.Rest.push_back(std::move(entry.Box));
    return plan;
}

// Makes the next piece start at 0: with free 100, an object at 120 goes to 20. A cut object that
// began at 60 would land at -40, so it is put at 0 and given the height it still has to print. A
// negative free shifts nothing.
void MoveSplitRestUp(std::vector<TvezSplitBox>& rest, Extended free, TvezSplitObjects& objects)
{
    const Extended shift = std::max<Extended>(free, 0);
    for (TvezSplitBox& box : rest) {
        objects.SetTop(box, box.Top - shift);
        if (box.Splits) {
            if (box.Top < 0)
                objects.SetTop(box, 0);
            objects.SetHeight(box, box.Full);
        }
    }
}
