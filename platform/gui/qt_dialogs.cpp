/*
 * Turns requests for message boxes and for file, folder, colour, font and print dialogs into Qt
 * Widgets, runs them modally and turns the user's choice back into the program's own types.
 * Message boxes and file dialogs are built by free functions, which the service methods call
 * before running the result. Answers travel as ID codes, through QtButtonFor and back through
 * AnswerFor, or in a property of the button. A caller's output arguments are written only after
 * the user has accepted, so a cancelled dialog leaves them as they were.
 */
#include "platform/gui/qt_dialogs.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QPainter>
#include <QSpinBox>
#include <QStyle>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

// IDALL has no case here and gives NoButton, like a code that is not listed; MakeMessageDlg adds
// that button itself. A new answer needs a case here and an entry in AnswerFor's list.
QMessageBox::StandardButton QtButtonFor(int answer)
{
    switch (answer) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    case IDNOTOALL:
        return QMessageBox::NoToAll;
    case IDYESTOALL:
        return QMessageBox::YesToAll;
    default:
        return QMessageBox::NoButton;
    }
}

// Inverts QtButtonFor by trying each answer in turn, so the pairs are written down once. A button
// that matches none of them, NoButton included, gives 0.
int AnswerFor(QMessageBox::StandardButton button)
{
    for (int answer : { IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDNOTOALL, IDYESTOALL })
        if (QtButtonFor(answer) == button)
            return answer;
    return 0;
}

QMessageBox::Icon QtIconFor(TMsgIcon icon)
{
    switch (icon) {
    case miError:
        return QMessageBox::Critical;
    case miQuestion:
        return QMessageBox::Question;
    case miWarning:
        return QMessageBox::Warning;
    case miInformation:
        return QMessageBox::Information;
    case miNone:
        // Leaves the switch so that miNone shares the return below with a value outside the
        // enumeration.
        break;
    }
    return QMessageBox::NoIcon;
}

// MakeFileDialog splits this string at ";;" again, so the entries must keep the order of
// ParseFilter's pairs.
QString QtFilter(const std::string& filter)
{
    QStringList entries;
    for (const auto& [description, masks] : ParseFilter(filter))
        entries << QString::fromStdString(FilterDisplayText(description, masks));
    return entries.join(QStringLiteral(";;"));
}

// MessageBoxLayout works out icon, buttons, default and closing answer from the flags; this
// function only carries them over to Qt.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    TMessageBoxLayout layout = MessageBoxLayout(flags);
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(QString::fromStdString(caption));
    box->setText(QString::fromStdString(text));
    box->setIcon(QtIconFor(layout.Icon));
    for (int answer : layout.Buttons)
        box->addButton(QtButtonFor(answer));
    // The default and escape buttons are looked up among those already in the box, so both calls
    // must come after the loop that adds them.
    box->setDefaultButton(QtButtonFor(layout.DefaultButton));
    box->setEscapeButton(box->button(QtButtonFor(layout.ClosedAnswer)));
    return box;
}

// Differs from MakeMessageBox in that default and escape are set while the buttons are being
// added: the All button has no standard code to look it up by afterwards, only its pointer.
std::unique_ptr<QMessageBox> MakeMessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type,
                                            TMsgDlgButtons buttons)
{
    TMessageDlgLayout layout = MessageDlgLayout(type, buttons);
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(QString::fromStdString(caption));
    box->setText(QString::fromStdString(text));
    box->setIcon(QtIconFor(layout.Icon));
    for (int answer : layout.Buttons) {
        QAbstractButton* button = answer == IDALL
            ? box->addButton(QCoreApplication::translate("MessageDlg", "All"), QMessageBox::AcceptRole)
            : box->addButton(QtButtonFor(answer));
        // MessageDlg reads the answer from here, so a button added without this property would
        // come back as 0.
        button->setProperty("answer", answer);
        if (answer == layout.DefaultButton)
            box->setDefaultButton(qobject_cast<QPushButton*>(button));
        if (answer == layout.ClosedAnswer)
            box->setEscapeButton(button);
    }
    return box;
}

namespace {

// The file list's type column in the toolkit's language. Qt names a type in
// a context its translations do not have ("Folder"), or by the system's
// file type database ("unknown"), while the translations have the dialog's
// own words for each.
class TFileTypeNames final : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        // Folders are tested first, since a folder's name may have a suffix too: "conf.d" must not
        // be listed as a "d File". The third argument is the translation's disambiguation and part
        // of the key it is found by.
        if (info.isDir())
            return QCoreApplication::translate("QFileDialog", "Folder", "All other platforms");
        if (info.suffix().isEmpty())
            return QCoreApplication::translate("QFileDialog", "File");
        // The suffix is what follows the last dot, so "a.tar.gz" is shown as a "gz File".
        return QCoreApplication::translate("QFileDialog", "%1 File").arg(info.suffix());
    }
};

}

// Order matters in here: the filters are set before one is selected, and the folder is set before
// the file name is selected in it.
std::unique_ptr<QFileDialog> MakeFileDialog(const TFileDialogRequest& request)
{
    auto dialog = std::make_unique<QFileDialog>();
    // Shared by every dialog, which does not own it.
    static TFileTypeNames typeNames;
    dialog->setIconProvider(&typeNames);
    // Left alone, the dialog titles itself with its action in the toolkit's
    // language; a title set, even an empty one, would replace that.
    if (!request.Title.empty())
        dialog->setWindowTitle(QString::fromStdString(request.Title));
    dialog->setAcceptMode(request.Kind == fdSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Several files can be picked only when opening, and that option wins over ofFileMustExist. In
    // the remaining cases AnyFile also accepts the name of a file that does not exist yet.
    dialog->setFileMode(request.Kind == fdOpen && (request.Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
            : request.Kind == fdOpen && (request.Options & ofFileMustExist)                ? QFileDialog::ExistingFile
                                                                                           : QFileDialog::AnyFile);
    // Qt asks before replacing a file unless told not to, so the option is passed on inverted.
    if (!(request.Options & ofOverwritePrompt))
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    std::vector<std::pair<std::string, std::string>> pairs = ParseFilter(request.Filter);
    // Filters and pairs run in the same order, which lets suffixFor use a filter's index to find
    // its masks. Empty parts are skipped because splitting an empty string would otherwise give
    // one blank filter.
    QStringList filters = QtFilter(request.Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    dialog->setNameFilters(filters);
    // FilterIndex counts from 1. With three filters, 2 selects index 1, while 0 or 4 is out of
    // range and falls back to the first.
    int chosen = request.FilterIndex >= 1 && request.FilterIndex <= filters.size() ? request.FilterIndex - 1 : 0;
    if (!filters.isEmpty())
        dialog->selectNameFilter(filters[chosen]);
    // The dialog adds the extension itself, before it asks whether to
    // replace a file, so that the question names the file really written.
    auto suffixFor = [defaultExt = request.DefaultExt, pairs](qsizetype index) {
        // The index is -1 when indexOf did not find the filter, and 0 with no pairs at all when
        // the request has no filter; both give empty masks to AddedExtension.
        bool known = index >= 0 && static_cast<size_t>(index) < pairs.size();
        std::string masks = known ? pairs[static_cast<size_t>(index)].second : "";
        return QString::fromStdString(AddedExtension(defaultExt, masks));
    };
    dialog->setDefaultSuffix(suffixFor(chosen));
    QFileDialog* d = dialog.get();
    // Keeps the suffix in step when the user changes the filter. The lambda outlives this
    // function, so it holds copies of the list and of suffixFor; the plain pointer is good because
    // the connection ends with the dialog.
    QObject::connect(d, &QFileDialog::filterSelected, d,
        [d, filters, suffixFor](const QString& filter) { d->setDefaultSuffix(suffixFor(filters.indexOf(filter))); });
    QFileInfo given(QString::fromStdString(request.FileName));
    // InitialDir wins over the folder in FileName, and only the bare name is selected below. With
    // InitialDir "/c" and FileName "/a/b.txt" the dialog opens in "/c" with "b.txt" filled in.
    if (!request.InitialDir.empty())
        dialog->setDirectory(QString::fromStdString(request.InitialDir));
    else if (!request.FileName.empty() && given.dir().exists())
        dialog->setDirectory(given.dir());
    if (!request.FileName.empty())
        dialog->selectFile(given.fileName());
    return dialog;
}

int TQtDialogService::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    std::unique_ptr<QMessageBox> box = MakeMessageBox(text, caption, flags);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    // No button was clicked, so the layout is worked out again from the same flags to find the
    // answer that stands for closing.
    if (!clicked)
        return MessageBoxLayout(flags).ClosedAnswer;
    return AnswerFor(box->standardButton(clicked));
}

int TQtDialogService::MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type,
                                 TMsgDlgButtons buttons)
{
    std::unique_ptr<QMessageBox> box = MakeMessageDlg(text, caption, type, buttons);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    if (!clicked)
        return MessageDlgLayout(type, buttons).ClosedAnswer;
    // The property is used rather than AnswerFor, which would turn the All button into 0.
    return clicked->property("answer").toInt();
}

// The value is both the text first shown and the result; it is replaced only on OK, which may also
// make it empty.
bool TQtDialogService::InputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    bool ok = false;
    QString text = QInputDialog::getText(nullptr, QString::fromStdString(caption), QString::fromStdString(prompt),
                                         QLineEdit::Normal, QString::fromStdString(value), &ok);
    if (ok)
        value = text.toStdString();
    return ok;
}

bool TQtDialogService::ExecuteFilesDialog(const TFileDialogRequest& request, std::vector<std::string>& files, int& filterIndex)
{
    // Anything but opening several files goes through the single dialog, with its check of the
    // folder, and comes back as a list of one.
    if (!(request.Options & ofAllowMultiSelect) || request.Kind != fdOpen) {
        std::string fileName;
        if (!ExecuteFileDialog(request, fileName, filterIndex))
            return false;
        files = { fileName };
        return true;
    }
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(request);
    QStringList filters = dialog->nameFilters();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    files.clear();
    for (const QString& chosen : dialog->selectedFiles())
        files.push_back(chosen.toStdString());
    // Back to counting from 1: the second filter has index 1 and gives 2. A filter that is not in
    // the list gives -1 + 1 = 0, and the index of the request is returned instead.
    filterIndex = static_cast<int>(filters.indexOf(dialog->selectedNameFilter())) + 1;
    if (filterIndex < 1)
        filterIndex = request.FilterIndex;
    return true;
}

bool TQtDialogService::ExecuteFileDialog(const TFileDialogRequest& request, std::string& fileName, int& filterIndex)
{
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(request);
    QStringList filters = dialog->nameFilters();
    // The same dialog object is run again on each turn, so it is not rebuilt from the request
    // after a refusal.
    for (;;) {
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return false;
        QString chosen = dialog->selectedFiles().first();
        // The chosen file's folder must exist when asked; Qt lets a typed
        // path through, so the dialog comes back until it does.
        if ((request.Options & ofPathMustExist) && !QFileInfo(chosen).dir().exists()) {
            QMessageBox::warning(dialog.get(), dialog->windowTitle(),
                QCoreApplication::translate("QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.").arg(chosen));
            continue;
        }
        fileName = chosen.toStdString();
        filterIndex = static_cast<int>(filters.indexOf(dialog->selectedNameFilter())) + 1;
        if (filterIndex < 1)
            filterIndex = request.FilterIndex;
        return true;
    }
}

// Fills in the title only; the other fields of the request keep their defaults.
bool TQtDialogService::ExecuteFolderDialog(const std::string& title, std::string& folder)
{
    TFolderDialogRequest request;
    request.Title = title;
    return ExecuteFolderDialog(request, folder);
}

// On entry the folder is where browsing starts, on acceptance it receives the choice. The lambdas
// below hold the request and the dialog by reference, which works because exec does not return
// until the dialog is finished.
bool TQtDialogService::ExecuteFolderDialog(const TFolderDialogRequest& request, std::string& folder)
{
    QFileDialog dialog(nullptr, QString::fromStdString(request.Title), QString::fromStdString(folder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The toolkit's own dialog, as for files: it takes the help button.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto folderOf = [](QString path) {
        // Trailing slashes are cut but the root is kept: "/home/a//" becomes "/home/a", while "/"
        // stays. A path that is not a folder is reported as an empty string.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return QFileInfo(path).isDir() ? path.toStdString() : std::string();
    };
    if (request.OnSelChanged) {
        auto changed = [&request, folderOf](const QString& path) { request.OnSelChanged(folderOf(path)); };
        QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, changed);
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, changed);
    }
    // The button box can be found as a child only because the dialog is not the native one;
    // without a box the help button is left out.
    if (request.HelpButton)
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
            QPushButton* help = buttons->addButton(QCoreApplication::translate("QPlatformTheme", "Help"), QDialogButtonBox::HelpRole);
            QObject::connect(help, &QPushButton::clicked, &dialog, [&request] {
                if (request.OnHelp)
                    request.OnHelp();
            });
        }
    // Placed and announced once the browser is on the screen.
    QTimer::singleShot(0, &dialog, [&dialog, &request] {
        // A timer of zero fires from the event loop that exec starts, so this runs after exec has
        // begun and not before.
        if (request.ScreenCenter)
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                // The frame counts the title bar and borders, and move places the frame's corner.
                // A frame of 800 by 600 on a screen of 1920 by 1080 at the origin goes to 560,
                // 240.
                QRect frame = dialog.frameGeometry();
                frame.moveCenter(screen->geometry().center());
                dialog.move(frame.topLeft());
            }
        if (request.OnInitialized)
            request.OnInitialized();
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = dialog.selectedFiles().first().toStdString();
    return true;
}

// The background is filled before the icon is drawn over it, so the icon's transparent parts show
// that colour. For miNone the bitmap is left as a plain square of the given size.
void LoadMessageIcon(TBitmap& bitmap, TMsgIcon icon, int size, TColor background)
{
    bitmap.SetSize(size, size);
    TCanvas& canvas = bitmap.GetCanvas();
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(background);
    canvas.FillRect(TRect { 0, 0, size, size });
    QStyle::StandardPixmap picture = QStyle::SP_MessageBoxInformation;
    switch (icon) {
    case miError: picture = QStyle::SP_MessageBoxCritical; break;
    case miQuestion: picture = QStyle::SP_MessageBoxQuestion; break;
    case miWarning: picture = QStyle::SP_MessageBoxWarning; break;
    case miInformation: picture = QStyle::SP_MessageBoxInformation; break;
    case miNone: return;
    }
    int depth = 0;
    QPainter painter(bitmap.PaintDevice(depth));
    painter.drawPixmap(0, 0, QApplication::style()->standardIcon(picture).pixmap(size, size));
}

bool TQtDialogService::ExecuteColorDialog(TColor& color)
{
    QColor chosen = QColorDialog::getColor(TCanvas::ToQColor(color));
    // An invalid colour is how Qt reports a cancel. On acceptance only red, green and blue are
    // taken over, not the alpha.
    if (!chosen.isValid())
        return false;
    color = RGB(chosen.red(), chosen.green(), chosen.blue());
    return true;
}

bool TQtDialogService::ExecuteFontDialog(TFont& font, const TFontDialogRequest& request)
{
    QFontDialog::FontDialogOptions options;
    if (request.Options & fdFixedPitchOnly)
        options |= QFontDialog::MonospacedFonts;
    if (request.Options & fdScalableOnly)
        options |= QFontDialog::ScalableFonts;
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, TCanvas::ToQFont(font), nullptr, QString(), options);
    // After a cancel getFont still returns a usable font, the one it was given, so only this flag
    // tells the two outcomes apart.
    if (!ok)
        return false;
    font.SetName(chosen.family().toStdString());
    // Qt gives -1 for a font whose size is set in pixels; the old size is then kept.
    if (chosen.pointSize() > 0)
        font.SetSize(chosen.pointSize());
    // Built up from nothing, so that a style the user switched off is removed from the font as
    // well.
    TFontStyles style = 0;
    if (chosen.bold())
        style |= fsBold;
    if (chosen.italic())
        style |= fsItalic;
    if (chosen.underline())
        style |= fsUnderline;
    if (chosen.strikeOut())
        style |= fsStrikeOut;
    font.SetStyle(style);
    return true;
}

// A small form over the printer list: the printer, and unless only the
// printer is set up, the copies and the pages.
bool TQtDialogService::ExecutePrintDialog(TPrintDialogRequest& request)
{
    // Parent of every widget made below, which are therefore deleted with it when the function
    // returns; their values must be read before that.
    QDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8(request.SetupOnly ? "Настройка печати" : "Печать"));
    auto* layout = new QFormLayout(&dialog);
    auto* printers = new QComboBox(&dialog);
    for (const std::string& name : request.Printers)
        printers->addItem(QString::fromStdString(name));
    // A name that is not in the list changes nothing, and the first printer stays selected.
    printers->setCurrentText(QString::fromStdString(request.Printer));
    layout->addRow(QString::fromUtf8("Принтер:"), printers);
    // Null means that the row was not made; the code after exec tests these pointers to decide
    // which fields to write back.
    QSpinBox* copies = nullptr;
    QSpinBox* from = nullptr;
    QSpinBox* to = nullptr;
    if (!request.SetupOnly) {
        copies = new QSpinBox(&dialog);
        // The range comes before the value because setValue holds the value to it: a request for 0
        // copies shows 1.
        copies->setRange(1, 999);
        copies->setValue(request.Copies);
        layout->addRow(QString::fromUtf8("Копии:"), copies);
        if (request.Options & 0x02) {
            // Limits that make no sense are replaced: with both at 0 the pages run from 1 to 9999,
            // and a minimum of 5 with a maximum of 3 gives 5 to 9999.
            int low = request.MinPage > 0 ? request.MinPage : 1;
            int high = request.MaxPage >= low ? request.MaxPage : 9999;
            from = new QSpinBox(&dialog);
            from->setRange(low, high);
            from->setValue(request.FromPage);
            to = new QSpinBox(&dialog);
            to->setRange(low, high);
            to->setValue(request.ToPage);
            layout->addRow(QString::fromUtf8("Со страницы:"), from);
            layout->addRow(QString::fromUtf8("По страницу:"), to);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request.Printer = printers->currentText().toStdString();
    if (copies)
        request.Copies = copies->value();
    if (from && to) {
        request.FromPage = from->value();
        request.ToPage = to->value();
        request.PrintRange = 2;
    }
    return true;
}

