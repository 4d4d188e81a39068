/*
 * Checks the arithmetic, logic and comparison operators on variants, then wide strings, object
 * handles and array storage. The operator tables run operands through VarBinaryOp or VarCmp, and
 * an arithmetic result is judged by its type code as well as its text, because the choice of
 * result type is part of the contract. Expected texts use a decimal comma and day-first dates, so
 * the tests that depend on them pin the format settings first. The later tests follow one value
 * through conversions or copies, and there the order of statements matters.
 */
#include "platform/variant/variant_ops.h"

#include "platform/core/format_settings.h"
#include "platform/variant/variant_array.h"
#include "platform/variant/variant_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr int64_t Int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t Int64Min = std::numeric_limits<int64_t>::min();
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();

struct TOpCase {
    const char* Name;
    TVariant Left;
    TVarOp Op;
    TVariant Right;
    TVarType Type;
    const char* Text; // VarToStr of the result
};

}

// The operand kinds decide the operation and the result type. Two strings concatenate, while a
// string beside a number is parsed, so "2" + "3" is "23" and "2" + 3 is 5. Empty acts as the
// neutral value of the other side, and Null makes the result Null. Arithmetic that leaves 32 bits
// widens to Int64, such as 65536 * 65536 = 4294967296.
TEST(VariantOps, BinaryOperatorsFollowTheClassicRules)
{
    // The guard has to be alive during the loop, where "2,5" is parsed and "3,5" printed by the
    // settings in force.
    TFormatSettingsGuard pin { TFormatSettings {} };
    // VarFromCurrency takes units of 1/10000, so 15000 is 1,5. For 5 and 5000 units, 0,0005 * 0,5
    // = 0,00025 lies halfway and rounds to the even last digit, 0,0002. Integer division truncates
    // toward zero, hence -7 div 2 = -3 with remainder -1, but a float operand is rounded first:
    // 7,5 becomes 8, and 8 div 2 is 4. Shift counts wrap at the width of the left operand, so an
    // Integer shl by 33 shifts by 1.
    const TOpCase cases[] = {
        { "True counts -1", TVariant(true), TVarOp::opAdd, TVariant(1), varInteger, "0" },
        { "True + True", TVariant(true), TVarOp::opAdd, TVariant(true), varInteger, "-2" },
        { "string + number is numeric", TVariant("2"), TVarOp::opAdd, TVariant(3), varInteger, "5" },
        { "float text + number", TVariant("2,5"), TVarOp::opAdd, TVariant(1), varDouble, "3,5" },
        { "number + Boolean name", TVariant(1), TVarOp::opAdd, TVariant("True"), varInteger, "0" },
        { "string + string concatenates", TVariant("2"), TVarOp::opAdd, TVariant("3"), varString, "23" },
        { "Empty + string", TVariant(), TVarOp::opAdd, TVariant("a"), varString, "a" },
        { "Empty + number", TVariant(), TVarOp::opAdd, TVariant(4), varInteger, "4" },
        { "wide + string is wide", TVariant(u"Жук"), TVarOp::opAdd, TVariant("-1"), varOleStr, "Жук-1" },
        { "string + wide is wide", TVariant("a"), TVarOp::opAdd, TVariant(u"б"), varOleStr, "aб" },
        { "Null + number", Null(), TVarOp::opAdd, TVariant(1), varNull, "" },
        { "string + Null", TVariant("x"), TVarOp::opAdd, Null(), varNull, "" },
        { "Null and True", Null(), TVarOp::opAnd, TVariant(true), varNull, "" },
        { "Int32 overflow promotes", TVariant(Int32Max), TVarOp::opAdd, TVariant(1), varInt64, "2147483648" },
        { "Int32 product promotes", TVariant(65536), TVarOp::opMultiply, TVariant(65536), varInt64, "4294967296" },
        { "Int32 difference promotes", TVariant(Int32Min), TVarOp::opSubtract, TVariant(1), varInt64, "-2147483649" },
        { "Int64 stays Int64", TVariant(int64_t { 1 }), TVarOp::opAdd, TVariant(1), varInt64, "2" },
        { "small kinds give Integer", TVariant(uint8_t { 200 }), TVarOp::opAdd, TVariant(int16_t { 100 }), varInteger, "300" },
        { "LongWord gives Int64", TVariant(uint32_t { 4000000000u }), TVarOp::opAdd, TVariant(1), varInt64, "4000000001" },
        { "float multiply", TVariant(1.5), TVarOp::opMultiply, TVariant(4), varDouble, "6" },
        { "Single gives Double", TVariant(0.5f), TVarOp::opMultiply, TVariant(0.5f), varDouble, "0,25" },
        { "division is real", TVariant(5), TVarOp::opDivide, TVariant(2), varDouble, "2,5" },
        { "div", TVariant(-7), TVarOp::opIntDivide, TVariant(2), varInteger, "-3" },
        { "mod", TVariant(-7), TVarOp::opModulus, TVariant(2), varInteger, "-1" },
        { "div of floats rounds first", TVariant(7.5), TVarOp::opIntDivide, TVariant(2), varInteger, "4" },
        { "Integer min div -1 promotes", TVariant(Int32Min), TVarOp::opIntDivide, TVariant(-1), varInt64, "2147483648" },
        { "Int64 min mod -1", TVariant(Int64Min), TVarOp::opModulus, TVariant(-1), varInt64, "0" },
        { "Currency + Integer", VarFromCurrency(15000), TVarOp::opAdd, TVariant(2), varCurrency, "3,5" },
        { "Currency * Currency rounds to even", VarFromCurrency(5), TVarOp::opMultiply, VarFromCurrency(5000), varCurrency, "0,0002" },
        { "Currency * Integer", VarFromCurrency(12345), TVarOp::opMultiply, TVariant(3), varCurrency, "3,7035" },
        { "Currency + Double", VarFromCurrency(10000), TVarOp::opAdd, TVariant(0.5), varDouble, "1,5" },
        { "Date + 1", VarFromDateTime(EncodeDate(2024, 2, 28)), TVarOp::opAdd, TVariant(1), varDate, "29.02.2024" },
        { "Date - Date", VarFromDateTime(EncodeDate(2024, 3, 1)), TVarOp::opSubtract, VarFromDateTime(EncodeDate(2024, 2, 28)), varDouble, "2" },
        { "Boolean and", TVariant(true), TVarOp::opAnd, TVariant(false), varBoolean, "False" },
        { "Boolean xor", TVariant(true), TVarOp::opXor, TVariant(false), varBoolean, "True" },
        { "Boolean or Boolean name", TVariant(false), TVarOp::opOr, TVariant("true"), varBoolean, "True" },
        { "Integer and is bitwise", TVariant(12), TVarOp::opAnd, TVariant(10), varInteger, "8" },
        { "Integer or", TVariant(12), TVarOp::opOr, TVariant(3), varInteger, "15" },
        { "shl", TVariant(1), TVarOp::opShiftLeft, TVariant(31), varInteger, "-2147483648" },
        { "shl counts modulo 32", TVariant(1), TVarOp::opShiftLeft, TVariant(33), varInteger, "2" },
        { "shr shifts zeros in", TVariant(-1), TVarOp::opShiftRight, TVariant(28), varInteger, "15" },
        { "Int64 shl counts modulo 64", TVariant(int64_t { 1 }), TVarOp::opShiftLeft, TVariant(64), varInt64, "1" },
    };
    for (const TOpCase& c : cases) {
        TVariant result = VarBinaryOp(c.Left, c.Right, c.Op);
        EXPECT_EQ(VarType(result), c.Type) << c.Name;
        // VarToStr turns Null into an empty string, so the type check above is what tells a Null
        // result from an empty text.
        EXPECT_EQ(VarToStr(result), c.Text) << c.Name;
    }
}

TEST(VariantOps, ResultsBeyondTheirTypeRaiseInsteadOfWrapping)
{
    struct Case {
        const char* Name;
        TVariant Left;
        TVarOp Op;
        TVariant Right;
    } overflows[] = {
        { "Int64 add", TVariant(Int64Max), TVarOp::opAdd, TVariant(1) },
        { "Int64 subtract", TVariant(Int64Min), TVarOp::opSubtract, TVariant(1) },
        { "Int64 multiply", TVariant(Int64Max / 2 + 1), TVarOp::opMultiply, TVariant(2) },
        { "Int64 min div -1", TVariant(Int64Min), TVarOp::opIntDivide, TVariant(-1) },
        { "Currency add", VarFromCurrency(Int64Max), TVarOp::opAdd, VarFromCurrency(1) },
        { "Currency times Integer", VarFromCurrency(Int64Max / 2), TVarOp::opMultiply, TVariant(3) },
        { "integer beyond Currency", TVariant(Int64Max), TVarOp::opAdd, VarFromCurrency(1) },
        { "huge float div", TVariant(1e300), TVarOp::opIntDivide, TVariant(1) },
        { "not-a-number mod", TVariant(std::nan("")), TVarOp::opModulus, TVariant(3) },
    };
    // Int64Max / 2 + 1 is 2^62, so doubling it gives 2^63, one more than Int64 can hold, and
    // Int64Min div -1 reaches the same number. Int64Max beside a Currency fails because it would
    // have to be scaled by 10000. The float rows fail because div and mod work on integers, and
    // neither 1e300 nor a not-a-number rounds to an Int64.
    for (const auto& c : overflows)
        EXPECT_THROW(VarBinaryOp(c.Left, c.Right, c.Op), EVariantOverflowError) << c.Name;
    try {
        VarBinaryOp(TVariant(Int64Max), TVariant(1), TVarOp::opAdd);
    } catch (const EVariantOverflowError& e) {
        EXPECT_EQ(e.Message(), "Integer overflow in 9223372036854775807 + 1");
    }
    // The result, 2^63, does not fit Int64. Negating Int32Min does succeed, because that result
    // can widen.
    EXPECT_THROW(VarNeg(TVariant(Int64Min)), EVariantOverflowError);
    // A zero divisor has its own exception, also for floating-point operands, where IEEE
    // arithmetic would give infinity.
    EXPECT_THROW(VarBinaryOp(TVariant(1), TVariant(0), TVarOp::opIntDivide), EVariantDivByZeroError);
    EXPECT_THROW(VarBinaryOp(TVariant(1), TVariant(0), TVarOp::opModulus), EVariantDivByZeroError);
    EXPECT_THROW(VarBinaryOp(TVariant(1.0), TVariant(0.0), TVarOp::opDivide), EVariantDivByZeroError);
    EXPECT_THROW(VarBinaryOp(TVariant("abc"), TVariant(1), TVarOp::opAdd), EVariantTypeCastError);
    EXPECT_THROW(VarBinaryOp(VarArrayOf({ TVariant(1) }), TVariant(1), TVarOp::opAdd), EVariantInvalidOpError);
}

TEST(VariantOps, UnaryOperators)
{
    // The positive counterpart, 2147483648, is one past Int32Max, so the result widens to Int64,
    // while -5 stays Integer.
    EXPECT_EQ(VarType(VarNeg(TVariant(Int32Min))), varInt64);
    EXPECT_EQ(VarNeg(TVariant(Int32Min)).AsInt64(), 2147483648LL);
    EXPECT_EQ(VarType(VarNeg(TVariant(5))), varInteger);
    EXPECT_EQ(VarNeg(TVariant(true)).AsInteger(), 1);
    EXPECT_EQ(VarType(VarNeg(TVariant(0.5f))), varSingle);
    EXPECT_EQ(VarNeg(VarFromCurrency(15000)).AsCurrency(), -15000);
    EXPECT_TRUE(VarIsNull(VarNeg(Null())));
    EXPECT_EQ(VarNot(TVariant(true)).AsBoolean(), false);
    // Text that names a Boolean is converted and negated as one. A number gets a bitwise not, so
    // 0, with all bits clear, becomes -1, with all bits set.
    EXPECT_EQ(VarType(VarNot(TVariant("False"))), varBoolean);
    EXPECT_EQ(VarNot(TVariant(0)).AsInteger(), -1);
    EXPECT_TRUE(VarIsNull(VarNot(Null())));
    EXPECT_EQ((-TVariant(3) + TVariant(1) * TVariant(2) - TVariant(1) / TVariant(4)).AsDouble(), -1.25);
}

// Null equals itself and sorts below the numbers and the Empty it meets here. NaN is unequal even
// to itself, and the four ordering tests on it are false. Text beside a number is compared as a
// number: "10" is above 9, though as text it would sort below "9".
TEST(VariantOps, ComparisonsKeepTheClassicNullAndNaNResults)
{
    const double nan = std::nan("");
    struct Case {
        const char* Name;
        TVariant Left;
        TVariant Right;
        // All six answers are listed because Ge cannot be had by negating Lt: for NaN both are
        // false.
        bool Eq, Ne, Lt, Le, Gt, Ge;
    } cases[] = {
        { "Null, Null", Null(), Null(), true, false, false, true, false, true },
        { "Null, 0", Null(), TVariant(0), false, true, true, true, false, false },
        { "1, Null", TVariant(1), Null(), false, true, false, false, true, true },
        { "Null, Empty", Null(), TVariant(), false, true, true, true, false, false },
        { "NaN, NaN", TVariant(nan), TVariant(nan), false, true, false, false, false, false },
        { "NaN, 1", TVariant(nan), TVariant(1), false, true, false, false, false, false },
        { "text beside number", TVariant("10"), TVariant(9), false, true, false, false, true, true },
        { "Empty equals 0", TVariant(), TVariant(0), true, false, false, true, false, true },
        { "wide equals string", TVariant(u"Ёж"), TVariant("Ёж"), true, false, false, true, false, true },
        { "Integer equals Int64", TVariant(7), TVariant(int64_t { 7 }), true, false, false, true, false, true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VarCmp(c.Left, c.Right, TVarCmp::opEq), c.Eq) << c.Name;
        EXPECT_EQ(VarCmp(c.Left, c.Right, TVarCmp::opNe), c.Ne) << c.Name;
        EXPECT_EQ(VarCmp(c.Left, c.Right, TVarCmp::opLt), c.Lt) << c.Name;
        EXPECT_EQ(VarCmp(c.Left, c.Right, TVarCmp::opLe), c.Le) << c.Name;
        EXPECT_EQ(VarCmp(c.Left, c.Right, TVarCmp::opGt), c.Gt) << c.Name;
        EXPECT_EQ(VarCmp(c.Left, c.Right, TVarCmp::opGe), c.Ge) << c.Name;
    }
    EXPECT_THROW(VarCmp(VarArrayOf({}), VarArrayOf({}), TVarCmp::opEq), EVariantInvalidOpError);
}

TEST(VariantOps, WideStringsConvertLikeStrings)
{
    TFormatSettingsGuard pin { TFormatSettings {} };
    TVariant wide(u"1,5");
    EXPECT_EQ(VarType(wide), varOleStr);
    EXPECT_EQ(VarTypeAsText(varOleStr), "OleStr");
    EXPECT_EQ(wide.AsDouble(), 1.5);
    EXPECT_EQ(VarAsType(TVariant("Щ😀"), varOleStr).AsWideString(), u"Щ😀");
    EXPECT_EQ(VarType(VarAsType(wide, varString)), varString);
    EXPECT_EQ(TVariant(u"true").AsBoolean(), true);
    // Bounds { 0, 0 } make an array of one element. Nothing has been written to it, yet it already
    // reads back with the array's element type.
    EXPECT_EQ(VarType(VarArrayGet(VarArrayCreate({ 0, 0 }, varOleStr), { 0 })), varOleStr);
    EXPECT_THROW(Null().AsWideString(), EVariantTypeCastError);
}

// The variant stores an Integer handle and owns nothing: the unique_ptr keeps the object alive,
// and the handle can outlive it.
TEST(VariantOps, AnObjectTravelsAsAnIntegerHandle)
{
    auto object = std::make_unique<TObject>();
    TVariant held = VarFromObject(object.get());
    EXPECT_EQ(VarType(held), varInteger);
    EXPECT_GT(held.AsInteger(), 0);
    EXPECT_EQ(VarType(VarFromObject(nullptr)), varInteger);
    EXPECT_EQ(VarFromObject(nullptr).AsInteger(), 0);

    // The handle is plain integer data, so a trip through Int64 and back must still find the same
    // object.
    TVariant roundTrip = VarAsType(VarAsType(VarAsType(held, varInt64), varInteger), varInteger);
    EXPECT_EQ(VarToObject(roundTrip), object.get());
    EXPECT_TRUE(VarCmp(held, VarFromObject(object.get()), TVarCmp::opEq));
    EXPECT_TRUE(VarCmp(held, roundTrip, TVarCmp::opEq));
    TObject other;
    EXPECT_FALSE(VarCmp(held, VarFromObject(&other), TVarCmp::opEq));

    EXPECT_EQ(VarToObject(Null()), nullptr);
    EXPECT_THROW(VarToObject(TVariant("1")), EVariantTypeCastError);
    // Once the object is gone, its old handle resolves to nullptr rather than to a dangling
    // address, and VarToObjectAs raises instead.
    object.reset();
    EXPECT_EQ(VarToObject(held), nullptr);
    EXPECT_THROW(VarToObjectAs<TObject>(held), EObjectHandleError);
}

// Copying an array variant shares its storage, and the first write through one copy gives that
// copy storage of its own. Comparing the data pointers shows which of the two states holds.
TEST(VariantArray, CopiesShareStorageUntilOneIsWritten)
{
    TVariant a = VarArrayOf({ TVariant(1), TVariant(2) });
    TVariant b = a;
    EXPECT_EQ(std::as_const(a).GetArrayData(), std::as_const(b).GetArrayData());
    VarArrayPut(b, TVariant(20), { 1 });
    EXPECT_NE(std::as_const(a).GetArrayData(), std::as_const(b).GetArrayData());
    EXPECT_EQ(VarArrayGet(a, { 1 }).AsInteger(), 2);
    EXPECT_EQ(VarArrayGet(b, { 1 }).AsInteger(), 20);

    // A failed write leaves the copy shared and unchanged.
    TVariant typed = VarArrayCreate({ 0, 0 }, varInteger);
    TVariant typedCopy = typed;
    // The element type is Integer, so "x" fails to convert. The pointers below must still match,
    // which means the copy may not be left detached by a write that did not happen.
    EXPECT_THROW(VarArrayPut(typedCopy, TVariant("x"), { 0 }), EVariantTypeCastError);
    EXPECT_EQ(std::as_const(typed).GetArrayData(), std::as_const(typedCopy).GetArrayData());
}
