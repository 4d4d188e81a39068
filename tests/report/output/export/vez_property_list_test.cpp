/*
 * Builds property lists for small test components and checks which properties appear, in which
 * order, and how an edit reaches the components. The test classes publish their properties once,
 * on first construction, and an editors scope registers the property editors for the length of a
 * test. vezCreatePropertyList then turns a selection into items, each with an editor and perhaps a
 * nested list, which the helpers read by name. Values are written through the editors and mostly
 * checked in the components themselves.
 */
#include "report/output/export/vez_property_list.h"

#include "platform/gdi/graphics_objects.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_memo.h"
#include "report/core/registry/design_registries.h"
#include "report/output/export/vez_standard_editors.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The static keeps one type info for the whole process, so the returned reference stays valid. The
// order of the names sets the bit of each member in a set: ptHead is bit 0, ptFoot bit 2.
const TTypeInfo& PartType()
{
    static const TTypeInfo info = EnumTypeInfo("TPart", { "ptHead", "ptBody", "ptFoot", "ptEdge" });
    return info;
}

const TTypeInfo& PartsType()
{
    static const TTypeInfo info = SetTypeInfo("TParts", PartType());
    return info;
}

// A small component as the designer sees one: a name, a set, a font it
// owns, a reference to another component, an event, and kinds no editor
// takes.
class TGadget : public TComponent {
public:
    // Publishing happens here, so the properties exist only after the first gadget, or a
    // descendant of it, has been constructed.
    explicit TGadget(TComponent* owner = nullptr)
        : TComponent(owner)
    {
        Publish();
    }

    std::string Caption;
    // A bit mask over the set type above, one bit for each member.
    int Parts { 0 };
    int Width { 0 };
    TFont Font;
    // A plain reference to another gadget, not owned, unlike the font, which is held by value.
    TGadget* Buddy { nullptr };
    TNotifyEvent OnPoke;

    std::string GetGadgetName() const { return GetName(); }
    void SetGadgetName(const std::string& v) { SetName(v); }
    std::string GetCaption() const { return Caption; }
    void SetCaption(const std::string& v) { Caption = v; }
    int GetParts() const { return Parts; }
    void SetParts(int v) { Parts = v; }
    int GetWidth() const { return Width; }
    void SetWidth(int v) { Width = v; }
    // The getter is const, yet the editors change the font through the pointer it returns, so the
    // const is cast away.
    TFont* GetFont() const { return const_cast<TFont*>(&Font); }
    // Copies the contents and keeps no pointer, so the caller's font stays its own. Null leaves
    // the font unchanged.
    void SetFont(TFont* f)
    {
        if (f)
            Font.Assign(*f);
    }
    TGadget* GetBuddy() const { return Buddy; }
    void SetBuddy(TGadget* v) { Buddy = v; }
    TNotifyEvent GetOnPoke() const { return OnPoke; }
    void SetOnPoke(TNotifyEvent v) { OnPoke = std::move(v); }
    // Stores nothing; it only gives the class a variant property, which the list has to leave out.
    TVariant GetTagValue() const { return {}; }
    void SetTagValue(TVariant) { }

private:
    static void Publish()
    {
        // The initializer of a local static runs once, so later gadgets do not publish the same
        // properties again. The order here is not alphabetical while the tests expect sorted
        // names, so the sorting is done by the list.
        static const bool done = [] {
            PublishProperty(MakeProperty("Name", StringTypeInfo(), &TGadget::GetGadgetName, &TGadget::SetGadgetName));
            PublishProperty(MakeProperty("Width", IntegerTypeInfo(), &TGadget::GetWidth, &TGadget::SetWidth));
            PublishProperty(MakeProperty("Caption", StringTypeInfo(), &TGadget::GetCaption, &TGadget::SetCaption));
            PublishProperty(MakeProperty("Parts", PartsType(), &TGadget::GetParts, &TGadget::SetParts));
            PublishProperty(MakeProperty("Font", ClassTypeInfo<TFont>(), &TGadget::GetFont, &TGadget::SetFont));
            PublishProperty(MakeProperty("Buddy", ClassTypeInfo<TGadget>(), &TGadget::GetBuddy, &TGadget::SetBuddy));
            PublishProperty(MakeProperty("OnPoke", NotifyEventTypeInfo(), &TGadget::GetOnPoke, &TGadget::SetOnPoke));
            PublishProperty(MakeProperty("TagValue", VariantTypeInfo(), &TGadget::GetTagValue, &TGadget::SetTagValue));
            return true;
        }();
        (void)done;
    }
};

// Adds nothing of its own; it shows whether an entry made for the base class reaches a descendant.
class TBigGadget final : public TGadget {
public:
    using TGadget::TGadget;
};

// Another class with a Width, to which hiding must not reach.
class TOther final : public TComponent {
public:
    TOther()
        : TComponent(nullptr)
    {
        static const bool done = [] {
            PublishProperty(MakeProperty("Width", IntegerTypeInfo(), &TOther::GetWidth, &TOther::SetWidth));
            return true;
        }();
        (void)done;
    }
    int Width { 0 };
    int GetWidth() const { return Width; }
    void SetWidth(int v) { Width = v; }
};

// Keeps the order of the list, so comparing the result checks the order as well as the names.
std::vector<std::string> Names(const TvezPropertyList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetPropertyItem(i)->GetEditor()->GetName());
    return names;
}

// Returns the first item with the name, or null. The item belongs to the list and must not be used
// after the list is gone.
TvezPropertyItem* Item(const TvezPropertyList& list, const std::string& name)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetPropertyItem(i)->GetEditor()->GetName() == name)
            return list.GetPropertyItem(i);
    return nullptr;
}

// The standard editors for one test, and any entry it adds taken out after.
class TEditorsScope final {
public:
    // The count is taken before the body registers anything, so it marks the state to go back to.
    TEditorsScope()
        : FCount(vezPropertyEditors().GetCount())
    {
        vezRegisterComponentProperties();
        vezRegisterStandardEditors();
    }
    ~TEditorsScope()
    {
        vezUnregisterStandardEditors();
        // Removes what the test itself added, such as hiding entries. Deleting from the end down
        // to the old count leaves the earlier entries in place, which relies on new ones being
        // appended.
        while (vezPropertyEditors().GetCount() > FCount)
            vezPropertyEditors().Delete(vezPropertyEditors().GetCount() - 1);
    }

private:
    int FCount;
};

}

TEST(PropertyList, OneComponentListsEveryEditablePropertyByName)
{
    // Declared first and so destroyed last: the list and its editors are gone before the
    // registrations are taken out.
    TEditorsScope editors;
    TGadget g;
    auto list = vezCreatePropertyList({ &g }, nullptr);
    ASSERT_NE(list, nullptr);
    // Events and variants have no editor here.
    EXPECT_EQ(Names(*list), (std::vector<std::string> { "Buddy", "Caption", "Font", "Name", "Parts", "Width" }));
    // Name and Caption are both strings, but Name gets an editor class of its own.
    EXPECT_NE(dynamic_cast<TvezNameProperty*>(Item(*list, "Name")->GetEditor()), nullptr);
    EXPECT_NE(dynamic_cast<TvezComponentProperty*>(Item(*list, "Buddy")->GetEditor()), nullptr);
    EXPECT_NE(dynamic_cast<TvezFontProperty*>(Item(*list, "Font")->GetEditor()), nullptr);
    EXPECT_EQ(Item(*list, "Buddy")->GetSubProperty(), nullptr);
}

TEST(PropertyList, ASetListsItsMembersWhichTheirTextsToggle)
{
    TEditorsScope editors;
    TGadget g;
    auto list = vezCreatePropertyList({ &g }, nullptr);
    TvezPropertyItem* parts = Item(*list, "Parts");
    ASSERT_NE(parts, nullptr);
    ASSERT_NE(parts->GetSubProperty(), nullptr);
    // Members keep the order of the enumeration; sorted by name, ptBody would come first.
    EXPECT_EQ(Names(*parts->GetSubProperty()), (std::vector<std::string> { "ptHead", "ptBody", "ptFoot", "ptEdge" }));
    EXPECT_EQ(parts->GetSubProperty()->GetParent(), list.get());
    // Item 2 is ptFoot, so bit 2 is set and Parts becomes 4. The case of the text does not matter.
    parts->GetSubProperty()->GetPropertyItem(2)->GetEditor()->SetValue("tRuE");
    EXPECT_EQ(g.Parts, 0b100);
    EXPECT_EQ(parts->GetEditor()->GetValue(), "[ptFoot]");
}

TEST(PropertyList, TwoComponentsShareTheirFontsEditorsAndLoseTheName)
{
    TEditorsScope editors;
    TGadget a, b;
    a.Font.SetName("Arial");
    b.Font.SetName("Times New Roman");
    auto one = vezCreatePropertyList({ &a }, nullptr);
    EXPECT_NE(Item(*one, "Name"), nullptr);
    auto both = vezCreatePropertyList({ &a, &b }, nullptr);
    // The component's Name goes once two are selected, but the Name inside the font list is the
    // typeface and stays.
    EXPECT_EQ(Item(*both, "Name"), nullptr);
    TvezPropertyItem* font = Item(*both, "Font");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetSubProperty(), nullptr);
    TvezPropertyItem* fontName = Item(*font->GetSubProperty(), "Name");
    ASSERT_NE(fontName, nullptr);
    EXPECT_NE(dynamic_cast<TvezFontNameProperty*>(fontName->GetEditor()), nullptr);
    // With several components the editor shows the value of the first and writes to both.
    EXPECT_EQ(fontName->GetEditor()->GetValue(), "Arial");
    fontName->GetEditor()->SetValue("Courier New");
    EXPECT_EQ(a.Font.GetName(), "Courier New");
    EXPECT_EQ(b.Font.GetName(), "Courier New");
    Item(*both, "Caption")->GetEditor()->SetValue("оба");
    EXPECT_EQ(a.Caption, "оба");
    EXPECT_EQ(b.Caption, "оба");
}

TEST(PropertyList, HiddenPropertiesLeaveTheClassAndItsDescendantsOnly)
{
    TEditorsScope editors;
    // The names are separated by semicolons.
    vezHideProperties(TClassRef::Of<TGadget>(), "Width;Caption");
    TGadget g;
    TBigGadget big;
    TOther other;
    EXPECT_EQ(Names(*vezCreatePropertyList({ &g }, nullptr)), (std::vector<std::string> { "Buddy", "Font", "Name", "Parts" }));
    EXPECT_EQ(Names(*vezCreatePropertyList({ &big }, nullptr)), (std::vector<std::string> { "Buddy", "Font", "Name", "Parts" }));
    EXPECT_EQ(Names(*vezCreatePropertyList({ &other }, nullptr)), (std::vector<std::string> { "Width" }));
    // A later entry for the same class and name is found first.
    vezPropertyEditors().Register(nullptr, TClassRef::Of<TGadget>(), "Width", vezPropertyEditorClass<TvezIntegerProperty>());
    // The temporary list lives until the end of the full expression, so the item pointer is still
    // valid when it is compared.
    EXPECT_NE(Item(*vezCreatePropertyList({ &g }, nullptr), "Width"), nullptr);
}

namespace {

// An object whose sub-object is itself: its list must still end.
class TMirror final : public TObject {
public:
    TMirror()
    {
        static const bool done = [] {
            PublishProperty(MakeProperty("Image", ClassTypeInfo<TMirror>(), &TMirror::GetImage, &TMirror::SetImage));
            PublishProperty(MakeProperty("Depth", IntegerTypeInfo(), &TMirror::GetDepth, &TMirror::SetDepth));
            return true;
        }();
        (void)done;
    }
    // Each level leads back to the same object, so only a limit on the depth can end the nesting.
    TMirror* GetImage() const { return const_cast<TMirror*>(this); }
    void SetImage(TMirror*) { }
    int GetDepth() const { return 0; }
    void SetDepth(int) { }
};

}

TEST(PropertyList, AnObjectHoldingItselfGivesABoundedList)
{
    TMirror mirror;
    auto list = vezCreatePropertyList({ &mirror }, nullptr);
    int depth = 0;
    // Follows Image from list to list and counts each one: nine are the top list and eight nested
    // ones. The last still has an Image item, but no list below it.
    for (TvezPropertyList* l = list.get(); l; ++depth) {
        TvezPropertyItem* image = Item(*l, "Image");
        ASSERT_NE(image, nullptr);
        l = image->GetSubProperty();
    }
    EXPECT_EQ(depth, 9);
}

TEST(PropertyList, AnEmptySelectionGivesNoList)
{
    // The result is null and not an empty list, so a caller has to test it before use.
    EXPECT_EQ(vezCreatePropertyList({}, nullptr), nullptr);
}

TEST(PropertyList, DifferentClassesKeepOnlyWhatTheyShare)
{
    TEditorsScope editors;
    TGadget g;
    TOther other;
    // The widths differ so that the value shown tells which component it came from: 5 is the first
    // one's.
    other.Width = 3;
    g.Width = 5;
    auto list = vezCreatePropertyList({ &g, &other }, nullptr);
    // TOther publishes its own Width and shares no gadget base, so the property is matched across
    // unrelated classes.
    EXPECT_EQ(Names(*list), std::vector<std::string> { "Width" });
    TvezPropertyEditor* width = list->GetPropertyItem(0)->GetEditor();
    EXPECT_EQ(width->GetValue(), "5");
    width->SetValue("8");
    EXPECT_EQ(g.Width, 8);
    EXPECT_EQ(other.Width, 8);
}

TEST(PropertyList, TwoTextObjectsShowTheFirstFontAndTakeANewOneBoth)
{
    RegisterTestReportClasses();
    vezRegisterMemoClasses();
    TEditorsScope editors;
    TTestReport report;
    // The test deletes neither the page nor the memos; each is made with its parent, the page with
    // the report and the memos with the page.
    auto* page = new TTestReportPage(&report);
    auto* first = new TvezMemoView(page);
    auto* second = new TvezMemoView(page);
    first->CreateUniqueName();
    second->CreateUniqueName();
    first->GetFont().SetName("Arial");
    second->GetFont().SetName("Tahoma");
    auto one = vezCreatePropertyList({ first }, nullptr);
    EXPECT_NE(Item(*one, "Name"), nullptr);
    auto both = vezCreatePropertyList({ first, second }, nullptr);
    EXPECT_EQ(Item(*both, "Name"), nullptr);
    TvezPropertyItem* font = Item(*both, "Font");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetSubProperty(), nullptr);
    TvezPropertyEditor* name = Item(*font->GetSubProperty(), "Name")->GetEditor();
    // Repeats the font check of the two gadgets on real memos: the first font is shown and a new
    // name goes to both.
    EXPECT_EQ(name->GetValue(), "Arial");
    name->SetValue("Courier New");
    EXPECT_EQ(first->GetFont().GetName(), "Courier New");
    EXPECT_EQ(second->GetFont().GetName(), "Courier New");
}
