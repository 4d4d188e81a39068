/*
 * Writes the prepared report as a single XML spreadsheet worksheet of text cells. Start builds a
 * grid matrix from the options, ExportObject and FinishPage fill it page by page, and Finish
 * prepares it, has WriteDocument turn it into markup, then drops it. The matrix is the state these
 * steps share; while it is absent, the later ones do nothing. WriteDocument goes through styles,
 * column widths, rows, page setup and page breaks in that order, collecting the break rows while
 * it writes the table. Text that may hold markup characters passes through ChangeReturns on its
 * way out.
 */
#include "report/output/export/vez_xml_export.h"

#include "platform/core/format.h"
#include "platform/core/format_settings.h"
#include "platform/core/services.h"
#include "platform/core/stream.h"
#include "platform/core/text_codec.h"
#include "platform/core/time_zone.h"
#include "platform/core/utf16.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/published.h"
#include "platform/shell/shell.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_paced_progress.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_excel_values.h"
#include "report/output/export/vez_export_dialogs.h"
#include "report/output/export/vez_export_errors.h"
#include "report/output/export/vez_export_matrix.h"
#include "report/output/export/vez_export_output.h"

#include <mutex>
#include <optional>

namespace {

// Where the engine's maker can be found, for the document's "homesite"
// instruction.
constexpr char EngineHomeSite[] = "http://www.zevevidurav.example/";
// The namespace name of HTML 4.0, as spreadsheet documents declare it.
constexpr char HTMLNamespace[] = "http://www.w3.org/TR/REC-html40";
// The only worksheet's name.
constexpr char SheetName[] = "Page 1";
// Tall rows are cut into rows of at most this many pixels: the spreadsheet
// refuses a row above 409 points.
constexpr Extended XmlRowHeightLimit = 562.784;
// Pixels to points in row heights and column widths, and millimetres to
// inches in page margins, as spreadsheets have always been given them.
constexpr Extended XmlPixelsPerPoint = 1.376;
// A margin of 10 mm is thus written as 10 / 26.6, about 0.38 inches.
constexpr Extended MillimetresPerMarginInch = 26.6;
// The written document is handed to the file in pieces of about this size.
constexpr size_t XmlFlushSize = 1 << 20;

// Adds the quotes and escapes nothing: text that may hold a quote or an ampersand, such as a font
// name or the creator, has to go through ChangeReturns first.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// The number format a numeric display format string stands for.
std::string ExcelNumberFormat(const std::string& formatStr)
{
    // With two decimals an 'f' format gives "0.00" and an 'n' format "#,##0.00"; with none they
    // give "0" and "#,##0", without a dangling point. The 'g' and 'm' formats ignore the count.
    const int decimals = vezExcelDecimals(formatStr);
    const std::string fraction = decimals > 0 ? "." + std::string(static_cast<size_t>(decimals), '0') : "";
    // The last letter picks the pattern. An empty string has no last character to read, so a zero
    // stands in and leads to the default.
    switch (formatStr.empty() ? '\0' : formatStr.back()) {
    case 'f':
        return "0" + fraction;
    case 'g':
        return "0.##";
    case 'm':
        return "#,##0.00";
    case 'n':
        return "#,##0" + fraction;
    default:
        return "#,##0.00";
    }
}

// "Left", "Right", "Center" or "Justify"; "Top", "Bottom" or "Center".
std::string Horizontal(TvezHAlign align)
{
    switch (align) {
    case haRight:
        return "Right";
    case haCenter:
        return "Center";
    case haBlock:
        return "Justify";
    default:
        return "Left";
    }
}

// Anything but bottom or centre, block alignment included, falls back to the top, as Horizontal
// falls back to the left.
std::string Vertical(TvezVAlign align)
{
    switch (align) {
    case vaBottom:
        return "Bottom";
    case vaCenter:
        return "Center";
    default:
        return "Top";
    }
}

// The spreadsheet takes angles from -90 to 90 only, so 270 to 359 become -90 to -1: 315 is written
// as -45. Zero and the angles from 91 to 269 give no attribute, and the text stays level.
std::string Rotate(int rotation)
{
    if (rotation >= 1 && rotation <= 90)
        return "ss:Rotate=\"" + std::to_string(rotation) + "\"";
    if (rotation >= 270 && rotation <= 359)
        return "ss:Rotate=\"" + std::to_string(rotation - 360) + "\"";
    return {};
}

// The ID, "s" and the style's index in the matrix, is what WriteDocument puts into a cell's
// ss:StyleID, so the two spellings must change together. The style's Font and DisplayFormat are
// used without a check and must be set.
void WriteStyle(TvezExportText& w, int index, const TvezIEMStyle& style)
{
    w.Line("<Style ss:ID=\"s" + std::to_string(index) + "\">");
    const TFont& font = *style.Font;
    std::string line = "<Font ss:FontName=" + Quoted(TvezXMLExport::ChangeReturns(font.GetName()))
        + " ss:Size=" + Quoted(std::to_string(font.GetSize()))
        + " ss:Color=" + Quoted(HTMLRGBColor(font.GetColor()));
    if (font.GetStyle() & fsBold)
        line += " ss:Bold=\"1\"";
    if (font.GetStyle() & fsItalic)
        line += " ss:Italic=\"1\"";
    if (font.GetStyle() & fsUnderline)
        line += " ss:Underline=\"Single\"";
    w.Line(line + "/>");
    w.Line("<Interior ss:Color=" + Quoted(HTMLRGBColor(style.Color)) + " ss:Pattern=\"Solid\"/>");
    w.Line("<Alignment ss:Horizontal=" + Quoted(Horizontal(style.HAlign)) + " ss:Vertical="
        + Quoted(Vertical(style.VAlign)) + " ss:WrapText=\"1\" " + Rotate(style.Rotation) + "/>");
    w.Line("<Borders>");
    // One weight serves all four sides: a frame wider than 1 gets 3, any other gets 1.
    const std::string weight = style.CellFrameWidth > 1.0f ? "3" : "1";
    const std::pair<TvezFrameTypes, const char*> sides[] = {
        { ftLeft, "Left" }, { ftRight, "Right" }, { ftTop, "Top" }, { ftBottom, "Bottom" } };
    // CellFrameSides is a set of bits, and each side whose bit is set gets its own Border element.
    // With none set the Borders element stays empty.
    for (const auto& [side, position] : sides)
        if (style.CellFrameSides & side)
            w.Line(std::string("<Border ss:Position=\"") + position + "\" ss:LineStyle=\"Continuous\" ss:Weight=\""
                + weight + "\" ss:Color=" + Quoted(HTMLRGBColor(style.CellFrameColor)) + " />");
    w.Line("</Borders>");
    const TvezFormat& format = *style.DisplayFormat;
    // The style names no number format for a display format that isn't numeric, has an empty
    // string or is exactly "%2.2n".
    if (format.GetKind() == TvezFormatKind::fkNumeric && !format.GetFormatStr().empty()
        && format.GetFormatStr() != "%2.2n")
        w.Line("<NumberFormat ss:Format=" + Quoted(ExcelNumberFormat(format.GetFormatStr())) + "/>");
    w.Line("</Style>");
}

// Only characters a numeric text may hold: blanks, separators, digits, the
// no-break space and the rouble sign's letter.
bool LooksNumeric(const std::string& text)
{
    // In code page 1251 each character is one byte, so the no-break space and the Cyrillic letter
    // can be compared as single values. "1 234,50" passes and "15%" does not. An empty text or a
    // lone "-" passes too, which is why DataElement checks the converted number again.
    for (unsigned char ch : Utf8ToCp1251(text))
        if (!(ch == ' ' || ch == ',' || ch == '-' || ch == '.' || (ch >= '0' && ch <= '9') || ch == 0xA0
                || ch == 0xF0))
            return false;
    return true;
}

// The <Data> element of a text block: a Number only when the text, in the
// file's notation, is a whole number as the file writes one, so that the
// spreadsheet never meets a number it cannot read.
std::string DataElement(const std::string& text, const TvezIEMStyle* style)
{
    // Without a style, or with a format that isn't numeric, the text stays a String even if it is
    // all digits. A candidate is first rewritten by vezExcelNumberText, and only that result is
    // judged; if it fails, the original text is written, not the rewritten one.
    if (style && style->DisplayFormat->GetKind() == TvezFormatKind::fkNumeric && LooksNumeric(text)) {
        const std::string number = vezExcelNumberText(text, *style);
        if (vezIsFileNumber(number))
            return "<Data ss:Type=\"Number\">" + number + "</Data>";
    }
    return "<Data ss:Type=\"String\">" + TvezXMLExport::ChangeReturns(text) + "</Data>";
}

// "yyyy-mm-ddThh:nn:ssZ" of the moment now, in UTC.
std::string CreatedNow()
{
    const TDateTime local = Now();
    // A TDateTime counts days, so the offset in minutes is divided by the 1440 minutes of a day:
    // at 180 minutes ahead of UTC, 0.125 is taken off and 15:00 becomes 12:00.
    const TDateTime utc = local - LocalUtcOffsetMinutes(local) / 1440.0;
    return FormatDateTime("yyyy-MM-dd'T'HH:mm:ss'Z'", utc);
}

}

void vezRegisterXMLExport()
{
    static std::once_flag once;
    // Nothing in here may construct the filter: its constructor calls vezRegisterXMLExport through
    // Init and would enter the same once flag again while it is still held.
    std::call_once(once, [] {
        using X = TvezXMLExport;
        const auto flag = [](const char* name, bool (X::*get)() const, void (X::*set)(bool),
                              std::optional<bool> stored) {
            TPropInfo info = MakeProperty(name, BooleanTypeInfo(), get, set);
            // A property passed std::nullopt is published with no default value declared.
            if (stored)
                info = std::move(info).WithDefault(*stored ? 1 : 0);
            PublishProperty(std::move(info));
        };
        flag("ExportStyles", &X::GetExportStyles, &X::SetExportStyles, true);
        flag("ExportPageBreaks", &X::GetExportPageBreaks, &X::SetExportPageBreaks, true);
        flag("OpenExcelAfterExport", &X::GetOpenExcelAfterExport, &X::SetOpenExcelAfterExport, false);
        flag("ShowProgress", &X::GetShowProgress, &X::SetShowProgress, std::nullopt);
        flag("Wysiwyg", &X::GetWysiwyg, &X::SetWysiwyg, true);
        flag("Background", &X::GetBackground, &X::SetBackground, false);
        PublishProperty(MakeProperty<X, const std::string&, std::string>("Creator", StringTypeInfo(),
            &X::GetCreator, &X::SetCreator));
        flag("EmptyLines", &X::GetEmptyLines, &X::SetEmptyLines, std::nullopt);
        RegisterClass(TClassRef::Of<TvezXMLExport>());
    });
}

TvezXMLExport::TvezXMLExport(TComponent* AOwner)
    : TvezCustomExportFilter(AOwner)
{
    Init();
}

TvezXMLExport::TvezXMLExport() { Init(); }

TvezXMLExport::~TvezXMLExport() = default;

// Both constructors come through here, so the class and its properties are registered by the time
// a filter exists.
void TvezXMLExport::Init()
{
    vezRegisterXMLExport();
    SetFilterDesc(vezResources().Get("8105"));
    SetDefaultExt(vezResources().Get("8106"));
}

std::string TvezXMLExport::GetDescription() const { return vezResources().Get("XlsXMLexport"); }

int TvezXMLExport::ShowModal()
{
    // The dialog edits a copy of five options, given by position, so their order must follow the
    // fields of TvezXMLExportOptions. They are copied back whatever the dialog returns. The
    // styles, progress and creator settings are not part of the copy.
    TvezXMLExportOptions options { FEmptyLines, FExportPageBreaks, FWysiwyg, FBackground, FOpenExcelAfterExport };
    const int result = TvezXMLExportDialog::Execute(*this, options);
    FEmptyLines = options.EmptyLines;
    FExportPageBreaks = options.ExportPageBreaks;
    FWysiwyg = options.Wysiwyg;
    FBackground = options.Background;
    FOpenExcelAfterExport = options.OpenExcelAfterExport;
    return result;
}

// Returning false leaves no matrix behind, and the calls that follow then have nothing to work on.
bool TvezXMLExport::Start()
{
    if (!TvezExportOutput::HasTarget(*this))
        return false;
    FFirstPage = true;
    TvezIEMatrixOptions options;
    options.MergeDistance = FWysiwyg ? 0.5 : 10.0;
    // The limit and the pixel factor belong together: 562.784 / 1.376 is 409 points, the tallest
    // row allowed. Changing one without the other breaks that match.
    options.RowHeightLimit = XmlRowHeightLimit;
    options.KeepEmptyRows = FEmptyLines;
    // Cells are written as plain text by DataElement, so rich text and HTML tags have to be
    // reduced to their text in the matrix.
    options.RecogniseRichText = true;
    options.RichAsPlainText = true;
    options.FlattenHTMLTags = true;
    // WriteDocument passes over objects that are not text, so a background turned into a picture
    // would not reach the file.
    options.PageBackgroundAsPicture = false;
    options.ExportBackground = FBackground && FEmptyLines;
    options.ExportNotPrintable = GetExportNotPrintable();
    FMatrix = std::make_unique<TvezIEMatrix>(options);
    // Without the empty rows the pages run together: nowhere to break.
    FExportPageBreaks = FExportPageBreaks && FEmptyLines;
    return true;
}

// The single worksheet has one page setup, so the margins and orientation of the first page stand
// for the whole report. A null page leaves the flag set, and the next real page supplies them.
void TvezXMLExport::StartPage(TvezReportPage* page, int)
{
    if (!FFirstPage || !page)
        return;
    FLeftMargin = page->GetLeftMargin();
    FTopMargin = page->GetTopMargin();
    FRightMargin = page->GetRightMargin();
    FBottomMargin = page->GetBottomMargin();
    FOrientation = page->GetOrientation();
    FFirstPage = false;
}

void TvezXMLExport::ExportObject(TvezComponent* object)
{
    if (auto* view = dynamic_cast<TvezView*>(object); view && FMatrix)
        FMatrix->AddObject(view);
}

// Comes after the page's objects and closes the page in the matrix. A null page is still added,
// with zero size.
void TvezXMLExport::FinishPage(TvezReportPage* page, int)
{
    if (!FMatrix)
        return;
    if (page)
        FMatrix->AddPage(page->GetOrientation(), page->GetWidth(), page->GetHeight(), page->GetLeftMargin(),
            page->GetTopMargin(), page->GetRightMargin(), page->GetBottomMargin());
    else
        FMatrix->AddPage(poPortrait, 0, 0, 0, 0, 0, 0);
}

// Each way out releases the matrix, so a second call does nothing and the next export has to begin
// with Start. Prepare must come before WriteDocument, which reads the finished grid.
void TvezXMLExport::Finish()
{
    if (!FMatrix)
        return;
    // Stopped or failed before the last page: no workbook is made of part
    // of the report, the file there stays as it was.
    if (GetAbandoned()) {
        FMatrix.reset();
        return;
    }
    try {
        FMatrix->Prepare();
        // A writing pass the user cancels leaves nothing: the file stays as
        // it was, and the export driver takes back what went into a stream.
        TvezExportOutput output;
        // Opened only after Prepare has succeeded, so a failure there happens before the target is
        // touched.
        output.Open(*this);
        if (!WriteDocument(output.Stream())) {
            output.Close(true);
            SetAbandoned(true);
        } else if (output.Close(false) && FOpenExcelAfterExport && !ShellOpen(output.FileName())) {
            // Caught just below and reported like any other export error, although the workbook
            // has been closed and kept by then.
            throw Exception(FormatChecked(vezResources().Get("ExpNoProgram"),
                "Нет программы, которая открывает файл %s", { output.FileName() }));
        }
    } catch (const Exception& e) {
        // Released before the error is reported, so the matrix is gone even if the reporting
        // itself throws.
        FMatrix.reset();
        vezReportExportError(*this, e.Message());
        return;
    }
    FMatrix.reset();
}

// Takes off one closing line break only: "A\r\n\r\n" becomes "A\r\n". Left in place, it would
// become a line feed reference in ChangeReturns and add an empty line to the cell.
std::u16string TvezXMLExport::TruncReturns(const std::u16string& text)
{
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
        return text.substr(0, text.size() - 2);
    return text;
}

// Serves both attribute values and element content, hence the escaped quotes. It works byte by
// byte; the parts of a longer UTF-8 character are all above 0x7F and are copied as they are. For
// example, "a<b\r\nc" becomes "a&lt;b&#10;c".
std::string TvezXMLExport::ChangeReturns(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        switch (ch) {
        case '&':
            result += "&amp;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '\r':
            // A pair becomes one reference, and the extra step keeps its line feed from being met
            // again. As a reference the break also survives in an attribute, where a literal one
            // would be read as a space.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                result += "&#10;";
                ++i;
            } else {
                result += '\r';
            }
            break;
        case '\n':
            break;
        case '\t':
            result += '\t';
            break;
        default:
            // XML 1.0 has no place for the other control characters, nor
            // for U+FFFE and U+FFFF (EF BF BE, EF BF BF).
            if (ch < 0x20)
                break;
            // Masking the lowest bit lets one comparison cover both BE and BF as the third byte.
            // The loop's own step adds the third skipped byte; other characters that start with EF
            // are copied.
            if (ch == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF
                && (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
                i += 2;
                break;
            }
            result += static_cast<char>(ch);
        }
    }
    return result;
}

// Returns false only when the user cancels, and then leaves part of a document behind for Finish
// to discard. It marks the matrix's objects as it goes, so one matrix can be written once.
bool TvezXMLExport::WriteDocument(TStream& output)
{
    TvezIEMatrix& m = *FMatrix;
    TvezExportText w(output, XmlFlushSize);
    auto* report = dynamic_cast<TvezReport*>(GetReport());
    // A bar of the pages, moved on where each page's rows begin.
    TvezPacedProgress progress(report, FShowProgress);
    progress.SetMessage("Exporting pages");
    progress.SetBar(m.GetPagesCount());

    w.Line("<?xml version=\"1.0\"?>");
    // This instruction lets Windows hand the .xml file to the spreadsheet program instead of a
    // general XML viewer.
    w.Line("<?mso-application progid=\"Excel.Sheet\"?>");
    w.Line("<?vez-application created=" + Quoted(ChangeReturns(FCreator)) + "?>");
    w.Line(std::string("<?vez-application homesite=\"") + EngineHomeSite + "\"?>");
    w.Line("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"");
    w.Line(" xmlns:o=\"urn:schemas-microsoft-com:office:office\"");
    w.Line(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\"");
    // The same namespace as the default one, declared again with a prefix because a default
    // namespace doesn't apply to attributes.
    w.Line(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"");
    w.Line(std::string(" xmlns:html=\"") + HTMLNamespace + "\">");

    w.Line("<DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">");
    // Without a report the version is "...", the same text that four empty version parts joined by
    // dots would give.
    std::string title, author, version = "...";
    if (report) {
        const TvezReportOptions& options = report->GetReportOptions();
        title = options.GetName();
        author = options.GetAuthor();
        version = options.GetVersionMajor() + "." + options.GetVersionMinor() + "." + options.GetVersionRelease()
            + "." + options.GetVersionBuild();
    }
    w.Line("<Title>" + ChangeReturns(title) + "</Title>");
    w.Line("<Author>" + ChangeReturns(author) + "</Author>");
    w.Line("<Created>" + CreatedNow() + "</Created>");
    w.Line("<Version>" + ChangeReturns(version) + "</Version>");
    w.Line("</DocumentProperties>");
    w.Line("<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">");
    w.Line("<ProtectStructure>False</ProtectStructure>");
    w.Line("<ProtectWindows>False</ProtectWindows>");
    w.Line("</ExcelWorkbook>");

    // The same option guards ss:StyleID in the cells; a cell must not name a style that was not
    // declared here.
    if (FExportStyles) {
        w.Line("<Styles>");
        for (int i = 0; i < m.GetStylesCount(); ++i)
            WriteStyle(w, i, *m.GetStyleById(i));
        w.Line("</Styles>");
    }

    w.Line(std::string("<Worksheet ss:Name=\"") + SheetName + "\">");
    w.Line("<Table ss:ExpandedColumnCount=" + Quoted(std::to_string(m.GetWidth())) + " ss:ExpandedRowCount="
        + Quoted(std::to_string(m.GetHeight())) + " x:FullColumns=\"1\" x:FullRows=\"1\">");
    // The matrix holds edges, not widths, so a column is the distance between two neighbours and n
    // edges make n - 1 columns. Edges 137.6 pixels apart give 100 points.
    for (int k = 1; k < m.GetWidth(); ++k)
        w.Line("<Column ss:AutoFitWidth=\"0\" ss:Width="
            + Quoted(vezFloat2Str((m.GetXPosById(k) - m.GetXPosById(k - 1)) / XmlPixelsPerPoint, 2)) + "/>");

    // The break rows are found while the rows are written but belong after the table, so they are
    // kept until then.
    std::vector<int> breakRows;
    int page = 0;
    for (int i = 0; i + 1 < m.GetHeight(); ++i) {
        // A pass the user cancels writes nothing more: the caller drops
        // what it wrote.
        if (progress.GetTerminated())
            return false;
        w.Line("<Row ss:Height=" + Quoted(vezFloat2Str((m.GetYPosById(i + 1) - m.GetYPosById(i)) / XmlPixelsPerPoint, 2))
            + ">");
        // A row that starts at or beyond the current page's break moves on to the next page, one
        // page at most for each row. The row is remembered by its number counted from 1.
        if (page < m.GetPagesCount() && m.GetYPosById(i) >= m.GetPageBreak(page)) {
            ++page;
            breakRows.push_back(i + 1);
            progress.StepBar();
        }
        for (int c = 0; c < m.GetWidth(); ++c) {
            // Cells are numbered explicitly, from 1, because some are left out below; without the
            // index the cells after a gap would slide to the left.
            const std::string index = " ss:Index=\"" + std::to_string(c + 1) + "\" ";
            const int id = m.GetCell(c, i);
            if (id == -1) {
                w.Line("<Cell" + index + "/>");
                continue;
            }
            TvezIEMObject* obj = m.GetObjectById(id);
            // An object spanning several cells is met in each of them. The scan goes row by row
            // from the left, so the first meeting is at its top left corner; the tag set there
            // makes the others skip it, as the merge already covers them.
            if (!obj || obj->ExportTag != 0)
                continue;
            obj->ExportTag = 1;
            if (!obj->IsText)
                continue;
            int col = 0, row = 0, colSpan = 1, rowSpan = 1;
            m.GetObjectPos(id, col, row, colSpan, rowSpan);
            std::string cell = "<Cell" + index;
            // The merge attributes count the cells added to the first one, so a span of 3 columns
            // is written as 2.
            if (colSpan > 1)
                cell += "ss:MergeAcross=\"" + std::to_string(colSpan - 1) + "\" ";
            if (rowSpan > 1)
                cell += "ss:MergeDown=\"" + std::to_string(rowSpan - 1) + "\" ";
            if (FExportStyles)
                cell += "ss:StyleID=\"s" + std::to_string(obj->StyleIndex) + "\" ";
            w.Line(cell + ">");
            // The closing break is removed before DataElement sees the text; left in, it would
            // also make a number fail the LooksNumeric test.
            w.Line(DataElement(Utf8(TruncReturns(obj->Memo.GetTextStr())), obj->Style));
            w.Line("</Cell>");
        }
        w.Line("</Row>");
    }
    w.Line("</Table>");

    w.Line("<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">");
    w.Line("<PageSetup>");
    // Portrait is the spreadsheet's default and needs no element.
    if (FOrientation == poLandscape)
        w.Line("<Layout x:Orientation=\"Landscape\"/>");
    const auto margin = [](Extended mm) { return Quoted(vezFloat2Str(mm / MillimetresPerMarginInch, 2)); };
    w.Line("<PageMargins x:Bottom=" + margin(FBottomMargin) + " x:Left=" + margin(FLeftMargin) + " x:Right="
        + margin(FRightMargin) + " x:Top=" + margin(FTopMargin) + "/>");
    w.Line("</PageSetup>");
    w.Line("</WorksheetOptions>");
    if (FExportPageBreaks) {
        w.Line("<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\">");
        w.Line("<RowBreaks>");
        // The breaks lie between pages, so 3 pages have 2 at most. The test for zero keeps 0 - 1
        // from turning into a huge unsigned count.
        const size_t most = m.GetPagesCount() > 0 ? static_cast<size_t>(m.GetPagesCount() - 1) : 0;
        for (size_t k = 0; k < breakRows.size() && k < most; ++k) {
            w.Line("<RowBreak>");
            w.Line("<Row>" + std::to_string(breakRows[k]) + "</Row>");
            w.Line("</RowBreak>");
        }
        w.Line("</RowBreaks>");
        w.Line("</PageBreaks>");
    }
    w.Line("</Worksheet>");
    w.Line("</Workbook>");
    // Hands over what is still held below the flush size; without it the end of the document could
    // be missing when Finish closes the output.
    w.Flush();
    return true;
}
