/*
 * Works out what message boxes and file dialogs show, and carries dialog requests from the program
 * to whichever service is installed. The layout and filter functions only compute from their
 * arguments and open nothing. The functions and components that do open a dialog ask
 * DialogService() at the moment of the call, so SetDialogService affects later calls, including
 * those of components built earlier. TOpenDialog packs its properties into a request and copies
 * the answer back only on success; the save and picture dialogs differ from it just in their kind
 * and starting property values.
 */
#include "platform/gui/dialogs.h"

#include "platform/core/ascii_case.h"
#include "platform/gui/application_host.h"
#include "platform/gui/forms.h"
#include "platform/gui/qt_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

// Each hexadecimal digit of flags is read separately: the lowest picks the buttons, the next the
// icon, the third the default button. For example 0x123 (MB_YESNOCANCEL, MB_ICONQUESTION,
// MB_DEFBUTTON2) gives Yes, No, Cancel with the question icon, Enter on No and Cancel when closed.
TMessageBoxLayout MessageBoxLayout(unsigned flags)
{
    TMessageBoxLayout layout;
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        layout.Buttons = { IDOK, IDCANCEL };
        layout.ClosedAnswer = IDCANCEL;
        break;
    case MB_ABORTRETRYIGNORE:
        layout.Buttons = { IDABORT, IDRETRY, IDIGNORE };
        layout.ClosedAnswer = IDABORT;
        break;
    case MB_YESNOCANCEL:
        layout.Buttons = { IDYES, IDNO, IDCANCEL };
        layout.ClosedAnswer = IDCANCEL;
        break;
    case MB_YESNO:
        layout.Buttons = { IDYES, IDNO };
        layout.ClosedAnswer = IDNO;
        break;
    case MB_RETRYCANCEL:
        layout.Buttons = { IDRETRY, IDCANCEL };
        layout.ClosedAnswer = IDCANCEL;
        break;
    default:
        // MB_OK, and any unknown set: a box must always have a way out.
        layout.Buttons = { IDOK };
        layout.ClosedAnswer = IDOK;
        break;
    }
    // The third digit is a position counted from 0. One past the last button falls back to the
    // first: MB_OK with MB_DEFBUTTON3 gives 2 in a list of one, so OK stays the default.
    size_t which = (flags & 0xF00) >> 8;
    layout.DefaultButton = layout.Buttons[which < layout.Buttons.size() ? which : 0];
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        layout.Icon = miError;
        break;
    case MB_ICONQUESTION:
        layout.Icon = miQuestion;
        break;
    case MB_ICONWARNING:
        layout.Icon = miWarning;
        break;
    case MB_ICONINFORMATION:
        layout.Icon = miInformation;
        break;
    default:
        layout.Icon = miNone;
        break;
    }
    return layout;
}

TMessageDlgLayout MessageDlgLayout(TMsgDlgType type, TMsgDlgButtons buttons)
{
    // The position in this table is the bit number in TMsgDlgBtn, so the two must keep the same
    // order. mbHelp is bit 10, just past the end, and therefore yields no button.
    static const int answers[] = { IDYES, IDNO, IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDALL, IDNOTOALL, IDYESTOALL };
    TMessageDlgLayout layout;
    for (size_t bit = 0; bit < std::size(answers); ++bit)
        if (buttons & (1u << bit))
            layout.Buttons.push_back(answers[bit]);
    if (layout.Buttons.empty())
        layout.Buttons = { IDOK };
    auto has = [&layout](int answer) {
        return std::find(layout.Buttons.begin(), layout.Buttons.end(), answer) != layout.Buttons.end();
    };
    layout.DefaultButton = has(IDOK) ? IDOK : has(IDYES) ? IDYES : layout.Buttons.front();
    // The answer need not belong to a shown button: with mbAbort and mbRetry, Enter presses Abort,
    // but closing the dialog answers IDCANCEL.
    layout.ClosedAnswer = has(IDCANCEL) ? IDCANCEL : has(IDNO) ? IDNO : has(IDOK) ? IDOK : IDCANCEL;
    // Indexed by TMsgDlgType, so the rows must follow the order of that enum; a value outside it
    // is treated as mtCustom.
    static const struct {
        const char* Caption;
        TMsgIcon Icon;
    } looks[] = {
        { "Warning", miWarning },
        { "Error", miError },
        { "Information", miInformation },
        { "Confirm", miQuestion },
        { "", miNone },
    };
    const auto& look = looks[type >= mtWarning && type <= mtCustom ? type : mtCustom];
    layout.Caption = look.Caption;
    layout.Icon = look.Icon;
    return layout;
}

std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // A bar at the very end leaves start equal to the size, and one more pass adds the empty last
    // part. So "A|" gives the pair of "A" and an empty mask list.
    while (start <= filter.size() && !filter.empty()) {
        size_t bar = filter.find('|', start);
        if (bar == std::string::npos) {
            parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    // Written as i + 1 < size so that an empty list does not wrap around below zero. "A|*.a|B" has
    // three parts and gives one pair.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

namespace {

std::string Trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Both ";" and a space separate masks, and empty pieces are skipped, so "*.jpg; *.png" gives two
// masks and not three.
std::vector<std::string> SplitMasks(const std::string& masks)
{
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= masks.size()) {
        size_t end = masks.find_first_of("; ", start);
        if (end == std::string::npos)
            end = masks.size();
        if (end > start)
            list.push_back(masks.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

// The same masks in any order and with either separator.
bool SameMasks(const std::string& a, const std::string& b)
{
    std::vector<std::string> x = SplitMasks(a);
    std::vector<std::string> y = SplitMasks(b);
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    // Two empty lists do not count as the same, so a match means at least one mask was really
    // found in the text.
    return !x.empty() && x == y;
}

std::string AsciiLower(std::string text)
{
    std::ranges::transform(text, text.begin(), AsciiLowerCase);
    return text;
}

}

std::string FilterMaskList(const std::string& masks)
{
    std::string list;
    for (const std::string& mask : SplitMasks(masks))
        list += (list.empty() ? "" : " ") + mask;
    return list;
}

std::string FilterDisplayText(const std::string& description, const std::string& masks)
{
    std::string list = FilterMaskList(masks);
    std::string text = Trimmed(description);
    if (text.empty())
        return list;
    // The masks may be written in the description with either separator.
    if (SameMasks(text, masks))
        return list;
    // Only the last bracket pair is examined, and only when it closes the text. "JPEG
    // (*.jpg;*.jpeg)" with those masks becomes "JPEG (*.jpg *.jpeg)", while "Files (old)" with
    // "*.a" keeps its brackets and becomes "Files (old) (*.a)".
    size_t open = text.rfind('(');
    if (open != std::string::npos && text.back() == ')') {
        std::string inside = text.substr(open + 1, text.size() - open - 2);
        if (SameMasks(inside, masks))
            return Trimmed(text.substr(0, open)) + " (" + list + ")";
    }
    return text + " (" + list + ")";
}

std::string AddedExtension(const std::string& defaultExt, const std::string& masks)
{
    std::vector<std::string> list = SplitMasks(masks);
    if (!list.empty()) {
        const std::string& first = list.front();
        // The rest of the mask must be free of wildcards: "*.vsk;*.bak" gives "vsk", but "*.*"
        // names no extension and leaves the choice to defaultExt. Later masks are not looked at.
        if (first.size() > 2 && first.compare(0, 2, "*.") == 0 && first.find_first_of("*?", 2) == std::string::npos)
            return AsciiLower(first.substr(2));
    }
    return AsciiLower(defaultExt);
}

namespace {

TQtDialogService RealDialogs;
// Never null, so DialogService() can dereference it unchecked. An installed replacement is only
// pointed to and must live until another call takes it out.
IDialogService* Current = &RealDialogs;

}

IDialogService& DialogService() { return *Current; }

IDialogService* SetDialogService(IDialogService* service)
{
    // The real service is reported as null, so handing the returned value back to SetDialogService
    // restores the earlier state in either case.
    IDialogService* old = Current == &RealDialogs ? nullptr : Current;
    Current = service ? service : &RealDialogs;
    return old;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    return DialogService().MessageBox(text, caption, flags);
}

void ShowMessage(const std::string& text)
{
    IApplicationHost* host = ApplicationHost();
    ::MessageBox(text, host ? host->GetTitle() : "", MB_OK);
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    (void)helpContext;
    // Only the caption is taken from the layout here; the service receives the kind and buttons
    // themselves. An empty caption, as mtCustom has, becomes the application's title when there is
    // a host.
    std::string caption = MessageDlgLayout(type, buttons).Caption;
    if (IApplicationHost* host = ApplicationHost(); caption.empty() && host)
        caption = host->GetTitle();
    return DialogService().MessageDlg(text, caption, type, buttons);
}

// The default simply runs the form. The free function below goes through the service, so a
// replacement can answer for the form without showing it.
int IDialogService::ShowModalForm(TForm& form) { return form.ShowModal(); }

int ShowModalForm(TForm& form) { return DialogService().ShowModalForm(form); }

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    return DialogService().InputQuery(caption, prompt, value);
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue)
{
    std::string value = defaultValue;
    // Returns defaultValue itself on cancel, so the result does not depend on what the service did
    // to value.
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TOpenDialog(AOwner, fdOpen)
{
}

TOpenDialog::TOpenDialog(TComponent* AOwner, TFileDialogAction kind)
    : TCommonDialog(AOwner)
    , FKind(kind)
{
}

bool TOpenDialog::Execute()
{
    TFileDialogRequest request;
    request.Kind = FKind;
    request.Title = Title;
    request.Filter = Filter;
    request.FilterIndex = FilterIndex;
    request.DefaultExt = DefaultExt;
    request.InitialDir = InitialDir;
    request.FileName = FileName;
    request.Options = Options;
    // The answer is collected in locals, so a cancelled dialog leaves the properties alone. An
    // empty list counts as cancelled, which also keeps front() below valid.
    std::vector<std::string> chosen;
    int index = FilterIndex;
    if (!DialogService().ExecuteFilesDialog(request, chosen, index) || chosen.empty())
        return false;
    Files = chosen;
    FileName = chosen.front();
    FilterIndex = index;
    return true;
}

TSaveDialog::TSaveDialog(TComponent* AOwner)
    : TOpenDialog(AOwner, fdSave)
{
    Options = ofHideReadOnly | ofEnableSizing;
}

// The order matters: FilterIndex starts at 1, so the picture dialogs open on the first pair, which
// covers the formats of the other four.
const char* const PictureDialogFilter = "Все рисунки (*.bmp;*.png;*.jpg;*.jpeg;*.ico)|*.bmp;*.png;*.jpg;*.jpeg;*.ico"
                                        "|Точечные рисунки (*.bmp)|*.bmp|Рисунки PNG (*.png)|*.png"
                                        "|Рисунки JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|Значки (*.ico)|*.ico";

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner)
    : TOpenDialog(AOwner, fdOpen)
{
    Filter = PictureDialogFilter;
}

// Saving comes from the fdSave kind, not from TSaveDialog. For the first pair of this filter
// AddedExtension gives "bmp", its first mask, whatever the default extension is.
TSavePictureDialog::TSavePictureDialog(TComponent* AOwner)
    : TOpenDialog(AOwner, fdSave)
{
    Filter = PictureDialogFilter;
}

bool SelectDirectory(std::string& directory, TSelectDirOpts options, int helpContext)
{
    (void)helpContext;
    namespace fs = std::filesystem;
    // Passing an error code makes the file system calls report failure through their result
    // instead of throwing; an unreadable path then counts as no folder.
    std::error_code error;
    std::string folder = !directory.empty() && fs::is_directory(directory, error) ? directory : std::string("/");
    if (!DialogService().ExecuteFolderDialog("Выбор папки", folder))
        return false;
    if (!fs::is_directory(folder, error)) {
        // sdAllowCreate is the gate for the other two options: without it a missing folder is
        // refused even when sdPerformCreate is set. With it alone, the path is returned though
        // nothing exists there yet, and the caller has to make the folder.
        if (!(options & sdAllowCreate)) {
            MessageBox("Папка \"" + folder + "\" не существует.", "Выбор папки", MB_OK | MB_ICONERROR);
            return false;
        }
        if ((options & sdPrompt) && (options & sdPerformCreate)
            && MessageBox("Папка \"" + folder + "\" не существует. Создать её?", "Выбор папки", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        if (options & sdPerformCreate) {
            fs::create_directories(folder, error);
            // Looks for the folder itself, because create_directories also returns false when
            // there was nothing new to make.
            if (!fs::is_directory(folder, error)) {
                MessageBox("Не удалось создать папку \"" + folder + "\".", "Выбор папки", MB_OK | MB_ICONERROR);
                return false;
            }
        }
    }
    // Reached only once the choice is accepted, so every false return leaves the caller's
    // directory unchanged.
    directory = folder;
    return true;
}
