/*
 * Carries out the binary operators, not, negation and the comparison operators on variants.
 * VarBinaryOp sends two Integers to a short path for the commonest operators and everything else
 * to GeneralBinaryOp, which settles arrays, Null, string joining and Boolean logic before it turns
 * both sides into TOperand. The kinds recorded there choose the arithmetic: a float on either side
 * makes it float, else Currency makes it Currency, else it is done in 64-bit integers. VarCmp
 * leaves the ordering to VarCompare, except for two Integers and not-a-number.
 */
#include "platform/variant/variant_ops.h"

#include "platform/core/ascii_case.h"
#include "platform/variant/variant_compare.h"
#include "platform/variant/variant_number.h"
#include "platform/variant/variant_rounding.h"

#include <cmath>
#include <limits>

namespace {

// An operand as arithmetic sees it. Int32 marks the 32-bit integer kinds,
// whose results stay Integer while they fit.
struct TOperand {
    // Float and Date keep their number in Float, the other kinds in Int. Date calculates as a
    // float and is kept apart only so that sums and differences can become dates again.
    enum class TOpKind { Int32, Int64, Currency, Float, Date };
    TOpKind Kind { TOpKind::Int32 };
    int64_t Int { 0 }; // the integer, or Currency's ten-thousandths
    double Float { 0 };
};

using TOpKind = TOperand::TOpKind;


bool FitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// A type not listed counts as 64-bit, so its integer results stay Int64 however small they are.
bool IsInt32Type(TVarType type)
{
    switch (type) {
    case varEmpty: case varBoolean: case varSmallint: case varInteger:
    case varShortInt: case varByte: case varWord:
        return true;
    default:
        return false;
    }
}

// "True" or "False" in any letter case: 1 or 0; -1 for any other text.
int BooleanName(std::string_view text)
{
    if (SameAsciiText(text, "true"))
        return 1;
    if (SameAsciiText(text, "false"))
        return 0;
    return -1;
}

TOperand FromText(const TVariant& value)
{
    // A String operand is read where it stands, not copied for each
    // operator that reads it.
    std::string converted;
    std::string_view text = value.GetStringView();
    if (value.GetVarType() != varString) {
        // converted is declared outside this block because text goes on pointing into it below.
        converted = value.AsString();
        text = converted;
    }
    TVarNumber number;
    if (VarReadNumber(text, number)) {
        if (number.Kind == TVarNumber::TKind::Float)
            return { TOpKind::Float, 0, number.Float };
        // Text has no integer type of its own, so its size decides: "12" is Int32, "3000000000" is
        // Int64.
        return { FitsInt32(number.Int) ? TOpKind::Int32 : TOpKind::Int64, number.Int, 0 };
    }
    int flag = BooleanName(text);
    if (flag < 0)
        throw EVariantTypeCastError(value.GetVarType(), varDouble);
    // True counts as -1, as a Boolean operand does, so "true" + 1 is 0.
    return { TOpKind::Int32, flag ? -1 : 0, 0 };
}

TOperand OperandOf(const TVariant& value)
{
    TVarType type = value.GetVarType();
    if (VarTypeIsString(type))
        return FromText(value);
    TVarNumber number;
    if (!VarNumberOf(value, number))
        throw EVariantTypeCastError(type, varDouble);
    switch (number.Kind) {
    case TVarNumber::TKind::Currency: return { TOpKind::Currency, number.Int, 0 };
    // VarNumberOf reports a date as a float, so only the variant's type can tell the two apart.
    case TVarNumber::TKind::Float: return { type == varDate ? TOpKind::Date : TOpKind::Float, 0, number.Float };
    case TVarNumber::TKind::Integer: break;
    }
    // Here the type decides and not the size: an Int64 holding 5 stays Int64, unlike the text "5".
    return { IsInt32Type(type) ? TOpKind::Int32 : TOpKind::Int64, number.Int, 0 };
}

bool IsFloat(const TOperand& o) { return o.Kind == TOpKind::Float || o.Kind == TOpKind::Date; }

double AsFloat(const TOperand& o)
{
    switch (o.Kind) {
    case TOpKind::Float: case TOpKind::Date: return o.Float;
    case TOpKind::Currency: return static_cast<double>(o.Int) / CurrencyScale;
    default: return static_cast<double>(o.Int);
    }
}

const char* OpText(TVarOp op)
{
    switch (op) {
    case TVarOp::opAdd: return " + ";
    case TVarOp::opSubtract: return " - ";
    case TVarOp::opMultiply: return " * ";
    case TVarOp::opDivide: return " / ";
    case TVarOp::opIntDivide: return " div ";
    case TVarOp::opModulus: return " mod ";
    case TVarOp::opShiftLeft: return " shl ";
    case TVarOp::opShiftRight: return " shr ";
    case TVarOp::opAnd: return " and ";
    case TVarOp::opOr: return " or ";
    case TVarOp::opXor: return " xor ";
    }
    return " ? ";
}

[[noreturn]] void Overflow(const char* what, int64_t a, TVarOp op, int64_t b)
{
    throw EVariantOverflowError(std::string(what) + " overflow in " + std::to_string(a) + OpText(op) + std::to_string(b));
}

// Floats and Currency are rounded to whole numbers before an integer operator sees them: 7.9 div 2
// works on 8 and gives 4.
int64_t AsInteger(const TOperand& o)
{
    switch (o.Kind) {
    case TOpKind::Float: case TOpKind::Date: return variant_rounding::RoundToInt64(o.Float, varDouble, varInt64);
    case TOpKind::Currency: return variant_rounding::CurrencyToInt64(o.Int);
    default: return o.Int;
    }
}

// An Integer result that outgrows 32 bits widens instead of failing: 2147483647 + 1 gives the
// Int64 2147483648. With bothInt32 false even a small value is returned as Int64.
TVariant IntegerResult(int64_t value, bool bothInt32)
{
    if (bothInt32 && FitsInt32(value))
        return TVariant(static_cast<int32_t>(value));
    return TVariant(value);
}

TVariant FloatArithmetic(const TOperand& a, const TOperand& b, TVarOp op)
{
    double x = AsFloat(a);
    double y = AsFloat(b);
    bool aDate = a.Kind == TOpKind::Date;
    bool bDate = b.Kind == TOpKind::Date;
    switch (op) {
    case TVarOp::opAdd:
        return aDate || bDate ? VarFromDateTime(x + y) : TVariant(x + y);
    case TVarOp::opSubtract:
        // Exactly one date gives a date, such as a date less 7; two dates give the plain number of
        // days between them. A sum is a date when either side is one, and a product never is.
        return aDate != bDate ? VarFromDateTime(x - y) : TVariant(x - y);
    default:
        return TVariant(x * y);
    }
}

// Brings an integer to Currency's scale, 3 becoming 30000; beyond about 922 million million either
// way that overflows and raises. It must not be given a float, whose Int is 0; Arithmetic has sent
// those elsewhere.
int64_t CurrencyOf(const TOperand& o)
{
    if (o.Kind == TOpKind::Currency)
        return o.Int;
    int64_t scaled = 0;
    if (__builtin_mul_overflow(o.Int, CurrencyScale, &scaled))
        Overflow("Currency", o.Int, TVarOp::opMultiply, CurrencyScale);
    return scaled;
}

// Both Currency: the product has eight decimals, rounded back to four with
// ties to even. One side an integer: the ten-thousandths times it, exactly.
TVariant CurrencyProduct(const TOperand& a, const TOperand& b)
{
    // Two 64-bit factors always fit in 128 bits, so the range needs testing only once, after the
    // rounding.
    __int128 product = static_cast<__int128>(a.Int) * b.Int;
    if (a.Kind == TOpKind::Currency && b.Kind == TOpKind::Currency) {
        __int128 q = product / CurrencyScale;
        __int128 r = product % CurrencyScale;
        // 0.0005 * 0.5 is 5 * 5000 = 25000: q = 2, r = 5000, a tie with q even, so 0.0002. 0.0007
        // * 0.5 is 35000: q = 3 is odd, so 0.0004. The remainder has the product's sign, hence a
        // branch for each direction.
        if (r > CurrencyScale / 2 || (r == CurrencyScale / 2 && q % 2 != 0))
            ++q;
        else if (r < -CurrencyScale / 2 || (r == -CurrencyScale / 2 && q % 2 != 0))
            --q;
        product = q;
    }
    if (product > std::numeric_limits<int64_t>::max() || product < std::numeric_limits<int64_t>::min())
        Overflow("Currency", a.Int, TVarOp::opMultiply, b.Int);
    return VarFromCurrency(static_cast<int64_t>(product));
}

TVariant CurrencyArithmetic(const TOperand& a, const TOperand& b, TVarOp op)
{
    // Multiplication goes first because it takes an integer side unscaled; CurrencyOf would make
    // it 10000 times too large.
    if (op == TVarOp::opMultiply)
        return CurrencyProduct(a, b);
    int64_t result = 0;
    int64_t x = CurrencyOf(a);
    int64_t y = CurrencyOf(b);
    bool overflow = op == TVarOp::opAdd ? __builtin_add_overflow(x, y, &result) : __builtin_sub_overflow(x, y, &result);
    if (overflow)
        Overflow("Currency", x, op, y);
    return VarFromCurrency(result);
}

TVariant IntegerArithmetic(const TOperand& a, const TOperand& b, TVarOp op)
{
    int64_t result = 0;
    bool overflow = false;
    // Arithmetic passes on only add, subtract and multiply, so the default is the product.
    switch (op) {
    case TVarOp::opAdd: overflow = __builtin_add_overflow(a.Int, b.Int, &result); break;
    case TVarOp::opSubtract: overflow = __builtin_sub_overflow(a.Int, b.Int, &result); break;
    default: overflow = __builtin_mul_overflow(a.Int, b.Int, &result); break;
    }
    if (overflow)
        Overflow("Integer", a.Int, op, b.Int);
    return IntegerResult(result, a.Kind == TOpKind::Int32 && b.Kind == TOpKind::Int32);
}

TVariant Arithmetic(const TOperand& a, const TOperand& b, TVarOp op)
{
    // Floats must be tested before Currency, so that a mixed pair is worked out as doubles and
    // CurrencyOf never meets one.
    if (IsFloat(a) || IsFloat(b))
        return FloatArithmetic(a, b, op);
    if (a.Kind == TOpKind::Currency || b.Kind == TOpKind::Currency)
        return CurrencyArithmetic(a, b, op);
    return IntegerArithmetic(a, b, op);
}

TVariant Divide(const TOperand& a, const TOperand& b)
{
    double y = AsFloat(b);
    // Division is done in doubles whatever the kinds, so 7 / 2 is 3.5 and two Currency values give
    // a Double. The test catches negative zero as well.
    if (y == 0)
        throw EVariantDivByZeroError();
    return TVariant(AsFloat(a) / y);
}

TVariant IntegerOp(const TOperand& a, const TOperand& b, TVarOp op)
{
    int64_t x = AsInteger(a);
    int64_t y = AsInteger(b);
    // Rounded floats and Currency count as 32-bit while they fit; an Int64
    // operand keeps the result Int64.
    bool bothInt32 = a.Kind != TOpKind::Int64 && b.Kind != TOpKind::Int64 && FitsInt32(x) && FitsInt32(y);
    switch (op) {
    case TVarOp::opIntDivide:
    case TVarOp::opModulus:
        if (y == 0)
            throw EVariantDivByZeroError();
        // The quotient would be 2^63, one more than Int64 holds, and C++ leaves both operators
        // undefined for this pair. The remainder is simply 0; the division raises.
        if (x == std::numeric_limits<int64_t>::min() && y == -1) {
            if (op == TVarOp::opModulus)
                return IntegerResult(0, bothInt32);
            Overflow("Integer", x, op, y);
        }
        // C++ division drops the fraction towards zero: -7 div 2 is -3 and -7 mod 2 is -1.
        return IntegerResult(op == TVarOp::opIntDivide ? x / y : x % y, bothInt32);
    case TVarOp::opShiftLeft:
    case TVarOp::opShiftRight: {
        // Shifts work on the unsigned bits: no count reaches the width and
        // nothing shifts into a sign.
        bool left = op == TVarOp::opShiftLeft;
        // The count wraps at 32: 1 shl 33 shifts by 1 and gives 2. The sign bit moves like any
        // other, so -1 shr 28 is 15.
        if (bothInt32) {
            uint32_t bits = static_cast<uint32_t>(x);
            unsigned count = static_cast<unsigned>(y) & 31;
            return TVariant(static_cast<int32_t>(left ? bits << count : bits >> count));
        }
        // Taken when either side is an Int64 or does not fit 32 bits: 1 shl 33 with an Int64
        // operand gives 8589934592.
        uint64_t bits = static_cast<uint64_t>(x);
        unsigned count = static_cast<unsigned>(y) & 63;
        return TVariant(static_cast<int64_t>(left ? bits << count : bits >> count));
    }
    case TVarOp::opAnd: return IntegerResult(x & y, bothInt32);
    case TVarOp::opOr: return IntegerResult(x | y, bothInt32);
    default: return IntegerResult(x ^ y, bothInt32);
    }
}

// A Boolean, or a Boolean name beside a Boolean: 1 or 0; else -1.
int LogicalOf(const TVariant& value, bool besideBoolean)
{
    if (value.GetVarType() == varBoolean)
        return value.AsBoolean() ? 1 : 0;
    if (besideBoolean && VarIsStr(value))
        return BooleanName(value.AsString());
    return -1;
}

bool IsLogical(TVarOp op) { return op == TVarOp::opAnd || op == TVarOp::opOr || op == TVarOp::opXor; }

bool IsNaN(const TVariant& value)
{
    TVarType type = value.GetVarType();
    // The type test comes first so that AsDouble is not asked to convert strings, Null or arrays.
    return (type == varSingle || type == varDouble || type == varDate) && std::isnan(value.AsDouble());
}

// Two Integers: the scripts' common case, answered before any of the
// general conversions; the results are those of the general path.
bool IsIntegerFastOp(TVarOp op)
{
    return op == TVarOp::opAdd || op == TVarOp::opSubtract || op == TVarOp::opMultiply || op == TVarOp::opIntDivide
           || op == TVarOp::opModulus;
}

// Both operands must be of type varInteger. Their sums and products stay within 2^62 in size, so
// 64-bit arithmetic needs no overflow test, and IntegerResult widens what does not fit.
TVariant IntegerFastPath(const TVariant& a, const TVariant& b, TVarOp op)
{
    int64_t x = a.GetIntegerBits();
    int64_t y = b.GetIntegerBits();
    switch (op) {
    case TVarOp::opAdd: return IntegerResult(x + y, true);
    case TVarOp::opSubtract: return IntegerResult(x - y, true);
    case TVarOp::opMultiply: return IntegerResult(x * y, true);
    default:
        if (y == 0)
            throw EVariantDivByZeroError();
        // Both are 32-bit numbers, whose division is several times faster
        // than the 64-bit one; only -2^31 div -1 leaves their range.
        if (y != -1) {
            int32_t p = static_cast<int32_t>(x);
            int32_t q = static_cast<int32_t>(y);
            return TVariant(op == TVarOp::opIntDivide ? p / q : p % q);
        }
        // Only y = -1 gets here. -2^31 div -1 is 2147483648, which 64 bits hold and which is
        // returned as Int64.
        return IntegerResult(op == TVarOp::opIntDivide ? x / y : x % y, true);
    }
}

// Every case but two Integers: kept apart, so that the common case does
// not pay for this one's frame.
[[gnu::noinline]] TVariant GeneralBinaryOp(const TVariant& a, const TVariant& b, TVarOp op)
{
    if (VarIsArray(a) || VarIsArray(b))
        throw EVariantInvalidOpError();
    TVarType ta = a.GetVarType();
    TVarType tb = b.GetVarType();
    // Null makes the result Null for every operator, even division by zero, but an array beside it
    // has already raised.
    if (ta == varNull || tb == varNull)
        return Null();
    if (op == TVarOp::opAdd) {
        bool sa = VarTypeIsString(ta);
        bool sb = VarTypeIsString(tb);
        // A string is joined only to another string or to Empty; beside anything else it is read
        // as a number. "2" + "3" is "23", while "2" + 3 is 5.
        if ((sa && (sb || tb == varEmpty)) || (sb && ta == varEmpty))
            return VarConcat(a, b);
    }
    if (IsLogical(op)) {
        bool aBool = ta == varBoolean;
        bool bBool = tb == varBoolean;
        int x = LogicalOf(a, bBool);
        int y = LogicalOf(b, aBool);
        // Needs a real Boolean on one side and a truth value on both: True and "false" is False.
        // Otherwise the operator works on bits, so True and 6 is -1 and 6, which is 6.
        if ((aBool || bBool) && x >= 0 && y >= 0) {
            switch (op) {
            case TVarOp::opAnd: return TVariant(x && y);
            case TVarOp::opOr: return TVariant(x || y);
            default: return TVariant(x != y);
            }
        }
    }
    TOperand x = OperandOf(a);
    TOperand y = OperandOf(b);
    switch (op) {
    case TVarOp::opAdd:
    case TVarOp::opSubtract:
    case TVarOp::opMultiply:
        return Arithmetic(x, y, op);
    case TVarOp::opDivide:
        return Divide(x, y);
    default:
        return IntegerOp(x, y, op);
    }
}

} // namespace

TVariant VarBinaryOp(const TVariant& a, const TVariant& b, TVarOp op)
{
    // The types are tested before IntegerFastPath, which reads the integer bits without looking at
    // them.
    if (a.GetVarType() == varInteger && b.GetVarType() == varInteger && IsIntegerFastOp(op))
        return IntegerFastPath(a, b, op);
    return GeneralBinaryOp(a, b, op);
}

TVariant VarNot(const TVariant& value)
{
    TVarType type = value.GetVarType();
    if (VarIsArray(value))
        throw EVariantInvalidOpError();
    if (type == varNull)
        return Null();
    if (type == varBoolean)
        return TVariant(!value.AsBoolean());
    if (VarIsStr(value)) {
        int flag = BooleanName(value.AsString());
        // A Boolean name gives a Boolean, "true" becoming False. Other text goes on as a number,
        // so "5" becomes -6.
        if (flag >= 0)
            return TVariant(flag == 0);
    }
    TOperand o = OperandOf(value);
    int64_t integer = AsInteger(o);
    // Inverting a 32-bit number always gives another one, so only the operand needs the size test;
    // an Int64 operand stays Int64.
    return IntegerResult(~integer, o.Kind != TOpKind::Int64 && FitsInt32(integer));
}

TVariant VarNeg(const TVariant& value)
{
    TVarType type = value.GetVarType();
    if (VarIsArray(value))
        throw EVariantInvalidOpError();
    if (type == varNull)
        return Null();
    // Handled here because OperandOf would make it a plain float and the result a Double.
    if (type == varSingle)
        return TVariant(static_cast<float>(-value.AsDouble()));
    TOperand o = OperandOf(value);
    switch (o.Kind) {
    case TOpKind::Float:
    case TOpKind::Date:
        // A negated date is returned as a plain number, not as a date.
        return TVariant(-o.Float);
    case TOpKind::Currency:
        // The minimum has no positive counterpart in 64 bits, and negating it would be undefined.
        if (o.Int == std::numeric_limits<int64_t>::min())
            throw EVariantOverflowError("Currency overflow in -" + std::to_string(o.Int));
        return VarFromCurrency(-o.Int);
    case TOpKind::Int32:
        // Negated in 64 bits, so -2^31 becomes the Int64 2147483648 and cannot overflow.
        return IntegerResult(-o.Int, true);
    case TOpKind::Int64:
        break;
    }
    if (o.Int == std::numeric_limits<int64_t>::min())
        throw EVariantOverflowError("Integer overflow in -" + std::to_string(o.Int));
    return TVariant(-o.Int);
}

bool VarCmp(const TVariant& a, const TVariant& b, TVarCmp op)
{
    if (a.GetVarType() == varInteger && b.GetVarType() == varInteger) {
        int32_t x = a.GetIntegerBits();
        int32_t y = b.GetIntegerBits();
        switch (op) {
        case TVarCmp::opEq: return x == y;
        case TVarCmp::opNe: return x != y;
        case TVarCmp::opLt: return x < y;
        case TVarCmp::opLe: return x <= y;
        case TVarCmp::opGt: return x > y;
        case TVarCmp::opGe: return x >= y;
        }
    }
    // Tested before not-a-number, so that an array raises even when that is the other side.
    if (VarIsArray(a) || VarIsArray(b))
        throw EVariantInvalidOpError();
    // VarCompare counts two not-a-numbers as equal to keep its order total; the operators do not.
    // With one on either side only "not equal" is true, and the other operand is not converted.
    if (IsNaN(a) || IsNaN(b))
        return op == TVarCmp::opNe;
    TVariantRelationship r = VarCompare(a, b);
    switch (op) {
    case TVarCmp::opEq: return r == TVariantRelationship::vrEqual;
    case TVarCmp::opNe: return r != TVariantRelationship::vrEqual;
    case TVarCmp::opLt: return r == TVariantRelationship::vrLessThan;
    // "Not greater" can stand for "less or equal" because not-a-number has been dealt with above.
    case TVarCmp::opLe: return r != TVariantRelationship::vrGreaterThan;
    case TVarCmp::opGt: return r == TVariantRelationship::vrGreaterThan;
    case TVarCmp::opGe: return r != TVariantRelationship::vrLessThan;
    }
    // Reached only when op is none of the enumerators.
    return false;
}
