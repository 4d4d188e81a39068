/*
 * Builds a record for each published property, with its name, type, accessors and a default or
 * stored test, and hands it to PublishProperty so that objects can be read and written by property
 * name. What TvezView publishes holds for every view, while colour, cursor, frame, data and text
 * properties are added class by class through the vezPublish helpers, which file TvezView's
 * accessors under the class that asks. The type descriptions are local statics because the records
 * keep pointers to them. vezRegisterViewClasses runs everything once, properties first and class
 * names last.
 */
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_highlight.h"
#include "platform/gdi/picture.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_publish.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_view.h"

#include <mutex>

namespace {

using vezPublish::As;
using vezPublish::OwnedObject;


// Returns a reference to a local static, since a property record keeps the address of its type for
// as long as the program runs; a temporary would leave it dangling.
const TTypeInfo& FrameStyleTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo(
        "TvezFrameStyle", { "fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble" });
    return info;
}

const TTypeInfo& FrameTypesTypeInfo()
{
    // Static like the set described from it, so the element description lives as long as the
    // set's, whatever SetTypeInfo keeps of it.
    static const TTypeInfo element = EnumTypeInfo("TvezFrameType", { "ftLeft", "ftRight", "ftTop", "ftBottom" });
    static const TTypeInfo info = SetTypeInfo("TvezFrameTypes", element);
    return info;
}

const TTypeInfo& ShiftModeTypeInfo()
{
    // The names follow the order of the enum's declaration: smAlways is value 1 and stands second.
    // A value added to TvezShiftMode needs its name at the same place here, or the names after it
    // shift.
    static const TTypeInfo info = EnumTypeInfo("TvezShiftMode", { "smDontShift", "smAlways", "smWhenOverlapped" });
    return info;
}

const TTypeInfo& StretchModeTypeInfo()
{
    // Kept in the order of TvezStretchMode as well; the default of 0 given to StretchMode is the
    // first name, smDontStretch.
    static const TTypeInfo info
        = EnumTypeInfo("TvezStretchMode", { "smDontStretch", "smActualHeight", "smMaxHeight" });
    return info;
}

const TTypeInfo& ShapeKindTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TvezShapeKind", { "skRectangle", "skRoundRectangle", "skEllipse",
        "skTriangle", "skDiamond", "skDiagonal1", "skDiagonal2" });
    return info;
}

const TTypeInfo& FormatKindTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TvezFormatKind", { "fkText", "fkNumeric", "fkDateTime", "fkBoolean" });
    return info;
}

const TTypeInfo& BrushStyleTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TBrushStyle",
        { "bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross" });
    return info;
}

// A copy of the string type under another name: the kind stays that of a string, so the value is
// handled as text while the type name tells an event from a plain string. It is returned by value,
// so the caller must keep it in a static before a record may point to it.
TTypeInfo StringTypeNamed(const std::string& name)
{
    TTypeInfo info = StringTypeInfo();
    info.Name = name;
    return info;
}

const TTypeInfo& PreviewClickEventTypeInfo()
{
    static const TTypeInfo info = StringTypeNamed("TvezPreviewClickEvent");
    return info;
}

void PublishFrame()
{
    using L = TvezFrameLine;
    // Whether a line's colour, style or width is stored is asked of the line itself, not compared
    // with a fixed default here.
    PublishProperty(MakeProperty("Color", ColorTypeInfo(), &L::GetColor, &L::SetColor)
                        .StoredIf([](const TObject* o) { return As<L>(o)->IsColorStored(); }));
    PublishProperty(MakeProperty("Style", FrameStyleTypeInfo(), &L::GetStyle, &L::SetStyle)
                        .StoredIf([](const TObject* o) { return As<L>(o)->IsStyleStored(); }));
    PublishProperty(MakeProperty("Width", ExtendedTypeInfo(), &L::GetWidth, &L::SetWidth)
                        .StoredIf([](const TObject* o) { return As<L>(o)->IsWidthStored(); }));

    using F = TvezFrame;
    PublishProperty(MakeProperty("Color", ColorTypeInfo(), &F::GetColor, &F::SetColor).WithDefault(0));
    PublishProperty(MakeProperty("DropShadow", BooleanTypeInfo(), &F::GetDropShadow, &F::SetDropShadow).WithDefault(0));
    PublishProperty(MakeProperty("ShadowColor", ColorTypeInfo(), &F::GetShadowColor, &F::SetShadowColor).WithDefault(0));
    // Widths are fractional, so the usual value is compared in a test instead of being given as a
    // whole-number default: 4 counts as not stored, 4.5 as stored. The frame's Width does the same
    // with 1.
    PublishProperty(MakeProperty("ShadowWidth", ExtendedTypeInfo(), &F::GetShadowWidth, &F::SetShadowWidth)
                        .StoredIf([](const TObject* o) { return As<F>(o)->GetShadowWidth() != 4; }));
    PublishProperty(MakeProperty("Style", FrameStyleTypeInfo(), &F::GetStyle, &F::SetStyle).WithDefault(0));
    // The default 0 is the empty set, a frame with no side chosen.
    PublishProperty(MakeProperty("Typ", FrameTypesTypeInfo(), &F::GetTyp, &F::SetTyp).WithDefault(0));
    PublishProperty(MakeProperty("Width", ExtendedTypeInfo(), &F::GetWidth, &F::SetWidth)
                        .StoredIf([](const TObject* o) { return As<F>(o)->GetWidth() != 1; }));
    // The four sides are nested objects with properties of their own, the ones published for
    // TvezFrameLine above.
    const TClassRef frame = TClassRef::Of<F>();
    PublishProperty(OwnedObject("LeftLine", frame, &F::GetLeftLine, &F::SetLeftLine));
    PublishProperty(OwnedObject("TopLine", frame, &F::GetTopLine, &F::SetTopLine));
    PublishProperty(OwnedObject("RightLine", frame, &F::GetRightLine, &F::SetRightLine));
    PublishProperty(OwnedObject("BottomLine", frame, &F::GetBottomLine, &F::SetBottomLine));
}

// Publishes a text field of TvezReportComponent as an event property. The record is filled in by
// hand because the field has no getter or setter for MakeProperty. Its address is kept, so type
// must outlive the record, as the static descriptions do.
void PublishEvent(const TClassRef& owner, const std::string& name, const TTypeInfo& type,
                  std::string TvezReportComponent::*field)
{
    TPropInfo info;
    info.Name = name;
    info.Kind = type.Kind;
    info.Type = &type;
    info.Owner = owner;
    // The member pointer is captured by value, so both accessors still work after this call
    // returns. The object is cast to TvezReportComponent, where the field lives, although the
    // property is filed under owner.
    info.GetStr = [field](const TObject* o) { return As<TvezReportComponent>(o)->*field; };
    info.SetStr = [field](TObject* o, const std::string& v) { As<TvezReportComponent>(o)->*field = v; };
    PublishProperty(std::move(info));
}

// Publishes what all views share. BrushStyle, Color, Cursor, Frame, the data link, TagStr and URL
// are left out, so that each concrete class shows just those it asks for.
void PublishView()
{
    using V = TvezView;
    const TClassRef view = TClassRef::Of<V>();
    PublishProperty(MakeProperty("Align", vezAlignTypeInfo(), &V::GetAlign, &V::SetAlign).WithDefault(0));
    // The default has to equal the value a new view starts with (FPrintable is true), because a
    // property left out as default keeps that starting value when the object is read back. The
    // same rule ties ShiftMode to smAlways.
    PublishProperty(MakeProperty("Printable", BooleanTypeInfo(), &V::GetPrintable, &V::SetPrintable).WithDefault(1));
    PublishProperty(MakeProperty("ShiftMode", ShiftModeTypeInfo(), &V::GetShiftMode, &V::SetShiftMode)
                        .WithDefault(static_cast<int>(TvezShiftMode::smAlways)));
    vezPublish::Bounds(view);
    vezPublish::GroupIndex(view);
    vezPublish::Restrictions(view);
    vezPublish::Visible(view);
    PublishEvent(view, "OnAfterData", vezNotifyEventTypeInfo(), &TvezReportComponent::OnAfterData);
    PublishEvent(view, "OnAfterPrint", vezNotifyEventTypeInfo(), &TvezReportComponent::OnAfterPrint);
    PublishEvent(view, "OnBeforePrint", vezNotifyEventTypeInfo(), &TvezReportComponent::OnBeforePrint);
    PublishEvent(view, "OnPreviewClick", PreviewClickEventTypeInfo(), &TvezReportComponent::OnPreviewClick);

    using S = TvezStretcheable;
    // Filed with the accessors of TvezStretcheable, so views that cannot grow do not show it.
    PublishProperty(MakeProperty("StretchMode", StretchModeTypeInfo(), &S::GetStretchMode, &S::SetStretchMode)
                        .WithDefault(0));
}

}

namespace vezPublish {

// The properties a concrete view shows of its base, as it needs them.
TPropInfo Owned(TPropInfo info, const TClassRef& owner)
{
    // The accessors belong to TvezView, but the record goes under the class passed in; left under
    // TvezView, the property would appear on every view. Returning the record lets callers chain a
    // default onto it.
    info.Owner = owner;
    return info;
}

void BrushStyle(const TClassRef& owner)
{
    // bsSolid here and clTransparent for Color below repeat the initial values of FBrushStyle and
    // FColor; change them together.
    PublishProperty(Owned(MakeProperty("BrushStyle", BrushStyleTypeInfo(), &TvezView::GetBrushStyle,
                                       &TvezView::SetBrushStyle), owner).WithDefault(bsSolid));
}

void Color(const TClassRef& owner)
{
    PublishProperty(Owned(MakeProperty("Color", ColorTypeInfo(), &TvezView::GetColor, &TvezView::SetColor), owner)
                        .WithDefault(clTransparent));
}

void Cursor(const TClassRef& owner)
{
    // SetCursor keeps 16 bits, so cursor numbers range from -32768 to 32767.
    PublishProperty(
        Owned(MakeProperty("Cursor", CursorTypeInfo(), &TvezView::GetCursor, &TvezView::SetCursor), owner)
            .WithDefault(0));
}

void DataField(const TClassRef& owner)
{
    PublishProperty(
        Owned(MakeProperty("DataField", StringTypeInfo(), &TvezView::GetDataField, &TvezView::SetDataField), owner));
}

// DataSet, the source by reference, and DataSetName, its UserName.
void DataSet(const TClassRef& owner)
{
    TPropInfo source = Owned(MakeProperty("DataSet", ClassTypeInfo<TvezDataSet>(), &TvezView::GetDataSet,
                                          &TvezView::SetDataSet), owner);
    PublishProperty(std::move(source));
    // The name is published beside the reference because it holds even without a source:
    // GetDataSetName then returns the stored name, so the link is still written and can be looked
    // up again.
    PublishProperty(Owned(MakeProperty("DataSetName", StringTypeInfo(), &TvezView::GetDataSetName,
                                       &TvezView::SetDataSetName), owner));
}

void Frame(const TClassRef& owner)
{
    // SetFrame copies into the frame the view already owns, so setting the property does not
    // replace the object and references from GetFrame stay valid.
    PublishProperty(OwnedObject("Frame", owner, &TvezView::GetFrame, &TvezView::SetFrame));
}

void TagStr(const TClassRef& owner)
{
    PublishProperty(Owned(MakeProperty("TagStr", StringTypeInfo(), &TvezView::GetTagStr, &TvezView::SetTagStr), owner));
}

void URL(const TClassRef& owner)
{
    PublishProperty(Owned(MakeProperty("URL", StringTypeInfo(), &TvezView::GetURL, &TvezView::SetURL), owner));
}

}

namespace {

using vezPublish::BrushStyle;
using vezPublish::Color;
using vezPublish::Cursor;
using vezPublish::DataField;
using vezPublish::DataSet;
using vezPublish::Frame;
using vezPublish::TagStr;
using vezPublish::URL;
using vezPublish::Owned;

// Curve and Shape use accessors of TvezShapeView itself and need no change of owner; the rest
// comes from TvezView through the helpers.
void PublishShape()
{
    using S = TvezShapeView;
    const TClassRef shape = TClassRef::Of<S>();
    BrushStyle(shape);
    Color(shape);
    Cursor(shape);
    PublishProperty(MakeProperty("Curve", IntegerTypeInfo(), &S::GetCurve, &S::SetCurve).WithDefault(0));
    Frame(shape);
    PublishProperty(MakeProperty("Shape", ShapeKindTypeInfo(), &S::GetShape, &S::SetShape).WithDefault(0));
    TagStr(shape);
    URL(shape);
}

void PublishLine()
{
    // TagStr goes to the base class, so every line class derived from TvezCustomLineView shows it;
    // the arrows, Frame and Diagonal go to TvezLineView alone.
    TagStr(TClassRef::Of<TvezCustomLineView>());
    using L = TvezCustomLineView;
    const TClassRef line = TClassRef::Of<TvezLineView>();
    // Moves accessors of TvezCustomLineView under TvezLineView. It captures line by reference,
    // which is fine because it is used only inside this function.
    auto own = [&](TPropInfo info) { return Owned(std::move(info), line); };
    PublishProperty(own(MakeProperty("ArrowEnd", BooleanTypeInfo(), &L::GetArrowEnd, &L::SetArrowEnd)).WithDefault(0));
    PublishProperty(
        own(MakeProperty("ArrowLength", IntegerTypeInfo(), &L::GetArrowLength, &L::SetArrowLength)).WithDefault(20));
    PublishProperty(
        own(MakeProperty("ArrowSolid", BooleanTypeInfo(), &L::GetArrowSolid, &L::SetArrowSolid)).WithDefault(0));
    PublishProperty(
        own(MakeProperty("ArrowStart", BooleanTypeInfo(), &L::GetArrowStart, &L::SetArrowStart)).WithDefault(0));
    PublishProperty(
        own(MakeProperty("ArrowWidth", IntegerTypeInfo(), &L::GetArrowWidth, &L::SetArrowWidth)).WithDefault(5));
    Frame(line);
    PublishProperty(own(MakeProperty("Diagonal", BooleanTypeInfo(), &L::GetDiagonal, &L::SetDiagonal)).WithDefault(0));
}

void PublishPicture()
{
    using P = TvezPictureView;
    const TClassRef picture = TClassRef::Of<P>();
    Cursor(picture);
    PublishProperty(MakeProperty("AutoSize", BooleanTypeInfo(), &P::GetAutoSize, &P::SetAutoSize).WithDefault(0));
    PublishProperty(MakeProperty("Center", BooleanTypeInfo(), &P::GetCenter, &P::SetCenter).WithDefault(0));
    DataField(picture);
    DataSet(picture);
    Frame(picture);
    PublishProperty(MakeProperty("FileLink", StringTypeInfo(), &P::GetFileLink, &P::SetFileLink));
    // GetIsImageIndexStored gives the object a say beside the default of 0, since whether an index
    // is worth storing depends on its state.
    PublishProperty(MakeProperty("ImageIndex", IntegerTypeInfo(), &P::GetImageIndex, &P::SetImageIndex)
                        .WithDefault(0)
                        .StoredIf([](const TObject* o) { return As<P>(o)->GetIsImageIndexStored(); }));
    // True is the default, so it is the value false that gets stored; Stretched works the same
    // way.
    PublishProperty(
        MakeProperty("KeepAspectRatio", BooleanTypeInfo(), &P::GetKeepAspectRatio, &P::SetKeepAspectRatio)
            .WithDefault(1));
    // The image can be large, and the object decides through GetIsPictureStored whether its data
    // is stored with it.
    PublishProperty(OwnedObject("Picture", picture, &P::GetPicture, &P::SetPicture)
                        .StoredIf([](const TObject* o) { return As<P>(o)->GetIsPictureStored(); }));
    PublishProperty(MakeProperty("Stretched", BooleanTypeInfo(), &P::GetStretched, &P::SetStretched).WithDefault(1));
    TagStr(picture);
    URL(picture);
}

void PublishHighlightAndFormat()
{
    using H = TvezHighlight;
    PublishProperty(MakeProperty("Active", BooleanTypeInfo(), &H::GetActive, &H::SetActive).WithDefault(0));
    PublishProperty(MakeProperty("Color", ColorTypeInfo(), &H::GetColor, &H::SetColor).WithDefault(clTransparent));
    PublishProperty(MakeProperty("Condition", StringTypeInfo(), &H::GetCondition, &H::SetCondition));
    // The font is a nested object, published with the highlight as its owner.
    PublishProperty(OwnedObject("Font", TClassRef::Of<H>(), &H::GetFont, &H::SetFont));

    using F = TvezFormat;
    PublishProperty(
        MakeProperty("DecimalSeparator", StringTypeInfo(), &F::GetDecimalSeparator, &F::SetDecimalSeparator));
    PublishProperty(MakeProperty("FormatStr", StringTypeInfo(), &F::GetFormatStr, &F::SetFormatStr));
    // 0 is fkText, the first name of FormatKindTypeInfo.
    PublishProperty(MakeProperty("Kind", FormatKindTypeInfo(), &F::GetKind, &F::SetKind).WithDefault(0));
}

}

void vezRegisterViewClasses()
{
    static std::once_flag once;
    // Callers on other threads wait until the first run has finished, then skip it. If a step
    // throws, the flag stays unset and the next call starts again from the first step.
    std::call_once(once, [] {
        vezRegisterComponentProperties();
        PublishFrame();
        PublishView();
        PublishShape();
        PublishLine();
        PublishPicture();
        PublishHighlightAndFormat();
        // Enters the classes that can be created by name. TvezView, TvezStretcheable and
        // TvezCustomLineView have published properties but are not entered here, as they serve as
        // bases.
        for (const TClassRef& c : { TClassRef::Of<TvezFrame>(), TClassRef::Of<TvezFrameLine>(),
                                    TClassRef::Of<TvezHighlight>(), TClassRef::Of<TvezFormat>(),
                                    TClassRef::Of<TvezShapeView>(), TClassRef::Of<TvezLineView>(),
                                    TClassRef::Of<TvezPictureView>() })
            RegisterClass(c);
    });
}
