/*
 * Publishes the basic library classes to a script: objects, collections, components, lists, string
 * lists, streams and XML trees. The TFunctions constructor enters constants and enums, then calls
 * the Add functions, which attach closures to each class. When a script uses a member, its closure
 * typically checks the object, converts the arguments and calls the platform class. Two
 * process-wide tables outlast a single call: the handles of script-made objects, which help decide
 * what Free accepts, and the handles of objects stored in string lists, found by address. Read and
 * Write carry script text as one Windows-1251 byte per character.
 */
#include "report/script/bridges/classes_rtti.h"

#include "report/script/base/script_text.h"
#include "report/script/base/script_xml.h"
#include "report/script/bridges/bridge_members.h"
#include "report/script/bridges/script_events.h"
#include "report/script/runtime/script_messages.h"

#include "platform/core/collection.h"
#include "platform/core/file_io.h"
#include "platform/core/file_stream.h"
#include "platform/core/list.h"
#include "platform/core/string_list.h"
#include "platform/core/text_codec.h"
#include "platform/loop/event_loop.h"

#include <limits>
#include <unordered_map>

using namespace vs_bridge;

namespace {

// A string list file a script loads is read whole; this bounds it.
constexpr int64_t kMaxScriptListFile = int64_t { 1 } << 28;

// The Windows-1251 byte of each character of text, one byte per character:
// byte 0x98 has no character of its own and stands for U+0098; a character
// the code page lacks is written as '?'. At most count characters.
std::string ScriptBytesOf(const std::string& text, size_t count)
{
    // Decoding comes before the cut, so count limits characters and not UTF-8 bytes. Cutting the
    // encoded text instead could split a letter such as U+0416, which takes two bytes in UTF-8 but
    // becomes the single byte 0xC6 here.
    std::u32string chars = DecodeScriptText(text);
    if (chars.size() > count)
        chars.resize(count);
    std::string bytes;
    bytes.reserve(chars.size());
    for (char32_t c : chars) {
        unsigned char byte = '?';
        if (c < 0x80 || c == 0x98)
            byte = static_cast<unsigned char>(c);
        else if (!CharToCp1251(c, byte))
            byte = '?';
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

// Maps the address of an object a script put into a string list to the handle it had at that
// moment. A list holds only the bare address, which cannot tell whether the object still lives;
// the handle can. RememberListObject fills the table and ScriptListObject consults it.
std::unordered_map<const TObject*, TObjectHandle>& ListObjects()
{
    static std::unordered_map<const TObject*, TObjectHandle> objects;
    return objects;
}

// The accepted numbers are those of the constants soFromBeginning, soFromCurrent and soFromEnd,
// which the TFunctions constructor registers. The two places must agree; a number such as 3 raises
// before the stream is touched.
TSeekOrigin SeekOriginOf(int32_t origin)
{
    switch (origin) {
    case 0: return TSeekOrigin::soBeginning;
    case 1: return TSeekOrigin::soCurrent;
    case 2: return TSeekOrigin::soEnd;
    default: throw EvsScriptError("Seek origin " + std::to_string(origin) + " is none of 0, 1 and 2");
    }
}

// Streams count in 64 bits while the script's Longint has 32. A position of 3000000000 exceeds
// 2147483647 and raises; a plain cast would hand the script -1294967296.
int32_t Int32Of(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        throw EvsScriptError("Stream position " + std::to_string(value) + " does not fit a Longint");
    return static_cast<int32_t>(value);
}

// Read(var Buffer: string; Count): the count is checked before anything is
// allocated: a negative one, or one beyond every byte the stream holds, is
// refused; up to Count bytes are read from the position.
TVariant StreamRead(TStream& stream, TvsMethodHelper& caller)
{
    int32_t count = IntArg(caller, 1);
    int64_t size = stream.GetSize();
    if (count < 0 || count > size)
        throw EvsScriptError("TStream.Read: Count " + std::to_string(count) + " is outside 0.." + std::to_string(size)
                             + ", the stream's size");
    // With a size of 10, a position of 7 and a Count of 5, the count passes the check, left is 3
    // and three bytes are asked for. A position beyond the end makes the difference negative,
    // which the max turns into 0, so nothing is read and the result is 0.
    int64_t left = std::max<int64_t>(size - stream.GetPosition(), 0);
    std::string bytes(static_cast<size_t>(std::min<int64_t>(count, left)), '\0');
    int64_t got = bytes.empty() ? 0 : stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
    bytes.resize(static_cast<size_t>(got));
    // Buffer is a var parameter, so the text goes back through SetVParam. The result counts the
    // bytes read, which may be fewer than the UTF-8 bytes of the converted text.
    caller.SetVParam(0, TVariant(ScriptCp1251ToUtf8(bytes)));
    return TVariant(static_cast<int32_t>(got));
}

// Write(Buffer: string; Count): one byte per character, never more than
// the buffer has.
TVariant StreamWrite(TStream& stream, TvsMethodHelper& caller)
{
    int32_t count = IntArg(caller, 1);
    if (count < 0)
        throw EvsScriptError("TStream.Write: Count " + std::to_string(count) + " is negative");
    // Count is an upper limit: Write('abc', 2) sends two bytes, and Write('abc', 5) sends three.
    // An empty buffer or a Count of 0 skips the stream call and returns 0.
    std::string bytes = ScriptBytesOf(StrArg(caller, 0), static_cast<size_t>(count));
    int64_t written = bytes.empty() ? 0 : stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    return TVariant(static_cast<int32_t>(written));
}

// Shared by LoadFromFile and LoadFromStream, so that both recognise the encoding in the same way.
void LoadList(TStrings& list, const std::string& bytes)
{
    list.SetText(ScriptTextOf(bytes));
}

// Reading starts at the stream's current position, not at its beginning: with 100 bytes and a
// position of 40 the result is the last 60. A script that has just written a stream must therefore
// set Position back to 0 before loading a list from it. The limit is tested before the string is
// allocated.
std::string StreamRest(TStream& stream)
{
    int64_t left = std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0);
    if (left > kMaxScriptListFile)
        throw EReadError("A string list cannot be read from a stream of " + std::to_string(left) + " bytes");
    std::string bytes(static_cast<size_t>(left), '\0');
    stream.ReadBuffer(bytes.data(), left);
    return bytes;
}

// Free: what a script made, a component (which leaves its owner) or an XML
// item inside a tree (which leaves its parent). An object that belongs to
// another is refused: freeing it would leave its owner with freed memory.
TVariant FreeObject(TObject* instance)
{
    // Free on nil does nothing, as Pascal code expects; the other members raise on a nil object
    // through Self.
    if (!instance)
        return NoResult();
    auto* component = dynamic_cast<TComponent*>(instance);
    auto* item = dynamic_cast<TvsXMLItem*>(instance);
    // Only one of the three grounds has to hold. A child item that was handed over to a tree is no
    // longer noted as script-made, yet passes because it has a parent.
    if (!component && !IsScriptMade(instance) && !(item && item->GetParent()))
        throw EvsScriptError("TObject.Free: the " + ClassNameOf(instance) + " belongs to another object");
    // This must come before the delete, because the handle is looked up from the object itself.
    ForgetScriptMade(instance);
    if (component && InScriptEvent()) {
        // Its own event may still be on the stack: it goes once that returns.
        TObjectHandle handle = HandleOfObject(component);
        // The closure keeps the handle and not the pointer. If the component is destroyed by other
        // means before the deferred call runs, the lookup gives null and deleting null does
        // nothing.
        PostDeferred([handle] { delete ObjectOfHandle(handle); });
        return NoResult();
    }
    delete instance;
    return NoResult();
}

// Registers the root of the class tree. The later Add functions name TObject and TPersistent as
// parents, so this one runs first.
void AddObjectClasses(TvsScript& script)
{
    TvsClassVariable* object = script.AddClass(TClassRef::Of<TObject>(), "");
    // The init function is empty, but the Constructor wrapper around it still notes the object as
    // script-made, and Free depends on that note.
    Constructor<TObject>(*object, "constructor Create", [](TObject&, TvsMethodHelper&) {});
    // Added directly instead of through Method, whose Self check would raise on nil before
    // FreeObject could accept it.
    object->AddMethod("procedure Free", TvsCallMethodNewEvent([](TObject* instance, const TClassRef&, const std::string&,
                                                                 TvsMethodHelper&) { return FreeObject(instance); }));
    Method<TObject>(*object, "function ClassName: String", [](TObject& self, TvsMethodHelper&) {
        return TVariant(ClassNameOf(&self));
    });

    TvsClassVariable* persistent = script.AddClass(TClassRef::Of<TPersistent>(), "TObject");
    persistent->AddMethod("procedure Assign(Source: TPersistent)",
                          TvsCallMethodNewEvent([](TObject* instance, const TClassRef& classRef, const std::string&,
                                                   TvsMethodHelper& caller) {
                              TObject* source = ObjArg<TObject>(caller, 0);
                              // String lists are tried first and take only another string list as
                              // their source. A nil instance fails this cast as well and goes on
                              // to Self below, which raises the error naming Assign.
                              if (auto* list = dynamic_cast<TStrings*>(instance)) {
                                  auto* from = dynamic_cast<TStrings*>(source);
                                  if (!from)
                                      throw EvsScriptError("Cannot assign a " + ClassNameOf(source) + " to a "
                                                           + ClassNameOf(list));
                                  list->Assign(*from);
                                  return NoResult();
                              }
                              Self<TPersistent>(instance, classRef, "Assign").Assign(dynamic_cast<TPersistent*>(source));
                              return NoResult();
                          }));

    script.AddClass(TClassRef::Of<TCollectionItem>(), "TPersistent");
    TvsClassVariable* collection = script.AddClass(TClassRef::Of<TCollection>(), "TPersistent");
    Method<TCollection>(*collection, "procedure Clear", [](TCollection& self, TvsMethodHelper&) {
        self.Clear();
        return NoResult();
    });
    // The braces make the compiler reject a count type wider than 32 bits, where a cast would
    // silently cut the value. The other integer results below use the same form.
    ReadProperty<TCollection>(*collection, "Count", "Integer",
                              [](TCollection& self) { return int32_t { self.GetCount() }; });
    // The two flags at the end make the property read-only and the default one, so a script can
    // write Collection[0] for Collection.Items[0]. The closure can ignore its write argument for
    // that reason.
    IndexProperty<TCollection>(
        *collection, "Items", "Integer", "TCollectionItem",
        [](TCollection& self, TvsMethodHelper& caller, bool) { return Obj(self.GetItem(IntArg(caller, 0))); }, true,
        true);

    TvsClassVariable* component = script.AddClass(TClassRef::Of<TComponent>(), "TPersistent");
    Constructor<TComponent>(*component, "constructor Create(AOwner: TComponent)",
                            [](TComponent& self, TvsMethodHelper& caller) {
                                // With an owner given, the component is inserted into it; with nil
                                // it stays unowned. Free accepts it either way, since it is a
                                // component.
                                if (TComponent* owner = ObjArg<TComponent>(caller, 0))
                                    owner->InsertComponent(&self);
                            });
    ReadProperty<TComponent>(*component, "Owner", "TComponent",
                             [](TComponent& self) { return Obj(self.GetOwner()); });
}

// Publishes TList. Item arguments pass through ObjArg, so nil can be stored and searched for,
// while an object already freed raises before the list is changed.
void AddList(TvsScript& script)
{
    TvsClassVariable* list = script.AddClass(TClassRef::Of<TList>(), "TObject");
    Factory<TList>(list);
    Method<TList>(*list, "function Add(Item: TObject): Integer", [](TList& self, TvsMethodHelper& caller) {
        return int32_t { self.Add(ObjArg<TObject>(caller, 0)) };
    });
    Method<TList>(*list, "procedure Clear", [](TList& self, TvsMethodHelper&) {
        self.Clear();
        return NoResult();
    });
    Method<TList>(*list, "procedure Delete(Index: Integer)", [](TList& self, TvsMethodHelper& caller) {
        self.Delete(IntArg(caller, 0));
        return NoResult();
    });
    Method<TList>(*list, "function IndexOf(Item: TObject): Integer", [](TList& self, TvsMethodHelper& caller) {
        return int32_t { self.IndexOf(ObjArg<TObject>(caller, 0)) };
    });
    Method<TList>(*list, "procedure Insert(Index: Integer; Item: TObject)", [](TList& self, TvsMethodHelper& caller) {
        self.Insert(IntArg(caller, 0), ObjArg<TObject>(caller, 1));
        return NoResult();
    });
    Method<TList>(*list, "function Remove(Item: TObject): Integer", [](TList& self, TvsMethodHelper& caller) {
        return int32_t { self.Remove(ObjArg<TObject>(caller, 0)) };
    });
    ReadProperty<TList>(*list, "Count", "Integer", [](TList& self) { return int32_t { self.Count() }; });
    IndexProperty<TList>(
        *list, "Items", "Integer", "TObject",
        [](TList& self, TvsMethodHelper& caller, bool write) {
            if (write) {
                // The assigned value follows the index among the parameters: List[2] := X arrives
                // as 2 in parameter 0 and X in parameter 1. The writable index properties below
                // rely on the same layout.
                self.Put(IntArg(caller, 0), ObjArg<TObject>(caller, 1));
                return NoResult();
            }
            return Obj(self.Get(IntArg(caller, 0)));
        },
        false, true);
}

// Publishes TStrings and TStringList. Only TStringList gets a factory here, so a script creates
// that class and uses the TStrings members through it. Objects attached to strings are recorded by
// RememberListObject on the way in and resolved by ScriptListObject on the way out; a new member
// that stores or returns one has to do the same.
void AddStrings(TvsScript& script)
{
    TvsClassVariable* strings = script.AddClass(TClassRef::Of<TStrings>(), "TPersistent");
    using S = TStrings;
    Method<S>(*strings, "function Add(const S: string): Integer",
              [](S& self, TvsMethodHelper& c) { return int32_t { self.Add(StrArg(c, 0)) }; });
    Method<S>(*strings, "function AddObject(const S: string; AObject: TObject): Integer", [](S& self, TvsMethodHelper& c) {
        // RememberListObject returns its argument, so the object is recorded and passed on in one
        // expression.
        return int32_t { self.AddObject(StrArg(c, 0), RememberListObject(ObjArg<TObject>(c, 1))) };
    });
    Method<S>(*strings, "procedure Clear", [](S& self, TvsMethodHelper&) {
        self.Clear();
        return NoResult();
    });
    Method<S>(*strings, "procedure Delete(Index: Integer)", [](S& self, TvsMethodHelper& c) {
        self.Delete(IntArg(c, 0));
        return NoResult();
    });
    Method<S>(*strings, "function IndexOf(const S: string): Integer",
              [](S& self, TvsMethodHelper& c) { return int32_t { self.IndexOf(StrArg(c, 0)) }; });
    Method<S>(*strings, "function IndexOfName(const Name: string): Integer",
              [](S& self, TvsMethodHelper& c) { return int32_t { self.IndexOfName(StrArg(c, 0)) }; });
    Method<S>(*strings, "function IndexOfObject(AObject: TObject): Integer", [](S& self, TvsMethodHelper& c) {
        TObject* wanted = ObjArg<TObject>(c, 0);
        // A linear search that returns the first match, or -1 when there is none. It compares
        // resolved objects and not the stored addresses. Searching for nil finds the first string
        // without an object.
        for (int i = 0; i < self.Count(); ++i)
            if (ScriptListObject(self.GetObject(i)) == wanted)
                return int32_t { i };
        return int32_t { -1 };
    });
    Method<S>(*strings, "procedure Insert(Index: Integer; const S: string)", [](S& self, TvsMethodHelper& c) {
        self.Insert(IntArg(c, 0), StrArg(c, 1));
        return NoResult();
    });
    Method<S>(*strings, "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
              [](S& self, TvsMethodHelper& c) {
                  self.InsertObject(IntArg(c, 0), StrArg(c, 1), RememberListObject(ObjArg<TObject>(c, 2)));
                  return NoResult();
              });
    Method<S>(*strings, "procedure LoadFromFile(const FileName: string)", [](S& self, TvsMethodHelper& c) {
        // The size limit is passed to the read itself, the same 268435456 bytes that StreamRest
        // allows a stream.
        LoadList(self, ReadFileBytes(StrArg(c, 0), kMaxScriptListFile));
        return NoResult();
    });
    Method<S>(*strings, "procedure LoadFromStream(Stream: TStream)", [](S& self, TvsMethodHelper& c) {
        TStream* stream = ObjArg<TStream>(c, 0);
        // ObjArg returns null for a nil argument, and the reference below needs an object. The
        // error names the argument's class, not the list's: "TStream.LoadFromStream called on a
        // nil object".
        if (!stream)
            RaiseNilObject("LoadFromStream", "TStream");
        LoadList(self, StreamRest(*stream));
        return NoResult();
    });
    Method<S>(*strings, "procedure SaveToFile(const FileName: string)", [](S& self, TvsMethodHelper& c) {
        // Saving leaves the encoding to the list, whereas loading goes through ScriptTextOf.
        self.SaveToFile(StrArg(c, 0));
        return NoResult();
    });
    Method<S>(*strings, "procedure Move(CurIndex, NewIndex: Integer)", [](S& self, TvsMethodHelper& c) {
        self.Move(IntArg(c, 0), IntArg(c, 1));
        return NoResult();
    });
    Method<S>(*strings, "procedure SaveToStream(Stream: TStream)", [](S& self, TvsMethodHelper& c) {
        TStream* stream = ObjArg<TStream>(c, 0);
        if (!stream)
            RaiseNilObject("SaveToStream", "TStream");
        self.SaveToStream(*stream);
        return NoResult();
    });
    Property<S>(
        *strings, "CommaText", "string", [](S& self) { return self.GetCommaText(); },
        [](S& self, const TVariant& v) { self.SetCommaText(VarToStr(v)); });
    Property<S>(
        *strings, "Text", "string", [](S& self) { return self.GetText(); },
        [](S& self, const TVariant& v) { self.SetText(VarToStr(v)); });
    ReadProperty<S>(*strings, "Count", "Integer", [](S& self) { return int32_t { self.Count() }; });
    IndexProperty<S>(
        *strings, "Names", "Integer", "string",
        [](S& self, TvsMethodHelper& c, bool) { return TVariant(self.Names(IntArg(c, 0))); }, true);
    IndexProperty<S>(
        *strings, "Objects", "Integer", "TObject",
        [](S& self, TvsMethodHelper& c, bool write) {
            if (write) {
                self.PutObject(IntArg(c, 0), RememberListObject(ObjArg<TObject>(c, 1)));
                return NoResult();
            }
            return Obj(ScriptListObject(self.GetObject(IntArg(c, 0))));
        },
        false);
    // The index here is a string, the name to look up, so parameter 0 is read with StrArg. On a
    // write, parameter 1 holds the new value.
    IndexProperty<S>(
        *strings, "Values", "String", "string",
        [](S& self, TvsMethodHelper& c, bool write) {
            if (write) {
                self.SetValue(StrArg(c, 0), StrArg(c, 1));
                return NoResult();
            }
            return TVariant(self.Values(StrArg(c, 0)));
        },
        false);
    // The default property, so Lines[0] and Lines.Strings[0] mean the same to a script.
    IndexProperty<S>(
        *strings, "Strings", "Integer", "string",
        [](S& self, TvsMethodHelper& c, bool write) {
            if (write) {
                self.Put(IntArg(c, 0), StrArg(c, 1));
                return NoResult();
            }
            return TVariant(self.Get(IntArg(c, 0)));
        },
        false, true);

    TvsClassVariable* stringList = script.AddClass(TClassRef::Of<TStringList>(), "TStrings");
    Factory<TStringList>(stringList);
    using L = TStringList;
    Method<L>(*stringList, "function Find(s: String; var Index: Integer): Boolean", [](L& self, TvsMethodHelper& c) {
        int index = 0;
        bool found = self.Find(StrArg(c, 0), index);
        // Index is a var parameter and is written back whether or not the string was found, so the
        // script gets the position Find reported in both cases.
        c.SetVParam(1, TVariant(int32_t { index }));
        return TVariant(found);
    });
    Method<L>(*stringList, "procedure Sort", [](L& self, TvsMethodHelper&) {
        self.Sort();
        return NoResult();
    });
    Property<L>(
        *stringList, "Duplicates", "TDuplicates", [](L& self) { return static_cast<int32_t>(self.GetDuplicates()); },
        [](L& self, const TVariant& v) {
            int32_t mode = IntValue(v);
            // Checked before the cast, because a cast would turn a number such as 3 into a
            // TDuplicates value that has no name.
            if (mode < 0 || mode > 2)
                throw EvsScriptError("TStringList.Duplicates: " + std::to_string(mode) + " is none of 0, 1 and 2");
            self.SetDuplicates(static_cast<TDuplicates>(mode));
        });
    Property<L>(
        *stringList, "Sorted", "Boolean", [](L& self) { return self.GetSorted(); },
        [](L& self, const TVariant& v) { self.SetSorted(BoolValue(v)); });
}

// Publishes the stream classes. TStream gets the shared members but no factory here; scripts
// create a TFileStream or a TMemoryStream. Positions and sizes go out through Int32Of, so a stream
// too large for a Longint raises instead of reporting a wrong number.
void AddStreams(TvsScript& script)
{
    TvsClassVariable* stream = script.AddClass(TClassRef::Of<TStream>(), "TObject");
    Method<TStream>(*stream, "function Read(var Buffer: string; Count: Longint): Longint", StreamRead);
    Method<TStream>(*stream, "function Write(Buffer: string; Count: Longint): Longint", StreamWrite);
    Method<TStream>(*stream, "function Seek(Offset: Longint; Origin: Word): Longint",
                    [](TStream& self, TvsMethodHelper& c) {
                        return Int32Of(self.Seek(IntArg(c, 0), SeekOriginOf(IntArg(c, 1))));
                    });
    Method<TStream>(*stream, "function CopyFrom(Source: TStream; Count: Longint): Longint",
                    [](TStream& self, TvsMethodHelper& c) {
                        TStream* source = ObjArg<TStream>(c, 0);
                        if (!source)
                            RaiseNilObject("CopyFrom", "TStream");
                        int32_t count = IntArg(c, 1);
                        // Compared with the whole size of the source, as in StreamRead, and before
                        // anything is copied. For a source of 10 bytes, -1 and 11 are refused and
                        // 10 passes.
                        if (count < 0 || count > source->GetSize())
                            throw EvsScriptError("TStream.CopyFrom: Count " + std::to_string(count)
                                                 + " is outside 0.." + std::to_string(source->GetSize()));
                        return Int32Of(self.CopyFrom(*source, count));
                    });
    Property<TStream>(
        *stream, "Position", "Longint", [](TStream& self) { return Int32Of(self.GetPosition()); },
        [](TStream& self, const TVariant& v) { self.SetPosition(IntValue(v)); });
    ReadProperty<TStream>(*stream, "Size", "Longint", [](TStream& self) { return Int32Of(self.GetSize()); });

    TvsClassVariable* fileStream = script.AddClass(TClassRef::Of<TFileStream>(), "TStream");
    // TFileStream takes its file name and mode in its C++ constructor, so it cannot be made empty
    // and completed later. This factory reads the script's arguments itself.
    fileStream->SetArgFactory([](TvsMethodHelper& c) -> TObject* {
        int32_t mode = IntArg(c, 1);
        // The range is that of uint16_t, and fmCreate, 65535, is its upper end. Without the test
        // 65536 would be cut to 0, which is fmOpenRead.
        if (mode < 0 || mode > 0xFFFF)
            throw EvsScriptError("TFileStream.Create: mode " + std::to_string(mode) + " is no file mode");
        return new TFileStream(StrArg(c, 0), static_cast<uint16_t>(mode));
    });
    // The argument factory has already done the work; this declares the parameters to the script
    // and has the new stream noted as script-made, so that Free accepts it.
    Constructor<TFileStream>(*fileStream, "constructor Create(Filename: String; Mode: Word)",
                             [](TFileStream&, TvsMethodHelper&) {});

    TvsClassVariable* memory = script.AddClass(TClassRef::Of<TMemoryStream>(), "TStream");
    Factory<TMemoryStream>(memory);
    using M = TMemoryStream;
    Method<M>(*memory, "procedure Clear", [](M& self, TvsMethodHelper&) {
        self.Clear();
        return NoResult();
    });
    Method<M>(*memory, "procedure LoadFromStream(Stream: TStream)", [](M& self, TvsMethodHelper& c) {
        TStream* source = ObjArg<TStream>(c, 0);
        if (!source)
            RaiseNilObject("LoadFromStream", "TStream");
        self.LoadFromStream(*source);
        return NoResult();
    });
    Method<M>(*memory, "procedure LoadFromFile(Filename: String)", [](M& self, TvsMethodHelper& c) {
        self.LoadFromFile(StrArg(c, 0));
        return NoResult();
    });
    Method<M>(*memory, "procedure SaveToStream(Stream: TStream)", [](M& self, TvsMethodHelper& c) {
        TStream* target = ObjArg<TStream>(c, 0);
        if (!target)
            RaiseNilObject("SaveToStream", "TStream");
        self.SaveToStream(*target);
        return NoResult();
    });
    Method<M>(*memory, "procedure SaveToFile(Filename: String)", [](M& self, TvsMethodHelper& c) {
        self.SaveToFile(StrArg(c, 0));
        return NoResult();
    });
}

// Publishes the XML item and document classes. Ownership is the point to watch: an item made by a
// script belongs to the script until AddItem or InsertItem puts it into a tree, and from then on
// to that tree.
void AddXML(TvsScript& script)
{
    TvsClassVariable* item = script.AddClass(TClassRef::Of<TvsXMLItem>(), "TObject");
    Factory<TvsXMLItem>(item);
    using X = TvsXMLItem;
    Constructor<X>(*item, "constructor Create", [](X&, TvsMethodHelper&) {});
    Method<X>(*item, "procedure AddItem(Item: TvsXMLItem)", [](X& self, TvsMethodHelper& c) {
        X* child = ObjArg<X>(c, 0);
        if (!child)
            RaiseNilObject("AddItem", "TvsXMLItem");
        // The note is dropped only after this call. If AddItem throws, the child is still marked
        // as script-made and the script can free it.
        self.AddItem(child);
        // The tree owns it now: freeing the tree frees it.
        ForgetScriptMade(child);
        return NoResult();
    });
    Method<X>(*item, "procedure Clear", [](X& self, TvsMethodHelper&) {
        self.Clear();
        return NoResult();
    });
    Method<X>(*item, "procedure InsertItem(Index: Integer; Item: TvsXMLItem)", [](X& self, TvsMethodHelper& c) {
        X* child = ObjArg<X>(c, 1);
        if (!child)
            RaiseNilObject("InsertItem", "TvsXMLItem");
        // The same transfer as in AddItem, in the same order; here the item is parameter 1, after
        // the index.
        self.InsertItem(IntArg(c, 0), child);
        ForgetScriptMade(child);
        return NoResult();
    });
    // The new item does not pass through Constructor, so it is not noted as script-made. Free
    // judges it by its parent.
    Method<X>(*item, "function Add: TvsXMLItem", [](X& self, TvsMethodHelper&) { return Obj(self.Add()); });
    Method<X>(*item, "function Find(const Name: String): Integer",
              [](X& self, TvsMethodHelper& c) { return int32_t { self.Find(StrArg(c, 0)) }; });
    Method<X>(*item, "function FindItem(const Name: String): TvsXMLItem",
              [](X& self, TvsMethodHelper& c) { return Obj(self.FindItem(StrArg(c, 0))); });
    Method<X>(*item, "function Root: TvsXMLItem", [](X& self, TvsMethodHelper&) { return Obj(self.Root()); });
    Property<X>(
        *item, "Data", "Integer",
        [](X& self) {
            // Data is pointer-sized. A value that fits 32 bits, such as 5, goes out as an ordinary
            // integer, and 2147483648 goes out as a 64-bit one, so nothing is cut. The setter
            // reads 64 bits for the same reason.
            intptr_t data = self.GetData();
            return data >= std::numeric_limits<int32_t>::min() && data <= std::numeric_limits<int32_t>::max()
                ? TVariant(static_cast<int32_t>(data))
                : TVariant(static_cast<int64_t>(data));
        },
        [](X& self, const TVariant& v) { self.SetData(static_cast<intptr_t>(v.AsInt64())); });
    Property<X>(
        *item, "Name", "String", [](X& self) { return self.GetName(); },
        [](X& self, const TVariant& v) { self.SetName(VarToStr(v)); });
    Property<X>(
        *item, "Text", "String", [](X& self) { return self.GetText(); },
        [](X& self, const TVariant& v) { self.SetText(VarToStr(v)); });
    ReadProperty<X>(*item, "Count", "Integer", [](X& self) { return int32_t { self.Count() }; });
    ReadProperty<X>(*item, "Parent", "TvsXMLItem", [](X& self) { return Obj(self.GetParent()); });
    IndexProperty<X>(
        *item, "Items", "Integer", "TvsXMLItem",
        [](X& self, TvsMethodHelper& c, bool) { return Obj(self.GetItem(IntArg(c, 0))); }, true, true);
    // Indexed by attribute name and not by position, so both the index and the value are strings.
    IndexProperty<X>(
        *item, "Prop", "String", "String",
        [](X& self, TvsMethodHelper& c, bool write) {
            if (write) {
                self.SetProp(StrArg(c, 0), StrArg(c, 1));
                return NoResult();
            }
            return TVariant(self.GetProp(StrArg(c, 0)));
        },
        false);

    TvsClassVariable* document = script.AddClass(TClassRef::Of<TvsXMLDocument>(), "TObject");
    Factory<TvsXMLDocument>(document);
    using D = TvsXMLDocument;
    // A document created here is script-made and can be freed by the script. Its root item is
    // handed out without such a note, as it belongs to the document.
    Constructor<D>(*document, "constructor Create", [](D&, TvsMethodHelper&) {});
    Method<D>(*document, "procedure SaveToStream(Stream: TStream)", [](D& self, TvsMethodHelper& c) {
        TStream* stream = ObjArg<TStream>(c, 0);
        if (!stream)
            RaiseNilObject("SaveToStream", "TStream");
        self.SaveToStream(*stream);
        return NoResult();
    });
    Method<D>(*document, "procedure LoadFromStream(Stream: TStream)", [](D& self, TvsMethodHelper& c) {
        TStream* stream = ObjArg<TStream>(c, 0);
        if (!stream)
            RaiseNilObject("LoadFromStream", "TStream");
        self.LoadFromStream(*stream);
        return NoResult();
    });
    Method<D>(*document, "procedure SaveToFile(const FileName: String)", [](D& self, TvsMethodHelper& c) {
        self.SaveToFile(StrArg(c, 0));
        return NoResult();
    });
    Method<D>(*document, "procedure LoadFromFile(const FileName: String)", [](D& self, TvsMethodHelper& c) {
        self.LoadFromFile(StrArg(c, 0));
        return NoResult();
    });
    ReadProperty<D>(*document, "Root", "TvsXMLItem", [](D& self) { return Obj(self.Root()); });
}

} // namespace

// Records an object about to be stored in a string list. Nil needs no entry. Assigning through the
// index replaces an earlier entry, which matters when a new object occupies the address of one
// that is gone: the entry then carries the new object's handle.
TObject* RememberListObject(TObject* object)
{
    if (object)
        ListObjects()[object] = HandleOfObject(object);
    return object;
}

// Resolves an address read from a string list. One with no entry in the table, such as nil or an
// object that C++ code put into the list, is returned unchanged; for the others the recorded
// handle decides.
TObject* ScriptListObject(TObject* stored)
{
    auto it = ListObjects().find(stored);
    if (it == ListObjects().end())
        return stored;
    TObject* live = ObjectOfHandle(it->second);
    if (!live)
        ListObjects().erase(it);
    return live;
}

// Chooses the encoding by validity alone. Plain ASCII is valid UTF-8 and stays as it is. The bytes
// D0 96 are valid too and are kept as U+0416, while a lone C6 is not and becomes that same letter
// through Windows-1251.
std::string ScriptTextOf(const std::string& bytes)
{
    return IsValidUtf8(bytes) ? bytes : ScriptCp1251ToUtf8(bytes);
}

namespace vs_iclassesrtti {

// All the work happens in this constructor, which fills the given script and stores nothing in the
// module by itself.
TFunctions::TFunctions(TvsScript& script)
{
    // The open modes and the share modes occupy different bits, so a script can combine them:
    // fmOpenReadWrite or fmShareDenyWrite is 2 or 32, which is 34. The soFrom values must match
    // the cases in SeekOriginOf.
    static const struct {
        const char* Name;
        int32_t Value;
    } constants[] = {
        { "fmCreate", 65535 },         { "fmOpenRead", 0 },         { "fmOpenWrite", 1 },
        { "fmOpenReadWrite", 2 },      { "fmShareExclusive", 16 },  { "fmShareDenyWrite", 32 },
        { "fmShareDenyNone", 64 },     { "soFromBeginning", 0 },    { "soFromCurrent", 1 },
        { "soFromEnd", 2 },
    };
    for (const auto& c : constants)
        script.AddConst(c.Name, "Integer", TVariant(c.Value));
    script.AddEnum("TDuplicates", "dupIgnore, dupAccept, dupError");
    script.AddEnum("TPrinterOrientation", "poPortrait, poLandscape");

    // The object classes come first because the classes of the other four functions name TObject
    // or TPersistent as a parent. In this order each class is added after its parent.
    AddObjectClasses(script);
    AddList(script);
    AddStrings(script);
    AddStreams(script);
    AddXML(script);
}

} // namespace vs_iclassesrtti
