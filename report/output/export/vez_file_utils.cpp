/*
 * Answers small file questions for the export filters and stages the files of a multi-file export.
 * Both Write calls of the staging class look up or create a kept entry for the target, put the
 * bytes under a numbered name in a temporary folder beside the real file, and note the target in
 * an ordered list. Commit then renames the staged files in that order, and Discard removes the
 * temporary folders and empties the lists. Commit ends in Discard whether it succeeds or throws,
 * and so does the destructor, so one object can serve export after export.
 */
#include "report/output/export/vez_file_utils.h"

#include "platform/core/exception.h"
#include "platform/core/file_glob.h"
#include "platform/core/file_io.h"
#include "platform/core/file_stream.h"
#include "platform/core/format.h"
#include "platform/core/stream.h"
#include "platform/gui/dialogs.h"
#include "report/core/text/engine_resources.h"
#include "widgets/kit_file_util.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdlib.h>
#include <string_view>

namespace vezFileUtils {

bool DirectoryExists(const std::string& name)
{
    return ::DirExists(name);
}

// The "::" on the inner call is needed: the bare name would find this very function and recurse.
// Clamping to 0 keeps -1 for the single meaning of no match.
int64_t GetFileSize(const std::string& fileName)
{
    std::vector<std::string> found = GlobFiles(fileName);
    if (found.empty())
        return -1;
    return std::max<int64_t>(0, ::GetFileSize(found.front()));
}

int64_t StreamSearch(TStream& stream, int64_t position, const std::string& text)
{
    if (text.empty())
        return -1;
    int64_t saved = 0;
    std::string bytes;
    try {
        saved = stream.GetPosition();
        int64_t size = stream.GetSize();
        // Also ends the search for an empty stream, where position 0 is already at the size.
        if (size < 0 || position >= size) {
            stream.SetPosition(saved);
            return -1;
        }
        // The whole stream is read from offset 0 whatever position says, so the offset found needs
        // no correction: "ab" in "xxabab" from position 3 gives 4.
        bytes.resize(static_cast<size_t>(size));
        stream.SetPosition(0);
        stream.ReadBuffer(bytes.data(), size);
        stream.SetPosition(saved);
    } catch (const Exception&) {
        // Going back can throw as well, and an exception thrown inside a handler would leave the
        // function, hence the inner try.
        try {
            stream.SetPosition(saved);
        } catch (const Exception&) {
            // A stream that cannot even seek keeps whatever position it has.
        }
        return -1;
    }
    // A negative position searches from the start.
    size_t at = std::string_view(bytes).find(text, static_cast<size_t>(std::max<int64_t>(0, position)));
    return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

std::string BrowseDialog(const std::string& path, const std::string& title)
{
    // The dialog works on its own copy, so whatever it leaves there after a cancel does not reach
    // the result.
    std::string result = path;
    std::string chosen = path;
    if (DialogService().ExecuteFolderDialog(title, chosen))
        result = chosen;
    if (!result.empty() && result.back() != '/')
        result += '/';
    return result;
}

std::string ExtensionWithoutDot(std::string extension)
{
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    return extension;
}

void DeleteFolder(const std::string& path)
{
    if (!DirectoryExists(path))
        return;
    // Emptying stops at nothing: what cannot be removed stays, and with it
    // the folders that hold it.
    ::ClearDir(path, true);
}

}

TvezStagedFiles::~TvezStagedFiles() { Discard(); }

std::string TvezStagedFiles::StageFolder(const std::string& target, const std::string& folder)
{
    // One temporary folder serves the targets that share a folder, so a thousand pictures side by
    // side need a single one.
    auto found = FStages.find(folder);
    if (found != FStages.end())
        return found->second;
    // mkdtemp overwrites the six X in place, so afterwards name holds the real path. The failure
    // is thrown as a plain Exception, which passes the EFileWriteError handlers of both Write
    // calls and is not wrapped in a second message.
    std::string name = folder + "/.vez-export-XXXXXX";
    if (!mkdtemp(name.data()))
        throw Exception(FormatChecked(vezResources().Get("ExpNoStageFolder"),
            "Не удалось записать файл %s: не удалось создать папку для записи в его папке (%s)",
            { target, std::string(std::strerror(errno)) }));
    // Entered only once the folder exists, so Discard deletes nothing but folders made here.
    FStages.emplace(folder, name);
    return name;
}

TvezStagedFiles::TKept TvezStagedFiles::NewKept(const std::string& target)
{
    // Staged beside the file the target leads to, so that a target that is
    // a link stays one when the file is put in its place.
    TKept file { {}, WriteTargetOf(target) };
    // A running number, "0" then "1", keeps two targets apart without borrowing their names.
    file.Staged = StageFolder(target, FolderOf(file.Final)) + "/" + std::to_string(FNextName++);
    return file;
}

void TvezStagedFiles::Write(const std::string& target, std::string_view bytes)
{
    try {
        auto kept = FKept.find(target);
        if (kept == FKept.end()) {
            kept = FKept.emplace(target, NewKept(target)).first;
            FOrder.push_back(target);
        }
        WriteFileAtomic(kept->second.Staged, bytes);
    } catch (const EFileWriteError& e) {
        throw Exception(FormatChecked(vezResources().Get("ExpCannotWrite"), "Не удалось записать файл %s: %s",
            { target, e.Message() }));
    }
}

bool TvezStagedFiles::Write(const std::string& target, const std::function<bool(TStream&)>& fill)
{
    auto cannotWrite = [&](const std::string& reason) {
        return Exception(FormatChecked(vezResources().Get("ExpCannotWrite"), "Не удалось записать файл %s: %s",
            { target, reason }));
    };
    // A target already kept reuses its staged name and its place in the order.
    auto kept = FKept.find(target);
    const bool known = kept != FKept.end();
    TKept file;
    try {
        file = known ? kept->second : NewKept(target);
    } catch (const EFileWriteError& e) {
        throw cannotWrite(e.Message());
    }
    std::unique_ptr<TFileStream> stream;
    try {
        stream = std::make_unique<TFileStream>(file.Staged, fmCreate);
    } catch (const Exception& e) {
        throw cannotWrite(e.Message());
    }
    // Runs outside the try blocks, so an exception from fill reaches the caller unchanged. Fill
    // may itself call Write for other targets.
    if (!fill(*stream)) {
        stream->Discard();
        return false;
    }
    try {
        stream->Commit();
    } catch (const Exception& e) {
        throw cannotWrite(e.Message());
    }
    // Entered after fill has run, so files written meanwhile come first: a picture is renamed into
    // place before the page that shows it.
    if (!known) {
        FKept.emplace(target, std::move(file));
        FOrder.push_back(target);
    }
    return true;
}

void TvezStagedFiles::Commit()
{
    // Whatever happens, nothing stays staged afterwards.
    struct TDrop {
        TvezStagedFiles& Files;
        ~TDrop() { Files.Discard(); }
    } drop { *this };
    for (const std::string& target : FOrder) {
        const TKept& kept = FKept.at(target);
        // The staged file lies in a folder inside the target's own folder, so the rename stays on
        // one file system and replaces the old file in one step.
        if (std::rename(kept.Staged.c_str(), kept.Final.c_str()) != 0)
            throw EFileWriteError(FormatChecked(vezResources().Get("ExpCannotReplace"),
                "Не удалось записать файл %s: не удалось заменить прежний файл (%s)",
                { target, std::string(std::strerror(errno)) }));
    }
}

void TvezStagedFiles::Discard() noexcept
{
    // Each folder has its own try, so one that resists does not keep the others from being
    // removed.
    for (const auto& [folder, stage] : FStages) {
        try {
            vezFileUtils::DeleteFolder(stage);
        } catch (const std::exception&) {
            // A hidden folder that cannot be removed is all that stays.
        }
    }
    FStages.clear();
    FKept.clear();
    FOrder.clear();
}
