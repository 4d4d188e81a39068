/*
 * Keeps the running totals of aggregate calls while a report is built and hands them to the text
 * that holds the call. A call is parsed into an item tied to two bands: the data band's records
 * feed it, the parent band reads and resets it. TakeValue evaluates a record, then AddTaken puts
 * it in a vertical column's slot, the open keep or the main total. The list runs both steps at
 * once, or holds the taken values until the row has settled, so they land in the total current by
 * then. EndKeep folds the keep back into the main total.
 */
#include "report/core/model/vez_aggregates.h"

#include "platform/core/exception.h"
#include "platform/core/float_text.h"
#include "platform/core/format.h"
#include "platform/core/string_list.h"
#include "platform/core/text_case.h"
#include "platform/variant/variant_ops.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_component.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_utils.h"

namespace {

// Sets the report's current object for the lifetime of the guard, so that
// an expression error names the text the call was found in.
class TCurObjectScope final {
public:
    TCurObjectScope(TvezReportLink& report, const std::string& name)
        : FReport(report)
        , FSaved(report.GetCurObject())
    {
        FReport.SetCurObject(name);
    }
    // Runs on an exception too, so a failing expression still leaves the report with the object
    // name it had before.
    ~TCurObjectScope() { FReport.SetCurObject(FSaved); }
    TCurObjectScope(const TCurObjectScope&) = delete;
    TCurObjectScope& operator=(const TCurObjectScope&) = delete;

private:
    TvezReportLink& FReport;
    std::string FSaved;
};

} // namespace

// ---------------------------------------------------------------- item

TvezAggregateItem::TvezAggregateItem(TvezReportLink* report, const TvezAggregateCall& call, TvezBand* parentBand,
                                     const std::string& memoName, const std::string& callText)
    : FFunction(call.Function)
    , FDataBand(call.DataBand)
    , FFlags(call.Flags)
    , FExpression(call.Expression)
    , FPageFooter(dynamic_cast<TvezPageFooter*>(parentBand) != nullptr)
    , FColumnFooter(dynamic_cast<TvezColumnFooter*>(parentBand) != nullptr)
    , FMemoName(memoName)
    , FCallText(callText)
    , FParentBand(parentBand)
    , FReport(report)
{
    Reset();
}

TVariant TvezAggregateItem::RecordValue()
{
    // COUNT needs no expression: Accumulate raises the count for a Null as well.
    if (FFunction == agCount || !FReport)
        return Null();
    TVariant v;
    {
        TCurObjectScope scope(*FReport, FMemoName);
        v = FReport->Calc(FExpression);
    }
    if (v.GetVarType() == varBoolean)
        return v.AsBoolean() ? TVariant(int32_t { 1 }) : v;
    // MIN and MAX skip this conversion and compare text as it is.
    if ((FFunction == agSum || FFunction == agAvg) && VarIsStr(v)) {
        // A number held as text adds as that number; any other text cannot
        // be added, and joining it to the total would show nonsense.
        const std::string text = VarToStr(v);
        double number = 0;
        if (TryStrToFloat(text, number))
            return TVariant(number);
        if (!FReportedText) {
            FReportedText = true;
            std::string message =
                FCallText + ": " + FormatChecked(vezResources().Get("clNotNumber"), "'%s' не является числом", { text });
            FReport->GetErrors().Add(FMemoName.empty() ? message : FMemoName + ": " + message);
        }
        // With Null the record leaves the total alone: AVG does not count it either, while SUM
        // still raises its count.
        return Null();
    }
    return v;
}

// Count and value come in by reference so that the main, keep, since-mark and column totals share
// one set of rules. AVG leaves Nulls out of its count: 10, Null, 20 gives count 2 and value 30, so
// the average is 15 and not 10.
void TvezAggregateItem::Accumulate(int& count, TVariant& value, const TVariant& v) const
{
    if (!(FFunction == agAvg && VarIsNull(v)))
        ++count;
    // The first value that is not Null becomes the total itself, so MIN and MAX need no artificial
    // starting bound.
    if (VarIsNull(value)) {
        value = v;
        return;
    }
    if (VarIsNull(v))
        return;
    switch (FFunction) {
    case agSum:
    case agAvg:
        value = value + v;
        break;
    case agMin:
        if (VarCmp(v, value, TVarCmp::opLt))
            value = v;
        break;
    case agMax:
        if (VarCmp(v, value, TVarCmp::opGt))
            value = v;
        break;
    case agCount:
        break;
    }
}

void TvezAggregateItem::Calc()
{
    TVariant v;
    if (TakeValue(v))
        AddTaken(v, FVColumn);
}

bool TvezAggregateItem::TakeValue(TVariant& v)
{
    // Tested before the expression is evaluated, so a record that does not count cannot raise an
    // expression error or a "not a number" line.
    if (FDataBand && !FDataBand->GetVisible() && !FFlags.CountInvisible)
        return false;
    v = RecordValue();
    return true;
}

void TvezAggregateItem::AddTaken(const TVariant& v, int vColumn)
{
    if (vColumn > 0) {
        const size_t column = static_cast<size_t>(vColumn);
        // Slots are indexed by the column number itself, so slot 0 is just filler: column 3 on
        // empty arrays makes four slots, and those not yet fed read as Null with count 0.
        if (FValueArray.size() <= column) {
            FValueArray.resize(column + 1, Null());
            FCountArray.resize(column + 1, 0);
        }
        Accumulate(FCountArray[column], FValueArray[column], v);
    } else if (FKeeping) {
        // Saved before the change, which gives DeleteValue exactly one step to go back; a second
        // undo in a row restores the same state again.
        FLastKeepCount = FKeepCount;
        FLastKeepValue = FKeepValue;
        Accumulate(FKeepCount, FKeepValue, v);
    } else {
        FLastCount = FCount;
        FLastValue = FValue;
        Accumulate(FCount, FValue, v);
        // The same value also goes into the since-mark total, because a minimum or maximum could
        // not be worked out later by subtracting the mark from the total.
        if (FMarked)
            Accumulate(FSinceMarkCount, FSinceMarkValue, v);
    }
}

void TvezAggregateItem::DeleteValue()
{
    if (FKeeping) {
        FKeepCount = FLastKeepCount;
        FKeepValue = FLastKeepValue;
        return;
    }
    FCount = FLastCount;
    FValue = FLastValue;
    // The since-mark total still contains the record just removed, so the mark is dropped; a later
    // StartKeep from the mark then starts empty, as with Now.
    FMarked = false;
}

void TvezAggregateItem::Mark()
{
    FMarked = true;
    FMarkCount = FCount;
    FMarkValue = FValue;
    FSinceMarkCount = 0;
    FSinceMarkValue = Null();
}

void TvezAggregateItem::Reset()
{
    // The count decides, not the value: a running total that has counted only Nulls is kept too.
    if (FFlags.RunningTotal && FCount != 0)
        return;
    ResetAll();
}

void TvezAggregateItem::ResetAll()
{
    // The keep's own totals and FKeeping stay as they are, so a reset at a page break during a
    // keep leaves the kept rows to be added to the new page by EndKeep.
    FMarked = false;
    FCount = 0;
    FValue = Null();
    FValueArray.clear();
    FCountArray.clear();
}

void TvezAggregateItem::StartKeep(TvezKeepFrom from)
{
    FKeeping = true;
    FKeepCount = 0;
    FKeepValue = Null();
    // Example for SUM: 100 at the mark, then rows of 5 and 7 make 112; the page goes back to 100
    // and the keep starts with 12. Without a mark the keep starts empty and the page's value is
    // untouched.
    if (from == TvezKeepFrom::Mark && FMarked) {
        // The rows since the mark are the start of the kept block: they
        // leave the page's value for the keep.
        FCount = FMarkCount;
        FValue = FMarkValue;
        FKeepCount = FSinceMarkCount;
        FKeepValue = FSinceMarkValue;
    }
    FMarked = false;
    // Makes an undo before the keep's first record a no-op instead of bringing back values of an
    // earlier keep.
    FLastKeepCount = FKeepCount;
    FLastKeepValue = FKeepValue;
}

void TvezAggregateItem::EndKeep()
{
    FKeeping = false;
    // Added ahead of the Null test, since COUNT items hold no value and would otherwise lose the
    // kept records.
    FCount += FKeepCount;
    if (VarIsNull(FKeepValue))
        return;
    if (VarIsNull(FValue)) {
        FValue = FKeepValue;
        return;
    }
    switch (FFunction) {
    case agMin:
        if (VarCmp(FKeepValue, FValue, TVarCmp::opLt))
            FValue = FKeepValue;
        break;
    case agMax:
        if (VarCmp(FKeepValue, FValue, TVarCmp::opGt))
            FValue = FKeepValue;
        break;
    default:
        // For AVG the sums and counts are joined separately, so the average stays weighted: 10 and
        // 20 on the page plus a kept 60 give 90 over 3, which is 30.
        FValue = FValue + FKeepValue;
        break;
    }
}

TVariant TvezAggregateItem::Value() const
{
    int count = FCount;
    TVariant value = FValue;
    // Once a column has been fed, results come from the arrays; a column past their end reads as
    // count 0 and Null. The cast is sound because SetVColumn turns negative numbers into 0.
    if (!FValueArray.empty()) {
        const size_t column = static_cast<size_t>(FVColumn);
        count = column < FCountArray.size() ? FCountArray[column] : 0;
        value = column < FValueArray.size() ? FValueArray[column] : Null();
    }
    TVariant result;
    switch (FFunction) {
    case agAvg:
        // Happens when there were no records or all were Null; the Null becomes 0 below instead of
        // a division by zero.
        result = count == 0 ? Null() : value / TVariant(int32_t { count });
        break;
    case agCount:
        result = TVariant(int32_t { count });
        break;
    default:
        result = value;
        break;
    }
    return VarIsNull(result) ? TVariant(int32_t { 0 }) : result;
}

// ---------------------------------------------------------------- list

TvezAggregateList::TvezAggregateList(TvezReportLink* report)
    : FReport(report)
{
}

TvezAggregateList::~TvezAggregateList() = default;

void TvezAggregateList::Clear()
{
    // Held entries point at items by raw pointer, so they must go whenever the items do.
    FHeld.clear();
    FRowHeld.clear();
    FItems.clear();
}

namespace {

// The arguments of a call text: after the "(", split at commas outside
// nested parentheses and quotes, each trimmed; at most three.
std::vector<std::string> CallArguments(const std::string& callText)
{
    constexpr size_t kMaxArguments = 3;
    std::vector<std::string> arguments;
    const size_t open = callText.find('(');
    if (open == std::string::npos)
        return arguments;
    // The opening parenthesis counts as level 1, so the loop stops at its partner and ignores what
    // follows. "SUM(Max(a, b), Band1, 1)" gives "Max(a, b)", "Band1" and "1", as the inner comma
    // is at level 2.
    int depth = 1;
    bool quoted = false;
    std::string current;
    for (size_t i = open + 1; i < callText.size() && depth > 0; ++i) {
        const char c = callText[i];
        // A doubled quote inside a literal flips this twice, so the literal goes on as it should.
        if (c == '\'')
            quoted = !quoted;
        if (!quoted) {
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            if (depth == 0 || (c == ',' && depth == 1)) {
                arguments.push_back(vezTrim(current));
                current.clear();
                continue;
            }
        }
        current += c;
    }
    // A call whose closing parenthesis is missing still yields its last argument, unless that is
    // blank.
    if (depth > 0 && !vezTrim(current).empty())
        arguments.push_back(vezTrim(current));
    if (arguments.size() > kMaxArguments)
        arguments.resize(kMaxArguments);
    return arguments;
}

int FlagsOf(const std::string& text)
{
    if (text.empty())
        return 0;
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        // Flags that are not a number count as no flags instead of stopping the build.
        return 0;
    }
}

TvezAggregateFunction FunctionOf(const std::string& name)
{
    const std::string word = AnsiUpperCase(vezTrim(name));
    if (word == "SUM")
        return agSum;
    if (word == "AVG")
        return agAvg;
    if (word == "MIN")
        return agMin;
    if (word == "MAX")
        return agMax;
    // Any name not matched above is taken as COUNT, whose first argument is a band and not an
    // expression.
    return agCount;
}

} // namespace

TvezAggregateCall TvezAggregateList::ParseName(const std::string& callText) const
{
    TvezAggregateCall call;
    call.Function = FunctionOf(callText.substr(0, callText.find('(')));
    std::vector<std::string> arguments = CallArguments(callText);
    // Missing arguments become empty strings, so the reads below stay in range: for SUM the band
    // is at 1 and the flags at 2, for COUNT at 0 and 1.
    arguments.resize(3);
    size_t next = 0;
    if (call.Function != agCount)
        call.Expression = arguments[next++];
    const std::string& bandName = arguments[next];
    // A name that belongs to something other than a band leaves DataBand null, and AddItem then
    // puts its default band there.
    if (!bandName.empty() && FReport)
        call.DataBand = dynamic_cast<TvezBand*>(FReport->FindObject(bandName));
    call.Flags = TvezAggregateFlags::FromBits(FlagsOf(arguments[next + 1]));
    return call;
}

TvezAggregateItem* TvezAggregateList::AddItem(const std::string& callText, TvezBand* parentBand,
                                              const std::string& memoName, TvezBand* dataBand)
{
    const std::string text = vezTrim(callText);
    TvezAggregateCall call = ParseName(text);
    if (!call.DataBand)
        call.DataBand = dataBand;
    FItems.push_back(std::make_unique<TvezAggregateItem>(FReport, call, parentBand, memoName, text));
    // The list owns the item. The pointer stays valid while more items are added, as the vector
    // moves only the owning pointers, and ends with Clear.
    return FItems.back().get();
}

void TvezAggregateList::AddValue(TvezBand* dataBand, int vColumn)
{
    for (auto& item : FItems)
        if (item->GetDataBand() == dataBand) {
            item->SetVColumn(vColumn);
            item->Calc();
        }
}

void TvezAggregateList::HoldValue(TvezBand* dataBand, int vColumn)
{
    for (auto& item : FItems)
        if (item->GetDataBand() == dataBand) {
            // The column travels with the held value, because the item's own column may be set
            // anew before the value is added.
            THeldValue held { item.get(), vColumn, Null() };
            if (item->TakeValue(held.Value))
                FHeld.push_back(std::move(held));
        }
}

void TvezAggregateList::AddHeldValues()
{
    std::vector<THeldValue> held;
    // Emptied before adding, so each held value is added once; AddTaken then uses the item's state
    // of this moment, including a page reset or keep begun since the value was taken.
    held.swap(FHeld);
    for (const THeldValue& value : held)
        value.Item->AddTaken(value.Value, value.VColumn);
}

void TvezAggregateList::AddRowValue(TvezBand* dataBand)
{
    for (auto& item : FItems) {
        if (item->GetDataBand() != dataBand)
            continue;
        item->SetVColumn(0);
        if (!item->CountsPerPage()) {
            item->Calc();
            continue;
        }
        THeldValue held { item.get(), 0, Null() };
        if (item->TakeValue(held.Value))
            FRowHeld.push_back(std::move(held));
    }
}

void TvezAggregateList::AddRowValues(TvezBand* dataBand)
{
    std::vector<THeldValue> rest;
    std::vector<THeldValue> held;
    held.swap(FRowHeld);
    for (THeldValue& value : held) {
        if (value.Item->GetDataBand() == dataBand)
            value.Item->AddTaken(value.Value, value.VColumn);
        else
            rest.push_back(std::move(value));
    }
    // Values of other data bands wait on in their order until their own row settles.
    FRowHeld = std::move(rest);
}

void TvezAggregateList::DeleteValue(TvezBand* dataBand)
{
    for (auto& item : FItems)
        if (item->GetDataBand() == dataBand)
            item->DeleteValue();
}

TVariant TvezAggregateList::GetValue(TvezBand* band, int vColumn, const std::string& name,
                                     const std::string& expression, TvezBand* dataBand,
                                     TvezAggregateFlags flags) const
{
    const TvezAggregateFunction function = FunctionOf(name);
    const std::string wanted = vezTrim(expression);
    for (const auto& item : FItems) {
        if (item->GetParentBand() != band || item->GetFunction() != function)
            continue;
        if (!SameText(item->GetExpression(), wanted))
            continue;
        // A null dataBand matches items of any data band, whereas the flags below must agree
        // exactly.
        if (dataBand && item->GetDataBand() != dataBand)
            continue;
        if (item->GetFlags() != flags)
            continue;
        // Although the method is const, this changes the item: the column stays set after the
        // call.
        item->SetVColumn(vColumn);
        return item->Value();
    }
    // Null means no such item is registered; an item without records answers 0 instead.
    return Null();
}

TVariant TvezAggregateList::GetValue(TvezBand* band, const std::string& callText, int vColumn) const
{
    const std::string wanted = vezTrim(callText);
    for (const auto& item : FItems)
        if (item->GetParentBand() == band && SameText(item->GetCallText(), wanted)) {
            item->SetVColumn(vColumn);
            return item->Value();
        }
    return Null();
}

void TvezAggregateList::Reset(TvezBand* band)
{
    for (auto& item : FItems)
        if (item->GetParentBand() == band)
            item->Reset();
}

void TvezAggregateList::MarkKeep()
{
    // Items already in a keep are passed over, since their records go to the keep and not to the
    // total a mark would remember.
    for (auto& item : FItems)
        if (item->CountsPerPage() && !item->GetKeeping())
            item->Mark();
}

void TvezAggregateList::StartKeep(TvezKeepFrom from)
{
    for (auto& item : FItems)
        if (item->CountsPerPage() && !item->GetKeeping())
            item->StartKeep(from);
}

void TvezAggregateList::EndKeep()
{
    for (auto& item : FItems)
        if (item->CountsPerPage() && item->GetKeeping())
            item->EndKeep();
}

void TvezAggregateList::ClearValues()
{
    FHeld.clear();
    FRowHeld.clear();
    // ResetAll and not Reset, or running totals would carry one pass's sums into the next; the
    // items themselves stay registered.
    for (auto& item : FItems)
        item->ResetAll();
}
