// Finding the aggregate calls of a report page's texts before a build.

#include "report/core/model/vez_aggregates.h"

#include "platform/core/text_case.h"
#include "platform/core/utf16.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_band_layout.h"
#include "report/core/model/vez_expressions.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_variables.h"
#include "report/core/text/vez_utils.h"

#include <algorithm>
#include <set>

namespace {

// Brackets nested deeper than this are not looked into: a template's text
// must not run the scan's recursion out of stack.
constexpr int kMaxScanDepth = 64;

// Characters passed over between words. Digits are skipped here but do not end a word in EndsWord,
// so "Sum1" stays one word and is not taken for Sum.
bool IsSkipped(unsigned char c)
{
    if (c >= 1 && c <= 32)
        return true;
    if (c >= '0' && c <= '9')
        return true;
    return std::string_view("!#$%&*+,-./=[]^|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool EndsWord(unsigned char c)
{
    if (c >= 1 && c <= 32)
        return true;
    // The opening parenthesis ends a word, so that the scan can see whether a call follows the
    // name.
    return std::string_view("!#$%&(*+,-./=[]^|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsAggregateName(const std::string& word)
{
    // The whole word must match, in any letter case: "sum" is an aggregate, "Summary" is not.
    const std::string upper = AnsiUpperCase(word);
    return upper == "SUM" || upper == "MIN" || upper == "MAX" || upper == "AVG" || upper == "COUNT";
}

// The position just past the bracket closing the one at open (nesting
// counted); the end of the text when it is never closed.
size_t PastClosing(const std::string& text, size_t open, char opening, char closing)
{
    // The bracket at open raises the depth to 1, so the matching one brings it back to 0:
    // "(a(b)c)" from 0 gives 7. Quotes have no effect here, unlike in PastCall.
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == opening)
            ++depth;
        else if (text[i] == closing && --depth == 0)
            return i + 1;
    }
    return text.size();
}

// The position just past the ")" ending a call whose "(" stands at open:
// commas and parentheses inside single quotes do not count.
size_t PastCall(const std::string& text, size_t open)
{
    // A quote flips the state, so a doubled quote inside a string flips it twice and the string
    // goes on. In "(a,')')" the parenthesis at 4 is ignored and the result is 7.
    int depth = 0;
    bool quoted = false;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i + 1;
    }
    return text.size();
}

bool ReadsAggregates(TvezBand* band)
{
    return dynamic_cast<TvezReportSummary*>(band) || dynamic_cast<TvezPageFooter*>(band)
        || dynamic_cast<TvezFooter*>(band) || dynamic_cast<TvezGroupFooter*>(band);
}

} // namespace

// A memo on a vertical band may have been moved there from another band. That origin is used only
// when it is one of the kinds ReadsAggregates accepts; otherwise the direct parent counts, which
// is null when the parent is no band.
TvezBand* TvezAggregateList::ParentBandOf(TvezComponent* memo) const
{
    auto* band = dynamic_cast<TvezBand*>(memo->GetParent());
    if (band && band->GetVertical() && OnGetMovedFrom) {
        TvezBand* from = OnGetMovedFrom(memo);
        if (from && ReadsAggregates(from))
            return from;
    }
    return band;
}

// State handed by reference through the mutual recursion of ScanExpression and ScanVariable. Memo
// and DataBand stay fixed for a memo, while Variables and Depth describe the current path and are
// unwound on the way back.
struct TvezAggregateList::TScan {
    TvezComponent* Memo { nullptr };
    TvezBand* DataBand { nullptr };
    // The report variables being expanded along the current path.
    std::set<std::string> Variables;
    int Depth { 0 };
};

// Answers true whenever the name is a report variable, even one refused as a loop, so that
// ScanExpression does not go on to read the name as expression text.
bool TvezAggregateList::ScanVariable(const std::string& name, TScan& scan)
{
    auto* report = dynamic_cast<TvezReport*>(FReport);
    if (!report || report->GetVariables().IndexOf(name) < 0)
        return false;
    // One spelling for the loop check, so that Total and TOTAL count as the same variable.
    const std::string key = AnsiUpperCase(name);
    if (!scan.Variables.insert(key).second) {
        FReport->GetErrors().Add(vezVariableLoopMessage(name));
        return true;
    }
    const TVariant value = report->GetVariables().GetVariable(name);
    ScanExpression(VarIsNull(value) ? std::string() : VarToStr(value), scan);
    // Only a variable inside its own expansion is a loop. Without this erase "A+A" would be
    // reported; with A = "B+1" and B = "A", the second A still is.
    scan.Variables.erase(key);
    return true;
}

void TvezAggregateList::ScanExpression(const std::string& text, TScan& scan)
{
    if (scan.Depth >= kMaxScanDepth || text.empty())
        return;
    ++scan.Depth;
    // Restores the depth on each of the returns below, so that neighbouring brackets do not add up
    // towards the limit.
    struct TLeave {
        int& Depth;
        ~TLeave() { --Depth; }
    } leave { scan.Depth };

    // The whole text is tried as a name before it is split, since a name with a space in it would
    // otherwise fall apart into words.
    if (ScanVariable(text, scan))
        return;
    // A text that names a data set field holds no call, so it is not split into words.
    if (auto* report = dynamic_cast<TvezReport*>(FReport)) {
        TvezDataSet* dataSet = nullptr;
        std::string field;
        report->GetDatasetAndField(text, dataSet, field);
        if (dataSet && !field.empty())
            return;
    }
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsSkipped(c)) {
            ++i;
        } else if (c == '"' || c == '\'') {
            // String literals are skipped whole, so "Sum(" inside one is not a call. An unclosed
            // literal takes the rest of the text.
            const size_t close = text.find(static_cast<char>(c), i + 1);
            i = close == std::string::npos ? text.size() : close + 1;
        } else if (c == '(' || c == '<') {
            const char closing = c == '(' ? ')' : '>';
            const size_t past = PastClosing(text, i, static_cast<char>(c), closing);
            // The closing bracket is left out only if it is there: "(a+b)" and the unclosed "(a+b"
            // both pass on "a+b".
            const size_t innerEnd = past > i + 1 && text[past - 1] == closing ? past - 1 : past;
            ScanExpression(text.substr(i + 1, innerEnd - i - 1), scan);
            i = past;
        } else {
            size_t end = i;
            while (end < text.size() && !EndsWord(static_cast<unsigned char>(text[end])))
                ++end;
            // Ensures progress: a character that ended a word without being skipped or handled
            // above would otherwise hold the loop in place.
            if (end == i)
                end = i + 1;
            const std::string word = text.substr(i, end - i);
            // The call is listed whole, arguments included, and its inside is not scanned:
            // "Sum(<x>)+1" adds "Sum(<x>)" and goes on at the plus sign.
            if (end < text.size() && text[end] == '(' && IsAggregateName(word)) {
                const size_t past = PastCall(text, end);
                AddItem(text.substr(i, past - i), ParentBandOf(scan.Memo), scan.Memo->GetName(), scan.DataBand);
                i = past;
                continue;
            }
            // A name that is no variable is passed over. If it is an ordinary function, the next
            // turn meets its parenthesis and scans the arguments.
            ScanVariable(word, scan);
            i = end;
        }
    }
}

void TvezAggregateList::FindAggregates(TvezCustomMemoView* memo, TvezBand* dataBand)
{
    if (!memo || !memo->GetAllowExpressions())
        return;
    const std::string& delimiters = memo->GetExpressionDelimiters();
    const size_t comma = delimiters.find(',');
    if (comma == std::string::npos)
        return;
    const std::string open = delimiters.substr(0, comma);
    const std::string close = delimiters.substr(comma + 1);
    if (open.empty() || close.empty())
        return;
    // The scan works on bytes. Those of a multi-byte UTF-8 character are in neither separator set,
    // so such letters stay inside their words.
    const std::string text = Utf16ToUtf8(memo->GetText());
    // One state serves all expressions of the memo, since each scan leaves the path empty and the
    // depth at 0.
    TScan scan;
    scan.Memo = memo;
    scan.DataBand = dataBand;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(open, from);
        if (at == std::string::npos)
            break;
        int start = 0;
        int end = static_cast<int>(at) + 1;
        const std::string inner = vezGetBrackedVariable(text, open, close, start, end);
        if (start == 0)
            break;
        ScanExpression(inner, scan);
        from = static_cast<size_t>(start);
    }
}

// A null band scans nothing, so callers pass on lookups that found no footer. Objects that are no
// memos become null in the cast, and FindAggregates ignores them.
void TvezAggregateList::ScanBand(TvezBand* band, TvezBand* dataBand)
{
    // A child chain is refused when it would loop, so this walk ends.
    for (TvezBand* b = band; b; b = b->GetChild())
        for (TvezComponent* object : b->GetObjects())
            FindAggregates(dynamic_cast<TvezCustomMemoView*>(object), dataBand);
}

// Credits the footers of the band and of its groups to this band, then lets each detail band do
// the same for its own.
void TvezAggregateList::ScanDataBand(TvezBand* band, const TvezBandLinks& links, int depth)
{
    // Detail bands nest as deep as the band classes allow; more means a
    // list that refers back to itself.
    constexpr int kMaxDetailDepth = 16;
    if (!band || depth > kMaxDetailDepth)
        return;
    ScanBand(links.FooterOf(band), band);
    std::vector<TvezBand*> groups;
    if (TvezBand* first = links.GroupOf(band)) {
        groups.push_back(first);
        // The first group may also be among its own subs; the check keeps its footer from being
        // scanned twice.
        for (TvezBand* group : links.SubsOf(first))
            if (std::find(groups.begin(), groups.end(), group) == groups.end())
                groups.push_back(group);
    }
    for (TvezBand* group : groups)
        ScanBand(links.FooterOf(group), band);
    // A vertical band is also scanned itself, as its own memos may hold aggregates.
    if (band->GetVertical())
        ScanBand(band, band);
    for (TvezBand* detail : links.SubsOf(band))
        ScanDataBand(detail, links, depth + 1);
}

void TvezAggregateList::AddItems(TvezReportPage* page, const TvezBandLinks& links)
{
    if (!page)
        return;
    for (TvezBand* band : page->MasterBands)
        ScanDataBand(band, links, 0);
    for (TvezBand* band : page->VerticalMasterBands)
        ScanDataBand(band, links, 0);
    // The page-wide bands below have no data band of their own and are credited to the first
    // master band. Vertical masters do not stand in for it.
    if (page->MasterBands.empty())
        return;
    TvezBand* first = page->MasterBands.front();
    ScanBand(page->FindBand(TClassRef::Of<TvezPageFooter>()), first);
    ScanBand(page->FindBand(TClassRef::Of<TvezColumnFooter>()), first);
    ScanBand(page->FindBand(TClassRef::Of<TvezReportSummary>()), first);
}
