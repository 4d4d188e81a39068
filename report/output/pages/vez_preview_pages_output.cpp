// Turning prepared pages back into output: painting a page on a canvas,
// answering the mouse over a page in the preview, and driving an export
// filter over the pages.
#include "report/output/pages/vez_preview_pages.h"

#include "platform/core/scope_exit.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gui/application.h"
#include "platform/rtti/object_cast.h"
#include "platform/shell/shell.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_component_utils.h"
#include "report/core/model/vez_frame.h"
#include "report/core/model/vez_highlight.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/model/vez_report.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_draw_text.h"
#include "report/core/text/vez_utils.h"
#include "report/core/xml/xml_item.h"
#include "report/output/print/vez_print.h"
#include "report/output/print/vez_print_run.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <charconv>
#include <memory>

namespace {

// Objects this far outside the visible part of a screen canvas are still
// drawn: a frame's or shadow's pixels may reach into it.
constexpr int VisibleSlack = 20;

// The only links handed to the desktop: a prepared report loaded from
// anywhere must not start programs or open local files.
bool IsShellLink(const std::string& url)
{
    std::string lower;
    for (char c : url.substr(0, 7))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("http:", 0) == 0 || lower.rfind("https:", 0) == 0 || lower.rfind("mailto:", 0) == 0;
}

// Mirrored margins swap sides on every second sheet (odd page index):
// the one rule drawing, hit-testing and exporting share.
bool MarginsMirrored(const TvezReportPage& page, int index) { return page.GetMirrorMargins() && index % 2 == 1; }

// Swaps the page's left and right margins for a mirrored sheet until the
// end of the scope, however it ends.
class TMirroredMargins final {
public:
    TMirroredMargins(TvezReportPage& page, int index)
        : FPage(MarginsMirrored(page, index) ? &page : nullptr)
    {
        Swap();
    }
    ~TMirroredMargins() { Swap(); }
    TMirroredMargins(const TMirroredMargins&) = delete;
    TMirroredMargins& operator=(const TMirroredMargins&) = delete;

private:
    void Swap()
    {
        if (!FPage)
            return;
        const Extended left = FPage->GetLeftMargin();
        FPage->SetLeftMargin(FPage->GetRightMargin());
        FPage->SetRightMargin(left);
    }

    TvezReportPage* FPage;
};

// The whole number text stands for, or fallback when it is none.
int IntOf(std::string_view text, int fallback)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

bool Hit(const TvezComponent& object, int x, int y, Extended scale, Extended offsetX, Extended offsetY)
{
    const Extended left = object.GetAbsLeft();
    const Extended top = object.GetAbsTop();
    const int x1 = vezRound(left * scale + offsetX);
    const int y1 = vezRound(top * scale + offsetY);
    const int x2 = vezRound((left + object.GetWidth()) * scale + offsetX);
    const int y2 = vezRound((top + object.GetHeight()) * scale + offsetY);
    return x >= x1 && x < x2 && y >= y1 && y < y2;
}

}

void TvezPreviewPages::DrawPage(int index, TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX,
    Extended offsetY)
{
    // Held for the whole call: an object's drawing may build other pages
    // and so evict this one from the cache.
    const std::shared_ptr<TvezReportPage> page = GetPage(index);
    if (!page)
        return;
    TMirroredMargins mirrored(*page, index);
    const bool printer = TvezDrawText::IsPrinter(canvas);
    const bool everything = canvas.GetIsMetafile();
    if (!printer) {
        canvas.SaveClip();
        canvas.IntersectClipRect(Rect(vezRound(offsetX), vezRound(offsetY),
            vezRound(page->GetPaperWidth() * vez01cm * scaleX + offsetX) - 1,
            vezRound(page->GetPaperHeight() * vez01cm * scaleY + offsetY) - 1));
    }
    TScopeExit clip([&] {
        if (!printer)
            canvas.RestoreClip();
    });

    page->Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    offsetX += page->GetLeftMargin() * vez01cm * scaleX;
    offsetY += page->GetTopMargin() * vez01cm * scaleY;

    const int totalPages = GetCount();
    for (TvezComponent* object : page->GetAllObjects()) {
        auto* view = ObjectCast<TvezView*>(object);
        if (!view)
            continue;
        const Extended left = view->GetAbsLeft();
        const Extended top = view->GetAbsTop();
        const TRect around = Rect(vezRound(left * scaleX) - VisibleSlack + vezRound(offsetX),
            vezRound(top * scaleY) - VisibleSlack + vezRound(offsetY),
            vezRound((left + view->GetWidth()) * scaleX + VisibleSlack) + vezRound(offsetX),
            vezRound((top + view->GetHeight()) * scaleY + VisibleSlack) + vezRound(offsetY));
        if (!everything && !printer && !canvas.RectVisible(around))
            continue;
        if (printer && !view->GetPrintable())
            continue;
        if (auto* memo = ObjectCast<TvezCustomMemoView*>(view)) {
            memo->SetMacroTotalPages(totalPages);
            memo->SetMacroCopyNo(GetCopyNo());
            memo->SetPrinterScale(GetPrintScale());
        }
        view->SetIsPrinting(printer);
        TScopeExit printed([&] { view->SetIsPrinting(false); });
        view->Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    }
}

void TvezPreviewPages::OpenLink(const std::string& url)
{
    TvezCustomPreview* preview = Report() ? Report()->GetPreview() : nullptr;
    if (url[0] == '@') {
        if (preview)
            preview->SetPageNo(IntOf(url.substr(1), 1));
    } else if (url[0] == '#') {
        const std::string name = url.substr(1);
        TvezXMLItem* anchor = FindAnchor(name);
        if (anchor && preview)
            preview->SetPosition(GetAnchorPage(name), IntOf(anchor->GetProp("top", TvezXMLCodePage::Cp1251), 0));
    } else if (IsShellLink(url)) {
        ShellOpen(url);
    }
}

void TvezPreviewPages::ObjectOver(int index, int x, int y, TMouseButton button, TShiftState shift, Extended scale,
    Extended offsetX, Extended offsetY, bool click, TCursor& cursor)
{
    if (index < 0 || index >= GetCount() || EngineRunning())
        return;
    TvezReport* report = Report();
    // Held for the whole call: the click script may repaint the preview,
    // which builds other pages and evicts this one from the cache, and the
    // page it changed is stored back afterwards.
    const std::shared_ptr<TvezReportPage> page = GetPage(index);
    if (!page)
        return;
    offsetX += (MarginsMirrored(*page, index) ? page->GetRightMargin() : page->GetLeftMargin()) * vez01cm * scale;
    offsetY += page->GetTopMargin() * vez01cm * scale;
    if (report)
        report->SetProgressMessage("");

    const std::vector<TvezComponent*> objects = page->GetAllObjects();
    TvezGroupHeader* drill = nullptr;
    TvezView* hit = nullptr;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        TvezComponent* object = *it;
        if (!Hit(*object, x, y, scale, offsetX, offsetY))
            continue;
        if (auto* header = ObjectCast<TvezGroupHeader*>(object)) {
            if (header->GetDrillDown()) {
                drill = header;
                break;
            }
        }
        auto* view = ObjectCast<TvezView*>(object);
        if (!view)
            continue;
        auto* parent = ObjectCast<TvezGroupHeader*>(view->GetParent());
        if (parent && parent->GetDrillDown())
            drill = parent;
        else
            hit = view;
        break;
    }

    if (hit) {
        const std::string url = hit->GetURL();
        if (hit->GetCursor() != 0)
            cursor = hit->GetCursor();
        if (!url.empty()) {
            if (report)
                report->SetProgressMessage(url);
            if (hit->GetCursor() == 0)
                cursor = crHandPoint;
        }
        if (click) {
            if (!url.empty())
                OpenLink(url);
            if (report) {
                bool modified = false;
                report->DoPreviewClick(hit, button, shift, modified);
                if (modified) {
                    ModifyPage(index, page.get());
                    if (TvezCustomPreview* preview = report->GetPreview())
                        preview->Invalidate();
                }
            }
        } else if (report && report->OnMouseOverObject) {
            report->OnMouseOverObject(hit);
        }
    } else if (drill) {
        cursor = crHandPoint;
        if (click && button == mbLeft && report) {
            TStringList& state = report->GetDrillState();
            const std::string key = drill->GetName() + "." + std::to_string(drill->GetTag());
            const int at = state.IndexOf(key);
            if (at >= 0)
                state.Delete(at);
            else
                state.Add(key);
            if (TvezCustomPreview* preview = report->GetPreview())
                preview->RefreshReport();
        }
    }
}

namespace {

// The prepared pages as printing sees them.
class TPrintedPreviewPages final : public IvezPrintedPages {
public:
    explicit TPrintedPreviewPages(TvezPreviewPages& pages)
        : FPages(pages)
    {
    }
    int GetCount() override { return FPages.GetCount(); }
    std::shared_ptr<TvezReportPage> GetPage(int index) override { return FPages.GetPage(index); }
    void DrawPage(int index, TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX,
        Extended offsetY) override
    {
        FPages.DrawPage(index, canvas, scaleX, scaleY, offsetX, offsetY);
    }
    void ClearPageCache() override { FPages.ClearPageCache(); }
    void SetCopyNo(int value) override { FPages.SetCopyNo(value); }
    void SetPrintScale(Extended value) override { FPages.SetPrintScale(value); }
    int GetPreviewPageNo() override { return FPages.GetPreviewPageNo(); }

private:
    TvezPreviewPages& FPages;
};

}

bool TvezPreviewPages::Print()
{
    TvezReport* report = Report();
    if (!report)
        return false;
    TPrintedPreviewPages printed(*this);
    return vezPrintPreparedPages(*report, printed);
}

bool TvezPreviewPages::Export(TvezCustomExportFilter* filter)
{
    SetCopyNo(0);
    if (!filter)
        return false;
    TvezReport* report = Report();
    filter->SetReport(GetReport());
    if (filter->GetShowDialog() && filter->ShowModal() != mrOk)
        return false;
    if (filter->GetCurPage()) {
        TvezCustomPreview* preview = report ? report->GetPreview() : nullptr;
        filter->SetPageNumbers(preview ? std::to_string(GetPreviewPageNo()) : "1");
    }

    bool result = true;
    if (GetReport())
        GetReport()->SetTerminated(false);
    TStringList pageNumbers;
    vezParsePageNumbers(filter->GetPageNumbers(), pageNumbers, GetCount());
    TBitmap measure(1, 1);
    const bool dotMatrix = filter == vezDotMatrixExport;
    if (dotMatrix && report && report->OnPrintReport)
        report->OnPrintReport(report);
    try {
        // A filter that declines to start has written nothing: that is no
        // success either.
        result = ExportPages(*filter, pageNumbers, measure);
    } catch (const Exception& e) {
        result = false;
        if (GetReport()) {
            GetReport()->GetErrors().SetText(e.Message());
            vezCommonErrorHandler(
                GetReport(), vezResources().Get("clErrors") + "\r\n" + GetReport()->GetErrors().GetText());
        }
    }
    if (dotMatrix && report && report->OnAfterPrintReport)
        report->OnAfterPrintReport(report);
    return result;
}

bool TvezPreviewPages::ExportPages(TvezCustomExportFilter& filter, const TStringList& pageNumbers, TBitmap& measure)
{
    filter.SetOutputFailed(false);
    filter.SetAbandoned(false);
    // A stream given to the filter is cut back to here when the export
    // does not end whole: the caller's bytes before it stay, none after.
    TStream* target = filter.GetStream();
    const int64_t targetStart = target ? target->GetPosition() : 0;
    if (!filter.Start())
        return false;
    TvezReport* report = Report();
    TvezCustomPreview* preview = report ? report->GetPreview() : nullptr;
    if (preview) {
        preview->Invalidate();
        preview->Lock();
    }
    const bool progress = filter.GetShowProgress() && report;
    if (progress)
        report->InternalOnProgressStart(TvezProgressType::ptExporting);
    auto finished = [&] {
        if (preview) {
            preview->HideMessage();
            preview->Unlock();
            preview->Invalidate();
        }
        if (progress)
            report->InternalOnProgressStop(TvezProgressType::ptExporting);
    };
    // A run that did not go through every page leaves nothing behind: the
    // filter drops what it wrote, the stream loses what was added. Called
    // while an exception unwinds too, so nothing may escape.
    auto cutStream = [&]() noexcept {
        if (!target)
            return;
        try {
            target->SetSize(targetStart);
            target->SetPosition(targetStart);
        } catch (...) {
            // A stream that cannot be cut keeps the added bytes; the export
            // still answers false.
        }
    };
    auto abandon = [&]() noexcept {
        filter.SetAbandoned(true);
        try {
            filter.Finish();
        } catch (...) {
            // What the filter held is released by its own destructors.
        }
        cutStream();
    };
    bool stopped = false;
    {
        const int unwinding = std::uncaught_exceptions();
        TScopeExit onThrow([&] {
            if (std::uncaught_exceptions() > unwinding) {
                try {
                    finished();
                } catch (...) {
                    // The exception under way is the one to report.
                }
                abandon();
            }
        });
        for (int i = 0; i < GetCount(); ++i) {
            if (pageNumbers.Count() == 0 || pageNumbers.IndexOf(std::to_string(i + 1)) >= 0)
                ExportPage(filter, i, measure);
            if (GetReport() && GetReport()->GetTerminated()) {
                stopped = true;
                break;
            }
            if (Application)
                Application->ProcessMessages();
        }
    }
    finished();
    if (stopped) {
        abandon();
        return false;
    }
    // Finish writes what the filter kept until the end: a failure there
    // has been reported by the filter and makes the export fail, and so
    // does the user's Cancel of that writing, which leaves nothing written.
    filter.Finish();
    if (filter.GetAbandoned()) {
        cutStream();
        return false;
    }
    return !filter.GetOutputFailed();
}

void TvezPreviewPages::ExportPage(TvezCustomExportFilter& filter, int index, TBitmap& measure)
{
    const std::shared_ptr<TvezReportPage> page = PassingPage(index);
    if (!page)
        return;
    TvezReport* report = Report();
    if (filter.GetShowProgress() && report)
        report->InternalOnProgress(TvezProgressType::ptExporting, index + 1);
    const bool preview = report && report->GetPreview();
    // A page the preview has built stays in the cache: whatever happens it
    // must leave unshifted, and without a preview no built page is kept.
    TScopeExit unshift([&] {
        page->SetLeft(0);
        page->SetTop(0);
        if (!preview)
            ClearPageCache();
    });
    filter.StartPage(page.get(), index);
    // The page is finished however its objects went; a page whose export
    // failed is finished quietly, the failure under way being the one to
    // report (a filter that writes at FinishPage must not end the program
    // by throwing out of the unwinding).
    bool objectsDone = false;
    TScopeExit finishPage([&] {
        if (objectsDone)
            return;
        try {
            filter.FinishPage(page.get(), index);
        } catch (...) {
            // The export is abandoned with the failure already under way.
        }
    });

    const Extended leftMargin = MarginsMirrored(*page, index) ? page->GetRightMargin() : page->GetLeftMargin();
    page->SetLeft(leftMargin * vez01cm);
    page->SetTop(page->GetTopMargin() * vez01cm);

    {
        TvezPictureView background(nullptr);
        background.SetName(vezPageBackgroundName);
        background.SetColor(page->GetColor());
        background.SetFrame(page->GetFrame());
        background.SetPicture(page->GetBackPicture());
        background.SetStretched(true);
        background.SetKeepAspectRatio(false);
        background.SetBounds(page->GetLeft(), page->GetTop(),
            page->GetWidth() - (page->GetLeftMargin() + page->GetRightMargin()) * vez01cm,
            page->GetHeight() - (page->GetTopMargin() + page->GetBottomMargin()) * vez01cm);
        filter.ExportObject(&background);
    }

    const bool suppress = filter.GetSuppressPageHeadersFooters();
    const int last = GetCount() - 1;
    for (TvezComponent* band : std::vector<TvezComponent*>(page->GetObjects())) {
        if (suppress && index != 0 && ObjectCast<TvezPageHeader*>(band))
            continue;
        if (suppress && index != last && ObjectCast<TvezPageFooter*>(band))
            continue;
        ExportObject(filter, band, measure);
        for (TvezComponent* child : std::vector<TvezComponent*>(band->GetObjects()))
            ExportObject(filter, child, measure);
    }
    objectsDone = true;
    filter.FinishPage(page.get(), index);
}

void TvezPreviewPages::ExportObject(TvezCustomExportFilter& filter, TvezComponent* object, TBitmap& measure)
{
    if (auto* memo = ObjectCast<TvezCustomMemoView*>(object)) {
        if (memo->GetHighlight().GetActive())
            memo->SetFont(memo->GetHighlight().GetFont());
        memo->SetMacroTotalPages(GetCount());
        memo->SetMacroCopyNo(1);
        memo->ExtractMacros();
        // Drawing an object of free width works its width out.
        if (memo->GetAutoWidth())
            memo->Draw(measure.GetCanvas(), 1, 1, 0, 0);
    }
    filter.ExportObject(object);
}
