#pragma once

#include "forms/base_edit_form.h"
#include "config/file_data.h"
#include "platform/gui/gui.h"
#include "platform/gui/widget_access.h"
#include "tests/support/fake_dialogs.h"

#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// One editor page over a configuration of its own, shown, with its modified
// notifications counted, and the user's ways of changing its controls. A
// suite prepares data in its constructor, before the page is made, and
// places the page in PlacePage where its size matters.
template<typename TPage>
class TPageTest : public testing::Test {
public:
    // Types text into a box as the user does, after clearing it: key by
    // key, each carrying its text, so that letters outside ASCII arrive too.
    void Type(TEdit* edit, const QString& text)
    {
        edit->SelectAll();
        QTest::keyClick(WidgetOf(edit), Qt::Key_Backspace);
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, WidgetOf(edit), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    // A click near the top left corner, where a check box has its box.
    void Click(TControl* control) { QTest::mouseClick(WidgetOf(control), Qt::LeftButton, {}, QPoint(4, 4)); }
    // A choice in a list, as the user makes it.
    static void Choose(TComboBox* list, int index) { list->WidgetIndexChanged(index); }

    TScriptedDialogs dialogs;
    TFileData data { nullptr };
    std::unique_ptr<TPage> page;
    int modifiedCalls { 0 };

    void SetUp() override
    {
        page = std::make_unique<TPage>(nullptr, &data);
        page->OnModified = [this](TObject* sender) {
            EXPECT_EQ(sender, page.get());
            ++modifiedCalls;
        };
        PlacePage(*page);
        page->Show();
    }

protected:
    // Where the suite wants the page before it is shown.
    virtual void PlacePage(TPage& shown) { (void)shown; }
};
