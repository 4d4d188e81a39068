#pragma once

#include "forms/item_frame.h"
#include "config/card_item.h"

#include <cstdint>
#include <string>

// The earliest date the validity pickers take: cards are not dated before
// the controller family existed. A stored date before it shows as no date.
TDateTime CardEarliestDate();

// A card number typed or shown in a box: decimal, from -2147483648 (the
// same 32 bits read as signed) to 4294967295. False for anything else, so
// that a number the controller cannot hold is never cut to another card's.
bool TryCardNumberFromText(const std::string& text, uint32_t& number);
// A PIN: decimal 0..65535.
bool TryPinFromText(const std::string& text, uint16_t& pin);

// The frame of one card cell: number, holder, use limit, validity dates,
// flags, PIN and the time zone of each reader. The cards editor stacks ten
// of them and re-binds them per page; the card enrolment dialog embeds one
// without an item and reads the rights it shows into each new card.
class TfrmCard final : public TItemFrameOf<TCardsCacheItem> {
public:
    explicit TfrmCard(TComponent* AOwner);

    // Shows FItem's values.
    void LoadFromItem() override;
    // Writes into FItem what differs from it (WriteToCard with the number
    // box's number).
    void ApplyToItem() override;
    // Writes the frame's values into card, each field only where it
    // differs, every write setting the card's modified flag, in the order:
    // used, active, anti-passback, stolen, number, name, activation,
    // deactivation, PIN, reader time zones, limit. number: the number to
    // store, else the number box's. Throws EConvertError for a number or PIN
    // text out of range or not a number; what was written before stays.
    void WriteToCard(TCardsCacheItem& card, const uint32_t* number = nullptr) const;

    // Handlers.
    void Button1Click(TObject* Sender);
    void eCardNumKeyPress(TObject* Sender, char32_t& Key);
    void udLimitClick(TObject* Sender);
    void cbActiveClick(TObject* Sender);
    void cbDAClick(TObject* Sender);
    void cbDDClick(TObject* Sender);
    void dtActivateClick(TObject* Sender);
    void frmTranslateTranslate(TObject* Sender);

    TLabel* lCaption { nullptr };
    TEdit* eCardNum { nullptr };
    TButton* Button1 { nullptr };
    TLabel* Label5 { nullptr };
    TEdit* ePIN { nullptr };
    TLabel* lName { nullptr };
    TEdit* eName { nullptr };
    TLabel* lSource { nullptr };
    TEdit* eLimit { nullptr };
    TUpDown* udLimit { nullptr };
    TLabel* lActivate { nullptr };
    TCheckBox* cbDA { nullptr };
    TDateTimePicker* dtActivate { nullptr };
    TLabel* lDeactivate { nullptr };
    TCheckBox* cbDD { nullptr };
    TDateTimePicker* dtDeactivate { nullptr };
    TLabel* Label1 { nullptr };
    TComboBox* cbTZ[4] { nullptr, nullptr, nullptr, nullptr };
    TGroupBox* rbFlags { nullptr };
    TCheckBox* cbEmpty { nullptr };
    TCheckBox* cbActive { nullptr };
    TCheckBox* cbAPB { nullptr };
    TComboBox* cbStolen { nullptr };

private:
    void CreateControls();
    // Places the controls by the lengths of their captions.
    void LayoutControls();
    void LoadDate(TDateTime stored, TCheckBox& box, TDateTimePicker& picker);

    // The user changed the validity box or picker since the card was shown:
    // only then may a date the picker cannot show be replaced.
    bool FActivationTouched { false };
    bool FDeactivationTouched { false };
};
