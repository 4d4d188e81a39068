#pragma once

#include "widgets/kit_app_utils.h"
#include "widgets/kit_list_box.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TFormPlacement;
class TIniLink;

enum TCheckBoxState { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };
enum TCheckKind { ckCheckBoxes = 0, ckRadioButtons = 1, ckCheckMarks = 2 };

using TChangeStateEvent = std::function<void(TObject* Sender, int Index)>;

// What an item of a check list box carries besides its text: the number
// seen through Items' objects, its state and whether it may be toggled.
class TCheckListBoxItem final : public TObject {
public:
    intptr_t Data { 0 };
    TCheckBoxState State { cbUnchecked };
    bool Enabled { true };
};

// The items of a check list box: moving an item takes its state and enabled
// flag along.
class TCheckListBoxStrings final : public TKitListBoxStrings {
public:
    using TKitListBoxStrings::TKitListBoxStrings;
    using TKitListBoxStrings::Assign;

    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;
};

// A list box with a check box, radio button or tick in front of every item.
// Each item has a three-valued state and its own enabled flag; with radio
// buttons exactly one item is checked once the list has items; Space
// toggles the current item, "+" and "-" check or uncheck every enabled one,
// and a click in the check area toggles the item under it. The states can
// be saved to and restored from an ini file or the registry.
class TKitCheckListBox : public TKitCustomListBox {
public:
    explicit TKitCheckListBox(TComponent* AOwner);
    ~TKitCheckListBox() override;

    bool GetAllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value);
    TCheckKind GetCheckKind() const { return FCheckKind; }
    void SetCheckKind(TCheckKind value);

    // EListError for a missing index. With radio buttons only cbChecked
    // reads as itself.
    TCheckBoxState GetState(int index);
    void SetState(int index, TCheckBoxState value);
    bool GetChecked(int index) { return GetState(index) == cbChecked; }
    void SetChecked(int index, bool value) { SetState(index, value ? cbChecked : cbUnchecked); }
    bool GetItemEnabled(int index);
    void SetItemEnabled(int index, bool value);
    // The checked radio button; -1 unless radio buttons.
    int GetCheckedIndex();
    void SetCheckedIndex(int value);
    // Every item (every enabled one with enabledOnly) takes the state; not
    // for radio buttons.
    void ApplyState(TCheckBoxState state, bool enabledOnly);
    // As a click in the item's check area: the next state of its cycle.
    void ToggleClickCheck(int index);
    void InvalidateCheck(int index);
    void InvalidateItem(int index);
    int GetCheckWidth() const;
    void DrawCheck(TRect rect, TCheckBoxState state, bool enabled);

    // The states under "Count" and "Item<n>" in the control's section.
    void SaveStates(TIniFile& iniFile);
    void RestoreStates(TIniFile& iniFile);
    void SaveStatesReg(TRegIniFile& iniFile);
    void RestoreStatesReg(TRegIniFile& iniFile);
    void InternalSaveStates(TIniObject iniFile, const std::string& section);
    void InternalRestoreStates(TIniObject iniFile, const std::string& section);
    // The form placement whose saving and restoring take the states along,
    // under its root section followed by the control's default section.
    TFormPlacement* GetIniStorage() const;
    void SetIniStorage(TFormPlacement* value);

    intptr_t GetItemData(int index) override;
    void SetItemData(int index, intptr_t data) override;
    void ResetContent() override;
    void DeleteString(int index) override;
    void SetItems(const TKitListBoxStrings& strings) override;
    int GetItemHeight() override;

    TNotifyEvent OnClickCheck;
    TChangeStateEvent OnStateChange;

protected:
    std::unique_ptr<TKitListBoxStrings> CreateItemList() override;
    int GetItemWidth(int index) override;
    void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
    void CNDrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    void KeyPress(char32_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void FontChanged() override;
    void ApplyItemHeight() override;
    virtual void ClickCheck();
    virtual void ChangeItemState(int index);

private:
    // The item's object, null when it has none; EListError for a missing
    // index.
    TCheckListBoxItem* FindCheckObject(int index);
    // Made when missing.
    TCheckListBoxItem& GetCheckObject(int index);
    void FreeCheckObject(int index);
    void UpdateCheckStates();
    void IniSave(TIniLink* link);
    void IniLoad(TIniLink* link);
    // The section under the storage's root; empty when nothing is to be
    // stored (no name, no open settings).
    std::string LinkSection(TIniLink* link) const;

    bool FAllowGrayed { false };
    TCheckKind FCheckKind { ckCheckBoxes };
    std::unique_ptr<TBitmap> FDrawBitmap;
    int FCellWidth { 0 };
    int FCellHeight { 0 };
    bool FInUpdateStates { false };
    // The item objects by the number the window keeps for each: only these
    // numbers are taken for objects.
    std::map<intptr_t, std::unique_ptr<TCheckListBoxItem>> FCheckObjects;
    std::unique_ptr<TIniLink> FIniLink;
};
