#pragma once

#include "platform/data/data_source.h"
#include "widgets/kit_combo_edit.h"
#include "widgets/kit_date_edit.h"
#include "widgets/kit_num_edit.h"

#include <string>

// Edits bound to one field of a data set through a data source. Each
// shows the current record's field, starts editing the record when the
// user starts a change (the edit refuses typing until then), writes its
// value back when the focus leaves or the record is posted, and Esc puts
// back the field's value. ReadOnly is the link's: a read-only edit never
// changes the field.

// What each of them shares: the link to the field with its events wired
// to the edit's own handlers, the link's properties, the steps that start
// editing the record before a key, a paste or a cut changes the text, and
// Esc's way back to the field. The link stays in reach of the edits, whose
// own handlers work it at every turn.
template <typename TBase>
class TKitDBFieldEdit : public TBase {
public:
    explicit TKitDBFieldEdit(TComponent* AOwner);
    ~TKitDBFieldEdit() override;

    TDataSource* GetDataSource() const { return FFieldLink.GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FFieldLink.GetFieldName(); }
    bool GetReadOnly() const { return FFieldLink.GetReadOnly(); }
    void SetReadOnly(bool value);
    TField* GetField() const { return FFieldLink.GetField(); }
    TFieldDataLink& GetFieldLink() { return FFieldLink; }

    bool EditCanModify() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void PasteFromClipboard() override;
    void CutToClipboard() override;

protected:
    bool WindowReadOnly() const override;
    void Notification(TComponent* component, TOperation operation) override;

    // Shows the field's value again, all of it selected: what Esc and Reset
    // do with the user's change.
    void RevertToField();
    // A typed character the field refuses beeps and goes; Esc with no
    // pop-up open goes and reverts to the field. True when the key went.
    bool DropFieldKey(char32_t& Key, bool refused);

    // The link's events: the record moved or changed, editing started or
    // ended, the edit's value is to be written to the field.
    virtual void DataChange() = 0;
    virtual void EditingChange() = 0;
    virtual void UpdateFieldData() = 0;

    TFieldDataLink FFieldLink;
};

// Defined beside the edits, for these three bases only.
extern template class TKitDBFieldEdit<TCustomComboEdit>;
extern template class TKitDBFieldEdit<TCustomDateEdit>;
extern template class TKitDBFieldEdit<TKitCustomCalcEdit>;

class TKitDBComboEdit final : public TKitDBFieldEdit<TCustomComboEdit> {
public:
    explicit TKitDBComboEdit(TComponent* AOwner);

    void SetDataField(const std::string& value);

    void Reset();
    void KeyPress(char32_t& Key) override;
    void DoEnter() override;
    void DoExit() override;
    void Loaded() override;

protected:
    void Change() override;

private:
    void DataChange() override;
    void EditingChange() override;
    void UpdateFieldData() override;

    bool FFocused { false };
    bool FShowing { false };
};

class TDBDateEdit final : public TKitDBFieldEdit<TCustomDateEdit> {
public:
    explicit TDBDateEdit(TComponent* AOwner);

    void SetDataField(const std::string& value);

    void Reset();
    void ApplyDate(TDateTime value) override;
    void UpdateMask() override;
    void KeyPress(char32_t& Key) override;
    void DoExit() override;

protected:
    void AcceptValue(const std::string& value) override;
    void Change() override;

private:
    void DataChange() override;
    void EditingChange() override;
    void UpdateFieldData() override;

    bool FShowing { false };
};

class TKitDBCalcEdit final : public TKitDBFieldEdit<TKitCustomCalcEdit> {
public:
    explicit TKitDBCalcEdit(TComponent* AOwner);

    void SetDataSource(TDataSource* value);
    void SetDataField(const std::string& value);
    // Limits, decimals and display format taken from the field.
    bool GetDefaultParams() const { return FDefaultParams; }
    void SetDefaultParams(bool value);
    void UpdateFieldParams();

    void Reset() override;
    bool IsValidChar(char32_t key) override;
    std::string GetDisplayText() override;
    void UpdatePopup() override;
    void KeyPress(char32_t& Key) override;
    void DoExit() override;

protected:
    void AcceptValue(const std::string& value) override;
    void Change() override;
    std::string PaintText() const override;

private:
    void DataChange() override;
    void EditingChange() override;
    void UpdateFieldData() override;

    bool FDefaultParams { false };
};
