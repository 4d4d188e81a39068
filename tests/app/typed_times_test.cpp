/*
 * Types times key by key into the pickers and checks the hour and minute that reach the
 * configuration. One table of inputs serves two routes: the time zones page with its OK button,
 * and the wizard, whose answers are applied to a configuration at the end.
 */
#include "app/time_zone_frame.h"
#include "app/time_zones_edit_form.h"
#include "app/wizard.h"
#include "app/wizard_apply.h"
#include "config/file_data.h"
#include "platform/core/format_settings.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TypedTime {
    const char* Keys;
    bool WholeSelected;
    int Hour;
    int Minute;
};

// "18" goes into the hour alone, so its expected minute 0 relies on the picker standing at
// midnight. The others replace the whole text; "0930" has no separator and must still split into 9
// and 30.
const TypedTime TypedTimes[] = {
    { "18", false, 18, 0 },
    { "18:30", true, 18, 30 },
    { "0930", true, 9, 30 },
    { "7:05", true, 7, 5 },
};

// The user clicks into the hour (or selects the whole text) and types.
void TypeInto(TDateTimePicker* picker, const TypedTime& c)
{
    QDateTimeEdit* editor = picker->Editor();
    editor->setFocus();
    if (c.WholeSelected)
        editor->selectAll();
    else {
        editor->setCurrentSection(QDateTimeEdit::HourSection);
        // Drops the selection, so the keys go in at the cursor instead of replacing selected text.
        editor->findChild<QLineEdit*>()->deselect();
    }
    QTest::keyClicks(editor, c.Keys);
}

TEST(TypedTimes, TheTimeZonesPageStoresWhatWasTyped)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    TScriptedDialogs dialogs;
    TFileData data(nullptr);
    TTimeZonesEditForm page(nullptr, &data);
    page.Show();
    for (const TypedTime& c : TypedTimes) {
        auto& frame = *static_cast<TfrmTZ*>(page.GetFrame(3));
        TypeInto(frame.dtBegin[1], c);
        // Typing alone must have enabled OK, or the click below would store nothing.
        ASSERT_TRUE(page.bOk->GetEnabled()) << c.Keys;
        page.bOk->Click();
        const TTZCacheItem& zone = *data.FTimeZones->Find(3);
        EXPECT_EQ(zone.GetStartH(1), c.Hour) << c.Keys;
        EXPECT_EQ(zone.GetStartM(1), c.Minute) << c.Keys;
        // Back to midnight for the next row.
        frame.dtBegin[1]->SetTime(0);
        page.bOk->Click();
    }
}

TEST(TypedTimes, TheWizardsDefaultZoneTakesWhatWasTyped)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    TScriptedDialogs dialogs;
    for (const TypedTime& c : TypedTimes) {
        // A new configuration and wizard for each row keep one typed time from hiding a failure in
        // the next.
        TFileData data(nullptr);
        TfrmWizard wizard(nullptr);
        wizard.Show();
        wizard.bNext->Click();
        wizard.lbSelReaderType->SetItemIndex(0);
        wizard.bAddReaderClick(wizard.bAddReader);
        wizard.bNext->Click();
        wizard.eCardNumber->SetText("1");
        wizard.cbAlways->SetChecked(true);
        TypeInto(wizard.dt1e, c);
        wizard.bNext->Click();
        wizard.cbLoad->SetChecked(false);
        TWizardOutcome outcome = ApplyWizardAnswers(wizard, data);
        EXPECT_TRUE(outcome.Applied) << c.Keys;
        const TTZCacheItem& zone = *data.FTimeZones->Find(0);
        // The time typed into dt1e is the end of the first interval, hence the finish fields at
        // index 0.
        EXPECT_EQ(zone.GetFinishH(0), c.Hour) << c.Keys;
        EXPECT_EQ(zone.GetFinishM(0), c.Minute) << c.Keys;
    }
}

}
