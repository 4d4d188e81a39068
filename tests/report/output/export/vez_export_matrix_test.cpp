/*
 * Checks how the export matrix turns report views into a grid of blocks that a table-like format
 * can write. A test adds views, closes pages where it needs several, calls Prepare, and then reads
 * the edge positions, the block in each cell and the styles. Some tests skip Prepare because the
 * effect they look for comes from adding alone. The views are held by the fixture or the test, and
 * stub page classes answer when a link to an anchor is looked up. Further tests cover a block's
 * text storage and the release of written blocks.
 */
#include "report/output/export/vez_export_matrix.h"

#include "platform/core/exception.h"
#include "platform/core/utf16.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/gui/std_controls.h"
#include "report/core/model/vez_dialog_control.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_startup.h"
#include "tests/report/output/export/rich_view_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A control of a dialog page, as a concrete control class makes one.
class TMatrixButtonControl final : public TvezDialogControl {
public:
    explicit TMatrixButtonControl(TComponent* AOwner)
        : TvezDialogControl(AOwner)
    {
        InitControl(std::make_unique<TButton>(nullptr));
    }
};

// Serves as the parent of a button, so that a control's absolute position differs from the
// position set on it.
class TMatrixPanelControl final : public TvezDialogControl {
public:
    explicit TMatrixPanelControl(TComponent* AOwner)
        : TvezDialogControl(AOwner)
    {
        InitControl(std::make_unique<TPanel>(nullptr));
    }
};

// Prepared pages that know one anchor, on page 3.
class TAnchorPages final : public TvezCustomPreviewPages {
public:
    using TvezCustomPreviewPages::TvezCustomPreviewPages;
    // Any other text is answered with page 1, so a wrong lookup text is told apart from the right
    // one by its number.
    int GetAnchorPage(const std::string& text) override { return text == "totals" ? 3 : 1; }
};

// Prepared pages that fail to look an anchor up.
class TFailingAnchorPages final : public TvezCustomPreviewPages {
public:
    using TvezCustomPreviewPages::TvezCustomPreviewPages;
    // Lets a test make AddObject fail in the middle of its work, after the view has been changed
    // for the while.
    int GetAnchorPage(const std::string&) override { throw Exception("Страницы отчета недоступны"); }
};

class ExportMatrix : public testing::Test {
protected:
    ExportMatrix() { vezInitialize(); }
    ~ExportMatrix() override
    {
        // The views must go before vezFinalize. Left to the member's own destruction they would be
        // freed after this body, when the engine is already shut down.
        Views.clear();
        vezFinalize();
    }

    // Views keeps the memo and the caller gets a plain pointer. The memo is not added to a matrix
    // here, so a test can first change its colour, frame or link and then add it through
    // Views.back().
    TvezMemoView* Memo(const std::u16string& text, Extended left, Extended top, Extended width, Extended height)
    {
        auto view = std::make_unique<TvezMemoView>(nullptr);
        view->SetBounds(left, top, width, height);
        view->SetText(text);
        auto* raw = view.get();
        Views.push_back(std::move(view));
        return raw;
    }

    TvezView* Line(Extended left, Extended top, Extended width, Extended height)
    {
        auto view = std::make_unique<TvezLineView>(nullptr);
        view->SetBounds(left, top, width, height);
        auto* raw = view.get();
        Views.push_back(std::move(view));
        return raw;
    }

    // Makes a shape with a fill colour. The colour decides how the matrix treats it: clTransparent
    // leads to border lines, any other value used here to a filled block.
    TvezView* Rect(Extended left, Extended top, Extended width, Extended height, TColor color)
    {
        auto view = std::make_unique<TvezShapeView>(nullptr);
        view->SetBounds(left, top, width, height);
        view->SetColor(color);
        auto* raw = view.get();
        Views.push_back(std::move(view));
        return raw;
    }

    std::vector<std::unique_ptr<TvezView>> Views;
};

// Takes the bare values out of the edge list, so that a whole list can be compared at once.
std::vector<Extended> Positions(const std::vector<TvezIEMPos>& list)
{
    std::vector<Extended> values;
    for (const TvezIEMPos& p : list)
        values.push_back(p.Value);
    return values;
}

// The texts of the blocks of a grid row, one per cell, "." for an empty cell.
std::string RowText(const TvezIEMatrix& m, int row)
{
    std::string text;
    // The width counts edges, and the closing edge has no block beside it. A row therefore ends in
    // a dot: edges 0, 103 and 200 with two blocks read as "AB.".
    for (int c = 0; c < m.GetWidth(); ++c) {
        TvezIEMObject* o = m.GetObject(c, row);
        // Shows the first line of a block's text, and an underscore for a block without text,
        // which keeps it apart from a cell with no block at all.
        text += o ? (o->Memo.Count() ? Utf16ToUtf8(o->Memo.Get(0)) : std::string("_")) : std::string(".");
    }
    return text;
}


// Prepares the matrix and hands it back, so a case can pass it straight on to its check.
TvezIEMatrix& Prepared(TvezIEMatrix& m)
{
    m.Prepare();
    return m;
}

}

// One row of the table below. Build adds the views to a new matrix with these options, then
// Prepare runs, and Check reads the finished grid, which it cannot change.
struct TMatrixCase {
    std::string Name;
    TvezIEMatrixOptions Options;
    std::function<void(TvezIEMatrix&)> Build;
    std::function<void(const TvezIEMatrix&)> Check;
};

TEST_F(ExportMatrix, EdgeCases)
{
    const TvezFrameTypes all = ftLeft | ftRight | ftTop | ftBottom;
    std::vector<TMatrixCase> cases = {
        { "edges 3 apart merge into the later one at 5.0", { .MergeDistance = 5.0 },
            [&](TvezIEMatrix& m) {
                m.AddObject(Memo(u"A", 0, 0, 100, 30));
                m.AddObject(Memo(u"B", 103, 0, 97, 30));
            },
            [](const TvezIEMatrix& m) {
                // The edges are 0, 100, 103 and 200. As 100 and 103 are less than 5.0 apart, the
                // earlier one is dropped, and A now reaches up to the start of B without a gap
                // column.
                EXPECT_EQ(Positions(m.XPosList()), (std::vector<Extended> { 0, 103, 200 }));
                EXPECT_EQ(RowText(m, 0), "AB.");
            } },
        { "edges 3 apart stay apart at 0.5", { .MergeDistance = 0.5 },
            [&](TvezIEMatrix& m) {
                m.AddObject(Memo(u"A", 0, 0, 100, 30));
                m.AddObject(Memo(u"B", 103, 0, 97, 30));
            },
            [](const TvezIEMatrix& m) {
                // Here 3 is more than the merge distance, so the gap from 100 to 103 stays as a
                // narrow column with no block in it.
                EXPECT_EQ(Positions(m.XPosList()), (std::vector<Extended> { 0, 100, 103, 200 }));
                EXPECT_EQ(RowText(m, 0), "A.B.");
            } },
        { "an object narrower than the merge distance covers no cell", { .MergeDistance = 5.0 },
            [&](TvezIEMatrix& m) {
                m.AddObject(Memo(u"A", 0, 0, 100, 30));
                m.AddObject(Memo(u"N", 100, 0, 3, 30));
            },
            [](const TvezIEMatrix& m) {
                int col = -1, row = -1, colSpan = -1, rowSpan = -1;
                // Index 1 is the second object added. Both its edges, 100 and 103, fall together
                // into one, so it starts and ends at the same column and spans none. The starting
                // values of -1 would show if the call left them alone.
                m.GetObjectPos(1, col, row, colSpan, rowSpan);
                EXPECT_EQ(colSpan, 0);
                EXPECT_EQ(RowText(m, 0), "A.");
            } },
        { "an overlapped object is cut; its visible piece carries the text and its outer frame", { .MergeDistance = 0.5 },
            [&](TvezIEMatrix& m) {
                auto* under = Memo(u"A", 0, 0, 300, 30);
                under->GetFrame().SetTyp(all);
                m.AddObject(under);
                m.AddObject(Memo(u"B", 0, 0, 100, 30));
            },
            [&](const TvezIEMatrix& m) {
                EXPECT_EQ(RowText(m, 0), "BA.");
                // B hides the first 100 of A's 300, so a new piece is made for 100 to 300. It
                // starts before two thirds of A, which is 200, and so takes over the text. The
                // left side of the frame is under B and is not repeated at the cut.
                TvezIEMObject* piece = m.GetObject(1, 0);
                ASSERT_NE(piece, nullptr);
                EXPECT_EQ(piece->Parent, m.GetObjectById(0));
                EXPECT_EQ(m.GetObjectById(0)->Memo.Count(), 0);
                EXPECT_EQ(piece->Style->CellFrameSides, TvezFrameTypes { ftTop | ftBottom | ftRight });
            } },
        { "a piece starting beyond two thirds of the cut object stays empty", { .MergeDistance = 0.5 },
            [&](TvezIEMatrix& m) {
                m.AddObject(Memo(u"A", 0, 0, 300, 30));
                m.AddObject(Memo(u"B", 0, 0, 250, 30));
            },
            [](const TvezIEMatrix& m) {
                // The piece starts at 250, past the 200 that is two thirds of A. It remains as an
                // empty block, since the text would have too little room there.
                EXPECT_EQ(RowText(m, 0), "B_.");
                EXPECT_EQ(m.GetObject(1, 0)->Memo.Count(), 0);
            } },
        { "a transparent text takes the colour of the object under it", { .MergeDistance = 0.5 },
            [&](TvezIEMatrix& m) {
                // The object beneath has to be added first: of two objects with the same bounds
                // the later one gets the cell, and here it also inherits the colour.
                Memo(u"C", 0, 0, 100, 30)->SetColor(0x0000FF);
                m.AddObject(Views.back().get());
                m.AddObject(Memo(u"T", 0, 0, 100, 30));
            },
            [](const TvezIEMatrix& m) {
                EXPECT_EQ(RowText(m, 0), "T.");
                EXPECT_EQ(m.GetStyle(0, 0)->Color, TColor { 0x0000FF });
            } },
        { "but not when that colour is its font colour", { .MergeDistance = 0.5 },
            [&](TvezIEMatrix& m) {
                Memo(u"C", 0, 0, 100, 30)->SetColor(0x0000FF);
                m.AddObject(Views.back().get());
                Memo(u"T", 0, 0, 100, 30)->GetFont().SetColor(0x0000FF);
                // Taking the colour from below would make the letters the same colour as their
                // ground, and the text could not be read.
                m.AddObject(Views.back().get());
            },
            [](const TvezIEMatrix& m) { EXPECT_EQ(m.GetStyle(0, 0)->Color, clTransparent); } },
        { "a transparent rectangle becomes four border lines", { .MergeDistance = 0.5 },
            [&](TvezIEMatrix& m) { m.AddObject(Rect(10, 10, 100, 50, clTransparent)); },
            [](const TvezIEMatrix& m) {
                // The lines cross at the corners, so pieces follow the four.
                ASSERT_GE(m.GetObjectsCount(), 4);
                std::vector<TvezFrameTypes> sides;
                for (int i = 0; i < 4; ++i) {
                    EXPECT_EQ(m.GetObjectById(i)->Name, "Line");
                    sides.push_back(m.GetObjectById(i)->Style->CellFrameSides);
                }
                // Each line carries one side: the horizontal ones a top border, the vertical ones
                // a left border. The rectangle's bottom and right edges are thus drawn as the top
                // and left of their own lines.
                EXPECT_EQ(sides, (std::vector<TvezFrameTypes> { ftTop, ftLeft, ftTop, ftLeft }));
            } },
        { "a filled rectangle becomes a framed, empty coloured block", { .MergeDistance = 0.5 },
            [&](TvezIEMatrix& m) { m.AddObject(Rect(10, 10, 100, 50, 0x00FF00)); },
            [&](const TvezIEMatrix& m) {
                // With a fill there is one block with all four sides, not separate lines.
                ASSERT_EQ(m.GetObjectsCount(), 1);
                TvezIEMObject* rect = m.GetObjectById(0);
                EXPECT_EQ(rect->Name, "Rect");
                EXPECT_EQ(rect->Memo.Count(), 0);
                EXPECT_EQ(rect->Style->Color, TColor { 0x00FF00 });
                EXPECT_EQ(rect->Style->CellFrameSides, all);
            } },
        { "a vertical line of width 0 becomes one pixel wide with a left border", { .MergeDistance = 0.5 },
            [&](TvezIEMatrix& m) { m.AddObject(Line(40, 0, 0, 100)); },
            [](const TvezIEMatrix& m) {
                // A block without width would cover no column and vanish from the grid, so the
                // line is widened.
                EXPECT_EQ(m.GetObjectById(0)->Width, 1.0);
                EXPECT_EQ(m.GetObjectById(0)->Style->CellFrameSides, TvezFrameTypes { ftLeft });
            } },
        { "a row taller than the limit is split", { .MergeDistance = 0.5, .RowHeightLimit = 537.835 },
            [&](TvezIEMatrix& m) {
                m.AddObject(Memo(u"A", 0, 0, 100, 30));
                m.AddObject(Memo(u"B", 0, 1230, 100, 30));
            },
            [](const TvezIEMatrix& m) {
                // The empty stretch runs from 30 to 1230. It is cut at 567.835 and 1105.67, and
                // the remaining 124.33 is below the limit, so the edges are 0, 30, the two cuts,
                // 1230 and 1260.
                const std::vector<Extended> rows = Positions(m.YPosList());
                ASSERT_EQ(rows.size(), 6u);
                EXPECT_DOUBLE_EQ(rows[2], 30 + 537.835);
                EXPECT_DOUBLE_EQ(rows[3], 30 + 2 * 537.835);
                EXPECT_EQ(rows[4], 1230);
            } },
        { "empty rows are dropped and the rows below move up", { .MergeDistance = 0.5, .KeepEmptyRows = false },
            [&](TvezIEMatrix& m) {
                m.AddObject(Memo(u"A", 0, 0, 100, 30));
                m.AddObject(Memo(u"B", 0, 100, 100, 30));
            },
            [](const TvezIEMatrix& m) {
                // The gap from 30 to 100 goes, and B moves from 100 up to 30 with its height kept.
                // The height of 3 counts the edges 0, 30 and 60, not the rows with blocks.
                EXPECT_EQ(Positions(m.YPosList()), (std::vector<Extended> { 0, 30, 60 }));
                EXPECT_EQ(m.GetHeight(), 3);
                EXPECT_EQ(RowText(m, 0), "A.");
                EXPECT_EQ(RowText(m, 1), "B.");
            } },
        { "a drop shadow becomes two strips in its colour", { .MergeDistance = 0.5 },
            [&](TvezIEMatrix& m) {
                auto* memo = Memo(u"S", 0, 0, 100, 50);
                memo->GetFrame().SetDropShadow(true);
                memo->GetFrame().SetShadowWidth(5);
                memo->GetFrame().SetShadowColor(0x00FF00);
                m.AddObject(memo);
                // The matrix shrinks the view and turns its shadow off while it adds the body. The
                // caller must get the view back with its own size and shadow.
                EXPECT_EQ(memo->GetWidth(), 100);
                EXPECT_TRUE(memo->GetFrame().GetDropShadow());
            },
            [](const TvezIEMatrix& m) {
                // The strips meet at the corner, so a piece follows the three.
                ASSERT_GE(m.GetObjectsCount(), 3);
                const TvezIEMObject* body = m.GetObjectById(0);
                // The shadow of 5 comes out of the given size: the body is 100 - 5 by 50 - 5, and
                // the strips start 5 in from the top and from the left, so that the shadow looks
                // offset.
                EXPECT_EQ(std::vector<Extended>({ body->Width, body->Height }), std::vector<Extended>({ 95, 45 }));
                const TvezIEMObject* right = m.GetObjectById(1);
                const TvezIEMObject* bottom = m.GetObjectById(2);
                EXPECT_EQ(right->Name, "Shadow");
                EXPECT_EQ(std::vector<Extended>({ right->Left, right->Top, right->Width, right->Height }),
                    std::vector<Extended>({ 95, 5, 5, 45 }));
                EXPECT_EQ(std::vector<Extended>({ bottom->Left, bottom->Top, bottom->Width, bottom->Height }),
                    std::vector<Extended>({ 5, 45, 95, 5 }));
                EXPECT_EQ(bottom->Style->Color, TColor { 0x00FF00 });
            } },
        { "adjacent borders of the same width and colour are drawn once", { .MergeDistance = 0.5, .FrameOptimization = true },
            [&](TvezIEMatrix& m) {
                Memo(u"A", 0, 0, 100, 30)->GetFrame().SetTyp(all);
                m.AddObject(Views.back().get());
                Memo(u"B", 100, 0, 100, 30)->GetFrame().SetTyp(all);
                m.AddObject(Views.back().get());
                Memo(u"C", 0, 30, 100, 30)->GetFrame().SetTyp(all);
                m.AddObject(Views.back().get());
            },
            [&](const TvezIEMatrix& m) {
                // The object added first keeps its full frame. B loses its left side, which A's
                // right side already draws, and C loses its top for A's bottom.
                EXPECT_EQ(m.GetStyle(0, 0)->CellFrameSides, all);
                EXPECT_EQ(m.GetStyle(1, 0)->CellFrameSides, TvezFrameTypes { ftRight | ftTop | ftBottom });
                EXPECT_EQ(m.GetStyle(0, 1)->CellFrameSides, TvezFrameTypes { ftLeft | ftRight | ftBottom });
            } },
        { "empty cells are filled with a white block from the page origin", { .MergeDistance = 0.5, .FillEmptyCells = true },
            [&](TvezIEMatrix& m) {
                m.AddObject(Memo(u"A", 50, 40, 100, 30));
            },
            [](const TvezIEMatrix& m) {
                // A starts at 50, 40, yet the grid starts at 0 because the fill covers the space
                // from the page's origin. The first row is fill alone, and the second has a piece
                // of fill to the left of A.
                EXPECT_EQ(Positions(m.XPosList()), (std::vector<Extended> { 0, 50, 150 }));
                EXPECT_EQ(RowText(m, 0), "__.");
                EXPECT_EQ(RowText(m, 1), "_A.");
                EXPECT_EQ(m.GetStyle(0, 0)->Color, TColor { 0xFFFFFF });
                EXPECT_EQ(m.GetStyle(0, 1)->Color, TColor { 0xFFFFFF });
            } },
        { "a rich-text object is exported as its plain text", { .MergeDistance = 0.5, .RecogniseRichText = true },
            [&](TvezIEMatrix& m) {
                auto& rich = Views.emplace_back(std::make_unique<TvezRichView>(nullptr));
                rich->SetName("Rich1");
                rich->SetBounds(0, 0, 100, 30);
                m.AddObject(rich.get());
                // Adding the view must leave its plain text mode switched off, as it was.
                EXPECT_FALSE(rich->GetPlainTextMode());
            },
            [](const TvezIEMatrix& m) {
                EXPECT_EQ(m.GetObjectById(0)->Name, "Rich1");
                EXPECT_FALSE(m.GetObjectById(0)->IsRichText);
                EXPECT_EQ(RowText(m, 0), "Итог.");
            } },
        { "or as its source when plain text is not asked for", { .MergeDistance = 0.5, .RecogniseRichText = true, .RichAsPlainText = false },
            [&](TvezIEMatrix& m) {
                auto& rich = Views.emplace_back(std::make_unique<TvezRichView>(nullptr));
                rich->SetBounds(0, 0, 100, 30);
                m.AddObject(rich.get());
            },
            [](const TvezIEMatrix& m) {
                // The block is marked as rich text, so a writer can tell that its content is
                // source and not text to be shown as it stands.
                EXPECT_TRUE(m.GetObjectById(0)->IsRichText);
                EXPECT_EQ(RowText(m, 0), "{\\rtf1 Итог}.");
            } },
        { "a link to an anchor stays as it is without a report", { .MergeDistance = 0.5 },
            [&](TvezIEMatrix& m) {
                Memo(u"L", 0, 0, 100, 30)->SetURL("#totals");
                m.AddObject(Views.back().get());
            },
            [](const TvezIEMatrix& m) { EXPECT_EQ(m.GetObjectById(0)->URL, "#totals"); } },
    };
    for (const TMatrixCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvezIEMatrix m(c.Options);
        c.Build(m);
        c.Check(Prepared(m));
        // Frees this case's views, so Views.back() in the next case can mean nothing but a view of
        // its own.
        Views.clear();
    }
}

TEST_F(ExportMatrix, LinkToAnchorNamesItsPage)
{
    vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TAnchorPages>(&report); });
    {
        // The inner block ends the life of the report before the page class is taken back.
        TvezReport report(nullptr);
        TvezIEMatrix m({ .Report = &report });
        Memo(u"L", 0, 0, 100, 30)->SetURL("#totals");
        m.AddObject(Views.back().get());
        // Checked without Prepare, as the link is already resolved while the object is added:
        // "#totals" is on page 3 and becomes "@3".
        EXPECT_EQ(m.GetObjectById(0)->URL, "@3");
        Views.clear();
    }
    vezSetPreviewPagesClass(nullptr);
}

// The body of a shadowed text is added with the view made smaller and its
// shadow off for the while: a failure on the way gives the caller's view
// back as it was.
TEST_F(ExportMatrix, AFailureWhileAddingAShadowedTextLeavesTheViewAsItWas)
{
    vezSetPreviewPagesClass([](TvezReport& report) { return std::make_unique<TFailingAnchorPages>(&report); });
    {
        TvezReport report(nullptr);
        TvezIEMatrix m({ .Report = &report });
        auto* memo = Memo(u"S", 0, 0, 100, 50);
        memo->SetURL("#totals");
        memo->GetFrame().SetDropShadow(true);
        memo->GetFrame().SetShadowWidth(5);
        // The link is looked up while the memo is being added, and the stub throws there. With a
        // shadow of 5 the view is 95 by 45 at that moment.
        EXPECT_THROW(m.AddObject(memo), Exception);
        EXPECT_EQ(std::vector<Extended>({ memo->GetWidth(), memo->GetHeight() }), std::vector<Extended>({ 100, 50 }));
        EXPECT_TRUE(memo->GetFrame().GetDropShadow());
        // The failed object must not stay behind half made, or a caller who goes on with the
        // matrix would export it.
        EXPECT_EQ(m.GetObjectsCount(), 0);
        Views.clear();
    }
    vezSetPreviewPagesClass(nullptr);
}

TEST_F(ExportMatrix, StylesAreSharedAndOutOfRangeReadsAreEmpty)
{
    TvezIEMatrix m({ .MergeDistance = 0.5 });
    m.AddObject(Memo(u"A", 0, 0, 100, 30));
    m.AddObject(Memo(u"B", 100, 0, 100, 30));
    Memo(u"C", 200, 0, 100, 30)->SetColor(0x00FF00);
    m.AddObject(Views.back().get());
    m.Prepare();
    // A and B look the same and share one style, while C differs by its colour: three objects, two
    // styles.
    EXPECT_EQ(m.GetStylesCount(), 2);
    EXPECT_EQ(m.GetObjectById(0)->StyleIndex, m.GetObjectById(1)->StyleIndex);
    EXPECT_EQ(m.GetCell(-1, 0), -1);
    EXPECT_EQ(m.GetCell(0, m.GetHeight()), -1);
    // The indexes run from 0 to 2 here, so 3 is the first one out of range. Reads outside the
    // range give -1, nil or a plain default instead of failing, and writers may rely on that.
    EXPECT_EQ(m.GetObjectById(3), nullptr);
    EXPECT_EQ(m.GetPageBreak(0), 0);
    EXPECT_EQ(m.GetPageOrientation(5), poPortrait);
    // Column GetWidth() is one past the last, so this write must change nothing and do no harm.
    m.SetCell(m.GetWidth(), 0, 7);
    EXPECT_EQ(m.GetStyleById(0)->Charset, 204);
}

// Dropping empty rows above a page break moves the break up with its rows,
// so that each page still begins on the row of its first object.
TEST_F(ExportMatrix, PageBreaksStayOnTheirRowsWhenEmptyRowsAreDropped)
{
    TvezIEMatrix m({ .MergeDistance = 0.5, .KeepEmptyRows = false });
    m.AddObject(Memo(u"A", 0, 0, 100, 30));
    m.AddObject(Memo(u"B", 0, 100, 100, 30));
    // AddPage closes the page whose objects were added before it, and the positions of later
    // objects are counted from the top of the next page. That is why C can be placed at 0 again.
    m.AddPage(poPortrait, 794, 1123, 10, 10, 10, 10);
    m.AddObject(Memo(u"C", 0, 0, 100, 30));
    m.AddObject(Memo(u"D", 0, 200, 100, 30));
    m.AddPage(poLandscape, 1123, 794, 10, 10, 10, 10);
    m.Prepare();
    ASSERT_EQ(m.GetPagesCount(), 2);
    EXPECT_EQ(RowText(m, 0) + RowText(m, 1) + RowText(m, 2) + RowText(m, 3), "A.B.C.D.");
    // After the empty rows are gone, A, B, C and D take rows 0 to 3. The first break then belongs
    // on row 2, where C starts, and the second on row 4, the edge that closes D.
    EXPECT_EQ(m.GetPageBreak(0), m.GetCellYPos(2));
    EXPECT_EQ(m.GetPageBreak(1), m.GetCellYPos(4));
    EXPECT_EQ(m.GetPageOrientation(1), poLandscape);
}

// A loaded prepared report can give an object any size: its picture is
// drawn only up to a named number of pixels, and a larger one is an empty
// block the report's error list names.
TEST_F(ExportMatrix, APictureOfMorePixelsThanTheLimitIsAnEmptyBlockAndAnErrorLine)
{
    struct TCase {
        std::string Name;
        Extended Width;
        Extended Height;
        bool Drawn;
    };
    // The bitmap is one pixel larger each way than the block.
    const std::vector<TCase> cases = {
        { "exactly the limit", 4095, 4095, true },
        { "one row over", 4096, 4095, false },
        { "a gigapixel", 40000, 40000, false },
        { "a thin strip far too long", 1e12, 1, false },
    };
    // The table below rests on this value: a block of 4095 by 4095 needs a bitmap of 4096 by 4096,
    // exactly the limit. One more in width needs 4097 * 4096 and is over it.
    ASSERT_EQ(4096 * 4096, vezMaxPicturePixels);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvezReport report(nullptr);
        TvezPictureView picture(nullptr);
        picture.SetName("Photo");
        picture.SetBounds(10, 10, c.Width, c.Height);
        picture.SetColor(clRed);
        TvezIEMatrix matrix({ .Report = &report });
        matrix.AddObject(&picture);
        matrix.Prepare();
        TvezIEMObject* obj = matrix.GetObjectById(0);
        ASSERT_NE(obj, nullptr);
        // A picture that is not drawn is turned into a text block, so writers treat it as an
        // ordinary empty cell and do not look for an image.
        EXPECT_EQ(obj->IsText, !c.Drawn);
        ASSERT_EQ(obj->Image != nullptr, c.Drawn);
        EXPECT_TRUE(obj->Memo.GetTextStr().empty());
        if (c.Drawn) {
            EXPECT_EQ(obj->Image->GetWidth() * obj->Image->GetHeight(), vezMaxPicturePixels);
            EXPECT_EQ(report.GetErrors().Count(), 0);
            continue;
        }
        ASSERT_EQ(report.GetErrors().Count(), 1);
        const std::string line = report.GetErrors().Get(0);
        // The message has to name both the object and the limit, so that a user can find the
        // picture and see why it is blank.
        EXPECT_NE(line.find("Photo"), std::string::npos) << line;
        EXPECT_NE(line.find(std::to_string(vezMaxPicturePixels)), std::string::npos) << line;
    }
}

TEST_F(ExportMatrix, APictureObjectIsDrawnIntoItsBlock)
{
    struct TCase {
        std::string Name;
        Extended Width;
        bool PicturesEnabled;
        bool Drawn;
    };
    // The bitmap has one pixel more each way than the block: 40 by 20 gives 41 by 21. The third
    // width is also far beyond a 32-bit integer, so the size must be judged before it is turned
    // into whole pixels.
    const std::vector<TCase> cases = {
        { "drawn one pixel larger than the block", 40, true, true },
        { "pictures off", 40, false, false },
        { "absurdly wide", 1e12, true, false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvezPictureView picture(nullptr);
        picture.SetBounds(10, 10, c.Width, 20);
        picture.SetColor(clRed);
        // No report is set, so there is no error list to write to. The picture that is too large
        // must still end as an empty block and not as a failure.
        TvezIEMatrix matrix({ .MergeDistance = 0.5, .PicturesEnabled = c.PicturesEnabled });
        matrix.AddObject(&picture);
        matrix.Prepare();
        TvezIEMObject* obj = matrix.GetObjectById(0);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->IsText, !c.Drawn);
        ASSERT_EQ(obj->Image != nullptr, c.Drawn);
        if (c.Drawn) {
            EXPECT_EQ(obj->Image->GetWidth(), 41);
            EXPECT_EQ(obj->Image->GetHeight(), 21);
            EXPECT_EQ(obj->Image->GetPixel(20, 10), clRed);
        }
    }
}

// A dialog control becomes an empty block at its absolute bounds that
// carries the control; any other component, and nil, add nothing.
TEST_F(ExportMatrix, OnlyADialogControlIsAddedAsADialogObject)
{
    TMatrixPanelControl panel(nullptr);
    panel.SetBounds(50, 40, 200, 100);
    // The panel is given twice for different ends: as owner it frees the button, and as parent it
    // provides the offset that the absolute bounds include.
    auto* button = new TMatrixButtonControl(&panel);
    button->SetParent(&panel);
    button->SetBounds(10, 5, 75, 25);
    TvezMemoView* memo = Memo(u"A", 300, 0, 40, 20);
    struct TCase {
        const char* Name;
        TvezReportComponent* Component;
        bool Added;
    };
    const std::vector<TCase> cases = {
        { "a dialog control", button, true },
        { "a report object that is no dialog control", memo, false },
        { "nil", nullptr, false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvezIEMatrix m({ .MergeDistance = 0.5 });
        // A page stacked before: dialog controls ignore the page offset.
        m.AddObject(Memo(u"S", 0, 0, 20, 300));
        m.AddPage(poPortrait, 800, 300, 10, 10, 10, 10);
        const int id = m.AddDialogObject(c.Component);
        ASSERT_EQ(m.GetObjectsCount(), c.Added ? 2 : 1);
        if (!c.Added) {
            // A refused component is told by -1, and the extent of the matrix stays that of the
            // memo, 20 wide.
            EXPECT_EQ(id, -1);
            EXPECT_EQ(m.GetMaxRight(), 20);
            continue;
        }
        ASSERT_EQ(id, 1);
        const TvezIEMObject* obj = m.GetObjectById(id);
        EXPECT_EQ(obj->Component, c.Component);
        EXPECT_FALSE(obj->IsText);
        // The index is 0 although the block has no style. Whoever reads it must go by the nil
        // Style pointer, as index 0 belongs to the memo here.
        EXPECT_EQ(obj->StyleIndex, 0);
        EXPECT_EQ(obj->Style, nullptr);
        EXPECT_EQ(obj->Memo.Count(), 0);
        EXPECT_EQ(obj->Image, nullptr);
        // The panel stands at 50, 40 and the button at 10, 5 inside it, which gives 60, 45. The
        // page of 300 closed before adds nothing to the top.
        EXPECT_EQ((std::vector<Extended> { obj->Left, obj->Top, obj->Width, obj->Height }),
            (std::vector<Extended> { 60, 45, 75, 25 }));
        EXPECT_EQ(m.GetMaxRight(), 135);
        EXPECT_EQ(m.GetMaxBottom(), 300);
        m.Prepare();
        EXPECT_EQ(Positions(m.XPosList()), (std::vector<Extended> { 0, 20, 60, 135 }));
        EXPECT_EQ(Positions(m.YPosList()), (std::vector<Extended> { 0, 45, 70, 300 }));
        // The block has no look of its own, though style 0 is the memo's.
        ASSERT_EQ(m.GetCell(2, 1), id);
        EXPECT_EQ(m.GetStyle(2, 1), nullptr);
        EXPECT_NE(m.GetStyle(0, 0), nullptr);
    }
}

// A text object over a dialog control's block cuts it: the control goes
// with the piece left visible when it starts within the first two thirds of
// the block, and stays with the cut block otherwise.
TEST_F(ExportMatrix, TheControlOfACutDialogBlockGoesWithItsContent)
{
    struct TCase {
        const char* Name;
        Extended MemoLeft, MemoWidth;
        bool PieceCarriesControl;
    };
    // The block is 90 wide, so two thirds end at 60. With the memo at 60 the visible piece starts
    // at 0 and takes the control; with the memo over the first 70 it starts at 70, too late, and
    // the control stays on the cut block.
    const std::vector<TCase> cases = {
        { "the memo over the block's end", 60, 30, true },
        { "the memo over the block's first 70 of 90", 0, 70, false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMatrixButtonControl button(nullptr);
        button.SetBounds(0, 0, 90, 30);
        TvezIEMatrix m({ .MergeDistance = 0.5 });
        const int block = m.AddDialogObject(&button);
        m.AddObject(Memo(u"M", c.MemoLeft, 0, c.MemoWidth, 30));
        m.Prepare();
        // The piece is beside the memo: in column 1 when the memo starts at 0, otherwise in column
        // 0. Its index is 2, after the block and the memo.
        const int piece = m.GetCell(c.MemoLeft == 0 ? 1 : 0, 0);
        ASSERT_EQ(piece, 2);
        EXPECT_EQ(m.GetObjectById(piece)->Parent, m.GetObjectById(block));
        EXPECT_EQ(m.GetObjectById(piece)->Component, c.PieceCarriesControl ? &button : nullptr);
        EXPECT_EQ(m.GetObjectById(block)->Component, c.PieceCarriesControl ? nullptr : &button);
    }
}

// A block's text keeps its lines as one text and answers as the list of
// lines it was given: the same count, lines and text, an empty line
// included, and nothing for an index out of range.
TEST(ExportMatrixText, KeepsTheLinesItWasGiven)
{
    // The first two cases are easy to confuse: no line at all against a single empty line. The
    // last three do the same for empty lines at the start, in the middle and at the end.
    const std::vector<std::vector<std::u16string>> cases = {
        {},
        { u"" },
        { u"one" },
        { u"a long line of text, longer than the inline room" },
        { u"one", u"two" },
        { u"", u"" },
        { u"one", u"" },
        { u"", u"two", u"", u"four" },
    };
    for (const auto& lines : cases) {
        TWideStrings source;
        for (const auto& line : lines)
            source.Add(line);
        SCOPED_TRACE(Utf16ToUtf8(source.GetTextStr()));
        TvezIEMText text;
        text.Assign(source);
        TvezIEMText copy;
        // A copy of a block's text must answer like the text it came from, so both go through the
        // same checks below.
        copy.Assign(text);
        TvezIEMText split;
        split.SetTextStr(source.GetTextStr());
        for (const TvezIEMText* t : { &text, &copy }) {
            ASSERT_EQ(t->Count(), source.Count());
            for (int i = 0; i < source.Count(); ++i)
                EXPECT_EQ(std::u16string(t->Get(i)), source.Get(i)) << i;
            EXPECT_EQ(t->GetTextStr(), source.GetTextStr());
            EXPECT_TRUE(t->Get(-1).empty());
            EXPECT_TRUE(t->Get(source.Count()).empty());
        }
        TWideStrings resplit;
        resplit.SetTextStr(source.GetTextStr());
        // Text split from one string is compared with what the ordinary string list makes of that
        // string, not with the original lines. Both must split it in the same way.
        EXPECT_EQ(split.Count(), resplit.Count());
        EXPECT_EQ(split.GetTextStr(), resplit.GetTextStr());
        text.Clear();
        EXPECT_EQ(text.Count(), 0);
        EXPECT_EQ(text.GetTextStr(), u"");
    }
}

// Blocks written and released go, the others stay as they were, whether
// released in order (a sheet written row by row) or not; the fill under
// everything comes first however many blocks there are.
TEST_F(ExportMatrix, ReleasedBlocksGoAndTheOthersStay)
{
    constexpr int Rows = 700;
    for (bool inOrder : { true, false }) {
        SCOPED_TRACE(inOrder ? "in order" : "the odd ones first");
        // The fill adds its own block, so the matrix holds more objects than the rows added here.
        TvezIEMatrix m({ .FillEmptyCells = true });
        for (int r = 0; r < Rows; ++r)
            m.AddObject(Memo(u"row " + Utf8ToUtf16(std::to_string(r)), 10, 10 + r * 20, 100, 20));
        m.Prepare();
        EXPECT_EQ(m.GetObjectById(0)->Style->Color, 0xFFFFFF);
        // Every block, the fill's pieces too, with the text it shows.
        std::vector<int> ids;
        // Texts and places are noted for all blocks before the first release, so every later read
        // can be compared with the untouched state.
        std::vector<std::u16string> texts(static_cast<size_t>(m.GetObjectsCount()));
        std::vector<std::vector<int>> places;
        for (int id = 0; id < m.GetObjectsCount(); ++id) {
            texts[static_cast<size_t>(id)] = m.GetObjectById(id)->Memo.GetTextStr();
            std::vector<int> place(4);
            m.GetObjectPos(id, place[0], place[1], place[2], place[3]);
            places.push_back(place);
            if (inOrder || id % 2 == 1)
                ids.push_back(id);
        }
        // Guards against a run that releases next to nothing: at least 701 blocks in order, or 350
        // with odd indexes.
        ASSERT_GE(ids.size(), static_cast<size_t>(inOrder ? Rows + 1 : Rows / 2));
        if (!inOrder)
            for (int id = 0; id < m.GetObjectsCount(); id += 2)
                ids.push_back(id);
        for (size_t i = 0; i < ids.size(); ++i) {
            const int id = ids[i];
            std::vector<int> place(4);
            m.GetObjectPos(id, place[0], place[1], place[2], place[3]);
            // Each block is compared just before its own release. By then all earlier ones in the
            // list are gone, so any damage done by releasing them shows here.
            ASSERT_EQ(place, places[static_cast<size_t>(id)]) << id;
            ASSERT_EQ(m.GetObjectById(id)->Memo.GetTextStr(), texts[static_cast<size_t>(id)]) << id;
            m.ReleaseObject(id);
            EXPECT_EQ(m.GetObjectById(id), nullptr);
            // Releasing a block a second time must do nothing. The check that follows makes sure
            // the next block in the list was not taken by it.
            m.ReleaseObject(id);
            if (i + 1 < ids.size()) {
                ASSERT_NE(m.GetObjectById(ids[i + 1]), nullptr) << ids[i + 1];
            }
        }
        // The text of the last row must be found once among all blocks. Two would mean that it was
        // copied into a piece, none that it was lost.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), u"row 699\r\n"), 1);
        m.Clear();
        EXPECT_EQ(m.GetObjectsCount(), 0);
    }
}
