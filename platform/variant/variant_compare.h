#pragma once

#include "platform/variant/variant.h"

enum class TVariantRelationship { vrLessThan, vrEqual, vrGreaterThan };

// Orders two variants. The rules, applied in this order:
//  1. An array on either side raises EVariantInvalidOpError: arrays have no
//     order.
//  2. Null equals Null and is less than every other value (Empty included).
//  3. Empty equals Empty; beside any other value it counts as that value's
//     zero: 0 beside a number or date, "" beside a string, False beside a
//     Boolean.
//  4. Two Booleans: False < True.
//  5. Two strings: by code point (their UTF-8 bytes, unsigned), letter case
//     counting: "Я" < "а" < "я".
//  6. A string beside a Boolean is converted to a Boolean ("True", "False" or
//     a number, zero being False) and rule 4 applies. A string beside a date
//     is read as a date when it is one (TryStrToDateTime), otherwise as a
//     number. A string beside a number is read as a number: an integer text
//     exactly, else a float with the settings' decimal separator. A text
//     that reads as nothing raises EVariantTypeCastError (String into the
//     other side's type).
//  7. Numbers compare by value, whatever their kinds (the integer kinds,
//     Single, Double, Currency, Date, and a Boolean beside a non-Boolean
//     counting True = -1, False = 0). Integers and Currency compare exactly,
//     also with each other; an integer beside a float compares exactly too
//     (Int64's maximum is below the double 2^63 it rounds to); Currency
//     beside a float compares as doubles.
//  8. Not-a-number equals not-a-number and is less than every other number,
//     -infinity included; so the order stays total and MaxOf/MinOf defined.
TVariantRelationship VarCompare(const TVariant& a, const TVariant& b);
