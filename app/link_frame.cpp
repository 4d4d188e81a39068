#include "app/link_frame.h"

#include "forms/form_translate.h"
#include "app/reader_mode_names.h"
#include "platform/gui/make_control.h"

#include <array>

namespace {

constexpr int LinkFrameWidth = 602;
// The selection outline's height without and with an event; the frame is
// two pixels higher.
constexpr int CollapsedHeight = 27;
constexpr int ExpandedHeight = 77;

constexpr int ListLeft = 66;
constexpr int ListWidth = 262;
constexpr int RightLeft = 336;
constexpr int LinkNumberWidth = 56;
constexpr int ObjectLeft = 130;

// Codes 0 to 36 are named; the page offers those with a source it can
// number (codes 13, 14, 24, 25 and 27 to 32 are not offered).
constexpr int NamedEventCount = 37;

struct TLinkEvent {
    const char* Name;
    TLinkSourceKind Source;
};

constexpr std::array<TLinkEvent, NamedEventCount> Events { {
    { "Доступ предоставлен", skReader },
    { "Отказ в доступе по общему коду", skReader },
    { "Отказ в доступе по уровню доступа", skReader },
    { "Отказ в доступе по номеру карты", skReader },
    { "Отказ в доступе по ПИН", skReader },
    { "Отказ в доступе по АПБ", skReader },
    { "Отказ в доступе по сроку действия карты", skReader },
    { "Отказ в доступе по лимиту использования", skReader },
    { "Отказ в доступе по потер./украд. карте", skReader },
    { "Доступ под принуждением", skReader },
    { "Подбор кода", skReader },
    { "Тревога", skSensor },
    { "Отмена тревоги", skSensor },
    { "", skReader },
    { "", skReader },
    { "Вскрытие шкафа", skController },
    { "Закрытие шкафа", skController },
    { "Сбой питания", skController },
    { "Восстановление питания", skController },
    { "Изменение режима считывателя", skReader },
    { "Взлом двери", skReader },
    { "Отмена взлома двери", skReader },
    { "Удержание двери открытой", skReader },
    { "Отмена удержания двери", skReader },
    { "", skReader },
    { "", skReader },
    { "Выход по кнопке", skReader },
    { "", skReader },
    { "", skReader },
    { "", skReader },
    { "", skReader },
    { "", skReader },
    { "", skReader },
    { "Активация временной зоны", skTimeZone },
    { "Деактивация временной зоны", skTimeZone },
    { "Проход не начат", skReader },
    { "Проход завершен", skReader },
} };

constexpr char NoEventName[] = "Нет";

// What the source number box reads for each kind: the label's key and
// text, whether the number is shown, and its largest value.
struct TSourceLayout {
    const char* Key;
    const char* Text;
    bool Numbered;
    int Max;
};

TSourceLayout SourceLayout(TLinkSourceKind kind)
{
    switch (kind) {
    case skSensor:
        return { "src4", "Датчик:", true, 4 };
    case skController:
        return { "src2", "Контроллер", false, 4 };
    case skTimeZone:
        return { "src3", "Времен. зона:", true, 16 };
    case skReader:
    default:
        return { "src1", "Считыватель:", true, 4 };
    }
}

// Actions (FAction = the list index).
enum TLinkAction {
    laNone = 0,
    laRelayOff = 1,
    laRelayOn = 2,
    laRelayPulse = 3,
    laReaderMode = 4,
    laMoveToArea = 5,
    laReserved = 6,
    laGrantAccess = 7,
};

constexpr const char* ActionNames[] = {
    "Нет",
    "Выключить реле",
    "Включить реле",
    "Импульс реле",
    "Изменить режим считывателя",
    "Переместить всех абонентов в область",
    "--Зарезервировано--",
    "Предоставить доступ",
};

// The largest area number; 255 stands for no area.
constexpr int MaxArea = 255;
constexpr int MaxRelayOrReader = 4;
constexpr int MaxPulseSeconds = 255;

std::string MsgKey(int item) { return "msg" + std::to_string(item); }

// Keeps the frame's language file open across a layout's several texts;
// one opened by an enclosing translation stays open.
class TOpenTranslator final {
public:
    explicit TOpenTranslator(TFormTranslate& translate)
        : FTranslate(translate)
        , FWasOpen(translate.GetIsOpen())
    {
        if (!FWasOpen)
            FTranslate.Open();
    }
    ~TOpenTranslator()
    {
        if (!FWasOpen)
            FTranslate.Close();
    }
    TOpenTranslator(const TOpenTranslator&) = delete;
    TOpenTranslator& operator=(const TOpenTranslator&) = delete;

private:
    TFormTranslate& FTranslate;
    bool FWasOpen;
};

// Marks the frame busy setting its own controls for its lifetime.
class TQuiet final {
public:
    explicit TQuiet(int& counter)
        : FCounter(counter)
    {
        ++FCounter;
    }
    ~TQuiet() { --FCounter; }
    TQuiet(const TQuiet&) = delete;
    TQuiet& operator=(const TQuiet&) = delete;

private:
    int& FCounter;
};

template<typename T>
void SetLinkField(TIVCacheItem& item, T& field, int value)
{
    if (field == value)
        return;
    field = static_cast<T>(value);
    item.FModified = 1;
}

}

const char* LinkEventName(int code)
{
    if (code < 0 || code >= NamedEventCount)
        return "";
    return Events[static_cast<size_t>(code)].Name;
}

TLinkSourceKind LinkSourceKind(int code)
{
    if (code < 0 || code >= NamedEventCount)
        return skReader;
    return Events[static_cast<size_t>(code)].Source;
}

TfrmIV::TfrmIV(TComponent* AOwner)
    : TItemFrameOf(AOwner, "frmIV", LinkFrameWidth, CollapsedHeight)
{
    for (int code = 0; code < NamedEventCount; ++code)
        if (*Events[static_cast<size_t>(code)].Name)
            FEventCodes.push_back(code);

    lMsg = AddLabel(this, "lMsg", "Событие:", 8, 7);
    cbMsg = AddComboBox(this, "cbMsg", {}, ListLeft, 3, ListWidth);
    cbMsg->OnChange = [this](TObject* s) { cbMsgChange(s); };
    cbMsgOri = AddComboBox(this, "cbMsgOri", {}, ListLeft, 3, ListWidth);
    cbMsgOri->OnChange = [this](TObject* s) { cbMsgChange(s); };
    cbMsgOri->SetVisible(false);
    cbMsg->GetItems().Add(NoEventName);
    cbMsgOri->GetItems().Add(NoEventName);
    for (const TLinkEvent& event : Events)
        cbMsgOri->GetItems().Add(event.Name);
    for (int code : FEventCodes)
        cbMsg->GetItems().Add(LinkEventName(code));
    cbMsg->SetDropDownCount(16);

    lSource = AddLabel(this, "lSource", "Считыватель:", RightLeft, 7);
    udSource = AddNumberBox(this, "eSource", "udSource", 1, MaxRelayOrReader, RightLeft + 94, 3, LinkNumberWidth);
    eSource = udSource->GetAssociate();

    lAction = AddLabel(this, "lAction", "Действие:", 8, 33);
    cbAction = AddComboBox(this, "cbAction", {}, ListLeft, 29, ListWidth);
    cbAction->OnChange = [this](TObject* s) { cbActionChange(s); };
    cbActionOri = AddComboBox(this, "cbActionOri", {}, ListLeft, 29, ListWidth);
    cbActionOri->OnChange = [this](TObject* s) { cbActionChange(s); };
    cbActionOri->SetVisible(false);
    for (const char* name : ActionNames) {
        cbAction->GetItems().Add(name);
        cbActionOri->GetItems().Add(name);
    }

    gbGoal = MakeControl<TGroupBox>(this, this, "gbGoal",
        RightLeft, 22, LinkFrameWidth - RightLeft - 6, ExpandedHeight - 22);
    gbGoal->SetCaption(" Целевой объект: ");
    gbGoal->OnClick = [this](TObject* s) { SelectClick(s); };
    lGoal = AddLabel(gbGoal, "lGoal", "Номер реле:", 6, 17);
    udGoal = AddNumberBox(gbGoal, "eGoal", "udGoal", 1, MaxRelayOrReader, 6, 31, LinkNumberWidth);
    eGoal = udGoal->GetAssociate();
    lObj = AddLabel(gbGoal, "lObj", "Время импульса, сек:", ObjectLeft, 17);
    udObj = AddNumberBox(gbGoal, "eObj", "udObj", 1, MaxPulseSeconds, ObjectLeft, 31, LinkNumberWidth);
    eObj = udObj->GetAssociate();
    cbObj = AddComboBox(gbGoal, "cbObj", {}, ObjectLeft, 31, 120);
    cbObj->SetDropDownCount(ReaderModeCount);
    FillReaderModes(*cbObj);
    cbObjOri = AddComboBox(gbGoal, "cbObjOri", {}, ObjectLeft, 31, 120);
    cbObjOri->SetVisible(false);
    FillReaderModes(*cbObjOri);

    // Text pasted into a number box changes it without a key press.
    for (TEdit* e : { eSource, eGoal, eObj })
        e->OnChange = [this](TObject* s) { NumberChanged(s); };

    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
    cbMsg->SetItemIndex(0);
    cbAction->SetItemIndex(laNone);
    cbMsgChange(nullptr);
}

void TfrmIV::NumberChanged(TObject* Sender)
{
    if (FQuiet == 0)
        Change(Sender);
}

int TfrmIV::EventCodeOfIndex() const
{
    int index = cbMsg->GetItemIndex();
    if (index <= 0 || index > static_cast<int>(FEventCodes.size()))
        return NoLinkMsg;
    return FEventCodes[static_cast<size_t>(index - 1)];
}

void TfrmIV::SelectEventCode(int code)
{
    int index = 0;
    for (size_t i = 0; i < FEventCodes.size(); ++i)
        if (FEventCodes[i] == code)
            index = static_cast<int>(i) + 1;
    cbMsg->SetItemIndex(index);
}

void TfrmIV::Collapse(bool collapsed)
{
    shSelect->SetHeight(collapsed ? CollapsedHeight : ExpandedHeight);
    SetHeight(shSelect->GetHeight() + 2);
}

void TfrmIV::cbMsgChange(TObject* Sender)
{
    if (Sender)
        FEventChosen = true;
    TOpenTranslator open(*frmTranslate);
    TQuiet quiet(FQuiet);
    int code = EventCodeOfIndex();
    bool hasEvent = code != NoLinkMsg;
    if (!hasEvent) {
        for (TControl* c : std::initializer_list<TControl*> { lSource, eSource, udSource, lAction, cbAction, gbGoal })
            c->Hide();
    } else {
        TSourceLayout source = SourceLayout(LinkSourceKind(code));
        lSource->SetCaption(frmTranslate->GetText(source.Key, source.Text));
        lSource->Show();
        eSource->SetVisible(source.Numbered);
        udSource->SetVisible(source.Numbered);
        udSource->SetMin(1);
        udSource->SetMax(source.Max);
        lAction->Show();
        cbAction->Show();
    }
    udSource->SetPosition(udSource->GetPosition());
    Collapse(!hasEvent);
    if (hasEvent)
        cbActionChange(Sender);
    if (Sender)
        Change(Sender);
}

void TfrmIV::SetGoalRange(int action)
{
    udGoal->SetMin(action == laMoveToArea ? 0 : 1);
    udGoal->SetMax(action == laMoveToArea ? MaxArea : MaxRelayOrReader);
}

int TfrmIV::ShownGoal(int action, int goal) { return action == laMoveToArea ? goal : goal + 1; }

int TfrmIV::StoredGoal(int action, int shown) { return action == laMoveToArea ? shown : shown - 1; }

void TfrmIV::cbActionChange(TObject* Sender)
{
    TOpenTranslator open(*frmTranslate);
    TQuiet quiet(FQuiet);
    int action = cbAction->GetItemIndex();
    if (action < 0 || action == laReserved || action > laGrantAccess) {
        cbAction->SetItemIndex(laNone);
        action = laNone;
    }
    const char* goalKey = nullptr;
    const char* goalText = nullptr;
    switch (action) {
    case laRelayOff:
    case laRelayOn:
    case laRelayPulse:
        goalKey = "goal1";
        goalText = "Номер реле:";
        break;
    case laReaderMode:
    case laGrantAccess:
        goalKey = "goal2";
        goalText = "Номер считывателя:";
        break;
    case laMoveToArea:
        goalKey = "goal3";
        goalText = "Область (255–нет):";
        break;
    default:
        break;
    }
    if (goalKey)
        lGoal->SetCaption(frmTranslate->GetText(goalKey, goalText));
    for (TControl* c : std::initializer_list<TControl*> { lGoal, eGoal, udGoal, gbGoal })
        c->SetVisible(goalKey != nullptr);

    if (action == laRelayPulse)
        lObj->SetCaption(frmTranslate->GetText("obj1", "Время импульса, сек:"));
    else if (action == laReaderMode)
        lObj->SetCaption(frmTranslate->GetText("obj2", "Режим считывателя:"));
    lObj->SetVisible(action == laRelayPulse || action == laReaderMode);
    eObj->SetVisible(action == laRelayPulse);
    udObj->SetVisible(action == laRelayPulse);
    cbObj->SetVisible(action == laReaderMode);

    SetGoalRange(action);
    udGoal->SetPosition(udGoal->GetPosition());
    // Only the user's choice is a change: a layout run while the frame is
    // loaded neither marks the page nor selects the frame.
    if (Sender)
        Change(Sender);
}

void TfrmIV::LoadFromItem()
{
    TQuiet quiet(FQuiet);
    FEventChosen = false;
    const TIVCacheItem& link = *FItem;
    SelectEventCode(link.FMsg);
    cbAction->SetItemIndex(link.FAction);
    cbMsgChange(nullptr);
    int action = cbAction->GetItemIndex();
    // Without an event the action layout did not run; the goal is still
    // shown within its action's range, so that an Apply keeps it.
    SetGoalRange(action);
    udSource->SetPosition(link.FSource + 1);
    udGoal->SetPosition(ShownGoal(action, link.FGoal));
    udObj->SetPosition(link.FObj);
    cbObj->SetItemIndex(link.FObj);
}

void TfrmIV::ApplyToItem()
{
    TQuiet quiet(FQuiet);
    TIVCacheItem& link = *FItem;
    // An event the list does not offer (from a file or a controller) shows
    // as none, with nothing else to edit: the link stays as it is until the
    // user chooses in this frame's event list.
    int code = EventCodeOfIndex();
    if (code == NoLinkMsg && !FEventChosen && link.FMsg != NoLinkMsg)
        return;
    SetLinkField(link, link.FMsg, code);
    SetLinkField(link, link.FSource, NumberBoxValue(*udSource, link.FSource + 1) - 1);
    // A source the event has no number for is stored as 0; that alone is
    // no change of the link.
    if (!eSource->GetVisible() && link.FSource != 0)
        link.FSource = 0;
    int action = cbAction->GetItemIndex();
    if (action >= 0)
        SetLinkField(link, link.FAction, action);
    else
        action = link.FAction;
    SetLinkField(link, link.FGoal, StoredGoal(action, NumberBoxValue(*udGoal, ShownGoal(action, link.FGoal))));
    if (action == laRelayPulse)
        SetLinkField(link, link.FObj, NumberBoxValue(*udObj, link.FObj));
    // A mode the list has no row for (from a file or a controller) is kept.
    else if (action == laReaderMode && cbObj->GetItemIndex() >= 0)
        SetLinkField(link, link.FObj, cbObj->GetItemIndex());
    // What the boxes show is what was stored: a number typed past its range
    // was taken as the nearest end.
    for (TUpDown* ud : { udSource, udGoal, udObj })
        ud->SetPosition(ud->GetPosition());
}

void TfrmIV::frmTranslateTranslate(TObject*)
{
    lMsg->SetCaption(frmTranslate->GetText(1, "Событие:"));
    lAction->SetCaption(frmTranslate->GetText(2, "Действие:"));
    gbGoal->SetCaption(frmTranslate->GetText(3, " Целевой объект: "));
    int chosen = cbMsg->GetItemIndex();
    cbMsg->Clear();
    cbMsg->GetItems().Add(frmTranslate->GetText(MsgKey(0), cbMsgOri->GetItems()[0]));
    for (int code : FEventCodes)
        cbMsg->GetItems().Add(frmTranslate->GetText(MsgKey(code + 1), cbMsgOri->GetItems()[code + 1]));
    cbMsg->SetItemIndex(chosen);
    for (int j = 0; j < cbAction->GetItems().GetCount(); ++j)
        cbAction->GetItems().SetString(j, frmTranslate->GetText("act" + std::to_string(j), cbActionOri->GetItems()[j]));
    TranslateReaderModes(*frmTranslate, *cbObj, *cbObjOri);
    // The source, goal and argument labels follow the layouts: run them
    // again in the new language, changing no value.
    cbMsgChange(nullptr);
}
