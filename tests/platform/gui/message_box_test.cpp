/*
 * Checks how Windows-style message box, message dialog and file dialog calls are turned into Qt
 * ones. Three kinds of check share the work: tables run flag words, button sets and filter strings
 * through the plain mapping functions; real QMessageBox and QFileDialog objects are built and
 * inspected without being shown; and calls such as MessageBox and Execute run against
 * TScriptedDialogs, which hands out queued replies and records what was asked. A reply has to be
 * queued before the call that consumes it. With nothing queued, a message box answers its default
 * button and a file dialog counts as cancelled.
 */
#include "platform/gui/qt_dialogs.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>

#include <algorithm>
#include <memory>

TEST(MessageBoxFlags, MapToButtonsIconsAndAnswers)
{
    // A flag word packs separate fields: the low hex digit picks the button set, the next one the
    // icon, the one after it the default button. So 0x33 is set 3 (Yes, No, Cancel) with icon
    // 0x30, and the closed answer follows from the set: Cancel where there is one, No for Yes/No,
    // Abort for Abort/Retry/Ignore.
    struct Case {
        unsigned flags;
        std::vector<int> buttons;
        int defaultButton;
        int closed;
        TMsgIcon icon;
        QMessageBox::Icon qtIcon;
    };
    const Case cases[] = {
        { MB_OK, { IDOK }, IDOK, IDOK, miNone, QMessageBox::NoIcon },
        { 0x10, { IDOK }, IDOK, IDOK, miError, QMessageBox::Critical },
        { MB_OKCANCEL | MB_ICONWARNING, { IDOK, IDCANCEL }, IDOK, IDCANCEL, miWarning, QMessageBox::Warning },
        { MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, { IDABORT, IDRETRY, IDIGNORE }, IDIGNORE, IDABORT, miNone,
            QMessageBox::NoIcon },
        // 0x33: Yes, No, Cancel with the exclamation icon.
        { 0x33, { IDYES, IDNO, IDCANCEL }, IDYES, IDCANCEL, miWarning, QMessageBox::Warning },
        // 0x24: Yes, No with the question icon; closing answers No.
        { 0x24, { IDYES, IDNO }, IDYES, IDNO, miQuestion, QMessageBox::Question },
        { MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2, { IDYES, IDNO }, IDNO, IDNO, miInformation,
            QMessageBox::Information },
        { MB_RETRYCANCEL | MB_ICONERROR, { IDRETRY, IDCANCEL }, IDRETRY, IDCANCEL, miError, QMessageBox::Critical },
        // 0x40: OK with the information icon.
        { 0x40, { IDOK }, IDOK, IDOK, miInformation, QMessageBox::Information },
        // A default past the last button falls back to the first; an unknown
        // button set still has a way out.
        { MB_OK | MB_DEFBUTTON3, { IDOK }, IDOK, IDOK, miNone, QMessageBox::NoIcon },
        { 0x0E, { IDOK }, IDOK, IDOK, miNone, QMessageBox::NoIcon },
    };
    for (const auto& c : cases) {
        TMessageBoxLayout layout = MessageBoxLayout(c.flags);
        // The flags go into the failure text in hex because the fields line up with hex digits.
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
        EXPECT_EQ(layout.Buttons, c.buttons) << std::hex << c.flags;
        EXPECT_EQ(layout.DefaultButton, c.defaultButton) << std::hex << c.flags;
        EXPECT_EQ(layout.ClosedAnswer, c.closed) << std::hex << c.flags;
        EXPECT_EQ(layout.Icon, c.icon) << std::hex << c.flags;
        // Feeds on the icon the layout just produced, so a wrong layout.Icon usually fails here as
        // well as on the line before.
        EXPECT_EQ(QtIconFor(layout.Icon), c.qtIcon) << std::hex << c.flags;
    }
}

TEST(MessageBoxFlags, EveryAnswerHasItsQtButtonAndBack)
{
    struct Case {
        int answer;
        QMessageBox::StandardButton button;
    };
    const Case cases[] = {
        { IDOK, QMessageBox::Ok }, { IDCANCEL, QMessageBox::Cancel }, { IDABORT, QMessageBox::Abort },
        { IDRETRY, QMessageBox::Retry }, { IDIGNORE, QMessageBox::Ignore }, { IDYES, QMessageBox::Yes },
        { IDNO, QMessageBox::No },
    };
    // The two functions are checked as inverses on the same row, so an answer added to one mapping
    // but not to the other shows up here.
    for (const auto& c : cases) {
        EXPECT_EQ(QtButtonFor(c.answer), c.button) << c.answer;
        EXPECT_EQ(AnswerFor(c.button), c.answer) << c.answer;
    }
    // Zero stands for "no answer" in both directions: it maps to NoButton, and a Qt button without
    // an answer of its own, such as Help, maps back to 0 instead of to some real answer.
    EXPECT_EQ(QtButtonFor(0), QMessageBox::NoButton);
    EXPECT_EQ(AnswerFor(QMessageBox::Help), 0);
}

TEST(FileDialogFilter, PairsBecomeQtFilters)
{
    // The input is a list of description|masks pairs with masks split by semicolons; Qt wants
    // "description (mask mask)" entries joined by two semicolons. The pair count is checked too,
    // as a description with no masks after it gives no pair and so no Qt filter.
    struct Case {
        std::string filter;
        std::string qt;
        size_t pairs;
    };
    // Brackets at the end of a description are replaced when they name the same masks, whatever
    // their order: "(*.bmp *.png)" with *.png;*.bmp comes out as "(*.png *.bmp)". If the sets
    // differ, as with "(*.txt)" against *.txt;*.log, the brackets stay and the full mask list is
    // appended. An empty description leaves the masks alone as the entry.
    const Case cases[] = {
        // A description that already shows its masks shows them once.
        { "Конфигурация VESK.41 (*.vsk)|*.vsk|Все файлы (*.*)|*.*", "Конфигурация VESK.41 (*.vsk);;Все файлы (*.*)", 2 },
        { "*.csv|*.csv", "*.csv", 1 },
        { "Картинки (*.png;*.bmp)|*.png;*.bmp", "Картинки (*.png *.bmp)", 1 },
        { "Pictures (*.bmp *.png)|*.png;*.bmp", "Pictures (*.png *.bmp)", 1 },
        { "  Текст (*.txt)  |*.txt", "Текст (*.txt)", 1 },
        // Other brackets in a description are its own text.
        { "Конфигурация (старая)|*.cfg", "Конфигурация (старая) (*.cfg)", 1 },
        { "Text (*.txt)|*.txt;*.log", "Text (*.txt) (*.txt *.log)", 1 },
        { "Все файлы|*.*", "Все файлы (*.*)", 1 },
        { "Pictures|*.png;*.bmp", "Pictures (*.png *.bmp)", 1 },
        { "|*.ini", "*.ini", 1 },
        { "Dangling", "", 0 },
        { "", "", 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QtFilter(c.filter).toStdString(), c.qt) << c.filter;
        EXPECT_EQ(ParseFilter(c.filter).size(), c.pairs) << c.filter;
    }
}

TEST(FileDialogFilter, ANameTypedWithoutExtensionGetsOneInLowerCase)
{
    struct Case {
        const char* defaultExt;
        const char* masks;
        const char* added;
    };
    // The first mask wins over the default extension: "csv" with *.txt;*.csv adds "txt". The
    // default is used, in lower case, when that mask's extension holds a wildcard (*.*, *.v?k) or
    // there is no mask. With *.* and no default nothing is added.
    const Case cases[] = {
        { "VSK", "*.vsk", "vsk" },
        { "VSK", "*.*", "vsk" },
        { "VSK", "*.VSK", "vsk" },
        { "csv", "*.txt;*.csv", "txt" },
        { "", "*.csv", "csv" },
        { "", "*.*", "" },
        { "VSK", "*.v?k", "vsk" },
        { "VSK", "", "vsk" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddedExtension(c.defaultExt, c.masks), c.added) << c.defaultExt << " " << c.masks;
}

TEST(FileDialogFilter, TheDialogAddsTheChosenFiltersExtension)
{
    TFileDialogRequest request;
    request.Kind = fdSave;
    request.DefaultExt = "VSK";
    request.Filter = "Конфигурация VESK.41 (*.vsk)|*.vsk|Все файлы (*.*)|*.*";
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(request);
    EXPECT_EQ(dialog->nameFilters(), QStringList({ "Конфигурация VESK.41 (*.vsk)", "Все файлы (*.*)" }));
    // Here the first filter's mask and the default extension both lead to "vsk", so the *.txt
    // filter below is what tells the two sources apart.
    EXPECT_EQ(dialog->defaultSuffix(), "vsk");
    request.Filter = "Text|*.txt|Все файлы (*.*)|*.*";
    // Filter indexes count from 1, so this selects the Text pair and not the one after it.
    request.FilterIndex = 1;
    dialog = MakeFileDialog(request);
    EXPECT_EQ(dialog->defaultSuffix(), "txt");
    // Stands in for the user picking another filter in the open dialog. The suffix has to be
    // worked out again at that moment: *.* has no extension to give, so DefaultExt takes over from
    // "txt".
    emit dialog->filterSelected(QStringLiteral("Все файлы (*.*)"));
    EXPECT_EQ(dialog->defaultSuffix(), "vsk");
}

TEST(FileDialogs, ExecuteAsksTheServiceAndKeepsTheChoiceOnlyWhenMade)
{
    // The dialogs below are not handed this object, yet their Execute calls get their replies from
    // it, so it is created first and lives until the test ends.
    TScriptedDialogs dialogs;
    TSaveDialog save(nullptr);
    save.DefaultExt = "csv";
    save.Filter = "*.csv|*.csv";
    save.FileName = "/tmp/old.csv";
    save.Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;
    // A cancelled Execute must leave FileName as it was, because a caller may go on using the
    // earlier path.
    dialogs.CancelFileDialog();
    EXPECT_FALSE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/old.csv");
    dialogs.ChooseFile("/tmp/events.csv");
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/events.csv");
    // The cancelled request is recorded too, which makes the successful one entry 1. ASSERT stops
    // the test before an index past the end could be used.
    ASSERT_EQ(dialogs.FileDialogs.size(), 2u);
    const TFileDialogRequest& asked = dialogs.FileDialogs[1];
    EXPECT_EQ(asked.Kind, fdSave);
    EXPECT_EQ(asked.DefaultExt, "csv");
    EXPECT_EQ(asked.Filter, "*.csv|*.csv");
    // The request carries the name from before the choice: it was recorded with /tmp/old.csv, and
    // save.FileName became /tmp/events.csv only on return.
    EXPECT_EQ(asked.FileName, "/tmp/old.csv");
    EXPECT_EQ(asked.Options, ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing);

    TOpenDialog open(nullptr);
    open.Filter = "A|*.a|B|*.b";
    open.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
    // The second argument is the filter the user is taken to have left selected. It must come back
    // in FilterIndex, so that a caller can tell which of the two formats was meant.
    dialogs.ChooseFile("/tmp/x.b", 2);
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FilterIndex, 2);
    EXPECT_EQ(dialogs.FileDialogs.back().Kind, fdOpen);
    // Nothing scripted: the user cancelled.
    EXPECT_FALSE(open.Execute());
}

TEST(MessageBoxService, TheDoubleRecordsBoxesAndAnswersInOrder)
{
    TScriptedDialogs dialogs;
    // One answer is queued for three boxes. The first takes it; the second gives IDNO because
    // MB_DEFBUTTON2 makes No its default; the third gives IDOK, its own default, which shows that
    // the queued answer is not repeated.
    dialogs.Answer(IDNO);
    EXPECT_EQ(MessageBox("Сохранить изменения?", "Конфигуратор", 0x33), IDNO);
    EXPECT_EQ(MessageBox("Second", "Caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox("Third", "Caption", MB_OKCANCEL), IDOK);
    // ShowMessage has no caption argument, so the application title set here is what the fourth
    // recorded box must carry.
    Application->SetTitle("Конфигуратор VESK.41");
    ShowMessage("Done");
    ASSERT_EQ(dialogs.Boxes.size(), 4u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Сохранить изменения?");
    EXPECT_EQ(dialogs.Boxes[0].Flags, 0x33u);
    EXPECT_EQ(dialogs.Boxes[3].Caption, "Конфигуратор VESK.41");
    EXPECT_EQ(dialogs.Boxes[3].Flags, MB_OK);
}

TEST(MessageBoxService, AnOpenDialogWithMultiSelectReturnsEveryChosenFile)
{
    TScriptedDialogs dialogs;
    TOpenDialog open(nullptr);
    open.Options = ofHideReadOnly | ofAllowMultiSelect;
    // The second path contains a space and must still arrive as a single entry. FileName holds the
    // first chosen file, Files the complete list.
    dialogs.ChooseFiles({ "/tmp/a.vsk", "/tmp/b c.vsk" });
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName, "/tmp/a.vsk");
    EXPECT_EQ(open.Files, (std::vector<std::string> { "/tmp/a.vsk", "/tmp/b c.vsk" }));
    // The real dialog lets the user pick several existing files.
    TFileDialogRequest request;
    request.Options = ofAllowMultiSelect;
    EXPECT_EQ(MakeFileDialog(request)->fileMode(), QFileDialog::ExistingFiles);
    // The multi-select option is still set, but a save dialog ignores it: AnyFile accepts one
    // name, which need not exist yet.
    request.Kind = fdSave;
    EXPECT_EQ(MakeFileDialog(request)->fileMode(), QFileDialog::AnyFile);
    // The picture dialogs offer the picture formats.
    TOpenPictureDialog pictures(nullptr);
    // The filter is looked at before anything is assigned, so the picture formats have to be there
    // from construction.
    EXPECT_NE(pictures.Filter.find("*.png"), std::string::npos);
    dialogs.ChooseFile("/tmp/p.png");
    ASSERT_TRUE(pictures.Execute());
    EXPECT_EQ(dialogs.FileDialogs.back().Kind, fdOpen);
    TSavePictureDialog save(nullptr);
    // The earlier choice was used up by the open dialog. Without a new one this Execute would
    // count as cancelled and the ASSERT would end the test.
    dialogs.ChooseFile("/tmp/p.png");
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(dialogs.FileDialogs.back().Kind, fdSave);
}

TEST(MessageDlgButtons, TheSetsBitsGiveTheButtonsInOrderWithEnterAndClosing)
{
    // Unlike a flag word, a button set has one bit per button, so the order in which a caller
    // names them is lost: mbRetry | mbOK shows OK, then Retry.
    struct Case {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        std::vector<int> shown;
        int defaultButton;
        int closed;
        TMsgIcon icon;
        const char* caption;
    };
    // Closing answers Cancel if that button is shown, otherwise No or OK if one of them is, and
    // otherwise IDCANCEL although no such button exists. Abort/Retry/Ignore therefore closes with
    // IDCANCEL here, while MessageBox with the same three buttons closes with IDABORT. In these
    // rows Enter takes the first button shown.
    const Case cases[] = {
        // Bits 0 and 1: Yes and No.
        { mtConfirmation, 3, { IDYES, IDNO }, IDYES, IDNO, miQuestion, "Confirm" },
        { mtWarning, mbOK | mbCancel, { IDOK, IDCANCEL }, IDOK, IDCANCEL, miWarning, "Warning" },
        { mtError, mbYes | mbNo | mbCancel, { IDYES, IDNO, IDCANCEL }, IDYES, IDCANCEL, miError, "Error" },
        { mtInformation, mbAbort | mbRetry | mbIgnore, { IDABORT, IDRETRY, IDIGNORE }, IDABORT, IDCANCEL,
            miInformation, "Information" },
        { mtCustom, mbYes | mbAll | mbNoToAll | mbYesToAll, { IDYES, IDALL, IDNOTOALL, IDYESTOALL }, IDYES, IDCANCEL,
            miNone, "" },
        // Help has no button; a set with nothing else still has a way out.
        { mtCustom, mbHelp, { IDOK }, IDOK, IDOK, miNone, "" },
        { mtCustom, 0, { IDOK }, IDOK, IDOK, miNone, "" },
        { mtConfirmation, mbRetry | mbOK | mbHelp, { IDOK, IDRETRY }, IDOK, IDOK, miQuestion, "Confirm" },
    };
    for (const auto& c : cases) {
        // Puts the button set into the text of any failure in this pass, which saves repeating it
        // on the five checks below.
        SCOPED_TRACE(c.buttons);
        TMessageDlgLayout layout = MessageDlgLayout(c.type, c.buttons);
        EXPECT_EQ(layout.Buttons, c.shown);
        EXPECT_EQ(layout.DefaultButton, c.defaultButton);
        EXPECT_EQ(layout.ClosedAnswer, c.closed);
        EXPECT_EQ(layout.Icon, c.icon);
        EXPECT_EQ(layout.Caption, c.caption);
    }
}

TEST(MessageDlgButtons, TheRealDialogShowsThoseButtonsEachWithItsAnswer)
{
    // The box is built but not run, so its buttons can be read without an event loop or a user.
    std::unique_ptr<QMessageBox> box = MakeMessageDlg("Заменить?", "Confirm", mtConfirmation,
                                                      mbYes | mbNo | mbAll | mbYesToAll | mbHelp);
    EXPECT_EQ(box->text().toStdString(), "Заменить?");
    EXPECT_EQ(box->windowTitle().toStdString(), "Confirm");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    std::vector<int> answers;
    // The answer travels as a property on the button. A button without it would read as 0 and
    // spoil the comparison, and mbHelp must not add a fifth entry.
    for (QAbstractButton* button : box->buttons())
        answers.push_back(button->property("answer").toInt());
    // The order of QMessageBox::buttons() is not what is tested, so the answers are sorted; the
    // expected list has to be written in ascending numeric order.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<int> { IDYES, IDNO, IDALL, IDYESTOALL }));
    EXPECT_EQ(box->defaultButton()->property("answer").toInt(), IDYES);
    // With no Cancel in the set, Escape and the close box fall to No.
    EXPECT_EQ(box->escapeButton()->property("answer").toInt(), IDNO);
    EXPECT_EQ(box->button(QMessageBox::YesToAll)->property("answer").toInt(), IDYESTOALL);
}

TEST(MessageDlgButtons, TheDoubleRecordsDialogsAndQuestionsAndAnswersThem)
{
    TScriptedDialogs dialogs;
    EXPECT_EQ(MessageDlg("a", mtWarning, mbOK | mbCancel, 0), IDOK);
    dialogs.Answer(IDCANCEL);
    EXPECT_EQ(MessageDlg("b", mtWarning, mbOK | mbCancel, 0), IDCANCEL);
    ASSERT_EQ(dialogs.MessageDlgs.size(), 2u);
    EXPECT_EQ(dialogs.MessageDlgs[1].Text, "b");
    // The caller passes no caption; it is derived from mtWarning before the dialog is recorded.
    EXPECT_EQ(dialogs.MessageDlgs[1].Caption, "Warning");

    // A cancelled InputBox hands back the default text it was given, so its caller cannot tell
    // cancelling from accepting the default. InputQuery reports the difference in its result.
    dialogs.CancelInput();
    EXPECT_EQ(InputBox("Поиск", "Текст:", "что-то"), "что-то");
    dialogs.EnterText("найти");
    std::string value = "было";
    EXPECT_TRUE(InputQuery("Поиск", "Текст:", value));
    EXPECT_EQ(value, "найти");
    ASSERT_EQ(dialogs.Inputs.size(), 2u);
    // The value is both input and output: the record keeps the text offered to the user, while the
    // variable already holds the text entered.
    EXPECT_EQ(dialogs.Inputs[1].Value, "было");
    EXPECT_EQ(dialogs.Inputs[1].Prompt, "Текст:");
}
