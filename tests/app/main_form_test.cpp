#include "forms/app_reg_key.h"
#include "forms/form_translate.h"
#include "app/cards_edit_form.h"
#include "app/holidays_edit_form.h"
#include "app/lang_choice.h"
#include "app/main_form.h"
#include "app/wizard.h"
#include "config/file_data.h"
#include "exchange/exchange_dialog.h"
#include "forms/card_frame.h"
#include "platform/gui/edit_controls.h"
#include "platform/loop/event_loop.h"
#include "platform/registry/registry.h"
#include "platform/core/file_io.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/lang_folder.h"
#include "tests/support/sim_link.h"
#include "tests/support/stored_settings.h"
#include "tests/support/temp_folder.h"
#include "widgets/kit_speed_button.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A page that records what the main window asks of it.
class TRecordingPage final : public TBaseEditForm {
public:
    // Keeps a reference to the caller's log, so the log has to outlive the page. All pages of a
    // test share one log, which is how the order between pages becomes visible.
    TRecordingPage(TEditorKind kind, std::vector<std::string>& log)
        : TBaseEditForm(nullptr)
        , FLog(log)
    {
        // The kind's number is what identifies a page in the log and in its error text: 1 is the
        // cards page, 3 the readers page and 5 the holidays page.
        SetName("Page" + std::to_string(kind));
        SetEditorKind(kind);
    }
    // Stands for the question whether the page can be left. The call is logged whatever the
    // answer, so a test can tell a command that was refused by the page from one that did not ask
    // it.
    bool CommitEdits() override
    {
        FLog.push_back("commit " + std::to_string(FEditorKind));
        return MayLeave;
    }
    void ReloadFromData() override
    {
        // Logged before the throw, so a page that fails still shows up in the reload order.
        FLog.push_back("reload " + std::to_string(FEditorKind));
        if (Throws)
            throw Exception("page " + std::to_string(FEditorKind) + " cannot show the configuration");
    }
    // An apply that changed data, as a page reports it.
    void Apply() { NotifyModified(); }

    // Set to false to act as a page with edits that cannot be accepted; CommitEdits then refuses
    // and the command that asked must stop.
    bool MayLeave { true };
    // Set to true to make every reload of this page fail after it has been logged.
    bool Throws { false };

private:
    std::vector<std::string>& FLog;
};

// Holds one configuration, one window and a recording page for each editor kind. The tests read
// the outcome from the log, from the scripted dialogs and from the data itself.
class MainFormTest : public testing::Test {
protected:
    // The order matters: the window is given no configuration of its own, so FileData has to point
    // at the test's data before the window is created, and the pages are registered before the
    // window is shown.
    void SetUp() override
    {
        FPreviousData = FileData;
        FileData = &data;
        form = std::make_unique<TMainForm>(nullptr);
        // The kinds serve directly as indexes into pages. They run from 1 to 7, so slot 0 stays
        // empty, and TearDown's reset of it does nothing.
        for (TEditorKind kind : EditorKinds) {
            pages[kind] = std::make_unique<TRecordingPage>(kind, log);
            form->SetEditorPage(kind, pages[kind].get());
        }
        form->Show();
    }
    // FileData goes back to its earlier value last, after the window that works on it is gone.
    void TearDown() override
    {
        // The pages go first: a window takes its docked pages with it.
        for (auto& page : pages)
            page.reset();
        form.reset();
        FileData = FPreviousData;
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : dialogs.Boxes)
            texts.push_back(box.Text);
        return texts;
    }
    // Brings the window into the state "readers page docked, configuration modified, log empty".
    // Leaving an earlier page may have logged a commit, hence the clearing at the end; entries
    // seen after this call come from the command under test.
    void Modify()
    {
        form->ChoosePage(ekReaders);
        pages[ekReaders]->Apply();
        log.clear();
    }

    // Takes the message boxes and file dialogs of the window: answers are queued before a command,
    // and what was asked is read from Boxes and FileDialogs afterwards.
    TScriptedDialogs dialogs;
    TFileData data { nullptr };
    // Declared before the pages because each of them holds a reference to it.
    std::vector<std::string> log;
    std::unique_ptr<TRecordingPage> pages[8];
    std::unique_ptr<TMainForm> form;
    TTempFolder folder { "veskcfg-main" };

private:
    // The global's value from before the test, restored in TearDown so that one test's data does
    // not stay reachable in the next.
    TFileData* FPreviousData { nullptr };
};

// The exchange dialog of the program over the test's configuration, against
// a controller simulated on the program's loop, for as long as it lives.
class TDownloadDialog {
public:
    explicit TDownloadDialog(TFileData& data)
        : Sim(TSimRunMode::rmEventLoop)
    {
        // The simulator has to carry the same address as the place the dialog is linked to, so
        // both take it from Place.
        Sim.SetAddress(Place.Addr);
        Dlg = std::make_unique<TfrmExchange>(nullptr, &data);
        Dlg->frmTranslate->SetLangTerm("ru");
        LinkToSimulator(*Dlg->iVESK, *Dlg->Timer, Sim, TSimTransport::stUdp, Place);
        // A whole download is some 860 requests: ticks a few milliseconds
        // apart keep it short, and on one loop with the simulator every
        // reply is in before the next tick.
        Dlg->Timer->SetInterval(2);
        // The main window finds the exchange dialog through this global. With it null, the
        // download, upload and reset commands leave the pages alone.
        frmExchange = Dlg.get();
    }
    // Clears the global before the members are destroyed, so it does not point at a dead dialog.
    // The dialog then goes before the simulator it is linked to, as members are destroyed in
    // reverse order.
    ~TDownloadDialog() { frmExchange = nullptr; }

    // When the main window shows the dialog, the user starts the exchange
    // and closes the window at its end.
    void StartWhenShown()
    {
        PostDeferred([this] {
            Dlg->bBegin->Click();
            Dlg->Close();
        });
    }

    static constexpr TSimPlace Place { "127.0.0.13", 13, 13, 10 };
    TVeskSimulator Sim;
    std::unique_ptr<TfrmExchange> Dlg;
};

// Compared word for word with the box text, so these tests depend on the window being in Russian
// when the prompt appears.
const std::string SavePrompt = "Конфигурационные данные были изменены. Сохранить изменения?";
const std::string ExitQuestion = "Завершить приложение?";

}

// Follows one page change from the action and one from a button click, then a change that the
// docked page refuses. In each state the button, the action and the docked page have to agree.
TEST_F(MainFormTest, ChoosingAPageDocksItAndMarksItsButtonAndAction)
{
    EXPECT_EQ(form->GetActiveEditForm(), nullptr);
    form->actEditHolidays->Execute();
    EXPECT_EQ(form->GetActiveEditForm(), pages[ekHolidays].get());
    EXPECT_TRUE(pages[ekHolidays]->GetVisible());
    EXPECT_EQ(pages[ekHolidays]->GetWidth(), form->panDock->GetWidth());
    EXPECT_EQ(pages[ekHolidays]->GetHeight(), form->panDock->GetHeight());
    EXPECT_TRUE(form->actEditHolidays->GetChecked());
    EXPECT_TRUE(form->butHolidays->GetDown());
    EXPECT_FALSE(form->butCards->GetDown());
    // Nothing was docked before, so no page was asked to commit, and docking alone does not reload
    // the new page.
    EXPECT_TRUE(log.empty());

    // A click on a navigation button runs its page action.
    QTest::mouseClick(WidgetOf(form->butOperators), Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(form->GetActiveEditForm(), pages[ekOperators].get());
    // The commit comes from kind 5, the holidays page being left, and not from the operators page
    // that takes its place.
    EXPECT_EQ(log, (std::vector<std::string> { "commit 5" }));
    EXPECT_FALSE(pages[ekHolidays]->GetVisible());
    EXPECT_TRUE(form->butOperators->GetDown());
    EXPECT_FALSE(form->butHolidays->GetDown());
    EXPECT_FALSE(form->actEditHolidays->GetChecked());

    // A page that cannot be left stays, and so do its button and action.
    pages[ekOperators]->MayLeave = false;
    form->actEditCards->Execute();
    EXPECT_EQ(form->GetActiveEditForm(), pages[ekOperators].get());
    EXPECT_TRUE(form->butOperators->GetDown());
    EXPECT_FALSE(form->butCards->GetDown());
    EXPECT_TRUE(form->actEditOperators->GetChecked());
    EXPECT_FALSE(form->actEditCards->GetChecked());

    // The docked page's applied changes mark the configuration modified.
    EXPECT_FALSE(form->GetModified());
    // Apply stands for a page reporting changed data; the window has to be listening to the page
    // for the flag to turn.
    pages[ekOperators]->Apply();
    EXPECT_TRUE(form->GetModified());
}

// The window has to listen to a page from the moment it is registered and not from the moment it
// is docked.
TEST_F(MainFormTest, APageNeverDockedStillMarksTheConfigurationModified)
{
    // Card enrolment writes through the cards page without docking it.
    pages[ekCards]->Apply();
    EXPECT_TRUE(form->GetModified());
    EXPECT_EQ(form->GetActiveEditForm(), nullptr);
}

// Each row gives the answers in the order the boxes appear. For a changed configuration, No goes
// on to the exit question, while Cancel ends the closing at the save prompt.
TEST_F(MainFormTest, ClosingAsksToSaveThenWhetherToQuit)
{
    struct TCase {
        const char* name;
        bool modified;
        std::vector<int> answers;
        std::vector<std::string> asked;
        bool closes;
    };
    const TCase cases[] = {
        { "unchanged, quit", false, { IDYES }, { ExitQuestion }, true },
        { "unchanged, stay", false, { IDNO }, { ExitQuestion }, false },
        { "changed, not saved, quit", true, { IDNO, IDYES }, { SavePrompt, ExitQuestion }, true },
        { "changed, cancelled", true, { IDCANCEL }, { SavePrompt }, false },
    };
    for (const auto& c : cases) {
        // Each case has its own dialogs and its own window, so no answer, box or modified flag
        // carries over to the next row.
        TScriptedDialogs boxes;
        TMainForm window(nullptr);
        window.Show();
        if (c.modified)
            window.SetModified(nullptr);
        for (int answer : c.answers)
            boxes.Answer(answer);
        // Close is a request: the window stays visible when the user cancels or declines to quit,
        // which is what the visibility check below reads.
        window.Close();
        std::vector<std::string> asked;
        for (const auto& box : boxes.Boxes)
            asked.push_back(box.Text);
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(window.GetVisible(), !c.closes) << c.name;
        // Stops the test before the first box is indexed in case none was shown.
        ASSERT_FALSE(boxes.Boxes.empty()) << c.name;
        EXPECT_EQ(boxes.Boxes[0].Flags,
            c.modified ? (MB_YESNOCANCEL | MB_ICONEXCLAMATION) : (MB_YESNO | MB_ICONQUESTION))
            << c.name;
    }
}

// The docked page is asked first, ahead of the save prompt, the file dialog and the exit question,
// and its refusal ends the command there.
TEST_F(MainFormTest, APageThatCannotBeLeftHoldsEveryFileCommand)
{
    // With no page docked nothing asks an editor.
    dialogs.Answer(IDNO);
    form->Close();
    EXPECT_TRUE(log.empty());

    form->ChoosePage(ekCards);
    pages[ekCards]->MayLeave = false;
    form->SetModified(nullptr);
    log.clear();
    // Drops the exit question of the first Close, so the later check for no boxes covers just the
    // five commands.
    dialogs.Boxes.clear();
    form->actFileNew->Execute();
    form->actFileSave->Execute();
    form->actFileSaveAs->Execute();
    form->actFileOpen->Execute();
    form->Close();
    // Five commands, one refusal each: five entries of kind 1 and no reload. A command that asked
    // twice or went on would change the log.
    EXPECT_EQ(log, (std::vector<std::string>(5, "commit 1")));
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_TRUE(dialogs.FileDialogs.empty());
    EXPECT_TRUE(form->GetModified());
    EXPECT_TRUE(form->GetVisible());
}

// Walks one configuration through a cancelled Save As, a save that works, one that fails and a
// plain save. The name and the flag may change only after the bytes are on disk.
TEST_F(MainFormTest, SavingWritesTheFileAndOnlyASuccessClearsTheModifiedFlag)
{
    Modify();
    // Unnamed: Save runs Save As; cancelling it leaves everything.
    dialogs.CancelFileDialog();
    form->actFileSave->Execute();
    ASSERT_EQ(dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.FileDialogs[0].Filter, "Конфигурация VESK.41 (*.vsk)|*.vsk|Все файлы (*.*)|*.*");
    EXPECT_TRUE(form->GetModified());
    EXPECT_EQ(form->GetFileName(), "");

    std::string path = folder.File("site.vsk");
    dialogs.ChooseFile(path);
    form->actFileSave->Execute();
    EXPECT_FALSE(form->GetModified());
    EXPECT_EQ(form->GetFileName(), path);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    // The file has to hold exactly what the configuration serializes to, so a partial or altered
    // write would show here.
    EXPECT_EQ(bytes, data.SaveToBytes());

    // A save that fails keeps the name, the flag and the old file.
    Modify();
    std::string blocked = folder.File("blocked.vsk");
    // A folder at the chosen path makes the write fail without depending on access rights.
    MakeFolders(blocked, TFilePrivacy::Shared);
    dialogs.ChooseFile(blocked);
    EXPECT_THROW(form->actFileSaveAsExecute(nullptr), Exception);
    EXPECT_EQ(form->GetFileName(), path);
    EXPECT_TRUE(form->GetModified());
    // Saved again under its own name, without a dialog.
    form->actFileSave->Execute();
    EXPECT_FALSE(form->GetModified());
    // Three dialogs in all: the cancelled one, the one for site.vsk and the one for the blocked
    // path. The last save opened none, because the failed Save As had left the name at site.vsk.
    EXPECT_EQ(dialogs.FileDialogs.size(), 3u);
}

// Opens a good file over an unmodified configuration, then a damaged one over a modified one. The
// first replaces everything without a prompt; the second must leave all of it in place.
TEST_F(MainFormTest, OpeningReplacesTheConfigurationAndReloadsEveryPage)
{
    TFileData other(nullptr);
    other.FOperators->Find(3)->FName = "OPENED";
    std::string path = folder.File("other.vsk");
    other.SaveToFile(path);

    dialogs.ChooseFile(path);
    form->actFileOpen->Execute();
    EXPECT_EQ(data.FOperators->Find(3)->FName, "OPENED");
    EXPECT_EQ(form->GetFileName(), path);
    EXPECT_FALSE(form->GetModified());
    // The order is that of the window's reload and not of the kind numbers. No commit is logged,
    // as no page has been docked yet.
    EXPECT_EQ(log, (std::vector<std::string> { "reload 3", "reload 5", "reload 4", "reload 1", "reload 6",
                       "reload 2", "reload 7" }));

    // A damaged file says why and changes nothing.
    std::string damaged = folder.File("damaged.vsk");
    WriteFileAtomic(damaged, "not a configuration");
    Modify();
    dialogs.Answer(IDNO);
    dialogs.ChooseFile(damaged);
    form->actFileOpen->Execute();
    // The good file raised no box, so these two are the save prompt and the error. The prompt
    // comes before the file is read.
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_EQ(dialogs.Boxes[0].Text, SavePrompt);
    EXPECT_EQ(dialogs.Boxes[1].Flags, MB_OK | MB_ICONERROR);
    EXPECT_NE(dialogs.Boxes[1].Text.find("damaged.vsk"), std::string::npos) << dialogs.Boxes[1].Text;
    EXPECT_EQ(form->GetFileName(), path);
    EXPECT_TRUE(form->GetModified());
    EXPECT_EQ(data.FOperators->Find(3)->FName, "OPENED");
    // The readers page was asked whether it can be left, and no page was reloaded, since the data
    // had not changed.
    EXPECT_EQ(log, (std::vector<std::string> { "commit 3" }));
}

// The detail of a refused file (which block, which offset) is the
// program's own text: in Russian, and replaced by a language file.
TEST_F(MainFormTest, ARefusedFileIsExplainedInTheProgramsLanguage)
{
    std::string cut = folder.File("cut.vsk");
    // The first 32 bytes reach into the cards block: it starts at offset 12 and its header takes
    // 10 bytes, so 32 - 22 = 10 bytes follow the header, fewer than the block declares.
    WriteFileAtomic(cut, TFileData(nullptr).SaveToBytes().substr(0, 32));
    TLangFolder langs;
    langs.Write("en", "[FileData]\r\nLoadDamaged=Damaged file %s\r\nBlockCards=cards block\r\n"
                      "BlockTooLong=the block at offset %d declares %d bytes, %d follow its header\r\n");
    struct Case {
        const char* Term;
        std::string Says;
    };
    const Case cases[] = {
        { "ru", "Error load file. Файл " + cut + " повреждён: блок карточек: блок по смещению 12 объявляет байт: " },
        { "en", "Error load file. Damaged file " + cut + ": cards block: the block at offset 12 declares " },
    };
    for (const Case& c : cases) {
        form->frmTranslate->Translate(c.Term);
        dialogs.ChooseFile(cut);
        form->actFileOpen->Execute();
        ASSERT_FALSE(dialogs.Boxes.empty()) << c.Term;
        // Boxes pile up over the loop, so the last one belongs to the current language.
        EXPECT_EQ(dialogs.Boxes.back().Text.substr(0, c.Says.size()), c.Says) << dialogs.Boxes.back().Text;
    }
    EXPECT_TRUE(form->GetFileName().empty());
}

// A save that fails says so in the program's language first, then gives
// the system's reason; the name and the modified flag stay.
TEST_F(MainFormTest, AFailedSaveIsExplainedInTheProgramsLanguage)
{
    std::string blocked = folder.File("blocked.vsk");
    MakeFolders(blocked, TFilePrivacy::Shared);
    TLangFolder langs;
    langs.Write("en", "[FileData]\r\nSaveFailed=Cannot save %s.\r\n");
    struct Case {
        const char* Term;
        std::string Says;
    };
    const Case cases[] = {
        { "ru", "Не удалось сохранить файл " + blocked + ".\n" },
        { "en", "Cannot save " + blocked + ".\n" },
    };
    for (const Case& c : cases) {
        form->frmTranslate->Translate(c.Term);
        Modify();
        dialogs.ChooseFile(blocked);
        // The failure goes on to the event barrier, which shows its text.
        std::string text;
        // Save As lets the failure out as an exception instead of showing a box itself, so the
        // test reads the text from the exception. Reaching the line after Execute means the save
        // went through.
        try {
            form->actFileSaveAs->Execute();
            ADD_FAILURE() << "a save into a folder succeeded";
        } catch (const Exception& e) {
            text = e.Message();
        }
        EXPECT_EQ(text.substr(0, c.Says.size()), c.Says) << text;
        // The program's sentence ends with a line break; more text after it shows that the
        // system's reason was not lost.
        EXPECT_GT(text.size(), c.Says.size()) << "the system's reason follows";
        EXPECT_TRUE(form->GetModified());
        EXPECT_TRUE(form->GetFileName().empty());
    }
}

// A damaged file of the current version: every block with its type byte
// changed, its size one more or one less, its version byte set to each
// other version whose layout differs, its count changed, the file's version
// byte set to 0, and bytes after the last block. Each is refused with a
// message naming where reading stopped; the configuration, the file name
// and the modified flag stay as they were.
TEST_F(MainFormTest, ADamagedFileOfTheCurrentVersionIsRefusedWhereverItIsDamaged)
{
    // Distinct numbers in all 10000 cards make the byte comparisons below sensitive to a card that
    // was lost or moved.
    for (uint32_t id = 1; id <= 10000; ++id)
        data.FCards->Find(id)->FNumber = id;
    std::string path = folder.File("site.vsk");
    data.SaveToFile(path);
    dialogs.ChooseFile(path);
    form->actFileOpen->Execute();
    // Taken after the file has been opened, so it is the state that every refused file has to
    // leave behind. It is also the sound file from which the damaged ones are made.
    const std::string good = data.SaveToBytes();
    Modify();
    dialogs.Boxes.clear();

    // Describes one block by its header at offset At: the type at At, the version at At + 1, the
    // size at At + 2 and the count at At + 6, with the records from At + 10. Size counts the
    // records without the 10 header bytes.
    struct TBlock {
        uint8_t Type;
        const char* Name;
        size_t At;
        uint32_t Size, Count;
    };
    std::vector<TBlock> blocks;
    // In the order of the blocks in the file, because the walk below pairs them by position;
    // otherLayouts follows the same order.
    const char* names[] = { "блок карточек", "блок считывателей", "блок временных зон", "блок праздников",
        "блок связей событий", "блок настроек контроллера", "блок режимов считывателей", "блок операторов" };
    // The versions 0 to 4 whose layout differs from the one written (the
    // time zones, holidays, links and operators have one layout in all).
    const std::vector<int> otherLayouts[] = { { 0, 1 }, { 1, 2 }, {}, {}, {}, { 0, 1, 2, 4 }, { 1, 2, 3, 4 }, {} };
    // Reads four bytes, lowest first, by starting at the highest: 3F 01 00 00 gives 0x013F, which
    // is 319. The cast to uint8_t matters where char is signed, as a byte above 127 would
    // otherwise set all the higher bits.
    auto longAt = [&](size_t at) {
        uint32_t value = 0;
        for (int b = 3; b >= 0; --b)
            value = value << 8 | static_cast<uint8_t>(good[at + static_cast<size_t>(b)]);
        return value;
    };
    // Offset 12 is the end of the file's own header. Each step skips one block, 10 header bytes
    // plus its declared size, so a block at 12 with 320 bytes of records is followed by one at
    // 342.
    for (size_t at = 12, i = 0; at < good.size(); ++i) {
        blocks.push_back({ static_cast<uint8_t>(good[at]), names[i], at, longAt(at + 2), longAt(at + 6) });
        at += 10 + longAt(at + 2);
    }
    // The cases are built per block, so a walk that came out with another number of blocks would
    // test the wrong places.
    ASSERT_EQ(blocks.size(), 8u);

    // Bytes is the whole damaged file and Says a part of the message that must come up. The list
    // comes to 24 type and size cases, 12 version cases, 18 count cases and 3 for the whole file,
    // 57 in all.
    struct TCase {
        std::string Name, Bytes, Says;
        std::string OrSays {}; // another text that does as well
    };
    std::vector<TCase> cases;
    // Changes the size field alone and moves no data. A change of -1 becomes the largest uint32_t,
    // and the sum wraps to one less: 320 turns into 319, written lowest byte first as 3F 01 00 00.
    auto withSize = [&](const TBlock& block, int change) {
        std::string bytes = good;
        uint32_t size = block.Size + static_cast<uint32_t>(change);
        for (size_t b = 0; b < 4; ++b)
            bytes[block.At + 2 + b] = static_cast<char>(size >> (8 * b));
        return bytes;
    };
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TBlock& block = blocks[i];
        const std::string at = std::to_string(block.At);
        const int version = static_cast<uint8_t>(good[block.At + 1]);
        std::string retyped = good;
        // Blocks are expected in a fixed order, so a header with another type is reported as the
        // expected block not being found at that offset.
        retyped[block.At] = static_cast<char>(block.Type - 1);
        cases.push_back({ std::string(block.Name) + ": type changed", retyped,
            std::string(block.Name) + ": не найден по смещению " + at });
        // One byte more takes the last block past the end of the file, so it is refused before its
        // records are looked at and the message has no version or count. In an earlier block the
        // extra byte is the first one of the next block, and the records are found to end one byte
        // short of the declared size.
        bool last = i + 1 == blocks.size();
        cases.push_back({ std::string(block.Name) + ": one byte more", withSize(block, 1),
            last ? std::string(block.Name) + ": блок по смещению " + at + " объявляет байт: "
                 : std::string(block.Name) + ": блок по смещению " + at + " (версия " + std::to_string(version)
                    + ", записей: " + std::to_string(block.Count) + ") объявляет байт: "
                    + std::to_string(block.Size + 1) + ", а его записи занимают " + std::to_string(block.Size) });
        // With one byte less, the last record runs over the end of its block, so the message
        // speaks of a record and not of the block.
        cases.push_back({ std::string(block.Name) + ": one byte less", withSize(block, -1),
            std::string(block.Name) + ": запись по смещению" });
        for (int other : otherLayouts[i]) {
            std::string bytes = good;
            bytes[block.At + 1] = static_cast<char>(other);
            // Records of another layout end before the block does, or one
            // crosses its end.
            if (other == 4 || block.Type == btReaderModes)
                cases.push_back({ std::string(block.Name) + ": version " + std::to_string(other), bytes,
                    std::string(block.Name) + ": блок по смещению " + at + " имеет версию " + std::to_string(other) });
            else
                cases.push_back({ std::string(block.Name) + ": version " + std::to_string(other), bytes,
                    std::string(block.Name) + ": блок по смещению " + at + " (версия " + std::to_string(other) + ", ",
                    std::string(block.Name) + ": запись по смещению " });
        }
        // The count cases are made for the other six blocks.
        if (block.Type == btController || block.Type == btReaderModes)
            continue;
        // Size and records stay as they were, so the count disagrees with them each time: none,
        // one too few and one too many.
        for (uint32_t count : { 0u, block.Count - 1, block.Count + 1 }) {
            std::string bytes = good;
            for (size_t b = 0; b < 4; ++b)
                bytes[block.At + 6 + b] = static_cast<char>(count >> (8 * b));
            // Fewer records end before the block does; one more crosses it.
            std::string says = count > block.Count
                ? std::string(block.Name) + ": запись по смещению"
                : std::string(block.Name) + ": блок по смещению " + at + " (версия " + std::to_string(version)
                    + ", записей: " + std::to_string(count) + ") объявляет байт: ";
            cases.push_back({ std::string(block.Name) + ": count " + std::to_string(count), bytes, says });
        }
    }
    std::string older = good;
    // Byte 11 is the version of the file as a whole. Read as version 0, the file ends before the
    // operators block, so that whole block, from its header to the end of the file, is reported as
    // unread.
    older[11] = 0;
    cases.push_back({ "file version 0", older,
        "остались непрочитанные байты: " + std::to_string(good.size() - blocks.back().At) + ", начиная со смещения "
            + std::to_string(blocks.back().At) });
    cases.push_back({ "100 bytes after the last block", good + std::string(100, '\xEE'),
        "остались непрочитанные байты: 100, начиная со смещения " + std::to_string(good.size()) });
    // A zero byte is tried as well, so that trailing bytes are refused whatever they hold and not
    // taken for padding.
    cases.push_back({ "one zero byte after the last block", good + std::string(1, '\0'),
        "остались непрочитанные байты: 1, начиная со смещения " + std::to_string(good.size()) });

    std::string damaged = folder.File("damaged.vsk");
    for (const TCase& c : cases) {
        WriteFileAtomic(damaged, c.Bytes);
        dialogs.Boxes.clear();
        // The configuration is still modified from before the loop, so each open first asks to
        // save; No lets it go on to the damaged file.
        dialogs.Answer(IDNO);
        dialogs.ChooseFile(damaged);
        form->actFileOpen->Execute();
        ASSERT_EQ(dialogs.Boxes.size(), 2u) << c.Name;
        const std::string& text = dialogs.Boxes[1].Text;
        // A search limited to position 0 is a test for how the text begins. The next check wants
        // the full path in the message, and the one after it the place of the damage.
        EXPECT_EQ(text.rfind("Error load file. ", 0), 0u) << c.Name << ": " << text;
        EXPECT_NE(text.find("Файл " + damaged + " повреждён: "), std::string::npos) << c.Name << ": " << text;
        EXPECT_TRUE(text.find(c.Says) != std::string::npos
            || (!c.OrSays.empty() && text.find(c.OrSays) != std::string::npos))
            << c.Name << ": " << text;
        EXPECT_EQ(form->GetFileName(), path) << c.Name;
        EXPECT_TRUE(form->GetModified()) << c.Name;
        // Compares the whole serialized configuration, which would reveal a block taken over
        // before the damage was found. An assertion, because the later cases build on the same
        // state.
        ASSERT_EQ(data.SaveToBytes(), good) << c.Name;
    }
    EXPECT_EQ(data.FCards->Find(10000)->FNumber, 10000u);

    // A folder is no file, missing or damaged.
    dialogs.Boxes.clear();
    dialogs.Answer(IDNO);
    dialogs.ChooseFile(folder.Path());
    form->actFileOpen->Execute();
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_EQ(dialogs.Boxes[1].Text, "Error load file. " + folder.Path()
            + " не является обычным файлом (это папка, канал или устройство).");
    EXPECT_EQ(form->GetFileName(), path);
}

// Cancel at the prompt leaves the data alone, while No empties it without saving. In both rounds
// the docked page is asked before the prompt appears.
TEST_F(MainFormTest, NewEmptiesTheConfigurationAfterTheSavePrompt)
{
    data.FOperators->Find(3)->FName = "OLD";
    Modify();
    dialogs.Answer(IDCANCEL);
    form->actFileNew->Execute();
    EXPECT_EQ(data.FOperators->Find(3)->FName, "OLD");
    EXPECT_EQ(log, (std::vector<std::string> { "commit 3" }));

    log.clear();
    dialogs.Answer(IDNO);
    form->actFileNew->Execute();
    EXPECT_EQ(data.FOperators->Find(3)->FName, "");
    EXPECT_FALSE(form->GetModified());
    EXPECT_EQ(form->GetFileName(), "");
    // One commit from the docked readers page and seven reloads, one for each page.
    EXPECT_EQ(log.size(), 8u);
}

// Yes at the save prompt is a wish that can still fail. If nothing was written, the command has to
// end there, or the only copy of the changes would be lost.
TEST_F(MainFormTest, RegressionNewOpenAndExitGoOnAfterYesOnlyWhenTheSaveHappened)
{
    struct TCommand {
        const char* name;
        std::function<void()> run;
    };
    const TCommand commands[] = {
        { "New", [&] { form->actFileNew->Execute(); } },
        { "Open", [&] { form->actFileOpen->Execute(); } },
        { "Exit", [&] { form->actFileExit->Execute(); } },
    };
    std::string named = folder.File("named.vsk");
    // The cancelled round has to come first: it needs a window without a file name, so that Yes
    // leads to Save As. The step at the end of that round gives it a name for the second one.
    for (bool writeFails : { false, true }) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.name) + (writeFails ? ", the write fails" : ", Save As cancelled"));
            data.FOperators->Find(3)->FName = "KEPT";
            Modify();
            std::string nameBefore = form->GetFileName();
            dialogs.Boxes.clear();
            dialogs.FileDialogs.clear();
            dialogs.Answer(IDYES);
            // In the failing round the window already has a name, so the save opens no file dialog
            // and no cancellation is queued.
            if (!writeFails)
                dialogs.CancelFileDialog();
            command.run();
            EXPECT_EQ(data.FOperators->Find(3)->FName, "KEPT");
            EXPECT_EQ(form->GetFileName(), nameBefore);
            EXPECT_TRUE(form->GetModified());
            EXPECT_TRUE(form->GetVisible());
            // A commit from the docked page is allowed in the log; a reload would mean that the
            // configuration had been replaced.
            for (const std::string& entry : log)
                EXPECT_EQ(entry.find("reload"), std::string::npos) << entry;
            // Only the save's own dialog: no Open dialog, no "Завершить приложение?".
            ASSERT_FALSE(dialogs.Boxes.empty());
            EXPECT_EQ(dialogs.Boxes[0].Text, SavePrompt);
            if (writeFails) {
                // The failed save shows its own error box here, after the prompt, and names the
                // file.
                ASSERT_EQ(dialogs.Boxes.size(), 2u);
                EXPECT_EQ(dialogs.Boxes[1].Flags, MB_OK | MB_ICONERROR);
                EXPECT_NE(dialogs.Boxes[1].Text.find("named.vsk"), std::string::npos) << dialogs.Boxes[1].Text;
                EXPECT_TRUE(dialogs.FileDialogs.empty());
            } else {
                EXPECT_EQ(dialogs.Boxes.size(), 1u);
                EXPECT_EQ(dialogs.FileDialogs.size(), 1u);
            }
        }
        if (!writeFails) {
            // Named now, and a folder stands where its file should be.
            dialogs.ChooseFile(named);
            form->actFileSaveAs->Execute();
            ASSERT_EQ(form->GetFileName(), named);
            std::filesystem::remove(named);
            MakeFolders(named, TFilePrivacy::Shared);
        }
    }
}

// One failing page must not keep the others from showing the new configuration. Two pages fail
// here, so the test also shows which error is kept.
TEST_F(MainFormTest, EveryPageIsReloadedWhenOneThrowsAndTheFirstErrorIsShownOnce)
{
    pages[ekHolidays]->Throws = true;
    pages[ekLinks]->Throws = true;
    TDownloadDialog download(data);
    download.StartWhenShown();
    form->actFileDownload->Execute();
    EXPECT_EQ(log, (std::vector<std::string> { "reload 3", "reload 5", "reload 4", "reload 1", "reload 6",
                       "reload 2", "reload 7" }));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    // The holidays page, kind 5, is second in the reload order and fails before the links page, so
    // its text is the one shown.
    EXPECT_EQ(dialogs.Boxes[0].Text, "page 5 cannot show the configuration");
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONERROR);

    // New and Open reload through the same path.
    log.clear();
    dialogs.Boxes.clear();
    form->actFileNew->Execute();
    // No page is docked, so there is no commit and the seven entries are all reloads. The single
    // box is again the first page error; a save prompt would have made it two.
    EXPECT_EQ(log.size(), 7u);
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
}

TEST_F(MainFormTest, NewOffersTheWizardWhoseAnswersMarkTheConfigurationModified)
{
    TfrmWizard wizard(nullptr);
    frmWizard = &wizard;
    // Clears the global on every way out of the test, a failed assertion included. Declared after
    // the wizard, it is destroyed first, so frmWizard does not point at a destroyed window.
    struct TClear {
        ~TClear() { frmWizard = nullptr; }
    } clear;

    // Closed: a new, unmodified configuration.
    PostDeferred([&] { wizard.Close(); });
    form->actFileNew->Execute();
    EXPECT_FALSE(form->GetModified());
    EXPECT_EQ(log.size(), 7u);

    log.clear();
    // Plays the user through the wizard's steps from inside its own event loop. The order of the
    // clicks follows the wizard's pages, as each Next has to find its page filled in.
    PostDeferred([&] {
        wizard.rgWizardConfig->SetItemIndex(0);
        wizard.bNext->Click();
        wizard.lbSelReaderType->List()->setCurrentRow(0);
        wizard.bAddReader->Click();
        wizard.bNext->Click();
        wizard.Edit1->SetText("5");
        wizard.Edit2->SetText("3");
        wizard.eCardNumber->SetText("100");
        wizard.bNext->Click();
        wizard.cbLoad->SetChecked(false);
        wizard.bNext->Click();
    });
    form->actFileNew->Execute();
    EXPECT_TRUE(form->GetModified());
    EXPECT_EQ(data.FController->FFC, 5);
    // The card numbers count up from the one entered: 100 for card 1, 101 for card 2 and 102 for
    // card 3.
    EXPECT_EQ(data.FCards->Find(3)->FNumber, 102u);
    // New reloads the pages, and so does the wizard's result.
    EXPECT_EQ(log.size(), 14u);
}

// A search had moved the cards page to the found card and scrolled it down
// to its frame; File > Open then showed "Страница 1 из 1000" with the last
// frames in view, empty, and the file's first card hidden above. Each
// command that replaces the configuration shows every page from its first
// item, with the search box empty and no frame selected.
TEST_F(MainFormTest, EveryCommandThatReplacesTheConfigurationShowsThePagesFromTheirFirstItem)
{
    // The recording pages for these two kinds go before real ones are registered in their place.
    // The other kinds keep theirs.
    pages[ekCards].reset();
    pages[ekHolidays].reset();
    TCardsEditForm cards(nullptr, &data);
    THolidaysEditForm holidays(nullptr, &data);
    form->SetEditorPage(ekCards, &cards);
    form->SetEditorPage(ekHolidays, &holidays);
    TfrmWizard wizard(nullptr);
    frmWizard = &wizard;
    struct TClear {
        ~TClear() { frmWizard = nullptr; }
    } clear;

    TFileData saved(nullptr);
    saved.FCards->Find(1)->SetUsed(true);
    saved.FCards->Find(1)->FNumber = 111;
    // Card 67 is the target of the search: counted from 0 it is 66, and with ten cards to a page
    // that is page 6, frame 6, well away from the first item.
    saved.FCards->Find(67)->SetUsed(true);
    saved.FCards->Find(67)->FNumber = 4242;
    // The controller holds the file's first card.
    TDownloadDialog download(data);
    TSimCell first;
    first.Flags = 1;
    first.Number = 111;
    // Gives the simulated controller the same first card as the file, so a download should show
    // 111 just as an open does.
    download.Sim.Controller().SetCell(1, first);
    std::string path = folder.File("cards.vsk");
    WriteFileAtomic(path, saved.SaveToBytes());

    // FirstNumber is the text the first frame has to show afterwards: 111 from the file or the
    // controller, 0 from an empty configuration, 500 from the wizard.
    struct TCase {
        const char* Command;
        std::function<void()> Run;
        const char* FirstNumber;
    };
    const TCase cases[] = {
        { "open", [&] {
             dialogs.ChooseFile(path);
             form->actFileOpen->Execute();
         }, "111" },
        { "new", [&] {
             PostDeferred([&] { wizard.Close(); });
             form->actFileNew->Execute();
         }, "0" },
        { "download", [&] {
             download.StartWhenShown();
             form->actFileDownload->Execute();
         }, "111" },
        { "wizard", [&] {
             PostDeferred([&] {
                 wizard.rgWizardConfig->SetItemIndex(0);
                 wizard.bNext->Click();
                 wizard.lbSelReaderType->List()->setCurrentRow(0);
                 wizard.bAddReader->Click();
                 wizard.bNext->Click();
                 wizard.Edit1->SetText("5");
                 wizard.Edit2->SetText("1");
                 wizard.eCardNumber->SetText("500");
                 wizard.bNext->Click();
                 wizard.cbLoad->SetChecked(false);
                 wizard.bNext->Click();
             });
             form->actFileNew->Execute();
         }, "500" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Command);
        // Loads the data past the window, so that each case starts from the same cards and no
        // prompt gets in the way. The pages do not learn of it by themselves, hence the refresh.
        ASSERT_TRUE(data.LoadFromFile(path));
        form->RefreshEditForms();
        form->ChoosePage(ekHolidays);
        // Scrolls the holidays page to its end; the assertion after it makes sure there was a
        // distance to scroll, as otherwise position 0 would prove nothing later.
        holidays.ScrollBox1->GetVertScrollBar().SetPosition(holidays.ScrollBox1->GetVertScrollBar().GetRange());
        ASSERT_GT(holidays.ScrollBox1->GetVertScrollBar().GetPosition(), 0);
        form->ChoosePage(ekCards);
        ProcessMessages();
        cards.Edit1->SetText("4242");
        cards.bFind->Click();
        // These three assertions confirm the starting point: the search has turned the page,
        // selected the frame and scrolled to it. Without that, the checks after the command would
        // pass for nothing.
        ASSERT_EQ(cards.FPage, 6);
        ASSERT_EQ(cards.GetSelectedFrame(), cards.Frame(6));
        ASSERT_GT(cards.ScrollBox->GetVertScrollBar().GetPosition(), 0);

        c.Run();
        // Lets the work still waiting in the event loop run before the checks, so that a late
        // scroll would be caught.
        ProcessMessages();

        EXPECT_EQ(cards.FPage, 0);
        EXPECT_EQ(cards.lCaption->GetCaption(), "Страница 1 из 1000");
        EXPECT_EQ(cards.ScrollBox->GetVertScrollBar().GetPosition(), 0);
        EXPECT_EQ(cards.GetSelectedFrame(), nullptr);
        // The mark on the frame chosen before has to go as well; a cleared selection alone could
        // leave it drawn.
        EXPECT_FALSE(cards.Frame(6)->shSelect->GetVisible());
        EXPECT_EQ(cards.Edit1->GetText(), "");
        // The frame has to be bound to the card object of the current configuration, not merely
        // show the right number.
        EXPECT_EQ(cards.Frame(0)->FItem, data.FCards->Find(1));
        EXPECT_EQ(cards.Frame(0)->eCardNum->GetText(), c.FirstNumber);
        EXPECT_EQ(holidays.ScrollBox1->GetVertScrollBar().GetPosition(), 0);
        // Docking the page again must not bring the old scroll position back.
        form->ChoosePage(ekHolidays);
        EXPECT_EQ(holidays.ScrollBox1->GetVertScrollBar().GetPosition(), 0);
    }
    GrabToPng(*form, "main_form_cards_after_search_and_open.png");
    // The two pages live on this test's stack and are destroyed before TearDown destroys the
    // window, so the window has to let go of them here.
    form->SetEditorPage(ekCards, nullptr);
    form->SetEditorPage(ekHolidays, nullptr);
}

// Ctrl+A in an edit box of the window was swallowed: the box took the key
// for itself, and Save As, the menu's Ctrl+A, never came. The menu's
// shortcuts now reach their commands from every control of the window; a
// control's own use of the key gives way.
TEST_F(MainFormTest, TheMenusShortcutsWorkFromEveryControlOfTheWindow)
{
    pages[ekCards].reset();
    TCardsEditForm cards(nullptr, &data);
    form->SetEditorPage(ekCards, &cards);
    form->ChoosePage(ekCards);
    QWidget* window = WidgetOf(*form);
    // Shortcuts are delivered to the active window, so the test insists on having it before any
    // key is sent.
    window->activateWindow();
    ProcessMessages();
    ASSERT_EQ(QApplication::activeWindow(), window);

    QLineEdit* name = cards.Frame(0)->eName->Edit();
    struct TCase {
        const char* Key;
        Qt::Key Code;
        std::function<bool()> Ran;
    };
    // The number of file dialogs accounted for so far, shared by all the checks that fileDialog
    // makes.
    size_t asked = 0;
    // Builds a check that exactly one new file dialog has come, and of the given kind. The kind is
    // captured by value because the check outlives this call. The count is brought up to date even
    // on a failure, so one miss does not upset the following keys.
    auto fileDialog = [&](TFileDialogAction kind) {
        return [&, kind] {
            bool ran = dialogs.FileDialogs.size() == asked + 1 && dialogs.FileDialogs.back().Kind == kind;
            asked = dialogs.FileDialogs.size();
            return ran;
        };
    };
    const TCase cases[] = {
        { "Ctrl+A", Qt::Key_A, fileDialog(fdSave) },
        { "Ctrl+S", Qt::Key_S, fileDialog(fdSave) },
        { "Ctrl+O", Qt::Key_O, fileDialog(fdOpen) },
        { "Ctrl+N", Qt::Key_N, [&] { return cards.Frame(0)->eName->GetText().empty(); } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key);
        // Cancel drops the typed text, so the page has no edit under way. The name is then set in
        // the data directly and shown by a reload, which gives Ctrl+N something to empty without
        // marking the configuration modified.
        cards.Frame(0)->eName->SetText("Иванов");
        cards.bCancel->Click();
        data.FCards->Find(1)->FName = "Иванов";
        cards.ReloadFromData();
        name->setFocus();
        name->setCursorPosition(2);
        QTest::keyClick(name, c.Code, Qt::ControlModifier);
        EXPECT_TRUE(c.Ran());
        // A line edit's own Ctrl+A selects its text, so a selection here would mean that the box
        // had used the key as well.
        EXPECT_FALSE(name->hasSelectedText());
    }

    // Ctrl+A from each control that can take the focus.
    int controls = 0;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // Passes over the widgets a user could not type into: hidden, disabled or unable to take
        // the focus.
        if (!control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus)
            continue;
        SCOPED_TRACE(control->objectName().toStdString() + " " + control->metaObject()->className());
        control->setFocus();
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(fileDialog(fdSave)());
        ++controls;
    }
    // Guards against a loop that found hardly any controls and so passed without testing much.
    EXPECT_GT(controls, 100);
    // The cards page is a local of this test and goes before the window does, so it is detached
    // first.
    form->SetEditorPage(ekCards, nullptr);
}

// A download stopped part way left the configuration as it was: the pages
// keep what they show, edits under way included, and the modified flag
// stays as it was. Only a whole one reloads them.
TEST_F(MainFormTest, ADownloadReloadsThePagesOnlyWhenItReplacedTheConfiguration)
{
    // Nothing has created the exchange dialog yet. The three controller commands have to cope with
    // that and touch no page.
    ASSERT_EQ(frmExchange, nullptr);
    form->actFileDownload->Execute();
    form->actFileUpload->Execute();
    form->actFileReset->Execute();
    EXPECT_TRUE(log.empty()) << "without the dialog nothing was downloaded";

    TDownloadDialog download(data);
    Modify();
    const std::string bytes = data.SaveToBytes();
    int commands = 0;
    // Counts the requests other than the two for time and state, and presses Close on the third.
    // The increment stands last in the condition, so the excluded requests do not count, and the
    // comparison is true just once. The click is posted, so it comes after the request being
    // handled.
    download.Sim.OnRequest = [&](const TSimLogEntry& e) {
        if (e.Code != vcGetTime && e.Code != vcGetStateEx && ++commands == 3)
            PostDeferred([&] { download.Dlg->bClose->Click(); });
    };
    download.StartWhenShown();
    form->actFileDownload->Execute();
    download.Sim.OnRequest = nullptr;

    EXPECT_EQ(download.Dlg->lCaption->GetCaption(), "Обмен с контроллером прерван, конфигурация не изменена");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(form->GetModified());
    // Compared through EXPECT_TRUE, so a failure does not print two whole configurations.
    EXPECT_TRUE(data.SaveToBytes() == bytes);

    download.StartWhenShown();
    form->actFileDownload->Execute();

    EXPECT_EQ(download.Dlg->lCaption->GetCaption(), "Обмен с контроллером успешно завершен");
    // Seven reloads and no commit, although the readers page is docked: a download does not ask it
    // whether it can be left.
    EXPECT_EQ(log.size(), 7u);
    EXPECT_TRUE(form->GetModified()) << "the flag stays as it was";
}

// Chooses English in the real language dialog and checks the window, the title of the application,
// the pages and the stored setting. A second visit that ends in Cancel must change none of them.
TEST_F(MainFormTest, TheLanguageChoiceSwitchesTheWindowAndItsPagesAtOnce)
{
    TLangFolder langs;
    // Key 1 is the caption of the cards button and key 21 that of its action, so both are needed
    // for the two to agree. The readers have no entry, and their caption stays in Russian.
    langs.Write("en", "[Lang]\r\nLang=English\r\n[MainForm]\r\nTitle=VESK.41 configurator\r\n1=Cards\r\n"
                      "21=Cards\r\n10=&File\r\n");
    form->frmTranslate->Translate("ru");
    EXPECT_EQ(form->GetCaption(), "Конфигуратор VESK.41");
    // Runs while the language dialog is open, which is the time when frmLang is set. The Down key
    // moves the list from Russian to the next language, English.
    PostDeferred([] {
        ASSERT_NE(frmLang, nullptr);
        QTest::keyClick(WidgetOf(frmLang->cbLang), Qt::Key_Down);
        frmLang->bOk->Click();
    });
    form->actLangConfig->Execute();
    EXPECT_EQ(frmLang, nullptr);
    EXPECT_EQ(form->frmTranslate->GetLangTerm(), "en");
    EXPECT_EQ(form->GetCaption(), "VESK.41 configurator");
    EXPECT_EQ(Application->GetTitle(), "VESK.41 configurator");
    EXPECT_EQ(form->butCards->GetCaption(), "Cards");
    EXPECT_EQ(form->actEditCards->GetCaption(), "Cards");
    EXPECT_EQ(form->ToolButton1->GetCaption(), "&File");
    EXPECT_EQ(form->actEditReaders->GetCaption(), "Считыватели");
    for (TEditorKind kind : EditorKinds)
        EXPECT_EQ(pages[kind]->frmTranslate->GetLangTerm(), "en") << kind;
    // Reads the choice back from the registry, where the next start would look for it, and not
    // from the window's memory.
    TRegIniFile settings(AppRegKey);
    EXPECT_EQ(settings.ReadString(AppRegKey, "Lang", ""), "en");

    // Cancelled, nothing changes.
    PostDeferred([] { frmLang->bCancel->Click(); });
    form->actLangConfig->Execute();
    EXPECT_EQ(form->frmTranslate->GetLangTerm(), "en");
    EXPECT_EQ(settings.ReadString(AppRegKey, "Lang", ""), "en");
}

// A language choice that could not be stored used to be forgotten at the
// next start without a word.
TEST_F(MainFormTest, ALanguageChoiceThatCannotBeStoredStillHoldsAndTheUserIsTold)
{
    TLangFolder langs;
    langs.Write("en", "[Lang]\r\nLang=English\r\n[MainForm]\r\n1=Cards\r\n");
    // Makes storing a setting fail for as long as it lives. The choice has to take effect in the
    // window all the same, with a single warning as the only difference.
    TUnwritableSettings unwritable;
    PostDeferred([] {
        ASSERT_NE(frmLang, nullptr);
        QTest::keyClick(WidgetOf(frmLang->cbLang), Qt::Key_Down);
        frmLang->bOk->Click();
    });
    form->actLangConfig->Execute();
    EXPECT_EQ(form->frmTranslate->GetLangTerm(), "en");
    EXPECT_EQ(form->butCards->GetCaption(), "Cards");
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    // Only the beginning of the text is compared, so whatever follows it may vary.
    EXPECT_EQ(dialogs.Boxes[0].Text.rfind("Выбранный язык не сохранён", 0), 0u) << dialogs.Boxes[0].Text;
    EXPECT_EQ(dialogs.Boxes[0].Flags, MB_OK | MB_ICONWARNING);
}

TEST_F(MainFormTest, LooksRight)
{
    form->ChoosePage(ekCards);
    GrabToPng(*form, "main_form.png");
    EXPECT_EQ(form->GetWidth(), 720);
    EXPECT_EQ(form->butCards->GetWidth(), 93);
    EXPECT_EQ(form->butOperators->GetTop(), 446);
}
