/*
 * Checks a lock that its own thread may take again, a guard that refuses exactly that, and the
 * turning of stored backslash paths into native ones. The lock is probed from a second thread, the
 * guard by a function that calls itself.
 */
#include "platform/core/critical_section.h"
#include "platform/core/template_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

TEST(CriticalSection, EnteredTwiceOnOneThreadAndExcludesAnother)
{
    TCriticalSection section;
    TCriticalSectionLock outer(section);
    {
        TCriticalSectionLock inner(section);
        bool otherGotIt = true;
        // TryEnter returns at once, so the join cannot hang. The result starts as true and has to
        // be set to false by the thread.
        std::thread other([&] { otherGotIt = section.TryEnter(); });
        other.join();
        EXPECT_FALSE(otherGotIt);
    }
    // Still held once: another thread still waits.
    bool otherGotIt = true;
    std::thread other([&] { otherGotIt = section.TryEnter(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
}

TEST(ReentryGuard, RaisesOnReentryAndAllowsTheNextCall)
{
    TReentryFlag flag("The text layout");
    int depth = 0;
    std::function<void()> layout = [&] {
        TReentryGuard guard(flag);
        ++depth;
        // Only the first call recurses. The inner guard throws, and the exception passes through
        // the outer call, whose guard frees the flag on the way out.
        if (depth == 1)
            layout();
    };
    try {
        layout();
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "The text layout was entered again while it runs");
    }
    EXPECT_FALSE(flag.Busy());
    // The next call raises this to 6, so it does not recurse.
    depth = 5;
    EXPECT_NO_THROW(layout());
}

TEST(TemplatePath, WindowsPathsTurnNativeAndResolveAgainstTheFolder)
{
    // A drive letter does not make a path absolute: "C:/reports" lands below the folder. An empty
    // path gives the folder with a slash.
    struct {
        const char* Stored;
        const char* Native;
        bool Absolute;
        const char* Resolved;
    } table[] = {
        { "reports\\base.vez", "reports/base.vez", false, "/opt/app/reports/base.vez" },
        { "/srv/base.vez", "/srv/base.vez", true, "/srv/base.vez" },
        { "\\srv\\base.vez", "/srv/base.vez", true, "/srv/base.vez" },
        { "C:\\reports\\base.vez", "C:/reports/base.vez", false, "/opt/app/C:/reports/base.vez" },
        { "b", "b", false, "/opt/app/b" },
        { "", "", false, "/opt/app/" },
    };
    for (auto& row : table) {
        EXPECT_EQ(TemplatePathToNative(row.Stored), row.Native);
        EXPECT_EQ(IsAbsolutePath(TemplatePathToNative(row.Stored)), row.Absolute) << row.Stored;
        EXPECT_EQ(ResolveTemplatePath("/opt/app", row.Stored), row.Resolved);
    }
    EXPECT_EQ(NativePathToTemplate("reports/base.vez"), "reports\\base.vez");
}
