/*
 * Turns the report's outline tree into PDF outline objects, leaving out entries whose page is not
 * exported. The constructor does the reading: ExportedPages maps report pages to exported ones,
 * then Build walks the source level by level and links the nodes by index. SaveToStream runs
 * later, once the fonts' object counts are known, because the page objects it points at are
 * numbered after them. The file's page list must be filled before construction and still hold
 * those pages when saving.
 */
#include "report/output/pdf/vez_pdf_outline.h"

#include "platform/core/string_list.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/text/vez_utils.h"
#include "report/output/pdf/vez_pdf_file.h"
#include "report/output/pdf/vez_pdf_font.h"
#include "report/output/pdf/vez_pdf_page.h"

#include <set>

namespace {

constexpr double OutlinePointsPerPixel = 0.75;

}

TvezPDFOutline::TvezPDFOutline(TvezCustomOutline& source, TvezPDFFile& file)
    : FFile(file)
{
    Build(source);
}

// The index is a 0-based report page, the value its place among the exported pages. With five
// pages in total and a parsed list of 4, 2 and 4, the set holds 1 and 3 and the map is -1, 0, -1,
// 1, -1.
std::vector<int> TvezPDFOutline::ExportedPages() const
{
    const int total = FFile.GetTotalPages();
    const int pages = static_cast<int>(FFile.GetPages().size());
    std::vector<int> map(static_cast<size_t>(std::max(total, 0)), -1);
    if (FFile.GetPageNumbers().empty()) {
        for (int page = 0; page < total && page < pages; ++page)
            map[static_cast<size_t>(page)] = page;
        return map;
    }
    // The export delivers each page of the range once, in ascending order.
    TStringList list;
    vezParsePageNumbers(FFile.GetPageNumbers(), list, total);
    std::set<int> selected;
    for (int i = 0; i < list.Count(); ++i)
        if (const long long page = std::stoll(list.Get(i)); page >= 1 && page <= total)
            selected.insert(static_cast<int>(page - 1));
    int position = 0;
    // The check against pages keeps each mapped value a valid index into the file's page list,
    // which SaveToStream relies on when it asks a page for its height.
    for (int page : selected)
        if (page >= 0 && page < total && position < pages)
            map[static_cast<size_t>(page)] = position++;
    return map;
}

void TvezPDFOutline::Build(TvezCustomOutline& source)
{
    const std::vector<int> exported = ExportedPages();
    // One level being read: the node it belongs to, its entries and the
    // next one to read.
    struct TLevel {
        int Node;
        int Count;
        int Next;
    };
    source.LevelRoot();
    std::vector<TLevel> levels { { -1, source.GetCount(), 0 } };
    while (!levels.empty()) {
        // This reference lasts only until the push_back at the end of the loop, so the item and
        // the parent are copied out of it first.
        TLevel& level = levels.back();
        if (level.Next >= level.Count) {
            levels.pop_back();
            // Each finished level except the root undoes one LevelDown, which keeps the source's
            // current level in step with the stack.
            if (!levels.empty())
                source.LevelUp();
            continue;
        }
        const int item = level.Next++;
        const int parent = level.Node;
        std::string text;
        int page = 0;
        int top = 0;
        source.GetItem(item, text, page, top);
        // A skipped entry is not descended into, so its children are left out with it, even those
        // whose own pages are exported.
        if (page < 0 || page >= static_cast<int>(exported.size()) || exported[static_cast<size_t>(page)] < 0)
            continue;

        const int node = static_cast<int>(FNodes.size());
        TNode entry;
        entry.Title = text;
        entry.PdfPage = exported[static_cast<size_t>(page)];
        entry.Top = top;
        entry.Parent = parent;
        // The reference may point into FNodes, so all linking is done before the push_back below,
        // which can move the nodes.
        int& lastChild = parent < 0 ? FRootLastChild : FNodes[static_cast<size_t>(parent)].LastChild;
        entry.Prev = lastChild;
        if (lastChild >= 0)
            FNodes[static_cast<size_t>(lastChild)].Next = node;
        else if (parent >= 0)
            FNodes[static_cast<size_t>(parent)].FirstChild = node;
        lastChild = node;
        ++(parent < 0 ? FRootChildCount : FNodes[static_cast<size_t>(parent)].ChildCount);
        FNodes.push_back(std::move(entry));

        source.LevelDown(item);
        levels.push_back({ node, source.GetCount(), 0 });
    }
    // Children follow their parent: counting from the end gives every
    // node its descendants before its parent adds them up.
    for (int node = static_cast<int>(FNodes.size()) - 1; node >= 0; --node) {
        const TNode& entry = FNodes[static_cast<size_t>(node)];
        if (entry.Parent >= 0)
            FNodes[static_cast<size_t>(entry.Parent)].DescendantCount += entry.DescendantCount + 1;
    }
}

// The pages come after the pages object and all font objects: with pages object 10 and two fonts
// of three objects each, the first page is object 17.
int TvezPDFOutline::FirstPageObject() const
{
    int number = FFile.GetPagesObject() + 1;
    for (const auto& font : FFile.GetFontList())
        number += font->GetObjectCount();
    return number;
}

void TvezPDFOutline::SaveToStream(TStream& stream)
{
    TvezPDFElement::SaveToStream(stream);
    FFile.OpenObject(*this, stream, RootObject);
    WriteLn("<<");
    WriteLn("/Count " + std::to_string(FRootChildCount));
    WriteLn("/First " + std::to_string(ObjectOf(0)) + " 0 R");
    WriteLn("/Last " + std::to_string(ObjectOf(FRootLastChild)) + " 0 R");
    WriteLn(">>");
    WriteLn("endobj");

    const int firstPage = FirstPageObject();
    const auto& pages = FFile.GetPages();
    for (int node = 0; node < static_cast<int>(FNodes.size()); ++node) {
        const TNode& entry = FNodes[static_cast<size_t>(node)];
        FFile.OpenObject(*this, stream, ObjectOf(node));
        WriteLn("<<");
        WriteLn("/Title " + vezPDFString(entry.Title));
        WriteLn("/Parent " + std::to_string(entry.Parent < 0 ? RootObject : ObjectOf(entry.Parent)) + " 0 R");
        if (entry.Prev >= 0)
            WriteLn("/Prev " + std::to_string(ObjectOf(entry.Prev)) + " 0 R");
        if (entry.FirstChild >= 0) {
            WriteLn("/First " + std::to_string(ObjectOf(entry.FirstChild)) + " 0 R");
            WriteLn("/Last " + std::to_string(ObjectOf(entry.LastChild)) + " 0 R");
            WriteLn("/Count " + std::to_string(entry.ChildCount));
        }
        if (entry.Next >= 0)
            WriteLn("/Next " + std::to_string(ObjectOf(entry.Next)) + " 0 R");
        // PDF measures upwards from the bottom edge. On a page 842 points high, an entry 100
        // pixels down lands at 842 - 75 = 767.
        const double height = static_cast<double>(pages[static_cast<size_t>(entry.PdfPage)]->GetHeight());
        const int y = vezRound(height - entry.Top * OutlinePointsPerPixel);
        // Each page takes two objects, its dictionary and its contents, hence the step of 2. The
        // last 0 of the destination keeps the reader's current zoom.
        WriteLn("/Dest [" + std::to_string(firstPage + 2 * entry.PdfPage) + " 0 R /XYZ 0 " + std::to_string(y)
                + " 0]");
        WriteLn(">>");
        WriteLn("endobj");
    }
    Flush(stream);
}
