/*
 * Registers grammar texts in a table that outlives each test and checks what comes back by name,
 * as a list and as shared text. Names match without regard to case. Nothing here removes an entry,
 * so one test's registrations can still be present when the next runs; the checks therefore look
 * at a prefix, a neighbour or the count of one name, not at the exact length of the list.
 */
#include "report/script/front/language_registry.h"

#include "platform/core/exception.h"
#include "platform/core/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Listed()
{
    TStringList list;
    // This entry must be gone afterwards: the check of the first four names fails if the list is
    // appended to instead of refilled.
    list.Add("stale");
    vsGetLanguageList(list);
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Get(i));
    return names;
}

TEST(LanguageRegistry, BuiltInLanguagesInRegistrationOrder)
{
    std::vector<std::string> names = Listed();
    // Must stop the test here, since begin() + 4 below is out of range for a shorter list. More
    // than four is fine, as other tests add languages.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
        (std::vector<std::string> { "JScript", "BasicScript", "C++Script", "PascalScript" }));
    EXPECT_NE(vsGetLanguage("pascalscript").find("<language text=\"PascalScript\">"), std::string::npos);
}

TEST(LanguageRegistry, RegisteringAgainReplacesInPlaceAndHiddenNamesAreFound)
{
    vsRegisterLanguage("TestLang", "<?xml version=\"1.0\"?><language text=\"one\"/>");
    vsRegisterLanguage("@Hidden", "<?xml version=\"1.0\"?><language text=\"hidden\"/>");
    vsRegisterLanguage("Other", "x");
    // Differs from the first registration only in case, so it replaces that text while the entry
    // keeps its place and its old spelling.
    vsRegisterLanguage("TESTLANG", "<?xml version=\"1.0\"?><language text=\"two\"/>");
    std::vector<std::string> names = Listed();
    auto testLang = std::find(names.begin(), names.end(), "TestLang");
    ASSERT_NE(testLang, names.end());
    EXPECT_EQ(*(testLang + 1), "Other");
    EXPECT_EQ(std::count(names.begin(), names.end(), "TestLang"), 1);
    EXPECT_EQ(std::find(names.begin(), names.end(), "@Hidden"), names.end());
    EXPECT_EQ(vsGetLanguage("testlang"), "<?xml version=\"1.0\"?><language text=\"two\"/>");
    EXPECT_EQ(vsGetLanguage("@hidden"), "<?xml version=\"1.0\"?><language text=\"hidden\"/>");
}

// A parser tells by the text object whether its compiled grammar is still
// the registered one: the text is shared, never copied, and registering
// again gives a new object even for an equal text.
TEST(LanguageRegistry, TextIsSharedUntilTheLanguageIsRegisteredAgain)
{
    const std::string grammar = "<?xml version=\"1.0\"?><language text=\"shared\"/>";
    vsRegisterLanguage("SharedLang", grammar);
    std::shared_ptr<const std::string> first = vsGetLanguageText("sharedlang");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, grammar);
    // Compares the pointers, not the texts.
    EXPECT_EQ(vsGetLanguageText("SHAREDLANG"), first);
    vsRegisterLanguage("SharedLang", grammar);
    std::shared_ptr<const std::string> again = vsGetLanguageText("SharedLang");
    EXPECT_NE(again, first);
    EXPECT_EQ(*again, grammar);
    vsRegisterLanguage("SharedLang", "<?xml version=\"1.0\"?><language text=\"changed\"/>");
    // What was handed out before stays as it was.
    EXPECT_EQ(*first, grammar);
    EXPECT_EQ(*vsGetLanguageText("SharedLang"), "<?xml version=\"1.0\"?><language text=\"changed\"/>");
    EXPECT_THROW(vsGetLanguageText("Cobol"), Exception);
}

TEST(LanguageRegistry, UnknownLanguageIsNamedInTheError)
{
    try {
        vsGetLanguage("Cobol");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Language 'Cobol' not found");
    }
}

} // namespace
