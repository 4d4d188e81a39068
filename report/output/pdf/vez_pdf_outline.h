#pragma once

#include "report/output/pdf/vez_pdf_element.h"

#include <string>
#include <vector>

class TStream;
class TvezCustomOutline;
class TvezPDFFile;

// The document outline: the report outline's entries whose pages are
// exported, numbered 4, 5, ... depth first (an entry, its children, its
// next sibling) under the root, object 3. Entries are kept in that order in
// one list, so a long outline is built, written and freed without
// recursion.
class TvezPDFOutline final : public TvezPDFElement {
public:
    // Reads the listed entries of source; the file's page range, total
    // pages and pages say which pages are exported.
    TvezPDFOutline(TvezCustomOutline& source, TvezPDFFile& file);

    // The number of listed entries.
    int GetEntryCount() const { return static_cast<int>(FNodes.size()); }
    // The root and every entry, each pointing at its page's dictionary:
    // fonts must be prepared, as their objects come before the pages.
    void SaveToStream(TStream& stream) override;

private:
    struct TNode {
        std::string Title;
        int PdfPage { 0 };  // the exported page it points at, 0-based
        int Top { 0 };      // in screen pixels on that page
        int Parent { -1 };  // -1 for the root
        int Prev { -1 };
        int Next { -1 };
        int FirstChild { -1 };
        int LastChild { -1 };
        int ChildCount { 0 };
        int DescendantCount { 0 };
    };

    static constexpr int RootObject = 3;
    static int ObjectOf(int node) { return RootObject + 1 + node; }

    // The exported page of a 0-based report page, -1 when it is not.
    std::vector<int> ExportedPages() const;
    void Build(TvezCustomOutline& source);
    int FirstPageObject() const;

    TvezPDFFile& FFile;
    std::vector<TNode> FNodes;
    int FRootChildCount { 0 };
    int FRootLastChild { -1 };
};
