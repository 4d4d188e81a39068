/*
 * Gives scripts access to ini files through TCustomIniFile, TMemIniFile and TIniFile. TFunctions
 * registers the base class first, with the typed reads and writes, then adds the string, section
 * and stream members to the two concrete classes through AddFileMembers. The lambdas work on a
 * TIniFile reference, even those registered for the other two classes, so an instance behind them
 * must be a TIniFile in C++. Strings, section lists and whole texts pass through ScriptTextOf on
 * their way to a script.
 */
#include "report/script/bridges/ini_rtti.h"

#include "report/script/bridges/bridge_members.h"
#include "report/script/bridges/classes_rtti.h"

#include "platform/core/float_text.h"
#include "platform/core/format_settings.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/ini/ini_file.h"

#include <functional>
#include <vector>

using namespace vs_bridge;

namespace {

using I = TIniFile;

// Values come from files other programs may have written in Windows-1251.
std::string Read(I& ini, TvsMethodHelper& c, const std::string& deflt)
{
    // Conversion comes after the lookup, so a default that is returned goes through ScriptTextOf
    // as well.
    return ScriptTextOf(ini.ReadString(StrArg(c, 0), StrArg(c, 1), deflt));
}

// Replaces the contents of a script's list. The nil check comes before the first use, and member
// serves only to name the method in that error. The list is cleared first, so an empty result
// leaves it empty and not with its old lines.
void FillList(TStrings* list, const std::vector<std::string>& lines, const std::string& member)
{
    if (!list)
        RaiseNilObject(member, "TStrings");
    list->Clear();
    for (const std::string& line : lines)
        list->Add(ScriptTextOf(line));
}

// Shared by ReadDate, ReadDateTime and ReadTime, which differ in the parser they pass. Text that
// is empty or that the parser refuses is no error: the script gets back its own third argument,
// untouched.
TVariant DateValue(I& ini, TvsMethodHelper& c, const std::function<bool(const std::string&, TDateTime&)>& parse)
{
    TDateTime value = 0;
    std::string text = ini.ReadString(StrArg(c, 0), StrArg(c, 1), "");
    if (!text.empty() && parse(text, value))
        return VarFromDateTime(value);
    return c.GetVParam(2);
}

void AddCustomIniFile(TvsScript& script)
{
    TvsClassVariable* cls = script.AddClass(TClassRef::Of<TCustomIniFile>(), "TObject");
    Constructor<TCustomIniFile>(*cls, "constructor Create(const FileName: String)", [](TCustomIniFile&, TvsMethodHelper&) {});
    // Integers and booleans leave both parsing and the default to the ini class, while dates and
    // floats are read as text and parsed here.
    Method<I>(*cls, "function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
              [](I& ini, TvsMethodHelper& c) { return int32_t { ini.ReadInteger(StrArg(c, 0), StrArg(c, 1), IntArg(c, 2)) }; });
    Method<I>(*cls, "procedure WriteInteger(const Section, Ident: String; Value: LongInt)", [](I& ini, TvsMethodHelper& c) {
        ini.WriteInteger(StrArg(c, 0), StrArg(c, 1), IntArg(c, 2));
        return NoResult();
    });
    Method<I>(*cls, "function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
              [](I& ini, TvsMethodHelper& c) { return ini.ReadBool(StrArg(c, 0), StrArg(c, 1), BoolArg(c, 2)); });
    Method<I>(*cls, "procedure WriteBool(const Section, Ident: String; Value: Boolean)", [](I& ini, TvsMethodHelper& c) {
        ini.WriteBool(StrArg(c, 0), StrArg(c, 1), BoolArg(c, 2));
        return NoResult();
    });
    // ReadDate and ReadDateTime share this parser, so a time of day in the text stays in the
    // value.
    auto parseDate = [](const std::string& text, TDateTime& value) { return TryStrToDateTime(text, value); };
    // The parser expects a date, so the text of day 0 is put in front of the time. 08:30 then
    // gives 0 + 8.5 / 24, about 0.354, a value with no whole days.
    auto parseTime = [](const std::string& text, TDateTime& value) {
        return TryStrToDateTime(DateToStr(0) + " " + text, value);
    };
    Method<I>(*cls, "function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
              [parseDate](I& ini, TvsMethodHelper& c) { return DateValue(ini, c, parseDate); });
    Method<I>(*cls, "procedure WriteDate(const Section, Name: String; Value: TDateTime)", [](I& ini, TvsMethodHelper& c) {
        // DateToStr writes the day alone: of 45000.75 the fraction, 18:00, is not stored.
        // WriteTime does the reverse and WriteDateTime keeps both parts.
        ini.WriteString(StrArg(c, 0), StrArg(c, 1), DateToStr(FloatArg(c, 2)));
        return NoResult();
    });
    Method<I>(*cls, "function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
              [parseDate](I& ini, TvsMethodHelper& c) { return DateValue(ini, c, parseDate); });
    Method<I>(*cls, "procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
              [](I& ini, TvsMethodHelper& c) {
                  ini.WriteString(StrArg(c, 0), StrArg(c, 1), DateTimeToStr(FloatArg(c, 2)));
                  return NoResult();
              });
    Method<I>(*cls, "function ReadFloat(const Section, Name: String; Default: Double): Double", [](I& ini, TvsMethodHelper& c) {
        double value = 0;
        std::string text = ini.ReadString(StrArg(c, 0), StrArg(c, 1), "");
        // The script's default is returned for empty text and for text that is no number, so a
        // damaged entry raises no error. Both branches are made a TVariant to give the expression
        // one type.
        return !text.empty() && TryStrToFloat(text, value) ? TVariant(value) : TVariant(FloatArg(c, 2));
    });
    Method<I>(*cls, "procedure WriteFloat(const Section, Name: String; Value: Double)", [](I& ini, TvsMethodHelper& c) {
        ini.WriteString(StrArg(c, 0), StrArg(c, 1), FloatToStr(FloatArg(c, 2)));
        return NoResult();
    });
    Method<I>(*cls, "function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
              [parseTime](I& ini, TvsMethodHelper& c) { return DateValue(ini, c, parseTime); });
    Method<I>(*cls, "procedure WriteTime(const Section, Name: String; Value: TDateTime);", [](I& ini, TvsMethodHelper& c) {
        ini.WriteString(StrArg(c, 0), StrArg(c, 1), TimeToStr(FloatArg(c, 2)));
        return NoResult();
    });
    Method<I>(*cls, "function SectionExists(const Section: String): Boolean",
              [](I& ini, TvsMethodHelper& c) { return ini.SectionExists(StrArg(c, 0)); });
    Method<I>(*cls, "function ValueExists(const Section, Ident: String): Boolean",
              [](I& ini, TvsMethodHelper& c) { return ini.ValueExists(StrArg(c, 0), StrArg(c, 1)); });
    ReadProperty<I>(*cls, "FileName", "String", [](I& ini) { return ini.GetFileName(); });
}

// The members TIniFile and TMemIniFile both declare.
void AddFileMembers(TvsClassVariable& cls, bool memory)
{
    // The member strings are the script declarations, and the argument indexes count their
    // parameters: Section is 0, Ident 1 and Value 2.
    Method<I>(cls, "procedure WriteString(const Section, Ident, Value: String)", [](I& ini, TvsMethodHelper& c) {
        ini.WriteString(StrArg(c, 0), StrArg(c, 1), StrArg(c, 2));
        return NoResult();
    });
    Method<I>(cls, "function ReadString(const Section, Ident, Default: String): String;",
              [](I& ini, TvsMethodHelper& c) { return Read(ini, c, StrArg(c, 2)); });
    Method<I>(cls, "procedure DeleteKey(const Section, Ident: String)", [](I& ini, TvsMethodHelper& c) {
        ini.DeleteKey(StrArg(c, 0), StrArg(c, 1));
        return NoResult();
    });
    Method<I>(cls, "procedure ReadSection(const Section: String; Strings: TStrings)", [](I& ini, TvsMethodHelper& c) {
        // The section is read before FillList checks the list, so a nil list is reported after the
        // lookup.
        FillList(ObjArg<TStrings>(c, 1), ini.ReadSection(StrArg(c, 0)), "ReadSection");
        return NoResult();
    });
    Method<I>(cls, "procedure ReadSections(Strings: TStrings)", [](I& ini, TvsMethodHelper& c) {
        FillList(ObjArg<TStrings>(c, 0), ini.ReadSections(), "ReadSections");
        return NoResult();
    });
    Method<I>(cls, "procedure ReadSectionValues(const Section: String; Strings: TStrings)", [](I& ini, TvsMethodHelper& c) {
        FillList(ObjArg<TStrings>(c, 1), ini.ReadSectionValues(StrArg(c, 0)), "ReadSectionValues");
        return NoResult();
    });
    Method<I>(cls, "procedure EraseSection(const Section: String)", [](I& ini, TvsMethodHelper& c) {
        ini.EraseSection(StrArg(c, 0));
        return NoResult();
    });
    // These three treat the profile as one text in memory and are registered for TMemIniFile
    // alone.
    if (memory) {
        Method<I>(cls, "procedure Clear", [](I& ini, TvsMethodHelper&) {
            ini.SetText("");
            return NoResult();
        });
        Method<I>(cls, "procedure GetStrings(List: TStrings)", [](I& ini, TvsMethodHelper& c) {
            TStrings* list = ObjArg<TStrings>(c, 0);
            if (!list)
                RaiseNilObject("GetStrings", "TStrings");
            // The list's contents are replaced as a whole, with the text converted first.
            // SetStrings passes the list's text on without conversion.
            list->SetText(ScriptTextOf(ini.GetText()));
            return NoResult();
        });
        Method<I>(cls, "procedure SetStrings(List: TStrings)", [](I& ini, TvsMethodHelper& c) {
            TStrings* list = ObjArg<TStrings>(c, 0);
            if (!list)
                RaiseNilObject("SetStrings", "TStrings");
            ini.SetText(list->GetText());
            return NoResult();
        });
    }
    // The ini text goes to a stream as lines ending in CR LF, and comes
    // back from one as the whole profile.
    Method<I>(cls, "procedure SaveIniFileToStream(oStream: TStream)", [](I& ini, TvsMethodHelper& c) {
        // A nil stream is passed over silently and nothing is written, whereas GetStrings and
        // SetStrings raise an error for a nil list.
        if (TStream* stream = ObjArg<TStream>(c, 0)) {
            TStringList lines;
            lines.SetText(ScriptTextOf(ini.GetText()));
            lines.SaveToStream(*stream);
        }
        return NoResult();
    });
    Method<I>(cls, "procedure LoadIniFileFromStream(oStream: TStream)", [](I& ini, TvsMethodHelper& c) {
        if (TStream* stream = ObjArg<TStream>(c, 0)) {
            TStringList lines;
            lines.LoadFromStream(*stream);
            // The loaded text replaces the profile and is not merged with it, so sections absent
            // from the stream are gone afterwards. It is converted before it is set, and later
            // reads work on the converted text.
            ini.SetText(ScriptTextOf(lines.GetText()));
        }
        return NoResult();
    });
}

} // namespace

namespace vs_iinirtti {

// TCustomIniFile must come first, as both other classes name it as their ancestor. Scripts see
// TMemIniFile and TIniFile as siblings.
TFunctions::TFunctions(TvsScript& script)
{
    AddCustomIniFile(script);
    TvsClassVariable* memory = script.AddClass(TClassRef::Of<TMemIniFile>(), "TCustomIniFile");
    if (memory) {
        // The file name is needed to build the object, so it is created from the constructor's
        // argument; the Create registered next has nothing left to do.
        memory->SetArgFactory([](TvsMethodHelper& c) -> TObject* { return new TMemIniFile(StrArg(c, 0)); });
        Constructor<TMemIniFile>(*memory, "constructor Create(const FileName: String)", [](TMemIniFile&, TvsMethodHelper&) {});
        AddFileMembers(*memory, true);
    }
    TvsClassVariable* file = script.AddClass(TClassRef::Of<TIniFile>(), "TCustomIniFile");
    if (file) {
        // No Create is added for TIniFile itself; the one declared on TCustomIniFile has the same
        // single parameter, which the factory reads at index 0.
        file->SetArgFactory([](TvsMethodHelper& c) -> TObject* { return new TIniFile(StrArg(c, 0)); });
        AddFileMembers(*file, false);
    }
}

} // namespace vs_iinirtti
