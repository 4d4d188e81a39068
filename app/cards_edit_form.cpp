/*
 * Edits the configuration's cards through a fixed set of frames that are re-bound to another slice
 * of FData->FCards for each page. A pager click goes to GoToPage, which first writes the frames
 * into their items with ApplyFrames, then sets FPage and calls ShowPage to bind the frames and
 * refresh the pager. A search finds a card's position and takes the same apply-then-show path
 * through ShowCard. The card cache is walked by First and Next on a cursor it holds itself, so
 * ShowPage, CheckDuplicate and bFindClick move the same one and their walks must not be nested.
 */
#include "app/cards_edit_form.h"

#include "forms/form_translate.h"
#include "forms/overprint_dialog.h"
#include "config/file_data.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/gui/make_control.h"

#include <algorithm>
#include <exception>
#include <initializer_list>

TCardsEditForm* CardsEditForm = nullptr;

namespace {

constexpr int FramesPerPage = 10;
// The pager's long jumps.
constexpr int PageJump = 10;
constexpr int PagerHeight = 33;
constexpr int GlyphSize = 16;

constexpr const char* DefPageFormat = "Страница %d из %d";
constexpr const char* DefSearch = "Поиск по номеру карты:";
constexpr const char* DefDataError = "Ошибка в данных номера карты или ПИН.";
constexpr const char* DefDuplicate = "Номера карт не должны повторяться!\nКарта (%d) будет деактивирована.";
constexpr const char* MsgNotFound = "Заданная карта отсутствует в конфигурации.";
constexpr const char* DefNotANumber = "\"%s\" не является номером карты.";

// The pager's pictures, drawn once: triangles and bars on a transparent
// ground. Image order: last, forward 10, back 10, next, previous, first.
void Triangle(TCanvas& c, int x, bool right)
{
    for (int i = 0; i < 5; ++i) {
        int reach = right ? 4 - i : i;
        // LineTo leaves out its end point, so the column covers 8 - reach to 8 + reach. For a
        // right-pointing triangle the reach falls from 4 to 0: 9 pixels tall at x, a single pixel
        // at x + 4.
        c.MoveTo(x + i, 8 - reach);
        c.LineTo(x + i, 9 + reach);
    }
}

void Bar(TCanvas& c, int x)
{
    for (int i = 0; i < 2; ++i) {
        c.MoveTo(x + i, 4);
        c.LineTo(x + i, 13);
    }
}

template<typename F>
void AddGlyph(TImageList& list, F draw)
{
    TBitmap bitmap(GlyphSize, GlyphSize);
    TCanvas& c = bitmap.GetCanvas();
    c.GetBrush().SetColor(clFuchsia);
    c.FillRect(Rect(0, 0, GlyphSize, GlyphSize));
    c.GetPen().SetColor(clBlack);
    draw(c);
    list.AddMasked(bitmap, clFuchsia);
}

}

TCardsEditForm::TCardsEditForm(TComponent* AOwner, TFileData* data)
    : TItemEditForm(AOwner)
    , FData(data ? data : FileData)
{
    if (!FData)
        throw EInvalidOperation("The cards page needs the configuration");
    SetName("CardsEditForm");
    SetEditorKind(ekCards);
    FPageFormat = DefPageFormat;
    // The controls come before the frames and the pager: FrameBox() hands out ScrollBox, and
    // UpdatePager writes to the buttons and lCaption.
    CreateControls();
    CreateFrames<TfrmCard>(FData->FCards, FramesPerPage);
    UpdatePager();
}

void TCardsEditForm::CreateControls()
{
    GradPanel2 = MakeControl<TGradPanel>(this, ScrollBox1, "GradPanel2",
        0, 0, ScrollBox1->GetClientWidth(), PagerHeight);
    GradPanel2->SetAlign(alTop);
    GradPanel2->SetBevelOuter(bvNone);
    GradPanel2->SetColor(clInactiveCaptionText);
    GradPanel2->SetGColor(clInactiveCaption);
    GradPanel2->SetGType(gtFB);
    GradPanel2->SetGDirect(gdHorz);
    GradPanel2->SetCaption("");

    ScrollBox = MakeControl<TScrollBox>(this, ScrollBox1, "ScrollBox");
    ScrollBox->SetAlign(alClient);
    ScrollBox->SetBorderStyle(bsNone);
    ScrollBox->GetVertScrollBar().SetTracking(true);
    ScrollBox->SetColor(clInactiveCaptionText);

    CreateImages();
    ToolBar1 = MakeControl<TToolBar>(this, GradPanel2, "ToolBar1");
    ToolBar1->SetAlign(alNone);
    ToolBar1->SetBounds(4, 5, 6 * 23, 23);
    ToolBar1->SetFlat(true);
    ToolBar1->SetImages(ImageList1);
    auto button = [this](const char* name, int image, void (TCardsEditForm::*handler)(TObject*)) {
        auto* b = MakeControl<TToolButton>(this, ToolBar1, name);
        b->SetImageIndex(image);
        b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        return b;
    };
    bFirst = button("bFirst", 5, &TCardsEditForm::bFirstClick);
    bPrev10 = button("bPrev10", 2, &TCardsEditForm::bPrev10Click);
    bPrevPage = button("bPrevPage", 4, &TCardsEditForm::bPrevPageClick);
    bNextPage = button("bNextPage", 3, &TCardsEditForm::bNextPageClick);
    bNext10 = button("bNext10", 1, &TCardsEditForm::bNext10Click);
    bLast = button("bLast", 0, &TCardsEditForm::bLastClick);

    lCaption = MakeControl<TLabel>(this, GradPanel2, "lCaption", 152, 10, 0, 0);
    lCaption->SetTransparent(true);

    Label1 = MakeControl<TLabel>(this, GradPanel2, "Label1");
    Label1->SetTransparent(true);
    Label1->SetCaption(DefSearch);
    Button1 = MakeControl<TButton>(this, GradPanel2, "Button1");
    Button1->SetCaption("...");
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Edit1 = MakeControl<TEdit>(this, GradPanel2, "Edit1");
    Edit1->GetFont().SetStyle(fsBold);
    Edit1->OnKeyPress = [this](TObject* s, char32_t& key) { Edit1KeyPress(s, key); };
    bFind = MakeControl<TButton>(this, GradPanel2, "bFind");
    bFind->SetCaption(">>");
    bFind->OnClick = [this](TObject* s) { bFindClick(s); };
    PlaceSearch();
}

void TCardsEditForm::CreateImages()
{
    ImageList1 = new TImageList(this);
    ImageList1->SetName("ImageList1");
    ImageList1->SetSize(GlyphSize, GlyphSize);
    // Each call takes the next index, and CreateControls refers to the pictures by it: this first
    // one is 0, used by bLast. A picture added in between would shift the ones after it.
    AddGlyph(*ImageList1, [](TCanvas& c) {
        Triangle(c, 4, true);
        Bar(c, 10);
    });
    AddGlyph(*ImageList1, [](TCanvas& c) {
        Triangle(c, 3, true);
        Triangle(c, 8, true);
    });
    AddGlyph(*ImageList1, [](TCanvas& c) {
        Triangle(c, 3, false);
        Triangle(c, 8, false);
    });
    AddGlyph(*ImageList1, [](TCanvas& c) { Triangle(c, 6, true); });
    AddGlyph(*ImageList1, [](TCanvas& c) { Triangle(c, 5, false); });
    AddGlyph(*ImageList1, [](TCanvas& c) {
        Bar(c, 4);
        Triangle(c, 7, false);
    });
}

void TCardsEditForm::PlaceSearch()
{
    // The search stands at the bar's right end, its label just before it
    // however long the translation makes it.
    int right = GradPanel2->GetWidth() - 6;
    // Placed from right to left, each from its neighbour's left edge. At a panel width of 600,
    // right is 594, bFind starts at 569, Edit1 at 470, Button1 at 447, and the label ends at 441.
    bFind->SetBounds(right - 25, 6, 25, 21);
    Edit1->SetBounds(bFind->GetLeft() - 2 - 97, 6, 97, 21);
    Button1->SetBounds(Edit1->GetLeft() - 2 - 21, 6, 21, 21);
    Label1->SetBounds(Button1->GetLeft() - 6 - Label1->GetWidth(), 10, Label1->GetWidth(), Label1->GetHeight());
    for (TControl* c : std::initializer_list<TControl*> { bFind, Edit1, Button1, Label1 })
        c->SetAnchors(akTop | akRight);
}

int TCardsEditForm::GetPageCount() const
{
    int count = FData->FCards->Count();
    // Rounds up: 10 cards give 19 / 10 = 1 page and 11 give 20 / 10 = 2. An empty cache still
    // counts as one page, which keeps the upper bound of ShowPage's clamp from falling below 0.
    return std::max(1, (count + FramesPerPage - 1) / FramesPerPage);
}

void TCardsEditForm::ShowPage()
{
    // GoToPage and ShowCard set FPage without checking its upper end; this clamp keeps it within
    // the pages that exist.
    FPage = std::clamp(FPage, 0, GetPageCount() - 1);
    TCache<TCardsCacheItem>& cards = *FData->FCards;
    TCardsCacheItem* item = cards.First();
    for (int i = 0; i < FPage * FramesPerPage && item; ++i)
        item = cards.Next();
    // Frames still to be made are bound to FPage when they are made.
    for (int i = 0; i < MadeFrameCount(); ++i) {
        // Past the last card item stays null, so the remaining frames get null, which ApplyFrames
        // skips.
        Frame(i)->FItem = item;
        if (item)
            item = cards.Next();
    }
    // Must follow the binding, so that it works on the new items rather than those of the page
    // just left.
    bCancelClick(this);
    UpdatePager();
}

void TCardsEditForm::ReloadFromData()
{
    FPage = 0;
    // Goes straight to ShowPage, not through GoToPage, so edits still in the frames are not
    // applied first.
    ShowPage();
    ShowFirstItem();
    // A search typed for the configuration that was replaced means nothing
    // in the new one.
    Edit1->SetText("");
}

void TCardsEditForm::UpdatePager()
{
    // The buttons go only where there is a page to go to: first and last
    // pages, and ten pages on, within the cards.
    int last = GetPageCount() - 1;
    bFirst->SetEnabled(FPage > 0);
    bPrevPage->SetEnabled(FPage > 0);
    bPrev10->SetEnabled(FPage >= PageJump);
    bNextPage->SetEnabled(FPage < last);
    bLast->SetEnabled(FPage < last);
    // With 15 pages last is 14: the jump is offered at FPage 4 (4 + 10 = 14) but no longer at 5.
    bNext10->SetEnabled(FPage + PageJump <= last);
    lCaption->SetCaption(FormatChecked(FPageFormat, DefPageFormat, { int64_t { FPage + 1 }, int64_t { last + 1 } }));
}

bool TCardsEditForm::ApplyFrames()
{
    bool modified = false;
    for (int i = 0; i < MadeFrameCount(); ++i) {
        TfrmCard* frame = Frame(i);
        if (!frame->FItem)
            continue;
        try {
            // The item is written first because CheckDuplicate compares stored numbers, not the
            // frame's text.
            frame->ApplyToItem();
            CheckDuplicate(*frame);
        } catch (const std::exception&) {
            // What this and the earlier frames wrote stays written, so the
            // main window learns of it; the page stays pending with the
            // rest of the user's edits.
            if (modified || frame->FItem->FModified)
                NotifyModified();
            MessageBox(frmTranslate->GetText(3, DefDataError), "Error", MB_OK | MB_ICONERROR);
            return false;
        }
        modified = modified || frame->FItem->FModified;
    }
    if (modified)
        NotifyModified();
    // Reached only when every bound frame was applied; CommitEdits takes its result from this
    // flag.
    SetPending(false);
    return true;
}

void TCardsEditForm::CheckDuplicate(TfrmCard& frame)
{
    TCardsCacheItem& card = *frame.FItem;
    if (!card.GetUsed())
        return;
    TCache<TCardsCacheItem>& cards = *FData->FCards;
    for (TCardsCacheItem* other = cards.First(); other && !cards.Eof(); other = cards.Next()) {
        // Skips the card itself and free cards, so a number left in an unused cell does not block
        // its reuse.
        if (other->FId == card.FId || !other->GetUsed() || other->FNumber != card.FNumber)
            continue;
        // The number is shown as the frames show it.
        std::string text = FormatChecked(frmTranslate->GetText("Global", "msg9", DefDuplicate), DefDuplicate,
            { int64_t { card.FNumber } });
        MessageBox(text, Application ? Application->GetTitle() : "", MB_OK | MB_ICONINFORMATION);
        // The card being applied gives way, not the one found. Item and check box are cleared
        // together so that the frame agrees with its card.
        card.SetUsed(false);
        frame.cbEmpty->SetChecked(false);
        card.FModified = 1;
        return;
    }
}

void TCardsEditForm::bOkClick(TObject*) { ApplyFrames(); }

bool TCardsEditForm::CommitEdits()
{
    if (GetPending())
        ApplyFrames();
    return !GetPending();
}

void TCardsEditForm::GoToPage(int page)
{
    // Applied even when nothing is pending, and before FPage changes, since ShowPage binds the
    // frames to other items.
    if (!ApplyFrames())
        return;
    FPage = page;
    ShowPage();
}

void TCardsEditForm::bFirstClick(TObject*) { GoToPage(0); }
void TCardsEditForm::bPrev10Click(TObject*) { GoToPage(FPage - PageJump); }
void TCardsEditForm::bPrevPageClick(TObject*) { GoToPage(FPage - 1); }
void TCardsEditForm::bNextPageClick(TObject*) { GoToPage(FPage + 1); }
void TCardsEditForm::bNext10Click(TObject*) { GoToPage(FPage + PageJump); }
void TCardsEditForm::bLastClick(TObject*) { GoToPage(GetPageCount() - 1); }

void TCardsEditForm::bFindClick(TObject*)
{
    uint32_t wanted = 0;
    if (!TryCardNumberFromText(Edit1->GetText(), wanted))
        throw EConvertError(FormatChecked(frmTranslate->GetText(4, DefNotANumber), DefNotANumber, { Edit1->GetText() }));
    TCache<TCardsCacheItem>& cards = *FData->FCards;
    // The position is kept as a number because ApplyFrames below can move the cache's cursor
    // through CheckDuplicate.
    int position = 0;
    bool found = false;
    for (TCardsCacheItem* card = cards.First(); card && !cards.Eof(); card = cards.Next(), ++position)
        if (card->FNumber == wanted) {
            found = true;
            break;
        }
    if (!found) {
        ShowMessage(MsgNotFound);
        return;
    }
    if (!ApplyFrames())
        return;
    ShowCard(position);
}

void TCardsEditForm::Edit1KeyPress(TObject* Sender, char32_t& Key)
{
    if (Key == U'\r') {
        // Cleared before the search, which can throw, so that Enter is consumed either way.
        Key = 0;
        bFindClick(Sender);
        return;
    }
    if (Key != U'\b' && (Key < U'0' || Key > U'9'))
        Key = 0;
}

void TCardsEditForm::Button1Click(TObject*)
{
    uint32_t number = 0;
    if (RunOverprint(frmTranslate->GetLangTerm(), FData, number))
        Edit1->SetText(std::to_string(number));
}

bool TCardsEditForm::CommitCardEdits() { return CommitEdits(); }

void TCardsEditForm::CardsModified(TObject* Sender)
{
    if (OnModified)
        OnModified(Sender);
}

void TCardsEditForm::ShowCard(int Position)
{
    if (Position < 0)
        return;
    // Position 37 gives page 3 and frame index 7. ShowPage does not apply edits, so a caller must
    // do that first, as bFindClick does.
    FPage = Position / FramesPerPage;
    ShowPage();
    int index = Position % FramesPerPage;
    if (index >= GetFrameCount())
        return;
    Frame(index)->dtActivateClick(nullptr);
    TControlScrollBar& bar = ScrollBox->GetVertScrollBar();
    // Scrolls by the frame's share of the range: index 7 with a range of 500 gives 7 * 500 / 10 =
    // 350.
    bar.SetPosition(index * bar.GetRange() / FramesPerPage);
}

// ShowPage binds just the frames that exist when it runs, so it is repeated once more are made.
void TCardsEditForm::FramesMade() { ShowPage(); }

void TCardsEditForm::TranslatePage()
{
    FPageFormat = frmTranslate->GetText(1, DefPageFormat);
    UpdatePager();
    // The new caption comes before PlaceSearch, which positions the label by its width.
    Label1->SetCaption(frmTranslate->GetText(2, DefSearch));
    PlaceSearch();
}
