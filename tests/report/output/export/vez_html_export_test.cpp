/*
 * Drives the HTML export filter over small hand-made pages and compares what it writes with fixed
 * text. A page is a list of cells; DriveHTML feeds the pages to a configured filter, and the
 * result is read back from a memory stream or from files in a temporary folder. The fixture sets
 * the library up before a test body and finalizes it afterwards, with scripted dialogs standing by
 * for error messages. Options are set on a filter before DriveHTML runs. Some tests skip the
 * filter and call the text helpers or the navigator page function directly.
 */
#include "report/output/export/vez_html_export.h"

#include "platform/core/stream.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_startup.h"
#include "report/core/text/wide_strings.h"
#include "report/output/export/vez_export_texts.h"
#include "report/output/export/vez_html_frames.h"
#include "report/output/export/vez_html_text.h"
#include "tests/report/output/export/html_export_support.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class HTMLExport : public testing::Test {
protected:
    HTMLExport()
    {
        vezInitialize();
        vezExportInitialize();
    }
    ~HTMLExport() override { vezFinalize(); }

    // The document written into a stream: one file, no pictures.
    static std::string Document(const std::vector<std::vector<THTMLCell>>& pages, bool styles = true)
    {
        // The filter keeps a pointer to the stream, so the stream is declared first and destroyed
        // last.
        TMemoryStream stream;
        TvezHTMLExport filter;
        filter.SetStream(&stream);
        filter.SetExportStyles(styles);
        filter.SetShowProgress(false);
        // This must be EXPECT and not ASSERT: a fatal assertion returns without a value, which
        // does not compile in a function returning a string. After a failed export the caller
        // still gets whatever was written.
        EXPECT_TRUE(DriveHTML(filter, pages));
        return stream.Bytes();
    }

    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so it is in place during both initialize calls and vezFinalize.
    TScriptedDialogs Dialogs;
};

// The progress window of the export, cancelled from the start.
class TCancelledProgress final : public TvezCustomProgress {
public:
    void SetMessage(const std::string& text) override { Messages.push_back(text); }
    // Reports a cancel from the first time it is asked, so the export finds itself cancelled
    // without any user action.
    bool GetTerminated() const override { return true; }
    // Static because the factory hands the window over in a unique_ptr, and the test has no object
    // left to ask afterwards. The list outlives a test, so it has to be cleared before use.
    static inline std::vector<std::string> Messages;
};

// Cells are given as text, left, top, width and height. These two touch at x = 100 and share one
// height, so they make one row of two 100 pixel columns, 200 wide in all.
const std::vector<THTMLCell> PageA = { { u"A", 0, 0, 100, 30 }, { u"B", 100, 0, 100, 30 } };

}

TEST_F(HTMLExport, TwoPagesMakeOneDocumentWithATablePerPage)
{
    // The first row of a table is 1px high and carries the column widths, so the text row gets the
    // rest of the height: 30 - 1 = 29. The anchors PageN1 and PageN2 count from one and are the
    // targets of page links within the document.
    const std::string expected = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
                                 "<html><head>\r\n"
                                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                                 "<meta name=Generator content=\"ZazoZavodo 4.0\">\r\n"
                                 "<title></title>\r\n"
                                 "</head>\r\n"
                                 "<body\r\n"
                                 " bgcolor=\"#FFFFFF\" text=\"#000000\">\r\n"
                                 "<a name=\"PageN1\"></a>\r\n"
                                 "<table width=\"200\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\r\n"
                                 "<tr style=\"height: 1px\"><td width=\"100\"/><td width=\"100\"/></tr>\r\n"
                                 "<tr style=\"height:29px\">\r\n"
                                 "<td>A</td><td>B</td>\r\n"
                                 "</tr>\r\n"
                                 "</table>\r\n"
                                 "<a name=\"PageN2\"></a>\r\n"
                                 "<table width=\"200\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                                 "class=\"page_break\">\r\n"
                                 "<tr style=\"height: 1px\"><td width=\"100\"/><td width=\"100\"/></tr>\r\n"
                                 "<tr style=\"height:29px\">\r\n"
                                 "<td>A</td><td>B</td>\r\n"
                                 "</tr>\r\n"
                                 "</table>\r\n"
                                 "</body></html>\r\n";
    EXPECT_EQ(Document({ PageA, PageA }, false), expected);
}

// A document of a few megabytes goes into its stream in pieces, not held
// whole until the end; the file gets the same bytes.
TEST_F(HTMLExport, ALongDocumentIsHandedOnInPieces)
{
    // Notes the size of every write and passes the data on to the memory stream, so both the
    // pieces and the complete document can be checked.
    class TRecordingStream final : public TMemoryStream {
    public:
        int64_t Write(const void* buffer, int64_t count) override
        {
            Writes.push_back(count);
            return TMemoryStream::Write(buffer, count);
        }
        std::vector<int64_t> Writes;
    };
    std::vector<THTMLCell> page;
    // 300 rows of 4000 letters, one byte each in UTF-8, make 1,200,000 bytes before any markup.
    // That is above the 1,048,576 bytes of 1 << 20, so the document cannot fit in one piece of
    // that size.
    const std::u16string text(4000, u'x');
    for (int row = 0; row < 300; ++row)
        page.push_back({ text, 0, row * 20.0, 100, 20 });
    TRecordingStream stream;
    TvezHTMLExport streamed;
    streamed.SetStream(&stream);
    streamed.SetShowProgress(false);
    ASSERT_TRUE(DriveHTML(streamed, { page }));
    // Checks the premise of the test first: with a smaller document a single write would be no
    // sign that the pieces are missing.
    ASSERT_GT(stream.GetSize(), 1 << 20);
    EXPECT_GE(stream.Writes.size(), 2u);
    // A piece may go past 1 << 20 by less than 8192 bytes. That leaves room for a cell of 4000
    // letters and its markup to be completed before the buffer is handed on.
    for (int64_t size : stream.Writes)
        EXPECT_LT(size, (1 << 20) + 8192) << "a piece far past the flush size";

    TTempFolder folder;
    TvezHTMLExport filed;
    filed.SetFileName(folder.File("rep.html"));
    filed.SetShowProgress(false);
    ASSERT_TRUE(DriveHTML(filed, { page }));
    // The stream and the file come from two separate filters, so the comparison also shows that
    // neither the file name nor the way of output leaves a trace in the bytes.
    EXPECT_EQ(FileText(folder.File("rep.html")), stream.Bytes());
}

TEST_F(HTMLExport, CellTextsShowAsTyped)
{
    struct TCase {
        std::string Name;
        std::u16string Text;
        bool HTMLTags;
        std::string Expected;
    };
    // Line breaks between lines become br, while a break after the last line adds nothing. Text
    // that is empty after trimming becomes a non-breaking space, so the cell is never without
    // content. Of the control characters the tab stays. The literal with the control bytes is
    // split before the b because \x7F followed by b would be read as one longer hex escape.
    const std::vector<TCase> cases = {
        { "ampersand", u"a & b", false, "a &amp; b" },
        { "two lines", u"one\r\ntwo", false, "one<br>two" },
        { "one trailing break dropped", u"one\r\n", false, "one" },
        { "quotes", u"say \"hi\"", false, "say &quot;hi&quot;" },
        { "markup escaped", u"a<b>c</b> & <script>", false, "a&lt;b&gt;c&lt;/b&gt; &amp; &lt;script&gt;" },
        { "markup allowed", u"a<b>c</b>", true, "a<b>c</b>" },
        { "blanks trimmed", u"  x  ", false, "x" },
        { "empty", u"", false, "&nbsp;" },
        { "only blanks", u"   ", false, "&nbsp;" },
        { "control bytes dropped", u"a\x01\x1F\x7F" u"b\tc", false, "ab\tc" },
        { "cyrillic stays", u"Журнал", false, "Журнал" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWideStrings memo;
        memo.SetTextStr(c.Text);
        EXPECT_EQ(HTMLCellText(memo, c.HTMLTags), c.Expected);
    }
}

TEST_F(HTMLExport, NamesAreEscapedForTheirPlace)
{
    // Both angle brackets, the ampersand and the double quote are replaced, so the result fits
    // element text as well as a double-quoted attribute.
    EXPECT_EQ(HTMLEscape("a\"b&c<d>"), "a&quot;b&amp;c&lt;d&gt;");
    // Slashes and dots stay, as they are part of the path. The hash has to be coded, or a browser
    // would take the rest of the link for a fragment.
    EXPECT_EQ(HTMLPathLink("my \"rep\"&1#2.files/img0.jpg"), "my%20%22rep%22%261%232.files/img0.jpg");
    // Coding works on UTF-8 bytes, not on letters: five Cyrillic letters give ten percent codes.
    EXPECT_EQ(HTMLPathLink("Отчет"), "%D0%9E%D1%82%D1%87%D0%B5%D1%82");
    // Besides the quote and the backslash, the angle brackets are written as \x3C and \x3E. The
    // script still reads the same string, but the HTML parser does not see a closing script tag
    // inside it.
    EXPECT_EQ(JSStringText("a\"b\\c</script>"), "a\\\"b\\\\c\\x3C/script\\x3E");
    // Stricter than HTMLPathLink: the slash and the dot are coded too, as %2F and %2E, so the
    // result can no longer be split as a path.
    EXPECT_EQ(HTMLCodeStr("a b/Ж.1"), "a%20b%2F%D0%96%2E1");
    EXPECT_EQ(ReverseSlash("a\\b\\c"), "a/b/c");
    struct TFont {
        std::string Name, Expected;
    };
    // A name that is valid as plain CSS words stays bare. One that starts with a digit or holds
    // other ASCII punctuation is quoted, with quotes and angle brackets as hex escapes. The blank
    // after an escape such as \22 ends it; without the blank, a following hex digit would be read
    // as part of the code.
    for (const TFont& f : std::vector<TFont> { { "Arial", "Arial" }, { "Times New Roman", "Times New Roman" },
             { "Courier-10 Pitch", "Courier-10 Pitch" }, { "Шрифт", "Шрифт" }, { "3D", "\"3D\"" },
             { "a;b}</style>", "\"a;b}\\3C /style\\3E \"" }, { "q\"x", "\"q\\22 x\"" } })
        EXPECT_EQ(CSSFontFamily(f.Name), f.Expected) << f.Name;
}

TEST_F(HTMLExport, TextsAndLinksInTheDocument)
{
    // The sixth value of a cell is its link and the seventh allows markup in its text. A link of
    // the form @4 means page 4 of the report and becomes the anchor #PageN4 here, while another
    // address is kept and escaped for the attribute.
    const std::string doc = Document({ {
        { u"a & b\r\nc \"q\" <i>", 0, 0, 300, 30, "http://x/?a=1&b=\"2\"" },
        { u"<b>bold</b>", 0, 30, 100, 30, "@4", true },
        { u"", 100, 30, 200, 30 },
    } });
    EXPECT_TRUE(Has(doc, "<a href=\"http://x/?a=1&amp;b=&quot;2&quot;\">a &amp; b<br>c &quot;q&quot; &lt;i&gt;</a>"))
        << doc;
    EXPECT_TRUE(Has(doc, "<a href=\"#PageN4\"><b>bold</b></a>")) << doc;
    // The empty cell holds a non-breaking space in a 1px font, so that the filler does not claim
    // the height of a normal text line.
    EXPECT_TRUE(Has(doc, " style=\"font-size:1px\">&nbsp;</td>")) << doc;
}

TEST_F(HTMLExport, StylesBecomeClassesUnlessSwitchedOff)
{
    // The last two values are the fill colour and the frame sides. Colours keep red in the lowest
    // byte, so 0x0000FF comes out as #FF0000. The first cell has no fill and a frame at the bottom
    // side alone, which gives widths of 0, 0, 0 and 1px.
    const std::vector<THTMLCell> page = {
        { u"bottom", 0, 0, 100, 30, "", false, clTransparent, ftBottom },
        { u"filled", 100, 0, 100, 30, "", false, 0x0000FF, 0 },
    };
    const std::string doc = Document({ page });
    EXPECT_TRUE(Has(doc, "<style type=\"text/css\"><!-- \r\n.page_break {page-break-before: always;}\r\n")) << doc;
    EXPECT_TRUE(Has(doc,
        " border-color:#000000; border-style: solid;\r\n border-left-width: 0px;\r\n border-right-width: 0px;\r\n"
        " border-top-width: 0px;\r\n border-bottom-width: 1px;\r\n"))
        << doc;
    EXPECT_TRUE(Has(doc, " background-color: transparent;\r\n")) << doc;
    EXPECT_TRUE(Has(doc, " background-color: #FF0000;\r\n")) << doc;
    EXPECT_TRUE(Has(doc, " text-align: Left; vertical-align: Top;\r\n}\r\n")) << doc;
    // Classes are numbered from zero. The two cells differ in fill and frame, so they get s0 and
    // s1.
    EXPECT_TRUE(Has(doc, "<td class=\"s0\">bottom</td><td class=\"s1\">filled</td>")) << doc;

    // A font name that would end the style sheet stays one quoted name.
    THTMLCell odd { u"odd", 200, 0, 100, 30 };
    odd.FontName = "Шрифт;}</style>";
    const std::string named = Document({ { odd } });
    EXPECT_TRUE(Has(named, " font-family: \"Шрифт;}\\3C /style\\3E \";\r\n")) << named;
    // The first and the last match share a position when the text occurs no more than once, so a
    // second closing tag brought in by the font name would fail here.
    EXPECT_EQ(named.find("</style>"), named.rfind("</style>")) << named;

    // Keep this to one page: the table of a second page carries the class page_break even with
    // styles off, and the check for class= would then fail.
    const std::string plain = Document({ page }, false);
    EXPECT_FALSE(Has(plain, "<style"));
    EXPECT_FALSE(Has(plain, "class="));
}

TEST_F(HTMLExport, ABlockSpanningThreeColumnsIsOneCell)
{
    // The lower row cuts the width at 100 and 200, so the table has three columns, and the upper
    // cell from 0 to 300 covers them all with colspan 3.
    const std::string doc = Document({ {
        { u"wide", 0, 0, 300, 30 },
        { u"1", 0, 30, 100, 30 },
        { u"2", 100, 30, 100, 30 },
        { u"3", 200, 30, 100, 30 },
    } }, false);
    EXPECT_TRUE(Has(doc, "<tr style=\"height:29px\">\r\n<td colspan=\"3\">wide</td>\r\n</tr>")) << doc;
}

// The navigator page is the fixed template with its twelve values.
TEST_F(HTMLExport, NavigatorPageIsTheTemplateWithItsValues)
{
    // The filled-in texts differ from one another, so two values put in each other's place would
    // show up in the comparison.
    TvezHTMLNavigatorValues v;
    v.PageCount = 3;
    v.RepName = "rep";
    v.Multipage = true;
    v.Prefix = "x.";
    v.RefreshBody = "R;";
    v.PrintBody = "P;";
    v.First = "F";
    v.Prev = "V";
    v.Next = "N";
    v.Last = "L";
    v.BeforeTotal = "";
    v.Total = "T";
    // DoPage builds its address from the prefix: with x. and page 2 it is x.2.html for separate
    // pages, or x.main.html#PageN2 for one document. A number out of range, or the current page,
    // just puts the current number back in the box. The current page is held in the parent window,
    // and UpdateNav, also run on load, replaces the box's initial literal text with it.
    const std::string expected =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<meta name=Generator content=\"ZazoZavodo 4.0\"><title></title><style type=\"text/css\"><!--\r\n"
        "body { font-family: Tahoma; font-size: 8px; font-weight: bold; font-style: normal; text-align: center; "
        "vertical-align: middle; }\r\n"
        "input {text-align: center}\r\n"
        ".nav { font : 9pt Tahoma; color : #283e66; font-weight : bold; text-decoration : none;}\r\n"
        "--></style><script language=\"javascript\" type=\"text/javascript\"><!--\r\n"
        "  var vzPgCnt = 3; var vzRepName = \"rep\"; var vzMultipage = 1; var vzPrefix=\"x.\";\r\n"
        "  function DoPage(PgN) {\r\n"
        "    if ((PgN > 0) && (PgN <= vzPgCnt) && (PgN != parent.vzCurPage)) {\r\n"
        "      if (vzMultipage > 0)  parent.mainFrame.location = vzPrefix + PgN + \".html\";\r\n"
        "      else parent.mainFrame.location = vzPrefix + \"main.html#PageN\" + PgN;\r\n"
        "      UpdateNav(PgN); } else document.PgForm.PgEdit.value = parent.vzCurPage; }\r\n"
        "  function UpdateNav(PgN) {\r\n"
        "    parent.vzCurPage = PgN; document.PgForm.PgEdit.value = PgN;\r\n"
        "    if (PgN == 1) { document.PgForm.bFirst.disabled = 1; document.PgForm.bPrev.disabled = 1; }\r\n"
        "    else { document.PgForm.bFirst.disabled = 0; document.PgForm.bPrev.disabled = 0; }\r\n"
        "    if (PgN == vzPgCnt) { document.PgForm.bNext.disabled = 1; document.PgForm.bLast.disabled = 1; }\r\n"
        "    else { document.PgForm.bNext.disabled = 0; document.PgForm.bLast.disabled = 0; } }\r\n"
        "  function RefreshRep() { R; }\r\n"
        "  function PrintRep() { P; }\r\n"
        "--></script></head>\r\n"
        "<body bgcolor=\"#DDDDDD\" text=\"#000000\" leftmargin=\"0\" topmargin=\"4\" "
        "onload=\"UpdateNav(parent.vzCurPage)\">\r\n"
        "<form name=\"PgForm\" onsubmit=\"DoPage(document.forms[0].PgEdit.value); return false;\" action=\"\">\r\n"
        "<table cellspacing=\"0\" align=\"left\" cellpadding=\"0\" border=\"0\" width=\"100%\">\r\n"
        "<tr valign=\"middle\">\r\n"
        "<td width=\"60\" align=\"center\"><button name=\"bFirst\" class=\"nav\" type=\"button\" "
        "onclick=\"DoPage(1); return false;\">F</button></td>\r\n"
        "<td width=\"60\" align=\"center\"><button name=\"bPrev\" class=\"nav\" type=\"button\" "
        "onclick=\"DoPage(Math.max(parent.vzCurPage - 1, 1)); return false;\">V</button></td>\r\n"
        "<td width=\"100\" align=\"center\"><input type=\"text\" class=\"nav\" name=\"PgEdit\" "
        "value=\"parent.vzCurPage\" size=\"4\"></td>\r\n"
        "<td width=\"60\" align=\"center\"><button name=\"bNext\" class=\"nav\" type=\"button\" "
        "onclick=\"DoPage(parent.vzCurPage + 1); return false;\">N</button></td>\r\n"
        "<td width=\"60\" align=\"center\"><button name=\"bLast\" class=\"nav\" type=\"button\" "
        "onclick=\"DoPage(vzPgCnt); return false;\">L</button></td>\r\n"
        "<td width=\"20\">&nbsp;</td>\r\n"
        "<td align=\"right\">T: <script language=\"javascript\" type=\"text/javascript\"> "
        "document.write(vzPgCnt);</script></td>\r\n"
        "<td width=\"10\">&nbsp;</td>\r\n"
        "</tr></table></form></body></html>\r\n";
    EXPECT_EQ(vezHTMLNavigatorPage(v), expected);
}

TEST_F(HTMLExport, MultipageWithNavigatorWritesPageFilesBesideTheFrameset)
{
    TTempFolder folder;
    TvezHTMLExport filter;
    filter.SetFileName(folder.File("rep.html"));
    filter.SetMultipage(true);
    filter.SetNavigator(true);
    filter.SetShowProgress(false);
    ASSERT_TRUE(DriveHTML(filter, { PageA, { { u"go", 0, 0, 100, 30, "@2" } } }));
    // The expected names stand in sorted order, and folders do not appear in the list. The
    // frameset takes the requested file name itself; the pages and the navigator go into a folder
    // named after it.
    EXPECT_EQ(FilesBelow(folder.Path()),
        (std::vector<std::string> { "rep.files/1.html", "rep.files/2.html", "rep.files/nav.html", "rep.html" }));
    const std::string nav = FileText(folder.File("rep.files/nav.html"));
    // The prefix is empty because nav.html lies in the same folder as the page files it opens.
    EXPECT_TRUE(Has(nav, "var vzPgCnt = 2; var vzRepName = \"\"; var vzMultipage = 1; var vzPrefix=\"\";")) << nav;
    EXPECT_TRUE(Has(nav, ">Начало</button>")) << nav;
    EXPECT_TRUE(Has(nav, ">Всего страниц: <script")) << nav;
    const std::string frames = FileText(folder.File("rep.html"));
    EXPECT_TRUE(Has(frames, "<frame name=\"topFrame\" src=\"rep.files/nav.html\" noresize scrolling=\"no\">"));
    EXPECT_TRUE(Has(frames, "<frame name=\"mainFrame\" src=\"rep.files/1.html\">"));
    // With a file per page, the link @2 names the file of page 2 instead of an anchor.
    EXPECT_TRUE(Has(FileText(folder.File("rep.files/2.html")), "<a href=\"2.html\">go</a>"));
}

TEST_F(HTMLExport, ANavigatorOverOneDocumentShowsMainHtml)
{
    TTempFolder folder;
    TvezHTMLExport filter;
    filter.SetFileName(folder.File("rep.html"));
    filter.SetNavigator(true);
    filter.SetShowProgress(false);
    ASSERT_TRUE(DriveHTML(filter, { PageA, { { u"go", 0, 0, 100, 30, "@2" } } }));
    // The frameset occupies rep.html, so the document itself moves to main.html in the folder
    // beside it. All pages share that file, and the link @2 therefore stays an anchor.
    EXPECT_EQ(FilesBelow(folder.Path()),
        (std::vector<std::string> { "rep.files/main.html", "rep.files/nav.html", "rep.html" }));
    EXPECT_TRUE(Has(FileText(folder.File("rep.html")), "src=\"rep.files/main.html\""));
    EXPECT_TRUE(Has(FileText(folder.File("rep.files/main.html")), "<a href=\"#PageN2\">go</a>"));
    EXPECT_TRUE(Has(FileText(folder.File("rep.files/nav.html")), "var vzMultipage = 0;"));
}

// A name holding a quote, an ampersand and a hash, exported while the
// current folder is another one: every file lies beside FileName and
// every link names it.
TEST_F(HTMLExport, AnAwkwardFileNameWritesEveryFileBesideItWhateverTheCurrentFolder)
{
    TTempFolder folder;
    TTempFolder elsewhere;
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(elsewhere.Path());
    TvezHTMLExport filter;
    filter.SetFileName(folder.File("a\"b&c#.html"));
    // With this option the extra files get the document's name and a dot as a prefix instead of a
    // folder of their own: nav.html becomes a"b&c#.nav.html.
    filter.SetPicsInSameFolder(true);
    filter.SetMultipage(true);
    filter.SetNavigator(true);
    filter.SetBackground(true);
    filter.SetShowProgress(false);
    const bool done = DriveHTML(filter, { PageA, PageA });
    // Restored before the result is checked, because ASSERT_TRUE leaves the test at once and later
    // tests would then run in a temporary folder that is gone.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(done);
    EXPECT_TRUE(FilesBelow(elsewhere.Path()).empty());
    EXPECT_EQ(FilesBelow(folder.Path()),
        (std::vector<std::string> { "a\"b&c#.1.html", "a\"b&c#.2.html", "a\"b&c#.backgrnd.jpg", "a\"b&c#.html",
            "a\"b&c#.nav.html" }));
    const std::string frames = FileText(folder.File("a\"b&c#.html"));
    // On disk the name keeps its quote, ampersand and hash; in links they appear as %22, %26 and
    // %23. The same holds for the prefix in the navigator's script.
    EXPECT_TRUE(Has(frames, "src=\"a%22b%26c%23.nav.html\"")) << frames;
    EXPECT_TRUE(Has(FileText(folder.File("a\"b&c#.nav.html")), "var vzPrefix=\"a%22b%26c%23.\";"));
    EXPECT_TRUE(Has(FileText(folder.File("a\"b&c#.1.html")), " background=\"a%22b%26c%23.backgrnd.jpg\""));
}

TEST_F(HTMLExport, PicturesComeInTheChosenFormat)
{
    struct TCase {
        bool Jpeg, Gif;
        std::string File, Magic;
    };
    // With neither format chosen the picture is written as BMP. The leading bytes of the file are
    // compared as well as its name, so a picture in one format under another extension fails.
    for (const TCase& c : std::vector<TCase> { { true, false, "backgrnd.jpg", "\xFF\xD8" },
             { false, true, "backgrnd.gif", "GIF89a" }, { false, false, "backgrnd.bmp", "BM" } }) {
        TTempFolder folder;
        TvezHTMLExport filter;
        filter.SetFileName(folder.File("r.html"));
        filter.SetUseJpeg(c.Jpeg);
        filter.SetUseGif(c.Gif);
        filter.SetBackground(true);
        filter.SetShowProgress(false);
        ASSERT_TRUE(DriveHTML(filter, { PageA }));
        EXPECT_EQ(FileText(folder.File("r.files/" + c.File)).substr(0, c.Magic.size()), c.Magic) << c.File;
        EXPECT_TRUE(Has(FileText(folder.File("r.html")), " background=\"r.files/" + c.File + "\"")) << c.File;
    }
}

TEST_F(HTMLExport, PictureObjectsBecomeImageFilesBesideTheDocument)
{
    // A cell drawn as an ellipse cannot be shown as text and is exported as a picture. The image
    // is one pixel larger than the 60 by 30 cell in both directions, hence 61 by 31 in the tags
    // below.
    THTMLCell ellipse { u"", 100, 0, 60, 30 };
    ellipse.Ellipse = true;
    struct TCase {
        bool Multipage, ExportPictures;
        std::vector<std::string> Files;
        std::string Tag;
    };
    // Pictures are numbered through the whole export, so page 2 holds img1. Its link depends on
    // where the page lies: r.files/img1.jpg from r.html, but plain img1.jpg from a page file in
    // the same folder. Without a navigator, separate pages leave no r.html.
    const std::vector<TCase> cases = {
        { false, true, { "r.files/img0.jpg", "r.files/img1.jpg", "r.html" },
            "<img src=\"r.files/img1.jpg\" width=\"61\" height=\"31\" alt=\"\">" },
        { true, true, { "r.files/1.html", "r.files/2.html", "r.files/img0.jpg", "r.files/img1.jpg" },
            "<img src=\"img1.jpg\" width=\"61\" height=\"31\" alt=\"\">" },
        { false, false, { "r.html" }, "" },
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        TvezHTMLExport filter;
        filter.SetFileName(folder.File("r.html"));
        filter.SetMultipage(c.Multipage);
        filter.SetExportPictures(c.ExportPictures);
        filter.SetShowProgress(false);
        ASSERT_TRUE(DriveHTML(filter, { { PageA[0], ellipse }, { PageA[0], ellipse } }));
        EXPECT_EQ(FilesBelow(folder.Path()), c.Files) << c.Multipage;
        // Looks at the place where the second page ends up: its own file, or the one document that
        // holds both pages.
        const std::string doc = FileText(folder.File(c.Multipage ? "r.files/2.html" : "r.html"));
        if (c.Tag.empty())
            EXPECT_FALSE(Has(doc, "<img")) << doc;
        else
            EXPECT_TRUE(Has(doc, c.Tag)) << doc;
    }
    TTempFolder folder;
    TvezHTMLExport filter;
    filter.SetFileName(folder.File("r.html"));
    filter.SetShowProgress(false);
    ASSERT_TRUE(DriveHTML(filter, { { PageA[0], ellipse } }));
    std::string jpeg = FileText(folder.File("r.files/img0.jpg"));
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
}

TEST_F(HTMLExport, NoFolderIsMadeWhenNothingGoesInIt)
{
    TTempFolder folder;
    TvezHTMLExport filter;
    filter.SetFileName(folder.File("r.html"));
    filter.SetShowProgress(false);
    ASSERT_TRUE(DriveHTML(filter, { PageA }));
    EXPECT_EQ(FilesBelow(folder.Path()), std::vector<std::string> { "r.html" });
    // Needs its own check, since FilesBelow would not show an empty folder.
    EXPECT_FALSE(std::filesystem::exists(folder.File("r.files")));
}

TEST_F(HTMLExport, AFileThatCannotBeWrittenIsReportedAndTheExportFails)
{
    TTempFolder folder;
    // A name under a regular file fails with ENOTDIR, even for root.
    WriteFileAtomic(folder.File("blocker"), "not a folder");
    {
        TvezHTMLExport filter;
        filter.SetFileName(folder.File("blocker") + "/out.html");
        filter.SetShowProgress(false);
        EXPECT_FALSE(DriveHTML(filter, { PageA }));
        // Without a report to collect errors, the failure appears in a message box that names the
        // file.
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_TRUE(Has(Dialogs.Boxes[0].Text, "blocker/out.html")) << Dialogs.Boxes[0].Text;
    }
    {
        // Each file is tried and reported: the folder of the page files and
        // the navigator, and the frameset.
        TvezReport report(nullptr);
        // In silent mode the messages go to the report's error list instead of a message box.
        report.GetEngineOptionsObject().SetNewSilentMode(TvezSilentMode::simSilent);
        TvezHTMLExport filter;
        filter.SetReport(&report);
        filter.SetFileName(folder.File("blocker") + "/out.html");
        filter.SetMultipage(true);
        filter.SetNavigator(true);
        filter.SetShowProgress(false);
        EXPECT_FALSE(DriveHTML(filter, { PageA }));
        const std::string errors = report.GetErrors().GetText();
        EXPECT_TRUE(Has(errors, "blocker/out.files/")) << errors;
        EXPECT_TRUE(Has(errors, "blocker/out.html")) << errors;
        // The count runs through the whole test: the one box is still that of the first block, so
        // the silent export has added none.
        EXPECT_EQ(Dialogs.Boxes.size(), 1u);
    }
    EXPECT_EQ(FileText(folder.File("blocker")), "not a folder");
}

TEST_F(HTMLExport, ACancelledProgressWritesNothingAndKeepsTheOldFile)
{
    TTempFolder folder;
    WriteFileAtomic(folder.File("r.html"), "old");
    // The factory is a global setting and is put back after the export. No assertion that can
    // leave the test may stand between the two calls, or later tests would get cancelled windows.
    vezSetProgressFactory([](TvezReport&) { return std::make_unique<TCancelledProgress>(); });
    TvezReport report(nullptr);
    TRecordingShell shell;
    TvezHTMLExport filter;
    filter.SetReport(&report);
    filter.SetFileName(folder.File("r.html"));
    filter.SetOpenAfterExport(true);
    TCancelledProgress::Messages.clear();
    DriveHTML(filter, { PageA });
    vezSetProgressFactory(nullptr);
    // ShowProgress is left at its default here. The single message shows that the window was
    // really used, so the unchanged file below is due to the cancel.
    EXPECT_EQ(TCancelledProgress::Messages, std::vector<std::string> { "Подождите, пожалуйста" });
    EXPECT_EQ(FileText(folder.File("r.html")), "old");
    EXPECT_TRUE(shell.Opened.empty());
}

TEST_F(HTMLExport, TheResultIsOpenedOnRequest)
{
    struct TCase {
        bool Multipage, Navigator;
        std::string Opened;
    };
    // What is opened is the entry point of the result: the document, the first page file when
    // pages are separate, or the frameset when there is a navigator.
    for (const TCase& c : std::vector<TCase> {
             { false, false, "r.html" }, { true, false, "r.files/1.html" }, { true, true, "r.html" } }) {
        TTempFolder folder;
        TRecordingShell shell;
        TvezHTMLExport filter;
        // The bare file name is joined to the default path, and the shell receives the full path.
        filter.SetDefaultPath(folder.Path());
        filter.SetFileName("r.html");
        filter.SetMultipage(c.Multipage);
        filter.SetNavigator(c.Navigator);
        filter.SetOpenAfterExport(true);
        filter.SetShowProgress(false);
        ASSERT_TRUE(DriveHTML(filter, { PageA }));
        EXPECT_EQ(shell.Opened, std::vector<std::string> { folder.File(c.Opened) });
    }
}

TEST_F(HTMLExport, TheTitleIsTheReportsNameOrItsFileName)
{
    TTempFolder folder;
    TvezReport report(nullptr);
    // Saving and loading gives the report a file name while its own name is still unset. The title
    // is then that file name without folder and extension, escaped for HTML.
    report.SaveToFile(folder.File("Events <1>.vez"));
    ASSERT_TRUE(report.LoadFromFile(folder.File("Events <1>.vez")));
    TMemoryStream stream;
    TvezHTMLExport filter;
    filter.SetReport(&report);
    filter.SetStream(&stream);
    filter.SetShowProgress(false);
    ASSERT_TRUE(DriveHTML(filter, { PageA }));
    EXPECT_TRUE(Has(stream.Bytes(), "<title>Events &lt;1&gt;</title>")) << stream.Bytes();
    report.GetReportOptions().SetName("Отчет \"Журнал\" & Co");
    TMemoryStream second;
    // The same filter runs again with a fresh stream, so the search below cannot find the title of
    // the first document. The report's name now takes precedence over the file name.
    filter.SetStream(&second);
    ASSERT_TRUE(DriveHTML(filter, { PageA }));
    EXPECT_TRUE(Has(second.Bytes(), "<title>Отчет &quot;Журнал&quot; &amp; Co</title>")) << second.Bytes();
}

TEST_F(HTMLExport, OptionsAndTexts)
{
    TvezHTMLExport filter;
    EXPECT_EQ(filter.GetDescription(), "Документ HTML (табличный)");
    EXPECT_EQ(filter.GetFilterDesc(), "Файл HTML (*.html)|*.html");
    EXPECT_EQ(filter.GetDefaultExt(), ".html");
    EXPECT_TRUE(filter.GetUseJpeg());
    // JPEG and GIF exclude each other: switching one on switches the other off.
    filter.SetUseGif(true);
    EXPECT_FALSE(filter.GetUseJpeg());
    filter.SetUseJpeg(true);
    EXPECT_FALSE(filter.GetUseGif());
    // With neither a file name nor a stream set, there is nowhere to write, and Start refuses.
    EXPECT_FALSE(filter.Start());

    // Working for the e-mail export it makes one file, nothing beside it.
    TTempFolder folder;
    TvezHTMLExport slave;
    // Slave mode overrides the three options set below, each of which would otherwise add files:
    // page files, a navigator and a background picture.
    slave.SetSlaveExport(true);
    slave.SetFileName(folder.File("mail.html"));
    slave.SetMultipage(true);
    slave.SetNavigator(true);
    slave.SetBackground(true);
    slave.SetShowProgress(false);
    ASSERT_TRUE(DriveHTML(slave, { PageA }));
    EXPECT_EQ(FilesBelow(folder.Path()), std::vector<std::string> { "mail.html" });
}
