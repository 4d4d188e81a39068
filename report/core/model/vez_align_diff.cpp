/*
 * Positions a component's children by their align setting and writes the differences between two
 * components as attribute text. AlignChildren works in three passes, and the later ones read
 * positions and widths that the earlier ones have set. Diff and AllDiff both go through
 * InternalDiff, which compares property by property and appends key="value" entries; AllDiff puts
 * the serializer's attributes in front of them.
 */
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/xml/xml_text.h"

#include <algorithm>

namespace {

// The two must overlap by more than vezSameValueDelta, so views that merely touch do not share a
// line: with one from 0 to 20 and one starting at 20, the test 20 < 20 - delta fails.
bool OverlapsVertically(const TvezComponent& c, const TvezComponent& v)
{
    return c.GetAbsTop() < v.GetAbsTop() + v.GetHeight() - vezSameValueDelta
        && v.GetAbsTop() < c.GetAbsTop() + c.GetHeight() - vezSameValueDelta;
}

// The nearest view before (leftwards) or after index in list that shares
// a line with v; null at the list's end.
TvezComponent* Neighbour(const std::vector<TvezComponent*>& list, size_t index, bool leftwards)
{
    TvezComponent* v = list[index];
    const bool width = v->GetAlign() == TvezAlign::baWidth;
    for (size_t step = 1;; ++step) {
        // The end test comes before the list is read: index - step is unsigned and would wrap
        // round once step passed index.
        if (leftwards ? step > index : index + step >= list.size())
            return nullptr;
        TvezComponent* c = list[leftwards ? index - step : index + step];
        if (!OverlapsVertically(*c, *v))
            continue;
        // A candidate on the left that starts further right than a baWidth view cannot bound it.
        // The sorted list does not rule this out, since AlignChildren moves views without sorting
        // again.
        if (width && leftwards && c->GetLeft() > v->GetLeft())
            continue;
        if (width && !leftwards && c->GetLeft() + c->GetWidth() < v->GetLeft() + v->GetWidth())
            continue;
        return c;
    }
}

}

void TvezComponent::AlignChildren()
{
    // Views by their numeric Left; equal ones keep their order in Objects.
    std::vector<TvezComponent*> list;
    for (TvezComponent* child : FObjects)
        if (child->GetTreeKind() == TvezTreeKind::tkView)
            list.push_back(child);
    std::stable_sort(list.begin(), list.end(),
                     [](const TvezComponent* a, const TvezComponent* b) { return a->GetLeft() < b->GetLeft(); });

    for (size_t i = 0; i < list.size(); ++i) {
        TvezComponent* v = list[i];
        TvezAlign align = v->GetAlign();
        if (align != TvezAlign::baLeft && align != TvezAlign::baWidth)
            continue;
        // Going left to right, the neighbour has already been placed by this pass, so left-aligned
        // views line up against one another.
        TvezComponent* c = Neighbour(list, i, true);
        v->SetLeft(c ? c->GetLeft() + c->GetWidth() : 0);
    }
    for (size_t i = list.size(); i > 0; --i) {
        TvezComponent* v = list[i - 1];
        TvezAlign align = v->GetAlign();
        if (align != TvezAlign::baRight && align != TvezAlign::baWidth)
            continue;
        // Going right to left, the neighbour is again placed first. In a parent 700 wide, a
        // baRight view of width 50 lands at 650, and a baWidth view beside it with Left 100 then
        // gets width 550.
        TvezComponent* c = Neighbour(list, i - 1, false);
        Extended edge = c ? c->GetLeft() : GetWidth();
        if (align == TvezAlign::baRight)
            v->SetLeft(edge - v->GetWidth());
        else
            v->SetWidth(edge - v->GetLeft());
    }
    // This pass takes children of every kind, not only views, and walks a copy so that a change to
    // FObjects during the loop cannot disturb it.
    std::vector<TvezComponent*> children = FObjects;
    for (TvezComponent* child : children) {
        switch (child->GetAlign()) {
        case TvezAlign::baCenter:
            child->SetLeft((GetWidth() - child->GetWidth()) / 2);
            break;
        case TvezAlign::baBottom:
            child->SetTop(GetHeight() - child->GetHeight());
            break;
        case TvezAlign::baClient:
            child->SetLeft(0);
            child->SetTop(0);
            child->SetWidth(GetWidth());
            child->SetHeight(GetHeight());
            break;
        default:
            break;
        }
    }
}

// The leading space lets entries be joined without a separator. The value goes in as it is, so
// text must be escaped by the caller.
void vezDiffEntry(std::string& delta, const std::string& key, const std::string& value)
{
    delta += ' ';
    delta += key;
    delta += "=\"";
    delta += value;
    delta += '"';
}

std::string vezDiffFont(const TFont& font, const TFont& other, const std::string& prefix)
{
    std::string delta;
    auto entry = [&](const char* key, const std::string& value) {
        delta += prefix;
        delta += key;
        delta += "=\"";
        delta += value;
        delta += '"';
    };
    if (font.GetName() != other.GetName())
        entry("Font.Name", vezTextToAttr(font.GetName(), TvezXMLCodePage::Cp1251));
    if (font.GetSize() != other.GetSize())
        entry("Font.Size", std::to_string(font.GetSize()));
    if (font.GetColor() != other.GetColor())
        entry("Font.Color", std::to_string(font.GetColor()));
    if (font.GetStyle() != other.GetStyle())
        entry("Font.Style", std::to_string(font.GetStyle()));
    // The mask keeps the low byte, so a charset of -1 is written as 255; the comparison itself
    // uses the unmasked values.
    if (font.GetCharset() != other.GetCharset())
        entry("Font.Charset", std::to_string(font.GetCharset() & 0xFF));
    return delta;
}

std::string TvezComponent::InternalDiff(const TvezComponent* other) const
{
    std::string delta;
    if (!other)
        return delta;
    if (vezDiffers(FLeft, other->FLeft))
        vezDiffEntry(delta, "l", vezTemplateFloat(FLeft));
    // A band's top is written even when it equals the other's.
    if (GetTreeKind() == TvezTreeKind::tkBand || vezDiffers(FTop, other->FTop))
        vezDiffEntry(delta, "t", vezTemplateFloat(FTop));
    if (!OmitsWidthInDiff() && vezDiffers(FWidth, other->FWidth))
        vezDiffEntry(delta, "w", vezTemplateFloat(FWidth));
    if (vezDiffers(FHeight, other->FHeight))
        vezDiffEntry(delta, "h", vezTemplateFloat(FHeight));
    if (FVisible != other->FVisible)
        vezDiffEntry(delta, "Visible", FVisible ? "1" : "0");
    // A component that takes its parent's font writes no font entries, whatever the other's font
    // is.
    if (!FParentFont)
        delta += vezDiffFont(*FFont, *other->FFont, " ");
    if (FParentFont != other->FParentFont)
        vezDiffEntry(delta, "ParentFont", FParentFont ? "1" : "0");
    if (Tag != other->Tag)
        vezDiffEntry(delta, "Tag", std::to_string(Tag));
    return delta;
}

std::string TvezComponent::Diff(const TvezComponent* other) { return InternalDiff(other); }

std::string TvezComponent::AllDiff(const TvezComponent* other)
{
    TvezXMLSerializer serializer(nullptr);
    serializer.SetOwnerComponent(GetReport());
    std::string attributes = serializer.ObjToXML(this);
    // The empty test must come first, because front() on an empty string is undefined.
    if (!attributes.empty() && attributes.front() == ' ')
        attributes.erase(0, 1);
    if (other)
        attributes += ' ' + InternalDiff(other);
    return attributes;
}
