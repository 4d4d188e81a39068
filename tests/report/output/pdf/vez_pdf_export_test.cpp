/*
 * Runs the PDF export filter on a small report and reads the result back with outside tools: qpdf
 * checks the structure and pdftotext and pdfinfo give the text and title. The fixture builds three
 * pages with one memo each and plays the export driver, calling Start, then StartPage,
 * ExportObject and FinishPage for each chosen page, then Finish. Dialogs and the shell are
 * replaced by recording fakes, so the tests can see what was shown or opened. The number of
 * prepared pages is set apart from the real pages, which lets a three-page report pass for a long
 * one. Temporary files and most outputs share one folder, whose entries are counted to find
 * strays.
 */
#include "report/output/pdf/vez_pdf_export.h"

#include "platform/core/file_io.h"
#include "platform/core/string_list.h"
#include "platform/core/utf16.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/std_controls.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_startup.h"
#include "report/core/registry/design_registries.h"
#include "report/core/registry/export_filter_registry.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/pdf/vez_pdf_file.h"
#include "tests/report/output/pdf/pdf_support.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_shell.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

namespace {

// Prepared pages that only know how many there are, which one the preview
// shows and their outline.
class TPreparedPages final : public TvezCustomPreviewPages {
public:
    explicit TPreparedPages(TvezReportLink* report)
        : TvezCustomPreviewPages(report)
    {
        auto outline = std::make_unique<TMemoryOutline>();
        // The plain pointer has to be taken before the move below, which leaves the local pointer
        // empty.
        Outline = outline.get();
        SetOutline(std::move(outline));
    }
    int GetCount() override { return Count; }

    // Set freely by the tests and not tied to the three pages in FPages: 201 here makes the filter
    // treat the report as a long one.
    int Count { 0 };
    // Not owned: the outline was handed to the base class with SetOutline, and this pointer just
    // gives the tests its full type.
    TMemoryOutline* Outline { nullptr };
};

// Each test gets a fresh report, folder and set of fakes, so lists of errors, boxes and opened
// files start empty.
class PdfExport : public testing::Test {
protected:
    PdfExport()
    {
        vezInitialize();
        vezExportInitialize();
        // Set before the report is made, so that its preview pages are of this class; Pages()
        // casts to a reference and would throw std::bad_cast on another one.
        vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TPreparedPages>(&report); });
        FReport = std::make_unique<TvezReport>(nullptr);
        FReport->GetReportOptions().SetName("Events");
        // In this mode errors go to the report's list, which Errors() reads; tests of boxes and
        // exceptions change it.
        FReport->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        // Puts scratch files beside the output, where counting the folder's entries reveals one
        // left behind.
        FReport->GetEngineOptionsObject().SetTempDir(FFolder.Path());
        Pages().Count = 3;
        for (int i = 0; i < 3; ++i) {
            // The page is created with the report and the memo with the page; nothing here deletes
            // them, and FPages just keeps the pointers in page order.
            auto* page = new TvezReportPage(FReport.get());
            page->SetName("Page" + std::to_string(i + 1));
            page->SetDefaults();
            auto* memo = new TvezMemoView(page);
            memo->SetName("Memo" + std::to_string(i + 1));
            memo->SetBounds(40, 40, 400, 30);
            memo->SetFont(MakeFont("Arial", 12));
            // Numbered text identifies a page after export: page 2 reads back as "Страница2" once
            // blanks are squeezed out.
            memo->SetText(u"Страница " + Utf8ToUtf16(std::to_string(i + 1)));
            FPages.push_back(page);
        }
    }
    ~PdfExport() override
    {
        // The report goes first, while the page class and the registries it was made with are
        // still in place.
        FReport.reset();
        vezSetPreviewPagesClass(nullptr);
        vezFinalize();
    }

    // The cast to a reference throws instead of giving null, so a wrong class stops the test at
    // once.
    TPreparedPages& Pages() { return dynamic_cast<TPreparedPages&>(*FReport->GetPreviewPages()); }

    // A filter of the report writing into name in the folder.
    std::unique_ptr<TvezPDFExport> Filter(const std::string& name = "events.pdf")
    {
        auto filter = std::make_unique<TvezPDFExport>();
        filter->SetReport(FReport.get());
        filter->SetFileName(FFolder.File(name));
        // The filter compresses by default; turning that off here leaves the choice to the tests
        // that need it.
        filter->SetCompressed(false);
        return filter;
    }

    // What the export driver does after the dialog: each page of the range
    // once, in ascending order, its objects one by one. True when the
    // document was written.
    bool Run(TvezPDFExport& filter)
    {
        // A refused start ends the run: no page is sent and Finish is not called.
        if (!filter.Start())
            return false;
        // The set gives both the order and the single visit: "3,1" becomes 0, 2 and "1,1-2"
        // becomes 0, 1.
        std::set<int> selected;
        if (filter.GetPageNumbers().empty()) {
            for (int i = 0; i < static_cast<int>(FPages.size()); ++i)
                selected.insert(i);
        } else {
            TStringList list;
            // The parsed numbers count from 1 and may lie outside the report. They are read as
            // long long, since 99999999999 does not fit an int, and those outside 1 to the page
            // count are dropped.
            vezParsePageNumbers(filter.GetPageNumbers(), list, static_cast<int>(FPages.size()));
            for (int i = 0; i < list.Count(); ++i)
                if (const long long page = std::stoll(list.Get(i)); page >= 1 && page <= static_cast<int>(FPages.size()))
                    selected.insert(page - 1);
        }
        for (int index : selected) {
            TvezReportPage* page = FPages[static_cast<size_t>(index)];
            filter.StartPage(page, index);
            // Bands and hidden views are passed on too; choosing what to draw is left to the
            // filter.
            for (TvezComponent* object : page->GetAllObjects())
                filter.ExportObject(object);
            filter.FinishPage(page, index);
        }
        filter.Finish();
        // Finish returns no result here, so success is read from the filter afterwards.
        return filter.GetWritten();
    }

    std::vector<std::string> Errors()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < FReport->GetErrors().Count(); ++i)
            lines.push_back(FReport->GetErrors().Get(i));
        return lines;
    }

    std::string Checked(const std::string& path)
    {
        // qpdf returns 0 just for a file without errors or warnings, so a warning fails the test
        // as well. The check does not stop the test, and the bytes are returned either way.
        EXPECT_EQ(RunShell("qpdf --check '" + path + "'"), 0) << path;
        return ReadFileBytes(path, 1 << 26);
    }

    // The fakes and the folder are declared before the report, so they exist before it and outlive
    // it.
    TScriptedDialogs FDialogs;
    TRecordingShell FShell;
    TTempFolder FFolder { "vez-pdf-export" };
    std::unique_ptr<TvezReport> FReport;
    std::vector<TvezReportPage*> FPages;
};

TEST_F(PdfExport, ANewFilterHasItsDefaultsTextsAndPlaceAmongTheFilters)
{
    // A null owner counts as an owner here: it is the constructor taking one that puts the filter
    // on the list, while the one without arguments leaves it off.
    TvezPDFExport listed(nullptr);
    EXPECT_TRUE(listed.GetCompressed());
    EXPECT_FALSE(listed.GetEmbeddedFonts());
    EXPECT_FALSE(listed.GetOpenAfterExport());
    EXPECT_FALSE(listed.GetPrintOptimized());
    EXPECT_FALSE(listed.GetOutline());
    EXPECT_FALSE(listed.GetBackground());
    EXPECT_TRUE(listed.GetHTMLTags());
    EXPECT_EQ(listed.GetAuthor(), u"ZazoZavodo");
    EXPECT_EQ(listed.GetSubject(), u"ZazoZavodo PDF export");
    EXPECT_EQ(listed.GetCreator(), u"ZazoZavodo") << "the producer names no web address";
    EXPECT_TRUE(listed.GetShowDialog());
    EXPECT_TRUE(listed.GetUseFileCache());
    EXPECT_EQ(static_cast<TvezCustomExportFilter&>(listed).GetDescription(), "Документ PDF");
    EXPECT_EQ(listed.GetFilterDesc(), "Файл Adobe PDF (*.pdf)|*.pdf");
    EXPECT_EQ(listed.GetDefaultExt(), ".pdf");
    EXPECT_EQ(ClassNameOf(&listed), "TvezPDFExport");
    EXPECT_EQ(FindClass("TvezPDFExport").GetName(), "TvezPDFExport");

    bool found = false;
    // Compared by address, so another filter of the same class on the list would not satisfy the
    // test.
    for (int i = 0; i < vezExportFilters().GetCount(); ++i)
        found = found || vezExportFilters().GetExportFilterItem(i)->Filter == &listed;
    EXPECT_TRUE(found) << "made with an owner, the filter is listed";
    TvezPDFExport unlisted;
    for (int i = 0; i < vezExportFilters().GetCount(); ++i)
        EXPECT_NE(vezExportFilters().GetExportFilterItem(i)->Filter, &unlisted);

    // The published options with their stored defaults.
    std::vector<std::string> names;
    // The list holds inherited properties too; the owner check leaves those this class publishes
    // itself, and their order is part of the expectation.
    for (const TPropInfo* info : GetPropList(&listed))
        if (info->Owner == TClassRef::Of<TvezPDFExport>())
            names.push_back(info->Name);
    EXPECT_EQ(names, (std::vector<std::string> { "Compressed", "EmbeddedFonts", "OpenAfterExport", "PrintOptimized",
                                                 "Outline", "Author", "Subject", "Background", "Creator",
                                                 "HTMLTags" }));
    // Stored defaults are integers, 1 for true and 0 for false, and have to agree with the values
    // a new filter has above.
    EXPECT_EQ(GetPropInfo(&listed, "Compressed")->Default, 1);
    EXPECT_EQ(GetPropInfo(&listed, "EmbeddedFonts")->Default, 0);
    // Writes by name through the published property and reads through the getter, so both must
    // lead to the same value.
    SetPropValue(&listed, "Author", TVariant(u"Оператор"));
    EXPECT_EQ(listed.GetAuthor(), u"Оператор");
}

TEST_F(PdfExport, TheReportIsWrittenAsACheckedDocumentThatReadsBack)
{
    // Round brackets delimit strings in PDF and Cyrillic lies outside ASCII, so this title comes
    // back whole only if it is both escaped and encoded properly.
    FReport->GetReportOptions().SetName("События (все)");
    for (bool compressed : { false, true }) {
        auto filter = Filter(compressed ? "packed.pdf" : "plain.pdf");
        filter->SetCompressed(compressed);
        ASSERT_TRUE(Run(*filter));
        EXPECT_EQ(filter->GetPDFFile(), nullptr) << "the document is gone after Finish";
        const std::string pdf = Checked(filter->GetFileName());
        // The document information can be searched as plain text in both passes, as compression
        // leaves it readable.
        EXPECT_NE(pdf.find("/Producer (ZazoZavodo)"), std::string::npos);
        EXPECT_NE(pdf.find("/Author (ZazoZavodo)"), std::string::npos);
        EXPECT_NE(pdf.find("/Subject (ZazoZavodo PDF export)"), std::string::npos);
        EXPECT_NE(pdf.find("/Count 3"), std::string::npos);
        // The two sides must differ, so the filter name has to be found exactly when compression
        // is on: true against false when packed, false against true when plain.
        EXPECT_NE(pdf.find("/Filter /FlateDecode") != std::string::npos, !compressed);
        EXPECT_EQ(Squeezed(Output("pdftotext '" + filter->GetFileName() + "' -")), "Страница1Страница2Страница3");
        EXPECT_NE(Output("pdfinfo '" + filter->GetFileName() + "'").find("События (все)"), std::string::npos);
    }
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(FShell.Opened.empty());
}


TEST_F(PdfExport, RangesExportTheirPagesOnceAndTheOutlineAimsAtThem)
{
    FReport->GetPreviewOptions().SetOutlineVisible(true);
    TMemoryOutline& outline = *Pages().Outline;
    // Outline entries name report pages from 0, while the targets below count the pages of the
    // written PDF from 1.
    outline.Add(0, "First", 0, 100);
    outline.Add(0, "Second", 1, 200);
    outline.Add(0, "Third", 2, 300);
    // Which PDF page (1-based) each entry aims at; 0 for an entry left out.
    const struct {
        const char* Range;
        // For "3,1" report pages 1 and 3 are written in that order: First aims at PDF page 1,
        // Second has no page and gets 0, and Third aims at PDF page 2.
        std::vector<int> Targets;
        const char* Text;
    } rows[] = {
        { "", { 1, 2, 3 }, "Страница1Страница2Страница3" },
        { "3,1", { 1, 0, 2 }, "Страница1Страница3" },
        { "1,1-2", { 1, 2, 0 }, "Страница1Страница2" },
        { "2-", { 0, 1, 2 }, "Страница2Страница3" },
        { "3,99999999999", { 0, 0, 1 }, "Страница3" },
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Range);
        auto filter = Filter("range" + std::to_string(n++) + ".pdf");
        filter->SetOutline(true);
        filter->SetPageNumbers(row.Range);
        ASSERT_TRUE(Run(*filter));
        const std::string path = filter->GetFileName();
        Checked(path);
        EXPECT_EQ(Squeezed(Output("pdftotext '" + path + "' -")), row.Text);
        // The checker's view of the outline: each entry's destination page,
        // none for an entry aiming at something that is not a page.
        const std::string json = Output("qpdf --json --json-key=outlines '" + path + "'");
        // A null destination becomes -1, a value no row expects, so an entry kept without its page
        // fails the comparison.
        std::vector<int> targets;
        static const std::regex entry(R"re("destpageposfrom1": (\w+))re");
        for (auto it = std::sregex_iterator(json.begin(), json.end(), entry); it != std::sregex_iterator(); ++it)
            targets.push_back((*it)[1] == "null" ? -1 : std::stoi((*it)[1]));
        // An entry whose page is not exported has to be missing altogether, so zeros are dropped
        // here: { 1, 0, 2 } expects 1, 2.
        std::vector<int> expected;
        for (int target : row.Targets)
            if (target)
                expected.push_back(target);
        EXPECT_EQ(targets, expected) << json;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PdfExport, ARangeSelectingNoPageIsRefusedAndTheOldFileKept)
{
    const std::string path = FFolder.File("events.pdf");
    // Known content shows afterwards whether the refused export touched the file.
    WriteFileAtomic(path, "old");
    // A single number and a range, both beyond the three pages of the report.
    for (const char* range : { "99", "4-7" }) {
        auto filter = Filter();
        filter->SetPageNumbers(range);
        filter->SetOpenAfterExport(true);
        // Start refuses the range, so the driver goes no further and the target is not opened for
        // writing.
        EXPECT_FALSE(Run(*filter)) << range;
        EXPECT_EQ(filter->GetPDFFile(), nullptr);
    }
    EXPECT_EQ(ReadFileBytes(path, 100), "old");
    EXPECT_TRUE(FShell.Opened.empty());
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    // The list is not in order of events: the run with "99" came first, yet its line stands
    // second.
    EXPECT_NE(errors[0].find("\"4-7\" не выбирает ни одной из 3 страниц отчета"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("\"99\" не выбирает ни одной из 3 страниц отчета"), std::string::npos) << errors[1];
    // The one entry is the old events.pdf.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder.Path()), {}), 1) << "no stray file";
}

TEST_F(PdfExport, ErrorsFollowTheReportsSilentMode)
{
    // With message boxes the error is shown once and does not go to the list as well.
    FReport->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simMessageBoxes);
    auto filter = Filter();
    filter->SetPageNumbers("99");
    EXPECT_FALSE(filter->Start());
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_NE(FDialogs.Boxes[0].Text.find("\"99\" не выбирает ни одной"), std::string::npos);
    EXPECT_TRUE(Errors().empty());

    FReport->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simReThrow);
    // When rethrowing, the exception leaves Start, and the unchanged box count below shows it is
    // not displayed too.
    EXPECT_THROW(filter->Start(), Exception);
    EXPECT_EQ(FDialogs.Boxes.size(), 1u);
}

TEST_F(PdfExport, MoreThanTwoHundredPagesAreCachedInAScratchFileRemovedInEveryCase)
{
    const std::string path = FFolder.File("events.pdf");
    WriteFileAtomic(path, "old");
    const struct {
        // 200 pages still stay in memory and 201 are the first to get a scratch file, unless the
        // cache is switched off.
        int Pages;
        bool UseFileCache;
        bool Scratch;
    } rows[] = { { 200, true, false }, { 201, true, true }, { 201, false, false } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Pages);
        // Start goes by this count; no real pages are needed to reach the threshold.
        Pages().Count = row.Pages;
        auto filter = Filter();
        filter->SetUseFileCache(row.UseFileCache);
        filter->SetOpenAfterExport(true);
        ASSERT_TRUE(filter->Start());
        // The name has to be taken now, since the document is gone after Finish; it is empty when
        // no scratch file is used.
        const std::string scratch = filter->GetPDFFile()->GetTempFileName();
        EXPECT_EQ(!scratch.empty(), row.Scratch);
        if (row.Scratch) {
            EXPECT_EQ(std::filesystem::path(scratch).parent_path(), std::filesystem::path(FFolder.Path()))
                << "in the engine's folder for temporary files";
            EXPECT_TRUE(std::filesystem::exists(scratch));
        }
        // The driver stopped before any page: writing fails.
        filter->Finish();
        // A document without pages is an error, so Finish takes the failure path, where the
        // scratch file must be removed too.
        EXPECT_FALSE(filter->GetWritten());
        EXPECT_FALSE(!scratch.empty() && std::filesystem::exists(scratch)) << "the scratch file is gone";
        EXPECT_EQ(ReadFileBytes(path, 100), "old") << "the old file is kept";
    }
    EXPECT_TRUE(FShell.Opened.empty()) << "a file that was not written is not opened";
    const std::vector<std::string> errors = Errors();
    // Three failed runs leave two lines, so the number of errors is not the number of runs.
    ASSERT_EQ(errors.size(), 2u) << "each failure listed, the same one once";
    for (const std::string& error : errors)
        EXPECT_NE(error.find("не удалось записать: В файле PDF нет страниц"), std::string::npos) << error;

    // With the cache a long report is written as well.
    Pages().Count = 201;
    auto filter = Filter();
    filter->SetOpenAfterExport(true);
    // The count says 201, but Run sends the three real pages, which is enough to write a document
    // through the scratch file.
    ASSERT_TRUE(Run(*filter));
    Checked(path);
    EXPECT_EQ(Squeezed(Output("pdftotext '" + path + "' -")), "Страница1Страница2Страница3");
    EXPECT_EQ(FShell.Opened, std::vector<std::string> { path });
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder.Path()), {}), 1) << "no scratch file left";
}

// A stream that takes only so many bytes.
class TShortStream final : public TMemoryStream {
public:
    explicit TShortStream(int64_t room)
        : FRoom(room)
    {
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        // The check comes before the write, so a refused call stores none of its bytes and leaves
        // the position alone.
        if (GetPosition() + count > FRoom)
            throw EWriteError("The disk is full");
        return TMemoryStream::Write(buffer, count);
    }

private:
    int64_t FRoom;
};

TEST_F(PdfExport, IntoAStreamThereIsNoDialogNoOpeningAndNoHalfDocument)
{
    TMemoryStream stream;
    // Content already in the stream must stay, and the document has to start right behind it.
    stream.WriteBuffer("head", 4);
    auto filter = Filter();
    filter->SetStream(&stream);
    filter->SetOpenAfterExport(true);
    // With a stream set there is nothing to ask, so the answer is mrOk at once and no form is
    // recorded.
    EXPECT_EQ(filter->ShowModal(), mrOk);
    EXPECT_TRUE(FDialogs.Forms.empty());
    ASSERT_TRUE(Run(*filter));
    // 13 characters: four of "head", eight of "%PDF-1.3" and the carriage return.
    EXPECT_EQ(stream.Bytes().substr(0, 13), "head%PDF-1.3\r");
    EXPECT_EQ(stream.Bytes().substr(stream.GetSize() - 7), "%%EOF\r\n");
    // Offsets inside a PDF count from its own first byte, so "head" is cut off before the check.
    WriteFileAtomic(FFolder.File("streamed.pdf"), stream.Bytes().substr(4));
    Checked(FFolder.File("streamed.pdf"));
    RemoveFile(FFolder.File("streamed.pdf"));
    EXPECT_TRUE(FShell.Opened.empty());
    // The filter still has a file name from Filter(), but the stream takes precedence and no such
    // file appears.
    EXPECT_FALSE(std::filesystem::exists(filter->GetFileName()));

    // After the four bytes of "head" 996 are left, too few for the document, so writing breaks off
    // partway.
    TShortStream full(1000);
    full.WriteBuffer("head", 4);
    // The same filter is used again, so an earlier success must not carry over into the result of
    // this run.
    filter->SetStream(&full);
    EXPECT_FALSE(Run(*filter));
    // The stream is cut back to where the export began, not emptied: bytes from before it belong
    // to the caller.
    EXPECT_EQ(full.Bytes(), "head") << "what the failed export wrote is taken back";
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("The disk is full"), std::string::npos) << Errors()[0];
}

TEST_F(PdfExport, ANameWithoutFolderGoesToTheDefaultPath)
{
    auto filter = Filter();
    // Replaces the full path set by Filter() with a bare name, which is when the default path
    // comes in.
    filter->SetFileName("events.pdf");
    filter->SetDefaultPath(FFolder.Path());
    ASSERT_TRUE(Run(*filter));
    // The resolved path is stored back in the filter, so a caller can find the file afterwards.
    EXPECT_EQ(filter->GetFileName(), FFolder.File("events.pdf"));
    Checked(FFolder.File("events.pdf"));
}

TEST_F(PdfExport, OnlyPrintableViewsAreDrawnUnlessAskedAndOtherObjectsAreIgnored)
{
    auto* hidden = new TvezMemoView(FPages[0]);
    hidden->SetName("Hidden");
    // Below the page's own memo, which stands at 40, so the extracted text gives "Страница1"
    // first.
    hidden->SetBounds(40, 100, 400, 30);
    hidden->SetFont(MakeFont("Arial", 12));
    hidden->SetText(u"Hidden");
    hidden->SetPrintable(false);
    // A band is an object of the page but not a view to draw; it must neither stop the export nor
    // leave text.
    auto* band = new TvezMasterData(FPages[0]);
    band->SetName("Band1");
    band->SetBounds(0, 200, 700, 30);
    for (bool all : { false, true }) {
        auto filter = Filter(all ? "all.pdf" : "printable.pdf");
        // Asking for all objects overrides the memo's own printable flag.
        filter->SetExportNotPrintable(all);
        filter->SetPageNumbers("1");
        ASSERT_TRUE(Run(*filter));
        Checked(filter->GetFileName());
        EXPECT_EQ(Squeezed(Output("pdftotext '" + filter->GetFileName() + "' -")),
                  all ? "Страница1Hidden" : "Страница1");
    }
}

// A view whose drawing fails, as a picture that cannot be decoded would.
class TFailingView final : public TvezView {
public:
    using TvezView::TvezView;
    // Throwing from the drawing itself reaches the filter in the middle of a page, when content
    // for that page is already under way.
    void Draw(TCanvas&, Extended, Extended, Extended, Extended) override { throw Exception("no ink"); }
};

TEST_F(PdfExport, ObjectsLeftOutAreListedOnce)
{
    auto* failing = new TFailingView(FPages[1]);
    failing->SetName("Failing");
    failing->SetBounds(40, 200, 100, 100);
    // 6000 by 6000 pixels is many times the A4 page of about 794 by 1123, and the picture is left
    // out with an error of its own.
    auto* huge = new TvezPictureView(FPages[0]);
    huge->SetName("Huge");
    huge->SetBounds(0, 0, 6000, 6000);
    auto filter = Filter();
    // An object that cannot be drawn does not fail the export: it is skipped, and the document
    // still counts as written.
    ASSERT_TRUE(Run(*filter));
    Checked(filter->GetFileName());
    EXPECT_EQ(Squeezed(Output("pdftotext '" + filter->GetFileName() + "' -")), "Страница1Страница2Страница3")
        << "the rest of the page is there";
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    // Listed first although its page is exported after the one with Huge; as in the range test,
    // the list does not follow the order of events.
    EXPECT_EQ(errors[0], "Объект Failing не включен в файл PDF: no ink");
    EXPECT_NE(errors[1].find("Huge"), std::string::npos) << errors[1];

    // Cleared so that the second run starts without the lines of the first.
    FReport->GetErrors().Clear();
    FReport->GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simMessageBoxes);
    ASSERT_TRUE(Run(*filter));
    // Both objects share one box, so the messages are gathered over the whole run instead of being
    // shown as they occur.
    ASSERT_EQ(FDialogs.Boxes.size(), 1u) << "one box for all";
    EXPECT_NE(FDialogs.Boxes[0].Text.find("Failing"), std::string::npos);
    EXPECT_NE(FDialogs.Boxes[0].Text.find("Huge"), std::string::npos);
}


// Types text into the box key by key, each key carrying its character.
void Type(TEdit* edit, const QString& text)
{
    // One event per character, so a refused key loses just that character: of "2a, 3" the letter
    // and the blank are dropped and "2,3" stays.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, WidgetOf(edit), Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

TEST_F(PdfExport, TheDialogShowsTheOptionsAndTakesThemBack)
{
    for (bool outline : { false, true }) {
        SCOPED_TRACE(outline);
        // Set before the dialog opens, as it decides whether the outline box is ticked and
        // enabled.
        FReport->GetPreviewOptions().SetOutlineVisible(outline);
        auto filter = Filter();
        filter->SetDefaultPath(FFolder.Path());
        bool shown = false;
        // The answer is prepared here but runs inside ShowModal below, while the locals it
        // captures by reference are still alive.
        FDialogs.AnswerForm([&](TForm& form) {
            auto& dialog = dynamic_cast<TvezPDFExportDialog&>(form);
            // Without this flag a dialog that was skipped would pass over all the checks in this
            // function unnoticed.
            shown = true;
            EXPECT_EQ(dialog.GetCaption(), "Экспорт в PDF");
            EXPECT_EQ(dialog.GroupQuality->GetCaption(), " Настройки экспорта");
            EXPECT_EQ(dialog.CompressedCB->GetCaption(), "Компрессия");
            EXPECT_EQ(dialog.EmbeddedCB->GetCaption(), "Встроить шрифты");
            EXPECT_EQ(dialog.PrintOptCB->GetCaption(), "Высокое разрешение");
            EXPECT_EQ(dialog.OutlineCB->GetCaption(), "Оглавление");
            EXPECT_EQ(dialog.BackgrCB->GetCaption(), "Фон");
            EXPECT_EQ(dialog.OpenCB->GetCaption(), "Открыть после экспорта");
            EXPECT_EQ(dialog.SaveDialog1->Filter, "Файл Adobe PDF (*.pdf)|*.pdf");
            EXPECT_EQ(dialog.SaveDialog1->DefaultExt, "pdf");
            EXPECT_FALSE(dialog.CompressedCB->GetChecked()) << "as the filter has it";
            EXPECT_EQ(dialog.OutlineCB->GetChecked(), outline);
            EXPECT_EQ(dialog.OutlineCB->GetEnabled(), outline) << "offered only with an outline to show";
            EXPECT_TRUE(dialog.OpenCB->GetVisible());
            // The form is shown and its events handled first, so that it is laid out and painted
            // before the picture is taken.
            form.Show();
            ProcessMessages();
            GrabToPng(form, testing::TempDir() + (outline ? "pdf_dialog_outline.png" : "pdf_dialog.png"));
            Type(dialog.PageNumbersE, "2a, 3");
            EXPECT_EQ(dialog.PageNumbersE->GetText(), "2,3") << "digits, commas and dashes only";
            // Typing into the box selects the page range by itself; the test does not touch the
            // radio button.
            EXPECT_TRUE(dialog.PageNumbersRB->GetChecked());
            // All five boxes end up ticked here, so the true values read from the filter after
            // ShowModal show that the dialog's state was taken over.
            dialog.CompressedCB->SetChecked(true);
            dialog.EmbeddedCB->SetChecked(true);
            dialog.PrintOptCB->SetChecked(true);
            dialog.BackgrCB->SetChecked(true);
            dialog.OpenCB->SetChecked(true);
            form.Hide();
            return mrOk;
        });
        // Answers the save dialog, which follows the options form once that returns mrOk.
        FDialogs.ChooseFile(FFolder.File("chosen.pdf"));
        EXPECT_EQ(filter->ShowModal(), mrOk);
        EXPECT_TRUE(shown);
        EXPECT_EQ(filter->GetPageNumbers(), "2,3");
        EXPECT_TRUE(filter->GetCompressed());
        EXPECT_TRUE(filter->GetEmbeddedFonts());
        EXPECT_TRUE(filter->GetPrintOptimized());
        // The outline option comes from the dialog's box, which the answer left alone, so it
        // follows the preview setting.
        EXPECT_EQ(filter->GetOutline(), outline);
        EXPECT_TRUE(filter->GetBackground());
        EXPECT_TRUE(filter->GetOpenAfterExport());
        EXPECT_EQ(filter->GetFileName(), FFolder.File("chosen.pdf"));
        ASSERT_FALSE(FDialogs.FileDialogs.empty());
        // This is the name offered to the user; the chosen one went to the filter above.
        EXPECT_EQ(FDialogs.FileDialogs.back().FileName, FFolder.File("events.pdf"));
        EXPECT_EQ(FDialogs.FileDialogs.back().InitialDir, FFolder.Path());
    }

    // Cancelling the save dialog cancels the export.
    auto filter = Filter();
    // The options are accepted and the save dialog is refused, and the refusal decides the result.
    FDialogs.AnswerForm([](TForm&) { return mrOk; });
    FDialogs.CancelFileDialog();
    EXPECT_EQ(filter->ShowModal(), mrCancel);
}

TEST_F(PdfExport, WorkingForTheMailExportItKeepsTheFileItWasGivenAndOpensNothing)
{
    auto filter = Filter();
    filter->SetSlaveExport(true);
    // Set on purpose, so that finding it off after the dialog shows it was cleared and not merely
    // left at its default.
    filter->SetOpenAfterExport(true);
    // A name given by the caller, which must come through ShowModal unchanged for the caller to
    // find the file.
    const std::string mailed = FFolder.File("vezA1B2.pdf");
    filter->SetFileName(mailed);
    FDialogs.AnswerForm([](TForm& form) {
        auto& dialog = dynamic_cast<TvezPDFExportDialog&>(form);
        // The box is both hidden and unticked: hidden alone, a tick could still be carried back
        // into the filter.
        EXPECT_FALSE(dialog.OpenCB->GetVisible());
        EXPECT_FALSE(dialog.OpenCB->GetChecked());
        form.Show();
        ProcessMessages();
        GrabToPng(form, testing::TempDir() + "pdf_dialog_mail.png");
        form.Hide();
        return mrOk;
    });
    // No file choice is prepared here, as this mode must return mrOk without a save dialog.
    EXPECT_EQ(filter->ShowModal(), mrOk);
    EXPECT_TRUE(FDialogs.FileDialogs.empty()) << "no save dialog";
    EXPECT_EQ(filter->GetFileName(), mailed) << "no name of its own";
    EXPECT_FALSE(filter->GetOpenAfterExport());
    // The export itself runs as usual in this mode and writes to the given file.
    ASSERT_TRUE(Run(*filter));
    Checked(mailed);
    EXPECT_TRUE(FShell.Opened.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder.Path()), {}), 1) << "no stray file";
}

}
