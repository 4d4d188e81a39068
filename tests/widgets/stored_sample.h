/*
 * Gives the storage tests one component whose published properties cover scalars, text, a variant,
 * owned sub-objects, a collection and a link to another component. Constructing the first
 * TSampleComponent registers the getters and setters of the component, its collection items and
 * its nodes, and they read and write plain fields. The fields start from fixed defaults, so a test
 * can tell a changed property from an untouched one. Sub-objects the component owns are published
 * without a setter and are altered in place.
 */
#pragma once

#include "platform/core/collection.h"
#include "platform/core/component.h"
#include "platform/core/extended.h"
#include "platform/core/string_list.h"
#include "platform/rtti/published.h"
#include "platform/variant/variant.h"

#include <cstdint>
#include <memory>
#include <string>

// A component with a published property of every kind that property storage
// keeps, for the storage tests.
enum TSampleAlign { saLeft, saCenter, saRight };
// Element type of the Styles set. Publish() repeats these names by hand in the same order, so
// adding or moving an enumerator means changing that list too.
enum TSampleStyle { ssBold, ssItalic, ssUnderline };

class TSampleItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    std::string GetTitle() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    int GetWeight() const { return FWeight; }
    void SetWeight(int value) { FWeight = value; }

private:
    std::string FTitle;
    int FWeight { 0 };
};

// A sub-object whose "Next" may lead anywhere, itself included.
class TSampleNode : public TPersistent {
public:
    int GetDepth() const { return FDepth; }
    void SetDepth(int value) { FDepth = value; }
    // Next is published without a setter, so a test links nodes by assigning the public FNext.
    // After n.FNext = &n, GetNext() on n returns n each time, and code that follows the chain must
    // find its own end.
    TSampleNode* GetNext() const { return FNext; }
    // Not owned: the node never deletes its target, so each linked node needs an owner elsewhere.
    TSampleNode* FNext { nullptr };

private:
    int FDepth { 0 };
};

class TSampleComponent : public TComponent {
public:
    explicit TSampleComponent(TComponent* owner)
        : TComponent(owner)
    {
        Publish();
    }

    int GetNumber() const { return FNumber; }
    void SetNumber(int v) { FNumber = v; }
    char GetLetter() const { return FLetter; }
    void SetLetter(char v) { FLetter = v; }
    char16_t GetWideLetter() const { return FWideLetter; }
    void SetWideLetter(char16_t v) { FWideLetter = v; }
    TSampleAlign GetAlign() const { return FAlign; }
    void SetAlign(TSampleAlign v) { FAlign = v; }
    bool GetFlag() const { return FFlag; }
    void SetFlag(bool v) { FFlag = v; }
    uint32_t GetStyles() const { return FStyles; }
    void SetStyles(uint32_t v) { FStyles = v; }
    float GetRatio() const { return FRatio; }
    // A double passed here is narrowed to single precision: 0.1 comes back as about 0.100000001,
    // so compare with 0.1f.
    void SetRatio(float v) { FRatio = v; }
    double GetAmount() const { return FAmount; }
    void SetAmount(double v) { FAmount = v; }
    Extended GetPrecise() const { return FPrecise; }
    void SetPrecise(Extended v) { FPrecise = v; }
    std::string GetCaption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    TVariant GetData() const { return FData; }
    void SetData(const TVariant& v) { FData = v; }
    int64_t GetBig() const { return FBig; }
    void SetBig(int64_t v) { FBig = v; }
    // The component keeps ownership: callers may fill the list but must not delete it or use it
    // after the component is gone. The same holds for GetItems() and GetNode().
    TStringList* GetLines() const { return FLines.get(); }
    TCollection* GetItems() const { return FItems.get(); }
    TSampleComponent* GetBuddy() const { return FBuddy; }
    void SetBuddy(TSampleComponent* v) { FBuddy = v; }
    TSampleNode* GetNode() const { return FNode.get(); }

    static void Publish()
    {
        static bool done = false;
        if (done)
            return;
        // Set before the registrations, so a component constructed while they run would not start
        // them again.
        done = true;
        using T = TSampleComponent;
        // No numeric values are passed, so a name's position is its only tie to the enum: saCenter
        // is 1 and stands second.
        static const TTypeInfo align = EnumTypeInfo("TSampleAlign", { "saLeft", "saCenter", "saRight" });
        static const TTypeInfo style = EnumTypeInfo("TSampleStyle", { "ssBold", "ssItalic", "ssUnderline" });
        static const TTypeInfo styles = SetTypeInfo("TSampleStyles", style);
        PublishProperty(MakeProperty("Number", IntegerTypeInfo(), &T::GetNumber, &T::SetNumber));
        PublishProperty(MakeProperty("Letter", CharTypeInfo(), &T::GetLetter, &T::SetLetter));
        PublishProperty(MakeProperty("WideLetter", WideCharTypeInfo(), &T::GetWideLetter, &T::SetWideLetter));
        PublishProperty(MakeProperty("Align", align, &T::GetAlign, &T::SetAlign));
        PublishProperty(MakeProperty("Flag", BooleanTypeInfo(), &T::GetFlag, &T::SetFlag));
        PublishProperty(MakeProperty("Styles", styles, &T::GetStyles, &T::SetStyles));
        PublishProperty(MakeProperty("Ratio", SingleTypeInfo(), &T::GetRatio, &T::SetRatio));
        PublishProperty(MakeProperty("Amount", DoubleTypeInfo(), &T::GetAmount, &T::SetAmount));
        PublishProperty(MakeProperty("Precise", ExtendedTypeInfo(), &T::GetPrecise, &T::SetPrecise));
        PublishProperty(MakeProperty("Caption", StringTypeInfo(), &T::GetCaption, &T::SetCaption));
        PublishProperty(MakeProperty("Data", VariantTypeInfo(), &T::GetData, &T::SetData));
        PublishProperty(MakeProperty("Big", Int64TypeInfo(), &T::GetBig, &T::SetBig));
        PublishProperty(MakeProperty("Lines", ClassTypeInfo<TStringList>(), &T::GetLines));
        PublishProperty(MakeProperty("Items", ClassTypeInfo<TCollection>(), &T::GetItems));
        // Unlike the three owned objects, the buddy can be replaced through its property, because
        // the component merely refers to it.
        PublishProperty(MakeProperty("Buddy", ClassTypeInfo<TSampleComponent>(), &T::GetBuddy, &T::SetBuddy));
        PublishProperty(MakeProperty("Node", ClassTypeInfo<TSampleNode>(), &T::GetNode));
        // Items and nodes have no publishing of their own. Until a TSampleComponent has been
        // constructed or Publish() called, their properties are not registered.
        PublishProperty(MakeProperty("Title", StringTypeInfo(), &TSampleItem::GetTitle, &TSampleItem::SetTitle));
        PublishProperty(MakeProperty("Weight", IntegerTypeInfo(), &TSampleItem::GetWeight, &TSampleItem::SetWeight));
        PublishProperty(MakeProperty("Depth", IntegerTypeInfo(), &TSampleNode::GetDepth, &TSampleNode::SetDepth));
        PublishProperty(MakeProperty("Next", ClassTypeInfo<TSampleNode>(), &TSampleNode::GetNext));
    }

private:
    int FNumber { 0 };
    char FLetter { 'a' };
    char16_t FWideLetter { u'a' };
    TSampleAlign FAlign { saLeft };
    bool FFlag { false };
    uint32_t FStyles { 0 };
    float FRatio { 0 };
    double FAmount { 0 };
    Extended FPrecise { 0 };
    std::string FCaption;
    TVariant FData;
    int64_t FBig { 0 };
    std::unique_ptr<TStringList> FLines { std::make_unique<TStringList>() };
    // The item class given here is what ties the collection to TSampleItem, whose Title and Weight
    // are published above.
    std::unique_ptr<TCollection> FItems { std::make_unique<TCollection>(CollectionItemOf<TSampleItem>) };
    // Borrowed and null until set; it may point to the component itself, and the destructor leaves
    // it alone.
    TSampleComponent* FBuddy { nullptr };
    std::unique_ptr<TSampleNode> FNode { std::make_unique<TSampleNode>() };
};
