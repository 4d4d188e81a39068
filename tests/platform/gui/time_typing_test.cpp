#include "platform/core/format_settings.h"
#include "platform/gui/gui.h"
#include "tests/support/gui_support.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

enum class TStart { HourClicked, MinuteClicked, WholeSelected };

struct TypingCase {
    const char* Name;
    int Hour;
    int Minute;
    TStart Start;
    const char* Keys;
    const char* Shown;
};

// Typing into a time box the way users do: a click into a field, or the
// whole text selected, then digits and separators. "18" gave a wrong hour
// and "18:30" over the whole text gave 0:30.
class TimeTyping : public testing::TestWithParam<TypingCase> {};

TEST_P(TimeTyping, TypedKeysGiveTheTimeTheyRead)
{
    const TypingCase& c = GetParam();
    TFormatSettingsGuard russian(TFormatSettings {});
    TForm form(nullptr);
    auto* time = new TDateTimePicker(&form);
    time->SetParent(&form);
    time->SetKind(dtkTime);
    time->SetDate(EncodeDate(2026, 12, 12));
    time->SetTime(EncodeTime(c.Hour, c.Minute, 0, 0));
    int changes = 0;
    time->OnChange = [&](TObject*) { ++changes; };
    form.Show();
    QDateTimeEdit* editor = time->Editor();
    editor->setFocus();
    switch (c.Start) {
    case TStart::HourClicked:
        editor->setCurrentSection(QDateTimeEdit::HourSection);
        editor->findChild<QLineEdit*>()->deselect();
        break;
    case TStart::MinuteClicked:
        editor->setCurrentSection(QDateTimeEdit::MinuteSection);
        editor->findChild<QLineEdit*>()->deselect();
        break;
    case TStart::WholeSelected:
        editor->selectAll();
        break;
    }
    QTest::keyClicks(editor, c.Keys);
    EXPECT_EQ(editor->text().toStdString(), c.Shown);
    EXPECT_EQ(FormatDateTime("h:nn:ss", time->GetTime()), c.Shown);
    // The date part is never touched by typing a time.
    EXPECT_EQ(time->GetDate(), EncodeDate(2026, 12, 12));
    EXPECT_EQ(changes > 0, std::string(c.Shown) != FormatDateTime("h:nn:ss", EncodeTime(c.Hour, c.Minute, 0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Keys, TimeTyping,
    testing::Values(TypingCase { "EighteenIntoTheHour", 0, 0, TStart::HourClicked, "18", "18:00:00" },
        TypingCase { "EighteenThirtyOverTheWholeText", 8, 15, TStart::WholeSelected, "18:30", "18:30:00" },
        TypingCase { "EighteenThirtyWithoutSeparator", 0, 0, TStart::WholeSelected, "1830", "18:30:00" },
        TypingCase { "OneDigitHourThenSeparator", 12, 0, TStart::HourClicked, "8:05", "8:05:00" },
        // A digit that can start no larger hour completes the field.
        TypingCase { "SevenMovesOnAtOnce", 0, 0, TStart::WholeSelected, "745", "7:45:00" },
        // Two digits that make no hour: the second starts the field again.
        TypingCase { "TwentyFiveIsNotAnHour", 0, 0, TStart::HourClicked, "25", "5:00:00" },
        TypingCase { "MinutesOnly", 9, 0, TStart::MinuteClicked, "30", "9:30:00" },
        TypingCase { "TheHourKeepsTheMinutes", 9, 45, TStart::HourClicked, "17", "17:45:00" },
        TypingCase { "WholeDayEnd", 0, 0, TStart::WholeSelected, "23:59:59", "23:59:59" }),
    [](const testing::TestParamInfo<TypingCase>& info) { return info.param.Name; });

}

namespace {

struct DateTypingCase {
    const char* Name;
    bool WholeSelected;
    const char* Keys;
    const char* Shown;
};

// Typing into a date box: after a click on the day or over the whole text.
// "01.11.2026" typed into 14.11.2026 gave 14.11.2026: the day was lost.
class DateTyping : public testing::TestWithParam<DateTypingCase> {};

TEST_P(DateTyping, TypedKeysGiveTheDateTheyRead)
{
    const DateTypingCase& c = GetParam();
    TFormatSettingsGuard russian(TFormatSettings {});
    TForm form(nullptr);
    auto* date = new TDateTimePicker(&form);
    date->SetParent(&form);
    date->SetDateTime(EncodeDateTime(2026, 11, 14, 10, 30, 0, 0));
    int changes = 0;
    date->OnChange = [&](TObject*) { ++changes; };
    form.Show();
    QDateTimeEdit* editor = date->Editor();
    editor->setFocus();
    if (c.WholeSelected) {
        editor->selectAll();
    } else {
        editor->setCurrentSection(QDateTimeEdit::DaySection);
        editor->findChild<QLineEdit*>()->deselect();
    }
    QTest::keyClicks(editor, c.Keys);
    EXPECT_EQ(editor->text().toStdString(), c.Shown);
    EXPECT_EQ(FormatDateTime("dd.MM.yyyy", date->GetDate()), c.Shown);
    // The time part is never touched by typing a date, whatever the year.
    EXPECT_EQ(FormatDateTime("h:nn:ss", date->GetTime()), "10:30:00");
    EXPECT_EQ(changes > 0, std::string(c.Shown) != "14.11.2026");
}

INSTANTIATE_TEST_SUITE_P(Keys, DateTyping,
    testing::Values(DateTypingCase { "AWholeDateIntoTheDay", false, "01.11.2026", "01.11.2026" },
        DateTypingCase { "AWholeDateOverTheText", true, "01.11.2026", "01.11.2026" },
        DateTypingCase { "WithoutSeparators", true, "01112026", "01.11.2026" },
        DateTypingCase { "OneDigitFieldsThenSeparators", false, "1.2.2025", "01.02.2025" },
        // A digit that can start no larger day or month completes it.
        DateTypingCase { "FourAndSevenMoveOnAtOnce", true, "472025", "04.07.2025" },
        DateTypingCase { "AShortYearIsOfThisCentury", true, "5.6.27", "05.06.2027" },
        DateTypingCase { "OnlyTheDay", false, "03", "03.11.2026" },
        DateTypingCase { "TheLeapDay", true, "29.02.2024", "29.02.2024" },
        // The 31st waits for a month that has it.
        DateTypingCase { "TheThirtyFirstOfAShortMonth", true, "31.04.2026", "30.04.2026" },
        DateTypingCase { "TheThirtyFirstOfALongMonth", true, "31.12.2025", "31.12.2025" },
        DateTypingCase { "AYearBefore1900", true, "01.03.1850", "01.03.1850" },
        DateTypingCase { "ThirtyTwoIsNoDay", false, "32", "02.11.2026" }),
    [](const testing::TestParamInfo<DateTypingCase>& info) { return info.param.Name; });

}

namespace {

// Shows the form and puts the date box's cursor into its year, nothing
// selected, as a click there does.
QDateTimeEdit* ShownAtTheYear(TForm& form, TDateTimePicker* date)
{
    form.Show();
    QDateTimeEdit* editor = date->Editor();
    editor->setFocus();
    editor->setCurrentSection(QDateTimeEdit::YearSection);
    editor->findChild<QLineEdit*>()->deselect();
    return editor;
}

struct LimitedYearCase {
    const char* Name;
    TDateTime MinDate;
    TDateTime MaxDate;
    const char* Keys;
    const char* Shown;
};

// A year typed into a box with an earliest or latest date passes through
// years outside the range ("2", "20", "202"); the day and month were then
// taken from the limit and lost: "2008" typed into 14.11.2009 with an
// earliest date of 01.01.2000 gave 01.01.2008.
class LimitedYearTyping : public testing::TestWithParam<LimitedYearCase> {};

TEST_P(LimitedYearTyping, TheDayAndMonthStay)
{
    const LimitedYearCase& c = GetParam();
    TFormatSettingsGuard russian(TFormatSettings {});
    TForm form(nullptr);
    auto* date = new TDateTimePicker(&form);
    date->SetParent(&form);
    date->SetMinDate(c.MinDate);
    date->SetMaxDate(c.MaxDate);
    date->SetDate(EncodeDate(2009, 11, 14));
    QDateTimeEdit* editor = ShownAtTheYear(form, date);
    QTest::keyClicks(editor, c.Keys);
    EXPECT_EQ(editor->text().toStdString(), c.Shown);
    EXPECT_EQ(FormatDateTime("dd.MM.yyyy", date->GetDate()), c.Shown);
}

INSTANTIATE_TEST_SUITE_P(Keys, LimitedYearTyping,
    testing::Values(LimitedYearCase { "AfterTheEarliest", EncodeDate(2000, 1, 1), 0, "2008", "14.11.2008" },
        LimitedYearCase { "BeforeTheLatest", 0, EncodeDate(2010, 6, 30), "2008", "14.11.2008" },
        // A year outside the range still ends at the limit.
        LimitedYearCase { "PastTheLatest", 0, EncodeDate(2010, 6, 30), "2024", "30.06.2010" }),
    [](const testing::TestParamInfo<LimitedYearCase>& info) { return info.param.Name; });

}

// A date typed, then stepped with an arrow key: a separator typed after
// must not bring back the date as it was typed before the step.
TEST(DateTyping, AStepAfterTypingStands)
{
    TFormatSettingsGuard russian(TFormatSettings {});
    TForm form(nullptr);
    auto* date = new TDateTimePicker(&form);
    date->SetParent(&form);
    date->SetDate(EncodeDate(2026, 11, 14));
    QDateTimeEdit* editor = ShownAtTheYear(form, date);
    QTest::keyClicks(editor, "2008");
    ASSERT_EQ(FormatDateTime("dd.MM.yyyy", date->GetDate()), "14.11.2008");
    QTest::keyClick(editor, Qt::Key_Up);
    ASSERT_EQ(FormatDateTime("dd.MM.yyyy", date->GetDate()), "14.11.2009");
    QTest::keyClicks(editor, ".");
    EXPECT_EQ(editor->text().toStdString(), "14.11.2009");
    EXPECT_EQ(FormatDateTime("dd.MM.yyyy", date->GetDate()), "14.11.2009");
}
