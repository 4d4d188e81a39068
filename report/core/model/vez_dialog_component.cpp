/*
 * Shows a non-visual component as an icon of fixed size with its name below, and stores where that
 * icon stands. The constructor and Draw both set the size, so a width or height given in between
 * does not last past the next painting. Position is the only geometry kept: DefineProperties
 * writes it as whole pixels and reads it back through the ordinary setters.
 */
#include "report/core/model/vez_dialog_component.h"

#include "platform/core/property_reader.h"
#include "platform/core/property_writer.h"
#include "platform/gdi/canvas.h"
#include "platform/gui/image_list.h"
#include "report/core/registry/design_registries.h"
#include "report/core/text/engine_resources.h"

#include <cmath>
#include <typeindex>

namespace {

// The image of the object's own class in the engine's object images, as
// the designer lists it; -1 when the class has none.
int RegisteredImage(const TObject& object)
{
    TvezObjectCollection& objects = vezObjects();
    const std::type_index own(typeid(object));
    for (int i = 0; i < objects.GetCount(); ++i) {
        const TvezObjectItem* item = objects.GetObjectItem(i);
        // The types must be equal, so a descendant does not take its ancestor's image. An entry
        // without a class is skipped before its type is asked for.
        if (!item->ObjectClass.IsNull() && item->ObjectClass.GetTypeIndex() == own)
            return item->ImageIndex;
    }
    return -1;
}

// Rounds to the nearest whole number, halves away from zero: 10.5 gives 11 and -10.5 gives -11.
int Whole(Extended value) { return static_cast<int>(std::lround(static_cast<double>(value))); }

}

TvezDialogComponent::TvezDialogComponent(TComponent* AOwner)
    : TvezReportComponent(AOwner)
{
    // Clears this one style bit and keeps the others the base has set.
    SetObjectStyle(GetObjectStyle() & ~csPreviewVisible);
    SetWidth(vezDialogComponentSize);
    SetHeight(vezDialogComponentSize);
}

TvezDialogComponent::~TvezDialogComponent() = default;

void TvezDialogComponent::Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    (void)scaleX;
    (void)scaleY;
    (void)offsetX;
    (void)offsetY;
    SetWidth(vezDialogComponentSize);
    SetHeight(vezDialogComponentSize);
    const int left = Whole(GetLeft());
    const int top = Whole(GetTop());
    TRect box { left, top, left + vezDialogComponentSize, top + vezDialogComponentSize };
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(clBtnFace);
    canvas.FillRect(box);
    // A raised edge: light outer and highlight inner on the top and left,
    // dark outer and shadow inner on the right and bottom.
    TRect edge = box;
    // Frame3D shrinks the rectangle it is given, so the second frame falls just inside the first.
    // It works on a copy because box is needed again for the name.
    Frame3D(canvas, edge, cl3DLight, cl3DDkShadow, 1);
    Frame3D(canvas, edge, clBtnHighlight, clBtnShadow, 1);

    int image = RegisteredImage(*this);
    TImageList* images = vezResources().GetObjectImages();
    if (image >= 0 && images && image < images->GetCount())
        images->Draw(canvas, left + 6, top + 6, image);

    TFont& font = canvas.GetFont();
    font.SetName("Tahoma");
    font.SetSize(8);
    font.SetColor(clBlack);
    font.SetStyle(0);
    canvas.GetBrush().SetColor(clWindow);
    const std::string& name = GetName();
    const int textWidth = canvas.TextWidth(name);
    // A name 48 pixels wide starts 10 left of the icon and ends 10 past its right edge; one 8 wide
    // starts 10 inside it.
    canvas.TextOut(left - (textWidth - vezDialogComponentSize) / 2, box.Bottom + 4, name);
}

void TvezDialogComponent::DefineProperties(TFiler& filer)
{
    TvezReportComponent::DefineProperties(filer);
    // The condition governs writing only; the readers are there either way, so a stored position
    // can still be loaded.
    const bool inReport = GetReport() != nullptr;
    filer.DefineProperty(
        "pLeft", [this](TReader& reader) { SetLeft(reader.ReadInteger()); },
        [this](TWriter& writer) { writer.WriteInteger(Whole(GetLeft())); }, inReport);
    filer.DefineProperty(
        "pTop", [this](TReader& reader) { SetTop(reader.ReadInteger()); },
        [this](TWriter& writer) { writer.WriteInteger(Whole(GetTop())); }, inReport);
}
