#pragma once

#include "platform/core/component.h"
#include "platform/core/string_list.h"

#include <functional>
#include <string>

class TvsScript;

// Supplies the source text of a unit named in a uses clause.
using TvsGetUnitEvent = std::function<void(TvsScript& sender, const std::string& unitName, std::string& unitText)>;

// The component through which a host uses the script engine: its source
// text and language, and the description of the last compile error, which
// the parser records here instead of raising it.
class TvsScript : public TComponent {
public:
    explicit TvsScript(TComponent* AOwner);

    TStrings& GetLines() { return FLines; }
    const TStrings& GetLines() const { return FLines; }
    void SetLines(const TStrings& lines) { FLines.Assign(lines); }
    const std::string& GetSyntaxType() const { return FSyntaxType; }
    void SetSyntaxType(const std::string& syntaxType) { FSyntaxType = syntaxType; }

    // The last compile error: its message, its "line:column" and the unit
    // it stands in (empty for the main text).
    const std::string& GetErrorMsg() const { return FErrorMsg; }
    void SetErrorMsg(const std::string& message) { FErrorMsg = message; }
    const std::string& GetErrorPos() const { return FErrorPos; }
    void SetErrorPos(const std::string& position) { FErrorPos = position; }
    const std::string& GetErrorUnit() const { return FErrorUnit; }
    void SetErrorUnit(const std::string& unitName) { FErrorUnit = unitName; }

    // National letters in identifiers (the report sets it on its scripts).
    bool GetExtendedCharset() const { return FExtendedCharset; }
    void SetExtendedCharset(bool on) { FExtendedCharset = on; }

    TvsGetUnitEvent OnGetUnit;

private:
    TStringList FLines;
    std::string FSyntaxType { "PascalScript" };
    std::string FErrorMsg;
    std::string FErrorPos;
    std::string FErrorUnit;
    bool FExtendedCharset { false };
};
