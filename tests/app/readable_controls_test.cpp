// Enabled controls read as enabled on every ground they stand on: on the
// white rows of the item frames the check boxes and edit boxes had a pale
// outline that made them look disabled, and the navigation buttons' captions
// were grey on the bar's grey. Read from the pixels, as the user sees them.

#include "app/main_form.h"
#include "app/operators_edit_form.h"
#include "config/file_data.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"
#include "tests/support/gui_support.h"
#include "widgets/kit_speed_button.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// How far the ink of a part of a control stands out from what surrounds it:
// the ground is one pixel read where nothing is drawn, the ink the pixel of
// the area furthest from it in lightness.
struct TInk {
    int Ground { 0 };
    int Ink { 0 };
    int Contrast() const { return std::abs(Ground - Ink); }
};

TInk ReadInk(const QImage& picture, QPoint ground, QRect area)
{
    TInk read;
    read.Ground = qGray(picture.pixel(ground));
    read.Ink = read.Ground;
    area = area.intersected(picture.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            int l = qGray(picture.pixel(x, y));
            if (std::abs(l - read.Ground) > read.Contrast())
                read.Ink = l;
        }
    return read;
}

QImage Picture(TControl& control) { return WidgetOf(control)->grab().toImage(); }

// A check box's square stands at its left, as high as the font; its ground
// is read at the right end, past the caption.
TInk CheckBoxInk(TCheckBox& box)
{
    QImage p = Picture(box);
    int h = p.height();
    return ReadInk(p, QPoint(p.width() - 2, h / 2), QRect(0, 0, h, h));
}

// An edit box's outline against its own white inside.
TInk EditOutlineInk(TEdit& edit)
{
    QImage p = Picture(edit);
    return ReadInk(p, QPoint(p.width() / 2, p.height() / 2), QRect(0, p.height() / 4, 2, p.height() / 2));
}

// What is typed in an edit box (the password characters) against its inside.
TInk EditTextInk(TEdit& edit)
{
    QImage p = Picture(edit);
    return ReadInk(p, QPoint(p.width() - 6, p.height() / 2), QRect(3, 3, p.width() / 2, p.height() - 6));
}

}

TEST(ReadableControls, EnabledCheckBoxesAndPasswordBoxesReadAsEnabledOnEveryRow)
{
    TFileData data(nullptr);
    TOperatorsEditForm page(nullptr, &data);
    page.SetBounds(0, 0, 620, 500);
    page.Show();
    // A shaded row and a white one.
    for (int row : { 0, 1 }) {
        TfrmOperator& frame = *page.Frame(row);
        SCOPED_TRACE("row " + std::to_string(row + 1));
        for (TCheckBox* box : { frame.cbStatusAndEvents, frame.cbChangeReaders, frame.cbMaskAlarms,
                 frame.cbControlRelay, frame.cbChangeUserLocation, frame.cbChangeConfig, frame.cbChangeOperators,
                 frame.cbConnectToWeb }) {
            SCOPED_TRACE(box->GetName());
            TInk enabled = CheckBoxInk(*box);
            box->SetEnabled(false);
            TInk disabled = CheckBoxInk(*box);
            box->SetEnabled(true);
            EXPECT_GE(enabled.Contrast(), 120) << "ground " << enabled.Ground << ", ink " << enabled.Ink;
            EXPECT_GT(enabled.Contrast(), disabled.Contrast() + 40);
        }
        for (TEdit* edit : { frame.ePass1, frame.ePass2 }) {
            SCOPED_TRACE(edit->GetName());
            QTest::keyClicks(edit->Edit(), "secret");
            EXPECT_EQ(edit->Edit()->displayText().toStdString(), "******");
            EXPECT_GE(EditTextInk(*edit).Contrast(), 120);
            TInk enabled = EditOutlineInk(*edit);
            edit->SetEnabled(false);
            TInk disabled = EditOutlineInk(*edit);
            edit->SetEnabled(true);
            EXPECT_GE(enabled.Contrast(), 120) << "inside " << enabled.Ground << ", outline " << enabled.Ink;
            EXPECT_GT(enabled.Contrast(), disabled.Contrast() + 40);
        }
    }
    WidgetOf(page)->grab().save("readable_operators_page.png");
}

TEST(ReadableControls, TheNavigationButtonsCaptionsStandOutFromTheBar)
{
    TFileData data(nullptr);
    TFileData* previous = FileData;
    FileData = &data;
    {
        TMainForm form(nullptr);
        form.Show();
        for (TKitSpeedButton* button : { form.butCards, form.butConfig, form.butReaders, form.butTimeZones,
                 form.butHolidays, form.butLinks, form.butOperators }) {
            SCOPED_TRACE(button->GetName());
            // The caption stands below the picture, in the lower third.
            QImage p = Picture(*button);
            int h = p.height();
            TInk caption = ReadInk(p, QPoint(2, h - 3), QRect(0, 2 * h / 3, p.width(), h / 3 - 2));
            EXPECT_GE(caption.Contrast(), 120) << "face " << caption.Ground << ", caption " << caption.Ink;
            EXPECT_LT(caption.Ink, caption.Ground) << "the caption is lighter than the face";
        }
        WidgetOf(form.panNav)->grab().save("readable_navigation_bar.png");
    }
    FileData = previous;
}
