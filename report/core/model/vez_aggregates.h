#pragma once

#include "platform/core/object.h"
#include "platform/variant/variant.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TvezBand;
struct TvezBandLinks;
class TvezComponent;
class TvezCustomMemoView;
class TvezReportLink;
class TvezReportPage;

enum TvezAggregateFunction { agSum, agAvg, agMin, agMax, agCount };

// Where a keep's own accumulation starts: with the keep, or at the mark
// set before the rows the kept block begins with were added.
enum class TvezKeepFrom { Now, Mark };

// The Flags argument of an aggregate call, a number in texts and scripts.
struct TvezAggregateFlags {
    // Bit 0: records count even while the data band is invisible.
    bool CountInvisible { false };
    // Bit 1: the footer does not reset a value once there is one.
    bool RunningTotal { false };

    static TvezAggregateFlags FromBits(int bits) { return { (bits & 1) != 0, (bits & 2) != 0 }; }
    bool operator==(const TvezAggregateFlags&) const = default;
};

// An aggregate call as written in a text: SUM(<expr>, Band, Flags),
// COUNT(Band, Flags).
struct TvezAggregateCall {
    TvezAggregateFunction Function { agCount };
    TvezAggregateFlags Flags;
    TvezBand* DataBand { nullptr };
    std::string Expression;
};

// One accumulator: the running value of one aggregate call found in a
// footer, summary or vertical band, fed by the records of its data band and
// read by the text that holds the call.
class TvezAggregateItem final : public TObject {
public:
    TvezAggregateItem(TvezReportLink* report, const TvezAggregateCall& call, TvezBand* parentBand,
                      const std::string& memoName, const std::string& callText);

    // Adds the current record of the data band (in the vertical column
    // set with SetVColumn, 0 without vertical bands).
    void Calc();
    // Calc in two steps: the record's value now, false when the record
    // does not count; then adding it up, in the column given.
    bool TakeValue(TVariant& v);
    void AddTaken(const TVariant& v, int vColumn);
    // Undoes the most recent accumulation.
    void DeleteValue();
    // Starts over, unless a running total already holds a value.
    void Reset();
    // Starts over whatever the running-total flag says.
    void ResetAll();
    // A page or column footer's item accumulates apart while a kept block
    // may still move to the next page, and adds what it kept when the keep
    // ends.
    void StartKeep(TvezKeepFrom from = TvezKeepFrom::Now);
    void EndKeep();
    // Remembers the value before the rows that a keep starting later may
    // take along (StartKeep from the mark); a reset forgets it.
    void Mark();
    // The result for column FVColumn: the average, count, sum, minimum or
    // maximum; 0 while there is none.
    TVariant Value() const;

    TvezAggregateFunction GetFunction() const { return FFunction; }
    TvezBand* GetDataBand() const { return FDataBand; }
    TvezAggregateFlags GetFlags() const { return FFlags; }
    bool GetCountInvisible() const { return FFlags.CountInvisible; }
    bool GetRunningTotal() const { return FFlags.RunningTotal; }
    const std::string& GetExpression() const { return FExpression; }
    bool GetPageFooter() const { return FPageFooter; }
    bool GetColumnFooter() const { return FColumnFooter; }
    // A page or column footer's item: it counts the records output on its
    // page or column, so records moved on with a kept block or a row count
    // where they land.
    bool CountsPerPage() const { return FPageFooter || FColumnFooter; }
    TvezBand* GetParentBand() const { return FParentBand; }
    const std::string& GetMemoName() const { return FMemoName; }
    const std::string& GetCallText() const { return FCallText; }
    bool GetKeeping() const { return FKeeping; }
    int GetCount() const { return FCount; }
    int GetVColumn() const { return FVColumn; }
    void SetVColumn(int column) { FVColumn = column < 0 ? 0 : column; }

private:
    // The value of the expression for the current record, as the function
    // adds it up.
    TVariant RecordValue();
    void Accumulate(int& count, TVariant& value, const TVariant& v) const;

    TvezAggregateFunction FFunction { agCount };
    TvezBand* FDataBand { nullptr };
    TvezAggregateFlags FFlags;
    std::string FExpression;
    bool FPageFooter { false };
    bool FColumnFooter { false };
    // Per vertical column, made on first use and grown on demand; empty
    // while no column above 0 has been fed.
    std::vector<TVariant> FValueArray;
    std::vector<int> FCountArray;
    int FCount { 0 };
    TVariant FValue { Null() };
    bool FKeeping { false };
    int FLastCount { 0 };
    TVariant FLastValue { Null() };
    std::string FMemoName;
    std::string FCallText;
    TvezBand* FParentBand { nullptr };
    TvezReportLink* FReport { nullptr };
    int FKeepCount { 0 };
    TVariant FKeepValue { Null() };
    // What the keep held before its latest accumulation, so that undoing
    // the record a kept block ends with takes it out of the keep, where it
    // went, and not out of the page's value.
    int FLastKeepCount { 0 };
    TVariant FLastKeepValue { Null() };
    // The page's count and value at the mark, and what was added since.
    bool FMarked { false };
    int FMarkCount { 0 };
    TVariant FMarkValue { Null() };
    int FSinceMarkCount { 0 };
    TVariant FSinceMarkValue { Null() };
    int FVColumn { 0 };
    // A text that a SUM or AVG cannot add is reported once per item.
    bool FReportedText { false };
};

// The accumulators of a build, registered from the report pages' texts
// before the first pass and fed and read by the band engine.
class TvezAggregateList final : public TObject {
public:
    explicit TvezAggregateList(TvezReportLink* report);
    ~TvezAggregateList() override;
    TvezAggregateList(const TvezAggregateList&) = delete;
    TvezAggregateList& operator=(const TvezAggregateList&) = delete;

    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TvezAggregateItem* GetItem(int index) const { return FItems[static_cast<size_t>(index)].get(); }

    // The parts of a call text; bands are looked up by name in the report.
    TvezAggregateCall ParseName(const std::string& callText) const;
    // Registers every aggregate call of the text object's bracketed
    // expressions, data band standing for calls that name none.
    void FindAggregates(TvezCustomMemoView* memo, TvezBand* dataBand);
    // Registers the calls of the page's footers, group footers, summaries
    // and vertical bands, as the engine linked them.
    void AddItems(TvezReportPage* page, const TvezBandLinks& links);
    // Registers one call found in a text of parentBand.
    TvezAggregateItem* AddItem(const std::string& callText, TvezBand* parentBand, const std::string& memoName,
                               TvezBand* dataBand);

    void AddValue(TvezBand* dataBand, int vColumn);
    // AddValue for a vertical column of a row crossed by vertical bands:
    // each value is taken now, from the records the column sees, but added
    // up only by AddHeldValues, once the row has its page; a row that does
    // not fit counts on the page it moves to.
    void HoldValue(TvezBand* dataBand, int vColumn);
    void AddHeldValues();
    // AddValue for a record of a data band printed in columns: the page
    // and column footers' share of it waits in the row until AddRowValues,
    // once the row has settled in its column; a row that does not fit
    // counts where it moves to. The other footers take it now.
    void AddRowValue(TvezBand* dataBand);
    void AddRowValues(TvezBand* dataBand);
    void DeleteValue(TvezBand* dataBand);
    // The value of the first item of band answering the call; Null when
    // there is none.
    TVariant GetValue(TvezBand* band, int vColumn, const std::string& name, const std::string& expression,
                      TvezBand* dataBand, TvezAggregateFlags flags) const;
    TVariant GetValue(TvezBand* band, const std::string& callText, int vColumn) const;
    void Reset(TvezBand* band);
    // Marks the page and column footers' values before rows that a keep
    // starting after them may take along: a footer kept with the rows of
    // the last record, details included, starts its keep from the mark.
    void MarkKeep();
    void StartKeep(TvezKeepFrom from = TvezKeepFrom::Now);
    void EndKeep();
    // Between the passes of a double-pass build.
    void ClearValues();

    // The horizontal band an object of a vertical band was moved from for
    // the build (null when it was not moved); set by the band engine, which
    // moves them. A call in a footer's, page footer's or summary's object
    // moved so belongs to that band.
    std::function<TvezBand*(TvezComponent* object)> OnGetMovedFrom;

private:
    struct TScan;
    // Walks an expression for aggregate calls. Report variables met are
    // expanded, each at most once along one path, so that a variable whose
    // value leads back to itself ends the walk with an error line.
    void ScanExpression(const std::string& text, TScan& scan);
    // Scans the value of the report variable of that name; false when
    // there is none.
    bool ScanVariable(const std::string& name, TScan& scan);
    // The band whose output reads the calls found in the object's texts.
    TvezBand* ParentBandOf(TvezComponent* memo) const;
    // The texts of the band and its child chain.
    void ScanBand(TvezBand* band, TvezBand* dataBand);
    // The footers of a data band, its groups and its detail bands.
    void ScanDataBand(TvezBand* band, const TvezBandLinks& links, int depth);

    struct THeldValue {
        TvezAggregateItem* Item { nullptr };
        int VColumn { 0 };
        TVariant Value;
    };

    TvezReportLink* FReport { nullptr };
    std::vector<std::unique_ptr<TvezAggregateItem>> FItems;
    std::vector<THeldValue> FHeld;
    std::vector<THeldValue> FRowHeld;
};
