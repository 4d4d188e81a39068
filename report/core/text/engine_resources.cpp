/*
 * Serves the engine's texts, language files, tool-bar images and help topics from one process-wide
 * object. Texts sit in a vector, with a case-blind map from key to position; the built-in table
 * fills them first and a loaded language file replaces them. Image lists are filled on demand
 * through two callbacks, a finder for the packed bytes and a decompressor. Both have to be set
 * before the first request for a list, because a list tries its resource only once.
 */
#include "report/core/text/engine_resources.h"

#include "platform/core/file_stream.h"
#include "platform/core/stream.h"
#include "platform/core/text_case.h"
#include "platform/core/text_codec.h"
#include "platform/gdi/bitmap.h"
#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "platform/gui/desktop.h"
#include "platform/gui/image_list.h"
#include "platform/shell/shell.h"
#include "report/core/text/vez_chm.h"
#include "report/core/text/vez_images.h"
#include "report/script/runtime/script_messages.h"

#include <algorithm>
#include <filesystem>

namespace {

TvezResourceDecompressor& Decompressor()
{
    // Local to the function so that a setter called during another file's static initialisation
    // finds it constructed. The finder below is kept the same way.
    static TvezResourceDecompressor decompressor;
    return decompressor;
}

TvezResourceFinder& Finder()
{
    static TvezResourceFinder finder;
    return finder;
}

// The folder of the running program, with its trailing "/".
std::string ProgramFolder()
{
    std::string exe = Application ? Application->GetExeName() : ProgramFileName();
    size_t slash = exe.find_last_of('/');
    // "/opt/app/run" gives "/opt/app/"; a name without a slash gives an empty folder.
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

}

void vezSetResourceDecompressor(TvezResourceDecompressor decompressor) { Decompressor() = std::move(decompressor); }

void vezSetResourceFinder(TvezResourceFinder finder) { Finder() = std::move(finder); }

bool TvezResources::TCaseLess::operator()(const std::string& a, const std::string& b) const
{
    // The map takes two keys as equal when neither sorts before the other, so keys that differ
    // only in case share one entry.
    return AnsiCompareText(a, b) < 0;
}

TvezResources::TvezResources()
{
    AddStrings(vezBuiltInEngineTexts());
    BuildLanguagesList();
}

TvezResources::~TvezResources() = default;

// The map stores positions rather than pointers, since the vector may move its strings as it
// grows. Texts are not erased singly, so a stored position holds until Clear.
void TvezResources::Add(const std::string& key, const std::string& text)
{
    auto it = FKeys.find(key);
    if (it != FKeys.end()) {
        FTexts[it->second] = text;
        return;
    }
    FTexts.push_back(text);
    FKeys.emplace(key, FTexts.size() - 1);
}

void TvezResources::AddStrings(std::string_view text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Has to come before the skip below, or a rejected line would be read again forever.
        start = end + 1;
        // Only the first "=" separates: "a=b=c" gives key "a" and text "b=c". Spaces around it are
        // kept.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0 || eq + 1 == line.size())
            continue;
        Add(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
}

std::string TvezResources::Get(const std::string& key) const
{
    auto it = FKeys.find(key);
    if (it == FKeys.end())
        return key;
    const std::string& text = FTexts[it->second];
    // One "!" is dropped from the returned copy, so "!OK" reads "OK"; the stored text keeps its
    // mark.
    return !text.empty() && text[0] == '!' ? text.substr(1) : text;
}

void TvezResources::Clear()
{
    FKeys.clear();
    FTexts.clear();
}

void TvezResources::LoadFromFile(const std::string& fileName)
{
    std::error_code error;
    // The overload with an error code does not throw, so a path that cannot be examined counts as
    // missing.
    if (!std::filesystem::is_regular_file(fileName, error))
        return;
    TFileStream stream(fileName, fmOpenRead);
    LoadFromStream(stream);
}

void TvezResources::LoadFromStream(TStream& stream)
{
    // The file is read whole before the table is touched, so a failing
    // read keeps the texts the user had.
    std::string bytes;
    // Counts from the current position, so a stream already partly read gives only its remainder.
    int64_t size = stream.GetSize() - stream.GetPosition();
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        stream.ReadBuffer(bytes.data(), size);
    }
    // The built-in texts go too and are not added again, so a key the language file lacks shows as
    // the key itself.
    Clear();
    AddStrings(Cp1251ToUtf8(bytes));
    UpdateFSResources();
}

void TvezResources::UpdateFSResources()
{
    // Pairs a key with the script engine's global string it overwrites. A further message needs a
    // row here to be translated.
    const struct {
        const char* Key;
        std::string* Text;
    } messages[] = {
        { "SLangNotFound", &SLangNotFound },
        { "SInvalidLanguage", &SInvalidLanguage },
        { "SIdRedeclared", &SIdRedeclared },
        { "SUnknownType", &SUnknownType },
        { "SIncompatibleTypes", &SIncompatibleTypes },
        { "SIdUndeclared", &SIdUndeclared },
        { "SClassRequired", &SClassRequired },
        { "SIndexRequired", &SIndexRequired },
        { "SStringError", &SStringError },
        { "SClassError", &SClassError },
        { "SArrayRequired", &SArrayRequired },
        { "SVarRequired", &SVarRequired },
        { "SNotEnoughParams", &SNotEnoughParams },
        { "STooManyParams", &STooManyParams },
        { "SLeftCantAssigned", &SLeftCantAssigned },
        { "SForError", &SForError },
        { "SEventError", &SEventError },
    };
    for (const auto& message : messages)
        *message.Text = HasKey(message.Key) ? Get(message.Key) : DefaultScriptMessage(message.Key);
}

void TvezResources::BuildLanguagesList() { BuildLanguagesList(ProgramFolder()); }

void TvezResources::BuildLanguagesList(const std::string& folder)
{
    FLanguageFiles.clear();
    FLanguages.clear();
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    for (const std::string& file : FindFiles(base + "*.frc")) {
        // Cuts off the four characters of ".frc": "german.frc" becomes "german" and is listed as
        // "German", while the path keeps the spelling found. A file called just ".frc" leaves no
        // name and is skipped.
        std::string name = AnsiLowerCase(file.substr(0, file.size() - 4));
        if (name.empty())
            continue;
        std::string first = AnsiUpperCase(name.substr(0, 1));
        FLanguageFiles.push_back({ first + name.substr(1), base + file });
    }
    // Being stable, the sort keeps the found order of names that differ only in case, and
    // GetLanguageFile returns the first of them.
    std::stable_sort(FLanguageFiles.begin(), FLanguageFiles.end(),
                     [](const TLanguage& a, const TLanguage& b) { return AnsiCompareText(a.Name, b.Name) < 0; });
    for (const TLanguage& language : FLanguageFiles)
        FLanguages.push_back(language.Name);
}

std::string TvezResources::GetLanguageFile(const std::string& language) const
{
    for (const TLanguage& entry : FLanguageFiles)
        if (SameText(entry.Name, language))
            return entry.File;
    return {};
}

// Creates the list if needed, then makes one attempt to find, unpack and cut up its resource. The
// list is returned even when a step fails, so callers get an empty list rather than null, and the
// reason is left in FImageError.
TImageList* TvezResources::Images(std::unique_ptr<TImageList>& list, const char* resource, int size, bool& loaded,
                                  TImageList* disabled)
{
    if (!list) {
        list = std::make_unique<TImageList>(nullptr);
        list->SetSize(size, size);
    }
    if (loaded)
        return list.get();
    // Set before the attempt, so a failure is not retried and a second call cannot append the same
    // images again.
    loaded = true;
    std::string packed;
    if (!Finder() || !Finder()(resource, packed)) {
        FImageError = std::string("Resource ") + resource + " not found";
        return list.get();
    }
    if (!Decompressor()) {
        FImageError = Get("clDecompressError");
        return list.get();
    }
    TBitmap strip;
    if (!strip.LoadFromBytes(Decompressor()(packed))) {
        FImageError = Get("clDecompressError");
        return list.get();
    }
    // The error text is shared by the lists, so a success here also wipes what an earlier list
    // reported.
    FImageError.clear();
    vezAssignImages(strip, size, size, disabled, list.get());
    return list.get();
}

TImageList* TvezResources::GetMainButtonImages()
{
    // The disabled list must exist before the load, because one pass over the strip fills both
    // lists.
    if (!FDisabledButtonImages) {
        FDisabledButtonImages = std::make_unique<TImageList>(nullptr);
        FDisabledButtonImages->SetSize(16, 16);
    }
    return Images(FMainButtonImages, "DesgnButtons", 16, FMainLoaded, FDisabledButtonImages.get());
}

TImageList* TvezResources::GetDisabledButtonImages()
{
    // Called for its effect: the disabled images arrive only with the main ones.
    GetMainButtonImages();
    return FDisabledButtonImages.get();
}

TImageList* TvezResources::GetPreviewButtonImages()
{
    return Images(FPreviewButtonImages, "PreviewButtons", 16, FPreviewLoaded);
}

TImageList* TvezResources::GetObjectImages() { return Images(FObjectImages, "ObjectButtons", 16, FObjectLoaded); }

TImageList* TvezResources::GetWizardImages() { return Images(FWizardImages, "WizardButtons", 32, FWizardLoaded); }

void TvezResources::SetButtonImages(TBitmap& images, bool clear)
{
    // Fetching the lists first uses up their one load from the resources. Otherwise a later getter
    // would append the built-in images behind the ones set here. This holds with clear as well,
    // and for the three setters below.
    TImageList* main = GetMainButtonImages();
    TImageList* disabled = GetDisabledButtonImages();
    if (clear) {
        main->Clear();
        disabled->Clear();
    }
    vezAssignImages(images, 16, 16, disabled, main);
}

void TvezResources::SetPreviewButtonImages(TBitmap& images, bool clear)
{
    TImageList* list = GetPreviewButtonImages();
    if (clear)
        list->Clear();
    vezAssignImages(images, 16, 16, nullptr, list);
}

void TvezResources::SetObjectImages(TBitmap& images, bool clear)
{
    TImageList* list = GetObjectImages();
    if (clear)
        list->Clear();
    vezAssignImages(images, 16, 16, nullptr, list);
}

void TvezResources::SetWizardImages(TBitmap& images, bool clear)
{
    TImageList* list = GetWizardImages();
    if (clear)
        list->Clear();
    // Wizard images are cut at 32 by 32, matching the size their list was made with; the other
    // lists use 16.
    vezAssignImages(images, 32, 32, nullptr, list);
}

namespace {

// The pages of the help file that belong to a window, by the window's
// class.
struct THelpTopic {
    const char* WindowClass;
    const char* Page;
};
constexpr THelpTopic HelpTopics[] = {
    { "TvezDesignerForm", "Designer.htm" },
    { "TvezOptionsEditor", "Designer_options.htm" },
    { "TvezReportEditorForm", "Report_options.htm" },
    { "TvezPageEditorForm", "Page_options.htm" },
    { "TvezCrossEditorForm", "Cross_tab_reports.htm" },
    { "TvezChartEditorForm", "Diagrams.htm" },
    { "TvezSyntaxMemo", "Script.htm" },
    { "TvezDialogPage", "Dialogue_forms.htm" },
    { "TvezDialogComponent", "Data_access_components.htm" },
    { "TvezVarEditorForm", "Variables.htm" },
    { "TvezHighlightEditorForm", "Conditional_highlighting.htm" },
    { "TvezSysMemoEditorForm", "Inserting_aggregate_function.htm" },
    { "TvezFormatEditorForm", "Values_formatting.htm" },
    { "TvezGroupEditorForm", "Report_with_groups.htm" },
    { "TvezPictureEditorForm", "Picture_object.htm" },
    { "TvezMemoEditorForm", "Text_object.htm" },
    { "TvezSQLEditorForm", "TvezADOQuery.htm" },
};

} // namespace

// Builds the topic as file, then "::/" and page. With the program in "/opt/app", a
// TvezMemoEditorForm gives "/opt/app/DIDido.chm::/Text_object.htm". Without an Application the
// bare file name is used, and a sender that is null or no control gets the file without a page.
void TvezResources::Help(TObject* sender)
{
    std::string topic = FHelpFile;
    if (Application)
        topic = (std::filesystem::path(Application->GetExeName()).parent_path() / FHelpFile).string();
    if (auto* window = dynamic_cast<TControl*>(sender)) {
        const std::string windowClass = ControlClassName(*window);
        // Compares the window's own class name, so a class derived from a listed one finds no page
        // unless it has a row itself.
        for (const THelpTopic& entry : HelpTopics)
            if (AnsiCompareText(windowClass, entry.WindowClass) == 0) {
                topic += std::string("::/") + entry.Page;
                break;
            }
    }
    vezDisplayHHTopic(dynamic_cast<TControl*>(sender), topic);
}

TvezResources& vezResources()
{
    // Built on the first call. The constructor must not call back into this function, since
    // re-entering the initialisation of a static is undefined.
    static TvezResources resources;
    return resources;
}

// Numbered texts share the table with named ones: key 100 is looked up as "100", and that is also
// what comes back if it is absent.
std::string vezGet(int key) { return vezResources().Get(std::to_string(key)); }
std::string vezText(const char* key) { return vezResources().Get(key); }
