/*
 * Gives each list item a check state and an enabled flag, shown as a check box, radio button or
 * tick. Both live in a TCheckListBoxItem owned by FCheckObjects, and the base list's item data
 * holds that object's address as the key; the caller's own item data is kept inside the object.
 * Mouse and keyboard go through ToggleClickCheck or ApplyState to SetState, which keeps a radio
 * list to one choice and reports the change. For drawing, CNDrawItem sets the check area aside and
 * DrawItem fills it from a shared picture. The states can be saved to and restored from an ini
 * file or the registry by item position.
 */
#include "widgets/kit_check_list_box.h"

#include "platform/gdi/resources.h"
#include "platform/gui/forms.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "widgets/kit_draw_utils.h"
#include "widgets/kit_placement.h"

#include <algorithm>

namespace {

// The shared picture of the checks: 6 columns × 3 rows of 16 × 13 cells on a
// see-through magenta. Rows: check boxes, radio buttons, ticks; columns:
// unchecked, checked, grey, then the same three disabled.
constexpr const char* CheckImagesResource = "CHECK_IMAGES";
constexpr int CheckColumns = 6;
constexpr int CheckRows = 3;
constexpr int CellW = 16;
constexpr int CellH = 13;
constexpr TColor CheckBackground = RGB(255, 0, 255);
// The space between the check area and the cell on each side.
constexpr int CheckMargin = 2;

[[noreturn]] void CheckListError(int index) { throw EListError("List index out of bounds (" + std::to_string(index) + ")"); }

// Leaves the brush in the given colour. The right and bottom edges are exclusive, so exactly w × h
// pixels are filled.
void Span(TCanvas& canvas, TColor color, int x, int y, int w, int h)
{
    canvas.GetBrush().SetColor(color);
    canvas.FillRect(Rect(x, y, x + w, y + h));
}

// A tick whose left arm starts at (x, y): two pixels thick.
void Tick(TCanvas& canvas, TColor color, int x, int y)
{
    // The top of each of the seven columns, counted from y. The tick goes down to its lowest point
    // in column 2 and then up to the right; with columns 3 pixels tall it covers 7 × 7 pixels.
    static constexpr int Drop[] = { 2, 3, 4, 3, 2, 1, 0 };
    for (int i = 0; i < 7; ++i)
        Span(canvas, color, x + i, y + Drop[i], 1, 3);
}

// A disc of radius 5.5 around the cell's box centre, one span per row.
void Disc(TCanvas& canvas, TColor color, int cx, int cy, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy) {
        int half = 0;
        // Widens the row while it stays inside radius² + radius, close to (radius + 0.5)², which
        // rounds small discs better than radius² would. For radius 2 the limit is 6: the rows at
        // -2 and 2 get half = 1, the three between get half = 2, so the widths are 3, 5, 5, 5, 3.
        while ((half + 1) * (half + 1) + dy * dy <= radius * radius + radius)
            ++half;
        Span(canvas, color, cx - half, cy + dy, 2 * half + 1, 1);
    }
}

// Paints one cell of the shared picture. Its column and row follow the same order that DrawCheck
// uses to pick a cell, so the two must change together.
void DrawCell(TCanvas& canvas, int kind, int state, bool enabled)
{
    int x = (state + (enabled ? 0 : 3)) * CellW;
    int y = kind * CellH;
    TColor frame = enabled ? clBlack : RGB(128, 128, 128);
    TColor inside = enabled ? clWhite : RGB(192, 192, 192);
    TColor mark = state == cbGrayed || !enabled ? RGB(128, 128, 128) : clBlack;
    if (kind == ckRadioButtons) {
        // A disc of radius 5 over one of radius 6 leaves a ring one pixel wide. Around row 6 the
        // larger one takes rows 0 to 12, the full height of the cell.
        Disc(canvas, frame, x + 7, y + 6, 6);
        Disc(canvas, inside, x + 7, y + 6, 5);
        if (state != cbUnchecked)
            Disc(canvas, mark, x + 7, y + 6, 2);
        return;
    }
    // 13 × 13 with 11 × 11 on top leaves a one-pixel frame.
    Span(canvas, frame, x + 1, y, 13, 13);
    Span(canvas, state == cbGrayed ? RGB(192, 192, 192) : inside, x + 2, y + 1, 11, 11);
    if (state == cbUnchecked)
        return;
    if (kind == ckCheckMarks)
        mark = state == cbGrayed || !enabled ? RGB(128, 128, 128) : RGB(0, 128, 0);
    // At this offset the 7 × 7 tick sits in the middle of the 11 × 11 inside, two pixels from each
    // side.
    Tick(canvas, mark, x + 4, y + 3);
}

// The picture the program brought under the name, or the kit's own drawn.
TBitmap& CheckBitmap()
{
    // Built on first use and then shared by all check list boxes. A picture brought by the program
    // must keep the grid of 6 columns and 3 rows, but its cells may have another size, as the
    // constructor measures them.
    static std::unique_ptr<TBitmap> bitmap = [] {
        if (FindResource(MainInstance, rkBitmap, CheckImagesResource))
            if (std::unique_ptr<TBitmap> own = MakeBitmap(CheckImagesResource))
                return own;
        auto drawn = std::make_unique<TBitmap>(CheckColumns * CellW, CheckRows * CellH);
        TCanvas& canvas = drawn->GetCanvas();
        canvas.GetBrush().SetStyle(bsSolid);
        Span(canvas, CheckBackground, 0, 0, CheckColumns * CellW, CheckRows * CellH);
        for (int kind = 0; kind < CheckRows; ++kind)
            for (int state = 0; state < 3; ++state)
                for (bool enabled : { true, false })
                    DrawCell(canvas, kind, state, enabled);
        drawn->SetTransparentColor(CheckBackground);
        return drawn;
    }();
    return *bitmap;
}

// A stored state outside the three has no meaning: it reads as unchecked.
TCheckBoxState StateOf(int value) { return value >= cbUnchecked && value <= cbGrayed ? static_cast<TCheckBoxState>(value) : cbUnchecked; }

}

// The states are read before the base call, because afterwards the indexes name other items. The
// crosswise writes also work in a radio list: if index1 held the choice and still shows it,
// unchecking it is refused, but checking index2 then clears it.
void TCheckListBoxStrings::Exchange(int index1, int index2)
{
    auto& box = static_cast<TKitCheckListBox&>(*GetListBox());
    TCheckBoxState state1 = box.GetState(index1);
    TCheckBoxState state2 = box.GetState(index2);
    bool enabled1 = box.GetItemEnabled(index1);
    bool enabled2 = box.GetItemEnabled(index2);
    TKitListBoxStrings::Exchange(index1, index2);
    box.SetState(index1, state2);
    box.SetItemEnabled(index1, enabled2);
    box.SetState(index2, state1);
    box.SetItemEnabled(index2, enabled1);
}

void TCheckListBoxStrings::Move(int curIndex, int newIndex)
{
    auto& box = static_cast<TKitCheckListBox&>(*GetListBox());
    TCheckBoxState state = box.GetState(curIndex);
    bool enabled = box.GetItemEnabled(curIndex);
    TKitListBoxStrings::Move(curIndex, newIndex);
    box.SetState(newIndex, state);
    box.SetItemEnabled(newIndex, enabled);
}

TKitCheckListBox::TKitCheckListBox(TComponent* AOwner)
    : TKitCustomListBox(AOwner)
    , FDrawBitmap(std::make_unique<TBitmap>())
    , FIniLink(std::make_unique<TIniLink>())
{
    // The handlers capture this; the box owns the link.
    FIniLink->OnSave = [this](TIniLink* link) { IniSave(link); };
    FIniLink->OnLoad = [this](TIniLink* link) { IniLoad(link); };
    TBitmap& checks = CheckBitmap();
    // The cell size comes from the picture, and ApplyItemHeight needs it, so it is set before that
    // call.
    FCellWidth = checks.GetWidth() / CheckColumns;
    FCellHeight = checks.GetHeight() / CheckRows;
    SetAutoScroll(true);
    ApplyItemHeight();
}

TKitCheckListBox::~TKitCheckListBox() = default;

std::unique_ptr<TKitListBoxStrings> TKitCheckListBox::CreateItemList() { return std::make_unique<TCheckListBoxStrings>(this); }

// Returns null for an item that has no object yet; readers then use the defaults, unchecked and
// enabled. The call is qualified with TCustomListBox to get the raw key, since this class's
// GetItemData returns the caller's value. Raw data of -1 means a bad index and raises EListError.
TCheckListBoxItem* TKitCheckListBox::FindCheckObject(int index)
{
    intptr_t data = TCustomListBox::GetItemData(index);
    if (data == -1)
        CheckListError(index);
    auto found = FCheckObjects.find(data);
    return found == FCheckObjects.end() ? nullptr : found->second.get();
}

// Creates the object on first need, so items that were never changed cost nothing. A bad index
// raises in FindCheckObject before anything is allocated.
TCheckListBoxItem& TKitCheckListBox::GetCheckObject(int index)
{
    if (TCheckListBoxItem* object = FindCheckObject(index))
        return *object;
    auto object = std::make_unique<TCheckListBoxItem>();
    // The address stays valid as a key after the move into the map, as moving a unique_ptr does
    // not move the object.
    intptr_t key = reinterpret_cast<intptr_t>(object.get());
    TCustomListBox::SetItemData(index, key);
    return *FCheckObjects.emplace(key, std::move(object)).first->second;
}

void TKitCheckListBox::FreeCheckObject(int index)
{
    intptr_t data = TCustomListBox::GetItemData(index);
    // The key is reset with the object; a stale address could otherwise match a later object
    // allocated at the same place.
    if (FCheckObjects.erase(data))
        TCustomListBox::SetItemData(index, 0);
}

intptr_t TKitCheckListBox::GetItemData(int index)
{
    TCheckListBoxItem* object = FindCheckObject(index);
    return object ? object->Data : 0;
}

void TKitCheckListBox::SetItemData(int index, intptr_t data) { GetCheckObject(index).Data = data; }

void TKitCheckListBox::DeleteString(int index)
{
    // Freed before the string goes, because afterwards the index belongs to the next item. An
    // index out of range is left to the base method.
    if (index >= 0 && index < GetCount())
        FreeCheckObject(index);
    TKitCustomListBox::DeleteString(index);
}

void TKitCheckListBox::ResetContent()
{
    // The keys are in the items' data, so the objects must be freed while the items still exist.
    for (int i = GetCount() - 1; i >= 0; --i)
        FreeCheckObject(i);
    TKitCustomListBox::ResetContent();
}

void TKitCheckListBox::SetItems(const TKitListBoxStrings& strings)
{
    TKitListBoxStrings& items = GetItems();
    items.BeginUpdate();
    // Ends the update on every way out, exceptions and the early return included.
    struct TEnd {
        TKitListBoxStrings& Strings;
        ~TEnd() { Strings.EndUpdate(); }
    } end { items };
    TKitCustomListBox::SetItems(strings);
    auto* source = dynamic_cast<TKitCheckListBox*>(strings.GetListBox());
    if (!source || source == this)
        return;
    // States come along only from another check list box, and only for positions both lists have.
    // They are written straight into the objects, so OnStateChange does not fire.
    int count = std::min(source->GetCount(), GetCount());
    for (int i = 0; i < count; ++i) {
        TCheckListBoxItem& object = GetCheckObject(i);
        object.State = source->GetState(i);
        object.Enabled = source->GetItemEnabled(i);
    }
}

// A radio list has no grey: it reads as unchecked, but the stored value stays and shows again if
// the kind is changed back before the item is set.
TCheckBoxState TKitCheckListBox::GetState(int index)
{
    TCheckListBoxItem* object = FindCheckObject(index);
    TCheckBoxState state = object ? object->State : cbUnchecked;
    if (FCheckKind == ckRadioButtons && state != cbChecked)
        return cbUnchecked;
    return state;
}

void TKitCheckListBox::SetState(int index, TCheckBoxState value)
{
    // During UpdateCheckStates an equal value must still pass, because the loop below has to clear
    // the other checked items.
    if (GetState(index) == value && !FInUpdateStates)
        return;
    // The chosen radio button cannot be unchecked directly; checking another one releases it.
    if (FCheckKind == ckRadioButtons && value != cbChecked && GetCheckedIndex() == index)
        return;
    GetCheckObject(index).State = value;
    if (FCheckKind == ckRadioButtons && value == cbChecked) {
        // Clears all other choices. OnStateChange fires for the newly checked item only, not for
        // those cleared here.
        for (int i = GetCount() - 1; i >= 0; --i) {
            if (i == index || GetState(i) != cbChecked)
                continue;
            GetCheckObject(i).State = cbUnchecked;
            InvalidateCheck(i);
        }
    }
    InvalidateCheck(index);
    ChangeItemState(index);
}

bool TKitCheckListBox::GetItemEnabled(int index)
{
    TCheckListBoxItem* object = FindCheckObject(index);
    return object ? object->Enabled : true;
}

void TKitCheckListBox::SetItemEnabled(int index, bool value)
{
    if (GetItemEnabled(index) == value)
        return;
    GetCheckObject(index).Enabled = value;
    InvalidateItem(index);
}

void TKitCheckListBox::SetAllowGrayed(bool value)
{
    if (value == FAllowGrayed)
        return;
    FAllowGrayed = value;
    Invalidate();
}

// The new kind must be stored first, since UpdateCheckStates and GetState both read it.
void TKitCheckListBox::SetCheckKind(TCheckKind value)
{
    if (value == FCheckKind)
        return;
    FCheckKind = value;
    UpdateCheckStates();
    Invalidate();
}

// Makes sure a radio list that isn't empty has exactly one choice. If items 1 and 3 were checked
// as boxes, item 1 is kept and item 3 cleared; if none was, GetCheckedIndex gives -1 and item 0 is
// taken.
void TKitCheckListBox::UpdateCheckStates()
{
    if (FCheckKind != ckRadioButtons || GetCount() == 0)
        return;
    FInUpdateStates = true;
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end { FInUpdateStates };
    SetState(std::max(GetCheckedIndex(), 0), cbChecked);
}

int TKitCheckListBox::GetCheckedIndex()
{
    if (FCheckKind != ckRadioButtons)
        return -1;
    for (int i = 0; i < GetCount(); ++i)
        if (GetState(i) == cbChecked)
            return i;
    return -1;
}

// A negative value selects the first item, so a radio list cannot be cleared this way. Other kinds
// and an empty list ignore the call.
void TKitCheckListBox::SetCheckedIndex(int value)
{
    if (FCheckKind == ckRadioButtons && GetCount() > 0)
        SetState(std::max(value, 0), cbChecked);
}

// Does nothing in a radio list, where one state for all items would break the single choice.
// SetState reports each item that really changes.
void TKitCheckListBox::ApplyState(TCheckBoxState state, bool enabledOnly)
{
    if (FCheckKind == ckRadioButtons)
        return;
    for (int i = 0; i < GetCount(); ++i)
        if (!enabledOnly || GetItemEnabled(i))
            SetState(i, state);
}

// With grey allowed the order is unchecked, grey, checked, unchecked; otherwise grey is skipped,
// though an item already grey still goes to checked. OnClickCheck fires even when SetState
// refuses, as on a click on the chosen radio button.
void TKitCheckListBox::ToggleClickCheck(int index)
{
    if (index < 0 || index >= GetCount() || !GetItemEnabled(index))
        return;
    bool grayAllowed = FAllowGrayed && FCheckKind != ckRadioButtons;
    switch (GetState(index)) {
    case cbUnchecked:
        SetState(index, grayAllowed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(index, cbUnchecked);
        break;
    case cbGrayed:
        SetState(index, cbChecked);
        break;
    }
    ClickCheck();
}

void TKitCheckListBox::ClickCheck()
{
    if (OnClickCheck)
        OnClickCheck(this);
}

void TKitCheckListBox::ChangeItemState(int index)
{
    if (OnStateChange)
        OnStateChange(this, index);
}

// The index is not used: the whole box is repainted, not just one item.
void TKitCheckListBox::InvalidateCheck(int) { Invalidate(); }

void TKitCheckListBox::InvalidateItem(int) { Invalidate(); }

int TKitCheckListBox::GetCheckWidth() const { return FCellWidth + CheckMargin; }

// The base method goes first, and a key it clears matches no case here. Space is used up, while +
// and - keep their key value. Those two change enabled items only and fire OnClickCheck once for
// the whole list.
void TKitCheckListBox::KeyPress(char32_t& key)
{
    TKitCustomListBox::KeyPress(key);
    switch (key) {
    case U' ':
        ToggleClickCheck(GetItemIndex());
        key = 0;
        break;
    case U'+':
        ApplyState(cbChecked, true);
        ClickCheck();
        break;
    case U'-':
        ApplyState(cbUnchecked, true);
        ClickCheck();
        break;
    default:
        break;
    }
}

void TKitCheckListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TKitCustomListBox::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    int index = ItemAtPos(TPoint { x, y }, true);
    if (index < 0)
        return;
    TRect r = ItemRect(index);
    // The check area is the strip at the reading edge. With a check width of 18, an item starting
    // at 0 takes x up to 17; read from right to left with its right edge at 100, it takes x from
    // 83 to 99.
    bool inCheck = UseRightToLeftReading() ? x + GetCheckWidth() - r.Right > 0 && x + GetCheckWidth() - r.Right < GetCheckWidth()
                                           : x - r.Left < GetCheckWidth();
    if (inCheck)
        ToggleClickCheck(index);
}

void TKitCheckListBox::CNDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    // The selection and the focus frame cover the text only; the check
    // area is at the item's reading edge.
    TRect narrowed = rect;
    if (UseRightToLeftReading())
        narrowed.Right -= GetCheckWidth();
    else
        narrowed.Left += GetCheckWidth();
    TKitCustomListBox::CNDrawItem(index, narrowed, state);
}

void TKitCheckListBox::DrawItem(int index, TRect rect, TOwnerDrawState state)
{
    if (index < GetCount()) {
        // The rectangle arrives already narrowed by CNDrawItem, so the check area lies just
        // outside it. With a check width of 18 and an item starting at 0, rect.Left is 18 and the
        // check gets 0 to 18.
        TRect check = UseRightToLeftReading() ? Rect(rect.Right, rect.Top, rect.Right + GetCheckWidth(), rect.Bottom)
                                              : Rect(rect.Left - GetCheckWidth(), rect.Top, rect.Left, rect.Bottom);
        bool enabled = GetItemEnabled(index);
        DrawCheck(check, GetState(index), enabled);
        // Set before the text is drawn, so that a disabled item appears in grey, or in the
        // inactive caption colour when selected.
        if (!enabled)
            GetCanvas().GetFont().SetColor(state & odSelected ? clInactiveCaptionText : clGrayText);
    }
    if (GetStyle() != lbStandard) {
        TKitCustomListBox::DrawItem(index, rect, state);
        return;
    }
    // A standard list draws its texts itself, whatever OnDrawItem says.
    TDrawItemEvent handler = GetOnDrawItem();
    // The handler is taken off for this one call and put back by the destructor of TBack, even if
    // drawing throws.
    TKitCustomListBox::SetOnDrawItemQuiet(nullptr);
    struct TBack {
        TKitCheckListBox& Box;
        TDrawItemEvent& Handler;
        ~TBack() { Box.SetOnDrawItemQuiet(std::move(Handler)); }
    } back { *this, handler };
    TKitCustomListBox::DrawItem(index, rect, state);
}

void TKitCheckListBox::DrawCheck(TRect rect, TCheckBoxState state, bool enabled)
{
    TCanvas& canvas = GetCanvas();
    // Centres the cell: 16 pixels in a check area of 18 leave one on each side.
    int x = rect.Left + (rect.Right - rect.Left - FCellWidth) / 2;
    int y = rect.Top + (rect.Bottom - rect.Top - FCellHeight) / 2;
    // Cells are counted row by row. A checked, disabled radio button is 6 * 1 + 1 + 3 = 10.
    int cell = CheckColumns * FCheckKind + state + (enabled ? 0 : 3);
    AssignBitmapCell(&CheckBitmap(), FDrawBitmap.get(), CheckColumns, CheckRows, cell);
    if (FDrawBitmap->Empty())
        return;
    TColor transparent = ColorToRGB(FDrawBitmap->GetTransparentColor() & ~static_cast<TColor>(0x02000000));
    // The see-through colour is replaced with the list's own, so the bitmap can be drawn opaque
    // and still blend into the check area.
    std::unique_ptr<TBitmap> shown = ChangeBitmapColor(*FDrawBitmap, transparent, ColorToRGB(GetColor()));
    TColor brush = canvas.GetBrush().GetColor();
    canvas.Draw(x, y, *shown);
    canvas.GetBrush().SetColor(brush);
}

// Adds the check area, which the base width does not include.
int TKitCheckListBox::GetItemWidth(int index) { return TKitCustomListBox::GetItemWidth(index) + GetCheckWidth(); }

int TKitCheckListBox::GetItemHeight()
{
    if (GetStyle() == lbStandard || (GetStyle() == lbOwnerDrawFixed && !GetOnDrawItem()))
        return TCustomListBox::GetItemHeight();
    return TKitCustomListBox::GetItemHeight();
}

// Keeps rows tall enough for both the text and the check: with text 11 pixels high and cells of 13
// the row gets 13. An owner-drawn fixed list without a handler also respects the height from the
// base class. Other styles are left to the base method.
void TKitCheckListBox::ApplyItemHeight()
{
    TListBoxStyle style = GetStyle();
    if (style != lbStandard && !(style == lbOwnerDrawFixed && !GetOnDrawItem())) {
        TKitCustomListBox::ApplyItemHeight();
        return;
    }
    int height = std::max(GetCanvas().TextHeight("Wg"), FCellHeight);
    if (style == lbOwnerDrawFixed)
        height = std::max(height, TKitCustomListBox::GetItemHeight());
    TCustomListBox::SetItemHeight(height);
}

// The row height depends on the text height, so it is worked out again for the new font.
void TKitCheckListBox::FontChanged()
{
    TKitCustomListBox::FontChanged();
    ApplyItemHeight();
}

// The section is erased first, or a list that shrank from five items to three would leave Item3
// and Item4 behind. Only the states are written, neither the texts nor the enabled flags.
void TKitCheckListBox::InternalSaveStates(TIniObject iniFile, const std::string& section)
{
    IniEraseSection(iniFile, section);
    IniWriteInteger(iniFile, section, "Count", GetCount());
    for (int i = 0; i < GetCount(); ++i)
        IniWriteInteger(iniFile, section, "Item" + std::to_string(i), GetState(i));
}

// Restores by position, as far as both the stored count and the list reach. A missing section
// reads as a count of 0 and changes nothing. Values go through SetState, so OnStateChange fires
// for items that change.
void TKitCheckListBox::InternalRestoreStates(TIniObject iniFile, const std::string& section)
{
    int count = std::min(IniReadInteger(iniFile, section, "Count", 0), GetCount());
    for (int i = 0; i < count; ++i) {
        TCheckBoxState state = StateOf(IniReadInteger(iniFile, section, "Item" + std::to_string(i), cbUnchecked));
        SetState(i, state);
        // A radio list takes the first stored choice.
        if (FCheckKind == ckRadioButtons && state == cbChecked)
            break;
    }
}

void TKitCheckListBox::SaveStates(TIniFile& iniFile) { InternalSaveStates(&iniFile, GetDefaultSection(this)); }

void TKitCheckListBox::RestoreStates(TIniFile& iniFile) { InternalRestoreStates(&iniFile, GetDefaultSection(this)); }

void TKitCheckListBox::SaveStatesReg(TRegIniFile& iniFile) { InternalSaveStates(&iniFile, GetDefaultSection(this)); }

void TKitCheckListBox::RestoreStatesReg(TRegIniFile& iniFile) { InternalRestoreStates(&iniFile, GetDefaultSection(this)); }

TFormPlacement* TKitCheckListBox::GetIniStorage() const { return FIniLink->GetStorage(); }

void TKitCheckListBox::SetIniStorage(TFormPlacement* value) { FIniLink->SetStorage(value); }

// An empty result tells IniSave and IniLoad to do nothing. It is returned when the box has no
// name, or when the link has neither an ini file nor a registry file at hand.
std::string TKitCheckListBox::LinkSection(TIniLink* link) const
{
    TIniObject ini = link->GetIniObject();
    if (GetName().empty() || (!ini.GetIniFile() && !ini.GetRegIniFile()))
        return "";
    return link->GetRootSection() + GetDefaultSection(this);
}

void TKitCheckListBox::IniSave(TIniLink* link)
{
    std::string section = LinkSection(link);
    if (!section.empty())
        InternalSaveStates(link->GetIniObject(), section);
}

void TKitCheckListBox::IniLoad(TIniLink* link)
{
    std::string section = LinkSection(link);
    if (!section.empty())
        InternalRestoreStates(link->GetIniObject(), section);
}
