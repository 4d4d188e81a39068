#pragma once

#include "report/core/model/vez_view.h"

#include <cstdint>
#include <memory>
#include <string>

class TPicture;
class TStream;

// What LoadPictureFromStream returns for bytes of no known picture kind.
constexpr uint32_t vezInvalidPictureResult = 0x80070057;

// A bitmap, JPEG, metafile or icon from the template, from a file a
// (bracketed) name points at, or from a blob field, drawn stretched into
// the object's rectangle or at its own size.
class TvezPictureView final : public TvezView {
public:
    explicit TvezPictureView(TComponent* AOwner);
    ~TvezPictureView() override;

    bool GetAutoSize() const { return FAutoSize; }
    // With a picture, the object takes its size in pixels.
    void SetAutoSize(bool value);
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool value) { FCenter = value; }
    const std::string& GetFileLink() const { return FFileLink; }
    void SetFileLink(std::string value) { FFileLink = std::move(value); }
    // The picture's number in the prepared pages' picture store, from 1; 0
    // for none.
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value) { FImageIndex = value; }
    bool GetIsImageIndexStored() const { return FIsImageIndexStored; }
    void SetIsImageIndexStored(bool value) { FIsImageIndexStored = value; }
    bool GetIsPictureStored() const { return FIsPictureStored; }
    void SetIsPictureStored(bool value) { FIsPictureStored = value; }
    bool GetKeepAspectRatio() const { return FKeepAspectRatio; }
    void SetKeepAspectRatio(bool value) { FKeepAspectRatio = value; }
    bool GetStretched() const { return FStretched; }
    void SetStretched(bool value) { FStretched = value; }
    TPicture& GetPicture() const { return *FPicture; }
    // Copies picture into the object's own.
    void SetPicture(const TPicture& picture);
    // Whether the picture changed since it was last handed to the picture
    // store.
    bool GetPictureChanged() const { return FPictureChanged; }
    void SetPictureChanged(bool value) { FPictureChanged = value; }

    // The picture in the whole stream, after a blob field's header where
    // there is one: 0 when one was loaded; vezInvalidPictureResult, the
    // picture cleared, for bytes of no known kind. A picture of a known kind
    // that is malformed raises EInvalidGraphic and keeps the old one.
    uint32_t LoadPictureFromStream(TStream& stream);

    // Loads the picture the file link names (expressions worked out); a
    // name that is no regular file clears it. Without a link, a blob field
    // of the data source gives the picture.
    void GetData() override;
    void Draw(TCanvas& canvas, Extended scaleX, Extended scaleY, Extended offsetX, Extended offsetY) override;
    // Hands a changed picture to the report's picture store first; the
    // delta always carries ImageIndex.
    std::string Diff(const TvezComponent* other) override;
    std::string GetDescription() const override;

private:
    void PictureChanged(TObject* sender);

    bool FAutoSize { false };
    bool FCenter { false };
    std::string FFileLink;
    int FImageIndex { 0 };
    bool FIsImageIndexStored { false };
    bool FIsPictureStored { true };
    bool FKeepAspectRatio { true };
    std::unique_ptr<TPicture> FPicture;
    bool FPictureChanged { false };
    bool FStretched { true };
};
