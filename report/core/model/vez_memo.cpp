/*
 * Fills, measures, splits and draws blocks of report text. The memo's lines are both template and
 * result: GetData writes a field's value or the expanded expressions over them, so BeforePrint and
 * AfterPrint keep and restore the template around it. Measuring, splitting and drawing go through
 * a layout engine shared with other objects, hence the lock around each use and the fixed order of
 * look, dimensions and text before it is asked for anything. Page count and copy name are filled
 * in as late as drawing, and Diff writes each printed part as a delta.
 */
#include "report/core/model/vez_memo.h"

#include "platform/core/classic_date_format.h"
#include "platform/core/float_text.h"
#include "platform/core/format.h"
#include "platform/core/format_settings.h"
#include "platform/core/scope_exit.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"
#include "platform/gdi/canvas.h"
#include "platform/rtti/object_cast.h"
#include "platform/variant/variant_ops.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_serializer.h"
#include "report/core/model/vez_styles.h"
#include "report/core/model/vez_variables.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/unicode.h"
#include "report/core/text/vez_utils.h"
#include "report/core/xml/xml_text.h"

#include <climits>
#include <cmath>

namespace {

// The area text is measured in when its width is free.
const TRect FreeArea = Rect(0, 0, 10000, 10000);
// The longest closing delimiter and format part a template may give.
constexpr size_t MaxPartLength = 255;

// The first occurrence of an ASCII macro in text, letter case aside.
size_t FindMacro(const std::string& text, const std::string& macro)
{
    // Only the text is folded to capitals, so macro has to be passed in capitals to be found.
    return AnsiUpperCase(text).find(macro);
}

std::string Bool(bool value) { return value ? "1" : "0"; }

// The text without its last CR LF, as deltas and templates carry it.
std::u16string WithoutFinalBreak(std::u16string text)
{
    // GetText ends each line with a break, the last one too. One break at most is taken off:
    // "a\r\n\r\n" becomes "a\r\n", so a blank last line survives.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
        text.resize(text.size() - 2);
    return text;
}

}

TvezCustomMemoView::TvezCustomMemoView(TComponent* AOwner)
    : TvezStretcheable(AOwner)
    , FDisplayFormat(std::make_unique<TvezFormat>())
    , FHighlight(std::make_unique<TvezHighlight>())
    , FMemo(std::make_unique<TWideStrings>())
{
    vezRegisterMemoClasses();
    SetObjectStyle(GetObjectStyle() & ~csDefaultDiff);
}

// Signs off from the target, which would otherwise go on notifying a destroyed object when it is
// freed itself.
TvezCustomMemoView::~TvezCustomMemoView() { SetFlowTo(nullptr); }

std::string TvezCustomMemoView::GetDescription() const { return vezResources().Get("obText"); }

void TvezCustomMemoView::SetFlowTo(TvezCustomMemoView* value)
{
    if (FFlowTo == value)
        return;
    // The old target is released before the pointer changes, as afterwards there is no way to
    // reach it. The free notification asked of the new one is what lets Notification clear the
    // pointer.
    if (FFlowTo)
        FFlowTo->RemoveFreeNotification(this);
    FFlowTo = value;
    if (FFlowTo)
        FFlowTo->FreeNotification(this);
}

void TvezCustomMemoView::Notification(TComponent* component, TOperation operation)
{
    TvezStretcheable::Notification(component, operation);
    // Sets the field directly instead of calling SetFlowTo, since the target is on its way out and
    // needs no signing off.
    if (operation == TOperation::opRemove && component == FFlowTo)
        FFlowTo = nullptr;
}

void TvezCustomMemoView::SetStyle(const std::string& name)
{
    FStyle = name;
    if (TvezReportLink* report = GetReport())
        ApplyStyle(report->FindStyle(name));
}

void TvezCustomMemoView::ApplyStyle(const TvezStyleItem* style)
{
    if (!style)
        return;
    SetColor(style->GetColor());
    SetFont(style->GetFont());
    SetFrame(style->GetFrame());
}

TvezDrawText& TvezCustomMemoView::DrawTextEngine() const
{
    TvezReportLink* report = GetReport();
    return report ? report->GetDrawText() : vezDrawText();
}

void TvezCustomMemoView::BeforePrint()
{
    TvezStretcheable::BeforePrint();
    // GetData replaces the text with its result. Without this copy "Sum: [x]" would stay "Sum: 5"
    // after the first record, with no expression left to expand for the next. A data field needs
    // no copy, as its text is read anew each time.
    if (!IsDataField())
        FSavedText = GetText();
}

void TvezCustomMemoView::AfterPrint()
{
    if (!IsDataField())
        SetText(FSavedText);
    TvezStretcheable::AfterPrint();
}

// ----- data -----------------------------------------------------------------

bool TvezCustomMemoView::IsZero(const TVariant& value) const
{
    // A string is not a zero even when it reads "0", so HideZeros leaves such text visible.
    if (VarIsStr(value) || VarIsNull(value) || VarIsArray(value))
        return false;
    try {
        return VarCmp(value, TVariant(0), TVarCmp::opEq);
    } catch (const Exception&) {
        // A value that cannot be compared with a number counts as not zero and is printed.
        return false;
    }
}

void TvezCustomMemoView::GetData()
{
    TvezStretcheable::GetData();
    TvezReportLink* report = GetReport();
    if (IsDataField()) {
        TvezDataSet* source = GetDataSet();
        const std::string& field = GetDataField();
        // Blob text goes into the memo directly, past the display format and the hiding of zeros.
        if (source->IsBlobField(field)) {
            source->AssignBlobTo(field, FMemo.get());
        } else {
            FCurrentValue = source->GetValue(field);
            std::u16string text = FDisplayFormat->GetKind() == TvezFormatKind::fkText
                ? UTF8Decode(source->GetDisplayText(field))
                : FormatData(FCurrentValue);
            // Only the text is dropped. FCurrentValue stays 0, so the report and the highlight
            // condition still work with the real value.
            if (FHideZeros && IsZero(FCurrentValue))
                text.clear();
            SetText(text);
        }
    } else if (FAllowExpressions) {
        ExpandExpressions();
    }
    // Handed over before the highlight condition is calculated, so that a condition referring to
    // the object's value meets this one and not the one before.
    if (report)
        report->SetLocalValue(FCurrentValue);
    // Switched off first, so that a highlight from the previous record does not linger when there
    // is no condition or no report.
    FHighlight->SetActive(false);
    if (!FHighlight->GetCondition().empty() && report)
        FHighlight->SetActive(report->Calc(FHighlight->GetCondition()).AsBoolean());
    if (FSuppressRepeated) {
        // The final text is compared, after formatting and expansion. A cleared repeat leaves
        // FLastPrintedText alone, so A, A, A, B prints A, blank, blank, B. The field starts as
        // Null, which is no string, so the first text is printed in any case.
        const TVariant text(GetText());
        if (VarIsStr(FLastPrintedText) && VarCmp(FLastPrintedText, text, TVarCmp::opEq))
            FMemo->Clear();
        else
            FLastPrintedText = text;
    }
    if (FFlowTo) {
        // Runs after the repeat check, so a suppressed text passes nothing on. DrawPart keeps what
        // fits in this object and leaves the rest in FPartText.
        InitPart();
        DrawPart();
        FFlowTo->SetText(FPartText);
        // The text passed on has already been expanded. With expressions left on, brackets that
        // came out of a value would be calculated again in the target.
        FFlowTo->SetAllowExpressions(false);
    }
}

void TvezCustomMemoView::ExpandExpressions()
{
    // With no report to calculate with, the expressions stay readable in the text instead of
    // turning into blanks.
    if (!GetReport())
        return;
    // A pair without its comma, or with either side empty, has an empty
    // delimiter, which would match everywhere: the text stays as typed.
    const size_t comma = FExpressionDelimiters.find(',');
    if (comma == std::string::npos)
        return;
    // Delimiters may be longer than one character: "<%,%>" gives "<%" and "%>".
    const std::u16string open = UTF8Decode(FExpressionDelimiters.substr(0, comma));
    const std::u16string close = UTF8Decode(FExpressionDelimiters.substr(comma + 1, MaxPartLength));
    if (open.empty() || close.empty())
        return;
    std::u16string text = GetText();
    if (text.find(open) == std::u16string::npos)
        return;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(open, from);
        if (at == std::u16string::npos)
            break;
        // 1-based: end comes back as the opening delimiter, start as the
        // last character of the closing one; start stays 0 without a pair,
        // where the expansion ends.
        int start = 0;
        int end = static_cast<int>(at) + 1;
        const std::u16string inner = vezGetBrackedVariableW(text, open, close, start, end);
        if (start == 0)
            break;
        if (inner.empty()) {
            // An empty pair stays in the text. start is the 1-based last character of the closing
            // delimiter, which is also the 0-based index just after it: in "a[]b" it is 3, and the
            // search goes on at "b".
            from = static_cast<size_t>(start);
            continue;
        }
        const std::u16string value = CalcAndFormat(inner);
        // In "a[x]b" end is 2 and start is 4, so 4 - 2 + 1 = 3 characters from index 1, the whole
        // "[x]", give way to the value.
        text.replace(static_cast<size_t>(end - 1), static_cast<size_t>(start - end + 1), value);
        // The search resumes behind the inserted value. Delimiters inside a value are therefore
        // not expanded, which also keeps a value containing its own expression from looping
        // forever.
        from = static_cast<size_t>(end - 1) + value.size();
    }
    SetText(text);
}

std::u16string TvezCustomMemoView::CalcAndFormat(const std::u16string& expression)
{
    std::u16string calculated = expression;
    std::string formatPart;
    // "Price #n%2.2f" splits into the expression "Price" and the format part "n%2.2f", whose first
    // letter picks the kind and whose rest is the pattern.
    const size_t mark = expression.find(u" #");
    // A ")" after the mark means it stood inside a call's argument: the
    // whole is the expression.
    if (mark != std::u16string::npos && expression.find(u')', mark + 2) == std::u16string::npos) {
        calculated = expression.substr(0, mark);
        formatPart = Utf8Encode(expression.substr(mark + 2));
    }
    // A format given in the expression goes into this local one, so the object's DisplayFormat
    // stays as it is for the other expressions.
    TvezFormat scratch;
    if (!formatPart.empty()) {
        switch (formatPart[0]) {
        case 'N':
        case 'n': {
            // The last ",", "-" or "." names the decimal separator. In a
            // printf pattern each becomes its ".", in a float pattern ("#"
            // in it) "," groups thousands and "." is the decimal point,
            // so that pattern is kept as written.
            scratch.SetKind(TvezFormatKind::fkNumeric);
            const bool floatPattern = formatPart.find('#') != std::string::npos;
            // "n%2,2f" sets "," as separator and becomes "n%2.2f", so 3.5 comes out as "3,50".
            // "n#,##0.00" keeps its text and ends with "." as separator, the last one met.
            for (char& c : formatPart)
                if (c == ',' || c == '-' || c == '.') {
                    scratch.SetDecimalSeparator(std::string(1, c));
                    if (!floatPattern)
                        c = '.';
                }
            break;
        }
        case 'D':
        case 'd':
        case 'T':
        case 't':
            scratch.SetKind(TvezFormatKind::fkDateTime);
            break;
        case 'B':
        case 'b':
            scratch.SetKind(TvezFormatKind::fkBoolean);
            break;
        // An unknown letter leaves the kind at the format's default, yet it is still cut off the
        // pattern below.
        default:
            break;
        }
        scratch.SetFormatStr(formatPart.substr(1, MaxPartLength));
    }
    const std::string name = Utf8Encode(calculated);
    // These two are not calculated here. The bracketed macro is put back into the text, where
    // ExtractMacros finds it once the page count and copy number have been set. ExpandExpressions
    // steps over inserted values, so it does not take the macro for a new expression.
    if (SameText(name, "TOTALPAGES#"))
        FCurrentValue = TVariant("[TotalPages#]");
    else if (SameText(name, "COPYNAME#"))
        FCurrentValue = TVariant("[CopyName#]");
    else if (TvezReportLink* report = GetReport())
        FCurrentValue = report->Calc(name);
    else
        FCurrentValue = Null();
    // Returns no text but leaves the zero in FCurrentValue for GetData to hand to the report.
    if (FHideZeros && IsZero(FCurrentValue))
        return {};
    return FormatData(FCurrentValue, formatPart.empty() ? nullptr : &scratch);
}

std::u16string TvezCustomMemoView::FormatData(const TVariant& value, const TvezFormat* format) const
{
    const TvezFormat& f = format ? *format : *FDisplayFormat;
    if (VarIsNull(value))
        return {};
    if (f.GetKind() == TvezFormatKind::fkText)
        return VarToWideStr(value);
    const std::string& pattern = f.GetFormatStr();
    try {
        std::string result;
        switch (f.GetKind()) {
        case TvezFormatKind::fkNumeric: {
            // The pattern's characters choose the conversion: "#" means a float pattern, otherwise
            // a "d" means an integer printf pattern, and anything else prints a double. "#" is
            // tested first, so a float pattern may contain a "d".
            if (pattern.find('#') != std::string::npos) {
                result = FormatFloat(pattern, value.AsDouble());
            } else if (pattern.find('d') != std::string::npos) {
                // The value as a 32-bit integer: one beyond it is no fit.
                const double number = value.AsDouble();
                // Written as a negated range so that a NaN fails too. The half on either side
                // admits what still rounds into 32 bits: 2147483647.4 passes, 2147483648 does not.
                // The throw ends in the handler below, which prints the plain value.
                if (!(number > INT32_MIN - 0.5 && number < INT32_MAX + 0.5))
                    throw EConvertError(VarToStr(value) + " is not a valid integer value");
                result = Format(pattern, { static_cast<int64_t>(Round(number)) });
            } else {
                result = Format(pattern, { value.AsDouble() });
            }
            const std::string& separator = f.GetDecimalSeparator();
            const std::string& system = FormatSettings().DecimalSeparator;
            // Formatting used the system separator, which is exchanged afterwards: with "." as the
            // system's and "," chosen, "1234.50" becomes "1234,50". The search moves on past each
            // replacement. A chosen separator that is not exactly one character is ignored.
            if (separator.size() == 1 && separator != system && !system.empty())
                for (size_t at = result.find(system); at != std::string::npos;
                     at = result.find(system, at + separator.size()))
                    result.replace(at, system.size(), separator);
            break;
        }
        case TvezFormatKind::fkDateTime:
            result = FormatDateTimeClassic(pattern, VarAsType(value, varDate).AsDouble());
            break;
        case TvezFormatKind::fkBoolean: {
            // The false text stands before the comma and the true text after it: "No,Yes" prints
            // "Yes" for true. Without a comma the pattern is the true text and false prints
            // nothing.
            const size_t comma = pattern.find(',');
            if (VarCmp(value, TVariant(true), TVarCmp::opEq))
                result = comma == std::string::npos ? pattern : pattern.substr(comma + 1, MaxPartLength);
            else
                result = comma == std::string::npos ? std::string() : pattern.substr(0, comma);
            break;
        }
        default:
            return VarToWideStr(value);
        }
        return UTF8Decode(result);
    } catch (const Exception& error) {
        // The failure is noted under the object's name and goes no further, so a pattern that does
        // not suit one value does not break off the printing.
        if (TvezReportLink* report = GetReport())
            report->GetErrors().Add(GetName() + ": " + error.what());
        return VarToWideStr(value);
    }
}

std::string TvezCustomMemoView::GetComponentText() const
{
    std::string text = Utf8Encode(GetText());
    if (FAllowExpressions) {
        // This macro has no "#", unlike the one ExtractMacros replaces, hence 12 characters here
        // and 13 there. Only the returned copy changes, the memo keeps its text.
        const size_t at = FindMacro(text, "[TOTALPAGES]");
        if (at != std::string::npos)
            text.replace(at, 12, std::to_string(FMacroTotalPages));
    }
    return text;
}

void TvezCustomMemoView::ExtractMacros()
{
    if (!FAllowExpressions)
        return;
    const std::u16string wide = GetText();
    // Both macros open with a bracket: a text without one holds neither.
    if (wide.find(u'[') == std::u16string::npos)
        return;
    std::string text = Utf8Encode(wide);
    bool found = false;
    // The first occurrence is replaced, letter case aside. The second macro is searched for
    // afterwards in the changed text, because a page count of another length than the macro shifts
    // all that follows.
    size_t at = FindMacro(text, "[TOTALPAGES#]");
    if (at != std::string::npos) {
        text.replace(at, 13, std::to_string(FMacroTotalPages));
        found = true;
    }
    at = FindMacro(text, "[COPYNAME#]");
    if (at != std::string::npos) {
        // Copy 2 takes the global variable "CopyName2". IndexOf is asked first, so a name that was
        // not set gives an empty text.
        const std::string name = "CopyName" + std::to_string(FMacroCopyNo);
        TvezVariables& variables = vezGlobalVariables();
        const std::string copy = variables.IndexOf(name) >= 0 ? VarToStr(variables.GetVariable(name)) : std::string();
        text.replace(at, 11, copy);
        found = true;
    }
    // The result is written into the memo for good: the replaced macro is gone, and a later change
    // of the page count no longer shows in this object.
    if (found)
        SetText(UTF8Decode(text));
}

// ----- layout ---------------------------------------------------------------

Extended TvezCustomMemoView::AdjustCalcHeight() const { return FrameAndGaps(FGapY, ftTop, ftBottom); }

Extended TvezCustomMemoView::AdjustCalcWidth() const { return FrameAndGaps(FGapX, ftLeft, ftRight); }

Extended TvezCustomMemoView::FrameAndGaps(Extended gap, unsigned first, unsigned second) const
{
    const TvezFrame& frame = GetFrame();
    const Extended w = frame.GetWidth();
    Extended result = 2 * gap;
    // Same shares as in TextRectAt, which must stay in step or measured text would not fit its
    // area. With a gap of 2, a width of 3 and both sides framed the sum is 4 + 1 + 1.5 = 6.5.
    if (frame.GetTyp() & first)
        result += (w - 1) / 2;
    if (frame.GetTyp() & second)
        result += w / 2;
    if (frame.GetDropShadow())
        result += frame.GetShadowWidth();
    return result;
}

TRect TvezCustomMemoView::TextRectAt(Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) const
{
    TRect r = DeviceRect(scaleX, scaleY, offsetX, offsetY);
    const TvezFrame& frame = GetFrame();
    const Extended w = frame.GetWidth();
    const TvezFrameTypes typ = frame.GetTyp();
    // The frame line is centred on the object's edge, so only its inner half takes room from the
    // text. At scale 1 a left line of width 1 takes (1 - 1) / 2 = 0 pixels and one of width 3
    // takes 1.
    if (typ & ftLeft)
        r.Left += vezRound((scaleX * w - 1) / 2);
    if (typ & ftRight)
        r.Right -= vezRound(scaleX * w / 2);
    if (typ & ftTop)
        r.Top += vezRound((scaleY * w - 1) / 2);
    if (typ & ftBottom)
        r.Bottom -= vezRound(scaleY * w / 2);
    const int gx = vezRound(scaleX * FGapX);
    const int gy = vezRound(scaleY * FGapY);
    return Rect(r.Left + gx, r.Top + gy, r.Right - gx + 1, r.Bottom - gy + 1);
}

void TvezCustomMemoView::BeginDraw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX,
    Extended offsetY)
{
    TvezStretcheable::BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
    FTextRect = TextRectAt(scaleX, scaleY, offsetX, offsetY);
}

void TvezCustomMemoView::SetLayoutLook(TvezDrawText& engine)
{
    // The highlight's font is handed to the layout without touching the object's own font, so it
    // needs no restoring. As measuring passes here too, GetData must have decided the highlight
    // before the size is asked for.
    engine.SetFont(FHighlight->GetActive() ? FHighlight->GetFont() : GetFont());
    engine.SetOptions(FWordWrap, FAllowHTMLTags, FRTLReading, FWordBreak, FClipped, FWysiwyg, FRotation);
    engine.SetGaps(FParagraphGap, FCharSpacing, FLineSpacing);
}

void TvezCustomMemoView::SetDrawParams(TvezDrawText& engine, Extended scaleX, Extended scaleY, Extended offsetX,
    Extended offsetY)
{
    SetLayoutLook(engine);
    if (FAutoWidth && !GetIsDesigning()) {
        // The text is measured at scale 1 in the free area, where the object's present width
        // cannot make it wrap. In the designer the width stays as the user set it.
        engine.SetDimensions(1, 1, 1, FreeArea, FreeArea);
        engine.SetText(*FMemo);
        const Extended oldWidth = GetWidth();
        const Extended newWidth = engine.CalcWidth() + AdjustCalcWidth();
        SetWidth(newWidth);
        // The aligned edge stays in place. With Left 100 and Width 50 growing to 80, right
        // alignment moves Left to 70 and keeps the right edge at 150; centring moves it to 85 and
        // keeps the middle at 125.
        if (FHAlign == haRight)
            SetLeft(GetLeft() + oldWidth - newWidth);
        else if (FHAlign == haCenter)
            SetLeft(GetLeft() + (oldWidth - newWidth) / 2);
        // Siblings may be aligned to this object, so they are laid out again once its width and
        // position have changed.
        if (TvezComponent* parent = GetParent())
            parent->AlignChildren();
    }
    // Worked out only now, because the block above may have moved and resized the object.
    const TRect scaled = TextRectAt(scaleX, scaleY, offsetX, offsetY);
    // Stored at scale 1 without offset, whereas BeginDraw stores the area at the drawing scale.
    // What GetTextRect returns depends on which of them ran last.
    FTextRect = TextRectAt(1, 1, 0, 0);
    // A scale left over from printing would otherwise carry over into drawing on screen.
    if (!GetIsPrinting())
        FPrinterScale = 1;
    engine.SetDimensions(scaleX, scaleY, FPrinterScale, FTextRect, scaled);
    // Given again after the final dimensions, since an object of free width was last laid out in
    // the free area.
    engine.SetText(*FMemo);
    engine.SetParaBreaks(FFirstParaBreak, FLastParaBreak);
}

void TvezCustomMemoView::Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    TvezDrawText& engine = DrawTextEngine();
    // Macros are replaced only outside the designer, where doing so would overwrite the user's
    // template.
    if (!GetIsDesigning()) {
        ExtractMacros();
    } else if (IsDataField()) {
        // The design view shows the field the object is bound to.
        SetText(u"[" + UTF8Decode(GetDataSet()->GetUserName()) + u".\"" + UTF8Decode(GetDataField()) + u"\"]");
    }
    const TColor color = GetColor();
    engine.Lock();
    // Runs on every way out, an exception included: the shared layout must not stay locked, nor
    // the highlight's colour remain as the object's own.
    TScopeExit restore([&] {
        engine.Unlock();
        SetColor(color);
    });
    if (FHighlight->GetActive())
        SetColor(FHighlight->GetColor());
    // Comes before the base class draws, because free width changes the object's size and the
    // background and frame have to follow it. The highlight's colour is set before that for the
    // same reason.
    SetDrawParams(engine, scaleX, scaleY, offsetX, offsetY);
    TvezStretcheable::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    // Drawn after the background, which would cover the lines, and before the text, which goes on
    // top. Rotated text gets none, as the lines are horizontal.
    if (FUnderlines && FRotation == 0)
        DrawUnderlines(engine);
    engine.DrawText(canvas, FHAlign, FVAlign);
}

void TvezCustomMemoView::DrawUnderlines(TvezDrawText& engine)
{
    // A step below one device pixel (a negative line spacing, a tiny
    // scale) would never get past the bottom.
    const Extended step = engine.LineHeight() * GetScaleY();
    // The negated test turns away a NaN as well.
    if (!(step >= 1))
        return;
    TCanvas& canvas = Canvas();
    TPen& pen = canvas.GetPen();
    pen.SetColor(GetFrame().GetColor());
    pen.SetWidth(GetDeviceFrameWidth());
    pen.SetStyle(psSolid);
    pen.SetMode(pmCopy);
    // The first line lies one step below the start of the text: with the default gap 1 and spacing
    // 2 the extra offset is 1 - 2 + 1 = 0. The sum is kept in fractions and rounded per row, so a
    // step of 10.4 does not drift over many lines.
    for (Extended y = GetY() + (FGapY - FLineSpacing + 1) * GetScaleY() + step; y < GetY1(); y += step) {
        const int row = vezDeviceRound(y);
        canvas.MoveTo(GetX(), row);
        canvas.LineTo(GetX1(), row);
    }
}

Extended TvezCustomMemoView::CalcHeight()
{
    TvezDrawText& engine = DrawTextEngine();
    engine.Lock();
    TScopeExit unlock([&] { engine.Unlock(); });
    SetLayoutLook(engine);
    // With free width lines end only where the text breaks or at the free area's edge. Otherwise
    // the text is wrapped in the object's present width, so the width must be settled before the
    // height is asked for.
    if (FAutoWidth) {
        engine.SetDimensions(1, 1, 1, FreeArea, FreeArea);
    } else {
        FTextRect = TextRectAt(1, 1, 0, 0);
        engine.SetDimensions(1, 1, 1, FTextRect, FTextRect);
    }
    engine.SetText(*FMemo);
    return vezRound(engine.CalcHeight() + AdjustCalcHeight());
}

Extended TvezCustomMemoView::CalcWidth()
{
    TvezDrawText& engine = DrawTextEngine();
    engine.Lock();
    TScopeExit unlock([&] { engine.Unlock(); });
    SetLayoutLook(engine);
    // The free area is used whatever AutoWidth says, so the answer is the width the text would
    // like, not the one it has. The object itself is not resized.
    engine.SetDimensions(1, 1, 1, FreeArea, FreeArea);
    engine.SetText(*FMemo);
    return vezRound(engine.CalcWidth() + AdjustCalcWidth());
}

std::u16string TvezCustomMemoView::WrapText(bool wrapped)
{
    TvezDrawText& engine = DrawTextEngine();
    engine.Lock();
    TScopeExit unlock([&] { engine.Unlock(); });
    SetLayoutLook(engine);
    FTextRect = TextRectAt(1, 1, 0, 0);
    engine.SetDimensions(1, 1, 1, FTextRect, FTextRect);
    engine.SetText(*FMemo);
    return wrapped ? engine.GetWrappedText() : TvezDrawText::DeleteTags(GetText());
}

void TvezCustomMemoView::InitPart()
{
    // Must precede the first DrawPart, which prints from FPartText and not from the memo; a
    // remainder of an earlier text would come out otherwise. Clearing the flags makes the text
    // start and end as whole paragraphs.
    FPartText = GetText();
    FFirstParaBreak = false;
    FLastParaBreak = false;
}

Extended TvezCustomMemoView::DrawPart()
{
    TvezDrawText& engine = DrawTextEngine();
    const TColor color = GetColor();
    engine.Lock();
    TScopeExit restore([&] {
        engine.Unlock();
        SetColor(color);
    });
    // Each call goes on from the remainder of the last. If three lines meet room for two, the
    // first call leaves two in the memo and one in FPartText, and the second leaves that one in
    // the memo and FPartText empty.
    SetText(FPartText);
    if (FHighlight->GetActive())
        SetColor(FHighlight->GetColor());
    SetDrawParams(engine, 1, 1, 0, 0);
    bool paraBreak = false;
    FPartText = engine.GetOutBoundsText(paraBreak);
    SetText(engine.GetInBoundsText());
    // Kept for Diff, which writes it out for this part and carries it over as the next part's
    // FirstParaBreak.
    FLastParaBreak = paraBreak;
    const Extended unused = engine.UnusedSpace();
    return unused == 0 ? GetHeight() : unused;
}

// ----- deltas ---------------------------------------------------------------

std::string TvezCustomMemoView::Diff(const TvezComponent* other)
{
    std::string delta = TvezStretcheable::Diff(other);
    // When other is not a text object twin is null, and of the entries added here only the text
    // and the paragraph breaks are written.
    auto* twin = ObjectCast<const TvezCustomMemoView*>(other);
    auto number = [&](const char* key, Extended value, Extended twinValue) {
        if (twin && vezDiffers(value, twinValue))
            vezDiffEntry(delta, key, vezTemplateFloat(value));
    };
    auto ordinal = [&](const char* key, int value, int twinValue) {
        if (twin && value != twinValue)
            vezDiffEntry(delta, key, std::to_string(value));
    };
    auto flag = [&](const char* key, bool value, bool twinValue) {
        if (twin && value != twinValue)
            vezDiffEntry(delta, key, Bool(value));
    };
    // The arguments are evaluated before the lambda looks at twin, so each call has to guard
    // against a null twin itself.
    flag("AutoWidth", FAutoWidth, twin && twin->FAutoWidth);
    number("CharSpacing", FCharSpacing, twin ? twin->FCharSpacing : 0);
    number("GapX", FGapX, twin ? twin->FGapX : 0);
    number("GapY", FGapY, twin ? twin->FGapY : 0);
    ordinal("HAlign", FHAlign, twin ? twin->FHAlign : 0);
    flag("Highlight.Active", FHighlight->GetActive(), twin && twin->FHighlight->GetActive());
    number("LineSpacing", FLineSpacing, twin ? twin->FLineSpacing : 0);
    // Written even when it equals the twin's text, so that each delta carries its own. The final
    // break is dropped here as GetText adds one to the last line anyway.
    vezDiffEntry(delta, "u", vezTextToAttr(Utf8Encode(WithoutFinalBreak(GetText())), TvezXMLCodePage::Utf8));
    number("ParagraphGap", FParagraphGap, twin ? twin->FParagraphGap : 0);
    ordinal("Rotation", FRotation, twin ? twin->FRotation : 0);
    flag("RTLReading", FRTLReading, twin && twin->FRTLReading);
    flag("Underlines", FUnderlines, twin && twin->FUnderlines);
    ordinal("VAlign", FVAlign, twin ? twin->FVAlign : 0);
    flag("WordWrap", FWordWrap, twin && twin->FWordWrap);
    // Not compared with the twin: the flag belongs to this printed part, and its absence means
    // false.
    if (FFirstParaBreak)
        vezDiffEntry(delta, "FirstParaBreak", "1");
    if (FLastParaBreak)
        vezDiffEntry(delta, "LastParaBreak", "1");
    // The next printed part of a split text goes on from this one.
    FFirstParaBreak = FLastParaBreak;
    // This makes Diff change the object, so it is to be called once per printed part. A second
    // call for a part that ended inside a paragraph would write FirstParaBreak in place of
    // LastParaBreak.
    FLastParaBreak = false;
    return delta;
}

TvezMemoView::TvezMemoView(TComponent* AOwner)
    : TvezCustomMemoView(AOwner)
{
}

// Adds no state or behaviour at construction; this object is filled, split and drawn just like the
// ordinary one and differs in its description.
TvezSysMemoView::TvezSysMemoView(TComponent* AOwner)
    : TvezCustomMemoView(AOwner)
{
}

std::string TvezSysMemoView::GetDescription() const { return vezResources().Get("obSysText"); }
