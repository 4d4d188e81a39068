#include "exchange/add_cards_dialog.h"

#include "forms/card_frame.h"
#include "forms/cards_view.h"
#include "forms/form_translate.h"
#include "config/file_data.h"
#include "exchange/link_settings.h"
#include "platform/core/format.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/make_control.h"
#include "platform/loop/event_loop.h"
#include "platform/loop/timer.h"
#include "protocol/ivesk_http.h"
#include "protocol/vesk_list.h"

#include <exception>

TfrmAddCards* frmAddCards = nullptr;

namespace {

// Event codes: a card presented at a reader in card-read mode, and a card
// whose facility code is not the controller's.
constexpr uint8_t EventCardRead = 40;
constexpr uint8_t EventForeignFacility = 41;
// Indexes of the controller's event ring compare modulo 65536: an index
// less than half the ring behind the next one was handled already.
constexpr uint16_t HalfRing = 0x8000;

constexpr const char* DefCaption = "Добавление карточек в конфигурацию";
constexpr const char* DefAlreadyThere
    = "Карта №%d не добавлена.\nКарточка с таким номером присутствует в конфигурации.";
constexpr const char* DefForeignFacility = "Общий код не совпал: ";
constexpr const char* DefNoCardRead = "Уставновите считыватель в режим считывания карт.";
constexpr const char* DefNoFreeCell = "Нет свободной ячейки.";
constexpr const char* DefAsk = "Добавить карту №%d в конфигурацию с выбранными правами?";
constexpr const char* DefDataError = "Ошибка в данных номера карты или ПИН.";

}

TfrmAddCards::TfrmAddCards(TComponent* AOwner, TFileData* data, ICardsView* cards)
    : TControllerLinkForm(AOwner, data)
    , FCards(cards)
{
    SetName("frmAddCards");
    CreateControls();

    FCardFrame = std::make_unique<TfrmCard>(nullptr);
    FCardFrame->SetAlign(alClient);
    FCardFrame->ManualDock(pDock);
    FCardFrame->SetBounds(1, 1, pDock->GetWidth() - 2, pDock->GetHeight() - 2);
    // The rights every new card gets: a used, active cell, any time at each
    // reader until the user chooses otherwise. The number comes from the
    // reader.
    for (TControl* c : std::initializer_list<TControl*> { FCardFrame->Button1, FCardFrame->eCardNum,
             FCardFrame->dtActivate, FCardFrame->dtDeactivate })
        c->SetEnabled(false);
    FCardFrame->cbEmpty->SetChecked(true);
    FCardFrame->cbEmpty->SetEnabled(false);
    FCardFrame->cbDA->SetChecked(false);
    FCardFrame->cbDD->SetChecked(false);
    FCardFrame->cbActive->SetChecked(true);
    FCardFrame->cbStolen->SetItemIndex(0);
    for (TComboBox* zone : FCardFrame->cbTZ)
        zone->SetItemIndex(0);

    FinishCreate();
    AttachLink();
    bCancel->SetEnabled(false);
}

TfrmAddCards::~TfrmAddCards()
{
    // Before the window's own controls go: the frame is docked in one.
    FCardFrame.reset();
    ReleaseLink();
}

void TfrmAddCards::CreateControls()
{
    SetDialogFrame(DefCaption, 616, 232);

    pDock = MakeControl<TPanel>(this, this, "pDock", 4, 4, 608, 160);
    pDock->SetBevelOuter(bvLowered);
    pDock->SetCaption("");

    lCaption = AddLabel("lCaption", 170, 330);
    lOnline = AddLabel("lOnline", 190, 330);
    cbAck = MakeControl<TCheckBox>(this, this, "cbAck", 8, 210, 330, 17);
    cbAck->SetCaption("Подтверждать выдачу карты");
    cbAck->SetChecked(true);

    auto button = [this](const char* name, const char* caption, int left) {
        return AddButton(name, caption, left, 200, 85);
    };
    bStart = button("bStart", "Начать", 343);
    bStart->SetDefault(true);
    bStart->OnClick = [this](TObject* s) { bStartClick(s); };
    bCancel = button("bCancel", "Отменить", 433);
    bCancel->OnClick = [this](TObject* s) { bCancelClick(s); };
    bClose = button("bClose", "Закрыть", 523);
    bClose->SetCancel(true);
    bClose->OnClick = [this](TObject* s) { bCloseClick(s); };

    CreateLinkTimers();

    // No translation handler: the dialog's own captions stay; the term
    // picks the language of the messages. The main window gives it its own
    // before showing the dialog; Russian is built in.
    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    frmTranslate->SetDefaultLanguageTerm("ru");

    CreateLinkComponent();

    OnShow = [this](TObject* s) { FormShow(s); };
}

std::string TfrmAddCards::Text(int key, const char* def) { return frmTranslate->GetText(key, def); }

void TfrmAddCards::FormShow(TObject*) { FCardFrame->Show(); }

void TfrmAddCards::bStartClick(TObject*)
{
    if (FRunning)
        return;
    // Cards stored by this run are shown by the cards editor, which reloads
    // its frames for that: what the user left pending there is applied
    // first, and a page that cannot be applied is not started over.
    if (FCards && !FCards->CommitCardEdits())
        return;
    BeginLinkRun();
    FIndexKnown = false;
    FNextIndex = 0;
    bCancel->SetEnabled(true);

    TVeskListItem* entry = Entry();
    TRunFacts facts;
    facts.Online = ConnectLink(entry) && entry;
    if (facts.Online) {
        ShowText(lCaption, LinkText(13, DefConnected));
        ShowText(lCaption, LinkText(14, DefQueueing));
        if (FData) {
            std::unique_ptr<TVeskRequest> modes = FData->FReaderModes->MakeGetRequest(static_cast<uint8_t>(entry->FAddr));
            iVESK->AddRequest(LinkEntryId, modes);
        }
        ShowText(lCaption, LinkText(16, DefExchanging));
        // Cards are enrolled until the user, a lost link or a handler
        // ends the run.
        PumpWhile([] { return true; });
    }
    facts.Aborted = FAborted;
    ShowText(lCaption, RunEndText(DecideRunEnd(facts)));

    EndLinkRun();
    bCancel->SetEnabled(false);
    FRunning = false;
}

void TfrmAddCards::bCancelClick(TObject*) { FAborted = true; }

void TfrmAddCards::iVESKError(TObject*, int, int Error, TVeskRequest*) { LinkRefused(Error); }

void TfrmAddCards::iVESKRdrModes(TObject*, int, const TVeskRdrModes& Modes)
{
    for (uint8_t mode : Modes.Modes)
        if (mode == rmCardRead)
            return;
    FAborted = true;
    MessageBox(Text(3, DefNoCardRead), "Error", MB_ICONINFORMATION);
}

void TfrmAddCards::iVESKStateEx(TObject*, int Id, const TVeskStateEx& State)
{
    if (!FRunning)
        return;
    if (!FIndexKnown) {
        // What the controller holds already is no card presented now.
        FIndexKnown = true;
        FNextIndex = State.Next;
        return;
    }
    // Events the controller no longer holds (its memory was cleared, or
    // overran while the dialog read) are not asked for again and again:
    // reading resumes at the oldest it holds.
    uint16_t stored = static_cast<uint16_t>(State.Next - State.First);
    if (static_cast<uint16_t>(FNextIndex - State.First) > stored)
        FNextIndex = State.First;
    if (State.Next == FNextIndex)
        return;
    TVeskListItem* entry = FList->FindById(Id);
    if (!entry)
        return;
    auto r = std::make_unique<TVeskRequest>();
    r->GetEventSeq(entry->FAddr, FNextIndex, ExchangeEventBatch);
    entry->AddRequest(std::move(r));
}

void TfrmAddCards::iVESKEvent(TObject*, int, int Index, const TVeskEvent& Event)
{
    uint16_t index = static_cast<uint16_t>(Index);
    // A batch that came twice, or reached back, is handled once.
    if (FIndexKnown && static_cast<uint16_t>(index - FNextIndex) >= HalfRing)
        return;
    FIndexKnown = true;
    FNextIndex = static_cast<uint16_t>(index + 1);
    if (Event.Event == EventCardRead)
        CardPresented(Event.Card);
    else if (Event.Event == EventForeignFacility)
        MessageBox(Text(2, DefForeignFacility) + std::to_string(Event.Card), "Error", MB_ICONERROR);
}

void TfrmAddCards::CardPresented(uint32_t number)
{
    if (!FData)
        return;
    TCache<TCardsCacheItem>& cards = *FData->FCards;
    for (TCardsCacheItem* c = cards.First(); c && !cards.Eof(); c = cards.Next())
        if (c->GetUsed() && c->FNumber == number) {
            MessageBox(FormatChecked(Text(1, DefAlreadyThere), DefAlreadyThere, { int64_t { number } }), AppTitle(),
                MB_ICONINFORMATION);
            return;
        }
    int position = 0;
    TCardsCacheItem* cell = cards.First();
    for (; cell && !cards.Eof(); cell = cards.Next(), ++position)
        if (!cell->GetUsed())
            break;
    if (!cell) {
        FAborted = true;
        MessageBox(Text(4, DefNoFreeCell), "Error", MB_ICONWARNING);
        return;
    }
    uint32_t id = cell->FId;
    if (cbAck->GetChecked()
        && MessageBox(FormatChecked(Text(5, DefAsk), DefAsk, { int64_t { number } }), AppTitle(),
               MB_YESNO | MB_ICONINFORMATION)
            != IDYES)
        return;
    // The question ran a message loop: the cell is looked up again.
    cell = cards.Find(id);
    if (!cell || cell->GetUsed())
        return;
    // Written whole or not at all: a card half written with the rights of
    // the frame would already count as enrolled.
    TCardsCacheItem card = *cell;
    try {
        FCardFrame->WriteToCard(card, &number);
    } catch (const std::exception&) {
        MessageBox(frmTranslate->GetText("CardsEditForm", 3, DefDataError), "Error", MB_ICONERROR);
        return;
    }
    *cell = card;
    if (FCards) {
        FCards->CardsModified(this);
        FCards->ShowCard(position);
    }
}
