/*
 * Records drawing into a QPicture, which the canvas opens through OnNeedDevice, and copies each
 * text run into a list on the side. Closing ends the painting and makes a later request for a
 * device raise.
 */
#include "platform/gdi/recording_canvas.h"

#include "platform/core/exception.h"

#include <QPainter>
#include <QPicture>

TRecordingCanvas::TRecordingCanvas(int width, int height)
    : FSize { width, height }
    , FPicture(std::make_unique<QPicture>())
{
    FPicture->setBoundingRect(QRect(0, 0, width, height));
    FCanvas.SetIsMetafile(true);
    FCanvas.OnNeedDevice = [this](TCanvas& canvas) {
        if (FClosed)
            throw EInvalidOperation("The recording is closed: nothing more can be drawn on it");
        canvas.BeginPaint(FPicture.get(), 32);
    };
    FCanvas.OnTextRun = [this](std::u16string_view text, const TRect& bounds) {
        FTexts.push_back(TRecordedText { std::u16string(text), bounds });
    };
}

// Painting has to end while FPicture still exists to receive it.
TRecordingCanvas::~TRecordingCanvas() { FCanvas.EndPaint(); }

void TRecordingCanvas::Close()
{
    FCanvas.EndPaint();
    FClosed = true;
}

void TRecordingCanvas::Play(QPainter& painter)
{
    // The picture is complete only once painting on it has ended.
    Close();
    painter.drawPicture(0, 0, *FPicture);
}
