#pragma once

#include "report/script/runtime/script_symbols.h"

#include "platform/core/format.h"
#include "platform/rtti/class_ref.h"
#include "platform/variant/variant.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TvsScript;
class TvsXMLItem;

// The tools every stage of the engine shares: type names and their
// compatibility, literal values, format arguments, member declarations and
// descriptions of a script's contents.

// Type names are held in at most this many characters.
constexpr size_t kMaxTypeNameLength = 32;

struct TvsTypeRec {
    TvsVarType Typ { TvsVarType::fvtVariant };
    std::string TypeName;
};

TvsTypeRec MakeTypeRec(TvsVarType kind, const std::string& typeName);

// The kind of the symbol of that name in the script or its parents;
// fvtClass when there is none.
TvsVarType StrToVarType(const std::string& typeName, const TvsScript* script);

// Whether a value of type b fits where type a is expected. Classes: b must
// be a itself or derive from it (both registered in the script).
bool TypesCompatible(const TvsTypeRec& a, const TvsTypeRec& b, const TvsScript* script);
// TypesCompatible of the two symbols' types, except that a Float never goes
// into an Integer.
bool AssignCompatible(const TvsCustomVariable& target, const TvsCustomVariable& source, const TvsScript* script);

// The value of a literal token: "" is Null; a text in apostrophes is the
// text between them; a decimal integer is an Integer while it fits 32 bits,
// an Int64 while it fits 64, beyond that a Float; "$" (or "0x") with up to 8
// hex digits keeps its 32-bit pattern ("$FFFFFFFF" is -1, as colours and
// masks expect), with 9 to 16 digits is an Int64; anything else is read as a
// float with "." as its decimal point. EConvertError for a text that is no
// number.
TVariant ParserStringToVariant(const std::string& text);

// Format arguments from and to script values. Strings pass whole; an
// element of another type gives the integer 0.
TVariant VarRecToVariant(const TFormatArg& arg);
std::vector<TFormatArg> VariantToVarRec(const TVariant& array);

// A symbol with its parameters from a member declaration such as
// "function Copy(s: String; from, count: Integer): String" or "procedure
// Delete(var s: String; from, count: Integer)". A function without a result
// type, or a declaration without a name, raises EvsScriptError naming it.
std::unique_ptr<TvsCustomVariable> ParseMethodSyntax(const std::string& declaration, const TvsScript* script);

struct TvsPoint {
    int X { 0 };
    int Y { 0 };
};
// "line:column" as (column, line); "" gives (0, 0).
TvsPoint vsPosToPoint(const std::string& position);

// The script's own table under item, in the children "Functions",
// "Classes", "Types", "Variables" and "Constants".
void GenerateXMLContents(const TvsScript& script, TvsXMLItem& item, bool functionsOnly);
// One item per member of every registered class that classRef is or
// derives from.
void GenerateMembers(const TvsScript& script, const TClassRef& classRef, TvsXMLItem& item);

// The class name a script sees of an exception it caught: that of the
// exception object's own class for the system's exceptions (EConvertError,
// EVariantTypeCastError, EInvalidGraphic, ...). A C++ exception that is none
// of them reads "EOutOfMemory" when it is an allocation that failed, and
// "Exception" otherwise.
std::string ExceptionClassName(const std::exception& e);

// No text a script makes (a concatenation, SetLength, Insert, Format) holds
// more than this many characters: a script's slip must not take the host's
// memory.
constexpr int64_t kMaxScriptStringLength = int64_t { 1 } << 26;
// Raises ERangeError naming the operation when a text of that many
// characters is above the limit.
void vsCheckTextLength(const std::string& operation, int64_t characters);
// The same for the text a and b make joined (UTF-8): the characters are
// counted only when the bytes alone are above the limit.
void vsCheckJoinedLength(const std::string& operation, std::string_view a, std::string_view b);
// Two texts joined, String or wide, within the limit.
TVariant vsConcat(const TVariant& a, const TVariant& b);
