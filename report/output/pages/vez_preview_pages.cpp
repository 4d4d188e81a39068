/*
 * Keeps the pages of a prepared report as one XML tree and turns their elements into page objects
 * on demand. While a report is built, source pages are copied into FSourcePageList and the copies
 * get short names in the dictionary; an output object with such a copy becomes an element of that
 * name holding its differences from the copy. Reading goes the other way: the name finds the copy,
 * whose stem plus the element's text gives the object. Source pages must therefore come before the
 * objects that refer to them. Elements may lie in the swap file, so a page is loaded before its
 * children are touched.
 */
#include "report/output/pages/vez_preview_pages.h"

#include "platform/core/exception.h"
#include "platform/core/file_stream.h"
#include "platform/core/format.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"
#include "platform/gdi/picture.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/object_cast.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_component_utils.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/print/paper_table.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/core/xml/xml_document.h"
#include "report/core/xml/xml_item.h"
#include "report/output/pages/vez_picture_cache.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

namespace {

// Both written and checked: AfterLoad refuses a document whose root has another name, so changing
// this value would shut out files already saved.
constexpr char RootName[] = "preparedreport";
// Attributes are written and read back with the same code page; a different one on either side
// would garble Cyrillic text such as outline entries.
constexpr auto Cp = TvezXMLCodePage::Cp1251;
// The size of a blank A4 sheet in pixels, for a page whose template is
// missing.
constexpr int A4Width = 794;
constexpr int A4Height = 1123;

// A partial load may leave whole pages in the file, each read when it is
// needed. The writer marks nothing else, but an edited or forged file can
// mark any element; one left unread would build as empty (a band without
// its objects, a report without source pages) and come back whole when the
// pages are saved. Everything but the page elements is read now, with all
// it holds; a page read later comes in whole as well.
void LoadAllButPages(TvezXMLDocument& document, TvezXMLItem* item, const TvezXMLItem* pagesElement)
{
    // The element is loaded before its children are counted, because one still unread shows none.
    document.LoadItem(item);
    for (int i = 0; i < item->GetCount(); ++i) {
        TvezXMLItem* child = item->GetItems(i);
        // A page that is already loaded is still walked, since an element inside it may carry the
        // mark as well.
        if (item == pagesElement && !child->GetLoaded())
            continue;
        LoadAllButPages(document, child, pagesElement);
    }
}

// Reads a whole decimal integer with optional spaces around it and leaves value alone on failure,
// which callers use to keep a preset default. " 12 " gives 12; "", "12a", "+5" and "99999999999"
// change nothing.
bool ParseInt(std::string_view text, int& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return false;
    int parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars stops at the first foreign character without an error, so "12a" would pass as 12
    // if the end were not compared too. A number too large for int arrives as an error.
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

// The result of ParseInt can be ignored here: on a missing or malformed attribute value still
// holds the fallback.
int IntProp(const TvezXMLItem* item, std::string_view name, int fallback = 0)
{
    int value = fallback;
    ParseInt(item->GetProp(name, Cp), value);
    return value;
}

// An outline entry or an anchor moved with the block of output it was made
// in: onto page, top pixels lower (a loaded file's tops may be anything, so
// the sum stays within an integer).
void MoveToPage(TvezXMLItem* item, int page, int offset)
{
    // Added in 64 bits, because a top of 2147483647 moved by 10 would overflow an int; it is
    // clamped back to 2147483647 below.
    const int64_t top = int64_t { IntProp(item, "top") } + offset;
    item->SetProp("page", std::to_string(page), Cp);
    item->SetProp("top",
        std::to_string(std::clamp<int64_t>(top, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())), Cp);
}

// A position attribute: "." or "," as decimal separator; missing or not a
// number gives fallback.
Extended FloatProp(const TvezXMLItem* item, std::string_view name, Extended fallback)
{
    const std::string text = item->GetProp(name, Cp);
    if (text.empty() || !vezIsValidFloat(text))
        return fallback;
    try {
        return vezStrToFloat(text);
    } catch (const Exception&) {
        // A conversion that raises ends in the fallback as well, so one bad position does not stop
        // the caller's walk over the page.
        return fallback;
    }
}

// The source-page index of a page element's name "page" N: the digits from
// the fifth character on, at most five; -1 when they are no number.
int PageNumberOf(const std::string& name)
{
    if (name.size() <= 4)
        return -1;
    // The first four characters are skipped without being compared, which lets "page3" of an
    // element and "Page3" of a dictionary entry share this function. "page12" gives 12, "page"
    // gives -1, and "page-1", written for a page without a source page, gives -1 too.
    std::string_view digits = std::string_view(name).substr(4, 5);
    int n = -1;
    if (!ParseInt(digits, n) || n < 0)
        return -1;
    return n;
}

// An element with one of these names holds the page itself and is read with ReadRootComponent.
// Other names refer to a source page by number.
bool IsWholePageName(const std::string& name)
{
    return SameText(name, "TvezReportPage") || SameText(name, "TvezDMPPage");
}

// Drops leading spaces only. BuildObjects puts its own space between the stem and this text when
// it joins them.
std::string TrimLeft(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first));
}

// A new object of the same class as object, made under owner; null when
// the class cannot be made from its name.
TvezComponent* CreateLike(const TvezComponent* object, TComponent* owner)
{
    TClassRef classRef = FindElementClass(ClassNameOf(object));
    if (classRef.IsNull())
        return nullptr;
    TComponent* made = classRef.Create(owner);
    auto* component = ObjectCast<TvezComponent*>(made);
    // An object of a class that is no component is of no use to the callers and is deleted here,
    // or it would stay with its owner.
    if (!component)
        delete made;
    return component;
}

// What a source copy is rebuilt from: its class name alone when its delta
// is always complete, otherwise its whole serialized text.
std::string NameStemOf(TvezComponent* copy)
{
    // Goes together with AddObjectTo: for this style the final pass writes AllDiff, so the class
    // name is enough to start from. For the others it writes Diff against the copy, and the stem
    // has to supply the values left out.
    if (copy->GetObjectStyle() & csDefaultDiff)
        return ClassNameOf(copy);
    TvezXMLSerializer serializer(nullptr);
    return serializer.WriteComponentStr(copy);
}

void CopyErrors(TvezXMLSerializer& serializer, TStringList* errors)
{
    if (!errors)
        return;
    for (int i = 0; i < serializer.GetErrorList().Count(); ++i)
        errors->Add(serializer.GetErrorList().Get(i));
}

// BuildObjects refuses objects of these kinds inside a page.
bool IsPageOrReport(const TvezComponent* object)
{
    TvezTreeKind kind = object->GetTreeKind();
    return kind == TvezTreeKind::tkReport || vezIsPageKind(kind);
}

}

// ----- outline ---------------------------------------------------------------

TvezOutline::TvezOutline(TvezPreviewPages* pages)
    : TvezCustomOutline(pages)
    , FPages(pages)
{
}

// Looked up on each call and not kept, since Clear frees the tree the element belongs to.
TvezXMLItem* TvezOutline::Root() { return FPages->RootChild("outline"); }

// Counts the entries below the current one; without a current entry the answer is 0. To walk the
// outline from the top, call LevelRoot first.
int TvezOutline::GetCount() { return GetCurItem() ? GetCurItem()->GetCount() : 0; }

// The new entry becomes the current one, so the next AddItem nests below it: adding A and then B
// puts B under A, while A, LevelUp, B makes them siblings. The page is stored counting from 0.
void TvezOutline::AddItem(const std::string& text, int top)
{
    TvezXMLItem* parent = GetCurItem() ? GetCurItem() : Root();
    TvezXMLItem* item = parent->Add();
    item->SetName("item");
    item->SetProp("text", text, Cp);
    item->SetProp("page", std::to_string(FPages->GetCurrentPage()), Cp);
    item->SetProp("top", std::to_string(top), Cp);
    SetCurItem(item);
}

// The index counts the children of the current entry, or of the outline's root when there is none,
// and must lie within them.
void TvezOutline::LevelDown(int index)
{
    TvezXMLItem* parent = GetCurItem() ? GetCurItem() : Root();
    SetCurItem(parent->GetItems(index));
}

void TvezOutline::LevelRoot() { SetCurItem(Root()); }

void TvezOutline::LevelUp()
{
    TvezXMLItem* current = GetCurItem();
    // Stops at the outline's own root, so surplus calls do nothing and the current item does not
    // climb into the document's other elements.
    if (current && current != Root() && current->GetParent())
        SetCurItem(current->GetParent());
}

// Without a current entry all three results keep their old values, and page or top also does when
// its attribute is no number. Callers should set them beforehand.
void TvezOutline::GetItem(int index, std::string& text, int& page, int& top)
{
    TvezXMLItem* current = GetCurItem();
    if (!current)
        return;
    TvezXMLItem* item = current->GetItems(index);
    text = item->GetProp("text", Cp);
    ParseInt(item->GetProp("page", Cp), page);
    ParseInt(item->GetProp("top", Cp), top);
}

// Moves the entries made since GetCurPosition returned from, with everything nested below them, to
// the current page and offset pixels lower.
void TvezOutline::ShiftItems(const TvezOutlinePosition& from, int offset)
{
    if (!from.Parent)
        return;
    const int page = FPages->GetCurrentPage();
    std::vector<TvezXMLItem*> stack;
    // Children from index Count on are the new ones: with Count 2 and five children, 2, 3 and 4
    // move. Pushing them backwards makes the stack hand them out in document order, and a deeply
    // nested outline costs no call depth.
    for (int i = from.Parent->GetCount() - 1; i >= std::max(from.Count, 0); --i)
        stack.push_back(from.Parent->GetItems(i));
    while (!stack.empty()) {
        TvezXMLItem* item = stack.back();
        stack.pop_back();
        MoveToPage(item, page, offset);
        for (int i = item->GetCount() - 1; i >= 0; --i)
            stack.push_back(item->GetItems(i));
    }
}

// Taken before a block is put out and given to ShiftItems afterwards. It holds a plain pointer, so
// it is void once the entry is freed, as Clear and ClearFirstPassPages do.
TvezOutlinePosition TvezOutline::GetCurPosition()
{
    TvezXMLItem* current = GetCurItem() ? GetCurItem() : Root();
    return { current, current->GetCount() };
}

// ----- dictionary ------------------------------------------------------------

bool TvezDictionary::TNoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    // Short names that differ only in case are one key: "B1" finds "b1".
    return AnsiCompareText(a, b) < 0;
}

// The name maps to an index and not to an address, because FSources may reallocate as it grows.
// For a short name already present emplace keeps the first mapping.
void TvezDictionary::Add(const std::string& shortName, const std::string& sourceName, TvezComponent* object)
{
    FSources.emplace_back(sourceName, object);
    FNames.emplace(shortName, FSources.size() - 1);
}

std::string TvezDictionary::AddUnique(const std::string& prefix, const std::string& sourceName,
    TvezComponent* object)
{
    std::string name = CreateUniqueName(prefix);
    Add(name, sourceName, object);
    return name;
}

// Halves from 10000 down to a number in use and counts up from there, which avoids trying every
// number from 1. With b1 to b3 taken it goes 10000, 5000 and so on to 4 and 2, finds 2 taken, and
// climbs to b4. The result is free, but need not be the lowest free number.
std::string TvezDictionary::CreateUniqueName(const std::string& prefix) const
{
    auto taken = [&](int n) { return FNames.count(prefix + std::to_string(n)) != 0; };
    int n = 10000;
    while (n > 1 && !taken(n))
        n /= 2;
    while (taken(n))
        ++n;
    return prefix + std::to_string(n);
}

TvezComponent* TvezDictionary::GetObject(const std::string& shortName) const
{
    auto it = FNames.find(shortName);
    // Null is an ordinary answer: BuildObjects then takes the element's name for a class name.
    return it == FNames.end() ? nullptr : FSources[it->second].second;
}

std::string TvezDictionary::GetSourceName(const std::string& shortName) const
{
    auto it = FNames.find(shortName);
    return it == FNames.end() ? std::string() : FSources[it->second].first;
}

void TvezDictionary::Clear()
{
    FNames.clear();
    FSources.clear();
}

std::vector<std::string> TvezDictionary::GetNames() const
{
    std::vector<std::string> names;
    names.reserve(FNames.size());
    for (const auto& entry : FNames)
        names.push_back(entry.first);
    return names;
}

// ----- prepared pages ----------------------------------------------------------

TvezPreviewPages::TvezPreviewPages(TvezReportLink* report)
    : TvezCustomPreviewPages(report)
    , FNameDictionary(std::make_unique<TvezDictionary>())
    , FPictureCache(std::make_unique<TvezPictureCache>())
    , FPagesDocument(std::make_unique<TvezXMLDocument>())
{
    SetOutline(std::make_unique<TvezOutline>(this));
    FPagesDocument->GetRoot()->SetName(RootName);
    // -1 stands for no page yet; AddPage adds 1 and so arrives at page 0.
    SetCurrentPage(-1);
}

TvezPreviewPages::~TvezPreviewPages()
{
    // Built pages may outlive the prepared pages in a caller's hands; the
    // source pages go first so that nothing here refers to them.
    FPageCache.clear();
    FSourcePageList.clear();
}

// Null when there is no report or the link is not a TvezReport, so each use has to check it.
// Errors needs just the link and works without the full class.
TvezReport* TvezPreviewPages::Report() const { return ObjectCast<TvezReport*>(GetReport()); }

TStringList* TvezPreviewPages::Errors() const { return GetReport() ? &GetReport()->GetErrors() : nullptr; }

std::string TvezPreviewPages::CannotCopy(TvezComponent* object)
{
    return FormatChecked(vezResources().Get("clCannotCopy"), "Объект %s класса %s не может быть скопирован",
        { object->GetName(), ClassNameOf(object) });
}

void TvezPreviewPages::AddError(const std::string& text) const
{
    // Without a report there is no error list, and the text is dropped.
    if (TStringList* errors = Errors())
        errors->Add(text);
}

bool TvezPreviewPages::EngineRunning() const { return GetEngine() && GetEngine()->GetRunning(); }

// Without an engine the answer is true, so objects added outside a build are written as in a final
// pass.
bool TvezPreviewPages::FinalPass() const { return !GetEngine() || GetEngine()->GetFinalPass(); }

bool TvezPreviewPages::UseFileCache() const
{
    const TvezEngineOptions* options = GetReport() ? GetReport()->GetEngineOptions() : nullptr;
    return options && options->GetUseFileCache();
}

TvezXMLItem* TvezPreviewPages::RootChild(const std::string& name)
{
    // Callers use the result unchecked even on a tree just cleared: they rely on FindItem to
    // supply the element when it is not there yet. Code that needs to know whether the element
    // exists calls Find on the root.
    return FPagesDocument->GetRoot()->FindItem(name);
}

// Also fills FPagesElement, which is null after Clear. Methods that use FPagesElement directly
// call this first, some of them just for that.
int TvezPreviewPages::GetCount()
{
    if (!FPagesElement)
        FPagesElement = RootChild("previewpages");
    return FPagesElement->GetCount();
}

TvezXMLItem* TvezPreviewPages::CurXMLPage()
{
    const int current = GetCurrentPage();
    if (current < 0 || current >= GetCount())
        return nullptr;
    TvezXMLItem* item = FPagesElement->GetItems(current);
    // The engine writes into this page: whatever was moved to the swap file
    // must be back first, or new objects would land beside an empty list.
    FPagesDocument->LoadItem(item);
    // Remembered for UnloadItem, whose second argument is true for pages that are not in this set,
    // those nothing was written into.
    FWrittenPages.insert(item);
    return item;
}

TvezComponent* TvezPreviewPages::GetObject(const std::string& shortName) const
{
    return FNameDictionary->GetObject(shortName);
}

void TvezPreviewPages::ClearPageCache() { FPageCache.clear(); }

void TvezPreviewPages::ClearSourcePages()
{
    // The plans are keyed by the address of a source object. Kept longer, one could be taken for
    // the plan of a new object at the same address.
    FAttributePlans.clear();
    FSourcePageList.clear();
}

void TvezPreviewPages::Clear()
{
    ClearPageCache();
    ClearSourcePages();
    FPagesDocument->Clear();
    FPagesDocument->GetRoot()->SetName(RootName);
    // Pointed into the tree just cleared; the next GetCount looks the element up again.
    // FWrittenPages is emptied for the same reason, as it holds element addresses.
    FPagesElement = nullptr;
    FWrittenPages.clear();
    // The outline's current item was an element of the tree just freed.
    GetOutline()->SetCurItem(nullptr);
    // The dictionary holds plain pointers to objects of the source pages, already freed above, so
    // no short name may be looked up between the two steps.
    FNameDictionary->Clear();
    FPictureCache->Clear();
    SetCurrentPage(-1);
    FAddedXMLBytes = 0;
    FLogicalPageCounter = 0;
    FPassStartPage = -1;
    FPassStartObjects = 0;
}

void TvezPreviewPages::Initialize()
{
    // The swap folder has to be set before AddPage or CachePage move a page out of memory.
    if (const TvezEngineOptions* options = GetReport() ? GetReport()->GetEngineOptions() : nullptr)
        FPagesDocument->SetSwapFolder(options->GetTempDir());
    if (TvezReport* report = Report())
        report->InternalOnProgressStart(TvezProgressType::ptRunning);
}

void TvezPreviewPages::Finish()
{
    ClearPageCache();
    // Cuts the copies loose from the report's own pages. AddPage and UpdatePageDimensions match by
    // this pointer, so they find none of these pages afterwards.
    for (auto& page : FSourcePageList)
        page->SetSourceObject(nullptr);
    if (TvezReport* report = Report())
        report->InternalOnProgressStop(TvezProgressType::ptRunning);
}

// ----- source pages ------------------------------------------------------------

void TvezPreviewPages::SetSourceNames(TvezComponent* copy, TvezComponent* original, int pageIndex)
{
    // Bands get "b", other objects the first letter of their name stem in lower case: a stem
    // "Memo" gives names like "m1", an empty one "o1". The stem must be read here, since it is
    // overwritten further down.
    std::string prefix;
    if (ObjectCast<TvezBand*>(copy))
        prefix = "b";
    else {
        std::string stem = copy->GetNameStem();
        prefix = stem.empty() ? std::string("o") : AnsiLowerCase(stem.substr(0, 1));
    }
    // The long name, such as "Page0.Memo1", counts pages from 0. AfterLoad splits it at the first
    // dot to find the object again.
    std::string shortName
        = FNameDictionary->AddUnique(prefix, "Page" + std::to_string(pageIndex) + "." + copy->GetName(), copy);
    if (auto* memo = ObjectCast<TvezCustomMemoView*>(copy)) {
        // Done before NameStemOf, so that the serialized text of the copy carries no link to the
        // report's data.
        memo->SetDataSet(nullptr);
        memo->SetDataField("");
    }
    // From here on the stem is what BuildObjects rebuilds an output object from, no longer a base
    // for names.
    copy->SetNameStem(NameStemOf(copy));
    copy->SetShortName(shortName);
    original->SetShortName(shortName);
}

// Copies a page with its preview objects and links originals and copies only once everything is
// copied. If Assign throws on the way, the unfinished copy is freed and the originals keep their
// old links.
void TvezPreviewPages::AddSourcePage(TvezReportPage* page)
{
    if (!page)
        return;
    std::unique_ptr<TvezReportPage> copy(ObjectCast<TvezReportPage*>(CreateLike(page, nullptr)));
    // A page class that cannot be made from its name falls back to an ordinary report page, so the
    // list still gets an entry and the numbering of source pages holds.
    if (!copy)
        copy = std::make_unique<TvezReportPage>(nullptr);
    copy->Assign(page);
    copy->SetName(page->GetName());

    // Depth first, each copy under the copy of its parent; objects not
    // shown in the preview are left out with their children.
    std::vector<std::pair<TvezComponent*, TvezComponent*>> copied;
    std::vector<std::pair<TvezComponent*, TvezComponent*>> stack;
    // Pushed in reverse because the stack returns the last entry first. The copies are made in the
    // originals' order, and the short names follow it.
    for (auto it = page->GetObjects().rbegin(); it != page->GetObjects().rend(); ++it)
        stack.emplace_back(*it, copy.get());
    while (!stack.empty()) {
        auto [original, parentCopy] = stack.back();
        stack.pop_back();
        if (!(original->GetObjectStyle() & csPreviewVisible))
            continue;
        TvezComponent* objectCopy = CreateLike(original, parentCopy);
        if (!objectCopy) {
            // The children have not been pushed yet, so an object that cannot be copied is left
            // out together with them.
            AddError(CannotCopy(original));
            continue;
        }
        auto* picture = ObjectCast<TvezPictureView*>(original);
        const bool stored = picture && picture->GetIsPictureStored();
        // Assign has to see the picture marked as not stored. The original belongs to the report
        // and is used further, so its own flag is put back on the normal way out and when Assign
        // throws.
        if (picture)
            picture->SetIsPictureStored(false);
        try {
            objectCopy->Assign(original);
        } catch (...) {
            if (picture)
                picture->SetIsPictureStored(stored);
            throw;
        }
        if (picture)
            picture->SetIsPictureStored(stored);
        // The copy must bear the original's name, since the dictionary entry is built from it and
        // the object is looked up by it after loading.
        objectCopy->SetName(original->GetName());
        copied.emplace_back(objectCopy, original);
        for (auto it = original->GetObjects().rbegin(); it != original->GetObjects().rend(); ++it)
            stack.emplace_back(*it, objectCopy);
    }

    // Taken before the page is appended, so it equals the page's position in the list: 0 for the
    // first.
    const int index = static_cast<int>(FSourcePageList.size());
    copy->SetSourceObject(page);
    FSourcePageList.push_back(std::move(copy));
    for (auto [objectCopy, original] : copied) {
        // Both directions are needed: AddObjectTo goes from the original to the copy it compares
        // with, BandExists from the copy back to the original band.
        objectCopy->SetSourceObject(original);
        original->SetSourceObject(objectCopy);
        SetSourceNames(objectCopy, original, index);
    }
}

// Gives an object made during the build a copy on the latest source page, so that it can be
// written as differences like the objects of the template.
void TvezPreviewPages::AddToSourcePage(TvezComponent* object)
{
    if (!object)
        return;
    if (FSourcePageList.empty()) {
        AddError(FormatChecked(vezResources().Get("clMadeBeforePage"), "Объект %s создан раньше первой страницы отчета",
            { object->GetName() }));
        return;
    }
    TvezReportPage* page = FSourcePageList.back().get();
    TvezComponent* copy = CreateLike(object, page);
    if (!copy) {
        AddError(CannotCopy(object));
        return;
    }
    copy->Assign(object);
    // The page may already hold an object of the same name, and the dictionary finds objects by
    // page and name, so the copy gets a name of its own.
    copy->CreateUniqueName();
    // The object made during the build may go before the pages do: only
    // it points at its copy.
    object->SetSourceObject(copy);
    SetSourceNames(copy, object, static_cast<int>(FSourcePageList.size()) - 1);
}

// Accepts a number only if that source page exists: with two source pages "page1" gives 1 and
// "page2" gives -1.
int TvezPreviewPages::SourcePageOfName(const std::string& name) const
{
    int n = PageNumberOf(name);
    if (n < 0 || n >= static_cast<int>(FSourcePageList.size()))
        return -1;
    return n;
}

// ----- writing pages -----------------------------------------------------------

void TvezPreviewPages::AddObjectTo(TvezXMLItem* parent, TvezComponent* object)
{
    // A hidden object is left out with its children, because the recursion below is not reached.
    if (!object->GetVisible() || !(object->GetObjectStyle() & csPreviewVisible))
        return;
    TvezXMLItem* item = parent->Add();
    TvezComponent* source = object->GetSourceObject();
    std::string attributes;
    // With a named copy the element takes the short name and holds differences. Without one it
    // takes the class name and the full AllDiff text, which can be read without the dictionary.
    if (source && !source->GetShortName().empty()) {
        item->SetName(source->GetShortName());
        // In a pass that is not final the objects are written by InternalDiff, whatever their
        // style.
        if (!FinalPass())
            attributes = object->InternalDiff(source);
        else if (object->GetObjectStyle() & csDefaultDiff)
            attributes = object->AllDiff(source);
        else
            attributes = object->Diff(source);
    } else {
        item->SetName(ClassNameOf(object));
        attributes = object->AllDiff(nullptr);
    }
    // Built by appending, the text has room to spare: the element keeps
    // a copy of its own size.
    item->SetText(TrimLeft(attributes));
    // A running estimate of the memory taken by elements, a fixed overhead for each included.
    // AddPage compares it with the limit and starts swapping when it is exceeded.
    FAddedXMLBytes += static_cast<int64_t>(item->GetName().size() + item->GetText().size()) + ElementOverhead;
    for (TvezComponent* child : object->GetObjects())
        AddObjectTo(item, child);
}

void TvezPreviewPages::AddObject(TvezComponent* object)
{
    if (!object)
        return;
    TvezXMLItem* page = CurXMLPage();
    if (!page)
        return;
    AddObjectTo(page, object);
}

// Moves on to the next page. If it exists already and the mode is not apAdd, it is reused;
// otherwise a new element is appended at the end and becomes current.
void TvezPreviewPages::AddPage(TvezReportPage* page)
{
    FPagesElement = RootChild("previewpages");
    // MaxMemSize counts units of 1048576 bytes. The product is made in 64 bits, as 2048 units are
    // already 2147483648 bytes, one more than an int holds.
    const int64_t limit = static_cast<int64_t>(GetReport() && GetReport()->GetEngineOptions()
                                                   ? GetReport()->GetEngineOptions()->GetMaxMemSize()
                                                   : 0)
        * int64_t { 1048576 };
    if (UseFileCache() && FAddedXMLBytes > limit) {
        const bool running = EngineRunning();
        // Starts at the page before the last, so the last one stays loaded. Going backwards, the
        // first page found unloaded ends the sweep: the ones before it are taken to have gone out
        // in an earlier round.
        for (int i = GetCount() - 2; i >= 0; --i) {
            TvezXMLItem* item = FPagesElement->GetItems(i);
            if (!item->GetLoaded())
                break;
            // The page the engine is writing stays in memory.
            if (running && i == GetCurrentPage())
                continue;
            FPagesDocument->UnloadItem(item, FWrittenPages.count(item) == 0);
        }
        // Counting starts again, so the next sweep comes after another full limit of new output
        // and not with every page.
        FAddedXMLBytes = 0;
    }

    SetCurrentPage(GetCurrentPage() + 1);
    if (GetCurrentPage() < GetCount() && GetPageAddMode() != TvezAddPageAction::apAdd)
        return;

    // Stays -1 when no source page belongs to page. The element is then called "page-1", which
    // reads back as a page without a template.
    int n = -1;
    for (size_t i = 0; i < FSourcePageList.size(); ++i)
        if (page && FSourcePageList[i]->GetSourceObject() == page) {
            n = static_cast<int>(i);
            break;
        }
    TvezXMLItem* item = FPagesElement->Add();
    item->SetName("page" + std::to_string(n));
    // Counted after the new element was added, so marking begins with the third page. The mark
    // lets a partial load leave the page in the file and lets CachePage unload it.
    if (GetCount() > 2)
        item->SetUnloadable(true);
    if (TvezReport* report = Report())
        report->InternalOnProgress(TvezProgressType::ptRunning, GetCount());
    // A forced new page holds for one call; the next one may again reuse an existing page.
    SetPageAddMode(TvezAddPageAction::apWriteOver);
    SetCurrentPage(GetCount() - 1);
    IncLogicalPageNumber();
}

// Notes where the pass starts, so that ClearFirstPassPages can cut back to it. With three pages
// and twelve objects on the last, it keeps page 2 and 12 objects; without pages it keeps -1.
void TvezPreviewPages::BeginPass()
{
    FPassStartPage = GetCount() - 1;
    if (FPassStartPage >= 0) {
        TvezXMLItem* item = FPagesElement->GetItems(FPassStartPage);
        // Loaded before counting: a swapped-out page would give 0, and clearing the pass would
        // then delete objects that were there before it.
        FPagesDocument->LoadItem(item);
        FPassStartObjects = item->GetCount();
    }
    ResetLogicalPageNumber();
}

void TvezPreviewPages::ClearFirstPassPages()
{
    ClearPageCache();
    if (FPassStartPage == -1) {
        TvezXMLItem* root = FPagesDocument->GetRoot();
        for (int i = 0; i < root->GetCount(); ++i) {
            TvezXMLItem* child = root->GetItems(i);
            // These two lists survive because the second pass needs them: anchors give page
            // numbers for references, logicalpagenumbers the totals. Elements are emptied and not
            // deleted, so FPagesElement stays valid.
            if (!SameText(child->GetName(), "anchors") && !SameText(child->GetName(), "logicalpagenumbers"))
                child->Clear();
        }
    } else {
        // Called for its side effect: FPagesElement must be set before it is used below.
        GetCount();
        if (FPassStartPage < FPagesElement->GetCount()) {
            TvezXMLItem* page = FPagesElement->GetItems(FPassStartPage);
            FPagesDocument->LoadItem(page);
            FWrittenPages.insert(page);
            // Deleting an element also takes it out of its parent, which is what lets these loops
            // end. They work from the back, so the objects and pages from before the pass keep
            // their places.
            while (page->GetCount() > FPassStartObjects)
                delete page->GetItems(page->GetCount() - 1);
        }
        while (FPagesElement->GetCount() > FPassStartPage + 1)
            delete FPagesElement->GetItems(FPagesElement->GetCount() - 1);
    }
    // The outline's current item may have been one of the freed entries.
    GetOutline()->SetCurItem(nullptr);
    // Must come before the current page is set back: it walks from the current page down to the
    // start of the pass to write the totals.
    ResetLogicalPageNumber();
    SetCurrentPage(FPassStartPage);
    FAddedXMLBytes = 0;
}

// Moves the objects from index from on into a holding element, where PasteObjects picks them up,
// usually after the page has changed.
void TvezPreviewPages::CutObjects(int from)
{
    TvezXMLItem* page = CurXMLPage();
    if (!page)
        return;
    TvezXMLItem* cutted = RootChild("cutted");
    if (from < 0)
        from = 0;
    // AddItem takes the element out of the page and the rest move up, so the same index is read
    // each time: with five objects and from 3, the old 3 goes first, then the old 4.
    while (page->GetCount() > from)
        cutted->AddItem(page->GetItems(from));
}

// Puts the cut objects on the current page with the first one at x, y and the others at their old
// distances from it. Returns how far they moved down, negative for up.
Extended TvezPreviewPages::PasteObjects(Extended x, Extended y)
{
    TvezXMLItem* root = FPagesDocument->GetRoot();
    // Find is used so that a paste with nothing cut does not create the holding element.
    const int index = root->Find("cutted");
    if (index < 0)
        return 0;
    TvezXMLItem* cutted = root->GetItems(index);
    TvezXMLItem* page = CurXMLPage();
    Extended down = 0;
    if (page && cutted->GetCount() > 0) {
        TvezXMLItem* first = cutted->GetItems(0);
        // The first object's position is read before the loop, which rewrites it. With the first
        // at t 700, the second at 720 and y 50, down is -650 and the second lands at 70.
        const Extended left = FloatProp(first, "l", 0);
        const Extended top = FloatProp(first, "t", 0);
        down = y - top;
        while (cutted->GetCount() > 0) {
            TvezXMLItem* item = cutted->GetItems(0);
            item->SetProp("l", vezTemplateFloat(FloatProp(item, "l", 0) + (x - left)), Cp);
            item->SetProp("t", vezTemplateFloat(FloatProp(item, "t", 0) + down), Cp);
            page->AddItem(item);
        }
    }
    // Removed after the paste, so the next CutObjects starts with an empty holder and none is left
    // for a saved document.
    delete cutted;
    return down;
}

// Takes the index of the last anchor before the block, as GetAnchorCurPosition returns it. With
// four anchors that is 3, and the shift begins at 4; with none it is -1, and it begins at 0.
void TvezPreviewPages::ShiftAnchors(int from, int offset)
{
    TvezXMLItem* anchors = RootChild("anchors");
    for (int i = std::max(from + 1, 0); i < anchors->GetCount(); ++i)
        MoveToPage(anchors->GetItems(i), GetCurrentPage(), offset);
}

void TvezPreviewPages::AddPicture(TvezPictureView* picture) { FPictureCache->AddPicture(picture); }

// Tells whether the band already stands on the current page, looking at the page's direct
// children. Page footers match by kind, so any page footer there counts for any other, and
// likewise column footers.
bool TvezPreviewPages::BandExists(TvezBand* band)
{
    TvezXMLItem* page = CurXMLPage();
    if (!page || !band)
        return false;
    for (int i = 0; i < page->GetCount(); ++i) {
        TvezComponent* source = FNameDictionary->GetObject(page->GetItems(i)->GetName());
        if (!source)
            continue;
        if (source->GetSourceObject() == band)
            return true;
        if (ObjectCast<TvezPageFooter*>(source) && ObjectCast<TvezPageFooter*>(band))
            return true;
        if (ObjectCast<TvezColumnFooter*>(source) && ObjectCast<TvezColumnFooter*>(band))
            return true;
    }
    return false;
}

// The number of objects on the current page is the index the next one will get, which makes it a
// fitting start for a later CutObjects.
int TvezPreviewPages::GetCurPosition()
{
    TvezXMLItem* page = CurXMLPage();
    return page ? page->GetCount() : 0;
}

int TvezPreviewPages::GetAnchorCurPosition() { return RootChild("anchors")->GetCount() - 1; }

// The lowest bottom edge of the bands on the current page, 0 when there are none. Page footers and
// overlays are passed over.
Extended TvezPreviewPages::GetLastY()
{
    TvezXMLItem* page = CurXMLPage();
    if (!page)
        return 0;
    Extended result = 0;
    for (int i = 0; i < page->GetCount(); ++i) {
        TvezXMLItem* item = page->GetItems(i);
        TvezComponent* source = FNameDictionary->GetObject(item->GetName());
        if (!ObjectCast<TvezBand*>(source) || ObjectCast<TvezPageFooter*>(source)
            || ObjectCast<TvezOverlay*>(source))
            continue;
        // A value equal to the source's is not written, so a missing attribute means the source's
        // own. With t="300", no h and a source height of 20, the bottom is 320.
        const Extended bottom
            = FloatProp(item, "t", source->GetTop()) + FloatProp(item, "h", source->GetHeight());
        result = std::max(result, bottom);
    }
    return result;
}

// ----- logical page numbers and anchors ------------------------------------------

void TvezPreviewPages::IncLogicalPageNumber()
{
    // In the final pass of a double-pass build the numbers of the first pass are still there and
    // are read as they are; adding more would put the list out of step with the pages.
    if (GetEngine() && GetEngine()->GetFinalPass() && GetEngine()->GetDoublePass())
        return;
    ++FLogicalPageCounter;
    TvezXMLItem* item = RootChild("logicalpagenumbers")->Add();
    item->SetName("page");
    item->SetProp("n", std::to_string(FLogicalPageCounter), Cp);
}

void TvezPreviewPages::ResetLogicalPageNumber()
{
    if (GetEngine() && GetEngine()->GetFinalPass() && GetEngine()->GetDoublePass())
        return;
    TvezXMLItem* numbers = RootChild("logicalpagenumbers");
    // With no page numbered since the last reset there is no run to close:
    // walking back would give the totals of the run before a total of 0
    // (the first pass of a double-pass build is closed once by the engine
    // and once more when its pages are cleared).
    if (FLogicalPageCounter == 0)
        return;
    // Writes the total backwards over the run just ended. For a run on pages 4 to 6 the counter is
    // 3: entries 6, 5 and 4 get t="3", and entry 4, with n="1", ends the walk. Pages up to the
    // start of the pass are not touched.
    for (int i = GetCurrentPage(); i > FPassStartPage; --i) {
        if (i < 0 || i >= numbers->GetCount())
            continue;
        TvezXMLItem* item = numbers->GetItems(i);
        item->SetProp("t", std::to_string(FLogicalPageCounter), Cp);
        if (item->GetProp("n", Cp) == "1")
            break;
    }
    FLogicalPageCounter = 0;
}

int TvezPreviewPages::GetLogicalPageNo()
{
    TvezXMLItem* numbers = RootChild("logicalpagenumbers");
    const int current = GetCurrentPage();
    if (current >= 0 && current < numbers->GetCount())
        return IntProp(numbers->GetItems(current), "n");
    // Without an entry for the page the number comes from its position: current page 4 with first
    // page 2 gives 3.
    return current - GetFirstPage() + 1;
}

int TvezPreviewPages::GetLogicalTotalPages()
{
    TvezXMLItem* numbers = RootChild("logicalpagenumbers");
    const int current = GetCurrentPage();
    // The total is written when the run is closed, so until then this gives 0; with two passes the
    // second one reads the right value.
    if (current >= 0 && current < numbers->GetCount())
        return IntProp(numbers->GetItems(current), "t");
    return (GetEngine() ? GetEngine()->GetTotalPages() : 0) - GetFirstPage();
}

void TvezPreviewPages::AddAnchor(const std::string& text)
{
    TvezXMLItem* item = RootChild("anchors")->Add();
    item->SetName("item");
    item->SetProp("text", text, Cp);
    item->SetProp("page", std::to_string(GetCurrentPage()), Cp);
    const Extended y = GetEngine() ? GetEngine()->GetCurY() : 0;
    // Rounded to a whole pixel, since tops are read back as integers. nearbyint in its default
    // mode takes halves to the even side: 12.5 becomes 12.
    item->SetProp("top", std::to_string(static_cast<long long>(std::nearbyint(y))), Cp);
}

// Searches from the end, so of several anchors with the same text the newest wins. This matters in
// a second pass, where those of the first may still stand before it. Case is ignored.
TvezXMLItem* TvezPreviewPages::FindAnchor(const std::string& text)
{
    TvezXMLItem* anchors = RootChild("anchors");
    for (int i = anchors->GetCount() - 1; i >= 0; --i)
        if (SameText(anchors->GetItems(i)->GetProp("text", Cp), text))
            return anchors->GetItems(i);
    return nullptr;
}

// Counts pages from 1, while the attribute counts from 0. An unknown anchor gives 1, the same as
// one on the first page.
int TvezPreviewPages::GetAnchorPage(const std::string& text)
{
    TvezXMLItem* anchor = FindAnchor(text);
    return anchor ? IntProp(anchor, "page") + 1 : 1;
}

void TvezPreviewPages::UpdatePageDimensions(TvezReportPage* page, Extended width, Extended height)
{
    for (auto& source : FSourcePageList) {
        if (!page || source->GetSourceObject() != page)
            continue;
        // SetSizeAndDimensions takes millimetres, as the 210 by 297 of the blank sheet in
        // BuildPage shows, hence the division.
        source->SetSizeAndDimensions(vezCustomPaper, width / vez01cm, height / vez01cm);
        // A serialized text kept for the page follows its new size.
        if (source->GetNameStem().rfind("Tvez", 0) == 0)
            source->SetNameStem(NameStemOf(source.get()));
        // Pages already built took their size from the source page and have to be built again.
        ClearPageCache();
        return;
    }
}

// ----- reading pages -------------------------------------------------------------

void TvezPreviewPages::BuildObjects(TvezXMLItem* element, TvezComponent* parent, TvezReportPage* page)
{
    // Builds the element's children under parent, each owned by page. A child that fails is
    // reported and dropped with all below it, and the loop goes on with the next, so one bad
    // element does not cost the page.
    for (int i = 0; i < element->GetCount(); ++i) {
        TvezXMLItem* child = element->GetItems(i);
        TvezComponent* source = FNameDictionary->GetObject(child->GetName());
        TvezXMLSerializer serializer(nullptr);
        serializer.SetOwnerComponent(page);
        TvezComponent* object = nullptr;
        try {
            // One plan per source object is kept and handed to each read of its elements. Both
            // ways read the same data, the copy's stem followed by the element's differences.
            if (source && FUseAttributePlans) {
                std::unique_ptr<TvezAttributePlan>& plan = FAttributePlans[source];
                if (!plan)
                    plan = std::make_unique<TvezAttributePlan>();
                object = serializer.ReadComponentStr(page, source->GetNameStem(), child->GetText(), *plan);
            } else if (source)
                object = serializer.ReadComponentStr(page, source->GetNameStem() + " " + std::string(child->GetText()));
            else
                object = serializer.ReadComponentStr(page, child->GetName() + " " + std::string(child->GetText()));
        } catch (const Exception& e) {
            AddError(FormatChecked(vezResources().Get("clPageObjectFailed"), "Объект страницы %s: %s",
                { child->GetName(), e.Message() }));
        }
        CopyErrors(serializer, Errors());
        if (!object)
            continue;
        // An element's name may be any class name, so the kind can be checked only once the object
        // is made. It is refused before it gets a parent.
        if (IsPageOrReport(object)) {
            AddError(FormatChecked(vezResources().Get("clNotPageObject"),
                "Объект %s построенного отчета не может лежать на странице", { child->GetName() }));
            delete object;
            continue;
        }
        try {
            // The object takes the name of its source copy and not the short name of the element.
            if (source)
                object->SetName(source->GetName());
            if (object->GetParent() != parent)
                object->SetParent(parent);
        } catch (const Exception& e) {
            AddError(FormatChecked(vezResources().Get("clPageObjectFailed"), "Объект страницы %s: %s",
                { child->GetName(), e.Message() }));
            delete object;
            continue;
        }
        // A picture that came with the element's own text is kept; only an empty one is fetched
        // from the cache by ImageIndex.
        if (auto* picture = ObjectCast<TvezPictureView*>(object); picture && picture->GetPicture().Empty())
            FPictureCache->GetPicture(picture, Errors());
        BuildObjects(child, object, page);
    }
}

std::shared_ptr<TvezReportPage> TvezPreviewPages::BuildPage(int index, TvezXMLItem* item)
{
    // The caller must have loaded the element. The result is never null: a page without a template
    // comes back as a blank A4 sheet with an error line.
    std::shared_ptr<TvezReportPage> page;
    const std::string& name = item->GetName();
    if (IsWholePageName(name)) {
        if (SameText(name, "TvezDMPPage"))
            page = std::make_shared<TvezDMPPage>(nullptr);
        else
            page = std::make_shared<TvezReportPage>(nullptr);
        TvezXMLSerializer serializer(nullptr);
        serializer.SetOwnerComponent(page.get());
        serializer.ReadRootComponent(page.get(), item);
        CopyErrors(serializer, Errors());
    } else {
        const int n = SourcePageOfName(name);
        if (n < 0) {
            page = std::make_shared<TvezReportPage>(nullptr);
            page->SetSizeAndDimensions(vezDefaultPaper, 210, 297);
            page->SetBounds(0, 0, A4Width, A4Height);
            AddError(FormatChecked(vezResources().Get("clNoTemplatePage"),
                "Страница %d построенного отчета не называет страницу шаблона (%s): она показана пустой",
                { int64_t { index + 1 }, name }));
            return page;
        }
        TvezReportPage* source = FSourcePageList[static_cast<size_t>(n)].get();
        if (ObjectCast<TvezDMPPage*>(source))
            page = std::make_shared<TvezDMPPage>(nullptr);
        else
            page = std::make_shared<TvezReportPage>(nullptr);
        page->Assign(source);
        BuildObjects(item, page.get(), page.get());
    }
    // Comes last, when all objects have their parents and sizes.
    page->AlignChildren();
    return page;
}

void TvezPreviewPages::CachePage(int index, std::shared_ptr<TvezReportPage> page)
{
    // At most one entry per index may remain. GetPage builds anew while the engine runs, so an
    // older build of the same page can still be here.
    FPageCache.erase(std::remove_if(FPageCache.begin(), FPageCache.end(),
                         [index](const auto& entry) { return entry.first == index; }),
        FPageCache.end());
    FPageCache.insert(FPageCache.begin(), { index, std::move(page) });
    const int limit = Report() ? Report()->GetPreviewOptions().GetPagesInCache() : 50;
    // The page just put in front stays even with a limit of 0, since one entry is always kept.
    while (FPageCache.size() > 1 && static_cast<int>(FPageCache.size()) > limit) {
        const int evicted = FPageCache.back().first;
        // A caller may still hold the page; it lives on in its hands.
        FPageCache.pop_back();
        if (!UseFileCache() || evicted >= GetCount())
            continue;
        // The engine may still be writing into this element, so it stays loaded though the built
        // page leaves the cache.
        if (EngineRunning() && evicted == GetCurrentPage())
            continue;
        TvezXMLItem* item = FPagesElement->GetItems(evicted);
        if (item->GetUnloadable())
            FPagesDocument->UnloadItem(item, FWrittenPages.count(item) == 0);
    }
}

std::shared_ptr<TvezReportPage> TvezPreviewPages::GetPage(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // While the engine runs, a cached page may lack objects written since, so it is built again
    // from its element.
    if (!EngineRunning()) {
        for (size_t i = 0; i < FPageCache.size(); ++i)
            if (FPageCache[i].first == index) {
                // The hit changes places with the front entry and the rest stay put, so the order
                // follows recent use only roughly: with 7, 3, 5 cached, asking for 5 gives 5, 3,
                // 7.
                std::swap(FPageCache[i], FPageCache[0]);
                return FPageCache[0].second;
            }
    }
    TvezXMLItem* item = FPagesElement->GetItems(index);
    FPagesDocument->LoadItem(item);
    std::shared_ptr<TvezReportPage> page = BuildPage(index, item);
    CachePage(index, page);
    return page;
}

// Like GetPage, but the built page does not enter the cache and a cached one keeps its place. For
// callers that go through the pages once.
std::shared_ptr<TvezReportPage> TvezPreviewPages::PassingPage(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    if (!EngineRunning())
        for (const auto& [cached, page] : FPageCache)
            if (cached == index)
                return page;
    // A built page of fifty rows holds close to a megabyte: an export of
    // every page through the cache would leave the last PagesInCache of
    // them built, none of which the preview may ever show. The element
    // read back for it goes back to where it was, as the cache would
    // let it go.
    TvezXMLItem* item = FPagesElement->GetItems(index);
    // Must be read before LoadItem changes it. A page that was in memory already is left there.
    const bool wasLoaded = item->GetLoaded();
    FPagesDocument->LoadItem(item);
    std::shared_ptr<TvezReportPage> page = BuildPage(index, item);
    // Nothing writes into it while the engine is not running.
    if (!wasLoaded && !(EngineRunning() && index == GetCurrentPage()))
        FPagesDocument->UnloadItem(item, !EngineRunning() || FWrittenPages.count(item) == 0);
    return page;
}

TPoint TvezPreviewPages::GetPageSize(int index)
{
    if (index < 0 || index >= GetCount())
        return TPoint { 0, 0 };
    // The name is available without loading the element, so the size of an ordinary page comes
    // from its source page and nothing is built. A whole page has to be built, and goes through
    // the cache.
    const std::string& name = FPagesElement->GetItems(index)->GetName();
    if (!IsWholePageName(name)) {
        const int n = SourcePageOfName(name);
        if (n < 0)
            return TPoint { A4Width, A4Height };
        TvezReportPage* source = FSourcePageList[static_cast<size_t>(n)].get();
        return TPoint { static_cast<int>(std::nearbyint(source->GetWidth())),
            static_cast<int>(std::nearbyint(source->GetHeight())) };
    }
    std::shared_ptr<TvezReportPage> page = GetPage(index);
    if (!page)
        return TPoint { 0, 0 };
    return TPoint { static_cast<int>(std::nearbyint(page->GetWidth())),
        static_cast<int>(std::nearbyint(page->GetHeight())) };
}

// ----- page editing ----------------------------------------------------------------

void TvezPreviewPages::AddEmptyPage(int index)
{
    // The page at index serves as the model, so an empty report gets no page this way. The new
    // page stands before it, with the same template but without its objects.
    if (GetCount() == 0 || index < 0 || index >= GetCount())
        return;
    TvezXMLItem* model = FPagesElement->GetItems(index);
    // Made among the pages, where the others live, and moved into place.
    TvezXMLItem* item = FPagesElement->Add();
    try {
        item->SetName(model->GetName());
        if (IsWholePageName(model->GetName()))
            item->SetText(model->GetText());
    } catch (...) {
        // The new element already hangs in the tree, so a failure must take it out, or a nameless
        // page would remain at the end.
        delete item;
        throw;
    }
    FPagesElement->InsertItem(index, item);
    ClearPageCache();
}

void TvezPreviewPages::DeletePage(int index)
{
    // The last remaining page cannot be deleted.
    if (GetCount() < 2 || index < 0 || index >= GetCount())
        return;
    // The set is keyed by address: left in, the entry could mark a later element at the same
    // address as written.
    FWrittenPages.erase(FPagesElement->GetItems(index));
    delete FPagesElement->GetItems(index);
    // Cached pages are found by index, and those behind the deleted page have just moved down by
    // one.
    ClearPageCache();
}

void TvezPreviewPages::ModifyPage(int index, TvezReportPage* page)
{
    if (!page || index < 0 || index >= GetCount())
        return;
    TvezXMLItem* item = FPagesElement->GetItems(index);
    // The element gives up its old content for good. It is no longer unloadable and counts as
    // loaded, so a later LoadItem does not bring back the old page from the file over the new one.
    item->SetUnloadable(false);
    item->Clear();
    item->SetLoaded(true);
    TvezXMLSerializer serializer(nullptr);
    // The page is written whole, and from now on it no longer depends on its source page or the
    // dictionary.
    serializer.WriteRootComponent(page, true, item);
    ClearPageCache();
}

void TvezPreviewPages::AddFrom(TvezReportLink* report)
{
    auto* other = ObjectCast<TvezReport*>(report);
    TvezCustomPreviewPages* pages = other ? other->GetPreviewPages() : nullptr;
    // Adding a report to itself is refused: the loop below asks for the count each time round and
    // would chase its own new pages.
    if (!pages || pages == this)
        return;
    GetCount();
    for (int i = 0; i < pages->GetCount(); ++i) {
        std::shared_ptr<TvezReportPage> page = pages->GetPage(i);
        if (!page)
            continue;
        TvezXMLItem* item = FPagesElement->Add();
        TvezXMLSerializer serializer(nullptr);
        // Written whole because the other report's short names and source pages mean nothing in
        // this dictionary.
        serializer.WriteRootComponent(page.get(), true, item);
        item->SetUnloadable(false);
    }
    ClearPageCache();
}

// ----- saving and loading ------------------------------------------------------------

void TvezPreviewPages::BeforeSave()
{
    FPagesElement = RootChild("previewpages");

    // The report's properties, source pages, dictionary and pictures live outside the tree and are
    // written into it now. Each element is cleared first, so saving twice does not double its
    // content.
    TvezXMLItem* report = RootChild("report");
    report->Clear();
    TvezXMLItem* reportItem = report->Add();
    TvezReport* owner = Report();
    reportItem->SetName(owner ? ClassNameOf(owner) : std::string("TvezReport"));
    // These four properties are the ones AfterLoad takes back; one added here has to be added to
    // its list as well.
    reportItem->SetProp("DotMatrixReport", owner && owner->GetDotMatrixReport() ? "1" : "0", Cp);
    reportItem->SetProp(
        "PreviewOptions.OutlineVisible", owner && owner->GetPreviewOptions().GetOutlineVisible() ? "1" : "0", Cp);
    reportItem->SetProp("PreviewOptions.OutlineWidth",
        std::to_string(owner ? owner->GetPreviewOptions().GetOutlineWidth() : 120), Cp);
    reportItem->SetProp("ReportOptions.Name", owner ? owner->GetReportOptions().GetName() : std::string(), Cp);

    TvezXMLItem* sourcePages = RootChild("sourcepages");
    sourcePages->Clear();
    // The order of the list must be kept, since page elements and dictionary entries refer to
    // source pages by position.
    for (auto& page : FSourcePageList) {
        TvezXMLSerializer serializer(nullptr);
        serializer.WriteRootComponent(page.get(), true, sourcePages->Add());
    }

    TvezXMLItem* dictionary = RootChild("dictionary");
    dictionary->Clear();
    for (const std::string& name : FNameDictionary->GetNames()) {
        TvezXMLItem* item = dictionary->Add();
        item->SetName(name);
        item->SetProp("name", FNameDictionary->GetSourceName(name), Cp);
    }

    FPictureCache->SaveToXML(RootChild("picturecache"));
}

void TvezPreviewPages::DoSaveToStream(TStream& stream)
{
    FWorkStream = &stream;
    std::unique_ptr<TvezCustomCompressor> compressor;
    TStream* target = &stream;
    // With compression the document is first written to the compressor's own stream, and Compress
    // then passes it on to the caller's. If no compressor can be made, the text goes out plain.
    if (Report() && Report()->GetReportOptions().GetCompressed() && !vezCompressorClass.IsNull()) {
        compressor.reset(ObjectCast<TvezCustomCompressor*>(vezCompressorClass.Create(nullptr)));
        if (compressor) {
            compressor->SetReport(GetReport());
            compressor->SetIsTemplate(false);
            compressor->CreateStream();
            target = compressor->GetStream();
        }
    }
    BeforeSave();
    FPagesDocument->SaveToStream(*target);
    if (compressor)
        compressor->Compress(stream);
    FWorkStream = nullptr;
}

void TvezPreviewPages::SaveToStream(TStream& stream) { DoSaveToStream(stream); }

void TvezPreviewPages::SaveToFile(const std::string& fileName)
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
    // Reached only when the whole document has been written; an exception on the way skips it.
    file.Commit();
}

// The order matters: the dictionary finds its objects on the source pages, so those are read
// first, and page elements can be built only when both are there.
void TvezPreviewPages::AfterLoad()
{
    TvezXMLItem* root = FPagesDocument->GetRoot();
    if (!SameText(root->GetName(), RootName))
        throw TvezInvalidXMLException();
    if (FPartialLoad) {
        FPagesDocument->LoadItem(root);
        const int at = root->Find("previewpages");
        // Without a pages element the null matches no parent, and everything is read.
        LoadAllButPages(*FPagesDocument, root, at >= 0 ? root->GetItems(at) : nullptr);
    }
    FPagesElement = RootChild("previewpages");

    // Only the report's four stored properties are taken from the file.
    if (int at = root->Find("report"); at >= 0 && root->GetItems(at)->GetCount() > 0 && GetReport()) {
        TvezXMLItem* item = root->GetItems(at)->GetItems(0);
        std::string text;
        for (const char* name : { "DotMatrixReport", "PreviewOptions.OutlineVisible", "PreviewOptions.OutlineWidth",
                 "ReportOptions.Name" })
            if (item->PropExists(name))
                text += std::string(" ") + name + "=\"" + vezTextToAttr(item->GetProp(name, Cp), Cp) + "\"";
        TvezXMLSerializer serializer(nullptr);
        serializer.SetOwnerComponent(GetReport());
        serializer.XMLToObj(text, GetReport());
        CopyErrors(serializer, Errors());
    }

    if (int at = root->Find("sourcepages"); at >= 0) {
        TvezXMLItem* sourcePages = root->GetItems(at);
        for (int i = 0; i < sourcePages->GetCount(); ++i) {
            TvezXMLItem* item = sourcePages->GetItems(i);
            std::unique_ptr<TvezReportPage> page;
            if (SameText(item->GetName(), "TvezDMPPage"))
                page = std::make_unique<TvezDMPPage>(nullptr);
            else
                page = std::make_unique<TvezReportPage>(nullptr);
            TvezXMLSerializer serializer(nullptr);
            serializer.SetOwnerComponent(page.get());
            serializer.ReadRootComponent(page.get(), item);
            CopyErrors(serializer, Errors());
            // The stems are made afresh from the loaded objects, as SetSourceNames does in a
            // build, because BuildObjects starts from them.
            for (TvezComponent* object : page->GetAllObjects())
                object->SetNameStem(NameStemOf(object));
            FSourcePageList.push_back(std::move(page));
        }
        // The pages now live in FSourcePageList, and BeforeSave writes this element anew, so its
        // content need not stay in memory.
        sourcePages->Clear();
    }

    if (int at = root->Find("dictionary"); at >= 0) {
        TvezXMLItem* dictionary = root->GetItems(at);
        for (int i = 0; i < dictionary->GetCount(); ++i) {
            TvezXMLItem* item = dictionary->GetItems(i);
            const std::string sourceName = item->GetProp("name", Cp);
            // "Page0.Memo1" splits into the page "Page0" and the object "Memo1". An entry without
            // a dot, with an unknown page or with an unknown object is reported and skipped.
            const size_t dot = sourceName.find('.');
            TvezComponent* object = nullptr;
            if (dot != std::string::npos) {
                const int n = SourcePageOfName(sourceName.substr(0, dot));
                if (n >= 0)
                    object = FSourcePageList[static_cast<size_t>(n)]->FindObject(sourceName.substr(dot + 1));
            }
            if (!object) {
                AddError(FormatChecked(vezResources().Get("clDictionaryObjectMissing"),
                    "Объекта %s из словаря построенного отчета нет: имя %s пропущено",
                    { sourceName, item->GetName() }));
                continue;
            }
            FNameDictionary->Add(item->GetName(), sourceName, object);
            object->SetShortName(item->GetName());
        }
    }

    if (int at = root->Find("picturecache"); at >= 0)
        FPictureCache->LoadFromXML(root->GetItems(at), Errors());
}

bool TvezPreviewPages::DoLoadFromStream(TStream& stream, std::unique_ptr<TStream> owned)
{
    Clear();
    FWorkStream = &stream;
    // Owning the stream is what makes a partial load possible: the document must be able to go on
    // reading after this call.
    FPartialLoad = owned != nullptr;
    try {
        TStream* source = &stream;
        std::unique_ptr<TvezCustomCompressor> compressor;
        if (!vezCompressorClass.IsNull()) {
            // The source may become the compressor's stream, which is freed when this block ends,
            // so nothing may be left unread in it.
            FPartialLoad = false;
            try {
                compressor.reset(ObjectCast<TvezCustomCompressor*>(vezCompressorClass.Create(nullptr)));
                if (compressor) {
                    compressor->SetReport(GetReport());
                    compressor->SetIsTemplate(false);
                    compressor->CreateStream();
                    // When Decompress returns false, source remains the given stream and the
                    // document is read from it as plain text.
                    if (compressor->Decompress(stream))
                        source = compressor->GetStream();
                }
            } catch (const Exception&) {
                compressor.reset();
                FWorkStream = nullptr;
                if (GetReport()) {
                    GetReport()->GetErrors().Add(vezResources().Get("clDecompressError"));
                    vezCommonErrorHandler(
                        GetReport(), vezResources().Get("clErrors") + "\r\n" + GetReport()->GetErrors().GetText());
                }
                // Reported already; the caller learns that nothing loaded.
                return false;
            }
        }
        // On the other path owned keeps its stream until the function returns, so the reference to
        // it stays good for the whole load.
        if (FPartialLoad && owned)
            FPagesDocument->LoadFromStream(std::move(owned));
        else
            FPagesDocument->LoadFromStream(*source);
        AfterLoad();
    } catch (...) {
        // Nothing half read stays: no pages without their source pages or
        // dictionary.
        Clear();
        FWorkStream = nullptr;
        throw;
    }
    FWorkStream = nullptr;
    return true;
}

bool TvezPreviewPages::LoadFromStream(TStream& stream, bool allowPartialLoading)
{
    if (!allowPartialLoading)
        return DoLoadFromStream(stream, nullptr);
    // The document keeps what it leaves unread; a stream the caller keeps
    // may be gone by then, so it reads from a copy of its own.
    auto copy = std::make_unique<TMemoryStream>();
    // Copies from the stream's current position to its end, so a report that follows other data in
    // the same stream can be loaded.
    const int64_t rest = stream.GetSize() - stream.GetPosition();
    if (rest > 0)
        copy->CopyFrom(stream, rest);
    copy->SetPosition(0);
    // The reference is taken before the pointer is moved, as the order in which arguments are
    // evaluated is not fixed. The stream itself stays where it is; only its owner changes.
    TStream& source = *copy;
    return DoLoadFromStream(source, std::move(copy));
}

bool TvezPreviewPages::LoadFromStream(std::unique_ptr<TStream> stream, bool allowPartialLoading)
{
    if (!stream)
        return false;
    TStream& source = *stream;
    if (allowPartialLoading)
        return DoLoadFromStream(source, std::move(stream));
    // Everything is read at once here, so the stream may be freed when this call returns.
    return DoLoadFromStream(source, nullptr);
}

bool TvezPreviewPages::LoadFromFile(const std::string& fileName, bool exceptionIfNotFound)
{
    std::error_code error;
    // The overload with an error code does not throw. A status that cannot be read gives the type
    // none, and opening the file then raises its own error.
    const std::filesystem::file_type type = std::filesystem::status(fileName, error).type();
    // Without exceptionIfNotFound a folder or device counts as missing too: the result is false,
    // with no error line.
    const bool exists = type == std::filesystem::file_type::regular;
    if (!exists && !exceptionIfNotFound)
        return false;
    // Told to raise, a folder, FIFO or device is refused without being
    // opened: a FIFO would wait for a writer, a device never end.
    if (!exists && type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none)
        throw TFileStream::NotARegularFile(fileName);
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    try {
        // Read completely, because the file is closed when this function returns.
        return LoadFromStream(file, false);
    } catch (const Exception& e) {
        // The file's name is added to the error line, and the exception still goes on to the
        // caller.
        AddError(fileName + ": " + e.Message());
        throw;
    }
}
