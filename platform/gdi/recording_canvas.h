#pragma once

#include "platform/gdi/canvas.h"

#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPicture;

// One line of text drawn on a recording canvas: its UTF-16 text and the
// box it covers, in the canvas's drawing coordinates.
struct TRecordedText {
    std::u16string Text;
    TRect Bounds;
};

// A canvas that keeps what is drawn on it instead of showing it, the way a
// metafile does: the drawing as vector commands that can be played onto
// another device, and every line of text in drawing order with its bounds
// (what a search through drawn pages reads). It says it is a metafile
// canvas, so whoever draws on it draws everything, visible or not.
//
// The recording ends with Play (or Close); drawing after that raises, since
// it would start an empty recording over the kept one.
class TRecordingCanvas final : public TObject {
public:
    // The frame of the recording in pixels.
    TRecordingCanvas(int width, int height);
    ~TRecordingCanvas() override;
    TRecordingCanvas(const TRecordingCanvas&) = delete;
    TRecordingCanvas& operator=(const TRecordingCanvas&) = delete;

    TCanvas& GetCanvas() { return FCanvas; }
    const std::vector<TRecordedText>& GetTexts() const { return FTexts; }
    TSize GetSize() const { return FSize; }
    // Ends the recording; further drawing raises.
    void Close();
    // Ends the recording and draws it with painter, its top-left corner at
    // the painter's origin.
    void Play(QPainter& painter);

private:
    TSize FSize;
    std::unique_ptr<QPicture> FPicture;
    std::vector<TRecordedText> FTexts;
    bool FClosed { false };
    TCanvas FCanvas;
};
