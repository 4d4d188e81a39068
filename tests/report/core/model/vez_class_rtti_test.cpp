// The report's classes as scripts see them: each enumeration name a script
// knows carries the value its class type gives the same name, and the
// start-up puts the module behind the system functions and the class
// library.
#include "report/core/model/vez_class_rtti.h"

#include "platform/core/string_list.h"
#include "platform/gui/application.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/model/vez_frame.h"
#include "report/core/model/vez_highlight.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_options.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_startup.h"
#include "report/core/model/vez_view.h"
#include "report/script/runtime/class_symbols.h"
#include "report/script/runtime/script.h"
#include "report/script/runtime/script_symbols.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// SetUp runs before every test while the script below is a new member each time. The start-up is
// therefore called several times in one process, and the last test checks that the module list
// does not grow from a repeated registration.
class ScriptClasses : public testing::Test {
protected:
    void SetUp() override
    {
        // The script is filled last, since AddRTTI can only bring in what the start-up has put on
        // the module list.
        InitApplication();
        vezInitialize();
        Script.AddRTTI();
    }

    // The script's names of that enumeration type with their values.
    std::map<std::string, int64_t> Names(const std::string& typeName)
    {
        std::map<std::string, int64_t> names;
        for (int i = 0; i < Script.Count(); ++i) {
            // The cast gives null for an item of another kind, and such an item is skipped.
            auto* symbol = dynamic_cast<TvsVariable*>(Script.GetItem(i));
            // A symbol that bears the type's own name is left out, so the map holds the members
            // alone and its size can be compared with a count of names.
            if (symbol && symbol->GetKind() == TvsVarType::fvtEnum && symbol->GetTypeName() == typeName
                && symbol->GetName() != typeName)
                names[symbol->GetName()] = symbol->GetValue().AsInt64();
        }
        // A type name the script does not know gives an empty map, not an error; the caller has to
        // check the size.
        return names;
    }

    TvsScript Script { nullptr };
};

// Each script-visible type, with a published property of a report class
// whose type it is: the class type's names are read from there.
struct TTypeCase {
    const char* TypeName;
    TClassRef Class;
    // The name must match the published one exactly, letter case included, as it is compared with
    // ==.
    const char* Property;
    // Counts the script's names, which can exceed those of the class type: the 13 preview buttons
    // include pbRefresh, which the class type no longer has.
    size_t NameCount;
};

TEST_F(ScriptClasses, EveryEnumerationNameTakesTheOrdinalOfItsClassType)
{
    const TTypeCase cases[] = {
        { "TvezStretchMode", TClassRef::Of<TvezMemoView>(), "StretchMode", 3 },
        { "TvezShiftMode", TClassRef::Of<TvezMemoView>(), "ShiftMode", 3 },
        { "TvezDuplexMode", TClassRef::Of<TvezReportPage>(), "Duplex", 4 },
        { "TvezAlign", TClassRef::Of<TvezMemoView>(), "Align", 6 },
        { "TvezFrameStyle", TClassRef::Of<TvezFrame>(), "Style", 6 },
        { "TvezFrameTypes", TClassRef::Of<TvezFrame>(), "Typ", 4 },
        { "TvezHAlign", TClassRef::Of<TvezMemoView>(), "HAlign", 4 },
        { "TvezVAlign", TClassRef::Of<TvezMemoView>(), "VAlign", 3 },
        { "TvezRestrictions", TClassRef::Of<TvezMemoView>(), "Restrictions", 4 },
        { "TvezShapeKind", TClassRef::Of<TvezShapeView>(), "Shape", 6 },
        { "TvezPreviewButtons", TClassRef::Of<TvezPreviewOptions>(), "Buttons", 13 },
        { "TvezZoomMode", TClassRef::Of<TvezPreviewOptions>(), "ZoomMode", 4 },
        { "TvezPrintPages", TClassRef::Of<TvezPrintOptions>(), "PrintPages", 3 },
        { "TvezDMPFontStyles", TClassRef::Of<TvezDMPMemoView>(), "FontStyle", 9 },
        { "TvezRangeBegin", TClassRef::Of<TvezUserDataSet>(), "RangeBegin", 2 },
        { "TvezRangeEnd", TClassRef::Of<TvezUserDataSet>(), "RangeEnd", 3 },
        { "TvezFormatKind", TClassRef::Of<TvezFormat>(), "Kind", 4 },
    };
    for (const TTypeCase& c : cases) {
        SCOPED_TRACE(c.TypeName);
        const TPropInfo* property = nullptr;
        for (const TPropInfo* info : GetPropList(c.Class))
            if (info->Name == c.Property)
                property = info;
        // The assertion leaves the whole test, not just this row, because the lines below read
        // through both pointers.
        ASSERT_TRUE(property && property->Type);
        // Guards the table itself: a property of some other type would compare the script with the
        // wrong names.
        ASSERT_EQ(property->Type->Name, c.TypeName);
        // A set type has no names of its own; they belong to its element type, and the script's
        // values are then bits instead of ordinals.
        const bool isSet = property->Type->Kind == TTypeKind::tkSet;
        const TTypeInfo& names = isSet ? *property->Type->ElementType : *property->Type;
        const auto scriptNames = Names(c.TypeName);
        // Without the count an empty map would pass, as the loop below would check nothing.
        EXPECT_EQ(scriptNames.size(), c.NameCount);
        for (const auto& [name, value] : scriptNames) {
            SCOPED_TRACE(name);
            // The class type has no ordinal to compare with here. The script keeps the name with
            // the value 0, which adds no bit to a set of buttons.
            if (name == "pbRefresh") {
                EXPECT_EQ(value, 0);
                continue;
            }
            // The script still says pbTree where the class type says pbOutline. The ordinal is
            // checked before its use because shifting by a negative number is undefined.
            const int ordinal = GetEnumValue(names, name == "pbTree" ? "pbOutline" : name);
            ASSERT_GE(ordinal, 0);
            // With ordinal 3, a plain enumeration expects 3 and a set expects 1 << 3 = 8. The one
            // is 64 bits wide to match AsInt64.
            EXPECT_EQ(value, isSet ? int64_t { 1 } << ordinal : ordinal);
        }
    }
}

TEST_F(ScriptClasses, NamesThatMovedInTheClassTypesKeepTheirMeaning)
{
    // The shape kinds gained skDiamond before the diagonals, and the
    // preview buttons lost pbRefresh before pbTools.
    EXPECT_EQ(Script.GetVariables("skDiagonal1").AsInt64(), static_cast<int>(TvezShapeKind::skDiagonal1));
    EXPECT_EQ(Script.GetVariables("skDiagonal2").AsInt64(), static_cast<int>(TvezShapeKind::skDiagonal2));
    // The constants of the preview buttons are compared without a shift: they are already the bit
    // masks that the script's values hold.
    EXPECT_EQ(Script.GetVariables("pbTree").AsInt64(), pbOutline);
    EXPECT_EQ(Script.GetVariables("pbTools").AsInt64(), pbTools);
    EXPECT_EQ(Script.GetVariables("pbExportQuick").AsInt64(), pbExportQuick);
    EXPECT_EQ(Script.GetVariables("pbRefresh").AsInt64(), 0);
    // A field's type is no property: its names follow the engine's own.
    EXPECT_EQ(Names("TvezFieldType"),
              (std::map<std::string, int64_t> { { "fftNumeric", fftNumeric }, { "fftString", fftString },
                                                { "fftBoolean", fftBoolean } }));
}

TEST_F(ScriptClasses, ConstantsAndDateFunctionsAreThere)
{
    EXPECT_DOUBLE_EQ(Script.GetVariables("vez01cm").AsDouble(), 3.77953);
    EXPECT_DOUBLE_EQ(Script.GetVariables("vez1CharY").AsDouble(), 17);
    EXPECT_EQ(Script.GetVariables("clTransparent").AsInt64(), 536870911);
    EXPECT_EQ(Script.GetVariables("crFormat").AsInt64(), 152);
    TStringList lines;
    // The day is a leap day, so it checks the calendar too. Adding 0.75 moves to six in the
    // evening of the same date and leaves the year at 2024; adding 1 to 31 December 2023 gives 1
    // January, so n is 1.
    lines.SetText("var d, m, y, n: Integer;\r\n"
                  "begin\r\n"
                  "  d := DayOf(EncodeDate(2024, 2, 29)); m := MonthOf(EncodeDate(2024, 2, 29));\r\n"
                  "  y := YearOf(EncodeDate(2024, 2, 29) + 0.75); n := DayOf(EncodeDate(2023, 12, 31) + 1);\r\n"
                  "end.");
    Script.SetLines(lines);
    // A script that fails to compile must not be executed, so the test stops here and shows the
    // script's own message.
    ASSERT_TRUE(Script.Compile()) << Script.GetErrorMsg();
    Script.Execute();
    // The script's global variables are read by name after the run, through the same call that
    // gave the constants above.
    EXPECT_EQ(Script.GetVariables("d").AsInt64(), 29);
    EXPECT_EQ(Script.GetVariables("m").AsInt64(), 2);
    EXPECT_EQ(Script.GetVariables("y").AsInt64(), 2024);
    EXPECT_EQ(Script.GetVariables("n").AsInt64(), 1);
}

TEST_F(ScriptClasses, TheModuleComesAfterTheClassLibrary)
{
    // The report's classes name the library's as their ancestors, so they
    // must be known first; the module is the last of the list.
    auto* library = dynamic_cast<TvsClassVariable*>(Script.Find("TComponent"));
    auto* report = Script.FindClass("TvezReport");
    ASSERT_TRUE(library);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->Find("Name")) << "inherited through TvezComponent";
    EXPECT_TRUE(report->Find("Owner")) << "inherited from the library's TComponent";
    EXPECT_TRUE(Script.FindClass("TvezMemoView")->Find("Lines"));
    EXPECT_TRUE(Script.FindClass("TvezDBDataset")->Find("Value"));
    // SetUp has already entered the module, so a second registration must find it there and leave
    // the size as it is.
    const size_t count = vsRTTIModules().size();
    vezRegisterClassRTTI();
    EXPECT_EQ(vsRTTIModules().size(), count) << "entered once";
}

}
