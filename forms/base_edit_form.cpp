/*
 * Builds the frame shared by the editor pages: a title strip at the top, a button bar at the
 * bottom and a scroll box between them. The pending state has no field of its own; it lives in the
 * enabled state of the two buttons, which start disabled. A page sets its kind first, because both
 * the built-in title and the later translated one are looked up by it.
 */
#include "forms/base_edit_form.h"

#include "forms/form_translate.h"
#include "platform/gui/make_control.h"

namespace {

// The size a page is laid out at: the main window's client area beside the
// navigation bar. The main window resizes the page when it docks it.
constexpr int PageWidth = 623;
constexpr int PageHeight = 566;
constexpr int TitleHeight = 21;
constexpr int ButtonBarHeight = 29;
constexpr int ButtonWidth = 81;
constexpr int ButtonHeight = 21;

// Indexed by kind minus ekCards, so the order must follow TEditorKind and a new kind needs its
// title at the matching place.
const char* const Titles[] = {
    "Карточки", "Конфигурация", "Считыватели", "Временные зоны", "Праздники", "Связи событий", "Операторы",
};

TGradPanel* MakeStrip(TBaseEditForm& page, const char* name, TAlign align, int height)
{
    auto* p = MakeControl<TGradPanel>(&page, &page, name,
        0, align == alBottom ? PageHeight - height : 0, PageWidth, height);
    p->SetAlign(align);
    p->SetBevelOuter(bvNone);
    p->SetColor(clInactiveCaptionText);
    p->SetGColor(clInactiveCaption);
    p->SetGType(gtFB);
    p->SetGDirect(gdHorz);
    p->SetAlignment(taLeftJustify);
    p->SetCaption("");
    return p;
}

TButton* MakeButton(TBaseEditForm& page, const char* name, const char* caption, int left)
{
    auto* b = MakeControl<TButton>(&page, page.GradPanel1, name,
        left, (ButtonBarHeight - ButtonHeight) / 2, ButtonWidth, ButtonHeight);
    // Anchored to the right edge, the buttons keep their distance from it when the page is resized
    // on docking.
    b->SetAnchors(akTop | akRight);
    b->SetCaption(caption);
    b->GetFont().SetColor(clWhite);
    b->SetEnabled(false);
    return b;
}

}

std::string EditorTitle(int kind)
{
    // kind is a plain int, so this check keeps ekNone and anything above ekOperators from indexing
    // outside Titles.
    if (kind < ekCards || kind > ekOperators)
        return "";
    return Titles[kind - ekCards];
}

TBaseEditForm::TBaseEditForm(TComponent* AOwner)
    : TForm(AOwner)
{
    SetBorderStyle(bsNone);
    SetBounds(0, 0, PageWidth, PageHeight);

    panTitle = MakeStrip(*this, "panTitle", alTop, TitleHeight);
    panTitle->GetFont().SetStyle(fsBold);
    GradPanel1 = MakeStrip(*this, "GradPanel1", alBottom, ButtonBarHeight);
    // Counted from the right edge: Apply covers 445 to 526 and Cancel starts at 534, which leaves
    // a gap of 8 pixels.
    bOk = MakeButton(*this, "bOk", "Применить", PageWidth - 2 * ButtonWidth - 16);
    bCancel = MakeButton(*this, "bCancel", "Отменить", PageWidth - ButtonWidth - 8);

    ScrollBox1 = MakeControl<TScrollBox>(this, this, "ScrollBox1");
    ScrollBox1->SetAlign(alClient);
    ScrollBox1->SetBorderStyle(bsNone);
    ScrollBox1->GetVertScrollBar().SetTracking(true);
    ScrollBox1->SetColor(clInactiveCaptionText);

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    // Russian is built in, so its file may be missing.
    frmTranslate->SetDefaultLanguageTerm("ru");
}

bool TBaseEditForm::CommitEdits() { return true; }

void TBaseEditForm::SetEditorKind(TEditorKind kind)
{
    FEditorKind = kind;
    panTitle->SetCaption("  " + EditorTitle(kind));
}

// Reads bOk alone, so the two buttons must change together, through SetPending.
bool TBaseEditForm::GetPending() const { return bOk->GetEnabled(); }

void TBaseEditForm::SetPending(bool pending)
{
    bOk->SetEnabled(pending);
    bCancel->SetEnabled(pending);
}

void TBaseEditForm::TranslateTitleAndButtons()
{
    // The kind picks the key, 21 for ekCards, and the built-in title goes along as the default
    // text.
    panTitle->SetCaption("  " + frmTranslate->GetText("MainForm", 20 + FEditorKind, EditorTitle(FEditorKind)));
    bOk->SetCaption(frmTranslate->GetText("Global", "Apply", "Применить"));
    bCancel->SetCaption(frmTranslate->GetText("Global", "Cancel", "Отменить"));
}

void TBaseEditForm::NotifyModified()
{
    if (OnModified)
        OnModified(this);
}
