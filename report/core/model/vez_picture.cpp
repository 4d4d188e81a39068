/*
 * Holds one picture, fills it from an assignment, a data field or a linked file, and paints it in
 * the view's rectangle. A change FPicture reports through OnChange reaches PictureChanged, which
 * refits an auto-sized view and marks the picture as new. Diff later hands a marked picture to the
 * report and writes the image index. Draw only reads this state.
 */
#include "report/core/model/vez_picture.h"

#include "platform/core/file_io.h"
#include "platform/core/stream.h"
#include "platform/gdi/picture.h"
#include "platform/gui/image_list.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/text/engine_resources.h"
#include "report/core/text/vez_images.h"

TvezPictureView::TvezPictureView(TComponent* AOwner)
    : TvezView(AOwner)
    , FPicture(std::make_unique<TPicture>())
{
    SetColor(clWhite);
    SetObjectStyle(GetObjectStyle() & ~csDefaultDiff);
    // The handler captures this, so it must not outlive the view; the destructor takes it off.
    FPicture->OnChange = [this](TObject* sender) { PictureChanged(sender); };
}

// The picture is destroyed after this body, so a change it reports on its way out would otherwise
// reach a view already being taken apart.
TvezPictureView::~TvezPictureView() { FPicture->OnChange = nullptr; }

std::string TvezPictureView::GetDescription() const { return vezResources().Get("obPicture"); }

// An empty picture leaves the size as it was; the flag is kept, and the view is fitted when a
// picture arrives.
void TvezPictureView::SetAutoSize(bool value)
{
    FAutoSize = value;
    if (value && !FPicture->Empty()) {
        // A picture's size is taken whatever the designer's restrictions
        // say.
        const TvezRestrictions restrictions = GetRestrictions();
        SetRestrictions(0);
        TvezComponent::SetWidth(FPicture->GetWidth());
        TvezComponent::SetHeight(FPicture->GetHeight());
        SetRestrictions(restrictions);
    }
}

void TvezPictureView::SetPicture(const TPicture& picture) { FPicture->Assign(&picture); }

void TvezPictureView::PictureChanged(TObject* sender)
{
    (void)sender;
    // Setting the flag to its own value is no idle call: it fits the view to the new picture if
    // auto-size is on.
    SetAutoSize(FAutoSize);
    FPictureChanged = true;
}

// Returns 0 once the picture is loaded; otherwise clears it and returns vezInvalidPictureResult.
uint32_t TvezPictureView::LoadPictureFromStream(TStream& stream)
{
    const int64_t size = stream.GetSize();
    // The size is checked before the buffer is allocated; exactly MaxPictureFileSize bytes still
    // pass.
    if (size <= 0 || static_cast<uint64_t>(size) > MaxPictureFileSize) {
        FPicture->Clear();
        return vezInvalidPictureResult;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    // A stream that has just been written to stands at its end, so reading starts over from 0.
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), size);
    switch (DetectPicture(bytes).Kind) {
    case TPictureKind::Bitmap:
    case TPictureKind::Jpeg:
    case TPictureKind::Metafile:
    case TPictureKind::EnhMetafile:
    case TPictureKind::Drawing:
    case TPictureKind::Icon:
        FPicture->LoadFromBytes(bytes, GetName());
        return 0;
    default:
        FPicture->Clear();
        return vezInvalidPictureResult;
    }
}

// A file link wins over a data field: with both set, the field is not read.
void TvezPictureView::GetData()
{
    TvezView::GetData();
    if (FFileLink.empty()) {
        // A blob field's bytes; a field of another kind leaves the picture.
        if (IsDataField() && GetDataSet()->IsBlobField(GetDataField())) {
            TMemoryStream stream;
            // An empty blob has size 0 and clears the picture, so the previous row's picture does
            // not linger.
            GetDataSet()->AssignBlobTo(GetDataField(), &stream);
            LoadPictureFromStream(stream);
        }
        return;
    }
    const std::string fileName = FFileLink.find('[') != std::string::npos ? ExpandVariables(FFileLink) : FFileLink;
    // Only a regular file is read: a FIFO or a device would block the
    // build or never end, so it counts as missing.
    if (FileKindOf(fileName) == TFileKind::Regular)
        FPicture->LoadFromFile(fileName);
    else
        FPicture->Clear();
}

std::string TvezPictureView::Diff(const TvezComponent* other)
{
    // Without a report the mark stays set, and a later Diff tries again. The hand-over comes
    // before ImageIndex is written, so an index changed by it gets into the text.
    if (FPictureChanged) {
        if (TvezReportLink* report = GetReport()) {
            report->AddPicture(this);
            FPictureChanged = false;
        }
    }
    std::string delta = " " + TvezView::Diff(other);
    vezDiffEntry(delta, "ImageIndex", std::to_string(FImageIndex));
    return delta;
}

void TvezPictureView::Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY)
{
    BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
    DrawBackground();
    TRect r = Rect(GetX(), GetY(), GetX1(), GetY1());
    const int dx = GetDX();
    const int dy = GetDY();
    const int width = FPicture->GetWidth();
    const int height = FPicture->GetHeight();
    // A picture without pixels draws nothing: its size divides below.
    if (!FPicture->Empty() && width > 0 && height > 0) {
        if (FStretched) {
            // The smaller ratio wins, so the whole picture fits. A 200 x 100 picture in a 100 x
            // 100 view has kx 0.5 and ky 1: the height becomes 50, and centring moves it down by
            // 25.
            if (FKeepAspectRatio) {
                const Extended kx = static_cast<Extended>(dx) / width;
                const Extended ky = static_cast<Extended>(dy) / height;
                if (ky > kx)
                    r.Bottom = r.Top + vezDeviceRound(height * kx);
                else
                    r.Right = r.Left + vezDeviceRound(width * ky);
                if (FCenter) {
                    const int shiftX = (dx - r.Width()) / 2;
                    const int shiftY = (dy - r.Height()) / 2;
                    r = Rect(r.Left + shiftX, r.Top + shiftY, r.Right + shiftX, r.Bottom + shiftY);
                }
            }
            vezDrawGraphic(canvas, r, FPicture.get(), GetIsPrinting());
        } else {
            // At its own scaled size the picture may be larger than the view, so it is clipped to
            // it. The clip is restored before the frame is drawn.
            canvas.SaveClip();
            canvas.IntersectClipRect(r);
            const int w = vezDeviceRound(width * scaleX);
            const int h = vezDeviceRound(height * scaleY);
            // A larger picture gives a negative shift: 140 wide in 100 moves left by 20 and loses
            // the same on both sides.
            if (FCenter) {
                r.Left += (dx - w) / 2;
                r.Top += (dy - h) / 2;
            }
            r.Right = r.Left + w;
            r.Bottom = r.Top + h;
            vezDrawGraphic(canvas, r, FPicture.get(), GetIsPrinting());
            canvas.RestoreClip();
        }
    } else if (GetIsDesigning()) {
        if (TImageList* images = vezResources().GetObjectImages())
            images->Draw(canvas, GetX() + 1, GetY() + 2, 3);
    }
    // Drawn last, so the picture does not cover the frame.
    DrawFrame();
}
