/*
 * Checks the options stored with a report: their defaults, copying, the attribute text they are
 * saved as, the lookup of a connection name and the password check. Saved text is compared as a
 * whole, so a change in attribute order or in a default value shows up here. The clock, the
 * registry and the dialogs are replaced or prepared by each test that depends on them.
 */
#include "report/core/model/vez_report_options.h"

#include "platform/core/string_list.h"
#include "platform/core/text_codec.h"
#include "platform/gui/edit_controls.h"
#include "platform/gdi/picture.h"
#include "platform/registry/registry.h"
#include "report/core/model/vez_dialog_forms.h"
#include "report/core/model/vez_serializer.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_services.h"
#include "tests/support/machine_registry.h"
#include "tests/support/picture_files.h"
#include "tests/support/report_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Only properties that differ from their defaults are written, which makes the text a compact way
// to compare two objects.
std::string Attributes(TObject* object)
{
    TvezXMLSerializer serializer(nullptr);
    return serializer.ObjToXML(object);
}

// Every field away from a new report's.
void FillAll(TvezReportOptions& options)
{
    options.SetAuthor("Автор");
    options.SetCompressed(true);
    options.SetConnectionName("Main");
    options.SetCreateDate(40000.5);
    TStringList description;
    description.SetText("first\r\nsecond\r\n");
    options.SetDescription(description);
    options.SetInitString("init");
    options.SetName("Отчёт");
    options.SetLastChange(40001.25);
    options.SetPassword("Secret");
    TPicture picture;
    picture.LoadFromBytes(Bitmap24({ { 0xFF0000 } }), "one.bmp");
    options.SetPicture(picture);
    options.SetVersionBuild("4");
    options.SetVersionMajor("1");
    options.SetVersionMinor("2");
    options.SetVersionRelease("3");
    // Not part of the saved attributes, so comparing texts does not cover it and tests check it
    // separately.
    options.SetAcceptedPassword("Secret");
}

TEST(ReportOptions, ClearAndAssign)
{
    // Must exist before the options are made, since a new object takes both dates from the clock.
    TFakeClock clock(45000.75);
    TvezReportOptions options;
    EXPECT_EQ(options.GetCreateDate(), 45000.75);
    EXPECT_EQ(options.GetLastChange(), 45000.75);
    EXPECT_EQ(Attributes(&options), " CreateDate=\"45000.75\" LastChange=\"45000.75\"");

    FillAll(options);
    TvezReportOptions copy;
    // Belongs to the copy and has to survive Assign, which takes over the saved properties and the
    // picture but not the accepted password.
    copy.SetAcceptedPassword("kept");
    copy.Assign(&options);
    EXPECT_EQ(Attributes(&copy), Attributes(&options));
    EXPECT_EQ(copy.GetPicture().GetBytes(), options.GetPicture().GetBytes());
    EXPECT_EQ(copy.GetAcceptedPassword(), "kept");

    // Moved on so that Clear can be seen to take the dates anew: 45000.75 becomes 45001, instead
    // of the old creation date being kept.
    clock.Set(45001);
    options.Clear();
    EXPECT_EQ(Attributes(&options), " CreateDate=\"45001\" LastChange=\"45001\"");
    EXPECT_TRUE(options.GetPicture().Empty());
    EXPECT_EQ(options.GetAcceptedPassword(), "");
}

TEST(ReportOptions, TemplateAttributesInTheirOrderAndBack)
{
    TvezReportOptions options;
    FillAll(options);
    const std::string text = Attributes(&options);
    // Non-Latin text is written in code page 1251 although the properties hold UTF-8. The
    // description loses its final line break on the way out.
    EXPECT_EQ(text, " Author=\"" + Utf8ToCp1251("Автор") + "\" Compressed=\"True\" ConnectionName=\"Main\""
                    " CreateDate=\"40000.5\" Description.Text=\"first&#13;&#10;second\" InitString=\"init\""
                    " Name=\"" + Utf8ToCp1251("Отчёт") + "\" LastChange=\"40001.25\" Password=\"Secret\""
                    // The picture's Data: its class name, the file's length and the file.
                    " Picture.PropData=\"04446174610A4600000007544269746D61703A000000424D3A0000000000000036000000"
                    "280000000100000001000000010018000000000000000000130B0000130B000000000000000000000000FF00\""
                    " VersionBuild=\"4\" VersionMajor=\"1\" VersionMinor=\"2\" VersionRelease=\"3\"");
    TvezReportOptions copy;
    TvezXMLSerializer serializer(nullptr);
    serializer.XMLToObj(text, &copy);
    // The reader collects problems in a list instead of stopping, so an empty list is part of a
    // successful load.
    EXPECT_EQ(serializer.GetErrorList().Count(), 0) << serializer.GetErrorList().GetText();
    EXPECT_EQ(copy.GetName(), "Отчёт");
    // The line break dropped in the attribute is back, because the string list ends each line with
    // one.
    EXPECT_EQ(copy.GetDescription().GetText(), "first\r\nsecond\r\n");
    EXPECT_EQ(copy.GetPicture().GetBytes(), options.GetPicture().GetBytes());
    EXPECT_EQ(Attributes(&copy), text);
}

TEST(ReportOptions, ConnectionNamesAreLookedUpInBothStoresMachineFirst)
{
    TMachineRegistryFile machine;
    {
        TRegistry user;
        // Removes values left by an earlier run, which could otherwise answer for the names
        // expected to be absent.
        user.DeleteKey(DEF_REG_CONNECTIONS);
        ASSERT_TRUE(user.OpenKey(DEF_REG_CONNECTIONS, true));
        user.WriteString("Both", "user both");
        user.WriteString("UserOnly", "user only");
        // An integer under a name that is looked up below; it must not be taken for a connection
        // string.
        user.WriteInteger("Number", 5);
    }
    machine.Write("[Software\\Zeve Vidurav\\Connections]\n"
                  "Both=sz:machine both\n"
                  "MachineOnly=sz:machine only\n"
                  "Empty=sz:\n");
    TTestReport report;
    std::vector<std::string> calls;
    // Setting a connection name calls this handler once for each string found, and the list keeps
    // the order of the calls.
    report.SetConnectionHandler([&](const std::string& connection) { calls.push_back(connection); });
    TvezReportOptions options;
    options.SetReport(&report);
    struct TCase {
        const char* Name;
        std::vector<std::string> Expected;
    };
    // The name "both" differs in case from the stored "Both" and still yields the machine's string
    // and then the user's. An empty string, a value of another type and a missing name lead to no
    // call.
    const std::vector<TCase> cases = {
        { "both", { "machine both", "user both" } },
        { "MachineOnly", { "machine only" } },
        { "UserOnly", { "user only" } },
        { "Empty", {} },
        { "Number", {} },
        { "Absent", {} },
        { "", {} },
    };
    for (const TCase& c : cases) {
        calls.clear();
        options.SetConnectionName(c.Name);
        // The name is kept exactly as given, even when neither store knows it.
        EXPECT_EQ(options.GetConnectionName(), c.Name);
        EXPECT_EQ(calls, c.Expected) << c.Name;
    }
    // Copying the name asks nothing; without a handler or a report nothing
    // is asked either.
    calls.clear();
    TvezReportOptions copy;
    copy.SetReport(&report);
    options.SetConnectionName("Both");
    // Setting the name on the line above has just called the handler, and those calls must not be
    // counted against Assign.
    calls.clear();
    copy.Assign(&options);
    EXPECT_EQ(copy.GetConnectionName(), "Both");
    EXPECT_TRUE(calls.empty());
    TvezReportOptions alone;
    // No report is set here, so there is no handler to reach.
    alone.SetConnectionName("Both");
    report.SetConnectionHandler(nullptr);
    options.SetConnectionName("Both");
    EXPECT_TRUE(calls.empty());
    // Clears the user's key again so that later tests do not find these connections.
    TRegistry().DeleteKey(DEF_REG_CONNECTIONS);
}


TEST(ReportOptions, CheckPasswordAsksOnlyForAPasswordNotYetAccepted)
{
    struct TCase {
        const char* Name;
        std::string Password;
        // The password already accepted before the check. A prompt is skipped when it equals the
        // report's password, so the stale "Old" still leads to one.
        std::string Accepted;
        // The prompt's answer: the text typed and whether it was confirmed;
        // none when no prompt may appear.
        std::optional<std::pair<std::string, bool>> Typed;
        bool Expected;
        std::string AcceptedAfter;
    };
    // A confirmed and exactly matching entry is remembered as accepted. After a wrong or cancelled
    // one the previous value stays, so "Old" is still "Old".
    const std::vector<TCase> cases = {
        { "no password", "", "", std::nullopt, true, "" },
        { "accepted before", "Secret", "Secret", std::nullopt, true, "Secret" },
        { "typed right", "Secret", "", std::make_pair("Secret", true), true, "Secret" },
        { "letter case counts", "Secret", "", std::make_pair("secret", true), false, "" },
        { "wrong", "Secret", "Old", std::make_pair("Other", true), false, "Old" },
        { "cancelled", "Secret", "", std::make_pair("Secret", false), false, "" },
    };
    for (const TCase& c : cases) {
        TScriptedDialogs dialogs;
        // An answer is prepared only where a prompt is expected.
        if (c.Typed)
            dialogs.AnswerForm([&](TForm& shown) {
                // The cast relies on the password form being the only form CheckPassword shows.
                static_cast<TvezPasswordForm&>(shown).PasswordE->SetText(c.Typed->first);
                return c.Typed->second ? mrOk : mrCancel;
            });
        TvezReportOptions options;
        options.SetPassword(c.Password);
        options.SetAcceptedPassword(c.Accepted);
        EXPECT_EQ(options.CheckPassword(), c.Expected) << c.Name;
        EXPECT_EQ(options.GetAcceptedPassword(), c.AcceptedAfter) << c.Name;
        // The number of forms shown proves that rows without an answer were decided without
        // asking.
        EXPECT_EQ(dialogs.Forms.size(), c.Typed ? 1u : 0u) << c.Name;
    }
}

}
