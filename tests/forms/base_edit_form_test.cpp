#include "forms/base_edit_form.h"
#include "tests/support/gui_support.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

int Lightness(QRgb pixel) { return qGray(pixel); }

// How a button's caption stands out from its face: the face is read beside
// the caption, the ink is the caption pixel furthest from it.
struct TCaptionInk {
    int Face { 0 };
    int Ink { 0 };
    int Contrast() const { return std::abs(Face - Ink); }
};

TCaptionInk ReadCaption(TButton& button)
{
    QImage picture = WidgetOf(button)->grab().toImage();
    int h = picture.height();
    int w = picture.width();
    TCaptionInk read;
    read.Face = Lightness(picture.pixel(4, h / 2));
    read.Ink = read.Face;
    for (int y = h / 4; y < 3 * h / 4; ++y)
        for (int x = w / 5; x < 4 * w / 5; ++x) {
            int l = Lightness(picture.pixel(x, y));
            if (std::abs(l - read.Face) > read.Contrast())
                read.Ink = l;
        }
    return read;
}

// The pages' Применить and Отменить had white captions on the light button
// face: enabled, they looked disabled, and users took their edits for
// refused.
TEST(EditorPageButtons, EnabledApplyAndCancelReadAsEnabled)
{
    TBaseEditForm page(nullptr);
    page.Show();
    for (TButton* button : { page.bOk, page.bCancel }) {
        ASSERT_FALSE(button->GetEnabled());
        TCaptionInk disabled = ReadCaption(*button);
        button->SetEnabled(true);
        TCaptionInk enabled = ReadCaption(*button);
        WidgetOf(button)->grab().save(QString::fromStdString(button->GetName() + "_enabled.png"));
        SCOPED_TRACE(button->GetName());
        EXPECT_LT(enabled.Ink, enabled.Face) << "the caption is lighter than the face";
        EXPECT_GE(enabled.Contrast(), 120);
        EXPECT_GT(enabled.Contrast(), disabled.Contrast() + 40);
    }
}

}
