#pragma once

#include "platform/core/string_list.h"
#include "platform/data/data_source.h"
#include "widgets/kit_label.h"

#include <functional>
#include <memory>
#include <string>

class TBitmap;
class TDBStatusLabel;

enum TDBLabelStyle { lsState, lsRecordNo, lsRecordSize };
enum TDBLabelOptions { doCaption, doGlyph, doBoth };
enum TGlyphAlign { glGlyphLeft, glGlyphRight };

// The status kinds a label shows, one glyph cell and one data text each.
enum TDBStatusKind { dkInactive, dkBrowse, dkEdit, dkInsert, dkSetKey, dkCalcFields };
constexpr int DBStatusKinds = 6;
// The picture of the status glyphs: seven 16 × 12 cells side by side, one
// per status kind (the seventh is left blank), on olive, which is
// see-through.
constexpr char DBStatesResource[] = "DS_STATES";
constexpr int DBStateCells = 7;
// At most one caption line per status kind.
constexpr int MaxStatusCaptions = DBStatusKinds;

using TGetStringEvent = std::function<std::string(TObject* Sender)>;
using TDataValueEvent = std::function<void(TObject* Sender, TDataSet* DataSet, int& Value)>;

// The status kind of a data set state; false for the states that have none
// (block read, internal calculation, opening). The filter state counts as
// set-key, the new, old and current value states as edit.
bool StatusKindOf(TDataSetState state, TDBStatusKind& kind);

// The label's link: it follows the data source for the label.
class TStatusDataLink final : public TSourceDataLink {
public:
    explicit TStatusDataLink(TDBStatusLabel* label)
        : FLabel(label)
    {
    }
    ~TStatusDataLink() override { FLabel = nullptr; }

protected:
    void ActiveChanged() override { DataSetChanged(); }
    void DataSetChanged() override;
    void DataSetScrolled() override;
    void EditingChanged() override;
    void LayoutChanged() override;

private:
    TDBStatusLabel* FLabel;
};

// A label that shows a data set's state (with a glyph, and in EditColor
// while the record is edited or inserted), its record number out of the
// record count, or its record size.
class TDBStatusLabel final : public TKitCustomLabel {
public:
    explicit TDBStatusLabel(TComponent* AOwner);
    ~TDBStatusLabel() override;

    TDataSource* GetDataSource() const { return FStatusLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDatasetName() const { return FDatasetName; }
    void SetDatasetName(const std::string& value);
    TColor GetEditColor() const { return FEditColor; }
    void SetEditColor(TColor value);
    // At most six lines, one per status kind; an empty line keeps the data
    // text.
    const TStringList& GetCaptions() const { return FCaptions; }
    // Lines beyond the sixth are dropped at once.
    void SetCaptions(const TStrings& value);
    TDBLabelStyle GetStyle() const { return FStyle; }
    void SetStyle(TDBLabelStyle value);
    bool GetCalcRecCount() const { return FCalcRecCount; }
    void SetCalcRecCount(bool value);
    TDBLabelOptions GetShowOptions() const { return FShowOptions; }
    void SetShowOptions(TDBLabelOptions value);
    TGlyphAlign GetGlyphAlign() const { return FGlyphAlign; }
    void SetGlyphAlign(TGlyphAlign value);
    int GetRecordCount() const { return FRecordCount; }
    int GetRecordNo() const { return FRecordNo; }
    // The cell shown, or null.
    const TBitmap* GetStateGlyph() const { return FStateGlyph.get(); }

    using TKitCustomLabel::GetCaption;
    // The caption of a state: its line of Captions or its data text.
    std::string GetCaption(TDataSetState state) const;
    // What the label shows now.
    std::string GetShownCaption() { return GetLabelCaption(); }
    std::string GetDataSetName() const;
    // The record count anew, then the status.
    void UpdateData();
    // The glyph, margins and record number anew, then the size and picture.
    void UpdateStatus();
    void Loaded() override;

    TGetStringEvent OnGetDataName;
    TDataValueEvent OnGetRecordCount;
    TDataValueEvent OnGetRecNo;

protected:
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;
    TColor GetDefaultFontColor() override;
    std::string GetLabelCaption() override;

private:
    bool Editing() const;

    std::unique_ptr<TStatusDataLink> FStatusLink;
    std::string FDatasetName;
    TColor FEditColor { clRed };
    TStringList FCaptions;
    TDBLabelStyle FStyle { lsState };
    bool FCalcRecCount { false };
    TDBLabelOptions FShowOptions { doCaption };
    TGlyphAlign FGlyphAlign { glGlyphLeft };
    int FRecordCount { -1 };
    int FRecordNo { -1 };
    std::unique_ptr<TBitmap> FStateGlyphs;
    std::unique_ptr<TBitmap> FStateGlyph;
};
