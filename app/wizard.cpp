/*
 * Runs a four-step dialog that collects the settings for a controller configuration: the way to
 * configure, the door installations, the card numbers with an optional time zone, and the final
 * load option. The pages have no visible tabs, so bNextClick and bPrevClick decide the path
 * between them. Next is shared by all steps: its enabled state says whether the current step is
 * complete, and its modal result says whether a click closes the dialog. The chosen installations
 * live in lbReaderType itself, and UpdateReaderChoices derives the reader count, the offered kinds
 * and the button states from that list.
 */
#include "app/wizard.h"

#include "forms/form_translate.h"
#include "forms/grad_panel.h"
#include "platform/core/date_time.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/page_control.h"

#include <algorithm>

TfrmWizard* frmWizard = nullptr;

namespace {

constexpr const char* WizardDefTitle = "Помощник настройки конфигурации контроллера";
constexpr const char* DefStep = "Шаг %d из 4";
constexpr const char* DefNext = "Дальше";
constexpr const char* DefClose = "Закрыть";
constexpr const char* DefPrev = "Назад";
constexpr const char* DefConfig = " Создание конфигурации: ";
// GetUseWizard tests for index 1, the manual choice, so the order of these two entries matters.
constexpr const char* DefConfigItems[] = { "Помощник настройки конфигурации контроллера",
    "Ручная настройка конфигурации контроллера" };
constexpr const char* DefLocker = " Тип замка: ";
constexpr const char* DefLockerItems[] = { "Импульсный", "Потенциальный" };
constexpr const char* DefFC = "Общий код (1 - 255):";
constexpr const char* DefQuantity = "Количество карт (1 - 10000):";
constexpr const char* DefFirstCard = "Начальный номер серии карт (1 - 65534):";
constexpr const char* DefAlways = "Временная зона (если не выбрана, то \"всегда\"): ";
constexpr const char* DefInterval = "Временной интервал %d: с";
constexpr const char* DefTo = "по";
constexpr const char* DefWorkDays = "Пн.-Пт.";
constexpr const char* DefSaturday = "Сб.";
constexpr const char* DefLoad = "Загрузить конфигурацию в контроллер";
constexpr const char* DefLinkConfig = "Настроить параметры соединения с контроллером";

// DefStep spells out the same total in its text, so the two must change together.
constexpr int StepCount = 4;

// The object stored with a list entry names its installation kind.
class TReaderKindTag final : public TObject {
public:
    explicit TReaderKindTag(TWizardReaderKind kind)
        : Kind(kind)
    {
    }
    const TWizardReaderKind Kind;
};

// Lists store pointers to these objects, so they must outlive every list; as globals they do.
// TagOf indexes the array by kind, so the order must follow the values of TWizardReaderKind.
TReaderKindTag KindTags[] = { TReaderKindTag(wkDoorWithButton), TReaderKindTag(wkDoorTwoReaders),
    TReaderKindTag(wkTurnstile) };

struct TKindText {
    const char* Key;
    const char* Default;
};
// Also indexed by kind, so a new kind needs an entry here and a tag above, both at the position of
// its value.
constexpr TKindText KindTexts[] = {
    { "rt1", "Дверь (считыватель + кнопка)" },
    { "rt2", "Дверь (два считывателя)" },
    { "rt3", "Турникет (два считывателя)" },
};

TObject* TagOf(TWizardReaderKind kind) { return &KindTags[kind]; }

// Every entry of both lists carries one of the tags above.
TWizardReaderKind KindOf(const TItemList& items, int index)
{
    // The cast gives null for an entry without an object as well as for an object of another
    // class, and both end in the exception.
    auto* tag = dynamic_cast<const TReaderKindTag*>(items.GetObject(index));
    if (!tag)
        throw EInvalidOperation("Reader list entry " + std::to_string(index) + " carries no installation kind");
    return tag->Kind;
}

std::string WizardIntervalCaption(const std::string& format, int number)
{
    return FormatChecked(format, DefInterval, { int64_t(number) });
}

}

uint8_t ReadersUsedBy(TWizardReaderKind kind) { return kind == wkDoorWithButton ? 1 : 2; }

// The codes 0, 1 and 3 have a gap, so they are spelled out and not computed from the kind. The
// return after the switch covers a value outside the three kinds.
uint8_t PassProgramOf(TWizardReaderKind kind)
{
    switch (kind) {
    case wkDoorWithButton:
        return 0;
    case wkDoorTwoReaders:
        return 1;
    case wkTurnstile:
        return 3;
    }
    return 0;
}

// Anything that is not a plain run of digits gives 0: empty text, "12a", "-5" or a space.
// NumbersValid demands at least 1 from each number, so 0 serves as the mark for bad input.
uint32_t WizardNumber(const std::string& text)
{
    if (text.empty())
        return 0;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        // This cannot overflow, because value is at most 4294967295 before the step, and ten times
        // that plus 9 fits easily in 64 bits. For "4294967296" the result is held at 4294967295.
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Past every limit of the wizard: hold it there rather than let a
        // long run of digits wrap round to a small number.
        if (value > UINT32_MAX)
            value = UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

TfrmWizard::TfrmWizard(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("frmWizard");
    CreateControls();
    FinishCreate();
    // The handlers are called by hand to bring the enabled states in line with the starting
    // values. This must follow CreateControls, since UpdateReaderChoices uses both lists, the
    // buttons and frmTranslate.
    UpdateReaderChoices();
    cbAlwaysClick(cbAlways);
    cbLoadClick(cbLoad);
}

void TfrmWizard::CreateControls()
{
    SetCaption(WizardDefTitle);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(400);
    SetClientHeight(225);

    pCaption = MakeControl<TGradPanel>(this, this, "pCaption", 0, 0, 400, 24);
    pCaption->SetAlign(alTop);
    pCaption->SetBevelOuter(bvNone);
    pCaption->SetColor(clInactiveCaptionText);
    pCaption->SetGColor(clInactiveCaption);
    pCaption->SetGType(gtFB);
    pCaption->SetGDirect(gdHorz);
    pCaption->SetAlignment(taLeftJustify);
    pCaption->GetFont().SetStyle(fsBold);

    PageControl1 = MakeControl<TPageControl>(this, this, "PageControl1", 4, 28, 392, 158);
    auto sheet = [this](const char* name) {
        auto* s = new TTabSheet(this);
        s->SetName(name);
        s->SetPageControl(PageControl1);
        // With the tabs hidden the user cannot jump to a page and get past the checks tied to
        // Next.
        s->SetTabVisible(false);
        return s;
    };
    tsStep0 = sheet("tsStep0");
    tsStep1 = sheet("tsStep1");
    tsStep2 = sheet("tsStep2");
    tsStep3 = sheet("tsStep3");

    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = MakeControl<TButton>(this, this, name, left, 192, 88, 25);
        b->SetCaption(caption);
        return b;
    };
    bPrev = button("bPrev", DefPrev, 212);
    bPrev->OnClick = [this](TObject* s) { bPrevClick(s); };
    bNext = button("bNext", DefNext, 304);
    // As the default button, Next also answers to Enter.
    bNext->SetDefault(true);
    bNext->OnClick = [this](TObject* s) { bNextClick(s); };

    CreateStep0();
    CreateStep1();
    CreateStep2();
    CreateStep3();

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    frmTranslate->SetDefaultLanguageTerm("ru");
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

void TfrmWizard::CreateStep0()
{
    rgWizardConfig = MakeControl<TRadioGroup>(this, tsStep0, "rgWizardConfig", 4, 16, 380, 80);
    rgWizardConfig->SetCaption(DefConfig);
    for (const char* item : DefConfigItems)
        rgWizardConfig->GetItems().Add(item);
    // Selected before the handler is attached, so that setting it cannot run NextCaption, which
    // needs the frmTranslate made later in CreateControls.
    rgWizardConfig->SetItemIndex(0);
    rgWizardConfig->OnClick = [this](TObject* s) { rgWizardConfigClick(s); };
}

void TfrmWizard::CreateStep1()
{
    auto list = [this](const char* name, int left) {
        auto* l = MakeControl<TListBox>(this, tsStep1, name, left, 6, 176, 80);
        // The longest installation's name fits whole at this size.
        l->GetFont().SetSize(7);
        return l;
    };
    lbReaderType = list("lbReaderType", 4);
    lbReaderType->OnClick = [this](TObject* s) { lbReaderTypeClick(s); };
    lbSelReaderType = list("lbSelReaderType", 208);
    lbSelReaderType->OnClick = [this](TObject* s) { lbSelReaderTypeClick(s); };

    auto button = [this](const char* name, const char* caption, int top) {
        auto* b = MakeControl<TButton>(this, tsStep1, name, 184, top, 20, 22);
        b->SetCaption(caption);
        return b;
    };
    bAddReader = button("bAddReader", "<", 20);
    bAddReader->OnClick = [this](TObject* s) { bAddReaderClick(s); };
    bClearReader = button("bClearReader", "x", 52);
    bClearReader->OnClick = [this](TObject* s) { bClearReaderClick(s); };

    rgLockerType = MakeControl<TRadioGroup>(this, tsStep1, "rgLockerType", 4, 94, 380, 50);
    rgLockerType->SetCaption(DefLocker);
    rgLockerType->SetColumns(2);
    for (const char* item : DefLockerItems)
        rgLockerType->GetItems().Add(item);
    rgLockerType->SetItemIndex(0);
}

void TfrmWizard::CreateStep2()
{
    auto label = [this](TWinControl* parent, const char* name, const std::string& caption, int left, int top) {
        auto* l = MakeControl<TLabel>(this, parent, name, left, top, 0, 0);
        l->SetCaption(caption);
        return l;
    };
    auto edit = [this](const char* name, int top, int width) {
        auto* e = MakeControl<TEdit>(this, tsStep2, name, 264, top, width, 21);
        // This filters typed characters only. Text that gets into the box in another way is judged
        // by WizardNumber.
        e->OnKeyPress = [this](TObject* s, char32_t& key) { NumberKeyPress(s, key); };
        return e;
    };
    auto upDown = [this](const char* name, TEdit* buddy, int max) {
        auto* ud = new TUpDown(this);
        ud->SetName(name);
        ud->SetMin(1);
        ud->SetMax(max);
        // The limits and the edit box are set before the position, so the starting value of 1
        // falls within the range and has a box to appear in.
        ud->SetAssociate(buddy);
        ud->SetPosition(1);
        return ud;
    };

    Label1 = label(tsStep2, "Label1", DefFC, 8, 5);
    Edit1 = edit("Edit1", 2, 64);
    udFC = upDown("udFC", Edit1, static_cast<int>(WizardMaxFacilityCode));
    Label2 = label(tsStep2, "Label2", DefQuantity, 8, 28);
    Edit2 = edit("Edit2", 25, 64);
    udCardQuantity = upDown("udCardQuantity", Edit2, static_cast<int>(WizardMaxCardQuantity));
    Label6 = label(tsStep2, "Label6", DefFirstCard, 8, 51);
    // This box has no up-down, so its range is checked only in NumbersValid, where the limit
    // depends on the quantity.
    eCardNumber = edit("eCardNumber", 48, 80);
    // Attached only when all three boxes exist: CheckNumbers reads all of them, so a change
    // reported earlier could reach a null pointer.
    for (TEdit* e : { Edit1, Edit2, eCardNumber })
        e->OnChange = [this](TObject* s) { NumberChange(s); };

    GroupBox1 = MakeControl<TGroupBox>(this, tsStep2, "GroupBox1", 4, 76, 380, 78);

    // The box that switches the group sits on the group's top edge, as its
    // title; made after the group so that it lies above the frame.
    cbAlways = MakeControl<TCheckBox>(this, tsStep2, "cbAlways", 10, 68, 330, 17);
    cbAlways->SetCaption(DefAlways);
    cbAlways->OnClick = [this](TObject* s) { cbAlwaysClick(s); };

    // The hour is the starting value on the full hour: the first interval begins as 8:00 to 20:00,
    // the second as 0:00 to 0:00.
    auto picker = [this](const char* name, int left, int top, int hour) {
        auto* p = MakeControl<TDateTimePicker>(this, GroupBox1, name);
        p->SetKind(dtkTime);
        p->SetBounds(left, top, 72, 21);
        p->SetTime(EncodeTime(hour, 0, 0, 0));
        return p;
    };
    Label7 = label(GroupBox1, "Label7", WizardIntervalCaption(DefInterval, 1), 8, 17);
    dt1b = picker("dt1b", 160, 14, 8);
    Label8 = label(GroupBox1, "Label8", DefTo, 238, 17);
    dt1e = picker("dt1e", 258, 14, 20);
    Label12 = label(GroupBox1, "Label12", WizardIntervalCaption(DefInterval, 2), 8, 40);
    dt2b = picker("dt2b", 160, 37, 0);
    Label13 = label(GroupBox1, "Label13", DefTo, 238, 40);
    dt2e = picker("dt2e", 258, 37, 0);

    auto check = [this](const char* name, const char* caption, int left) {
        auto* c = MakeControl<TCheckBox>(this, GroupBox1, name, left, 59, 80, 17);
        c->SetCaption(caption);
        return c;
    };
    cbWorkDays = check("cbWorkDays", DefWorkDays, 160);
    cbSaturday = check("cbSaturday", DefSaturday, 258);
}

void TfrmWizard::CreateStep3()
{
    cbLoad = MakeControl<TCheckBox>(this, tsStep3, "cbLoad", 16, 24, 360, 17);
    cbLoad->SetCaption(DefLoad);
    // Checked before the handler is attached, because cbLoadClick uses bLinkConfig, which is
    // created only below.
    cbLoad->SetChecked(true);
    cbLoad->OnClick = [this](TObject* s) { cbLoadClick(s); };

    bLinkConfig = MakeControl<TButton>(this, tsStep3, "bLinkConfig", 16, 56, 360, 25);
    bLinkConfig->SetCaption(DefLinkConfig);
    bLinkConfig->OnClick = [this](TObject* s) { bLinkConfigClick(s); };
}

// The list box is the only store of the chosen installations; an entry is one installation, which
// may stand for two readers.
int TfrmWizard::GetEntryCount() const { return lbReaderType->GetItems().GetCount(); }

TWizardReaderKind TfrmWizard::GetEntryKind(int index) const { return KindOf(lbReaderType->GetItems(), index); }

uint32_t TfrmWizard::GetFacilityCode() const { return WizardNumber(Edit1->GetText()); }

uint32_t TfrmWizard::GetCardQuantity() const { return WizardNumber(Edit2->GetText()); }

uint32_t TfrmWizard::GetFirstCardNumber() const { return WizardNumber(eCardNumber->GetText()); }

bool TfrmWizard::NumbersValid() const
{
    uint32_t fc = GetFacilityCode();
    uint32_t quantity = GetCardQuantity();
    uint32_t first = GetFirstCardNumber();
    // The boxes take any digits while their up-downs stop at the limits: a
    // code or quantity typed past its limit would be applied as the limit,
    // not as shown, so it is refused here.
    if (fc < 1 || fc > WizardMaxFacilityCode)
        return false;
    if (quantity < 1 || quantity > WizardMaxCardQuantity)
        return false;
    // The whole series must fit, not just its first number. With a last number of 65534 and 10000
    // cards the first may be at most 55535, since 55535 + 9999 = 65534. The quantity has been
    // checked above, so a huge one cannot make the unsigned subtraction wrap round.
    return first >= 1 && first <= WizardLastCardNumber + 1 - quantity;
}

// No selection at all, index -1, also counts as using the wizard.
bool TfrmWizard::GetUseWizard() const { return rgWizardConfig->GetItemIndex() != 1; }

// Recomputes everything that depends on the chosen installations, so it must run after each change
// to lbReaderType. With four readers, one button door gives a count of 1 and leaves only another
// button door on offer; a second one gives 2 and brings back all three kinds. At a count of 4
// nothing is offered.
void TfrmWizard::UpdateReaderChoices()
{
    unsigned taken = 0;
    for (int i = 0; i < GetEntryCount(); ++i)
        taken += ReadersUsedBy(GetEntryKind(i));
    // Held at 255 before the cast, so a large sum cannot wrap round to a small count.
    FReaderCount = static_cast<uint8_t>(std::min<unsigned>(taken, UINT8_MAX));

    TItemList& choices = lbSelReaderType->GetItems();
    int selected = lbSelReaderType->GetItemIndex();
    // The kind is read before the list is cleared, because the same kind may come back at another
    // index. The -1 for no selection matches no kind.
    int remembered = selected >= 0 ? KindOf(choices, selected) : -1;
    choices.Clear();
    auto offer = [&](TWizardReaderKind kind) {
        choices.AddObject(frmTranslate->GetText(KindTexts[kind].Key, KindTexts[kind].Default), TagOf(kind));
    };
    // Two-reader installations take the pair 0-1 or 2-3, never 1-2.
    if (FReaderCount == 0 || FReaderCount == 2) {
        offer(wkDoorTwoReaders);
        offer(wkTurnstile);
    }
    if (FReaderCount < WizardReaderCount)
        offer(wkDoorWithButton);

    // The earlier kind is selected again if it is still offered, otherwise the first entry. An
    // empty list keeps -1, which leaves the add button disabled.
    int index = -1;
    for (int i = 0; i < choices.GetCount() && index < 0; ++i)
        if (KindOf(choices, i) == remembered)
            index = i;
    if (index < 0 && choices.GetCount() > 0)
        index = 0;
    lbSelReaderType->SetItemIndex(index);
    UpdateReaderButtons();
}

// Calls the two click handlers directly, so the button rules are written once and hold for user
// clicks and for changes made by code.
void TfrmWizard::UpdateReaderButtons()
{
    lbSelReaderTypeClick(lbSelReaderType);
    lbReaderTypeClick(lbReaderType);
}

void TfrmWizard::lbSelReaderTypeClick(TObject*)
{
    bAddReader->SetEnabled(lbSelReaderType->GetItemIndex() >= 0 && FReaderCount < WizardReaderCount);
}

void TfrmWizard::lbReaderTypeClick(TObject*)
{
    // Step 2 is complete once one installation is chosen. This also sets Next when called from the
    // constructor or a translation, so the other steps set Next again for themselves.
    bool any = GetEntryCount() > 0;
    bClearReader->SetEnabled(any);
    bNext->SetEnabled(any);
}

void TfrmWizard::bAddReaderClick(TObject*)
{
    int selected = lbSelReaderType->GetItemIndex();
    if (selected >= 0) {
        TItemList& choices = lbSelReaderType->GetItems();
        // The kind and the text are taken from the choices before UpdateReaderChoices clears them.
        // With four readers and 3 taken, a two-reader kind would make 5 and is not added.
        TWizardReaderKind kind = KindOf(choices, selected);
        // Never more readers than the controller has, whatever the list
        // offered.
        if (FReaderCount + ReadersUsedBy(kind) <= WizardReaderCount)
            lbReaderType->GetItems().AddObject(choices[selected], TagOf(kind));
    }
    UpdateReaderChoices();
}

// Removes all installations at once; with the list empty, both this button and Next become
// disabled.
void TfrmWizard::bClearReaderClick(TObject*)
{
    lbReaderType->GetItems().Clear();
    UpdateReaderChoices();
}

void TfrmWizard::ShowStepCaption(int step)
{
    pCaption->SetCaption("  " + FormatChecked(frmTranslate->GetText("step", DefStep), DefStep, { int64_t(step) }));
}

// The caption and the modal result change together, so Next never says one thing and does the
// other. On a modal form mrOk closes the dialog, and bNextClick reads the same value to know that
// it has no page to turn.
void TfrmWizard::NextCaption(bool last)
{
    bNext->SetCaption(last ? frmTranslate->GetText("Global", "Close", DefClose)
                           : frmTranslate->GetText("Global", "Next", DefNext));
    bNext->SetModalResult(last ? mrOk : mrNone);
}

// Each showing starts at step 1, while the installations, numbers and boxes keep what they held
// the last time.
void TfrmWizard::FormShow(TObject*)
{
    PageControl1->SetActivePage(tsStep0);
    NextCaption(false);
    // Without this Next could stay disabled, because UpdateReaderChoices turns it off while no
    // installation is chosen, a rule that belongs to step 2.
    bNext->SetEnabled(true);
    bPrev->SetVisible(false);
    ShowStepCaption(1);
    // Runs after the page is set, since the handler ignores other pages. It corrects the caption
    // and modal result if manual configuration is still selected from before.
    rgWizardConfigClick(rgWizardConfig);
}

void TfrmWizard::rgWizardConfigClick(TObject*)
{
    // Only step 1 shows the choice; the caption of Next belongs to it there.
    if (PageControl1->GetActivePage() != tsStep0)
        return;
    NextCaption(!GetUseWizard());
}

void TfrmWizard::bNextClick(TObject*)
{
    // A Next that closes the wizard (manual configuration, or step 4) has
    // set the modal result already; there is no page to go to.
    if (bNext->GetModalResult() != mrNone)
        return;
    // The page is read once, before any switch, so one click moves exactly one step.
    TTabSheet* page = PageControl1->GetActivePage();
    if (page == tsStep0) {
        PageControl1->SetActivePage(tsStep1);
        bPrev->SetVisible(true);
        // Sets Next by the installation list, so step 2 cannot be left while that list is empty.
        UpdateReaderChoices();
        ShowStepCaption(2);
    } else if (page == tsStep1) {
        PageControl1->SetActivePage(tsStep2);
        bPrev->SetVisible(true);
        // Called directly because entering the step changes no text, so no change event would set
        // Next from the numbers already in the boxes.
        CheckNumbers();
        ShowStepCaption(3);
    } else if (page == tsStep2) {
        PageControl1->SetActivePage(tsStep3);
        bPrev->SetVisible(true);
        // From here on a click on Next closes the dialog with mrOk.
        NextCaption(true);
        ShowStepCaption(StepCount);
    }
}

void TfrmWizard::bPrevClick(TObject*)
{
    TTabSheet* page = PageControl1->GetActivePage();
    if (page == tsStep1) {
        PageControl1->SetActivePage(tsStep0);
        bPrev->SetVisible(false);
        // Step 2 may have disabled Next for want of an installation, but step 1 has no such
        // condition.
        bNext->SetEnabled(true);
        ShowStepCaption(1);
    } else if (page == tsStep2) {
        PageControl1->SetActivePage(tsStep1);
        // Next may be disabled by a bad number on step 3; this sets it by the rule of step 2
        // again.
        UpdateReaderChoices();
        ShowStepCaption(2);
    } else if (page == tsStep3) {
        PageControl1->SetActivePage(tsStep2);
        // Takes back the mrOk of step 4; otherwise Next would close the dialog from step 3.
        NextCaption(false);
        ShowStepCaption(3);
    }
}

void TfrmWizard::NumberKeyPress(TObject*, char32_t& Key)
{
    // Enter never types into a one-line box: it goes on to Next.
    if ((Key >= U'0' && Key <= U'9') || Key == 8 || Key == 13)
        return;
    // A zero key drops the character. Key 8, which is let through above, is Backspace.
    Key = 0;
}

void TfrmWizard::NumberChange(TObject*)
{
    // The boxes change only on step 3; elsewhere Next belongs to its step.
    if (PageControl1->GetActivePage() == tsStep2)
        CheckNumbers();
}

void TfrmWizard::CheckNumbers() { bNext->SetEnabled(NumbersValid()); }

// Only the enabled state changes, so times and days already set are still there when the box is
// checked again.
void TfrmWizard::cbAlwaysClick(TObject*)
{
    bool on = cbAlways->GetChecked();
    for (TDateTimePicker* p : { dt1b, dt1e, dt2b, dt2e })
        p->SetEnabled(on);
    cbWorkDays->SetEnabled(on);
    cbSaturday->SetEnabled(on);
}

void TfrmWizard::cbLoadClick(TObject*) { bLinkConfig->SetEnabled(cbLoad->GetChecked()); }

void TfrmWizard::bLinkConfigClick(TObject* Sender)
{
    // The handler is optional; with none attached the button does nothing.
    if (OnLinkConfig)
        OnLinkConfig(Sender);
}

void TfrmWizard::frmTranslateTranslate(TObject*)
{
    // The step title and the caption of Next are not set here; FormShow and the page changes fetch
    // them when they are needed.
    SetCaption(frmTranslate->GetText("Title", WizardDefTitle));
    bPrev->SetCaption(frmTranslate->GetText("Global", "Prev", DefPrev));
    rgWizardConfig->SetCaption(frmTranslate->GetText(1, DefConfig));
    // Retitled in place: the selection stays and no click is made.
    TItemList& config = rgWizardConfig->GetItems();
    config.SetString(0, frmTranslate->GetText(2, DefConfigItems[0]));
    config.SetString(1, frmTranslate->GetText(3, DefConfigItems[1]));
    rgLockerType->SetCaption(frmTranslate->GetText(4, DefLocker));
    TItemList& locker = rgLockerType->GetItems();
    locker.SetString(0, frmTranslate->GetText(5, DefLockerItems[0]));
    locker.SetString(1, frmTranslate->GetText(6, DefLockerItems[1]));
    // This text is looked up under the section "ConfigEditForm", unlike the labels next to it,
    // which pass only a key.
    Label1->SetCaption(frmTranslate->GetText("ConfigEditForm", 1, DefFC));
    Label2->SetCaption(frmTranslate->GetText(7, DefQuantity));
    Label6->SetCaption(frmTranslate->GetText(8, DefFirstCard));
    cbAlways->SetCaption(frmTranslate->GetText(9, DefAlways));
    // One translated format serves both rows, so it needs a %d place for the numbers 1 and 2.
    std::string interval = frmTranslate->GetText(10, DefInterval);
    Label7->SetCaption(WizardIntervalCaption(interval, 1));
    Label12->SetCaption(WizardIntervalCaption(interval, 2));
    std::string to = frmTranslate->GetText(11, DefTo);
    Label8->SetCaption(to);
    Label13->SetCaption(to);
    cbWorkDays->SetCaption(frmTranslate->GetText(12, DefWorkDays));
    cbSaturday->SetCaption(frmTranslate->GetText(13, DefSaturday));
    cbLoad->SetCaption(frmTranslate->GetText(14, DefLoad));
    bLinkConfig->SetCaption(frmTranslate->GetText(15, DefLinkConfig));
    // Choices in the new language; entries already chosen keep their texts.
    UpdateReaderChoices();
}
