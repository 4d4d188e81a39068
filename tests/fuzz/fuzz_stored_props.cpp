// Arbitrary bytes as the settings a form's stored properties are read back
// from (section "Main" and the sections of its lists and collections): two
// components with a published property of every kind, and more
// "Component.Property" entries as the values of section "Entries". The
// properties loaded, stored, loaded into fresh components and stored again
// give the same text: what a store reads back it writes as it read it.
#include "platform/core/exception.h"
#include "platform/core/integer_text.h"
#include "platform/ini/ini_file.h"
#include "tests/widgets/stored_sample.h"
#include "widgets/kit_props_storage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// No file: the settings stay in memory.
constexpr const char* NoFile = "/nonexistent/vesk-fuzz/props.ini";

// Entries taken from the input beyond the fixed ones.
constexpr int MaxEntries = 16;

// Lists and collections of more items than a run has time for are passed
// over: the largest count the storage takes has a test of its own.
constexpr int MaxFuzzedCount = 100;

const char* const SampleProperties[] = { "Number", "Letter", "WideLetter", "Align", "Flag", "Styles", "Ratio",
    "Amount", "Precise", "Caption", "Data", "Big", "Lines", "Items", "Buddy", "Node" };

// Two sample components of an owner named as a form.
struct TSamples {
    TSamples()
    {
        Owner.SetName("Form1");
        (new TSampleComponent(&Owner))->SetName("Sample1");
        (new TSampleComponent(&Owner))->SetName("Sample2");
    }
    TComponent Owner { nullptr };
};

// The entries' properties of fresh samples read from one store and written
// to another, as a form's storage does; the text written. A value the file
// cannot hold (a list line read with a lone carriage return in it) is
// refused by the file, as a form's storage never hands it one: refused is
// set, and the text is not compared.
std::string LoadAndStore(TMemIniFile& from, const TStringList& entries, bool& refused)
{
    TSamples samples;
    TMemIniFile to(NoFile);
    TPropsStorage storage;
    storage.SetSection("Main");
    storage.OnReadString = [&](const std::string& s, const std::string& i, const std::string& d) {
        return from.ReadString(s, i, d);
    };
    storage.OnWriteString = [&](const std::string& s, const std::string& i, const std::string& v) {
        try {
            to.WriteString(s, i, v);
        } catch (const EInvalidOperation&) {
            refused = true;
        }
    };
    storage.OnEraseSection = [&](const std::string& s) { to.EraseSection(s); };
    TStringList list;
    list.Assign(entries);
    UpdateStoredList(&samples.Owner, &list, true);
    storage.LoadObjectsProps(&samples.Owner, list);
    storage.StoreObjectsProps(&samples.Owner, list);
    return to.GetText();
}

// A stored count, as the storage reads it (blanks around taken off), above
// what a run takes.
bool TooManyItems(TMemIniFile& settings)
{
    for (const std::string& section : settings.ReadSections())
        for (const std::string& name : settings.ReadSection(section)) {
            if (name.size() < 5 || !SameAsciiText(std::string_view(name).substr(name.size() - 5), "count"))
                continue;
            const std::string value = settings.ReadString(section, name, "");
            std::string_view text = value;
            while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
                text.remove_prefix(1);
            while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
                text.remove_suffix(1);
            int count = 0;
            if (TryReadInteger(text, count) && count > MaxFuzzedCount)
                return true;
        }
    return false;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSampleComponent::Publish();
    TMemIniFile settings(NoFile);
    settings.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (TooManyItems(settings))
        return 0;
    TStringList entries;
    for (const char* sample : { "Sample1", "Sample2" })
        for (const char* property : SampleProperties)
            entries.Add(std::string(sample) + "." + property);
    int taken = 0;
    for (const std::string& name : settings.ReadSection("Entries"))
        if (taken++ < MaxEntries)
            entries.Add(settings.ReadString("Entries", name, ""));
    bool refused = false;
    TMemIniFile first(NoFile);
    first.SetText(LoadAndStore(settings, entries, refused));
    const std::string stored = first.GetText();
    if (LoadAndStore(first, entries, refused) != stored && !refused)
        __builtin_trap();
    return 0;
}
