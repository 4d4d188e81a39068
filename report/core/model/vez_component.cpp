/*
 * Keeps the tree that a report is made of: parent links with ordered child lists, positions, fonts
 * passed down from parents, names unique within a report, and storage as XML. SetParent joins and
 * parts objects, and the destructor, Clear and the constructor all lean on it to keep both ends of
 * a link in step. GetReport climbs those links, and naming, moving, saving and loading depend on
 * what it finds. Saving goes through WriteDocument; loading parses a whole document and then lets
 * ReadDocument clear and refill the object, and the Assign methods chain the two through memory.
 * BeforePrint must come before AfterPrint, which restores the bounds it saved.
 */
#include "report/core/model/vez_component.h"

#include "platform/core/critical_section.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"
#include "platform/rtti/object_cast.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_draw_text.h"
#include "report/core/xml/xml_document.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

// Read by the TvezComponent constructor, so a change reaches objects made afterwards and not the
// existing ones.
uint8_t vezCharset = 1;

// A gap of exactly vezSameValueDelta still counts as equal, since the comparison is strict.
bool vezDiffers(Extended a, Extended b) { return std::fabs(a - b) > vezSameValueDelta; }

bool vezIsPageKind(TvezTreeKind kind)
{
    return kind == TvezTreeKind::tkReportPage || kind == TvezTreeKind::tkDialogPage
        || kind == TvezTreeKind::tkDataPage;
}

namespace {

// Made by vezInitialize (or the first use before it) and freed by
// vezFinalize: no static destructor may take it from under a live report.
std::atomic<TCriticalSection*> GlobalSection { nullptr };

}

TCriticalSection& vezCS()
{
    TCriticalSection* section = GlobalSection.load(std::memory_order_acquire);
    if (!section) {
        auto made = std::make_unique<TCriticalSection>();
        // Two threads may both get here. The loser's exchange fails and writes the winner's
        // pointer into section, while its own spare is freed by made, so both return the same
        // lock.
        if (GlobalSection.compare_exchange_strong(section, made.get(), std::memory_order_acq_rel))
            section = made.release();
    }
    return *section;
}

// The pointer is swapped out before the delete, so a later vezCS makes a new section. References
// handed out earlier are dead after this call, so nobody may still hold or wait for the lock.
void vezFreeCS() { delete GlobalSection.exchange(nullptr, std::memory_order_acq_rel); }

TComponent* TvezComponent::PlatformOwner(TComponent* owner)
{
    // Platform ownership goes to the report, not to the component that was passed in; that one
    // becomes the tree parent in the constructor. If it belongs to no report, the new object has
    // no platform owner.
    if (auto* component = ObjectCast<TvezComponent*>(owner))
        return component->GetReport();
    return owner;
}

TvezComponent::TvezComponent(TComponent* AOwner)
    : TComponent(PlatformOwner(AOwner))
    , FFont(std::make_unique<TFont>())
{
    vezRegisterComponentProperties();
    FFont->SetName("Arial");
    FFont->SetSize(10);
    FFont->SetColor(0);
    FFont->SetCharset(vezCharset);
    // Hooked up after the defaults are set, so that filling in the font does not count as a change
    // made by a user.
    FFont->OnChange = [this](TObject* sender) { FontChangedEvent(sender); };
    // There is no parent yet, so this only raises the flag. The SetParent call below then sees the
    // flag and copies the parent's font.
    SetParentFont(true);
    if (auto* parent = ObjectCast<TvezComponent*>(AOwner))
        SetParent(parent);
}

TvezComponent::~TvezComponent()
{
    // Leaves the parent's list first, so the parent cannot reach an object that is half destroyed.
    SetParent(nullptr);
    // Every child still listed goes, those of an ancestor report included:
    // nothing may be left pointing at this object as its parent.
    while (!FObjects.empty()) {
        // The child's destructor calls SetParent(nullptr), which takes it out of FObjects. That is
        // what shortens the list and ends the loop; erasing it here as well would drop a sibling.
        TvezComponent* child = FObjects.back();
        delete child;
    }
    FFont->OnChange = nullptr;
}

// Removes only the list entry. The child's FParent is left for SetParent to update.
void TvezComponent::DetachChild(TvezComponent* child)
{
    auto it = std::find(FObjects.begin(), FObjects.end(), child);
    if (it != FObjects.end())
        FObjects.erase(it);
}

// Every check comes before the first change, so an exception leaves both trees as they were.
// Setting the present parent again returns early and keeps the object's place among its siblings.
void TvezComponent::SetParent(TvezComponent* parent)
{
    if (parent == FParent)
        return;
    if (parent) {
        // Climbs from the new parent to the root. If A holds B and B holds C, giving A the parent
        // C visits C, B and then A itself, and is refused.
        for (const TvezComponent* p = parent; p; p = p->FParent)
            if (p == this)
                throw EvezTreeError("Cannot make " + ClassNameOf(this) + " " + GetName()
                                    + " a child of itself or of one of its own objects");
        TvezReportLink* mine = GetReport();
        TvezReportLink* theirs = parent->GetReport();
        // Objects may move freely while either side has no report. The last test lets a whole
        // report be placed inside another one.
        if (mine && theirs && mine != theirs && mine != this)
            throw EvezTreeError("Cannot move " + GetName() + " into an object of another report");
    }
    if (FParent)
        FParent->DetachChild(this);
    FParent = parent;
    if (parent) {
        parent->FObjects.push_back(this);
        // With the flag set this copies the new parent's font; without it the object keeps its
        // own.
        SetParentFont(FParentFont);
    }
}

// The object itself is not in the result. With children A and B, where A holds A1, the order is A,
// A1, B.
std::vector<TvezComponent*> TvezComponent::GetAllObjects() const
{
    std::vector<TvezComponent*> result;
    // Depth first, each child before its own children, without recursion.
    std::vector<std::pair<const TvezComponent*, size_t>> stack { { this, 0 } };
    while (!stack.empty()) {
        auto& [node, index] = stack.back();
        if (index >= node->FObjects.size()) {
            stack.pop_back();
            continue;
        }
        // The index is advanced and the child fetched before emplace_back, which may move the
        // stack and leave node and index dangling.
        TvezComponent* child = node->FObjects[index++];
        result.push_back(child);
        stack.emplace_back(child, 0);
    }
    return result;
}

namespace {

// Names compared without regard to case. The case table keeps the length
// of every letter, so names of different lengths differ, and names of
// plain ASCII need no table: a report checks every new name against all
// its objects.
bool SameObjectName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    bool ascii = true;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80) {
            ascii = false;
            break;
        }
        // Bit 0x20 separates the cases of an ASCII letter: 'A' is 0x41, 'a' is 0x61, and both
        // become 0x61.
        if (x != y && (x | 0x20) != (y | 0x20))
            return false;
        // The same bit also pairs characters that are not letters, such as '@' (0x40) and the
        // backquote (0x60), so a difference is forgiven only between letters.
        if (x != y && !((x | 0x20) >= 'a' && (x | 0x20) <= 'z'))
            return false;
    }
    return ascii || SameText(a, b);
}

}

// Returns the first match in the order of GetAllObjects and stops there. The search starts below
// this object, so its own name is not considered; SetName compares the report's name separately
// for that reason.
TvezComponent* TvezComponent::FindObject(const std::string& name) const
{
    std::vector<std::pair<const TvezComponent*, size_t>> stack { { this, 0 } };
    while (!stack.empty()) {
        auto& [node, index] = stack.back();
        if (index >= node->FObjects.size()) {
            stack.pop_back();
            continue;
        }
        TvezComponent* child = node->FObjects[index++];
        if (SameObjectName(child->GetName(), name))
            return child;
        stack.emplace_back(child, 0);
    }
    return nullptr;
}

// A page returns itself, and an object outside any page gives null.
TvezComponent* TvezComponent::GetPage() const
{
    for (const TvezComponent* p = this; p; p = p->FParent)
        if (vezIsPageKind(p->GetTreeKind()))
            return const_cast<TvezComponent*>(p);
    return nullptr;
}

// The nearest report upwards wins, the object itself included, so a report nested in another
// answers with itself.
TvezReportLink* TvezComponent::GetReport() const
{
    // Every object of a build asks this many times a record: the tree
    // kind spares a cast at each level.
    for (const TvezComponent* p = this; p; p = p->FParent)
        if (p->GetTreeKind() == TvezTreeKind::tkReport)
            if (auto* report = ObjectCast<const TvezReportLink*>(p))
                return const_cast<TvezReportLink*>(report);
    // An object not yet in the tree belongs to the report that owns it.
    return ObjectCast<TvezReportLink*>(GetOwner());
}

void TvezComponent::SetIndex(int index)
{
    if (!FParent)
        return;
    std::vector<TvezComponent*>& siblings = FParent->FObjects;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end())
        return;
    siblings.erase(it);
    // The object has already been taken out, so the index counts the remaining siblings. In A, B,
    // C, moving A to 1 gives B, A, C; an index past the end puts it last and a negative one first.
    const size_t at = index <= 0 ? 0 : std::min(static_cast<size_t>(index), siblings.size());
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void TvezComponent::Clear()
{
    size_t i = 0;
    while (i < FObjects.size()) {
        TvezComponent* child = FObjects[i];
        // Children that came from an ancestor report stay and are only emptied. The index moves on
        // just for them, because a deleted child removes itself from the list and the next one
        // slides into its place.
        if (child->HasState(csAncestor)) {
            child->Clear();
            ++i;
        } else {
            delete child;
        }
    }
}

// While designing, a restricted object ignores the new value without an error. The other three
// setters work alike, with rfDontSize guarding width and height.
void TvezComponent::SetLeft(Extended value)
{
    if (GetIsDesigning() && (FRestrictions & rfDontMove))
        return;
    FLeft = value;
}

void TvezComponent::SetTop(Extended value)
{
    if (GetIsDesigning() && (FRestrictions & rfDontMove))
        return;
    FTop = value;
}

void TvezComponent::SetWidth(Extended value)
{
    if (GetIsDesigning() && (FRestrictions & rfDontSize))
        return;
    FWidth = value;
}

void TvezComponent::SetHeight(Extended value)
{
    if (GetIsDesigning() && (FRestrictions & rfDontSize))
        return;
    FHeight = value;
}

void TvezComponent::SetBounds(Extended left, Extended top, Extended width, Extended height)
{
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    SetHeight(height);
}

// Adds the offsets of the parents up to a dialog page, whose own position is left out. An object
// at 5 inside a panel at 20 gives 25, wherever the dialog page stands on the screen.
Extended TvezComponent::GetAbsLeft() const
{
    Extended result = FLeft;
    for (const TvezComponent* p = FParent; p && p->GetTreeKind() != TvezTreeKind::tkDialogPage; p = p->FParent)
        result += p->FLeft;
    return result;
}

Extended TvezComponent::GetAbsTop() const
{
    Extended result = FTop;
    for (const TvezComponent* p = FParent; p && p->GetTreeKind() != TvezTreeKind::tkDialogPage; p = p->FParent)
        result += p->FTop;
    return result;
}

void TvezComponent::SetFont(const TFont& font)
{
    FFont->Assign(font);
    FParentFont = false;
}

void TvezComponent::SetParentFont(bool value)
{
    if (value && FParent)
        SetFont(FParent->GetFont());
    // Written last because SetFont clears the flag; setting it earlier would lose the link to the
    // parent's font.
    FParentFont = value;
}

void TvezComponent::SetVisible(bool value) { FVisible = value; }

void TvezComponent::FontChangedEvent(TObject* sender)
{
    (void)sender;
    FontChanged();
}

void TvezComponent::FontChanged()
{
    // A font that was changed directly is the object's own from now on. Children that still follow
    // their parent then take the new font and keep their flag.
    FParentFont = false;
    // A copy: a child's handler may not change this list, but nothing
    // here relies on that.
    std::vector<TvezComponent*> children = FObjects;
    for (TvezComponent* child : children)
        if (child->FParentFont)
            child->SetParentFont(true);
}

void TvezComponent::SetName(const std::string& name)
{
    // Names are compared without regard to case, so a change of letter case alone leaves the
    // stored name as it is.
    if (SameText(name, GetName()))
        return;
    // An empty name, or an object in no report, skips both the duplicate and the ancestor check.
    if (TvezReportLink* report = GetReport(); !name.empty() && report) {
        TvezComponent* other = report->FindObject(name);
        if (!other && SameText(report->GetName(), name) && report != this)
            other = report;
        if (other && other != this)
            throw EvezTreeError(vezResources().Get("prDupl") + ": " + name);
        if (GetIsAncestor())
            throw EvezTreeError("Could not rename " + GetName() + ", it was introduced in the ancestor report");
    }
    TComponent::SetName(name);
}

void TvezComponent::CreateUniqueName()
{
    TStringList names;
    // Sorted so that Find can search the list for each candidate.
    names.SetSorted(true);
    const TvezComponent* scope = GetReport();
    if (!scope)
        scope = FParent;
    if (scope)
        for (TvezComponent* object : scope->GetAllObjects())
            names.Add(object->GetName());
    // Takes the lowest free number, filling gaps: with Memo1 and Memo3 present the next memo
    // becomes Memo2.
    for (int n = 1;; ++n) {
        std::string candidate = GetNameStem() + std::to_string(n);
        int index = 0;
        if (!names.Find(candidate, index)) {
            SetName(candidate);
            return;
        }
    }
}

std::string TvezComponent::GetNameStem() const
{
    // The class is whole only once its constructors have run, so the stem
    // is taken when asked for.
    if (!FNameStem.empty())
        return FNameStem;
    // Turns a class name into a stem, for example TvezMemoView into MemoView and then Memo.
    std::string stem = ClassNameOf(this);
    if (size_t at = stem.find("Tvez"); at != std::string::npos)
        stem.erase(at, 4);
    if (size_t at = stem.find("View"); at != std::string::npos)
        stem.erase(at, 4);
    return stem;
}

std::string TvezComponent::GetDescription() const { return ClassNameOf(this); }

void TvezComponent::SaveToStream(TStream& stream, bool saveChildren, bool saveDefaultValues)
{
    TvezXMLDocument document;
    document.SetIndentOutput(true);
    WriteDocument(document, saveChildren, saveDefaultValues);
    document.SaveToStream(stream);
}

void TvezComponent::WriteDocument(TvezXMLDocument& document, bool saveChildren, bool saveDefaultValues)
{
    TvezXMLSerializer serializer(nullptr);
    TvezReportLink* report = GetReport();
    serializer.SetOwnerComponent(report);
    serializer.SetWriteDefaults(saveDefaultValues);
    // The lookup of ancestor objects is given only when the report itself is the root being
    // written, not when one of its parts is saved alone.
    if (report && report == this)
        serializer.SetAncestorLookup([report](const std::string& name) -> TObject* { return report->FindAncestor(name); });
    serializer.WriteRootComponent(this, saveChildren, document.GetRoot());
}

void TvezComponent::LoadFromStream(TStream& stream) { LoadFromStream(stream, nullptr); }

void TvezComponent::LoadFromStream(TStream& stream, TStrings* errors)
{
    // The whole document is parsed first: a malformed template raises here
    // and the tree stays as it was.
    TvezXMLDocument document;
    document.LoadFromStream(stream);
    ReadDocument(document, errors);
}

void TvezComponent::ReadDocument(TvezXMLDocument& document, TStrings* errors)
{
    TvezReportLink* report = GetReport();
    std::unique_ptr<TCriticalSectionLock> lock;
    // Taken only when the report asks for it, and held until this method returns, including when
    // it leaves by exception.
    if (report && report->GetThreadSafeLoading())
        lock = std::make_unique<TCriticalSectionLock>(vezCS());

    TvezXMLSerializer serializer(nullptr);
    serializer.SetOwnerComponent(report ? static_cast<TComponent*>(report) : this);
    // A nested read (a parent template read while this report is read)
    // hands the report back to the outer serializer when it ends.
    TvezXMLSerializer* outer = report ? report->GetCurrentSerializer() : nullptr;
    if (report)
        report->SetCurrentSerializer(&serializer);
    // Runs on both the normal and the failing path. The serializer is a local, so the report must
    // stop pointing at it before it goes, and the errors gathered so far must be copied out.
    auto finish = [&] {
        if (report) {
            report->SetCurrentSerializer(outer);
            for (int i = 0; i < serializer.GetErrorList().Count(); ++i)
                report->GetErrors().Add(serializer.GetErrorList().Get(i));
        }
        if (errors)
            errors->AddStrings(serializer.GetErrorList());
    };
    try {
        // The old children go before the new ones are read, so a failure during reading does not
        // bring them back.
        Clear();
        serializer.ReadRootComponent(this, document.GetRoot());
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TvezComponent::Assign(const TPersistent* source)
{
    auto* component = ObjectCast<const TvezComponent*>(source);
    if (!component)
        return;
    TMemoryStream stream;
    // Children are left out but default values are written; otherwise a property at its default in
    // the source would not overwrite a different value here. Loading begins with Clear, so this
    // object's own children are dropped as well.
    const_cast<TvezComponent*>(component)->SaveToStream(stream, false, true);
    stream.SetPosition(0);
    LoadFromStream(stream);
}

void TvezComponent::AssignAll(const TvezComponent* source)
{
    if (!source)
        return;
    TMemoryStream stream;
    // Same route as Assign, but the children are written too and are rebuilt under this object.
    const_cast<TvezComponent*>(source)->SaveToStream(stream, true, true);
    stream.SetPosition(0);
    LoadFromStream(stream);
}

TvezReportComponent::TvezReportComponent(TComponent* AOwner)
    : TvezComponent(AOwner)
{
}

TvezReportComponent::~TvezReportComponent() = default;

// There is one set of saved bounds, so a second call before AfterPrint overwrites the first.
void TvezReportComponent::BeforePrint()
{
    FSavedLeft = GetLeft();
    FSavedTop = GetTop();
    FSavedWidth = GetWidth();
    FSavedHeight = GetHeight();
}

void TvezReportComponent::AfterPrint() { SetBounds(FSavedLeft, FSavedTop, FSavedWidth, FSavedHeight); }

TvezReportComponent::TRealBounds TvezReportComponent::GetRealBounds() const
{
    Extended left = GetAbsLeft();
    Extended top = GetAbsTop();
    // Left, top, right and bottom in absolute terms: an object at 25, 40 that is 100 wide and 20
    // high gives 25, 40, 125, 60.
    return { left, top, left + GetWidth(), top + GetHeight() };
}

TvezReportLink::TvezReportLink(TComponent* AOwner)
    : TvezComponent(AOwner)
    , FErrors(std::make_unique<TStringList>())
{
    // ReadDocument adds to this list after each read, so a message that is already there is
    // ignored instead of piling up.
    FErrors->SetSorted(true);
    FErrors->SetDuplicates(TDuplicates::dupIgnore);
}

TvezReportLink::~TvezReportLink() = default;

TvezDrawText& TvezReportLink::GetDrawText()
{
    // Made on the first call and kept by the report, so the returned reference is good only as
    // long as the report lives.
    if (!FDrawText)
        FDrawText = std::make_unique<TvezDrawText>();
    return *FDrawText;
}
