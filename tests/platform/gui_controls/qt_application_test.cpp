#include "platform/gui/edit_controls.h"
#include "platform/gui/qt_application.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/widget_access.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

// Made with no form and no application object (neither is linked into this
// binary), a control starts the toolkit itself and takes input.
TEST(QtApplication, AControlMadeFirstStartsTheToolkitAndTakesClicks)
{
    TPanel panel(nullptr);
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    auto* button = new TButton(&panel);
    button->SetParent(&panel);
    button->SetBounds(10, 10, 75, 25);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    WidgetOf(panel)->show();
    QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    QCoreApplication* started = QCoreApplication::instance();
    StartQtApplication();
    EXPECT_EQ(QCoreApplication::instance(), started) << "started once";
}

// The hook sees each key before the control it is meant for; a key it takes
// goes no further, and without a hook every key reaches the control.
TEST(QtApplication, TheKeyPreviewHookSeesKeysFirstAndMayTakeThem)
{
    TPanel panel(nullptr);
    auto* edit = new TEdit(&panel);
    edit->SetParent(&panel);
    WidgetOf(panel)->show();
    std::string seen;
    SetKeyPreviewHook([&](QWidget* receiver, QKeyEvent& key) {
        EXPECT_EQ(receiver, WidgetOf(edit));
        seen += key.text().toStdString();
        return key.key() == Qt::Key_X;
    });
    QTest::keyClicks(WidgetOf(edit), "4x2");
    EXPECT_EQ(seen, "4x2");
    EXPECT_EQ(edit->GetText(), "42");
    SetKeyPreviewHook(nullptr);
    QTest::keyClicks(WidgetOf(edit), "x");
    EXPECT_EQ(seen, "4x2");
    EXPECT_EQ(edit->GetText(), "42x");
}
