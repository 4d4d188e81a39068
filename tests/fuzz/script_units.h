// The units a fuzzed script names: each of the first two is the script's
// own text, so units nest without a file being opened; any unit named after
// those is empty. Every unit holding the text again nests inside the one
// before it, so without the bound a text that names a few hundred units
// costs a few hundred parses of itself, each carrying the code of all the
// units inside it, and the fuzzer spends its time re-reading one input.
#pragma once

#include "report/script/runtime/script.h"

#include <memory>
#include <string>

inline TvsGetUnitEvent UnitsOf(const std::string& text)
{
    constexpr int kUnitsHoldingText = 2;
    auto given = std::make_shared<int>(0);
    return [&text, given](TvsScript&, const std::string&, std::string& unitText) {
        if (*given < kUnitsHoldingText) {
            ++*given;
            unitText = text;
        }
    };
}
