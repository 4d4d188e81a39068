/*
 * Declares the editor for a single reader record as a set of public control pointers, null until
 * the controls are made. Values travel in two directions: LoadFromItem brings them from the bound
 * TReadersCacheItem into the controls, and ApplyToItem takes them back. The translation handler
 * has the signature of an event, so it can be attached to one.
 */
#pragma once

#include "forms/item_frame.h"
#include "config/reader_item.h"

// The pass algorithms a reader can run (FProgram 0..6).
constexpr int ReaderProgramCount = 7;

// One reader of the readers page: its type, pass algorithm, door and lock
// times, areas, flags and contact types.
class TfrmReader final : public TItemFrameOf<TReadersCacheItem> {
public:
    explicit TfrmReader(TComponent* AOwner);

    void LoadFromItem() override;
    void ApplyToItem() override;

    void frmTranslateTranslate(TObject* Sender);

    TLabel* lCaption { nullptr };
    TComboBox* cbType { nullptr };
    TLabel* Label2 { nullptr };
    TComboBox* cbProgram { nullptr };
    TComboBox* cbProgramOri { nullptr };
    TLabel* Label1 { nullptr };
    TEdit* Edit1 { nullptr };
    TUpDown* udHOTime { nullptr };
    TLabel* Label3 { nullptr };
    TEdit* Edit2 { nullptr };
    TUpDown* udLockerTime { nullptr };
    TLabel* Label4 { nullptr };
    TEdit* Edit3 { nullptr };
    TUpDown* udLockerDelay { nullptr };
    TLabel* Label5 { nullptr };
    TEdit* Edit4 { nullptr };
    TUpDown* udAreaEnter { nullptr };
    TLabel* Label6 { nullptr };
    TEdit* Edit5 { nullptr };
    TUpDown* udAreaExit { nullptr };
    TGroupBox* rbFlags { nullptr };
    TCheckBox* cbUseLimit { nullptr };
    TCheckBox* cbDoorContact { nullptr };
    TCheckBox* cbAPB { nullptr };
    TCheckBox* cbMaskHO { nullptr };
    TCheckBox* cbMaskFO { nullptr };
    TComboBox* cbDoorLock { nullptr };
    TComboBox* cbTypeDoorLock { nullptr };
    TComboBox* cbTypeExitButton { nullptr };

private:
    // The label comes back through the reference parameter and the up-down as the result, so one
    // call can fill two fields of the frame.
    TUpDown* NumberRow(TLabel*& label, const char* labelName, const char* caption, const char* editName,
        const char* upDownName, int top);
};
