#pragma once

#include "platform/core/component.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/picture_format.h"

#include <memory>
#include <string>
#include <string_view>

class QImage;
class TStream;
struct TDrawing;

// What a picture is drawn for. On a printer page a stretched picture is
// resampled smoothly; on the screen its pixels are repeated or left out, as
// fast drawing wants.
enum class TPictureOutput { Screen, Printer };

// A picture of a report: a bitmap, JPEG, icon or metafile from a template,
// a file or a blob field, or a metafile this program recorded (a TMetafile
// assigned to it). It keeps the bytes it was loaded from, so saving writes
// them back unchanged. Windows metafiles are checked and measured but not
// rendered: they draw as a placeholder frame; a recorded metafile is played
// stretched.
class TPicture final : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TPictureKind GetKind() const { return FKind; }
    bool Empty() const { return FKind == TPictureKind::None; }
    // In pixels; a metafile's size is in screen pixels (96 to the inch).
    int GetWidth() const { return FSize.cx; }
    int GetHeight() const { return FSize.cy; }
    // The bytes the picture was loaded from.
    const std::string& GetBytes() const { return FBytes; }
    // The pixels of a bitmap, JPEG or icon (ARGB32 for an icon); a null
    // image for a metafile or an empty picture.
    const QImage& Image() const;

    // Loads a picture of a kind DetectPicture finds, after the blob field's
    // header where there is one (the bytes kept are the picture's own). On
    // any error the picture stays as it was and EInvalidGraphic says what
    // is wrong with the picture named sourceName.
    void LoadFromBytes(std::string_view bytes, const std::string& sourceName);
    // The rest of the stream from its position; the same errors.
    void LoadFromStream(TStream& stream, const std::string& sourceName);
    // Only a regular file of at most MaxPictureFileSize bytes is read.
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TStream& stream) const;
    // Throws EInvalidOperation naming the file for an empty picture.
    void SaveToFile(const std::string& fileName) const;
    void Clear();
    // From another picture, or from a TMetafile (its recording; nothing
    // when it is empty).
    void Assign(const TPersistent* source) override;
    // A stored form keeps the picture in its property "Data" (layout at
    // WriteData); reading it checks every length as LoadFromBytes does.
    void DefineProperties(TFiler& filer) override;

    // Stretches the picture onto r (a metafile's placeholder frame fills
    // r). Nothing for an empty picture or rectangle.
    void Draw(TCanvas& canvas, const TRect& r, TPictureOutput output) const;

    // After every change of the picture.
    TNotifyEvent OnChange;

private:
    void Changed();
    void ReadData(TStream& stream);
    void WriteData(TStream& stream) const;

    TPictureKind FKind { TPictureKind::None };
    TSize FSize;
    std::string FBytes;
    std::unique_ptr<QImage> FImage;
    // The commands of a recorded metafile; null for every other kind.
    std::unique_ptr<TDrawing> FDrawing;
};

// The colour of a metafile's placeholder frame.
constexpr TColor PlaceholderFrameColor = clGray;
