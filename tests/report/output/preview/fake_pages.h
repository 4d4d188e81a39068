/*
 * Stands in for a report's prepared pages so that preview tests need no real report. A test fills
 * Pages, through Add or directly, and hands the object to the preview. The overridden calls then
 * answer from Pages and append to public records that the test reads afterwards. The class never
 * resets those records, so a test that wants only later calls must clear them itself.
 */
#pragma once

#include "platform/gdi/canvas.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/text/vez_utils.h"

#include <functional>
#include <string>
#include <vector>

// Prepared pages for tests of the preview: pages of given sizes, each with
// lines of text drawn at given places, that record what the preview asks of
// them (pages drawn, mouse over objects, prints, exports) and let a test act
// while a print or an export runs.
class TFakePages final : public TvezCustomPreviewPages {
public:
    struct TLine {
        int X { 0 };
        int Y { 0 };
        std::string Text;
    };
    struct TFakePage {
        TPoint Size { 794, 1123 };
        std::vector<TLine> Lines;
    };

    TFakePages()
        : TvezCustomPreviewPages(nullptr)
    {
    }

    void Add(int count, TPoint size = { 794, 1123 })
    {
        for (int i = 0; i < count; ++i)
            Pages.push_back({ size, {} });
    }

    int GetCount() override { return static_cast<int>(Pages.size()); }
    // An index out of range gives a zero size; the other methods that take an index and use Pages
    // do not check it.
    TPoint GetPageSize(int index) override
    {
        if (index < 0 || index >= GetCount())
            return { 0, 0 };
        return Pages[static_cast<size_t>(index)].Size;
    }
    std::shared_ptr<TvezReportPage> GetPage(int) override { return nullptr; }
    void Clear() override { Pages.clear(); }
    void AddEmptyPage(int index) override
    {
        // The new page goes after index and copies that page's size, so index must name an
        // existing page: with three pages, 0 inserts at position 1.
        Pages.insert(Pages.begin() + index + 1, TFakePage { Pages[static_cast<size_t>(index)].Size, {} });
    }
    void DeletePage(int index) override { Pages.erase(Pages.begin() + index); }
    void DrawPage(int index, TCanvas& canvas, Extended scaleX, Extended, Extended offsetX, Extended offsetY) override
    {
        Drawn.push_back(index);
        canvas.GetFont().SetName("Arial");
        canvas.GetFont().SetSize(10);
        canvas.GetFont().SetColor(clBlack);
        canvas.GetBrush().SetStyle(bsClear);
        // scaleX serves both directions and the font size stays at 10. A line at (100, 50) with
        // scale 0.5 and offsets 20 and 30 is drawn at (70, 55).
        for (const TLine& line : Pages[static_cast<size_t>(index)].Lines)
            canvas.TextOut(vezRound(offsetX + line.X * scaleX), vezRound(offsetY + line.Y * scaleX), line.Text);
    }
    void ObjectOver(int index, int x, int y, TMouseButton, TShiftState, Extended, Extended, Extended, bool click,
        TCursor& cursor) override
    {
        Over.push_back({ index, x, y, click });
        cursor = OverCursor;
    }
    bool Print() override
    {
        ++Prints;
        // Read before the callback runs, since the callback may move the preview to another page.
        PrintedFrom = GetPreviewPageNo();
        if (WhileRunning)
            WhileRunning();
        return true;
    }
    bool Export(TvezCustomExportFilter* filter) override
    {
        // Only the pointer is kept, not ownership, and the filter is never run.
        Exported.push_back(filter);
        if (WhileRunning)
            WhileRunning();
        return true;
    }

    struct TOver {
        int Page;
        int X;
        int Y;
        bool Click;
    };

    std::vector<TFakePage> Pages;
    // Page indexes in the order drawn, with repeats.
    std::vector<int> Drawn;
    std::vector<TOver> Over;
    // Handed back by each ObjectOver call, so set it before moving the mouse.
    TCursor OverCursor { crDefault };
    int Prints { 0 };
    int PrintedFrom { 0 };
    std::vector<TvezCustomExportFilter*> Exported;
    // Called inside both Print and Export, before they return; leave it empty to do nothing.
    std::function<void()> WhileRunning;
};
