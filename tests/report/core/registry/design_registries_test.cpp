#include "platform/gdi/graphics_objects.h"
#include "report/core/model/vez_database.h"
#include "report/core/model/vez_db_data_set.h"
#include "report/core/model/vez_dialog_control.h"
#include "report/core/registry/design_registries.h"

#include <gtest/gtest.h>

namespace {

class TStandInTable final : public TvezDataSet {
public:
    using TvezDataSet::TvezDataSet;
};
class TStandInDatabase final : public TvezCustomDatabase {
public:
    using TvezCustomDatabase::TvezCustomDatabase;
};
class TStandInButton final : public TvezDialogControl {
public:
    using TvezDialogControl::TvezDialogControl;
};
class TStandInDialogTable final : public TvezDialogComponent {
public:
    using TvezDialogComponent::TvezDialogComponent;
};
// Open to derivation so that TStandInRichMemo has it as an ancestor, for the cases where the exact
// class and an ancestor are treated differently.
class TStandInMemo : public TComponent {
public:
    using TComponent::TComponent;
};
class TStandInRichMemo final : public TStandInMemo {
public:
    using TStandInMemo::TStandInMemo;
};
// The editor classes serve as class references to compare; no object of them is made.
class TEditorA final : public TObject { };
class TEditorB final : public TObject { };
class TEditorC final : public TObject { };

class RegistriesTest : public testing::Test {
protected:
    RegistriesTest()
    {
        for (TClassRef c : { TClassRef::Of<TvezDataSet>(), TClassRef::Of<TvezCustomDatabase>(),
                 TClassRef::Of<TvezDialogControl>(), TClassRef::Of<TvezDialogComponent>() })
            RegisterClass(c);
    }
    ~RegistriesTest() override { vezFreeRegistries(); }
};

TEST_F(RegistriesTest, ObjectsAreListedOncePerClassAndFlags)
{
    TvezObjectCollection& objects = vezObjects();
    auto memo = TClassRef::Of<TStandInMemo>();
    objects.RegisterObject1(memo, nullptr, "Memo", "", 0, 2);
    // Class and flags together are the key, so this call is dropped and the first hint stays.
    objects.RegisterObject1(memo, nullptr, "Memo again", "", 0, 7);
    EXPECT_EQ(objects.GetCount(), 1);
    EXPECT_EQ(objects.GetObjectItem(0)->Hint, "Memo");
    objects.RegisterObject1(memo, nullptr, "Memo as a cell", "", 1, 3);
    // 0x10001 cut to 16 bits is 1, the same flags as the entry before, but the class differs and
    // so it is listed.
    objects.RegisterObject1(TClassRef::Of<TStandInRichMemo>(), nullptr, "", "", 0x10001, -1);
    ASSERT_EQ(objects.GetCount(), 3);
    EXPECT_EQ(objects.GetObjectItem(1)->Flags, 1);
    EXPECT_EQ(objects.GetObjectItem(2)->Flags, 1) << "flags are kept in 16 bits";
    // Templates find a listed class by its name.
    EXPECT_TRUE(FindClass(memo.GetName()) == memo);
    // Takes out both memo entries, whatever their flags, and leaves the derived class: 3 - 2 = 1.
    objects.Unregister(memo);
    ASSERT_EQ(objects.GetCount(), 1);
    EXPECT_TRUE(objects.GetObjectItem(0)->ObjectClass == TClassRef::Of<TStandInRichMemo>());
}

TEST_F(RegistriesTest, ObjectCategoriesComeFromAncestry)
{
    struct Case {
        TClassRef Class;
        // An empty set lets the ancestry decide. A given one replaces it, so the rich memo is
        // listed under ctDMP alone, without the ctReport its base class gets.
        TvezObjectCategories Given;
        TvezObjectCategories Listed;
    } cases[] = {
        { TClassRef::Of<TStandInTable>(), {}, { ctData } },
        { TClassRef::Of<TStandInDatabase>(), {}, { ctData } },
        { TClassRef::Of<TStandInButton>(), {}, { ctDialog } },
        { TClassRef::Of<TStandInDialogTable>(), {}, { ctDialog } },
        { TClassRef::Of<TStandInMemo>(), {}, { ctReport } },
        { TClassRef::Of<TStandInRichMemo>(), { ctDMP }, { ctDMP } },
        { TClassRef::Of<TvezDBDataset>(), {}, { ctData } },
        { TClassRef::Of<TvezUserDataSet>(), {}, { ctData } },
        { TClassRef::Of<TvezDialogComponent>(), {}, { ctDialog } },
        { TClassRef::Of<TvezDialogControl>(), {}, { ctDialog } },
    };
    for (const Case& c : cases) {
        vezObjects().RegisterObject1(c.Class, nullptr, "", "", 0, -1, c.Given);
        EXPECT_EQ(vezObjects().GetObjectItem(vezObjects().GetCount() - 1)->Categories, c.Listed) << c.Class.GetName();
    }
    vezObjects().RegisterCategory("Other", nullptr, "Other objects", 4);
    const TvezObjectItem* category = vezObjects().GetObjectItem(vezObjects().GetCount() - 1);
    // A category sits in the same list as the objects and is told apart by its null class.
    EXPECT_TRUE(category->ObjectClass.IsNull());
    EXPECT_TRUE(category->Categories.Empty());
    EXPECT_EQ(category->ImageIndex, 4);
    // The two members take bits 0 and 3: 1 + 8 = 9.
    EXPECT_EQ(TvezObjectCategories({ ctData, ctDMP }).Bits(), 0x09);
}

TEST_F(RegistriesTest, ExportFiltersAreListedOnceAndLeaveOnUnregister)
{
    // The registry compares filters by identity only and never touches them.
    alignas(8) static char slots[2];
    auto* pdf = reinterpret_cast<TvezCustomExportFilter*>(&slots[0]);
    auto* csv = reinterpret_cast<TvezCustomExportFilter*>(&slots[1]);
    TvezExportFilterCollection& filters = vezExportFilters();
    filters.Register(pdf);
    filters.Register(pdf);
    filters.Register(nullptr);
    filters.Register(csv);
    // Four calls leave two entries: the repeated filter and the null are dropped.
    ASSERT_EQ(filters.GetCount(), 2);
    EXPECT_EQ(filters.GetExportFilterItem(0)->Filter, pdf);
    EXPECT_EQ(filters.GetExportFilterItem(1)->Filter, csv);
    filters.Unregister(pdf);
    ASSERT_EQ(filters.GetCount(), 1);
    EXPECT_EQ(filters.GetExportFilterItem(0)->Filter, csv);
}

// An entry with a class and a property name is preferred and matches whatever the type. After it
// the type decides, together with the name if the entry has one, and of two entries for a type
// alone the first wins. Property names are compared without regard to case. Event types are left
// to the event editor.
TEST_F(RegistriesTest, PropertyEditorChoice)
{
    auto a = TClassRef::Of<TEditorA>();
    auto b = TClassRef::Of<TEditorB>();
    auto c = TClassRef::Of<TEditorC>();
    static const TTypeInfo ScriptEvent = EnumTypeInfo("TvezNotifyEvent", {});
    TvezPropertyEditorCollection& editors = vezPropertyEditors();
    EXPECT_EQ(editors.GetEventEditorIndex(), -1);
    editors.Register(&StringTypeInfo(), TClassRef(), "", a);          // 0: any String
    editors.Register(&StringTypeInfo(), TClassRef(), "", b);          // 1: a later String entry
    editors.Register(&StringTypeInfo(), TClassRef::Of<TFont>(), "Name", c); // 2: a font's Name
    editors.Register(&IntegerTypeInfo(), TClassRef(), "Tag", b);      // 3: Integer named Tag
    editors.Register(&ScriptEvent, TClassRef(), "", a);               // 4: a type entry for an event type
    TFont font;
    TComponent plain(nullptr);
    struct Case {
        const char* Name;
        const TTypeInfo* Type;
        const TObject* Instance;
        const char* Property;
        int Index;
    } cases[] = {
        { "type only: the first registered", &StringTypeInfo(), &plain, "Caption", 0 },
        { "class and name win over type", &StringTypeInfo(), &font, "name", 2 },
        { "class entry ignores the type", &IntegerTypeInfo(), &font, "Name", 2 },
        { "type and name", &IntegerTypeInfo(), &plain, "TAG", 3 },
        { "type and another name", &IntegerTypeInfo(), &plain, "Left", -1 },
        { "no entry for the type", &DoubleTypeInfo(), &plain, "Left", -1 },
        { "event type without an event editor", &ScriptEvent, &plain, "OnClick", -1 },
    };
    for (const Case& k : cases)
        EXPECT_EQ(editors.GetPropertyEditor(k.Type, k.Instance, k.Property), k.Index) << k.Name;

    editors.RegisterEventEditor(b);
    // Entries 0 to 4 stand before it. From here on it answers for the event type, which entry 4
    // did not.
    EXPECT_EQ(editors.GetEventEditorIndex(), 5);
    EXPECT_EQ(editors.GetPropertyEditor(&ScriptEvent, &plain, "OnClick"), 5);
    // Removing entries before the event editor keeps pointing at it.
    editors.UnRegister(c);
    // Entry 2 has gone; an index left at 5 would point past the five entries that remain.
    EXPECT_EQ(editors.GetEventEditorIndex(), 4);
    EXPECT_TRUE(editors.GetPropertyEditorItem(4)->EditorClass == b);
    // Takes out all three entries of b, the event editor among them, so its index returns to -1
    // and the two entries of a remain.
    editors.UnRegister(b);
    EXPECT_EQ(editors.GetEventEditorIndex(), -1);
    EXPECT_EQ(editors.GetCount(), 2);
}

TEST_F(RegistriesTest, ComponentEditorChoice)
{
    TvezComponentEditorCollection& editors = vezComponentEditors();
    TStandInRichMemo rich(nullptr);
    TStandInMemo memo(nullptr);
    TStandInTable table(nullptr);
    EXPECT_EQ(editors.FindComponentEditor(&memo), -1);
    EXPECT_EQ(editors.GetComponentEditor(&memo, nullptr, nullptr), nullptr) << "an empty registry makes no editor";

    TvezComponentEditorClass a { TClassRef::Of<TEditorA>(), nullptr };
    TvezComponentEditorClass b { TClassRef::Of<TEditorB>(), nullptr };
    TvezComponentEditorClass c { TClassRef::Of<TEditorC>(), nullptr };
    editors.Register(TClassRef::Of<TStandInMemo>(), a);     // 0
    editors.Register(TClassRef::Of<TComponent>(), b);       // 1
    editors.Register(TClassRef::Of<TStandInMemo>(), c);     // 2
    // An entry for the component's own class comes first, and the earliest such entry wins.
    // Failing that, an entry for an ancestor serves, and there the last one wins: the rich memo
    // could match 0, 1 and 2 and gets 2.
    struct Case {
        const char* Name;
        const TComponent* Component;
        int Index;
    } cases[] = {
        { "its own class: the first such entry", &memo, 0 },
        { "an ancestor's: the last such entry", &rich, 2 },
        { "only the base class", &table, 1 },
    };
    for (const Case& k : cases)
        EXPECT_EQ(editors.FindComponentEditor(k.Component), k.Index) << k.Name;
    editors.UnRegister(c);
    // With entry 2 gone the last ancestor entry is 1, for TComponent, although entry 0 for
    // TStandInMemo is the nearer relative.
    EXPECT_EQ(editors.FindComponentEditor(&rich), 1);
}

TEST_F(RegistriesTest, WizardsAreListedOncePerClass)
{
    TvezWizardCollection& wizards = vezWizards();
    auto a = TClassRef::Of<TEditorA>();
    auto b = TClassRef::Of<TEditorB>();
    wizards.Register(a, nullptr, true);
    // The class alone is the key and the first call settles the entry: Register records the
    // toolbar flag and leaves the image at -1, Register1 records an image and no toolbar. The
    // second class is entered in the opposite order to show both.
    wizards.Register1(a, 5);
    wizards.Register1(b, 5);
    wizards.Register(b, nullptr, true);
    ASSERT_EQ(wizards.GetCount(), 2);
    EXPECT_TRUE(wizards.GetWizardItem(0)->OnToolbar);
    EXPECT_EQ(wizards.GetWizardItem(0)->ImageIndex, -1);
    EXPECT_FALSE(wizards.GetWizardItem(1)->OnToolbar);
    EXPECT_EQ(wizards.GetWizardItem(1)->ImageIndex, 5);
    wizards.Unregister(a);
    EXPECT_EQ(wizards.GetCount(), 1);
}

TEST_F(RegistriesTest, FreedRegistriesComeBackEmpty)
{
    vezWizards().Register1(TClassRef::Of<TEditorA>(), 1);
    vezObjects().RegisterCategory("Other", nullptr, "", -1);
    vezFreeRegistries();
    // Calling the accessor again after freeing gives a registry that is empty and usable.
    EXPECT_EQ(vezWizards().GetCount(), 0);
    EXPECT_EQ(vezObjects().GetCount(), 0);
}

} // namespace
