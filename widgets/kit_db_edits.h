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

class TKitDBComboEdit final : public TCustomComboEdit {
public:
    explicit TKitDBComboEdit(TComponent* AOwner);
    ~TKitDBComboEdit() override;

    TDataSource* GetDataSource() const { return FFieldLink.GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FFieldLink.GetFieldName(); }
    void SetDataField(const std::string& value);
    bool GetReadOnly() const { return FFieldLink.GetReadOnly(); }
    void SetReadOnly(bool value);
    TField* GetField() const { return FFieldLink.GetField(); }
    TFieldDataLink& GetFieldLink() { return FFieldLink; }

    bool EditCanModify() override;
    void Reset();
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void PasteFromClipboard() override;
    void CutToClipboard() override;
    void DoEnter() override;
    void DoExit() override;
    void Loaded() override;

protected:
    void Change() override;
    bool WindowReadOnly() const override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();

    TFieldDataLink FFieldLink;
    bool FFocused { false };
    bool FShowing { false };
};

class TDBDateEdit final : public TCustomDateEdit {
public:
    explicit TDBDateEdit(TComponent* AOwner);
    ~TDBDateEdit() override;

    TDataSource* GetDataSource() const { return FFieldLink.GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FFieldLink.GetFieldName(); }
    void SetDataField(const std::string& value);
    bool GetReadOnly() const { return FFieldLink.GetReadOnly(); }
    void SetReadOnly(bool value);
    TField* GetField() const { return FFieldLink.GetField(); }
    TFieldDataLink& GetFieldLink() { return FFieldLink; }

    bool EditCanModify() override;
    void Reset();
    void ApplyDate(TDateTime value) override;
    void UpdateMask() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void PasteFromClipboard() override;
    void CutToClipboard() override;
    void DoExit() override;

protected:
    void AcceptValue(const std::string& value) override;
    void Change() override;
    bool WindowReadOnly() const override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();

    TFieldDataLink FFieldLink;
    bool FShowing { false };
};

class TKitDBCalcEdit final : public TKitCustomCalcEdit {
public:
    explicit TKitDBCalcEdit(TComponent* AOwner);
    ~TKitDBCalcEdit() override;

    TDataSource* GetDataSource() const { return FFieldLink.GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FFieldLink.GetFieldName(); }
    void SetDataField(const std::string& value);
    bool GetReadOnly() const { return FFieldLink.GetReadOnly(); }
    void SetReadOnly(bool value);
    TField* GetField() const { return FFieldLink.GetField(); }
    TFieldDataLink& GetFieldLink() { return FFieldLink; }
    // Limits, decimals and display format taken from the field.
    bool GetDefaultParams() const { return FDefaultParams; }
    void SetDefaultParams(bool value);
    void UpdateFieldParams();

    bool EditCanModify() override;
    void Reset() override;
    bool IsValidChar(char32_t key) override;
    std::string GetDisplayText() override;
    void UpdatePopup() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void PasteFromClipboard() override;
    void CutToClipboard() override;
    void DoExit() override;

protected:
    void AcceptValue(const std::string& value) override;
    void Change() override;
    bool WindowReadOnly() const override;
    std::string PaintText() const override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DataChange();
    void EditingChange();
    void UpdateFieldData();

    TFieldDataLink FFieldLink;
    bool FDefaultParams { false };
};
