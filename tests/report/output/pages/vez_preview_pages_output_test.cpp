// Prepared pages drawn on the screen, a printer and the recording canvas,
// answering the mouse in the preview, and driving an export filter.
#include "report/output/pages/vez_preview_pages.h"

#include "platform/core/string_list.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/picture.h"
#include "platform/gdi/recording_canvas.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/text/vez_draw_text.h"
#include "report/core/text/vez_utils.h"
#include "report/core/xml/xml_document.h"
#include "report/core/xml/xml_item.h"
#include "tests/report/output/pages/pages_support.h"
#include "tests/support/fake_shell.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// The rows start under the header at 60 and end at 60 + 10 * 20 = 260, or at 280 with a group
// header, so they stay well clear of the footer at 1000.
constexpr int Rows = 10;
constexpr Extended RowHeight = 20;
constexpr Extended FooterTop = 1000;
// Margins in millimetres: left and right differ so that mirroring shows.
constexpr Extended LeftMm = 10;
constexpr Extended RightMm = 30;
constexpr Extended TopMm = 15;

std::string GrabFile(const std::string& name)
{
    const char* dir = std::getenv("VESK_GRAB_DIR");
    // The temporary string of TempDir lives until the end of the full expression, so its c_str is
    // still valid while the result is built. Keeping that pointer in a variable of its own would
    // leave it dangling.
    return std::string(dir ? dir : testing::TempDir().c_str()) + "/" + name;
}

// A small bitmap: a blue square with a red diagonal.
std::string PictureBytes()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int i = 0; i < 40; ++i)
        image.setPixel(i, i, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // BMP keeps the colours exactly, which lets the zoom test compare a drawn pixel with pure
    // blue.
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

// What the preview is asked to do.
class TPreviewDouble final : public TvezCustomPreview {
public:
    explicit TPreviewDouble(TComponent* AOwner)
        : TvezCustomPreview(AOwner)
    {
    }
    // Init and Paint leave no entry in Calls, and neither do the progress methods below. Tests
    // compare the whole list, so logging one of these would break their expectations.
    void Init() override { }
    void Paint() override { }
    void Lock() override { Calls.push_back("Lock"); }
    void Unlock() override { Calls.push_back("Unlock"); }
    void RefreshReport() override { Calls.push_back("RefreshReport"); }
    void SetPageNo(int pageNo) override { Calls.push_back("SetPageNo " + std::to_string(pageNo)); }
    void SetPosition(int pageNo, int top) override
    {
        Calls.push_back("SetPosition " + std::to_string(pageNo) + " " + std::to_string(top));
    }
    void HideMessage() override { Calls.push_back("HideMessage"); }
    void InternalOnProgressStart(TvezReportLink*, TvezProgressType, int) override { }
    void InternalOnProgress(TvezReportLink*, TvezProgressType, int) override { }
    void InternalOnProgressStop(TvezReportLink*, TvezProgressType, int) override { }

    std::vector<std::string> Calls;
};

// Writes down what an export hands it: per page its index and the objects
// in order, as "[background]", "[header]", "[footer]", "[band]" or a text
// object's text.
class TRecordingFilter final : public TvezCustomExportFilter {
public:
    // Without the dialog an export goes straight to Start. A test that wants ShowModal asked has
    // to switch the dialog on and choose ModalResult.
    TRecordingFilter() { SetShowDialog(false); }

    int ShowModal() override { return ModalResult; }
    bool Start() override
    {
        Log.push_back("Start");
        return Starts;
    }
    void StartPage(TvezReportPage* page, int index) override
    {
        Log.push_back("StartPage " + std::to_string(index));
        Page = page;
        Pages.push_back(index);
        // Opens an empty list for the page, so that Objects.back() belongs to the page now being
        // exported. It stays empty if the page fails on its first object.
        Objects.emplace_back();
    }
    void FinishPage(TvezReportPage*, int index) override { Log.push_back("FinishPage " + std::to_string(index)); }
    void ExportObject(TvezComponent* object) override
    {
        // Throws before anything is recorded, on the first object of the chosen page. Pages.back()
        // needs a StartPage call to have come first.
        if (ThrowOnPage == Pages.back())
            throw Exception("The disk is full");
        // The background is recognised by its name, before the tests by type. Page header and
        // footer are asked for before the general band, since a band caught by the general test
        // would be logged as "[band]". Pictures and lines match no branch and leave no trace in
        // the lists.
        if (object->GetName() == "_pagebackground") {
            Objects.back().push_back("[background]");
            BackgroundBounds.push_back({ object->GetLeft(), object->GetTop(), object->GetWidth(), object->GetHeight() });
        } else if (dynamic_cast<TvezPageHeader*>(object)) {
            Objects.back().push_back("[header]");
        } else if (dynamic_cast<TvezPageFooter*>(object)) {
            Objects.back().push_back("[footer]");
        } else if (dynamic_cast<TvezBand*>(object)) {
            Objects.back().push_back("[band]");
        } else if (dynamic_cast<TvezCustomMemoView*>(object)) {
            Objects.back().push_back(MemoText(object));
            // Keeps the position of the first text object of the first export only; later pages
            // and later runs leave it alone.
            if (!MemoLeft)
                MemoLeft = object->GetAbsLeft();
        }
    }
    void Finish() override
    {
        Log.push_back("Finish");
        // Recorded before either failure below, so there is one entry for each Finish call, even
        // for one that throws.
        AbandonedAtFinish.push_back(GetAbandoned());
        if (ThrowsAtFinish)
            throw Exception("The disk went away");
        if (FailsAtFinish)
            SetOutputFailed(true);
    }

    int ModalResult { mrOk };
    bool FailsAtFinish { false };
    bool ThrowsAtFinish { false };
    std::vector<bool> AbandonedAtFinish;
    bool Starts { true };
    // Page indexes start at 0, so -1 matches no page and turns the failure off.
    int ThrowOnPage { -1 };
    TvezReportPage* Page { nullptr };
    std::vector<std::string> Log;
    std::vector<int> Pages;
    std::vector<std::vector<std::string>> Objects;
    std::vector<std::vector<Extended>> BackgroundBounds;
    std::optional<Extended> MemoLeft;
};

// The events report in small, with mirrored margins: a page header with a
// picture and a line, a data band of one text object per row (its URL
// given per row), a group header that drills down, and a page footer
// asking for the total of pages.
class PageOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Errors are to be collected in the report, where the tests look for them, and not shown
        // in a dialog that would wait for an answer.
        Report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        Page = new TvezReportPage(&Report);
        Page->SetName("Page1");
        Page->SetLeftMargin(LeftMm);
        Page->SetRightMargin(RightMm);
        Page->SetTopMargin(TopMm);
        // With this on, pages of odd index swap their margins: page 2 has 30 mm on the left and 10
        // mm on the right.
        Page->SetMirrorMargins(true);
        Header = new TvezPageHeader(Page);
        Header->SetName("PageHeader1");
        // Build puts the first row or the group header at 60, directly below this height; a change
        // here has to be made there and in RowPoint too.
        Header->SetHeight(60);
        auto* title = new TvezMemoView(Header);
        title->SetName("TitleMemo");
        title->SetBounds(60, 0, 300, 24);
        title->GetFont().SetHeight(-20);
        SetMemo(title, "Журнал событий");
        auto* picture = new TvezPictureView(Header);
        picture->SetName("Picture1");
        picture->SetBounds(0, 0, 50, 50);
        picture->GetPicture().LoadFromBytes(PictureBytes(), "test.bmp");
        auto* line = new TvezLineView(Header);
        line->SetName("Line1");
        line->SetBounds(0, 55, 600, 0);
        Group = new TvezGroupHeader(Page);
        Group->SetName("GroupHeader1");
        Group->SetHeight(RowHeight);
        Group->SetDrillDown(true);
        Group->SetTag(7);
        GroupMemo = new TvezMemoView(Group);
        GroupMemo->SetName("GroupMemo");
        // The text covers only the first 200 units of the band, which leaves room to the right
        // where a click hits the band itself.
        GroupMemo->SetBounds(0, 0, 200, 18);
        SetMemo(GroupMemo, "Группа");
        Data = new TvezMasterData(Page);
        Data->SetName("MasterData1");
        Data->SetHeight(RowHeight);
        Memo1 = new TvezMemoView(Data);
        Memo1->SetName("Memo1");
        Memo1->SetBounds(0, 0, 200, 18);
        Footer = new TvezPageFooter(Page);
        Footer->SetName("PageFooter1");
        Footer->SetHeight(20);
        auto* footer = new TvezMemoView(Footer);
        footer->SetName("FooterMemo");
        footer->SetBounds(0, 0, 300, 18);
        // The drawn text keeps [Page#] as it stands and has the total filled in, so the tests look
        // for "Страница [Page#] из 2" on a report of two pages.
        SetMemo(footer, "Страница [Page#] из [TotalPages#]");
    }

    // The cast is to a reference, so pages of another class raise std::bad_cast here instead of
    // giving a null pointer.
    TvezPreviewPages& Pages() { return dynamic_cast<TvezPreviewPages&>(*Report.GetPreviewPages()); }

    // pages pages of Rows rows; row r of a page shows "Row p.r" and the
    // URL urls[r] when given. The anchor "target" stands on page 2 at 123.
    void Build(int pages, const std::vector<std::string>& urls = {}, bool group = false)
    {
        // A test may build several times: the new run replaces the pages of the one before, so a
        // build of 1 page followed by one of 3 leaves 3.
        TPagesRun run(Report);
        run.Start();
        for (int p = 0; p < pages; ++p) {
            run.NewPage(Page);
            if (p == 1) {
                // AddAnchor takes only a name, so the position has to be set first; it is what a
                // click on "#target" later passes to SetPosition.
                run.Engine.SetCurY(123);
                Pages().AddAnchor("target");
            }
            run.Show(Header, 0);
            Extended top = 60;
            if (group) {
                run.Show(Group, top);
                top += RowHeight;
            }
            for (int r = 0; r < Rows; ++r) {
                // One text object serves all rows. Its text and URL must be set before Show, which
                // takes down their values at that moment.
                SetMemo(Memo1, "Row " + std::to_string(p + 1) + "." + std::to_string(r + 1));
                // Rows beyond the list get an empty URL explicitly; otherwise the object would
                // carry the URL of the row before.
                Memo1->SetURL(r < static_cast<int>(urls.size()) ? urls[static_cast<size_t>(r)] : "");
                run.Show(Data, top);
                top += RowHeight;
            }
            run.Show(Footer, FooterTop);
        }
        run.End();
    }

    // The texts drawn on a recording canvas of page index.
    std::vector<TRecordedText> Recorded(int index, Extended scale = 1, Extended offset = 0)
    {
        // The recording canvas is larger than the drawn page and is read after drawing; scale and
        // offset apply to both directions alike.
        TRecordingCanvas recording(2000, 3000);
        Pages().DrawPage(index, recording.GetCanvas(), scale, scale, offset, offset);
        return recording.GetTexts();
    }

    // The result points into the vector passed in, so a caller that reads through it must keep
    // that vector alive. Calls on a temporary may only ask whether the text was found.
    static const TRecordedText* Find(const std::vector<TRecordedText>& texts, const std::u16string& text)
    {
        for (const auto& t : texts)
            if (t.Text == text)
                return &t;
        return nullptr;
    }

    // The canvas point inside row r's text object on page index.
    TPoint RowPoint(int index, int r, bool group = false)
    {
        // Pages of odd index start at the right margin. Row 0 of page index 1 gives x = 30 *
        // vez01cm + 10 and y = 15 * vez01cm + 65, which is inside the text object of 200 by 18.
        const Extended margin = (index % 2 == 1 ? RightMm : LeftMm) * vez01cm;
        const Extended top = TopMm * vez01cm + 60 + (group ? RowHeight : 0) + r * RowHeight;
        return TPoint { static_cast<int>(margin + 10), static_cast<int>(top + 5) };
    }

    TCursor Click(int index, TPoint at, TMouseButton button = mbLeft)
    {
        // Starts from 0, the value the tests expect where no link lies under the point. The true
        // below makes this a click and not a mere move.
        TCursor cursor = 0;
        Pages().ObjectOver(index, at.X, at.Y, button, 0, 1, 0, 0, true, cursor);
        return cursor;
    }

    // Declared before Report, so it is constructed first and destroyed last, and the report lives
    // entirely within its lifetime.
    TStartedEngine Engine;
    TvezReport Report { nullptr };
    TvezReportPage* Page { nullptr };
    TvezPageHeader* Header { nullptr };
    TvezGroupHeader* Group { nullptr };
    TvezMemoView* GroupMemo { nullptr };
    TvezMasterData* Data { nullptr };
    TvezMemoView* Memo1 { nullptr };
    TvezPageFooter* Footer { nullptr };
};

// ----- drawing ----------------------------------------------------------------------

TEST_F(PageOutputTest, MirroredMarginsPlaceOddPagesByTheRightMarginAndAreRestored)
{
    Build(2);
    const auto first = Recorded(0);
    const auto second = Recorded(1);
    const TRecordedText* row1 = Find(first, u"Row 1.1");
    const TRecordedText* row2 = Find(second, u"Row 2.1");
    ASSERT_TRUE(row1 && row2);
    // Each margin is rounded by itself before the subtraction, as in the drawing. Rounding the
    // difference of 20 mm in one step could be off by a pixel.
    EXPECT_EQ(row2->Bounds.Left - row1->Bounds.Left, vezRound(RightMm * vez01cm) - vezRound(LeftMm * vez01cm));
    EXPECT_EQ(row1->Bounds.Top, row2->Bounds.Top);
    // Drawing swaps the margins on the cached page itself, so they must read 10 and 30 again
    // afterwards; a page left swapped would be mirrored wrongly by its next use.
    EXPECT_EQ(Pages().GetPage(1)->GetLeftMargin(), LeftMm);
    EXPECT_EQ(Pages().GetPage(1)->GetRightMargin(), RightMm);
    // The footer's macro knows the total of pages.
    EXPECT_TRUE(Find(second, u"Страница [Page#] из 2"));
}

TEST_F(PageOutputTest, ScreenDrawsWhatTheClipShowsAndTheRecordingCanvasEverything)
{
    Build(1);
    // A screen canvas showing only the top 200 pixels of the page.
    TBitmap screen(900, 200);
    std::vector<std::u16string> drawn;
    // The hook receives the text runs that really reach the canvas, so what was clipped away is
    // missing from the list.
    screen.GetCanvas().OnTextRun = [&](std::u16string_view text, const TRect&) { drawn.emplace_back(text); };
    Pages().DrawPage(0, screen.GetCanvas(), 1, 1, 0, 0);
    const auto recorded = Recorded(0);
    // Ten rows, the title and the footer make 12 texts; picture and line add none.
    EXPECT_EQ(recorded.size(), Rows + 2u);
    EXPECT_LT(drawn.size(), recorded.size());
    // The first rows lie inside the clip, the last ones (and the footer)
    // far below it.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), u"Row 1.1"), drawn.end());
    // Row 10 starts at 60 + 9 * 20 = 240 even before the top margin is added, which is already
    // below the 200 pixels of the bitmap.
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), u"Row 1.10"), drawn.end());
    EXPECT_TRUE(Find(recorded, u"Row 1.10"));
}

TEST_F(PageOutputTest, APrinterCanvasSkipsObjectsThatAreNotPrintable)
{
    // Has to be set before the build, because the prepared rows take the property over from this
    // object.
    Memo1->SetPrintable(false);
    Build(1);
    TBitmap sheet(900, 1200);
    std::vector<std::u16string> drawn;
    sheet.GetCanvas().OnTextRun = [&](std::u16string_view text, const TRect&) { drawn.emplace_back(text); };
    // Registration is what makes an ordinary bitmap canvas count as a printer. It is undone while
    // the bitmap still exists, so no entry for a dead canvas remains.
    vezRegisterPrinterCanvas(sheet.GetCanvas());
    Pages().DrawPage(0, sheet.GetCanvas(), 1, 1, 0, 0);
    vezUnregisterPrinterCanvas(sheet.GetCanvas());
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), u"Row 1.1"), drawn.end());
    // The title must still be there, which proves that the sheet was drawn and that only the rows
    // were left out.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), u"Журнал событий"), drawn.end());
    // On the screen it shows.
    EXPECT_TRUE(Find(Recorded(0), u"Row 1.1"));
}

TEST_F(PageOutputTest, ADrawingThatFailsLeavesTheCachedPageUnmirrored)
{
    Build(2);
    TRecordingCanvas closed(100, 100);
    closed.Close();
    // Page index 1 is chosen because it is mirrored: had the exception skipped the restoring step,
    // its left margin would read 30 instead of 10.
    EXPECT_THROW(Pages().DrawPage(1, closed.GetCanvas(), 1, 1, 0, 0), Exception);
    EXPECT_EQ(Pages().GetPage(1)->GetLeftMargin(), LeftMm);
    EXPECT_EQ(Pages().GetPage(1)->GetRightMargin(), RightMm);
}

TEST_F(PageOutputTest, PagesDrawnOnAnImageAtZoomOneAndTwo)
{
    Build(2);
    for (int zoom : { 1, 2 }) {
        for (int index : { 0, 1 }) {
            const TPoint size = Pages().GetPageSize(index);
            // The 20 extra pixels leave a strip of 10 on either side of the paper, which is drawn
            // at x offset 10. A height of 400 per zoom step is enough to show the header.
            TBitmap image(size.X * zoom + 20, 400 * zoom);
            image.GetCanvas().GetBrush().SetColor(clGray);
            image.GetCanvas().FillRect(Rect(0, 0, image.GetWidth(), image.GetHeight()));
            Pages().DrawPage(index, image.GetCanvas(), zoom, zoom, 10, 0);
            image.SaveToFile(GrabFile("page_output_zoom" + std::to_string(zoom) + "_page" + std::to_string(index)
                + ".png"));
            // The picture's blue stands at the page's margin, scaled.
            const Extended margin = (index == 1 ? RightMm : LeftMm) * vez01cm;
            // The point lies 20 across and 10 down in the picture, away from the red diagonal
            // where both are equal. The offset of 10 is added after scaling, as it does not grow
            // with the zoom.
            const int x = 10 + vezRound((margin + 20) * zoom);
            const int y = vezRound((TopMm * vez01cm + 10) * zoom);
            EXPECT_EQ(image.GetPixel(x, y), clBlue) << "zoom " << zoom << " page " << index;
            // Outside the paper the canvas keeps its own colour.
            EXPECT_EQ(image.GetPixel(5, 5), clGray);
        }
    }
}

// ----- the mouse --------------------------------------------------------------------

TEST_F(PageOutputTest, ClicksFollowLinksAndReachTheClickEvent)
{
    // Entry r is the URL of row r and belongs to entry r of cases below; both lists must keep the
    // same length and order, and no more entries than there are rows.
    const std::vector<std::string> urls { "@3", "#target", "#nowhere", "", "file:///etc/passwd", "https://example.org/",
        "MailTo:someone@example.org", "/usr/bin/xterm" };
    Build(3, urls);
    auto* preview = new TPreviewDouble(nullptr);
    Report.SetPreview(preview);
    TRecordingShell shell;
    std::vector<std::string> clicked;
    Report.OnClickObject = [&](TvezView* view, TMouseButton, TShiftState, bool&) {
        clicked.push_back(MemoText(view));
    };
    struct Case {
        std::string PreviewCall;
        std::string Shell;
    };
    // "@3" goes to page 3 and "#target" to the anchor from Build. An unknown anchor, a file: URL
    // and a bare path cause no call at all. The web and mail links reach the shell unchanged,
    // whatever the case of the scheme.
    const std::vector<Case> cases { { "SetPageNo 3", "" }, { "SetPosition 2 123", "" }, { "", "" }, { "", "" },
        { "", "" }, { "", "https://example.org/" }, { "", "MailTo:someone@example.org" }, { "", "" } };
    for (size_t r = 0; r < cases.size(); ++r) {
        SCOPED_TRACE("URL \"" + urls[r] + "\"");
        // The three logs are emptied for each row, so that the exact comparisons below see the
        // effect of one click only.
        preview->Calls.clear();
        shell.Opened.clear();
        clicked.clear();
        const TCursor cursor = Click(0, RowPoint(0, static_cast<int>(r)));
        // Any URL that is not empty gives the hand, even one that a click will not follow. The
        // click event comes for each row, with or without a URL.
        EXPECT_EQ(cursor, urls[r].empty() ? 0 : crHandPoint);
        EXPECT_EQ(preview->Calls, cases[r].PreviewCall.empty() ? std::vector<std::string> {}
                                                                 : std::vector<std::string> { cases[r].PreviewCall });
        EXPECT_EQ(shell.Opened,
            cases[r].Shell.empty() ? std::vector<std::string> {} : std::vector<std::string> { cases[r].Shell });
        EXPECT_EQ(clicked, std::vector<std::string> { "Row 1." + std::to_string(r + 1) });
    }
    // The preview was created without an owner, so the test deletes it, and it is detached first
    // so that the report does not keep a pointer to a deleted object.
    Report.SetPreview(nullptr);
    delete preview;
}

TEST_F(PageOutputTest, MovingOverAnObjectGivesItsCursorAndItsEventWithoutClicking)
{
    Build(2, { "https://example.org/" });
    TRecordingShell shell;
    std::vector<TvezView*> over;
    Report.OnMouseOverObject = [&](TvezView* view) { over.push_back(view); };
    TCursor cursor = 0;
    // Page 2 is mirrored: hit-testing uses the right margin there too.
    const TPoint at = RowPoint(1, 0);
    Pages().ObjectOver(1, at.X, at.Y, mbLeft, 0, 1, 0, 0, false, cursor);
    EXPECT_EQ(cursor, crHandPoint);
    // One event is expected and not two: the text object answers and the band beneath it stays
    // silent.
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(MemoText(over[0]), "Row 2.1");
    EXPECT_TRUE(shell.Opened.empty());
}

TEST_F(PageOutputTest, ADrillDownHeaderClickedTwiceRestoresTheDrillState)
{
    Build(1, {}, true);
    auto* preview = new TPreviewDouble(nullptr);
    Report.SetPreview(preview);
    // The key is the header's name and the tag the build gave it.
    std::string key;
    // The tag is read from the prepared page because it may differ from the 7 set on the template.
    // If no group header were found, key would stay empty and the assertion below would stop the
    // test.
    for (TvezComponent* object : Pages().GetPage(0)->GetObjects())
        if (dynamic_cast<TvezGroupHeader*>(object))
            key = object->GetName() + "." + std::to_string(object->GetTag());
    ASSERT_EQ(key.rfind("GroupHeader1.", 0), 0u);
    // Its text object answers for it, and so does the band itself.
    const TPoint onText { static_cast<int>(LeftMm * vez01cm + 100), static_cast<int>(TopMm * vez01cm + 60 + 5) };
    // At 400 the point is to the right of the group's text, which ends at 200, and so it hits the
    // bare band.
    const TPoint onBand { static_cast<int>(LeftMm * vez01cm + 400), static_cast<int>(TopMm * vez01cm + 60 + 5) };
    EXPECT_EQ(Click(0, onText), crHandPoint);
    EXPECT_EQ(Report.GetDrillState().GetText(), key + "\r\n");
    // The right button gets the same cursor but changes nothing: the key stays in the state and no
    // refresh is asked for.
    EXPECT_EQ(Click(0, onText, mbRight), crHandPoint);
    EXPECT_EQ(Report.GetDrillState().GetText(), key + "\r\n");
    const TPoint header = onBand;
    // The second left click, this time on the band, takes the key out again. Together the two left
    // clicks account for the two RefreshReport calls.
    Click(0, header);
    EXPECT_EQ(Report.GetDrillState().Count(), 0);
    EXPECT_EQ(preview->Calls, (std::vector<std::string> { "RefreshReport", "RefreshReport" }));
    Report.SetPreview(nullptr);
    delete preview;
}

TEST_F(PageOutputTest, AClickScriptThatChangesThePageWhileTheCacheHoldsOnePageIsStoredBack)
{
    // With room for a single page, building any other page pushes out the one being clicked.
    Report.GetPreviewOptions().SetPagesInCache(1);
    Build(3);
    Report.OnClickObject = [&](TvezView* view, TMouseButton, TShiftState, bool& modified) {
        SetMemo(dynamic_cast<TvezMemoView*>(view), "Changed");
        // A repaint meanwhile builds other pages and evicts the clicked one.
        Pages().GetPage(2);
        Pages().GetPage(0);
        // This flag is how the handler reports a change. The page is then stored back although the
        // cache has dropped it, and drawing it again shows the new text.
        modified = true;
    };
    Click(1, RowPoint(1, 4));
    EXPECT_TRUE(Find(Recorded(1), u"Changed"));
    EXPECT_FALSE(Find(Recorded(1), u"Row 2.5"));
    EXPECT_TRUE(Find(Recorded(0), u"Row 1.5"));
}

// ----- exporting --------------------------------------------------------------------

TEST_F(PageOutputTest, PageNumbersChooseThePagesExported)
{
    Build(4);
    struct Case {
        std::string Numbers;
        std::vector<int> Pages;
    };
    // Numbers are written from 1 while the filter sees indexes from 0, so "2-3" gives 1 and 2. A
    // range with an open end runs to the last page: "1,3-" of 4 pages gives 0, 2 and 3. An empty
    // string means all pages.
    for (const Case& c : std::vector<Case> { { "", { 0, 1, 2, 3 } }, { "2-3", { 1, 2 } }, { "1,3-", { 0, 2, 3 } } }) {
        TRecordingFilter filter;
        filter.SetPageNumbers(c.Numbers);
        EXPECT_TRUE(Pages().Export(&filter)) << c.Numbers;
        EXPECT_EQ(filter.Pages, c.Pages) << c.Numbers;
    }
}

TEST_F(PageOutputTest, ThePageBackgroundComesFirstAndObjectsIncludeTheMargins)
{
    Build(2);
    TRecordingFilter filter;
    ASSERT_TRUE(Pages().Export(&filter));
    ASSERT_EQ(filter.Objects.size(), 2u);
    const std::vector<std::string> expected { "[background]", "[header]", "Журнал событий", "[band]", "Row 2.1",
        "[band]", "Row 2.2" };
    // Compares only the first seven entries; the remaining rows follow the same pattern, and the
    // end of the list is checked by the footer's text.
    EXPECT_EQ(std::vector<std::string>(filter.Objects[1].begin(), filter.Objects[1].begin() + 7), expected);
    EXPECT_EQ(filter.Objects[1].back(), "Страница [Page#] из 2");
    ASSERT_EQ(filter.BackgroundBounds.size(), 2u);
    // The second page is mirrored: its left margin is the right one.
    const Extended width = Pages().GetPage(1)->GetWidth() - (LeftMm + RightMm) * vez01cm;
    EXPECT_NEAR(filter.BackgroundBounds[1][0], RightMm * vez01cm, 1e-6);
    EXPECT_NEAR(filter.BackgroundBounds[1][1], TopMm * vez01cm, 1e-6);
    EXPECT_NEAR(filter.BackgroundBounds[1][2], width, 1e-6);
    EXPECT_NEAR(filter.BackgroundBounds[0][0], LeftMm * vez01cm, 1e-6);
    // The first text object met is the title on page 1, at 60 within its header, so the absolute
    // position is the left margin plus 60.
    EXPECT_NEAR(*filter.MemoLeft, LeftMm * vez01cm + 60, 1e-6);
    EXPECT_EQ(filter.Log.front(), "Start");
    EXPECT_EQ(filter.Log.back(), "Finish");
}

TEST_F(PageOutputTest, SuppressedPageHeadersAndFootersStayOnTheFirstAndLastPage)
{
    // A single page is first and last at once and must keep both. Of three pages the first keeps
    // its header, the last its footer, and the middle one has neither.
    for (int pages : { 1, 3 }) {
        Build(pages);
        TRecordingFilter filter;
        filter.SetSuppressPageHeadersFooters(true);
        ASSERT_TRUE(Pages().Export(&filter));
        ASSERT_EQ(filter.Objects.size(), static_cast<size_t>(pages));
        for (int p = 0; p < pages; ++p) {
            const auto& objects = filter.Objects[static_cast<size_t>(p)];
            const bool header = std::find(objects.begin(), objects.end(), "[header]") != objects.end();
            const bool footer = std::find(objects.begin(), objects.end(), "[footer]") != objects.end();
            EXPECT_EQ(header, p == 0) << pages << " pages, page " << p;
            EXPECT_EQ(footer, p == pages - 1) << pages << " pages, page " << p;
        }
    }
}

TEST_F(PageOutputTest, AFilterThatFailsEndsTheExportWithFalseAndEverythingPutBack)
{
    Build(3);
    auto* preview = new TPreviewDouble(nullptr);
    Report.SetPreview(preview);
    TRecordingFilter filter;
    filter.ThrowOnPage = 1;
    EXPECT_FALSE(Pages().Export(&filter));
    // The failing page still gets its FinishPage and the filter its Finish, so each opening call
    // is matched by a closing one. Page index 2 is not begun any more.
    EXPECT_EQ(filter.Log, (std::vector<std::string> { "Start", "StartPage 0", "FinishPage 0", "StartPage 1",
                              "FinishPage 1", "Finish" }));
    EXPECT_EQ(preview->Calls, (std::vector<std::string> { "Lock", "HideMessage", "Unlock" }));
    // The exception does not leave Export; its message is found in the report's errors, and the
    // caller sees only false.
    EXPECT_NE(Report.GetErrors().GetText().find("The disk is full"), std::string::npos);
    // The cached pages are not left shifted by the margins.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Pages().GetPage(i)->GetLeft(), 0);
        EXPECT_EQ(Pages().GetPage(i)->GetTop(), 0);
    }
    Report.SetPreview(nullptr);
    delete preview;
}

// An export walks every page once: the pages it builds for itself are let
// go, the preview's built page is used and kept, and page elements moved
// to the swap file go back there.
TEST_F(PageOutputTest, AnExportKeepsBuiltOnlyThePagesThePreviewHadBuilt)
{
    for (const bool fileCache : { false, true }) {
        Report.GetEngineOptionsObject().SetUseFileCache(fileCache);
        // With a limit of 0 the file cache has to move page elements out at once. Without the file
        // cache the limit has no effect, and all pages stay loaded.
        Report.GetEngineOptionsObject().SetMaxMemSize(0);
        Build(6);
        auto* preview = new TPreviewDouble(nullptr);
        Report.SetPreview(preview);
        // Holding this pointer keeps the page object alive, so a page built anew could not get the
        // same address and pass the comparison after the export by chance.
        const std::shared_ptr<TvezReportPage> shown = Pages().GetPage(1);
        TvezXMLItem* previewPages = Pages().RootChild("previewpages");
        std::vector<bool> loaded;
        // The loaded state of each page is noted before the export, as it must be the same page by
        // page afterwards and not merely in number.
        for (int i = 0; i < Pages().GetCount(); ++i)
            loaded.push_back(previewPages->GetItems(i)->GetLoaded());
        const auto unloaded = std::count(loaded.begin(), loaded.end(), false);
        EXPECT_TRUE(fileCache ? unloaded > 0 : unloaded == 0) << unloaded << " pages in the swap file";

        TRecordingFilter filter;
        EXPECT_TRUE(Pages().Export(&filter));
        EXPECT_EQ(filter.Pages, (std::vector<int> { 0, 1, 2, 3, 4, 5 })) << fileCache;
        EXPECT_EQ(filter.Objects[4].size(), filter.Objects[1].size()) << fileCache;
        EXPECT_NE(std::find(filter.Objects[4].begin(), filter.Objects[4].end(), "Row 5.10"), filter.Objects[4].end());
        // Page index 1 was the only one built before the export, so it must be the only one left,
        // although all six were walked.
        EXPECT_EQ(Pages().GetPagesInCache(), 1) << fileCache;
        EXPECT_EQ(Pages().GetPage(1), shown) << fileCache;
        for (int i = 0; i < Pages().GetCount(); ++i)
            EXPECT_EQ(previewPages->GetItems(i)->GetLoaded(), loaded[static_cast<size_t>(i)])
                << "page " << i << (fileCache ? " with" : " without") << " the file cache";

        // Again: a page read back from the swap file for an export is let
        // go without being written there once more.
        const std::string swap = Pages().GetDocument().GetSwapFileName();
        const auto size = swap.empty() ? 0 : std::filesystem::file_size(swap);
        // The filter is used a second time and its lists keep growing, so the page list is emptied
        // before it is counted again.
        filter.Pages.clear();
        EXPECT_TRUE(Pages().Export(&filter));
        EXPECT_EQ(filter.Pages.size(), 6U);
        EXPECT_EQ(swap.empty() ? 0 : std::filesystem::file_size(swap), size) << fileCache;
        Report.SetPreview(nullptr);
        delete preview;
    }
}

TEST_F(PageOutputTest, AFilterWhoseOutputFailsAtFinishMakesTheExportFalseOnlyThatTime)
{
    Build(2);
    TRecordingFilter filter;
    filter.FailsAtFinish = true;
    EXPECT_FALSE(Pages().Export(&filter));
    EXPECT_EQ(filter.Log.back(), "Finish");
    // The filter only stops setting the failure; nothing in it clears the one from the first run.
    // The second export must therefore start with a fresh state of its own.
    filter.FailsAtFinish = false;
    EXPECT_TRUE(Pages().Export(&filter));
}

// The filter learns before Finish that not every page came: it drops what
// it wrote, and a Finish that throws then cannot end the program.
TEST_F(PageOutputTest, AStoppedOrFailedExportIsAbandonedAndAnswersFalse)
{
    Build(4);
    TRecordingFilter filter;
    Report.OnProgress = [](TvezReport* report, TvezProgressType type, int page) {
        // Stops the run in the middle: indexes 0 and 1 have been exported by then, and the last
        // two pages never reach the filter.
        if (type == TvezProgressType::ptExporting && page == 2)
            report->SetTerminated(true);
    };
    EXPECT_FALSE(Pages().Export(&filter));
    EXPECT_EQ(filter.Pages, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(filter.AbandonedAtFinish, std::vector<bool> { true });

    // Without the hook the next run gets as far as index 2, where the filter throws. The stop from
    // the first run must not carry over.
    Report.OnProgress = nullptr;
    filter.ThrowOnPage = 2;
    // Two exceptions meet here, one on the page and one in Finish. Export must still answer false,
    // and the first message must not be lost.
    filter.ThrowsAtFinish = true;
    EXPECT_FALSE(Pages().Export(&filter));
    EXPECT_EQ(filter.AbandonedAtFinish, (std::vector<bool> { true, true }));
    EXPECT_NE(Report.GetErrors().GetText().find("The disk is full"), std::string::npos);

    filter.ThrowOnPage = -1;
    filter.ThrowsAtFinish = false;
    filter.Pages.clear();
    EXPECT_TRUE(Pages().Export(&filter));
    EXPECT_EQ(filter.Pages.size(), 4u);
    // The third entry is false because a complete run is not abandoned, even on a filter whose two
    // earlier runs were.
    EXPECT_EQ(filter.AbandonedAtFinish, (std::vector<bool> { true, true, false }));
}

TEST_F(PageOutputTest, AnExportThatNeverStartsGivesFalse)
{
    Build(2);
    TRecordingFilter declining;
    declining.Starts = false;
    EXPECT_FALSE(Pages().Export(&declining));
    // When Start declines, no page is offered and Finish is not called either.
    EXPECT_EQ(declining.Log, std::vector<std::string> { "Start" });

    TRecordingFilter cancelled;
    cancelled.SetShowDialog(true);
    // The dialog is asked before Start, so a cancelled one leaves the log entirely empty.
    cancelled.ModalResult = mrCancel;
    EXPECT_FALSE(Pages().Export(&cancelled));
    EXPECT_TRUE(cancelled.Log.empty());

    EXPECT_FALSE(Pages().Export(nullptr));
}

TEST_F(PageOutputTest, TheCurrentPageOptionExportsThePreviewsPage)
{
    Build(3);
    // The page number counts from 1, so 2 stands for index 1. It is honoured only once the report
    // has a preview.
    Pages().SetPreviewPageNo(2);
    TRecordingFilter filter;
    filter.SetCurPage(true);
    EXPECT_TRUE(Pages().Export(&filter));
    // Without a preview it is the first page.
    EXPECT_EQ(filter.Pages, std::vector<int> { 0 });
    auto* preview = new TPreviewDouble(nullptr);
    Report.SetPreview(preview);
    TRecordingFilter shown;
    shown.SetCurPage(true);
    EXPECT_TRUE(Pages().Export(&shown));
    EXPECT_EQ(shown.Pages, std::vector<int> { 1 });
    Report.SetPreview(nullptr);
    delete preview;
}

}
