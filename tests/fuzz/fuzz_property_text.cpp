/*
 * Gives the input as typed text to thirteen property editors, one after another, each bound to a
 * fresh object with known starting values. The property tables supply the binding: the editor's
 * position picks the property, whose getter and setter reach one of the object's two fields. A
 * refused text must leave the shown value as it was; an accepted one must survive being shown and
 * entered again. A broken rule traps.
 */
#include "report/output/export/vez_standard_editors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// One property of each typed kind the standard editors convert text for.
class TTyped final : public TObject {
public:
    int64_t Ord { 0 };
    Extended Float { 0 };
    int64_t GetOrd() const { return Ord; }
    void SetOrd(int64_t v) { Ord = v; }
    Extended GetFloat() const { return Float; }
    void SetFloat(Extended v) { Float = v; }
};

// The set type and the enumeration property are both built from this single static description, so
// they agree on the member names.
const TTypeInfo& Members()
{
    static const TTypeInfo element = EnumTypeInfo("TMember", { "mbA", "mbB", "mbC" });
    return element;
}

// Every ordinal kind works on the same Ord field; only the type description differs.
TPropInfo Ordinal(const TTypeInfo& type)
{
    return MakeProperty("Ord", type, &TTyped::GetOrd, &TTyped::SetOrd);
}

}

// Typed text reaches every editor: it is taken or refused, never half
// taken, and a value's own text gives the same text back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TTypeInfo set = SetTypeInfo("TMembers", Members());
    // Order matters: entry i belongs to editor i below, so a new ordinal editor needs its entry at
    // the same place, before the float editors.
    static const TPropInfo ordinals[] = { Ordinal(IntegerTypeInfo()), Ordinal(CharTypeInfo()), Ordinal(Members()),
        Ordinal(set), Ordinal(ColorTypeInfo()), Ordinal(IntegerTypeInfo()), Ordinal(ModalResultTypeInfo()),
        Ordinal(ShortCutTypeInfo()), Ordinal(CursorTypeInfo()) };
    static const TPropInfo floats[] = { MakeProperty("Float", DoubleTypeInfo(), &TTyped::GetFloat, &TTyped::SetFloat),
        MakeProperty("Float", DateTimeTypeInfo(), &TTyped::GetFloat, &TTyped::SetFloat),
        MakeProperty("Float", DateTypeInfo(), &TTyped::GetFloat, &TTyped::SetFloat),
        MakeProperty("Float", TimeTypeInfo(), &TTyped::GetFloat, &TTyped::SetFloat) };
    std::unique_ptr<TvezPropertyEditor> editors[] = { std::make_unique<TvezIntegerProperty>(nullptr),
        std::make_unique<TvezCharProperty>(nullptr), std::make_unique<TvezEnumProperty>(nullptr),
        std::make_unique<TvezSetElementProperty>(nullptr), std::make_unique<TvezColorProperty>(nullptr),
        std::make_unique<TvezFontCharsetProperty>(nullptr), std::make_unique<TvezModalResultProperty>(nullptr),
        std::make_unique<TvezShortCutProperty>(nullptr), std::make_unique<TvezCursorProperty>(nullptr),
        std::make_unique<TvezFloatProperty>(nullptr), std::make_unique<TvezDateTimeProperty>(nullptr),
        std::make_unique<TvezDateProperty>(nullptr), std::make_unique<TvezTimeProperty>(nullptr) };
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < std::size(editors); ++i) {
        TTyped object;
        object.Ord = 3;
        object.Float = 1.5;
        TvezPropertyEditor& editor = *editors[i];
        // Past the nine ordinals the index starts again in the float table: editor 9 gets
        // floats[0], editor 12 gets floats[3].
        editor.AddInstance(&object, i < std::size(ordinals) ? &ordinals[i] : &floats[i - std::size(ordinals)]);
        std::string before = editor.GetValue();
        try {
            editor.SetValue(text);
        } catch (const Exception&) {
            if (editor.GetValue() != before)
                __builtin_trap();
            continue;
        }
        std::string shown = editor.GetValue();
        // Outside the try block, so an editor that refuses its own text ends the run with an
        // uncaught exception. Texts are compared, not values, so precision lost in display is no
        // failure.
        editor.SetValue(shown);
        if (editor.GetValue() != shown)
            __builtin_trap();
    }
    return 0;
}
