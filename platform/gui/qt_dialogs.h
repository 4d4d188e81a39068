#pragma once

#include "platform/gui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include <memory>

// The real boxes and dialogs, on Qt Widgets.
class TQtDialogService final : public IDialogService {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    int MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type,
                   TMsgDlgButtons buttons) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool ExecuteFileDialog(const TFileDialogRequest& request, std::string& fileName, int& filterIndex) override;
    bool ExecuteFilesDialog(const TFileDialogRequest& request, std::vector<std::string>& files, int& filterIndex) override;
    bool ExecuteFolderDialog(const std::string& title, std::string& folder) override;
    bool ExecuteFolderDialog(const TFolderDialogRequest& request, std::string& folder) override;
    bool ExecuteColorDialog(TColor& color) override;
    bool ExecuteFontDialog(TFont& font, const TFontDialogRequest& request) override;
    bool ExecutePrintDialog(TPrintDialogRequest& request) override;
};

// The Qt button that stands for a MessageBox answer, and back.
QMessageBox::StandardButton QtButtonFor(int answer);
int AnswerFor(QMessageBox::StandardButton button);
QMessageBox::Icon QtIconFor(TMsgIcon icon);

// A filter as Qt's file dialogs take it: "desc (*.a *.b);;desc (*.c)".
QString QtFilter(const std::string& filter);

// The box and the file dialog as the service shows them, not yet shown (a
// test grabs them to see what the user sees).
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, const std::string& caption, unsigned flags);
// The message dialog; each button carries its answer in the property
// "answer" (the toolkit has no standard All button).
std::unique_ptr<QMessageBox> MakeMessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type,
                                            TMsgDlgButtons buttons);
std::unique_ptr<QFileDialog> MakeFileDialog(const TFileDialogRequest& request);
