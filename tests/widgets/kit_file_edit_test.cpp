/*
 * Drives a file name edit and a folder edit through their text, their button and files dropped on
 * them, then checks the resulting text, dialog requests and message boxes. Each test builds its
 * own TFileForm. To answer a dialog, a test first queues a reply with ChooseFile, CancelFileDialog
 * or Answer and then calls DoClick; the request the control made is read back from
 * TScriptedDialogs. For drops, SetAcceptFiles(true) has to come before DropOn. Real files and
 * folders are made under a TTempFolder, because several results depend on what exists on disk.
 */
#include "widgets/kit_file_edit.h"

#include "platform/core/format_settings.h"
#include "platform/gui/file_drop.h"
#include "platform/gui/mask_edit.h"
#include "platform/gui/forms.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The parent folders come first because an output stream creates a file but not the folders above
// it. The stream is a temporary, so the file is closed and on disk when the statement ends.
void Touch(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
}

// Drops the files on the control's window the way the desktop does: a drag
// entering with their addresses, then the drop. True when the window took
// the drag.
bool DropOn(TControl& control, const std::vector<std::string>& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& p : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    mime.setUrls(urls);
    QWidget* widget = WidgetOf(control);
    // The events hold only a pointer to mime, so mime must outlive them both. sendEvent delivers
    // at once, without the event loop, so the events can live on the stack and their accepted flag
    // can be read straight after.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // After a refused drag no drop is sent, so false means either a refused drag or a drop that
    // was not accepted.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

// Both edits get the form as constructor argument and as parent, and no test deletes them. Use the
// pointers only while the form is alive.
class TFileForm final : public TForm {
public:
    TFileForm()
        : TForm(nullptr)
    {
        SetBounds(100, 100, 320, 110);
        FileEdit = new TFilenameEdit(this);
        FileEdit->SetName("feConfig");
        FileEdit->SetParent(this);
        FileEdit->SetBounds(10, 10, 300, 21);
        DirEdit = new TDirectoryEdit(this);
        DirEdit->SetName("deReports");
        DirEdit->SetParent(this);
        DirEdit->SetBounds(10, 40, 300, 21);
    }

    TFilenameEdit* FileEdit;
    TDirectoryEdit* DirEdit;
};

}

TEST(KitFileEdit, NamesWithBlanksAndQuotesReadBackWhole)
{
    TTempFolder folder;
    const std::string blank = folder.File("my file.txt");
    const std::string quoted = folder.File("say \"hi\".txt");
    const std::string leading = folder.File("\"lead and blank.txt");
    for (const std::string& f : { blank, quoted, leading })
        Touch(f);
    // A blank or a quote anywhere in the path puts one pair of quotes around the whole path. Inner
    // quotes are neither doubled nor escaped, so reading back must strip the outer pair alone.
    // "missing one.txt" is never created, which shows that quoting goes by the name and not by the
    // disk. "plain.txt" stays bare only if the temp folder's own path has no blank or quote.
    struct Case {
        std::string Name;
        std::string Shown;
    } cases[] = {
        { blank, "\"" + blank + "\"" },
        { folder.File("missing one.txt"), "\"" + folder.File("missing one.txt") + "\"" },
        { quoted, "\"" + quoted + "\"" },
        { leading, "\"" + leading + "\"" },
        { folder.File("plain.txt"), folder.File("plain.txt") },
    };
    TFileForm form;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(QuotedFileName(k.Name), k.Shown);
        form.FileEdit->SetFileName(k.Name);
        EXPECT_EQ(form.FileEdit->GetText(), k.Shown);
        EXPECT_EQ(form.FileEdit->GetFileName(), k.Name);
    }
    // A command line gives its program; a quoted name is taken as quoted.
    EXPECT_EQ(ClearFileName("\"/opt/vesk cfg/veskcfg\" -debug"), "/opt/vesk cfg/veskcfg");
    EXPECT_EQ(ClearFileName("\"/opt/vesk cfg/veskcfg\""), "/opt/vesk cfg/veskcfg");
}

TEST(KitFileEdit, AnInvalidFileNameIsRefusedAndTheTextKept)
{
    TFileForm form;
    form.FileEdit->SetFileName("/tmp/kept.txt");
    try {
        form.FileEdit->SetFileName("/tmp/a|b.txt");
        // FAIL() returns from the test at once, so the checks on the kept text run only after the
        // expected throw.
        FAIL() << "no error";
    } catch (const EComboEditError& e) {
        EXPECT_EQ(std::string(e.what()), "Неверное имя файла - /tmp/a|b.txt");
    }
    EXPECT_EQ(form.FileEdit->GetText(), "/tmp/kept.txt");
    // Empty clears.
    form.FileEdit->SetFileName("");
    EXPECT_EQ(form.FileEdit->GetText(), "");
}

TEST(KitFileEdit, TheButtonOpensTheDialogAtTheNameAndTakesTheChoice)
{
    TScriptedDialogs dialogs;
    TTempFolder folder;
    Touch(folder.File("old.vsk"));
    TFileForm form;
    TFilenameEdit& e = *form.FileEdit;
    EXPECT_EQ(e.GetGlyphKind(), gkDefault);
    EXPECT_FALSE(e.GetGlyph().Empty());
    e.SetFileName(folder.File("old.vsk"));
    dialogs.ChooseFile(folder.File("new config.vsk"));
    std::vector<std::string> seen;
    // The handlers receive bare names: seen[1] has no quotes even though the edit shows the chosen
    // name in quotes because of its blank.
    e.OnBeforeDialog = [&](TObject*, std::string& name, bool&) { seen.push_back("before " + name); };
    e.OnAfterDialog = [&](TObject*, std::string& name, bool& action) { seen.push_back("after " + name + (action ? " yes" : " no")); };
    e.DoClick();
    ASSERT_EQ(dialogs.FileDialogs.size(), 1u);
    // A reference into the recorded list, so it is read before the later clicks add to that list.
    const TFileDialogRequest& asked = dialogs.FileDialogs[0];
    EXPECT_EQ(asked.Kind, fdOpen);
    EXPECT_EQ(asked.InitialDir, folder.Path());
    EXPECT_EQ(asked.FileName, folder.File("old.vsk"));
    EXPECT_EQ(asked.Title, "Список");
    EXPECT_EQ(asked.Filter, "Все файлы (*.*)|*.*");
    EXPECT_EQ(asked.Options, static_cast<TOpenOptions>(ofHideReadOnly));
    EXPECT_EQ(e.GetText(), "\"" + folder.File("new config.vsk") + "\"");
    // The test never sets the initial folder; the control took it from the file's folder.
    EXPECT_EQ(e.GetInitialDir(), folder.Path());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "before " + folder.File("old.vsk"));
    EXPECT_EQ(seen[1], "after " + folder.File("new config.vsk") + " yes");

    // A cancelled dialog changes nothing; OnBeforeDialog may stop it.
    dialogs.CancelFileDialog();
    e.DoClick();
    EXPECT_EQ(e.GetText(), "\"" + folder.File("new config.vsk") + "\"");
    e.OnBeforeDialog = [](TObject*, std::string&, bool& action) { action = false; };
    e.DoClick();
    // The first click and the cancelled one each recorded a request. The third was stopped by
    // action = false before a dialog opened, so the count stays at 2.
    EXPECT_EQ(dialogs.FileDialogs.size(), 2u);
}

TEST(KitFileEdit, AnotherDialogKindKeepsTheSettings)
{
    TScriptedDialogs dialogs;
    TFileForm form;
    TFilenameEdit& e = *form.FileEdit;
    e.SetFilter("Конфигурации (*.vsk)|*.vsk");
    e.SetFilterIndex(1);
    e.SetDialogTitle("Конфигурация");
    e.SetDefaultExt("vsk");
    e.SetDialogOptions(ofHideReadOnly | ofOverwritePrompt);
    e.SetInitialDir("/tmp");
    e.SetHistoryList({ "/tmp/a.vsk" });
    e.SetFileEditStyle(fsComboBox);
    // Set on the dialog itself, not through the edit. The loop calls GetDialog() again after each
    // switch, so the check holds whether or not the dialog object is the same one.
    e.GetDialog().FileName = "/tmp/b.vsk";
    EXPECT_TRUE(e.IsCustomTitle());
    EXPECT_TRUE(e.IsCustomFilter());
    // The settings are made once, before the loop, so a value lost in one switch also fails in the
    // passes after it. The last kind is dkOpen, which makes the later dkSave a real change again.
    for (TFileDialogKind kind : { dkSave, dkOpenPicture, dkSavePicture, dkOpen }) {
        SCOPED_TRACE(kind);
        e.SetDialogKind(kind);
        EXPECT_EQ(e.GetFilter(), "Конфигурации (*.vsk)|*.vsk");
        EXPECT_EQ(e.GetDialogTitle(), "Конфигурация");
        EXPECT_EQ(e.GetDefaultExt(), "vsk");
        EXPECT_EQ(e.GetDialogOptions(), static_cast<TOpenOptions>(ofHideReadOnly | ofOverwritePrompt));
        EXPECT_EQ(e.GetInitialDir(), "/tmp");
        EXPECT_EQ(e.GetHistoryList(), std::vector<std::string> { "/tmp/a.vsk" });
        EXPECT_EQ(e.GetFileEditStyle(), fsComboBox);
        EXPECT_EQ(e.GetDialog().FileName, "/tmp/b.vsk");
    }
    e.SetDialogKind(dkSave);
    e.DoClick();
    ASSERT_EQ(dialogs.FileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.FileDialogs[0].Kind, fdSave);
    EXPECT_EQ(dialogs.FileDialogs[0].Title, "Конфигурация");
}

TEST(KitFileEdit, DroppedFilesTakeTheFirstOrEveryOneWithMultiSelect)
{
    TTempFolder folder;
    std::vector<std::string> files = { folder.File("a.vsk"), folder.File("b c.vsk"), folder.File("d.vsk") };
    for (const std::string& f : files)
        Touch(f);
    TFileForm form;
    TFilenameEdit& e = *form.FileEdit;
    // Counts calls of the handler, not files: three files in one drop add 1.
    int drops = 0;
    e.OnDropFiles = [&](TObject*) { ++drops; };
    // Not a drop target until it accepts files.
    EXPECT_FALSE(DropOn(e, files));
    e.SetAcceptFiles(true);
    ASSERT_TRUE(DropOn(e, files));
    EXPECT_EQ(e.GetFileName(), files[0]);
    EXPECT_TRUE(e.GetDialogFiles().empty());
    EXPECT_EQ(drops, 1);
    e.SetDialogOptions(ofHideReadOnly | ofAllowMultiSelect);
    EXPECT_TRUE(e.GetMultipleDirs());
    // The order is deliberately not sorted, to show that the list keeps the order of the drop. The
    // first name has a blank, so the text is quoted while the list holds bare paths.
    ASSERT_TRUE(DropOn(e, { files[1], files[0], files[2] }));
    EXPECT_EQ(e.GetFileName(), files[1]);
    EXPECT_EQ(e.GetText(), "\"" + files[1] + "\"");
    EXPECT_EQ(e.GetDialogFiles(), (std::vector<std::string> { files[1], files[0], files[2] }));
    EXPECT_EQ(drops, 2);
    // Without multi-select the list goes.
    e.SetDialogOptions(ofHideReadOnly);
    EXPECT_TRUE(e.GetDialogFiles().empty());
    e.SetAcceptFiles(false);
    EXPECT_FALSE(DropOn(e, files));
}

TEST(KitFileEdit, ALongDroppedPathIsTakenWholeAndAMissingOneRefused)
{
    TScriptedDialogs dialogs;
    TTempFolder folder;
    std::string deep = folder.Path();
    std::string part;
    // Each letter takes two bytes in UTF-8, so part is 120 bytes and a level adds 121 with its
    // slash. From a 20-byte temp path the loop below stops after five levels, at 625 bytes.
    for (int i = 0; i < 60; ++i)
        part += "п";
    while (deep.size() < 600)
        deep += "/" + part;
    const std::string file = deep + "/конфигурация.vsk";
    Touch(file);
    ASSERT_GT(file.size(), 600u);
    TFileForm form;
    form.FileEdit->SetAcceptFiles(true);
    ASSERT_TRUE(DropOn(*form.FileEdit, { file }));
    EXPECT_EQ(form.FileEdit->GetFileName(), file);

    // The drop itself is still accepted; the missing file is reported afterwards in a message box.
    // A count of one box also proves that the long path raised none.
    ASSERT_TRUE(DropOn(*form.FileEdit, { folder.File("gone.vsk") }));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Не удалось найти перетащенный файл - " + folder.File("gone.vsk"));
    EXPECT_EQ(form.FileEdit->GetFileName(), file);
}

TEST(KitDirectoryEdit, APickedFolderIsAddedOrReplacesTheSelection)
{
    TScriptedDialogs dialogs;
    TTempFolder folder;
    const std::string a = folder.File("A");
    const std::string b = folder.File("B");
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    TFileForm form;
    TDirectoryEdit& d = *form.DirEdit;
    d.SetMultipleDirs(true);
    d.SetText(a);
    // The caret stands at the end with nothing selected, so the pick is added after a semicolon: A
    // becomes A;B.
    d.SetSelStart(static_cast<int>(a.size()));
    dialogs.ChooseFile(b);
    d.DoClick();
    ASSERT_EQ(dialogs.FolderDialogs.size(), 1u);
    EXPECT_EQ(dialogs.FolderDialogs[0].Folder, a);
    EXPECT_EQ(d.GetText(), a + ";" + b);
    EXPECT_EQ(d.GetInitialDir(), b);
    // The whole text selected: the picked folder replaces it.
    d.SelectAll();
    dialogs.ChooseFile(b);
    d.DoClick();
    EXPECT_EQ(d.GetText(), b);
    // Without MultipleDirs the folder always replaces the text.
    d.SetMultipleDirs(false);
    // Nothing is selected here, so the replacement comes from MultipleDirs being off and not from
    // a selection.
    d.SetSelStart(0);
    dialogs.ChooseFile(a);
    d.DoClick();
    EXPECT_EQ(d.GetText(), a);
}

TEST(KitDirectoryEdit, TheDialogStartsAtTheTextTheInitialFolderOrTheRoot)
{
    TScriptedDialogs dialogs;
    TTempFolder folder;
    // Text that is not empty decides alone: a missing folder leads to the root even though an
    // initial folder is set. The initial folder counts only when the text is empty.
    struct Case {
        const char* Name;
        std::string Text;
        std::string InitialDir;
        std::string StartsAt;
    } cases[] = {
        { "empty, no initial folder", "", "", "/" },
        { "empty, an initial folder", "", folder.Path(), folder.Path() },
        { "a missing folder", folder.File("nowhere"), folder.Path(), "/" },
        { "an existing folder", folder.Path(), "", folder.Path() },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        TFileForm form;
        form.DirEdit->SetText(k.Text);
        form.DirEdit->SetInitialDir(k.InitialDir);
        // The form is new in each pass but dialogs is shared, so old requests must go before the
        // count is checked. No reply is queued, so the text has to stay as it was.
        dialogs.FolderDialogs.clear();
        form.DirEdit->DoClick();
        ASSERT_EQ(dialogs.FolderDialogs.size(), 1u);
        EXPECT_EQ(dialogs.FolderDialogs[0].Folder, k.StartsAt);
        EXPECT_EQ(form.DirEdit->GetText(), k.Text);
    }
    // The folder browser kind shows the edit's prompt.
    TFileForm form;
    form.DirEdit->SetDialogKind(dkWin32);
    form.DirEdit->SetDialogText("Папка отчётов");
    dialogs.ChooseFile(folder.Path());
    form.DirEdit->DoClick();
    // back() is needed because the request from the last pass of the loop is still first in the
    // list.
    EXPECT_EQ(dialogs.FolderDialogs.back().Title, "Папка отчётов");
    EXPECT_EQ(form.DirEdit->GetText(), folder.Path());
}

TEST(KitDirectoryEdit, AFolderThatDoesNotExistIsMadeOnlyWhenAllowed)
{
    TScriptedDialogs dialogs;
    TTempFolder folder;
    const std::string fresh = folder.File("new/sub");
    TFileForm form;
    TDirectoryEdit& d = *form.DirEdit;
    // With the default options a missing folder gives a message box and leaves the text empty.
    dialogs.ChooseFile(fresh);
    d.DoClick();
    EXPECT_EQ(d.GetText(), "");
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    d.SetDialogOptions(sdAllowCreate | sdPerformCreate | sdPrompt);
    dialogs.ChooseFile(fresh);
    // The reply is queued before the click because the question is asked inside DoClick. No must
    // leave both the text and the disk alone; Yes makes both levels, "new" and "sub".
    dialogs.Answer(IDNO);
    d.DoClick();
    EXPECT_EQ(d.GetText(), "");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    dialogs.ChooseFile(fresh);
    dialogs.Answer(IDYES);
    d.DoClick();
    EXPECT_EQ(d.GetText(), fresh);
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
}

TEST(KitDirectoryEdit, DroppedFilesGiveTheirFolders)
{
    TTempFolder folder;
    Touch(folder.File("one/f.txt"));
    std::filesystem::create_directories(folder.File("two"));
    TFileForm form;
    TDirectoryEdit& d = *form.DirEdit;
    d.SetAcceptFiles(true);
    ASSERT_TRUE(DropOn(d, { folder.File("one/f.txt"), folder.File("two") }));
    EXPECT_EQ(d.GetText(), folder.File("one"));
    d.SetMultipleDirs(true);
    ASSERT_TRUE(DropOn(d, { folder.File("two"), folder.File("one/f.txt") }));
    // A dropped file gives its parent folder and a dropped folder gives itself. With MultipleDirs
    // they are added after the "one" left by the first drop, and duplicates stay: one, then two
    // and one, make one;two;one.
    EXPECT_EQ(d.GetText(), folder.File("one") + ";" + folder.File("two") + ";" + folder.File("one"));
    // Each folder converted; an empty one leaves no gap.
    d.SetText(folder.File("one") + ";;" + folder.File("two"));
    EXPECT_EQ(d.GetLongName(), folder.File("one") + ";" + folder.File("two"));
}

TEST(KitFileEdit, LooksLikeEditsWithAFolderButton)
{
    // Created before the form so that the settings are in place when the masks are set. The
    // slashes of the date mask then show as dots.
    TFormatSettingsGuard russian(TFormatSettings {});
    TFileForm form;
    form.SetBounds(100, 100, 320, 140);
    form.FileEdit->SetFileName("/home/operator/Конфигурации/склад 2.vsk");
    form.DirEdit->SetMultipleDirs(true);
    form.DirEdit->SetText("/home/operator/Отчёты;/tmp");
    auto* date = new TMaskEdit(&form);
    date->SetParent(&form);
    date->SetBounds(10, 70, 100, 21);
    // The "!" fills the mask from the right, so 12.05 lands in the month and in the last two
    // places of the year. The 1 makes the separators part of the text, while the 0 in the phone
    // mask leaves them out, which is why 91612 is given as bare digits and fills from the left.
    date->SetEditMask("!99/99/9999;1;_");
    date->SetText("12.05");
    auto* phone = new TComboEdit(&form);
    phone->SetParent(&form);
    phone->SetBounds(120, 70, 190, 21);
    phone->SetGlyphKind(gkEllipsis);
    phone->SetEditMask("+7 (000) 000-00-00;0;_");
    phone->SetText("91612");
    form.Show();
    // Lets the shown window handle its pending events before the picture is taken. The test
    // compares nothing with that picture, so a change in looks has to be judged by eye.
    QApplication::processEvents();
    EXPECT_EQ(date->GetEditText(), "__.12.__05");
    EXPECT_EQ(phone->GetEditText(), "+7 (916) 12_-__-__");
    GrabToPng(form, testing::TempDir() + "file_edits.png");
}
