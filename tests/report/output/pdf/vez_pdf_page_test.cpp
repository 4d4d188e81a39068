/*
 * Checks the content operators that report objects turn into on a PDF page. The PdfPage fixture
 * places views on a report page, and Content hands one view to the current PDF page and returns
 * just the bytes it appended, which the tests compare with expected operators in points. The
 * fixture's file is shared by all of a test's objects, so fonts and drawing state carry over from
 * one to the next until NextPage starts a page with fresh state. For what bytes cannot show,
 * Written saves the file, and pdftotext, pdfimages or a rendering at one pixel per point is
 * examined.
 */
#include "report/output/pdf/vez_pdf_page.h"

#include "platform/core/utf16.h"
#include "platform/gdi/jpeg_encoder.h"
#include "platform/gdi/picture.h"
#include "platform/gdi/picture_decoders.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_shape.h"
#include "report/output/pdf/vez_pdf_toolkit.h"
#include "tests/report/output/pdf/pdf_support.h"
#include "tests/support/number_in.h"
#include "tests/support/report_tree.h"
#include "tests/support/temp_folder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// A page of 800 by 1000 pixels is 600 by 750 points: report pixel (x, y)
// lands on point (0.75 x, 750 - 0.75 y).
constexpr double PageWidth = 800;
constexpr double PageHeight = 1000;

// Holds one report and one PDF file for a test. FPage is the page that receives objects and is
// replaced by NextPage, while FFile keeps its fonts, settings and errors across pages.
class PdfPage : public testing::Test {
protected:
    void SetUp() override
    {
        // The report classes are registered before any page or view is created.
        RegisterTestReportClasses();
        FReportPage = new TTestReportPage(&FReport);
        FReportPage->SetName("Page1");
        FFile.SetTotalPages(1);
        FPage = FFile.AddPage(PageWidth, PageHeight, 0, 0);
    }

    // Creates a view on the report page without drawing it; it reaches the PDF only through
    // Content. Zero and negative sizes are passed on as they are, which the tests of skipped
    // objects rely on.
    template <class T> T* Add(Extended left, Extended top, Extended width, Extended height)
    {
        auto* view = new T(FReportPage);
        view->CreateUniqueName();
        view->SetBounds(left, top, width, height);
        return view;
    }

    TvezMemoView* Memo(const std::u16string& text, Extended left, Extended top, Extended width, Extended height,
                       int size = 10)
    {
        auto* memo = Add<TvezMemoView>(left, top, width, height);
        memo->SetFont(MakeFont("Arial", size));
        memo->SetText(text);
        return memo;
    }

    // The objects after this go onto a new page, whose content sets all
    // the state it draws with itself.
    void NextPage() { FPage = FFile.AddPage(PageWidth, PageHeight, 0, 0); }

    // What the object adds to the page's content.
    std::string Content(TvezView& view)
    {
        // The content stream belongs to the file and keeps growing, so the view's share is what
        // lies between the positions before and after AddObject.
        TStream& stream = FFile.GetContentStream();
        const int64_t start = stream.GetPosition();
        FPage->AddObject(view);
        const int64_t end = stream.GetPosition();
        // An object that is left out writes nothing and gives an empty string, which tests compare
        // with "".
        if (end == start)
            return {};
        TMemoryStream added;
        stream.SetPosition(start);
        added.CopyFrom(stream, end - start);
        // Reading moved the position within the same stream that drawing appends to. It is set to
        // the end again so the next object does not overwrite earlier content.
        stream.SetPosition(end);
        return added.Bytes();
    }

    // The file written to folder under name, checked by qpdf.
    std::string Written(const TTempFolder& folder, const std::string& name)
    {
        // A failed qpdf check is recorded without stopping the test, so the caller still gets the
        // path and can examine the file. Tests call this after adding their last object.
        const std::string path = folder.File(name);
        WriteFileAtomic(path, Saved(FFile));
        EXPECT_EQ(RunShell("qpdf --check '" + path + "'"), 0) << path;
        return path;
    }

    TTestReport FReport;
    TTestReportPage* FReportPage { nullptr };
    TvezPDFFile FFile { false, "" };
    TvezPDFPage* FPage { nullptr };
};

// Formats through the exporter's own number function, so computed expectations are rounded and
// written the same way as the content: 1.50 with two decimals, 75 without any.
std::string Num(Extended value) { return vezPDFNumber(static_cast<double>(value)); }

size_t Count(const std::string& text, const std::string& part)
{
    // The search resumes one character after each hit, so overlapping occurrences count
    // separately.
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The word boxes pdftotext finds on the first page: text and x/y range in
// points from the top left corner.
struct TWordBox {
    std::string Text;
    double XMin, YMin, XMax, YMax;
};

std::vector<TWordBox> WordBoxes(const std::string& path)
{
    std::vector<TWordBox> boxes;
    // No page range is passed, so the words of later pages would join the same list; the tests
    // that call this write a single page. The output is kept in a named string because the regex
    // iterators point into it.
    const std::string html = Output("pdftotext -bbox '" + path + "' -");
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        boxes.push_back({ (*it)[5], NumberIn((*it)[1]), NumberIn((*it)[2]), NumberIn((*it)[3]),
                          NumberIn((*it)[4]) });
    return boxes;
}

// Returns the first box with exactly this text, or null. The pointer leads into the vector and is
// valid only as long as that vector is unchanged.
const TWordBox* FindWord(const std::vector<TWordBox>& boxes, const std::string& text)
{
    for (const TWordBox& box : boxes)
        if (box.Text == text)
            return &box;
    return nullptr;
}

// The first page rendered at 72 dpi (one pixel a point), or a null image.
QImage Rendered(const std::string& pdf, const std::string& grabName)
{
    // Cuts off ".pdf"; with -singlefile pdftoppm adds ".png" to the stem without a page number,
    // which gives the name loaded below.
    const std::string stem = pdf.substr(0, pdf.size() - 4);
    if (RunShell("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + stem + "'") != 0)
        return {};
    QImage image(QString::fromStdString(stem + ".png"));
    // With VESK_GRAB_DIR set, a copy of the rendering is kept there to look at, since the
    // temporary folder does not serve as a lasting place.
    if (const char* dir = std::getenv("VESK_GRAB_DIR"))
        image.save(QString::fromStdString(std::string(dir) + "/" + grabName));
    return image;
}

// Compares channel by channel, because QRgb and TColor store red and blue in opposite byte order
// and cannot be compared as numbers. The tolerance allows for smoothing at edges and JPEG losses.
bool Near(QRgb pixel, TColor color, int tolerance = 40)
{
    return std::abs(qRed(pixel) - GetRValue(color)) <= tolerance
        && std::abs(qGreen(pixel) - GetGValue(color)) <= tolerance
        && std::abs(qBlue(pixel) - GetBValue(color)) <= tolerance;
}

// Dark pixels in the rectangle (points = pixels at 72 dpi).
int DarkPixels(const QImage& image, int left, int top, int right, int bottom)
{
    // Right and bottom are exclusive, and a pixel counts as dark when its grey value is below 100.
    int dark = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

// A picture of w by h pixels: left half red, right half blue.
void SetTwoColourPicture(TvezPictureView& view, int w, int h)
{
    // The image is encoded as JPEG and loaded from bytes, so the view holds a picture that came
    // through the decoder. For an odd width the blue half is one column wider.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(230, 0, 0) : qRgb(0, 0, 230));
    TPicture picture;
    picture.LoadFromBytes(EncodeJpeg(image, 95), "two colours");
    view.SetPicture(picture);
}

// The JPEG of the first inline image of content.
std::string InlineJpeg(const std::string& content)
{
    // The 5 skips the line end, "ID" and the blank that precede the image data. If either marker
    // is missing the result is empty.
    const size_t start = content.find("\r\nID ");
    const size_t end = content.find("\r\nEI\r\n");
    if (start == std::string::npos || end == std::string::npos)
        return {};
    return content.substr(start + 5, end - start - 5);
}

}

TEST_F(PdfPage, LinesRectanglesAndDiagonalsArePaths)
{
    // Make is a function so that each view is created only when its row runs. In the expectations
    // x is multiplied by 0.75 and y counted from the bottom: a line from (100, 200), 300 wide,
    // runs from 75 600 to 300 600, and a width of 2 becomes 1.50.
    const struct {
        const char* Name;
        std::function<TvezView*()> Make;
        const char* Expected;
    } rows[] = {
        { "horizontal line",
          [&] {
              auto* line = Add<TvezLineView>(100, 200, 300, 0);
              line->GetFrame().SetColor(clRed);
              line->GetFrame().SetWidth(2);
              return line;
          },
          "1 0 0 RG\r\n1.50 w\r\n75 600 m\r\n300 600 l\r\nS\r\n" },
        { "vertical line", [&] { return Add<TvezLineView>(100, 200, 0, 100); },
          "0 0 0 RG\r\n0.75 w\r\n75 600 m\r\n75 525 l\r\nS\r\n" },
        // A line that is not diagonal runs along its top edge even when
        // its object is a few pixels high.
        { "flat line", [&] { return Add<TvezLineView>(100, 200, 300, 3); },
          "0 0 0 RG\r\n0.75 w\r\n75 600 m\r\n300 600 l\r\nS\r\n" },
        { "diagonal line",
          [&] {
              auto* line = Add<TvezLineView>(100, 200, 40, 40);
              line->SetDiagonal(true);
              return line;
          },
          "0 0 0 RG\r\n0.75 w\r\n75 600 m\r\n105 570 l\r\nS\r\n" },
        { "arrow heads",
          [&] {
              // Open heads are stroked as three points that are not closed. They reach 15 points
              // back from the tip and 3.75 to either side, so the defaults are a length of 20
              // pixels and a width of 5.
              auto* line = Add<TvezLineView>(100, 200, 300, 0);
              line->SetArrowEnd(true);
              line->SetArrowStart(true);
              line->SetArrowSolid(false);
              return line;
          },
          "0 0 0 RG\r\n0.75 w\r\n75 600 m\r\n300 600 l\r\nS\r\n"
          "90 596.25 m\r\n75 600 l\r\n90 603.75 l\r\nS\r\n"
          "285 603.75 m\r\n300 600 l\r\n285 596.25 l\r\nS\r\n" },
        { "solid arrow head",
          [&] {
              auto* line = Add<TvezLineView>(100, 200, 0, 100);
              line->SetArrowEnd(true);
              line->SetArrowSolid(true);
              // The width counts to each side of the line: 4 pixels put the corners at 75 + 3 and
              // 75 - 3, while the length of 10 puts them 7.5 points above the tip at 525. A solid
              // head is filled, so the line's colour is also set as the fill colour.
              line->SetArrowLength(10);
              line->SetArrowWidth(4);
              return line;
          },
          "0 0 0 RG\r\n0.75 w\r\n75 600 m\r\n75 525 l\r\nS\r\n0 0 0 rg\r\n75 525 m\r\n78 532.50 l\r\n72 532.50 l\r\nf\r\n" },
        { "transparent line",
          [&] {
              auto* line = Add<TvezLineView>(100, 200, 300, 0);
              // A transparent colour hides the arrow head together with the line, so nothing is
              // written.
              line->GetFrame().SetColor(clTransparent);
              line->SetArrowEnd(true);
              return line;
          },
          "" },
        { "filled rectangle",
          [&] {
              auto* shape = Add<TvezShapeView>(100, 200, 200, 100);
              shape->SetColor(clYellow);
              return shape;
          },
          "0 0 0 RG\r\n0.75 w\r\n1 1 0 rg\r\n75 525 150 75 re\r\nB\r\n" },
        // Nothing is painted over what lies beneath a transparent one.
        { "transparent rectangle", [&] { return Add<TvezShapeView>(100, 200, 200, 100); },
          "0 0 0 RG\r\n0.75 w\r\n75 525 150 75 re\r\nS\r\n" },
        { "rectangle without outline",
          [&] {
              // The rectangle is only filled (f), and neither a stroke colour nor a line width is
              // set. With both fill and outline the single operator B paints the two at once.
              auto* shape = Add<TvezShapeView>(100, 200, 200, 100);
              shape->SetColor(clBlue);
              shape->GetFrame().SetColor(clTransparent);
              return shape;
          },
          "0 0 1 rg\r\n75 525 150 75 re\r\nf\r\n" },
        { "rising diagonal",
          [&] {
              auto* shape = Add<TvezShapeView>(100, 200, 200, 100);
              // The first diagonal kind rises from the bottom left corner (75, 525) to the top
              // right (225, 600); the second falls from top left to bottom right.
              shape->SetShape(TvezShapeKind::skDiagonal1);
              shape->GetFrame().SetWidth(4);
              return shape;
          },
          "0 0 0 RG\r\n3 w\r\n75 525 m\r\n225 600 l\r\nS\r\n" },
        { "falling diagonal",
          [&] {
              auto* shape = Add<TvezShapeView>(100, 200, 200, 100);
              shape->SetShape(TvezShapeKind::skDiagonal2);
              return shape;
          },
          "0 0 0 RG\r\n0.75 w\r\n75 600 m\r\n225 525 l\r\nS\r\n" },
    };
    for (const auto& row : rows) {
        // A fresh page for each row makes the drawing state unknown again. On a shared page a row
        // would leave out a colour or width its predecessor had already set, and the strings would
        // depend on the order of rows.
        NextPage();
        TvezView* view = row.Make();
        EXPECT_EQ(Content(*view), row.Expected) << row.Name;
    }
    TTempFolder folder("vez-pdf-page");
    Written(folder, "paths.pdf");
}

TEST_F(PdfPage, FramesAreOneRectangleOrTheirSides)
{
    // Four sides become one rectangle operator, and any smaller set is drawn as separate lines.
    // The order of the lines is fixed by the exporter and not by how the flags are combined.
    const struct {
        TvezFrameTypes Sides;
        const char* Frame;
    } rows[] = {
        { ftLeft | ftRight | ftTop | ftBottom, "0 0 1 RG\r\n1.50 w\r\n75 585 150 15 re\r\nS\r\n" },
        { ftTop | ftLeft, "0 0 1 RG\r\n1.50 w\r\n75 600 m\r\n225 600 l\r\nS\r\n75 600 m\r\n75 585 l\r\nS\r\n" },
        { ftRight | ftBottom, "0 0 1 RG\r\n1.50 w\r\n225 600 m\r\n225 585 l\r\nS\r\n75 585 m\r\n225 585 l\r\nS\r\n" },
        { 0, "" },
    };
    // Without text nothing is clipped.
    for (const auto& row : rows) {
        NextPage();
        TvezMemoView* memo = Memo(u"", 100, 200, 200, 20);
        memo->GetFrame().SetTyp(row.Sides);
        memo->GetFrame().SetColor(clBlue);
        memo->GetFrame().SetWidth(2);
        EXPECT_EQ(Content(*memo), row.Frame) << row.Sides;
    }
    // A filled object's frame round all sides outlines the fill, with
    // the text clipped to the object and its frame.
    NextPage();
    // The clip is the object grown by the frame width on each side. The object is 75 585 150 15
    // and the frame 1.50 points, which gives 73.50 583.50 153 18, so the frame's outer edge stays
    // inside the clip.
    TvezMemoView* filled = Memo(u"Word", 100, 200, 200, 20);
    filled->SetColor(clYellow);
    filled->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    filled->GetFrame().SetColor(clBlue);
    filled->GetFrame().SetWidth(2);
    const std::string content = Content(*filled);
    EXPECT_EQ(content.substr(0, content.find("BT")),
              "1 1 0 rg\r\n0 0 1 RG\r\n1.50 w\r\n75 585 150 15 re\r\nB\r\n/F0 10 Tf\r\n0 0 0 rg\r\n"
              "q\r\n73.50 583.50 153 18 re\r\nW\r\nn\r\n");
    // A transparent or zero-width frame shows nowhere.
    for (auto hide : { std::function<void(TvezFrame&)>([](TvezFrame& f) { f.SetColor(clTransparent); }),
                       std::function<void(TvezFrame&)>([](TvezFrame& f) { f.SetWidth(0); }) }) {
        // These memos stay on the page of the filled one, where blue is the stroke colour last
        // set. A frame drawn in its default black would have to write RG, so its absence shows
        // that no such frame was drawn.
        TvezMemoView* memo = Memo(u"", 100, 200, 200, 20);
        memo->GetFrame().SetTyp(ftLeft | ftTop);
        hide(memo->GetFrame());
        EXPECT_EQ(Content(*memo).find(" RG"), std::string::npos);
    }
}

TEST(PdfToolkit, ColoursAreHundredthsAndTheLastOneIsReused)
{
    // One toolkit serves the whole table, so the repeated orange exercises the reused text and the
    // rows after it show that a new colour replaces it. Channels are divided by 255 and rounded to
    // hundredths: 128 gives 0.50, 51 gives 0.20.
    TvezPDFToolkit kit;
    const struct {
        TColor Color;
        const char* Text;
    } rows[] = {
        { clBlack, "0 0 0" },
        { clWhite, "1 1 1" },
        { clRed, "1 0 0" },
        { RGB(255, 128, 0), "1 0.50 0" },
        { RGB(255, 128, 0), "1 0.50 0" },
        { RGB(51, 102, 153), "0.20 0.40 0.60" },
        // No colour converts to white.
        { clNone, "1 1 1" },
        { clBtnFace, "0.75 0.75 0.75" },
        { clBlack, "0 0 0" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(kit.ColorText(row.Color), row.Text) << std::hex << row.Color;
}

TEST(PdfToolkit, RightToLeftLinesKeepNumbersAndLatinWordsReadable)
{
    // The lines are single-byte text in which bytes such as E0 stand for right-to-left letters.
    // The order of the whole line is reversed, while runs of Latin letters and digits keep their
    // inner order, so a trailing blank moves to the front. In the bracket rows plain reversal
    // would give ")" first; each bracket is swapped for its partner so that the pair still
    // encloses the letter.
    const struct {
        std::string Line;
        std::string Written;
    } rows[] = {
        { "abc def", "def abc" },
        { "abc ", " abc" },
        { "\xE0\xE1\xE2 12", "12 \xE2\xE1\xE0" },
        // Brackets around right-to-left letters face them again.
        { "\xE0 (\xE1)", "(\xE1) \xE0" },
        { "\xE0[\xE1]", "[\xE1]\xE0" },
        { "", "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(vezPDFReverseRTL(row.Line), row.Written) << row.Line;
}

TEST_F(PdfPage, TextLinesAreWrittenInTheFileFont)
{
    TvezMemoView* memo = Memo(u"Total (net) \\ 5", 100, 200, 300, 40);
    memo->GetFont().SetColor(clRed);
    const std::string content = Content(*memo);
    // The clip includes the default frame width of one pixel although no side is drawn: x is 75 -
    // 0.75 = 74.25, and the width 225 + 1.50 = 226.50.
    EXPECT_EQ(content.substr(0, content.find("BT")), "/F0 10 Tf\r\n1 0 0 rg\r\nq\r\n74.25 569.25 226.50 31.50 re\r\nW\r\nn\r\n");
    EXPECT_NE(content.find("\r\n(Total \\(net\\) \\\\ 5) Tj\r\nET\r\nQ\r\n"), std::string::npos) << content;
    // haLeft starts at the gap: 2 pixels in.
    EXPECT_NE(content.find("BT\r\n76.50 "), std::string::npos) << content;

    // Set changes a memo that starts out with the text "Word". A null Present or Absent means that
    // this side is not checked.
    const struct {
        const char* Name;
        std::function<void(TvezMemoView&)> Set;
        const char* Present;
        const char* Absent;
    } rows[] = {
        { "blank lines draw nothing", [](TvezMemoView& m) { m.SetText(u"  \r\n\r\n"); }, nullptr, " Tf" },
        { "block is left", [](TvezMemoView& m) { m.SetHAlign(haBlock); }, "BT\r\n76.50 ", nullptr },
        { "spacing", [](TvezMemoView& m) { m.SetCharSpacing(2); }, "0 0 0 rg\r\n1.50 Tc\r\n", nullptr },
        { "no spacing", [](TvezMemoView&) { }, nullptr, " Tc" },
        { "transparent font is black", [](TvezMemoView& m) { m.GetFont().SetColor(clNone); }, "0 0 0 rg\r\nq\r\n", nullptr },
        { "underlined font", [](TvezMemoView& m) { m.GetFont().SetStyle(fsUnderline); }, "ET\r\n0 0 0 RG\r\n0.80 w\r\n",
          nullptr },
        { "fill", [](TvezMemoView& m) { m.SetColor(clYellow); }, "1 1 0 rg\r\n75 570 225 30 re\r\nf\r\n/F0 10 Tf", nullptr },
        { "empty text", [](TvezMemoView& m) { m.SetText(u""); }, nullptr, " Tf" },
        { "highlight",
          [](TvezMemoView& m) {
              // An active highlight replaces the memo's own fill and font. The font number in the
              // expectation counts the distinct fonts used so far in this test, so a row with a
              // new font placed ahead of this one changes F2.
              m.GetHighlight().SetActive(true);
              m.GetHighlight().SetColor(clAqua);
              m.GetHighlight().SetFont(MakeFont("Times New Roman", 14, fsBold));
          },
          // Fonts 0 and 1 are the plain and the underlined Arial.
          "0 1 1 rg\r\n75 570 225 30 re\r\nf\r\n/F2 14 Tf\r\n", nullptr },
    };
    for (const auto& row : rows) {
        NextPage();
        TvezMemoView* m = Memo(u"Word", 100, 200, 300, 40);
        row.Set(*m);
        const std::string text = Content(*m);
        if (row.Present) {
            EXPECT_NE(text.find(row.Present), std::string::npos) << row.Name << "\n" << text;
        }
        if (row.Absent) {
            EXPECT_EQ(text.find(row.Absent), std::string::npos) << row.Name << "\n" << text;
        }
    }
    TTempFolder folder("vez-pdf-page");
    Written(folder, "text.pdf");
}

TEST_F(PdfPage, StateThatHoldsAlreadyIsNotSetAgain)
{
    // Cells differ only in text and top, so whatever is missing from a later cell's content is
    // missing because the page holds that state already.
    auto cell = [&](const std::u16string& text, Extended top) {
        TvezMemoView* memo = Memo(text, 100, top, 200, 20);
        memo->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
        return memo;
    };
    const std::string first = Content(*cell(u"One", 100));
    EXPECT_EQ(first.substr(0, first.find("q\r\n")), "0 0 0 RG\r\n0.75 w\r\n75 660 150 15 re\r\nS\r\n/F0 10 Tf\r\n0 0 0 rg\r\n");
    // The next cell in the same font and frame draws its rectangle and
    // its text only.
    const std::string second = Content(*cell(u"Two", 120));
    // Colour, width and font operators are gone, but the clip is written for each text, since it
    // ends with the Q that closes that text.
    EXPECT_EQ(second.substr(0, second.find("BT")), "75 645 150 15 re\r\nS\r\nq\r\n74.25 644.25 151.50 16.50 re\r\nW\r\nn\r\n");

    // What a text sets within its clip holds only there: the red stroke
    // of an underlined text is set again for a red line after it.
    TvezMemoView* underlined = cell(u"Three", 140);
    underlined->GetFont().SetColor(clRed);
    underlined->GetFont().SetStyle(fsUnderline);
    // The underline's colour and width are set after q, so Q restores the black frame stroke. The
    // exporter's record of the current state has to go back with it.
    const std::string third = Content(*underlined);
    EXPECT_NE(third.find("ET\r\n1 0 0 RG\r\n0.80 w\r\n"), std::string::npos) << third;
    auto* line = Add<TvezLineView>(100, 200, 200, 0);
    line->GetFrame().SetColor(clRed);
    // Red must be written again, but no width: the frame's 0.75 was set before the clip and is in
    // force once more, as the underline's 0.80 ended with Q.
    EXPECT_EQ(Content(*line), "1 0 0 RG\r\n75 600 m\r\n225 600 l\r\nS\r\n");

    // Spacing set for one text is taken back for the next without.
    TvezMemoView* spaced = cell(u"Four", 220);
    spaced->SetCharSpacing(2);
    EXPECT_NE(Content(*spaced).find("1.50 Tc\r\n"), std::string::npos);
    // Spacing is set ahead of q, so the closing Q does not undo it. A text without spacing has to
    // write an explicit zero, or it would inherit the 1.50 of the one before.
    const std::string unspaced = Content(*cell(u"Five", 240));
    EXPECT_NE(unspaced.find("0 Tc\r\nq\r\n"), std::string::npos) << unspaced;

    // A new page sets everything again.
    NextPage();
    const std::string next = Content(*cell(u"Six", 100));
    // Both cells have the same position and frame, so up to the clip the new page must repeat
    // exactly what the first cell wrote.
    EXPECT_EQ(next.substr(0, next.find("q\r\n")), first.substr(0, first.find("q\r\n")));

    TTempFolder folder("vez-pdf-page");
    const std::string path = Written(folder, "state.pdf");
    // The text of both pages is extracted, so "Six" from the second page belongs to the expected
    // string.
    EXPECT_EQ(Squeezed(Output("pdftotext '" + path + "' -")), "OneTwoThreeFourFiveSix");
    const QImage page = Rendered(path, "pdf_page_state.png");
    ASSERT_FALSE(page.isNull());
    // The underlined text's line red, the red line after it red, the
    // frames black.
    EXPECT_TRUE(Near(page.pixel(150, 150), clRed)) << std::hex << page.pixel(150, 150);
    // The first cell starts at pixel 100, which is 75 points from the top, and ends at 90. Point
    // (75, 80) therefore lies on its left side.
    EXPECT_TRUE(Near(page.pixel(75, 80), clBlack)) << std::hex << page.pixel(75, 80);
}

TEST_F(PdfPage, LinesStandWhereTheirAlignmentPutsThem)
{
    const struct {
        const char* Word;
        TvezHAlign HAlign;
        TvezVAlign VAlign;
        Extended Top;
    } rows[] = {
        { "Left", haLeft, vaTop, 100 },      { "Centre", haCenter, vaTop, 200 }, { "Right", haRight, vaTop, 300 },
        { "Block", haBlock, vaTop, 400 },    { "Upper", haLeft, vaTop, 500 },    { "Middle", haLeft, vaCenter, 500 },
        { "Lower", haLeft, vaBottom, 500 },
    };
    for (const auto& row : rows) {
        // The words are plain ASCII, so widening each char to a UTF-16 unit is enough. Three memos
        // share the box at 500 and differ only in vertical alignment.
        TvezMemoView* memo = Memo(std::u16string(row.Word, row.Word + std::strlen(row.Word)), 100, row.Top, 400, 80, 12);
        memo->SetHAlign(row.HAlign);
        memo->SetVAlign(row.VAlign);
        // Only the drawing matters here; the returned text is not used.
        Content(*memo);
    }
    TTempFolder folder("vez-pdf-page");
    const std::vector<TWordBox> boxes = WordBoxes(Written(folder, "aligned.pdf"));
    // FindWord returns null for a missing word and the lines below dereference its result, so a
    // wrong number of words ends the test here.
    ASSERT_EQ(boxes.size(), 7u) << Output("pdftotext -bbox '" + folder.File("aligned.pdf") + "' -");
    // The text area runs from pixel 102 to 498: 76.5 to 373.5 points.
    EXPECT_NEAR(FindWord(boxes, "Left")->XMin, 76.5, 0.5);
    EXPECT_NEAR(FindWord(boxes, "Block")->XMin, 76.5, 0.5);
    EXPECT_NEAR(FindWord(boxes, "Right")->XMax, 373.5, 1.5);
    // The memo runs from pixel 100 to 500, so its middle is pixel 300, or 225 points.
    const TWordBox* centre = FindWord(boxes, "Centre");
    EXPECT_NEAR((centre->XMin + centre->XMax) / 2, 225, 1.5);
    // Top, middle and bottom of a box 80 pixels (60 points) high from
    // point 375 down.
    const TWordBox* upper = FindWord(boxes, "Upper");
    const TWordBox* middle = FindWord(boxes, "Middle");
    const TWordBox* lower = FindWord(boxes, "Lower");
    // The box spans 375 to 435 points. The top line starts one pixel (0.75 points) inside it, the
    // bottom line ends one pixel inside it, and the middle is 405. The tolerances leave room for
    // the difference between the font's line height and the reported word box.
    EXPECT_NEAR(upper->YMin, 375.75, 3);
    EXPECT_NEAR((middle->YMin + middle->YMax) / 2, 405, 3);
    EXPECT_NEAR(lower->YMax, 434.25, 4);
}

TEST_F(PdfPage, ADropShadowLeavesTheObjectItsSize)
{
    TvezMemoView* memo = Memo(u"Shadowed", 100, 200, 200, 40);
    memo->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    memo->GetFrame().SetDropShadow(true);
    memo->GetFrame().SetShadowWidth(8);
    memo->GetFrame().SetShadowColor(clGray);
    memo->SetColor(clYellow);
    // The shadow is taken out of the object's own size: 200 by 40 pixels less 8 leaves 192 by 32,
    // or 144 by 24 points. The strip on the right starts 6 points below the top, and the one
    // underneath starts 6 points further right.
    const std::string first = Content(*memo);
    EXPECT_EQ(memo->GetWidth(), 200);
    EXPECT_EQ(memo->GetHeight(), 40);
    // Exported again (a second export of the same prepared page), the
    // object gives the same drawing.
    NextPage();
    // If drawing left the reduced size behind, this pass would shrink the object by another 8
    // pixels. The new page clears the drawing state so that the two strings can be compared whole.
    EXPECT_EQ(Content(*memo), first);
    EXPECT_EQ(memo->GetWidth(), 200);
    EXPECT_EQ(memo->GetHeight(), 40);
    // The shadow right of and below the object drawn 8 pixels smaller.
    EXPECT_NE(first.find("0.50 0.50 0.50 rg\r\n0.50 0.50 0.50 RG\r\n219 570 6 24 re\r\nB\r\n81 570 144 6 re\r\nB\r\n"
                         "1 1 0 rg\r\n0 0 0 RG\r\n0.75 w\r\n75 576 144 24 re\r\nB\r\n"),
              std::string::npos)
        << first;
}

TEST_F(PdfPage, UnderlinesStayWithinTheObject)
{
    // Arial at 10 points is 83 measuring pixels high, 13.28 report pixels.
    const struct {
        const char* Name;
        Extended LineSpacing;
        size_t Lines;
    } rows[] = {
        { "normal", 2, 4 },              // 60 / 15.28: three whole lines and the last
        { "no line height", -13.28, 0 }, // a line height of 0
        { "negative", -40, 0 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 0 },
        { "infinite", std::numeric_limits<double>::infinity(), 0 },
        // A line height of a thousandth would make 60,000 lines: one per
        // pixel row at most.
        { "tiny", -13.279, 61 },
    };
    for (const auto& row : rows) {
        NextPage();
        TvezMemoView* memo = Memo(u"x", 100, 200, 200, 60);
        memo->SetUnderlines(true);
        // Without a vertical gap the full 60 pixels are available to the lines, which the expected
        // counts assume.
        memo->SetGapY(0);
        memo->SetLineSpacing(row.LineSpacing);
        memo->GetFrame().SetColor(clGreen);
        const std::string content = Content(*memo);
        // Each underline begins with one move operator, so counting these counts lines. No frame
        // side is set that could add any.
        EXPECT_EQ(Count(content, " m\r\n"), row.Lines) << row.Name;
        // The colour is set once for the whole group of lines, and not at all when there are none.
        EXPECT_EQ(Count(content, "0 0.50 0 RG"), row.Lines > 0 ? 1u : 0u) << row.Name;
    }
}

TEST_F(PdfPage, RussianTextReadsBack)
{
    const std::u16string title = u"Журнал событий";
    TvezMemoView* spaced = Memo(title, 40, 40, 700, 40, 16);
    // Wide spacing can make pdftotext see gaps between letters, so the comparison at the end is
    // made on squeezed text on both sides.
    spaced->SetCharSpacing(6);
    Content(*spaced);
    const std::u16string row = u"Проход разрешён: карта 0012, считыватель №2";
    TvezMemoView* line = Memo(row, 40, 100, 700, 30);
    const std::string content = Content(*line);
    // Windows-1251 bytes under the font with the Russian encoding.
    EXPECT_NE(content.find("(\xCF\xF0\xEE\xF5\xEE\xE4 "), std::string::npos);
    TTempFolder folder("vez-pdf-page");
    const std::string path = Written(folder, "russian.pdf");
    EXPECT_EQ(Squeezed(Output("pdftotext '" + path + "' -")), Squeezed(Utf16ToUtf8(title + row)));
}

TEST_F(PdfPage, PicturesAreInlineJpegsAtTheirScale)
{
    // The image is one pixel larger than the object each way: 40 by 20 gives 41 by 21, and three
    // times that is 123 by 63. Print optimization triples a plain picture but not a hatched one,
    // while turned text is tripled even without it: 21 by 41 becomes 63 by 123.
    const struct {
        const char* Name;
        std::function<TvezView*()> Make;
        bool PrintOptimized;
        int Width, Height;
        int Quality;
    } rows[] = {
        { "picture",
          [&] {
              auto* p = Add<TvezPictureView>(100, 200, 40, 20);
              SetTwoColourPicture(*p, 40, 20);
              return p;
          },
          false, 41, 21, 80 },
        { "picture, print optimized",
          [&] {
              auto* p = Add<TvezPictureView>(100, 200, 40, 20);
              SetTwoColourPicture(*p, 40, 20);
              return p;
          },
          true, 123, 63, 80 },
        { "hatched picture, print optimized",
          [&] {
              auto* p = Add<TvezPictureView>(100, 200, 40, 20);
              p->SetBrushStyle(bsCross);
              return p;
          },
          true, 41, 21, 80 },
        { "turned text",
          [&] {
              TvezMemoView* m = Memo(u"Up", 100, 200, 20, 40);
              m->SetRotation(90);
              return m;
          },
          false, 63, 123, 80 },
        { "hatched text",
          [&] {
              TvezMemoView* m = Memo(u"Hatched", 100, 200, 60, 20);
              m->SetBrushStyle(bsDiagCross);
              return m;
          },
          false, 61, 21, 80 },
        { "ellipse",
          [&] {
              auto* s = Add<TvezShapeView>(100, 200, 40, 20);
              s->SetShape(TvezShapeKind::skEllipse);
              return s;
          },
          false, 41, 21, 85 },
    };
    for (const auto& row : rows) {
        NextPage();
        // The setting belongs to the file and outlasts the page, so each row sets it, including
        // those that want it off.
        FFile.SetPrintOptimized(row.PrintOptimized);
        TvezView* view = row.Make();
        view->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
        view->GetFrame().SetWidth(3);
        const std::string content = Content(*view);
        // The matrix scales the image's unit square to the object's size in points and moves it to
        // the lower left corner. For 40 by 20 at (100, 200) that is 30 0 0 15 75 585. The extra
        // pixel of the image does not enlarge the drawn area.
        const std::string head = "q\r\n" + Num(view->GetWidth() * 0.75) + " 0 0 " + Num(view->GetHeight() * 0.75)
            + " 75 " + Num(750 - (200 + view->GetHeight()) * 0.75) + " cm\r\nBI\r\n/W " + std::to_string(row.Width)
            + "\r\n/H " + std::to_string(row.Height) + "\r\n/CS /RGB\r\n/BPC 8\r\n/I true\r\n/F [/DCT]\r\nID ";
        EXPECT_EQ(content.substr(0, head.size()), head) << row.Name;
        // Decoding the data confirms that the pixel size declared in the header is the size of the
        // JPEG itself.
        const QImage image = DecodeJpeg(InlineJpeg(content));
        EXPECT_EQ(image.width(), row.Width) << row.Name;
        EXPECT_EQ(image.height(), row.Height) << row.Name;
        // The frame is a path after the picture, and the object keeps it.
        EXPECT_NE(content.find("EI\r\nQ\r\n0 0 0 RG\r\n2.25 w\r\n"), std::string::npos) << row.Name;
        // The frame is drawn apart from the image, and the object must keep its width of 3
        // afterwards, both in the frame as a whole and in the left line.
        EXPECT_EQ(view->GetFrame().GetWidth(), 3) << row.Name;
        EXPECT_EQ(view->GetFrame().GetLeftLine().GetWidth(), 3) << row.Name;
    }
    TTempFolder folder("vez-pdf-page");
    const std::string path = Written(folder, "pictures.pdf");
    // Each row adds one image, so pdfimages must list as many three-channel, 8-bit JPEGs as there
    // are rows. The blanks in the pattern match its column layout.
    EXPECT_EQ(Count(Output("pdfimages -list '" + path + "'"), " rgb     3   8  jpeg "), std::size(rows));
}

TEST_F(PdfPage, BackgroundsEmptyAndHugeObjectsAreLeftOut)
{
    auto* background = Add<TvezPictureView>(0, 0, 100, 100);
    // This name marks a view as page background. It is skipped until the file's background setting
    // is on, and then the same view is drawn as a picture.
    background->SetName("_pagebackground");
    EXPECT_EQ(Content(*background), "");
    FFile.SetBackground(true);
    EXPECT_NE(Content(*background).find("BI\r\n"), std::string::npos);

    // Zero and negative sizes are skipped silently. Only the oversized object further down leaves
    // an error, and that error names it.
    EXPECT_EQ(Content(*Add<TvezPictureView>(10, 10, 0, 50)), "");
    EXPECT_EQ(Content(*Add<TvezPictureView>(10, 10, 50, -5)), "");
    EXPECT_TRUE(FFile.GetErrors().empty());

    // 2000 by 3000 pixels drawn at three times: 54 million pixels.
    FFile.SetPrintOptimized(true);
    // With the extra pixel the image would be 6003 by 9003. At single scale it is 2001 by 3001,
    // about 6 million pixels, which is accepted without adding a second error.
    auto* huge = Add<TvezPictureView>(0, 0, 2000, 3000);
    huge->SetName("Huge");
    EXPECT_EQ(Content(*huge), "");
    ASSERT_EQ(FFile.GetErrors().size(), 1u);
    EXPECT_NE(FFile.GetErrors()[0].find("Huge"), std::string::npos) << FFile.GetErrors()[0];
    // Drawn once (1 x), it fits.
    FFile.SetPrintOptimized(false);
    EXPECT_NE(Content(*huge).find("/W 2001\r\n/H 3001\r\n"), std::string::npos);
    EXPECT_EQ(FFile.GetErrors().size(), 1u);
}

TEST_F(PdfPage, APageShowsWhatItsObjectsDraw)
{
    // A yellow framed box with a grey shadow.
    TvezMemoView* box = Memo(u"Boxed", 40, 40, 200, 60, 14);
    box->SetColor(clYellow);
    box->GetFrame().SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    box->GetFrame().SetWidth(2);
    box->GetFrame().SetDropShadow(true);
    box->GetFrame().SetShadowWidth(8);
    box->GetFrame().SetShadowColor(clGray);
    Content(*box);
    // A picture, red left and blue right.
    auto* picture = Add<TvezPictureView>(300, 40, 160, 80);
    SetTwoColourPicture(*picture, 160, 80);
    Content(*picture);
    // Big black text under a transparent rectangle.
    TvezMemoView* under = Memo(u"UNDER", 40, 200, 300, 60, 28);
    Content(*under);
    auto* glass = Add<TvezShapeView>(30, 190, 320, 80);
    glass->GetFrame().SetColor(clRed);
    Content(*glass);
    // A right-to-left line in a framed box.
    TvezMemoView* rtl = Memo(u"שלום 2026 world", 40, 320, 300, 30, 12);
    // The Hebrew character set makes this a font of its own in the file, separate from the Arial
    // of the other memos.
    rtl->GetFont().SetCharset(177);
    rtl->SetRTLReading(true);
    rtl->SetHAlign(haRight);
    rtl->GetFrame().SetTyp(ftBottom);
    Content(*rtl);
    // A diagonal line with a solid head.
    auto* arrow = Add<TvezLineView>(400, 200, 200, 100);
    // No assertion probes the arrow; it can be seen in the saved copy of the rendering.
    arrow->SetDiagonal(true);
    arrow->SetArrowEnd(true);
    arrow->SetArrowSolid(true);
    arrow->GetFrame().SetColor(clBlue);
    arrow->GetFrame().SetWidth(2);
    Content(*arrow);

    TTempFolder folder("vez-pdf-page");
    const QImage page = Rendered(Written(folder, "showcase.pdf"), "pdf_page_showcase.png");
    ASSERT_FALSE(page.isNull());
    // 800 report pixels are 600 points, so at 72 dpi a pixel coordinate equals a point measured
    // from the top left corner.
    ASSERT_EQ(page.width(), 600);
    // Points are 0.75 pixels: the box fills 30..174 x 30..69 (8 pixels of
    // shadow taken off), the shadow lies right and below.
    EXPECT_TRUE(Near(page.pixel(100, 50), clYellow)) << std::hex << page.pixel(100, 50);
    EXPECT_TRUE(Near(page.pixel(177, 60), clGray)) << std::hex << page.pixel(177, 60);
    EXPECT_TRUE(Near(page.pixel(100, 72), clGray)) << std::hex << page.pixel(100, 72);
    // The shadow ends at 180, the object's full width, so a point at 183 must be blank.
    EXPECT_TRUE(Near(page.pixel(183, 60), clWhite));
    // The picture's two halves.
    EXPECT_TRUE(Near(page.pixel(250, 60), RGB(230, 0, 0))) << std::hex << page.pixel(250, 60);
    EXPECT_TRUE(Near(page.pixel(320, 60), RGB(0, 0, 230))) << std::hex << page.pixel(320, 60);
    // The text still shows through the transparent rectangle.
    EXPECT_GT(DarkPixels(page, 30, 150, 255, 195), 200);
    EXPECT_TRUE(Near(page.pixel(150, 190), clWhite));
    // The right-to-left line reads "world 2026" left to right.
    const std::vector<TWordBox> boxes = WordBoxes(folder.File("showcase.pdf"));
    const TWordBox* world = FindWord(boxes, "world");
    const TWordBox* year = FindWord(boxes, "2026");
    ASSERT_TRUE(world && year);
    EXPECT_LT(world->XMax, year->XMin);
    // The text area ends at pixel 338, or 253.5 points. The Hebrew word is first in reading order
    // and stands furthest right, so the year ends short of that edge, and the tolerance covers
    // that word's width.
    EXPECT_NEAR(year->XMax, 253.5, 40);
}
