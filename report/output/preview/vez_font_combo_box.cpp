/*
 * Fills a combo box with font names, paints each row with a mark for its type, and shows the
 * highlighted face in a pop-up beside the open list. The items and FFontTypes run in parallel:
 * PopulateList clears both, and InsertFace and DeleteFace change both. With ShowMRU on, items 0 to
 * FMRUCount are copies of recently chosen faces, and the sorted faces follow. A click passes
 * through ChooseFace, which reorders those copies and has WriteMRU store them, before the base
 * class handles it; FUpdating holds clicks back during such changes.
 */
#include "report/output/preview/vez_font_combo_box.h"

#include "platform/core/scope_exit.h"
#include "platform/core/text_case.h"
#include "platform/gdi/screen_fonts.h"
#include "platform/gui/desktop.h"
#include "platform/registry/registry.h"

#include <algorithm>
#include <set>

namespace {

// The font-type marks are this many pixels square.
constexpr int SymbolSize = 16;

// The registry holds text under "Font" + n and a number under
// "FontType" + n; a value of the other kind, written by someone else,
// reads as missing.
std::string ReadFace(TRegistry& reg, const std::string& name)
{
    return reg.GetDataType(name) == TRegDataType::rdString ? reg.ReadString(name) : std::string();
}

int ReadType(TRegistry& reg, const std::string& name)
{
    // A missing type comes back as 0, for which DrawItem paints the name without a mark.
    return reg.GetDataType(name) == TRegDataType::rdInteger ? reg.ReadInteger(name) : 0;
}

// The 16-pixel marks of the two font types: "T" twice for an outline
// face, a printer's "D" for a device face.
std::unique_ptr<TBitmap> MakeSymbol(int type)
{
    auto bitmap = std::make_unique<TBitmap>(SymbolSize, SymbolSize);
    TCanvas& c = bitmap->GetCanvas();
    c.GetBrush().SetStyle(bsSolid);
    c.GetBrush().SetColor(clWindow);
    c.FillRect(Rect(0, 0, SymbolSize, SymbolSize));
    c.GetPen().SetStyle(psSolid);
    // LineTo stops short of its end point, so the bar covers x to x + 6 in two rows, and the stem
    // at x + 3, its middle, is nine pixels tall. The two calls below thus span columns 1 to 7 and
    // 7 to 13, inside the 16-pixel square.
    auto tee = [&](int x, int y, TColor color) {
        c.GetPen().SetColor(color);
        c.MoveTo(x, y);
        c.LineTo(x + 7, y);
        c.MoveTo(x, y + 1);
        c.LineTo(x + 7, y + 1);
        c.MoveTo(x + 3, y);
        c.LineTo(x + 3, y + 9);
    };
    if (type == vezTrueTypeFont) {
        tee(1, 2, clGray);
        tee(7, 5, clBlack);
    } else {
        c.GetPen().SetColor(clBlack);
        c.GetBrush().SetStyle(bsClear);
        c.Rectangle(Rect(3, 5, 13, 12));
        c.MoveTo(5, 2);
        c.LineTo(11, 2);
        c.LineTo(11, 5);
        c.MoveTo(5, 2);
        c.LineTo(5, 5);
    }
    return bitmap;
}

}

TvezFontPreview::TvezFontPreview(TComponent* AOwner, TWinControl* parent)
    : TPanel(AOwner)
{
    SetVisible(false);
    SetBevelOuter(bvNone);
    SetCaption("");
    if (parent)
        SetParent(parent);
    MakePopupWindow(*this);
    SetBounds(0, 0, PreviewWidth, PreviewHeight);
    FPanel = new TPanel(this);
    FPanel->SetName("FontPreviewPanel");
    FPanel->SetParent(this);
    FPanel->SetAlign(alClient);
    FPanel->SetBevelOuter(bvNone);
    FPanel->SetBevelInner(bvNone);
    FPanel->SetBorderWidth(1);
    FPanel->SetColor(clWindow);
    FPanel->GetFont().SetColor(clWindowText);
    FPanel->GetFont().SetSize(18);
    FPanel->SetCaption("");
}

void TvezFontPreview::ShowFace(const std::string& name)
{
    FPanel->GetFont().SetName(name);
    FPanel->SetCaption(name);
}

void TvezFontPreview::ShowAt(const TPoint& screenPoint) { ShowPopupWindow(*this, screenPoint); }

TvezFontComboBox::TvezFontComboBox(TComponent* AOwner)
    : TvezCustomComboBox(AOwner)
{
    FPreview = new TvezFontPreview(this, this);
    FPreview->SetName("FontPreview");
    SetImageWidth(SymbolSize);
    // At least 17 pixels, so the 16-pixel mark fits with one to spare even when the font is small.
    SetItemHeight(std::max(TextHeight(), SymbolSize + 1));
}

TvezFontComboBox::~TvezFontComboBox() = default;

void TvezFontComboBox::SetShowMRU(bool value)
{
    if (value == FShowMRU)
        return;
    FShowMRU = value;
    Reset();
}

// Worked out at each use: a key set through SetMRURegKey serves the next WriteMRU at once, but the
// faces stored under it appear only when the list is next filled.
std::string TvezFontComboBox::RegKey() const { return FMRURegKey.empty() ? vezDefaultMRUFontKey : FMRURegKey; }

int TvezFontComboBox::GetFontType(int index) const
{
    if (index < 0 || index >= static_cast<int>(FFontTypes.size()))
        return 0;
    return FFontTypes[static_cast<size_t>(index)];
}

// Marks each screen font as TrueType; an override can hand out vezDeviceFont as well.
std::vector<TvezFontFace> TvezFontComboBox::FontFaces() const
{
    std::vector<TvezFontFace> faces;
    for (const std::string& name : ScreenFontNames())
        faces.push_back({ name, vezTrueTypeFont });
    return faces;
}

void TvezFontComboBox::Reset() { PopulateList(); }

// An index equal to the count appends. No range is checked here, so callers keep it within the
// list.
void TvezFontComboBox::InsertFace(int index, const std::string& name, int type)
{
    GetItems().Insert(index, name);
    FFontTypes.insert(FFontTypes.begin() + index, type);
}

void TvezFontComboBox::DeleteFace(int index)
{
    GetItems().Delete(index);
    FFontTypes.erase(FFontTypes.begin() + index);
}

void TvezFontComboBox::PopulateList()
{
    FUpdating = true;
    TScopeExit done([this] { FUpdating = false; });
    // Taken before Clear, because the selection is found again by this text at the end.
    const std::string current = GetText();
    GetItems().Clear();
    FFontTypes.clear();
    // Sorted without regard to case, each face once.
    std::vector<TvezFontFace> faces = FontFaces();
    // The sort is stable, so of two entries with the same name the one FontFaces gave first is
    // kept, with its type.
    std::stable_sort(faces.begin(), faces.end(), [](const TvezFontFace& a, const TvezFontFace& b) {
        return AnsiCompareText(a.Name, b.Name) < 0;
    });
    for (const TvezFontFace& face : faces)
        if (GetItems().IndexOf(face.Name) < 0)
            InsertFace(GetItems().GetCount(), face.Name, face.Type);
    FMRUCount = -1;
    if (FShowMRU) {
        TRegistryStore::TReadBatch reading;
        TRegistry reg;
        reg.OpenKey(RegKey(), true);
        // Runs from the last slot down because each face goes in at index 0: Font4 enters first
        // and Font0 ends on top. Blank slots close up, so with only Font0 and Font2 usable, they
        // become items 0 and 1 and FMRUCount ends at 1.
        for (int n = vezMRUFontCount - 1; n >= 0; --n) {
            const std::string font = "Font" + std::to_string(n);
            const std::string type = "FontType" + std::to_string(n);
            const std::string face = ReadFace(reg, font);
            if (!face.empty() && GetItems().IndexOf(face) >= 0) {
                InsertFace(0, GetItems().GetString(GetItems().IndexOf(face)), ReadType(reg, type));
                ++FMRUCount;
            } else {
                reg.WriteString(font, "");
                reg.WriteInteger(type, 0);
            }
        }
    }
    // IndexOf gives the first match, so a recent face is selected in its copy at the top, not in
    // its sorted place.
    const int match = GetItems().IndexOf(current);
    SetItemIndex(match >= 0 ? match : (GetItems().GetCount() > 0 ? 0 : -1));
}

void TvezFontComboBox::ChooseFace(int index)
{
    if (index <= 0 || index >= GetItems().GetCount())
        return;
    FPreview->Hide();
    if (!FShowMRU)
        return;
    FUpdating = true;
    TScopeExit done([this] { FUpdating = false; });
    // A copy, because the item it was read from may be moved or deleted below.
    const std::string name = GetItems().GetString(index);
    const int first = GetItems().IndexOf(name);
    // A face picked from the sorted part but already recent is found at its upper copy, and is
    // moved rather than doubled. A new one goes on top: with FMRUCount at 4 the old fifth slides
    // to index 5 and is deleted, while with FMRUCount at 1 nothing is dropped and it becomes 2.
    if (first > FMRUCount) {
        InsertFace(0, name, GetFontType(index));
        if (FMRUCount >= vezMRUFontCount - 1)
            DeleteFace(vezMRUFontCount);
        else
            ++FMRUCount;
    } else {
        const int type = GetFontType(first);
        DeleteFace(first);
        InsertFace(0, name, type);
    }
    SetItemIndex(0);
    WriteMRU();
}

void TvezFontComboBox::WriteMRU()
{
    TRegistry reg;
    reg.OpenKey(RegKey(), true);
    // All five slots are written, so old names do not linger: with FMRUCount at 1, Font0 and Font1
    // get names and the other three are blanked.
    for (int n = 0; n < vezMRUFontCount; ++n) {
        const bool used = n <= FMRUCount && n < GetItems().GetCount();
        reg.WriteString("Font" + std::to_string(n), used ? GetItems().GetString(n) : "");
        reg.WriteInteger("FontType" + std::to_string(n), used ? GetFontType(n) : 0);
    }
}

void TvezFontComboBox::Click()
{
    if (FUpdating)
        return;
    // Reordering comes first, so a click handler finds the list and the registry already up to
    // date.
    ChooseFace(GetItemIndex());
    TvezCustomComboBox::Click();
}

void TvezFontComboBox::WidgetDroppedDown()
{
    TvezCustomComboBox::WidgetDroppedDown();
    if (GetItemIndex() >= 0)
        FPreview->ShowFace(GetItems().GetString(GetItemIndex()));
    PlacePreview();
}

void TvezFontComboBox::WidgetClosedUp()
{
    FPreview->Hide();
    TvezCustomComboBox::WidgetClosedUp();
}

void TvezFontComboBox::PlacePreview()
{
    // Beside the list: right of the box, or left of it when that leaves
    // the screen, and level with the list's top either way.
    const TPoint origin = ClientToScreen(*this, TPoint { 0, 0 });
    const TRect screen = ScreenWorkArea();
    const int width = FPreview->GetWidth();
    // A box 150 wide at 900 gives 1051; on a work area ending at 1200 the 200-pixel preview would
    // reach 1251, so it goes to 699 instead.
    int x = origin.X + GetWidth() + 1;
    if (x + width > screen.Right)
        x = origin.X - width - 1;
    int y = origin.Y + GetHeight();
    if (GetDropsUp())
        y = origin.Y - FPreview->GetHeight();
    FPreview->ShowAt(TPoint { x, y });
}

TBitmap& TvezFontComboBox::Symbol(int type)
{
    // Whatever is not TrueType shares the device slot, so callers test the type first. Each bitmap
    // is made on first need and then kept.
    auto& slot = type == vezTrueTypeFont ? FTrueTypeSymbol : FDeviceSymbol;
    if (!slot)
        slot = MakeSymbol(type);
    return *slot;
}

void TvezFontComboBox::DrawImage(TCanvas& canvas, int index, const TRect& rect)
{
    TvezCustomComboBox::DrawImage(canvas, index, rect);
    const int type = GetFontType(index);
    if (type != vezTrueTypeFont && type != vezDeviceFont)
        return;
    TBitmap& symbol = Symbol(type);
    canvas.Draw(rect.Left, rect.Top + (rect.Bottom - rect.Top - symbol.GetHeight()) / 2, symbol);
}

void TvezFontComboBox::DrawItem(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state)
{
    if (index < 0 || index >= GetItems().GetCount())
        return;
    const std::string& name = GetItems().GetString(index);
    const bool selected = (state & odSelected) != 0;
    // The preview follows the highlight through painting: whichever row is drawn as selected sets
    // its face.
    if (selected)
        FPreview->ShowFace(name);
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(selected ? clHighlight : clWindow);
    canvas.FillRect(rect);
    const int type = GetFontType(index);
    if (type == vezTrueTypeFont || type == vezDeviceFont) {
        TBitmap& symbol = Symbol(type);
        canvas.Draw(rect.Left + 1, rect.Top + (rect.Bottom - rect.Top - symbol.GetHeight()) / 2, symbol);
    }
    canvas.GetFont().SetColor(selected ? clHighlightText : clWindowText);
    // The row is already filled, so the text is drawn without a background of its own. DT_NOPREFIX
    // keeps an ampersand in a name from turning into an underline.
    canvas.GetBrush().SetStyle(bsClear);
    TRect text = Rect(rect.Left + SymbolSize + 2, rect.Top, rect.Right, rect.Bottom);
    canvas.DrawText(name, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // With no recent faces FMRUCount is -1, which matches no row, so no line is drawn.
    if (FShowMRU && index == FMRUCount) {
        canvas.GetPen().SetStyle(psSolid);
        canvas.GetPen().SetColor(clBtnShadow);
        canvas.MoveTo(rect.Left, rect.Bottom - 2);
        canvas.LineTo(rect.Right, rect.Bottom - 2);
    }
}
