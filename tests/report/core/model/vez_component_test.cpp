/*
 * Checks the tree that report components form, from joining and naming to clearing and
 * destruction. The tests build pages, bands and views under one report and then look at what a
 * change in one object does to the others: fonts pass down, absolute positions add up, alignment
 * moves neighbours. The attribute text that tells one object from another is compared literally,
 * so spaces and order count. The error handler and the rectangle helper are checked at the end on
 * their own.
 */
#include "report/core/model/vez_component.h"

#include "platform/core/string_list.h"
#include "platform/gui/dialogs.h"
#include "report/core/model/vez_component_utils.h"
#include "report/core/text/engine_resources.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

namespace {

class ReportTree : public testing::Test {
protected:
    void SetUp() override { RegisterTestReportClasses(); }

    // The parent takes the new view into its tree, so the tests do not delete it. The name is set
    // after construction, when the view already belongs to a report and the name can be checked
    // against the others there.
    TTestView* View(TvezComponent* parent, const std::string& name)
    {
        auto* view = new TTestView(parent);
        view->SetName(name);
        return view;
    }

    // A new report for each test, so names such as Memo1 can be used again without a clash.
    TTestReport FReport;
};

// Tells when a watched component is freed.
class TFreeWatch final : public TComponent {
public:
    TFreeWatch()
        : TComponent(nullptr)
    {
    }
    // Asks the component to call Notification here when it is freed; without this the watch, which
    // owns nothing, would hear nothing.
    void Watch(TComponent* component) { component->FreeNotification(this); }
    void Notification(TComponent* component, TOperation operation) override
    {
        // Notification also tells of insertions, so those are filtered out. The name is taken at
        // once, as the component is gone afterwards.
        if (operation == TOperation::opRemove)
            Freed.push_back(component->GetName());
    }
    // Names in the order of freeing, which one of the tests compares.
    std::vector<std::string> Freed;
};

TEST_F(ReportTree, ObjectsJoinTheReportAndTheParent)
{
    auto* page = new TTestReportPage(&FReport);
    auto* band = new TTestBand(page);
    TTestView* view = View(band, "Memo1");
    // The constructor is given the band, yet the owner is the report: the parent decides the place
    // in the tree, the owner holds the object and its name.
    EXPECT_EQ(view->GetOwner(), &FReport);
    EXPECT_EQ(view->GetParent(), band);
    EXPECT_EQ(view->GetReport(), &FReport);
    EXPECT_EQ(view->GetPage(), page);
    EXPECT_EQ(FReport.FindObject("MEMO1"), view);
    // A parent comes before what it holds, and the report itself is not in its list.
    EXPECT_EQ(FReport.GetAllObjects(), (std::vector<TvezComponent*> { page, band, view }));
    // The stem of a view drops View from the class name, while the page below keeps its class name
    // whole.
    EXPECT_EQ(view->GetNameStem(), "TTest");
    EXPECT_EQ(page->GetNameStem(), "TTestReportPage");
}

TEST_F(ReportTree, AllObjectsIsTheCallersOwnList)
{
    auto* page = new TTestReportPage(&FReport);
    std::vector<TvezComponent*> outer = FReport.GetAllObjects();
    new TTestBand(page);
    std::vector<TvezComponent*> inner = page->GetAllObjects();
    // A list shared with the tree would now hold the band as well and have size 2. The second
    // call, on the page, must not write over the first result either.
    EXPECT_EQ(outer.size(), 1u);
    EXPECT_EQ(inner.size(), 1u);
}

TEST_F(ReportTree, Renaming)
{
    auto* page = new TTestReportPage(&FReport);
    TTestView* memo = View(page, "Memo1");
    TTestView* other = View(page, "Memo2");
    // A change of letter case alone is ignored, so the old spelling stays. Setting the very same
    // name must not count as a clash with itself.
    memo->SetName("MEMO1");
    EXPECT_EQ(memo->GetName(), "Memo1");
    memo->SetName("Memo1");
    try {
        // Names clash regardless of letter case. The message repeats the name as it was asked for,
        // not the one already taken.
        memo->SetName("memo2");
        FAIL() << "a taken name was accepted";
    } catch (const EvezTreeError& e) {
        EXPECT_EQ(e.Message(), vezResources().Get("prDupl") + ": memo2");
    }
    EXPECT_EQ(memo->GetName(), "Memo1");
    // A name must be an identifier, with no digit in front and no blank inside. This breach has
    // its own exception type, apart from the one for a taken name.
    EXPECT_THROW(memo->SetName("1abc"), EComponentError);
    EXPECT_THROW(memo->SetName("a b"), EComponentError);
    // Letters outside ASCII are allowed.
    memo->SetName("Заголовок_1");
    EXPECT_EQ(memo->GetName(), "Заголовок_1");
    // The ancestor mark locks the name, even against one that is free.
    other->SetAncestor(true);
    try {
        other->SetName("Fresh");
        FAIL() << "an ancestor's object was renamed";
    } catch (const EvezTreeError& e) {
        EXPECT_EQ(e.Message(), "Could not rename Memo2, it was introduced in the ancestor report");
    }
}

TEST_F(ReportTree, UniqueNamesFillTheFirstGap)
{
    auto* page = new TTestReportPage(&FReport);
    // Numbers 1 and 3 are taken, the latter in another letter case. The first new view therefore
    // gets 2 and the next one 4.
    View(page, "TTest1");
    View(page, "ttest3");
    auto* next = new TTestView(page);
    next->CreateUniqueName();
    EXPECT_EQ(next->GetName(), "TTest2");
    auto* last = new TTestView(page);
    last->CreateUniqueName();
    EXPECT_EQ(last->GetName(), "TTest4");

    // Neither report nor parent: the first number.
    TTestView alone(nullptr);
    alone.CreateUniqueName();
    EXPECT_EQ(alone.GetName(), "TTest1");
}

TEST_F(ReportTree, FontFollowsTheParentAtAnyDepth)
{
    auto* page = new TTestReportPage(&FReport);
    auto* band = new TTestBand(page);
    TTestView* view = View(band, "Memo1");
    EXPECT_EQ(view->GetFont().GetName(), "Arial");
    EXPECT_EQ(view->GetFont().GetSize(), 10);
    EXPECT_EQ(view->GetFont().GetCharset(), 1);
    EXPECT_TRUE(view->GetParentFont());

    // The page's font is changed in place, not through SetFont. This must still end the page's own
    // following, while the view two levels down keeps following and shows the new values.
    page->GetFont().SetName("Tahoma");
    page->GetFont().SetSize(14);
    EXPECT_EQ(view->GetFont().GetName(), "Tahoma");
    EXPECT_EQ(view->GetFont().GetSize(), 14);
    EXPECT_TRUE(view->GetParentFont());
    EXPECT_FALSE(page->GetParentFont());

    TFont own;
    own.SetName("Courier New");
    // A font of its own cuts the view off. The later size 20 reaches the band, which still follows
    // the page, but not the view.
    view->SetFont(own);
    EXPECT_FALSE(view->GetParentFont());
    page->GetFont().SetSize(20);
    EXPECT_EQ(band->GetFont().GetSize(), 20);
    EXPECT_EQ(view->GetFont().GetName(), "Courier New");
    EXPECT_EQ(view->GetFont().GetSize(), own.GetSize());
}

TEST_F(ReportTree, ParentLoopsAndOtherReportsAreRefused)
{
    auto* page = new TTestReportPage(&FReport);
    auto* band = new TTestBand(page);
    TTestView* view = View(band, "Memo1");
    TTestReport other;
    auto* foreign = new TTestReportPage(&other);
    // The three loops are an object under itself, under its grandchild and under its child. The
    // fourth case would carry a view into another report.
    EXPECT_THROW(page->SetParent(page), EvezTreeError);
    EXPECT_THROW(page->SetParent(view), EvezTreeError);
    EXPECT_THROW(band->SetParent(view), EvezTreeError);
    EXPECT_THROW(view->SetParent(foreign), EvezTreeError);
    // A refused move must leave the tree as it was.
    EXPECT_EQ(view->GetParent(), band);
    EXPECT_EQ(page->GetParent(), &FReport);
    view->SetParent(page);
    // The moved view is placed behind the objects the page already has, and it leaves the band's
    // list.
    EXPECT_EQ(page->GetObjects(), (std::vector<TvezComponent*> { band, view }));
    EXPECT_TRUE(band->GetObjects().empty());
}

TEST_F(ReportTree, ClearKeepsAncestorChildrenAndClearsThem)
{
    auto* page = new TTestReportPage(&FReport);
    page->SetName("Page1");
    auto* inherited = new TTestBand(page);
    inherited->SetName("Band1");
    inherited->SetAncestor(true);
    View(inherited, "Memo1");
    View(page, "Memo2");
    TFreeWatch watch;
    // The watch has to be set on all depths before Clear, because Memo1 lies inside the band and
    // not on the page.
    for (TvezComponent* object : FReport.GetAllObjects())
        watch.Watch(object);
    page->Clear();
    // The inherited band stays but is emptied. Memo1 is freed before Memo2 because the band comes
    // first on the page.
    EXPECT_EQ(page->GetObjects(), (std::vector<TvezComponent*> { inherited }));
    EXPECT_TRUE(inherited->GetObjects().empty());
    EXPECT_EQ(watch.Freed, (std::vector<std::string> { "Memo1", "Memo2" }));
}

TEST_F(ReportTree, DestructionFreesEveryChildAncestorsIncluded)
{
    TFreeWatch watch;
    {
        // The page stands in a block of its own so that it is destroyed while the watch is still
        // alive to record it.
        TTestReportPage page(nullptr);
        auto* band = new TTestBand(&page);
        band->SetName("Band1");
        // The mark spares an object from Clear, but it must not spare it from the destructor.
        band->SetAncestor(true);
        TTestView* view = View(band, "Memo1");
        watch.Watch(band);
        watch.Watch(view);
    }
    EXPECT_EQ(watch.Freed.size(), 2u);
}

TEST_F(ReportTree, BoundsAndRestrictions)
{
    auto* dialog = new TTestDialogPage(&FReport);
    dialog->SetBounds(100, 100, 400, 300);
    auto* control = new TTestDialogControl(dialog);
    control->SetBounds(5, 6, 10, 10);
    // A dialog page's own position, here 100 and 100, is not added to that of its controls.
    EXPECT_EQ(control->GetAbsLeft(), 5);
    EXPECT_EQ(control->GetAbsTop(), 6);
    auto* page = new TTestReportPage(&FReport);
    auto* band = new TTestBand(page);
    band->SetBounds(0, 40, 700, 20);
    TTestView* view = View(band, "Memo1");
    view->SetBounds(10, 2, 50, 10);
    // On a report page the band's top does count: 40 + 2 = 42.
    EXPECT_EQ(view->GetAbsTop(), 42);

    // Restrictions bind only an object in design state. This one ignores SetBounds and stays at
    // zero, while the plain view below moves to 99 in spite of rfDontMove.
    TTestView* designed = TvezComponent::CreateDesigning<TTestView>(band);
    designed->SetRestrictions(rfDontMove | rfDontSize);
    designed->SetBounds(1, 2, 3, 4);
    EXPECT_EQ(designed->GetLeft(), 0);
    EXPECT_EQ(designed->GetWidth(), 0);
    view->SetRestrictions(rfDontMove);
    view->SetLeft(99);
    EXPECT_EQ(view->GetLeft(), 99);

    // BeforePrint keeps the bounds and AfterPrint brings them back, so what is done to a view
    // while printing does not last: top returns from 0 to 2 and width from 1 to 50.
    view->BeforePrint();
    view->SetBounds(0, 0, 1, 1);
    view->AfterPrint();
    EXPECT_EQ(view->GetTop(), 2);
    EXPECT_EQ(view->GetWidth(), 50);
}

TEST_F(ReportTree, AlignChildren)
{
    // Expected lists the views in the order of Views, not by position, since the check below pairs
    // them by index.
    struct TRow {
        const char* Name;
        std::vector<std::tuple<TvezAlign, Extended, Extended>> Views; // align, left, width
        std::vector<std::pair<Extended, Extended>> Expected;          // left, width
    };
    // The parent is 700 wide. In the first row the right view goes to 700 - 100 = 600, and the
    // middle one fills 100 to 600, a width of 500. A left-aligned view goes to the right edge of
    // the neighbour just before it by left: -5 + 2 = -3, not -10 + 20 = 10, and 1000000 + 100 =
    // 1000100. The centred one starts at (700 - 100) / 2 = 300.
    const TRow rows[] = {
        { "width between left and right neighbours",
          { { TvezAlign::baLeft, 50, 100 }, { TvezAlign::baWidth, 300, 50 }, { TvezAlign::baRight, 500, 100 } },
          { { 0, 100 }, { 100, 500 }, { 600, 100 } } },
        { "width alone spans the parent", { { TvezAlign::baWidth, 30, 10 } }, { { 0, 700 } } },
        // Keys of text would put -5 before -10 and break from 1,000,000.
        { "negative lefts",
          { { TvezAlign::baNone, -10, 20 }, { TvezAlign::baNone, -5, 2 }, { TvezAlign::baLeft, 40, 5 } },
          { { -10, 20 }, { -5, 2 }, { -3, 5 } } },
        { "large lefts",
          { { TvezAlign::baNone, 999999, 10 }, { TvezAlign::baNone, 1000000, 100 }, { TvezAlign::baLeft, 2000000, 5 } },
          { { 999999, 10 }, { 1000000, 100 }, { 1000100, 5 } } },
        { "center", { { TvezAlign::baCenter, 0, 100 } }, { { 300, 100 } } },
    };
    for (const TRow& row : rows) {
        // A new band for each row, as views of an earlier row would act as neighbours.
        auto* band = new TTestBand(new TTestReportPage(&FReport));
        band->SetBounds(0, 0, 700, 30);
        std::vector<TTestView*> views;
        for (auto [align, left, width] : row.Views) {
            auto* view = new TTestView(band);
            view->SetBounds(left, 0, width, 10);
            view->Align = align;
            views.push_back(view);
        }
        band->AlignChildren();
        for (size_t i = 0; i < views.size(); ++i) {
            EXPECT_DOUBLE_EQ(views[i]->GetLeft(), row.Expected[i].first) << row.Name << " view " << i;
            EXPECT_DOUBLE_EQ(views[i]->GetWidth(), row.Expected[i].second) << row.Name << " view " << i;
        }
    }
    auto* band = new TTestBand(new TTestReportPage(&FReport));
    band->SetBounds(0, 0, 200, 50);
    auto* client = new TTestView(band);
    client->Align = TvezAlign::baClient;
    auto* bottom = new TTestView(band);
    bottom->SetBounds(0, 0, 10, 15);
    bottom->Align = TvezAlign::baBottom;
    band->AlignChildren();
    EXPECT_EQ(client->GetWidth(), 200);
    // The client view takes the full 200 by 50 and does not make room for the bottom view, which
    // goes to 50 - 15 = 35.
    EXPECT_EQ(client->GetHeight(), 50);
    EXPECT_EQ(bottom->GetTop(), 35);
}

TEST_F(ReportTree, AttributeDeltas)
{
    auto* page = new TTestReportPage(&FReport);
    auto* band = new TTestBand(page);
    TTestView* a = View(band, "A");
    TTestView* b = View(band, "B");
    a->SetBounds(10, 20, 30, 40);
    b->SetBounds(10, 20, 30, 40);
    auto* bandTwin = new TTestBand(page);
    // Change alters view a alone, and Expected is what a then writes against the untouched b.
    const struct {
        const char* Name;
        std::function<void()> Change;
        std::string Expected;
    } rows[] = {
        { "equal", [] {}, "" },
        { "within 0.0001", [&] { a->SetLeft(10.00004); }, "" },
        { "left", [&] { a->SetLeft(12.5); }, " l=\"12.5\"" },
        { "top, width and height", [&] { a->SetBounds(10, 21, 31, 41); }, " t=\"21\" w=\"31\" h=\"41\"" },
        { "auto width leaves w out", [&] { a->AutoWidth = true; a->SetWidth(99); }, "" },
        { "visible", [&] { a->SetVisible(false); }, " Visible=\"0\"" },
        { "tag", [&] { a->SetTag(-3); }, " Tag=\"-3\"" },
        { "own font", [&] {
              TFont f = a->GetFont();
              f.SetName("Tahoma");
              f.SetStyle(fsBold | fsItalic);
              f.SetColor(clRed);
              a->SetFont(f);
          },
          " Font.Name=\"Tahoma\" Font.Color=\"255\" Font.Style=\"3\" ParentFont=\"0\"" },
    };
    for (const auto& row : rows) {
        // Brings a back to equal b before each change, so that no row sees what the one before it
        // left. Following the parent again also drops the font of its own.
        a->SetBounds(10, 20, 30, 40);
        a->AutoWidth = false;
        a->SetVisible(true);
        a->SetTag(0);
        a->SetParentFont(true);
        row.Change();
        // A difference of 0.00004 is below the limit of 0.0001 and writes nothing. The attributes
        // are the changed object's values, each with a space in front. Bold and italic add up to
        // the style 3.
        EXPECT_EQ(a->InternalDiff(b), row.Expected) << row.Name;
    }
    // A band always tells its top.
    EXPECT_EQ(band->Diff(bandTwin), " t=\"0\"");

    TFont one;
    TFont two;
    two.SetSize(12);
    two.SetCharset(204);
    two.SetName("A&B");
    // Only what differs from the second font is written, after the given prefix, and the ampersand
    // in the name is escaped to suit an attribute.
    EXPECT_EQ(vezDiffFont(two, one, " "), " Font.Name=\"A&#38;B\" Font.Size=\"12\" Font.Charset=\"204\"");

    a->SetParentFont(true);
    a->SetBounds(10, 20, 30, 40);
    a->Caption = "x";
    // With no object to compare with, the published properties are written in full under their
    // long names, and the text starts without a space.
    std::string all = a->AllDiff(nullptr);
    EXPECT_NE(all.find("Left=\"10\""), std::string::npos) << all;
    EXPECT_NE(all.find("Caption=\"x\""), std::string::npos) << all;
    EXPECT_EQ(all.front(), 'L') << all;
    b->SetLeft(11);
    // With an object given, its differences follow the full text. One of the two spaces separates
    // the parts; the other is the one each difference begins with. The value is that of a, 10, not
    // the 11 of b.
    EXPECT_EQ(a->AllDiff(b), all + "  l=\"10\"");
}

TEST_F(ReportTree, CommonErrorHandlerFollowsTheSilentMode)
{
    // Must exist before the handler runs, as it records the message boxes in Boxes.
    TScriptedDialogs dialogs;
    FReport.SilentMode = TvezSilentMode::simMessageBoxes;
    vezCommonErrorHandler(&FReport, "shown");
    FReport.SilentMode = TvezSilentMode::simSilent;
    vezCommonErrorHandler(&FReport, "dropped");
    // The silent mode adds no box, so the first message is still the single one.
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "shown");
    EXPECT_EQ(dialogs.Boxes[0].Caption, "Ошибка");
    FReport.SilentMode = TvezSilentMode::simReThrow;
    try {
        vezCommonErrorHandler(&FReport, "raised");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "raised");
    }
    // The mode that raises does not show a box as well.
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
}

TEST_F(ReportTree, RectAreas)
{
    TvezRectArea a(0, 0, 10, 10);
    TvezRectArea b(9.99995, 5, 20, 20);
    TvezRectArea c(5, 5, 20, 20);
    // The two overlap by 0.00005, which counts as merely touching and gives no common area.
    EXPECT_FALSE(a.InterceptsX(b));
    EXPECT_EQ(a.InterceptX(b), nullptr);
    // The common part is taken along one axis only: X runs from 5 to 10, while Y keeps the 0 of
    // the first rectangle. InterceptY clips the other axis in the same way.
    auto x = a.InterceptX(c);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->X, 5);
    EXPECT_EQ(x->X1, 10);
    EXPECT_EQ(x->Y, 0);
    auto y = a.InterceptY(c);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->Y, 5);
    EXPECT_EQ(y->Y1, 10);
}

}
