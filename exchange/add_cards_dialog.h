#pragma once

#include "platform/gui/forms.h"
#include "platform/gui/std_controls.h"
#include "protocol/vesk_events.h"

#include <cstdint>
#include <memory>
#include <string>

class ICardsView;
class TCardsCacheItem;
class TCheckBox;
class TFileData;
class TFormTranslate;
class TfrmCard;
class TIVeskhttp;
class TTimer;
class TVeskList;
class TVeskListItem;

// Card enrolment: cards presented at a reader in card-read mode are added to
// the configuration. The controller reports each presented card as event
// 40; the dialog stores its number in the first free card cell with the
// rights the embedded card frame shows, and the cards editor shows it. Like
// the exchange dialog it owns a protocol component with one controller
// entry and runs inside the start button's handler, pumping messages, until
// the user stops it, the link is lost or a handler ends the run.
//
// Events are followed by the controller's write index: the first state
// report gives the index the next event will be written at (what the
// controller held before is no card presented now), and every later report
// that shows another one makes the dialog fetch the events from there.
class TfrmAddCards final : public TForm {
public:
    // data null: the program's configuration (FileData); cards: the cards
    // editor that shows each stored card (none: not shown).
    explicit TfrmAddCards(TComponent* AOwner, TFileData* data = nullptr, ICardsView* cards = nullptr);
    ~TfrmAddCards() override;

    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void bStartClick(TObject* Sender);
    void bCancelClick(TObject* Sender);
    void bCloseClick(TObject* Sender);
    void TimerTimer(TObject* Sender);
    void TimerConnectTimer(TObject* Sender);

    void iVESKComm(TObject* Sender, int Id, int State);
    void iVESKEvent(TObject* Sender, int Id, int Index, const TVeskEvent& Event);
    void iVESKRdrModes(TObject* Sender, int Id, const TVeskRdrModes& Modes);
    void iVESKError(TObject* Sender, int Id, int Error, TVeskRequest* Request);
    void iVESKStateEx(TObject* Sender, int Id, const TVeskStateEx& State);

    TPanel* pDock { nullptr };
    TLabel* lCaption { nullptr };
    TLabel* lOnline { nullptr };
    TCheckBox* cbAck { nullptr };
    TButton* bStart { nullptr };
    TButton* bCancel { nullptr };
    TButton* bClose { nullptr };
    TTimer* Timer { nullptr };
    TTimer* TimerConnect { nullptr };
    TFormTranslate* frmTranslate { nullptr };
    TIVeskhttp* iVESK { nullptr };

    // The frame whose values each new card takes; owned.
    TfrmCard* FCardFrame { nullptr };
    uint8_t FLinkState { 0 }; // 0 not yet known, 1 no link, 2 online
    bool FAborted { false };
    uint8_t FConnectCountdown { 0 };
    std::string FLoginName;
    std::string FLoginPassword;

private:
    void CreateControls();
    TVeskListItem* Entry() const;
    std::string Text(int key, const char* def);
    std::string ExchangeText(int key, const char* def);
    void ShowText(TLabel* label, const std::string& text);
    // A card presented at a reader.
    void CardPresented(uint32_t number);

    TFileData* FData { nullptr };
    ICardsView* FCards { nullptr };
    std::unique_ptr<TVeskList> FList;
    bool FRunning { false };
    // The index the next event will be written at, once a state report
    // has told it; events before it were handled already.
    bool FIndexKnown { false };
    uint16_t FNextIndex { 0 };
};

// The dialog while the main window shows it, null otherwise.
extern TfrmAddCards* frmAddCards;
