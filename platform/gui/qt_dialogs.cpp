#include "platform/gui/qt_dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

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
    default:
        return QMessageBox::NoButton;
    }
}

int AnswerFor(QMessageBox::StandardButton button)
{
    for (int answer : { IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO })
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
        break;
    }
    return QMessageBox::NoIcon;
}

QString QtFilter(const std::string& filter)
{
    QStringList entries;
    for (const auto& [description, masks] : ParseFilter(filter)) {
        QString list = QString::fromStdString(masks);
        list.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QString::fromStdString(description) + QStringLiteral(" (") + list.simplified() + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

int TQtDialogService::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    TMessageBoxLayout layout = MessageBoxLayout(flags);
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    box.setIcon(QtIconFor(layout.Icon));
    for (int answer : layout.Buttons)
        box.addButton(QtButtonFor(answer));
    box.setDefaultButton(QtButtonFor(layout.DefaultButton));
    QAbstractButton* escape = box.button(QtButtonFor(layout.ClosedAnswer));
    box.setEscapeButton(escape);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return layout.ClosedAnswer;
    return AnswerFor(box.standardButton(clicked));
}

bool TQtDialogService::ExecuteFileDialog(const TFileDialogRequest& request, std::string& fileName, int& filterIndex)
{
    QFileDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(request.Title));
    dialog.setAcceptMode(request.Kind == fdSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Kind == fdOpen && (request.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                                                    : QFileDialog::AnyFile);
    if (!(request.Options & ofOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
    QStringList filters = QtFilter(request.Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    dialog.setNameFilters(filters);
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    QFileInfo given(QString::fromStdString(request.FileName));
    if (!request.InitialDir.empty())
        dialog.setDirectory(QString::fromStdString(request.InitialDir));
    else if (!request.FileName.empty() && given.dir().exists())
        dialog.setDirectory(given.dir());
    if (!request.FileName.empty())
        dialog.selectFile(given.fileName());
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        QString chosen = dialog.selectedFiles().first();
        // The chosen file's folder must exist when asked; Qt lets a typed
        // path through, so the dialog comes back until it does.
        if ((request.Options & ofPathMustExist) && !QFileInfo(chosen).dir().exists()) {
            QMessageBox::warning(&dialog, dialog.windowTitle(),
                QStringLiteral("The folder of \"%1\" does not exist.").arg(chosen));
            continue;
        }
        fileName = chosen.toStdString();
        filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        if (filterIndex < 1)
            filterIndex = request.FilterIndex;
        return true;
    }
}

bool TQtDialogService::ExecuteFolderDialog(const std::string& title, std::string& folder)
{
    QString chosen = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title),
                                                       QString::fromStdString(folder));
    if (chosen.isEmpty())
        return false;
    folder = chosen.toStdString();
    return true;
}
