/*
 * Checks the base classes that export filters, compressors, crypters, engines, prepared pages,
 * outlines, designers and wizards build on. Small subclasses override nothing, or only record what
 * they are given, so what a test observes is mostly the behaviour of the base class. Constructing
 * some of these objects changes process-wide state: the export filter list, vezCompressorClass and
 * vezCrypterClass. The lifetime of an object inside a test is therefore often the thing being
 * tested, and whatever a test leaves changed is seen by the tests that run after it.
 */
#include "platform/core/stream.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_plugins.h"
#include "report/core/registry/design_registries.h"
#include "tests/support/report_tree.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// A filter providing ExportObject alone, which records what it is given.
class TObjectOnlyFilter final : public TvezCustomExportFilter {
public:
    using TvezCustomExportFilter::TvezCustomExportFilter;
    // Stores the bare pointer without taking ownership, so the exported objects must outlive any
    // look into Exported.
    void ExportObject(TvezComponent* object) override { Exported.push_back(object); }
    std::vector<TvezComponent*> Exported;
};

// Searches the global list by address alone and never reads through the argument, which is why a
// test may still ask about a filter it has already destroyed.
bool Listed(TvezCustomExportFilter* filter)
{
    TvezExportFilterCollection& filters = vezExportFilters();
    for (int i = 0; i < filters.GetCount(); ++i)
        if (filters.GetExportFilterItem(i)->Filter == filter)
            return true;
    return false;
}

// There are two compressor classes because the class reference test must tell which of two living
// compressors is current. Each passes its own TClassRef to the base constructor, as the base
// cannot learn the derived type while it is being constructed.
class TCompressorA final : public TvezCustomCompressor {
public:
    explicit TCompressorA(TComponent* AOwner)
        : TvezCustomCompressor(AOwner, TClassRef::Of<TCompressorA>())
    {
    }
};

class TCompressorB final : public TvezCustomCompressor {
public:
    explicit TCompressorB(TComponent* AOwner)
        : TvezCustomCompressor(AOwner, TClassRef::Of<TCompressorB>())
    {
    }
};

// Constructing one makes its class the current vezCrypterClass, and destruction does not undo
// that, so tests hold a TCrypterClassKept around it.
class TCrypter final : public TvezCustomCrypter {
public:
    explicit TCrypter(TComponent* AOwner)
        : TvezCustomCrypter(AOwner, TClassRef::Of<TCrypter>())
    {
    }
};

// The interfaces with nothing provided, as an implementation that forgot
// an operation would be.
class TBareEngine final : public TvezCustomEngine {
public:
    using TvezCustomEngine::TvezCustomEngine;
};

// Records the bands it is asked to show.
class TPluginShowingEngine final : public TvezCustomEngine {
public:
    using TvezCustomEngine::TvezCustomEngine;
    // Overrides the overload that takes a band. Declaring it here hides the base overload that
    // takes a class reference from calls made through this type.
    void ShowBand(TvezBand* band) override { Shown.push_back(band); }
    std::vector<TvezBand*> Shown;
};

class TBarePages final : public TvezCustomPreviewPages {
public:
    using TvezCustomPreviewPages::TvezCustomPreviewPages;
    // Gives the outline away to the pages through SetOutline. A caller that still needs the object
    // must take its raw pointer before moving it in.
    void MakeOutline(std::unique_ptr<TvezCustomOutline> outline) { SetOutline(std::move(outline)); }
};

class TBareOutline final : public TvezCustomOutline {
public:
    using TvezCustomOutline::TvezCustomOutline;
};

class TBareDesigner final : public TvezCustomDesigner {
public:
    using TvezCustomDesigner::TvezCustomDesigner;
};

class TBareWizard final : public TvezCustomWizard {
public:
    using TvezCustomWizard::TvezCustomWizard;
};

}

TEST(PluginExportFilter, RegisteringConstructorListsTheFilterForItsLifeAndTheOtherNever)
{
    // The owner argument picks the constructor that registers the filter, even when the owner is
    // null; the constructor without arguments, used for the quiet filter below, does not register.
    auto registered = std::make_unique<TObjectOnlyFilter>(nullptr);
    EXPECT_TRUE(Listed(registered.get())) << "listed at once";
    EXPECT_FALSE(registered->GetNoRegister());

    // Taken while the registered filter is already listed, so the quiet filter must leave this
    // number alone and the end of the registered one must lower it by exactly one.
    const int count = vezExportFilters().GetCount();
    auto quiet = std::make_unique<TObjectOnlyFilter>();
    EXPECT_TRUE(quiet->GetNoRegister());
    EXPECT_FALSE(Listed(quiet.get()));
    EXPECT_EQ(vezExportFilters().GetCount(), count);
    quiet.reset();
    EXPECT_EQ(vezExportFilters().GetCount(), count) << "destroying it removes nothing";
    EXPECT_TRUE(Listed(registered.get()));

    // Kept only as an address to look for after the filter is gone; it must not be dereferenced
    // from here on.
    TObjectOnlyFilter* kept = registered.get();
    registered.reset();
    EXPECT_FALSE(Listed(kept));
    EXPECT_EQ(vezExportFilters().GetCount(), count - 1);
}

TEST(PluginExportFilter, ARegisteredFilterTellsItsOwnDescriptionThroughTheRegistry)
{
    // Overrides the description only, so the text read below can reach the test only by a virtual
    // call through the base pointer held in the list.
    class TDescribedFilter final : public TvezCustomExportFilter {
    public:
        using TvezCustomExportFilter::TvezCustomExportFilter;
        std::string GetDescription() const override { return "Described"; }
    };
    TDescribedFilter filter(nullptr);
    TvezExportFilterCollection& filters = vezExportFilters();
    // A new registration goes to the end of the list, so the last item is the filter just made,
    // whatever else was registered earlier.
    TvezCustomExportFilter* listed = filters.GetExportFilterItem(filters.GetCount() - 1)->Filter;
    // Fatal on purpose: if another filter were last, the description check would say nothing about
    // this one.
    ASSERT_EQ(listed, &filter);
    EXPECT_EQ(listed->GetDescription(), "Described");
}

TEST(PluginExportFilter, AFilterWithOnlyExportObjectExportsWithTheBaseDefaults)
{
    // Made without an owner argument, so it stays out of the global list while its defaults are
    // read.
    TObjectOnlyFilter filter;
    EXPECT_TRUE(filter.GetShowDialog());
    EXPECT_TRUE(filter.GetUseFileCache());
    EXPECT_TRUE(filter.GetShowProgress());
    EXPECT_FALSE(filter.GetSlaveExport());
    EXPECT_FALSE(filter.GetExportNotPrintable());
    EXPECT_FALSE(filter.GetSuppressPageHeadersFooters());
    EXPECT_TRUE(filter.GetDefaultPath().empty());
    EXPECT_TRUE(filter.GetDescription().empty());

    // The base answers as if the user had confirmed, so a filter without a dialog of its own still
    // goes on to export. The next line fixes the numeric value of mrOk as well.
    EXPECT_EQ(filter.ShowModal(), mrOk);
    EXPECT_EQ(mrOk, 1);
    EXPECT_TRUE(filter.Start());
    TTestReport report;
    TTestReportPage page(&report);
    // The calls follow the order of an export: Start, StartPage, the objects, FinishPage, Finish.
    // The base page hooks have to accept a null page and do nothing that throws.
    EXPECT_NO_THROW(filter.StartPage(nullptr, 0));
    filter.ExportObject(&page);
    EXPECT_NO_THROW(filter.FinishPage(nullptr, 0));
    EXPECT_NO_THROW(filter.Finish());
    // Exactly one entry is expected, which also shows that the start and finish hooks did not pass
    // objects to ExportObject themselves.
    EXPECT_EQ(filter.Exported, std::vector<TvezComponent*> { &page });
}

TEST(PluginCompressor, ClassReferenceUnwindsInTheOrderOfLifetimes)
{
    // The rest only makes sense from an empty reference, so a compressor still alive from
    // elsewhere in the process stops the test here.
    ASSERT_TRUE(vezCompressorClass.IsNull());
    auto a = std::make_unique<TCompressorA>(nullptr);
    EXPECT_EQ(vezCompressorClass, TClassRef::Of<TCompressorA>());
    // The newest compressor wins. The reference goes from null to A to B here, and then back from
    // B to A to null as b and a are destroyed in reverse order.
    auto b = std::make_unique<TCompressorB>(nullptr);
    EXPECT_EQ(vezCompressorClass, TClassRef::Of<TCompressorB>());

    // A caller makes its own instance from the reference; it leaves the
    // reference as it found it.
    {
        // Create builds a compressor of the referenced class, here TCompressorB. The unique_ptr
        // destroys it at the end of the block, before the reference is checked again.
        std::unique_ptr<TComponent> made(vezCompressorClass.Create(nullptr));
        EXPECT_NE(dynamic_cast<TCompressorB*>(made.get()), nullptr);
    }
    EXPECT_EQ(vezCompressorClass, TClassRef::Of<TCompressorB>());

    // Destroying the newer compressor brings back the class that was current before it, not null.
    b.reset();
    EXPECT_EQ(vezCompressorClass, TClassRef::Of<TCompressorA>());
    a.reset();
    EXPECT_TRUE(vezCompressorClass.IsNull());
}

// A crypter's class stays current after it is gone: a test that makes one
// puts the class back, or every later report load in the same process would
// try to decrypt with the bare test crypter.
struct TCrypterClassKept {
    // Read when the guard is constructed, so the guard must be declared before the first crypter
    // of a test; declared later it would save the test class and put that back.
    TClassRef before = vezCrypterClass;
    ~TCrypterClassKept() { vezCrypterClass = before; }
};

TEST(PluginCrypter, ClassReferenceStaysAfterTheComponentIsGone)
{
    // Declared outside the inner block so that it is destroyed after the last check, which needs
    // the crypter's class still in place.
    TCrypterClassKept kept;
    {
        TCrypter crypter(nullptr);
        EXPECT_EQ(vezCrypterClass, TClassRef::Of<TCrypter>());
        // With no report set, the crypter's work stream is a memory stream.
        crypter.CreateStream();
        ASSERT_NE(crypter.GetStream(), nullptr);
        EXPECT_NE(dynamic_cast<TMemoryStream*>(crypter.GetStream()), nullptr);
    }
    // The crypter has been destroyed by now. A compressor in its place would have restored the
    // earlier class, and this is the difference between the two kinds.
    EXPECT_EQ(vezCrypterClass, TClassRef::Of<TCrypter>());
}

TEST(PluginCompressor, CreateStreamWorksInMemoryOrInATemporaryFileGoneAfterwards)
{
    TTempFolder folder;
    // One combination of settings and the expected place of the work stream. HasOptions false
    // means the report has no engine options at all, and InFile is the expected result.
    struct TCase {
        const char* Name;
        bool HasOptions;
        bool Template;
        bool UseFileCache;
        bool InFile;
    };
    // Only the second row expects a file: it takes engine options, the file cache switched on and
    // a report that is not a template. Each other row breaks one of these conditions, and memory
    // is used instead.
    const TCase cases[] = {
        { "template with file cache", true, true, true, false },
        { "prepared report with file cache", true, false, true, true },
        { "prepared report without file cache", true, false, false, false },
        { "report without engine options", false, false, true, false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvezEngineOptions options;
        options.SetUseFileCache(c.UseFileCache);
        // A fresh test folder serves as the temporary directory, so any file found in it was made
        // by this test.
        options.SetTempDir(folder.Path());
        TTestReport report;
        report.EngineOptions = c.HasOptions ? &options : nullptr;
        std::string file;
        {
            // The inner block ends the compressor's life before the folder is examined, because
            // removing the file is tied to its destruction.
            TCompressorA compressor(nullptr);
            compressor.SetReport(&report);
            // The template flag, the report and its options are all set before CreateStream, since
            // that call is where the choice between memory and file is made.
            compressor.SetIsTemplate(c.Template);
            compressor.CreateStream();
            ASSERT_NE(compressor.GetStream(), nullptr);
            // Copied out now, because the name is needed after the compressor has been destroyed.
            file = compressor.GetTempFile();
            // A failed cast to TMemoryStream stands for the file case, so the comparison with
            // nullptr must equal InFile: true for the second row, false for the others.
            EXPECT_EQ(dynamic_cast<TMemoryStream*>(compressor.GetStream()) == nullptr, c.InFile);
            EXPECT_EQ(!file.empty(), c.InFile);
            if (c.InFile) {
                EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(folder.Path()));
                // The file exists on disk as soon as the stream does, and is still empty.
                EXPECT_EQ(std::filesystem::file_size(file), 0u);
                // The work stream is written and read back, as a caller
                // does between Compress and Decompress.
                compressor.GetStream()->WriteBuffer("plain data", 10);
                // Writing leaves the position at 10, behind the data, so without this step the
                // read below would start at the end and find nothing.
                compressor.GetStream()->SetPosition(0);
                char back[10] = {};
                compressor.GetStream()->ReadBuffer(back, 10);
                EXPECT_EQ(std::string(back, 10), "plain data");
            }
        }
        // For the memory rows the name is empty and there is no file to ask about.
        if (c.InFile) {
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        // Checked for every row, so a file left in the folder is noticed even if GetTempFile did
        // not report it.
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
}

TEST(PluginCompressor, ASecondCreateStreamLeavesNoFileBehind)
{
    TTempFolder folder;
    TvezEngineOptions options;
    options.SetUseFileCache(true);
    options.SetTempDir(folder.Path());
    TTestReport report;
    report.EngineOptions = &options;
    TCompressorA compressor(nullptr);
    compressor.SetReport(&report);
    compressor.CreateStream();
    // A copy of the first name, since the second CreateStream changes what GetTempFile returns.
    const std::string first = compressor.GetTempFile();
    compressor.CreateStream();
    // Together the two checks require the second call to remove the earlier file and to work under
    // a different name; a reused name would fail the first check.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(compressor.GetTempFile()));
}

// Each entry calls one operation the subclass has not overridden and expects EAbstractError, so an
// omission shows up as an error when the operation is called rather than passing silently.
TEST(PluginInterfaces, EveryOperationAnImplementationLeavesOutRaisesAbstractError)
{
    // Comes before the crypter below so that its class does not remain current for later tests.
    TCrypterClassKept kept;
    // Declared ahead of the objects that receive its address, so it is destroyed after them.
    TTestReport report;
    TBareEngine engine(&report);
    TBarePages pages(&report);
    TBareOutline outline(&pages);
    TCompressorA compressor(nullptr);
    TCrypter crypter(nullptr);
    TBareDesigner designer(nullptr, &report, false);
    TBareWizard wizard(&designer);
    TObjectOnlyFilter filter;
    TMemoryStream stream;
    std::string text;
    int number = 0;
    TCursor cursor = 0;
    TBitmap bitmap(1, 1);
    // The lambdas only capture by reference and run in the loop below. Zeros and nulls merely
    // satisfy the signatures. The cast on the null band picks between the two ShowBand overloads,
    // and the qualified call to ExportObject bypasses the recording override to reach the base
    // one. A new abstract operation needs a new entry here, as nothing else adds it.
    const std::pair<const char*, std::function<void()>> calls[] = {
        { "EndPage", [&] { engine.EndPage(); } },
        { "NewColumn", [&] { engine.NewColumn(); } },
        { "NewPage", [&] { engine.NewPage(); } },
        { "ShowBand", [&] { engine.ShowBand(static_cast<TvezBand*>(nullptr)); } },
        { "ShowBand by class", [&] { engine.ShowBand(TClassRef::Of<TTestBand>()); } },
        { "HeaderHeight", [&] { engine.HeaderHeight(); } },
        { "FooterHeight", [&] { engine.FooterHeight(); } },
        { "FreeSpace", [&] { engine.FreeSpace(); } },
        { "GetAggregateValue", [&] { engine.GetAggregateValue("SUM", "1", nullptr, 0); } },
        { "Run", [&] { engine.Run(); } },
        { "outline GetCount", [&] { outline.GetCount(); } },
        { "AddItem", [&] { outline.AddItem("a", 1); } },
        { "LevelDown", [&] { outline.LevelDown(0); } },
        { "LevelRoot", [&] { outline.LevelRoot(); } },
        { "LevelUp", [&] { outline.LevelUp(); } },
        { "GetItem", [&] { outline.GetItem(0, text, number, number); } },
        { "ShiftItems", [&] { outline.ShiftItems({}, 0); } },
        { "outline GetCurPosition", [&] { outline.GetCurPosition(); } },
        { "pages GetCount", [&] { pages.GetCount(); } },
        { "GetPage", [&] { pages.GetPage(0); } },
        { "GetPageSize", [&] { pages.GetPageSize(0); } },
        { "Clear", [&] { pages.Clear(); } },
        { "Initialize", [&] { pages.Initialize(); } },
        { "AddObject", [&] { pages.AddObject(nullptr); } },
        { "AddPage", [&] { pages.AddPage(nullptr); } },
        { "AddSourcePage", [&] { pages.AddSourcePage(nullptr); } },
        { "AddToSourcePage", [&] { pages.AddToSourcePage(nullptr); } },
        { "BeginPass", [&] { pages.BeginPass(); } },
        { "ClearFirstPassPages", [&] { pages.ClearFirstPassPages(); } },
        { "CutObjects", [&] { pages.CutObjects(0); } },
        { "Finish", [&] { pages.Finish(); } },
        { "IncLogicalPageNumber", [&] { pages.IncLogicalPageNumber(); } },
        { "ResetLogicalPageNumber", [&] { pages.ResetLogicalPageNumber(); } },
        { "PasteObjects", [&] { pages.PasteObjects(0, 0); } },
        { "ShiftAnchors", [&] { pages.ShiftAnchors(0, 0); } },
        { "AddPicture", [&] { pages.AddPicture(nullptr); } },
        { "BandExists", [&] { pages.BandExists(nullptr); } },
        { "pages GetCurPosition", [&] { pages.GetCurPosition(); } },
        { "GetAnchorCurPosition", [&] { pages.GetAnchorCurPosition(); } },
        { "GetLastY", [&] { pages.GetLastY(); } },
        { "GetLogicalPageNo", [&] { pages.GetLogicalPageNo(); } },
        { "GetLogicalTotalPages", [&] { pages.GetLogicalTotalPages(); } },
        { "AddEmptyPage", [&] { pages.AddEmptyPage(0); } },
        { "DeletePage", [&] { pages.DeletePage(0); } },
        { "ModifyPage", [&] { pages.ModifyPage(0, nullptr); } },
        { "DrawPage", [&] { pages.DrawPage(0, bitmap.GetCanvas(), 1, 1, 0, 0); } },
        { "ObjectOver", [&] { pages.ObjectOver(0, 0, 0, mbLeft, 0, 1, 0, 0, false, cursor); } },
        { "AddFrom", [&] { pages.AddFrom(&report); } },
        { "LoadFromStream", [&] { pages.LoadFromStream(stream); } },
        { "SaveToStream", [&] { pages.SaveToStream(stream); } },
        { "LoadFromFile", [&] { pages.LoadFromFile("x.fp3"); } },
        { "SaveToFile", [&] { pages.SaveToFile("x.fp3"); } },
        { "Print", [&] { pages.Print(); } },
        { "Export", [&] { pages.Export(&filter); } },
        { "AddAnchor", [&] { pages.AddAnchor("top"); } },
        { "GetAnchorPage", [&] { pages.GetAnchorPage("top"); } },
        { "UpdatePageDimensions", [&] { pages.UpdatePageDimensions(nullptr, 100, 100); } },
        { "base ExportObject", [&] { filter.TvezCustomExportFilter::ExportObject(nullptr); } },
        { "Decompress", [&] { compressor.Decompress(stream); } },
        { "Compress", [&] { compressor.Compress(stream); } },
        { "Decrypt", [&] { crypter.Decrypt(stream, "key"); } },
        { "Crypt", [&] { crypter.Crypt(stream, "key"); } },
        { "GetCode", [&] { designer.GetCode(); } },
        { "InsertExpression", [&] { designer.InsertExpression("[Date]"); } },
        { "designer Lock", [&] { designer.Lock(); } },
        { "ReloadPages", [&] { designer.ReloadPages(0); } },
        { "ReloadReport", [&] { designer.ReloadReport(); } },
        { "UpdateDataTree", [&] { designer.UpdateDataTree(); } },
        { "UpdatePage", [&] { designer.UpdatePage(); } },
        { "Execute", [&] { wizard.Execute(); } },
    };
    // The label goes into the trace because all entries share the same assertion lines, and a
    // failure could not be matched to its operation without it.
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            call();
            // Records a failure without leaving the loop, so one run reports all operations that
            // fail to raise. An exception of another type is not caught here and ends the test.
            ADD_FAILURE() << "no error";
        } catch (const EAbstractError& e) {
            EXPECT_EQ(e.Message(), "Abstract Error");
        }
    }
}

TEST(PluginInterfaces, WiringAndTheOperationsTheInterfacesProvide)
{
    TTestReport report;
    TvezEngineOptions options;
    report.EngineOptions = &options;
    TBareEngine engine(&report);
    TBarePages pages(&report);
    auto owned = std::make_unique<TBareOutline>(&pages);
    // Taken before the move, as owned is null afterwards while the outline lives on inside the
    // pages.
    TBareOutline* outline = owned.get();
    pages.MakeOutline(std::move(owned));
    EXPECT_EQ(pages.GetOutline(), outline);
    EXPECT_EQ(outline->GetEngine(), nullptr) << "not linked yet";
    // The link is made from both sides, engine to pages and pages to engine. The outline was given
    // only its pages and finds the engine through them, so its answer changes from null without a
    // call on the outline itself.
    engine.SetPreviewPages(&pages);
    pages.SetEngine(&engine);
    EXPECT_EQ(outline->GetEngine(), &engine) << "through its prepared pages";
    EXPECT_EQ(engine.GetReport(), &report);
    EXPECT_EQ(pages.GetReport(), &report);

    EXPECT_FALSE(engine.GetDoublePass());
    // The engine keeps no copy of this setting: it follows the report's options at the time of
    // asking, and a report without options counts as a single pass.
    options.SetDoublePass(true);
    EXPECT_TRUE(engine.GetDoublePass());
    // Also keeps the report from pointing at options that are destroyed before it at the end of
    // the test.
    report.EngineOptions = nullptr;
    EXPECT_FALSE(engine.GetDoublePass());

    EXPECT_FALSE(report.GetTerminated());
    // Stopping is passed on to the report as its terminated flag, which is where the result is
    // read.
    engine.StopReport();
    EXPECT_TRUE(report.GetTerminated());

    // The third argument is what GetIsPreviewDesigner returns.
    TBareDesigner designer(nullptr, &report, true);
    EXPECT_TRUE(designer.GetIsPreviewDesigner());
    // The order matters: false first shows that nothing reaches the report, true then marks both,
    // and the final false clears the designer while the report stays modified.
    designer.SetModified(false);
    EXPECT_FALSE(report.GetModified());
    designer.SetModified(true);
    EXPECT_TRUE(designer.GetModified());
    EXPECT_TRUE(report.GetModified());
    designer.SetModified(false);
    EXPECT_FALSE(designer.GetModified());
    EXPECT_TRUE(report.GetModified()) << "only a change is passed on";

    // The wizard is given only a designer and takes its report from there.
    TBareWizard wizard(&designer);
    EXPECT_EQ(wizard.GetDesigner(), &designer);
    EXPECT_EQ(wizard.GetReport(), &report);
    EXPECT_TRUE(TBareWizard::GetDescription().empty());
}

TEST(PluginInterfaces, NoDesignerOrDotMatrixFilterIsPartOfTheSystem)
{
    // Both are process-wide, so this holds only as long as nothing linked into the test program or
    // run before it has set them.
    EXPECT_TRUE(vezDesignerClass.IsNull());
    EXPECT_EQ(vezDotMatrixExport, nullptr);
}

TEST(PluginInterfaces, ShowBandByNameShowsOnlyABand)
{
    TTestReport report;
    // Each component takes the previous one as its owner, giving a chain from report to page to
    // band to view, which is how the engine can find them by name from the report.
    auto* page = new TTestReportPage(&report);
    auto* band = new TvezMasterData(page);
    band->SetName("MasterData1");
    auto* view = new TTestView(band);
    view->SetName("Memo1");
    TPluginShowingEngine engine(&report);
    // Names match regardless of letter case. Memo1 does exist, but it is a view and not a band, so
    // it is ignored just like an unknown or empty name.
    const struct {
        const char* Name;
        std::vector<TvezBand*> Shown;
    } rows[] = {
        { "MasterData1", { band } },
        { "masterdata1", { band } },
        { "Memo1", {} },
        { "Nothing", {} },
        { "", {} },
    };
    for (const auto& row : rows) {
        // One engine serves all rows, so the bands of the previous row have to be dropped first.
        engine.Shown.clear();
        engine.ShowBandByName(row.Name);
        EXPECT_EQ(engine.Shown, row.Shown) << row.Name;
    }
    // Without a report there is nowhere to look the name up; the call must return quietly instead
    // of failing.
    TPluginShowingEngine reportless(nullptr);
    reportless.ShowBandByName("MasterData1");
    EXPECT_TRUE(reportless.Shown.empty());
}
