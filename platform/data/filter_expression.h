#pragma once

#include "platform/data/field.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A compiled filter text of a data set:
//
//   expression -> term { "or" term }
//   term       -> factor { "and" factor }
//   factor     -> "(" expression ")" | operand relation operand
//   relation   -> "=" | "<>" | "<" | ">" | "<=" | ">="
//   operand    -> field name | number | "-" number | 'text' ('' inside is one ')
//
// Keywords and field names are matched without regard to letter case. A
// text compared with a date field is a date and time in the short date and
// long time formats of FormatSettings. A comparison with a null value is
// false. Texts compare byte by byte, as stored.
class TFilterExpression final {
public:
    // What the compiler needs to know of a field named in the text.
    struct TFieldInfo {
        int Index;
        TFieldType Type;
    };
    // Returns false when there is no field of that name.
    using TFieldLookup = std::function<bool(const std::string& name, TFieldInfo& info)>;

    // Throws EDatabaseError saying what is wrong and at which character.
    static std::unique_ptr<TFilterExpression> Compile(const std::string& text, const TFieldLookup& lookup);
    ~TFilterExpression();

    bool Matches(const std::vector<TFieldValue>& values) const;

    struct TNode;

private:
    explicit TFilterExpression(std::unique_ptr<TNode> root);
    std::unique_ptr<TNode> FRoot;
};
