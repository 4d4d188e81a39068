/*
 * Registers the drawing classes, colour constants and enumerations with a script, and publishes
 * properties of fonts, pens, brushes and canvases in the platform's property lists. TFunctions is
 * the entry point: it has the properties published once per process, then adds constants, types
 * and classes to the script it was given, ancestors before the classes that name them. Script
 * calls arrive in the lambdas, which fetch their arguments by index from the TvsMethodHelper and
 * pass them to the platform object. Reading a bitmap's Canvas records which bitmap the canvas
 * belongs to, and Pixels depends on that process-wide record.
 */
#include "report/script/bridges/graphics_rtti.h"

#include "report/script/bridges/bridge_members.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/graphic.h"
#include "platform/gdi/graphics_objects.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/picture.h"
#include "platform/rtti/published.h"

#include <mutex>
#include <optional>
#include <unordered_map>

using namespace vs_bridge;

namespace {

// The colour names scripts know, with their values as 32-bit patterns: a
// system colour is 0x80000000 plus its index, which an Integer holds as a
// negative number, so that a colour read back from a property equals its
// constant.
void AddColors(TvsScript& script)
{
    // The blue byte stands above the green and the red one: clMaroon, 128 or 0x000080, is half
    // red, and clNavy, 8388608 or 0x800000, is half blue.
    static const struct {
        const char* Name;
        uint32_t Value;
    } colors[] = {
        { "clBlack", 0 },          { "clMaroon", 128 },       { "clGreen", 32768 },     { "clOlive", 32896 },
        { "clNavy", 8388608 },     { "clPurple", 8388736 },   { "clTeal", 8421376 },    { "clGray", 8421504 },
        { "clSilver", 12632256 },  { "clRed", 255 },          { "clLime", 65280 },      { "clYellow", 65535 },
        { "clBlue", 16711680 },    { "clFuchsia", 16711935 }, { "clAqua", 16776960 },   { "clWhite", 16777215 },
    };
    for (const auto& c : colors)
        script.AddConst(c.Name, "Integer", TVariant(static_cast<int32_t>(c.Value)));
    // The position in this list is the system colour's index, so an entry inserted or moved
    // changes the values of the names behind it. clWindow stands at 5 and becomes 0x80000005,
    // which a script sees as -2147483643.
    static const char* const system[] = {
        "clScrollBar",   "clBackground",    "clActiveCaption", "clInactiveCaption", "clMenu",
        "clWindow",      "clWindowFrame",   "clMenuText",      "clWindowText",      "clCaptionText",
        "clActiveBorder", "clInactiveBorder", "clAppWorkSpace", "clHighlight",      "clHighlightText",
        "clBtnFace",     "clBtnShadow",     "clGrayText",      "clBtnText",         "clInactiveCaptionText",
        "clBtnHighlight", "cl3DDkShadow",   "cl3DLight",       "clInfoText",        "clInfoBk",
    };
    for (uint32_t i = 0; i < std::size(system); ++i)
        script.AddConst(system[i], "Integer", TVariant(static_cast<int32_t>(0x80000000u + i)));
    // As 0x1FFFFFFF this is positive and lies above 0xFFFFFF, so it equals no colour of the two
    // tables.
    script.AddConst("clNone", "Integer", TVariant(int32_t { 536870911 }));
}

// Keeps the low 32 bits of the script's number, which turns the negative Integer of a system
// colour back into its pattern: -2147483643 becomes 0x80000005. The same colour given as the
// positive 2147483653 ends in the same value.
TColor ColorOf(const TVariant& value) { return static_cast<TColor>(static_cast<uint32_t>(value.AsInt64())); }

// The pen modes by their script ordinals (pmBlack 0 ... pmNotXor 15); the
// drawing layer draws copy, not, xor and not-xor.
TPenMode PenModeOf(int32_t mode)
{
    // Ordinals outside these three cases, out-of-range ones included, fall back to copy instead of
    // raising an error. The numbers must match the order of the names that TFunctions registers
    // for TPenMode.
    switch (mode) {
    case 3: return pmNot;
    case 14: return pmXor;
    case 15: return pmNotXor;
    default: return pmCopy;
    }
}

// The inverse of PenModeOf for the four modes drawn. A mode that was replaced does not come back:
// a script that sets pmMerge (10) gets pmCopy and reads 4.
int32_t PenModeOrdinal(TPenMode mode)
{
    switch (mode) {
    case pmNot: return 3;
    case pmXor: return 14;
    case pmNotXor: return 15;
    default: return 4;
    }
}

// Fonts may have their properties published already (by the report model,
// with the stored rules of its template format): those are kept.
template<typename T>
void PublishIfMissing(TPropInfo info)
{
    // The name alone decides, compared exactly; type and accessors of the known property are not
    // looked at. The first publisher therefore wins, and a second call with the same name changes
    // nothing.
    for (const TPropInfo* known : GetPropList(TClassRef::Of<T>()))
        if (known->Name == info.Name)
            return;
    PublishProperty(std::move(info));
}

// Wraps typed getters and setters in the untyped accessors of a property record, with the value
// widened to 64 bits. Setters receive the number as it came, so range checks belong in the lambda
// given as set. Without deflt the record's Default stays empty, which differs from a default of 0.
template<typename T, typename G, typename S>
void PublishOrd(const std::string& name, const TTypeInfo& type, G get, S set, std::optional<int64_t> deflt = {})
{
    TPropInfo info = Prop<T>(name, type);
    info.GetOrd = [get](const TObject* o) -> int64_t { return get(*dynamic_cast<const T*>(o)); };
    info.SetOrd = [set](TObject* o, int64_t v) { set(*dynamic_cast<T*>(o), v); };
    info.Default = deflt;
    PublishIfMissing<T>(std::move(info));
}

// The counterpart of ColorOf for published properties, whose setters get a plain 64-bit number
// instead of a variant. It drops the upper half in the same way, so signed and unsigned forms of a
// colour give one value.
TColor Color32(int64_t v) { return static_cast<TColor>(static_cast<uint32_t>(v)); }

// Property lists belong to the classes and not to a script, so this runs once however many scripts
// are created. With call_once a second thread waits until the list is complete, and a run that
// ends in an exception is tried again by the next caller.
void PublishGraphicsProperties()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The font's properties in the order, types and stored rules the
        // template format gives them, whichever of the two publishes first.
        static const TTypeInfo charset = IntegerSubTypeInfo("TFontCharset");
        // The element type has to exist before the set type built over it. The order of the names
        // gives the bits of the set, fsBold being bit 0 and fsStrikeOut bit 3.
        static const TTypeInfo styleElement
            = EnumTypeInfo("TFontStyle", { "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" });
        static const TTypeInfo styles = SetTypeInfo("TFontStyles", styleElement);
        // A charset is one byte, so higher bits are cut off and not clamped: 460 becomes 204.
        PublishOrd<TFont>("Charset", charset, [](const TFont& f) { return f.GetCharset(); },
                          [](TFont& f, int64_t v) { f.SetCharset(static_cast<int>(v & 0xFF)); }, 1);
        PublishOrd<TFont>("Color", ColorTypeInfo(), [](const TFont& f) { return f.GetColor(); },
                          [](TFont& f, int64_t v) { f.SetColor(Color32(v)); });
        // Negative heights are valid and must pass, so the bounds are symmetric. Clamping in 64
        // bits before the cast keeps a huge number from wrapping into an int of another sign.
        PublishOrd<TFont>("Height", IntegerTypeInfo(), [](const TFont& f) { return f.GetHeight(); },
                          [](TFont& f, int64_t v) { f.SetHeight(static_cast<int>(std::clamp<int64_t>(v, -4096, 4096))); });
        // PublishOrd covers ordinal values only, so the string property fills in GetStr and SetStr
        // by hand.
        TPropInfo name = Prop<TFont>("Name", StringTypeInfo());
        name.GetStr = [](const TObject* o) { return dynamic_cast<const TFont*>(o)->GetName(); };
        name.SetStr = [](TObject* o, const std::string& v) { dynamic_cast<TFont*>(o)->SetName(v); };
        PublishIfMissing<TFont>(std::move(name));
        TPropInfo size = Prop<TFont>("Size", IntegerTypeInfo());
        size.GetOrd = [](const TObject* o) -> int64_t { return dynamic_cast<const TFont*>(o)->GetSize(); };
        size.SetOrd = [](TObject* o, int64_t v) {
            dynamic_cast<TFont*>(o)->SetSize(static_cast<int>(std::clamp<int64_t>(v, -4096, 4096)));
        };
        // Size is there to be read and set but is marked as not stored, while Height above carries
        // no such mark. It is built by hand because PublishOrd has no way to pass that flag on.
        PublishIfMissing<TFont>(std::move(size).Stored(false));
        // The mask keeps the four style bits: bold with underline is 1 + 4 = 5, and a value of 21
        // is cut to 5 as well.
        PublishOrd<TFont>("Style", styles, [](const TFont& f) { return f.GetStyle(); },
                          [](TFont& f, int64_t v) { f.SetStyle(static_cast<TFontStyles>(v & 0x0F)); }, 0);
        PublishOrd<TPen>("Color", ColorTypeInfo(), [](const TPen& p) { return p.GetColor(); },
                         [](TPen& p, int64_t v) { p.SetColor(Color32(v)); });
        PublishOrd<TPen>("Width", IntegerTypeInfo(), [](const TPen& p) { return p.GetWidth(); },
                         [](TPen& p, int64_t v) { p.SetWidth(static_cast<int>(std::clamp<int64_t>(v, 0, 1000))); });
        // The bounds are the first and last ordinal of TPenStyle as registered in TFunctions,
        // psSolid 0 and psInsideFrame 6. A new style needs both places changed, or it is clamped
        // to psInsideFrame.
        PublishOrd<TPen>("Style", IntegerTypeInfo(), [](const TPen& p) { return p.GetStyle(); },
                         [](TPen& p, int64_t v) { p.SetStyle(static_cast<TPenStyle>(std::clamp<int64_t>(v, 0, 6))); });
        // Pen modes are translated in both directions and not cast, since the platform's constants
        // need not have the script's ordinals.
        PublishOrd<TPen>("Mode", IntegerTypeInfo(), [](const TPen& p) { return PenModeOrdinal(p.GetMode()); },
                         [](TPen& p, int64_t v) { p.SetMode(PenModeOf(static_cast<int32_t>(v))); });
        PublishOrd<TBrush>("Color", ColorTypeInfo(), [](const TBrush& b) { return b.GetColor(); },
                           [](TBrush& b, int64_t v) { b.SetColor(Color32(v)); });
        // Eight brush styles, bsSolid 0 to bsDiagCross 7; a larger number becomes 7.
        PublishOrd<TBrush>("Style", IntegerTypeInfo(), [](const TBrush& b) { return b.GetStyle(); },
                           [](TBrush& b, int64_t v) { b.SetStyle(static_cast<TBrushStyle>(std::clamp<int64_t>(v, 0, 7))); });
        // Publishes an object of the canvas by address, so a change made through Canvas.Font acts
        // on the font the canvas draws with. The const_cast is needed because GetObject receives a
        // const object while the lambdas call their getters on a non-const canvas. No object
        // setter is given here.
        auto sub = [](auto get, const char* name, const TTypeInfo& type) {
            TPropInfo info = Prop<TCanvas>(name, type);
            info.GetObject = [get](const TObject* o) -> TObject* { return &get(*const_cast<TCanvas*>(dynamic_cast<const TCanvas*>(o))); };
            PublishIfMissing<TCanvas>(std::move(info));
        };
        sub([](TCanvas& c) -> TObject& { return c.GetFont(); }, "Font", ClassTypeInfo<TFont>());
        sub([](TCanvas& c) -> TObject& { return c.GetPen(); }, "Pen", ClassTypeInfo<TPen>());
        sub([](TCanvas& c) -> TObject& { return c.GetBrush(); }, "Brush", ClassTypeInfo<TBrush>());
    });
}

// The bitmaps whose canvases a script reached, by the canvas: the pixels of
// a canvas are its bitmap's.
std::unordered_map<TObjectHandle, TObjectHandle>& CanvasBitmaps()
{
    // One map for the process, made on first use and shared by the scripts. It holds handles
    // instead of pointers, so an entry has to be resolved again before the bitmap is used.
    static std::unordered_map<TObjectHandle, TObjectHandle> bitmaps;
    return bitmaps;
}

// Finds the bitmap behind a canvas for Pixels. The entry is written when a script reads the
// bitmap's Canvas property, so a canvas obtained in another way, such as a TMetafileCanvas made by
// the script, has none. A missing entry and a handle that yields no TBitmap end in the same script
// error.
TBitmap& BitmapOf(TCanvas& canvas)
{
    auto it = CanvasBitmaps().find(HandleOfObject(&canvas));
    auto* bitmap = it == CanvasBitmaps().end() ? nullptr : dynamic_cast<TBitmap*>(ObjectOfHandle(it->second));
    if (!bitmap)
        throw EvsScriptError("TCanvas.Pixels: the canvas draws on no bitmap");
    return *bitmap;
}

// The graphic argument of Draw and StretchDraw, drawn stretched onto r: a
// bitmap (which is no graphic of the platform's) or any graphic.
void DrawGraphicArg(TCanvas& canvas, TvsMethodHelper& c, int index, const char* member, const TRect* stretched,
                    int x, int y)
{
    // Fetched as a plain TObject because TBitmap and TGraphic share no graphic base here; asking
    // for a TGraphic would shut bitmaps out. Nil is reported first, so the casts below work on a
    // real object and the class error can name it.
    TObject* graphic = ObjArg<TObject>(c, index);
    if (!graphic)
        RaiseNilObject(member, "TCanvas");
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) {
        if (stretched)
            canvas.StretchDraw(*stretched, *bitmap);
        else
            canvas.Draw(x, y, *bitmap);
        return;
    }
    auto* other = dynamic_cast<TGraphic*>(graphic);
    if (!other)
        RaiseWrongClass(member, "TGraphic", graphic);
    // Other graphics are drawn through StretchDraw in both cases. For Draw the rectangle has the
    // graphic's own size: one of 30 by 40 at (10, 20) fills (10, 20, 40, 60), which leaves it
    // unscaled.
    canvas.StretchDraw(stretched ? *stretched : Rect(x, y, x + other->GetWidth(), y + other->GetHeight()), *other);
}

// Registers TCanvas with its drawing methods and the Pixels property. Argument indexes follow the
// declaration strings, so a parameter added to a string shifts the numbers used in its lambda.
void AddCanvas(TvsScript& script)
{
    TvsClassVariable* canvas = script.AddClass(TClassRef::Of<TCanvas>(), "TPersistent");
    Factory<TCanvas>(canvas);
    using C = TCanvas;
    Constructor<C>(*canvas, "constructor Create", [](C&, TvsMethodHelper&) {});
    Method<C>(*canvas, "procedure Draw(X, Y: Integer; Graphic: TGraphic)", [](C& self, TvsMethodHelper& c) {
        DrawGraphicArg(self, c, 2, "Draw", nullptr, IntArg(c, 0), IntArg(c, 1));
        return NoResult();
    });
    Method<C>(*canvas, "procedure Ellipse(X1, Y1, X2, Y2: Integer)", [](C& self, TvsMethodHelper& c) {
        self.Ellipse(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3));
        return NoResult();
    });
    Method<C>(*canvas, "procedure LineTo(X, Y: Integer)", [](C& self, TvsMethodHelper& c) {
        self.LineTo(IntArg(c, 0), IntArg(c, 1));
        return NoResult();
    });
    Method<C>(*canvas, "procedure MoveTo(X, Y: Integer)", [](C& self, TvsMethodHelper& c) {
        self.MoveTo(IntArg(c, 0), IntArg(c, 1));
        return NoResult();
    });
    Method<C>(*canvas, "procedure Rectangle(X1, Y1, X2, Y2: Integer)", [](C& self, TvsMethodHelper& c) {
        self.Rectangle(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3));
        return NoResult();
    });
    Method<C>(*canvas, "procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)", [](C& self, TvsMethodHelper& c) {
        self.RoundRect(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3), IntArg(c, 4), IntArg(c, 5));
        return NoResult();
    });
    Method<C>(*canvas, "procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)", [](C& self, TvsMethodHelper& c) {
        // The four corners are arguments 0 to 3, which puts the graphic at index 4. The zeros
        // passed as x and y go unused once a rectangle is given.
        const TRect r = Rect(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3));
        DrawGraphicArg(self, c, 4, "StretchDraw", &r, 0, 0);
        return NoResult();
    });
    Method<C>(*canvas, "function TextHeight(const Text: string): Integer",
              [](C& self, TvsMethodHelper& c) { return int32_t { self.TextHeight(StrArg(c, 0)) }; });
    Method<C>(*canvas, "procedure TextOut(X, Y: Integer; const Text: string)", [](C& self, TvsMethodHelper& c) {
        self.TextOut(IntArg(c, 0), IntArg(c, 1), StrArg(c, 2));
        return NoResult();
    });
    Method<C>(*canvas, "function TextWidth(const Text: string): Integer",
              [](C& self, TvsMethodHelper& c) { return int32_t { self.TextWidth(StrArg(c, 0)) }; });
    IndexProperty<TCanvas>(
        *canvas, "Pixels", "Integer, Integer", "TColor",
        [](TCanvas& canvas, TvsMethodHelper& c, bool write) {
            // The bitmap is looked up even for a write, which goes through the canvas, because its
            // width and height set the valid range.
            TBitmap& self = BitmapOf(canvas);
            int x = IntArg(c, 0), y = IntArg(c, 1);
            // Valid coordinates run from 0 to the size less one: in a bitmap 100 wide, 99 passes
            // and 100 raises the error, for reading and writing alike.
            if (x < 0 || y < 0 || x >= self.GetWidth() || y >= self.GetHeight())
                throw ERangeError("Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the bitmap");
            if (!write)
                return TVariant(static_cast<int32_t>(self.GetPixel(x, y)));
            // A pixel is written as a filled square of one by one, since right and bottom edges
            // are exclusive: pixel (3, 4) is Rect(3, 4, 4, 5). The fill uses the brush, so its
            // colour is borrowed and put back, otherwise later shapes would be filled with the
            // pixel's colour. The new value follows the two indexes as parameter 2.
            TColor saved = canvas.GetBrush().GetColor();
            canvas.GetBrush().SetColor(ColorOf(c.GetVParam(2)));
            canvas.FillRect(Rect(x, y, x + 1, y + 1));
            canvas.GetBrush().SetColor(saved);
            return NoResult();
        },
        false);
}

// Sizes a script gives are bounded like the sizes read from files.
int32_t SizeOf(const TVariant& v) { return std::clamp(IntValue(v), 0, 10000); }

void AddGraphics(TvsScript& script)
{
    // Every graphic is made as one of its kinds: the constructor runs the
    // kind's own (a TGraphic alone has none).
    TvsClassVariable* graphic = script.AddClass(TClassRef::Of<TGraphic>(), "TPersistent");
    using G = TGraphic;
    Constructor<G>(*graphic, "constructor Create", [](G&, TvsMethodHelper&) {});
    Method<G>(*graphic, "procedure LoadFromFile(const Filename: string)", [](G& self, TvsMethodHelper& c) {
        self.LoadFromFile(StrArg(c, 0));
        return NoResult();
    });
    Method<G>(*graphic, "procedure SaveToFile(const Filename: string)", [](G& self, TvsMethodHelper& c) {
        self.SaveToFile(StrArg(c, 0));
        return NoResult();
    });
    // SizeOf bounds what the script assigns: -5 becomes 0 and 20000 becomes 10000, without an
    // error.
    Property<G>(
        *graphic, "Height", "Integer", [](G& self) { return int32_t { self.GetHeight() }; },
        [](G& self, const TVariant& v) { self.SetHeight(SizeOf(v)); });
    Property<G>(
        *graphic, "Width", "Integer", [](G& self) { return int32_t { self.GetWidth() }; },
        [](G& self, const TVariant& v) { self.SetWidth(SizeOf(v)); });

    Factory<TMetafile>(script.AddClass(TClassRef::Of<TMetafile>(), "TGraphic"));

    TvsClassVariable* metafileCanvas = script.AddClass(TClassRef::Of<TMetafileCanvas>(), "TCanvas");
    if (metafileCanvas) {
        // A metafile canvas cannot be built without its metafile, so it is created from the
        // constructor's arguments and not by a plain factory. The constructor registered below has
        // an empty body because the object is complete by then.
        metafileCanvas->SetArgFactory([](TvsMethodHelper& c) -> TObject* {
            TMetafile* metafile = ObjArg<TMetafile>(c, 0);
            if (!metafile)
                throw EvsScriptError("TMetafileCanvas.Create: no metafile to record on");
            return new TMetafileCanvas(*metafile, IntArg(c, 1));
        });
        Constructor<TMetafileCanvas>(*metafileCanvas,
                                     "constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)",
                                     [](TMetafileCanvas&, TvsMethodHelper&) {});
    }
}

void AddBitmaps(TvsScript& script)
{
    // A bitmap is no graphic of the platform's; scripts see it as one.
    TvsClassVariable* bitmap = script.AddClass(TClassRef::Of<TBitmap>(), "TGraphic");
    Factory<TBitmap>(bitmap);
    using B = TBitmap;
    Constructor<B>(*bitmap, "constructor Create", [](B&, TvsMethodHelper&) {});
    // The file and size members are registered again for TBitmap, since those of TGraphic work on
    // a TGraphic reference, which a bitmap cannot give.
    Method<B>(*bitmap, "procedure LoadFromFile(const Filename: string)", [](B& self, TvsMethodHelper& c) {
        self.LoadFromFile(StrArg(c, 0));
        return NoResult();
    });
    Method<B>(*bitmap, "procedure SaveToFile(const Filename: string)", [](B& self, TvsMethodHelper& c) {
        self.SaveToFile(StrArg(c, 0));
        return NoResult();
    });
    Property<B>(
        *bitmap, "Height", "Integer", [](B& self) { return int32_t { self.GetHeight() }; },
        [](B& self, const TVariant& v) { self.SetHeight(SizeOf(v)); });
    Property<B>(
        *bitmap, "Width", "Integer", [](B& self) { return int32_t { self.GetWidth() }; },
        [](B& self, const TVariant& v) { self.SetWidth(SizeOf(v)); });
    // Each read records the pair of canvas and bitmap before the canvas is handed out. An
    // expression such as Bmp.Canvas.Pixels[0, 0] therefore finds its entry in BitmapOf; without
    // this line Pixels would raise its error.
    ReadProperty<B>(*bitmap, "Canvas", "TCanvas", [](B& self) {
        CanvasBitmaps()[HandleOfObject(&self.GetCanvas())] = HandleOfObject(&self);
        return Obj(&self.GetCanvas());
    });
    TvsClassVariable* picture = script.AddClass(TClassRef::Of<TPicture>(), "TPersistent");
    Factory<TPicture>(picture);
    Method<TPicture>(*picture, "procedure LoadFromFile(const Filename: string)", [](TPicture& self, TvsMethodHelper& c) {
        self.LoadFromFile(StrArg(c, 0));
        return NoResult();
    });
    Method<TPicture>(*picture, "procedure SaveToFile(const Filename: string)", [](TPicture& self, TvsMethodHelper& c) {
        self.SaveToFile(StrArg(c, 0));
        return NoResult();
    });
    // Width and Height of a picture have no setters, unlike those of graphics and bitmaps.
    ReadProperty<TPicture>(*picture, "Height", "Integer", [](TPicture& self) { return int32_t { self.GetHeight() }; });
    ReadProperty<TPicture>(*picture, "Width", "Integer", [](TPicture& self) { return int32_t { self.GetWidth() }; });
}

} // namespace

namespace vs_igraphicsrtti {

// Fills one script. The enumeration strings define the ordinals that the clamps, the style mask
// and the pen mode functions above rely on, so their order must not change alone. TCanvas comes
// before TMetafileCanvas, and TGraphic before TBitmap, because the later classes name the earlier
// ones as ancestors.
TFunctions::TFunctions(TvsScript& script)
{
    PublishGraphicsProperties();
    AddColors(script);
    script.AddEnumSet("TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeout");
    script.AddEnum("TFontPitch", "fpDefault, fpVariable, fpFixed");
    script.AddEnum("TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame");
    script.AddEnum("TPenMode", "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
                               "pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor");
    script.AddEnum("TBrushStyle", "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross");
    for (TvsClassVariable* cls : { script.AddClass(TClassRef::Of<TFont>(), "TPersistent"),
                                   script.AddClass(TClassRef::Of<TPen>(), "TPersistent"),
                                   script.AddClass(TClassRef::Of<TBrush>(), "TPersistent") })
        if (cls)
            cls->AddConstructor("constructor Create", TvsCallMethodNewEvent([](TObject* instance, const TClassRef&,
                                                                              const std::string&, TvsMethodHelper&) {
                                    // The instance exists already when the constructor runs; it is
                                    // noted as made by a script and returned as the result.
                                    NoteScriptMade(instance);
                                    return Obj(instance);
                                }));
    // Looked up again by name, as the loop above keeps no pointers; a class that is not found gets
    // no factory.
    if (TvsClassVariable* font = script.FindClass("TFont"))
        font->SetFactory([] { return new TFont(); });
    if (TvsClassVariable* pen = script.FindClass("TPen"))
        pen->SetFactory([] { return new TPen(); });
    if (TvsClassVariable* brush = script.FindClass("TBrush"))
        brush->SetFactory([] { return new TBrush(); });
    AddCanvas(script);
    AddGraphics(script);
    AddBitmaps(script);
}

} // namespace vs_igraphicsrtti
