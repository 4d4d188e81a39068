/*
 * These tests run the engine's start-up and shutdown for real and check what appears in global
 * state: registered classes, the object registry, cursor entries, program pictures and the
 * engine's own globals. The fixture strips that state before a test, so whatever a test then finds
 * was put there by its own call to vezInitialize. Class checks go through a real load: a small XML
 * template is built as text, read by a test report through a memory stream, and judged by the
 * errors and objects it leaves. Since the state is shared by the whole process, a test that
 * changes it, such as the one that clears Application, has to put it back.
 */
#include "report/core/model/vez_startup.h"

#include "platform/core/critical_section.h"
#include "platform/core/stream.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/resources.h"
#include "platform/gui/application.h"
#include "platform/gui/desktop.h"
#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_cursors.h"
#include "report/core/model/vez_dialog_control.h"
#include "report/core/model/vez_variables.h"
#include "report/core/registry/design_registries.h"
#include "report/core/registry/object_registry.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The classes the start-up registers, as templates name them, each with
// the place it may stand in: "%" marks where its element goes.
const struct {
    // Serves both as the key for FindClass and as the element's tag in the template.
    const char* Name;
    // Holds exactly one "%", as only the first is replaced. The names "P" and "B" matter too: the
    // first test searches this text for them to work out the expected parent.
    const char* Place;
} ElementClasses[] = {
    { "TvezReportPage", "%" },
    { "TvezDialogPage", "%" },
    { "TvezDataPage", "%" },
    { "TvezChild", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezColumnFooter", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezColumnHeader", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezMasterData", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezDetailData", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezSubdetailData", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezDataBand4", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezDataBand5", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezDataBand6", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezFooter", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezGroupFooter", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezGroupHeader", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezHeader", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezOverlay", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezPageFooter", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezPageHeader", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezReportSummary", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezReportTitle", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezNullBand", "<TvezReportPage Name=\"P\">%</TvezReportPage>" },
    { "TvezCustomMemoView", "<TvezReportPage Name=\"P\"><TvezMasterData Name=\"B\">%</TvezMasterData></TvezReportPage>" },
    { "TvezMemoView", "<TvezReportPage Name=\"P\"><TvezMasterData Name=\"B\">%</TvezMasterData></TvezReportPage>" },
    { "TvezSysMemoView", "<TvezReportPage Name=\"P\"><TvezMasterData Name=\"B\">%</TvezMasterData></TvezReportPage>" },
    { "TvezLineView", "<TvezReportPage Name=\"P\"><TvezMasterData Name=\"B\">%</TvezMasterData></TvezReportPage>" },
    { "TvezCustomLineView", "<TvezReportPage Name=\"P\"><TvezMasterData Name=\"B\">%</TvezMasterData></TvezReportPage>" },
    { "TvezPictureView", "<TvezReportPage Name=\"P\"><TvezMasterData Name=\"B\">%</TvezMasterData></TvezReportPage>" },
    { "TvezShapeView", "<TvezReportPage Name=\"P\"><TvezMasterData Name=\"B\">%</TvezMasterData></TvezReportPage>" },
    { "TvezSubreport", "<TvezReportPage Name=\"P\"><TvezMasterData Name=\"B\">%</TvezMasterData></TvezReportPage>" },
};
// These can be found by name after start-up, yet a template may not use them as elements: loading
// one gives an error and no object.
const char* const PartClasses[] = { "TvezFrame", "TvezHighlight", "TvezStyleItem" };

const char* const CursorNames[] = { "vezHAND", "vezZOOM", "vezFORMAT" };
// Runs parallel to CursorNames, and to hotSpots in the cursor test: one index means the same
// cursor in all three. The loops over them count to a fixed 3, so a new cursor needs those bounds
// changed as well.
const int CursorNumbers[] = { crHand, crZoom, crFormat };

// Copies the list into a vector so that a single EXPECT_EQ compares count, order and text, and
// prints both sides on failure.
std::vector<std::string> StartupLines(const TStrings& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Get(i));
    return lines;
}

void Load(TvezComponent& component, const std::string& xml)
{
    TMemoryStream stream;
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + xml;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // Writing leaves the position at the end, so without this rewind the load would find nothing
    // to read.
    stream.SetPosition(0);
    component.LoadFromStream(stream);
}

// Each test starts from a process the engine has not started in: its
// classes, cursors and pictures are taken out again.
class StartUp : public testing::Test {
protected:
    void SetUp() override
    {
        InitApplication();
        RegisterTestReportClasses();
        // Stops an engine that code outside this fixture may have left running. The loops below
        // then take out classes, cursors and pictures by name or number, so the clean state does
        // not rest on what vezFinalize removes.
        vezFinalize();
        for (const auto& c : ElementClasses)
            UnRegisterClass(FindClass(c.Name));
        for (const char* name : PartClasses)
            UnRegisterClass(FindClass(name));
        for (int i = 0; i < 3; ++i) {
            // A cursor lives in two places, an entry under its number and a picture under its
            // name; both must go, since the tests look in both.
            RemoveCursorEntry(CursorNumbers[i]);
            RemoveResource(MainInstance, rkCursor, CursorNames[i]);
        }
    }
    void TearDown() override { vezFinalize(); }
};

}

TEST_F(StartUp, EveryRegisteredClassReadsWhereItMayStandAndThePartsGiveOneErrorEach)
{
    // Proves the fixture's removal worked; otherwise a class left from earlier could pass for one
    // that vezInitialize registered.
    for (const auto& c : ElementClasses)
        ASSERT_TRUE(FindClass(c.Name).IsNull()) << c.Name;
    vezInitialize();
    for (const auto& c : ElementClasses) {
        SCOPED_TRACE(c.Name);
        TTestReport report;
        std::string place = c.Place;
        // For TvezChild this puts an element named "Obj" inside page "P"; for TvezReportPage the
        // place is "%" alone, so the element sits directly under the report.
        place.replace(place.find('%'), 1, std::string("<") + c.Name + " Name=\"Obj\" Left=\"10\" Width=\"50\"/>");
        Load(report, "<TTestReport>" + place + "</TTestReport>");
        EXPECT_EQ(StartupLines(report.GetErrors()), std::vector<std::string> {});
        TvezComponent* object = report.FindObject("Obj");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(ClassNameOf(object), c.Name);
        // "B" is tried first because places with a band also contain "P". TvezMemoView therefore
        // expects band B as parent, TvezHeader expects page P, and TvezDialogPage gets an empty
        // holder, which stands for the report itself.
        const std::string holder = std::string(c.Place).find("\"B\"") != std::string::npos ? "B"
            : std::string(c.Place).find("\"P\"") != std::string::npos                      ? "P"
                                                                                            : "";
        EXPECT_EQ(object->GetParent(), holder.empty() ? &report : report.FindObject(holder));
    }
    for (const char* name : PartClasses) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FindClass(name).IsNull()) << "registered by name";
        TTestReport report;
        Load(report, std::string("<TTestReport><TTestReportPage Name=\"P\"><") + name
                + " Name=\"X\"/></TTestReportPage></TTestReport>");
        // Comparing the whole list means a second or repeated error fails as well as a missing
        // one.
        EXPECT_EQ(StartupLines(report.GetErrors()), std::vector<std::string> { std::string(name) + " is no report object" });
        EXPECT_EQ(report.FindObject("X"), nullptr);
        EXPECT_NE(report.FindObject("P"), nullptr) << "the rest loads";
    }
}

TEST_F(StartUp, TheCharacterPrinterObjectsAreOfferedUnderTheirCategory)
{
    vezInitialize();
    std::vector<std::pair<std::string, int>> offered;
    for (int i = 0; i < vezObjects().GetCount(); ++i) {
        const TvezObjectItem* item = vezObjects().GetObjectItem(i);
        // Registry items may carry no class, so that is tested before the name is asked for.
        if (!item->ObjectClass.IsNull() && item->Categories.Contains(ctDMP))
            offered.emplace_back(item->ObjectClass.GetName(), item->ImageIndex);
    }
    const std::vector<std::pair<std::string, int>> expected
        = { { "TvezDMPMemoView", 2 }, { "TvezDMPLineView", 5 }, { "TvezDMPCommand", 21 } };
    // The order of registration counts here, and so does the number of items: an entry added twice
    // by repeated start-ups would make the list longer than three.
    EXPECT_EQ(offered, expected);
}

TEST_F(StartUp, TheThreeCursorsAreOurPicturesUnderTheirNumbers)
{
    vezInitialize();
    const TPoint hotSpots[] = { { 8, 8 }, { 5, 5 }, { 0, 0 } };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(CursorNames[i]);
        const TPictureResource* resource = FindResource(MainInstance, rkCursor, CursorNames[i]);
        ASSERT_NE(resource, nullptr) << "a program picture";
        TIcon expected;
        // The expected picture is decoded from the stored resource, so the pixel loop shows that
        // the cursor entry was made from that same picture.
        ASSERT_TRUE(expected.LoadFromBytes(resource->Bytes));
        TIcon shown;
        TPoint hotSpot;
        ASSERT_TRUE(GetCursorEntryPicture(CursorNumbers[i], shown, hotSpot));
        EXPECT_EQ(hotSpot, hotSpots[i]);
        ASSERT_EQ(shown.GetWidth(), 32);
        ASSERT_EQ(shown.GetHeight(), 32);
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                EXPECT_EQ(shown.IsOpaque(x, y), expected.IsOpaque(x, y)) << x << "," << y;
                opaque += shown.IsOpaque(x, y);
            }
        // Of 1024 pixels, 61 to 511 may be opaque. This catches a blank or solid picture, which
        // the pixel comparison would let through if both sides were equally wrong.
        EXPECT_GT(opaque, 60);
        EXPECT_LT(opaque, 32 * 32 / 2) << "mostly see-through around the shape";
        EXPECT_TRUE(shown.IsOpaque(hotSpots[i].X, hotSpots[i].Y)) << "it points with a pixel of its shape";
    }
    // The hand: the palm filled, the corner beside the thumb see-through.
    TIcon hand;
    TPoint hotSpot;
    // The number is written out instead of crHand, so a change to the constant's value shows up
    // here.
    ASSERT_TRUE(GetCursorEntryPicture(150, hand, hotSpot));
    EXPECT_TRUE(hand.IsOpaque(8, 10));
    EXPECT_FALSE(hand.IsOpaque(0, 0));
    EXPECT_FALSE(hand.IsOpaque(20, 20));
}

TEST_F(StartUp, CursorFilesKeepOnlyThirtyTwoPixelsEachWay)
{
    const std::string wide(40, '#');
    // The pointers refer to the buffer of wide, which must stay alive and unchanged while rows is
    // in use.
    const char* rows[40];
    for (const char*& row : rows)
        row = wide.c_str();
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromBytes(vezCursorFile(rows, 40, 0, 0)));
    EXPECT_EQ(icon.GetWidth(), 32);
    EXPECT_EQ(icon.GetHeight(), 32);
    // Index 31 is the last pixel kept in either direction, so the cut from 40 to 32 drops nothing
    // too early.
    EXPECT_TRUE(icon.IsOpaque(31, 31));
    // Rows of unequal length: the "#" in the third row lands at x 2, y 2, the empty row sets
    // nothing, and y 3 lies below the last row given. The same icon is loaded again, so pixels of
    // the full picture before it must not survive.
    const char* ragged[] = { "#", "", "..#" };
    ASSERT_TRUE(icon.LoadFromBytes(vezCursorFile(ragged, 3, 0, 0)));
    EXPECT_TRUE(icon.IsOpaque(0, 0));
    EXPECT_FALSE(icon.IsOpaque(1, 0)) << "past a row's end is see-through";
    EXPECT_FALSE(icon.IsOpaque(0, 1));
    EXPECT_TRUE(icon.IsOpaque(2, 2));
    EXPECT_FALSE(icon.IsOpaque(0, 3));
}

TEST_F(StartUp, RefusedBeforeTheApplicationExistsWithNothingMade)
{
    TApplication* application = Application;
    // Application is a process-wide global; the old pointer is kept and put back below, before the
    // second start-up needs it.
    Application = nullptr;
    try {
        vezInitialize();
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "The report engine starts after the application: create the application first");
    }
    Application = application;
    EXPECT_FALSE(HasCursorEntry(crHand));
    EXPECT_EQ(FindResource(MainInstance, rkCursor, "vezHAND"), nullptr);
    // The refused call must not count as a start, or this one would do nothing and the cursor
    // would still be absent.
    vezInitialize();
    EXPECT_TRUE(HasCursorEntry(crHand));
}

TEST_F(StartUp, FinalizeAfterTheLastReportFreesTheGlobalsAndTheEngineStartsAgain)
{
    vezInitialize();
    vezGlobalVariables().SetVariable("Copies", TVariant(3));
    TForm* hidden = vezParentForm();
    {
        // The inner scope ends the report before vezFinalize runs. The lock is declared last, so
        // it is destroyed first, before the report itself goes.
        TTestReport report;
        auto* page = new TTestReportPage(&report);
        auto* band = new TTestBand(page);
        band->SetName("B");
        TCriticalSectionLock lock(vezCS());
    }
    // A control still on the hidden form when the engine stops stays its
    // owner's to free.
    auto control = std::make_unique<TPanel>(nullptr);
    control->SetParent(hidden);
    vezFinalize();
    // The parent link has to be cleared during shutdown, as it would otherwise point to a form
    // that is gone when the panel is destroyed.
    EXPECT_EQ(control->GetParent(), nullptr);
    control.reset();

    vezInitialize();
    EXPECT_EQ(vezGlobalVariables().GetCount(), 0) << "a new empty list";
    EXPECT_NE(vezParentForm(), nullptr);
    EXPECT_TRUE(HasCursorEntry(crFormat));
    vezGlobalVariables().SetVariable("Copies", TVariant(1));
    vezInitialize();
    // The count would be 0 had the second call replaced the list, as it was after the full stop
    // and restart above.
    EXPECT_EQ(vezGlobalVariables().GetCount(), 1) << "a second start-up makes nothing anew";
    vezFinalize();
    // Stopping an engine that is already stopped must be harmless; TearDown relies on this too, as
    // it calls vezFinalize once more after this test.
    vezFinalize();
}
