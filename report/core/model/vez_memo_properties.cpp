/*
 * Publishes the properties of the three text view classes by name and then registers those
 * classes. TMemoProperties holds the descriptions the classes share: its methods take their
 * accessors from TvezCustomMemoView and publish for whichever class is in Owner. The three Publish
 * functions call these methods, mixed with the general vezPublish helpers, in the order the
 * properties are to be listed. vezRegisterMemoClasses runs them once per process, while
 * vezPublishMemoProperties lets another class publish a chosen few of the same properties by name.
 */
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_publish.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace {

using vezPublish::As;
using vezPublish::Owned;
using vezPublish::OwnedObject;
using M = TvezCustomMemoView;

// Built on the first call and shared afterwards, so HAlign has one type description whichever
// class publishes it. The names stand in value order: haLeft is 0, the default HAlign is published
// with.
const TTypeInfo& HAlignTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TvezHAlign", { "haLeft", "haRight", "haCenter", "haBlock" });
    return info;
}

// Same scheme as HAlignTypeInfo; vaTop comes first and so is the default 0 of VAlign.
const TTypeInfo& VAlignTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TvezVAlign", { "vaTop", "vaBottom", "vaCenter" });
    return info;
}

// Decides whether Highlight is stored. A condition of blanks, tabs or line breaks counts as none,
// just like an empty one, because find_first_not_of then returns npos.
bool HasCondition(const TObject* o)
{
    const std::string& condition = As<M>(o)->GetHighlight().GetCondition();
    return condition.find_first_not_of(" \t\r\n") != std::string::npos;
}

// The properties both kinds of text object show, each published by the
// kind that shows it, in its place of the list.
struct TMemoProperties {
    // The class the properties are published for. It may differ from M, but its objects must be M
    // objects, since the accessors are members of M.
    TClassRef Owner;

    // Puts Owner on a description made from M's accessors; without this step the description would
    // not carry the class being published.
    void Add(TPropInfo info) const { PublishProperty(Owned(std::move(info), Owner)); }
    // The default is passed on as an ordinal, so true becomes 1 and false 0.
    void Flag(const char* name, bool (M::*get)() const, void (M::*set)(bool), bool byDefault) const
    {
        Add(MakeProperty(name, BooleanTypeInfo(), get, set).WithDefault(byDefault ? 1 : 0));
    }
    // A float written when it is not its default.
    void Number(const char* name, Extended (M::*get)() const, void (M::*set)(Extended), Extended byDefault) const
    {
        // The lambda is kept in the description and runs after this method has returned, so it
        // captures get and byDefault by value. The comparison is exact: with a default of 2, a
        // GapX of 2 is left out and 2.5 is written.
        Add(MakeProperty(name, ExtendedTypeInfo(), get, set).StoredIf([get, byDefault](const TObject* o) {
            return (As<M>(o)->*get)() != byDefault;
        }));
    }
    void AutoWidth() const { Flag("AutoWidth", &M::GetAutoWidth, &M::SetAutoWidth, false); }
    void AllowExpressions() const { Flag("AllowExpressions", &M::GetAllowExpressions, &M::SetAllowExpressions, true); }
    void AllowHTMLTags() const { Flag("AllowHTMLTags", &M::GetAllowHTMLTags, &M::SetAllowHTMLTags, false); }
    void CharSpacing() const { Number("CharSpacing", &M::GetCharSpacing, &M::SetCharSpacing, 0); }
    void Clipped() const { Flag("Clipped", &M::GetClipped, &M::SetClipped, true); }
    void DisplayFormat() const
    {
        // OwnedObject takes Owner itself, so the result goes straight to PublishProperty and not
        // through Add.
        PublishProperty(OwnedObject("DisplayFormat", Owner, &M::GetDisplayFormat, &M::SetDisplayFormat));
    }
    void ExpressionDelimiters() const
    {
        // Only the exact text "[,]" is left out. Any other spelling, even "[, ]" with a blank, is
        // stored.
        Add(MakeProperty("ExpressionDelimiters", StringTypeInfo(), &M::GetExpressionDelimiters,
            &M::SetExpressionDelimiters)
                .StoredIf([](const TObject* o) { return As<M>(o)->GetExpressionDelimiters() != "[,]"; }));
    }
    // The link is typed as M, the common base, so it is not limited to TvezMemoView targets.
    void FlowTo() const { Add(MakeProperty("FlowTo", ClassTypeInfo<M>(), &M::GetFlowTo, &M::SetFlowTo)); }
    void GapX() const { Number("GapX", &M::GetGapX, &M::SetGapX, 2); }
    void GapY() const { Number("GapY", &M::GetGapY, &M::SetGapY, 1); }
    void HAlign() const { Add(MakeProperty("HAlign", HAlignTypeInfo(), &M::GetHAlign, &M::SetHAlign).WithDefault(0)); }
    void HideZeros() const { Flag("HideZeros", &M::GetHideZeros, &M::SetHideZeros, false); }
    void Highlight() const
    {
        // Storing depends on the condition alone: a highlight with a blank condition is left out
        // whatever its other settings are.
        PublishProperty(OwnedObject("Highlight", Owner, &M::GetHighlight, &M::SetHighlight).StoredIf(HasCondition));
    }
    void LineSpacing() const { Number("LineSpacing", &M::GetLineSpacing, &M::SetLineSpacing, 2); }
    void Memo() const { PublishProperty(OwnedObject("Memo", Owner, &M::GetMemo, &M::SetMemo)); }
    void ParagraphGap() const { Number("ParagraphGap", &M::GetParagraphGap, &M::SetParagraphGap, 0); }
    void Rotation() const
    {
        Add(MakeProperty("Rotation", IntegerTypeInfo(), &M::GetRotation, &M::SetRotation).WithDefault(0));
    }
    void RTLReading() const { Flag("RTLReading", &M::GetRTLReading, &M::SetRTLReading, false); }
    void Style() const
    {
        // Filled in by hand with a pair of string lambdas in place of MakeProperty. Prop already
        // receives Owner, so Add is not needed, and no default or storing condition is attached
        // here.
        TPropInfo style = vezPublish::Prop(Owner, "Style", StringTypeInfo());
        style.GetStr = [](const TObject* o) { return As<M>(o)->GetStyle(); };
        style.SetStr = [](TObject* o, const std::string& v) { As<M>(o)->SetStyle(v); };
        PublishProperty(std::move(style));
    }
    void SuppressRepeated() const { Flag("SuppressRepeated", &M::GetSuppressRepeated, &M::SetSuppressRepeated, false); }
    void Underlines() const { Flag("Underlines", &M::GetUnderlines, &M::SetUnderlines, false); }
    void WordBreak() const { Flag("WordBreak", &M::GetWordBreak, &M::SetWordBreak, false); }
    void WordWrap() const { Flag("WordWrap", &M::GetWordWrap, &M::SetWordWrap, true); }
    void Wysiwyg() const { Flag("Wysiwyg", &M::GetWysiwyg, &M::SetWysiwyg, true); }
    void VAlign() const { Add(MakeProperty("VAlign", VAlignTypeInfo(), &M::GetVAlign, &M::SetVAlign).WithDefault(0)); }
};

// Publishes for the common base the properties that neither of the two lists below repeats.
void PublishCustomMemo()
{
    const TClassRef custom = TClassRef::Of<M>();
    TMemoProperties p { custom };
    p.Flag("FirstParaBreak", &M::GetFirstParaBreak, &M::SetFirstParaBreak, false);
    p.Flag("LastParaBreak", &M::GetLastParaBreak, &M::SetLastParaBreak, false);
    vezPublish::Cursor(custom);
    vezPublish::TagStr(custom);
    vezPublish::URL(custom);
}

// The order of the calls is the order of publishing, so a new property belongs at its place in the
// list and not simply at the end. VAlign comes last here, after Wysiwyg.
void PublishMemo()
{
    const TClassRef memo = TClassRef::Of<TvezMemoView>();
    TMemoProperties p { memo };
    p.AutoWidth();
    p.AllowExpressions();
    p.AllowHTMLTags();
    vezPublish::BrushStyle(memo);
    p.CharSpacing();
    p.Clipped();
    vezPublish::Color(memo);
    vezPublish::DataField(memo);
    vezPublish::DataSet(memo);
    p.DisplayFormat();
    p.ExpressionDelimiters();
    p.FlowTo();
    vezPublish::FontObject(memo);
    vezPublish::Frame(memo);
    p.GapX();
    p.GapY();
    p.HAlign();
    p.HideZeros();
    p.Highlight();
    p.LineSpacing();
    p.Memo();
    p.ParagraphGap();
    vezPublish::ParentFont(memo);
    p.Rotation();
    p.RTLReading();
    p.Style();
    p.SuppressRepeated();
    p.Underlines();
    p.WordBreak();
    p.WordWrap();
    p.Wysiwyg();
    p.VAlign();
}

// A shorter list than PublishMemo: among others it has no data field, data set, expression
// settings or FlowTo. The order differs too, with WordWrap after VAlign.
void PublishSysMemo()
{
    const TClassRef sys = TClassRef::Of<TvezSysMemoView>();
    TMemoProperties p { sys };
    p.AutoWidth();
    vezPublish::BrushStyle(sys);
    p.CharSpacing();
    vezPublish::Color(sys);
    p.DisplayFormat();
    vezPublish::FontObject(sys);
    vezPublish::Frame(sys);
    p.GapX();
    p.GapY();
    p.HAlign();
    p.HideZeros();
    p.Highlight();
    p.Memo();
    vezPublish::ParentFont(sys);
    p.Rotation();
    p.RTLReading();
    p.Style();
    p.SuppressRepeated();
    p.VAlign();
    p.WordWrap();
}

}

// Publishes the named properties for owner, in the order of names. A name without a row throws
// std::logic_error, and the names before it stay published: { "Memo", "GapX" } publishes Memo and
// then throws, as GapX has no row. A name given twice is published twice. The objects of owner
// must derive from TvezCustomMemoView.
void vezPublishMemoProperties(const TClassRef& owner, std::initializer_list<std::string_view> names)
{
    const TMemoProperties p { owner };
    // The rows capture p and owner by reference. That holds because the table is local and is
    // destroyed before either of them. A property that is to be available by name needs a row
    // here.
    const std::pair<std::string_view, std::function<void()>> table[] = {
        { "AllowExpressions", [&] { p.AllowExpressions(); } },
        { "AutoWidth", [&] { p.AutoWidth(); } },
        { "DataField", [&] { vezPublish::DataField(owner); } },
        { "DataSet", [&] { vezPublish::DataSet(owner); } },
        { "DisplayFormat", [&] { p.DisplayFormat(); } },
        { "ExpressionDelimiters", [&] { p.ExpressionDelimiters(); } },
        { "FlowTo", [&] { p.FlowTo(); } },
        { "Frame", [&] { vezPublish::Frame(owner); } },
        { "HAlign", [&] { p.HAlign(); } },
        { "HideZeros", [&] { p.HideZeros(); } },
        { "Memo", [&] { p.Memo(); } },
        { "ParentFont", [&] { vezPublish::ParentFont(owner); } },
        { "RTLReading", [&] { p.RTLReading(); } },
        { "SuppressRepeated", [&] { p.SuppressRepeated(); } },
        { "VAlign", [&] { p.VAlign(); } },
        { "WordWrap", [&] { p.WordWrap(); } },
    };
    for (std::string_view name : names) {
        auto it = std::find_if(std::begin(table), std::end(table), [&](const auto& row) { return row.first == name; });
        if (it == std::end(table))
            throw std::logic_error("No text object property " + std::string(name) + " to publish");
        it->second();
    }
}

// May be called repeatedly and from several threads; the work runs once and later calls return at
// once. If it throws, std::call_once leaves the flag unset and the next call starts again from the
// top.
void vezRegisterMemoClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The view classes come first, ahead of the text classes handled below.
        vezRegisterViewClasses();
        PublishCustomMemo();
        PublishMemo();
        PublishSysMemo();
        // Registration waits until all three property lists are published, so no class is
        // registered with its list half filled. The base class goes first.
        for (const TClassRef& c : { TClassRef::Of<TvezCustomMemoView>(), TClassRef::Of<TvezMemoView>(),
                                    TClassRef::Of<TvezSysMemoView>() })
            RegisterClass(c);
    });
}
