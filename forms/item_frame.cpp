/*
 * Builds the part common to the item forms: the outline, the translator, and factories that create
 * a control and wire its events to Change or SelectClick. An edit goes through Change, which
 * raises OnItemChange and then passes to SelectClick; a plain click goes straight to SelectClick,
 * which raises OnClick. Both return at once while FLoading is set, so Load can fill the controls
 * without their events reaching the page.
 */
#include "forms/item_frame.h"

#include "forms/form_translate.h"
#include "platform/core/value_restorer.h"
#include "platform/gui/make_control.h"
#include "platform/loop/event_loop.h"

TItemFrame::TItemFrame(TComponent* AOwner, const std::string& formName, int width, int selectHeight)
    : TForm(AOwner)
{
    SetName(formName);
    SetBorderStyle(bsNone);
    SetBounds(0, 0, width, selectHeight + 2);
    SetAlign(alTop);
    SetColor(clBtnHighlight);

    // The outline sits one pixel inside the frame: a width of 300 and a selectHeight of 40 give a
    // 300 by 42 frame with a 298 by 40 outline at 1, 1.
    shSelect = MakeControl<TShape>(this, this, "shSelect", 1, 1, width - 2, selectHeight);
    shSelect->SetAnchors(akLeft | akTop | akRight);
    shSelect->GetPen().SetStyle(psDot);
    shSelect->GetBrush().SetStyle(bsClear);
    shSelect->SetVisible(false);
    shSelect->OnClick = [this](TObject* s) { SelectClick(s); };

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    frmTranslate->SetDefaultLanguageTerm("ru");
}

void TItemFrame::Load()
{
    // The flag is restored when the scope ends, so a LoadFromItem that throws does not leave the
    // frame deaf to later edits.
    TValueRestorer loading(FLoading, true);
    LoadFromItem();
}

void TItemFrame::Change(TObject*)
{
    if (FLoading)
        return;
    // A frame's notifications never stop the edit that raised them: a fault
    // in a handler is shown like any other handler's and the edit goes on.
    if (OnItemChange)
        CallGuarded([this] { OnItemChange(this); });
    SelectClick(this);
}

void TItemFrame::SelectClick(TObject*)
{
    if (FLoading)
        return;
    if (OnClick)
        CallGuarded([this] { OnClick(this); });
}

void TItemFrame::DigitKeyPress(TObject* Sender, char32_t& Key)
{
    if (Key != U'\b' && (Key < U'0' || Key > U'9'))
        Key = 0;
    Change(Sender);
}

void TItemFrame::FocusBuddy(TUpDown& upDown)
{
    TEdit* edit = upDown.GetAssociate();
    if (!edit || edit->Focused())
        return;
    edit->SetFocus();
    edit->SetSelStart(static_cast<int>(edit->GetText().size()));
    edit->SetSelLength(0);
}

TLabel* TItemFrame::AddLabel(TWinControl* parent, const char* name, const std::string& caption, int left, int top)
{
    auto* l = MakeControl<TLabel>(this, parent, name, left, top, 0, 0);
    l->SetCaption(caption);
    l->OnClick = [this](TObject* s) { SelectClick(s); };
    return l;
}

TCheckBox* TItemFrame::AddCheckBox(TWinControl* parent, const char* name, const std::string& caption, int left, int top,
    int width)
{
    auto* c = MakeControl<TCheckBox>(this, parent, name, left, top, width, 17);
    c->SetCaption(caption);
    // One handler is enough: Change ends in SelectClick, so a click here also selects the frame.
    c->OnClick = [this](TObject* s) { Change(s); };
    return c;
}

TComboBox* TItemFrame::AddComboBox(TWinControl* parent, const char* name, std::initializer_list<const char*> items,
    int left, int top, int width)
{
    auto* c = MakeControl<TComboBox>(this, parent, name);
    c->SetStyle(csDropDownList);
    c->SetBounds(left, top, width, 21);
    for (const char* item : items)
        c->GetItems().Add(item);
    c->OnChange = [this](TObject* s) { Change(s); };
    // Opening the list selects the frame even when the user then picks nothing.
    c->OnDropDown = [this](TObject* s) { SelectClick(s); };
    return c;
}

TUpDown* TItemFrame::AddNumberBox(TWinControl* parent, const char* editName, const char* upDownName, int min, int max,
    int left, int top, int width)
{
    auto* e = MakeControl<TEdit>(this, parent, editName, left, top, width, 21);
    e->OnKeyPress = [this](TObject* s, char32_t& key) { DigitKeyPress(s, key); };
    e->OnClick = [this](TObject* s) { SelectClick(s); };
    auto* ud = new TUpDown(this);
    ud->SetName(upDownName);
    ud->SetMin(min);
    ud->SetMax(max);
    ud->SetAssociate(e);
    ud->SetPosition(min);
    // Attached after SetPosition(min), so giving the box its first number is not reported as an
    // edit.
    ud->OnChanging = [this](TObject* s, bool&) { Change(s); };
    ud->OnClick = [ud](TObject*, TUDBtnType) { FocusBuddy(*ud); };
    return ud;
}

int NumberBoxValue(TUpDown& upDown, int stored)
{
    TEdit* box = upDown.GetAssociate();
    // Blanks and tabs count as empty. The position is read back after being set, so the result is
    // what the up-down holds once it has taken the stored value.
    if (box && box->GetText().find_first_not_of(" \t") == std::string::npos) {
        upDown.SetPosition(stored);
        return upDown.GetPosition();
    }
    return upDown.GetPosition();
}
