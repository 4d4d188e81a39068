/*
 * Draws a label that tells the state, the record position or the record size of a data source,
 * chosen by its style. The data link passes data set events to the label, which refreshes at two
 * depths: UpdateData fetches the record count anew and then calls UpdateStatus, while UpdateStatus
 * alone refreshes the glyph, the margins and the record number and keeps the count. The text is
 * not stored; GetLabelCaption builds it on request from the fields these two leave behind, where
 * -1 in FRecordNo or FRecordCount means unknown. Paint lets the base label draw first and then
 * puts the state glyph into the margin UpdateStatus kept for it.
 */
#include "widgets/kit_db_status_label.h"

#include "platform/core/format.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/resources.h"
#include "widgets/kit_db_utils.h"
#include "widgets/kit_draw_utils.h"
#include "widgets/kit_sys_utils.h"

#include <array>

namespace {

constexpr int StatusGlyphCellWidth = 16;
constexpr int StatusGlyphCellHeight = 12;
// Between the glyph and the caption.
constexpr int GlyphGap = 4;
// Has to be the colour that StatesPicture writes for "." (128 128 0), since Paint leaves out the
// pixels of this colour.
constexpr TColor GlyphBackground = clOlive;

// The data text of each status kind.
constexpr std::array<int, DBStatusKinds> KindTexts { SInactiveState, SBrowseState, SEditState, SInsertState,
    SSetKeyState, SCalcFieldsState };

// The glyph cells, one letter a pixel: "." olive (see-through), "k" black,
// "n" navy, "r" red, "y" yellow, "g" grey. Inactive: a grey dash; browse:
// a black pointer; edit: a pencil; insert: a red star; set-key: a key;
// calculated fields: a navy "f(x)" sign; the seventh cell is blank.
const std::array<std::array<const char*, StatusGlyphCellHeight>, DBStateCells> Cells { {
    { { "................", "................", "................", "................", "................",
        "...gggggggggg...", "...gggggggggg...", "................", "................", "................",
        "................", "................" } },
    { { "................", ".....k..........", ".....kk.........", ".....kkk........", ".....kkkk.......",
        ".....kkkkk......", ".....kkkkk......", ".....kkkk.......", ".....kkk........", ".....kk.........",
        ".....k..........", "................" } },
    { { "................", "...........kk...", "..........kyyk..", ".........kyyk...", "........kyyk....",
        ".......kyyk.....", "......kyyk......", ".....kyyk.......", "....kkyk........", "....kkk.........",
        "....k...........", "................" } },
    { { "................", ".......r........", ".......r........", "..r....r....r...", "...r...r...r....",
        "....r..r..r.....", "..rrrrrrrrrrr...", "....r..r..r.....", "...r...r...r....", "..r....r....r...",
        ".......r........", "................" } },
    { { "................", "..kkk...........", ".k...k..........", ".k...kkkkkkkkk..", ".k...k....k.k...",
        "..kkk.....k.k...", "................", "................", "................", "................",
        "................", "................" } },
    { { "................", "....nn..........", "...n............", "...n...n....n...", ".nnnn...n..n....",
        "...n.....nn.....", "...n.....nn.....", "...n....n..n....", "...n...n....n...", "..n.............",
        "................", "................" } },
    { { "................", "................", "................", "................", "................",
        "................", "................", "................", "................", "................",
        "................", "................" } },
} };

// Turns the letter cells into a plain-text PPM picture, all cells side by side in one strip: seven
// cells of 16 pixels make it 112 wide and 12 high.
std::string StatesPicture()
{
    std::string out = "P3\n" + std::to_string(StatusGlyphCellWidth * DBStateCells) + " " + std::to_string(StatusGlyphCellHeight) + "\n255\n";
    // PPM wants whole pixel rows from the top down, so each row runs through all the cells before
    // the next one starts.
    for (size_t y = 0; y < StatusGlyphCellHeight; ++y) {
        for (size_t cell = 0; cell < DBStateCells; ++cell)
            for (size_t x = 0; x < StatusGlyphCellWidth; ++x)
                switch (Cells[cell][y][x]) {
                case 'k': out += "0 0 0 "; break;
                case 'n': out += "0 0 128 "; break;
                case 'r': out += "255 0 0 "; break;
                case 'y': out += "255 255 0 "; break;
                case 'g': out += "128 128 128 "; break;
                default: out += "128 128 0 ";
                }
        out += "\n";
    }
    return out;
}

std::unique_ptr<TBitmap> StatesBitmap()
{
    return KitResourceBitmap(DBStatesResource, StatesPicture);
}

}

// Maps a data set state to the kind that picks both its text and its glyph cell. On false, kind is
// left as it was, so callers have to test the result before using it.
bool StatusKindOf(TDataSetState state, TDBStatusKind& kind)
{
    switch (state) {
    case TDataSetState::dsInactive: kind = dkInactive; return true;
    case TDataSetState::dsBrowse: kind = dkBrowse; return true;
    case TDataSetState::dsEdit:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsOldValue:
    case TDataSetState::dsCurValue: kind = dkEdit; return true;
    case TDataSetState::dsInsert: kind = dkInsert; return true;
    case TDataSetState::dsSetKey:
    case TDataSetState::dsFilter: kind = dkSetKey; return true;
    case TDataSetState::dsCalcFields: kind = dkCalcFields; return true;
    case TDataSetState::dsBlockRead:
    case TDataSetState::dsInternalCalc:
    case TDataSetState::dsOpening: return false;
    }
    // Reached only by a value outside the listed states; it counts as having no kind.
    return false;
}

void TStatusDataLink::DataSetChanged()
{
    if (FLabel)
        FLabel->UpdateData();
}

// Scrolling changes the record number but not the count, so only the record number style reacts,
// and it does so without counting the records again.
void TStatusDataLink::DataSetScrolled()
{
    if (FLabel && FLabel->GetStyle() == lsRecordNo)
        FLabel->UpdateStatus();
}

void TStatusDataLink::EditingChanged()
{
    if (FLabel && FLabel->GetStyle() != lsRecordSize)
        FLabel->UpdateStatus();
}

void TStatusDataLink::LayoutChanged()
{
    if (FLabel && FLabel->GetStyle() != lsRecordSize)
        DataSetChanged();
}

TDBStatusLabel::TDBStatusLabel(TComponent* AOwner)
    : TKitCustomLabel(AOwner)
    , FStatusLink(std::make_unique<TStatusDataLink>(this))
    , FStateGlyphs(StatesBitmap())
{
    SetShadowSize(0);
    SetLayout(tlCenter);
    SetShowAccelChar(false);
    SetCaption({});
}

// The link goes first, while the label's other members are still alive.
TDBStatusLabel::~TDBStatusLabel() { FStatusLink.reset(); }

// Moves the label's free notification from the old source to the new one; null just detaches it.
// The old source has to be unregistered before the link is switched, as GetDataSource is the way
// to reach it.
void TDBStatusLabel::SetDataSource(TDataSource* value)
{
    if (GetDataSource())
        GetDataSource()->RemoveFreeNotification(this);
    FStatusLink->SetDataSource(value);
    if (value)
        value->FreeNotification(this);
    // During loading the refresh is left to Loaded, which does it once when the properties are in
    // place.
    if (!HasState(csLoading))
        UpdateData();
}

void TDBStatusLabel::Notification(TComponent* component, TOperation operation)
{
    TKitCustomLabel::Notification(component, operation);
    // Lets go of a source that is being destroyed, so that the label doesn't keep a pointer to it.
    if (operation == TOperation::opRemove && FStatusLink && component && component == GetDataSource())
        SetDataSource(nullptr);
}

void TDBStatusLabel::Loaded()
{
    TKitCustomLabel::Loaded();
    UpdateData();
}

void TDBStatusLabel::SetDatasetName(const std::string& value)
{
    FDatasetName = value;
    // The caption is put together on request, so a new measure and a repaint are enough to show
    // the name.
    AdjustBounds();
    Invalidate();
}

void TDBStatusLabel::SetEditColor(TColor value)
{
    if (value == FEditColor)
        return;
    FEditColor = value;
    if (FStyle == lsState)
        Invalidate();
}

void TDBStatusLabel::SetCaptions(const TStrings& value)
{
    FCaptions.Assign(value);
    // Entries past the limit are dropped from the end, so the ones that remain keep their index
    // and with it their status kind.
    while (FCaptions.Count() > MaxStatusCaptions)
        FCaptions.Delete(FCaptions.Count() - 1);
    // In the designer the state style shows the component's name in place of these captions, so
    // nothing visible changes there.
    if (!HasState(csDesigning)) {
        AdjustBounds();
        Invalidate();
    }
}

void TDBStatusLabel::SetStyle(TDBLabelStyle value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    // Goes through UpdateData and not just UpdateStatus, because the record count is fetched only
    // for the record number style.
    if (!HasState(csLoading))
        UpdateData();
}

void TDBStatusLabel::SetCalcRecCount(bool value)
{
    if (value == FCalcRecCount)
        return;
    FCalcRecCount = value;
    if (!HasState(csLoading))
        UpdateData();
}

void TDBStatusLabel::SetShowOptions(TDBLabelOptions value)
{
    if (value == FShowOptions)
        return;
    FShowOptions = value;
    UpdateStatus();
}

void TDBStatusLabel::SetGlyphAlign(TGlyphAlign value)
{
    if (value == FGlyphAlign)
        return;
    FGlyphAlign = value;
    UpdateStatus();
}

// Narrower than the edit kind of StatusKindOf: dsNewValue, dsOldValue and dsCurValue share the
// edit text and glyph but do not count as editing here, so they do not bring the edit colour.
bool TDBStatusLabel::Editing() const
{
    TDataSource* source = GetDataSource();
    if (!source)
        return false;
    TDataSetState state = source->GetState();
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

TColor TDBStatusLabel::GetDefaultFontColor()
{
    if (FStyle == lsState && Editing())
        return FEditColor;
    return TKitCustomLabel::GetDefaultFontColor();
}

std::string TDBStatusLabel::GetCaption(TDataSetState state) const
{
    TDBStatusKind kind = dkInactive;
    // States without a kind have no text.
    if (!StatusKindOf(state, kind))
        return {};
    int index = static_cast<int>(kind);
    // A missing or empty entry falls back to the built-in text. With the captions "" and "Ready",
    // index 1 gives "Ready", while 0 and 2 take the text from KindTexts.
    if (index < FCaptions.Count() && !FCaptions.Get(index).empty())
        return FCaptions.Get(index);
    return ResStr(KitDataText(KindTexts[static_cast<size_t>(index)]));
}

// Outside the designer a handler's answer is final, even an empty one. Without a handler the name
// set by hand comes first, then the data set's own name.
std::string TDBStatusLabel::GetDataSetName() const
{
    std::string name = FDatasetName;
    if (!HasState(csDesigning) && OnGetDataName)
        return OnGetDataName(const_cast<TDBStatusLabel*>(this));
    if (name.empty() && FStatusLink->GetDataSet())
        name = FStatusLink->GetDataSet()->GetName();
    return name;
}

std::string TDBStatusLabel::GetLabelCaption()
{
    if (HasState(csDesigning) && (FStyle == lsState || !FStatusLink->GetActive()))
        return Format("(%s)", { GetName() });
    TDataSource* source = GetDataSource();
    if (!source)
        return {};
    switch (FStyle) {
    case lsState: {
        if (FShowOptions == doGlyph)
            return {};
        std::string caption = GetCaption(source->GetState());
        std::string name = GetDataSetName();
        // The name is shown only together with a state text, as in "Orders: Browse". A state
        // without a kind has an empty caption, so the label stays empty even when a name is known.
        if (!name.empty() && !caption.empty())
            return Format("%s: %s", { name, caption });
        return caption;
    }
    case lsRecordNo:
        if (!FStatusLink->GetActive())
            return {};
        // With number 5 and count 20 the text is "5:20"; with the count unknown it is "5", with
        // the number unknown "( 20 )", and with neither it is empty.
        if (FRecordNo < 0)
            return FRecordCount < 0 ? std::string {} : Format("( %d )", { static_cast<int64_t>(FRecordCount) });
        if (FRecordCount < 0)
            return std::to_string(FRecordNo);
        return Format("%d:%d", { static_cast<int64_t>(FRecordNo), static_cast<int64_t>(FRecordCount) });
    case lsRecordSize:
        if (!FStatusLink->GetActive() || !FStatusLink->GetDataSet())
            return {};
        return std::to_string(FStatusLink->GetDataSet()->GetRecordSize());
    }
    return {};
}

void TDBStatusLabel::UpdateData()
{
    // Forgets the old count first, so a style, state or data set that gets no new one shows none
    // instead of a stale one.
    FRecordCount = -1;
    TDataSource* source = GetDataSource();
    TDataSet* dataSet = FStatusLink->GetDataSet();
    // Counts only while browsing or editing. During an insert the count stays -1 and the caption
    // shows at most the record number.
    if (FStyle == lsRecordNo && FStatusLink->GetActive() && dataSet && source
        && (source->GetState() == TDataSetState::dsBrowse || source->GetState() == TDataSetState::dsEdit)) {
        // A handler replaces the data set's own count. Without one, a data set that is not
        // sequenced is counted only when FCalcRecCount asks for it.
        if (OnGetRecordCount)
            OnGetRecordCount(this, dataSet, FRecordCount);
        else if (FCalcRecCount || dataSet->IsSequenced())
            FRecordCount = dataSet->GetRecordCount();
    }
    UpdateStatus();
}

void TDBStatusLabel::UpdateStatus()
{
    TDataSource* source = GetDataSource();
    if (!source) {
        FStateGlyph.reset();
    } else {
        switch (FStyle) {
        case lsState:
            if (FShowOptions == doGlyph || FShowOptions == doBoth) {
                // Room for one glyph cell and the gap: with cells 16 wide the margin is 20 on the
                // glyph's side and 0 on the other. It is set before the kind is known, so the
                // caption does not shift in a state without a glyph.
                int margin = FStateGlyphs->GetWidth() / DBStateCells + GlyphGap;
                SetLeftMargin(FGlyphAlign == glGlyphLeft ? margin : 0);
                SetRightMargin(FGlyphAlign == glGlyphRight ? margin : 0);
                TDBStatusKind kind = dkInactive;
                // A state without a kind shows no glyph: no cell past the
                // kinds is ever read.
                if (StatusKindOf(source->GetState(), kind)) {
                    if (!FStateGlyph)
                        FStateGlyph = std::make_unique<TBitmap>();
                    // The kind's number is the cell's index in the strip, so the cells have to
                    // stay in the order of the kinds.
                    AssignBitmapCell(FStateGlyphs.get(), FStateGlyph.get(), DBStateCells, 1, static_cast<int>(kind));
                } else {
                    FStateGlyph.reset();
                }
            } else {
                FStateGlyph.reset();
                SetLeftMargin(0);
                SetRightMargin(0);
            }
            break;
        case lsRecordNo:
            FStateGlyph.reset();
            SetLeftMargin(0);
            SetRightMargin(0);
            // Stays -1 for an inactive link and, without a handler, for an empty data set; a known
            // count of 0 then reads "( 0 )".
            FRecordNo = -1;
            if (TDataSet* dataSet = FStatusLink->GetDataSet(); FStatusLink->GetActive() && dataSet) {
                if (OnGetRecNo) {
                    int number = -1;
                    try {
                        OnGetRecNo(this, dataSet, number);
                        FRecordNo = number;
                    } catch (const Exception&) {
                        // A number that cannot be asked for stays unknown.
                        FRecordNo = -1;
                    }
                } else if (!dataSet->IsEmpty()) {
                    FRecordNo = dataSet->GetRecNo();
                }
            }
            break;
        case lsRecordSize:
            FStateGlyph.reset();
            SetLeftMargin(0);
            SetRightMargin(0);
            break;
        }
    }
    AdjustBounds();
    Invalidate();
}

void TDBStatusLabel::Paint()
{
    TKitCustomLabel::Paint();
    if (FStyle != lsState || FShowOptions == doCaption || !FStateGlyph || FStateGlyph->Empty())
        return;
    // The glyph starts 2 pixels into its margin: at x = 2 on the left, or at 182 on the right of a
    // label 200 wide with a margin of 20.
    int x = FGlyphAlign == glGlyphLeft ? 2 : GetClientWidth() - GetRightMargin() + 2;
    int y = 0;
    switch (GetLayout()) {
    case tlTop: y = 0; break;
    // A glyph 12 high in a label 20 high starts at y = 4.
    case tlCenter: y = (GetClientHeight() - FStateGlyph->GetHeight()) / 2; break;
    case tlBottom: y = GetClientHeight() - FStateGlyph->GetHeight(); break;
    }
    // The canvas copies pictures whole: the glyph's see-through pixels are
    // left out on a cell of the label's own colour first.
    TBitmap cell;
    cell.SetSize(FStateGlyph->GetWidth(), FStateGlyph->GetHeight());
    cell.GetCanvas().GetBrush().SetColor(GetColor());
    cell.GetCanvas().FillRect(Rect(0, 0, cell.GetWidth(), cell.GetHeight()));
    DrawBitmapTransparent(cell, 0, 0, *FStateGlyph, GlyphBackground);
    GetCanvas().Draw(x, y, cell);
}
