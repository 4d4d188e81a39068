#pragma once

#include "exchange/controller_link.h"

#include <cstdint>
#include <memory>
#include <string>

class ICardsView;
class TCardsCacheItem;
class TCheckBox;
class TFileData;
class TfrmCard;

// Card enrolment: cards presented at a reader in card-read mode are added to
// the configuration. The controller reports each presented card as event
// 40; the dialog stores its number in the first free card cell with the
// rights the embedded card frame shows, and the cards editor shows it. Like
// the exchange dialog it talks to the controller as a TControllerLinkForm
// and runs inside the start button's handler, pumping messages, until
// the user stops it, the link is lost or a handler ends the run.
//
// Events are followed by the controller's write index: the first state
// report gives the index the next event will be written at (what the
// controller held before is no card presented now), and every later report
// that shows another one makes the dialog fetch the events from there.
class TfrmAddCards final : public TControllerLinkForm {
public:
    // data null: the program's configuration (FileData); cards: the cards
    // editor that shows each stored card (none: not shown).
    explicit TfrmAddCards(TComponent* AOwner, TFileData* data = nullptr, ICardsView* cards = nullptr);
    ~TfrmAddCards() override;

    void FormShow(TObject* Sender);
    void bStartClick(TObject* Sender);
    void bCancelClick(TObject* Sender);

    void iVESKEvent(TObject* Sender, int Id, int Index, const TVeskEvent& Event) override;
    void iVESKRdrModes(TObject* Sender, int Id, const TVeskRdrModes& Modes) override;
    void iVESKError(TObject* Sender, int Id, int Error, TVeskRequest* Request) override;
    void iVESKStateEx(TObject* Sender, int Id, const TVeskStateEx& State) override;

    TPanel* pDock { nullptr };
    TCheckBox* cbAck { nullptr };
    TButton* bStart { nullptr };
    TButton* bCancel { nullptr };
    TButton* bClose { nullptr };

    // The frame whose values each new card takes.
    std::unique_ptr<TfrmCard> FCardFrame;

protected:
    TButton* StartButton() const override { return bStart; }

private:
    void CreateControls();
    std::string Text(int key, const char* def);
    // A card presented at a reader.
    void CardPresented(uint32_t number);

    ICardsView* FCards { nullptr };
    // The index the next event will be written at, once a state report
    // has told it; events before it were handled already.
    bool FIndexKnown { false };
    uint16_t FNextIndex { 0 };
};

// The dialog while the main window shows it, null otherwise.
extern TfrmAddCards* frmAddCards;
