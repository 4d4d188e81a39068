#pragma once

#include "platform/gdi/canvas.h"
#include "platform/gdi/graphic.h"

#include <memory>
#include <string>
#include <string_view>

struct TDrawing;
class TDrawingRecorder;

// A picture made of drawing commands: what is drawn on a TMetafileCanvas
// over it is kept and played again, stretched from the metafile's frame
// (Width x Height) onto whatever rectangle of any canvas it is drawn into.
// It is stored in this system's own form (metafile_format.cpp), which is
// what LoadFromFile and SaveToFile read and write; Windows metafiles (WMF,
// EMF) are refused with EInvalidGraphic: no renderer for them is at hand.
class TMetafile final : public TGraphic {
public:
    TMetafile();
    ~TMetafile() override;
    TMetafile(const TMetafile&) = delete;
    TMetafile& operator=(const TMetafile&) = delete;

    // The frame in pixels; 0 until set or until a recording gives it.
    int GetWidth() const override { return FSize.cx; }
    int GetHeight() const override { return FSize.cy; }
    // 0 to MaxDrawingSide: the drawing is played from the new frame.
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    // Nothing recorded.
    bool Empty() const override;
    void Draw(TCanvas& canvas, const TRect& r) const override;
    void LoadFromFile(const std::string& fileName) override;
    // EInvalidOperation naming the file for an empty metafile.
    void SaveToFile(const std::string& fileName) const override;
    // The stored form read back; EInvalidGraphic naming sourceName (and,
    // for a Windows metafile, its format) leaves the metafile as it was.
    void LoadFromBytes(std::string_view bytes, const std::string& sourceName);
    // The stored form; empty for an empty metafile.
    const std::string& GetBytes() const { return FBytes; }
    void Clear();
    void Assign(const TPersistent* source) override;

    // The commands as they are played (for the canvas).
    const TDrawing* Drawing() const { return FDrawing.get(); }

private:
    friend class TMetafileCanvas;
    // A recording ends: its stored form, its frame when none was set.
    void TakeRecording(std::string bytes);
    void SetFrame(TSize size);

    TSize FSize;
    std::string FBytes;
    std::unique_ptr<TDrawing> FDrawing;
};

// A canvas that records onto a metafile: drawing on it is kept, and the
// metafile gets the drawing when the canvas is freed (its earlier drawing is
// replaced). The frame is the metafile's size, or, for a metafile without
// one, the extent of what was drawn. The reference device says whose
// resolution the drawing is measured at; only the screen's (0) is known
// here, and any other counts as it.
class TMetafileCanvas final : public TCanvas {
public:
    TMetafileCanvas(TMetafile& metafile, int referenceDevice);
    ~TMetafileCanvas() override;

private:
    // The metafile by its handle: freed before the canvas, it gets nothing.
    int32_t FMetafile;
    std::unique_ptr<TDrawingRecorder> FRecorder;
};
