#pragma once

#include "platform/core/string_list.h"

class TControl;
class TControlInputHook;
class TItemList;

// The properties and events of the forms and standard controls that
// scripts reach by name, entered in the property registry once.
void PublishControlProperties();

// The hook that hears control's window for the script's handlers, made on
// first use and freed with the control.
TControlInputHook& InputHookOf(TControl& control);

// The items of a list control as a string list, for code that handles any
// string list: every change goes to the control's own items.
class TItemListStrings final : public TStrings {
public:
    explicit TItemListStrings(TItemList& items)
        : FItems(items)
    {
    }

    int Count() const override;
    std::string Get(int index) const override;
    void Put(int index, const std::string& text) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void Clear() override;
    void Delete(int index) override;
    void InsertObject(int index, const std::string& text, TObject* object) override;
    int AddObject(const std::string& text, TObject* object) override;

private:
    TItemList& FItems;
};
