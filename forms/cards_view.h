#pragma once

class TObject;

// The cards editor as the windows below the main window reach it: the card
// enrolment dialog stores cards in the configuration and has the editor show
// each one. The cards editor implements it; the main window hands it to the
// dialog.
class ICardsView {
public:
    virtual ~ICardsView() = default;

    // Applies the editor's pending edits, so that a card stored meanwhile
    // is not written over later from an older view of its cell. False when
    // they could not be applied (the editor said why).
    virtual bool CommitCardEdits() = 0;
    // Cards were stored by Sender: the editor tells the main window, as
    // after its own apply.
    virtual void CardsModified(TObject* Sender) = 0;
    // Shows the card at this 0-based position in id order: its page, its
    // frame selected and scrolled into view.
    virtual void ShowCard(int Position) = 0;
};
