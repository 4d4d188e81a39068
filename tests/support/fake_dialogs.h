#pragma once

#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Records every message box and file dialog and answers it from a script,
// installed for its lifetime. An answer may be a function: it runs while
// the box "is open", so a test can pump events there, as a real box's loop
// would. A box with no scripted answer gets its default button (as if the
// user pressed Enter); a file dialog with none is cancelled.
class TScriptedDialogs final : public IDialogService {
public:
    struct TBox {
        std::string Text;
        std::string Caption;
        unsigned Flags { 0 };
    };

    TScriptedDialogs()
        : FPrevious(SetDialogService(this))
    {
    }
    ~TScriptedDialogs() override { SetDialogService(FPrevious); }

    void Answer(int answer)
    {
        FAnswers.push_back([answer] { return answer; });
    }
    void AnswerWith(std::function<int()> answer) { FAnswers.push_back(std::move(answer)); }
    // filterIndex 0 keeps the one asked with.
    void ChooseFile(const std::string& path, int filterIndex = 0) { FFiles.push_back({ true, path, filterIndex, { path } }); }
    // Several files, for a dialog that lets the user choose several.
    void ChooseFiles(const std::vector<std::string>& paths) { FFiles.push_back({ true, paths.front(), 0, paths }); }
    void CancelFileDialog() { FFiles.push_back({ false, "", 0, {} }); }
    // Folder dialogs take the file answers too: a chosen path or a cancel.
    bool ExecuteFolderDialog(const std::string& title, std::string& folder) override
    {
        FolderDialogs.push_back({ title, folder });
        if (FFiles.empty())
            return false;
        TFile file = FFiles.front();
        FFiles.pop_front();
        if (!file.Chosen)
            return false;
        folder = file.Path;
        return true;
    }
    // A browser asked with more than a title: recorded whole; it is ready
    // at once, then the user moves the selection through FolderSteps (each
    // a folder, or empty for none) and presses its help button when
    // PressFolderHelp is set, before the answer.
    bool ExecuteFolderDialog(const TFolderDialogRequest& request, std::string& folder) override
    {
        FolderRequests.push_back(request);
        if (request.OnInitialized)
            request.OnInitialized();
        for (const std::string& step : FolderSteps)
            if (request.OnSelChanged)
                request.OnSelChanged(step);
        if (PressFolderHelp && request.HelpButton && request.OnHelp)
            request.OnHelp();
        return ExecuteFolderDialog(request.Title, folder);
    }
    std::vector<TFolderDialogRequest> FolderRequests;
    std::vector<std::string> FolderSteps;
    bool PressFolderHelp { false };
    struct TFolderRequest {
        std::string Title;
        std::string Folder;
    };
    std::vector<TFolderRequest> FolderDialogs;

    // A form shown modally gets the next scripted answer: the function
    // works its controls as a user would and gives the modal result. With
    // none queued the form is closed (mrCancel).
    void AnswerForm(std::function<int(TForm& form)> answer) { FFormAnswers.push_back(std::move(answer)); }
    int ShowModalForm(TForm& form) override
    {
        Forms.push_back(form.GetName());
        if (FFormAnswers.empty())
            return mrCancel;
        auto answer = std::move(FFormAnswers.front());
        FFormAnswers.pop_front();
        return answer(form);
    }
    // The names of the forms shown, in order.
    std::vector<std::string> Forms;

    struct TMessageDlg {
        std::string Text;
        std::string Caption;
        TMsgDlgType Type { mtCustom };
        TMsgDlgButtons Buttons { 0 };
    };
    // Message dialogs take the box answers, by default the one Enter presses.
    int MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        MessageDlgs.push_back({ text, caption, type, buttons });
        if (FAnswers.empty())
            return MessageDlgLayout(type, buttons).DefaultButton;
        auto answer = std::move(FAnswers.front());
        FAnswers.pop_front();
        return answer();
    }
    std::vector<TMessageDlg> MessageDlgs;

    struct TInput {
        std::string Caption;
        std::string Prompt;
        // The text offered.
        std::string Value;
    };
    // The text the user types and confirms; or a cancel. A question with
    // no answer queued is confirmed with the text offered (Enter).
    void EnterText(const std::string& text) { FInputAnswers.push_back({ true, text }); }
    void CancelInput() { FInputAnswers.push_back({ false, "" }); }
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override
    {
        Inputs.push_back({ caption, prompt, value });
        if (FInputAnswers.empty())
            return true;
        auto [confirmed, text] = FInputAnswers.front();
        FInputAnswers.pop_front();
        if (confirmed)
            value = text;
        return confirmed;
    }
    std::vector<TInput> Inputs;

    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        Boxes.push_back({ text, caption, flags });
        if (FAnswers.empty())
            return MessageBoxLayout(flags).DefaultButton;
        auto answer = std::move(FAnswers.front());
        FAnswers.pop_front();
        return answer();
    }

    bool ExecuteFileDialog(const TFileDialogRequest& request, std::string& fileName, int& filterIndex) override
    {
        const TFile* file = NextFile(request, filterIndex);
        if (file)
            fileName = file->Path;
        return file != nullptr;
    }

    bool ExecuteFilesDialog(const TFileDialogRequest& request, std::vector<std::string>& files, int& filterIndex) override
    {
        const TFile* file = NextFile(request, filterIndex);
        if (file)
            files = file->Paths;
        return file != nullptr;
    }

    std::vector<TBox> Boxes;
    std::vector<TFileDialogRequest> FileDialogs;

    // The colour, font and print dialogs take these answers in turn;
    // with none queued a dialog is cancelled. Each is recorded: its kind
    // ("color", "font", "print", "setup"), a print or font dialog's request
    // as asked, and the colour or font name a dialog started from.
    struct TOtherDialog {
        std::string Kind;
        std::string Caption;
        std::string Prompt;
        TPrintDialogRequest Print;
        TFontDialogRequest FontRequest;
        TColor Color { clBlack };
        std::string FontName;
    };
    std::vector<TOtherDialog> OtherDialogs;
    void ChooseColor(TColor color)
    {
        FOther.push_back([color](TOtherAnswer& a) { return a.Color && (*a.Color = color, true); });
    }
    void ChooseFont(const std::string& name, int size)
    {
        FOther.push_back([name, size](TOtherAnswer& a) {
            if (!a.Font)
                return false;
            a.Font->SetName(name);
            a.Font->SetSize(size);
            return true;
        });
    }
    void ChoosePrinter(const std::string& printer, int copies = 1)
    {
        FOther.push_back([printer, copies](TOtherAnswer& a) {
            if (!a.Print)
                return false;
            a.Print->Printer = printer;
            a.Print->Copies = copies;
            return true;
        });
    }
    void CancelDialog() { FOther.push_back([](TOtherAnswer&) { return false; }); }

    bool ExecuteColorDialog(TColor& color) override
    {
        OtherDialogs.push_back({ "color", "", "", {}, {}, color, "" });
        TOtherAnswer answer;
        answer.Color = &color;
        return NextOther(answer);
    }
    bool ExecuteFontDialog(TFont& font, const TFontDialogRequest& request) override
    {
        OtherDialogs.push_back({ "font", "", "", {}, request, clBlack, font.GetName() });
        TOtherAnswer answer;
        answer.Font = &font;
        return NextOther(answer);
    }
    bool ExecutePrintDialog(TPrintDialogRequest& request) override
    {
        OtherDialogs.push_back({ request.SetupOnly ? "setup" : "print", "", "", request, {}, clBlack, "" });
        TOtherAnswer answer;
        answer.Print = &request;
        return NextOther(answer);
    }

private:
    struct TFile {
        bool Chosen;
        std::string Path;
        int FilterIndex;
        std::vector<std::string> Paths;
    };

    // Records the request and takes the next queued answer: the file (its
    // filter index set) when one was chosen, null when cancelled or none
    // was queued.
    const TFile* NextFile(const TFileDialogRequest& request, int& filterIndex)
    {
        FileDialogs.push_back(request);
        if (FFiles.empty())
            return nullptr;
        FLastFile = FFiles.front();
        FFiles.pop_front();
        if (!FLastFile.Chosen)
            return nullptr;
        filterIndex = FLastFile.FilterIndex > 0 ? FLastFile.FilterIndex : request.FilterIndex;
        return &FLastFile;
    }

    struct TOtherAnswer {
        TColor* Color { nullptr };
        TFont* Font { nullptr };
        TPrintDialogRequest* Print { nullptr };
    };
    bool NextOther(TOtherAnswer& answer)
    {
        if (FOther.empty())
            return false;
        auto next = std::move(FOther.front());
        FOther.pop_front();
        return next(answer);
    }

    std::deque<std::function<bool(TOtherAnswer&)>> FOther;
    std::deque<std::function<int()>> FAnswers;
    std::deque<std::function<int(TForm&)>> FFormAnswers;
    std::deque<std::pair<bool, std::string>> FInputAnswers;
    std::deque<TFile> FFiles;
    TFile FLastFile {};
    IDialogService* FPrevious;
};
