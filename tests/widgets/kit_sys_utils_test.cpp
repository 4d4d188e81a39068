/*
 * Exercises the system-side helpers: wait cursors, the cursor table, command-line splitting, raw
 * memory blocks, message boxes, system errors, window placement, event waiting, library loading
 * and variants. Message boxes are answered by a scripted object that records each one, so tests
 * can check text and flags without a user. The screen cursor and the cursor table are shared by
 * the whole process. Tests that fill the table remove their entries again, because new cursors
 * take the first free number from 100.
 */
#include "widgets/kit_sys_utils.h"

#include "widgets/kit_draw_utils.h"

#include "platform/gdi/resources.h"
#include "platform/gui/cursor_shapes.h"
#include "platform/gui/desktop.h"
#include "platform/gui/forms.h"
#include "platform/loop/event_loop.h"
#include "platform/variant/variant_array.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/picture_support.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <cstring>

TEST(KitWait, NestedWaitsRestoreTheCursorShownBeforeTheFirst)
{
    SetScreenCursor(-21);
    StartWait();
    EXPECT_EQ(GetScreenCursor(), WaitCursor);
    SetScreenCursor(-3); // changed meanwhile
    StartWait();
    // The inner stop leaves the -3 that was set during the outer wait. Only the stop matching the
    // first start brings back -21, so starts and stops must be paired.
    StopWait();
    EXPECT_EQ(GetScreenCursor(), -3);
    StopWait();
    EXPECT_EQ(GetScreenCursor(), -21);
    StopWait(); // unmatched: nothing
    EXPECT_EQ(GetScreenCursor(), -21);
    // Leaves cursor 0 for the tests that follow.
    SetScreenCursor(0);
}

TEST(KitCursors, TheKitsTwoCursorsAreThereFromTheStart)
{
    // Nothing is registered by this test, so the entries must already be there. The assertions
    // stop the test before a missing entry is read.
    ASSERT_TRUE(HasCursorEntry(crKitHand));
    ASSERT_TRUE(HasCursorEntry(crKitDragHand));
    EXPECT_EQ(GetCursorEntry(crKitHand), csPointingHand);
    EXPECT_EQ(GetCursorEntry(crKitDragHand), csClosedHand);
    // Literal numbers make a renumbering fail here, even if constant and table change together.
    EXPECT_EQ(crKitHand, 14000);
    EXPECT_EQ(crKitDragHand, 14001);
    // Controls show them by number, as the platform's own cursors.
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    struct TCase {
        int cursor;
        Qt::CursorShape shape;
    };
    // The kit's hand and the platform's hand give the same shape. 13999, just below the kit's two
    // numbers, shows the plain arrow.
    const TCase cases[] = {
        { crKitHand, Qt::PointingHandCursor },
        { crKitDragHand, Qt::ClosedHandCursor },
        { crHandPoint, Qt::PointingHandCursor },
        { crIBeam, Qt::IBeamCursor },
        { 13999, Qt::ArrowCursor },
    };
    for (const auto& c : cases) {
        panel->SetCursor(c.cursor);
        EXPECT_EQ(WidgetOf(panel)->cursor().shape(), c.shape) << c.cursor;
    }
}

TEST(KitCommandLine, SplitCommandLine)
{
    struct TCase {
        std::string line;
        std::string executable;
        std::string parameters;
    };
    // Quotes around the program are removed, and runs of blanks, tabs or other control characters
    // between parameters become one space. A parameter that contains a blank is given quotes
    // around the whole of it: ab"c d"e is read as abc de and comes out as "abc de". An unclosed
    // quote runs to the end of the line and is closed in the result. The row with an explicit
    // length of 10 keeps its zero character inside the string, to show that splitting ends there.
    const TCase cases[] = {
        { "\"C:\\Program Files\\Vesk\\veskcfg.exe\" /open \"my file.vsk\"", "C:\\Program Files\\Vesk\\veskcfg.exe",
            "/open \"my file.vsk\"" },
        { "  prog   a\tb  ", "prog", "a b" },
        { "", "", "" },
        { "   ", "", "" },
        { "prog", "prog", "" },
        { "\"\" prog x", "prog", "x" }, // an empty pair of quotes is skipped
        { "prog \"unclosed rest", "prog", "\"unclosed rest\"" },
        { "prog ab\"c d\"e", "prog", "\"abc de\"" },
        { "программа параметр", "программа", "параметр" },
        { std::string("prog a\0b c", 10), "prog", "a" },
        { "prog \x01\x1F" "x", "prog", "x" },
    };
    for (const auto& c : cases) {
        // Both outputs start with old text, so the empty lines prove that they are cleared and not
        // merely left alone.
        std::string executable = "old";
        std::string parameters = "old";
        SplitCommandLine(c.line, executable, parameters);
        EXPECT_EQ(executable, c.executable) << c.line;
        EXPECT_EQ(parameters, c.parameters) << c.line;
    }
}

TEST(KitText, NamesAndCase)
{
    // A lone "T" stays, so a non-empty name never becomes empty. Otherwise a leading letter goes
    // in either case, whether or not a class name follows: "tag" becomes "ag".
    EXPECT_EQ(DropT("T"), "T");
    EXPECT_EQ(DropT("TForm"), "Form");
    EXPECT_EQ(DropT("tag"), "ag");
    EXPECT_EQ(DropT("Form"), "Form");
    EXPECT_EQ(DropT(""), "");
    // The rest of the text is lowered as well as the first letter raised.
    EXPECT_EQ(AnsiUpperFirstChar("пРИВЕТ мир"), "Привет мир");
    EXPECT_EQ(AnsiUpperFirstChar("ёж"), "Ёж");
    EXPECT_EQ(AnsiUpperFirstChar("HELLO"), "Hello");
    EXPECT_EQ(AnsiUpperFirstChar(""), "");
    auto copy = StrPAlloc("абв");
    EXPECT_STREQ(copy.get(), "абв");
    std::string s = "x";
    // The addresses are compared, not the characters: the pointer leads into s itself and holds
    // only while s lives unchanged.
    EXPECT_EQ(StringToPChar(s), s.c_str());
    EXPECT_EQ(ResStr("Текст"), "Текст");
    setenv("VESK_KIT_TEST_VAR", "значение", 1);
    EXPECT_EQ(GetEnvVar("VESK_KIT_TEST_VAR"), "значение");
    // An unset variable reads as empty text and raises no error.
    EXPECT_EQ(GetEnvVar("VESK_KIT_TEST_UNSET_VAR"), "");
}

TEST(KitMemory, BlocksAreZeroFilledAndKnowTheirSize)
{
    // Sizes of zero or less allocate nothing and give null.
    EXPECT_EQ(AllocMemo(0), nullptr);
    EXPECT_EQ(AllocMemo(-5), nullptr);
    void* block = AllocMemo(10);
    ASSERT_NE(block, nullptr);
    // The size is the one asked for, with no rounding up.
    EXPECT_EQ(GetMemoSize(block), 10);
    static const unsigned char zeros[64] = {};
    EXPECT_TRUE(CompareMem(block, zeros, 10));
    // A non-zero pattern separates old bytes from new: after growing from 10 to 40, byte 9 must
    // still be 0xAB and the 30 bytes from index 10 must be zero.
    std::memset(block, 0xAB, 10);
    // The block may move, so the returned pointer has to replace the old one.
    block = ReallocMemo(block, 40);
    EXPECT_EQ(GetMemoSize(block), 40);
    EXPECT_EQ(static_cast<unsigned char*>(block)[9], 0xAB);
    EXPECT_TRUE(CompareMem(static_cast<unsigned char*>(block) + 10, zeros, 30));
    block = ReallocMemo(block, 4);
    EXPECT_EQ(GetMemoSize(block), 4);
    // Freeing also sets the caller's pointer to null, which is why the second call below does
    // nothing.
    FreeMemo(block);
    EXPECT_EQ(block, nullptr);
    FreeMemo(block);
    EXPECT_EQ(GetMemoSize(nullptr), 0);
}

TEST(KitMemory, CompareAndMove)
{
    const char a[] = "abcdefgh";
    const char b[] = "abcdefgX";
    // The texts first differ at index 7, so seven bytes are equal and eight are not.
    EXPECT_TRUE(CompareMem(a, b, 7));
    EXPECT_FALSE(CompareMem(a, b, 8));
    EXPECT_TRUE(CompareMem(nullptr, nullptr, 0)); // nothing read
    EXPECT_TRUE(CompareMem(nullptr, nullptr, -3));
    int32_t values[] = { 0, 1, 2, 3, 4, 5 };
    // The arguments are target index, source index and count, in four-byte items. Items 0 to 3
    // move to 1 to 4, giving 0, 0, 1, 2, 3, 5. A simple copy from the front would overwrite its
    // own source and spread the first 0 over them all.
    HugeMove(values, 1, 0, 4); // overlapping, upward
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values[4], 3);
    EXPECT_EQ(values[5], 5);
    HugeMove(values, 0, 1, 4); // back down
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[3], 3);
    char text[] = "0123456789";
    // Counts bytes and also copes with overlap: "01234" lands at index 2 although it covers part
    // of its source.
    HMemCpy(text + 2, text, 5);
    EXPECT_STREQ(text, "0101234789");
    void* p = text;
    // The pointer variable itself is changed, in bytes: 4 forward and 3 back leaves it at offset
    // 1.
    HugeInc(p, 4);
    EXPECT_EQ(p, text + 4);
    HugeDec(p, 3);
    EXPECT_EQ(p, text + 1);
    EXPECT_EQ(HugeOffset(text, 9), text + 9);
}

TEST(KitDialogUnits, ConvertBothWaysThroughTheBaseUnits)
{
    TSize base = DialogBaseUnits();
    ASSERT_GT(base.cx, 0);
    ASSERT_GT(base.cy, 0);
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. The amounts here are whole multiples of the base, so no result depends on rounding:
    // ten base widths are exactly 40 units.
    EXPECT_EQ(DialogUnitsToPixelsX(8), 8 * base.cx / 4);
    EXPECT_EQ(DialogUnitsToPixelsY(16), 16 * base.cy / 8);
    EXPECT_EQ(PixelsToDialogUnitsX(base.cx * 10), 40);
    EXPECT_EQ(PixelsToDialogUnitsY(base.cy * 10), 80);
}

TEST(KitMessages, NotImplementedTellsTheUserAndAbortsSilently)
{
    TScriptedDialogs dialogs;
    SetScreenCursor(-11);
    EXPECT_THROW(NotImplemented(), EAbort);
    // The cursor set before the call is gone by the time the exception arrives.
    EXPECT_EQ(GetScreenCursor(), 0);
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Функция не реализована");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONINFORMATION);
    // The event barrier shows nothing for it.
    CallGuarded([] { NotImplemented(); });
    // The count rises by one only, for the box NotImplemented shows itself. If the barrier
    // reported EAbort too, there would be three.
    EXPECT_EQ(dialogs.Boxes.size(), 2u);
    dialogs.Answer(IDNO);
    EXPECT_EQ(MsgBox("Заголовок", "Текст", MB_YESNO), IDNO);
    EXPECT_EQ(dialogs.Boxes[2].Caption, "Заголовок");
    EXPECT_EQ(dialogs.Boxes[2].Text, "Текст");
}

TEST(KitMessages, MessageDialogTakesTheNearestButtonSet)
{
    TScriptedDialogs dialogs;
    // Buttons without a counterpart in the system box are dropped: Help leaves OK and Cancel, and
    // the two "to all" buttons leave Yes and No. The icon and caption follow from the dialog type
    // alone.
    struct {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        unsigned Flags;
        const char* Caption;
    } table[] = {
        { mtConfirmation, mbYes | mbNo, MB_YESNO | MB_ICONQUESTION, "Confirm" },
        { mtWarning, mbYes | mbNo | mbCancel, MB_YESNOCANCEL | MB_ICONWARNING, "Warning" },
        { mtError, mbOK, MB_OK | MB_ICONERROR, "Error" },
        { mtInformation, mbOK | mbCancel | mbHelp, MB_OKCANCEL | MB_ICONINFORMATION, "Information" },
        { mtError, mbAbort | mbRetry | mbIgnore, MB_ABORTRETRYIGNORE | MB_ICONERROR, "Error" },
        { mtWarning, mbRetry | mbCancel, MB_RETRYCANCEL | MB_ICONWARNING, "Warning" },
        { mtConfirmation, mbYes | mbNo | mbYesToAll | mbNoToAll, MB_YESNO | MB_ICONQUESTION, "Confirm" },
    };
    for (auto& row : table) {
        // The same answer is given for each row, even where the box has no Yes button, to show
        // that the result is passed through as it is.
        dialogs.Answer(IDYES);
        EXPECT_EQ(MsgDlg("Сохранить?", row.Type, row.Buttons, 0), IDYES);
        EXPECT_EQ(dialogs.Boxes.back().Flags, row.Flags);
        EXPECT_EQ(dialogs.Boxes.back().Caption, row.Caption);
        EXPECT_EQ(dialogs.Boxes.back().Text, "Сохранить?");
    }
}

TEST(KitSystem, OperatingSystemErrorsCarryTheirCode)
{
    // Code 0 means success, so nothing is raised.
    EXPECT_NO_THROW(RaiseWin32Error(0));
    try {
        RaiseWin32Error(2);
        FAIL();
    } catch (const EWin32Error& e) {
        EXPECT_EQ(e.ErrorCode, 2);
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // of the prefix. The next line then requires some description after it.
        EXPECT_EQ(e.Message().rfind("Win32 Error.  Code: 2.\n", 0), 0u);
        EXPECT_GT(e.Message().size(), std::strlen("Win32 Error.  Code: 2.\n"));
    }
    EXPECT_NO_THROW(CheckWin32(true));
    // A non-zero code is set first, since code 0 raises nothing.
    errno = 13;
    EXPECT_THROW(CheckWin32(false), EWin32Error);
    // These calls report "nothing found" or "not done" by null, false or 0, without an exception.
    EXPECT_EQ(FindPrevInstance("TfrmMain", "VESK"), nullptr);
    EXPECT_FALSE(ActivatePrevInstance("TfrmMain", "VESK"));
    EXPECT_FALSE(RegisterServer("component.so"));
    EXPECT_EQ(LoadAniCursor("", "BUSY"), 0);
}

TEST(KitWindows, CentringKeepsTheSizeAndNeverGoesNegative)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(5, 5, 50, 30);
    CenterControl(panel);
    // Left is (200 - 50) / 2 = 75 and top is (100 - 30) / 2 = 35; the right and bottom edges add
    // the unchanged size.
    EXPECT_EQ(panel->GetBoundsRect(), Rect(75, 35, 125, 65));
    // Centring 300 in 200 would give -50; the position stops at 0 and the width is not reduced.
    panel->SetBounds(0, 0, 300, 30);
    CenterControl(panel);
    EXPECT_EQ(panel->GetLeft(), 0);
    EXPECT_EQ(panel->GetWidth(), 300);
    CenterWindow(&form);
    EXPECT_EQ(form.GetLeft(), (Screen->GetWidth() - 200) / 2);
    EXPECT_EQ(form.GetTop(), (Screen->GetHeight() - 100) / 2);
    EXPECT_EQ(form.GetWidth(), 200);
}

TEST(KitWindows, MergeFormEmbedsABorderlessForm)
{
    TForm host(nullptr);
    host.SetBounds(0, 0, 300, 200);
    auto* container = new TPanel(&host);
    container->SetParent(&host);
    container->SetAlign(alClient);
    auto* guest = new TForm(&host);
    guest->SetBounds(0, 0, 50, 50);
    // The guest keeps the host as its owner but gets the container as its parent. Its own 50 by 50
    // size gives way to the container's area because of the client alignment.
    MergeForm(container, guest, alClient, true);
    EXPECT_EQ(guest->GetParent(), container);
    EXPECT_EQ(guest->GetBorderStyle(), bsNone);
    EXPECT_EQ(guest->GetBorderIcons(), 0u);
    EXPECT_TRUE(guest->GetVisible());
    EXPECT_EQ(guest->GetBoundsRect(), container->GetAlignRect());
}

TEST(KitLoop, DelayHandlesEventsUntilTheTimeHasPassed)
{
    bool ran = false;
    // Posted work runs only when events are handled, so a Delay that merely slept would leave the
    // flag false. The flag is captured by reference, so the work has to run before this test
    // returns.
    PostDeferred([&] { ran = true; });
    auto start = std::chrono::steady_clock::now();
    Delay(30);
    EXPECT_TRUE(ran);
    // Only the lower limit is checked; how much longer the wait lasts depends on the machine's
    // load.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

// A class whose name is longer than a window class name may be; declared
// outside any namespace, as the program's classes are.
template <int...>
class TLongNamed : public TPanel {
public:
    using TPanel::TPanel;
};
using TVeryLongNamed = TLongNamed<1000000, 1000001, 1000002, 1000003, 1000004, 1000005, 1000006, 1000007, 1000008,
    1000009, 1000010, 1000011, 1000012, 1000013, 1000014, 1000015, 1000016, 1000017, 1000018, 1000019, 1000020,
    1000021, 1000022, 1000023, 1000024, 1000025, 1000026, 1000027, 1000028, 1000029, 1000030, 1000031>;

TEST(KitWindows, ClassNamesAreTheControlsOwnCutAt255)
{
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* longNamed = new TVeryLongNamed(&form);
    longNamed->SetParent(&form);
    EXPECT_EQ(WindowClassName(&form), "TForm");
    EXPECT_EQ(WindowClassName(panel), "TPanel");
    EXPECT_EQ(WindowClassName(nullptr), "");
    // The 32 seven-digit arguments with their separators take 32 * 7 + 31 * 2 = 286 characters, so
    // the full name is certain to exceed 255. The cut falls at the end and the beginning must
    // survive.
    std::string name = WindowClassName(longNamed);
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.rfind("TLongNamed<1000000, 1000001", 0), 0u) << name;
}

TEST(KitWindows, ShowWithoutAnimationHidesOnlyForTheHideCommand)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(5, 5, 50, 30);
    struct TCase {
        int command;
        bool visible;
    };
    // A hide comes before most of the showing commands, so that visibility must come from the
    // command itself. The last row instead repeats a show on a control that is already visible.
    const TCase cases[] = {
        { SW_HIDE, false }, { SW_SHOW, true }, { SW_HIDE, false }, { SW_SHOWNA, true }, { SW_HIDE, false },
        { SW_SHOWNOACTIVATE, true }, { SW_HIDE, false }, { SW_RESTORE, true }, { SW_SHOWNORMAL, true },
    };
    for (const auto& c : cases) {
        ShowWinNoAnimate(panel, c.command);
        EXPECT_EQ(panel->GetVisible(), c.visible) << c.command;
    }
    // A null control is accepted and ignored.
    ShowWinNoAnimate(nullptr, SW_SHOW);

    // No client edge to set or clear: the control stays as it was.
    ShowMDIClientEdge(panel, true);
    ShowMDIClientEdge(panel, false);
    ShowMDIClientEdge(nullptr, true);
    EXPECT_EQ(panel->GetBoundsRect(), Rect(5, 5, 55, 35));
    EXPECT_TRUE(panel->GetVisible());
}

TEST(KitSystem, LibrariesLoadOrRaiseTheLoadersError)
{
    EXPECT_NE(LoadDLL("libm.so.6"), nullptr);
    try {
        LoadDLL("libveskcfg-no-such-library.so");
        FAIL();
    } catch (const EWin32Error& e) {
        EXPECT_NE(e.ErrorCode, 0);
        // The loader's code is not fixed here, so the expected prefix is built from the code in
        // the exception.
        std::string prefix = "Win32 Error.  Code: " + std::to_string(e.ErrorCode) + ".\n";
        EXPECT_EQ(e.Message().rfind(prefix, 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("libveskcfg-no-such-library.so"), std::string::npos) << e.Message();
    }
    EXPECT_NO_THROW(FreeUnusedOle());
}

TEST(KitSystem, DefinedCursorsTakeTheFirstFreeNumbersFromOneHundred)
{
    TBitmap hand(8, 8);
    Fill(hand, clWhite);
    Fill(hand, clBlack, Rect(2, 0, 4, 8));
    TBitmap drag(12, 10);
    Fill(drag, clBlack);
    auto handIcon = CreateIconFromBitmap(hand, clWhite);
    auto dragIcon = CreateIconFromBitmap(drag, clWhite);
    // The hot spot is stored beside the picture. The second resource belongs to another module,
    // and the third holds bytes that are no picture; both matter for the failing lookups below.
    RegisterResource(MainInstance, rkCursor, "TEST_HAND", TPictureResource { PictureFileBytes(*handIcon, ".png"), { 3, 0 } });
    RegisterResource("helper.so", rkCursor, "TEST_DRAG", TPictureResource { PictureFileBytes(*dragIcon, ".png"), { 6, 5 } });
    RegisterResource(MainInstance, rkCursor, "TEST_BROKEN", TPictureResource { "no picture", {} });

    // The name is found in any case. The numbers expected next require that 100 and 101 are free
    // when the test starts.
    int first = DefineCursor(MainInstance, "test_hand");
    int second = DefineCursor("helper.so", "TEST_DRAG");
    EXPECT_EQ(first, 100);
    EXPECT_EQ(second, 101);
    QCursor shown = CursorOf(second);
    EXPECT_EQ(shown.pixmap().size(), QSize(12, 10));
    EXPECT_EQ(shown.hotSpot(), QPoint(6, 5));
    EXPECT_EQ(CursorOf(first).hotSpot(), QPoint(3, 0));

    // A number a program entered itself is taken; a removed one is free again.
    SetCursorEntry(102, csCross);
    // 100 and 101 are in use and 102 was entered by hand, so 103 is next. Defining the same
    // resource again gives a new number and does not return the earlier one.
    EXPECT_EQ(DefineCursor(MainInstance, "TEST_HAND"), 103);
    RemoveCursorEntry(100);
    EXPECT_EQ(DefineCursor(MainInstance, "TEST_HAND"), 100);

    struct TCase {
        std::string module;
        std::string name;
    };
    // TEST_DRAG exists only in the helper module, so the main module does not find it. A picture
    // that cannot be read is reported exactly like a missing one.
    const TCase missing[] = { { MainInstance, "KIT_HANDCUR" }, { MainInstance, "TEST_DRAG" }, { "veskcfg", "BUSY" },
        { MainInstance, "TEST_BROKEN" } };
    for (const auto& c : missing) {
        try {
            DefineCursor(c.module, c.name);
            // Records the failure without leaving the test, so the remaining rows are still tried.
            ADD_FAILURE() << c.name;
        } catch (const EResNotFound& e) {
            EXPECT_EQ(e.Message(), "Resource " + c.name + " not found");
        }
    }

    // Takes every free number up to 32767 so that none is left to hand out. Only the numbers
    // filled here are remembered, so removing them later spares entries that existed before, such
    // as the kit's 14000 and 14001.
    std::vector<int> filled;
    for (int number = 100; number <= 32767; ++number)
        if (!HasCursorEntry(number)) {
            SetCursorEntry(number, csArrow);
            filled.push_back(number);
        }
    EXPECT_THROW(DefineCursor(MainInstance, "TEST_HAND"), EOutOfResources);
    for (int number : filled)
        RemoveCursorEntry(number);
    // These four were in use before the filling, so they are not in the list and need removing
    // separately.
    for (int number : { 100, 101, 102, 103 })
        RemoveCursorEntry(number);
}

TEST(KitSystem, VersionTextIsTheSystemsNameReleaseAndMachine)
{
    std::string version = GetWindowsVersion();
    // Must hold before the first and last characters are read.
    ASSERT_FALSE(version.empty());
    EXPECT_NE(version.front(), ' ');
    EXPECT_NE(version.back(), ' ');
    EXPECT_EQ(version.find("  "), std::string::npos) << version;
    EXPECT_EQ(version.rfind("Linux ", 0), 0u) << version;
    // Name, release and machine.
    EXPECT_EQ(std::count(version.begin(), version.end(), ' '), 2) << version;
}

TEST(KitVariants, MakeVariantGivesNullTheValueOrAnArray)
{
    EXPECT_TRUE(VarIsNull(MakeVariant({})));

    std::vector<TVariant> one { TVariant(7) };
    TVariant seven = MakeVariant(one);
    EXPECT_EQ(VarType(seven), varInteger);
    EXPECT_EQ(seven.AsInteger(), 7);
    // One array stays that array; it is not wrapped in another.
    std::vector<TVariant> oneArray { VarArrayOf({ TVariant(1), TVariant(2) }) };
    TVariant array = MakeVariant(oneArray);
    // Two elements give a high bound of 1; a wrapper around the array would have only one element
    // and a high bound of 0.
    EXPECT_EQ(VarArrayHighBound(array, 1), 1);
    EXPECT_EQ(VarType(VarArrayGet(array, { 0 })), varInteger);

    std::vector<TVariant> several { TVariant(1), TVariant("два"), Null() };
    TVariant made = MakeVariant(several);
    // Several values become a one-dimensional array counted from 0. Its elements are variants, so
    // a number, a text and Null can stand side by side, and the Null keeps its place at index 2.
    EXPECT_EQ(VarType(made), varArray | varVariant);
    ASSERT_EQ(VarArrayDimCount(made), 1);
    EXPECT_EQ(VarArrayLowBound(made, 1), 0);
    EXPECT_EQ(VarArrayHighBound(made, 1), 2);
    EXPECT_EQ(VarArrayGet(made, { 0 }).AsInteger(), 1);
    EXPECT_EQ(VarArrayGet(made, { 1 }).AsString(), "два");
    EXPECT_TRUE(VarIsNull(VarArrayGet(made, { 2 })));
}
