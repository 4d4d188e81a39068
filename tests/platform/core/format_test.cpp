#include "platform/core/format.h"

#include "platform/core/exception.h"

#include <gtest/gtest.h>

TEST(Format, FillsPlaceholdersInOrder)
{
    EXPECT_EQ(Format("Карта (%d) будет деактивирована.", { int64_t(42) }), "Карта (42) будет деактивирована.");
    EXPECT_EQ(Format("%s: %d%%", { std::string("Праздник"), int64_t(42) }), "Праздник: 42%");
    EXPECT_EQ(Format("[%5d|%-5d|%.3d]", { int64_t(42), int64_t(42), int64_t(42) }), "[   42|42   |042]");
    EXPECT_EQ(Format("%x %X %u", { int64_t(42), int64_t(42), int64_t(42) }), "2a 2A 42");
    EXPECT_EQ(Format("%.1f", { 2.25 }), "2.2");
    EXPECT_EQ(Format("%.2s", { std::string("abc") }), "ab");
}

TEST(Format, MismatchesAreErrors)
{
    EXPECT_THROW(Format("%d %d", { int64_t(1) }), EConvertError);
    EXPECT_THROW(Format("%s", { int64_t(1) }), EConvertError);
    EXPECT_THROW(Format("%d", { std::string("x") }), EConvertError);
    EXPECT_THROW(Format("%n", { int64_t(1) }), EConvertError);
    EXPECT_THROW(Format("%99999d", { int64_t(1) }), EConvertError);
}

TEST(Format, TranslatedTextMustKeepTheBuiltinPlaceholders)
{
    const char* builtin = "Временной интервал %d: с";
    struct {
        const char* Translated;
        std::string Expected;
    } table[] = {
        { "Time interval %d: from", "Time interval 2: from" },
        { "Time interval %s: from", "Временной интервал 2: с" },   // another kind
        { "Time interval %d %d", "Временной интервал 2: с" },      // one too many
        { "Time interval", "Временной интервал 2: с" },            // none
        { "Time interval %n%n%n", "Временной интервал 2: с" },     // malformed
        { "100%% of interval %d", "100% of interval 2" },
    };
    for (auto& row : table)
        EXPECT_EQ(FormatChecked(row.Translated, builtin, { int64_t(2) }), row.Expected) << row.Translated;
}
