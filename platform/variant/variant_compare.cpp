/*
 * Orders two variants by reducing them to a pair of the same sort. VarCompare settles arrays, Null
 * and Empty first, then calls itself with one operand converted until both sides are Booleans,
 * strings or numbers. The order of its tests matters, because later ones count on earlier ones
 * having dealt with their types. Numbers end in CompareNumbers, which picks a comparison by the
 * two kinds and goes through doubles only where a float meets Currency or another float.
 */
#include "platform/variant/variant_compare.h"

#include "platform/core/format_settings.h"
#include "platform/variant/variant_number.h"

#include <cmath>

namespace {

using TKind = TVarNumber::TKind;

// Needs only the < operator. Not-a-number would come out equal to everything, so the callers
// settle it first.
template<typename T>
TVariantRelationship Order(const T& a, const T& b)
{
    if (a < b)
        return TVariantRelationship::vrLessThan;
    if (b < a)
        return TVariantRelationship::vrGreaterThan;
    return TVariantRelationship::vrEqual;
}

TVariantRelationship Reverse(TVariantRelationship r)
{
    switch (r) {
    case TVariantRelationship::vrLessThan: return TVariantRelationship::vrGreaterThan;
    case TVariantRelationship::vrGreaterThan: return TVariantRelationship::vrLessThan;
    case TVariantRelationship::vrEqual: break;
    }
    return r;
}

// Not-a-number sorts below every other float and equals itself.
TVariantRelationship CompareFloats(double a, double b)
{
    // Compares the answers to "is it a number": not-a-number beside 1.0 is false against true,
    // hence less; two of them are equal.
    if (std::isnan(a) || std::isnan(b))
        return Order(!std::isnan(a), !std::isnan(b));
    return Order(a, b);
}

// Exact: the double is split into its integer part (within Int64 once the
// values beyond it are settled) and its fraction.
TVariantRelationship CompareIntegerWithFloat(int64_t a, double b)
{
    constexpr double TwoPow63 = 9223372036854775808.0;
    if (std::isnan(b))
        return TVariantRelationship::vrGreaterThan;
    // Casting a double outside Int64 is undefined, so these go first. 2^63 is already outside,
    // while -2^63 is Int64's minimum and passes on.
    if (b >= TwoPow63)
        return TVariantRelationship::vrLessThan;
    if (b < -TwoPow63)
        return TVariantRelationship::vrGreaterThan;
    double whole = std::trunc(b);
    TVariantRelationship r = Order(a, static_cast<int64_t>(whole));
    if (r != TVariantRelationship::vrEqual)
        return r;
    // The whole parts are equal, so the fraction's sign decides: 2 beside 2.5 is less, -2 beside
    // -2.5 is greater.
    return Order(0.0, b - whole);
}

// a units against b ten-thousandths, without multiplying: b = q * 10000 + r
// with |r| < 10000 and r of b's sign.
TVariantRelationship CompareIntegerWithCurrency(int64_t a, int64_t b)
{
    // 3 beside 3.25 (32500) gives q = 3 and r = 2500, so 3 is less; -3 beside -32500 gives r =
    // -2500, so -3 is greater.
    int64_t q = b / CurrencyScale;
    int64_t r = b % CurrencyScale;
    TVariantRelationship order = Order(a, q);
    return order != TVariantRelationship::vrEqual ? order : Order(int64_t { 0 }, r);
}

TVariantRelationship CompareNumbers(const TVarNumber& a, const TVarNumber& b)
{
    if (a.Kind == b.Kind && a.Kind != TKind::Float)
        return Order(a.Int, b.Int);
    if (a.Kind == TKind::Float && b.Kind == TKind::Float)
        return CompareFloats(a.Float, b.Float);
    if (a.Kind == TKind::Integer && b.Kind == TKind::Currency)
        return CompareIntegerWithCurrency(a.Int, b.Int);
    if (a.Kind == TKind::Currency && b.Kind == TKind::Integer)
        return Reverse(CompareIntegerWithCurrency(b.Int, a.Int));
    if (a.Kind == TKind::Integer)
        return CompareIntegerWithFloat(a.Int, b.Float);
    if (b.Kind == TKind::Integer)
        return Reverse(CompareIntegerWithFloat(b.Int, a.Float));
    // Only Currency beside a float is left.
    return CompareFloats(VarNumberToDouble(a), VarNumberToDouble(b));
}

// The string a (rule 6) as a value comparable with the non-string b.
TVariant StringBeside(const TVariant& a, const TVariant& b)
{
    TVarType other = b.GetVarType();
    const std::string text = a.AsString();
    if (other == varBoolean)
        return VarAsType(a, varBoolean);
    if (other == varDate) {
        TDateTime date = 0;
        if (TryStrToDateTime(text, date))
            return VarFromDateTime(date);
    }
    TVarNumber number;
    if (!VarReadNumber(text, number))
        throw EVariantTypeCastError(varString, other);
    // VarReadNumber yields an integer or a float, so Int here is a plain integer, not
    // ten-thousandths.
    if (number.Kind == TKind::Float)
        return TVariant(number.Float);
    return TVariant(number.Int);
}

}

TVariantRelationship VarCompare(const TVariant& a, const TVariant& b)
{
    if (VarIsArray(a) || VarIsArray(b))
        throw EVariantInvalidOpError();
    // A wide string compares as the same text in UTF-8.
    if (a.GetVarType() == varOleStr)
        return VarCompare(TVariant(a.AsString()), b);
    if (b.GetVarType() == varOleStr)
        return VarCompare(a, TVariant(b.AsString()));
    TVarType ta = a.GetVarType();
    TVarType tb = b.GetVarType();
    // Compares "is not Null" on both sides, so Null is the lesser of a mixed pair and equal to
    // itself.
    if (ta == varNull || tb == varNull)
        return Order(ta != varNull, tb != varNull);
    if (ta == varEmpty && tb == varEmpty)
        return TVariantRelationship::vrEqual;
    // The other side is not Empty here, so after the conversion neither is, and the call does not
    // come back to this line.
    if (ta == varEmpty)
        return VarCompare(VarAsType(a, tb), b);
    if (tb == varEmpty)
        return VarCompare(a, VarAsType(b, ta));
    if (ta == varBoolean && tb == varBoolean)
        return Order(a.AsBoolean(), b.AsBoolean());
    if (ta == varString && tb == varString)
        return Order(a.GetStringView(), b.GetStringView());
    if (ta == varString)
        return VarCompare(StringBeside(a, b), b);
    if (tb == varString)
        return VarCompare(a, StringBeside(b, a));
    TVarNumber na;
    TVarNumber nb;
    // The types VarNumberOf refuses have all been handled above, so its result is not tested.
    VarNumberOf(a, na);
    VarNumberOf(b, nb);
    return CompareNumbers(na, nb);
}
