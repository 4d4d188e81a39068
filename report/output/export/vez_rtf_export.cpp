/*
 * Writes a report as an RTF document made of table rows. While the report runs, Start,
 * ExportObject and FinishPage only collect objects and page sizes in a matrix; Finish then lays
 * the matrix out and writes everything. Writing goes over the matrix first to number colours and
 * fonts, because their tables stand ahead of the rows that refer to them by number. After that
 * come the header and footer groups, if asked for, and the body. Each object's ExportTag carries
 * its state from the numbering step into the row passes, and text gathers in a buffer that is
 * flushed to the output stream.
 */
#include "report/output/export/vez_rtf_export.h"

#include "platform/core/date_time.h"
#include "platform/core/scope_exit.h"
#include "platform/core/services.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"
#include "platform/core/text_codec.h"
#include "platform/core/utf16.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/rtti/class_ref.h"
#include "platform/rtti/published.h"
#include "platform/shell/shell.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_paced_progress.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_report_options.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_html_tags.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_errors.h"
#include "report/output/export/vez_export_matrix.h"
#include "report/output/export/vez_export_output.h"
#include "report/output/export/vez_rtf_text.h"

#include <algorithm>
#include <mutex>

namespace {

// Lines of the font and colour tables stay shorter than this.
constexpr size_t TableLineLimit = 255;
// Output is handed to the stream in pieces of about this size.
constexpr size_t FlushSize = 1 << 20;
// Twips per pixel for the page size, per millimetre for the margins, per
// pixel for cell edges and indents, and per pixel for row heights and
// spacing, as the Word readers lay them out.
constexpr Extended PageTwips = 15.02;
constexpr Extended MarginTwips = 56.48;
constexpr Extended CellTwips = 15.05;
constexpr Extended RowTwips = 13;
// The font size in half-points of a cell without text, at most.
constexpr int EmptyCellFontSize = 20;

// Parameters of RTF control words are whole numbers, so each measure is rounded here.
std::string Number(Extended value) { return std::to_string(vezRound(value)); }

// Pads to two places: 7 gives "07", 12 gives "12".
std::string RtfTwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The memo's lines joined by CR LF, without the last line's CR LF.
std::u16string MemoText(const TvezIEMText& memo)
{
    std::u16string text = memo.GetTextStr();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
        text.resize(text.size() - 2);
    return text;
}

// The characters left of a tagged text and the style of each, as the text
// object reads its tags; null records when a tag cannot be read, and the
// text then stands as it was typed.
struct TTaggedText {
    std::u16string Text;
    // Either empty or exactly as long as Text, entry i being the style of character i.
    std::vector<TvezHTMLTag> Tags;
};

// Takes text that is already escaped for RTF, so the characters added by escaping get a style
// record like the others and the two stay in step.
TTaggedText ReadTags(const TvezIEMObject& obj, const std::u16string& escaped)
{
    TTaggedText result { escaped, {} };
    if (!obj.Style)
        return result;
    const TFont& font = *obj.Style->Font;
    TvezHTMLTagsList list;
    // Characters outside the tags take their colour, size and style from these defaults, so they
    // are set before the text is expanded.
    list.SetDefaults(font.GetColor(), font.GetSize(), font.GetStyle());
    try {
        list.ExpandHTMLTags(result.Text);
    } catch (const Exception&) {
        return { escaped, {} };
    }
    for (int i = 0; i < list.Count(); ++i)
        for (int k = 0; k < list.GetItems(i).Count(); ++k)
            result.Tags.push_back(list.GetItems(i).GetItems(k));
    // TaggedText indexes the records by character position, so a differing count makes the whole
    // text fall back to untagged.
    if (result.Tags.size() != result.Text.size())
        return { escaped, {} };
    return result;
}

}

// Reached from every constructor through Init; the once flag makes the first call publish the
// properties and later ones do nothing.
void vezRegisterRTFExport()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using R = TvezRTFExport;
        // A byDefault of -1 publishes the property without a default value; 0 and 1 are recorded
        // as false and true.
        auto flag = [](const char* name, bool (R::*get)() const, void (R::*set)(bool), int byDefault) {
            TPropInfo info = MakeProperty(name, BooleanTypeInfo(), get, set);
            if (byDefault >= 0)
                info.Default = byDefault;
            PublishProperty(std::move(info));
        };
        flag("ExportPageBreaks", &R::GetExportPageBreaks, &R::SetExportPageBreaks, 1);
        flag("ExportPictures", &R::GetExportPictures, &R::SetExportPictures, 1);
        flag("OpenAfterExport", &R::GetOpenAfterExport, &R::SetOpenAfterExport, 0);
        flag("Wysiwyg", &R::GetWysiwyg, &R::SetWysiwyg, -1);
        PublishProperty(MakeProperty("Creator", StringTypeInfo(), &R::GetCreator, &R::SetCreator));
        flag("SuppressPageHeadersFooters", &R::GetSuppressPageHeadersFooters, &R::SetSuppressPageHeadersFooters, -1);
        // Static, since property records refer to their type by pointer and outlive this call. The
        // names are looked up by ordinal, so their order must follow the enumerators.
        static const TTypeInfo modes = EnumTypeInfo("TvezHeaderFooterMode", { "hfText", "hfPrint", "hfNone" });
        PublishProperty(MakeProperty("HeaderFooterMode", modes, &R::GetHeaderFooterMode, &R::SetHeaderFooterMode));
        RegisterClass(TClassRef::Of<TvezRTFExport>());
    });
}

TvezRTFExport::TvezRTFExport(TComponent* AOwner)
    : TvezCustomExportFilter(AOwner)
{
    Init();
}

TvezRTFExport::TvezRTFExport() { Init(); }

TvezRTFExport::~TvezRTFExport() = default;

void TvezRTFExport::Init()
{
    vezRegisterRTFExport();
    SetShowDialog(true);
    SetFilterDesc(vezResources().Get("8504"));
    SetDefaultExt(vezResources().Get("8505"));
}

std::string TvezRTFExport::GetDescription() const { return vezResources().Get("RTFexport"); }

// The dialog edits a copy of the options; the values are taken back whatever result it returns.
int TvezRTFExport::ShowModal()
{
    TvezRTFExportOptions options { FExportPictures, FExportPageBreaks, FWysiwyg, FOpenAfterExport, FHeaderFooterMode };
    const int result = TvezRTFExportDialog::Execute(*this, options);
    FExportPictures = options.ExportPictures;
    FExportPageBreaks = options.ExportPageBreaks;
    FWysiwyg = options.Wysiwyg;
    FOpenAfterExport = options.OpenAfterExport;
    FHeaderFooterMode = options.HeaderFooterMode;
    return result;
}

// Without a target no matrix is made, and the later steps return at once when they find none.
bool TvezRTFExport::Start()
{
    if (!TvezExportOutput::HasTarget(*this))
        return false;
    TvezIEMatrixOptions options;
    options.MergeDistance = FWysiwyg ? 0.5 : 10.0;
    options.FillEmptyCells = true;
    options.FillAtContentOrigin = true;
    // Rich text and HTML tags are kept as they are, because RewriteRichText and TaggedText turn
    // them into RTF themselves.
    options.RecogniseRichText = true;
    options.RichAsPlainText = false;
    options.FlattenHTMLTags = false;
    options.RotatedTextAsPicture = true;
    options.PageBackgroundAsPicture = false;
    options.ExportBackground = false;
    options.ExportNotPrintable = GetExportNotPrintable();
    FMatrix = std::make_unique<TvezIEMatrix>(options);
    // Colour and font numbers are positions in these lists, so each document has to start with
    // them empty.
    FColors.clear();
    FFonts.clear();
    FCharsets.clear();
    return true;
}

void TvezRTFExport::StartPage(TvezReportPage*, int)
{
    // The bands of the page before are gone with it: another band made at
    // the same address must not be taken for them.
    if (FMatrix) {
        FMatrix->SetPageHeader(nullptr);
        FMatrix->SetPageFooter(nullptr);
    }
}

void TvezRTFExport::ExportObject(TvezComponent* object)
{
    if (!FMatrix)
        return;
    // Bands carry no Printable flag: the page header and footer are always
    // announced, so that their objects are known as such.
    if (auto* header = dynamic_cast<TvezPageHeader*>(object)) {
        FMatrix->SetPageHeader(header);
        return;
    }
    if (auto* footer = dynamic_cast<TvezPageFooter*>(object)) {
        FMatrix->SetPageFooter(footer);
        return;
    }
    auto* view = dynamic_cast<TvezView*>(object);
    if (!view || !(view->GetPrintable() || GetExportNotPrintable()))
        return;
    // Memos are taken in any case; other views end up as pictures and are left out when pictures
    // are switched off.
    if (dynamic_cast<TvezCustomMemoView*>(view) || FExportPictures)
        FMatrix->AddObject(view);
}

void TvezRTFExport::FinishPage(TvezReportPage* page, int)
{
    if (!FMatrix)
        return;
    // A call without a page still enters one in the matrix, portrait and with zero size and
    // margins.
    if (!page) {
        FMatrix->AddPage(poPortrait, 0, 0, 0, 0, 0, 0);
        return;
    }
    FMatrix->AddPage(page->GetOrientation(), page->GetWidth(), page->GetHeight(), page->GetLeftMargin(),
        page->GetTopMargin(), page->GetRightMargin(), page->GetBottomMargin());
}

void TvezRTFExport::Finish()
{
    if (!FMatrix)
        return;
    // Runs on every way out, errors included. The rich texts are keyed by the addresses of the
    // matrix's objects, so they must not outlive it. As the guard is declared before the output,
    // the output is destroyed first.
    TScopeExit cleared([this] {
        FMatrix.reset();
        FProgress.reset();
        FColors.clear();
        FFonts.clear();
        FCharsets.clear();
        FRichTexts.clear();
        FBuffer.clear();
        FOutput = nullptr;
    });
    // Stopped or failed before the last page: no document is made of part
    // of the report, the file there stays as it was.
    if (GetAbandoned())
        return;
    // Thrown when the user cancels, so that a file of our own is left
    // unfinished as it unwinds: the old one stays.
    struct TCancelledExport { };
    TvezExportOutput output;
    bool written = false;
    try {
        // Done before the output is opened, so a failure here does not touch the target.
        FMatrix->Prepare();
        FProgress = std::make_unique<TvezPacedProgress>(dynamic_cast<TvezReport*>(GetReport()), GetShowProgress());
        FProgress->SetMessage(vezResources().Get("ProgressWait"));
        // A file not closed is dropped when the output goes, and the old
        // file stays as it was.
        output.Open(*this);
        FOutput = &output.Stream();
        WriteDocument();
        // Line flushes only when the buffer is full; the remainder has to go out before the output
        // is closed.
        Flush();
        // A cancelled pass returns quietly and WriteDocument still runs to its end, so the text
        // may look complete while rows are missing. This check keeps such a document from being
        // closed as finished.
        if (Cancelled())
            throw TCancelledExport();
        written = output.Close(false);
    } catch (const TCancelledExport&) {
        // Nothing written; the driver takes back what went into a stream.
        SetAbandoned(true);
        return;
    } catch (const Exception& e) {
        vezReportExportError(*this, e.Message());
        return;
    }
    // The file is opened only when Close reported success; the error and cancel paths have
    // returned by now.
    if (written && FOpenAfterExport)
        ShellOpen(output.FileName());
}

// Before the progress object exists nothing can have been cancelled.
bool TvezRTFExport::Cancelled() const { return FProgress && FProgress->GetTerminated(); }

// Empty text adds nothing, not even a line end.
void TvezRTFExport::Line(const std::string& text)
{
    if (text.empty())
        return;
    FBuffer += text;
    FBuffer += "\r\n";
    if (FBuffer.size() >= FlushSize)
        Flush();
}

void TvezRTFExport::Flush()
{
    FOutput->WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
}

// Numbers start at 1, because the colour table opens with an empty entry that takes number 0. The
// low byte is red, so 0x0000FF becomes \red255\green0\blue0; in the table. A colour first asked
// for after the table is written would get a number the table lacks, so RegisterObjects has to
// meet it beforehand.
int TvezRTFExport::ColorNumber(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    const std::string entry = "\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF)
        + "\\blue" + std::to_string((rgb >> 16) & 0xFF) + ";";
    auto it = std::find(FColors.begin(), FColors.end(), entry);
    if (it == FColors.end()) {
        FColors.push_back(entry);
        return static_cast<int>(FColors.size());
    }
    return static_cast<int>(it - FColors.begin()) + 1;
}

// Unlike colours, fonts are numbered from 0. Names are compared without regard to case and the
// first charset stays: "Arial" and then "ARIAL" both give 0. FFonts and FCharsets grow together,
// since WriteHeader reads them by the same index.
int TvezRTFExport::FontNumber(const std::string& name, int charset)
{
    for (size_t i = 0; i < FFonts.size(); ++i)
        if (SameText(FFonts[i], name))
            return static_cast<int>(i);
    FFonts.push_back(name);
    FCharsets.push_back(std::to_string(charset));
    return static_cast<int>(FFonts.size()) - 1;
}

// The order is fixed: numbering fills the tables that WriteHeader writes, and the passes use those
// numbers. WriteHeader also opens the document's group, which the last line closes.
void TvezRTFExport::WriteDocument()
{
    RegisterObjects();
    WriteHeader();
    if (FHeaderFooterMode == hfPrint) {
        Line("{\\header ");
        WritePass(TPass::Header);
        Line("}");
        Line("{\\footer ");
        WritePass(TPass::Footer);
        Line("}");
    }
    WritePass(TPass::Body);
    Line("}");
}

// Every colour and font the rows will name is numbered before the tables
// are written, those of tagged texts too.
void TvezRTFExport::RegisterObjects()
{
    TvezIEMatrix& m = *FMatrix;
    for (int r = 0; r < m.GetHeight(); ++r)
        for (int c = 0; c < m.GetWidth(); ++c) {
            TvezIEMObject* obj = m.GetObject(c, r);
            // An object that covers several cells turns up once for each. The -1 marks it as
            // handled here, and to WritePass the same -1 means not yet written.
            if (!obj || obj->ExportTag == -1)
                continue;
            obj->ExportTag = -1;
            if (!obj->Style)
                continue;
            ColorNumber(obj->Style->Color);
            ColorNumber(obj->Style->CellFrameColor);
            // A rich-text block's font part names its style's font too.
            if (obj->IsRichText)
                RewriteRichText(*obj);
            if (obj->IsText) {
                ColorNumber(obj->Style->Font->GetColor());
                FontNumber(obj->Style->Font->GetName(), obj->Style->Charset);
                // TaggedText later reads the tags from the same escaped text, so it meets just the
                // colours numbered here.
                if (obj->HTMLTags && !obj->IsRichText)
                    for (const TvezHTMLTag& tag : ReadTags(*obj, vezRTFEscape(MemoText(obj->Memo))).Tags)
                        ColorNumber(tag.FontColor);
            }
        }
}

void TvezRTFExport::WriteTable(const char* start, const std::vector<std::string>& entries)
{
    std::string line = start;
    for (const std::string& entry : entries) {
        // Lines break between entries, never inside one. With 250 characters waiting and an entry
        // of 30, the 250 are written and the entry begins the next line; an entry longer than the
        // limit stays whole on its own line.
        if (line.size() + entry.size() >= TableLineLimit) {
            Line(line);
            line = entry;
        } else {
            line += entry;
        }
    }
    Line(line + "}");
}

void TvezRTFExport::WriteHeader()
{
    Line("{\\rtf1\\ansi");
    std::vector<std::string> fonts;
    for (size_t i = 0; i < FFonts.size(); ++i)
        fonts.push_back("{\\f" + std::to_string(i) + "\\fcharset" + FCharsets[i] + " "
            + vezRTFText(Utf8ToUtf16(FFonts[i])) + "}");
    WriteTable("{\\fonttbl", fonts);
    // The semicolon after \colortbl is the empty entry 0, which is why ColorNumber counts from 1.
    WriteTable("{\\colortbl;", FColors);
    auto* report = dynamic_cast<TvezReport*>(GetReport());
    const std::string title = report ? report->GetReportOptions().GetName() : std::string();
    const TDateTimeParts now = DecodeDateTime(Now());
    Line("{\\info{\\title " + vezRTFText(Utf8ToUtf16(title)) + "}{\\author " + vezRTFText(Utf8ToUtf16(FCreator))
        + "}{\\creatim\\yr" + std::to_string(now.Year) + "\\mo" + RtfTwoDigits(now.Month) + "\\dy" + RtfTwoDigits(now.Day)
        + "\\hr" + RtfTwoDigits(now.Hour) + "\\min" + RtfTwoDigits(now.Minute) + "}}");
    // The first page's layout is written here; those of later pages follow their breaks in
    // WritePass.
    WriteSection(0);
}

// A page width of 800 becomes 800 * 15.02 = 12016 twips, and a margin of 10 becomes 10 * 56.48,
// rounded to 565.
void TvezRTFExport::WriteSection(int page)
{
    const TvezIEMatrix& m = *FMatrix;
    Line("\\pgwsxn" + Number(m.GetPageWidth(page) * PageTwips) + "\\pghsxn"
        + Number(m.GetPageHeight(page) * PageTwips) + "\\marglsxn" + Number(m.GetPageLMargin(page) * MarginTwips)
        + "\\margrsxn" + Number(m.GetPageRMargin(page) * MarginTwips) + "\\margtsxn"
        + Number(m.GetPageTMargin(page) * MarginTwips) + "\\margbsxn" + Number(m.GetPageBMargin(page) * MarginTwips));
    if (m.GetPageOrientation(page) == poLandscape)
        Line("\\lndscpsxn");
}

bool TvezRTFExport::TakesPart(const TvezIEMObject& obj, TPass pass) const
{
    switch (pass) {
    case TPass::Header:
        return obj.IsHeader;
    case TPass::Footer:
        return obj.IsFooter;
    case TPass::Body:
        break;
    }
    // Page headers and footers join the body rows only under hfText. Under hfPrint they have
    // passes of their own, and under hfNone no pass takes them.
    return !((obj.IsHeader || obj.IsFooter) && FHeaderFooterMode != hfText);
}

bool TvezRTFExport::RowIsEmpty(int row, TPass pass) const
{
    const TvezIEMatrix& m = *FMatrix;
    // Object 0 fills the cells nothing else covers. Neither it nor the objects whose parent it is
    // count as content, and nor does an object that this pass leaves out.
    const TvezIEMObject* fill = m.GetObjectById(0);
    for (int c = 0; c < m.GetWidth(); ++c) {
        const TvezIEMObject* obj = m.GetObject(c, row);
        if (obj && obj != fill && obj->Parent != fill && TakesPart(*obj, pass))
            return false;
    }
    return true;
}

void TvezRTFExport::WritePass(TPass pass)
{
    TvezIEMatrix& m = *FMatrix;
    int page = 0;
    // A row reaches from its own line to the next, so the last line only closes the row before it.
    for (int r = 0; r < m.GetHeight() - 1; ++r) {
        if (Cancelled())
            return;
        if (pass == TPass::Body && FExportPageBreaks && page < m.GetPagesCount()
            && m.GetYPosById(r) >= m.GetPageBreak(page)) {
            // Every page that ends here gets its break; an empty page
            // makes an empty section.
            while (page < m.GetPagesCount() && m.GetYPosById(r) >= m.GetPageBreak(page)) {
                // With two pages both breaking at 1000, the row at 1000 ends two sections. After
                // the last page no new layout is written, and page then equals the page count,
                // which stops further breaks.
                Line("\\pard\\sect");
                ++page;
                if (page < m.GetPagesCount())
                    WriteSection(page);
            }
            // The gap between two pages is left out; a row of content that
            // begins at the break is the next page's first.
            if (RowIsEmpty(r, pass))
                continue;
        }
        // A row 20 high gives \trrh260. A positive \trrh is a minimum, so the row can still grow
        // with its text.
        const int rowHeight = vezRound((m.GetYPosById(r + 1) - m.GetYPosById(r)) * RowTwips);
        std::string definition = "\\trrh" + std::to_string(rowHeight) + "\\trgaph15";
        std::string cells;
        // Cell edges are measured from column 1, as the outermost columns are not written. With
        // the origin at 40, an object at 100 that is 60 wide ends at 120 * 15.05 = 1806.
        const Extended origin = vezRound(m.GetXPosById(1));
        for (int c = 1; c < m.GetWidth() - 1; ++c) {
            int id = m.GetCell(c, r);
            TvezIEMObject* obj = m.GetObjectById(id);
            if (!obj || !TakesPart(*obj, pass))
                continue;
            int col = 0, row = 0, colSpan = 0, rowSpan = 0;
            m.GetObjectPos(id, col, row, colSpan, rowSpan);
            const std::string right = "\\cellx" + Number((obj->Left + obj->Width - origin) * CellTwips);
            // ExportTag tells what to do with an object: -1 is not yet written, otherwise it is
            // the last row that wrote it, plus one. An object over two columns in rows 4 and 5
            // writes its content in row 4 and sets 5, so its second column is passed over. In row
            // 5 the tag is not 6, so one continuation cell is written.
            if (obj->ExportTag == -1) {
                if (rowSpan > 1)
                    definition += "\\clvmgf";
                // Only the low 24 bits count, so 0x1FFFFFFF is taken for white as well as
                // 0xFFFFFF, and neither gets shading.
                if (obj->Style && obj->Style->Color % 0x1000000 != 0xFFFFFF)
                    definition += "\\clcbpat" + std::to_string(ColorNumber(obj->Style->Color));
                const TvezVAlign align = obj->Style ? obj->Style->VAlign : vaTop;
                definition += align == vaBottom ? "\\clvertalb" : align == vaCenter ? "\\clvertalc" : "\\clvertalt";
                if (obj->Style)
                    definition += BorderWords(*obj->Style);
                definition += "\\cltxlrtb" + right;
                cells += CellContent(*obj, rowHeight);
                obj->ExportTag = r + 1;
            } else if (rowSpan > 1 && obj->ExportTag != r + 1) {
                // A continuation of the merged cell repeats the borders and the right edge, but
                // its content is empty.
                definition += "\\clvmrg";
                if (obj->Style)
                    definition += BorderWords(*obj->Style);
                definition += "\\cltxlrtb" + right;
                // The small font keeps the empty paragraph from stretching a low row: a height of
                // 260 gives \fs17, and from 300 upwards it stays at 20.
                cells += "{\\fs" + std::to_string(std::min(rowHeight / 15, EmptyCellFontSize)) + "\\cell}";
                obj->ExportTag = r + 1;
            }
        }
        // A row where this pass wrote no cell is dropped, such as a body row during the header
        // pass.
        if (cells.empty())
            continue;
        Line("\\trowd" + definition + "\\pard\\intbl");
        // Added directly, since the cells need no line end of their own; the Line call after it
        // checks whether the buffer is full.
        FBuffer += cells;
        Line("\\pard\\intbl{\\trowd" + definition + "\\row}");
    }
}

// The same width, colour and line kind serve every side that is set, and with no side set the
// result is empty. A width of 1.5 gives \brdrw30. A style that is neither solid nor double is
// drawn with small dashes.
std::string TvezRTFExport::BorderWords(const TvezIEMStyle& style)
{
    const std::string width = "\\brdrs\\brdrw" + Number(style.CellFrameWidth * 20);
    const std::string color = "\\brdrcf" + std::to_string(ColorNumber(style.CellFrameColor));
    std::string kind;
    if (style.CellFrameStyle == TvezFrameStyle::fsDouble)
        kind = "\\brdrdb";
    else if (style.CellFrameStyle != TvezFrameStyle::fsSolid)
        kind = "\\brdrdashsm";
    const std::string side = width + color + kind;
    std::string out;
    if (style.CellFrameSides & ftTop)
        out += "\\clbrdrt" + side;
    if (style.CellFrameSides & ftLeft)
        out += "\\clbrdrl" + side;
    if (style.CellFrameSides & ftBottom)
        out += "\\clbrdrb" + side;
    if (style.CellFrameSides & ftRight)
        out += "\\clbrdrr" + side;
    return out;
}

std::string TvezRTFExport::CellContent(TvezIEMObject& obj, int rowHeight)
{
    if (obj.IsText)
        return TextContent(obj, rowHeight);
    // A picture block without a drawing keeps its cell, empty.
    if (FExportPictures && obj.Image && !obj.Image->Empty())
        return vezRTFPicture(*obj.Image, obj.Width, obj.Height);
    return {};
}

std::string TvezRTFExport::TextContent(const TvezIEMObject& obj, int rowHeight)
{
    // A block without a style (a dialog control's) is written plain.
    std::unique_ptr<TvezIEMStyle> plain;
    if (!obj.Style)
        plain = std::make_unique<TvezIEMStyle>();
    const TvezIEMStyle& style = obj.Style ? *obj.Style : *plain;
    const TFont& font = *style.Font;
    const std::u16string memo = MemoText(obj.Memo);
    std::string text;
    if (obj.IsRichText) {
        // RegisterObjects has normally stored the rewritten text under this object's address;
        // otherwise the memo's own characters go in as they are.
        const auto rewritten = FRichTexts.find(&obj);
        text = rewritten != FRichTexts.end() ? rewritten->second : Utf8ToCp1251(Utf16ToUtf8(memo));
    }
    else if (obj.HTMLTags)
        text = TaggedText(obj, vezRTFEscape(memo));
    else
        text = vezRTFText(memo);

    // RTF counts font sizes in half-points, so size 10 is \fs20. An empty memo takes its size from
    // the row height instead, so that it does not force the row higher.
    const int fontSize = memo.empty() ? std::min(rowHeight / 15, EmptyCellFontSize) : font.GetSize() * 2;
    std::string fontPart = "\\f" + std::to_string(FontNumber(font.GetName(), style.Charset)) + "\\fs"
        + std::to_string(fontSize);
    const TFontStyles styles = font.GetStyle();
    if (styles & fsItalic)
        fontPart += "\\i";
    if (styles & fsBold)
        fontPart += "\\b";
    if (styles & fsUnderline)
        fontPart += "\\ul";
    fontPart += "\\cf" + std::to_string(ColorNumber(font.GetColor()));

    std::string paragraph;
    // Blank cells get no spacing or indents, which could only make their row taller.
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
        // \expndtw takes twips and \expnd quarter-points of 5 twips each: a spacing of 2 gives 30
        // and 6.
        const int spacing = vezRound(style.CharSpacing * 15);
        paragraph = "\\sb" + Number(style.GapY * RowTwips) + "\\li" + Number(style.GapX / 2 * CellTwips) + "\\fi"
            + Number(style.ParagraphGap * CellTwips) + "\\expnd" + std::to_string(spacing / 5) + "\\expndtw"
            + std::to_string(spacing) + "\\sl" + Number((font.GetSize() + style.LineSpacing - 2) * RowTwips)
            + "\\slmult0";
        if (style.WordBreak)
            paragraph += "\\hyphauto1\\hyphcaps1";
    }
    // Alignments other than right and centre are written as left.
    const char* align = style.HAlign == haRight ? "\\qr" : style.HAlign == haCenter ? "\\qc" : "\\ql";
    std::string content = align + ("{" + fontPart + paragraph + " " + text + "\\cell}");
    // The paragraph end that rich text closes with ends the cell instead.
    const std::string tail = "\\par\r\n\\cell";
    // Without this the cell would show an extra empty line at its end. The search goes on from the
    // replacement, so only the final paragraph end is dropped and blank paragraphs before it stay.
    for (size_t at = 0; (at = content.find(tail, at)) != std::string::npos;)
        content.replace(at, tail.size(), "\\cell");
    return content;
}

std::string TvezRTFExport::TaggedText(const TvezIEMObject& obj, const std::u16string& escaped)
{
    const TTaggedText tagged = ReadTags(obj, escaped);
    if (tagged.Tags.empty())
        return vezRTFEncode(escaped) + "\\plain";
    TColor color = obj.Style ? obj.Style->Color : clTransparent;
    TFontStyles current = 0;
    std::string out;
    for (size_t i = 0; i < tagged.Text.size(); ++i) {
        const TvezHTMLTag& tag = tagged.Tags[i];
        // Writes a control word only where a style begins or ends, so a run of bold characters
        // gets one \b before it and one \b0 after it.
        auto change = [&](TFontStyles flag, const char* on, const char* off) {
            if ((tag.FontStyle & flag) && !(current & flag))
                out += on;
            else if (!(tag.FontStyle & flag) && (current & flag))
                out += off;
        };
        change(fsBold, "\\b ", "\\b0 ");
        change(fsItalic, "\\i ", "\\i0 ");
        change(fsUnderline, "\\ul ", "\\ul0 ");
        current = tag.FontStyle;
        if (tag.FontColor != color) {
            out += "\\cf" + std::to_string(ColorNumber(tag.FontColor)) + " ";
            color = tag.FontColor;
        }
        // Encoded one character at a time, so that the control words for a change of style can
        // stand between two characters.
        out += vezRTFEncode(std::u16string_view(tagged.Text).substr(i, 1));
    }
    return out + "\\plain";
}

// The callbacks enter the text's own fonts and colours into the document's tables, so its
// references fit this document and not the one it came from. A font first met here is entered with
// charset 1.
void TvezRTFExport::RewriteRichText(TvezIEMObject& obj)
{
    FRichTexts[&obj] = vezRTFRichCellText(
        Utf8ToCp1251(Utf16ToUtf8(obj.Memo.GetTextStr())), [this](const std::string& name) { return FontNumber(name, 1); },
        [this](TColor color) { return ColorNumber(color); });
}
