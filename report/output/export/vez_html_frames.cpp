/*
 * Builds the text of the two pages that surround a report exported with a navigator. The navigator
 * page comes from a table of template lines whose "%s" marks are filled in sequence from one array
 * of values, while the frameset page is put together line by line. Both functions return the page
 * as a string and leave writing it to the caller. The pages depend on each other in the browser:
 * the navigator's script reads and sets vzCurPage in the frameset and loads pages into its
 * mainFrame, so names changed in one must be changed in the other.
 */
#include "report/output/export/vez_html_frames.h"

#include <string_view>

// The header's extern declarations give these three constants external linkage. Without them a
// const array at namespace scope would be private to this source file and other users would not
// link.
const char vezHTMLDoctype[] = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">";
const char vezHTMLCharsetMeta[] = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
const char vezHTMLGeneratorMeta[] = "<meta name=Generator content=\"ZazoZavodo 4.0\">";

namespace {

constexpr std::string_view CRLF = "\r\n";

// The navigator page, "%s" where a value goes (in the order of the
// values' fields), lines separated by CR LF.
constexpr const char* NavigatorLines[] = {
    "%s",
    "<html><head>%s%s<title></title><style type=\"text/css\"><!--",
    "body { font-family: Tahoma; font-size: 8px; font-weight: bold; font-style: normal; text-align: center; "
    "vertical-align: middle; }",
    "input {text-align: center}",
    ".nav { font : 9pt Tahoma; color : #283e66; font-weight : bold; text-decoration : none;}",
    "--></style><script language=\"javascript\" type=\"text/javascript\"><!--",
    "  var vzPgCnt = %s; var vzRepName = \"%s\"; var vzMultipage = %s; var vzPrefix=\"%s\";",
    "  function DoPage(PgN) {",
    "    if ((PgN > 0) && (PgN <= vzPgCnt) && (PgN != parent.vzCurPage)) {",
    "      if (vzMultipage > 0)  parent.mainFrame.location = vzPrefix + PgN + \".html\";",
    "      else parent.mainFrame.location = vzPrefix + \"main.html#PageN\" + PgN;",
    "      UpdateNav(PgN); } else document.PgForm.PgEdit.value = parent.vzCurPage; }",
    "  function UpdateNav(PgN) {",
    "    parent.vzCurPage = PgN; document.PgForm.PgEdit.value = PgN;",
    "    if (PgN == 1) { document.PgForm.bFirst.disabled = 1; document.PgForm.bPrev.disabled = 1; }",
    "    else { document.PgForm.bFirst.disabled = 0; document.PgForm.bPrev.disabled = 0; }",
    "    if (PgN == vzPgCnt) { document.PgForm.bNext.disabled = 1; document.PgForm.bLast.disabled = 1; }",
    "    else { document.PgForm.bNext.disabled = 0; document.PgForm.bLast.disabled = 0; } }",
    "  function RefreshRep() { %s }",
    "  function PrintRep() { %s }",
    "--></script></head>",
    "<body bgcolor=\"#DDDDDD\" text=\"#000000\" leftmargin=\"0\" topmargin=\"4\" "
    "onload=\"UpdateNav(parent.vzCurPage)\">",
    "<form name=\"PgForm\" onsubmit=\"DoPage(document.forms[0].PgEdit.value); return false;\" action=\"\">",
    "<table cellspacing=\"0\" align=\"left\" cellpadding=\"0\" border=\"0\" width=\"100%\">",
    "<tr valign=\"middle\">",
    "<td width=\"60\" align=\"center\"><button name=\"bFirst\" class=\"nav\" type=\"button\" "
    "onclick=\"DoPage(1); return false;\">%s</button></td>",
    "<td width=\"60\" align=\"center\"><button name=\"bPrev\" class=\"nav\" type=\"button\" "
    "onclick=\"DoPage(Math.max(parent.vzCurPage - 1, 1)); return false;\">%s</button></td>",
    "<td width=\"100\" align=\"center\"><input type=\"text\" class=\"nav\" name=\"PgEdit\" "
    "value=\"parent.vzCurPage\" size=\"4\"></td>",
    "<td width=\"60\" align=\"center\"><button name=\"bNext\" class=\"nav\" type=\"button\" "
    "onclick=\"DoPage(parent.vzCurPage + 1); return false;\">%s</button></td>",
    "<td width=\"60\" align=\"center\"><button name=\"bLast\" class=\"nav\" type=\"button\" "
    "onclick=\"DoPage(vzPgCnt); return false;\">%s</button></td>",
    "<td width=\"20\">&nbsp;</td>",
    "%s<td align=\"right\">%s: <script language=\"javascript\" type=\"text/javascript\"> "
    "document.write(vzPgCnt);</script></td>",
    "<td width=\"10\">&nbsp;</td>",
    "</tr></table></form></body></html>",
};

// Fills the "%s" of a template in turn: the values are data and are never
// read as a format.
std::string Fill(std::string_view line, const std::string* values, size_t count, size_t& next)
{
    // Copies the text between marks and puts the next value at each mark. With next at 13, the
    // line holding the total takes values[13] before its cell and values[14] as the label, and
    // leaves next at 15.
    std::string out;
    for (size_t at = 0;;) {
        // The two characters "%s" together make a mark, so the lone percent sign in width="100%"
        // stays as text.
        const size_t mark = line.find("%s", at);
        if (mark == std::string_view::npos) {
            out += line.substr(at);
            return out;
        }
        out += line.substr(at, mark - at);
        // A mark beyond the last value is dropped from the output, which keeps the index inside
        // the array.
        if (next < count)
            out += values[next++];
        // The search moves on in the template, not in the output, so a "%s" inside an inserted
        // value is left as it is. A line that is just "%s" ends with at equal to its length, where
        // substr still gives an empty rest.
        at = mark + 2;
    }
}

}

// The array below must follow the order of the marks in NavigatorLines, 15 in all. A mark added or
// moved in the template without the same change here shifts the values after it into wrong places.
std::string vezHTMLNavigatorPage(const TvezHTMLNavigatorValues& v)
{
    // The doctype and the two meta tags of the head come first.
    const std::string values[] = { vezHTMLDoctype, vezHTMLCharsetMeta, vezHTMLGeneratorMeta,
        std::to_string(v.PageCount), v.RepName, v.Multipage ? "1" : "0", v.Prefix, v.RefreshBody, v.PrintBody,
        v.First, v.Prev, v.Next, v.Last, v.BeforeTotal, v.Total };
    std::string out;
    // Kept outside the loop so that numbering runs on from line to line: the first line uses value
    // 0, the head line values 1 and 2, the script's variables 3 to 6.
    size_t next = 0;
    bool first = true;
    for (const char* line : NavigatorLines) {
        if (!first)
            out += CRLF;
        first = false;
        out += Fill(line, values, std::size(values), next);
    }
    out += CRLF;
    return out;
}

// The parts are joined without escaping or separators. A frameFolder of "report.files/" gives
// "report.files/nav.html", and a prefix "report." gives "report.nav.html".
std::string vezHTMLFrameset(const std::string& title, const std::string& frameFolder, bool multipage)
{
    std::string out;
    auto line = [&out](std::string_view text) {
        out += text;
        out += CRLF;
    };
    // A document with a frameset in place of a body needs the Frameset variant of HTML 4.01, so
    // the shared Transitional doctype does not fit here.
    line("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">");
    line("<html><head>");
    line("<title>" + title + "</title>");
    line(vezHTMLCharsetMeta);
    // Holds the current page for the navigator, which reads it as parent.vzCurPage when it loads.
    // It starts at 1 to agree with the page first shown in the main frame.
    line("<script language=\"javascript\" type=\"text/javascript\"> var vzCurPage = 1;</script></head>");
    line("<frameset rows=\"32,*\" cols=\"*\">");
    line("<frame name=\"topFrame\" src=\"" + frameFolder + "nav.html\" noresize scrolling=\"no\">");
    // These names must match those DoPage builds: the page number and ".html" with a file per
    // page, otherwise "main.html" with a "#PageN" anchor.
    line("<frame name=\"mainFrame\" src=\"" + frameFolder + (multipage ? "1.html" : "main.html") + "\">");
    line("</frameset>");
    line("</html>");
    return out;
}
