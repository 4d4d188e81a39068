#pragma once

#include "platform/variant/variant.h"

// The operators of scripts and report expressions on variants.
//
// Arithmetic (+ - * / div mod), the bitwise and logical operators (and or xor
// not), shifts and negation:
//  - An array on either side raises EVariantInvalidOpError.
//  - Null on either side gives Null.
//  - Add with two strings (or a string and Empty) concatenates; the result is
//    a wide string when either side is one.
//  - Otherwise every operand is a number: Empty is 0, True is -1 and False 0,
//    a string is read as a number (an integer text exactly, else a float
//    with the settings' decimal separator) or as "True"/"False"; a text that
//    is neither raises EVariantTypeCastError. So "2" + 3 is 5.
//  - The result type: "/" always gives Double. Otherwise a float operand
//    (Single, Double) gives Double, and Date plus or minus a number a Date
//    (Date minus Date a Double); Currency beside integers gives Currency,
//    computed exactly. Integers give Integer while both sides are of the
//    32-bit kinds (Smallint, Integer, ShortInt, Byte, Word, Boolean) and the
//    result fits, else Int64: an Integer result that overflows becomes an
//    Int64 one. An Int64 or Currency result beyond its range raises
//    EVariantOverflowError; nothing ever wraps around.
//  - div and mod take integers (floats rounded to nearest, ties to even); a
//    zero divisor raises EVariantDivByZeroError, as does "/" by zero.
//  - and, or, xor and not are logical on two Booleans (or a Boolean and a
//    Boolean name), bitwise on integers otherwise.
//  - shl and shr shift an Integer by the count modulo 32 and an Int64 by the
//    count modulo 64; shr shifts zeros in.
enum class TVarOp { opAdd, opSubtract, opMultiply, opDivide, opIntDivide, opModulus, opShiftLeft, opShiftRight, opAnd, opOr, opXor };

TVariant VarBinaryOp(const TVariant& a, const TVariant& b, TVarOp op);
TVariant VarNot(const TVariant& value);
TVariant VarNeg(const TVariant& value);

// The comparison operators. Unlike VarCompare (a total order for sorting)
// they follow the classic rules for Null and not-a-number: Null equals Null
// and is below every other value; a not-a-number float equals nothing, not
// even itself, and is neither below nor above anything. Everything else
// compares as VarCompare says (a string beside a number is read as one;
// arrays raise EVariantInvalidOpError).
enum class TVarCmp { opEq, opNe, opLt, opLe, opGt, opGe };

bool VarCmp(const TVariant& a, const TVariant& b, TVarCmp op);

inline TVariant operator+(const TVariant& a, const TVariant& b) { return VarBinaryOp(a, b, TVarOp::opAdd); }
inline TVariant operator-(const TVariant& a, const TVariant& b) { return VarBinaryOp(a, b, TVarOp::opSubtract); }
inline TVariant operator*(const TVariant& a, const TVariant& b) { return VarBinaryOp(a, b, TVarOp::opMultiply); }
inline TVariant operator/(const TVariant& a, const TVariant& b) { return VarBinaryOp(a, b, TVarOp::opDivide); }
inline TVariant operator-(const TVariant& a) { return VarNeg(a); }
