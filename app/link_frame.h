#pragma once

#include "forms/item_frame.h"
#include "config/link_item.h"

#include <vector>

// What an event link's source number counts: the kind of device the event
// comes from.
enum TLinkSourceKind { skReader, skSensor, skController, skTimeZone };

// One event link of the event-links page: the event and where it comes
// from, the action and its goal, and the action's argument. The frame
// offers only the events, sources, actions and goals that belong together
// and changes its layout with the chosen event and action: collapsed to the
// event list while no event is chosen.
//
// The event list's item 0 stands for no event (code 255); item i is the
// code FEventCodes[i - 1].
class TfrmIV final : public TItemFrameOf<TIVCacheItem> {
public:
    explicit TfrmIV(TComponent* AOwner);

    void LoadFromItem() override;
    void ApplyToItem() override;

    // The code of the chosen event; 255 for item 0 or no choice.
    int EventCodeOfIndex() const;
    // Chooses the event code, or item 0 for 255 and codes not offered.
    void SelectEventCode(int code);

    // Event layout: the source kind, its number range and the action, or
    // nothing but the event list without an event. A non-null sender is the
    // user's change.
    void cbMsgChange(TObject* Sender);
    // Action layout: the goal, its range and the action's argument; the
    // reserved action and no choice go back to "none".
    void cbActionChange(TObject* Sender);
    void frmTranslateTranslate(TObject* Sender);

    // The offered event codes, ascending.
    std::vector<int> FEventCodes;

    TLabel* lMsg { nullptr };
    TComboBox* cbMsg { nullptr };
    TLabel* lSource { nullptr };
    TEdit* eSource { nullptr };
    TUpDown* udSource { nullptr };
    TLabel* lAction { nullptr };
    TComboBox* cbAction { nullptr };
    TGroupBox* gbGoal { nullptr };
    TLabel* lGoal { nullptr };
    TEdit* eGoal { nullptr };
    TUpDown* udGoal { nullptr };
    TLabel* lObj { nullptr };
    TEdit* eObj { nullptr };
    TUpDown* udObj { nullptr };
    TComboBox* cbObj { nullptr };
    // Hidden: the built-in names, the translation's defaults.
    TComboBox* cbMsgOri { nullptr };
    TComboBox* cbActionOri { nullptr };
    TComboBox* cbObjOri { nullptr };

private:
    // The goal's range by action: an area 0..255 for action 5, else a relay
    // or reader 1..4.
    void SetGoalRange(int action);
    // The goal as the frame shows it and as the link stores it.
    static int ShownGoal(int action, int goal);
    static int StoredGoal(int action, int shown);
    void Collapse(bool collapsed);
    // A number box's text changed: typed or pasted by the user, unless the
    // frame itself is showing values (FQuiet).
    void NumberChanged(TObject* Sender);

    // Above 0 while the frame sets its own controls.
    int FQuiet { 0 };
    // The user chose in the event list since the link was last shown.
    bool FEventChosen { false };
};

// The built-in name of an event code as the event-links page lists it;
// empty for codes it does not offer.
const char* LinkEventName(int code);
// The kind of source of an offered event code (a reader for others).
TLinkSourceKind LinkSourceKind(int code);
