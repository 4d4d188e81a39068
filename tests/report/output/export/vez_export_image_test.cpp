/*
 * Runs the BMP, TIFF, JPEG and GIF export filters over real report pages and checks the pictures
 * they write. A test builds pages, passes them through the filter in the driver's order, and reads
 * the result back from a file or a memory stream. Where whole pictures are compared, the expected
 * one comes from drawing the same views straight onto a bitmap. The fixture starts the report
 * engine, registers a stub for the prepared pages, and undoes this in reverse order. The stub's
 * page count is shared static state, so a test with several pages sets it before driving the
 * filter.
 */
#include "report/output/export/vez_export_image.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dib_pixels.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_startup.h"
#include "report/core/registry/design_registries.h"
#include "report/core/registry/export_filter_registry.h"
#include "report/output/export/vez_export_texts.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Prepared pages that only say how many there are.
class TCountedPages final : public TvezCustomPreviewPages {
public:
    using TvezCustomPreviewPages::TvezCustomPreviewPages;
    int GetCount() override { return Count; }
    // Static because the factory registered by the fixture makes the object, which leaves a test
    // no instance to set the count on. The value outlives a test, so the fixture puts it back to 1
    // each time.
    static inline int Count { 1 };
};

// A page and the objects the export driver hands over for it.
struct TTestPage {
    TvezReportPage* Page { nullptr };
    // Exported and drawn in this order, so a later view covers an earlier one. The pointers own
    // nothing: memos are made with the page as their owner, and backgrounds are held by the
    // fixture.
    std::vector<TvezView*> Objects;
};

// One output format as the tests loop over it. Extension includes the dot, so it can be appended
// to a bare name, and Format is the name the decoder must report for the written file.
struct TImageKind {
    std::string Name;
    // Gives a new filter on each call, so options set for one format or test do not carry over to
    // the next.
    std::function<std::unique_ptr<TvezCustomImageExport>()> Make;
    std::string Extension;
    std::string Format;
};

std::vector<TImageKind> ImageKinds()
{
    // The order matters: the mail export test takes entry 3 as the GIF kind. Add a new kind at the
    // end, or change that index with it.
    return {
        { "BMP", [] { return std::make_unique<TvezBMPExport>(); }, ".bmp", "BMP" },
        { "TIFF", [] { return std::make_unique<TvezTIFFExport>(); }, ".tif", "TIFF" },
        { "JPEG", [] { return std::make_unique<TvezJPEGExport>(); }, ".jpg", "JPEG" },
        { "GIF", [] { return std::make_unique<TvezGIFExport>(); }, ".gif", "GIF" },
    };
}

// Gives each test a started engine, an empty report and scripted dialogs. Tests that need a report
// on the filter set it themselves; several leave it out, and the filter has to work without one.
class ImageExport : public testing::Test {
protected:
    ImageExport()
    {
        vezInitialize();
        vezExportInitialize();
        TCountedPages::Count = 1;
        vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TCountedPages>(&report); });
        Report = std::make_unique<TvezReport>(nullptr);
    }
    ~ImageExport() override
    {
        // The cleanup is written out because members are destroyed after this body has run, which
        // would be after vezFinalize. The loose views go first, then the report with its pages,
        // then the registered factory, and the engine last.
        Loose.clear();
        Report.reset();
        vezSetPreviewPagesClass(nullptr);
        vezFinalize();
    }

    // A page of the size in millimetres with a filled, framed text object
    // whose colour tells the page.
    TTestPage AddPage(Extended width, Extended height, TColor fill)
    {
        TTestPage page;
        page.Page = new TvezReportPage(Report.get());
        page.Page->SetPaperWidth(width);
        page.Page->SetPaperHeight(height);
        // The text covers x 20 to 140 and y 16 to 46 at scale 1. Tests pick their sample points
        // from these numbers, so moving the object means checking those points again.
        page.Objects.push_back(Memo(page, u"Страница", 20, 16, 120, 30, fill));
        return page;
    }

    // Makes the memo on the page but does not put it in page.Objects. The caller has to push the
    // returned pointer, or the memo is neither exported nor drawn into the expected picture.
    TvezMemoView* Memo(TTestPage& page, const std::u16string& text, Extended left, Extended top, Extended width,
        Extended height, TColor fill)
    {
        auto* memo = new TvezMemoView(page.Page);
        memo->CreateUniqueName();
        memo->SetBounds(left, top, width, height);
        memo->SetColor(fill);
        memo->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
        memo->SetText(text);
        return memo;
    }

    // The page background the prepared pages put first on a page; each
    // page has its own, outside the report, as rebuilt pages do.
    TvezView* Background(TTestPage& page, TColor color)
    {
        auto* view = Loose.emplace_back(std::make_unique<TvezPictureView>(nullptr)).get();
        view->SetName("_pagebackground");
        view->SetBounds(0, 0, page.Page->GetWidth(), page.Page->GetHeight());
        view->SetColor(color);
        // Put in front of the objects already there, so that it is drawn first and does not paint
        // over them.
        page.Objects.insert(page.Objects.begin(), view);
        return view;
    }

    // Runs the filter as the export driver does.
    static bool Drive(TvezCustomImageExport& filter, const std::vector<TTestPage>& pages)
    {
        // A filter that refuses to start gets no further calls, not even Finish. An exception from
        // a later step also leaves at once and skips the rest, so tests that look at the filter
        // after a throw see what it cleaned up by itself.
        if (!filter.Start())
            return false;
        for (size_t i = 0; i < pages.size(); ++i) {
            filter.StartPage(pages[i].Page, static_cast<int>(i));
            for (TvezView* view : pages[i].Objects)
                filter.ExportObject(view);
            filter.FinishPage(pages[i].Page, static_cast<int>(i));
        }
        filter.Finish();
        return true;
    }

    // The pages drawn below each other on a white 24-bit bitmap at scale,
    // as the pictures should show them.
    static std::unique_ptr<TBitmap> Drawn(const std::vector<TTestPage>& pages, Extended scale)
    {
        // The picture is as wide as the widest page and as tall as all pages together. Each height
        // is rounded before it is added: three pages of 60 by 40 mm are 227 by 151 pixels each and
        // give 227 by 453.
        int width = 0, height = 0;
        for (const TTestPage& page : pages) {
            width = std::max(width, static_cast<int>(std::nearbyint(page.Page->GetWidth() * scale)));
            height += static_cast<int>(std::nearbyint(page.Page->GetHeight() * scale));
        }
        auto bitmap = std::make_unique<TBitmap>(width, height);
        bitmap->SetPixelFormat(pf24bit);
        int y = 0;
        for (const TTestPage& page : pages) {
            for (TvezView* view : page.Objects)
                view->Draw(bitmap->GetCanvas(), scale, scale, 0, y);
            // Moves down by the same rounded height that went into the sum above. Adding unrounded
            // heights here would let the pages drift from their places in the exported picture.
            y += static_cast<int>(std::nearbyint(page.Page->GetHeight() * scale));
        }
        return bitmap;
    }

    // What the file holds against what was drawn: exact but for JPEG,
    // and GIF cut to its palette as the writer cuts it.
    static void ExpectShows(const TImageKind& kind, const std::string& path, const std::unique_ptr<TBitmap>& drawn)
    {
        SCOPED_TRACE(path);
        // The file is decoded by a separate library rather than by the platform's own bitmap code,
        // so a mistake shared by writer and reader cannot hide.
        const TRgbPicture read = DecodedByPil(path);
        EXPECT_EQ(read.Format, kind.Format);
        // A GIF holds at most 256 colours, so the drawn bitmap is first reduced to 8 bits per
        // pixel. Comparing with the full 24-bit drawing would report the palette reduction as an
        // error.
        const TRgbPicture want = kind.Format == "GIF" ? FromDib(GetDibPixels(*drawn, 8)) : FromBitmap(*drawn);
        const TPictureDifference d = Compare(read, want);
        // The sizes are settled first, since a pixel comparison means nothing between pictures of
        // different size. The assertion leaves this helper only; the calling test goes on.
        ASSERT_TRUE(d.SameSize) << read.Width << "x" << read.Height << " against " << want.Width << "x" << want.Height;
        if (kind.Format == "JPEG") {
            // JPEG loses detail, so the average difference per colour channel may reach almost 3
            // instead of having to be zero.
            EXPECT_LT(d.MeanChannel, 3.0);
        } else {
            EXPECT_EQ(d.Differing, 0u);
        }
    }

    std::unique_ptr<TvezReport> Report;
    std::vector<std::unique_ptr<TvezView>> Loose;
    TScriptedDialogs Dialogs;
};

TEST_F(ImageExport, SeparateFilesCarryThePageNumberAndOnePictureHoldsEveryPage)
{
    std::vector<TTestPage> pages { AddPage(60, 40, clRed), AddPage(60, 40, clLime), AddPage(60, 40, clBlue) };
    // Kept equal to the number of pages given to Drive, so that the report's prepared pages and
    // the driver agree.
    TCountedPages::Count = 3;
    for (const TImageKind& kind : ImageKinds()) {
        SCOPED_TRACE(kind.Name);
        TTempFolder folder;
        auto filter = kind.Make();
        filter->SetReport(Report.get());
        filter->SetFileName(folder.File("report" + kind.Extension));
        ASSERT_TRUE(Drive(*filter, pages));
        for (int n = 1; n <= 3; ++n) {
            // The page number goes between the name and the extension and counts from 1, while
            // Drive passes page indexes from 0: "report.bmp" becomes "report.1.bmp" to
            // "report.3.bmp".
            const std::string path = folder.File("report." + std::to_string(n) + kind.Extension);
            ASSERT_TRUE(std::filesystem::exists(path)) << path;
            ExpectShows(kind, path, Drawn({ pages[static_cast<size_t>(n - 1)] }, 1));
        }
        // With separate files the name as given must not appear as a file of its own.
        EXPECT_FALSE(std::filesystem::exists(folder.File("report" + kind.Extension)));

        TTempFolder single;
        // The same filter is driven a second time with the option changed, which also shows that
        // nothing from the first run remains in it. The new folder makes the count of one file
        // meaningful.
        filter->SetSeparateFiles(false);
        filter->SetFileName(single.File("report" + kind.Extension));
        ASSERT_TRUE(Drive(*filter, pages));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(single.Path()), {}), 1);
        ExpectShows(kind, single.File("report" + kind.Extension), Drawn(pages, 1));
        // Kept to be looked at, as window tests keep their pictures.
        std::filesystem::copy_file(single.File("report" + kind.Extension),
            testing::TempDir() + "picture_export" + kind.Extension, std::filesystem::copy_options::overwrite_existing);
        // The working bitmap must be gone after Finish, or a filter kept by an application would
        // hold the whole tall picture.
        EXPECT_EQ(filter->GetBitmap(), nullptr);
    }
}

TEST_F(ImageExport, AFilterWorkingForTheMailExportWritesOnePicture)
{
    std::vector<TTestPage> pages { AddPage(60, 40, clRed), AddPage(60, 40, clLime) };
    TCountedPages::Count = 2;
    TTempFolder folder;
    TvezGIFExport filter;
    filter.SetReport(Report.get());
    filter.SetSlaveExport(true);
    // The option itself stays on. Working as a slave overrides it for the run, so the mailed file
    // keeps its plain name and holds both pages.
    ASSERT_TRUE(filter.GetSeparateFiles());
    filter.SetFileName(folder.File("mailed.gif"));
    ASSERT_TRUE(Drive(filter, pages));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    ExpectShows(ImageKinds()[3], folder.File("mailed.gif"), Drawn(pages, 1));
}

TEST_F(ImageExport, WithoutAFileOrStreamNothingStartsAndANameWithoutFolderGoesToTheDefaultPath)
{
    TTempFolder folder;
    TvezBMPExport filter;
    filter.SetReport(Report.get());
    // Neither a file name nor a stream is set yet. The refusal leaves the filter usable, as the
    // same object is given a name below and then runs.
    EXPECT_FALSE(filter.Start());
    filter.SetFileName("plain.bmp");
    filter.SetDefaultPath(folder.Path());
    std::vector<TTestPage> pages { AddPage(30, 20, clRed) };
    ASSERT_TRUE(Drive(filter, pages));
    // The number is added even when there is a single page.
    EXPECT_TRUE(std::filesystem::exists(folder.File("plain.1.bmp")));

    TMemoryStream stream;
    TvezBMPExport streamed;
    streamed.SetStream(&stream);
    streamed.SetSeparateFiles(false);
    // With a stream as target there is nothing to ask the user, so the call answers mrOk at once.
    // The empty list of forms further down confirms that no dialog was opened.
    EXPECT_EQ(streamed.ShowModal(), mrOk);
    ASSERT_TRUE(Drive(streamed, pages));
    // Every BMP file starts with the two letters BM, which is enough here to tell that the picture
    // went to the stream.
    EXPECT_EQ(stream.Bytes().substr(0, 2), "BM");
    EXPECT_TRUE(Dialogs.Forms.empty());
}

// 1123-pixel pages, narrow to keep the pictures small.
TEST_F(ImageExport, TheTallPictureStopsAt30000PixelsAndSaysWhichPageIsCut)
{
    struct TCase {
        int Pages;
        int Height;
        std::string Error;
    };
    // Twenty pages give 20 * 1123 = 22460 pixels and fit. Thirty would need 33690: page 27 starts
    // at 26 * 1123 = 29198 and would end at 30321, so it is the first one cut and the one the
    // message names.
    const TCase cases[] = {
        { 20, 22460, "" },
        { 30, 30000, "Рисунок не выше 30000 точек: страница 27 и следующие за ней в него не помещаются" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pages);
        // Both cases share the fixture's report, so a message left by one would be counted in the
        // other.
        Report->GetErrors().Clear();
        std::vector<TTestPage> pages;
        for (int i = 0; i < c.Pages; ++i) {
            pages.push_back(AddPage(5, 297.1, clRed));
            ASSERT_EQ(std::nearbyint(pages.back().Page->GetHeight()), 1123);
        }
        TCountedPages::Count = c.Pages;
        TMemoryStream stream;
        TvezBMPExport filter;
        filter.SetReport(Report.get());
        filter.SetSeparateFiles(false);
        filter.SetStream(&stream);
        // Reaching the limit is no failure: the export runs to its end and leaves a message in the
        // report's error list.
        ASSERT_TRUE(Drive(filter, pages));
        TBitmap read;
        ASSERT_TRUE(read.LoadFromBytes(stream.Bytes()));
        EXPECT_EQ(read.GetHeight(), c.Height);
        // The list ends each line with a carriage return and line feed, so the expected text needs
        // them as well, while an empty list gives an empty text.
        EXPECT_EQ(Report->GetErrors().GetText(), c.Error.empty() ? "" : c.Error + "\r\n");
        // The last page that fits starts where it should.
        const int lastTop = (std::min(c.Pages, 27) - 1) * 1123;
        EXPECT_NE(read.GetPixel(20, lastTop + 20), clWhite);
    }
}

TEST_F(ImageExport, CroppingCutsToTheObjectsButNotToTheBackgroundAndKeepsAnEmptyPage)
{
    struct TCase {
        std::string Name;
        std::vector<TRect> Objects;
        int Width;
        int Height;
        // The colour near the picture's top left corner.
        TColor Corner;
    };
    // Serves to get the page size in pixels; it is not exported itself.
    TTestPage probe = AddPage(60, 40, clRed);
    const int pageWidth = static_cast<int>(std::nearbyint(probe.Page->GetWidth()));
    const int pageHeight = static_cast<int>(std::nearbyint(probe.Page->GetHeight()));
    // The cut runs from the smallest left and top to the largest right and bottom, plus one pixel:
    // 150 - 50 + 1 = 101 wide for one object, and 150 - 10 + 1 = 141 for two. In the last case the
    // left edge -40 is moved to 0, giving 30 + 1 = 31, and the bottom stops at the page's own
    // edge.
    const TCase cases[] = {
        { "one object", { Rect(50, 40, 150, 70) }, 101, 31, clRed },
        { "two objects", { Rect(50, 40, 150, 70), Rect(10, 100, 30, 120) }, 141, 81, clSilver },
        { "only the background", {}, pageWidth, pageHeight, clSilver },
        { "an object beyond the page's left and bottom", { Rect(-40, 100, 30, 400) }, 31, pageHeight - 100, clRed },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built by hand because AddPage would add its own text object and so change the area to
        // cut to.
        TTestPage page { new TvezReportPage(Report.get()), {} };
        page.Page->SetPaperWidth(60);
        page.Page->SetPaperHeight(40);
        Background(page, clSilver);
        for (const TRect& r : c.Objects)
            page.Objects.push_back(Memo(page, u"", r.Left, r.Top, r.Width(), r.Height(), clRed));
        TMemoryStream stream;
        TvezBMPExport filter;
        filter.SetReport(Report.get());
        filter.SetCropImages(true);
        filter.SetStream(&stream);
        ASSERT_TRUE(Drive(filter, { page }));
        TBitmap read;
        ASSERT_TRUE(read.LoadFromBytes(stream.Bytes()));
        EXPECT_EQ(read.GetWidth(), c.Width);
        EXPECT_EQ(read.GetHeight(), c.Height);
        // For two objects this pixel is page point 15, 45: left of the first object and above the
        // second, so the background shows. For one object it is 55, 45, inside the red.
        EXPECT_EQ(read.GetPixel(5, 5), c.Corner);
    }
}

TEST_F(ImageExport, ResolutionScalesThePictureAndAbsurdValuesAreClamped)
{
    struct TCase {
        int Resolution;
        Extended Scale;
    };
    // The scale is the resolution divided by 96. Zero and negative values are raised to 1, and
    // 100000 is lowered to 1200, which gives 1200 / 96 = 12.5.
    const TCase cases[] = { { 192, 2 }, { 48, 0.5 }, { 0, 1.0L / 96 }, { -5, 1.0L / 96 }, { 100000, 12.5 } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Resolution);
        TTestPage page = AddPage(10, 8, clRed);
        TMemoryStream stream;
        TvezBMPExport filter;
        filter.SetResolution(c.Resolution);
        filter.SetStream(&stream);
        ASSERT_TRUE(Drive(filter, { page }));
        EXPECT_EQ(filter.GetScaleFactor(), c.Scale);
        TBitmap read;
        ASSERT_TRUE(read.LoadFromBytes(stream.Bytes()));
        // At scale 1/96 the page of about 38 by 30 pixels rounds to 0 each way, and the picture
        // must still have one pixel.
        EXPECT_EQ(read.GetWidth(), std::max(1, static_cast<int>(std::nearbyint(page.Page->GetWidth() * c.Scale))));
        EXPECT_EQ(read.GetHeight(), std::max(1, static_cast<int>(std::nearbyint(page.Page->GetHeight() * c.Scale))));
    }
}

// A page 800 mm wide at 1200 dots per inch would be 37,795 pixels wide: each
// picture side stops at 30,000, for one picture per page and for the tall
// one alike, and what fits is drawn.
TEST_F(ImageExport, NoPictureSideIsLongerThan30000Pixels)
{
    for (bool separate : { true, false }) {
        SCOPED_TRACE(separate);
        TTestPage page = AddPage(800, 12, clRed);
        TMemoryStream stream;
        TvezBMPExport filter;
        filter.SetResolution(1200);
        filter.SetSeparateFiles(separate);
        filter.SetStream(&stream);
        ASSERT_TRUE(Drive(filter, { page }));
        TBitmap read;
        ASSERT_TRUE(read.LoadFromBytes(stream.Bytes()));
        EXPECT_EQ(read.GetWidth(), 30000);
        EXPECT_EQ(read.GetHeight(), static_cast<int>(std::nearbyint(page.Page->GetHeight() * 12.5)));
        // At scale 12.5 the text object covers x 250 to 1750 and y 200 to 575. The point lies near
        // its far corner, so it would be white if the capped picture had been shrunk or left
        // undrawn.
        EXPECT_EQ(read.GetPixel(1700, 550), clRed);
    }
}

TEST_F(ImageExport, OnlyPrintableViewsAreDrawn)
{
    TTestPage page = AddPage(60, 40, clRed);
    // Three things must be passed over: a view that is not printable, a component that is no view,
    // and nil. Each goes through ExportObject between the usual StartPage and FinishPage.
    page.Objects.front()->SetPrintable(false);
    TvezReportPage other(nullptr);
    TMemoryStream stream;
    TvezBMPExport filter;
    filter.SetStream(&stream);
    filter.SetCropImages(true);
    ASSERT_TRUE(filter.Start());
    filter.StartPage(page.Page, 0);
    filter.ExportObject(page.Objects.front());
    filter.ExportObject(&other);
    filter.ExportObject(nullptr);
    filter.FinishPage(page.Page, 0);
    filter.Finish();
    TBitmap read;
    ASSERT_TRUE(read.LoadFromBytes(stream.Bytes()));
    // Cropping is on, but no view was accepted that could set an area, so the page keeps its full
    // width.
    EXPECT_EQ(read.GetWidth(), static_cast<int>(std::nearbyint(page.Page->GetWidth())));
    // Every seventh pixel each way is enough to hit the text object of 120 by 30 pixels if it had
    // been drawn.
    for (int y = 0; y < read.GetHeight(); y += 7)
        for (int x = 0; x < read.GetWidth(); x += 7)
            ASSERT_EQ(read.GetPixel(x, y), clWhite);
}

TEST_F(ImageExport, MonochromePicturesHoldOnlyBlackAndWhite)
{
    TTestPage page = AddPage(60, 40, clYellow);
    page.Objects.push_back(Memo(page, u"", 100, 80, 60, 40, clNavy));
    for (const TImageKind& kind : ImageKinds()) {
        // GIF is left out; the check covers the other three formats.
        if (kind.Format == "GIF")
            continue;
        SCOPED_TRACE(kind.Name);
        TTempFolder folder;
        auto filter = kind.Make();
        filter->SetMonochrome(true);
        filter->SetFileName(folder.File("mono" + kind.Extension));
        ASSERT_TRUE(Drive(*filter, { page }));
        const TRgbPicture read = DecodedByPil(folder.File("mono.1" + kind.Extension));
        ASSERT_EQ(read.Format, kind.Format);
        auto gray = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
        // The yellow fill is bright, the navy one dark.
        EXPECT_GT(gray(read.At(60, 30)), 3u * 200);
        EXPECT_LT(gray(read.At(130, 100)), 3u * 55);
        if (kind.Format != "JPEG") {
            for (uint32_t c : read.Pixels)
                ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << std::hex << c;
        }
    }
}

TEST_F(ImageExport, WriteErrorsFollowTheSilentModeAndBmpErrorsReachTheCaller)
{
    TTestPage page = AddPage(20, 20, clRed);
    const std::string missing = "/nonexistent-folder/picture";
    for (const TImageKind& kind : ImageKinds()) {
        SCOPED_TRACE(kind.Name);
        auto filter = kind.Make();
        filter->SetReport(Report.get());
        filter->SetFileName(missing + kind.Extension);
        if (kind.Format == "BMP") {
            // BMP is the exception among the formats: its write error is thrown to the caller
            // without regard to the silent mode. The bitmap must be released even though Finish
            // may not have been reached.
            EXPECT_THROW(Drive(*filter, { page }), Exception);
            EXPECT_EQ(filter->GetBitmap(), nullptr);
            continue;
        }
        Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Report->GetErrors().Clear();
        // The run still counts as done. In this mode the failure shows up as one line in the error
        // list, naming the numbered file rather than the name that was set.
        EXPECT_TRUE(Drive(*filter, { page }));
        ASSERT_EQ(Report->GetErrors().Count(), 1);
        EXPECT_NE(Report->GetErrors().Get(0).find(missing + ".1" + kind.Extension), std::string::npos);

        Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simMessageBoxes);
        Dialogs.Boxes.clear();
        EXPECT_TRUE(Drive(*filter, { page }));
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_NE(Dialogs.Boxes[0].Text.find(missing), std::string::npos);

        Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simReThrow);
        // The third mode passes the exception on, and here too the filter has to drop its bitmap
        // on the way out.
        EXPECT_THROW(Drive(*filter, { page }), Exception);
        EXPECT_EQ(filter->GetBitmap(), nullptr);
    }
}

TEST_F(ImageExport, FiltersAreListedWithTheirTextsWhenMadeWithAnOwner)
{
    TComponent owner(nullptr);
    // Making a filter with an owner is what enters it in the registry. The owner also frees the
    // four filters at the end of the test, so they are not deleted here.
    auto* bmp = new TvezBMPExport(&owner);
    auto* tiff = new TvezTIFFExport(&owner);
    auto* jpeg = new TvezJPEGExport(&owner);
    auto* gif = new TvezGIFExport(&owner);
    std::vector<TvezCustomExportFilter*> listed;
    for (int i = 0; i < vezExportFilters().GetCount(); ++i)
        listed.push_back(vezExportFilters().GetExportFilterItem(i)->Filter);
    for (TvezCustomExportFilter* f : { static_cast<TvezCustomExportFilter*>(bmp), static_cast<TvezCustomExportFilter*>(tiff),
             static_cast<TvezCustomExportFilter*>(jpeg), static_cast<TvezCustomExportFilter*>(gif) })
        EXPECT_NE(std::find(listed.begin(), listed.end(), f), listed.end());
    EXPECT_EQ(bmp->GetDescription(), "Рисунок BMP");
    EXPECT_EQ(tiff->GetDescription(), "Рисунок TIFF");
    EXPECT_EQ(jpeg->GetDescription(), "Рисунок JPEG");
    EXPECT_EQ(gif->GetDescription(), "Рисунок Gif");
    EXPECT_EQ(bmp->GetFilterDesc(), "Рисунок BMP (*.bmp)|*.bmp");
    EXPECT_EQ(tiff->GetFilterDesc(), "Рисунок TIFF (*.tif)|*.tif");
    EXPECT_EQ(jpeg->GetFilterDesc(), "Рисунок JPEG (*.jpg)|*.jpg");
    EXPECT_EQ(gif->GetFilterDesc(), "Рисунок Gif (*.gif)|*.gif");
    EXPECT_EQ(jpeg->GetJPEGQuality(), 90);
    EXPECT_EQ(jpeg->GetResolution(), 96);
    EXPECT_TRUE(jpeg->GetSeparateFiles());
    EXPECT_FALSE(jpeg->GetCropImages());
    EXPECT_FALSE(jpeg->GetMonochrome());

    // The published options with their stored defaults.
    auto names = [](TObject* filter) {
        std::vector<std::string> list;
        // Limited to three names, so publishing a further option does not break the test. A
        // property without a stored default would appear as -1.
        for (const TPropInfo* info : GetPropList(filter))
            if (info->Name == "CropImages" || info->Name == "Monochrome" || info->Name == "JPEGQuality")
                list.push_back(info->Name + "=" + std::to_string(info->Default.value_or(-1)));
        return list;
    };
    EXPECT_EQ(names(bmp), (std::vector<std::string> { "CropImages=0", "Monochrome=0" }));
    EXPECT_EQ(names(jpeg), (std::vector<std::string> { "CropImages=0", "Monochrome=0", "JPEGQuality=90" }));
    // Setting the option by its published name must reach the same field as the ordinary setter,
    // as stored settings depend on it.
    SetPropValue(jpeg, "JPEGQuality", TVariant(55));
    EXPECT_EQ(jpeg->GetJPEGQuality(), 55);
    EXPECT_EQ(FindClass("TvezGIFExport"), TClassRef::Of<TvezGIFExport>());
}

}

// Each picture is written beside its file and put in its place whole: a
// second name of the old file keeps the old bytes, a picture that cannot be
// put in place leaves what was there, and no scratch file is left behind.
TEST_F(ImageExport, EveryPictureReplacesItsFileWholeAndAFailedOneLeavesWhatWasThere)
{
    TTempFolder folder;
    TTestPage page = AddPage(20, 20, clRed);
    Report->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
    std::vector<std::string> expected;
    for (const TImageKind& kind : ImageKinds()) {
        SCOPED_TRACE(kind.Name);
        const std::string target = folder.File("pic.1" + kind.Extension);
        WriteFileAtomic(target, "old");
        // A hard link gives the old file a second name. Writing into the file in place would
        // change the bytes seen through both names; replacing it leaves the old bytes under the
        // second one.
        ASSERT_EQ(link(target.c_str(), folder.File("old" + kind.Extension).c_str()), 0);
        auto filter = kind.Make();
        filter->SetReport(Report.get());
        filter->SetFileName(folder.File("pic" + kind.Extension));
        EXPECT_TRUE(Drive(*filter, { page }));
        EXPECT_EQ(DecodedByPil(target).Format, kind.Format);
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(folder.File("old" + kind.Extension), bytes));
        EXPECT_EQ(bytes, "old");

        // A folder where the picture should go cannot be replaced by it.
        const std::string blocked = folder.File("blocked.1" + kind.Extension);
        std::filesystem::create_directory(blocked);
        // The file inside shows afterwards that the folder was left untouched and not emptied to
        // make room.
        WriteFileAtomic(blocked + "/inside", "kept");
        filter->SetFileName(folder.File("blocked" + kind.Extension));
        Report->GetErrors().Clear();
        if (kind.Format == "BMP") {
            EXPECT_THROW(Drive(*filter, { page }), Exception);
        } else {
            EXPECT_TRUE(Drive(*filter, { page }));
            EXPECT_EQ(Report->GetErrors().Count(), 1);
        }
        ASSERT_TRUE(ReadWholeFile(blocked + "/inside", bytes));
        EXPECT_EQ(bytes, "kept");
        for (const char* name : { "pic.1", "old", "blocked.1" })
            expected.push_back(name + kind.Extension);
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    // Exactly three entries per format may exist, twelve in all. A scratch file left by a
    // successful or a failed write would be an extra name and fail the comparison.
    EXPECT_EQ(names, expected);
}
