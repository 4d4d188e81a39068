/*
 * Measures list items to keep a list box's horizontal scroll range as wide as its widest text, and
 * presents a list box's items as a string list with an object number for each. TTextListBox keeps
 * a running maximum in FMaxItemWidth, which grows as items are added and is worked out afresh only
 * when an item of that width goes or the font changes. TKitListBoxStrings holds no texts itself:
 * calls go to the list box, failures become exceptions, and compound changes run between
 * BeginUpdate and EndUpdate to suspend redrawing.
 */
#include "widgets/kit_list_box.h"

#include "platform/core/text_case.h"
#include "widgets/kit_sys_utils.h"

#include <algorithm>
#include <cmath>

namespace {

[[noreturn]] void ListError(int index) { throw EListError("List index out of bounds (" + std::to_string(index) + ")"); }

// The text's segments between tabs, as the tabbed text routines see them.
std::vector<std::string> SplitTabs(const std::string& text)
{
    // Starting with one empty part means the result is never empty, and neighbouring tabs give
    // empty parts: "a\t\tb" becomes "a", "" and "b".
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '\t')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The next tab stop after x, tabs every tabStop pixels from 0.
int NextTabStop(int x, int tabStop) { return (x / tabStop + 1) * tabStop; }

}

int TabStopPixels(TCanvas& canvas, int tabWidth)
{
    // tabWidth counts quarters of the width of "0": a digit 7 pixels wide and a tabWidth of 8 give
    // 14 pixels.
    return static_cast<int>(std::nearbyint(canvas.TextWidth("0") * tabWidth * 0.25));
}

// The added "x" leaves some room after the last character of the item.
int ListItemTextWidth(TCanvas& canvas, const std::string& text, int tabWidth) { return TabbedTextWidth(canvas, text + "x", tabWidth); }

int TabbedTextWidth(TCanvas& canvas, const std::string& measured, int tabWidth)
{
    int tabStop = tabWidth > 0 ? TabStopPixels(canvas, tabWidth) : 0;
    // A narrow font and a small tabWidth can round to 0 pixels, which NextTabStop would divide by,
    // so such text is measured as having no tab stops.
    if (tabStop <= 0)
        return canvas.TextWidth(measured);
    // The whole width is kept: a line wider than 16 bits of pixels still
    // scrolls fully into view.
    std::vector<std::string> parts = SplitTabs(measured);
    int x = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        x += canvas.TextWidth(parts[i]);
        // The last part has no tab after it, so only the parts before it advance to a stop.
        if (i + 1 < parts.size())
            x = NextTabStop(x, tabStop);
    }
    return x;
}

TTextListBox::TTextListBox(TComponent* AOwner)
    : TCustomListBox(AOwner)
{
}

int TTextListBox::ItemWidth(int index)
{
    std::string text;
    if (!GetString(index, text))
        return 0;
    return ListItemTextWidth(GetCanvas(), text, 0);
}

void TTextListBox::ResetHorizontalExtent()
{
    FMaxItemWidth = 0;
    for (int i = 0; i < GetCount(); ++i)
        FMaxItemWidth = std::max(FMaxItemWidth, ItemWidth(i));
    SetHorizontalExtent(FMaxItemWidth);
}

// An added item can only raise the maximum, so the other items need no measuring.
void TTextListBox::StringAdded(int index)
{
    FMaxItemWidth = std::max(FMaxItemWidth, ItemWidth(index));
    SetHorizontalExtent(FMaxItemWidth);
}

void TTextListBox::StringDeleting(int index)
{
    // The width has to be taken while the item still exists, and StringDeleted acts on the answer.
    // With widths 40, 90 and 60, deleting the 90 causes a full rescan that finds 60, while
    // deleting the 40 leaves the maximum alone. An item that merely ties for widest also causes a
    // rescan.
    FWidestDeleted = ItemWidth(index) >= FMaxItemWidth;
    if (FWidestDeleted)
        SetHorizontalPosition(0);
}

void TTextListBox::StringDeleted(int)
{
    if (FWidestDeleted)
        ResetHorizontalExtent();
    FWidestDeleted = false;
}

void TTextListBox::ContentResetting()
{
    // All items are going, so the maximum drops to 0 without measuring any of them.
    FMaxItemWidth = 0;
    SetHorizontalExtent(0);
    SetHorizontalPosition(0);
}

void TTextListBox::FontChanged()
{
    TCustomListBox::FontChanged();
    // Every width behind the maximum was measured in the old font, so all items are measured
    // again.
    ResetHorizontalExtent();
}

TKitListBoxStrings::TKitListBoxStrings(TKitCustomListBox* listBox)
    : FListBox(listBox)
{
}

int TKitListBoxStrings::GetCount() const { return FListBox->GetCount(); }

std::string TKitListBoxStrings::Get(int index) const
{
    std::string text;
    if (!FListBox->GetString(index, text))
        ListError(index);
    return text;
}

void TKitListBoxStrings::Put(int index, const std::string& text)
{
    if (index < 0 || index >= GetCount())
        ListError(index);
    // The window's own number goes with the item, unseen by the deletion,
    // which would free what it stands for.
    TCustomListBox& window = *FListBox;
    // Replacing is a deletion and an insertion, so the selected index and the item's number are
    // read first and put back at the end.
    int itemIndex = window.GetItemIndex();
    intptr_t data = window.GetItemData(index);
    window.SetItemData(index, 0);
    BeginUpdate();
    // The destructor ends the update even when the insertion throws, so the list box is not left
    // with redrawing off.
    struct TEnd {
        TKitListBoxStrings& Strings;
        ~TEnd() { Strings.EndUpdate(); }
    } end { *this };
    Delete(index);
    if (window.InsertString(index, text) < 0)
        throw EOutOfResources("Unable to insert a line");
    window.SetItemData(index, data);
    window.SetItemIndex(itemIndex);
}

intptr_t TKitListBoxStrings::GetObject(int index) const
{
    if (index < 0 || index >= GetCount())
        ListError(index);
    intptr_t data = FListBox->GetItemData(index);
    // The list box's -1 is taken as a failure, so -1 cannot serve as an object: reading it back
    // raises the index error.
    if (data == -1)
        ListError(index);
    return data;
}

void TKitListBoxStrings::PutObject(int index, intptr_t object)
{
    if (index < 0 || index >= GetCount())
        ListError(index);
    FListBox->SetItemData(index, object);
}

int TKitListBoxStrings::Add(const std::string& text)
{
    int index = FListBox->AddString(text);
    if (index < 0)
        throw EOutOfResources("Unable to insert a line");
    return index;
}

int TKitListBoxStrings::AddObject(const std::string& text, intptr_t object)
{
    int index = Add(text);
    // The object goes to the index the list box reported, which need not be the end of the list.
    PutObject(index, object);
    return index;
}

void TKitListBoxStrings::Insert(int index, const std::string& text)
{
    if (FListBox->InsertString(index, text) < 0)
        throw EOutOfResources("Unable to insert a line");
}

void TKitListBoxStrings::InsertObject(int index, const std::string& text, intptr_t object)
{
    int at = FListBox->InsertString(index, text);
    if (at < 0)
        throw EOutOfResources("Unable to insert a line");
    PutObject(at, object);
}

void TKitListBoxStrings::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        ListError(index);
    FListBox->DeleteString(index);
}

void TKitListBoxStrings::Clear() { FListBox->ResetContent(); }

void TKitListBoxStrings::Exchange(int index1, int index2)
{
    // Everything is read before anything is written, so a bad index throws with both items still
    // unchanged.
    std::string text1 = Get(index1);
    std::string text2 = Get(index2);
    intptr_t object1 = GetObject(index1);
    intptr_t object2 = GetObject(index2);
    BeginUpdate();
    struct TEnd {
        TKitListBoxStrings& Strings;
        ~TEnd() { Strings.EndUpdate(); }
    } end { *this };
    // Put carries the old object over to the new text, so each Put must be followed by its
    // PutObject for the objects to change places as well.
    Put(index1, text2);
    PutObject(index1, object2);
    Put(index2, text1);
    PutObject(index2, object1);
}

void TKitListBoxStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    std::string text = Get(curIndex);
    intptr_t object = GetObject(curIndex);
    BeginUpdate();
    struct TEnd {
        TKitListBoxStrings& Strings;
        ~TEnd() { Strings.EndUpdate(); }
    } end { *this };
    // newIndex counts in the list after the removal, which makes it the item's final place: moving
    // 0 to 2 in A B C D first leaves B C D, then gives B C A D.
    Delete(curIndex);
    InsertObject(newIndex, text, object);
}

int TKitListBoxStrings::IndexOf(const std::string& text) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(Get(i), text))
            return i;
    return -1;
}

void TKitListBoxStrings::Assign(const std::vector<std::string>& texts)
{
    BeginUpdate();
    struct TEnd {
        TKitListBoxStrings& Strings;
        ~TEnd() { Strings.EndUpdate(); }
    } end { *this };
    Clear();
    for (const std::string& text : texts)
        Add(text);
}

void TKitListBoxStrings::Assign(const TKitListBoxStrings& source)
{
    // Clearing the target would empty the source too if they were the same.
    if (&source == this)
        return;
    // Texts and objects are copied out before Clear, so an error while reading the source leaves
    // this list as it was, and a source that stands for the same list box still works.
    std::vector<std::string> texts = source.GetTexts();
    std::vector<intptr_t> objects;
    for (int i = 0; i < source.GetCount(); ++i)
        objects.push_back(source.GetObject(i));
    BeginUpdate();
    struct TEnd {
        TKitListBoxStrings& Strings;
        ~TEnd() { Strings.EndUpdate(); }
    } end { *this };
    Clear();
    for (size_t i = 0; i < texts.size(); ++i)
        AddObject(texts[i], objects[i]);
}

std::vector<std::string> TKitListBoxStrings::GetTexts() const
{
    std::vector<std::string> texts;
    for (int i = 0; i < GetCount(); ++i)
        texts.push_back(Get(i));
    return texts;
}

void TKitListBoxStrings::BeginUpdate()
{
    // Updates nest: Exchange calls Put, which begins its own, and only the outermost pair switches
    // redrawing off and on.
    if (FUpdateCount++ == 0)
        FListBox->SetRedraw(false);
}

void TKitListBoxStrings::EndUpdate()
{
    // A surplus call at count 0 is ignored, so the count cannot go negative.
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    FListBox->SetRedraw(true);
}
