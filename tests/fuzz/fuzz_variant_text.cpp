// Arbitrary text through the variant conversions, comparisons and operators
// that read it: numbers with the settings' separator, dates, Boolean names,
// beside values at the edges of their types. A text the operators read as
// no number is refused alike by every operator that reads it, each refusal
// a thrown error the sanitizer handles slowly: beside a number it meets one
// operator; Booleans, texts and Null, which operators may answer without
// reading the text as a number, meet every one.
#include "platform/core/float_text.h"
#include "platform/variant/variant_compare.h"
#include "platform/variant/variant_ops.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Whether the operators read the text as a number (or a Boolean name):
// the text minus 0 reads it and cannot overflow.
bool ReadsAsNumber(const TVariant& text)
{
    try {
        (void)VarBinaryOp(text, TVariant(0), TVarOp::opSubtract);
    } catch (const EVariantTypeCastError&) {
        return false;
    } catch (const EVariantError&) {
    }
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TVariant text(std::string(reinterpret_cast<const char*>(data), size));
    const TVarType targets[] = { varSmallint, varInteger, varSingle, varDouble, varCurrency, varDate, varBoolean,
        varShortInt, varByte, varWord, varLongWord, varInt64, varOleStr };
    for (TVarType target : targets) {
        try {
            TVariant converted = VarAsType(text, target);
            (void)VarToStr(converted);
            (void)VarCompare(text, converted);
        } catch (const EVariantError&) {
        }
    }
    const TVariant seeds[] = { TVariant(true), TVariant(std::numeric_limits<int32_t>::min()),
        TVariant(std::numeric_limits<int64_t>::max()), VarFromCurrency(std::numeric_limits<int64_t>::min()),
        TVariant(std::numeric_limits<double>::quiet_NaN()), TVariant(u"\xD800"), Null(), TVariant(-1) };
    const TVarOp ops[] = { TVarOp::opAdd, TVarOp::opSubtract, TVarOp::opMultiply, TVarOp::opDivide, TVarOp::opIntDivide,
        TVarOp::opModulus, TVarOp::opShiftLeft, TVarOp::opShiftRight, TVarOp::opAnd, TVarOp::opOr, TVarOp::opXor };
    const bool number = ReadsAsNumber(text);
    for (const TVariant& seed : seeds) {
        const TVarType type = seed.GetVarType();
        const bool everyOp = number || type == varBoolean || VarTypeIsString(type) || type == varNull;
        for (TVarOp op : ops) {
            try {
                (void)VarToStr(VarBinaryOp(text, seed, op));
                (void)VarToStr(VarBinaryOp(seed, text, op));
            } catch (const EVariantError&) {
            }
            if (!everyOp)
                break;
        }
        try {
            (void)VarCmp(text, seed, TVarCmp::opLt);
            (void)VarToStr(VarNeg(VarNot(text)));
        } catch (const EVariantError&) {
        }
    }
    double value = 0;
    if (TryStrToFloat(text.AsString(), value))
        (void)FloatToStr(value);
    return 0;
}
