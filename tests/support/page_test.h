#pragma once

#include "forms/base_edit_form.h"
#include "config/file_data.h"
#include "platform/gui/gui.h"
#include "tests/support/fake_dialogs.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// One editor page over a configuration of its own, shown, with its modified
// notifications counted, and the user's ways of changing its controls.
template<typename TPage>
class TPageTest : public testing::Test {
public:
    // Types text into a box as the user does, after clearing it.
    void Type(TEdit* edit, const char* text)
    {
        edit->SelectAll();
        QTest::keyClick(edit->GetWidget(), Qt::Key_Backspace);
        QTest::keyClicks(edit->GetWidget(), text);
    }
    void Click(TControl* control) { QTest::mouseClick(control->GetWidget(), Qt::LeftButton, {}, QPoint(4, 4)); }
    // A choice in a list, as the user makes it.
    void Choose(TComboBox* list, int index) { list->WidgetIndexChanged(index); }

    TScriptedDialogs dialogs;
    TFileData data { nullptr };
    std::unique_ptr<TPage> page { std::make_unique<TPage>(nullptr, &data) };
    int modifiedCalls { 0 };

    void SetUp() override
    {
        page->OnModified = [this](TObject* sender) {
            EXPECT_EQ(sender, page.get());
            ++modifiedCalls;
        };
        page->Show();
    }
};
