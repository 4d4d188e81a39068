/*
 * Tests two separate services: integer handles that stand for objects, and conversion between
 * UTF-8 and UTF-16. HandleOfObject gives an object its number, ObjectOfHandle turns it back and
 * returns null for a freed object, and CheckedObjectOfHandle also checks the class and raises
 * EObjectHandleError with the reason.
 */
#include "platform/core/object_handle.h"

#include "platform/core/utf16.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// The circle derives from the shape and passes a check for it; the third class is unrelated and
// must fail that check.
class THandleShape : public TObject { };
class THandleCircle final : public THandleShape { };
class THandleOther final : public TObject { };

}

TEST(ObjectHandle, OneObjectKeepsOneHandleForItsLife)
{
    // Counts are compared with this starting value, because other objects in the process may hold
    // handles already.
    int before = ObjectHandleCount();
    auto circle = std::make_unique<THandleCircle>();
    TObjectHandle handle = HandleOfObject(circle.get());
    EXPECT_GT(handle, 0);
    EXPECT_EQ(HandleOfObject(circle.get()), handle);
    EXPECT_EQ(ObjectHandleCount(), before + 1);
    EXPECT_EQ(ObjectOfHandle(handle), circle.get());
    EXPECT_EQ(CheckedObjectOfHandle<THandleShape>(handle), circle.get());
    EXPECT_EQ(HandleOfObject(nullptr), 0);
    EXPECT_EQ(ObjectOfHandle(0), nullptr);
    EXPECT_EQ(CheckedObjectOfHandle<THandleShape>(0), nullptr);

    // A copy is another object with a handle of its own.
    THandleCircle copy(*circle);
    EXPECT_NE(HandleOfObject(&copy), handle);
    circle.reset();
    // The entry of the freed circle is gone, and the one that remains belongs to the copy.
    EXPECT_EQ(ObjectHandleCount(), before + 1);
}

TEST(ObjectHandle, AStaleHandleFindsNothingAndIsNeverGivenAgain)
{
    auto first = std::make_unique<THandleCircle>();
    TObjectHandle stale = HandleOfObject(first.get());
    first.reset();
    EXPECT_EQ(ObjectOfHandle(stale), nullptr);
    // New objects, even at the same address, get new numbers.
    for (int i = 0; i < 100; ++i) {
        // Each object dies at the end of its turn, which gives the allocator the chance to hand
        // out the same address again.
        auto next = std::make_unique<THandleCircle>();
        EXPECT_NE(HandleOfObject(next.get()), stale);
    }
    EXPECT_EQ(ObjectOfHandle(stale), nullptr);
}

TEST(ObjectHandle, CheckedLookupSaysWhatIsWrong)
{
    auto other = std::make_unique<THandleOther>();
    TObjectHandle handle = HandleOfObject(other.get());
    // The expected text contains the readable class names with their anonymous namespace, so it
    // depends on how the compiler's library spells them.
    std::string wrongClass = "Object handle " + std::to_string(handle) + " refers to a (anonymous namespace)::THandleOther, not a (anonymous namespace)::THandleShape";
    try {
        CheckedObjectOfHandle<THandleShape>(handle);
        ADD_FAILURE() << "a wrong class was accepted";
    } catch (const EObjectHandleError& e) {
        EXPECT_EQ(e.Message(), wrongClass);
    }
    // Freed only now, because the check above needs a live object of the wrong class, and the next
    // one the same handle without its object.
    other.reset();
    try {
        CheckedObjectOfHandle<THandleOther>(handle);
        ADD_FAILURE() << "a freed object was returned";
    } catch (const EObjectHandleError& e) {
        EXPECT_EQ(e.Message(), "Object handle " + std::to_string(handle) + " refers to an object that was freed");
    }
    // Numbers that were never given out get a different message from those of freed objects; zero
    // is not among them, since it stands for null.
    for (TObjectHandle never : { -5, std::numeric_limits<TObjectHandle>::max() }) {
        try {
            CheckedObjectOfHandle<THandleOther>(never);
            ADD_FAILURE() << never;
        } catch (const EObjectHandleError& e) {
            EXPECT_EQ(e.Message(), std::to_string(never) + " is no object handle");
        }
    }
}

TEST(Utf16, ConvertsBothWaysAndReplacesWhatIsNoText)
{
    // A broken sequence becomes one U+FFFD, not one per byte: the three bytes of an encoded
    // surrogate give a single mark, and the x after them is kept. The literal with \xFF is split
    // because the a behind it would otherwise be read as another hexadecimal digit.
    struct Case {
        std::string Utf8;
        std::u16string Utf16;
    } cases[] = {
        { "", u"" },
        { "Привет", u"Привет" },
        { "a😀b", u"a😀b" },
        { "\xC3", u"\uFFFD" },
        { "\xC0\x80", u"\uFFFD" },
        { "\xED\xA0\x80x", u"\uFFFDx" },
        { "\xFF" "a", u"\uFFFDa" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.Utf8), c.Utf16) << c.Utf8;
    EXPECT_EQ(Utf16ToUtf8(u"Ёж😀"), "Ёж😀");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"z"), "\xEF\xBF\xBDz");
}
